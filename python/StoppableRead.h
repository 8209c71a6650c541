#pragma once

#include <pybind11/pybind11.h>

#include <utility>

#include "core/FileDescriptor.h"
#include "python/WithoutGil.h"

namespace tkv::python {

// Runs Python's signal handlers when a signal interrupted a wait for a slow
// pipe; the exception one raises (KeyboardInterrupt) ends the read.
inline void RaisePendingSignals() {
  WithGil([] {
    if (PyErr_CheckSignals() != 0) throw pybind11::error_already_set();
    return 0;
  });
}

// Runs `read`, a read of a file that may wait for a pipe's writer for as
// long as it takes (ReadUpTo), as WithoutGil runs work, except that Ctrl-C
// ends such a wait with KeyboardInterrupt.
template <typename Read>
auto WithoutGilStoppable(Read&& read) {
  const WaitInterruptCheck check(&RaisePendingSignals);
  return WithoutGil(std::forward<Read>(read));
}

}  // namespace tkv::python
