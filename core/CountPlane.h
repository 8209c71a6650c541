#pragma once

#include <cstdint>
#include <vector>

namespace tkv {

inline constexpr int PlaneWidth = 640;
inline constexpr int PlaneHeight = 480;
inline constexpr int PlaneSize = PlaneWidth * PlaneHeight;

// A 640 x 480 grid of unsigned 16-bit photon counts, addressed [x, y] with
// x = 1..640 and y = 1..480. In memory the counts run row by row from the top,
// so the count [x, y] sits at index (y - 1) * 640 + (x - 1) of Data().
//
// Every mutable access bumps Revision(), so that a long-running computation can
// tell between two of its steps whether someone else changed the plane.
class CountPlane {
 public:
  CountPlane() : counts_(PlaneSize, 0) {}
  CountPlane(const CountPlane&) = default;
  CountPlane(CountPlane&&) noexcept = default;  // takes the counts without copying them
  // An assignment changes the counts, so it counts as a change: a computation
  // watching this plane must not take the copied revision for its own.
  CountPlane& operator=(const CountPlane& other) {
    counts_ = other.counts_;
    ++revision_;
    return *this;
  }

  static constexpr int IndexOf(int x, int y) { return (y - 1) * PlaneWidth + (x - 1); }

  std::uint16_t At(int x, int y) const { return counts_[IndexOf(x, y)]; }
  void Set(int x, int y, std::uint16_t count) {
    ++revision_;
    counts_[IndexOf(x, y)] = count;
  }

  const std::uint16_t* Data() const { return counts_.data(); }
  std::uint16_t* MutableData() {
    ++revision_;
    return counts_.data();
  }

  std::uint64_t Revision() const { return revision_; }

  friend bool operator==(const CountPlane& a, const CountPlane& b) {
    return a.counts_ == b.counts_;
  }

 private:
  std::vector<std::uint16_t> counts_;
  std::uint64_t revision_ = 0;
};

// Sets every count of the plane to 0.
void ClearPlane(CountPlane& plane);

// Copies every count of `from` into `to`.
void CopyPlane(const CountPlane& from, CountPlane& to);

}  // namespace tkv
