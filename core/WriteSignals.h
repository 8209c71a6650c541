#pragma once

#include <csignal>

namespace tkv {

// Keeps SIGPIPE and SIGXFSZ from ending the program while this thread saves:
// a pipe whose reader went away then fails with EPIPE and a file-size limit
// with EFBIG, which become errors. The save is the one place that knows it
// may meet either, so it handles them for every program and library user.
// Signals the save raised are consumed before the old mask returns.
class QuietWriteSignals {
 public:
  QuietWriteSignals();
  ~QuietWriteSignals();
  QuietWriteSignals(const QuietWriteSignals&) = delete;
  QuietWriteSignals& operator=(const QuietWriteSignals&) = delete;

 private:
  sigset_t saved_, pendingBefore_;
};

}  // namespace tkv
