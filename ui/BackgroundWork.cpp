#include "ui/BackgroundWork.h"

#include <QMetaObject>
#include <utility>

#include "core/WorkInterruption.h"

namespace tkv::ui {

BackgroundWork::~BackgroundWork() {
  Stop();
}

void BackgroundWork::Join() {
  if (thread_.joinable()) thread_.join();
}

void BackgroundWork::Stop() {
  if (stop_) stop_->store(true);
  Join();
  ++started_;  // whatever the stopped work left is not handed over
  pending_ = false;
}

void BackgroundWork::Start(Work work) {
  Stop();
  const std::uint64_t number = ++started_;
  pending_ = true;
  stop_ = std::make_shared<std::atomic<bool>>(false);
  thread_ = std::thread([this, number, stop = stop_, work = std::move(work)] {
    const std::function<void()> check = [&stop] {
      if (stop->load()) throw WorkInterrupted();
    };
    std::function<void()> result;
    try {
      const WorkCheckScope scope(check);
      result = work();
    } catch (const WorkInterrupted&) {
      return;  // stopped: newer work or none wants it
    } catch (...) {
      result = [] {};  // nothing to show, but the work is over
    }
    {
      const std::lock_guard<std::mutex> lock(resultLock_);
      resultNumber_ = number;
      result_ = std::move(result);
    }
    // Dropped by Qt when this object is gone first (Stop joins before that).
    QMetaObject::invokeMethod(
        this, [this, number] { Deliver(number); }, Qt::QueuedConnection);
  });
}

void BackgroundWork::Finish() {
  Join();
  Deliver(started_);
}

void BackgroundWork::Deliver(std::uint64_t number) {
  std::function<void()> result;
  {
    const std::lock_guard<std::mutex> lock(resultLock_);
    if (number != started_ || resultNumber_ != number || !result_) return;
    result = std::exchange(result_, nullptr);
  }
  pending_ = false;
  result();
}

}  // namespace tkv::ui
