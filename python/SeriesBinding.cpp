/*
 * Gives Python a series of frames read on demand, and the passes over it: sums, light curves,
 * change points and CSV text. The functions turn Python arguments into C++ values while holding
 * the GIL, run the long work without it through RunOnSeries, then take the GIL again to warn about
 * skipped frames and build numpy arrays. Slices share the frames of their base through a shared
 * pointer and copy none. A light curve leaves as a structured array made by TableColumns, and
 * ChangePoints rebuilds the photon table from that array.
 */
#include "python/SeriesBinding.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "arith/Accumulation.h"
#include "arith/ChangePoint.h"
#include "arith/SeriesPass.h"
#include "codec/CountExchange.h"
#include "codec/StackFrames.h"
#include "core/FrameSeries.h"
#include "core/LightCurveTable.h"
#include "core/MeasurementTable.h"
#include "core/PoissonStatistics.h"
#include "core/SeriesError.h"
#include "python/Arguments.h"
#include "python/PlaneArrays.h"
#include "python/Regions.h"
#include "python/WithoutGil.h"

namespace tkv::python {

namespace {

namespace py = pybind11;
using namespace pybind11::literals;

// Decodes with the file system's encoding, as Python does for its own paths: bytes that are not
// valid text survive as surrogates, so the name can still be used to open the file.
py::object FileName(const std::string& name) {
  const py::object text = py::reinterpret_steal<py::object>(
      PyUnicode_DecodeFSDefaultAndSize(name.data(), static_cast<Py_ssize_t>(name.size())));
  if (!text) throw py::error_already_set();
  return text;
}

void RegisterSeriesError(py::module_& module) {
  // Kept as a plain handle for the life of the process: a static py::object
  // would be released after the interpreter has gone.
  static const py::handle type =
      py::exception<SeriesError>(module, "SeriesError", PyExc_ValueError).release();
  py::setattr(type, "__doc__",
              py::str("A series that cannot be read, or a bad frame that stops the work: a "
                      "ValueError whose frame is the frame's number (from 1; None when no frame "
                      "is concerned) and filename the file concerned, or None."));
  // An exception of another type leaves this function again when rethrown, and pybind11 then tries
  // the next translator.
  py::register_exception_translator([](std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const SeriesError& e) {
      std::string text = SeriesErrorText(e);
      if (!e.FileName().empty()) text = e.FileName() + ": " + text;
      // The message can contain a file name, so it is decoded as one; a strict UTF-8 conversion
      // could fail on a name with odd bytes and hide the real error.
      const py::object instance = type(FileName(text));
      instance.attr("frame") = e.Frame() ? py::cast(e.Frame()) : py::none();
      instance.attr("filename") = e.FileName().empty() ? py::none() : FileName(e.FileName());
      // The attributes are set on the instance before it is raised, so an except clause finds
      // frame and filename filled in. PyErr_SetObject takes a reference of its own.
      PyErr_SetObject(type.ptr(), instance.ptr());
    }
  });
}

// Every step-th frame of another series from `start`, `count` frames: what a
// slice of a tkv.Series reads, without reading anything when made.
class SeriesSlice : public FrameSource {
 public:
  SeriesSlice(std::shared_ptr<const FrameSeries> base, std::size_t start, std::ptrdiff_t step,
              std::size_t count)
      : base_(std::move(base)), start_(start), step_(step), count_(count) {}

  // The length of the slice and not of its base; it may be 0, as for s[5:5].
  std::size_t Count() const override { return count_; }
  std::string FrameName(std::size_t index) const override {
    return base_->FrameName(BaseIndex(index));
  }
  std::string FileOf(std::size_t index) const override { return base_->FileOf(BaseIndex(index)); }
  // The reading calls pass straight to the base with the index translated, so a slice reads a
  // frame just as the whole series would.
  void Read(std::size_t index, CountPlane& plane, HeaderBlock* header) const override {
    base_->Read(BaseIndex(index), plane, header);
  }
  void ReadPixels(std::size_t index, CountPlane& plane,
                  std::span<const PixelSpan> pixels) const override {
    base_->ReadPixels(BaseIndex(index), plane, pixels);
  }
  void AddTo(std::size_t index, std::uint32_t* sum, HeaderBlock* header) const override {
    base_->AddTo(BaseIndex(index), sum, header);
  }

 private:
  // Signed arithmetic lets the step be negative: with start 9 and step -3, index 2 becomes 9 - 6 =
  // 3. The index must be below Count(); it is not checked here.
  std::size_t BaseIndex(std::size_t index) const {
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(start_) +
                                    static_cast<std::ptrdiff_t>(index) * step_);
  }

  // Keeps the base alive, so a slice still works after the series it was made from has been
  // deleted in Python.
  std::shared_ptr<const FrameSeries> base_;
  std::size_t start_;
  std::ptrdiff_t step_;
  std::size_t count_;
};

// tkv.Series: the frames, shared by the slices made of it.
struct PySeries {
  // The series is const once wrapped, so slices and running passes can share it without one
  // changing it under another.
  std::shared_ptr<const FrameSeries> frames;
};

// Collects the paths as plain strings first, so the opening can run without the GIL. A string is
// itself iterable and has to be tested first: otherwise "run" would be taken for the three paths
// r, u and n.
FrameSeries OpenPaths(py::handle source) {
  std::vector<std::string> names;
  if (py::isinstance<py::str>(source) || py::isinstance<py::bytes>(source) ||
      py::hasattr(source, "__fspath__")) {
    names.push_back(FileSystemPath(source, "source"));
  } else if (py::isinstance<py::iterable>(source)) {
    for (py::handle item : source) names.push_back(FileSystemPath(item, "source"));
    // An empty sequence is refused here instead of giving a series of no frames.
    if (names.empty()) throw py::value_error("source: expected at least one path");
  } else {
    throw py::type_error("source: expected a path, or a sequence of paths");
  }
  return WithoutGil([&] { return OpenSeries(names, StackOpenerWith(&LinkedCodec)); });
}

PySeries MakeSeries(py::handle source) {
  return PySeries{std::make_shared<const FrameSeries>(OpenPaths(source))};
}

// A series argument: a tkv.Series, or what makes one.
PySeries SeriesArgument(py::handle value) {
  // The copy shares the frames and holds them for the length of the call, even if another thread
  // drops the Python object while the GIL is released.
  if (py::isinstance<PySeries>(value)) return value.cast<PySeries>();
  return MakeSeries(value);
}

// Negative numbers count from the end: of 10 frames, -1 gives 9 and -10 gives 0, while -11 gives
// -1 and is refused. Adding the size to a negative index cannot overflow.
std::size_t IndexArgument(const PySeries& series, py::handle value) {
  const auto size = static_cast<std::int64_t>(series.frames->Size());
  const std::int64_t index =
      IntegerArgument(value, "index", std::numeric_limits<std::int64_t>::min(),
                      std::numeric_limits<std::int64_t>::max());
  const std::int64_t at = index < 0 ? index + size : index;
  // It has to be an IndexError. The class defines no __iter__, so Python iterates by asking for
  // items 0, 1, 2 and so on until this exception ends the loop.
  if (at < 0 || at >= size)
    throw py::index_error("frame index " + std::to_string(index) + " out of range for " +
                          std::to_string(size) + " frames");
  return static_cast<std::size_t>(at);
}

// The plane lives on the heap so that its ownership can pass to the array. Only the reading runs
// without the GIL; making the array needs it.
py::array_t<std::uint16_t> ReadFrame(const PySeries& series, std::size_t index) {
  auto plane = std::make_unique<CountPlane>();
  WithoutGil([&] { series.frames->Read(index, *plane); });
  return ArrayOwningPlane(std::move(plane));
}

py::object GetItem(const PySeries& series, py::handle key) {
  if (!py::isinstance<py::slice>(key)) return ReadFrame(series, IndexArgument(series, key));
  // compute reports a negative step through an unsigned number, and the cast below turns it back.
  // For s[::-1] of 5 frames start is 4, step -1 and length 5, which reads 4, 3, 2, 1, 0. The
  // length already says where to end, so stop is not used.
  std::size_t start = 0, stop = 0, step = 0, length = 0;
  // A failure, such as a step of 0, leaves Python's own exception set, which is passed on.
  if (!py::reinterpret_borrow<py::slice>(key).compute(series.frames->Size(), &start, &stop, &step,
                                                      &length))
    throw py::error_already_set();
  FrameSeries slice;
  // The slice becomes the one source of a new series. Slicing that again wraps it once more, and
  // an index is then translated at each level in turn.
  slice.Append(std::make_shared<SeriesSlice>(series.frames, start,
                                             static_cast<std::ptrdiff_t>(step), length));
  return py::cast(PySeries{std::make_shared<const FrameSeries>(std::move(slice))});
}

py::array_t<std::uint16_t> AsArray(const PySeries& series) {
  const std::size_t n = series.frames->Size();
  py::array_t<std::uint16_t> frames(
      {static_cast<py::ssize_t>(n), py::ssize_t{PlaneHeight}, py::ssize_t{PlaneWidth}});
  // The address is taken while the GIL is held; the loop below touches raw memory and no Python
  // object.
  std::uint16_t* out = frames.mutable_data();
  WithoutGil([&] {
    CountPlane plane;
    for (std::size_t i = 0; i < n; ++i) {
      series.frames->Read(i, plane);
      // Frame i starts i * 307,200 counts into the array. One plane is reused for the whole loop,
      // so memory beyond the result does not grow with the number of frames.
      std::memcpy(out + i * PlaneSize, plane.Data(), PlaneSize * sizeof(std::uint16_t));
    }
  });
  return frames;
}

// Shows the first and last names, as in tkv.Series(3 frames: 'a.tkv' .. 'c.tkv'). One frame shows
// its name once, and an empty series only its count, having no name to ask for.
std::string Repr(const PySeries& series) {
  const std::size_t n = series.frames->Size();
  std::string text = "tkv.Series(" + std::to_string(n) + (n == 1 ? " frame" : " frames");
  if (n > 0) {
    text += ": " + std::string(py::repr(FileName(series.frames->FrameName(0))));
    if (n > 1) text += " .. " + std::string(py::repr(FileName(series.frames->FrameName(n - 1))));
  }
  return text + ")";
}

// Runs `work` on a series without the GIL. Ctrl-C, looked at every 25 ms in
// Python's main thread, stops it after the current frame with
// KeyboardInterrupt; the frames skipped are reported by a warning.
template <typename Work>
auto RunOnSeries(bool skipBadFrames, std::size_t threads, Work&& work) {
  using Clock = std::chrono::steady_clock;
  // Python runs signal handlers in its main thread alone, so looking for Ctrl-C from another
  // thread would find nothing; such a run gets no Progress callback from here.
  const py::object main = py::module_::import("threading").attr("main_thread")();
  const bool watch = main.attr("ident").cast<unsigned long>() == PyThread_get_thread_ident();
  // Atomic because the pass reads it through control.Stop while its worker threads may be running.
  // The other flag, interrupted, is looked at only once the work has ended.
  std::atomic<bool> stop = false;
  bool interrupted = false;
  SeriesRunControl control;
  control.SkipBadFrames = skipBadFrames;
  control.Threads = threads;
  control.Stop = &stop;
  Clock::time_point lastLook = Clock::now();
  if (watch)
    control.Progress = [&](std::size_t, std::size_t) {
      const Clock::time_point now = Clock::now();
      // Taking the GIL costs time and may mean waiting for another thread, so frames that finish
      // within 25 ms of the last look skip it.
      if (now - lastLook < std::chrono::milliseconds(25)) return;
      lastLook = now;
      WithGil([&] {
        // Runs the pending signal handlers. When one raises, as Ctrl-C does by default, the
        // exception stays pending in Python while stop asks the work to end.
        if (PyErr_CheckSignals() != 0) interrupted = stop = true;
        return 0;
      });
    };
  // The GIL is held again by the time a catch block runs, since leaving WithoutGil takes it back.
  try {
    return WithoutGil([&] { return work(control); });
  } catch (const SeriesError& e) {
    // The Stopped error only carries the request out of the pass; the caller gets the pending
    // Python exception, normally KeyboardInterrupt. Other series errors go on to the translator.
    if (interrupted && e.Code() == SeriesErrorCode::Stopped) throw py::error_already_set();
    throw;
  }
}

// Called after RunOnSeries, with the GIL held. One warning lists the frames together, so Python's
// filter for repeated warnings cannot hide some of them.
void WarnSkipped(const std::vector<SeriesError>& skipped) {
  if (skipped.empty()) return;
  std::string text = "skipped " + std::to_string(skipped.size()) + " bad frame" +
                     (skipped.size() == 1 ? "" : "s") + ":";
  for (const SeriesError& e : skipped) text += "\n  " + e.FileName() + ": " + SeriesErrorText(e);
  // With warnings turned into errors the call returns nonzero and leaves an exception set, which
  // must be thrown; the result of the pass is then lost.
  if (PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 1) != 0) throw py::error_already_set();
}

// Frame numbers start at 1, which leaves 0 free to mean "up to the last frame" when last is None.
// The casts follow the range checks, so a negative number cannot wrap to a huge one.
FrameRange RangeArguments(py::handle first, py::handle last) {
  const auto most = std::numeric_limits<std::int64_t>::max();
  FrameRange range;
  range.First = static_cast<std::size_t>(IntegerArgument(first, "first", 1, most));
  range.Last =
      last.is_none() ? 0 : static_cast<std::size_t>(IntegerArgument(last, "last", 1, most));
  return range;
}

// The threads a pass may use: None for one per core.
std::size_t ThreadsArgument(py::handle value) {
  // 0 passes the choice on to the run. A caller who writes threads=0 is refused below, so None is
  // the one way to ask for it.
  if (value.is_none()) return 0;
  return static_cast<std::size_t>(IntegerArgument(value, "threads", 1, 1024));
}

// The arguments are converted before the run starts, because the lambda works without the GIL and
// may use C++ values only.
py::array_t<std::uint32_t> Accumulate(py::handle seriesArgument, py::handle first, py::handle last,
                                      py::handle skip, py::handle threads) {
  const PySeries series = SeriesArgument(seriesArgument);
  const FrameRange range = RangeArguments(first, last);
  const bool skipBadFrames = FlagArgument(skip, "skip_bad_frames");
  // On the heap, because the returned array uses the sum's memory directly and has to outlive this
  // call.
  auto result = std::make_unique<Accumulation>(
      RunOnSeries(skipBadFrames, ThreadsArgument(threads), [&](const SeriesRunControl& control) {
        return AccumulateFrames(*series.frames, range, control);
      }));
  WarnSkipped(result->Skipped);
  // Saturation is a warning and not an error: the other pixels of the sum are still exact.
  if (result->SaturatedPixels > 0) {
    const std::string text = std::to_string(result->SaturatedPixels) +
                             " pixels reached 4294967295 (2^32 - 1) and stay there";
    if (PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 1) != 0) throw py::error_already_set();
  }
  std::uint32_t* sum = result->Sum.data();
  // The capsule is made before release(), so if making it throws, the unique pointer still frees
  // the sum. After that the array holds the capsule, and the memory goes when the last array or
  // view using it does.
  py::capsule owner(result.get(), [](void* p) { delete static_cast<Accumulation*>(p); });
  result.release();  // the capsule owns it now
  return py::array_t<std::uint32_t>({PlaneHeight, PlaneWidth}, sum, owner);
}

// The columns of a light curve and of its change points as numpy arrays,
// filled column by column.
class TableColumns {
 public:
  // The number of rows is fixed here; each callback is asked for rows 0 to rows - 1 in order.
  explicit TableColumns(std::size_t rows) : rows_(rows) {}

  void Integers(const char* name, const std::function<std::int64_t(std::size_t)>& value) {
    py::array_t<std::int64_t> column(static_cast<py::ssize_t>(rows_));
    auto out = column.mutable_unchecked<1>();
    for (std::size_t i = 0; i < rows_; ++i) out(static_cast<py::ssize_t>(i)) = value(i);
    Add(name, "i8", column);
  }
  // Values that may not exist are NaN.
  void Reals(const char* name, const std::function<std::optional<double>(std::size_t)>& value) {
    py::array_t<double> column(static_cast<py::ssize_t>(rows_));
    auto out = column.mutable_unchecked<1>();
    for (std::size_t i = 0; i < rows_; ++i)
      out(static_cast<py::ssize_t>(i)) =
          value(i).value_or(std::numeric_limits<double>::quiet_NaN());
    Add(name, "f8", column);
  }
  void Texts(const char* name, const std::function<const std::string&(std::size_t)>& value) {
    py::list texts;
    // Starts at 1 so that a table without rows, or with empty names only, still gets a text column
    // of some width.
    std::size_t longest = 1;
    for (std::size_t i = 0; i < rows_; ++i) {
      const py::str text(value(i));
      // Counts characters, the unit of numpy's U types, and not UTF-8 bytes. The names "A" and
      // "Ring" give U4; a width taken too small would cut names off.
      longest = std::max<std::size_t>(longest, py::len(text));
      texts.append(text);
    }
    const std::string type = "U" + std::to_string(longest);
    Add(name, type, py::module_::import("numpy").attr("array")(texts, type));
  }

  // The structured array of every column added.
  py::array Table() const {
    // numpy.empty leaves the memory unset, which is fine because Add records a field and its
    // column together, so the loop fills each field.
    const py::module_ numpy = py::module_::import("numpy");
    const py::array table = numpy.attr("empty")(rows_, numpy.attr("dtype")(fields_));
    for (const auto& [name, column] : columns_) table[py::str(name)] = column;
    return table;
  }

 private:
  void Add(const std::string& name, const std::string& type, py::object column) {
    fields_.append(py::make_tuple(name, type));
    columns_.emplace_back(name, std::move(column));
  }

  std::size_t rows_;
  py::list fields_;
  std::vector<std::pair<std::string, py::object>> columns_;
};

double ConfidenceOf(py::handle value) {
  const double level = RealArgument(value, "confidence");
  if (const ConfidenceProblem problem = CheckConfidence(level); problem != ConfidenceProblem::None)
    throw py::value_error("confidence: " + ConfidenceProblemMessage(problem));
  return level;
}

// The options are checked before the first frame is read, so a mistyped argument fails at once and
// not after a long pass.
py::array LightCurve(py::handle seriesArgument, py::handle regionsArgument, py::handle bin,
                     py::handle moving, py::handle confidence, py::handle interval,
                     py::handle first, py::handle last, py::handle skip, py::handle threads) {
  const PySeries series = SeriesArgument(seriesArgument);
  const std::vector<Region> regionList = RegionsOf(regionsArgument, "regions");
  const auto most = std::numeric_limits<std::int32_t>::max();
  Binning binning{BinKind::Bins, static_cast<std::size_t>(IntegerArgument(bin, "bin", 1, most))};
  if (!moving.is_none()) {
    // bin=1 is also the default and cannot be told from an explicit 1, so moving is accepted
    // beside it; any other width is a conflict.
    if (binning.Width != 1) throw py::value_error("bin and moving: give one of them");
    binning = {BinKind::Moving,
               static_cast<std::size_t>(IntegerArgument(moving, "moving", 1, most))};
  }
  LightCurveOptions options;
  options.Confidence = ConfidenceOf(confidence);
  if (!interval.is_none()) {
    const double seconds = RealArgument(interval, "interval");
    // Written as a negation so that NaN, for which every comparison is false, is refused as well.
    if (!(seconds > 0) || !std::isfinite(seconds))
      throw py::value_error("interval: expected a number of seconds above 0");
    options.Timing.IntervalSeconds = seconds;
  }
  const FrameRange range = RangeArguments(first, last);
  const bool skipBadFrames = FlagArgument(skip, "skip_bad_frames");
  const RegionSet regions(regionList);

  std::vector<LightCurvePoint> points;
  const std::size_t threadCount = ThreadsArgument(threads);
  const SeriesPhotons photons =
      RunOnSeries(skipBadFrames, threadCount, [&](const SeriesRunControl& control) {
        SeriesPhotons measured = MeasureSeries(*series.frames, regions, range, binning, control);
        // The points are computed inside the run too, so the interval arithmetic also happens
        // without the GIL. The measured photons are returned for their list of skipped frames.
        points = LightCurvePoints(measured, options);
        return measured;
      });
  WarnSkipped(photons.Skipped);

  TableColumns columns(points.size());
  const auto at = [&](std::size_t i) -> const LightCurvePoint& { return points[i]; };
  // Rows are counted from 0 inside and from 1 in the table, as are the regions below: Row 0
  // becomes bin 1.
  columns.Integers("bin", [&](std::size_t i) { return static_cast<std::int64_t>(at(i).Row + 1); });
  columns.Integers("first",
                   [&](std::size_t i) { return static_cast<std::int64_t>(at(i).Frames.First); });
  columns.Integers("last",
                   [&](std::size_t i) { return static_cast<std::int64_t>(at(i).Frames.Last); });
  columns.Reals("time", [&](std::size_t i) { return std::optional<double>(at(i).Time); });
  columns.Integers("region",
                   [&](std::size_t i) { return static_cast<std::int64_t>(at(i).Region + 1); });
  // Region is an index into the caller's list, which therefore has to live until the columns are
  // built.
  columns.Texts("name",
                [&](std::size_t i) -> const std::string& { return regionList[at(i).Region].Name; });
  columns.Integers("pixels", [&](std::size_t i) { return at(i).Pixels; });
  columns.Integers("photons", [&](std::size_t i) { return at(i).Photons; });
  // An interval that does not exist becomes an empty optional here, which Reals writes as NaN.
  const auto lower = [](const std::optional<CountInterval>& c) {
    return c ? std::optional<double>(c->Lower) : std::nullopt;
  };
  const auto upper = [](const std::optional<CountInterval>& c) {
    return c ? std::optional<double>(c->Upper) : std::nullopt;
  };
  columns.Reals("photons_lo", [&](std::size_t i) { return lower(at(i).PhotonsInterval); });
  columns.Reals("photons_hi", [&](std::size_t i) { return upper(at(i).PhotonsInterval); });
  columns.Reals("net", [&](std::size_t i) { return at(i).Net; });
  columns.Reals("net_lo", [&](std::size_t i) { return lower(at(i).NetInterval); });
  columns.Reals("net_hi", [&](std::size_t i) { return upper(at(i).NetInterval); });
  columns.Reals("significance", [&](std::size_t i) { return at(i).Significance; });
  // Without an interval the three rate columns are left out altogether and not filled with NaN, so
  // the array's dtype depends on this argument.
  if (options.Timing.IntervalSeconds) {
    columns.Reals("rate", [&](std::size_t i) { return at(i).Rate; });
    columns.Reals("rate_lo", [&](std::size_t i) { return lower(at(i).RateInterval); });
    columns.Reals("rate_hi", [&](std::size_t i) { return upper(at(i).RateInterval); });
  }
  return columns.Table();
}

// A column of a structured array as numpy values of one kind.
py::array Column(py::handle table, const char* name, const char* type) {
  // Asking for a field that is missing raises different exceptions for different kinds of table;
  // these three become one message naming the column. Others, such as MemoryError, pass through
  // unchanged.
  try {
    return py::array(table[py::str(name)]).attr("astype")(type);
  } catch (py::error_already_set& error) {
    if (!error.matches(PyExc_ValueError) && !error.matches(PyExc_KeyError) &&
        !error.matches(PyExc_IndexError))
      throw;
    throw py::value_error(std::string("curve: expected a light curve (tkv.light_curve) with a '") +
                          name + "' column");
  }
}

// Rebuilds the photons per bin and region from the rows of the curve, checks that the rows form a
// full grid, searches each region in turn, and takes the output columns from the curve's own rows.
py::array ChangePoints(py::handle curve, py::handle baselineArgument, py::handle confidence) {
  const auto baseline = static_cast<std::size_t>(
      IntegerArgument(baselineArgument, "baseline", 1, std::numeric_limits<std::int32_t>::max()));
  const double level = ConfidenceOf(confidence);
  // The arrays are kept for as long as their views are read.
  const py::array binArray = Column(curve, "bin", "i8"), firstArray = Column(curve, "first", "i8"),
                  lastArray = Column(curve, "last", "i8"),
                  regionArray = Column(curve, "region", "i8"),
                  photonArray = Column(curve, "photons", "i8"),
                  timeArray = Column(curve, "time", "f8");
  const auto bins = binArray.unchecked<std::int64_t, 1>();
  const auto first = firstArray.unchecked<std::int64_t, 1>();
  const auto last = lastArray.unchecked<std::int64_t, 1>();
  const auto regionColumn = regionArray.unchecked<std::int64_t, 1>();
  const auto photonColumn = photonArray.unchecked<std::int64_t, 1>();
  const auto times = timeArray.unchecked<double, 1>();
  const py::list names = py::array(curve[py::str("name")]).attr("tolist")();

  // Rows of the curve are bins x regions, bin after bin, the regions of a
  // bin in the same order (an exclusion region has none: numbers may skip).
  const auto n = static_cast<std::size_t>(regionArray.shape(0));
  // The rows sharing the first row's bin show how many regions there are. Bins 1, 1, 1, 2, 2, 2
  // with regions 1, 3, 4 repeated give numbers {1, 3, 4}, so 3 regions in 2 bins.
  std::vector<std::int64_t> numbers;
  while (numbers.size() < n && bins(static_cast<py::ssize_t>(numbers.size())) == bins(0))
    numbers.push_back(regionColumn(static_cast<py::ssize_t>(numbers.size())));
  const std::size_t regions = numbers.size();
  const auto refuse = [] {
    return py::value_error("curve: expected every region in every bin, as tkv.light_curve gives");
  };
  // An empty curve ends here with no regions; testing that first also keeps the remainder from
  // dividing by zero.
  if (regions == 0 || n % regions != 0) throw refuse();
  SeriesPhotons photons;
  photons.Regions = regions;
  photons.Photons.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    // With 3 regions, row i = 4 is bin row 1, region position 1: its region number must equal
    // numbers[1] and its bin that of row 3, where the bin starts.
    const std::size_t row = i / regions, region = i % regions;
    const auto at = static_cast<py::ssize_t>(i);
    if (regionColumn(at) != numbers[region] ||
        bins(at) != bins(static_cast<py::ssize_t>(row * regions)))
      throw refuse();
    if (region == 0) {
      photons.Bins.push_back(
          {static_cast<std::size_t>(first(at)), static_cast<std::size_t>(last(at))});
      // Both ends belong to the bin, so frames 11 to 15 count as 5.
      photons.FramesRead.push_back(static_cast<std::size_t>(last(at) - first(at) + 1));
    }
    photons.Photons[i] = photonColumn(at);
  }
  // Holds at most one change per region, in the order of the regions; a region without one gives
  // no row.
  std::vector<ChangePoint> found;
  for (std::size_t region = 0; region < regions; ++region)
    if (const auto change = FindChangePoint(photons, region, baseline, level))
      found.push_back(*change);

  TableColumns columns(found.size());
  // Texts wants references, so the names are copied here first; a string made inside its callback
  // would be gone before it was read.
  std::vector<std::string> foundNames;
  for (const ChangePoint& c : found)
    foundNames.push_back(py::str(names[c.Row * regions + c.Region]).cast<std::string>());
  // Back from bin row and region position to the row of the curve: row 4, position 1 of 3 regions
  // is 4 * 3 + 1 = 13.
  const auto row = [&](std::size_t i) { return found[i].Row * regions + found[i].Region; };
  // Region is a position within the bin; the number shown comes from the curve, where position 1
  // may be region 3.
  columns.Integers("region", [&](std::size_t i) { return numbers[found[i].Region]; });
  columns.Texts("name", [&](std::size_t i) -> const std::string& { return foundNames[i]; });
  columns.Integers("bin", [&](std::size_t i) { return bins(static_cast<py::ssize_t>(row(i))); });
  columns.Integers("first", [&](std::size_t i) { return first(static_cast<py::ssize_t>(row(i))); });
  columns.Integers("last", [&](std::size_t i) { return last(static_cast<py::ssize_t>(row(i))); });
  columns.Reals("time", [&](std::size_t i) {
    return std::optional<double>(times(static_cast<py::ssize_t>(row(i))));
  });
  columns.Integers("photons",
                   [&](std::size_t i) { return photonColumn(static_cast<py::ssize_t>(row(i))); });
  columns.Reals("p_value", [&](std::size_t i) { return std::optional<double>(found[i].PValue); });
  columns.Integers("baseline_photons", [&](std::size_t i) { return found[i].BaselinePhotons; });
  columns.Integers("baseline_frames", [&](std::size_t i) {
    return static_cast<std::int64_t>(found[i].BaselineFrames);
  });
  return columns.Table();
}

// A structured array as CSV text, each field as the tables of tkvtool write
// it: whole numbers as digits, other numbers as their shortest exact digits,
// NaN as an empty field.
std::string ToCsv(py::handle tableArgument) {
  // ensure gives a null array instead of throwing when the value cannot be converted, so table is
  // tested before its dtype or dimensions are used.
  const py::array table = py::array::ensure(tableArgument);
  py::object names = py::none();
  if (table) names = table.dtype().attr("names");
  if (!table || names.is_none() || table.ndim() != 1)
    throw py::value_error("table: expected a one-dimensional structured array");
  TableRow header;
  std::vector<std::vector<TableField>> columns;
  for (py::handle nameHandle : names) {
    const std::string name = py::str(nameHandle);
    header.emplace_back(name);
    const py::array column = table[py::str(name)];
    const char kind = column.dtype().kind();
    std::vector<TableField> cells;
    // Booleans are written as whole numbers too, True as 1 and False as 0.
    if (kind == 'i' || kind == 'u' || kind == 'b') {
      const py::array integers = column.attr("astype")("i8");
      const auto values = integers.unchecked<std::int64_t, 1>();
      for (py::ssize_t i = 0; i < values.shape(0); ++i) cells.emplace_back(values(i));
    } else if (kind == 'f') {
      const py::array reals = column.attr("astype")("f8");
      const auto values = reals.unchecked<double, 1>();
      for (py::ssize_t i = 0; i < values.shape(0); ++i) {
        if (std::isnan(values(i)))
          cells.emplace_back(std::monostate{});
        else
          cells.emplace_back(values(i));
      }
    } else {
      // Any other kind of column, names above all, is written as Python's str of each value.
      for (py::handle value : py::list(column.attr("tolist")()))
        cells.emplace_back(py::str(value).cast<std::string>());
    }
    columns.push_back(std::move(cells));
  }
  // The cells were gathered column by column, while the formatter wants rows. A table without rows
  // still passes on its header.
  std::vector<TableRow> rows(static_cast<std::size_t>(table.shape(0)));
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (const auto& column : columns) rows[r].push_back(column[r]);
  return FormatTable(header, rows, TableSeparator::Comma);
}

}  // namespace

// Called with the module being built. The text of each docstring is what help() shows, so a change
// of behaviour above has to be carried over there.
void DefineSeries(py::module_& module) {
  RegisterSeriesError(module);

  py::class_<PySeries>(module, "Series", R"(An ordered series of frames, each read when it is used.

tkv.Series(source): source is a folder (its .tkv files in natural order of
their names: frame2 before frame10), a list file (one path a line, relative
to the current folder; blank lines and lines starting with # left out), a
.tkv file, or a sequence of these, joined in order. Making a series reads no
frame, so a series of 100,000 frames costs no memory until frames are used.

len(s) is the number of frames; s[i] reads frame i (from 0; negative from the
end) as a uint16 array of shape (480, 640); s[a:b:c] is a tkv.Series of those
frames, again read only when used; iterating reads frame after frame;
numpy.asarray(s) reads them all into an array of shape (len(s), 480, 640).
A bad frame (missing, a folder, a pipe, shorter than an image) raises
tkv.SeriesError naming it, as does a folder without .tkv files.)")
      .def(py::init(&MakeSeries), "source"_a)
      .def("__len__", [](const PySeries& s) { return s.frames->Size(); })
      .def("__getitem__", &GetItem, "key"_a)
      .def(
          "name",
          [](const PySeries& s, py::handle i) {
            // Follows the same index rule as s[i]: counted from 0, negative from the end, unlike
            // the frame numbers from 1 that the functions below take.
            return FileName(s.frames->FrameName(IndexArgument(s, i)));
          },
          "index"_a, "The name of frame `index`: its file.")
      .def_property_readonly(
          "names",
          [](const PySeries& s) {
            py::list names;
            for (std::size_t i = 0; i < s.frames->Size(); ++i)
              names.append(FileName(s.frames->FrameName(i)));
            return names;
          },
          "The names of every frame, in order.")
      .def(
          "__array__", [](const PySeries& s, py::handle) { return AsArray(s); },
          "dtype"_a = py::none())
      .def("__repr__", &Repr);

  // What follows kw_only must be named, so accumulate(s, 1, 100, True) is a TypeError and not a
  // silent request to skip bad frames.
  module.def("accumulate", &Accumulate, "series"_a, "first"_a = 1, "last"_a = py::none(),
             py::kw_only(), "skip_bad_frames"_a = false, "threads"_a = py::none(),
             R"(The sum of frames first..last of a series, as uint32 of shape (480, 640).

`series` is a tkv.Series or what makes one (a folder, a list file, paths).
`first` and `last` are frame numbers as tkvtool and the light curves count
them, from 1, both included; `last` None is the last frame. Each frame is
read once, piece by piece, with the GIL released; Ctrl-C stops the work after
the current frame with KeyboardInterrupt. A bad frame raises tkv.SeriesError,
unless skip_bad_frames is true: then it is left out and every frame left out
is named in one UserWarning. `threads` read the frames (None: one per core).
A sum beyond 2^32 - 1 (possible past 65,537
frames) stays at 2^32 - 1. The same sum as `tkvtool accumulate` writes to
FITS.)");

  module.def("light_curve", &LightCurve, "series"_a, "regions"_a, "bin"_a = 1, py::kw_only(),
             "moving"_a = py::none(), "confidence"_a = DefaultConfidence, "interval"_a = py::none(),
             "first"_a = 1, "last"_a = py::none(), "skip_bad_frames"_a = false,
             "threads"_a = py::none(),
             R"(The photons of every region per bin of frames, as a structured array.

The columns are those of `tkvtool series`'s CSV: bin, first, last, time,
region, name, pixels, photons, photons_lo, photons_hi, net, net_lo, net_hi,
significance (and rate, rate_lo, rate_hi with an interval); one row per bin
and region, bin after bin, numbers to the last digit as tkvtool's. A value
that does not apply is NaN. `bin` frames are summed in each row (the last bin
may hold fewer), or with moving=k every window of k frames. `confidence` is
the level of the intervals (above 0, below 1); `interval` the seconds from one
frame to the next, which adds the rates; `time` is the middle of a row in
frame numbers, or in seconds with an interval. Each frame is read once, with
the GIL released; Ctrl-C stops the work with KeyboardInterrupt. A bad frame
raises tkv.SeriesError unless skip_bad_frames, which names the frames left out
in a UserWarning (a row's rate is then over the frames read). `threads` read
the frames (None: one per core).)");

  // Takes its default confidence from the same constant as light_curve, so the two agree unless
  // the caller says otherwise.
  module.def("change_points", &ChangePoints, "curve"_a, "baseline"_a = 5,
             "confidence"_a = DefaultConfidence,
             R"(Where each region's counts first depart from their baseline.

`curve` is a light curve of tkv.light_curve. The baseline of a region is its
first `baseline` bins (for a moving sum, the windows that share no frame); the
change point is the first later bin whose photons differ from the baseline's
by the exact conditional binomial test of two Poisson counts (two-sided, as
scipy.stats.binomtest) with a p-value below 1 - confidence. The result has one
row per region that has one: region, name, bin, first, last, time, photons,
p_value, baseline_photons, baseline_frames, as `tkvtool series --changes`.)");

  module.def("to_csv", &ToCsv, "table"_a,
             R"(A structured array (a light curve, its change points) as CSV text.

The header names the fields; whole numbers are written as digits, other
numbers as the shortest digits that read back exactly, NaN as an empty field:
a light curve gives the bytes `tkvtool series` writes.)");
}

}  // namespace tkv::python
