#include "codec/TiffCodec.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "codec/CodecError.h"

// The per-handle error handlers (TIFFOpenOptions) came with libtiff 4.5.
static_assert(TIFFLIB_VERSION >= 20221213, "libtiff 4.5 or later is needed");

namespace tkv {

namespace {

// A block of memory that libtiff reads or writes as if it were a file.
struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  std::span<const std::uint8_t> input;  // reading
  std::size_t position = 0;
  bool reading = false;
  std::size_t Size() const { return reading ? input.size() : bytes.size(); }
};

MemoryFile& FileOf(thandle_t handle) {
  return *static_cast<MemoryFile*>(handle);
}

tmsize_t Read(thandle_t handle, void* data, tmsize_t size) {
  MemoryFile& file = FileOf(handle);
  if (!file.reading || file.position >= file.input.size()) return 0;
  const std::size_t count =
      std::min(static_cast<std::size_t>(size), file.input.size() - file.position);
  std::memcpy(data, file.input.data() + file.position, count);
  file.position += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t Write(thandle_t handle, void* data, tmsize_t size) {
  MemoryFile& file = FileOf(handle);
  if (file.reading) return -1;
  const auto count = static_cast<std::size_t>(size);
  if (file.position + count > file.bytes.size()) file.bytes.resize(file.position + count);
  std::memcpy(file.bytes.data() + file.position, data, count);
  file.position += count;
  return size;
}

toff_t Seek(thandle_t handle, toff_t offset, int whence) {
  MemoryFile& file = FileOf(handle);
  std::size_t base = 0;
  if (whence == SEEK_CUR) base = file.position;
  if (whence == SEEK_END) base = file.Size();
  file.position = base + static_cast<std::size_t>(offset);
  return file.position;
}

int Close(thandle_t) {
  return 0;
}

toff_t Size(thandle_t handle) {
  return FileOf(handle).Size();
}

int MapNothing(thandle_t, void**, toff_t*) {
  return 0;
}

void UnmapNothing(thandle_t, void*, toff_t) {}

struct TiffClose {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using Tiff = std::unique_ptr<TIFF, TiffClose>;

// What libtiff reported for one handle, through its own handlers (libtiff
// 4.5's per-handle handlers: nothing process-wide is changed, and nothing
// goes to standard error).
struct TiffMessages {
  std::string Error;    // the first error
  std::string Warning;  // the first warning while the pixels were decoded
  bool Decoding = false;
};

std::string MessageText(const char* module, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  return std::string("TIFF: ") + (module ? std::string(module) + ": " : std::string()) + text;
}

int KeepError(TIFF*, void* messages, const char* module, const char* format, va_list args) {
  auto& kept = *static_cast<TiffMessages*>(messages);
  if (kept.Error.empty()) kept.Error = MessageText(module, format, args);
  return 1;  // handled: libtiff calls no process-wide handler
}

// Warnings while the directory is read (a private tag that libtiff does not
// know, as ImageJ writes) say nothing about the counts; a warning while the
// pixels are decoded (data discarded to avoid an overrun) does.
int KeepWarning(TIFF*, void* messages, const char* module, const char* format, va_list args) {
  auto& kept = *static_cast<TiffMessages*>(messages);
  if (kept.Decoding && kept.Warning.empty()) kept.Warning = MessageText(module, format, args);
  return 1;
}

// Open options that keep libtiff's messages in `messages` (none when
// allocating them failed).
struct OptionsFree {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
using TiffOptions = std::unique_ptr<TIFFOpenOptions, OptionsFree>;

TiffOptions KeepingMessages(TiffMessages& messages) {
  TiffOptions options(TIFFOpenOptionsAlloc());
  if (options) {
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), KeepWarning, &messages);
  }
  return options;
}

Tiff OpenTiff(MemoryFile& file, const char* mode, TiffMessages& messages) {
  const TiffOptions options = KeepingMessages(messages);
  if (!options) return nullptr;
  return Tiff(TIFFClientOpenExt("counts", mode, &file, Read, Write, Seek, Close, Size, MapNothing,
                                UnmapNothing, options.get()));
}

// A TIFF file on disk, opened to read, its messages kept in `messages`.
Tiff OpenTiffFile(const std::string& path, TiffMessages& messages) {
  const TiffOptions options = KeepingMessages(messages);
  if (!options) return nullptr;
  return Tiff(TIFFOpenExt(path.c_str(), "rm", options.get()));
}

[[noreturn]] void Unreadable(const TiffMessages& messages) {
  throw CodecError(CodecErrorCode::Unreadable, messages.Error.empty() ? "TIFF" : messages.Error);
}

// Compressions whose values are approximations, not the counts written.
bool IsLossy(std::uint16_t compression) {
  switch (compression) {
    case COMPRESSION_OJPEG:
    case COMPRESSION_JPEG:
    case COMPRESSION_WEBP:
    case COMPRESSION_JXL:
      return true;
  }
  return false;
}

std::string CompressionName(std::uint16_t compression) {
  switch (compression) {
    case COMPRESSION_OJPEG:
      return "old-style JPEG";
    case COMPRESSION_JPEG:
      return "JPEG";
    case COMPRESSION_WEBP:
      return "WebP";
    case COMPRESSION_JXL:
      return "JPEG XL";
  }
  return "compression " + std::to_string(compression);
}

std::string OrientationName(std::uint16_t orientation) {
  static constexpr const char* Names[] = {"top-left", "top-right", "bottom-right", "bottom-left",
                                          "left-top", "right-top", "right-bottom", "left-bottom"};
  const std::string number = "Orientation " + std::to_string(orientation);
  if (orientation < 1 || orientation > 8) return number;
  return number + ", " + Names[orientation - 1];
}

template <typename T>
T Field(TIFF* tiff, ttag_t tag) {
  T value{};
  TIFFGetFieldDefaulted(tiff, tag, &value);
  return value;
}

}  // namespace

std::vector<std::uint8_t> EncodeCountsTiff(const CountPlane& plane) {
  MemoryFile file;
  TiffMessages messages;
  Tiff tiff = OpenTiff(file, "w", messages);
  if (!tiff) throw CodecError(CodecErrorCode::EncoderFailed, "TIFF: cannot start");
  TIFF* t = tiff.get();
  bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, PlaneWidth) &&
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, PlaneHeight) &&
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16) &&
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1) &&
            TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT) &&
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) &&
            TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, PlaneHeight);
  // libtiff takes rows as writable buffers, though it does not change them.
  std::vector<std::uint16_t> row(PlaneWidth);
  for (int r = 0; ok && r < PlaneHeight; ++r) {
    std::copy_n(plane.Data() + static_cast<std::size_t>(r) * PlaneWidth, PlaneWidth, row.begin());
    ok = TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(r), 0) == 1;
  }
  ok = ok && TIFFFlush(t);
  tiff.reset();
  if (!ok) throw CodecError(CodecErrorCode::EncoderFailed, messages.Error);
  return std::move(file.bytes);
}

namespace {

// The counts of the current page (directory) of `t`, a 640 x 480 greyscale
// page of unsigned 8- or 16-bit samples in strips, into `plane`. Anything
// else throws CodecError saying what it is.
void DecodePage(TIFF* t, TiffMessages& messages, CountPlane& plane) {
  const auto width = Field<std::uint32_t>(t, TIFFTAG_IMAGEWIDTH);
  const auto height = Field<std::uint32_t>(t, TIFFTAG_IMAGELENGTH);
  if (width != PlaneWidth || height != PlaneHeight)
    throw CodecError(CodecErrorCode::WrongSize,
                     std::to_string(width) + " x " + std::to_string(height));
  const auto channels = Field<std::uint16_t>(t, TIFFTAG_SAMPLESPERPIXEL);
  if (channels != 1)
    throw CodecError(CodecErrorCode::NotSingleChannel, std::to_string(channels) + " channels");
  // The tag has no default: without it, whether 0 is black or white is
  // unknown (ImageMagick refuses such a file too).
  std::uint16_t photometric = 0;
  if (TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric) != 1)
    throw CodecError(CodecErrorCode::NoPhotometric, {});
  if (photometric != PHOTOMETRIC_MINISBLACK)
    throw CodecError(CodecErrorCode::NotSingleChannel,
                     photometric == PHOTOMETRIC_PALETTE ? "palette colour"
                     : photometric == PHOTOMETRIC_MINISWHITE
                         ? "inverted grey, white is zero"
                         : "photometric " + std::to_string(photometric));
  const auto compression = Field<std::uint16_t>(t, TIFFTAG_COMPRESSION);
  if (IsLossy(compression))
    throw CodecError(CodecErrorCode::LossyCompression, CompressionName(compression));
  const auto orientation = Field<std::uint16_t>(t, TIFFTAG_ORIENTATION);
  if (orientation != ORIENTATION_TOPLEFT)
    throw CodecError(CodecErrorCode::TurnedImage, OrientationName(orientation));
  const auto format = Field<std::uint16_t>(t, TIFFTAG_SAMPLEFORMAT);
  const auto bits = Field<std::uint16_t>(t, TIFFTAG_BITSPERSAMPLE);
  if (format == SAMPLEFORMAT_IEEEFP)
    throw CodecError(CodecErrorCode::FloatingPoint, std::to_string(bits) + "-bit");
  if (format == SAMPLEFORMAT_INT)
    throw CodecError(CodecErrorCode::SignedSamples, std::to_string(bits) + "-bit");
  if (format != SAMPLEFORMAT_UINT)
    throw CodecError(CodecErrorCode::UnsupportedLayout, "sample format " + std::to_string(format));
  if (bits != 8 && bits != 16)
    throw CodecError(CodecErrorCode::UnsupportedDepth, std::to_string(bits) + " bits per sample");
  if (TIFFIsTiled(t)) throw CodecError(CodecErrorCode::UnsupportedLayout, "tiled TIFF");
  if (TIFFScanlineSize64(t) != static_cast<std::int64_t>(PlaneWidth) * bits / 8)
    Unreadable(messages);

  // Any error or warning while the pixels are decoded means counts that are
  // not the ones written (a damaged strip that libtiff cut short, say).
  messages.Decoding = true;
  std::uint16_t* counts = plane.MutableData();
  std::vector<std::uint8_t> row(PlaneWidth * 2);
  for (int y = 0; y < PlaneHeight; ++y) {
    if (TIFFReadScanline(t, row.data(), static_cast<std::uint32_t>(y), 0) != 1 ||
        !messages.Error.empty())
      Unreadable(messages);
    if (!messages.Warning.empty()) throw CodecError(CodecErrorCode::Unreadable, messages.Warning);
    std::uint16_t* out = counts + static_cast<std::size_t>(y) * PlaneWidth;
    if (bits == 8)
      std::copy_n(row.begin(), PlaneWidth, out);
    else
      std::memcpy(out, row.data(), PlaneWidth * 2);  // libtiff gives the machine's byte order
  }
}

}  // namespace

ImportedCounts DecodeCountsTiff(std::span<const std::uint8_t> bytes) {
  MemoryFile file;
  file.input = bytes;
  file.reading = true;
  TiffMessages messages;
  Tiff tiff = OpenTiff(file, "rm", messages);
  if (!tiff || !messages.Error.empty()) Unreadable(messages);
  const int pages = TIFFNumberOfDirectories(tiff.get());
  if (pages != 1) throw CodecError(CodecErrorCode::SeveralImages, std::to_string(pages) + " pages");
  ImportedCounts result;
  DecodePage(tiff.get(), messages, result.Plane);
  return result;
}

std::size_t TiffStackFrames(const std::string& path) {
  TiffMessages messages;
  Tiff tiff = OpenTiffFile(path, messages);
  if (!tiff || !messages.Error.empty()) Unreadable(messages);
  return static_cast<std::size_t>(TIFFNumberOfDirectories(tiff.get()));
}

void ReadTiffStackFrame(const std::string& path, std::size_t index, CountPlane& plane) {
  TiffMessages messages;
  Tiff tiff = OpenTiffFile(path, messages);
  if (!tiff || !messages.Error.empty()) Unreadable(messages);
  if (index > 65535 || !TIFFSetDirectory(tiff.get(), static_cast<tdir_t>(index)) ||
      !messages.Error.empty())
    Unreadable(messages);
  DecodePage(tiff.get(), messages, plane);
}

const FormatCodec& TiffFormatCodec() {
  static constexpr FormatCodec codec = {
      FormatCodecInterface.data(),
      [](const CountPlane& plane, const HeaderBlock&) { return EncodeCountsTiff(plane); },
      &DecodeCountsTiff,
      nullptr,
      &TiffStackFrames,
      &ReadTiffStackFrame,
  };
  return codec;
}

}  // namespace tkv
