// A soak: many cycles of what a session does with the window's core calls —
// open two files, sum them, take their difference at a random search
// distance, save the result — to show that resident memory stays flat and
// the time per cycle does not drift.
//
//   build/release/bench/tkvsoak [CYCLES]     (default 10,000)
//
// Prints resident memory (VmRSS) at the start, after the first thousand
// cycles and at the end, and the median time per cycle over the first and the
// last thousand, in processor time (which other programs on a busy machine
// hardly disturb) and in wall time. Exits 1 when memory grew by more than
// 4 MB after the first thousand cycles, when the median processor time of the
// last thousand is over 25% above that of the first, or when a difference did
// not balance.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "arith/PhotonSubtraction.h"
#include "arith/SumImages.h"
#include "core/PlaneStats.h"
#include "core/TkvFile.h"
#include "tests/support/RandomImages.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace tkv;
using Clock = std::chrono::steady_clock;

double ProcessorSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The median of the `n` values from `first`, in milliseconds.
double MedianMs(std::vector<double>::const_iterator first, int n) {
  std::vector<double> values(first, first + n);
  std::nth_element(values.begin(), values.begin() + n / 2, values.end());
  return values[n / 2] * 1000;
}

// Resident memory in kB, from /proc/self/status.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// Input images of the kinds the program meets: sparse backgrounds, scattered
// photons, a bright spot.
std::vector<std::string> MakeInputs(const testing::TempFolder& folder, std::mt19937_64& random) {
  std::vector<CountPlane> planes;
  planes.push_back(testing::PoissonImage(0.05, random));
  planes.push_back(testing::ScatteredPhotons(3000, random));
  planes.push_back(testing::PoissonImage(0.02, random));
  planes.push_back(testing::FilledBlock(300, 200, 310, 210, 3));
  std::vector<std::string> names;
  HeaderBlock header;
  for (std::size_t i = 0; i < planes.size(); ++i) {
    header.fill(static_cast<std::uint8_t>(i));
    names.push_back(folder.File("input" + std::to_string(i) + ".tkv"));
    WriteTkvFile(names.back(), header, planes[i]);
  }
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::atoi(argv[1]) : 10'000;
  const int window = std::min(1000, cycles / 2);
  if (window < 1) {
    std::fprintf(stderr, "usage: tkvsoak [CYCLES >= 2]\n");
    return 2;
  }

  testing::TempFolder folder;
  std::mt19937_64 random(2026);
  const std::vector<std::string> inputs = MakeInputs(folder, random);
  const std::string output = folder.File("result.tkv");
  std::uniform_int_distribution<std::size_t> pickInput(0, inputs.size() - 1);
  std::uniform_int_distribution<std::int32_t> pickDistance(0, 200);

  CountPlane plane1, plane2, plane3, plane4;
  HeaderBlock header{};
  long rssStart = ResidentKb(), rssAfterWindow = 0;
  std::vector<double> processor, wall;  // seconds per cycle
  processor.reserve(cycles);
  wall.reserve(cycles);
  int unbalanced = 0;
  std::int64_t scans = 0;

  for (int cycle = 0; cycle < cycles; ++cycle) {
    const Clock::time_point start = Clock::now();
    const double startProcessor = ProcessorSeconds();
    const PlaneStats stats1 =
        ReadTkvFile(inputs[pickInput(random)], plane1, KeepHeader(header)).Stats;
    const PlaneStats stats2 = ReadTkvFile(inputs[pickInput(random)], plane2, SkipHeader).Stats;
    SumImages(plane1, plane2, plane3);

    PhotonSubtraction engine(pickDistance(random));
    engine.Start(plane1, plane2, plane3, plane4);
    while (!engine.Scan(plane3, plane4)) {
    }
    scans += engine.ScanCount();
    const double total3 = ComputePlaneStats(plane3).TotalPhotons;
    if (total3 !=
        stats1.TotalPhotons - stats2.TotalPhotons + static_cast<double>(engine.UnsubtractedCount()))
      ++unbalanced;
    WriteTkvFile(output, header, plane3);

    processor.push_back(ProcessorSeconds() - startProcessor);
    wall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    if (cycle + 1 == window) rssAfterWindow = ResidentKb();
  }
  const long rssEnd = ResidentKb();

  std::printf("cycles %d (open 2, sum, difference, save), %lld scans\n", cycles,
              static_cast<long long>(scans));
  std::printf("VmRSS: start %ld kB, after %d cycles %ld kB, end %ld kB\n", rssStart, window,
              rssAfterWindow, rssEnd);
  const double firstMs = MedianMs(processor.begin(), window);
  const double lastMs = MedianMs(processor.end() - window, window);
  std::printf("median processor time per cycle: first %d %.3f ms, last %d %.3f ms (%+.1f%%)\n",
              window, firstMs, window, lastMs, (lastMs / firstMs - 1) * 100);
  std::printf("median wall time per cycle: first %d %.3f ms, last %d %.3f ms\n", window,
              MedianMs(wall.begin(), window), window, MedianMs(wall.end() - window, window));
  std::printf("unbalanced differences: %d\n", unbalanced);

  const bool memoryFlat = rssEnd - rssAfterWindow <= 4096;
  const bool timeSteady = lastMs <= firstMs * 1.25;
  std::printf("%s\n", memoryFlat && timeSteady && unbalanced == 0 ? "steady" : "DRIFT");
  return memoryFlat && timeSteady && unbalanced == 0 ? 0 : 1;
}
