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
template <typename Work>
auto WithoutGil(Work&& work) {
  using Result = decltype(work());
  std::exception_ptr error;
  std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> result;
  PyThreadState* const state = PyEval_SaveThread();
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
  try {
    PyEval_RestoreThread(state);
  } catch (abi::__forced_unwind&) {
    WaitForProcessExit();
  }
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<Result>) return std::move(*result);
}

}  // namespace tkv::python
