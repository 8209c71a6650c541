#pragma once

#include <string_view>

namespace tkv {

// The version of this build: the project version and, when built from a git
// checkout, the commit date and commit ("0.3+git20241215.434e821"), the same
// string the Debian packages carry as their version. Written at every build
// by cmake/ProjectVersion.cmake (library tkvversion).
std::string_view ProjectVersion();

}  // namespace tkv
