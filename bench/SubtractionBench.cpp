// The photon subtraction on the workloads that matter to users, the fast
// engine against the plain algorithm in the same run, with their ratio.
//
//   tkvbench --benchmark_filter=Subtract        all workloads (the plain runs take minutes)
//   tkvbench --benchmark_filter=Subtract/Fast   the engine alone, a new engine for each run
//   tkvbench --benchmark_filter=Subtract/Warm   one engine for all runs, in one thread and in two
//   tkvbench --benchmark_filter=OffsetTable     building the table of distance 200
//
// bench/engine_goals.sh runs the ones the engine's goals are measured by.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "arith/PhotonSubtraction.h"
#include "arith/SearchOffsets.h"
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
    {"Dense20_d10", 10,
     [](auto& random, CountPlane& a, CountPlane& b) {
       a = testing::PoissonImage(20.0, random);
       b = testing::PoissonImage(20.0, random);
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

// The same runs with one engine for all of them: against Subtract/Fast, what
// a new engine costs beyond a warm one (the offset table is shared by every
// engine of the process, so neither builds it after the first). Run in one
// thread and in two at once, each thread with its own engine and planes, as a
// pool working through pairs does: two threads making their runs in about
// the time one thread makes its own is an engine that scales.
void RunWarm(benchmark::State& state, const Workload& workload) {
  std::mt19937_64 random(20261215);
  auto image1 = std::make_unique<CountPlane>();
  auto image2 = std::make_unique<CountPlane>();
  workload.make(random, *image1, *image2);
  auto plane3 = std::make_unique<CountPlane>();
  auto plane4 = std::make_unique<CountPlane>();
  PhotonSubtraction engine(workload.distance);
  for (auto _ : state) {
    engine.Start(*image1, *image2, *plane3, *plane4);
    while (!engine.Scan(*plane3, *plane4)) {
    }
  }
}

// The table of the largest distance, as the first engine of a process builds
// it: the part of a program's first subtraction that no later one pays.
void BM_OffsetTable(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SearchOffsets(200));
}
BENCHMARK(BM_OffsetTable)->Unit(benchmark::kMicrosecond);

// Keeps the times of each run, to print the ratios at the end: by wall time
// and by CPU time, which a busy machine spoils less.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Single runs, or of repetitions their median.
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
      Times& times = times_[run.run_name.str()];
      times.wall = run.GetAdjustedRealTime() / unit;
      times.cpu = run.GetAdjustedCPUTime() / unit;
    }
  }

  void PrintRatios() const {
    std::printf("\n%-24s %12s %12s %10s %10s\n", "workload", "literal", "fast", "wall x", "cpu x");
    for (const Workload& w : Workloads) {
      const Times* fast = Find("Subtract/Fast/" + std::string(w.name) + "/");
      const Times* literal = Find("Subtract/Literal/" + std::string(w.name) + "/");
      if (fast == nullptr || literal == nullptr) continue;
      std::printf("%-24s %10.1fms %10.2fms %9.1fx %9.1fx\n", w.name, literal->wall * 1e3,
                  fast->wall * 1e3, literal->wall / fast->wall, literal->cpu / fast->cpu);
    }
    std::printf("\n%-24s %11s %11s %11s %14s\n", "workload", "new engine", "warm", "new - warm",
                "2 threads / 1");
    for (const Workload& w : Workloads) {
      const Times* fast = Find("Subtract/Fast/" + std::string(w.name) + "/");
      const Times* one = Find("Subtract/Warm/" + std::string(w.name) + "/real_time/threads:1");
      const Times* two = Find("Subtract/Warm/" + std::string(w.name) + "/real_time/threads:2");
      if (one == nullptr) continue;
      std::printf("%-24s", w.name);
      if (fast != nullptr)
        std::printf(" %9.3fms %9.3fms %+9.3fms", fast->cpu * 1e3, one->cpu * 1e3,
                    (fast->cpu - one->cpu) * 1e3);
      else
        std::printf(" %11s %9.3fms %11s", "", one->cpu * 1e3, "");
      // Each of the two threads made its runs in the wall time per run shown,
      // side by side: two runs in that time against one.
      if (two != nullptr && two->wall > 0) std::printf(" %13.2fx", 2 * one->wall / two->wall);
      std::printf("\n");
    }
  }

 private:
  struct Times {
    double wall = 0, cpu = 0;
  };
  const Times* Find(const std::string& prefix) const {
    for (const auto& [name, times] : times_)
      if (name.rfind(prefix, 0) == 0) return &times;
    return nullptr;
  }
  std::map<std::string, Times> times_;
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
    benchmark::RegisterBenchmark((std::string("Subtract/Warm/") + w.name).c_str(),
                                 [&w](benchmark::State& s) { RunWarm(s, w); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Threads(1)
        ->Threads(2);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
