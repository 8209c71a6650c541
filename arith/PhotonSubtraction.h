#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "arith/OccupancyPyramid.h"
#include "arith/SearchOffsets.h"
#include "core/CountPlane.h"

namespace tkv {

// The photon-subtraction difference, one scan at a time.
//
// Each scan takes one photon from every pixel of the work plane (the photons
// of Image 2 not yet handled), pixels in row order, and removes from the
// result (Image 3, starting as Image 1) the photon that comes first in the
// offset table's order around that pixel, if there is one within the search
// distance. A photon that finds none is counted as unsubtracted. Scans go on
// until a scan finds the work plane empty.
//
// Between two scans the caller may do anything, also change the result plane
// (clear it, say): the next scan works on the planes as they then stand. The
// outcome after every scan is exactly that of trying the table's offsets one
// by one at every pixel; the engine only skips work whose outcome is known:
// it visits just the pixels that still hold photons, resumes each pixel's
// search where it last found a photon (the result only loses photons), sets
// aside the pixels that found nothing, and answers long searches from an
// occupancy pyramid of the result, which also tells when no photon is left
// to find at all and proves whole stretches of a row empty within reach.
//
// The first offsets of the table (within distance 50) are shared with every
// other engine of the process (SearchOffsets::Shared) and the pyramid answers
// beyond them, so a new engine costs little more than its work memory, which
// a run touches only as far as it needs. One engine serves one thread at a
// time.
class PhotonSubtraction {
 public:
  // An engine for the search distance (0..MaxSearchDistance in the programs).
  explicit PhotonSubtraction(std::int32_t searchDistance);

  std::int32_t SearchDistance() const { return distance_; }

  // Starts a run: result := image1, work := image2, both counters 0.
  void Start(const CountPlane& image1, const CountPlane& image2, CountPlane& result,
             CountPlane& work);

  // Runs one scan. Returns true when the scan found the work plane empty,
  // which ends the run. Allocates nothing.
  bool Scan(CountPlane& result, CountPlane& work);

  std::int32_t ScanCount() const { return scanCount_; }
  std::int64_t UnsubtractedCount() const { return unsubtracted_; }

 private:
  // Where a pixel's search stands: the photon it takes next lies at `step`
  // from it (a difference of plane indices), and `resume` says how it was
  // found. Below FarResume it is an entry of the offset table, every entry
  // before it known to be empty, and a search goes on with the next; at
  // FarResume the pyramid found it, the first in table order, and so will
  // the next search.
  static constexpr std::int32_t FarResume = 0x1FFF;
  // What a search gives: the resume and step of the photon found, or no
  // resume at all. Two words, so that it comes back in a register.
  struct Found {
    std::int32_t resume = -1, step = 0;
    bool found() const { return resume >= 0; }
  };

  // A pixel of the work plane whose search goes on, in one 64-bit word that
  // the scan moves as one: its plane index (bits 0-18), its resume (bits
  // 19-31) and its step (bits 32-63), so that finding the photon it takes
  // next needs no look-up.
  using PendingPixel = std::uint64_t;
  static PendingPixel Pending(std::int32_t index, std::int32_t resume, std::int32_t step) {
    return static_cast<std::uint32_t>(index) | static_cast<std::uint64_t>(resume) << 19 |
           std::uint64_t{static_cast<std::uint32_t>(step)} << 32;
  }
  static std::int32_t IndexOf(PendingPixel pixel) {
    return static_cast<std::int32_t>(pixel & 0x7FFFF);
  }
  static std::int32_t ResumeOf(PendingPixel pixel) {
    return static_cast<std::int32_t>(pixel >> 19 & FarResume);
  }
  static std::int32_t StepOf(PendingPixel pixel) { return static_cast<std::int32_t>(pixel >> 32); }

  // The first scan after the work plane was taken afresh walks the plane;
  // later ones walk the lists it leaves. Both give the photons that found
  // nothing.
  std::int64_t ScanPlane(std::uint16_t* result, std::uint16_t* work, bool& sawPhotons);
  struct PlaneCursor {
    std::int32_t next = 0, listed = 0, missed = 0;
    std::int64_t unsubtracted = 0;
    bool sawPhotons = false;
  };
  template <bool WithPyramid>
  void ScanPlanePart(std::uint16_t* result, std::uint16_t* work, PlaneCursor& cursor);
  void MissAll(std::uint16_t* work, std::int32_t from, std::int32_t to, std::int32_t& missed,
               std::int64_t& unsubtracted);
  std::int64_t ScanList(std::uint16_t* result, std::uint16_t* work);
  struct ListCursor {
    std::int32_t next = 0, kept = 0;  // the next pixel to handle, the pixels kept so far
    std::int64_t unsubtracted = 0;
  };
  template <bool WithPyramid>
  void ScanListPart(std::uint16_t* result, std::uint16_t* work, ListCursor& cursor);
  void TrackWork();
  // The search of the pixel at `index` from table entry `from` on (FarResume:
  // only the pyramid can tell).
  Found FindPhoton(const std::uint16_t* result, std::int32_t index, std::int32_t from);
  Found NearestInPyramid(const std::uint16_t* result, int x, int y);
  void Watch(const CountPlane& result, const CountPlane& work);

  std::int32_t distance_;
  // The first offsets of the table, walked one by one where that is quick;
  // the pyramid answers for the others.
  std::shared_ptr<const SearchOffsets> offsets_;
  std::int32_t count_;      // offsets within the distance
  std::int32_t nearCount_;  // of them in offsets_
  std::int32_t squaredRadius_ = 0;
  std::vector<std::int32_t> halfWidth_;  // the largest |dx| within the distance, by |dy|

  // The pixels of the work plane that hold photons, unless the next scan
  // walks the plane: those whose search goes on, in row order (the order in
  // which they take photons), and those that found nothing within reach,
  // which never will until the result changes from outside (in any order:
  // they only lose photons).
  bool walkPlane_ = true;
  std::unique_ptr<PendingPixel[]> pending_;
  std::int32_t pendingCount_ = 0;
  std::unique_ptr<std::int32_t[]> missed_;
  std::int32_t missedCount_ = 0;

  OccupancyPyramid pyramid_;  // of the result, while pyramidValid_
  bool pyramidValid_ = false;
  // Pixels (0-based) of one row around which no photon of the result lies
  // within the distance: they stay so while the result only loses photons.
  // Most searches that find nothing find it here, without a search.
  struct EmptyStretch {
    int y = -1, fromX = 0, toX = -1;
    bool widens = false;  // whether the pyramid can widen it cheaply
    bool Holds(int px, int py) const { return py == y && px >= fromX && px <= toX; }
  } empty_;
  struct {
    int x = -1, y = -1;
  } lastFound_;  // the photon the last search of the pyramid found

  // Which planes, in which state, the searches and the pending list describe.
  const CountPlane* resultPlane_ = nullptr;
  std::uint64_t resultRevision_ = 0;
  const CountPlane* workPlane_ = nullptr;
  std::uint64_t workRevision_ = 0;

  std::int32_t scanCount_ = 0;
  std::int64_t unsubtracted_ = 0;
};

// The scans a run makes that starts from `image2`: one per photon of its
// fullest pixel, since every scan takes one photon from each pixel that still
// has one, plus the scan that finds nothing left.
std::int32_t ScansOfRun(const CountPlane& image2);

}  // namespace tkv
