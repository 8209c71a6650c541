#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <functional>

#include "core/WorkInterruption.h"
#include "python/WithoutGil.h"

namespace tkv::python {

// Whether this thread is Python's main thread, the only one Python runs
// signal handlers (KeyboardInterrupt for Ctrl-C) in.
bool InMainThread();

// How often long native work looks for a signal: often enough that Ctrl-C
// answers within a fraction of a second, rarely enough that taking the GIL
// costs nothing to speak of.
inline constexpr auto SignalInterval = std::chrono::milliseconds(25);

// Runs `work` (native code that touches no Python object) as WithoutGil does,
// and lets Ctrl-C stop it: core's long pixel work looks at the thread's work
// check (core/WorkInterruption.h), which in Python's main thread takes the
// GIL back every SignalInterval to run the signal handlers. A handler that
// raises (KeyboardInterrupt) stops the work, and the error propagates.
template <typename Work>
auto WithoutGilInterruptible(Work&& work) {
  using Clock = std::chrono::steady_clock;
  const bool watchSignals = InMainThread();
  bool interrupted = false;  // a Python error is set
  Clock::time_point lastLook = Clock::now();
  const std::function<void()> check = [&] {
    if (!watchSignals) return;
    const Clock::time_point now = Clock::now();
    if (now - lastLook < SignalInterval) return;
    lastLook = now;
    if (WithGil([] { return PyErr_CheckSignals() != 0; })) {
      interrupted = true;
      throw WorkInterrupted();
    }
  };
  try {
    return WithoutGil([&] {
      const WorkCheckScope scope(check);
      return work();
    });
  } catch (const WorkInterrupted&) {
    if (interrupted) throw pybind11::error_already_set();
    throw;
  }
}

}  // namespace tkv::python
