/*
 * Reduces a grid of counts by taking maxima along rows, then along columns, with both passes
 * getting their source ranges from CoveredSpan.
 */
#include "core/ZoomSampling.h"

#include <algorithm>
#include <cstddef>

namespace tkv {

SourceSpan CoveredSpan(int index, int sourceLength, int outputLength) {
  const std::int64_t first = std::int64_t{index} * sourceLength / outputLength;
  // Rounded up where the start is rounded down, so neighbours may share a pixel: 5 pixels shown in
  // 3 give [0,2), [1,4) and [3,5).
  const std::int64_t end =
      (std::int64_t{index + 1} * sourceLength + outputLength - 1) / outputLength;
  return {static_cast<int>(first), static_cast<int>(end)};
}

void MaxDownsample(const std::uint16_t* counts, int width, int height, int outputWidth,
                   int outputHeight, std::vector<std::uint16_t>& output) {
  // Columns first, each source row reduced to outputWidth counts; then the
  // rows of that narrow grid. Each pass reads its input once.
  std::vector<std::uint16_t> narrow(static_cast<std::size_t>(outputWidth) * height);
  for (int y = 0; y < height; ++y) {
    const std::uint16_t* row = counts + static_cast<std::size_t>(y) * width;
    std::uint16_t* out = narrow.data() + static_cast<std::size_t>(y) * outputWidth;
    for (int c = 0; c < outputWidth; ++c) {
      const SourceSpan span = CoveredSpan(c, width, outputWidth);
      // With positive lengths a span is never empty, so max_element has an element to point to.
      out[c] = *std::max_element(row + span.First, row + span.End);
    }
  }
  // Zero is the lowest count, so the maxima below start from it and nothing of the vector's former
  // contents remains.
  output.assign(static_cast<std::size_t>(outputWidth) * outputHeight, 0);
  for (int r = 0; r < outputHeight; ++r) {
    const SourceSpan span = CoveredSpan(r, height, outputHeight);
    std::uint16_t* out = output.data() + static_cast<std::size_t>(r) * outputWidth;
    for (int y = span.First; y < span.End; ++y) {
      const std::uint16_t* in = narrow.data() + static_cast<std::size_t>(y) * outputWidth;
      for (int c = 0; c < outputWidth; ++c) out[c] = std::max(out[c], in[c]);
    }
  }
}

}  // namespace tkv
