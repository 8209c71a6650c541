#pragma once

#include <cstdint>
#include <vector>

namespace tkv {

// Which pixels of a plane hold photons: a bit per pixel, row by row, and the
// number of such pixels per block at every scale from 8 x 8 pixels up to the
// whole plane, to find the pixel nearest to a place without looking at the
// empty ones. Kept in step with the plane by its user: Build after any change
// it did not follow, Clear for each pixel that drops to 0. Coordinates are
// 0-based.
class OccupancyPyramid {
 public:
  OccupancyPyramid();  // all memory it ever needs, all empty

  // Takes the non-zero pixels of a plane's counts.
  void Build(const std::uint16_t* counts);
  // The pixel at plane index `index`, non-zero until now, is 0.
  void Clear(std::int32_t index);

  bool Empty() const { return counts_[TopBlock] == 0; }
  // Whether any pixel in the 8 x 8 blocks that the square [x - r, x + r] x
  // [y - r, y + r] touches holds a photon ("false" is sure, "true" a maybe).
  bool AnyNear(int x, int y, int r) const;

  struct Nearest {
    std::int32_t squaredDistance;
    int dx = 0, dy = 0;
    bool found = false;
  };
  // The pixel holding a photon nearest to (x, y) within a squared distance of
  // `limit`; of several at the same distance, the one that comes first in the
  // offset table's order (OffsetOrderKey). A hint, a pixel that photons may
  // lie next to (or x -1), can make the search quicker; it never changes the
  // answer.
  Nearest NearestTo(int x, int y, std::int32_t limit, int hintX = -1, int hintY = -1) const;

  // Given that no pixel within the disk around (x, y) holds a photon, the last
  // pixel x' >= x of row y such that none does within the disk around any
  // pixel x..x' either: only the parts of those disks that the first leaves
  // out need a look, in the few rows within reach that hold photons at all.
  // `halfWidth[|dy|]` is the disk's largest |dx| in row y + dy, for |dy| up
  // to `radius`. -1 when the rows within reach hold too many photons for the
  // look to be worth it.
  int EmptyAlongRow(int x, int y, const std::int32_t* halfWidth, int radius) const;

 private:
  static constexpr int WordsPerRow = 10;  // 640 bits
  static constexpr int TopBlock = 6408;   // index of the block covering the plane

  void Search(int level, int cx, int cy, int x, int y, Nearest& best) const;
  void SearchLeaf(int cx, int cy, int x, int y, Nearest& best) const;
  static void Consider(int dx, int dy, Nearest& best);
  // The first column from..to (clamped to the plane) of a row that holds a
  // photon, or -1.
  int FirstInRow(int row, int from, int to) const;

  std::vector<std::uint64_t> rows_;          // bit x % 64 of word x / 64 of row y
  std::vector<std::int32_t> pixelsInRow_;    // non-zero pixels per row
  std::vector<std::uint64_t> occupiedRows_;  // bit per row holding any
  std::vector<std::int32_t> counts_;         // non-zero pixels per block, all levels
};

}  // namespace tkv
