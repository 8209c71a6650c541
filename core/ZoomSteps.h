#pragma once

#include <array>

namespace tkv {

// The zoom factors a view offers, smallest first: reductions that keep the
// whole image in sight, 1 (actual size), and enlargements by whole numbers so
// that every pixel becomes an even square.
inline constexpr std::array<double, 12> ZoomSteps = {
    1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1.0, 2.0, 3.0, 4.0, 6.0, 8.0, 12.0, 16.0};

inline constexpr double MinZoom = ZoomSteps.front();
inline constexpr double MaxZoom = ZoomSteps.back();

// The next step above (below) `factor`; `factor` itself at the last step.
// `factor` need not be a step (the fit of a view rarely is).
double NextZoomIn(double factor);
double NextZoomOut(double factor);

// The largest factor at which a width x height image fits a viewport.
double FitZoom(int viewportWidth, int viewportHeight, int width, int height);

// The length, in screen pixels, of `length` image pixels at `factor`: whole
// pixels only, never less than 1.
int ZoomedLength(int length, double factor);

}  // namespace tkv
