#include "arith/SubtractionRun.h"

namespace tkv {

bool RunScans(PhotonSubtraction& engine, CountPlane& result, CountPlane& work,
              std::int32_t scansTotal, const ScanCallback& afterScan) {
  for (;;) {
    const bool finished = engine.Scan(result, work);
    const bool goOn = !afterScan || afterScan({engine.ScanCount(), scansTotal,
                                               engine.UnsubtractedCount(), finished});
    // The caller has had its say before the end is looked at, as the window
    // needs: its "abort" and an empty work plane both end the run.
    if (finished) return true;
    if (!goOn) return false;
  }
}

}  // namespace tkv
