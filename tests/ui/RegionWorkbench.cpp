/*
 * Drives the main window and the measurement window as a user would, with simulated mouse, key,
 * menu and input-method events, and reads the regions back as a comparable snapshot. SetUp fills
 * the two planes and stores the measurement window in `window`, which the table helpers then use,
 * so they depend on it having finished. Helpers that rely on row positions call window->Update()
 * first, so that the table matches the current regions. Menu picks and cell edits finish inside an
 * event loop, so the order of queuing, sending and waiting matters.
 */
#include "tests/ui/RegionWorkbench.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "core/RegionFile.h"
#include "ui/MeasurementWindow.h"
#include "ui/RegionList.h"
#include "ui/RegionOverlay.h"
#include "ui/ScrollBoxEx.h"

namespace tkv::ui::testing {

void PrintTo(const RegionState& state, std::ostream* os) {
  *os << state.File << "numbers";
  // Numbers and Hidden run in parallel: Hidden needs an entry for each number.
  for (std::size_t i = 0; i < state.Numbers.size(); ++i)
    *os << ' ' << state.Numbers[i] << (state.Hidden[i] ? " (hidden)" : "");
}

void RegionWorkbenchTest::SetUp() {
  FormTest::SetUp();
  for (int y = 1; y <= PlaneHeight; ++y)
    for (int x = 1; x <= PlaneWidth; ++x) {
      // Plane1 gets 0 to 6, so (1, 1) holds 3; Plane2 gets only 0 or 1, so (1, 2) holds 1 because
      // 3 + 2 is divisible by 5.
      form->Workspace.Plane1.Set(x, y, static_cast<std::uint16_t>((x + 2 * y) % 7));
      form->Workspace.Plane2.Set(x, y, static_cast<std::uint16_t>((3 * x + y) % 5 == 0));
    }
  form->Measure1->trigger();
  window = form->Measurement();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
}

RegionState RegionWorkbenchTest::State() const {
  const RegionList& regions = form->Regions();
  RegionState state{FormatRegions(regions.Regions()), regions.Numbers(), {}};
  for (std::size_t i = 0; i < regions.Size(); ++i) state.Hidden.push_back(regions.Hidden(i));
  return state;
}

QWidget* RegionWorkbenchTest::Viewport(ViewId view) const {
  // Views count from 1, so `view` must be 1 to 3.
  return std::array{form->ScrollBoxEx1, form->ScrollBoxEx2, form->ScrollBoxEx3}[view - 1]
      ->viewport();
}

void RegionWorkbenchTest::Drag(ViewId view, QPoint from, QPoint to) {
  QTest::mousePress(Viewport(view), Qt::LeftButton, {}, from);
  // A stop halfway gives the view a move before the final one: from (10, 20) to (30, 60) it passes
  // (20, 40).
  QTest::mouseMove(Viewport(view), (from + to) / 2);
  QTest::mouseMove(Viewport(view), to);
  QTest::mouseRelease(Viewport(view), Qt::LeftButton, {}, to);
}

void RegionWorkbenchTest::ClickAt(ViewId view, QPoint at) {
  QTest::mouseClick(Viewport(view), Qt::LeftButton, {}, at);
}

void RegionWorkbenchTest::ChooseViewMenuItem(ViewId view, QPoint at, const QString& text) {
  ChooseRegionMenuItem(*form, view, at, text);
}

void RegionWorkbenchTest::ChooseTableMenuItem(QTableView* table, int row, const QString& text) {
  window->Update();  // the rows of the regions as they are
  bool found = false;
  // The menu runs its own loop: the pick happens inside it.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* action : menu->actions())
      if (action->text() == text && action->isEnabled()) {
        found = true;
        // Return triggers the active action, so the item is made active first.
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
        return;
      }
    // Without a match the menu must still close, or its loop would keep sendEvent below from
    // returning.
    menu->close();
  });
  const QPoint at = table->visualRect(table->model()->index(row, 0)).center();
  QContextMenuEvent request(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
  QCoreApplication::sendEvent(table->viewport(), &request);
  EXPECT_TRUE(found) << "no menu item " << text.toStdString();
}

void RegionWorkbenchTest::PressKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  // The keys of the history are the window's shortcuts: its window is active.
  QWidget* top = target->window();
  top->activateWindow();
  // A failed ASSERT leaves only this helper; the calling test carries on.
  ASSERT_TRUE(QTest::qWaitForWindowActive(top));
  target->setFocus();
  QTest::keyClick(target, key, modifiers);
}

int RegionWorkbenchTest::Column(const QString& name) const {
  const QAbstractItemModel& model = *window->Table()->model();
  for (int c = 0; c < model.columnCount(); ++c)
    if (model.headerData(c, Qt::Horizontal).toString() == name) return c;
  ADD_FAILURE() << "no column " << name.toStdString();
  return -1;
}

bool ImageNamed(const QString& title, const QString& image) {
  // The separator is part of the prefix, so "Image 1" does not match "Image 10 — a.tkv".
  return title == image || title.startsWith(image + QStringLiteral(" \u2014 "));
}

int RegionWorkbenchTest::RowOf(const QString& image, std::size_t number) const {
  window->Update();
  const QAbstractItemModel& model = *window->Table()->model();
  for (int r = 0; r < model.rowCount(); ++r)
    if (ImageNamed(model.index(r, 0).data().toString(), image) &&
        model.index(r, 1).data().toString() == QString::number(number))
      return r;
  return -1;
}

void RegionWorkbenchTest::TypeName(int row, const QString& name) {
  QTableView* table = window->Table();
  const QModelIndex cell = table->model()->index(row, Column(QStringLiteral("name")));
  // visualRect gives viewport coordinates, so the scrolling has to come before it.
  table->scrollTo(cell);
  const QPoint at = table->visualRect(cell).center();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr) << "no editor on the name";
  // Selects the old name, so that what is typed or committed next replaces it.
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  bool ascii = true;
  for (const QChar c : name) ascii = ascii && c.unicode() < 128;
  if (ascii) {
    QTest::keyClicks(editor, name);
  } else {
    // Japanese comes as an input method commits it.
    QInputMethodEvent commit;
    commit.setCommitString(name);
    QCoreApplication::sendEvent(editor, &commit);
  }
  // Taken before Return, because the pointer turns null once the editor is destroyed, which is
  // what the wait below looks for.
  QPointer<QLineEdit> open(editor);
  QTest::keyClick(editor, Qt::Key_Return);
  // The delegate commits and closes the editor from the event loop.
  EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }, 2000));
}

}  // namespace tkv::ui::testing
