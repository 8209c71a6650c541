#pragma once

#include <cstdint>

namespace tkv {

// The search distance of a photon subtraction, in whole pixels: how far from
// its own pixel a photon of Image 2 looks for a photon of Image 1.

// The largest distance any front end accepts (its offset table holds 125,629
// offsets), and the one used when none is given or the given one is refused.
inline constexpr std::int32_t MaxSearchDistance = 200;
inline constexpr std::int32_t DefaultSearchDistance = 10;

// Whether `distance` may be used: 0..limit, both ends included. The window
// checks against its workspace's limit, every other front end against
// MaxSearchDistance.
constexpr bool SearchDistanceInRange(std::int64_t distance,
                                     std::int32_t limit = MaxSearchDistance) {
  return distance >= 0 && distance <= limit;
}

}  // namespace tkv
