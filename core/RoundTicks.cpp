#include "core/RoundTicks.h"

#include <algorithm>
#include <cmath>

namespace tkv {

namespace {

// How many multiples of `step` lie within [low, high].
double TicksWithin(double low, double high, double step) {
  return std::floor(high / step) - std::ceil(low / step) + 1;
}

}  // namespace

double RoundTickStep(double low, double high, int maxTicks, double smallestStep) {
  if (!(high > low) || !std::isfinite(low) || !std::isfinite(high)) return 1;
  maxTicks = std::max(maxTicks, 2);
  // Start a decade below the step that the plain division gives, so that the
  // rounding of the logarithm can never skip the right step.
  double decade = std::pow(10.0, std::floor(std::log10((high - low) / maxTicks)) - 1);
  for (;;) {
    for (const double mantissa : {1.0, 2.0, 5.0}) {
      const double step = mantissa * decade;
      if (step < smallestStep) continue;
      if (TicksWithin(low, high, step) <= maxTicks) return step;
    }
    decade *= 10;
  }
}

std::vector<double> RoundTicks(double low, double high, int maxTicks, double smallestStep) {
  std::vector<double> ticks;
  if (!(high >= low) || !std::isfinite(low) || !std::isfinite(high)) return ticks;
  const double step = RoundTickStep(low, high, maxTicks, smallestStep);
  // Multiples worked out from their index, so that no error adds up.
  for (double k = std::ceil(low / step); k * step <= high; ++k) ticks.push_back(k * step);
  return ticks;
}

DecadeSpan EnclosingDecades(double low, double high) {
  return {std::pow(10.0, std::floor(std::log10(low))), std::pow(10.0, std::ceil(std::log10(high)))};
}

}  // namespace tkv
