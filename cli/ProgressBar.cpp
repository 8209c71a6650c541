/*
 * Keeps one terminal line up to date with work reported from several threads. The reporting
 * methods update their counters under the mutex and call Draw, which limits how often it paints.
 * drawn_ records whether a bar is on the screen, so that Erase and Print touch the line only when
 * there is one.
 */
#include "cli/ProgressBar.h"

#include <unistd.h>

namespace tkv::tool {

namespace {

constexpr int BarWidth = 30;
constexpr auto RedrawInterval = std::chrono::milliseconds(100);

std::string Bar(std::int64_t done, std::int64_t total) {
  // Rounds down, so the last cell fills only at the end: 7 of 20 gives 210 / 20 = 10 cells. A
  // total of 0 gives a full bar. `done` must stay within 0..total, or one of the two lengths would
  // be negative.
  const auto filled = total > 0 ? static_cast<int>(done * BarWidth / total) : BarWidth;
  return "[" + std::string(filled, '#') + std::string(BarWidth - filled, '.') + "] ";
}

}  // namespace

ProgressBar::ProgressBar(std::ostream& terminal, bool shown, std::int64_t pairs, std::string unit)
    : terminal_(terminal), shown_(shown), pairs_(pairs), unit_(std::move(unit)) {}

ProgressBar::~ProgressBar() {
  std::lock_guard lock(mutex_);
  Erase();
}

bool ProgressBar::StandardErrorIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

void ProgressBar::PairDone() {
  std::lock_guard lock(mutex_);
  ++pairsDone_;
  // The last item is drawn whatever the interval, so the bar does not stop short of full.
  Draw(pairsDone_ == pairs_);
}

void ProgressBar::SetDone(std::int64_t done) {
  if (!shown_) return;
  std::lock_guard lock(mutex_);
  pairsDone_ = done;
  Draw(pairsDone_ == pairs_);
}

void ProgressBar::Scan(std::int32_t done, std::int32_t total) {
  if (!shown_) return;
  std::lock_guard lock(mutex_);
  scansDone_ = done;
  scansTotal_ = total;
  Draw(false);
}

void ProgressBar::Print(std::ostream& stream, const std::string& line) {
  std::lock_guard lock(mutex_);
  const bool redraw = drawn_;
  Erase();
  stream << line << '\n';
  // Flushed before the bar returns, so that the line reaches a shared terminal first.
  stream.flush();
  if (redraw) Draw(true);
}

void ProgressBar::Draw(bool force) {
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  // The interval holds back only a bar that is on the screen; a first or erased one is drawn at
  // once.
  if (!force && drawn_ && now - lastDraw_ < RedrawInterval) return;
  lastDraw_ = now;
  std::string text;
  if (pairs_ == 1 && scansTotal_ > 0)
    text = Bar(scansDone_, scansTotal_) + "scan " + std::to_string(scansDone_) + "/" +
           std::to_string(scansTotal_);
  else
    text = Bar(pairsDone_, pairs_) + std::to_string(pairsDone_) + "/" + std::to_string(pairs_) +
           " " + unit_;
  // Returns to the line's start and clears it, as the old text may be longer than the new.
  terminal_ << "\r\033[K" << text << std::flush;
  drawn_ = true;
}

void ProgressBar::Erase() {
  if (!drawn_) return;
  terminal_ << "\r\033[K" << std::flush;
  drawn_ = false;
}

}  // namespace tkv::tool
