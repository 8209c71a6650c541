#include "python/Files.h"

#include <pybind11/numpy.h>

#include <cstring>
#include <memory>
#include <utility>

#include "core/IoError.h"
#include "core/TkvFile.h"
#include "python/Arguments.h"
#include "python/IoErrorTranslation.h"
#include "python/PlaneArrays.h"
#include "python/ResultObjects.h"

namespace tkv::python {

namespace {

namespace py = pybind11;
using namespace pybind11::literals;

Image Read(PathParameter path, FlagParameter keepHeaderFlag) {
  const std::string fileName = FileSystemPath(path);
  const bool keepHeader = FlagArgument(keepHeaderFlag, "keep_header");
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

void Write(PathParameter path, CountsParameter counts, HeaderParameter header) {
  const std::string fileName = FileSystemPath(path);
  // The header is converted first: its iteration may run Python code, and
  // the counts are then copied as they stand when the writing starts.
  const HeaderBlock block = HeaderArgument(header);
  const InputPlane plane(counts, "counts");
  py::gil_scoped_release unlocked;
  WriteTkvFile(fileName, block, *plane);
}

}  // namespace

void DefineFiles(py::module_& module) {
  module.def("read", &Read, "path"_a, "keep_header"_a = true,
             (R"(Reads a TKV file: a 256-byte header, then 640 x 480 big-endian counts.

A file that ends early is no error: the counts it holds are read, the rest are
0, and ended_early and first_missing say where it ended. With keep_header=False
the header is not read at all (as for Image 2) and Image.header is 256 zeros.

Raises tkv.IoError (an OSError) with the I/O error code as errno and its
message as strerror, among them
)" + DescribeIoErrors({{FileNotFound},
                       {InvalidFilename, "no such folder"},
                       {FileAccessDenied},
                       {ReadBeyondEndOfFile, "shorter than its header, with keep_header=True"}}))
                 .c_str());

  module.def("write", &Write, "path"_a, "counts"_a,
             py::arg_v("header", py::bytes(std::string(TkvHeaderSize, '\0')), "bytes(256)"),
             (R"(Writes counts (uint16, shape (480, 640)) and a 256-byte header as a TKV file.

The writer the programs use: an existing file is replaced only once the new
contents are written in full, so a failure leaves it as it was. The header is
any bytes-like object of 256 bytes, or 256 integers 0..255. Raises ValueError
or TypeError naming the argument for counts of another dtype or shape or
another header, and tkv.IoError (an OSError) with the I/O error code and message
when the file cannot be written, among them
)" + DescribeIoErrors({{InvalidFilename, "no such folder"}, {FileAccessDenied}, {DiskFull}}))
                 .c_str());
}

}  // namespace tkv::python
