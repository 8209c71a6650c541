#pragma once

#include <cxxabi.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <exception>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace tkv::python {

// Where a thread that Python ends while the interpreter shuts down waits
// for the process to exit: see WithoutGil.
[[noreturn]] inline void WaitForProcessExit() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// Runs `work` (native code that touches no Python object) with the GIL
// released, and gives its result or passes on its exception. `work` may take
// the GIL for a moment itself (a progress callback, say).
//
// A daemon thread that takes the GIL while the interpreter shuts down is
// ended by Python with a forced unwinding of its stack. Letting it unwind
// would run the destructors of the call's Python arguments without the GIL,
// at the moment the main thread frees the modules that hold them (a rare
// crash at exit), and would abort the process where it has to leave a
// noexcept destructor. So the thread is stopped where it stands instead: it
// holds no lock and nothing it holds is freed, and the process's exit ends it.
namespace detail {
// The thread state WithoutGil saved on this thread, for WithGil.
inline thread_local PyThreadState* releasedState = nullptr;
}  // namespace detail

template <typename Work>
auto WithoutGil(Work&& work) {
  using Result = decltype(work());
  std::exception_ptr error;
  std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> result;
  PyThreadState* const state = PyEval_SaveThread();
  PyThreadState* const outer = std::exchange(detail::releasedState, state);
  try {
    if constexpr (std::is_void_v<Result>) {
      work();
      result = true;
    } else {
      result.emplace(work());
    }
  } catch (abi::__forced_unwind&) {
    WaitForProcessExit();
  } catch (...) {
    error = std::current_exception();
  }
  detail::releasedState = outer;
  try {
    PyEval_RestoreThread(state);
  } catch (abi::__forced_unwind&) {
    WaitForProcessExit();
  }
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<Result>) return std::move(*result);
}

// Inside the work of WithoutGil: runs `call` (which may use Python) with the
// GIL taken back for the moment, and lets it go again. Takes the thread state
// WithoutGil saved rather than asking Python for one: once the interpreter
// has begun to end, the thread waits for the process to exit instead of
// touching it again (Python's own bookkeeping of thread states may already
// be gone by then).
template <typename Call>
auto WithGil(Call&& call) {
  if (_Py_IsFinalizing()) WaitForProcessExit();
  try {
    PyEval_RestoreThread(detail::releasedState);
  } catch (abi::__forced_unwind&) {
    WaitForProcessExit();
  }
  using Result = decltype(call());
  static_assert(!std::is_void_v<Result>, "WithGil gives the call's result");
  std::optional<Result> result;
  try {
    result.emplace(call());
  } catch (abi::__forced_unwind&) {
    WaitForProcessExit();  // Python code in the call took the GIL back as the interpreter ended
  } catch (...) {
    PyEval_SaveThread();
    throw;
  }
  PyEval_SaveThread();
  return std::move(*result);
}

}  // namespace tkv::python
