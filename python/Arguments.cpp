/*
 * Turns Python call arguments into checked C++ values, or ends the call with an exception whose
 * text names the argument. Kinds that Python's own conversions would let through, such as a bool
 * for an integer, are turned away before the C API is asked to convert. When a C API call fails,
 * its pending error is fetched into an error_already_set and handed to RaiseFrom, which rewords it
 * or lets it pass. No state is kept between calls, but the GIL must be held throughout.
 */
#include "python/Arguments.h"

#include <cstring>
#include <optional>

#include "core/Region.h"

namespace tkv::python {

namespace {

// What a refusal shows of a value: its type's name, or a repr cut short, so
// that no message ever holds a whole array or a page of text.
std::string TypeName(py::handle value) {
  return py::str(py::type::handle_of(value).attr("__name__"));
}

std::string ShortRepr(py::handle value) {
  constexpr std::size_t Longest = 40;
  std::string text;
  try {
    text = py::repr(value);
  } catch (py::error_already_set&) {
    // repr() runs the value's own code and may raise; the refusal being built must still come out,
    // so the type's name stands in.
    return TypeName(value);
  }
  // A repr of 50 bytes becomes its first 37 and three dots, 40 in all; one of exactly 40 stays
  // whole.
  if (text.size() > Longest) text = text.substr(0, Longest - 3) + "...";
  return text;
}

// The TypeError or ValueError just raised by Python code, raised again as
// `type` with `message`, the original as its cause; any other exception (an
// interrupt, an error of the caller's own kind) passes through unchanged.
[[noreturn]] void RaiseFrom(py::error_already_set& error, PyObject* type,
                            const std::string& message) {
  if (!error.matches(PyExc_TypeError) && !error.matches(PyExc_ValueError)) throw error;
  // This only sets the new Python error; the throw below carries it as a C++ exception, so control
  // never returns to the caller.
  py::raise_from(error, type, message.c_str());
  throw py::error_already_set();
}

bool IsBool(py::handle value) {
  // Python's bool is a subclass of int, so the integer and float conversions would take True as 1.
  if (PyBool_Check(value.ptr())) return true;
  // numpy's bool is no int subclass, but has __index__ (deprecated).
  const std::string_view typeName = Py_TYPE(value.ptr())->tp_name;
  // The scalar's name depends on the numpy release. Comparing names also spares importing numpy.
  return typeName == "numpy.bool_" || typeName == "numpy.bool";
}

std::string Expected(std::int64_t min, std::int64_t max) {
  return std::to_string(min) + ".." + std::to_string(max);
}

}  // namespace

std::string FileSystemPath(py::handle path, const char* argument) {
  const std::string name(argument);
  py::object encoded;
  try {
    // Gives bytes back unchanged, encodes a str and asks a PathLike for its path, which may run
    // Python code.
    encoded = py::module_::import("os").attr("fsencode")(path);
  } catch (py::error_already_set& error) {
    if (error.matches(PyExc_TypeError))
      RaiseFrom(error, PyExc_TypeError,
                name + ": expected str, bytes or os.PathLike, got " + TypeName(path));
    // UnicodeEncodeError is a ValueError, so it is reworded here; errors of other kinds pass
    // through RaiseFrom.
    RaiseFrom(error, PyExc_ValueError, name + ": cannot be encoded as a file name");
  }
  auto bytes = encoded.cast<std::string>();
  if (bytes.find('\0') != std::string::npos) throw py::value_error(name + ": embedded null byte");
  return bytes;
}

std::int64_t IntegerArgument(py::handle value, const char* argument, std::int64_t min,
                             std::int64_t max) {
  const std::string expected =
      std::string(argument) + ": expected an integer " + Expected(min, max);
  if (IsBool(value)) throw py::type_error(expected + ", got " + TypeName(value));
  // Returns a new reference, or null with a Python error set, hence the steal and the check.
  const auto index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!index) {
    py::error_already_set error;
    RaiseFrom(error, PyExc_TypeError, expected + ", got " + TypeName(value));
  }
  int overflow = 0;
  const long long number = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  // -1 is also a valid number, so only a pending error marks failure. An int beyond 64 bits sets
  // no error: it sets overflow, and the range check below refuses it.
  if (number == -1 && PyErr_Occurred()) throw py::error_already_set();
  if (overflow != 0 || number < min || number > max)
    throw py::value_error(std::string(argument) + ": expected " + Expected(min, max) + ", got " +
                          ShortRepr(index));
  return number;
}

double RealArgument(py::handle value, const char* argument) {
  const std::string expected = std::string(argument) + ": expected a number, got ";
  // A str or bytes has no __float__, but a bool would pass as 1 or 0.
  const PyNumberMethods* number = Py_TYPE(value.ptr())->tp_as_number;
  // Either slot will do, as PyFloat_AsDouble falls back from __float__ to __index__. A str does
  // have a number table, for its % operator, so testing the table for null would not be enough.
  if (IsBool(value) || !number || (!number->nb_float && !number->nb_index))
    throw py::type_error(expected + TypeName(value));
  const double real = PyFloat_AsDouble(value.ptr());
  if (real == -1.0 && PyErr_Occurred()) {
    py::error_already_set error;
    // OverflowError, as for 10**400, is neither a TypeError nor a ValueError, so RaiseFrom would
    // let it through unchanged.
    if (error.matches(PyExc_OverflowError)) {
      py::raise_from(error, PyExc_ValueError,
                     (std::string(argument) + ": too large a number").c_str());
      throw py::error_already_set();
    }
    RaiseFrom(error, PyExc_TypeError, expected + TypeName(value));
  }
  return real;
}

bool FlagArgument(py::handle value, const char* argument) {
  const std::string expected = std::string(argument) + ": expected True or False, got ";
  // None has a truth slot of its own and would pass the next check as False.
  if (value.is_none()) throw py::type_error(expected + "None");
  const PyNumberMethods* number = Py_TYPE(value.ptr())->tp_as_number;
  // A str or list takes its truth from its length and leaves this slot empty, so "no" is refused
  // rather than read as True.
  if (!number || !number->nb_bool) throw py::type_error(expected + TypeName(value));
  const int truth = PyObject_IsTrue(value.ptr());
  // A numpy array of several items has the slot but raises ValueError when asked; that becomes a
  // TypeError here.
  if (truth < 0) {
    py::error_already_set error;
    RaiseFrom(error, PyExc_TypeError, expected + TypeName(value));
  }
  return truth != 0;
}

std::string NameArgument(py::handle value, const char* argument) {
  if (!PyUnicode_Check(value.ptr()))
    throw py::type_error(std::string(argument) + ": expected a str, got " + TypeName(value));
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(value.ptr(), &size);
  if (!text) {
    py::error_already_set error;
    RaiseFrom(error, PyExc_ValueError, std::string(argument) + ": cannot be written as UTF-8");
  }
  // The explicit size keeps any zero byte inside the name, so the check below sees all of it.
  std::string name(text, static_cast<std::size_t>(size));
  if (!IsWritableRegionName(name))
    throw py::value_error(std::string(argument) + ": " +
                          RegionProblemMessage(RegionProblem::BadName));
  return name;
}

std::size_t WordArgument(py::handle value, const char* argument,
                         std::span<const std::string_view> words) {
  std::string expected = std::string(argument) + ": expected ";
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Three words read "'a', 'b' or 'c'", two read "'a' or 'b'".
    if (i) expected += i + 1 == words.size() ? " or " : ", ";
    expected += "'" + std::string(words[i]) + "'";
  }
  expected += ", got ";
  std::optional<std::string_view> word;
  if (PyUnicode_Check(value.ptr())) {
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(value.ptr(), &size);
    if (!text) {
      py::error_already_set error;
      RaiseFrom(error, PyExc_ValueError, expected + ShortRepr(value));
    }
    // A view into memory the str object owns, valid while the caller holds value.
    word = std::string_view(text, static_cast<std::size_t>(size));
  } else if (PyBytes_Check(value.ptr())) {
    word = std::string_view(PyBytes_AS_STRING(value.ptr()),
                            static_cast<std::size_t>(PyBytes_GET_SIZE(value.ptr())));
  } else {
    throw py::type_error(expected + TypeName(value));
  }
  for (std::size_t i = 0; i < words.size(); ++i)
    if (words[i] == *word) return i;
  throw py::value_error(expected + ShortRepr(value));
}

HeaderBlock HeaderArgument(py::handle value, const char* argument) {
  const std::string name(argument);
  const std::string size = std::to_string(TkvHeaderSize);
  const std::string expected = name + ": expected " + size +
                               " bytes (bytes, bytearray, memoryview or integers 0..255), got ";
  // A str is iterable and would otherwise be reported below for its items.
  if (PyUnicode_Check(value.ptr())) throw py::type_error(expected + "str");
  py::object bytes;
  bool cutShort = false;
  if (PyObject_CheckBuffer(value.ptr())) {
    // Copies the buffer's raw bytes, whatever its item type: 128 uint16 items also make 256 bytes.
    bytes = py::reinterpret_steal<py::object>(PyBytes_FromObject(value.ptr()));
    if (!bytes) throw py::error_already_set();
  } else {
    py::object items;
    try {
      // One item more than a header holds is enough to know it is too long,
      // and an endless iterator then ends.
      items = py::module_::import("itertools").attr("islice")(py::iter(value), TkvHeaderSize + 1);
    } catch (py::error_already_set& error) {
      RaiseFrom(error, PyExc_TypeError, expected + TypeName(value));
    }
    bytes = py::reinterpret_steal<py::object>(PyBytes_FromObject(items.ptr()));
    if (!bytes) {
      py::error_already_set error;
      const std::string message = name + ": every item must be an integer 0..255";
      // An item such as "a" stays a TypeError and one such as 300 a ValueError.
      RaiseFrom(error, error.matches(PyExc_TypeError) ? PyExc_TypeError : PyExc_ValueError,
                message);
    }
    cutShort = true;
  }
  const Py_ssize_t got = PyBytes_GET_SIZE(bytes.ptr());
  // An iterable of 1,000 items was cut at 257, so its true length is unknown and the message says
  // "more"; a bytes object of 300 is reported as 300.
  if (got != TkvHeaderSize)
    throw py::value_error(name + ": expected " + size + " bytes, got " +
                          (cutShort && got > TkvHeaderSize ? "more" : std::to_string(got)));
  HeaderBlock header;
  std::memcpy(header.data(), PyBytes_AS_STRING(bytes.ptr()), header.size());
  return header;
}

}  // namespace tkv::python
