#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/CountPlane.h"

namespace tkv {

// The kinds of made-up photon-counting image, each a Poisson count per pixel.
enum class SyntheticKind {
  Background,  // a faint even glow, as in an exposure without the source
  Signal,      // the same glow plus a few bright spots of light
  Dense,       // an even image with a few photons in every pixel
  Sparse,      // a very few photons scattered over the whole image
};

// The kinds' names where they are given as words (tkvtool), in the order of
// the kinds.
inline constexpr std::array<std::string_view, 4> SyntheticKindNames = {"background", "signal",
                                                                       "dense", "sparse"};

// The kind a word names; nothing for any other word.
inline std::optional<SyntheticKind> SyntheticKindNamed(std::string_view name) {
  for (std::size_t code = 0; code < SyntheticKindNames.size(); ++code)
    if (SyntheticKindNames[code] == name) return static_cast<SyntheticKind>(code);
  return std::nullopt;
}

// The mean count per background pixel that a kind uses unless told otherwise.
double DefaultSyntheticMean(SyntheticKind kind);

// The largest mean per pixel a synthetic image accepts; its counts stay well
// below 65,535.
inline constexpr double MaxSyntheticMean = 1000.0;

// Makes an image of the kind with `mean` photons per pixel of background
// (0..MaxSyntheticMean). The same kind, mean and seed give the same counts on
// every platform: the random numbers and the Poisson sampler are our own, not
// the standard library's, whose distributions differ between libraries.
CountPlane MakeSyntheticImage(SyntheticKind kind, double mean, std::uint64_t seed);

// A small generator of uniform random numbers (SplitMix64), the source of
// every synthetic image.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // Uniform in [0, 1), 53 bits.
  double NextUnit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

 private:
  std::uint64_t state_;
};

// One Poisson-distributed count of the given mean (0..MaxSyntheticMean).
std::uint16_t PoissonCount(double mean, SplitMix64& random);

// e^x from additions, multiplications and exact scalings by powers of two
// alone, so that it gives the same bits wherever doubles are IEEE 754, whatever
// the maths library (whose exp may differ in the last bit between systems).
// Within 2 units in the last place of the exact value; 0 below -745.2,
// infinity above 709.8.
double PortableExp(double x);

}  // namespace tkv
