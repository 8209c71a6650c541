#pragma once

#include <optional>
#include <string>

#include "core/FileDescriptor.h"

namespace tkv {

// A file named by a folder open as a descriptor and a name within it. Saves
// work relative to the folder, so that no path they make grows past PATH_MAX.
struct FileInFolder {
  FileDescriptor Folder;
  std::string Name;
};

// The file that opening `path` for writing would reach: symbolic links in its
// last part are followed (at most 40, as the kernel does), so that the file
// they lead to is replaced and they stay links. The file itself need not
// exist. Gives nothing, with `error` set to the errno, when a folder on the
// way cannot be opened or a link cannot be read, and EISDIR when `path` ends
// in a slash.
std::optional<FileInFolder> FollowLinks(const std::string& path, int& error);

}  // namespace tkv
