#include "arith/OccupancyPyramid.h"

#include <algorithm>
#include <array>
#include <bit>

#include "arith/EmptyRuns.h"
#include "arith/OffsetTable.h"
#include "core/CountPlane.h"

namespace tkv {

namespace {

// A block of level L is 2^L pixels square: level 3 are the leaves, level 10
// covers the plane.
constexpr int LeafLevel = 3;
constexpr int TopLevel = 10;
constexpr int LeafSize = 1 << LeafLevel;
static_assert(PlaneWidth % LeafSize == 0 && PlaneHeight % LeafSize == 0,
              "leaves tile the plane exactly");

constexpr int BlocksAcross(int level) {
  return (PlaneWidth + (1 << level) - 1) >> level;
}
constexpr int BlocksDown(int level) {
  return (PlaneHeight + (1 << level) - 1) >> level;
}

// Where each level's blocks begin in the one array of counts.
constexpr std::array<int, TopLevel + 2> LevelStarts = [] {
  std::array<int, TopLevel + 2> starts{};
  int at = 0;
  for (int level = LeafLevel; level <= TopLevel + 1; ++level) {
    starts[level] = at;
    if (level <= TopLevel) at += BlocksAcross(level) * BlocksDown(level);
  }
  return starts;
}();
constexpr int BlockCount = LevelStarts[TopLevel + 1];

constexpr int BlockIndex(int level, int cx, int cy) {
  return LevelStarts[level] + cy * BlocksAcross(level) + cx;
}

// std::popcount of a byte, without the instruction that older processors lack.
constexpr std::array<std::uint8_t, 256> BitsInByte = [] {
  std::array<std::uint8_t, 256> bits{};
  for (int b = 1; b < 256; ++b) bits[b] = static_cast<std::uint8_t>(bits[b / 2] + (b & 1));
  return bits;
}();

// Bit i (i = 0..3) set when counts[i] is not 0, for all four at once: bit 15
// of each 16-bit lane says "not 0", and a multiplication gathers the four
// into bits 48..51.
unsigned NonZeroMask(const std::uint16_t* counts) {
  constexpr std::uint64_t Low = 0x7fff7fff7fff7fffULL, High = 0x8000800080008000ULL;
  const std::uint64_t four = std::uint64_t{counts[0]} | std::uint64_t{counts[1]} << 16 |
                             std::uint64_t{counts[2]} << 32 | std::uint64_t{counts[3]} << 48;
  const std::uint64_t flags = ((((four & Low) + Low) | four) & High) >> 15;
  return static_cast<unsigned>((flags * 0x0000000200040008ULL + (flags << 48)) >> 48) & 0xFu;
}

}  // namespace

static_assert(BlockCount - 1 == BlockIndex(TopLevel, 0, 0));

OccupancyPyramid::OccupancyPyramid()
    : rows_(PlaneHeight * WordsPerRow, 0),
      pixelsInRow_(PlaneHeight, 0),
      occupiedRows_((PlaneHeight + 63) / 64, 0),
      counts_(BlockCount, 0) {
  static_assert(WordsPerRow * 64 == PlaneWidth && TopBlock == BlockIndex(TopLevel, 0, 0));
}

void OccupancyPyramid::Build(const std::uint16_t* counts) {
  std::fill(counts_.begin(), counts_.end(), 0);
  std::fill(occupiedRows_.begin(), occupiedRows_.end(), 0);
  for (int y = 0; y < PlaneHeight; ++y) {
    const std::uint16_t* row = counts + y * PlaneWidth;
    std::uint64_t* words = &rows_[y * WordsPerRow];
    int inRow = 0;
    for (int w = 0; w < WordsPerRow; ++w) {
      std::uint64_t bits = 0;
      for (int i = 0; i < 64; i += 16) {
        if (SixteenEmpty(row + w * 64 + i)) continue;
        for (int j = i; j < i + 16; j += 4)
          bits |= std::uint64_t{NonZeroMask(row + w * 64 + j)} << j;
      }
      words[w] = bits;
      if (bits == 0) continue;
      for (int b = 0; b < 8; ++b) {
        const int inByte = BitsInByte[(bits >> (b * 8)) & 0xFF];
        counts_[BlockIndex(LeafLevel, w * 8 + b, y >> LeafLevel)] += inByte;
        inRow += inByte;
      }
    }
    pixelsInRow_[y] = inRow;
    if (inRow != 0) occupiedRows_[y / 64] |= std::uint64_t{1} << (y % 64);
  }
  for (int level = LeafLevel + 1; level <= TopLevel; ++level)
    for (int cy = 0; cy < BlocksDown(level - 1); ++cy)
      for (int cx = 0; cx < BlocksAcross(level - 1); ++cx)
        counts_[BlockIndex(level, cx / 2, cy / 2)] += counts_[BlockIndex(level - 1, cx, cy)];
}

void OccupancyPyramid::Clear(std::int32_t index) {
  const int x = index % PlaneWidth, y = index / PlaneWidth;
  rows_[y * WordsPerRow + x / 64] &= ~(std::uint64_t{1} << (x % 64));
  if (--pixelsInRow_[y] == 0) occupiedRows_[y / 64] &= ~(std::uint64_t{1} << (y % 64));
  for (int level = LeafLevel; level <= TopLevel; ++level)
    --counts_[BlockIndex(level, x >> level, y >> level)];
}

bool OccupancyPyramid::AnyNear(int x, int y, int r) const {
  const int cx0 = std::max(x - r, 0) >> LeafLevel;
  const int cx1 = std::min(x + r, PlaneWidth - 1) >> LeafLevel;
  const int cy0 = std::max(y - r, 0) >> LeafLevel;
  const int cy1 = std::min(y + r, PlaneHeight - 1) >> LeafLevel;
  for (int cy = cy0; cy <= cy1; ++cy)
    for (int cx = cx0; cx <= cx1; ++cx)
      if (counts_[BlockIndex(LeafLevel, cx, cy)] != 0) return true;
  return false;
}

int OccupancyPyramid::FirstInRow(int row, int from, int to) const {
  to = std::min(to, PlaneWidth - 1);
  if (from > to) return -1;
  const std::uint64_t* words = &rows_[row * WordsPerRow];
  std::uint64_t bits = words[from / 64] & (~std::uint64_t{0} << (from % 64));
  for (int w = from / 64;;) {
    if (bits != 0) {
      const int column = w * 64 + std::countr_zero(bits);
      return column <= to ? column : -1;
    }
    if (++w > to / 64) return -1;
    bits = words[w];
  }
}

int OccupancyPyramid::EmptyAlongRow(int x, int y, const std::int32_t* halfWidth, int radius) const {
  // Worth it while few rows within reach hold photons; otherwise a search of
  // the pyramid for each pixel is the quicker proof.
  constexpr int MostRows = 128;
  const int top = std::max(y - radius, 0), bottom = std::min(y + radius, PlaneHeight - 1);
  auto occupied = [&](int w) {
    std::uint64_t bits = occupiedRows_[w];
    if (w == top / 64) bits &= ~std::uint64_t{0} << (top % 64);
    if (w == bottom / 64) bits &= ~std::uint64_t{0} >> (63 - bottom % 64);
    return bits;
  };
  int rows = 0;
  for (int w = top / 64; w <= bottom / 64; ++w)
    for (std::uint64_t bits = occupied(w); bits != 0; bits &= bits - 1)
      if (++rows > MostRows) return -1;

  int last = PlaneWidth - 1;
  for (int w = top / 64; w <= bottom / 64; ++w) {
    for (std::uint64_t bits = occupied(w); bits != 0; bits &= bits - 1) {
      const int row = w * 64 + std::countr_zero(bits);
      const int width = halfWidth[std::abs(row - y)];
      // The disk around x' reaches columns up to x' + width of this row, and
      // up to x + width they are known to be empty: the first photon beyond
      // ends the stretch of empty disks before it comes within reach.
      const int photon = FirstInRow(row, x + width + 1, last + width);
      if (photon >= 0) last = photon - width - 1;
    }
  }
  return last;
}

OccupancyPyramid::Nearest OccupancyPyramid::NearestTo(int x, int y, std::int32_t limit, int hintX,
                                                      int hintY) const {
  Nearest best{limit};
  if (Empty()) return best;
  // The photons next to the hint give the search a bound to start from,
  // which spares it every block beyond them.
  if (hintX >= 0) {
    const int left = std::max(hintX - 1, 0), right = std::min(hintX + 1, PlaneWidth - 1);
    for (int row = std::max(hintY - 1, 0); row <= std::min(hintY + 1, PlaneHeight - 1); ++row)
      for (int column = left; column <= right; ++column)
        if (rows_[row * WordsPerRow + column / 64] >> (column % 64) & 1)
          Consider(column - x, row - y, best);
  }
  Search(TopLevel, 0, 0, x, y, best);
  return best;
}

void OccupancyPyramid::Consider(int dx, int dy, Nearest& best) {
  const std::int32_t distance = dx * dx + dy * dy;
  if (distance > best.squaredDistance) return;
  // Nearer wins; at the same distance the table's order decides.
  if (!best.found || distance < best.squaredDistance ||
      OffsetOrderKey(dx, dy) < OffsetOrderKey(best.dx, best.dy))
    best = {distance, dx, dy, true};
}

// Branch and bound: blocks holding photons, nearest first, skipping every block
// farther than the best photon found so far. Blocks at exactly that distance
// are still searched, since a photon there may come earlier in table order.
void OccupancyPyramid::Search(int level, int cx, int cy, int x, int y, Nearest& best) const {
  // The four children: columns [x0, xm) and [xm, x1), rows [y0, ym) and
  // [ym, y1), clipped to the plane (the second may not exist).
  const int child = level - 1;
  const int x0 = cx << level, xm = x0 + (1 << child), x1 = std::min(xm + (1 << child), PlaneWidth);
  const int y0 = cy << level, ym = y0 + (1 << child), y1 = std::min(ym + (1 << child), PlaneHeight);
  const bool twoColumns = xm < PlaneWidth, twoRows = ym < PlaneHeight;
  // Distances along each axis to the near and the far child: the child on
  // the pixel's side comes first.
  const bool leftNear = x < xm, topNear = y < ym;
  auto gap = [](int v, int from, int to) {
    return v < from ? from - v : (v >= to ? v - to + 1 : 0);
  };
  const int nearDx = leftNear ? gap(x, x0, xm) : gap(x, xm, x1);
  const int farDx = leftNear ? gap(x, xm, x1) : gap(x, x0, xm);
  const int nearDy = topNear ? gap(y, y0, ym) : gap(y, ym, y1);
  const int farDy = topNear ? gap(y, ym, y1) : gap(y, y0, ym);
  const int nearColumn = 2 * cx + (leftNear ? 0 : 1), farColumn = 2 * cx + (leftNear ? 1 : 0);
  const int nearRow = 2 * cy + (topNear ? 0 : 1), farRow = 2 * cy + (topNear ? 1 : 0);
  const bool hasFarColumn = twoColumns, hasFarRow = twoRows;

  auto visit = [&](int ccx, int ccy, std::int32_t distance) {
    if (distance > best.squaredDistance) return;
    if (counts_[BlockIndex(child, ccx, ccy)] == 0) return;
    if (child == LeafLevel)
      SearchLeaf(ccx, ccy, x, y, best);
    else
      Search(child, ccx, ccy, x, y, best);
  };
  // Nearest first, farthest last; the two between by their distance.
  visit(nearColumn, nearRow, nearDx * nearDx + nearDy * nearDy);
  const std::int32_t acrossDistance = farDx * farDx + nearDy * nearDy;
  const std::int32_t downDistance = nearDx * nearDx + farDy * farDy;
  if (acrossDistance <= downDistance) {
    if (hasFarColumn) visit(farColumn, nearRow, acrossDistance);
    if (hasFarRow) visit(nearColumn, farRow, downDistance);
  } else {
    if (hasFarRow) visit(nearColumn, farRow, downDistance);
    if (hasFarColumn) visit(farColumn, nearRow, acrossDistance);
  }
  if (hasFarColumn && hasFarRow) visit(farColumn, farRow, farDx * farDx + farDy * farDy);
}

// In each row of the block only the photons next to x on either side can be
// nearest: the nearest at or left of x and the nearest at or right of it.
void OccupancyPyramid::SearchLeaf(int cx, int cy, int x, int y, Nearest& best) const {
  const int x0 = cx * LeafSize, y0 = cy * LeafSize;
  const int word = x0 / 64, shift = x0 % 64;
  const int at = std::clamp(x - x0, -1, LeafSize);  // x within the block's columns
  const unsigned upToX = at < 0 ? 0u : (2u << std::min(at, LeafSize - 1)) - 1;
  const unsigned fromX = at >= LeafSize ? 0u : 0xFFu << std::max(at, 0) & 0xFFu;
  const int gapX = at < 0 ? -at : (at >= LeafSize ? at - LeafSize + 1 : 0);
  for (int i = 0; i < LeafSize; ++i) {
    const int dy = y0 + i - y;
    if (gapX * gapX + dy * dy > best.squaredDistance) continue;
    const unsigned bits =
        static_cast<unsigned>(rows_[(y0 + i) * WordsPerRow + word] >> shift) & 0xFFu;
    if (const unsigned left = bits & upToX; left != 0)
      Consider(x0 + 31 - std::countl_zero(left) - x, dy, best);
    if (const unsigned right = bits & fromX; right != 0)
      Consider(x0 + std::countr_zero(right) - x, dy, best);
  }
}

}  // namespace tkv
