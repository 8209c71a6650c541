/*
 * Finds an image's format in two independent ways: by the extension of its name, from the
 * CountFormatExtensions table, or by the signature in its first bytes. Both give nullopt when
 * nothing matches and leave the error to the caller.
 */
#include "codec/CountFormat.h"

#include <algorithm>
#include <cstring>

#include "core/FileExtension.h"

namespace tkv {

std::vector<std::string_view> CountFormatExtensionNames() {
  std::vector<std::string_view> names;
  for (const CountFormatName& name : CountFormatExtensions) names.push_back(name.Extension);
  return names;
}

std::optional<CountFormat> CountFormatOfName(std::string_view path) {
  for (const CountFormatName& name : CountFormatExtensions)
    if (HasExtension(path, {name.Extension})) return name.Format;
  return std::nullopt;
}

std::optional<CountFormat> CountFormatOfContents(std::span<const std::uint8_t> bytes) {
  const auto startsWith = [&bytes](std::string_view signature) {
    // The size is compared first, so that memcmp never reads past the end of a short or empty
    // file.
    return bytes.size() >= signature.size() &&
           std::memcmp(bytes.data(), signature.data(), signature.size()) == 0;
  };
  using namespace std::string_view_literals;
  // The sv suffix matters for the signatures below that hold a \0: it keeps their full length of
  // 4, where a plain C string would end at the zero.
  if (startsWith("\x89PNG\r\n\x1a\n"sv)) return CountFormat::Png;
  // Classic TIFF, and BigTIFF (64-bit offsets), which libtiff reads alike.
  if (startsWith("II*\0"sv) || startsWith("MM\0*"sv) || startsWith("II+\0"sv) ||
      startsWith("MM\0+"sv))
    return CountFormat::Tiff;
  // A FITS keyword fills 8 columns, hence the two spaces before the equals sign.
  if (startsWith("SIMPLE  ="sv)) return CountFormat::Fits;
  return std::nullopt;
}

}  // namespace tkv
