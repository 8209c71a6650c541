#pragma once

#include <cstdint>
#include <vector>

namespace tkv {

// The source pixels [First, End) that output pixel `index` covers when
// `sourceLength` pixels are shown in `outputLength` (at most `sourceLength`).
// The spans of all output pixels together cover every source pixel, each span
// at least one pixel long.
struct SourceSpan {
  int First;
  int End;
};
SourceSpan CoveredSpan(int index, int sourceLength, int outputLength);

// Shrinks a width x height grid of counts (row by row from the top) to
// outputWidth x outputHeight, each between 1 and the source's size: every
// output count is the largest of the counts its pixel covers. A lone photon
// thus stays in sight at any reduction, where picking one pixel per block
// would drop it. `output` is resized to fit.
void MaxDownsample(const std::uint16_t* counts, int width, int height, int outputWidth,
                   int outputHeight, std::vector<std::uint16_t>& output);

}  // namespace tkv
