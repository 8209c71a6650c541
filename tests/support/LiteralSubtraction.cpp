/*
 * Subtracts one image's photons from another by brute force, on planes the caller owns. Start
 * copies the images into those planes and clears the counters, so it comes before the first Scan;
 * each Scan then changes both planes in place.
 */
#include "tests/support/LiteralSubtraction.h"

namespace tkv::testing {

LiteralSubtraction::LiteralSubtraction(std::int32_t searchDistance)
    : table_(BuildOffsetTable(searchDistance)) {}

void LiteralSubtraction::Start(const CountPlane& image1, const CountPlane& image2,
                               CountPlane& plane3, CountPlane& plane4) {
  for (int y = 1; y <= PlaneHeight; ++y) {
    for (int x = 1; x <= PlaneWidth; ++x) {
      plane3.Set(x, y, image1.At(x, y));
      plane4.Set(x, y, image2.At(x, y));
    }
  }
  scanCount_ = 0;
  unsubtracted_ = 0;
}

bool LiteralSubtraction::Scan(CountPlane& plane3, CountPlane& plane4) {
  bool planeEmpty = true;
  for (int y = 1; y <= PlaneHeight; ++y) {
    for (int x = 1; x <= PlaneWidth; ++x) {
      if (plane4.At(x, y) == 0) continue;
      planeEmpty = false;
      bool found = false;
      // The first offset in table order that reaches a non-zero pixel wins, so the table's order
      // decides which photon goes.
      for (int k = 0; k < table_.Count; ++k) {
        const int X = x + table_.Dx[k];
        const int Y = y + table_.Dy[k];
        if (1 <= X && X <= PlaneWidth && 1 <= Y && Y <= PlaneHeight && plane3.At(X, Y) != 0) {
          plane3.Set(X, Y, plane3.At(X, Y) - 1);
          found = true;
          break;
        }
      }
      if (!found) ++unsubtracted_;
      // Taken off whether or not a match was found, so a largest count of 3 empties in three scans
      // and the fourth returns true.
      plane4.Set(x, y, plane4.At(x, y) - 1);
    }
  }
  ++scanCount_;
  return planeEmpty;
}

}  // namespace tkv::testing
