#pragma once

#include <QObject>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>

#include "arith/SeriesRun.h"

class QThread;

namespace tkv::ui {

// Work on a series that runs on a thread of its own, so that the window
// stays responsive however many frames are read. Progress and the end come
// back on the thread of the window; Stop() asks the work to end after the
// frame in progress. One piece of work at a time.
class SeriesTask : public QObject {
 public:
  // The work: reads the frames, passing the control on to the pass it runs.
  using Work = std::function<void(const SeriesRunControl& control)>;
  // Frames done out of all; at most about thirty times a second, and after
  // the last frame.
  using Progress = std::function<void(std::size_t done, std::size_t total)>;
  // The end: no error when the work ran through, else what it threw
  // (SeriesError Stopped after Stop()).
  using Done = std::function<void(std::exception_ptr error)>;

  explicit SeriesTask(QObject* parent);
  // Stops work still running and waits for it.
  ~SeriesTask() override;

  bool Running() const { return thread_ != nullptr; }

  // Starts `work` unless work is running (then false). `skipBadFrames` goes
  // to the work's control.
  bool Start(Work work, bool skipBadFrames, Progress progress, Done done);

  void Stop() { stop_ = true; }

  // Waits for the work to end and delivers its end now (for closing).
  void Wait();

 private:
  void Finish();

  QThread* thread_ = nullptr;
  std::atomic<bool> stop_ = false;
  std::atomic<std::int64_t> lastReport_ = 0;
  std::exception_ptr error_;
  Done done_;
};

}  // namespace tkv::ui
