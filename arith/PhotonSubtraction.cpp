#include "arith/PhotonSubtraction.h"

#include <algorithm>

#include "arith/EmptyRuns.h"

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
      pending_(std::make_unique_for_overwrite<PendingPixel[]>(PlaneSize)),
      missed_(std::make_unique_for_overwrite<std::int32_t[]>(PlaneSize)) {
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
  Watch(result, work);
}

void PhotonSubtraction::Watch(const CountPlane& result, const CountPlane& work) {
  resultPlane_ = &result;
  resultRevision_ = result.Revision();
  workPlane_ = &work;
  workRevision_ = work.Revision();
}

bool PhotonSubtraction::Scan(CountPlane& result, CountPlane& work) {
  // A work plane changed from outside is read afresh; a result changed from
  // outside may have gained photons anywhere, so every search starts afresh.
  if (&work != workPlane_ || work.Revision() != workRevision_ || &result != resultPlane_ ||
      result.Revision() != resultRevision_)
    TrackWork(work);

  const bool workWasEmpty = pendingCount_ + missedCount_ == 0;
  unsubtracted_ += ScanPixels(result.MutableData(), work.MutableData());
  ++scanCount_;
  Watch(result, work);
  return workWasEmpty;
}

std::int64_t PhotonSubtraction::ScanPixels(std::uint16_t* const result, std::uint16_t* const work) {
  // The pixels that found nothing: one photon less each. New ones join
  // behind them during the scan below.
  std::int32_t kept = 0;
  for (std::int32_t n = 0; n < missedCount_; ++n) {
    const std::int32_t index = missed_[n];
    missed_[kept] = index;
    kept += --work[index] != 0;
  }
  std::int64_t unsubtracted = missedCount_;
  missedCount_ = kept;

  const std::int32_t* const steps = offsets_->Steps();
  const std::int32_t count = count_;
  PendingPixel* const pending = pending_.get();
  const std::int32_t handled = pendingCount_;
  kept = 0;
  for (std::int32_t n = 0; n < handled; ++n) {
    PendingPixel pixel = pending[n];
    const std::int32_t index = IndexOf(pixel);
    // Most often the photon is where this pixel found one last time. An
    // offset it resumes at always lies inside the plane: it is (0, 0) or
    // one where a photon was found.
    std::int32_t target = index + steps[ResumeOf(pixel)];
    std::uint16_t left = result[target];
    if (left == 0) {
      const std::int32_t resume = FindPhoton(result, index, ResumeOf(pixel) + 1);
      if (resume == count) {
        // Nothing within reach, now or later: the result only loses photons.
        ++unsubtracted;
        if (--work[index] != 0) missed_[missedCount_++] = index;
        continue;
      }
      pixel = Pending(index, resume);
      target = index + steps[resume];
      left = result[target];
    }
    result[target] = --left;
    if (pyramidValid_ && left == 0) pyramid_.Clear(target);
    // Keep the pixel while it holds photons (written always, kept or not).
    pending[kept] = pixel;
    kept += --work[index] != 0;
  }
  pendingCount_ = kept;
  return unsubtracted;
}

void PhotonSubtraction::TrackWork(const CountPlane& work) {
  // Sixteen counts at a time: a run of empty pixels is skipped at once, the
  // others are written branch-free. Every search starts at the first offset,
  // (0, 0); with a distance that has none, every pixel finds nothing.
  const std::uint16_t* counts = work.Data();
  PendingPixel* const pending = pending_.get();
  std::int32_t* const missed = missed_.get();
  const bool searching = count_ > 0;
  std::int32_t listed = 0;
  static_assert(PlaneSize % 16 == 0);
  for (std::int32_t i = 0; i < PlaneSize; i += 16) {
    if (SixteenEmpty(counts + i)) continue;
    for (std::int32_t index = i; index < i + 16; ++index) {
      if (searching)
        pending[listed] = Pending(index, 0);
      else
        missed[listed] = index;
      listed += counts[index] != 0;
    }
  }
  pendingCount_ = searching ? listed : 0;
  missedCount_ = searching ? 0 : listed;
  pyramidValid_ = false;
  empty_ = {};
}

std::int32_t PhotonSubtraction::FindPhoton(const std::uint16_t* result, std::int32_t index,
                                           std::int32_t from) {
  if (from >= count_) return count_;
  const int x = index % PlaneWidth, y = index / PlaneWidth;
  if (pyramidValid_ && (pyramid_.Empty() || empty_.Holds(x, y))) return count_;
  const std::int32_t walkEnd =
      count_ - from <= ShortRest && !pyramidValid_ ? count_ : std::min(from + WalkLength, count_);
  // How far the walk can reach along x or y: no farther than the distance of
  // its last offset, which |dx| + |dy| of that offset bounds.
  const int reach = std::abs(offsets_->Dx()[walkEnd - 1]) + std::abs(offsets_->Dy()[walkEnd - 1]);
  // With the pyramid at hand, a walk among empty blocks is skipped.
  const bool walk = !pyramidValid_ || (reach <= FarReach && pyramid_.AnyNear(x, y, reach));
  if (walk) {
    if (x >= reach && x < PlaneWidth - reach && y >= reach && y < PlaneHeight - reach) {
      // Every offset of the walk stays inside the plane.
      // Four offsets at a time, tested together: most are empty.
      const std::int32_t* steps = offsets_->Steps();
      std::int32_t k = from;
      for (; k + 4 <= walkEnd; k += 4) {
        const std::uint16_t* at = result + index;
        if ((at[steps[k]] | at[steps[k + 1]] | at[steps[k + 2]] | at[steps[k + 3]]) != 0) break;
      }
      for (; k < walkEnd; ++k)
        if (result[index + steps[k]] != 0) return k;
    } else {
      const std::int16_t* dx = offsets_->Dx();
      const std::int16_t* dy = offsets_->Dy();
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
  const int radius = static_cast<int>(halfWidth_.size()) - 1;
  if (y == empty_.y && x > empty_.toX && empty_.widens) {
    const int toX = pyramid_.EmptyAlongRow(empty_.toX, y, halfWidth_.data(), radius);
    empty_.widens = toX >= 0;
    if (toX >= x) {
      empty_.toX = toX;
      return count_;
    }
  }
  // Photons taken one after the other tend to lie side by side: the last one
  // found here points to where the next may be.
  const OccupancyPyramid::Nearest best =
      pyramid_.NearestTo(x, y, squaredRadius_, lastFound_.x, lastFound_.y);
  if (best.found) {
    lastFound_ = {x + best.dx, y + best.dy};
    return offsets_->IndexOf(best.dx, best.dy);
  }
  // A row whose reach holds too many photons to widen a stretch stays so for
  // the rest of the scan, or nearly: do not try again in it.
  const bool crowded = y == empty_.y && !empty_.widens;
  const int toX = crowded ? -1 : pyramid_.EmptyAlongRow(x, y, halfWidth_.data(), radius);
  empty_ = {y, x, std::max(x, toX), toX >= 0};
  return count_;
}

std::int32_t ScansOfRun(const CountPlane& image2) {
  return std::int32_t{*std::max_element(image2.Data(), image2.Data() + PlaneSize)} + 1;
}

}  // namespace tkv
