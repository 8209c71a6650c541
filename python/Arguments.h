#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/TkvFile.h"

namespace tkv::python {

namespace py = pybind11;

// Python arguments as the engine's values. Every refusal names the argument
// and what it expects, and shows at most a short part of what it got:
// TypeError for a value of the wrong kind, ValueError for one of the right
// kind that is out of range. Exceptions raised by the argument's own Python
// code (an __index__ or an iterator failing otherwise) pass through as they are.

// A path (str, bytes or os.PathLike) as the bytes the system sees. ValueError
// for a name with a NUL in it (the system would stop reading the name there
// and open another file) or one that cannot be encoded.
std::string FileSystemPath(py::handle path, const char* argument = "path");

// An integer in min..max: an int, a numpy integer or anything with
// __index__, but not a bool.
std::int64_t IntegerArgument(py::handle value, const char* argument, std::int64_t min,
                             std::int64_t max);

// A real number: an int, a float, a numpy number or anything with __float__,
// but not a bool or text (TypeError). NaN and infinities pass; the caller
// judges them. ValueError for an int too large for a float.
double RealArgument(py::handle value, const char* argument);

// A flag: True or False, numpy.bool_, or a number by its truth. None is
// refused (TypeError): it reads as "not given", not as False.
bool FlagArgument(py::handle value, const char* argument);

// A region's name: a str (TypeError for bytes and anything else) that a
// region file can hold (ValueError otherwise, and for lone surrogates).
std::string NameArgument(py::handle value, const char* argument);

// The index in `words` of a word (str, or bytes in UTF-8) that is one of them.
std::size_t WordArgument(py::handle value, const char* argument,
                         std::span<const std::string_view> words);

// A TKV header: any bytes-like object of 256 bytes (bytes, bytearray,
// memoryview, a numpy array, ...) or an iterable of 256 integers 0..255. A
// str is refused; an iterable is read no further than its 257th item.
HeaderBlock HeaderArgument(py::handle value, const char* argument = "header");

// A parameter that takes any Python object as it is, for the functions above
// to check, but shows in help()'s signatures as the type it expects (a plain
// py::handle parameter would show as "handle").
inline bool AcceptsAnyObject(PyObject*) {
  return true;
}

template <class Shown>
class ArgumentOf : public py::object {
 public:
  PYBIND11_OBJECT_DEFAULT(ArgumentOf, object, AcceptsAnyObject)
};

#define TKV_PYTHON_SHOWN_AS(Name, Text)                        \
  struct Name {                                                \
    static constexpr auto name = py::detail::const_name(Text); \
  }
TKV_PYTHON_SHOWN_AS(ShownAsCounts, "numpy.ndarray[numpy.uint16]");
TKV_PYTHON_SHOWN_AS(ShownAsPath, "str | bytes | os.PathLike");
TKV_PYTHON_SHOWN_AS(ShownAsSource,
                    "str | bytes | os.PathLike | bytearray | memoryview | typing.BinaryIO");
TKV_PYTHON_SHOWN_AS(ShownAsHeader, "bytes");
TKV_PYTHON_SHOWN_AS(ShownAsInteger, "int");
TKV_PYTHON_SHOWN_AS(ShownAsReal, "float");
TKV_PYTHON_SHOWN_AS(ShownAsFlag, "bool");
TKV_PYTHON_SHOWN_AS(ShownAsWord, "str");
TKV_PYTHON_SHOWN_AS(ShownAsPlace, "tuple[int, int] | None");
TKV_PYTHON_SHOWN_AS(ShownAsName, "str");
TKV_PYTHON_SHOWN_AS(ShownAsPoints, "collections.abc.Iterable[tuple[float, float]]");
#undef TKV_PYTHON_SHOWN_AS

using CountsParameter = ArgumentOf<ShownAsCounts>;
using PathParameter = ArgumentOf<ShownAsPath>;
using SourceParameter = ArgumentOf<ShownAsSource>;
using HeaderParameter = ArgumentOf<ShownAsHeader>;
using IntegerParameter = ArgumentOf<ShownAsInteger>;
using RealParameter = ArgumentOf<ShownAsReal>;
using FlagParameter = ArgumentOf<ShownAsFlag>;
using WordParameter = ArgumentOf<ShownAsWord>;
using PlaceParameter = ArgumentOf<ShownAsPlace>;
using NameParameter = ArgumentOf<ShownAsName>;
using PointsParameter = ArgumentOf<ShownAsPoints>;

}  // namespace tkv::python

namespace pybind11::detail {

template <class Shown>
struct handle_type_name<tkv::python::ArgumentOf<Shown>> {
  static constexpr auto name = Shown::name;
};

}  // namespace pybind11::detail
