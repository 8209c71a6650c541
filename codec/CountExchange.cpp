/*
 * Joins the three format codecs to file input and output. LinkedCodec maps a format to its codec,
 * and the encode and decode functions pass it on as the lookup that EncodeCountsWith and
 * DecodeCountsWith use. Export goes from name to format to bytes to file; import goes from file to
 * bytes to counts.
 */
#include "codec/CountExchange.h"

#include "codec/CodecError.h"
#include "codec/FileBytes.h"
#include "codec/FitsReader.h"
#include "codec/PngCodec.h"
#include "codec/TiffCodec.h"
#include "core/FileExtension.h"
#include "core/SafeWrite.h"

namespace tkv {

const FormatCodec& LinkedCodec(CountFormat format) {
  switch (format) {
    case CountFormat::Png:
      return PngFormatCodec();
    case CountFormat::Tiff:
      return TiffFormatCodec();
    case CountFormat::Fits:
      return FitsFormatCodec();
  }
  // Reached when `format` holds a value outside the enum.
  throw CodecError(CodecErrorCode::UnknownFormat, {});
}

std::vector<std::uint8_t> EncodeCounts(CountFormat format, const CountPlane& plane,
                                       const HeaderBlock& header) {
  return EncodeCountsWith(&LinkedCodec, format, plane, header);
}

ImportedCounts DecodeCounts(std::span<const std::uint8_t> bytes) {
  return DecodeCountsWith(&LinkedCodec, bytes);
}

void ExportCounts(const std::string& path, const CountPlane& plane, const HeaderBlock& header) {
  const std::optional<CountFormat> format = CountFormatOfName(path);
  if (!format)
    throw CodecError(CodecErrorCode::UnknownFormat,
                     "the name must end in " + ExtensionList(CountFormatExtensionNames()));
  // The encoding is an argument, so it finishes before WriteFileContents starts: an encoder that
  // throws leaves `path` untouched.
  WriteFileContents(path, EncodeCounts(*format, plane, header));
}

ImportedCounts ImportCounts(const std::string& path) {
  return DecodeCounts(ReadFileBytes(path));
}

}  // namespace tkv
