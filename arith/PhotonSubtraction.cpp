#include "arith/PhotonSubtraction.h"

#include <algorithm>
#include <cstdlib>

namespace tkv {

namespace {

// The first offsets of a search are tried one by one, which is the quickest
// way to find a photon close by; a search that goes on past them asks the
// occupancy pyramid instead, unless so few offsets are left that trying them
// all is cheaper than a query.
constexpr std::int32_t WalkLength = 48;
constexpr std::int32_t ShortRest = 1024;

// Pyramid levels: a block of level L is 2^L pixels square. The finest level
// keeps 8 x 8 blocks, scanned pixel by pixel; the top one covers the plane.
constexpr int LeafLevel = 3;
constexpr int TopLevel = 10;

constexpr int BlocksAcross(int level) {
  return (PlaneWidth + (1 << level) - 1) >> level;
}
constexpr int BlocksDown(int level) {
  return (PlaneHeight + (1 << level) - 1) >> level;
}

// Squared distance from pixel (x, y) to the nearest pixel of a block.
std::int64_t DistanceToBlock(int level, int cx, int cy, int x, int y) {
  const int x0 = cx << level, x1 = std::min((cx + 1) << level, PlaneWidth) - 1;
  const int y0 = cy << level, y1 = std::min((cy + 1) << level, PlaneHeight) - 1;
  const std::int64_t dx = x < x0 ? x0 - x : (x > x1 ? x - x1 : 0);
  const std::int64_t dy = y < y0 ? y0 - y : (y > y1 ? y - y1 : 0);
  return dx * dx + dy * dy;
}

}  // namespace

PhotonSubtraction::PhotonSubtraction(std::int32_t searchDistance)
    : table_(BuildOffsetTable(searchDistance)), radius_(std::max(searchDistance, 0)) {
  // How far (in x or y) the first k + 1 offsets reach, to tell when a walk
  // cannot leave the plane. Anything past the plane's width is as good as
  // infinite, which keeps the numbers small.
  reach_.resize(table_.Count);
  std::int32_t reach = 0;
  for (std::int32_t k = 0; k < table_.Count; ++k) {
    reach = std::max({reach, std::abs(table_.Dx[k]), std::abs(table_.Dy[k])});
    reach_[k] = static_cast<std::uint16_t>(std::min(reach, PlaneWidth));
  }
  pending_.reserve(PlaneSize);
  for (int level = LeafLevel; level <= TopLevel; ++level)
    pyramid_.emplace_back(static_cast<std::size_t>(BlocksAcross(level)) * BlocksDown(level), 0);
}

void PhotonSubtraction::Start(const CountPlane& image1, const CountPlane& image2,
                              CountPlane& result, CountPlane& work) {
  CopyPlane(image1, result);
  CopyPlane(image2, work);
  scanCount_ = 0;
  unsubtracted_ = 0;
  resultPlane_ = nullptr;  // the first scan takes both planes as they are
  workPlane_ = nullptr;
}

bool PhotonSubtraction::Scan(CountPlane& result, CountPlane& work) {
  if (&work != workPlane_ || work.Revision() != workRevision_) TrackWork(work);
  if (&result != resultPlane_ || result.Revision() != resultRevision_) ForgetSearches();

  const bool workWasEmpty = pending_.empty();
  std::uint16_t* resultCounts = result.MutableData();
  std::uint16_t* workCounts = work.MutableData();

  std::size_t kept = 0;
  for (PendingPixel pixel : pending_) {
    if (pixel.resume < table_.Count)
      pixel.resume = FindPhoton(resultCounts, pixel.index, pixel.resume);
    // Once a pixel has found nothing within reach, its remaining photons find
    // nothing either: the result only loses photons. The bookkeeping below is
    // branch-free, as found or not is as good as random on real images.
    const bool found = pixel.resume < table_.Count;
    const std::int32_t target =
        found ? pixel.index + table_.Dy[pixel.resume] * PlaneWidth + table_.Dx[pixel.resume] : 0;
    std::uint16_t* cell = found ? resultCounts + target : &scratch_;
    *cell = static_cast<std::uint16_t>(*cell - found);
    unsubtracted_ += !found;
    if (pyramidValid_ && found && *cell == 0) RemoveFromPyramid(target);
    // Keep the pixel while it holds photons (written always, kept or not).
    pending_[kept] = pixel;
    kept += --workCounts[pixel.index] != 0;
  }
  pending_.resize(kept);

  ++scanCount_;
  resultPlane_ = &result;
  resultRevision_ = result.Revision();
  workPlane_ = &work;
  workRevision_ = work.Revision();
  return workWasEmpty;
}

void PhotonSubtraction::TrackWork(const CountPlane& work) {
  pending_.clear();
  const std::uint16_t* counts = work.Data();
  for (std::int32_t i = 0; i < PlaneSize; ++i)
    if (counts[i] != 0) pending_.push_back({i, 0});
}

void PhotonSubtraction::ForgetSearches() {
  // The result may have gained photons anywhere: every search starts afresh.
  for (PendingPixel& pixel : pending_) pixel.resume = 0;
  pyramidValid_ = false;
}

std::int32_t PhotonSubtraction::FindPhoton(const std::uint16_t* result, std::int32_t index,
                                           std::int32_t from) {
  const int x = index % PlaneWidth, y = index / PlaneWidth;
  const std::int32_t walkEnd = table_.Count - from <= ShortRest ? table_.Count : from + WalkLength;
  const std::int32_t reach = reach_[walkEnd - 1];
  if (x >= reach && x < PlaneWidth - reach && y >= reach && y < PlaneHeight - reach) {
    // Every offset of the walk stays inside the plane.
    for (std::int32_t k = from; k < walkEnd; ++k)
      if (result[index + table_.Dy[k] * PlaneWidth + table_.Dx[k]] != 0) return k;
  } else {
    for (std::int32_t k = from; k < walkEnd; ++k) {
      const int tx = x + table_.Dx[k], ty = y + table_.Dy[k];
      if (static_cast<unsigned>(tx) < PlaneWidth && static_cast<unsigned>(ty) < PlaneHeight &&
          result[ty * PlaneWidth + tx] != 0)
        return k;
    }
  }
  if (walkEnd == table_.Count) return table_.Count;
  // Every offset before walkEnd is empty, so the nearest photon in table order
  // is the one the walk would have met next.
  return NearestInPyramid(result, x, y);
}

std::int32_t PhotonSubtraction::NearestInPyramid(const std::uint16_t* result, int x, int y) {
  if (!pyramidValid_) BuildPyramid(result);
  Nearest best{std::int64_t{radius_} * radius_};
  SearchNode(result, TopLevel, 0, 0, x, y, best);
  if (!best.found) return table_.Count;
  // The table is in key order: find the entry of the photon found.
  const std::int64_t bestKey = OffsetOrderKey(best.dx, best.dy);
  std::int32_t low = 0, high = table_.Count - 1;
  while (low < high) {
    const std::int32_t mid = low + (high - low) / 2;
    if (OffsetOrderKey(table_.Dx[mid], table_.Dy[mid]) < bestKey)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

// Branch and bound: blocks holding photons, nearest first, skipping every block
// farther than the best photon found so far. Blocks at exactly that distance
// are still searched, since a photon there may come earlier in table order.
void PhotonSubtraction::SearchNode(const std::uint16_t* result, int level, int cx, int cy, int x,
                                   int y, Nearest& best) const {
  if (pyramid_[level - LeafLevel][cy * BlocksAcross(level) + cx] == 0) return;

  if (level == LeafLevel) {
    const int x0 = cx << level, x1 = std::min((cx + 1) << level, PlaneWidth);
    const int y0 = cy << level, y1 = std::min((cy + 1) << level, PlaneHeight);
    for (int ty = y0; ty < y1; ++ty) {
      const std::uint16_t* row = result + ty * PlaneWidth;
      const std::int32_t dy = ty - y;
      for (int tx = x0; tx < x1; ++tx) {
        if (row[tx] == 0) continue;
        const std::int32_t dx = tx - x;
        const std::int64_t distance = std::int64_t{dx} * dx + dy * dy;
        if (distance > best.distance) continue;
        // Nearer wins; at the same distance the table's order decides.
        if (!best.found || distance < best.distance ||
            OffsetOrderKey(dx, dy) < OffsetOrderKey(best.dx, best.dy)) {
          best = {distance, dx, dy, true};
        }
      }
    }
    return;
  }

  struct Child {
    std::int64_t distance;
    int cx, cy;
  };
  Child children[4];
  int count = 0;
  const int child = level - 1;
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      const int ccx = 2 * cx + i, ccy = 2 * cy + j;
      if (ccx >= BlocksAcross(child) || ccy >= BlocksDown(child)) continue;
      const std::int64_t distance = DistanceToBlock(child, ccx, ccy, x, y);
      if (distance > best.distance) continue;
      Child c{distance, ccx, ccy};
      int at = count++;
      for (; at > 0 && children[at - 1].distance > distance; --at) children[at] = children[at - 1];
      children[at] = c;
    }
  }
  for (int n = 0; n < count; ++n)
    if (children[n].distance <= best.distance)
      SearchNode(result, child, children[n].cx, children[n].cy, x, y, best);
}

void PhotonSubtraction::BuildPyramid(const std::uint16_t* result) {
  std::vector<std::int32_t>& leaves = pyramid_[0];
  std::fill(leaves.begin(), leaves.end(), 0);
  for (int y = 0; y < PlaneHeight; ++y)
    for (int x = 0; x < PlaneWidth; ++x)
      leaves[(y >> LeafLevel) * BlocksAcross(LeafLevel) + (x >> LeafLevel)] +=
          result[y * PlaneWidth + x] != 0;
  for (int level = LeafLevel + 1; level <= TopLevel; ++level) {
    std::vector<std::int32_t>& blocks = pyramid_[level - LeafLevel];
    const std::vector<std::int32_t>& finer = pyramid_[level - 1 - LeafLevel];
    std::fill(blocks.begin(), blocks.end(), 0);
    for (int cy = 0; cy < BlocksDown(level - 1); ++cy)
      for (int cx = 0; cx < BlocksAcross(level - 1); ++cx)
        blocks[(cy / 2) * BlocksAcross(level) + cx / 2] += finer[cy * BlocksAcross(level - 1) + cx];
  }
  pyramidValid_ = true;
}

void PhotonSubtraction::RemoveFromPyramid(std::int32_t index) {
  const int x = index % PlaneWidth, y = index / PlaneWidth;
  for (int level = LeafLevel; level <= TopLevel; ++level)
    --pyramid_[level - LeafLevel][(y >> level) * BlocksAcross(level) + (x >> level)];
}

std::int32_t ScansOfRun(const CountPlane& image2) {
  return std::int32_t{*std::max_element(image2.Data(), image2.Data() + PlaneSize)} + 1;
}

}  // namespace tkv
