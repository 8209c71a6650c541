/*
 * Converts counts and 32-bit sums to FITS files in memory, and FITS files back to counts, through
 * CFITSIO. Both encoders turn the rows bottom-up and share EncodeFitsImage; the decoder finds the
 * single image, checks its shape, type and range, then turns the rows back and restores the kept
 * header. One `status` runs through each series of CFITSIO calls, which mostly do nothing once it
 * is nonzero, so values they give back mean something only after it has been checked.
 */
#include "codec/FitsCodec.h"

#include <fitsio.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "codec/CodecError.h"

namespace tkv {

namespace {

constexpr std::size_t FitsBlock = 2880;

std::string StatusText(int status) {
  char text[FLEN_STATUS] = {};
  fits_get_errstatus(status, text);
  return std::string("FITS: ") + text;
}

// Closes the file on every early exit. It uses a status of its own, because a destructor has no
// way to report a failed close.
struct FitsClose {
  void operator()(fitsfile* file) const {
    int status = 0;
    fits_close_file(file, &status);
  }
};
using FitsFile = std::unique_ptr<fitsfile, FitsClose>;

// Writes the high half of a byte first, in lower case: 75 (0x4b) becomes "4b". HeaderOfHex relies
// on this order.
std::string HexOf(const HeaderBlock& header) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t byte : header) {
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

// Gives 0 to 15, or -1 for a character that is no hex digit. Upper case is read too, though HexOf
// writes lower case.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

HeaderBlock HeaderOfHex(const std::string& hex) {
  const auto damaged = [] {
    return CodecError(CodecErrorCode::BadHeaderKeyword,
                      std::string(FitsHeaderKeyword) + " is not 512 hex digits");
  };
  // The length is checked before the loop, which then can index up to 2 * 255 + 1 = 511 without a
  // test of its own.
  if (hex.size() != 2 * TkvHeaderSize) throw damaged();
  HeaderBlock header{};
  for (int i = 0; i < TkvHeaderSize; ++i) {
    const int high = HexDigit(hex[2 * i]), low = HexDigit(hex[2 * i + 1]);
    if (high < 0 || low < 0) throw damaged();
    // "4b" gives 4 * 16 + 11 = 75.
    header[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return header;
}

}  // namespace

namespace {

// A FITS file of one image: `axes` gives its lengths (x first), `values` its
// data in FITS order, of CFITSIO's type `dataType`, stored as `imageType`;
// `header` in TKVHEAD and `creator` in CREATOR.
std::vector<std::uint8_t> EncodeFitsImage(int imageType, int dataType, std::span<long> axes,
                                          void* values, const HeaderBlock& header,
                                          std::string_view creator) {
  // CFITSIO writes into a block of malloc'd memory that it grows with realloc.
  std::size_t size = FitsBlock;
  void* memory = std::malloc(size);
  if (!memory) throw CodecError(CodecErrorCode::EncoderFailed, "FITS: out of memory");
  // The owner holds the address of `memory`, not the block itself: CFITSIO may move the block when
  // it grows it, and the pointer current at the end is the one to free. It is declared before
  // `file`, so on an exception the file is closed before its memory goes.
  std::unique_ptr<void*, void (*)(void**)> owner(&memory, [](void** m) { std::free(*m); });

  int status = 0;
  fitsfile* raw = nullptr;
  // CFITSIO keeps the addresses of `memory` and `size` and updates both as the file grows, by at
  // least 16 blocks (46,080 bytes) at a time.
  fits_create_memfile(&raw, &memory, &size, 16 * FitsBlock, std::realloc, &status);
  FitsFile file(raw);
  fits_create_img(raw, imageType, static_cast<int>(axes.size()), axes.data(), &status);
  const std::string hex = HexOf(header);
  const std::string creatorText(creator);
  // 512 digits do not fit one 80-character header card; the long-string call spreads them over
  // CONTINUE cards.
  fits_write_key_longstr(raw, FitsHeaderKeyword, hex.c_str(), "TKV file header (256 bytes, hex)",
                         &status);
  fits_write_key_str(raw, "CREATOR", creatorText.c_str(), "program that wrote this file", &status);
  // 640 x 480 gives 307,200 values. The write below starts at element 1, as CFITSIO counts from 1.
  LONGLONG count = 1;
  for (const long length : axes) count *= length;
  fits_write_img(raw, dataType, 1, count, values, &status);
  LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
  // The end of the data must be asked for while the file is still open.
  fits_get_hduaddrll(raw, &headStart, &dataStart, &dataEnd, &status);
  // Closing by hand writes out what CFITSIO still buffers and lets a failure reach `status`. The
  // release comes first, or FitsFile would close the same file again.
  file.release();
  fits_close_file(raw, &status);
  if (status) throw CodecError(CodecErrorCode::EncoderFailed, StatusText(status));
  // The memory block may be larger than the file: the file ends with the
  // data's last 2880-byte block.
  const std::size_t length =
      std::min(size, (static_cast<std::size_t>(dataEnd) + FitsBlock - 1) / FitsBlock * FitsBlock);
  // The bytes are copied into the result before `owner` frees the block. Their length is rounded
  // up to whole blocks: a data end of 5000 gives 5760, and 5760 stays 5760.
  const auto* bytes = static_cast<const std::uint8_t*>(memory);
  return {bytes, bytes + length};
}

// The rows of a 640 x 480 image from the bottom, as FITS viewers show them
// upright.
template <typename T>
std::vector<T> RowsFromTheBottom(const T* values) {
  std::vector<T> rows(PlaneSize);
  // Row 0 of the result is row 479 of the source, which starts at 479 * 640 = 306,560. Turning
  // twice gives the first order back.
  for (int y = 0; y < PlaneHeight; ++y)
    std::copy_n(values + static_cast<std::size_t>(PlaneHeight - 1 - y) * PlaneWidth, PlaneWidth,
                rows.data() + static_cast<std::size_t>(y) * PlaneWidth);
  return rows;
}

}  // namespace

std::vector<std::uint8_t> EncodeCountsFits(const CountPlane& plane, const HeaderBlock& header,
                                           std::string_view creator) {
  // A turned copy also gives CFITSIO the writable pointer it asks for, which the const plane
  // cannot.
  std::vector<std::uint16_t> rows = RowsFromTheBottom(plane.Data());
  long axes[2] = {PlaneWidth, PlaneHeight};
  return EncodeFitsImage(USHORT_IMG, TUSHORT, axes, rows.data(), header, creator);
}

std::vector<std::uint8_t> EncodeSumFits(std::span<const std::uint32_t> sum,
                                        const HeaderBlock& header, std::string_view creator) {
  // RowsFromTheBottom gets a bare pointer and reads PlaneSize values, so a shorter sum must be
  // stopped here.
  if (sum.size() != static_cast<std::size_t>(PlaneSize))
    throw CodecError(CodecErrorCode::EncoderFailed, "FITS: a sum of another size than an image");
  std::vector<std::uint32_t> rows = RowsFromTheBottom(sum.data());
  long axes[2] = {PlaneWidth, PlaneHeight};
  // ULONG_IMG: BITPIX 32 with BZERO 2^31, CFITSIO's unsigned 32-bit image.
  return EncodeFitsImage(ULONG_IMG, TUINT, axes, rows.data(), header, creator);
}

ImportedCounts DecodeCountsFits(std::span<const std::uint8_t> fits) {
  // CFITSIO takes a writable pointer even to read; it gets its own copy.
  std::vector<std::uint8_t> copy(fits.begin(), fits.end());
  // CFITSIO works on these variables and on `copy` while the file is open. They are declared
  // before `file`, so they outlive it.
  void* memory = copy.data();
  std::size_t size = copy.size();
  int status = 0;
  fitsfile* raw = nullptr;
  fits_open_memfile(&raw, "import.fits", READONLY, &memory, &size, 0, nullptr, &status);
  if (status) throw CodecError(CodecErrorCode::Unreadable, StatusText(status));
  FitsFile file(raw);

  int hdus = 0;
  fits_get_num_hdus(raw, &hdus, &status);
  int imageHdu = 0, images = 0;
  // Looks through all HDUs, since the image may sit in an extension: tables and HDUs without axes
  // are passed over, the rest are counted and the first is remembered.
  for (int hdu = 1; hdu <= hdus && !status; ++hdu) {
    int type = 0, axes = 0;
    fits_movabs_hdu(raw, hdu, &type, &status);
    if (type != IMAGE_HDU) continue;
    fits_get_img_dim(raw, &axes, &status);
    if (axes == 0) continue;  // an empty primary HDU before the extensions
    ++images;
    if (!imageHdu) imageHdu = hdu;
  }
  // Checked before the count, so that a file that fails halfway is called unreadable and not
  // empty.
  if (status) throw CodecError(CodecErrorCode::Unreadable, StatusText(status));
  if (images == 0) throw CodecError(CodecErrorCode::NoImage, {});
  if (images > 1)
    throw CodecError(CodecErrorCode::SeveralImages, std::to_string(images) + " image HDUs");
  // The loop stopped at the last HDU, which need not be the image.
  fits_movabs_hdu(raw, imageHdu, nullptr, &status);
  // CFITSIO reads a cut file's missing data as zeros without a word: the
  // whole image must be in the file.
  LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
  fits_get_hduaddrll(raw, &headStart, &dataStart, &dataEnd, &status);
  if (!status && static_cast<std::size_t>(dataEnd) > fits.size())
    throw CodecError(CodecErrorCode::Unreadable, "FITS: the file ends inside the image data");

  int bitpix = 0, axes = 0;
  LONGLONG lengths[9] = {};
  fits_get_img_paramll(raw, 9, &bitpix, &axes, lengths, &status);
  int equivalent = 0;
  // The equivalent type takes BSCALE and BZERO into account: 16-bit integers with a fractional
  // scale count as floating-point and are refused below.
  fits_get_img_equivtype(raw, &equivalent, &status);
  if (status) throw CodecError(CodecErrorCode::Unreadable, StatusText(status));
  LONGLONG planes = 1;
  // Axes after the second may have length 1: 640 x 480 x 1 is one plane, 640 x 480 x 3 is refused
  // as three.
  for (int a = 2; a < std::min(axes, 9); ++a) planes *= lengths[a];
  if (axes > 9 || planes > 1)
    throw CodecError(CodecErrorCode::SeveralImages, std::to_string(planes) + " planes");
  if (axes < 2 || lengths[0] != PlaneWidth || lengths[1] != PlaneHeight)
    throw CodecError(CodecErrorCode::WrongSize,
                     axes < 2 ? std::to_string(lengths[0]) + " x 1"
                              : std::to_string(lengths[0]) + " x " + std::to_string(lengths[1]));
  if (equivalent == FLOAT_IMG || equivalent == DOUBLE_IMG)
    throw CodecError(CodecErrorCode::FloatingPoint, "BITPIX " + std::to_string(bitpix));

  // Values are read as 64-bit integers so that those outside the 16-bit range arrive whole and can
  // be named in the error.
  std::vector<LONGLONG> values(PlaneSize);
  int anyBlank = 0;
  fits_read_img(raw, TLONGLONG, 1, PlaneSize, nullptr, values.data(), &anyBlank, &status);
  if (status) throw CodecError(CodecErrorCode::Unreadable, StatusText(status));
  if (anyBlank) throw CodecError(CodecErrorCode::BlankPixels, {});
  const auto [smallest, largest] = std::minmax_element(values.begin(), values.end());
  if (*smallest < 0)
    throw CodecError(CodecErrorCode::NegativeValue, "smallest " + std::to_string(*smallest));
  // With 0 and 65535 as the accepted ends, the copy into 16-bit counts below loses nothing.
  if (*largest > 65535)
    throw CodecError(CodecErrorCode::ValueTooLarge, "largest " + std::to_string(*largest));

  ImportedCounts result;
  std::uint16_t* counts = result.Plane.MutableData();
  // Undoes RowsFromTheBottom: the file's last row becomes the plane's row 0.
  for (int y = 0; y < PlaneHeight; ++y)
    std::copy_n(values.data() + static_cast<std::size_t>(PlaneHeight - 1 - y) * PlaneWidth,
                PlaneWidth, counts + static_cast<std::size_t>(y) * PlaneWidth);

  char* hex = nullptr;
  char comment[FLEN_COMMENT] = {};
  fits_read_key_longstr(raw, FitsHeaderKeyword, &hex, comment, &status);
  // A FITS file from another program has no TKVHEAD: its counts are returned and Header is left as
  // it was constructed.
  if (status == KEY_NO_EXIST) return result;
  if (status) throw CodecError(CodecErrorCode::BadHeaderKeyword, StatusText(status));
  // CFITSIO allocated `hex`. It is copied and freed before HeaderOfHex, which may throw.
  const std::string text(hex);
  fits_free_memory(hex, &status);
  result.Header = HeaderOfHex(text);
  return result;
}

}  // namespace tkv
