#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tkv {

// Whether `name` ends in one of `extensions` (each given in lower case with its
// dot, ".tkv"), compared without regard to case. A name that is nothing but the
// extension (".tkv") does not count.
bool HasExtension(std::string_view name, const std::vector<std::string_view>& extensions);

// The extensions as a message lists them: ".png, .tif, .tiff or .fits".
std::string ExtensionList(const std::vector<std::string_view>& extensions);

}  // namespace tkv
