#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/FrameSource.h"
#include "core/SeriesError.h"
#include "tests/support/RandomImages.h"

namespace tkv::testing {

// Frames held in memory, for tests of the work done on a series: frame i is
// Planes[i]; the indices in Bad read as short frames.
class MemoryFrames : public FrameSource {
 public:
  explicit MemoryFrames(std::vector<CountPlane> planes, std::vector<std::size_t> bad = {})
      : planes_(std::move(planes)), bad_(std::move(bad)) {}

  std::size_t Count() const override { return planes_.size(); }
  std::string FrameName(std::size_t index) const override {
    return "memory[" + std::to_string(index) + "]";
  }
  std::string FileOf(std::size_t) const override { return "memory"; }
  void Read(std::size_t index, CountPlane& plane, HeaderBlock* header) const override {
    if (std::find(bad_.begin(), bad_.end(), index) != bad_.end())
      throw SeriesError(SeriesErrorCode::FrameShort, "10", FileOf(index));
    plane = planes_[index];
    if (header) header->fill(static_cast<std::uint8_t>(index + 1));
  }
  const std::vector<CountPlane>& Planes() const { return planes_; }

 private:
  std::vector<CountPlane> planes_;
  std::vector<std::size_t> bad_;
};

// `n` frames of Poisson counts of mean `mean`, the same for the same seed.
inline std::vector<CountPlane> RandomFrames(std::size_t n, double mean, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<CountPlane> planes;
  for (std::size_t i = 0; i < n; ++i) planes.push_back(PoissonImage(mean, random));
  return planes;
}

}  // namespace tkv::testing
