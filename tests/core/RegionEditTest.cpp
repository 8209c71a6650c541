// Region numbers that never change, and edits that undo and redo exactly.

#include <gtest/gtest.h>

#include <functional>

#include "core/RegionEdit.h"
#include "core/RegionFile.h"

namespace tkv {
namespace {

Region Circle(double x, double radius = 3, std::string name = {}) {
  return Region(CircleShape{{x, 20}, radius}, std::move(name));
}

// A list of four regions numbered 1..4 (and region 2 hidden).
NumberedRegions FourRegions() {
  NumberedRegions list;
  ApplyEdit(list, AddingEdit(list, {Circle(10), Circle(20), Circle(30), Circle(40)}));
  NumberedRegion second = list.Entry(1);
  second.Hidden = true;
  ApplyEdit(list, ChangingEdit(list, 1, second));
  return list;
}

TEST(RegionNumbers, StayFixedAfterDeletesAndAreNeverGivenAgain) {
  NumberedRegions list = FourRegions();
  const std::size_t first[] = {0};
  ApplyEdit(list, RemovingEdit(list, first));  // region 1
  EXPECT_EQ(list.Numbers(), (std::vector<std::size_t>{2, 3, 4}));
  const RegionEdit draw = AddingEdit(list, {Circle(50)});
  ApplyEdit(list, draw);
  EXPECT_EQ(list.Numbers(), (std::vector<std::size_t>{2, 3, 4, 5}));
  // Undoing the drawing frees nothing: the next region is 6, not 5 again.
  RevertEdit(list, draw);
  ApplyEdit(list, AddingEdit(list, {Circle(60)}));
  EXPECT_EQ(list.Numbers(), (std::vector<std::size_t>{2, 3, 4, 6}));
  EXPECT_EQ(list.IndexOf(4), std::optional<std::size_t>(2));
  EXPECT_FALSE(list.IndexOf(5));
}

struct EditCase {
  const char* name;
  std::function<RegionEdit(NumberedRegions&)> make;
};

void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.name;
}

class EveryEdit : public ::testing::TestWithParam<EditCase> {};

// Each kind of edit done, undone and done again gives back exactly the list
// before and the list after, compared entry for entry and as region files.
TEST_P(EveryEdit, UndoesAndRedoesExactly) {
  NumberedRegions list = FourRegions();
  const std::vector<NumberedRegion> before = list.Entries();
  const std::string fileBefore = FormatRegions(list.Regions());
  const RegionEdit edit = GetParam().make(list);
  ApplyEdit(list, edit);
  const std::vector<NumberedRegion> after = list.Entries();
  EXPECT_NE(after, before);
  RevertEdit(list, edit);
  EXPECT_EQ(list.Entries(), before);
  EXPECT_EQ(FormatRegions(list.Regions()), fileBefore);
  ApplyEdit(list, edit);
  EXPECT_EQ(list.Entries(), after);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EveryEdit,
    ::testing::Values(
        EditCase{"Draw", [](NumberedRegions& l) { return AddingEdit(l, {Circle(99)}); }},
        EditCase{"Move",
                 [](NumberedRegions& l) {
                   NumberedRegion moved = l.Entry(2);
                   std::get<CircleShape>(moved.Value.Geometry).Centre.X += 7.5;
                   return ChangingEdit(l, 2, moved);
                 }},
        EditCase{"Rename",
                 [](NumberedRegions& l) {
                   NumberedRegion named = l.Entry(0);
                   named.Value.Name = "星 1";
                   return ChangingEdit(l, 0, named);
                 }},
        EditCase{"Background",
                 [](NumberedRegions& l) {
                   NumberedRegion background = l.Entry(3);
                   background.Value.Background = true;
                   return ChangingEdit(l, 3, background);
                 }},
        EditCase{"Show",
                 [](NumberedRegions& l) {
                   NumberedRegion shown = l.Entry(1);
                   shown.Hidden = false;
                   return ChangingEdit(l, 1, shown);
                 }},
        EditCase{"DeleteSome",
                 [](NumberedRegions& l) {
                   const std::size_t some[] = {3, 1, 3, 9};  // repeats and strays left out
                   return RemovingEdit(l, some);
                 }},
        EditCase{"LoadAdds",
                 [](NumberedRegions& l) {
                   return AddingEdit(l, {Circle(1), Circle(2)});
                 }},
        EditCase{"LoadReplaces",
                 [](NumberedRegions& l) { return ReplacingEdit(l, {Circle(5, 1, "new")}); }},
        EditCase{"Clear", [](NumberedRegions& l) { return ReplacingEdit(l, {}); }},
        EditCase{"Restore", [](NumberedRegions& l) {
                   return RestoringEdit(l, {{7, Circle(70), true}, {2, Circle(1), false}});
                 }}));

TEST(RegionEdits, ReplacingGivesNewNumbers) {
  NumberedRegions list = FourRegions();
  ApplyEdit(list, ReplacingEdit(list, {Circle(1), Circle(2)}));
  EXPECT_EQ(list.Numbers(), (std::vector<std::size_t>{5, 6}));
}

TEST(RegionEdits, RestoringKeepsNumbersAndRaisesTheNext) {
  NumberedRegions list = FourRegions();
  ApplyEdit(list, RestoringEdit(list, {{12, Circle(1), false}, {3, Circle(2), true}}));
  EXPECT_EQ(list.Numbers(), (std::vector<std::size_t>{12, 3}));
  EXPECT_TRUE(list.Hidden(1));
  EXPECT_EQ(list.NextNumber(), 13u);
  EXPECT_THROW(RestoringEdit(list, {{3, Circle(1), false}, {3, Circle(2), false}}),
               std::invalid_argument);
}

// An edit that does not fit the list (it was made for another) changes
// nothing.
TEST(RegionEdits, ThatDoNotFitChangeNothing) {
  NumberedRegions list = FourRegions();
  const std::vector<NumberedRegion> before = list.Entries();
  RegionEdit stale = ChangingEdit(list, 3, list.Entry(3));
  stale.Removed[0].second.Number = 99;
  EXPECT_THROW(ApplyEdit(list, stale), std::out_of_range);
  RegionEdit clash;
  clash.Inserted = {{0, {50, Circle(1), false}}, {1, {2, Circle(1), false}}};  // 2 is in use
  EXPECT_THROW(ApplyEdit(list, clash), std::invalid_argument);
  RegionEdit pastTheEnd;
  pastTheEnd.Inserted = {{9, {50, Circle(1), false}}};
  EXPECT_THROW(ApplyEdit(list, pastTheEnd), std::out_of_range);
  EXPECT_EQ(list.Entries(), before);
}

// A drag makes one edit per mouse move; folded together they are one step
// from where the drag began to where it ended.
TEST(RegionEdits, ChangesOfOneRegionMerge) {
  NumberedRegions list = FourRegions();
  const std::vector<NumberedRegion> before = list.Entries();
  std::optional<RegionEdit> step;
  for (double x = 31; x <= 35; ++x) {
    NumberedRegion moved = list.Entry(2);
    std::get<CircleShape>(moved.Value.Geometry).Centre.X = x;
    const RegionEdit edit = ChangingEdit(list, 2, moved);
    ApplyEdit(list, edit);
    if (step) {
      ASSERT_TRUE(CanMerge(*step, edit));
    }
    step = step ? Merged(*step, edit) : edit;
  }
  const std::vector<NumberedRegion> after = list.Entries();
  RevertEdit(list, *step);
  EXPECT_EQ(list.Entries(), before);
  ApplyEdit(list, *step);
  EXPECT_EQ(list.Entries(), after);
  // Another region's change, or a deletion, is a step of its own.
  EXPECT_FALSE(CanMerge(*step, ChangingEdit(list, 0, list.Entry(0))));
  const std::size_t one[] = {2};
  EXPECT_FALSE(CanMerge(*step, RemovingEdit(list, one)));
}

}  // namespace
}  // namespace tkv
