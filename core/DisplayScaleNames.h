#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "core/DisplayScale.h"

namespace tkv {

// The words that name a display scale's parts where they are written as text
// (work files), each list indexed by the enum's code.
inline constexpr std::array<std::string_view, 5> ScaleKindNames = {"shifter", "linear", "sqrt",
                                                                   "log", "asinh"};
inline constexpr std::array<std::string_view, 3> ColourMapNames = {"grey", "heat", "viridis"};
inline constexpr std::array<std::string_view, 4> ScaleLimitsNames = {"full", "percentile", "typed",
                                                                     "single-photon"};

// A new code of an enum needs its word here.
static_assert(ScaleKindNames.size() == static_cast<std::size_t>(ScaleKind::Asinh) + 1);
static_assert(ColourMapNames.size() == static_cast<std::size_t>(ColourMap::Viridis) + 1);
static_assert(ScaleLimitsNames.size() == static_cast<std::size_t>(ScaleLimits::SinglePhoton) + 1);

// The code a word names in `names`; nothing for any other word.
template <class Enum>
std::optional<Enum> EnumNamed(std::span<const std::string_view> names, std::string_view word) {
  for (std::size_t code = 0; code < names.size(); ++code)
    if (names[code] == word) return static_cast<Enum>(code);
  return std::nullopt;
}

}  // namespace tkv
