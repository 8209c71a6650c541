/*
 * Offers the core's folder pairing to Python as pair_folders. Paths go in as the system's bytes
 * and come back as str, in lists of plain tuples. The GIL is released only around the pairing
 * itself, since converting arguments and building results touch Python objects. A PairingError
 * becomes a ValueError here; other exceptions leave as they are.
 */
#include "python/FolderPairsBinding.h"

#include <string>

#include "core/FolderPairs.h"
#include "python/Arguments.h"
#include "python/WithoutGil.h"

namespace tkv::python {

namespace {

namespace py = pybind11;
using namespace pybind11::literals;

// A path as Python shows it: the system's bytes decoded as os.fsdecode does.
py::str PathText(const std::string& path) {
  // On POSIX, bytes that do not decode become lone surrogates, which FileSystemPath encodes back
  // to the same bytes, so a returned path still opens its file.
  const auto text = py::reinterpret_steal<py::str>(
      PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size())));
  if (!text) throw py::error_already_set();
  return text;
}

py::tuple PairFoldersOf(PathParameter folder1, PathParameter folder2, PathParameter output) {
  const std::string one = FileSystemPath(folder1, "folder1"),
                    two = FileSystemPath(folder2, "folder2"),
                    out = FileSystemPath(output, "output");
  FolderPairing pairing;
  try {
    // The lambda uses only C++ strings, all converted beforehand, because no Python object may be
    // touched without the GIL.
    pairing = WithoutGil([&] { return PairFolders(one, two, out); });
  } catch (const PairingError& e) {
    py::str message(e.what());
    // Joined as Python strings, since a file name need not be valid UTF-8, which making a str from
    // a std::string requires.
    if (!e.FileName().empty()) message = py::str("{}: {}").format(PathText(e.FileName()), message);
    PyErr_SetObject(PyExc_ValueError, message.ptr());
    throw py::error_already_set();
  }
  py::list pairs, unpaired;
  for (const ImagePair& pair : pairing.Pairs)
    pairs.append(
        py::make_tuple(PathText(pair.Image1), PathText(pair.Image2), PathText(pair.Output)));
  // The message can name a folder, so it is decoded like a path.
  for (const UnpairedFile& file : pairing.Unpaired)
    unpaired.append(py::make_tuple(PathText(file.Path), PathText(file.Message)));
  return py::make_tuple(pairs, unpaired);
}

}  // namespace

void DefineFolderPairs(py::module_& module) {
  module.def("pair_folders", &PairFoldersOf, "folder1"_a, "folder2"_a, "output"_a,
             R"(Pairs the TKV files of two folders by name, as tkvtool's folder batch does.

Returns (pairs, unpaired). pairs lists (image1, image2, output) for every name
ending in ".tkv" (any case) found in both folders, sorted by name, output being
that name in the output folder. unpaired lists (path, message) for every such
file whose name is in one folder only ("no file of that name in FOLDER"): a
batch reports each as a failed pair. Other files are left alone. Paths are
str. Nothing is made: create the output folder once the work can start.

Raises ValueError when the output folder is, or resolves to, an input folder
(links, "." and ".." followed), when it or a folder on its path exists but is
not a folder, or when, through links, one pair would write a file that another
writes or reads; tkv.IoError (an OSError) when a folder cannot be read.)");
}

}  // namespace tkv::python
