#include "python/PlaneArrays.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tkv::python {

namespace {

std::string ShapeText(const py::array& array) {
  std::string text = "(";
  for (py::ssize_t i = 0; i < array.ndim(); ++i) {
    if (i) text += ", ";
    text += std::to_string(array.shape(i));
  }
  return text + (array.ndim() == 1 ? ",)" : ")");
}

[[noreturn]] void ThrowExpectedPlane(const char* argument, const std::string& got) {
  throw py::value_error(std::string(argument) +
                        ": expected a numpy.ndarray of dtype uint16 and shape (480, 640), got " +
                        got);
}

}  // namespace

py::array_t<std::uint16_t> CheckedPlaneArray(py::handle object, const char* argument) {
  if (!py::isinstance<py::array>(object))
    ThrowExpectedPlane(argument, py::str(py::type::handle_of(object).attr("__name__")));
  const auto array = py::reinterpret_borrow<py::array>(object);
  // Only native uint16: a silent cast would wrap or drop counts, and a
  // byte-swapped array would be read as other numbers.
  const bool rightType = array.dtype().equal(py::dtype::of<std::uint16_t>());
  const bool rightShape =
      array.ndim() == 2 && array.shape(0) == PlaneHeight && array.shape(1) == PlaneWidth;
  if (!rightType || !rightShape)
    ThrowExpectedPlane(argument, "dtype " + std::string(py::str(array.dtype())) + " and shape " +
                                     ShapeText(array));
  return py::reinterpret_borrow<py::array_t<std::uint16_t>>(array);
}

void CopyArrayToPlane(py::handle object, const char* argument, CountPlane& plane) {
  const py::array_t<std::uint16_t> array = CheckedPlaneArray(object, argument);
  std::uint16_t* counts = plane.MutableData();
  if (array.flags() & py::array::c_style) {
    std::memcpy(counts, array.data(), sizeof(std::uint16_t) * PlaneSize);
  } else {
    // Through the strides byte by byte: a view need not be aligned for uint16.
    const auto* top = reinterpret_cast<const unsigned char*>(array.data());
    for (py::ssize_t y = 0; y < PlaneHeight; ++y) {
      const unsigned char* row = top + y * array.strides(0);
      for (py::ssize_t x = 0; x < PlaneWidth; ++x)
        std::memcpy(counts++, row + x * array.strides(1), sizeof(std::uint16_t));
    }
  }
}

namespace {

// The calling thread's planes not in use by any call. A few are enough: only
// calls nested inside each other hold more than two at once.
constexpr std::size_t SparePlanesKept = 4;

std::vector<std::unique_ptr<CountPlane>>& SparePlanes() {
  thread_local std::vector<std::unique_ptr<CountPlane>> spares = [] {
    std::vector<std::unique_ptr<CountPlane>> kept;
    kept.reserve(SparePlanesKept);  // giving a plane back never allocates
    return kept;
  }();
  return spares;
}

std::unique_ptr<CountPlane> TakePlane() {
  auto& spares = SparePlanes();
  if (spares.empty()) return std::make_unique<CountPlane>();
  std::unique_ptr<CountPlane> plane = std::move(spares.back());
  spares.pop_back();
  return plane;
}

}  // namespace

InputPlane::InputPlane(py::handle array, const char* argument) : plane_(TakePlane()) {
  CopyArrayToPlane(array, argument, *plane_);
}

InputPlane::~InputPlane() {
  auto& spares = SparePlanes();
  if (spares.size() < SparePlanesKept) spares.push_back(std::move(plane_));
}

py::array_t<std::uint16_t> ArrayOwningPlane(std::unique_ptr<CountPlane> plane) {
  std::uint16_t* counts = plane->MutableData();
  py::capsule owner(plane.get(), [](void* p) { delete static_cast<CountPlane*>(p); });
  plane.release();  // the capsule owns it now
  return py::array_t<std::uint16_t>({PlaneHeight, PlaneWidth}, counts, owner);
}

}  // namespace tkv::python
