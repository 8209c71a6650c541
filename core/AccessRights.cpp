#include "core/AccessRights.h"

#include <sys/acl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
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

// Reads a list or a value that may grow between asking its size and reading
// it; gives false when it cannot be read.
template <typename Read>
bool ReadSized(std::vector<char>& buffer, Read read) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const ssize_t size = read(nullptr, 0);
    if (size < 0) return false;
    buffer.resize(static_cast<std::size_t>(size));
    const ssize_t got = read(buffer.data(), buffer.size());
    if (got >= 0) {
      buffer.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
  return false;
}

// The ACL is copied as an ACL; the rest as attributes.
bool IsAclAttribute(std::string_view name) {
  return name == "system.posix_acl_access" || name == "system.posix_acl_default";
}

bool CopyExtendedAttributes(int from, int to) {
  std::vector<char> names;
  if (!ReadSized(names,
                 [&](char* data, std::size_t size) { return ::flistxattr(from, data, size); }))
    return NoSupport(errno);
  std::vector<char> value, present;
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    if (name.empty() || IsAclAttribute(name)) continue;
    if (!ReadSized(value, [&](char* data, std::size_t size) {
          return ::fgetxattr(from, name.c_str(), data, size);
        })) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return false;
    }
    if (ReadSized(present,
                  [&](char* data, std::size_t size) {
                    return ::fgetxattr(to, name.c_str(), data, size);
                  }) &&
        present == value)
      continue;
    if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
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
