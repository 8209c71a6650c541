/*
 * Plays the user for the window tests: it answers the program's questions from queues, clicks and
 * picks menu items, and turns pictures into plain bytes that can be compared. A test queues its
 * answers before the action that asks for them; each question takes one from the front and logs
 * what was asked. A question with no answer left records a failure and counts as a cancel, so the
 * program under test goes on. Answers still queued when the test ends are failures too. Pictures
 * from a file, the renderer or the window all come out as unpadded rows of 3 bytes a pixel.
 */
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/Rendering.h"
#include "tests/support/BmpDecoder.h"
#include "ui/RegionOverlay.h"
#include "ui/ViewBitmap.h"

namespace tkv::ui::testing {

// The text is logged before the hook runs, so the hook can already read it in Messages. The hook
// is not cleared and runs again for each later message.
void FakeDialogs::ShowMessage(const QString& text) {
  Messages.push_back(text);
  if (WhileMessageShown) WhileMessageShown();
}

void FakeDialogs::ShowUnhandledError(const QString& text) {
  Errors.push_back(text);
}

std::optional<QString> FakeDialogs::AskOpenFileName(QWidget*, const QString& startFrom,
                                                    FileKind kind) {
  OpenStarts.push_back(startFrom);
  OpenKinds.push_back(kind);
  if (OpenAnswers.empty()) {
    ADD_FAILURE() << "unexpected open dialog";
    return std::nullopt;
  }
  // Both values are taken before pop_front, which destroys the element they come from.
  const bool confirmed = OpenAnswers.front().has_value();
  const QString answer = OpenAnswers.front().value_or(QString());
  OpenAnswers.pop_front();
  if (!confirmed) return std::nullopt;
  return answer;
}

std::optional<QString> FakeDialogs::AskSaveFileName(QWidget*, const QString& startFrom,
                                                    FileKind kind) {
  SaveStarts.push_back(startFrom);
  SaveExts.push_back(FileKindExtension(kind));
  SaveKinds.push_back(kind);
  if (SaveAnswers.empty()) {
    ADD_FAILURE() << "unexpected save dialog";
    return std::nullopt;
  }
  const bool confirmed = SaveAnswers.front().has_value();
  const QString answer = SaveAnswers.front().value_or(QString());
  SaveAnswers.pop_front();
  if (!confirmed) return std::nullopt;
  return answer;
}

std::optional<QString> FakeDialogs::AskFolderName(QWidget*, const QString&) {
  if (FolderAnswers.empty()) {
    ADD_FAILURE() << "unexpected folder dialog";
    return std::nullopt;
  }
  std::optional<QString> answer = FolderAnswers.front();
  FolderAnswers.pop_front();
  return answer;
}

std::optional<CountRange> FakeDialogs::AskCountRange(QWidget*, CountRange start) {
  RangeStarts.push_back(start);
  if (RangeAnswers.empty()) {
    ADD_FAILURE() << "unexpected range question";
    return std::nullopt;
  }
  const std::optional<CountRange> answer = RangeAnswers.front();
  RangeAnswers.pop_front();
  return answer;
}

// Returns after the menu has closed, with the item already triggered. The timer has to be set
// before the event is sent, because sendEvent does not return while the menu is open.
bool PickFromContextMenu(QWidget* viewport, const QString& text) {
  // The menu runs its own loop: the pick happens inside it (and a timer left
  // over when no menu opened finds nothing to touch).
  auto found = std::make_shared<bool>(false);
  QTimer::singleShot(0, [text, found] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    // Searches depth first: an entry's own text is compared before its submenu is entered, and the
    // first match wins. It is a std::function so that the lambda can call itself.
    std::function<QAction*(QMenu*)> find = [&](QMenu* in) -> QAction* {
      for (QAction* action : in->actions()) {
        if (action->text() == text) return action;
        if (action->menu())
          if (QAction* inner = find(action->menu())) return inner;
      }
      return nullptr;
    };
    QAction* action = find(menu);
    *found = action != nullptr;
    // Closed first, so that the popup is gone before the action runs, which may open a dialog.
    menu->close();
    if (action) action->trigger();
  });
  QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(30, 30),
                            viewport->mapToGlobal(QPoint(30, 30)));
  QCoreApplication::sendEvent(viewport, &request);
  return *found;
}

// Fills a menu that is never shown and triggers the item directly, looking at the top level only.
// The fatal failures end just this function; the calling test goes on.
void ChooseRegionMenuItem(TForm1& form, ViewId view, QPoint at, const QString& text) {
  QMenu menu;
  form.OverlayOf(view)->FillMenu(menu, at);
  for (QAction* action : menu.actions()) {
    if (action->text() == text) {
      ASSERT_TRUE(action->isEnabled()) << text.toStdString();
      action->trigger();
      return;
    }
  }
  FAIL() << "no menu item " << text.toStdString();
}

// A fatal failure here makes GoogleTest skip the test body, so tests can rely on a window that is
// on screen.
void FormTest::SetUp() {
  form = std::make_unique<TForm1>(dialogs);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
}

void FormTest::TearDown() {
  EXPECT_TRUE(dialogs.OpenAnswers.empty()) << "open answers left over";
  EXPECT_TRUE(dialogs.SaveAnswers.empty()) << "save answers left over";
  EXPECT_TRUE(dialogs.RangeAnswers.empty()) << "range answers left over";
  EXPECT_TRUE(dialogs.FolderAnswers.empty()) << "folder answers left over";
  // Destroys the window while the folder still exists. Left to the destructor, the folder would go
  // first, as members are destroyed in reverse order of declaration.
  form.reset();
}

std::string FormTest::WriteImage(const std::string& name, const CountPlane& plane,
                                 std::uint8_t headerByte) {
  HeaderBlock header;
  header.fill(headerByte);
  const std::string path = folder.File(name);
  WriteTkvFile(path, header, plane);
  return path;
}

void FormTest::Open(ViewId view, const std::string& path) {
  // Queued before the click, since the click runs the button's handler at once and the handler
  // asks for the file.
  dialogs.OpenAnswers.push_back(QString::fromStdString(path));
  Click(view == 1 ? static_cast<QWidget*>(form->Button1) : form->Button2);
}

void FormTest::Click(QWidget* widget) {
  QTest::mouseClick(widget, Qt::LeftButton);
}

void FormTest::Post(std::function<void()> action) {
  QMetaObject::invokeMethod(form.get(), std::move(action), Qt::QueuedConnection);
}

std::string Utf8(const QString& text) {
  return text.toStdString();
}

std::vector<std::uint8_t> ViewBmpPixels(const std::vector<std::uint8_t>& file) {
  tkv::testing::DecodedBmp bmp = tkv::testing::DecodeBmp24(file);
  if (!bmp.Problem.empty()) {
    ADD_FAILURE() << "not a 24-bit BMP: " << bmp.Problem;
    return {};
  }
  if (bmp.Width != PlaneWidth || bmp.Height != PlaneHeight) {
    ADD_FAILURE() << "a BMP of " << bmp.Width << " x " << bmp.Height << ", not 640 x 480";
    return {};
  }
  // Rows is a member, so it would be copied without the move: 640 x 480 x 3 = 921600 bytes.
  return std::move(bmp.Rows);
}

std::vector<std::uint8_t> Rendered(const CountPlane& plane, const ViewSettings& settings) {
  std::vector<std::uint8_t> bytes(PlaneSize * 3);
  // The second value is the distance between rows, 640 x 3 = 1920 bytes, so the rows follow each
  // other without padding.
  RenderPlane(plane, settings, {bytes.data(), PlaneWidth * 3});
  return bytes;
}

std::vector<std::uint8_t> PictureBytes(const TImage& image) {
  const QImage& picture = image.Picture().Image();
  std::vector<std::uint8_t> bytes;
  bytes.reserve(PlaneSize * 3);
  for (int r = 0; r < picture.height(); ++r) {
    const uchar* row = picture.constScanLine(r);
    // Copies only the pixel bytes of each scan line, leaving out any padding QImage adds, so the
    // result can be compared directly with Rendered.
    bytes.insert(bytes.end(), row, row + picture.width() * 3);
  }
  return bytes;
}

}  // namespace tkv::ui::testing
