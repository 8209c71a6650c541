// The photon subtraction on the workloads that matter to users, the fast
// engine against the plain algorithm in the same run, with their ratio.
//
//   tkvbench --benchmark_filter=Subtract        all workloads (the plain runs take minutes)
//   tkvbench --benchmark_filter=Subtract/Fast   the engine alone

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "arith/PhotonSubtraction.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LiteralSubtraction.h"
#include "tests/support/RandomImages.h"

namespace tkv {
namespace {

struct Workload {
  const char* name;
  int distance;
  std::function<void(std::mt19937_64&, CountPlane&, CountPlane&)> make;
};

const Workload Workloads[] = {
    {"Scattered2000vs50000_d200", 200,
     [](auto& random, CountPlane& a, CountPlane& b) {
       a = testing::ScatteredPhotons(2000, random);
       b = testing::ScatteredPhotons(50000, random);
     }},
    {"SparseBackground_d200", 200,
     [](auto& random, CountPlane& a, CountPlane& b) {
       a = testing::PoissonImage(0.01, random);
       b = testing::PoissonImage(2.0, random);
     }},
    {"CornerBlock_d200", 200,
     [](auto& random, CountPlane& a, CountPlane& b) {
       a = testing::FilledBlock(1, 1, 100, 100, 1);
       b = testing::PoissonImage(1.0, random);
     }},
    {"TallPixel3000_d10", 10,
     [](auto& random, CountPlane& a, CountPlane& b) {
       a = testing::PoissonImage(0.05, random);
       b = testing::PoissonImage(0.05, random);
       b.Set(320, 240, 3000);
     }},
    {"Dense_d10", 10,
     [](auto& random, CountPlane& a, CountPlane& b) {
       a = testing::PoissonImage(2.0, random);
       b = testing::PoissonImage(2.0, random);
     }},
    {"Dense_d0", 0,
     [](auto& random, CountPlane& a, CountPlane& b) {
       a = testing::PoissonImage(2.0, random);
       b = testing::PoissonImage(2.0, random);
     }},
    {"AllZero_d10", 10, [](auto&, CountPlane&, CountPlane&) {}},
    {"AllZero_d200", 200, [](auto&, CountPlane&, CountPlane&) {}},
};

template <typename Engine>
void RunSubtraction(benchmark::State& state, const Workload& workload) {
  std::mt19937_64 random(20261215);
  auto image1 = std::make_unique<CountPlane>();
  auto image2 = std::make_unique<CountPlane>();
  workload.make(random, *image1, *image2);
  auto plane3 = std::make_unique<CountPlane>();
  auto plane4 = std::make_unique<CountPlane>();

  std::int64_t scanAllocations = 0;
  std::int64_t setupBytes = 0;
  for (auto _ : state) {
    testing::AllocationCounter setup;
    Engine engine(workload.distance);
    engine.Start(*image1, *image2, *plane3, *plane4);
    setupBytes = setup.Bytes();
    testing::AllocationCounter scans;
    while (!engine.Scan(*plane3, *plane4)) {
    }
    scanAllocations = scans.Count();
    state.counters["scans"] = engine.ScanCount();
    state.counters["unsubtracted"] = static_cast<double>(engine.UnsubtractedCount());
  }
  state.counters["setup_MB"] = static_cast<double>(setupBytes) / (1 << 20);
  state.counters["scan_allocs"] = static_cast<double>(scanAllocations);
}

// Keeps the time of each run, to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        seconds_[run.benchmark_name()] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
  }

  void PrintRatios() const {
    std::printf("\n%-28s %12s %12s %10s\n", "workload", "literal", "fast", "speed-up");
    for (const Workload& w : Workloads) {
      auto fast = Find(std::string("Subtract/Fast/") + w.name);
      auto literal = Find(std::string("Subtract/Literal/") + w.name);
      if (fast < 0 || literal < 0) continue;
      std::printf("%-28s %10.1fms %10.2fms %9.0fx\n", w.name, literal * 1e3, fast * 1e3,
                  literal / fast);
    }
  }

 private:
  double Find(const std::string& prefix) const {
    for (const auto& [name, seconds] : seconds_)
      if (name.rfind(prefix, 0) == 0) return seconds;
    return -1;
  }
  std::map<std::string, double> seconds_;
};

}  // namespace
}  // namespace tkv

int main(int argc, char** argv) {
  using namespace tkv;
  for (const Workload& w : Workloads) {
    benchmark::RegisterBenchmark(
        (std::string("Subtract/Fast/") + w.name).c_str(),
        [&w](benchmark::State& s) { RunSubtraction<PhotonSubtraction>(s, w); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(
        (std::string("Subtract/Literal/") + w.name).c_str(),
        [&w](benchmark::State& s) { RunSubtraction<testing::LiteralSubtraction>(s, w); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
