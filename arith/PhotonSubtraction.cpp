#include "arith/PhotonSubtraction.h"

#include <algorithm>
#include <cstring>

namespace tkv {

namespace {

// The first offsets of a search are tried one by one, which is the quickest
// way to find a photon close by; a search that goes on past them asks the
// occupancy pyramid instead, unless so few offsets are left that trying them
// all is cheaper than building the pyramid.
constexpr std::int32_t WalkLength = 48;
constexpr std::int32_t ShortRest = 1024;
// Once the pyramid stands, a walk that would reach farther than this is left
// to the pyramid at once: its offsets lie scattered around a wide ring.
constexpr int FarReach = 8;

}  // namespace

PhotonSubtraction::PhotonSubtraction(std::int32_t searchDistance)
    : distance_(searchDistance),
      offsets_(SearchOffsets::Shared(searchDistance)),
      count_(offsets_->CountWithin(searchDistance)),
      // Not zeroed: only the entries of the pending list are ever read, and
      // untouched memory costs nothing until a run needs it.
      pending_(std::make_unique_for_overwrite<PendingPixel[]>(PlaneSize)) {
  // Beyond the plane's diagonal every distance reaches as far.
  const int radius = std::clamp(searchDistance, 0, 1024);
  squaredRadius_ = radius * radius;
  halfWidth_.resize(radius + 1);
  for (int dy = 0, dx = radius; dy <= radius; ++dy) {
    while (dx * dx + dy * dy > radius * radius) --dx;
    halfWidth_[dy] = dx;
  }
}

void PhotonSubtraction::Start(const CountPlane& image1, const CountPlane& image2,
                              CountPlane& result, CountPlane& work) {
  CopyPlane(image1, result);
  CopyPlane(image2, work);
  scanCount_ = 0;
  unsubtracted_ = 0;
  TrackWork(work);
  pyramidValid_ = false;
  emptyAroundX_ = emptyAroundY_ = -1;
  Watch(result, work);
}

void PhotonSubtraction::Watch(const CountPlane& result, const CountPlane& work) {
  resultPlane_ = &result;
  resultRevision_ = result.Revision();
  workPlane_ = &work;
  workRevision_ = work.Revision();
}

bool PhotonSubtraction::Scan(CountPlane& result, CountPlane& work) {
  if (&work != workPlane_ || work.Revision() != workRevision_) TrackWork(work);
  if (&result != resultPlane_ || result.Revision() != resultRevision_) ForgetSearches();

  const bool workWasEmpty = pendingCount_ == 0;
  std::uint16_t* const resultCounts = result.MutableData();
  std::uint16_t* const workCounts = work.MutableData();
  const std::int32_t* const steps = offsets_->Steps();
  const std::int32_t count = count_;
  PendingPixel* const pending = pending_.get();
  std::uint16_t nowhere = 0;  // where a photon that found nothing is "taken" from
  std::int64_t unsubtracted = 0;

  std::int32_t kept = 0;
  for (std::int32_t n = 0; n < pendingCount_; ++n) {
    PendingPixel pixel = pending[n];
    // Most often the photon is where this pixel found one last time. An
    // offset it resumes at always lies inside the plane: it is (0, 0) or
    // one where a photon was found.
    if (pixel.resume < count && resultCounts[pixel.index + steps[pixel.resume]] == 0)
      pixel.resume = FindPhoton(resultCounts, pixel.index, pixel.resume + 1);
    // Once a pixel has found nothing within reach, its remaining photons find
    // nothing either: the result only loses photons. The bookkeeping below is
    // branch-free, as found or not is as good as random on real images.
    const bool found = pixel.resume < count;
    const std::int32_t target = found ? pixel.index + steps[pixel.resume] : 0;
    std::uint16_t* cell = found ? resultCounts + target : &nowhere;
    *cell = static_cast<std::uint16_t>(*cell - found);
    unsubtracted += !found;
    if (pyramidValid_ && found && *cell == 0) pyramid_.Clear(target);
    // Keep the pixel while it holds photons (written always, kept or not).
    pending[kept] = pixel;
    kept += --workCounts[pixel.index] != 0;
  }
  pendingCount_ = kept;

  ++scanCount_;
  unsubtracted_ += unsubtracted;
  Watch(result, work);
  return workWasEmpty;
}

void PhotonSubtraction::TrackWork(const CountPlane& work) {
  // Four counts at a time: a block of four empty pixels is skipped at once,
  // the others are written branch-free.
  const std::uint16_t* counts = work.Data();
  PendingPixel* pending = pending_.get();
  std::int32_t kept = 0;
  static_assert(PlaneSize % 4 == 0);
  for (std::int32_t i = 0; i < PlaneSize; i += 4) {
    std::uint64_t four;
    std::memcpy(&four, counts + i, sizeof four);
    if (four == 0) continue;
    for (std::int32_t j = i; j < i + 4; ++j) {
      pending[kept] = {j, 0};
      kept += counts[j] != 0;
    }
  }
  pendingCount_ = kept;
}

void PhotonSubtraction::ForgetSearches() {
  // The result may have gained photons anywhere: every search starts afresh.
  for (std::int32_t n = 0; n < pendingCount_; ++n) pending_[n].resume = 0;
  pyramidValid_ = false;
  emptyAroundX_ = emptyAroundY_ = -1;
}

std::int32_t PhotonSubtraction::FindPhoton(const std::uint16_t* result, std::int32_t index,
                                           std::int32_t from) {
  if (from >= count_ || (pyramidValid_ && pyramid_.Empty())) return count_;
  const int x = index % PlaneWidth, y = index / PlaneWidth;
  const std::int32_t walkEnd =
      count_ - from <= ShortRest && !pyramidValid_ ? count_ : std::min(from + WalkLength, count_);
  const int reach = offsets_->Reach()[walkEnd - 1];
  // With the pyramid at hand, a walk among empty blocks is skipped.
  const bool walk = !pyramidValid_ || (reach <= FarReach && pyramid_.AnyNear(x, y, reach));
  if (walk) {
    if (x >= reach && x < PlaneWidth - reach && y >= reach && y < PlaneHeight - reach) {
      // Every offset of the walk stays inside the plane.
      const std::int32_t* steps = offsets_->Steps();
      for (std::int32_t k = from; k < walkEnd; ++k)
        if (result[index + steps[k]] != 0) return k;
    } else {
      const std::int32_t* dx = offsets_->Dx();
      const std::int32_t* dy = offsets_->Dy();
      for (std::int32_t k = from; k < walkEnd; ++k) {
        const int tx = x + dx[k], ty = y + dy[k];
        if (static_cast<unsigned>(tx) < PlaneWidth && static_cast<unsigned>(ty) < PlaneHeight &&
            result[ty * PlaneWidth + tx] != 0)
          return k;
      }
    }
    if (walkEnd == count_) return count_;
  }
  // Every offset before walkEnd is empty (or was skipped for lying in empty
  // blocks), so the nearest photon in table order is the one the walk would
  // have met next.
  return NearestInPyramid(result, x, y);
}

std::int32_t PhotonSubtraction::NearestInPyramid(const std::uint16_t* result, int x, int y) {
  if (!pyramidValid_) {
    pyramid_.Build(result);
    pyramidValid_ = true;
  }
  if (y == emptyAroundY_ && emptyAroundX_ < x &&
      pyramid_.NoneInSliver(x, y, emptyAroundX_, halfWidth_.data(),
                            static_cast<int>(halfWidth_.size()) - 1)) {
    emptyAroundX_ = x;
    return count_;
  }
  const OccupancyPyramid::Nearest best = pyramid_.NearestTo(x, y, squaredRadius_);
  if (best.found) return offsets_->IndexOf(best.dx, best.dy);
  emptyAroundX_ = x;
  emptyAroundY_ = y;
  return count_;
}

std::int32_t ScansOfRun(const CountPlane& image2) {
  return std::int32_t{*std::max_element(image2.Data(), image2.Data() + PlaneSize)} + 1;
}

}  // namespace tkv
