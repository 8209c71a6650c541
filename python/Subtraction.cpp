#include "python/Subtraction.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "arith/PhotonSubtraction.h"
#include "arith/SubtractionRun.h"
#include "core/SearchDistance.h"
#include "python/Interruption.h"
#include "python/PlaneArrays.h"
#include "python/ResultObjects.h"
#include "python/SearchDistanceBinding.h"
#include "python/WithoutGil.h"

namespace tkv::python {

namespace {

namespace py = pybind11;
using namespace pybind11::literals;

// An engine and the planes a call copies its arrays into.
struct Workbench {
  explicit Workbench(std::int32_t distance) : engine(distance) {}
  PhotonSubtraction engine;
  CountPlane image1, image2, work;
};

// Workbenches kept between calls, for any thread: first touching some
// megabytes of fresh memory can cost more than a whole run on sparse images,
// and a thread of its own (a pool's, say) would pay it for every first call.
// A call takes an idle one, of its distance if there is one, and gives it
// back; a call made from a progress callback while another runs takes
// another. At most one per core is kept idle.
class WorkbenchPool {
 public:
  std::unique_ptr<Workbench> Take(std::int32_t distance) {
    std::unique_ptr<Workbench> bench;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (idle_.empty()) return std::make_unique<Workbench>(distance);
      auto match = std::find_if(idle_.rbegin(), idle_.rend(), [distance](const auto& kept) {
        return kept->engine.SearchDistance() == distance;
      });
      auto taken = match != idle_.rend() ? std::prev(match.base()) : std::prev(idle_.end());
      bench = std::move(*taken);
      idle_.erase(taken);
    }
    if (bench->engine.SearchDistance() != distance) bench->engine = PhotonSubtraction(distance);
    return bench;
  }

  void Give(std::unique_ptr<Workbench> bench) {
    std::unique_ptr<Workbench> dropped;  // freed after the lock is let go
    const std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(std::move(bench));
    if (idle_.size() > std::max(2u, std::thread::hardware_concurrency())) {
      dropped = std::move(idle_.front());
      idle_.erase(idle_.begin());
    }
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<Workbench>> idle_;  // the last given last
};

WorkbenchPool& Workbenches() {
  // Never destroyed: a thread may still subtract while the interpreter ends.
  static WorkbenchPool* pool = new WorkbenchPool;
  return *pool;
}

class WorkbenchLease {
 public:
  explicit WorkbenchLease(std::int32_t distance) : bench_(Workbenches().Take(distance)) {}
  WorkbenchLease(const WorkbenchLease&) = delete;
  WorkbenchLease& operator=(const WorkbenchLease&) = delete;
  ~WorkbenchLease() { Workbenches().Give(std::move(bench_)); }
  Workbench* operator->() const { return bench_.get(); }

 private:
  std::unique_ptr<Workbench> bench_;
};

// Progress is reported after the first and the last scan and otherwise at
// most every 50 ms, so that a run of thousands of short scans does not spend
// its time in Python. Signals (Ctrl-C) are looked at every 25 ms between
// scans when the progress callback does not run.
using Clock = std::chrono::steady_clock;
constexpr auto ProgressInterval = std::chrono::milliseconds(50);

// Whether a progress callback's answer stops the run: False, numpy's False_,
// or any other boolean that is false. None, 0 and "" do not.
bool StopsRun(py::handle answer) {
  if (answer.ptr() == Py_False) return true;
  if (answer.ptr() == Py_True || answer.is_none()) return false;
  // Kept for the life of the process, like numpy itself.
  static const py::handle numpyBool =
      py::object(py::module_::import("numpy").attr("bool_")).release();
  const int isBool = PyObject_IsInstance(answer.ptr(), numpyBool.ptr());
  if (isBool < 0) throw py::error_already_set();
  if (isBool == 0) return false;
  const int truth = PyObject_IsTrue(answer.ptr());
  if (truth < 0) throw py::error_already_set();
  return truth == 0;
}

Subtraction Subtract(py::handle counts1, py::handle counts2, py::handle distanceArgument,
                     py::object progress) {
  const std::int32_t distance = SearchDistanceArgument(distanceArgument);
  if (!progress.is_none() && !PyCallable_Check(progress.ptr()))
    throw py::type_error("progress: expected a callable or None");
  WorkbenchLease bench(distance);
  CopyArrayToPlane(counts1, "counts1", bench->image1);
  CopyArrayToPlane(counts2, "counts2", bench->image2);
  const bool watchSignals = InMainThread();
  const bool reporting = !progress.is_none();

  auto result = std::make_unique<CountPlane>();
  Subtraction outcome;
  bool failed = false;  // a Python error is set, raised once the run is wound up
  WithoutGil([&] {
    PhotonSubtraction& engine = bench->engine;
    engine.Start(bench->image1, bench->image2, *result, bench->work);
    // Only progress needs the number of scans a full run makes.
    const std::int32_t scansTotal = reporting ? ScansOfRun(bench->work) : 0;
    Clock::time_point lastReport, lastLook = Clock::now();
    RunScans(engine, *result, bench->work, scansTotal, [&](const ScanProgress& scan) {
      const Clock::time_point now = Clock::now();
      const bool report = reporting && (scan.ScansDone == 1 || scan.Finished ||
                                        now - lastReport >= ProgressInterval);
      const bool look = watchSignals && now - lastLook >= SignalInterval;
      if (!report && !look) return true;
      return WithGil([&] {
        lastLook = now;
        if (!report) {
          failed = PyErr_CheckSignals() != 0;  // KeyboardInterrupt, say
          return !failed;
        }
        lastReport = now;
        try {
          return !StopsRun(progress(scan.ScansDone, scan.ScansTotal));
        } catch (py::error_already_set& error) {
          error.restore();
          failed = true;
          return false;
        }
      });
    });
    outcome.scans = engine.ScanCount();
    outcome.unsubtracted = engine.UnsubtractedCount();
  });
  if (failed) throw py::error_already_set();
  outcome.counts = ArrayOwningPlane(std::move(result));
  return outcome;
}

}  // namespace

void DefineSubtraction(py::module_& module) {
  module.attr("DEFAULT_SEARCH_DISTANCE") = DefaultSearchDistance;
  module.attr("MAX_SEARCH_DISTANCE") = MaxSearchDistance;

  module.def("subtract", &Subtract, "counts1"_a, "counts2"_a,
             "distance"_a = py::int_(DefaultSearchDistance), "progress"_a = py::none(),
             R"(Photon subtraction: each photon of counts2 removes the nearest photon of counts1.

Both arrays are uint16 of shape (480, 640) (ValueError otherwise); neither is
changed. Each photon of counts2 takes the first photon of counts1 found in the
search order around its pixel within `distance`, an integer 0..200
(MAX_SEARCH_DISTANCE; ValueError outside it, TypeError for a bool, a float or
a string); one that finds none is counted in `unsubtracted`. The work runs in
scans, each taking one photon from every pixel of counts2 that still has one,
pixels row by row. At distance 0 the result is counts1 - counts2 cut off at 0.
The result equals `tkvtool diff` on the same images.

The GIL is released while the engine runs, so several threads can subtract at
once; Ctrl-C stops a run after the current scan with KeyboardInterrupt.
`progress`, if given, is called as progress(scans_done, scans_total),
scans_total being the largest count of counts2 plus 1, after the first scan,
after the last (scans_done == scans_total when the run ends by itself) and in
between at most every 50 ms. Returning False (or numpy's False_) stops the run
after the current scan: the result then holds the partial image and `scans`
says how many ran; None, 0 and "" do not stop it. An exception raised by
progress stops the run and propagates.)");
}

}  // namespace tkv::python
