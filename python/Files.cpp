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
#include "python/Arguments.h"
#include "python/IoErrorTranslation.h"
#include "python/PlaneArrays.h"
#include "python/ResultObjects.h"
#include "python/StoppableRead.h"
#include "python/WithoutGil.h"

namespace tkv::python {

namespace {

namespace py = pybind11;
using namespace pybind11::literals;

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

Image Read(SourceParameter source, FlagParameter keepHeaderFlag) {
  const bool keepHeader = FlagArgument(keepHeaderFlag, "keep_header");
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
  const TkvReadResult result = WithoutGilStoppable(
      [&] { return ReadTkvFile(fileName, *plane, keepHeader ? KeepHeader(header) : SkipHeader); });
  return ImageOf(std::move(plane), header, result);
}

void Write(PathParameter path, CountsParameter counts, HeaderParameter header) {
  const std::string fileName = FileSystemPath(path);
  // The header is converted first: its iteration may run Python code, and
  // the counts are then copied as they stand when the writing starts.
  const HeaderBlock block = HeaderArgument(header);
  const InputPlane plane(counts, "counts");
  WithoutGil([&] { WriteTkvFile(fileName, block, *plane); });
}

}  // namespace

void DefineFiles(py::module_& module) {
  ioErrorType = py::object(module.attr("IoError")).release();
  module.def(
      "read", &Read, "path"_a, "keep_header"_a = true,
      (R"(Reads a TKV file: a 256-byte header, then 640 x 480 big-endian counts.

path is a file name (str, bytes or os.PathLike), the file's contents in
memory (bytearray, memoryview or any other buffer of single bytes; bytes of
4,096 or more or holding a zero byte, which no file name can), or a binary
file object (anything whose read(n) gives bytes, such as io.BytesIO or a file
opened with 'rb'), which is read for one file's worth and left just after it.

A file that ends early is no error: the counts it holds are read, the rest are
0, and ended_early and first_missing say where it ended. With keep_header=False
the header is not read at all (as for Image 2) and Image.header is 256 zeros.

Raises tkv.IoError (an OSError) with the I/O error code as errno and its
message as strerror (its filename is None for contents in memory), among them
)" +
       DescribeIoErrors({{FileNotFound},
                         {InvalidFilename, "no such folder"},
                         {FileAccessDenied},
                         {ReadBeyondEndOfFile, "shorter than its header, with keep_header=True"}}) +
       R"(
TypeError for a file object opened in text mode or a buffer of larger items.)")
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
