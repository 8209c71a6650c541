#pragma once

#include <sys/stat.h>

namespace tkv {

// Gives the file open as `to` (the saver's own new file) what decides who may
// use the file open as `from`, whose status is `info`: its group, its
// permission bits, its access control list and its other extended attributes.
// An attribute `to` already holds with the same value is left alone. Gives
// false when any of them cannot be given (a group the saver is not in, an
// attribute only a privileged user may set): `to` must then not take the
// place of `from`. `to` should be made with no more than owner permissions, so
// that it never grants more than `from` while its rights are being set.
bool CopyAccessRights(int from, const struct stat& info, int to);

}  // namespace tkv
