// The About box closes by OK, Enter or its close box, never by Esc.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "tests/ui/UiTestSupport.h"
#include "ui/Unit1.h"

namespace tkv::ui::testing {
namespace {

TEST_F(FormTest, AboutBoxIgnoresEscape) {
  TAboutBox& about = *form->AboutBox;
  struct Row {
    const char* name;
    std::function<void()> close;
  };
  const Row rows[] = {
      {"OK", [&] { QTest::mouseClick(about.OKButton, Qt::LeftButton); }},
      {"Enter", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }},
      {"close box", [&] { about.close(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    bool openAfterEscape = false;
    QTimer::singleShot(0, [&] {
      ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      QApplication::processEvents();
      openAfterEscape = about.isVisible();
      if (openAfterEscape) row.close();
    });
    form->About1->trigger();  // returns once the box is closed
    EXPECT_TRUE(openAfterEscape);
    EXPECT_FALSE(about.isVisible());
  }
}

}  // namespace
}  // namespace tkv::ui::testing
