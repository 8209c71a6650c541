#include "arith/Accumulation.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace tkv {

namespace {

// After n frames no sum exceeds 65,535 n, so the plain add cannot wrap for
// the first 65,537 frames of a sum; beyond them each add is checked.
constexpr std::size_t SafeFrames = MaxSum / 65535;

// Adds a plane with every sum held at MaxSum rather than wrapped.
void AddSaturating(const std::uint16_t* counts, std::uint32_t* sum) {
  for (int i = 0; i < PlaneSize; ++i) {
    const std::uint64_t total = std::uint64_t{sum[i]} + counts[i];
    sum[i] = static_cast<std::uint32_t>(std::min<std::uint64_t>(total, MaxSum));
  }
}

// One thread's share of the sum: the frames it read, in increasing order.
struct PartialSum {
  std::vector<std::uint32_t> Sum = std::vector<std::uint32_t>(PlaneSize, 0);
  std::size_t Frames = 0;
  std::size_t FirstIndex = std::numeric_limits<std::size_t>::max();
  HeaderBlock Header{};
  std::unique_ptr<CountPlane> Plane;  // for frames added with checks

  void Add(const FrameSeries& series, std::size_t index) {
    HeaderBlock* header = Frames == 0 ? &Header : nullptr;
    if (Frames < SafeFrames) {
      series.AddTo(index, Sum.data(), header);
    } else {
      if (!Plane) Plane = std::make_unique<CountPlane>();
      series.Read(index, *Plane, header);
      AddSaturating(Plane->Data(), Sum.data());
    }
    if (Frames == 0) FirstIndex = index;
    ++Frames;
  }
};

}  // namespace

Accumulation AccumulateFrames(const FrameSeries& series, FrameRange range,
                              const SeriesRunControl& control) {
  range = range.Within(series.Size());
  std::vector<PartialSum> partials(PassThreads(control, range.Count()));
  Accumulation result;
  ForEachFrame(range.First - 1, range.Last - 1, partials.size(), control, result.Skipped,
               [&](std::size_t worker, std::size_t index) { partials[worker].Add(series, index); });

  // The first thread's sum becomes the result; the others are added to it.
  const auto first =
      std::min_element(partials.begin(), partials.end(),
                       [](const auto& a, const auto& b) { return a.FirstIndex < b.FirstIndex; });
  for (const PartialSum& partial : partials) result.FramesAdded += partial.Frames;
  if (result.FramesAdded == 0) throw SeriesError(SeriesErrorCode::NoGoodFrame);
  result.Header = first->Header;
  result.Sum = std::move(partials.front().Sum);
  for (std::size_t w = 1; w < partials.size(); ++w) {
    const std::uint32_t* other = partials[w].Sum.data();
    for (int i = 0; i < PlaneSize; ++i) {
      const std::uint64_t total = std::uint64_t{result.Sum[i]} + other[i];
      result.Sum[i] = static_cast<std::uint32_t>(std::min<std::uint64_t>(total, MaxSum));
    }
  }
  if (result.FramesAdded > SafeFrames)
    result.SaturatedPixels = std::count(result.Sum.begin(), result.Sum.end(), MaxSum);
  return result;
}

std::int64_t SumToCounts(const std::vector<std::uint32_t>& sum, CountPlane& plane) {
  std::uint16_t* counts = plane.MutableData();
  std::int64_t held = 0;
  for (int i = 0; i < PlaneSize; ++i) {
    held += sum[i] > 65535;
    counts[i] = static_cast<std::uint16_t>(std::min<std::uint32_t>(sum[i], 65535));
  }
  return held;
}

}  // namespace tkv
