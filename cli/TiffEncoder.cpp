/*
 * Encodes a plane of counts as TIFF entirely in memory. libtiff is given callbacks that treat a
 * MemoryFile as its file: Write and Seek share one position, and the bytes grow as needed.
 * EncodeCountsTiff sets the tags, writes the rows, closes the encoder and only then hands the
 * bytes over.
 */
#include "cli/TiffEncoder.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace tkv::tool {

namespace {

// A growing block of memory that libtiff writes into as if it were a file.
struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  std::size_t position = 0;
};

MemoryFile& FileOf(thandle_t handle) {
  return *static_cast<MemoryFile*>(handle);
}

tmsize_t ReadNothing(thandle_t, void*, tmsize_t) {
  return 0;
}

// Overwrites or extends at the current position. With 8 bytes held and the position at 20, writing
// 4 grows the block to 24 and leaves bytes 8 to 19 zero.
tmsize_t Write(thandle_t handle, void* data, tmsize_t size) {
  MemoryFile& file = FileOf(handle);
  const auto count = static_cast<std::size_t>(size);
  if (file.position + count > file.bytes.size()) file.bytes.resize(file.position + count);
  std::memcpy(file.bytes.data() + file.position, data, count);
  file.position += count;
  return size;
}

// Moving past the end is allowed and allocates nothing; the next Write fills the gap.
toff_t Seek(thandle_t handle, toff_t offset, int whence) {
  MemoryFile& file = FileOf(handle);
  std::size_t base = 0;
  if (whence == SEEK_CUR) base = file.position;
  if (whence == SEEK_END) base = file.bytes.size();
  file.position = base + static_cast<std::size_t>(offset);
  return file.position;
}

// Nothing to release: the MemoryFile belongs to EncodeCountsTiff.
int Close(thandle_t) {
  return 0;
}

toff_t Size(thandle_t handle) {
  return FileOf(handle).bytes.size();
}

int MapNothing(thandle_t, void**, toff_t*) {
  return 0;
}

void UnmapNothing(thandle_t, void*, toff_t) {}

struct TiffClose {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

}  // namespace

std::vector<std::uint8_t> EncodeCountsTiff(const CountPlane& plane) {
  MemoryFile file;
  // Declared after file, so on an exception the encoder is closed while its memory still exists.
  std::unique_ptr<TIFF, TiffClose> tiff(TIFFClientOpen(
      "counts", "w", &file, ReadNothing, Write, Seek, Close, Size, MapNothing, UnmapNothing));
  if (!tiff) throw std::runtime_error("TIFF encoder: cannot start");
  TIFF* t = tiff.get();
  // The && chain stops at the first tag refused, and ok then skips the rows as well.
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
  // Flushed explicitly because TIFFClose returns nothing and could not report a failed write.
  ok = ok && TIFFFlush(t);
  // Closing may still write through the callbacks, so it has to come before the bytes are moved
  // out.
  tiff.reset();
  if (!ok) throw std::runtime_error("TIFF encoder: cannot encode the counts");
  return std::move(file.bytes);
}

}  // namespace tkv::tool
