#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

#include "core/FrameSeries.h"
#include "core/SeriesError.h"

namespace tkv {

// How a pass over the frames of a series runs: whether a bad frame is left
// out (and listed) or stops the work, whom to tell of progress, a flag
// another thread sets to stop it, and how many threads read the frames.
struct SeriesRunControl {
  bool SkipBadFrames = false;
  // Called with the frames done and the frames of the pass, on the thread
  // that started the pass: after each frame that thread reads, and once
  // every frame is done.
  std::function<void(std::size_t done, std::size_t total)> Progress;
  // When set, the pass stops after the frames in hand and throws SeriesError
  // Stopped.
  const std::atomic<bool>* Stop = nullptr;
  // Threads that read frames, the calling one included; 0: one per core.
  std::size_t Threads = 0;
};

// The threads a pass over `frames` frames uses: the control's number (one
// per core for 0), and no more than one for every 32 frames, so that short
// passes start no thread.
std::size_t PassThreads(const SeriesRunControl& control, std::size_t frames);

// Runs use(worker, index) for every frame index first..last (from 0), on
// `workers` threads: the calling thread is worker 0, the others are started
// for the pass. Frames are handed out in order, a few at a time, so each
// worker sees its frames in increasing order and the workers stay busy
// alike. `use` throws SeriesError for a bad frame. A bad frame that may be
// skipped, when the control skips them, goes to `skipped` (in frame order);
// any other error stops the pass once the frames before it are done, and the
// error of the lowest frame is thrown, as a pass on one thread would. A stop
// throws Stopped.
void ForEachFrame(std::size_t first, std::size_t last, std::size_t workers,
                  const SeriesRunControl& control, std::vector<SeriesError>& skipped,
                  const std::function<void(std::size_t worker, std::size_t index)>& use);

}  // namespace tkv
