#include "python/Files.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/IoError.h"
#include "core/TkvCodec.h"
#include "core/TkvFile.h"
#include "python/IoErrors.h"
#include "python/PlaneArrays.h"
#include "python/WithoutGil.h"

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

// The Python face of IoError, raised here for inputs that have no file name.
py::handle ioErrorType;

[[noreturn]] void RaiseIoError(int code, py::object fileName) {
  const py::tuple args = py::make_tuple(code, IoErrorMessage(code), std::move(fileName));
  PyErr_SetObject(ioErrorType.ptr(), args.ptr());
  throw py::error_already_set();
}

Image ImageOf(std::unique_ptr<CountPlane> plane, const HeaderBlock& header,
              const TkvReadResult& result) {
  Image image;
  image.counts = ArrayOwningPlane(std::move(plane));
  image.header = py::bytes(reinterpret_cast<const char*>(header.data()), header.size());
  image.endedEarly = result.EndedEarly;
  image.firstMissing = result.EndedEarly
                           ? py::object(py::make_tuple(result.FirstMissingY, result.FirstMissingX))
                           : py::none();
  return image;
}

// The bytes of a TKV file given in memory, decoded by the reader's own rules;
// an input shorter than its header raises IoError naming `fileName`.
Image Decode(std::span<const std::uint8_t> bytes, bool keepHeader, py::object fileName) {
  auto plane = std::make_unique<CountPlane>();
  HeaderBlock header{};
  TkvReadResult result;
  try {
    result = DecodeTkv(bytes, *plane, keepHeader ? KeepHeader(header) : SkipHeader);
  } catch (const IoError& e) {
    RaiseIoError(e.Code(), std::move(fileName));
  }
  return ImageOf(std::move(plane), header, result);
}

// The buffer of a bytes-like object of single bytes (bytes, bytearray,
// memoryview, mmap, a numpy array of uint8), C-contiguous.
py::buffer_info ByteBuffer(py::handle object, const char* what) {
  py::buffer_info buffer = py::reinterpret_borrow<py::buffer>(object).request();
  const bool contiguous = buffer.ndim <= 1 && (buffer.ndim == 0 || buffer.strides[0] == 1);
  if (buffer.itemsize != 1 || !contiguous)
    throw py::type_error(std::string(what) + ": expected contiguous single bytes, got items of " +
                         std::to_string(buffer.itemsize) + " bytes in format '" + buffer.format +
                         "'");
  return buffer;
}

std::span<const std::uint8_t> BytesOf(const py::buffer_info& buffer) {
  return {static_cast<const std::uint8_t*>(buffer.ptr), static_cast<std::size_t>(buffer.size)};
}

// No file name is this long (PATH_MAX counts its closing zero byte) or holds
// a zero byte.
constexpr std::size_t TooLongForAPath = PATH_MAX;
constexpr std::size_t FileBytes = TkvFileSize;

// Bytes are a file name (as os.fsencode gives) unless they cannot be one: then
// they are the file's contents.
bool IsFileContents(py::handle object) {
  if (!PyBytes_Check(object.ptr())) return PyObject_CheckBuffer(object.ptr()) != 0;
  const std::string_view bytes = py::reinterpret_borrow<py::bytes>(object);
  return bytes.size() >= TooLongForAPath || bytes.find('\0') != std::string_view::npos;
}

// Up to one file's worth from a binary file object's read(), leaving the
// stream just after the image, so that images stored one after the other are
// read one by one.
std::vector<std::uint8_t> ReadStream(py::handle stream) {
  const py::object read = stream.attr("read");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(FileBytes);
  while (bytes.size() < FileBytes) {
    const py::object chunk = read(FileBytes - bytes.size());
    if (chunk.is_none()) break;  // a non-blocking stream with nothing ready
    if (PyUnicode_Check(chunk.ptr()))
      throw py::type_error("path: read() gave str; open the file in binary mode ('rb')");
    if (!PyObject_CheckBuffer(chunk.ptr()))
      throw py::type_error("path: read() must give bytes, got " +
                           std::string(py::str(py::type::handle_of(chunk).attr("__name__"))));
    const py::buffer_info buffer = ByteBuffer(chunk, "path: read()");
    const std::span<const std::uint8_t> got = BytesOf(buffer);
    if (got.empty()) break;
    bytes.insert(
        bytes.end(), got.begin(),
        got.begin() + static_cast<std::ptrdiff_t>(std::min(got.size(), FileBytes - bytes.size())));
  }
  return bytes;
}

Image Read(py::handle source, bool keepHeader) {
  if (IsFileContents(source))
    return Decode(BytesOf(ByteBuffer(source, "path")), keepHeader, py::none());
  if (!PyUnicode_Check(source.ptr()) && !PyBytes_Check(source.ptr()) &&
      !py::hasattr(source, "__fspath__") && py::hasattr(source, "read")) {
    const std::vector<std::uint8_t> bytes = ReadStream(source);
    return Decode(bytes, keepHeader, py::getattr(source, "name", py::none()));
  }

  const std::string fileName = FileSystemPath(source);
  auto plane = std::make_unique<CountPlane>();
  HeaderBlock header{};
  const TkvReadResult result = WithoutGil(
      [&] { return ReadTkvFile(fileName, *plane, keepHeader ? KeepHeader(header) : SkipHeader); });
  return ImageOf(std::move(plane), header, result);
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
  const CountPlane& plane = ScratchCopy(counts, "counts", 0);
  const HeaderBlock block = HeaderFromBytes(header);
  WithoutGil([&] { WriteTkvFile(fileName, block, plane); });
}

}  // namespace

void DefineFiles(py::module_& module) {
  ioErrorType = py::object(module.attr("IoError")).release();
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

path is a file name (str, bytes or os.PathLike), the file's contents in
memory (bytearray, memoryview or any other buffer of single bytes; bytes of
4,096 or more or holding a zero byte, which no file name can), or a binary
file object (anything whose read(n) gives bytes, such as io.BytesIO or a file
opened with 'rb'), which is read for one file's worth and left just after it.

A file that ends early is no error: the counts it holds are read, the rest are
0, and ended_early and first_missing say where it ended. With keep_header=False
the header is not read at all (as for Image 2) and Image.header is 256 zeros.

Raises tkv.IoError (an OSError) with the I/O error code and message: errno 2
"File not found", 3 "Invalid filename" (no such folder), 5 "File access denied",
100 "Read beyond end of file" (shorter than its header, with keep_header=True;
its filename is None for contents in memory). TypeError for a file object
opened in text mode or a buffer of larger items.)");

  module.def("write", &Write, "path"_a, "counts"_a, "header"_a = py::bytes(std::string(256, '\0')),
             R"(Writes counts (uint16, shape (480, 640)) and a 256-byte header as a TKV file.

The writer the programs use: an existing file is replaced only once the new
contents are written in full, so a failure leaves it as it was. Raises
ValueError for counts of another dtype or shape or a header that is not 256
bytes, and tkv.IoError (an OSError) with the I/O error code and message when
the file cannot be written (5 "File access denied", 101 "Disk full", ...).)");
}

}  // namespace tkv::python
