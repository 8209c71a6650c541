/*
 * Encodes a rendered picture or the raw counts as a PNG in memory through libspng. Both public
 * functions hand EncodePng a packed buffer whose size must match the bit depth and colour type
 * they pass with it. Check turns a libspng error code into an exception.
 */
#include "cli/PngEncoder.h"

#include <spng.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace tkv::tool {

namespace {

// Lets unique_ptr release the C context, also when a Check throws halfway.
struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

void Check(int error) {
  if (error) throw std::runtime_error(std::string("PNG encoder: ") + spng_strerror(error));
}

// Encodes rows of samples in the PNG's own layout; 16-bit samples are given
// in the machine's byte order, which the encoder turns big-endian.
std::vector<std::uint8_t> EncodePng(const void* samples, std::size_t size, std::uint8_t bitDepth,
                                    std::uint8_t colourType) {
  std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) throw std::runtime_error("PNG encoder: out of memory");
  // Has to be set before encoding, because spng_get_png_buffer has a buffer to return only in this
  // mode.
  Check(spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1));
  spng_ihdr ihdr{};
  ihdr.width = PlaneWidth;
  ihdr.height = PlaneHeight;
  ihdr.bit_depth = bitDepth;
  ihdr.color_type = colourType;
  Check(spng_set_ihdr(ctx.get(), &ihdr));
  // Finalizing writes the closing chunk as well, so the buffer holds a complete file.
  Check(spng_encode_image(ctx.get(), samples, size, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE));

  std::size_t length = 0;
  int error = 0;
  // The caller owns the buffer, which comes from malloc and so is released with free. It is null
  // on failure, hence the Check before its bytes are used.
  std::unique_ptr<void, decltype(&std::free)> png(spng_get_png_buffer(ctx.get(), &length, &error),
                                                  &std::free);
  Check(error);
  const auto* bytes = static_cast<const std::uint8_t*>(png.get());
  return {bytes, bytes + length};
}

}  // namespace

std::vector<std::uint8_t> EncodePicturePng(const Picture& picture) {
  std::vector<std::uint8_t> rgb(picture.Bytes.size());
  // The picture stores blue first, while a truecolour PNG wants red first.
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = picture.Bytes[i + 2];
    rgb[i + 1] = picture.Bytes[i + 1];
    rgb[i + 2] = picture.Bytes[i];
  }
  return EncodePng(rgb.data(), rgb.size(), 8, SPNG_COLOR_TYPE_TRUECOLOR);
}

std::vector<std::uint8_t> EncodeCountsPng(const CountPlane& plane) {
  // One 16-bit sample per pixel: 640 * 480 * 2 = 614400 bytes.
  return EncodePng(plane.Data(), PlaneSize * sizeof(std::uint16_t), 16, SPNG_COLOR_TYPE_GRAYSCALE);
}

}  // namespace tkv::tool
