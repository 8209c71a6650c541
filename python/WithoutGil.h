#pragma once

#include <cxxabi.h>
#include <pybind11/pybind11.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace tkv::python {

// Runs `work` (native code that touches no Python object) with the GIL
// released, and gives its result or passes on its exception.
//
// The GIL is taken back in the normal flow of this function, never in a
// destructor as py::gil_scoped_release does: a daemon thread that takes the
// GIL while the interpreter shuts down is ended by an unwinding of its stack,
// which aborts the whole process if it has to leave a destructor (all of them
// are noexcept), so that exiting while a daemon thread reads or saves would
// crash instead of exiting.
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
    // The thread took the GIL back (for a callback) while the interpreter
    // ends, and is being ended: let it go; the GIL is not its to restore.
    throw;
  } catch (...) {
    error = std::current_exception();
  }
  // Outside any handler too: the unwinding must not meet a catch (...).
  PyEval_RestoreThread(state);
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<Result>) return std::move(*result);
}

}  // namespace tkv::python
