#pragma once

#include <cstdint>

namespace tkv {

// Eight bytes of counts read as one word, which may alias them (a GCC and
// Clang extension).
using CountWord = std::uint64_t __attribute__((may_alias, aligned(2)));

// Whether the 16 counts from `counts` on are all 0: the passes over a whole
// plane skip empty stretches with it, which on sparse images is nearly all of
// them. Four word loads rather than sixteen, also under AddressSanitizer.
inline bool SixteenEmpty(const std::uint16_t* counts) {
  const CountWord* words = reinterpret_cast<const CountWord*>(counts);
  return (words[0] | words[1] | words[2] | words[3]) == 0;
}

}  // namespace tkv
