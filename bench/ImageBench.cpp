// Render, read, write and sum: the per-image operations of the program.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <vector>

#include "arith/SumImages.h"
#include "core/Rendering.h"
#include "core/TkvFile.h"
#include "tests/support/RandomImages.h"
#include "tests/support/TestFiles.h"

namespace tkv {
namespace {

void BM_Render(benchmark::State& state) {
  // The fixed seed gives the same image in every run, so times of different runs can be compared.
  std::mt19937_64 random(1);
  auto plane = std::make_unique<CountPlane>(testing::PoissonImage(3.0, random));
  // Three bytes per pixel, allocated ahead of the loop so that the allocation is not timed.
  std::vector<std::uint8_t> picture(PlaneSize * 3);
  for (auto _ : state) {
    RenderPlane(*plane, {Background::White, ColorMode::BW, 8}, {picture.data(), PlaneWidth * 3});
    // Makes the compiler treat the picture as used; otherwise it could drop work whose result
    // nobody reads.
    benchmark::DoNotOptimize(picture.data());
  }
}
BENCHMARK(BM_Render)->Unit(benchmark::kMicrosecond);

void BM_Sum(benchmark::State& state) {
  std::mt19937_64 random(2);
  auto a = std::make_unique<CountPlane>(testing::PoissonImage(3.0, random));
  auto b = std::make_unique<CountPlane>(testing::PoissonImage(3.0, random));
  auto out = std::make_unique<CountPlane>();
  // One output plane serves every pass: the time covers the addition and the statistics SumImages
  // gathers afterwards, but no allocation.
  for (auto _ : state) benchmark::DoNotOptimize(SumImages(*a, *b, *out));
}
BENCHMARK(BM_Sum)->Unit(benchmark::kMicrosecond);

void BM_ReadTkv(benchmark::State& state) {
  testing::TempFolder folder;
  std::mt19937_64 random(3);
  auto plane = std::make_unique<CountPlane>(testing::PoissonImage(3.0, random));
  // Written once before the timing starts, so the loop times reading alone. Each pass reads the
  // same counts back into the plane they came from.
  WriteTkvFile(folder.File("a.tkv"), HeaderBlock{}, *plane);
  HeaderBlock header{};
  for (auto _ : state)
    benchmark::DoNotOptimize(ReadTkvFile(folder.File("a.tkv"), *plane, KeepHeader(header)));
}
BENCHMARK(BM_ReadTkv)->Unit(benchmark::kMicrosecond);

void BM_WriteTkv(benchmark::State& state) {
  testing::TempFolder folder;
  std::mt19937_64 random(4);
  auto plane = std::make_unique<CountPlane>(testing::PoissonImage(3.0, random));
  // The name stays the same, so every pass after the first writes to a path that already exists.
  for (auto _ : state) WriteTkvFile(folder.File("a.tkv"), HeaderBlock{}, *plane);
}
BENCHMARK(BM_WriteTkv)->Unit(benchmark::kMicrosecond);

// The yardstick for reading and writing: the same number of bytes read into
// memory and written out again with plain system calls, as a file copy does.
void BM_ReadRawBytes(benchmark::State& state) {
  testing::TempFolder folder;
  testing::WriteBytes(folder.File("a.raw"), std::vector<std::uint8_t>(TkvFileSize, 7));
  std::vector<std::uint8_t> buffer(TkvFileSize);
  for (auto _ : state) {
    // Opening and closing are timed too, as is building the path, since ReadTkvFile is also given
    // a path on each pass.
    const int fd = ::open(folder.File("a.raw").c_str(), O_RDONLY);
    benchmark::DoNotOptimize(::read(fd, buffer.data(), buffer.size()));
    ::close(fd);
  }
}
BENCHMARK(BM_ReadRawBytes)->Unit(benchmark::kMicrosecond);

void BM_WriteRawBytes(benchmark::State& state) {
  testing::TempFolder folder;
  const std::vector<std::uint8_t> buffer(TkvFileSize, 7);
  for (auto _ : state) {
    // O_CREAT matters on the first pass only; from then on O_TRUNC empties the file, so each pass
    // writes its full length anew.
    const int fd = ::open(folder.File("a.raw").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // With no fsync, the time ends once the system has taken the bytes, which may be before they
    // reach the disk.
    benchmark::DoNotOptimize(::write(fd, buffer.data(), buffer.size()));
    ::close(fd);
  }
}
BENCHMARK(BM_WriteRawBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tkv
