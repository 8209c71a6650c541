#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/CountPlane.h"
#include "core/TkvFile.h"
#include "tests/support/TestFiles.h"
#include "ui/Dialogs.h"
#include "ui/ImageViewer1.h"
#include "ui/ViewBitmap.h"

namespace tkv::ui::testing {

// Dialogs that a test scripts: file dialogs answer from queues, boxes record
// their texts and return at once. A hook may run inside a box, as a person
// would act while it is open (between two scans of a difference, say).
class FakeDialogs : public Dialogs {
 public:
  void ShowMessage(const QString& text) override;
  void ShowUnhandledError(const QString& text) override;
  std::optional<QString> AskOpenFileName(QWidget* parent, const QString& startFrom,
                                         FileKind kind) override;
  std::optional<QString> AskSaveFileName(QWidget* parent, const QString& startFrom,
                                         FileKind kind) override;
  std::optional<QString> AskFolderName(QWidget* parent, const QString& startFrom) override;
  std::optional<CountRange> AskCountRange(QWidget* parent, CountRange start) override;

  // Answers of the next file dialogs and range questions; std::nullopt is a
  // cancel.
  std::deque<std::optional<QString>> OpenAnswers;
  std::deque<std::optional<QString>> SaveAnswers;
  std::deque<std::optional<CountRange>> RangeAnswers;
  std::deque<std::optional<QString>> FolderAnswers;

  // What the program showed and asked, in order.
  std::vector<QString> Messages;
  std::vector<QString> Errors;
  std::vector<QString> OpenStarts;
  std::vector<QString> SaveStarts;
  std::vector<QString> SaveExts;  // the extension each save's kind proposes
  std::vector<FileKind> OpenKinds;
  std::vector<FileKind> SaveKinds;
  std::vector<CountRange> RangeStarts;

  std::function<void()> WhileMessageShown;
};

// The main window on screen, with scripted dialogs and a temporary folder.
class FormTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a complete TKV file (header filled with `headerByte`).
  std::string WriteImage(const std::string& name, const CountPlane& plane,
                         std::uint8_t headerByte = 0);
  // Opens `path` through Button1 (view 1) or Button2 (view 2).
  void Open(ViewId view, const std::string& path);
  void Click(QWidget* widget);
  // Runs `action` the next time pending events run: inside a running
  // difference, right after the scan in progress. A call still pending when
  // the window goes is dropped with it, so that none outlives the test.
  void Post(std::function<void()> action);

  FakeDialogs dialogs;
  std::unique_ptr<TForm1> form;
  tkv::testing::TempFolder folder;
};

// Opens the context menu of a view's viewport, as the right button does, and
// picks the item whose text is `text` (submenus searched too); false when
// the menu has no such item.
bool PickFromContextMenu(QWidget* viewport, const QString& text);

// Chooses an item of view `view`'s region items, as its context menu opened
// at `at` offers them; a failure when there is no such item or it is disabled.
void ChooseRegionMenuItem(TForm1& form, ViewId view, QPoint at, const QString& text);

// A label's or a box's text as UTF-8, to compare with std::string.
std::string Utf8(const QString& text);

// The pixels of a saved BMP that must hold a view's 640 x 480 picture: rows
// from the top, 3 bytes a pixel. Records a failure naming what is wrong, and
// gives nothing, when the file is not such a BMP.
std::vector<std::uint8_t> ViewBmpPixels(const std::vector<std::uint8_t>& file);

// The picture tkv::RenderPlane makes of a plane, as 640 x 480 x 3 bytes.
std::vector<std::uint8_t> Rendered(const CountPlane& plane, const ViewSettings& settings);
// The bytes of a view's picture, row by row, 3 per pixel.
std::vector<std::uint8_t> PictureBytes(const TImage& image);

}  // namespace tkv::ui::testing
