#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tkv {

// The file formats that counts go to and come from other tools in.
enum class CountFormat { Png, Tiff, Fits };

struct CountFormatName {
  CountFormat Format;
  std::string_view Extension;  // lower case, with its dot
};

// Every extension that names a format: what an export writes by its name.
inline constexpr std::array<CountFormatName, 4> CountFormatExtensions = {{
    {CountFormat::Png, ".png"},
    {CountFormat::Tiff, ".tif"},
    {CountFormat::Tiff, ".tiff"},
    {CountFormat::Fits, ".fits"},
}};

// The extensions of CountFormatExtensions, in its order.
std::vector<std::string_view> CountFormatExtensionNames();

// The format that the extension of `path` names (any case), if any.
std::optional<CountFormat> CountFormatOfName(std::string_view path);

// The format that the first bytes of a file show (its signature), if any: an
// import trusts the contents, not the name.
std::optional<CountFormat> CountFormatOfContents(std::span<const std::uint8_t> bytes);

}  // namespace tkv
