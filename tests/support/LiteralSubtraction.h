#pragma once

#include <cstdint>

#include "arith/OffsetTable.h"
#include "core/CountPlane.h"

namespace tkv::testing {

// The photon subtraction done the plain way: every scan visits all 307,200
// pixels and tries the offsets one by one. Slow, obviously right; the oracle
// that the fast engine is checked against, and its baseline in benchmarks.
class LiteralSubtraction {
 public:
  explicit LiteralSubtraction(std::int32_t searchDistance);

  void Start(const CountPlane& image1, const CountPlane& image2, CountPlane& plane3,
             CountPlane& plane4);

  // One scan; true when Plane4 was found empty.
  bool Scan(CountPlane& plane3, CountPlane& plane4);

  std::int32_t ScanCount() const { return scanCount_; }
  std::int64_t UnsubtractedCount() const { return unsubtracted_; }

 private:
  OffsetTable table_;
  std::int32_t scanCount_ = 0;
  std::int64_t unsubtracted_ = 0;
};

}  // namespace tkv::testing
