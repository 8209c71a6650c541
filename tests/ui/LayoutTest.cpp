// The main window and the About box as laid out: every control's parent,
// place, size, caption and start state, the keyboard order, the menu, the
// font and the icon.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QFontInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "tests/ui/UiTestSupport.h"
#include "ui/ScrollBoxEx.h"
#include "ui/StdControls.h"
#include "ui/Unit1.h"
#include "ui/ViewBitmap.h"

namespace tkv::ui::testing {
namespace {

// Compares the running main window and its About box with fixed expectations. Two tables hold one
// row per named control, and CheckControls looks up each row's widget by object name and checks
// parent, geometry, caption, radio state, enabled state and hidden flag, with CaptionOf reading
// the text from whichever widget class it meets. The tests take the form and the scripted dialogs
// from the FormTest fixture; those for tab order, resizing, the menu, Alt+X and the icon check the
// widgets directly. The modal About box test queues its actions before the box opens.
constexpr int kLabel = -1;  // labels size themselves; only their place is fixed
// NotCheckable is the default for a row, so a row that gives no state skips the radio button test
// instead of claiming the control is unchecked.
enum Check { NotCheckable, Unchecked, Checked };

// Coordinates are relative to the parent, not to the window: RadioButton1 at (8, 12) in GroupBox4
// at (8, 48) in GroupBox1 at (4, 0) lies at (20, 60) in the client area.
struct ControlRow {
  const char* name;
  const char* parent;  // "Form1": the window's client area
  QRect place;         // width kLabel: label, size not checked
  // A null caption skips the comparison, while an empty string demands that the control has no
  // text.
  const char* caption;
  Check check = NotCheckable;
};

// clang-format off
const ControlRow kMainWindow[] = {
  {"GroupBox1", "Form1", {4, 0, 449, 317}, "Image 1"},
  {"Label1", "GroupBox1", {12, 172, kLabel, 0}, "shifter"},
  {"Label7", "GroupBox1", {8, 212, kLabel, 0}, "非0点数"},
  {"Label8", "GroupBox1", {20, 224, kLabel, 0}, "=******"},
  {"Label9", "GroupBox1", {8, 240, kLabel, 0}, "総フォトン数"},
  {"Label10", "GroupBox1", {20, 252, kLabel, 0}, "=******"},
  {"Label19", "GroupBox1", {84, 16, kLabel, 0}, "file1="},
  {"Button1", "GroupBox1", {8, 16, 65, 25}, "FileOpen"},
  {"GroupBox4", "GroupBox1", {8, 48, 65, 49}, "背景"},
  {"RadioButton1", "GroupBox4", {8, 12, 49, 17}, "white", Checked},
  {"RadioButton2", "GroupBox4", {8, 28, 49, 17}, "black", Unchecked},
  {"ComboBox1", "GroupBox1", {12, 184, 57, 20}, "8"},
  {"GroupBox5", "GroupBox1", {8, 100, 65, 69}, "Color"},
  {"RadioButton3", "GroupBox5", {4, 16, 49, 17}, "B/W", Checked},
  {"RadioButton4", "GroupBox5", {4, 32, 49, 17}, "Blue", Unchecked},
  {"Button6", "GroupBox1", {12, 268, 57, 21}, "クリア"},
  {"ScrollBoxEx1", "GroupBox1", {80, 32, 361, 281}, ""},
  {"GroupBox2", "Form1", {4, 320, 449, 317}, "Image 2"},
  {"Label2", "GroupBox2", {12, 172, kLabel, 0}, "shifter"},
  {"Label11", "GroupBox2", {8, 212, kLabel, 0}, "非0点数"},
  {"Label12", "GroupBox2", {20, 224, kLabel, 0}, "=******"},
  {"Label13", "GroupBox2", {8, 240, kLabel, 0}, "総フォトン数"},
  {"Label14", "GroupBox2", {20, 252, kLabel, 0}, "=******"},
  {"Label20", "GroupBox2", {84, 16, kLabel, 0}, "file2="},
  {"Button2", "GroupBox2", {8, 16, 65, 25}, "FileOpen"},
  {"GroupBox6", "GroupBox2", {8, 48, 65, 49}, "背景"},
  {"RadioButton5", "GroupBox6", {8, 12, 49, 17}, "white", Checked},
  {"RadioButton6", "GroupBox6", {8, 28, 49, 17}, "black", Unchecked},
  {"ComboBox2", "GroupBox2", {12, 184, 57, 20}, "8"},
  {"GroupBox7", "GroupBox2", {8, 100, 65, 69}, "Color"},
  {"RadioButton7", "GroupBox7", {4, 16, 49, 17}, "B/W", Checked},
  {"RadioButton8", "GroupBox7", {4, 32, 49, 17}, "Blue", Unchecked},
  {"Button7", "GroupBox2", {8, 268, 57, 21}, "クリア"},
  {"ScrollBoxEx2", "GroupBox2", {80, 32, 361, 281}, ""},
  {"GroupBox3", "Form1", {472, 156, 385, 449}, "Image 3"},
  {"Label3", "GroupBox3", {152, 332, kLabel, 0}, "shifter"},
  {"Label15", "GroupBox3", {216, 336, kLabel, 0}, "非0点数"},
  {"Label16", "GroupBox3", {228, 348, kLabel, 0}, "=******"},
  {"Label17", "GroupBox3", {216, 364, kLabel, 0}, "総フォトン数"},
  {"Label18", "GroupBox3", {228, 376, kLabel, 0}, "=******"},
  {"Label21", "GroupBox3", {20, 20, kLabel, 0}, "file3="},
  {"GroupBox8", "GroupBox3", {8, 332, 65, 49}, "背景"},
  {"RadioButton9", "GroupBox8", {8, 12, 49, 17}, "white", Checked},
  {"RadioButton10", "GroupBox8", {8, 28, 49, 17}, "black", Unchecked},
  {"GroupBox9", "GroupBox3", {76, 332, 65, 69}, "Color"},
  {"RadioButton11", "GroupBox9", {4, 16, 49, 17}, "B/W", Checked},
  {"RadioButton12", "GroupBox9", {4, 32, 49, 17}, "Blue", Unchecked},
  {"ComboBox3", "GroupBox3", {148, 352, 57, 20}, "8"},
  {"Button8", "GroupBox3", {316, 336, 57, 21}, "クリア"},
  {"Button9", "GroupBox3", {316, 368, 57, 25}, "保存"},
  {"GroupBox12", "GroupBox3", {228, 404, 145, 37}, "保存ファイル形式"},
  {"RadioButton13", "GroupBox12", {12, 16, 69, 17}, "TKV100", Unchecked},
  {"RadioButton14", "GroupBox12", {84, 16, 53, 17}, "BMP", Checked},
  {"ScrollBoxEx3", "GroupBox3", {12, 40, 361, 281}, ""},
  {"GroupBox10", "Form1", {472, 44, 385, 105}, "画像処理"},
  {"Button3", "GroupBox10", {16, 28, 57, 29}, "和 (1+2)"},
  {"Button4", "GroupBox10", {16, 64, 57, 29}, "差 (1-2)"},
  {"Button5", "GroupBox10", {320, 68, 57, 25}, "中断"},
  {"GroupBox11", "GroupBox10", {108, 12, 193, 85}, "差処理のパラメータ"},
  {"Label4", "GroupBox11", {9, 45, kLabel, 0}, "ScanNum=***"},
  {"Label5", "GroupBox11", {10, 60, kLabel, 0}, "引けなかったフォトン数=***"},
  {"Label6", "GroupBox11", {20, 20, kLabel, 0}, "探索距離"},
  {"Edit1", "GroupBox11", {68, 16, 49, 20}, "10"},
  {"GroupBox13", "Form1", {472, 4, 185, 37}, "スクロールバーの同期"},
  {"RadioButton15", "GroupBox13", {40, 16, 49, 17}, "あり", Checked},
  {"RadioButton16", "GroupBox13", {112, 16, 49, 17}, "なし", Unchecked},
};

const ControlRow kAboutBox[] = {
  {"Panel1", "AboutBox", {8, 8, 281, 161}, ""},
  {"ProgramIcon", "Panel1", {28, 16, 37, 37}, ""},
  {"ProductName", "Panel1", {88, 16, kLabel, 0}, "TKVImageViewer"},
  {"Version", "Panel1", {88, 40, kLabel, 0}, "ver. 0.3　(2003年11月1日）"},
  {"Copyright", "Panel1", {84, 64, kLabel, 0}, nullptr},
  {"Comments", "Panel1", {20, 92, kLabel, 0}, "コメント：各自の責任において使用してください。"},
  {"OKButton", "AboutBox", {111, 180, 75, 25}, "OK"},
};
// clang-format on

QString CaptionOf(const QWidget* widget) {
  // The casts try the base class, so push buttons and radio buttons both come through
  // QAbstractButton. A widget of none of these classes gives a null QString, which compares equal
  // to the empty captions of the scroll box rows.
  if (auto* box = qobject_cast<const QGroupBox*>(widget)) return box->title();
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
  if (auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->currentText();
  return {};
}

// The root is where names are searched; the client is the widget expected as parent of the
// top-level rows. They differ for the main window, whose controls sit in the central widget, and
// are the same for the About box. A failed ASSERT leaves only this function: the remaining rows go
// unchecked, but the calling test carries on.
void CheckControls(const QWidget& root, const QWidget& client, const ControlRow* begin,
                   const ControlRow* end) {
  for (const ControlRow* row = begin; row != end; ++row) {
    SCOPED_TRACE(row->name);
    // The search is recursive, so a control is found even under the wrong parent, and the mistake
    // is then reported by the parent check below.
    auto* control = root.findChild<QWidget*>(QString::fromLatin1(row->name));
    ASSERT_NE(control, nullptr);
    const QWidget* parent = control->parentWidget();
    const QString expectedParent = QString::fromLatin1(row->parent);
    // A row names the window itself as parent, but the real parent is the client widget, so this
    // case compares pointers. It relies on the root's object name matching the tables, "Form1" or
    // "AboutBox".
    if (expectedParent == root.objectName())
      EXPECT_EQ(parent, &client);
    else
      EXPECT_EQ(parent->objectName(), expectedParent);
    // The marker survives being stored in a QRect, because width() gives back the -1 it was built
    // with and topLeft() does not depend on the size.
    if (row->place.width() == kLabel) {
      EXPECT_EQ(control->pos(), row->place.topLeft());
      EXPECT_TRUE(qobject_cast<QLabel*>(control));
    } else {
      EXPECT_EQ(control->geometry(), row->place);
    }
    if (row->caption) {
      EXPECT_EQ(CaptionOf(control), QString::fromUtf8(row->caption));
    }
    if (row->check != NotCheckable) {
      auto* radio = qobject_cast<QRadioButton*>(control);
      ASSERT_NE(radio, nullptr);
      EXPECT_EQ(radio->isChecked(), row->check == Checked);
    }
    // isEnabled() also turns false when an ancestor is disabled, so a disabled group box would
    // show up here through its children. Button5 is the one control expected to start disabled.
    EXPECT_EQ(control->isEnabled(), control->objectName() != "Button5");
    // isHidden() reports only an explicit hide, so the check also holds for controls of the About
    // box while that box is not on screen. isVisible() would fail there.
    EXPECT_FALSE(control->isHidden());
  }
}

TEST_F(FormTest, EveryControlHasItsPlaceCaptionAndStartState) {
  CheckControls(*form, *form->centralWidget(), std::begin(kMainWindow), std::end(kMainWindow));
}

// The wait's result is dropped on purpose: on a timeout the comparison after it fails and prints
// the actual rectangle.
TEST_F(FormTest, WindowStartsAtItsPlaceWithItsCaptionAndEmptyViews) {
  // A window manager frames the window after it has appeared.
  (void)QTest::qWaitFor([&] { return form->frameGeometry() == QRect(121, 92, 900, 697); });
  EXPECT_EQ(form->frameGeometry(), QRect(121, 92, 900, 697));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("TKVImageViewer ver. 0.3"));
  EXPECT_FALSE(form->windowIcon().isNull());

  for (TComboBox* combo : {form->ComboBox1, form->ComboBox2, form->ComboBox3}) {
    // No item is chosen although the text reads "8"; the item with that text has index 7, so the
    // start text does not come from a selection.
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->currentText(), QStringLiteral("8"));
    ASSERT_EQ(combo->count(), 16);
    // Texts run one ahead of the indexes: index 0 is "1" and index 15 is "16".
    for (int i = 0; i < 16; ++i) EXPECT_EQ(combo->itemText(i), QString::number(i + 1));
  }
  // The views are white 640 x 480 pictures at the top-left of their boxes.
  const std::vector<std::uint8_t> white(PlaneSize * 3, 255);
  for (TImage* image : {form->Image1, form->Image2, form->Image3}) {
    EXPECT_EQ(image->geometry(), QRect(0, 0, 640, 480));
    EXPECT_EQ(PictureBytes(*image), white);
  }
  for (TScrollBoxEx* box : {form->ScrollBoxEx1, form->ScrollBoxEx2, form->ScrollBoxEx3}) {
    EXPECT_EQ(box->HorzPosition(), 0);
    EXPECT_EQ(box->VertPosition(), 0);
  }
  // View numbers start at 1 and include ViewCount, unlike the 0-based combo indexes above.
  for (ViewId view = 1; view <= ViewCount; ++view)
    EXPECT_EQ(form->Workspace.SettingsOf(view), ViewSettings{});
  EXPECT_EQ(form->Workspace.SearchDistanceLimit, 200);
  EXPECT_TRUE(form->Workspace.ScrollSync);
  EXPECT_FALSE(form->Workspace.AbortRequested);
  EXPECT_EQ(form->Workspace.Header, HeaderBlock{});
}

TEST_F(FormTest, CaptionsUseTheJapaneseFontAtTwelvePixels) {
  for (QWidget* control : std::initializer_list<QWidget*>{form->Label5, form->Button3,
                                                          form->GroupBox13, form->RadioButton15}) {
    // font() returns the family that was asked for, QFontInfo the one the system really supplies.
    // The second check therefore needs IPAPGothic installed and substituted for the requested
    // name.
    EXPECT_EQ(control->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(control->font().pixelSize(), 12);
    EXPECT_EQ(QFontInfo(control->font()).family(), QStringLiteral("IPAPGothic"));
  }
}

// Tab walks the controls parent by parent, each parent's children in their
// tab order.
TEST_F(FormTest, TabOrderFollowsTheLayout) {
  // The two image groups differ: ComboBox1 comes before the Color radio buttons of its group,
  // ComboBox2 after those of its own. Copying one group's order to the other breaks the test.
  const std::vector<QWidget*> expected = {
      form->Button1,       form->RadioButton1,  form->RadioButton2,  form->ComboBox1,
      form->RadioButton3,  form->RadioButton4,  form->Button6,       form->ScrollBoxEx1,
      form->Button2,       form->RadioButton5,  form->RadioButton6,  form->RadioButton7,
      form->RadioButton8,  form->ComboBox2,     form->Button7,       form->ScrollBoxEx2,
      form->RadioButton9,  form->RadioButton10, form->RadioButton11, form->RadioButton12,
      form->ComboBox3,     form->Button8,       form->Button9,       form->RadioButton13,
      form->RadioButton14, form->ScrollBoxEx3,  form->Button3,       form->Button4,
      form->Button5,       form->Edit1,         form->RadioButton15, form->RadioButton16};
  std::vector<QWidget*> chain;
  QWidget* widget = expected.front();
  // The focus chain is a ring that also holds widgets outside the list, such as labels and group
  // boxes, so these are skipped. The test comes after the step because the walk starts on the very
  // widget that ends it.
  do {
    if (std::find(expected.begin(), expected.end(), widget) != expected.end())
      chain.push_back(widget);
    widget = widget->nextInFocusChain();
  } while (widget != expected.front());
  EXPECT_EQ(chain, expected);
}

TEST_F(FormTest, ResizingMovesNoControl) {
  std::vector<std::pair<QWidget*, QRect>> before;
  // The search takes in nested widgets too, so the contents of group boxes and scroll boxes are
  // held to their old geometry as well.
  for (QWidget* child : form->centralWidget()->findChildren<QWidget*>())
    before.emplace_back(child, child->geometry());
  form->resize(1200, 900);
  // A window system may apply the new size later, so comparing before it arrives could pass
  // without testing anything.
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->size() == QSize(1200, 900); }));
  for (const auto& [child, place] : before)
    EXPECT_EQ(child->geometry(), place) << child->objectName().toStdString();
}

TEST_F(FormTest, MenuHasExitActionAndAbout) {
  const QList<QAction*> items = form->MainMenu1->actions();
  ASSERT_EQ(items.size(), 4);
  // Comparing pointers ties each menu position to the form's own action, so a different action
  // with the same text would fail.
  EXPECT_EQ(items[0], form->Exit1);
  EXPECT_EQ(items[0]->text(), QStringLiteral("終了(&X)"));
  EXPECT_EQ(items[1], form->About1);
  EXPECT_EQ(items[1]->text(), QStringLiteral("バージョン情報"));
  // After them, the measurement window's and the series window's items.
  EXPECT_EQ(items[2], form->Measure1);
  EXPECT_EQ(items[2]->text(), QStringLiteral("測定"));
  EXPECT_EQ(items[3], form->Series1);
  EXPECT_EQ(items[3]->text(), QStringLiteral("系列…"));
  EXPECT_EQ(form->FileExit1->text(), QStringLiteral("終了(&X)"));
  EXPECT_EQ(form->FileExit1->statusTip(), QStringLiteral("アプリケーションを終了する"));
  EXPECT_EQ(form->FileExit1->parent(), form->ActionList1);
}

// Alt+X ends the program at once, whatever the images hold.
TEST_F(FormTest, AltXClosesTheWindowWithoutQuestion) {
  CountPlane plane;
  // One nonzero count makes the opened image non-empty, so the close is tried with data loaded.
  plane.Set(1, 1, 5);
  Open(1, WriteImage("a.tkv", plane));
  form->activateWindow();
  // Shortcuts are matched against the active window, so the key press would do nothing if sent
  // before activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QTest::keyClick(form.get(), Qt::Key_X, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }));
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(FormTest, AboutBoxLayoutAndIcon) {
  TAboutBox& about = *form->AboutBox;
  EXPECT_FALSE(about.isVisible());
  EXPECT_EQ(about.windowTitle(), QStringLiteral("バージョン情報"));
  EXPECT_EQ(about.size(), QSize(298, 213));
  EXPECT_EQ(about.minimumSize(), about.maximumSize());  // fixed border
  // The box has no separate client widget, so it serves as both root and client.
  CheckControls(about, about, std::begin(kAboutBox), std::end(kAboutBox));
  EXPECT_TRUE(about.OKButton->isDefault());

  // The icon: 32 x 32 on a yellow ground with dark blue lettering on top and
  // blue, green and red discs below, at most 16 colours.
  const QImage icon = ProgramIconPixmap().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(icon.size(), QSize(32, 32));
  EXPECT_EQ(QColor(icon.pixel(0, 0)), QColor(Qt::yellow));
  QSet<QRgb> colours;
  int blueLetters = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      colours.insert(icon.pixel(x, y));
      // Only rows 0 to 9 count, and only the exact dark blue; the pure blue of the disc, 255
      // instead of 128, does not match.
      if (y < 10 && icon.pixel(x, y) == qRgb(0, 0, 0x80)) ++blueLetters;
    }
  EXPECT_LE(colours.size(), 16);
  EXPECT_GT(blueLetters, 30);
  EXPECT_EQ(QColor(icon.pixel(8, 18)), QColor(Qt::blue));
  EXPECT_EQ(QColor(icon.pixel(16, 26)), QColor(Qt::green));
  EXPECT_EQ(QColor(icon.pixel(24, 18)), QColor(Qt::red));
  EXPECT_EQ(about.ProgramIcon->pixmap().toImage().convertToFormat(QImage::Format_RGB32), icon);
}

// The About box opens centred, holds the main window until closed by Enter,
// and opens again where it was left.
TEST_F(FormTest, AboutBoxIsModalCentredThenWhereLeft) {
  TAboutBox& about = *form->AboutBox;
  QPoint firstCentre, firstPlace;
  bool mainWindowBlocked = false;
  // The timer must be set before trigger(), which does not return until the modal box closes. The
  // zero delay makes the lambda run inside the box's own event loop, where it can record the state
  // and end the wait.
  QTimer::singleShot(0, [&] {
    firstCentre = about.geometry().center();
    firstPlace = about.pos();
    mainWindowBlocked = QApplication::activeModalWidget() == &about;
    // The move comes after the first place is stored and before the box closes, so the second
    // opening has a changed position to restore.
    about.move(about.pos() + QPoint(-100, 50));
    // Return reaches the default OK button; without it the box would stay open and trigger() would
    // never come back.
    QTest::keyClick(&about, Qt::Key_Return);
  });
  form->About1->trigger();
  EXPECT_FALSE(about.isVisible());
  EXPECT_TRUE(mainWindowBlocked);
  const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
  // Manhattan length adds the x and y distances, so being one pixel off in both directions passes
  // (1 + 1 = 2), while two and one fails.
  EXPECT_LE((firstCentre - screenCentre).manhattanLength(), 2);

  QPoint secondPlace;
  // The second visit needs a fresh timer, since a single shot fires once. This time the box is
  // closed by the mouse.
  QTimer::singleShot(0, [&] {
    secondPlace = about.pos();
    QTest::mouseClick(about.OKButton, Qt::LeftButton);
  });
  form->About1->trigger();
  EXPECT_FALSE(about.isVisible());
  // A box first seen at (400, 300) must reopen at (300, 350); centring it again would give (400,
  // 300) and fail.
  EXPECT_EQ(secondPlace, firstPlace + QPoint(-100, 50));
}

}  // namespace
}  // namespace tkv::ui::testing
