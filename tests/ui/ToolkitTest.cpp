// The toolkit layer: the application title, the unhandled-error text and
// guard, default extensions, the combo box's selection, and the real modal
// message boxes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "core/IoError.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/FileDialogs.h"
#include "ui/HandlerGuard.h"
#include "ui/StdControls.h"
#include "ui/Toolkit.h"
#include "ui/ViewBitmap.h"

namespace tkv::ui::testing {
namespace {

// The folder is dropped, the name is cut at its first dot, and letters after the first become
// lower case. So "/x/TKV.Image.Viewer" gives "Tkv", while the dot in "/x.y/ABC" does not count
// because it belongs to the folder.
TEST(Toolkit, TitleComesFromTheProgramFile) {
  const std::pair<const char*, const char*> rows[] = {
      {"/usr/local/bin/TKVImageViewer", "Tkvimageviewer"},
      {"TKVImageViewer.exe", "Tkvimageviewer"},
      {"/x/TKV.Image.Viewer", "Tkv"},
      {"/x.y/ABC", "Abc"},
      {"viewer", "viewer"},
      {"/x/aBC.d", "abc"},
      {"/x/ÄÖ.bin", "Äö"},
  };
  for (const auto& [path, title] : rows)
    EXPECT_EQ(TitleFromProgramFile(QString::fromUtf8(path)), QString::fromUtf8(title)) << path;
  EXPECT_EQ(ApplicationTitle(), QStringLiteral("ui_tests"));  // the first letter as it is
}

// The last character decides, by its place in the character order relative to the full stop
// (0x2E). "8" (0x38) and "t" come later and get one; "!" (0x21) and "-" (0x2D) come earlier and
// get none. An empty message stays empty.
TEST(Toolkit, UnhandledErrorTextAddsAFullStopAfterLaterCharacters) {
  const std::pair<const char*, const char*> rows[] = {
      {"File not found", "File not found."},
      {"I/O error 28", "I/O error 28."},
      {"ends.", "ends."},
      {"ends!", "ends!"},
      {"ends-", "ends-"},
      {"ストリームへの書き込みエラー", "ストリームへの書き込みエラー."},
      {"", ""},
  };
  for (const auto& [message, text] : rows)
    EXPECT_EQ(UnhandledErrorText(QString::fromUtf8(message)), QString::fromUtf8(text)) << message;
}

TEST(Toolkit, GuardReportsAnEscapingErrorAndGoesOn) {
  FakeDialogs dialogs;
  HandlerGuard guard(dialogs);
  int ran = 0;
  guard.Run([&] { ++ran; });
  guard.Run([&] {
    ++ran;
    throw IoError(FileNotFound, "x");
  });
  guard.Run([&] { throw ToolkitError(QStringLiteral("ファイル /a を作成できません")); });
  guard.Run([&] { throw std::bad_alloc(); });
  // The second handler counts before it throws, so 2 shows that the guard ran it after the first
  // one and that neither was repeated.
  EXPECT_EQ(ran, 2);
  ASSERT_EQ(dialogs.Errors.size(), 3u);
  EXPECT_EQ(dialogs.Errors[0], QStringLiteral("File not found."));
  EXPECT_EQ(dialogs.Errors[1], QStringLiteral("ファイル /a を作成できません."));
  // The text of std::bad_alloc depends on the standard library, so only its presence is checked.
  EXPECT_FALSE(dialogs.Errors[2].isEmpty());
}

// Only a dot in the last part of the path counts as an extension: "/t/x.d/a" still gets ".tkv". A
// trailing dot counts too, so "/t/a." stays as typed, and an empty default adds nothing.
TEST(Toolkit, SaveDialogAppendsTheDefaultExtensionToANameWithout) {
  const std::tuple<const char*, const char*, const char*> rows[] = {
      {"/t/a", "bmp", "/t/a.bmp"},
      {"/t/a.tkv", "bmp", "/t/a.tkv"},
      {"/t/x.d/a", "tkv", "/t/x.d/a.tkv"},
      {"/t/a.", "bmp", "/t/a."},
      {"/t/a", "", "/t/a"},
  };
  for (const auto& [typed, ext, result] : rows)
    EXPECT_EQ(WithDefaultExt(QString::fromUtf8(typed), QString::fromUtf8(ext)),
              QString::fromUtf8(result))
        << typed;

  FakeDialogs dialogs;
  TSaveDialog save(dialogs, nullptr);
  save.Kind = FileKind::Bitmap;
  // The three answers are a name to be extended, a cancel that must leave FileName as it was, and
  // a name that already has an extension.
  dialogs.SaveAnswers = {QStringLiteral("/t/first"), std::nullopt, QStringLiteral("/t/b.x")};
  EXPECT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName(), QStringLiteral("/t/first.bmp"));
  EXPECT_FALSE(save.Execute());
  EXPECT_EQ(save.FileName(), QStringLiteral("/t/first.bmp"));
  EXPECT_TRUE(save.Execute());
  // Each dialog starts from the FileName held at that moment: empty at first, then the extended
  // name, and the same again because the cancel in between changed nothing.
  EXPECT_EQ(dialogs.SaveStarts, (std::vector<QString>{QString(), QStringLiteral("/t/first.bmp"),
                                                      QStringLiteral("/t/first.bmp")}));
  EXPECT_EQ(dialogs.SaveKinds, std::vector<FileKind>(3, FileKind::Bitmap));
}

// Every file dialog lists the files of its kind first and all files last;
// a save takes the extension of the format chosen.
TEST(Toolkit, FileDialogsFilterByKind) {
  const QString all = QStringLiteral("すべてのファイル (*)");
  const std::tuple<FileKind, QStringList, const char*> kinds[] = {
      {FileKind::Tkv, {QStringLiteral("TKV 画像 (*.tkv)"), all}, "tkv"},
      {FileKind::Bitmap, {QStringLiteral("BMP 画像 (*.bmp)"), all}, "bmp"},
      {FileKind::Regions, {QStringLiteral("領域ファイル (*.reg)"), all}, "reg"},
      {FileKind::Table, {QStringLiteral("CSV 表 (*.csv)"), all}, "csv"},
      {FileKind::Chart, {QStringLiteral("PNG 画像 (*.png)"), all}, "png"},
      {FileKind::Work, {QStringLiteral("作業ファイル (*.json)"), all}, "json"},
      {FileKind::Export,
       {QStringLiteral("16-bit TIFF (*.tif *.tiff)"), QStringLiteral("16-bit PNG (*.png)"),
        QStringLiteral("FITS (*.fits)"), all},
       "tif"},
      {FileKind::Any, {all}, ""},
  };
  for (const auto& [kind, filters, extension] : kinds) {
    EXPECT_EQ(FileKindFilters(kind), filters);
    EXPECT_EQ(FileKindExtension(kind), QString::fromLatin1(extension));
    // Choosing the all-files filter names no format, so the kind's own default extension applies;
    // for Export that is "tif".
    EXPECT_EQ(FileKindExtension(kind, all), QString::fromLatin1(extension));
  }
  // A filter that names a format overrides the default, here "tif" for Export.
  EXPECT_EQ(FileKindExtension(FileKind::Export, QStringLiteral("FITS (*.fits)")),
            QStringLiteral("fits"));
}

// The real dialog offers those filters, and a name typed without an
// extension gets the chosen format's.
TEST(Toolkit, RealSaveDialogOffersTheKindsFilters) {
  // Queued before the dialog opens, because AskSaveFileName returns only when the dialog is done;
  // the callback runs in the dialog's own event loop.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    EXPECT_EQ(dialog->nameFilters(), FileKindFilters(FileKind::Export));
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("tif"));
    dialog->selectNameFilter(QStringLiteral("FITS (*.fits)"));
    // Qt emits filterSelected for a choice made by the user, so after selecting in code the test
    // emits it itself to have the suffix updated.
    emit dialog->filterSelected(QStringLiteral("FITS (*.fits)"));
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("fits"));
    // Ends the modal loop as a cancel, which the call below must return as std::nullopt.
    dialog->reject();
  });
  EXPECT_EQ(RealDialogs().AskSaveFileName(nullptr, QString(), FileKind::Export), std::nullopt);
}

// Select comes from the user only: typing the start of an item, not other
// text, and never from setting the index in code.
TEST(Toolkit, ComboSelectsByTypedStartOfAnItem) {
  TComboBox combo(nullptr);
  for (const char* item : {"1", "2", "12", "16"}) combo.addItem(QString::fromLatin1(item));
  // Starts with nothing selected, and before the spy exists, so this call cannot enter the counts.
  combo.SetItemIndex(-1);
  QSignalSpy selects(&combo, &TComboBox::Select);
  combo.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));

  combo.SetItemIndex(2);
  EXPECT_EQ(selects.count(), 0);
  // With the old text selected, the typed key replaces it. Otherwise "x" would be added to "12".
  combo.lineEdit()->selectAll();
  QTest::keyClicks(combo.lineEdit(), "x");
  EXPECT_EQ(selects.count(), 0);
  // No item starts with "x", so the earlier index stays although the edit text has changed.
  EXPECT_EQ(combo.ItemIndex(), 2);

  combo.lineEdit()->selectAll();
  QTest::keyClicks(combo.lineEdit(), "1");
  EXPECT_EQ(selects.count(), 1);
  // "1" starts the items at 0, 2 and 3; the first of them is taken.
  EXPECT_EQ(combo.ItemIndex(), 0);
  // Typed without selecting all, so it continues the "1" to "16", which only the item at index 3
  // starts with. That is a second selection.
  QTest::keyClicks(combo.lineEdit(), "6");
  EXPECT_EQ(selects.count(), 2);
  EXPECT_EQ(combo.ItemIndex(), 3);
  EXPECT_EQ(combo.currentText(), QStringLiteral("16"));
}

// The real boxes: modal, captioned with the title, one OK, centred; the
// error box has the stop icon. Each is closed by a key once it is up.
TEST(Toolkit, RealMessageBoxesAreModalWithOneOk) {
  for (const bool error : {false, true}) {
    SCOPED_TRACE(error ? "unhandled error" : "message");
    // The values are copied out while the box is open and compared after the call has returned,
    // when the box is no longer there to ask.
    struct Seen {
      QString title, text, button;
      QMessageBox::Icon icon = QMessageBox::NoIcon;
      int buttons = 0;
      QPoint centre;
    } seen;
    // A repeating timer, since the box may not be visible at the first tick. It fires inside the
    // box's event loop and stops itself once the box is found, so the values are read and the key
    // is sent once.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      closer.stop();
      seen.title = box->windowTitle();
      seen.text = box->text();
      seen.icon = box->icon();
      seen.buttons = static_cast<int>(box->buttons().size());
      // value(0) gives a null pointer for an empty list, so a box without buttons leaves the text
      // empty and fails the comparison below instead of indexing out of range.
      seen.button = box->buttons().value(0) ? box->buttons()[0]->text() : QString();
      seen.centre = box->frameGeometry().center();
      // Return presses the box's button and lets the blocking Show call return.
      QTest::keyClick(box, Qt::Key_Return);
    });
    closer.start();
    QtDialogs real;
    const QString text = QStringLiteral("探索距離の値が範囲を超えています。デフォルト10とします。");
    if (error)
      real.ShowUnhandledError(text);
    else
      real.ShowMessage(text);
    EXPECT_EQ(seen.title, QStringLiteral("ui_tests"));
    EXPECT_EQ(seen.text, text);
    EXPECT_EQ(seen.icon, error ? QMessageBox::Critical : QMessageBox::NoIcon);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_EQ(seen.button, QStringLiteral("OK"));
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Compares the centre of the frame, caption included, with that of the area free of panels.
    // The sum of both offsets may be 4 pixels: 2 across and 2 down pass, 3 and 2 do not.
    EXPECT_LE((seen.centre - screenCentre).manhattanLength(), 4);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

}  // namespace
}  // namespace tkv::ui::testing
