/*
 * Joins the nonzero count and photon total into one line, leaving the newline to the caller.
 */
#include "cli/ResultLine.h"

#include "core/TextConversion.h"

namespace tkv::tool {

std::string StatsLine(const PlaneStats& stats) {
  return "nonzero=" + IntToStr(stats.NonZeroCount) + " total=" + FloatToStr(stats.TotalPhotons);
}

}  // namespace tkv::tool
