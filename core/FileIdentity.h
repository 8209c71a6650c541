#pragma once

#include <string>

namespace tkv {

// Which file a path leads to, as the system resolves it: the same text for
// every spelling of one file. An existing file is known by its device and
// inode (so hard links, symbolic links, "./" and ".." all lead to the same
// identity); a file still to be made by its path with links, "." and ".."
// resolved as far as the path exists. The one rule by which every front end
// tells whether a command would write a file that it also reads.
std::string FileIdentity(const std::string& path);

// Whether `a` and `b` lead to the same file by FileIdentity.
bool IsSameFile(const std::string& a, const std::string& b);

}  // namespace tkv
