// What a new user met: numbers shown whole, file names kept visible, the
// readout agreeing with the labels, message boxes as wide as their caption,
// Esc stopping a difference, and a time-left estimate that a box does not
// spoil.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <map>

#include "tests/ui/UiTestSupport.h"
#include "ui/Dialogs.h"
#include "ui/DifferenceProgress.h"
#include "ui/ScrollBoxEx.h"
#include "ui/StdControls.h"
#include "ui/Toolkit.h"

namespace tkv::ui::testing {
namespace {

using NewUserTest = FormTest;

// The label's frame in its parent: inside the parent, and over no other
// control of the parent (a scroll box, a button) but labels.
void ExpectInItsRoom(const TLabel& label) {
  const QWidget* parent = label.parentWidget();
  EXPECT_TRUE(parent->rect().contains(label.geometry()))
      << label.objectName().toStdString() << " runs out of its group box";
  for (const QObject* child : parent->children()) {
    const auto* other = qobject_cast<const QWidget*>(child);
    if (!other || other == &label || dynamic_cast<const TLabel*>(other) || !other->isVisible())
      continue;
    EXPECT_FALSE(other->geometry().intersects(label.geometry()))
        << label.objectName().toStdString() << " runs under " << other->objectName().toStdString();
  }
}

// Every count 1000: 307,200 non-zero pixels and 307,200,000 photons in
// Images 1 and 2, twice that in their sum; the long progress texts of a
// large difference.
TEST_F(NewUserTest, LabelsShowAllTheirDigitsWhereTheyStand) {
  std::map<const TLabel*, QPoint> places;
  for (QLabel* child : form->findChildren<QLabel*>())
    if (const auto* label = dynamic_cast<const TLabel*>(child)) {
      places[label] = label->pos();
      // At the start every text is drawn as it is.
      EXPECT_EQ(label->DrawnFont(), label->font()) << Utf8(label->Caption());
      EXPECT_EQ(label->DrawnText(), label->Caption());
    }
  CountPlane full;
  std::fill_n(full.MutableData(), PlaneSize, 1000);
  const std::string file = WriteImage("full.tkv", full);
  Open(1, file);
  Open(2, file);
  Click(form->Button3);
  form->Label4->SetCaption(QStringLiteral("ScanNum=65536"));
  form->Label5->SetCaption(QStringLiteral("引けなかったフォトン数=153550598"));

  struct Case {
    TLabel* label;
    const char* caption;
  };
  const Case cases[] = {
      {form->Label8, "=307200"},       {form->Label10, "=307200000"},
      {form->Label12, "=307200"},      {form->Label14, "=307200000"},
      {form->Label16, "=307200"},      {form->Label18, "=614400000"},
      {form->Label4, "ScanNum=65536"}, {form->Label5, "引けなかったフォトン数=153550598"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(Utf8(c.label->Caption()), c.caption);
    EXPECT_EQ(c.label->toolTip(), c.label->Caption());
    EXPECT_EQ(c.label->DrawnText(), c.label->Caption());  // never cut
    EXPECT_LE(QFontMetrics(c.label->DrawnFont()).horizontalAdvance(c.label->Caption()),
              c.label->width());
    EXPECT_GE(c.label->DrawnFont().pixelSize(), 6);
    ExpectInItsRoom(*c.label);
  }
  for (const auto& [label, place] : places) EXPECT_EQ(label->pos(), place);
}

// A path longer than the label's room keeps the file's name and loses the
// middle; the tooltip has it whole. A short one shows as it is.
TEST_F(NewUserTest, LongPathsKeepTheFileName) {
  std::filesystem::path deep = folder.Path();
  for (int i = 0; i < 6; ++i) deep /= std::string(30, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  const std::string longName = (deep / "measurement-0042.tkv").string();
  tkv::testing::WriteBytes(longName, std::vector<std::uint8_t>(TkvFileSize, 0));
  const std::string shortName = WriteImage("s.tkv", CountPlane{});

  struct Case {
    ViewId view;
    TLabel* label;
    std::string file;
    bool elided;
  };
  const Case cases[] = {{1, form->Label19, longName, true},
                        {2, form->Label20, longName, true},
                        {1, form->Label19, shortName, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Open(c.view, c.file);
    const QString whole = (c.view == 1 ? "file1=" : "file2=") + QString::fromStdString(c.file);
    EXPECT_EQ(c.label->Caption(), whole);
    EXPECT_EQ(c.label->toolTip(), whole);
    const QString drawn = c.label->DrawnText();
    EXPECT_TRUE(drawn.endsWith(QStringLiteral("/measurement-0042.tkv")) ||
                drawn.endsWith(QStringLiteral("/s.tkv")))
        << Utf8(drawn);
    EXPECT_EQ(drawn.contains(QChar(0x2026)), c.elided) << Utf8(drawn);
    EXPECT_TRUE(drawn.startsWith(QStringLiteral("file"))) << Utf8(drawn);
    EXPECT_LE(c.label->fontMetrics().horizontalAdvance(drawn), c.label->width());
    ExpectInItsRoom(*c.label);
  }
}

// Over a view with nothing loaded the readout says what the labels say.
TEST_F(NewUserTest, ReadoutBeforeAnythingIsLoadedMatchesTheLabels) {
  auto* readout = form->findChild<QLabel*>(QStringLiteral("PixelReadout"));
  ASSERT_NE(readout, nullptr);
  const auto hover = [&](ViewId view) {
    QWidget* viewport =
        std::array{form->ScrollBoxEx1, form->ScrollBoxEx2, form->ScrollBoxEx3}[view - 1]
            ->viewport();
    // Sent straight to the viewport and read before any other event runs:
    // the X server's own pointer (somewhere over the window) then cannot
    // slip a crossing event in between.
    const QPointF at(12, 11);
    QEnterEvent enter(at, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &enter);
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    return Utf8(readout->text());
  };
  for (ViewId view : {1, 2, 3}) {
    EXPECT_NE(hover(view).find("非0点数=****** 総フォトン数=******"), std::string::npos)
        << hover(view);
  }
  CountPlane one;
  one.Set(5, 5, 3);
  Open(1, WriteImage("one.tkv", one));
  EXPECT_NE(hover(1).find("非0点数=1 総フォトン数=3"), std::string::npos) << hover(1);
  Click(form->Button7);  // clear view 2: its labels say "=0"
  EXPECT_EQ(Utf8(form->Label12->Caption()), "=0");
  EXPECT_NE(hover(2).find("非0点数=0 総フォトン数=0"), std::string::npos) << hover(2);
}

// The real message box is wider than its caption's text with room for the
// title bar's icon and buttons.
TEST_F(NewUserTest, MessageBoxesShowTheirWholeCaption) {
  for (const QString& text : {QStringLiteral("OK"), QStringLiteral("x")}) {
    int width = 0;
    QString caption;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      width = box->width();
      caption = box->windowTitle();
      box->accept();
    });
    RealDialogs().ShowMessage(text);
    QFont bold = QApplication::font();
    bold.setBold(true);
    EXPECT_EQ(caption, ApplicationTitle());
    EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(caption) + 100) << Utf8(caption);
  }
}

// Esc during a difference ends it after the scan in progress, as "中断"
// does; without a difference it does nothing, and the next one runs whole.
TEST_F(NewUserTest, EscStopsARunningDifference) {
  CountPlane one, two;
  std::fill_n(one.MutableData(), PlaneSize, 2);
  two.Set(320, 240, 40);
  form->Workspace.Plane1 = one;
  form->Workspace.Plane2 = two;
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

  QTest::keyClick(form.get(), Qt::Key_Escape);  // idle: nothing
  EXPECT_FALSE(form->Workspace.AbortRequested);
  Post([&] {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(),
                    Qt::Key_Escape);
  });
  Click(form->Button4);
  EXPECT_EQ(Utf8(form->Label4->Caption()), "ScanNum=1");
  EXPECT_TRUE(form->Workspace.AbortRequested);

  Click(form->Button4);
  EXPECT_EQ(Utf8(form->Label4->Caption()), "ScanNum=41");
  EXPECT_TRUE(dialogs.Errors.empty());
}

// A modal dialog held the run for 10 s of the bar's clock: the estimate
// counts only the time the run worked (0.1 s a scan).
TEST(DifferenceProgressClock, TimeHeldByADialogIsNotCounted) {
  QWidget window;
  window.resize(300, 100);
  auto* bar = new DifferenceProgress(&window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  std::int64_t now = 1000;
  bar->SetClock([&now] { return now; });
  bar->Begin(101);
  for (int scan = 1; scan <= 3; ++scan) {
    now += 100;
    bar->Scanned(scan);
  }
  EXPECT_TRUE(bar->format().endsWith(QStringLiteral("残り約10秒"))) << Utf8(bar->format());

  QDialog box(&window);
  QTimer::singleShot(0, &box, [&] {
    now += 10000;
    box.accept();
  });
  box.exec();
  now += 100;
  bar->Scanned(4);
  // 97 scans left at 0.1 s: 9.7 s, shown as 10.
  EXPECT_TRUE(bar->format().endsWith(QStringLiteral("残り約10秒"))) << Utf8(bar->format());
  bar->End();
}

}  // namespace
}  // namespace tkv::ui::testing
