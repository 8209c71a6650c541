/*
 * Runs one piece of work at a time on a fresh QThread and hands progress and the end back through
 * the event queue. Start() resets the stop flag and the error before the thread exists; the worker
 * leaves what it caught in error_, which Finish() reads once the thread has ended.
 */
#include "ui/SeriesTask.h"

#include <QThread>
#include <chrono>

namespace tkv::ui {

namespace {

constexpr std::int64_t ReportIntervalMs = 33;

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

SeriesTask::SeriesTask(QObject* parent) : QObject(parent) {}

// The end is not delivered here: done_ is dropped uncalled.
SeriesTask::~SeriesTask() {
  if (!thread_) return;
  stop_ = true;
  thread_->wait();
  delete thread_;
}

bool SeriesTask::Start(Work work, bool skipBadFrames, Progress progress, Done done) {
  if (thread_) return false;
  stop_ = false;
  lastReport_ = 0;
  error_ = nullptr;
  done_ = std::move(done);
  thread_ = QThread::create(
      [this, work = std::move(work), skipBadFrames, progress = std::move(progress)] {
        SeriesRunControl control;
        control.SkipBadFrames = skipBadFrames;
        control.Stop = &stop_;
        control.Progress = [this, progress](std::size_t done, std::size_t total) {
          const std::int64_t now = NowMs();
          // After a report at 0 ms, one at 20 ms is dropped and one at 40 ms passes.
          if (done != total && now - lastReport_ < ReportIntervalMs) return;
          lastReport_ = now;
          QMetaObject::invokeMethod(
              this, [progress, done, total] { progress(done, total); }, Qt::QueuedConnection);
        };
        try {
          work(control);
        } catch (...) {
          error_ = std::current_exception();
        }
      });
  connect(thread_, &QThread::finished, this, &SeriesTask::Finish, Qt::QueuedConnection);
  thread_->start();
  return true;
}

void SeriesTask::Wait() {
  if (!thread_) return;
  thread_->wait();
  Finish();
}

void SeriesTask::Finish() {
  // After Wait() the queued finished signal still arrives, finding no thread or a newer one.
  if (!thread_ || !thread_->isFinished()) return;
  delete thread_;
  // Cleared before the callback, which may then start new work.
  thread_ = nullptr;
  // Progress posted before the end runs before it: the queue keeps order.
  if (Done done = std::move(done_)) done(error_);
}

}  // namespace tkv::ui
