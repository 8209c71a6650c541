#include "python/Files.h"

#include <pybind11/numpy.h>

#include <cstring>
#include <memory>
#include <utility>

#include "core/TkvFile.h"
#include "python/IoErrors.h"
#include "python/PlaneArrays.h"

namespace tkv::python {

namespace {

namespace py = pybind11;
using namespace pybind11::literals;

struct Image {
  py::array_t<std::uint16_t> counts;
  py::bytes header;
  bool endedEarly = false;
  py::object firstMissing;  // (y, x), 1-based, or None
};

Image Read(py::handle path, bool keepHeader) {
  const std::string fileName = FileSystemPath(path);
  auto plane = std::make_unique<CountPlane>();
  HeaderBlock header{};
  TkvReadResult result;
  {
    py::gil_scoped_release unlocked;
    result = ReadTkvFile(fileName, *plane, keepHeader ? KeepHeader(header) : SkipHeader);
  }
  Image image;
  image.counts = ArrayOwningPlane(std::move(plane));
  image.header = py::bytes(reinterpret_cast<const char*>(header.data()), header.size());
  image.endedEarly = result.EndedEarly;
  image.firstMissing = result.EndedEarly
                           ? py::object(py::make_tuple(result.FirstMissingY, result.FirstMissingX))
                           : py::none();
  return image;
}

// Any bytes-like header (bytes, bytearray, memoryview, ...) of exactly 256 bytes.
HeaderBlock HeaderFromBytes(py::handle object) {
  const auto bytes = py::reinterpret_steal<py::bytes>(PyBytes_FromObject(object.ptr()));
  if (!bytes) throw py::error_already_set();
  const std::string_view data(bytes);
  if (data.size() != TkvHeaderSize)
    throw py::value_error("header: expected 256 bytes, got " + std::to_string(data.size()));
  HeaderBlock header;
  std::memcpy(header.data(), data.data(), header.size());
  return header;
}

void Write(py::handle path, py::handle counts, py::handle header) {
  const std::string fileName = FileSystemPath(path);
  // The header is converted first: its iteration may run Python code, and
  // the counts are then copied as they stand when the writing starts.
  const HeaderBlock block = HeaderFromBytes(header);
  const InputPlane plane(counts, "counts");
  py::gil_scoped_release unlocked;
  WriteTkvFile(fileName, block, *plane);
}

}  // namespace

void DefineFiles(py::module_& module) {
  py::class_<Image>(module, "Image", "A TKV file as read by tkv.read.")
      .def_readonly("counts", &Image::counts,
                    "numpy.ndarray, uint16, shape (480, 640): counts[y - 1, x - 1] is the "
                    "count of pixel [x, y]. Counts the file lacked are 0.")
      .def_readonly("header", &Image::header,
                    "The file's first 256 bytes as they stand (all zero when read with "
                    "keep_header=False).")
      .def_readonly("ended_early", &Image::endedEarly,
                    "True when the file ended before all 307,200 counts.")
      .def_readonly("first_missing", &Image::firstMissing,
                    "(y, x), 1-based, of the first count the file lacked, or None.")
      .def("__repr__", [](const Image& image) {
        return "<tkv.Image ended_early=" + std::string(image.endedEarly ? "True" : "False") + ">";
      });

  module.def("read", &Read, "path"_a, "keep_header"_a = true,
             R"(Reads a TKV file: a 256-byte header, then 640 x 480 big-endian counts.

A file that ends early is no error: the counts it holds are read, the rest are
0, and ended_early and first_missing say where it ended. With keep_header=False
the header is not read at all (as for Image 2) and Image.header is 256 zeros.

Raises tkv.IoError (an OSError) with the I/O error code and message: errno 2
"File not found", 3 "Invalid filename" (no such folder), 5 "File access denied",
100 "Read beyond end of file" (shorter than its header, with keep_header=True).)");

  module.def("write", &Write, "path"_a, "counts"_a, "header"_a = py::bytes(std::string(256, '\0')),
             R"(Writes counts (uint16, shape (480, 640)) and a 256-byte header as a TKV file.

The writer the programs use: an existing file is replaced only once the new
contents are written in full, so a failure leaves it as it was. Raises
ValueError for counts of another dtype or shape or a header that is not 256
bytes, and tkv.IoError (an OSError) with the I/O error code and message when
the file cannot be written (5 "File access denied", 101 "Disk full", ...).)");
}

}  // namespace tkv::python
