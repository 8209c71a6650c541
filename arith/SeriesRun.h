#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

#include "core/FrameSeries.h"
#include "core/SeriesError.h"

namespace tkv {

// How a pass over the frames of a series runs: whether a bad frame is left
// out (and listed) or stops the work, whom to tell of progress, and a flag
// another thread sets to stop it.
struct SeriesRunControl {
  bool SkipBadFrames = false;
  // Called after every frame with the frames done and the frames of the
  // pass, on the thread of the pass.
  std::function<void(std::size_t done, std::size_t total)> Progress;
  // When set, the pass stops before its next frame and throws SeriesError
  // Stopped.
  const std::atomic<bool>* Stop = nullptr;
};

// Runs `use(index)` for the frame indices first..last (from 0) in order: a
// stop throws Stopped, a SeriesError of a bad frame is thrown on or, when
// bad frames are skipped and the error allows it, added to `skipped`.
// `use` gives whether the frame was used.
template <typename Use>
void ForEachFrame(std::size_t first, std::size_t last, const SeriesRunControl& control,
                  std::vector<SeriesError>& skipped, Use&& use) {
  const std::size_t total = last - first + 1;
  for (std::size_t index = first; index <= last; ++index) {
    if (control.Stop && control.Stop->load(std::memory_order_relaxed))
      throw SeriesError(SeriesErrorCode::Stopped);
    try {
      use(index);
    } catch (const SeriesError& e) {
      if (!control.SkipBadFrames || !e.Skippable()) throw;
      skipped.push_back(e);
    }
    if (control.Progress) control.Progress(index - first + 1, total);
  }
}

}  // namespace tkv
