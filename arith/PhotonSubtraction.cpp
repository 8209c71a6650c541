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
// Offsets up to this distance are kept for walks; walks never go beyond them.
constexpr std::int32_t NearDistance = 50;

static_assert(PlaneSize <= 0x80000, "plane indices fit in 19 bits");

}  // namespace

PhotonSubtraction::PhotonSubtraction(std::int32_t searchDistance)
    : distance_(searchDistance),
      offsets_(SearchOffsets::Shared(std::min(searchDistance, NearDistance))),
      count_(OffsetCountWithin(searchDistance)),
      nearCount_(offsets_->CountWithin(std::min(searchDistance, NearDistance))),
      // Not zeroed: only the entries of the lists are ever read, and
      // untouched memory costs nothing until a run needs it.
      pending_(std::make_unique_for_overwrite<PendingPixel[]>(PlaneSize)),
      missed_(std::make_unique_for_overwrite<std::int32_t[]>(PlaneSize)) {
  static_assert(NearDistance == 50 && FarResume > 7845,
                "the 7,845 offsets within 50 fit in 13 bits");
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
  TrackWork();
  Watch(result, work);
}

void PhotonSubtraction::Watch(const CountPlane& result, const CountPlane& work) {
  resultPlane_ = &result;
  resultRevision_ = result.Revision();
  workPlane_ = &work;
  workRevision_ = work.Revision();
}

void PhotonSubtraction::TrackWork() {
  // The next scan walks the work plane and every search starts at the first
  // offset, (0, 0).
  walkPlane_ = true;
  pendingCount_ = missedCount_ = 0;
  pyramidValid_ = false;
  empty_ = {};
}

bool PhotonSubtraction::Scan(CountPlane& result, CountPlane& work) {
  // A work plane changed from outside is read afresh; a result changed from
  // outside may have gained photons anywhere, so every search starts afresh.
  if (&work != workPlane_ || work.Revision() != workRevision_ || &result != resultPlane_ ||
      result.Revision() != resultRevision_)
    TrackWork();

  bool sawPhotons = pendingCount_ + missedCount_ != 0;
  if (walkPlane_)
    unsubtracted_ += ScanPlane(result.MutableData(), work.MutableData(), sawPhotons);
  else
    unsubtracted_ += ScanList(result.MutableData(), work.MutableData());
  ++scanCount_;
  Watch(result, work);
  return !sawPhotons;
}

std::int64_t PhotonSubtraction::ScanPlane(std::uint16_t* const result, std::uint16_t* const work,
                                          bool& sawPhotons) {
  // Every pixel holding photons searches from the first offset, (0, 0); the
  // ones that hold more afterwards go to the lists. First without the
  // pyramid to keep in step, until a search builds it (if one does).
  PlaneCursor cursor;
  if (!pyramidValid_) ScanPlanePart<false>(result, work, cursor);
  if (cursor.next < PlaneSize) ScanPlanePart<true>(result, work, cursor);
  pendingCount_ = cursor.listed;
  missedCount_ = cursor.missed;
  walkPlane_ = false;
  sawPhotons = cursor.sawPhotons;
  return cursor.unsubtracted;
}

template <bool WithPyramid>
void PhotonSubtraction::ScanPlanePart(std::uint16_t* const result, std::uint16_t* const work,
                                      PlaneCursor& cursor) {
  // Sixteen counts at a time: a run of empty pixels is skipped at once.
  // Within a run, whether a pixel holds photons and whether one lies on it
  // is as good as random, so the common case is branch-free: a pixel without
  // photons takes nothing, and every pixel is written to the list, which
  // keeps the ones that hold more.
  const std::uint16_t onOwnPixel = count_ > 0;
  PendingPixel* const pending = pending_.get();
  std::int32_t listed = cursor.listed, missed = cursor.missed;
  std::int64_t unsubtracted = cursor.unsubtracted;
  bool sawPhotons = cursor.sawPhotons;
  std::int32_t index = cursor.next;
  static_assert(PlaneSize % 16 == 0);
  while (index < PlaneSize) {
    if (index % 16 == 0 && SixteenEmpty(work + index)) {
      index += 16;
      continue;
    }
    sawPhotons = true;
    const std::uint16_t photons = work[index];
    const std::uint16_t holds = photons != 0;
    if ((holds & (result[index] * onOwnPixel == 0)) != 0) {
      const Found next = FindPhoton(result, index, 1);
      work[index] = photons - 1;
      const bool pyramidBuilt = !WithPyramid && pyramidValid_;
      if (next.found()) {
        const std::int32_t target = index + next.step;
        const std::uint16_t left = --result[target];
        if ((WithPyramid || pyramidBuilt) && left == 0) pyramid_.Clear(target);
        if (photons > 1) pending[listed++] = Pending(index, next.resume, next.step);
      } else {
        ++unsubtracted;
        missed_[missed] = index;
        missed += photons > 1;
        if (pyramidValid_ && pyramid_.Empty()) {
          // Nothing is left to find: every pixel after this one misses.
          MissAll(work, index + 1, PlaneSize, missed, unsubtracted);
          cursor = {PlaneSize, listed, missed, unsubtracted, true};
          return;
        }
      }
      ++index;
      if (pyramidBuilt) break;  // the pixels after this one keep it in step
      continue;
    }
    // The photon on the pixel itself, or nothing for a pixel without any.
    const std::uint16_t left = result[index] - holds;
    result[index] = left;
    // Emptied by this photon: a pixel without photons took none. One test of
    // one value, as holding or not is as good as random.
    if (WithPyramid && (left | (holds ^ 1)) == 0) pyramid_.Clear(index);
    work[index] = photons - holds;
    pending[listed] = Pending(index, 0, 0);
    listed += photons > 1;
    ++index;
  }
  cursor = {index, listed, missed, unsubtracted, sawPhotons};
}

void PhotonSubtraction::MissAll(std::uint16_t* const work, std::int32_t from, std::int32_t to,
                                std::int32_t& missed, std::int64_t& unsubtracted) {
  // Each pixel of the plane from..to holding photons loses one and finds
  // nothing; those holding more join the missed ones.
  for (std::int32_t index = from; index < to; ++index) {
    if (index % 16 == 0 && index + 16 <= to && SixteenEmpty(work + index)) {
      index += 15;
      continue;
    }
    const std::uint16_t photons = work[index];
    unsubtracted += photons != 0;
    work[index] = photons - (photons != 0);
    missed_[missed] = index;
    missed += photons > 1;
  }
}

std::int64_t PhotonSubtraction::ScanList(std::uint16_t* const result, std::uint16_t* const work) {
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

  // The pending pixels: first without the pyramid to keep in step, until a
  // search builds it (if one does), then with it.
  ListCursor cursor;
  if (!pyramidValid_) ScanListPart<false>(result, work, cursor);
  if (cursor.next < pendingCount_) ScanListPart<true>(result, work, cursor);
  pendingCount_ = cursor.kept;
  return unsubtracted + cursor.unsubtracted;
}

template <bool WithPyramid>
void PhotonSubtraction::ScanListPart(std::uint16_t* const result, std::uint16_t* const work,
                                     ListCursor& cursor) {
  PendingPixel* const pending = pending_.get();
  const std::int32_t handled = pendingCount_;
  std::int32_t n = cursor.next, kept = cursor.kept;
  std::int64_t unsubtracted = cursor.unsubtracted;
  while (n < handled) {
    PendingPixel pixel = pending[n++];
    const std::int32_t index = IndexOf(pixel);
    // Most often the photon is where this pixel found one last time.
    std::int32_t target = index + StepOf(pixel);
    std::uint16_t left = result[target];
    if (left == 0) {
      const std::int32_t resume = ResumeOf(pixel);
      const Found next = FindPhoton(result, index, resume == FarResume ? FarResume : resume + 1);
      if (!next.found()) {
        // Nothing within reach, now or later: the result only loses photons.
        ++unsubtracted;
        if (--work[index] != 0) missed_[missedCount_++] = index;
        if (pyramidValid_ && pyramid_.Empty()) {
          // Nothing is left to find: every pixel after this one misses.
          for (; n < handled; ++n) {
            const std::int32_t other = IndexOf(pending[n]);
            ++unsubtracted;
            missed_[missedCount_] = other;
            missedCount_ += --work[other] != 0;
          }
          break;
        }
        if (!WithPyramid && pyramidValid_) break;
        continue;
      }
      pixel = Pending(index, next.resume, next.step);
      target = index + next.step;
      left = result[target];
      if (!WithPyramid && pyramidValid_) {
        // The search built the pyramid: this pixel takes its photon with the
        // pyramid kept in step, and so do the ones after it.
        result[target] = --left;
        if (left == 0) pyramid_.Clear(target);
        pending[kept] = pixel;
        kept += --work[index] != 0;
        break;
      }
    }
    result[target] = --left;
    if (WithPyramid && left == 0) pyramid_.Clear(target);
    // Keep the pixel while it holds photons (written always, kept or not).
    pending[kept] = pixel;
    kept += --work[index] != 0;
  }
  cursor = {n, kept, unsubtracted};
}

PhotonSubtraction::Found PhotonSubtraction::FindPhoton(const std::uint16_t* result,
                                                       std::int32_t index, std::int32_t from) {
  const bool walkable = from != FarResume;
  if (walkable && from >= count_) return {};
  const int x = index % PlaneWidth, y = index / PlaneWidth;
  if (pyramidValid_ && (pyramid_.Empty() || empty_.Holds(x, y))) return {};
  if (walkable && from < nearCount_) {
    const std::int32_t walkEnd = count_ - from <= ShortRest && !pyramidValid_
                                     ? nearCount_
                                     : std::min(from + WalkLength, nearCount_);
    // How far the walk can reach along x or y: no farther than the distance
    // of its last offset, which |dx| + |dy| of that offset bounds.
    const std::int16_t* dx = offsets_->Dx();
    const std::int16_t* dy = offsets_->Dy();
    const int reach = std::abs(dx[walkEnd - 1]) + std::abs(dy[walkEnd - 1]);
    // With the pyramid at hand, a walk among empty blocks is skipped.
    if (!pyramidValid_ || (reach <= FarReach && pyramid_.AnyNear(x, y, reach))) {
      const std::int32_t* steps = offsets_->Steps();
      if (x >= reach && x < PlaneWidth - reach && y >= reach && y < PlaneHeight - reach) {
        // Every offset of the walk stays inside the plane. Four offsets at a
        // time, tested together: most are empty.
        const std::uint16_t* at = result + index;
        std::int32_t k = from;
        for (; k + 4 <= walkEnd; k += 4)
          if ((at[steps[k]] | at[steps[k + 1]] | at[steps[k + 2]] | at[steps[k + 3]]) != 0) break;
        for (; k < walkEnd; ++k)
          if (at[steps[k]] != 0) return {k, steps[k]};
      } else {
        for (std::int32_t k = from; k < walkEnd; ++k) {
          const int tx = x + dx[k], ty = y + dy[k];
          if (static_cast<unsigned>(tx) < PlaneWidth && static_cast<unsigned>(ty) < PlaneHeight &&
              result[ty * PlaneWidth + tx] != 0)
            return {k, steps[k]};
        }
      }
      if (walkEnd == count_) return {};
    }
  }
  // Every offset before where the walk ended is empty (or was skipped for
  // lying in empty blocks), so the nearest photon in table order is the one
  // the walk would have met next.
  return NearestInPyramid(result, x, y);
}

PhotonSubtraction::Found PhotonSubtraction::NearestInPyramid(const std::uint16_t* result, int x,
                                                             int y) {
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
      return {};
    }
  }
  // Photons taken one after the other tend to lie side by side: the last one
  // found here points to where the next may be.
  const OccupancyPyramid::Nearest best =
      pyramid_.NearestTo(x, y, squaredRadius_, lastFound_.x, lastFound_.y);
  if (best.found) {
    lastFound_ = {x + best.dx, y + best.dy};
    return {FarResume, best.dy * PlaneWidth + best.dx};
  }
  // A row whose reach holds too many photons to widen a stretch stays so for
  // the rest of the scan, or nearly: do not try again in it.
  const bool crowded = y == empty_.y && !empty_.widens;
  const int toX = crowded ? -1 : pyramid_.EmptyAlongRow(x, y, halfWidth_.data(), radius);
  empty_ = {y, x, std::max(x, toX), toX >= 0};
  return {};
}

std::int32_t ScansOfRun(const CountPlane& image2) {
  return std::int32_t{*std::max_element(image2.Data(), image2.Data() + PlaneSize)} + 1;
}

}  // namespace tkv
