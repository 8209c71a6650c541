#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "core/NumberedRegions.h"

namespace tkv {

// One change of the regions as a user makes it (a region drawn, moved,
// renamed, deleted, a file loaded, all cleared), kept so that it can be
// undone and done again exactly: the entries it takes out and the entries it
// puts in, each with its place. Applying takes out `Removed` (places in the
// list before the edit) and then puts in `Inserted` (places in the list after
// it); reverting does the opposite. Both lists are in increasing order of
// place.
struct RegionEdit {
  using Placed = std::pair<std::size_t, NumberedRegion>;
  std::vector<Placed> Removed;
  std::vector<Placed> Inserted;

  bool Empty() const { return Removed.empty() && Inserted.empty(); }
  friend bool operator==(const RegionEdit&, const RegionEdit&) = default;
};

// Does the edit, or undoes it. The list must be as the edit found it (or left
// it); otherwise nothing changes and std::out_of_range or
// std::invalid_argument is thrown.
void ApplyEdit(NumberedRegions& list, const RegionEdit& edit);
void RevertEdit(NumberedRegions& list, const RegionEdit& edit);

// The edits of the list as it is now. Those that make regions take new
// numbers from the list (which are then never given again, even when the edit
// is undone or never applied).

// Adds `regions` at the end, shown.
RegionEdit AddingEdit(NumberedRegions& list, std::vector<Region> regions);
// Puts `entry` (its number and place kept) in place of the entry at `index`.
RegionEdit ChangingEdit(const NumberedRegions& list, std::size_t index, NumberedRegion entry);
// Takes out the entries at `indices` (any order; repeats and places past the
// end are left out).
RegionEdit RemovingEdit(const NumberedRegions& list, std::span<const std::size_t> indices);
// Takes out every entry and adds `regions` with new numbers.
RegionEdit ReplacingEdit(NumberedRegions& list, std::vector<Region> regions);
// Takes out every entry and puts `entries` in with their own numbers (a work
// file's); throws std::invalid_argument when two share a number.
RegionEdit RestoringEdit(const NumberedRegions& list, std::vector<NumberedRegion> entries);

// Whether `later` can be folded into `earlier` as one step: both change the
// same one entry (a drag gives one such edit per mouse move). Merged, the
// step takes out what `earlier` took out and puts in what `later` put in.
bool CanMerge(const RegionEdit& earlier, const RegionEdit& later);
RegionEdit Merged(const RegionEdit& earlier, const RegionEdit& later);

}  // namespace tkv
