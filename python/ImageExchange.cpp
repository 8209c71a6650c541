/*
 * Passes counts between NumPy arrays and image files for Python. Export converts its arguments
 * first and then lets the codec write; ImportImage lets the codec read and then wraps the result
 * as an Image. Both run the codec through WithCodecErrors, which turns a CodecError into a
 * ValueError.
 */
#include "python/ImageExchange.h"

#include <memory>
#include <string>

#include "codec/CodecError.h"
#include "codec/CountExchange.h"
#include "core/IoError.h"
#include "python/Arguments.h"
#include "python/IoErrorTranslation.h"
#include "python/PlaneArrays.h"
#include "python/ResultObjects.h"
#include "python/StoppableRead.h"

namespace tkv::python {

namespace {

namespace py = pybind11;
using namespace pybind11::literals;

// A refused image or name raises ValueError naming the file.
template <typename Call>
auto WithCodecErrors(const std::string& fileName, Call call) {
  try {
    // Only CodecError is caught here; an IoError passes on, to become tkv.IoError in
    // RegisterIoError's translator.
    return WithoutGilStoppable(call);
  } catch (const CodecError& e) {
    throw py::value_error(fileName + ": " + e.what());
  }
}

void Export(PathParameter path, CountsParameter counts, py::object header) {
  // Path, header and counts are all converted before the codec is called, so a refused argument
  // leaves the file untouched.
  const std::string fileName = FileSystemPath(path);
  const HeaderBlock block = header.is_none() ? HeaderBlock{} : HeaderArgument(header);
  const InputPlane plane(counts, "counts");
  WithCodecErrors(fileName, [&] { ExportCounts(fileName, *plane, block); });
}

Image ImportImage(PathParameter path) {
  const std::string fileName = FileSystemPath(path);
  auto imported = std::make_unique<ImportedCounts>(
      WithCodecErrors(fileName, [&] { return ImportCounts(fileName); }));
  // A file that carried no header gets a value-initialised block, so the Image has header bytes in
  // either case.
  const HeaderBlock header = imported->Header.value_or(HeaderBlock{});
  Image image;
  // The plane moves into a heap object of its own, since imported is destroyed when this function
  // returns.
  image.counts = ArrayOwningPlane(std::make_unique<CountPlane>(std::move(imported->Plane)));
  // The length is passed because a zero byte would otherwise end the string.
  image.header = py::bytes(reinterpret_cast<const char*>(header.data()), header.size());
  image.firstMissing = py::none();
  return image;
}

}  // namespace

void DefineImageExchange(py::module_& module) {
  // pybind11 copies the docstring during def, so the temporary string behind c_str() lives long
  // enough.
  module.def("export", &Export, "path"_a, "counts"_a, "header"_a = py::none(),
             (R"(Writes counts (uint16, shape (480, 640)) for other tools, by the extension of path:
.tif or .tiff (16-bit greyscale TIFF), .png (16-bit greyscale PNG) or .fits
(unsigned 16-bit FITS with the header, 256 bytes or None for zeros, kept in
the keyword TKVHEAD in hex; rows stored from the bottom, as FITS viewers
expect). Written as every save is: an existing file is replaced only once the
new contents are complete. Raises ValueError for another extension or
counts of another dtype or shape, and tkv.IoError when the file cannot be
written, among them
)" + DescribeIoErrors({{InvalidFilename, "no such folder"}, {FileAccessDenied}, {DiskFull}}))
                 .c_str());
  module.def("import_image", &ImportImage, "path"_a,
             (R"(Reads the counts of another tool's image as a tkv.Image.

A 640 x 480 single-channel TIFF or PNG of unsigned 8- or 16-bit samples, or an
integer FITS image with every value within 0..65535 (told apart by their
contents). The header is the one a FITS file kept in TKVHEAD, else 256 zeros.
Any other image (another size, colour, floating-point or negative values,
several pages, planes or images) raises ValueError saying which; a file that
cannot be read raises tkv.IoError, among them
)" + DescribeIoErrors({{FileNotFound}, {InvalidFilename, "no such folder"}, {FileAccessDenied}}))
                 .c_str());
}

}  // namespace tkv::python
