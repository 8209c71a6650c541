#pragma once

#include <cstdint>
#include <functional>

#include "arith/PhotonSubtraction.h"
#include "core/CountPlane.h"

namespace tkv {

// What a run of the photon subtraction reports after each scan.
struct ScanProgress {
  std::int32_t ScansDone = 0;
  // The scans the whole run makes when nothing stops it: the largest count of
  // the work plane at the start plus one (ScansOfRun). The last report of a
  // run that goes to its end says ScansDone == ScansTotal, unless the work
  // plane was changed from outside.
  std::int32_t ScansTotal = 0;
  std::int64_t Unsubtracted = 0;  // photons that found nothing, so far
  bool Finished = false;          // this scan found the work plane empty: no scan follows
};

// Called after every scan, the last one included; returns whether the run
// may go on (false stops it after that scan).
using ScanCallback = std::function<bool(const ScanProgress&)>;

// The one way a run proceeds, for every front end: after engine.Start, scan
// after scan on `result` and `work` until a scan finds the work plane empty,
// calling `afterScan` after each one (also after the last). Stops early when
// `afterScan` returns false (an empty one never stops it). Between two scans `afterScan` may change
// the planes (the next scan takes them as they then stand). `scansTotal` is passed on in every
// report (ScansOfRun(work) right after Start, or 0 when nobody reads it). Returns whether the run
// went to its end. Allocates nothing itself.
bool RunScans(PhotonSubtraction& engine, CountPlane& result, CountPlane& work,
              std::int32_t scansTotal, const ScanCallback& afterScan);

}  // namespace tkv
