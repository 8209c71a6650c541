#include "python/Subtraction.h"

#include <pybind11/numpy.h>

#include <chrono>
#include <memory>
#include <utility>

#include "arith/PhotonSubtraction.h"
#include "python/PlaneArrays.h"
#include "python/ResultObjects.h"
#include "python/SearchDistance.h"

namespace tkv::python {

namespace {

namespace py = pybind11;
using namespace pybind11::literals;

// The engine of a thread's last distance and its planes, kept for the next
// call: building the offset table and first touching some megabytes of fresh
// memory can cost more than a whole run on sparse images. A call made from a
// progress callback while the thread's engine runs gets an engine of its own.
struct ThreadEngine {
  explicit ThreadEngine(std::int32_t distance) : distance(distance), engine(distance) {}
  std::int32_t distance;
  PhotonSubtraction engine;
  CountPlane image1, image2, work;
  bool busy = false;
};

class EngineLease {
 public:
  explicit EngineLease(std::int32_t distance) {
    thread_local std::unique_ptr<ThreadEngine> kept;
    if (kept && kept->busy) {
      own_ = std::make_unique<ThreadEngine>(distance);
      engine_ = own_.get();
      return;
    }
    if (!kept || kept->distance != distance) {
      kept.reset();  // the old one's memory goes before the new one's comes
      kept = std::make_unique<ThreadEngine>(distance);
    }
    engine_ = kept.get();
    engine_->busy = true;
  }
  EngineLease(const EngineLease&) = delete;
  EngineLease& operator=(const EngineLease&) = delete;
  ~EngineLease() { engine_->busy = false; }
  ThreadEngine* operator->() const { return engine_; }

 private:
  std::unique_ptr<ThreadEngine> own_;
  ThreadEngine* engine_;
};

// Progress is reported after the first scan and then at most every 50 ms, so
// that a run of thousands of short scans does not spend its time in Python.
constexpr auto ProgressInterval = std::chrono::milliseconds(50);

Subtraction Subtract(py::handle counts1, py::handle counts2, std::int64_t distance,
                     py::object progress) {
  const std::int32_t searchDistance = CheckedSearchDistance(distance);
  if (!progress.is_none() && !PyCallable_Check(progress.ptr()))
    throw py::type_error("progress: expected a callable or None");
  EngineLease run(searchDistance);
  CopyArrayToPlane(counts1, "counts1", run->image1);
  CopyArrayToPlane(counts2, "counts2", run->image2);

  auto result = std::make_unique<CountPlane>();
  Subtraction outcome;
  bool progressFailed = false;
  {
    py::gil_scoped_release unlocked;
    // Only progress needs the number of scans a full run makes.
    const int scansTotal = progress.is_none() ? 0 : ScansOfRun(run->image2);
    PhotonSubtraction& engine = run->engine;
    CountPlane& work = run->work;
    engine.Start(run->image1, run->image2, *result, work);

    bool reported = false;
    std::chrono::steady_clock::time_point lastReport;
    while (!engine.Scan(*result, work)) {
      if (progress.is_none()) continue;
      const auto now = std::chrono::steady_clock::now();
      if (reported && now - lastReport < ProgressInterval) continue;
      reported = true;
      lastReport = now;
      py::gil_scoped_acquire locked;
      try {
        const py::object answer = progress(engine.ScanCount(), scansTotal);
        if (answer.ptr() == Py_False) break;
      } catch (py::error_already_set& error) {
        // Raised again below, once the run has been wound up and the GIL is
        // held for the rest of the call.
        error.restore();
        progressFailed = true;
        break;
      }
    }
    outcome.scans = engine.ScanCount();
    outcome.unsubtracted = engine.UnsubtractedCount();
  }
  if (progressFailed) throw py::error_already_set();
  outcome.counts = ArrayOwningPlane(std::move(result));
  return outcome;
}

}  // namespace

void DefineSubtraction(py::module_& module) {
  module.def("subtract", &Subtract, "counts1"_a, "counts2"_a, "distance"_a = 10,
             "progress"_a = py::none(),
             R"(Photon subtraction: each photon of counts2 removes the nearest photon of counts1.

Both arrays are uint16 of shape (480, 640) (ValueError otherwise); neither is
changed. Each photon of counts2 takes the first photon of counts1 found in the
search order around its pixel within `distance` (0..200, ValueError
otherwise); one that finds none is counted in `unsubtracted`. The work runs in
scans, each taking one photon from every pixel of counts2 that still has one,
pixels row by row. At distance 0 the result is counts1 - counts2 cut off at 0.
The result equals `tkvtool diff` on the same images.

The GIL is released while the engine runs, so several threads can subtract at
once. `progress`, if given, is called as progress(scans_done, scans_total),
scans_total being the largest count of counts2 plus 1, after the first scan and
then at most every 50 ms. Returning False stops the run after the current scan:
the result then holds the partial image and `scans` says how many ran. An
exception raised by progress stops the run and propagates.)");
}

}  // namespace tkv::python
