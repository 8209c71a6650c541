/*
 * Offers Python the engine's work on whole count planes and the list of search offsets. Array
 * arguments are copied into an InputPlane, which checks type and shape, before the engine sees
 * them, so a caller's array is never written to. Results come back as new arrays: a sum hands over
 * its own plane, while a picture and the offsets are written straight into numpy memory.
 */
#include "python/PlaneFunctions.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "arith/OffsetTable.h"
#include "arith/SumImages.h"
#include "core/PlaneStats.h"
#include "core/Rendering.h"
#include "python/Arguments.h"
#include "python/PlaneArrays.h"
#include "python/SearchDistanceBinding.h"

namespace tkv::python {

namespace {

namespace py = pybind11;
using namespace pybind11::literals;

// The inputs are separate copies, so the same array may be given twice. The sum goes on the heap
// instead of in an InputPlane because the returned array takes it over and outlives the call.
py::array_t<std::uint16_t> Add(CountsParameter counts1, CountsParameter counts2) {
  const InputPlane image1(counts1, "counts1");
  const InputPlane image2(counts2, "counts2");
  auto sum = std::make_unique<CountPlane>();
  SumImages(*image1, *image2, *sum);
  return ArrayOwningPlane(std::move(sum));
}

py::tuple Stats(CountsParameter counts) {
  // The temporary InputPlane lives until the end of this statement, so the counts stay valid while
  // they are summed. The largest total is 307,200 * 65,535 = 20,132,352,000.
  const PlaneStats stats = ComputePlaneStats(*InputPlane(counts, "counts"));
  // The total is a whole number below 2^53, so the integer is exact.
  return py::make_tuple(stats.NonZeroCount, static_cast<std::int64_t>(stats.TotalPhotons));
}

ViewSettings CheckedSettings(py::handle shifter, py::handle background, py::handle color) {
  ViewSettings settings;
  settings.Shifter =
      static_cast<std::int32_t>(IntegerArgument(shifter, "shifter", MinShifter, MaxShifter));
  // The word's result is cast straight to the enum, so BackgroundNames has to stay in step with
  // Background; the same holds for ColorModeNames and ColorMode.
  settings.Background =
      static_cast<Background>(WordArgument(background, "background", BackgroundNames));
  settings.ColorMode = static_cast<ColorMode>(WordArgument(color, "color", ColorModeNames));
  return settings;
}

py::array_t<std::uint8_t> Render(CountsParameter counts, IntegerParameter shifter,
                                 WordParameter background, WordParameter color) {
  // Arguments whose conversion runs Python code go before the copy: then
  // the picture shows the counts as they stand when the drawing starts.
  const ViewSettings settings = CheckedSettings(shifter, background, color);
  const InputPlane plane(counts, "counts");
  py::array_t<std::uint8_t> picture({PlaneHeight, PlaneWidth, 3});
  std::uint8_t* top = picture.mutable_data();
  // A row is 640 * 3 = 1,920 bytes with no padding, so the loop below can walk all 921,600 bytes
  // as one run.
  RenderPlane(*plane, settings, {top, PlaneWidth * 3});
  // The engine's pixels are blue, green, red; numpy images are red, green, blue.
  for (std::uint8_t* pixel = top; pixel != top + PlaneSize * 3; pixel += 3)
    std::swap(pixel[0], pixel[2]);
  return picture;
}

py::array_t<std::int32_t> Offsets(std::int64_t distance) {
  const OffsetTable table = BuildOffsetTable(CheckedSearchDistance(distance));
  py::array_t<std::int32_t> offsets({static_cast<py::ssize_t>(table.Count), py::ssize_t{2}});
  // Unchecked access skips the bounds test per element; k stays below Count, the number of rows
  // just allocated.
  auto out = offsets.mutable_unchecked<2>();
  for (std::int32_t k = 0; k < table.Count; ++k) {
    out(k, 0) = table.Dx[k];
    out(k, 1) = table.Dy[k];
  }
  return offsets;
}

}  // namespace

void DefinePlaneFunctions(py::module_& module) {
  module.def("add", &Add, "counts1"_a, "counts2"_a,
             R"(The pixel-wise sum of two uint16 (480, 640) arrays as a new array.

A sum above 65,535 is stored as 65,535 (it saturates, never wraps), as
`tkvtool sum` does. ValueError for another dtype or shape.)");

  module.def("stats", &Stats, "counts"_a,
             R"(The statistics of a uint16 (480, 640) array: (nonzero, total).

nonzero is the number of pixels holding at least one photon, total the sum of
all counts (an exact int). The same numbers as `tkvtool stats`.)");

  module.def("render", &Render, "counts"_a, "shifter"_a = DefaultShifter, "background"_a = "white",
             "color"_a = "bw",
             R"(The picture of a uint16 (480, 640) array as the program's views show it.

Returns a uint8 array of shape (480, 640, 3) in RGB order. Each count becomes
an intensity: 255 from 2**shifter up, otherwise the count scaled by
2**(8 - shifter). color 'bw' gives grey, 'blue' pure blue; every pixel of
intensity 0 shows the background, 'white' or 'black'. ValueError for a shifter
outside 1..16 or another background or color name.)");

  module.def("offsets", &Offsets, "distance"_a,
             R"(The search offsets of a distance (0..200) in the order tkv.subtract tries them.

Returns an int32 array of shape (N, 2), one (dx, dy) per row, nearest first;
N is 317 for distance 10 and 125,629 for 200. ValueError outside 0..200.)");
}

}  // namespace tkv::python
