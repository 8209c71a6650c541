#include "SumImages.h"

#include <algorithm>

namespace tkv {

PlaneStats SumImages(const CountPlane& image1, const CountPlane& image2, CountPlane& result) {
  const std::uint16_t* a = image1.Data();
  const std::uint16_t* b = image2.Data();
  std::uint16_t* out = result.MutableData();
  std::int32_t nonZero = 0;
  std::uint64_t total = 0;
  // Row totals fit 32 bits (640 x 65,535), which keeps the loop vectorisable.
  for (int row = 0; row < PlaneSize; row += PlaneWidth) {
    std::uint32_t rowTotal = 0;
    for (int i = row; i < row + PlaneWidth; ++i) {
      const auto sum = static_cast<std::uint16_t>(std::min<std::uint32_t>(a[i] + b[i], 65535));
      out[i] = sum;
      nonZero += sum != 0;
      rowTotal += sum;
    }
    total += rowTotal;
  }
  return {nonZero, static_cast<double>(total)};
}

}  // namespace tkv
