#pragma once

#include <string_view>

namespace tkv {

// The order of file names a person expects of numbered frames: runs of
// decimal digits compare by their value, so "frame2" comes before "frame10",
// and everything else byte by byte. Names that differ only in leading zeros
// ("f01", "f1") are put in byte order, so the order is total.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace tkv
