#pragma once

#include <string>

#include "core/PlaneStats.h"

namespace tkv::tool {

// The statistics part of a command's result line, which scripts read:
// "nonzero=NZ total=T".
std::string StatsLine(const PlaneStats& stats);

}  // namespace tkv::tool
