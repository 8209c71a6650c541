// Regions, measurements, histograms and profiles, against the goals of the
// measuring window: a 100 x 100 box within 0.1 ms, a histogram within 0.5 ms,
// a 640-pixel profile of width 5 within 0.1 ms, the table of 20 regions on
// three images within 2 ms, and a file of 10,000 regions read and measured
// well within a second; 10,000 circles read and measured within 15 ms, and
// polygons of 8,000 and 100,000 vertices crossing every row within 0.1 s each.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "core/Histogram.h"
#include "core/Measurement.h"
#include "core/MeasurementTable.h"
#include "core/PoissonStatistics.h"
#include "core/Profile.h"
#include "core/RegionFile.h"
#include "tests/support/RandomImages.h"
#include "tests/support/TestFiles.h"

namespace tkv {
namespace {

std::unique_ptr<CountPlane> Image(std::uint64_t seed, double mean = 2.0) {
  std::mt19937_64 random(seed);
  return std::make_unique<CountPlane>(testing::PoissonImage(mean, random));
}

// The pixels worked out and measured, as the window does for a region that
// was just drawn or moved.
void BM_MeasureBox100(benchmark::State& state) {
  const auto plane = Image(1);
  const Shape box = BoxShape{{320.5, 240.5}, 100, 100, static_cast<double>(state.range(0))};
  for (auto _ : state) benchmark::DoNotOptimize(MeasureShape(*plane, box));
}
BENCHMARK(BM_MeasureBox100)->Arg(0)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_MeasureCircle(benchmark::State& state) {
  const auto plane = Image(2);
  const Shape circle = CircleShape{{320, 240}, 56.4};  // about 10,000 pixels
  for (auto _ : state) benchmark::DoNotOptimize(MeasureShape(*plane, circle));
}
BENCHMARK(BM_MeasureCircle)->Unit(benchmark::kMicrosecond);

void BM_Histogram(benchmark::State& state) {
  // A sparse image (mostly zeros, the slow case for tallies) and a dense one.
  const auto plane = Image(3, state.range(0) / 100.0);
  for (auto _ : state) benchmark::DoNotOptimize(CountHistogram(*plane));
}
BENCHMARK(BM_Histogram)->Arg(5)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_Profile640Width5(benchmark::State& state) {
  const auto plane = Image(4);
  const LineShape line = state.range(0) == 0 ? LineShape{{1, 240}, {640, 240}, 5}
                                             : LineShape{{20, 30}, {520, 430.5}, 5};  // 640 long
  for (auto _ : state) benchmark::DoNotOptimize(LineProfile(*plane, line));
}
BENCHMARK(BM_Profile640Width5)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

std::vector<Region> TwentyRegions() {
  std::vector<Region> regions;
  for (int i = 0; i < 20; ++i) {
    const double x = 40 + 28.0 * i, y = 60 + 17.0 * i;
    switch (i % 4) {
      case 0:
        regions.emplace_back(BoxShape{{x, y}, 60, 40, 10.0 * i});
        break;
      case 1:
        regions.emplace_back(CircleShape{{x, y}, 30}, "", i == 1);
        break;
      case 2:
        regions.emplace_back(
            PolygonShape{{{x, y}, {x + 50, y + 10}, {x + 20, y + 60}, {x - 10, y + 30}}});
        break;
      default:
        regions.emplace_back(LineShape{{x, y}, {x + 200, y + 50}, 5});
    }
  }
  return regions;
}

// What the window does when the images change: measure every region on the
// three images, compare them, and write the rows of its table.
void BM_Table20RegionsThreeImages(benchmark::State& state) {
  const auto image1 = Image(5), image2 = Image(6), image3 = Image(7, 0.5);
  const RegionSet set(TwentyRegions());
  for (auto _ : state) {
    std::string text;
    const std::vector<RegionMeasurement> m1 = set.Measure(*image1), m2 = set.Measure(*image2),
                                         m3 = set.Measure(*image3);
    for (const auto& [name, m] : {std::pair{"Image 1", &m1}, {"Image 2", &m2}, {"Image 3", &m3}})
      for (const TableRow& row : MeasurementRows(name, set, *m))
        text += FormatTableLine(row, TableSeparator::Tab);
    for (std::size_t i = 0; i < m1.size(); ++i)
      text += FormatTableLine(
          ComparisonRow(m1[i].Index + 1, set.Regions()[m1[i].Index],
                        CompareImages(m1[i].Values, m2[i].Values, m3[i].Values.Photons)),
          TableSeparator::Tab);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_Table20RegionsThreeImages)->Unit(benchmark::kMicrosecond);

// The same with the regions' pixels worked out afresh each time, as after
// loading a region file or moving every region.
void BM_Table20RegionsFreshPixels(benchmark::State& state) {
  const auto image1 = Image(5), image2 = Image(6), image3 = Image(7, 0.5);
  const std::vector<Region> regions = TwentyRegions();
  for (auto _ : state) {
    const RegionSet set(regions);
    for (const CountPlane* plane : {image1.get(), image2.get(), image3.get()})
      benchmark::DoNotOptimize(set.Measure(*plane));
  }
}
BENCHMARK(BM_Table20RegionsFreshPixels)->Unit(benchmark::kMicrosecond);

void BM_ReadAndMeasure10000Regions(benchmark::State& state) {
  testing::TempFolder folder;
  std::mt19937_64 random(8);
  std::uniform_real_distribution<double> x(1, 640), y(1, 480), size(2, 40);
  std::vector<Region> regions;
  for (int i = 0; i < 10000; ++i) {
    if (i % 3 == 0)
      regions.emplace_back(BoxShape{{x(random), y(random)}, size(random), size(random), 0},
                           "box " + std::to_string(i));
    else if (i % 3 == 1)
      regions.emplace_back(CircleShape{{x(random), y(random)}, size(random) / 2}, "", i == 1);
    else
      regions.emplace_back(
          PolygonShape{{{x(random), y(random)}, {x(random), y(random)}, {x(random), y(random)}}});
  }
  WriteRegionFile(folder.File("many.reg"), regions);
  const auto plane = Image(9);
  for (auto _ : state) {
    const RegionSet set(ReadRegionFile(folder.File("many.reg")).Regions);
    benchmark::DoNotOptimize(set.Measure(*plane));
  }
}
BENCHMARK(BM_ReadAndMeasure10000Regions)->Unit(benchmark::kMillisecond);

// Polygons that cross every row thousands of times, each within 0.1 s: a
// zigzag of 8,000 vertices between the top and the bottom rows from right to
// left (every row crosses all its edges, in the order a sort by insertion
// handled worst: 113 s before the edge table) and 100,000 vertices anywhere
// on the image.
void BM_MeasureZigzag8000(benchmark::State& state) {
  const auto plane = Image(12);
  PolygonShape zigzag;
  for (int i = 0; i < 8000; ++i)
    zigzag.Vertices.push_back({640 - 639.0 * i / 7999, i % 2 ? 479.5 : 1.5});
  const Shape shape = zigzag;
  for (auto _ : state) benchmark::DoNotOptimize(MeasureShape(*plane, shape));
}
BENCHMARK(BM_MeasureZigzag8000)->Unit(benchmark::kMillisecond);

void BM_MeasureRandomPolygon100000(benchmark::State& state) {
  const auto plane = Image(13);
  std::mt19937_64 random(14);
  std::uniform_real_distribution<double> x(0.5, 640.5), y(0.5, 480.5);
  PolygonShape polygon;
  for (int i = 0; i < 100000; ++i) polygon.Vertices.push_back({x(random), y(random)});
  const Shape shape = polygon;
  for (auto _ : state) benchmark::DoNotOptimize(MeasureShape(*plane, shape));
}
BENCHMARK(BM_MeasureRandomPolygon100000)->Unit(benchmark::kMillisecond);

// Aperture photometry of a star field: 10,000 circles of radius 2 to 10 and
// one background circle, read from a region file and measured, within 15 ms. Argument 1
// also works out every source's Poisson estimates (EstimatesOf: intervals,
// expected background, KBN interval, significances), as tkvtool measure does
// for its CSV; the window and Python work them out only for what they show.
void BM_ReadAndMeasure10000Circles(benchmark::State& state) {
  testing::TempFolder folder;
  std::mt19937_64 random(10);
  std::uniform_real_distribution<double> x(1, 640), y(1, 480), radius(2, 10);
  std::vector<Region> regions;
  regions.emplace_back(CircleShape{{320, 240}, 60}, "sky", true);
  for (int i = 0; i < 10000; ++i)
    regions.emplace_back(CircleShape{{x(random), y(random)}, radius(random)});
  WriteRegionFile(folder.File("circles.reg"), regions);
  const auto plane = Image(11, 0.5);
  const bool estimates = state.range(0) != 0;
  for (auto _ : state) {
    const RegionSet set(ReadRegionFile(folder.File("circles.reg")).Regions);
    const std::vector<RegionMeasurement> measured = set.Measure(*plane);
    if (estimates)
      for (const RegionMeasurement& m : measured) benchmark::DoNotOptimize(EstimatesOf(m));
    benchmark::DoNotOptimize(measured.data());
  }
}
BENCHMARK(BM_ReadAndMeasure10000Circles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The Poisson statistics alone, per call, at the counts of a faint source.
void BM_PoissonInterval(benchmark::State& state) {
  std::int64_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(PoissonInterval(n++ % 200, DefaultConfidence));
}
BENCHMARK(BM_PoissonInterval)->Unit(benchmark::kMicrosecond);

void BM_KbnInterval(benchmark::State& state) {
  std::int64_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        KbnInterval(i % 200, 0.1 * static_cast<double>(i % 300), DefaultConfidence));
    ++i;
  }
}
BENCHMARK(BM_KbnInterval)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tkv
BENCHMARK_MAIN();
