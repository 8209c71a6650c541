/*
 * Runs a callback over an inclusive range of frame indices on several threads. Workers draw blocks
 * of frames from a shared atomic counter until the range ends, the control's Stop flag is set or a
 * frame fails. After all threads are joined, the calling thread throws the stop or the failure, or
 * else hands back the skipped errors in frame order.
 */
#include "arith/SeriesRun.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

namespace tkv {

namespace {

// Frames handed to a worker at a time: enough that handing them out costs
// nothing, few enough that the workers end together.
constexpr std::size_t Block = 4;
constexpr std::size_t FramesPerThread = 32;
constexpr std::size_t None = std::numeric_limits<std::size_t>::max();

// What the workers of one pass share.
struct PassState {
  std::atomic<std::size_t> next;           // the first frame not handed out yet
  std::atomic<std::size_t> done = 0;       // frames finished by any worker
  std::atomic<std::size_t> failed = None;  // the lowest frame whose error stops the pass
  std::mutex mutex;
  std::vector<std::pair<std::size_t, SeriesError>> skipped;
  std::size_t failedAt = None;
  std::exception_ptr failure;

  // Keeps the error of the lowest frame, whichever worker reports first; `failed` repeats that
  // index so that workers can poll it without the mutex.
  void Fail(std::size_t index, std::exception_ptr error) {
    const std::lock_guard lock(mutex);
    if (index < failedAt) {
      failedAt = index;
      failure = std::move(error);
    }
    std::size_t seen = failed.load();
    while (index < seen && !failed.compare_exchange_weak(seen, index)) {
    }
  }
};

bool Stopped(const SeriesRunControl& control) {
  return control.Stop && control.Stop->load(std::memory_order_relaxed);
}

void Work(std::size_t worker, std::size_t last, const SeriesRunControl& control, PassState& state,
          const std::function<void(std::size_t, std::size_t)>& use,
          const std::function<void()>& afterFrame) {
  for (;;) {
    if (Stopped(control) || state.failed.load() != None) return;
    const std::size_t start = state.next.fetch_add(Block);
    if (start > last) return;
    const std::size_t end = std::min(last, start + Block - 1);
    for (std::size_t index = start; index <= end; ++index) {
      // Frames below the failed one are still tried. Blocks go out in ascending order, so all of
      // them are already in some worker's hands, and the error kept is that of the lowest failing
      // frame whatever the timing: if 5 fails while another worker is at 2, that one still
      // finishes 2 and 3.
      if (Stopped(control) || index > state.failed.load()) return;
      try {
        use(worker, index);
      } catch (const SeriesError& e) {
        if (control.SkipBadFrames && e.Skippable()) {
          const std::lock_guard lock(state.mutex);
          state.skipped.emplace_back(index, e);
        } else {
          state.Fail(index, std::current_exception());
          return;
        }
      } catch (...) {
        state.Fail(index, std::current_exception());
        return;
      }
      // Skipped frames count as done too, so progress can reach the total.
      ++state.done;
      if (afterFrame) afterFrame();
    }
  }
}

}  // namespace

std::size_t PassThreads(const SeriesRunControl& control, std::size_t frames) {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t asked = control.Threads == 0 ? cores : control.Threads;
  // 100 frames allow at most 3 threads; fewer than 64 run on one.
  return std::max<std::size_t>(1, std::min(asked, frames / FramesPerThread));
}

void ForEachFrame(std::size_t first, std::size_t last, std::size_t workers,
                  const SeriesRunControl& control, std::vector<SeriesError>& skipped,
                  const std::function<void(std::size_t, std::size_t)>& use) {
  const std::size_t total = last - first + 1;
  PassState state;
  state.next = first;
  std::vector<std::thread> others;
  for (std::size_t w = 1; w < workers; ++w)
    others.emplace_back([&, w] { Work(w, last, control, state, use, {}); });
  const auto report = [&] {
    if (control.Progress) control.Progress(state.done.load(), total);
  };
  // The caller is worker 0 and the only one given `report`, so Progress is always called on the
  // caller's thread.
  Work(0, last, control, state, use, report);
  for (std::thread& thread : others) thread.join();

  // A stop wins over a failure, and either leaves `skipped` untouched.
  if (Stopped(control)) throw SeriesError(SeriesErrorCode::Stopped);
  if (state.failure) std::rethrow_exception(state.failure);
  std::sort(state.skipped.begin(), state.skipped.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [index, error] : state.skipped) skipped.push_back(std::move(error));
  // Other workers may finish frames after worker 0's last report; alone, it has already reported
  // the total.
  if (control.Progress && !others.empty()) control.Progress(total, total);
}

}  // namespace tkv
