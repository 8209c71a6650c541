#include "codec/CountExchange.h"

#include "codec/CodecError.h"
#include "codec/FileBytes.h"
#include "codec/FitsCodec.h"
#include "codec/PngCodec.h"
#include "codec/TiffCodec.h"
#include "core/FileExtension.h"
#include "core/ProjectVersion.h"
#include "core/SafeWrite.h"

namespace tkv {

std::vector<std::uint8_t> EncodeCounts(CountFormat format, const CountPlane& plane,
                                       const HeaderBlock& header) {
  switch (format) {
    case CountFormat::Png:
      return EncodeCountsPng(plane);
    case CountFormat::Tiff:
      return EncodeCountsTiff(plane);
    case CountFormat::Fits:
      return EncodeCountsFits(plane, header, "TKVImageViewer " + std::string(ProjectVersion()));
  }
  throw CodecError(CodecErrorCode::UnknownFormat, {});
}

ImportedCounts DecodeCounts(std::span<const std::uint8_t> bytes) {
  const std::optional<CountFormat> format = CountFormatOfContents(bytes);
  if (!format) throw CodecError(CodecErrorCode::UnknownFormat, {});
  switch (*format) {
    case CountFormat::Png:
      return DecodeCountsPng(bytes);
    case CountFormat::Tiff:
      return DecodeCountsTiff(bytes);
    case CountFormat::Fits:
      return DecodeCountsFits(bytes);
  }
  throw CodecError(CodecErrorCode::UnknownFormat, {});
}

void ExportCounts(const std::string& path, const CountPlane& plane, const HeaderBlock& header) {
  const std::optional<CountFormat> format = CountFormatOfName(path);
  if (!format)
    throw CodecError(CodecErrorCode::UnknownFormat,
                     "the name must end in " + ExtensionList(CountFormatExtensionNames()));
  WriteFileContents(path, EncodeCounts(*format, plane, header));
}

ImportedCounts ImportCounts(const std::string& path) {
  return DecodeCounts(ReadFileBytes(path));
}

}  // namespace tkv
