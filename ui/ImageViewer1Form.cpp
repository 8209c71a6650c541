// The layout of the main window: every control with its place, size, caption
// and start state, the keyboard order, the menu, and which handler each event
// runs. Positions are in pixels relative to the parent's top-left corner; the
// window uses no layouts, so nothing moves when it is resized.

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <array>

#include "core/SearchDistance.h"
#include "ui/DifferenceProgress.h"
#include "ui/EscapeStopsRun.h"
#include "ui/FileDrop.h"
#include "ui/ImageViewer1.h"
#include "ui/LabelRooms.h"
#include "ui/PixelReadout.h"
#include "ui/RegionOverlay.h"
#include "ui/ScrollBoxEx.h"
#include "ui/StdControls.h"
#include "ui/Toolkit.h"
#include "ui/Unit1.h"
#include "ui/ViewBitmap.h"
#include "ui/ViewDecoration.h"
#include "ui/ViewMenu.h"
#include "ui/ZoomController.h"

namespace tkv::ui {

namespace {

// Returns the pointer with its own type, so a control can be made, named and assigned in one
// expression.
template <class Control>
Control* Named(Control* control, const char* name) {
  control->setObjectName(QLatin1String(name));
  return control;
}

// Here, as in the helpers below, a place reads left, top, width, height and counts from the
// parent's corner.
QGroupBox* MakeGroupBox(QWidget* parent, const char* name, const QString& caption, QRect place) {
  auto* box = Named(new QGroupBox(caption, parent), name);
  box->setGeometry(place);
  return box;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect place) {
  auto* button = Named(new QPushButton(caption, parent), name);
  button->setGeometry(place);
  button->setAutoDefault(false);
  return button;
}

// Takes a point, not a rectangle: only the position is fixed here, no size.
TLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, QPoint place) {
  auto* label = Named(new TLabel(parent, caption), name);
  label->move(place);
  return label;
}

// Qt makes radio buttons with the same parent exclude each other, so the parent passed here
// decides which buttons form a choice. The start state is set before BindEvents connects anything,
// so it runs no handler.
QRadioButton* MakeRadio(QWidget* parent, const char* name, const QString& caption, QRect place,
                        bool checked = false) {
  auto* radio = Named(new QRadioButton(caption, parent), name);
  radio->setGeometry(place);
  radio->setChecked(checked);
  return radio;
}

TComboBox* MakeShifterCombo(QWidget* parent, const char* name, QRect place) {
  auto* combo = Named(new TComboBox(parent), name);
  combo->setGeometry(place);
  // SelectShifter takes the shifter from the item's index plus one, so the items have to stay in
  // rising order without gaps.
  for (int shifter = MinShifter; shifter <= MaxShifter; ++shifter)
    combo->addItem(QString::number(shifter));
  // Starts with no item selected and the default as mere text. The text is set last because
  // deselecting clears the edit field of a Qt combo box. Until the user picks an item the index
  // stays -1, which SelectShifter treats as the default.
  combo->SetItemIndex(-1);
  combo->setEditText(QString::number(DefaultShifter));
  return combo;
}

TScrollBoxEx* MakeScrollBox(QWidget* parent, const char* name, QRect place) {
  auto* box = Named(new TScrollBoxEx(parent), name);
  box->setGeometry(place);
  return box;
}

TImage* MakeImage(TScrollBoxEx* box, const char* name) {
  // Made without a parent; setWidget hands it to the scroll box, which then owns it.
  auto* image = Named(new TImage(nullptr, PlaneWidth, PlaneHeight), name);
  box->setWidget(image);
  image->move(0, 0);
  return image;
}

// Names of the controls of an image group box; the two are built alike.
struct ImageGroupNames {
  // Filled by position in CreateControls. The fields share one type, so two names swapped there
  // still compile and merely end up on the wrong controls; keep this order and the two lists in
  // step.
  const char *Group, *Shifter, *NonZero, *Count, *Photons, *Total, *File, *Open, *Background,
      *White, *Black, *Combo, *Color, *BW, *Blue, *Clear, *Box, *Image;
};

}  // namespace

// Has to run before the other building steps: the control pointers have no initial value, and
// views_, which ControlsOf reads, is filled here.
void TForm1::CreateControls() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("TKVImageViewer ver. 0.3"));
  setWindowIcon(QIcon(ProgramIconPixmap()));
  setFont(FormFont());
  move(121, 92);  // the frame's top-left corner
  SetOuterSize(*this, {900, 697});
  // The positions below count from this widget's corner, not from the window's, so the menu bar
  // does not shift them.
  auto* client = new QWidget(this);
  setCentralWidget(client);
  // The file labels' texts before a file name, one per view.
  const std::array<QString, ViewCount> fileCaptions = {
      QStringLiteral("file1="), QStringLiteral("file2="), QStringLiteral("file3=")};
  // Group boxes as the classic toolkit draws them: one etched frame whose top
  // line runs through the middle of the caption, children placed from the
  // box's own top-left corner. A style sheet replaces inherited fonts, so it
  // names the window's font itself.
  client->setStyleSheet(QStringLiteral(
      "* { font-family: \"ＭＳ Ｐゴシック\"; font-size: 12px; }"
      "QGroupBox { border: 1px solid palette(mid); margin-top: 6px; }"
      "QGroupBox::title { subcontrol-origin: border; subcontrol-position: top left;"
      " left: 7px; top: -7px; padding: 0px 1px; background-color: palette(window); }"));

  // Holds one group's controls by role until they are copied into the numbered members.
  struct ImageGroup {
    QGroupBox *group, *background, *color;
    TLabel *shifter, *nonZero, *count, *photons, *total, *file;
    QPushButton *open, *clear;
    QRadioButton *white, *black, *bw, *blue;
    TComboBox* combo;
    TScrollBoxEx* box;
    TImage* image;
  };
  // Builds Image 1's and Image 2's groups. Only the names, the top, the two captions and the left
  // edge of the clear button differ; a place changed in here moves in both.
  auto imageGroup = [client](const ImageGroupNames& n, int top, const QString& caption,
                             const QString& fileCaption, int clearLeft) {
    ImageGroup g{};
    // Children are placed relative to this box, so one set of numbers serves both groups: the
    // scroll box at 32 lies 32 pixels down the client area for Image 1 (top 0) and 352 down for
    // Image 2 (top 320). The first group ends at 317, which leaves 3 pixels between them.
    g.group = MakeGroupBox(client, n.Group, caption, {4, top, 449, 317});
    g.shifter = MakeLabel(g.group, n.Shifter, QStringLiteral("shifter"), {12, 172});
    g.nonZero = MakeLabel(g.group, n.NonZero, QStringLiteral("非0点数"), {8, 212});
    // The stars stand until ShowStats first replaces the caption.
    g.count = MakeLabel(g.group, n.Count, QStringLiteral("=******"), {20, 224});
    g.photons = MakeLabel(g.group, n.Photons, QStringLiteral("総フォトン数"), {8, 240});
    g.total = MakeLabel(g.group, n.Total, QStringLiteral("=******"), {20, 252});
    g.file = MakeLabel(g.group, n.File, fileCaption, {84, 16});
    g.open = MakeButton(g.group, n.Open, QStringLiteral("FileOpen"), {8, 16, 65, 25});
    // Background and colour each get a box of their own. With one shared parent the four radio
    // buttons would be a single choice, and picking a colour would clear the background.
    g.background = MakeGroupBox(g.group, n.Background, QStringLiteral("背景"), {8, 48, 65, 49});
    g.white = MakeRadio(g.background, n.White, QStringLiteral("white"), {8, 12, 49, 17}, true);
    g.black = MakeRadio(g.background, n.Black, QStringLiteral("black"), {8, 28, 49, 17});
    g.combo = MakeShifterCombo(g.group, n.Combo, {12, 184, 57, 20});
    g.color = MakeGroupBox(g.group, n.Color, QStringLiteral("Color"), {8, 100, 65, 69});
    g.bw = MakeRadio(g.color, n.BW, QStringLiteral("B/W"), {4, 16, 49, 17}, true);
    g.blue = MakeRadio(g.color, n.Blue, QStringLiteral("Blue"), {4, 32, 49, 17});
    g.clear = MakeButton(g.group, n.Clear, QStringLiteral("クリア"), {clearLeft, 268, 57, 21});
    // Ends at 80 + 361 = 441 across and 32 + 281 = 313 down, inside the group's 449 by 317. The
    // file label above it starts at 16 and so has 16 pixels of height before the scroll box
    // begins.
    g.box = MakeScrollBox(g.group, n.Box, {80, 32, 361, 281});
    g.image = MakeImage(g.box, n.Image);
    return g;
  };

  // The numbers in the names do not run on within a group (Label1, then Label7), so compare each
  // name with its role in ImageGroupNames and with the assignments below.
  const ImageGroup g1 =
      imageGroup({"GroupBox1", "Label1", "Label7", "Label8", "Label9", "Label10", "Label19",
                  "Button1", "GroupBox4", "RadioButton1", "RadioButton2", "ComboBox1", "GroupBox5",
                  "RadioButton3", "RadioButton4", "Button6", "ScrollBoxEx1", "Image1"},
                 0, QStringLiteral("Image 1"), fileCaptions[0], 12);
  // The handlers and BindEvents use these members, not the local struct; a control missing from
  // these lines would leave its pointer unset.
  GroupBox1 = g1.group, GroupBox4 = g1.background, GroupBox5 = g1.color;
  Label1 = g1.shifter, Label7 = g1.nonZero, Label8 = g1.count, Label9 = g1.photons;
  Label10 = g1.total, Label19 = g1.file, Button1 = g1.open, Button6 = g1.clear;
  RadioButton1 = g1.white, RadioButton2 = g1.black, RadioButton3 = g1.bw, RadioButton4 = g1.blue;
  ComboBox1 = g1.combo, ScrollBoxEx1 = g1.box, Image1 = g1.image;

  // Same builder and order of names as for Image 1, with the group at 320 and the clear button at
  // 8 where Image 1 has 12.
  const ImageGroup g2 =
      imageGroup({"GroupBox2", "Label2", "Label11", "Label12", "Label13", "Label14", "Label20",
                  "Button2", "GroupBox6", "RadioButton5", "RadioButton6", "ComboBox2", "GroupBox7",
                  "RadioButton7", "RadioButton8", "Button7", "ScrollBoxEx2", "Image2"},
                 320, QStringLiteral("Image 2"), fileCaptions[1], 8);
  GroupBox2 = g2.group, GroupBox6 = g2.background, GroupBox7 = g2.color;
  Label2 = g2.shifter, Label11 = g2.nonZero, Label12 = g2.count, Label13 = g2.photons;
  Label14 = g2.total, Label20 = g2.file, Button2 = g2.open, Button7 = g2.clear;
  RadioButton5 = g2.white, RadioButton6 = g2.black, RadioButton7 = g2.bw, RadioButton8 = g2.blue;
  ComboBox2 = g2.combo, ScrollBoxEx2 = g2.box, Image2 = g2.image;

  // Image 3.
  GroupBox3 = MakeGroupBox(client, "GroupBox3", QStringLiteral("Image 3"), {472, 156, 385, 449});
  // Image 3 is built by hand because its settings lie below the picture, from 332 down (the scroll
  // box ends at 40 + 281 = 321), and it has save controls where the others have FileOpen.
  Label3 = MakeLabel(GroupBox3, "Label3", QStringLiteral("shifter"), {152, 332});
  Label15 = MakeLabel(GroupBox3, "Label15", QStringLiteral("非0点数"), {216, 336});
  Label16 = MakeLabel(GroupBox3, "Label16", QStringLiteral("=******"), {228, 348});
  Label17 = MakeLabel(GroupBox3, "Label17", QStringLiteral("総フォトン数"), {216, 364});
  Label18 = MakeLabel(GroupBox3, "Label18", QStringLiteral("=******"), {228, 376});
  Label21 = MakeLabel(GroupBox3, "Label21", fileCaptions[2], {20, 20});
  GroupBox8 = MakeGroupBox(GroupBox3, "GroupBox8", QStringLiteral("背景"), {8, 332, 65, 49});
  RadioButton9 =
      MakeRadio(GroupBox8, "RadioButton9", QStringLiteral("white"), {8, 12, 49, 17}, true);
  RadioButton10 = MakeRadio(GroupBox8, "RadioButton10", QStringLiteral("black"), {8, 28, 49, 17});
  GroupBox9 = MakeGroupBox(GroupBox3, "GroupBox9", QStringLiteral("Color"), {76, 332, 65, 69});
  RadioButton11 =
      MakeRadio(GroupBox9, "RadioButton11", QStringLiteral("B/W"), {4, 16, 49, 17}, true);
  RadioButton12 = MakeRadio(GroupBox9, "RadioButton12", QStringLiteral("Blue"), {4, 32, 49, 17});
  ComboBox3 = MakeShifterCombo(GroupBox3, "ComboBox3", {148, 352, 57, 20});
  Button8 = MakeButton(GroupBox3, "Button8", QStringLiteral("クリア"), {316, 336, 57, 21});
  Button9 = MakeButton(GroupBox3, "Button9", QStringLiteral("保存"), {316, 368, 57, 25});
  GroupBox12 = MakeGroupBox(GroupBox3, "GroupBox12", QStringLiteral("保存ファイル形式"),
                            {228, 404, 145, 37});
  // No handler is bound to the two format buttons; Button9Click reads them at the moment of
  // saving. BMP is the one checked at the start.
  RadioButton13 =
      MakeRadio(GroupBox12, "RadioButton13", QStringLiteral("TKV100"), {12, 16, 69, 17});
  RadioButton14 =
      MakeRadio(GroupBox12, "RadioButton14", QStringLiteral("BMP"), {84, 16, 53, 17}, true);
  // The same 361 by 281 as the other two scroll boxes, so that equal offsets show equally large
  // parts of the planes when scrolling is synchronised.
  ScrollBoxEx3 = MakeScrollBox(GroupBox3, "ScrollBoxEx3", {12, 40, 361, 281});
  Image3 = MakeImage(ScrollBoxEx3, "Image3");

  // Image processing and scroll synchronisation.
  GroupBox10 = MakeGroupBox(client, "GroupBox10", QStringLiteral("画像処理"), {472, 44, 385, 105});
  Button3 = MakeButton(GroupBox10, "Button3", QStringLiteral("和 (1+2)"), {16, 28, 57, 29});
  Button4 = MakeButton(GroupBox10, "Button4", QStringLiteral("差 (1-2)"), {16, 64, 57, 29});
  Button5 = MakeButton(GroupBox10, "Button5", QStringLiteral("中断"), {320, 68, 57, 25});
  GroupBox11 = MakeGroupBox(GroupBox10, "GroupBox11", QStringLiteral("差処理のパラメータ"),
                            {108, 12, 193, 85});
  // Both lines show stars until a difference reports its first scan through ProgressLabels.
  Label4 = MakeLabel(GroupBox11, "Label4", QStringLiteral("ScanNum=***"), {9, 45});
  Label5 = MakeLabel(GroupBox11, "Label5", QStringLiteral("引けなかったフォトン数=***"), {10, 60});
  Label6 = MakeLabel(GroupBox11, "Label6", QStringLiteral("探索距離"), {20, 20});
  // Takes any text; nothing is checked while typing. SearchDistanceFromEdit1 judges it when a
  // difference starts.
  Edit1 = Named(new QLineEdit(QString::number(DefaultSearchDistance), GroupBox11), "Edit1");
  Edit1->setGeometry(68, 16, 49, 20);
  GroupBox13 =
      MakeGroupBox(client, "GroupBox13", QStringLiteral("スクロールバーの同期"), {472, 4, 185, 37});
  // Checked to agree with Workspace.ScrollSync, which FormCreate sets to true; change the two
  // together.
  RadioButton15 =
      MakeRadio(GroupBox13, "RadioButton15", QStringLiteral("あり"), {40, 16, 49, 17}, true);
  RadioButton16 = MakeRadio(GroupBox13, "RadioButton16", QStringLiteral("なし"), {112, 16, 49, 17});

  // Only a file read as Image 1 brings the header that a TKV save writes.
  views_ = {{{Image1, Label8, Label10, Label19, ComboBox1, fileCaptions[0],
              &ImageWorkspace::File1Name, true},
             {Image2, Label12, Label14, Label20, ComboBox2, fileCaptions[1],
              &ImageWorkspace::File2Name, false},
             {Image3, Label16, Label18, Label21, ComboBox3, fileCaptions[2],
              &ImageWorkspace::File3Name, false}}};

  // These three labels later show whole file names after their captions, far longer than the text
  // they are made with.
  GiveLabelsRoom(*client, {Label19, Label20, Label21});

  // Keyboard order: each parent's controls by their tab numbers, depth first.
  const QWidget* order[] = {
      Button1,       RadioButton1,  RadioButton2, ComboBox1,    RadioButton3, RadioButton4,
      Button6,       ScrollBoxEx1,  Button2,      RadioButton5, RadioButton6, RadioButton7,
      RadioButton8,  ComboBox2,     Button7,      ScrollBoxEx2, RadioButton9, RadioButton10,
      RadioButton11, RadioButton12, ComboBox3,    Button8,      Button9,      RadioButton13,
      RadioButton14, ScrollBoxEx3,  Button3,      Button4,      Button5,      Edit1,
      RadioButton15, RadioButton16};
  // Each call puts one control right after the one before it, so the pairs have to be linked from
  // front to back. The casts only drop the const of the array's element type; the widgets
  // themselves are not const.
  for (std::size_t i = 1; i < std::size(order); ++i)
    setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
}

// Beside the layout's controls, in the views and the free strip below
// Image 3: zoom, the pixel readout, the progress bar of a difference, and
// files dropped onto views 1 and 2.
void TForm1::CreateViewTools() {
  // Element 0 is view 1, the same offset by one as in views_, scales_ and decorations_.
  const ViewBoxes views{{{ScrollBoxEx1, Image1}, {ScrollBoxEx2, Image2}, {ScrollBoxEx3, Image3}}};
  zoom_ = new ZoomController(views, Workspace.ScrollSync, this);
  readout_ = new PixelReadout(centralWidget(), Workspace, views);
  readout_->setObjectName(QStringLiteral("PixelReadout"));
  // The Image 3 group ends at 156 + 449 = 605. The readout takes 608 to 622 and the progress bar
  // 623 to 637, so a taller group would run into them.
  readout_->setGeometry(458, 608, 434, 14);
  // A zoom can put another plane pixel under a mouse that has not moved, so the readout is
  // refreshed.
  zoom_->OnZoomed = [this] { readout_->Refresh(); };
  // The callbacks set here run later from mouse events, outside the handlers bound through
  // Guarded, so this one enters the guard itself.
  zoom_->OnDoubleClick = [this](ViewId view) { guard_.Run([&] { OpenLargeView(view); }); };
  // The overlays do not exist yet when this is set; they are looked up when a menu opens, by which
  // time the constructor has gone on to CreateRegionTools. The view's own items come first in the
  // menu, the overlay's after them.
  zoom_->BuildMenu = [this](ViewId view, QMenu& menu, QPoint at) {
    FillViewMenu(menu, MenuTargetOf(view, at));
    overlays_[view - 1]->FillMenu(menu, at);
  };
  zoom_->WatchKeysOf(this);
  // RenderView uses zoom_, readout_ and the decoration of its view without a null check, so
  // nothing may draw a view before this function has run.
  for (ViewId view = 1; view <= ViewCount; ++view)
    decorations_[view - 1] = new ViewDecoration(views[view - 1].Box);
  progressBar_ = new DifferenceProgress(centralWidget());
  progressBar_->setObjectName(QStringLiteral("DifferenceProgress"));
  progressBar_->setGeometry(458, 623, 434, 14);
  // Drops are taken by views 1 and 2 only; Image 3 is filled by the sum and the difference. A drop
  // does the same as FileOpen after its dialog, with the guard added because no bound handler
  // surrounds it.
  new FileDrop(ScrollBoxEx1->viewport(),
               [this](const QString& name) { guard_.Run([&] { OpenImageFile(1, name); }); });
  new FileDrop(ScrollBoxEx2->viewport(),
               [this](const QString& name) { guard_.Run([&] { OpenImageFile(2, name); }); });
}

void TForm1::CreateMenu() {
  // Parent of the exit action, and so its owner.
  ActionList1 = Named(new QObject(this), "ActionList1");
  FileExit1 = Named(new QAction(QStringLiteral("終了(&X)"), ActionList1), "FileExit1");
  FileExit1->setProperty("Category", QStringLiteral("ファイル"));
  FileExit1->setToolTip(QStringLiteral("終了"));
  FileExit1->setStatusTip(QStringLiteral("アプリケーションを終了する"));
  // Goes through close and so through closeEvent, which puts the exit off while a difference runs.
  connect(FileExit1, &QAction::triggered, this, &QWidget::close);

  MainMenu1 = Named(menuBar(), "MainMenu1");
  // A second action placed directly on the menu bar, with no submenu. It only triggers FileExit1,
  // so both ways out share one path.
  Exit1 = Named(MainMenu1->addAction(FileExit1->text()), "Exit1");
  Exit1->setStatusTip(FileExit1->statusTip());
  connect(Exit1, &QAction::triggered, FileExit1, &QAction::trigger);
  // Connected later, in BindEvents, which therefore has to run after this function.
  About1 = Named(MainMenu1->addAction(QStringLiteral("バージョン情報")), "About1");
}

// Wraps a handler in a callable that runs it inside guard_, with whatever arguments the handler
// takes: none for clicks, the scroll box for scrolling. The return type is deduced from the body,
// so this definition has to stand above its first use in BindEvents.
template <class... Args>
auto TForm1::Guarded(void (TForm1::*handler)(Args...)) {
  return [this, handler](Args... args) { guard_.Run([&] { (this->*handler)(args...); }); };
}

void TForm1::BindEvents() {
  auto onClick = [this](QPushButton* button, void (TForm1::*handler)()) {
    // The signal also carries a bool; Qt drops arguments that the callable does not take. Naming
    // this window as the receiver lets the destructor cut the connection with disconnect(this).
    connect(button, &QPushButton::clicked, this, Guarded(handler));
  };
  // A radio button's handler runs when it becomes checked, by mouse or keys,
  // never when an already checked button is clicked again.
  auto onChecked = [this](QRadioButton* radio, void (TForm1::*handler)()) {
    connect(radio, &QRadioButton::toggled, this, [run = Guarded(handler)](bool checked) {
      // One choice raises the signal twice: picking black also unchecks white. Only the button
      // that becomes checked acts, so the view is redrawn once. A setChecked from code that
      // changes the state runs the handler as well.
      if (checked) run();
    });
  };
  auto onSelect = [this](TComboBox* combo, void (TForm1::*handler)()) {
    connect(combo, &TComboBox::Select, this, Guarded(handler));
  };

  onClick(Button1, &TForm1::Button1Click);
  onClick(Button2, &TForm1::Button2Click);
  onClick(Button3, &TForm1::Button3Click);
  onClick(Button4, &TForm1::Button4Click);
  // Runs nested inside Button4Click, which handles events after each scan; outside a run the
  // button is disabled.
  onClick(Button5, &TForm1::Button5Click);
  // Esc stops a running difference as "中断" does, from any of the
  // program's windows, and does nothing otherwise.
  new EscapeStopsRun(
      this, [this] { return DifferenceRunning(); }, [this] { Button5->click(); });
  onClick(Button6, &TForm1::Button6Click);
  onClick(Button7, &TForm1::Button7Click);
  onClick(Button8, &TForm1::Button8Click);
  onClick(Button9, &TForm1::Button9Click);
  onChecked(RadioButton1, &TForm1::RadioButton1Click);
  onChecked(RadioButton2, &TForm1::RadioButton2Clic);
  onChecked(RadioButton3, &TForm1::RadioButton3Click);
  onChecked(RadioButton4, &TForm1::RadioButton4Click);
  onChecked(RadioButton5, &TForm1::RadioButton5Click);
  onChecked(RadioButton6, &TForm1::RadioButton6Click);
  onChecked(RadioButton7, &TForm1::RadioButton7Click);
  onChecked(RadioButton8, &TForm1::RadioButton8Click);
  onChecked(RadioButton9, &TForm1::RadioButton9Click);
  onChecked(RadioButton10, &TForm1::RadioButton10Click);
  onChecked(RadioButton11, &TForm1::RadioButton11Click);
  onChecked(RadioButton12, &TForm1::RadioButton12Click);
  onChecked(RadioButton15, &TForm1::RadioButton15Click);
  onChecked(RadioButton16, &TForm1::RadioButton16Click);
  onSelect(ComboBox1, &TForm1::ComboBox1Select);
  onSelect(ComboBox2, &TForm1::ComboBox2Select);
  onSelect(ComboBox3, &TForm1::ComboBox3Select);
  // A single callback per box, assigned and not connected, which is why the destructor has to
  // clear these three separately.
  ScrollBoxEx1->OnScroll = Guarded(&TForm1::ScrollBoxEx1Scroll);
  ScrollBoxEx2->OnScroll = Guarded(&TForm1::ScrollBoxEx2Scroll);
  ScrollBoxEx3->OnScroll = Guarded(&TForm1::ScrollBoxEx3Scroll);
  connect(About1, &QAction::triggered, this, Guarded(&TForm1::About1Click));
}

}  // namespace tkv::ui
