#pragma once

#include <QPoint>
#include <QString>
#include <string>
#include <vector>

#include "core/NumberedRegions.h"
#include "tests/ui/UiTestSupport.h"

class QTableView;

namespace tkv::ui {
class MeasurementWindow;
class LargeView;
}  // namespace tkv::ui

namespace tkv::ui::testing {

// The regions as a person can tell them apart: the region file they save to,
// and each region's number and whether it is hidden.
struct RegionState {
  std::string File;
  std::vector<std::size_t> Numbers;
  std::vector<bool> Hidden;
  friend bool operator==(const RegionState&, const RegionState&) = default;
};
void PrintTo(const RegionState& state, std::ostream* os);

// Whether a table's image title ("Image 1 — one.tkv", or "Image 1" for an
// image not from a file) is that of `image` ("Image 1").
bool ImageNamed(const QString& title, const QString& image);

// The main window with a pattern in Image 1 and 2, the 測定 window open, and
// what the region tests do with the mouse and the keys (public, for tables of
// cases that act through them).
class RegionWorkbenchTest : public FormTest {
 public:
  void SetUp() override;

  RegionState State() const;

  QWidget* Viewport(ViewId view) const;
  // A left drag and a left click on a view's viewport (1:1, unscrolled: point
  // (px, py) is image point (px + 0.5, 480.5 - py)).
  void Drag(ViewId view, QPoint from, QPoint to);
  void ClickAt(ViewId view, QPoint at);
  // Chooses an item of a view's region menu, as its context menu at `at`
  // offers them.
  void ChooseViewMenuItem(ViewId view, QPoint at, const QString& text);
  // Opens the context menu of the table's row `row` and picks `text`.
  void ChooseTableMenuItem(QTableView* table, int row, const QString& text);
  // Ctrl (+ Shift) + `key` pressed on `target` in its window, made active.
  void PressKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers);
  // The row of the measurement table for `image` ("Image 1", ImageNamed)
  // and region number `number`; -1 when there is none.
  int RowOf(const QString& image, std::size_t number) const;
  // Double-clicks the name cell of `row`, types `name` (Japanese through an
  // input method's commit) and Enter.
  void TypeName(int row, const QString& name);
  // The column of the measurement table headed `name`.
  int Column(const QString& name) const;

  using FormTest::dialogs;
  using FormTest::folder;
  using FormTest::form;
  MeasurementWindow* window = nullptr;
};

}  // namespace tkv::ui::testing
