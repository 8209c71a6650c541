#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tkv::ui {

// Long work on a thread of its own, one piece at a time, so that the window
// stays responsive: measuring a file of 100,000 regions or a polygon of a
// million vertices on three images takes a second. Starting new work stops the
// piece running (core's work check, core/WorkInterruption.h, throws in it)
// and drops its result; the result of the latest is handed over on the GUI
// thread. The work must not touch what the GUI thread changes: it is given
// copies.
class BackgroundWork : public QObject {
 public:
  // Runs on the work's thread; gives what to do with its result on the GUI
  // thread.
  using Work = std::function<std::function<void()>()>;

  explicit BackgroundWork(QObject* parent = nullptr) : QObject(parent) {}
  ~BackgroundWork() override;
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  // Stops any work running, dropping its result, and starts `work`.
  void Start(Work work);
  // Stops any work running and drops its result.
  void Stop();
  // Waits for the work running to end and hands its result over now.
  void Finish();

  // Whether work was started whose result has not been handed over yet.
  bool Pending() const { return pending_; }

 private:
  // Hands the result of work `number` over, unless newer work was started.
  void Deliver(std::uint64_t number);
  void Join();

  std::thread thread_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::uint64_t started_ = 0;  // the number of the latest work
  bool pending_ = false;
  std::mutex resultLock_;
  std::uint64_t resultNumber_ = 0;  // whose result `result_` is
  std::function<void()> result_;
};

}  // namespace tkv::ui
