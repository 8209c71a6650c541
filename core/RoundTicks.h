#pragma once

#include <vector>

namespace tkv {

// Where an axis puts its labelled ticks: at round numbers, as a person would
// write them (0, 20, 40 rather than 0, 13.75, 27.5).

// The step between ticks over [low, high]: the smallest of 1, 2 or 5 times a
// power of ten that gives at most `maxTicks` ticks (at least 2), and never
// below `smallestStep` (1 for whole counts, 0 for any number). 1 for an empty
// or reversed range.
double RoundTickStep(double low, double high, int maxTicks, double smallestStep = 0);

// The multiples of RoundTickStep within [low, high], from the lowest up.
std::vector<double> RoundTicks(double low, double high, int maxTicks, double smallestStep = 0);

// The powers of ten that enclose [low, high] (both above 0) on a log axis:
// the largest power at or below low and the smallest at or above high.
struct DecadeSpan {
  double Low;
  double High;
};
DecadeSpan EnclosingDecades(double low, double high);

}  // namespace tkv
