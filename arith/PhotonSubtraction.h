#pragma once

#include <cstdint>
#include <vector>

#include "arith/OffsetTable.h"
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
// search where it last found a photon (the result only loses photons), and
// answers long searches from a coarse occupancy pyramid of the result.
class PhotonSubtraction {
 public:
  // Builds the offset table of the search distance (0..200 in the program).
  explicit PhotonSubtraction(std::int32_t searchDistance);

  // Starts a run: result := image1, work := image2, both counters 0.
  void Start(const CountPlane& image1, const CountPlane& image2, CountPlane& result,
             CountPlane& work);

  // Runs one scan. Returns true when the scan found the work plane empty,
  // which ends the run. Allocates nothing.
  bool Scan(CountPlane& result, CountPlane& work);

  std::int32_t ScanCount() const { return scanCount_; }
  std::int64_t UnsubtractedCount() const { return unsubtracted_; }

 private:
  struct PendingPixel {
    std::int32_t index;   // in the plane's memory order
    std::int32_t resume;  // offsets before this one are known to be empty
  };

  void TrackWork(const CountPlane& work);
  void ForgetSearches();
  std::int32_t FindPhoton(const std::uint16_t* result, std::int32_t index, std::int32_t from);
  std::int32_t NearestInPyramid(const std::uint16_t* result, int x, int y);
  struct Nearest {
    std::int64_t distance;  // squared; no photon farther than this counts
    std::int32_t dx = 0, dy = 0;
    bool found = false;
  };
  void SearchNode(const std::uint16_t* result, int level, int cx, int cy, int x, int y,
                  Nearest& best) const;
  void BuildPyramid(const std::uint16_t* result);
  void RemoveFromPyramid(std::int32_t index);

  OffsetTable table_;
  std::int32_t radius_;
  std::vector<std::uint16_t> reach_;  // largest |dx| or |dy| among offsets 0..k
  std::vector<PendingPixel> pending_;
  std::vector<std::vector<std::int32_t>> pyramid_;  // non-zero pixels per block, by level
  bool pyramidValid_ = false;
  std::uint16_t scratch_ = 0;  // where a photon that found nothing is "taken" from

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
