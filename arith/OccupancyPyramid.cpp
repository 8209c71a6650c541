#include "arith/OccupancyPyramid.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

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

// Squared distance from pixel (x, y) to the nearest pixel of a block.
std::int32_t DistanceToBlock(int level, int cx, int cy, int x, int y) {
  const int x0 = cx << level, x1 = std::min((cx + 1) << level, PlaneWidth) - 1;
  const int y0 = cy << level, y1 = std::min((cy + 1) << level, PlaneHeight) - 1;
  const int dx = x < x0 ? x0 - x : (x > x1 ? x - x1 : 0);
  const int dy = y < y0 ? y0 - y : (y > y1 ? y - y1 : 0);
  return dx * dx + dy * dy;
}

// Bit i (i = 0..3) set when counts[i] is not 0.
unsigned NonZeroMask(const std::uint16_t* counts) {
  if constexpr (std::endian::native == std::endian::little) {
    // All four at once: bit 15 of each 16-bit lane says "not 0", and a
    // multiplication gathers the four into bits 48..51.
    constexpr std::uint64_t Low = 0x7fff7fff7fff7fffULL, High = 0x8000800080008000ULL;
    std::uint64_t four;
    std::memcpy(&four, counts, sizeof four);
    const std::uint64_t flags = ((((four & Low) + Low) | four) & High) >> 15;
    return static_cast<unsigned>((flags * 0x0000000200040008ULL + (flags << 48)) >> 48) & 0xFu;
  } else {
    unsigned bits = 0;
    for (int i = 0; i < 4; ++i) bits |= unsigned{counts[i] != 0} << i;
    return bits;
  }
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
      for (int i = 0; i < 64; i += 4) bits |= std::uint64_t{NonZeroMask(row + w * 64 + i)} << i;
      words[w] = bits;
      inRow += std::popcount(bits);
      for (int b = 0; b < 8; ++b)
        counts_[BlockIndex(LeafLevel, w * 8 + b, y >> LeafLevel)] +=
            std::popcount((bits >> (b * 8)) & 0xFF);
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

bool OccupancyPyramid::AnyInRow(int row, int from, int to) const {
  const std::uint64_t* words = &rows_[row * WordsPerRow];
  const int first = from / 64, last = to / 64;
  const std::uint64_t fromMask = ~std::uint64_t{0} << (from % 64);
  const std::uint64_t toMask = ~std::uint64_t{0} >> (63 - to % 64);
  if (first == last) return (words[first] & fromMask & toMask) != 0;
  if ((words[first] & fromMask) != 0 || (words[last] & toMask) != 0) return true;
  for (int w = first + 1; w < last; ++w)
    if (words[w] != 0) return true;
  return false;
}

bool OccupancyPyramid::NoneInSliver(int x, int y, int fromX, const std::int32_t* halfWidth,
                                    int radius) const {
  // Worth a look only while few rows within reach hold photons; otherwise
  // the branch and bound search is the quicker proof.
  constexpr int MostRows = 32;
  const int top = std::max(y - radius, 0), bottom = std::min(y + radius, PlaneHeight - 1);
  const int firstWord = top / 64, lastWord = bottom / 64;
  auto wordOfRows = [&](int w) {
    std::uint64_t bits = occupiedRows_[w];
    if (w == firstWord) bits &= ~std::uint64_t{0} << (top % 64);
    if (w == lastWord) bits &= ~std::uint64_t{0} >> (63 - bottom % 64);
    return bits;
  };
  int rows = 0;
  for (int w = firstWord; w <= lastWord; ++w) rows += std::popcount(wordOfRows(w));
  if (rows > MostRows) return false;

  for (int w = firstWord; w <= lastWord; ++w) {
    for (std::uint64_t bits = wordOfRows(w); bits != 0; bits &= bits - 1) {
      const int row = w * 64 + std::countr_zero(bits);
      const int width = halfWidth[std::abs(row - y)];
      const int from = std::max({x - width, fromX + width + 1, 0});
      const int to = std::min(x + width, PlaneWidth - 1);
      if (from <= to && AnyInRow(row, from, to)) return false;
    }
  }
  return true;
}

OccupancyPyramid::Nearest OccupancyPyramid::NearestTo(int x, int y, std::int32_t limit) const {
  Nearest best{limit};
  if (!Empty()) Search(TopLevel, 0, 0, x, y, best);
  return best;
}

// Branch and bound: blocks holding photons, nearest first, skipping every block
// farther than the best photon found so far. Blocks at exactly that distance
// are still searched, since a photon there may come earlier in table order.
void OccupancyPyramid::Search(int level, int cx, int cy, int x, int y, Nearest& best) const {
  struct Child {
    std::int32_t distance;
    int cx, cy;
  };
  Child children[4];
  int count = 0;
  const int child = level - 1;
  const int across = BlocksAcross(child), down = BlocksDown(child);
  for (int j = 0; j < 2; ++j) {
    const int ccy = 2 * cy + j;
    if (ccy >= down) break;
    for (int i = 0; i < 2; ++i) {
      const int ccx = 2 * cx + i;
      if (ccx >= across) break;
      if (counts_[LevelStarts[child] + ccy * across + ccx] == 0) continue;
      const std::int32_t distance = DistanceToBlock(child, ccx, ccy, x, y);
      if (distance > best.squaredDistance) continue;
      int at = count++;
      for (; at > 0 && children[at - 1].distance > distance; --at) children[at] = children[at - 1];
      children[at] = {distance, ccx, ccy};
    }
  }
  for (int n = 0; n < count; ++n) {
    if (children[n].distance > best.squaredDistance) break;
    if (child == LeafLevel)
      SearchLeaf(children[n].cx, children[n].cy, x, y, best);
    else
      Search(child, children[n].cx, children[n].cy, x, y, best);
  }
}

// In each row of the block only the photons next to x on either side can be
// nearest: the nearest at or left of x and the nearest at or right of it.
void OccupancyPyramid::SearchLeaf(int cx, int cy, int x, int y, Nearest& best) const {
  const int x0 = cx * LeafSize, y0 = cy * LeafSize;
  const int word = x0 / 64, shift = x0 % 64;
  const int at = std::clamp(x - x0, -1, LeafSize);  // x within the block's columns
  const unsigned upToX = at < 0 ? 0u : (2u << std::min(at, LeafSize - 1)) - 1;
  const unsigned fromX = at >= LeafSize ? 0u : 0xFFu << std::max(at, 0) & 0xFFu;
  auto consider = [&](int dx, int dy) {
    const std::int32_t distance = dx * dx + dy * dy;
    if (distance > best.squaredDistance) return;
    // Nearer wins; at the same distance the table's order decides.
    if (!best.found || distance < best.squaredDistance ||
        OffsetOrderKey(dx, dy) < OffsetOrderKey(best.dx, best.dy))
      best = {distance, dx, dy, true};
  };
  for (int i = 0; i < LeafSize; ++i) {
    const unsigned bits =
        static_cast<unsigned>(rows_[(y0 + i) * WordsPerRow + word] >> shift) & 0xFFu;
    if (bits == 0) continue;
    const int dy = y0 + i - y;
    if (const unsigned left = bits & upToX; left != 0)
      consider(x0 + 31 - std::countl_zero(left) - x, dy);
    if (const unsigned right = bits & fromX; right != 0)
      consider(x0 + std::countr_zero(right) - x, dy);
  }
}

}  // namespace tkv
