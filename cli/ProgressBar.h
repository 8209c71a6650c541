#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>

namespace tkv::tool {

// A one-line progress bar on standard error: pairs done out of all, and for a
// single difference its scans out of the scans it will make. It draws only
// when standard error is a terminal, at most ten times a second, so a script
// that captures standard error sees nothing of it. Safe to call from several
// threads; lines printed through Print() never tear the bar.
class ProgressBar {
 public:
  // `pairs` items to do, named `unit` in the bar ("pairs", "frames").
  ProgressBar(std::ostream& terminal, bool shown, std::int64_t pairs, std::string unit = "pairs");
  ~ProgressBar();  // erases the bar

  void PairDone();
  void Scan(std::int32_t done, std::int32_t total);
  // Sets the items done (for work that counts them itself).
  void SetDone(std::int64_t done);

  // Writes `line` and a newline to `stream` (standard output or error), with
  // the bar taken away and drawn again after it.
  void Print(std::ostream& stream, const std::string& line);

  // Whether standard error (file descriptor 2) is a terminal.
  static bool StandardErrorIsTerminal();

 private:
  void Draw(bool force);  // with mutex_ held
  void Erase();           // with mutex_ held

  std::mutex mutex_;
  std::ostream& terminal_;
  const bool shown_;
  const std::int64_t pairs_;
  const std::string unit_;
  std::int64_t pairsDone_ = 0;
  std::int32_t scansDone_ = 0, scansTotal_ = 0;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace tkv::tool
