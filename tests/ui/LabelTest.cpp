// Labels show their text exactly as it is, markup characters included, and
// tell their whole text in a tooltip, also where a neighbour covers its end.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolTip>

#include "tests/support/RandomImages.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ScrollBoxEx.h"
#include "ui/StdControls.h"
#include "ui/Unit1.h"

namespace tkv::ui::testing {
namespace {

TEST_F(FormTest, FileNamesShowAsTyped) {
  // Each would be markup to a label that guesses the text format.
  const char* names[] = {"a<b>x.tkv", "a&lt;b.tkv", "<i>c.tkv"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string path = WriteImage(name, CountPlane());
    Open(1, path);
    const QString expected = QStringLiteral("file1=") + QString::fromStdString(path);
    ASSERT_EQ(form->Label19->text(), expected);
    // Room for every typed character: markup would have been drawn narrower.
    EXPECT_GE(form->Label19->width(), form->Label19->fontMetrics().horizontalAdvance(expected));
  }
}

TEST_F(FormTest, NoLabelInterpretsMarkup) {
  QList<QLabel*> labels = form->findChildren<QLabel*>();
  labels += form->AboutBox->findChildren<QLabel*>();
  ASSERT_GT(labels.size(), 25u);
  for (const QLabel* label : labels)
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

// The text of the tooltip that shows when the mouse rests on `label`; "-"
// (the text of a tooltip shown beforehand) when none shows.
std::string ToolTipOf(QLabel& label) {
  const QPoint centre = label.mapToGlobal(label.rect().center());
  QToolTip::showText(centre, QStringLiteral("-"));
  QHelpEvent help(QEvent::ToolTip, label.rect().center(), centre);
  QApplication::sendEvent(&label, &help);
  return QToolTip::text().toStdString();
}

// With full images the totals are drawn narrower instead of running under
// the scroll boxes beside them; the tooltip gives every digit too.
TEST_F(FormTest, ToolTipsGiveTheWholeNumber) {
  const CountPlane full = tkv::testing::FilledBlock(1, 1, PlaneWidth, PlaneHeight, 65535);
  Open(1, WriteImage("one.tkv", full));
  Open(2, WriteImage("two.tkv", full));
  Click(form->Button3);
  for (TLabel* label : {form->Label10, form->Label14, form->Label18}) {
    SCOPED_TRACE(label->objectName().toStdString());
    EXPECT_EQ(label->text().toStdString(), "=20132352000");
    EXPECT_EQ(ToolTipOf(*label), "=20132352000");
  }
  // No total is covered by its view any more.
  EXPECT_LT(form->Label10->geometry().right(), form->ScrollBoxEx1->geometry().left());
  EXPECT_LT(form->Label14->geometry().right(), form->ScrollBoxEx2->geometry().left());

  // Every other label of both windows, too.
  QList<QLabel*> labels = form->findChildren<QLabel*>();
  labels += form->AboutBox->findChildren<QLabel*>();
  for (QLabel* label : labels) {
    if (label == form->AboutBox->ProgramIcon) continue;  // a picture, no text
    // The readout line follows the mouse and is sized to show its whole text.
    if (label->objectName() == QStringLiteral("PixelReadout")) continue;
    EXPECT_EQ(ToolTipOf(*label), label->text().toStdString()) << label->objectName().toStdString();
  }
}

}  // namespace
}  // namespace tkv::ui::testing
