#include "codec/FitsReader.h"

#include <fitsio.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "codec/CodecError.h"
#include "codec/FitsWriter.h"
#include "core/HexText.h"

namespace tkv {

namespace {

constexpr std::size_t FitsBlock = 2880;

std::string StatusText(int status) {
  char text[FLEN_STATUS] = {};
  fits_get_errstatus(status, text);
  return std::string("FITS: ") + text;
}

struct FitsClose {
  void operator()(fitsfile* file) const {
    int status = 0;
    fits_close_file(file, &status);
  }
};
using FitsFile = std::unique_ptr<fitsfile, FitsClose>;

HeaderBlock HeaderOfHex(const std::string& hex) {
  const std::optional<std::vector<std::uint8_t>> bytes = BytesOfHex(hex);
  if (!bytes || bytes->size() != TkvHeaderSize)
    throw CodecError(CodecErrorCode::BadHeaderKeyword,
                     std::string(FitsHeaderKeyword) + " is not 512 hex digits");
  HeaderBlock header{};
  std::copy(bytes->begin(), bytes->end(), header.begin());
  return header;
}

}  // namespace

namespace {

// The bytes the image's samples take, padding not included.
LONGLONG DataBytes(int bitpix, std::span<const LONGLONG> lengths) {
  LONGLONG bytes = std::abs(bitpix) / 8;
  for (const LONGLONG length : lengths) bytes *= length;
  return lengths.empty() ? 0 : bytes;
}

// A header keyword of the current HDU, when it is there.
template <typename T>
std::optional<T> OptionalKey(fitsfile* file, int type, const char* name, int* status) {
  T value{};
  if (*status) return std::nullopt;
  fits_read_key(file, type, name, &value, nullptr, status);
  if (*status == KEY_NO_EXIST) {
    *status = 0;
    return std::nullopt;
  }
  return value;
}

// Reads the image's values as `Value` with CFITSIO, which applies BSCALE
// and BZERO. With BLANK declared, CFITSIO's null check counts the pixels
// that hold it (an image without BLANK has none: the check is skipped).
template <typename Value>
std::vector<Value> ReadValues(fitsfile* file, int type, std::optional<LONGLONG> blank,
                              Value* into) {
  std::vector<Value> own;
  if (!into) {
    own.resize(PlaneSize);
    into = own.data();
  }
  int status = 0, anyBlank = 0;
  if (!blank) {
    fits_read_img(file, type, 1, PlaneSize, nullptr, into, &anyBlank, &status);
  } else {
    std::vector<char> isBlank(PlaneSize, 0);
    fits_read_imgnull(file, type, 1, PlaneSize, into, isBlank.data(), &anyBlank, &status);
    if (!status && anyBlank) {
      const auto count = std::count(isBlank.begin(), isBlank.end(), 1);
      throw CodecError(CodecErrorCode::BlankPixels, std::to_string(count) +
                                                        (count == 1 ? " pixel is" : " pixels are") +
                                                        " BLANK = " + std::to_string(*blank));
    }
  }
  if (status) throw CodecError(CodecErrorCode::Unreadable, StatusText(status));
  return own;
}

// The image's counts into `plane`, rows from the top (FITS stores them from
// the bottom). Unsigned 8- and 16-bit images hold counts by their type and
// are read straight into the plane; other integer images are read as wider
// values and checked to lie within 0..65535.
void ReadCounts(fitsfile* file, int equivalentType, std::optional<LONGLONG> blank,
                CountPlane& plane) {
  std::uint16_t* counts = plane.MutableData();
  if (equivalentType == USHORT_IMG || equivalentType == BYTE_IMG) {
    ReadValues<std::uint16_t>(file, TUSHORT, blank, counts);
  } else {
    const std::vector<long> values = ReadValues<long>(file, TLONG, blank, nullptr);
    const auto [smallest, largest] = std::minmax_element(values.begin(), values.end());
    if (*smallest < 0)
      throw CodecError(CodecErrorCode::NegativeValue, "smallest " + std::to_string(*smallest));
    if (*largest > 65535)
      throw CodecError(CodecErrorCode::ValueTooLarge, "largest " + std::to_string(*largest));
    std::copy(values.begin(), values.end(), counts);
  }
  for (int y = 0; y < PlaneHeight / 2; ++y)
    std::swap_ranges(counts + static_cast<std::size_t>(y) * PlaneWidth,
                     counts + static_cast<std::size_t>(y + 1) * PlaneWidth,
                     counts + static_cast<std::size_t>(PlaneHeight - 1 - y) * PlaneWidth);
}

}  // namespace

ImportedCounts DecodeCountsFits(std::span<const std::uint8_t> fits) {
  // CFITSIO takes a writable pointer even to read; it gets its own copy,
  // padded with zeros to whole 2880-byte blocks: a file whose data are all
  // there but whose last block is cut short is read as astropy reads it.
  // (It writes nothing to a file opened READONLY: a whole file is used as
  // it is.)
  std::vector<std::uint8_t> copy;
  void* memory = const_cast<std::uint8_t*>(fits.data());
  std::size_t size = fits.size();
  if (size % FitsBlock != 0) {
    copy.assign(fits.begin(), fits.end());
    copy.resize((copy.size() + FitsBlock - 1) / FitsBlock * FitsBlock);
    memory = copy.data();
    size = copy.size();
  }
  int status = 0;
  fitsfile* raw = nullptr;
  fits_open_memfile(&raw, "import.fits", READONLY, &memory, &size, 0, nullptr, &status);
  if (status) throw CodecError(CodecErrorCode::Unreadable, StatusText(status));
  FitsFile file(raw);

  int simple = 1;
  fits_read_key(raw, TLOGICAL, "SIMPLE", &simple, nullptr, &status);
  if (!status && !simple)
    throw CodecError(CodecErrorCode::BadFitsHeader,
                     "SIMPLE = F: the file does not follow the FITS standard");

  int hdus = 0;
  fits_get_num_hdus(raw, &hdus, &status);
  int imageHdu = 0, images = 0;
  for (int hdu = 1; hdu <= hdus && !status; ++hdu) {
    int type = 0, axes = 0;
    fits_movabs_hdu(raw, hdu, &type, &status);  // a tile-compressed image counts as an image
    if (type != IMAGE_HDU) continue;
    fits_get_img_dim(raw, &axes, &status);
    if (axes == 0) continue;  // an empty primary HDU before the extensions
    ++images;
    if (!imageHdu) imageHdu = hdu;
  }
  if (status) throw CodecError(CodecErrorCode::Unreadable, StatusText(status));
  if (images == 0) throw CodecError(CodecErrorCode::NoImage, {});
  if (images > 1)
    throw CodecError(CodecErrorCode::SeveralImages, std::to_string(images) + " image HDUs");
  fits_movabs_hdu(raw, imageHdu, nullptr, &status);
  // CFITSIO 4.2's Rice decoder reads past the end of a damaged tile and
  // crashes the program (found by fuzz/ImageImportFuzzer.cpp; the input is
  // kept in fuzz/crashers/image_import): a tile-compressed image is refused
  // before anything of it is decompressed.
  if (fits_is_compressed_image(raw, &status))
    throw CodecError(CodecErrorCode::UnsupportedLayout,
                     "tile-compressed FITS, whose decompression is not safe from damaged "
                     "files; uncompress it first, with funpack or astropy");

  int bitpix = 0, axes = 0;
  fits_get_img_dim(raw, &axes, &status);
  std::vector<LONGLONG> lengths(static_cast<std::size_t>(std::max(axes, 1)), 0);
  fits_get_img_paramll(raw, axes, &bitpix, &axes, lengths.data(), &status);
  int equivalent = 0;
  fits_get_img_equivtype(raw, &equivalent, &status);
  // CFITSIO reads a cut file's missing data as zeros without a word: the
  // whole image must be in the file as it came.
  LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
  fits_get_hduaddrll(raw, &headStart, &dataStart, &dataEnd, &status);
  const LONGLONG dataBytes =
      DataBytes(bitpix, std::span(lengths).first(static_cast<std::size_t>(axes)));
  const auto scale = OptionalKey<double>(raw, TDOUBLE, "BSCALE", &status);
  const auto blank = OptionalKey<LONGLONG>(raw, TLONGLONG, "BLANK", &status);
  if (status) throw CodecError(CodecErrorCode::Unreadable, StatusText(status));
  if (static_cast<std::size_t>(dataStart + dataBytes) > fits.size())
    throw CodecError(CodecErrorCode::Unreadable, "FITS: the file ends inside the image data");

  // Axes beyond the second of length 1 leave one image (NAXIS = 10 with
  // eight of them is still one plane).
  LONGLONG planes = 1;
  for (int a = 2; a < axes; ++a) planes *= lengths[a];
  if (planes > 1)
    throw CodecError(CodecErrorCode::SeveralImages, std::to_string(planes) + " planes");
  if (axes < 2 || lengths[0] != PlaneWidth || lengths[1] != PlaneHeight)
    throw CodecError(CodecErrorCode::WrongSize,
                     axes < 2 ? std::to_string(lengths[0]) + " x 1"
                              : std::to_string(lengths[0]) + " x " + std::to_string(lengths[1]));
  if (equivalent == FLOAT_IMG || equivalent == DOUBLE_IMG)
    throw CodecError(CodecErrorCode::FloatingPoint, "BITPIX " + std::to_string(bitpix));
  if (scale && *scale == 0)
    throw CodecError(CodecErrorCode::BadFitsHeader, "BSCALE = 0 would make every pixel BZERO");

  ImportedCounts result;
  ReadCounts(raw, equivalent, blank, result.Plane);

  char* hex = nullptr;
  char comment[FLEN_COMMENT] = {};
  fits_read_key_longstr(raw, FitsHeaderKeyword, &hex, comment, &status);
  if (status == KEY_NO_EXIST) return result;
  if (status) throw CodecError(CodecErrorCode::BadHeaderKeyword, StatusText(status));
  const std::string text(hex);
  fits_free_memory(hex, &status);
  result.Header = HeaderOfHex(text);
  return result;
}

const FormatCodec& FitsFormatCodec() {
  static constexpr FormatCodec codec = {FormatCodecInterface.data(), nullptr, &DecodeCountsFits,
                                        nullptr};
  return codec;
}

}  // namespace tkv
