#pragma once

#include <cstddef>
#include <optional>
#include <unordered_set>
#include <vector>

#include "core/Region.h"

namespace tkv {

// The largest region number: far beyond any session, and exact in the JSON
// of a work file for every reader.
inline constexpr std::size_t MaxRegionNumber = 1'000'000'000;

// A region with the number that names it for good (from 1), and whether the
// views leave it out of sight. A hidden region is still measured.
struct NumberedRegion {
  std::size_t Number = 0;
  Region Value;
  bool Hidden = false;

  friend bool operator==(const NumberedRegion&, const NumberedRegion&) = default;
};

// The regions of a session in order, each with its number. A number once
// given is never given again: new regions take the next number, which only
// grows (deleting region 5 leaves 6 as the next, and the background box
// numbered 5 stays 5 whatever is deleted before it). Work files keep the
// numbers and the next one.
class NumberedRegions {
 public:
  const std::vector<Region>& Regions() const { return regions_; }
  std::size_t Size() const { return regions_.size(); }
  std::size_t Number(std::size_t index) const { return numbers_[index]; }
  bool Hidden(std::size_t index) const { return hidden_[index]; }
  const std::vector<std::size_t>& Numbers() const { return numbers_; }
  NumberedRegion Entry(std::size_t index) const;
  std::vector<NumberedRegion> Entries() const;

  // Where the region numbered `number` is; nothing when there is none.
  std::optional<std::size_t> IndexOf(std::size_t number) const;
  // Whether a region has the number.
  bool HasNumber(std::size_t number) const { return used_.contains(number); }

  // The number the next new region gets.
  std::size_t NextNumber() const { return next_; }
  // Gives the next number and moves on past it.
  std::size_t TakeNumber() { return next_++; }
  // Moves the next number on to at least `next` (it never goes back).
  void RaiseNextNumber(std::size_t next);

  // Puts `entry` at `index` (at most Size()) and raises the next number past
  // its number. Throws std::invalid_argument for a number in use or outside
  // 1..MaxRegionNumber, std::out_of_range for an index past the end.
  void Insert(std::size_t index, NumberedRegion entry);
  // Takes the entry at `index` out; throws std::out_of_range past the end.
  void Erase(std::size_t index);

 private:
  std::vector<Region> regions_;
  std::vector<std::size_t> numbers_;
  std::vector<bool> hidden_;
  std::unordered_set<std::size_t> used_;  // the numbers of numbers_
  std::size_t next_ = 1;
};

}  // namespace tkv
