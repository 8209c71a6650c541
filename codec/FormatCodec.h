#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "codec/CountFormat.h"
#include "codec/ImportedCounts.h"
#include "core/CountPlane.h"
#include "core/TkvCodec.h"

namespace tkv {

// The functions of one image format. The window and the Python module link
// every format (LinkedCodec, codec/CountExchange.h); tkvtool loads one module
// per format, and only when a command needs it (cli/CodecLoader.h), so that a
// command starts with no image library it does not use: libtiff, libspng or
// CFITSIO (which brings in libcurl and some thirty libraries more).
struct FormatCodec {
  // The text of FormatCodecInterface as the module was built: a module from
  // another build of other tables is refused by it.
  const char* Interface;
  // Null where the format is not written by the module (FITS: see
  // EncodeCountsWith).
  std::vector<std::uint8_t> (*EncodeCounts)(const CountPlane&, const HeaderBlock&);
  ImportedCounts (*DecodeCounts)(std::span<const std::uint8_t>);
  // A 640 x 480 RGB picture (PNG only; null elsewhere).
  std::vector<std::uint8_t> (*EncodeRgb)(std::span<const std::uint8_t>);
};

namespace detail {
template <typename... Types>
constexpr std::string_view TypesText() {
  return __PRETTY_FUNCTION__;  // names every type, as the compiler spells it
}
template <std::size_t Value>
using Size = std::integral_constant<std::size_t, Value>;
}  // namespace detail

// The interface of FormatCodec as the compiler sees it: the types of its
// fields and the sizes of the values that cross it. Any change to them changes
// this text, so no number has to be raised by hand.
inline constexpr std::string_view FormatCodecInterface =
    detail::TypesText<decltype(FormatCodec::EncodeCounts), decltype(FormatCodec::DecodeCounts),
                      decltype(FormatCodec::EncodeRgb), detail::Size<sizeof(FormatCodec)>,
                      detail::Size<sizeof(CountPlane)>, detail::Size<sizeof(ImportedCounts)>,
                      detail::Size<sizeof(HeaderBlock)>>();

// The name of a module's one exported function, which gives its table.
inline constexpr const char* FormatCodecSymbol = "TkvFormatCodec";

// The file name of a format's module: "tkvtool-png.so", "tkvtool-tiff.so",
// "tkvtool-fits.so".
std::string_view FormatModuleName(CountFormat format);

// Where the functions of a format come from: linked in or loaded.
using FormatCodecSource = const FormatCodec& (*)(CountFormat);

// The counts in `format`. FITS is written without a library (FitsWriter.h),
// so `source` is asked only for PNG and TIFF. Throws CodecError
// EncoderFailed, and what `source` throws.
std::vector<std::uint8_t> EncodeCountsWith(FormatCodecSource source, CountFormat format,
                                           const CountPlane& plane, const HeaderBlock& header);

// The counts of a TIFF, PNG or FITS image, told apart by their contents; only
// that format's codec is asked for. Throws CodecError UnknownFormat for any
// other contents, and what the decoder refuses.
ImportedCounts DecodeCountsWith(FormatCodecSource source, std::span<const std::uint8_t> bytes);

}  // namespace tkv
