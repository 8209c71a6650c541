#include "core/ZoomSteps.h"

#include <algorithm>
#include <cmath>

namespace tkv {

namespace {

// Factors computed from sizes carry rounding noise; this much apart they are
// the same factor.
constexpr double kTolerance = 1e-9;

}  // namespace

double NextZoomIn(double factor) {
  for (double step : ZoomSteps)
    if (step > factor + kTolerance) return step;
  return factor;
}

double NextZoomOut(double factor) {
  for (auto step = ZoomSteps.rbegin(); step != ZoomSteps.rend(); ++step)
    if (*step < factor - kTolerance) return *step;
  return factor;
}

double FitZoom(int viewportWidth, int viewportHeight, int width, int height) {
  return std::min(static_cast<double>(viewportWidth) / width,
                  static_cast<double>(viewportHeight) / height);
}

int ZoomedLength(int length, double factor) {
  return std::max(1, static_cast<int>(std::floor(length * factor + kTolerance)));
}

}  // namespace tkv
