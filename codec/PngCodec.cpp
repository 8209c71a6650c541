/*
 * Turns counts and RGB pictures into PNG bytes in memory and PNG bytes back into counts, through
 * libspng. Both encoders share one routine and differ only in bit depth and colour type. The
 * decoder checks the image header before it allocates or decodes samples, then widens or copies
 * them into the plane. Library failures become CodecError, and PngFormatCodec offers the three
 * functions as one table.
 */
#include "codec/PngCodec.h"

#include <spng.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "codec/CodecError.h"

namespace tkv {

namespace {

// Frees the context on each way out, including when a check below throws.
struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

// Any non-zero libspng code throws; CheckDecoder does the same with the code for unreadable input.
void CheckEncoder(int error) {
  if (error)
    throw CodecError(CodecErrorCode::EncoderFailed, std::string("PNG: ") + spng_strerror(error));
}

void CheckDecoder(int error) {
  if (error)
    throw CodecError(CodecErrorCode::Unreadable, std::string("PNG: ") + spng_strerror(error));
}

// Encodes rows of samples in the PNG's own layout; 16-bit samples are given
// in the machine's byte order, which the encoder turns big-endian.
std::vector<std::uint8_t> EncodePng(const void* samples, std::size_t size, std::uint8_t bitDepth,
                                    std::uint8_t colourType) {
  Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) throw CodecError(CodecErrorCode::EncoderFailed, "PNG: out of memory");
  // Set before encoding, because the context is given no other destination for its output.
  CheckEncoder(spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1));
  spng_ihdr ihdr{};
  ihdr.width = PlaneWidth;
  ihdr.height = PlaneHeight;
  ihdr.bit_depth = bitDepth;
  ihdr.color_type = colourType;
  CheckEncoder(spng_set_ihdr(ctx.get(), &ihdr));
  // Finalizing also writes the closing IEND chunk, which DecodeCountsPng insists on.
  CheckEncoder(spng_encode_image(ctx.get(), samples, size, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE));

  std::size_t length = 0;
  int error = 0;
  // The caller owns this buffer, which comes from malloc, so free releases it once the bytes are
  // copied into the result.
  std::unique_ptr<void, decltype(&std::free)> png(spng_get_png_buffer(ctx.get(), &length, &error),
                                                  &std::free);
  // Checked before the pointer is used, as it is null on failure.
  CheckEncoder(error);
  const auto* bytes = static_cast<const std::uint8_t*>(png.get());
  return {bytes, bytes + length};
}

// Greyscale has no case because the decoder asks only for the types it refuses.
std::string ColourTypeName(std::uint8_t type) {
  switch (type) {
    case SPNG_COLOR_TYPE_TRUECOLOR:
      return "RGB colour";
    case SPNG_COLOR_TYPE_INDEXED:
      return "palette colour";
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
      return "greyscale with alpha";
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
      return "RGB colour with alpha";
  }
  return "colour type " + std::to_string(type);
}

}  // namespace

std::vector<std::uint8_t> EncodeCountsPng(const CountPlane& plane) {
  return EncodePng(plane.Data(), PlaneSize * sizeof(std::uint16_t), 16, SPNG_COLOR_TYPE_GRAYSCALE);
}

std::vector<std::uint8_t> EncodeRgbPng(std::span<const std::uint8_t> rgb) {
  return EncodePng(rgb.data(), rgb.size(), 8, SPNG_COLOR_TYPE_TRUECOLOR);
}

ImportedCounts DecodeCountsPng(std::span<const std::uint8_t> png) {
  Context ctx(spng_ctx_new(0));
  if (!ctx) throw CodecError(CodecErrorCode::Unreadable, "PNG: out of memory");
  CheckDecoder(spng_set_png_buffer(ctx.get(), png.data(), png.size()));
  spng_ihdr ihdr{};
  CheckDecoder(spng_get_ihdr(ctx.get(), &ihdr));
  if (ihdr.width != PlaneWidth || ihdr.height != PlaneHeight)
    throw CodecError(CodecErrorCode::WrongSize,
                     std::to_string(ihdr.width) + " x " + std::to_string(ihdr.height));
  if (ihdr.color_type != SPNG_COLOR_TYPE_GRAYSCALE)
    throw CodecError(CodecErrorCode::NotSingleChannel, ColourTypeName(ihdr.color_type));
  // Samples of 1, 2 or 4 bits come packed several to a byte, which the copying below does not
  // unpack.
  if (ihdr.bit_depth != 8 && ihdr.bit_depth != 16)
    throw CodecError(CodecErrorCode::UnsupportedDepth,
                     std::to_string(ihdr.bit_depth) + " bits per sample");

  // After the checks above this is 307200 bytes for 8-bit samples and 614400 for 16-bit ones.
  std::size_t size = 0;
  CheckDecoder(spng_decoded_image_size(ctx.get(), SPNG_FMT_PNG, &size));
  std::vector<std::uint8_t> samples(size);
  // SPNG_FMT_PNG gives 16-bit samples in the machine's byte order.
  CheckDecoder(spng_decode_image(ctx.get(), samples.data(), size, SPNG_FMT_PNG, 0));
  // The chunks after the image, up to IEND: a file cut after its image data
  // is no whole PNG.
  if (const int error = spng_decode_chunks(ctx.get())) {
    const bool cut = error == SPNG_IO_EOF || error == SPNG_EOF;
    throw CodecError(CodecErrorCode::Unreadable, cut ? "PNG: the file ends before its IEND chunk"
                                                     : std::string("PNG: ") + spng_strerror(error));
  }
  ImportedCounts result;
  std::uint16_t* counts = result.Plane.MutableData();
  if (ihdr.bit_depth == 8) {
    // Values are kept, not scaled to the 16-bit range: 255 stays 255 and does not become 65535.
    for (int i = 0; i < PlaneSize; ++i) counts[i] = samples[i];
  } else {
    std::memcpy(counts, samples.data(), PlaneSize * sizeof(std::uint16_t));
  }
  return result;
}

const FormatCodec& PngFormatCodec() {
  // Static, so the returned reference stays valid. The lambda drops the header, which the PNG does
  // not carry, and a decoded PNG therefore leaves Header empty.
  static constexpr FormatCodec codec = {
      FormatCodecInterface.data(),
      [](const CountPlane& plane, const HeaderBlock&) { return EncodeCountsPng(plane); },
      &DecodeCountsPng,
      &EncodeRgbPng,
  };
  return codec;
}

}  // namespace tkv
