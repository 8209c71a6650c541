#include "core/AccessRights.h"

#include <attr/error_context.h>
#include <attr/libattr.h>
#include <sys/acl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tkv {

namespace {

bool NoSupport(int error) {
  return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

// The access ACL, with the owner, group and other permissions in it. Setting
// it also sets the permission bits (the group bits from its mask), and a
// plain one removes any ACL the new file inherited from its folder.
bool CopyAcl(int from, int to) {
  const acl_t acl = ::acl_get_fd(from);
  if (acl == nullptr) return NoSupport(errno);  // no ACLs here: the mode says all
  const bool set = ::acl_set_fd(to, acl) == 0;
  ::acl_free(acl);
  return set;
}

// Whether `to` already holds the attribute `name` with the value `from` has.
bool HoldsTheSameValue(int from, int to, const char* name) {
  const ssize_t size = ::fgetxattr(from, name, nullptr, 0);
  if (size < 0 || ::fgetxattr(to, name, nullptr, 0) != size) return false;
  std::vector<char> wanted(static_cast<std::size_t>(size)), held(wanted.size());
  return ::fgetxattr(from, name, wanted.data(), wanted.size()) == size &&
         ::fgetxattr(to, name, held.data(), held.size()) == size && wanted == held;
}

// libattr's error context, with the two files for the choice below (libattr
// hands the context to it; the context comes first, so the cast back holds).
struct CopyContext {
  error_context Base{};  // no messages: the caller decides what a failure means
  int From = -1, To = -1;
};

// The attributes libattr copies with a file's contents: not the ACL (which
// CopyAcl copies) nor what /etc/xattr.conf skips. One that `to` already
// holds with the same value is left alone: setting it again may be refused
// (a security label only a privileged user may set).
int ShouldCopy(const char* name, error_context* context) {
  if (::attr_copy_action(name, context) != 0) return 0;
  const auto& files = *reinterpret_cast<CopyContext*>(context);
  return HoldsTheSameValue(files.From, files.To, name) ? 0 : 1;
}

bool CopyExtendedAttributes(int from, int to) {
  CopyContext context;
  context.From = from;
  context.To = to;
  return ::attr_copy_fd("", from, "", to, &ShouldCopy, &context.Base) == 0;
}

}  // namespace

bool CopyAccessRights(int from, const struct stat& info, int to) {
  struct stat made {};
  if (::fstat(to, &made) != 0) return false;
  // The group first: changing it clears the set-group-ID bit, which the mode
  // then restores.
  if (made.st_gid != info.st_gid && ::fchown(to, static_cast<uid_t>(-1), info.st_gid) != 0)
    return false;
  // The ACL before the mode: the mode's group bits are the ACL's mask, which
  // the file must not have as its group's permissions for a moment.
  if (!CopyAcl(from, to)) return false;
  if (::fchmod(to, info.st_mode & 07777) != 0) return false;
  return CopyExtendedAttributes(from, to);
}

}  // namespace tkv
