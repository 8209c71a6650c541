#include "core/NaturalOrder.h"

#include <cstddef>

namespace tkv {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The end of the run of digits that starts at `from`.
std::size_t DigitsEnd(std::string_view text, std::size_t from) {
  while (from < text.size() && IsDigit(text[from])) ++from;
  return from;
}

// -1, 0 or 1 as the number written `a` is below, equal to or above `b`, at
// any length: leading zeros are dropped, then the longer number is larger,
// and numbers of one length compare digit by digit.
int CompareNumbers(std::string_view a, std::string_view b) {
  while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
  while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int order = a.compare(b);
  return (order > 0) - (order < 0);
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      const std::size_t endA = DigitsEnd(a, i), endB = DigitsEnd(b, j);
      if (const int order = CompareNumbers(a.substr(i, endA - i), b.substr(j, endB - j)))
        return order < 0;
      i = endA;
      j = endB;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  if (i == a.size() && j == b.size()) return a < b;  // equal but for leading zeros
  return i == a.size();                              // a prefix comes first
}

}  // namespace tkv
