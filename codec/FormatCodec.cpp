/*
 * Routes counts to and from the codec of one image format, which the caller's source function
 * supplies. Encoding is told the format, while decoding works it out from the bytes before the
 * source is called, so unrecognised bytes fail without a codec being fetched.
 */
#include "codec/FormatCodec.h"

#include "codec/CodecError.h"
#include "codec/FitsWriter.h"
#include "core/ProjectVersion.h"

namespace tkv {

std::string_view FormatModuleName(CountFormat format) {
  switch (format) {
    case CountFormat::Png:
      return "tkvtool-png.so";
    case CountFormat::Tiff:
      return "tkvtool-tiff.so";
    case CountFormat::Fits:
      return "tkvtool-fits.so";
  }
  // Reached for a value that no case names, since the switch has no default.
  return "tkvtool-unknown.so";
}

std::vector<std::uint8_t> EncodeCountsWith(FormatCodecSource source, CountFormat format,
                                           const CountPlane& plane, const HeaderBlock& header) {
  if (format == CountFormat::Fits)
    return EncodeCountsFits(plane, header, "TKVImageViewer " + std::string(ProjectVersion()));
  return source(format).EncodeCounts(plane, header);
}

ImportedCounts DecodeCountsWith(FormatCodecSource source, std::span<const std::uint8_t> bytes) {
  const std::optional<CountFormat> format = CountFormatOfContents(bytes);
  if (!format) throw CodecError(CodecErrorCode::UnknownFormat, {});
  return source(*format).DecodeCounts(bytes);
}

}  // namespace tkv
