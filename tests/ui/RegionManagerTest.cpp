// The 測定 table as the region manager, with real clicks, double-clicks,
// keys and context menus: numbers that stay fixed after deletes, rows and
// views selecting each other, names edited in the table and shown on every
// view, regions hidden and shown, duplicated and deleted.

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>

#include "tests/ui/RegionWorkbench.h"
#include "ui/LargeView.h"
#include "ui/MeasurementWindow.h"
#include "ui/RegionList.h"
#include "ui/ScrollBoxEx.h"
#include "ui/ViewBitmap.h"
#include "ui/ZoomController.h"

namespace tkv::ui::testing {
namespace {

class RegionManagerTest : public RegionWorkbenchTest {
 protected:
  // Draws a box with the box tool from viewport point `from` to `to` on view 1.
  void DrawBox(QPoint from, QPoint to) {
    ChooseViewMenuItem(1, {5, 5}, QStringLiteral("矩形"));
    Drag(1, from, to);
    ChooseViewMenuItem(1, {5, 5}, QStringLiteral("選択・移動"));
  }
  // The region numbers the measurement table's rows show for `image`.
  std::vector<std::size_t> TableNumbers(const QString& image) {
    window->Update();
    const QAbstractItemModel& model = *window->Table()->model();
    std::vector<std::size_t> numbers;
    for (int r = 0; r < model.rowCount(); ++r)
      if (ImageNamed(model.index(r, 0).data().toString(), image))
        numbers.push_back(model.index(r, 1).data().toULongLong());
    return numbers;
  }
  // The rows selected in the measurement table.
  std::vector<int> SelectedRows() {
    std::vector<int> rows;
    for (const QModelIndex& index : window->Table()->selectionModel()->selectedRows())
      rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  void ClickRow(int row) {
    QTableView* table = window->Table();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(row, 2)).center());
  }
  // The picture of a view as painted, regions included.
  QImage Painted(QWidget* picture) { return picture->grab().toImage(); }
};

TEST_F(RegionManagerTest, NumbersStayFixedAfterDeletes) {
  DrawBox({10, 10}, {30, 30});
  DrawBox({50, 10}, {70, 30});
  DrawBox({90, 10}, {110, 30});
  DrawBox({130, 10}, {150, 30});
  EXPECT_EQ(TableNumbers("Image 1"), (std::vector<std::size_t>{1, 2, 3, 4}));
  // Delete on a view, and from the table's menu.
  ClickAt(1, {60, 20});
  PressKey(form->ScrollBoxEx1, Qt::Key_Delete, {});
  ChooseTableMenuItem(window->Table(), RowOf("Image 2", 1), QStringLiteral("削除"));
  EXPECT_EQ(TableNumbers("Image 1"), (std::vector<std::size_t>{3, 4}));
  EXPECT_EQ(TableNumbers("Image 2"), (std::vector<std::size_t>{3, 4}));
  // A new region takes the next number, and an undo gives no number back.
  DrawBox({10, 100}, {30, 120});
  PressKey(form->ScrollBoxEx1, Qt::Key_Z, Qt::ControlModifier);
  DrawBox({10, 200}, {30, 220});
  EXPECT_EQ(TableNumbers("Image 1"), (std::vector<std::size_t>{3, 4, 6}));
  EXPECT_EQ(form->Regions().Caption(2).toStdString(), "領域 6");
}

TEST_F(RegionManagerTest, RowsAndViewsSelectEachOther) {
  DrawBox({10, 10}, {30, 30});
  DrawBox({50, 10}, {70, 30});
  form->Regions().Select(std::nullopt);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // A click on a row selects its region on the views, and every image's row
  // (Image 3's too, which holds nothing and shows "—").
  ClickRow(RowOf("Image 2", 2));
  EXPECT_EQ(form->Regions().Selected(), std::optional<std::size_t>(1));
  EXPECT_EQ(SelectedRows(),
            (std::vector<int>{RowOf("Image 1", 2), RowOf("Image 2", 2), RowOf("Image 3", 2)}));
  // The selected region's handles show on the views.
  EXPECT_EQ(Painted(form->Image1).pixelColor(50, 10), QColor(Qt::white));
  // A click on a view selects the region's rows.
  ClickAt(1, {20, 20});
  EXPECT_EQ(form->Regions().Selected(), std::optional<std::size_t>(0));
  EXPECT_EQ(SelectedRows(),
            (std::vector<int>{RowOf("Image 1", 1), RowOf("Image 2", 1), RowOf("Image 3", 1)}));
  // Beside every region, none.
  ClickAt(1, {300, 300});
  EXPECT_TRUE(SelectedRows().empty());
  // Selecting measures nothing again: the tables hold the same numbers.
  window->Update();
  const std::uint64_t measured = window->UpdateCount();
  ClickRow(RowOf("Image 1", 2));
  window->Update();
  EXPECT_EQ(window->UpdateCount(), measured);
}

TEST_F(RegionManagerTest, ANameTypedInTheTableShowsOnEveryView) {
  DrawBox({100, 100}, {140, 130});
  LargeView* large = form->OpenLargeView(3);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(large));
  large->Zoom().SetFactor(1, 1, QPoint(0, 0));
  form->Regions().Select(std::nullopt);
  // The label stands above the first handle, the corner at viewport (100, 130).
  const QRect label(104, 115, 60, 14);
  const QImage mainBefore = Painted(form->Image2).copy(label);
  const QImage largeBefore = Painted(large->Controls().Image).copy(label);

  TypeName(RowOf("Image 1", 1), QStringLiteral("星雲 A"));
  EXPECT_EQ(form->Regions().Regions()[0].Name, "星雲 A");
  EXPECT_EQ(form->Regions().Label(0).toStdString(), "1 星雲 A");
  form->Regions().Select(std::nullopt);
  EXPECT_NE(Painted(form->Image2).copy(label), mainBefore);
  EXPECT_NE(Painted(large->Controls().Image).copy(label), largeBefore);
  window->Update();
  EXPECT_EQ(window->Table()
                ->model()
                ->index(RowOf("Image 2", 1), Column(QStringLiteral("name")))
                .data()
                .toString(),
            QStringLiteral("星雲 A"));
  // The readout names it too.
  auto* readout = form->findChild<QLabel*>(QStringLiteral("PixelReadout"));
  ASSERT_NE(readout, nullptr);
  const QPoint at(120, 115);
  QMouseEvent move(QEvent::MouseMove, at, Viewport(1)->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(Viewport(1), &move);
  EXPECT_TRUE(readout->text().endsWith(QStringLiteral("領域 1 (星雲 A)"))) << Utf8(readout->text());
}

TEST_F(RegionManagerTest, ANameNoRegionFileCanHoldIsRefused) {
  DrawBox({100, 100}, {140, 130});
  TypeName(RowOf("Image 1", 1), QStringLiteral("a } \" ' b"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.Messages.empty(); }, 2000));
  EXPECT_NE(Utf8(dialogs.Messages[0]).find("この名前は付けられません"), std::string::npos);
  EXPECT_EQ(form->Regions().Regions()[0].Name, "");
}

TEST_F(RegionManagerTest, HiddenRegionsAreMeasuredButNeitherDrawnNorGrabbed) {
  DrawBox({100, 100}, {140, 130});
  form->Regions().Select(std::nullopt);
  ASSERT_NE(Painted(form->Image1).pixelColor(100, 115), QColor(Qt::white));
  ChooseTableMenuItem(window->ComparisonTable(), 0, QStringLiteral("表示"));
  EXPECT_TRUE(form->Regions().Hidden(0));
  form->Regions().Select(std::nullopt);
  EXPECT_EQ(Painted(form->Image1).pixelColor(100, 115), QColor(Qt::white));
  EXPECT_EQ(form->Regions().RegionAt(120.5, 365.5), std::nullopt);
  EXPECT_NE(RowOf("Image 1", 1), -1) << "still measured";
  // Grey in the table, and shown again from its menu.
  const QModelIndex cell = window->Table()->model()->index(RowOf("Image 1", 1), 5);
  EXPECT_EQ(cell.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
  ChooseTableMenuItem(window->Table(), RowOf("Image 1", 1), QStringLiteral("表示"));
  EXPECT_FALSE(form->Regions().Hidden(0));
  form->Regions().Select(std::nullopt);
  EXPECT_NE(Painted(form->Image1).pixelColor(100, 115), QColor(Qt::white));
}

TEST_F(RegionManagerTest, DuplicateBackgroundAndDeleteFromTheTable) {
  DrawBox({100, 100}, {140, 130});
  ChooseTableMenuItem(window->Table(), RowOf("Image 1", 1), QStringLiteral("背景に指定"));
  EXPECT_TRUE(form->Regions().Regions()[0].Background);
  ChooseTableMenuItem(window->Table(), RowOf("Image 1", 1), QStringLiteral("複製"));
  ASSERT_EQ(form->Regions().Size(), 2u);
  EXPECT_EQ(form->Regions().Number(1), 2u);
  // Five pixels right and down, background too.
  EXPECT_EQ(form->Regions().Regions()[1], Region(BoxShape{{125.5, 360.5}, 40, 30, 0}, "", true));
  EXPECT_EQ(form->Regions().Selected(), std::optional<std::size_t>(1));
  // Delete in the table deletes the selected region.
  QTableView* table = window->Table();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  ClickRow(RowOf("Image 2", 1));
  QTest::keyClick(table, Qt::Key_Delete);
  ASSERT_EQ(form->Regions().Size(), 1u);
  EXPECT_EQ(form->Regions().Number(0), 2u);
}

}  // namespace
}  // namespace tkv::ui::testing
