#include "python/SeriesBinding.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>

#include "arith/Accumulation.h"
#include "core/FrameSeries.h"
#include "core/SeriesError.h"
#include "python/Arguments.h"
#include "python/PlaneArrays.h"
#include "python/WithoutGil.h"

namespace tkv::python {

namespace {

namespace py = pybind11;
using namespace pybind11::literals;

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
  py::register_exception_translator([](std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const SeriesError& e) {
      std::string text = SeriesErrorText(e);
      if (!e.FileName().empty()) text = e.FileName() + ": " + text;
      const py::object instance = type(FileName(text));
      instance.attr("frame") = e.Frame() ? py::cast(e.Frame()) : py::none();
      instance.attr("filename") = e.FileName().empty() ? py::none() : FileName(e.FileName());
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

  std::size_t Count() const override { return count_; }
  std::string FrameName(std::size_t index) const override {
    return base_->FrameName(BaseIndex(index));
  }
  std::string FileOf(std::size_t index) const override { return base_->FileOf(BaseIndex(index)); }
  void Read(std::size_t index, CountPlane& plane, HeaderBlock* header) const override {
    base_->Read(BaseIndex(index), plane, header);
  }
  void AddTo(std::size_t index, std::uint32_t* sum, HeaderBlock* header) const override {
    base_->AddTo(BaseIndex(index), sum, header);
  }

 private:
  std::size_t BaseIndex(std::size_t index) const {
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(start_) +
                                    static_cast<std::ptrdiff_t>(index) * step_);
  }

  std::shared_ptr<const FrameSeries> base_;
  std::size_t start_;
  std::ptrdiff_t step_;
  std::size_t count_;
};

// tkv.Series: the frames, shared by the slices made of it.
struct PySeries {
  std::shared_ptr<const FrameSeries> frames;
};

FrameSeries OpenPaths(py::handle source) {
  std::vector<std::string> names;
  if (py::isinstance<py::str>(source) || py::isinstance<py::bytes>(source) ||
      py::hasattr(source, "__fspath__")) {
    names.push_back(FileSystemPath(source, "source"));
  } else if (py::isinstance<py::iterable>(source)) {
    for (py::handle item : source) names.push_back(FileSystemPath(item, "source"));
    if (names.empty()) throw py::value_error("source: expected at least one path");
  } else {
    throw py::type_error("source: expected a path, or a sequence of paths");
  }
  return WithoutGil([&] { return OpenSeries(names); });
}

PySeries MakeSeries(py::handle source) {
  return PySeries{std::make_shared<const FrameSeries>(OpenPaths(source))};
}

// A series argument: a tkv.Series, or what makes one.
PySeries SeriesArgument(py::handle value) {
  if (py::isinstance<PySeries>(value)) return value.cast<PySeries>();
  return MakeSeries(value);
}

std::size_t IndexArgument(const PySeries& series, py::handle value) {
  const auto size = static_cast<std::int64_t>(series.frames->Size());
  const std::int64_t index =
      IntegerArgument(value, "index", std::numeric_limits<std::int64_t>::min(),
                      std::numeric_limits<std::int64_t>::max());
  const std::int64_t at = index < 0 ? index + size : index;
  if (at < 0 || at >= size)
    throw py::index_error("frame index " + std::to_string(index) + " out of range for " +
                          std::to_string(size) + " frames");
  return static_cast<std::size_t>(at);
}

py::array_t<std::uint16_t> ReadFrame(const PySeries& series, std::size_t index) {
  auto plane = std::make_unique<CountPlane>();
  WithoutGil([&] { series.frames->Read(index, *plane); });
  return ArrayOwningPlane(std::move(plane));
}

py::object GetItem(const PySeries& series, py::handle key) {
  if (!py::isinstance<py::slice>(key)) return ReadFrame(series, IndexArgument(series, key));
  std::size_t start = 0, stop = 0, step = 0, length = 0;
  if (!py::reinterpret_borrow<py::slice>(key).compute(series.frames->Size(), &start, &stop, &step,
                                                      &length))
    throw py::error_already_set();
  FrameSeries slice;
  slice.Append(std::make_shared<SeriesSlice>(series.frames, start,
                                             static_cast<std::ptrdiff_t>(step), length));
  return py::cast(PySeries{std::make_shared<const FrameSeries>(std::move(slice))});
}

py::array_t<std::uint16_t> AsArray(const PySeries& series) {
  const std::size_t n = series.frames->Size();
  py::array_t<std::uint16_t> frames(
      {static_cast<py::ssize_t>(n), py::ssize_t{PlaneHeight}, py::ssize_t{PlaneWidth}});
  std::uint16_t* out = frames.mutable_data();
  WithoutGil([&] {
    CountPlane plane;
    for (std::size_t i = 0; i < n; ++i) {
      series.frames->Read(i, plane);
      std::memcpy(out + i * PlaneSize, plane.Data(), PlaneSize * sizeof(std::uint16_t));
    }
  });
  return frames;
}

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
auto RunOnSeries(bool skipBadFrames, Work&& work) {
  using Clock = std::chrono::steady_clock;
  const py::object main = py::module_::import("threading").attr("main_thread")();
  const bool watch = main.attr("ident").cast<unsigned long>() == PyThread_get_thread_ident();
  std::atomic<bool> stop = false;
  bool interrupted = false;
  SeriesRunControl control;
  control.SkipBadFrames = skipBadFrames;
  control.Stop = &stop;
  Clock::time_point lastLook = Clock::now();
  if (watch)
    control.Progress = [&](std::size_t, std::size_t) {
      const Clock::time_point now = Clock::now();
      if (now - lastLook < std::chrono::milliseconds(25)) return;
      lastLook = now;
      WithGil([&] {
        if (PyErr_CheckSignals() != 0) interrupted = stop = true;
        return 0;
      });
    };
  try {
    return WithoutGil([&] { return work(control); });
  } catch (const SeriesError& e) {
    if (interrupted && e.Code() == SeriesErrorCode::Stopped) throw py::error_already_set();
    throw;
  }
}

void WarnSkipped(const std::vector<SeriesError>& skipped) {
  if (skipped.empty()) return;
  std::string text = "skipped " + std::to_string(skipped.size()) + " bad frame" +
                     (skipped.size() == 1 ? "" : "s") + ":";
  for (const SeriesError& e : skipped) text += "\n  " + e.FileName() + ": " + SeriesErrorText(e);
  if (PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 1) != 0) throw py::error_already_set();
}

FrameRange RangeArguments(py::handle first, py::handle last) {
  const auto most = std::numeric_limits<std::int64_t>::max();
  FrameRange range;
  range.First = static_cast<std::size_t>(IntegerArgument(first, "first", 1, most));
  range.Last =
      last.is_none() ? 0 : static_cast<std::size_t>(IntegerArgument(last, "last", 1, most));
  return range;
}

py::array_t<std::uint32_t> Accumulate(py::handle seriesArgument, py::handle first, py::handle last,
                                      py::handle skip) {
  const PySeries series = SeriesArgument(seriesArgument);
  const FrameRange range = RangeArguments(first, last);
  const bool skipBadFrames = FlagArgument(skip, "skip_bad_frames");
  auto result = std::make_unique<Accumulation>(
      RunOnSeries(skipBadFrames, [&](const SeriesRunControl& control) {
        return AccumulateFrames(*series.frames, range, control);
      }));
  WarnSkipped(result->Skipped);
  if (result->SaturatedPixels > 0) {
    const std::string text = std::to_string(result->SaturatedPixels) +
                             " pixels reached 4294967295 (2^32 - 1) and stay there";
    if (PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 1) != 0) throw py::error_already_set();
  }
  std::uint32_t* sum = result->Sum.data();
  py::capsule owner(result.get(), [](void* p) { delete static_cast<Accumulation*>(p); });
  result.release();  // the capsule owns it now
  return py::array_t<std::uint32_t>({PlaneHeight, PlaneWidth}, sum, owner);
}

}  // namespace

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

  module.def("accumulate", &Accumulate, "series"_a, "first"_a = 1, "last"_a = py::none(),
             py::kw_only(), "skip_bad_frames"_a = false,
             R"(The sum of frames first..last of a series, as uint32 of shape (480, 640).

`series` is a tkv.Series or what makes one (a folder, a list file, paths).
`first` and `last` are frame numbers as tkvtool and the light curves count
them, from 1, both included; `last` None is the last frame. Each frame is
read once, piece by piece, with the GIL released; Ctrl-C stops the work after
the current frame with KeyboardInterrupt. A bad frame raises tkv.SeriesError,
unless skip_bad_frames is true: then it is left out and every frame left out
is named in one UserWarning. A sum beyond 2^32 - 1 (possible past 65,537
frames) stays at 2^32 - 1. The same sum as `tkvtool accumulate` writes to
FITS.)");
}

}  // namespace tkv::python
