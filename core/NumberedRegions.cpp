/*
 * Keeps regions, numbers and hidden flags in three vectors that share one index, beside a set of
 * the numbers in use. Insert and Erase change all four together; Erase leaves the next number
 * alone, so TakeNumber does not hand an erased one out again.
 */
#include "core/NumberedRegions.h"

#include <algorithm>
#include <stdexcept>

namespace tkv {

NumberedRegion NumberedRegions::Entry(std::size_t index) const {
  return {numbers_.at(index), regions_.at(index), hidden_.at(index)};
}

std::vector<NumberedRegion> NumberedRegions::Entries() const {
  std::vector<NumberedRegion> entries;
  entries.reserve(Size());
  for (std::size_t i = 0; i < Size(); ++i) entries.push_back(Entry(i));
  return entries;
}

std::optional<std::size_t> NumberedRegions::IndexOf(std::size_t number) const {
  if (!HasNumber(number)) return std::nullopt;
  const auto at = std::find(numbers_.begin(), numbers_.end(), number);
  if (at == numbers_.end()) return std::nullopt;
  return static_cast<std::size_t>(at - numbers_.begin());
}

void NumberedRegions::RaiseNextNumber(std::size_t next) {
  next_ = std::max(next_, next);
}

void NumberedRegions::Insert(std::size_t index, NumberedRegion entry) {
  if (index > Size()) throw std::out_of_range("region index past the end");
  // Tested before anything changes, so a refused entry leaves the lists as they were. An erased
  // number passes and can be put back.
  if (entry.Number == 0 || entry.Number > MaxRegionNumber || HasNumber(entry.Number))
    throw std::invalid_argument("region number out of range or in use");
  const auto offset = static_cast<std::ptrdiff_t>(index);
  regions_.insert(regions_.begin() + offset, std::move(entry.Value));
  numbers_.insert(numbers_.begin() + offset, entry.Number);
  hidden_.insert(hidden_.begin() + offset, entry.Hidden);
  used_.insert(entry.Number);
  // With 3 as the next number, inserting 7 makes it 8; putting back 2 then leaves it at 8.
  RaiseNextNumber(entry.Number + 1);
}

void NumberedRegions::Erase(std::size_t index) {
  if (index >= Size()) throw std::out_of_range("region index past the end");
  const auto offset = static_cast<std::ptrdiff_t>(index);
  // Has to come before numbers_ loses the entry, as the number is read from there.
  used_.erase(numbers_[index]);
  regions_.erase(regions_.begin() + offset);
  numbers_.erase(numbers_.begin() + offset);
  hidden_.erase(hidden_.begin() + offset);
}

}  // namespace tkv
