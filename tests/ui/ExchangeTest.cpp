// Files named on the command line open as "FileOpen" opens them, and each
// view's context menu exports its counts for other tools.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "codec/CountExchange.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/CommandLineFiles.h"
#include "ui/LargeView.h"
#include "ui/ScrollBoxEx.h"
#include "ui/StdControls.h"

namespace tkv::ui::testing {
namespace {

using ExchangeTest = FormTest;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Good, bad (ends early) and missing files, in each place on the command line.
TEST_F(ExchangeTest, CommandLineFilesOpenAsFileOpenDoes) {
  CountPlane one, two;
  one.Set(3, 4, 7);
  two.Set(600, 400, 2);
  const std::string good1 = WriteImage("one.tkv", one, 0x11);
  const std::string good2 = WriteImage("two.tkv", two, 0x22);
  const std::string shortFile = folder.File("short.tkv");
  // The length stops the data in the second row: 256 bytes of header, one full row of 640 two-byte
  // counts, then 4 bytes for two more counts. The first count that cannot be read is therefore x=3
  // of y=2.
  tkv::testing::WriteBytes(shortFile, std::vector<std::uint8_t>(256 + 2 * 640 + 4, 0));
  const std::string missing = folder.File("missing.tkv");

  // The two failure kinds differ in what stays behind: a missing file adds one entry to Errors and
  // leaves its label empty, while a short file adds one to Messages and still puts its name in the
  // label.
  struct Case {
    const char* what;
    QStringList names;
    QString label1, label2;  // the file labels afterwards
    std::size_t errors, messages;
  };
  // A name's place decides its view even when the other fails: with a missing first name, the
  // second still goes to Image 2. A third name is ignored without an error.
  const Case cases[] = {
      {"two good files", {Q(good1), Q(good2)}, Q("file1=" + good1), Q("file2=" + good2), 0, 0},
      {"a missing second", {Q(good1), Q(missing)}, Q("file1=" + good1), "file2=", 1, 0},
      {"a missing first", {Q(missing), Q(good2)}, "file1=", Q("file2=" + good2), 1, 0},
      {"a short first", {Q(shortFile)}, Q("file1=" + shortFile), "file2=", 0, 1},
      {"three names",
       {Q(good1), Q(good2), Q(good1)},
       Q("file1=" + good1),
       Q("file2=" + good2),
       0,
       0},
      {"a relative name", {"one.tkv"}, Q("file1=" + good1), "file2=", 0, 0},
      {"none", {}, "file1=", "file2=", 0, 0},
  };
  const QString before = QDir::currentPath();
  // The relative case needs this: "one.tkv" must be found in the test folder, and its label must
  // show the full path. The directory belongs to the whole process, so it is put back after the
  // loop.
  QDir::setCurrent(Q(folder.Path().string()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new form for each case, so that labels and planes left by the previous one cannot satisfy
    // the checks. The dialogs object is shared by all the forms and has to be cleared by hand.
    form = std::make_unique<TForm1>(dialogs);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    dialogs.Errors.clear();
    dialogs.Messages.clear();
    OpenCommandLineFiles(*form, c.names);
    // Nothing opens before the event loop runs: the window comes first.
    EXPECT_EQ(form->Label19->Caption(), QStringLiteral("file1="));
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Label19->Caption(), c.label1);
    EXPECT_EQ(form->Label20->Caption(), c.label2);
    EXPECT_EQ(dialogs.Errors.size(), c.errors);
    EXPECT_EQ(dialogs.Messages.size(), c.messages);
    if (c.label1 == Q("file1=" + good1)) {
      EXPECT_EQ(form->Workspace.Plane1, one);
      // Image 1 has a single pixel set, to 7, so its total is 7 as well.
      EXPECT_EQ(form->Label10->Caption(), QStringLiteral("=7"));
    }
    if (c.label2 == Q("file2=" + good2)) EXPECT_EQ(form->Workspace.Plane2, two);
  }
  QDir::setCurrent(before);
  // OpenStarts is not cleared in the loop, so this one check covers all the cases.
  EXPECT_TRUE(dialogs.OpenStarts.empty());  // no dialog asked
}

// Picks "エクスポート..." in the context menu of `view`.
void ExportFromMenu(TForm1& form, ViewId view) {
  bool found = false;
  // Queued before the menu is requested: if the menu runs its own event loop inside sendEvent,
  // nothing after that call runs until it closes. Otherwise processEvents below fires the timer,
  // while the captured locals still exist.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // A failed ASSERT leaves only this lambda; `found` then stays false and the check at the end
    // of the function fails too.
    ASSERT_NE(menu, nullptr);
    QAction* exportAction = nullptr;
    for (QAction* action : menu->actions())
      if (action->text() == QStringLiteral("エクスポート...")) exportAction = action;
    found = exportAction != nullptr;
    // The popup is closed before the export starts, so the save does not run under an open menu.
    menu->close();
    if (exportAction) exportAction->trigger();
  });
  QWidget* viewport =
      std::array{form.ScrollBoxEx1, form.ScrollBoxEx2, form.ScrollBoxEx3}[view - 1]->viewport();
  QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(20, 20),
                            viewport->mapToGlobal(QPoint(20, 20)));
  QCoreApplication::sendEvent(viewport, &request);
  QCoreApplication::processEvents();
  EXPECT_TRUE(found) << "no export command in the menu of view " << view;
}

// Each view's counts, in each format, read back by the codecs: FITS carries
// Image 1's header from views 1 and 3, none from view 2.
TEST_F(ExchangeTest, ContextMenuExportsTheViewsCounts) {
  CountPlane one, two;
  // The first and last pixels of the plane, numbered from 1, and the largest 16-bit count: a
  // shifted, cropped or clipped export would not compare equal.
  one.Set(1, 1, 65535);
  one.Set(640, 480, 9);
  two.Set(320, 240, 1234);
  Open(1, WriteImage("one.tkv", one, 0x5A));
  Open(2, WriteImage("two.tkv", two, 0x33));
  form->Workspace.Plane3.Set(5, 6, 77);
  HeaderBlock header;
  header.fill(0x5A);
  struct Case {
    ViewId view;
    const char* name;
    // A reference, so the view 3 case compares with the form's own Plane3.
    const CountPlane& plane;
    HeaderBlock kept;
  };
  const Case cases[] = {{1, "v1.fits", one, header},
                        {1, "v1.tif", one, {}},
                        {2, "v2.fits", two, HeaderBlock{}},
                        {2, "v2.png", two, {}},
                        {3, "v3.fits", form->Workspace.Plane3, header}};
  for (const Case& c : cases) {
    // The answer must be waiting before the menu is used, because the export takes its file name
    // from it.
    dialogs.SaveAnswers.push_back(Q(folder.File(c.name)));
    ExportFromMenu(*form, c.view);
    ASSERT_TRUE(std::filesystem::exists(folder.File(c.name))) << c.name;
    const ImportedCounts back = ImportCounts(folder.File(c.name));
    EXPECT_EQ(back.Plane, c.plane) << c.name;
    // A file without a header counts as an all-zero block here, which is what the `{}` entries
    // expect.
    EXPECT_EQ(back.Header.value_or(HeaderBlock{}), c.kept) << c.name;
  }
  EXPECT_TRUE(dialogs.Errors.empty());
}

// The large view's menu exports its image's counts as the views' menus do.
TEST_F(ExchangeTest, LargeViewMenuExportsItsImage) {
  form->Workspace.Plane3.Set(7, 8, 99);
  LargeView* large = form->OpenLargeView(3);
  ASSERT_NE(large, nullptr);
  // Emitted by hand so that whatever the menu prepares on this signal is done without a popup on
  // screen.
  emit large->ViewMenu().aboutToShow();
  QAction* exportAction = nullptr;
  for (QAction* action : large->ViewMenu().actions())
    if (action->text() == QStringLiteral("エクスポート...")) exportAction = action;
  ASSERT_NE(exportAction, nullptr);
  dialogs.SaveAnswers.push_back(Q(folder.File("large.fits")));
  exportAction->trigger();
  ASSERT_TRUE(std::filesystem::exists(folder.File("large.fits")));
  EXPECT_EQ(ImportCounts(folder.File("large.fits")).Plane, form->Workspace.Plane3);
  EXPECT_TRUE(dialogs.Errors.empty());
  large->close();
}

// A name of another format, or a folder that does not exist: the error box,
// as for any save, and no file.
TEST_F(ExchangeTest, ExportErrorsShowTheErrorBox) {
  // Each name has one fault: the first has a wrong ending in an existing folder, the second a
  // valid ending in a folder that is absent.
  const std::pair<const char*, const char*> cases[] = {
      {"counts.bmp", "must end in .png, .tif, .tiff or .fits"},
      {"no/such/folder/counts.fits", "Invalid filename"}};
  for (const auto& [name, message] : cases) {
    dialogs.Errors.clear();
    dialogs.SaveAnswers.push_back(Q(folder.File(name)));
    ExportFromMenu(*form, 1);
    ASSERT_EQ(dialogs.Errors.size(), 1u) << name;
    EXPECT_NE(Utf8(dialogs.Errors[0]).find(message), std::string::npos) << Utf8(dialogs.Errors[0]);
    EXPECT_FALSE(std::filesystem::exists(folder.File(name))) << name;
  }
  // Stricter than the check by name: no partial file and no newly made "no" folder may remain
  // either. It holds only while this test writes no image of its own into the folder.
  EXPECT_EQ(tkv::testing::FolderEntries(folder.Path()).size(), 0u);
}

}  // namespace
}  // namespace tkv::ui::testing
