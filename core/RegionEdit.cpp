/*
 * Builds edits of the region list and plays them forwards or backwards. The functions that build
 * an edit leave the list's entries alone, though adding and replacing do use up numbers. ApplyEdit
 * and RevertEdit share Exchange and only swap which entries go out and which come in. Places are
 * tied to one state of the list, so edits have to be undone in the reverse of the order they were
 * applied in.
 */
#include "core/RegionEdit.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <unordered_set>

namespace tkv {

namespace {

// Whether taking `out` out of the list and then putting `in` in can be done
// entirely; checked first, so that an edit that does not fit changes nothing.
void CheckFits(const NumberedRegions& list, const std::vector<RegionEdit::Placed>& out,
               const std::vector<RegionEdit::Placed>& in) {
  std::unordered_set<std::size_t> freed;  // the numbers of `out`
  std::unordered_set<std::size_t> taken;  // the numbers of `in`
  std::size_t previous = 0;
  for (std::size_t k = 0; k < out.size(); ++k) {
    const auto& [index, entry] = out[k];
    // Places must exist and rise strictly, which Exchange needs to erase from the back. The first
    // place is not compared with `previous`, since 0 is a valid place.
    if (index >= list.Size() || (k > 0 && index <= previous) || list.Number(index) != entry.Number)
      throw std::out_of_range("the regions are not as the edit expects");
    freed.insert(entry.Number);
    previous = index;
  }
  const std::size_t left = list.Size() - out.size();
  for (std::size_t k = 0; k < in.size(); ++k) {
    const auto& [index, entry] = in[k];
    // When entry k goes in, the list holds left + k entries, and a place may be at most that, the
    // end. With 5 entries and 2 taken out, the first may go to places 0 to 3 and the second up to
    // 4.
    if (index > left + k || (k > 0 && index <= in[k - 1].first))
      throw std::out_of_range("the regions are not as the edit expects");
    // A number that `out` gives back may be used again; a changed entry returns under its own
    // number this way.
    const bool inUse = list.HasNumber(entry.Number) && !freed.contains(entry.Number);
    if (entry.Number == 0 || entry.Number > MaxRegionNumber || inUse ||
        !taken.insert(entry.Number).second)
      throw std::invalid_argument("region number out of range or in use");
  }
}

void Exchange(NumberedRegions& list, const std::vector<RegionEdit::Placed>& out,
              const std::vector<RegionEdit::Placed>& in) {
  CheckFits(list, out, in);
  // Erasing runs from the back so that the places still to come stay right: with 1 and 3 to go,
  // erasing 1 first would move the other entry to 2.
  for (auto at = out.rbegin(); at != out.rend(); ++at) list.Erase(at->first);
  // Inserting runs from the front, because the places are those of the finished list and count the
  // entries put in before them.
  for (const auto& [index, entry] : in) list.Insert(index, entry);
}

std::vector<RegionEdit::Placed> AllOf(const NumberedRegions& list) {
  std::vector<RegionEdit::Placed> all;
  all.reserve(list.Size());
  for (std::size_t i = 0; i < list.Size(); ++i) all.emplace_back(i, list.Entry(i));
  return all;
}

}  // namespace

void ApplyEdit(NumberedRegions& list, const RegionEdit& edit) {
  Exchange(list, edit.Removed, edit.Inserted);
}

void RevertEdit(NumberedRegions& list, const RegionEdit& edit) {
  Exchange(list, edit.Inserted, edit.Removed);
}

RegionEdit AddingEdit(NumberedRegions& list, std::vector<Region> regions) {
  RegionEdit edit;
  edit.Inserted.reserve(regions.size());
  // The list does not grow here, so the entries made so far are added to its size: a list of 4
  // gives places 4, 5 and so on.
  for (Region& region : regions)
    edit.Inserted.emplace_back(list.Size() + edit.Inserted.size(),
                               NumberedRegion{list.TakeNumber(), std::move(region), false});
  return edit;
}

RegionEdit ChangingEdit(const NumberedRegions& list, std::size_t index, NumberedRegion entry) {
  // A place past the end gives an empty edit, which changes nothing when applied.
  if (index >= list.Size()) return {};
  entry.Number = list.Number(index);
  RegionEdit edit;
  edit.Removed.emplace_back(index, list.Entry(index));
  edit.Inserted.emplace_back(index, std::move(entry));
  return edit;
}

RegionEdit RemovingEdit(const NumberedRegions& list, std::span<const std::size_t> indices) {
  // The set sorts the places and drops repeats, as CheckFits demands: 4, 1, 4 becomes 1, 4.
  const std::set<std::size_t> chosen(indices.begin(), indices.end());
  RegionEdit edit;
  for (const std::size_t index : chosen)
    if (index < list.Size()) edit.Removed.emplace_back(index, list.Entry(index));
  return edit;
}

RegionEdit ReplacingEdit(NumberedRegions& list, std::vector<Region> regions) {
  RegionEdit edit;
  edit.Removed = AllOf(list);
  edit.Inserted.reserve(regions.size());
  // Places start at 0, since the old entries are all out before these go in.
  for (Region& region : regions)
    edit.Inserted.emplace_back(edit.Inserted.size(),
                               NumberedRegion{list.TakeNumber(), std::move(region), false});
  return edit;
}

RegionEdit RestoringEdit(const NumberedRegions& list, std::vector<NumberedRegion> entries) {
  // Only repeats among the entries are refused here. A number outside the valid range is found by
  // CheckFits when the edit is applied, and one that the list uses now is fine, as every old entry
  // goes out.
  std::set<std::size_t> numbers;
  for (const NumberedRegion& entry : entries)
    if (!numbers.insert(entry.Number).second)
      throw std::invalid_argument("two regions share a number");
  RegionEdit edit;
  edit.Removed = AllOf(list);
  edit.Inserted.reserve(entries.size());
  for (NumberedRegion& entry : entries)
    edit.Inserted.emplace_back(edit.Inserted.size(), std::move(entry));
  return edit;
}

bool CanMerge(const RegionEdit& earlier, const RegionEdit& later) {
  const auto changesOne = [](const RegionEdit& edit) {
    return edit.Removed.size() == 1 && edit.Inserted.size() == 1 &&
           edit.Removed[0].first == edit.Inserted[0].first &&
           edit.Removed[0].second.Number == edit.Inserted[0].second.Number;
  };
  // The later edit must start from exactly the entry the earlier one left, at the same place. A
  // drag from A to B and then from B to C merges into A to C, and reverting that leads straight
  // back to A.
  return changesOne(earlier) && changesOne(later) &&
         earlier.Inserted[0].first == later.Removed[0].first &&
         earlier.Inserted[0].second == later.Removed[0].second;
}

RegionEdit Merged(const RegionEdit& earlier, const RegionEdit& later) {
  // Nothing is checked here, so CanMerge must have said yes for the same two edits; otherwise the
  // entries in between are lost.
  return {earlier.Removed, later.Inserted};
}

}  // namespace tkv
