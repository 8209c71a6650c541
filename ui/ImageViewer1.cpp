/*
 * Carries out the main window's commands on one workspace of count planes. A handler changes a
 * plane or a view's settings in the workspace, then RenderView redraws the picture from them, and
 * ShowStats follows where the counts changed. Per-view arrays are indexed by the view's number
 * minus one. The difference is the long-running command: it lets events through after each scan,
 * so other handlers run inside it, and differenceRunning_, closeWhenIdle_ and
 * Workspace.AbortRequested carry word between them. The constructor's build order matters, because
 * later steps use the controls that earlier ones make.
 */
#include "ui/ImageViewer1.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "arith/PhotonSubtraction.h"
#include "arith/SubtractionRun.h"
#include "arith/SumImages.h"
#include "codec/CountExchange.h"
#include "core/Rendering.h"
#include "core/SearchDistance.h"
#include "core/TextConversion.h"
#include "core/TkvFile.h"
#include "ui/DifferenceProgress.h"
#include "ui/FileCommands.h"
#include "ui/LargeView.h"
#include "ui/MeasurementWindow.h"
#include "ui/PixelReadout.h"
#include "ui/ProgressLabels.h"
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

QString Text(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

}  // namespace

// The two dialogs are declared before dialogs_ and so are initialised before it; they are given
// the parameter, not the member.
TForm1::TForm1(Dialogs& dialogs)
    : OpenDialog1(dialogs, this), SaveDialog1(dialogs, this), dialogs_(dialogs), guard_(dialogs) {
  OpenDialog1.Kind = FileKind::Tkv;
  CreateControls();
  CreateMenu();
  // Connects controls and menu actions, so it follows both calls above. The start states set there
  // therefore run no handler.
  BindEvents();
  CreateViewTools();
  CreateRegionTools();
  FormCreate();
  AboutBox = std::make_unique<TAboutBox>();
}

TForm1::~TForm1() {
  // Destroying the controls moves the focus and may make them raise events;
  // no handler may run on a window that is half destroyed.
  for (QObject* control : findChildren<QObject*>()) control->disconnect(this);
  // OnScroll is a plain callback, not a signal, so disconnect does not reach it and it is cleared
  // by hand.
  for (TScrollBoxEx* box : {ScrollBoxEx1, ScrollBoxEx2, ScrollBoxEx3}) box->OnScroll = nullptr;
  // The readout, the zoom, the large views and the measurement window watch
  // the views and read the workspace; they go before the workspace and the
  // views do.
  delete measurement_;
  // findChildren returns a list of its own, so deleting the views does not disturb the loop.
  for (LargeView* large : findChildren<LargeView*>(QString(), Qt::FindDirectChildrenOnly))
    delete large;
  delete readout_;
  delete zoom_;
}

void TForm1::FormCreate() {
  for (TImage* image : {Image1, Image2, Image3}) {
    image->resize(PlaneWidth, PlaneHeight);
    image->Picture() = TBitmap(PlaneWidth, PlaneHeight);
  }
  // Sets the workspace side only. The shifter boxes already show DefaultShifter as text, with no
  // item selected.
  for (ViewId view = 1; view <= ViewCount; ++view) Workspace.SettingsOf(view) = ViewSettings{};
  Workspace.SearchDistanceLimit = MaxSearchDistance;
  // "中断" has something to stop only during a difference; Button4Click enables it and its Idle
  // disables it again.
  Button5->setEnabled(false);
  // Matches RadioButton15, which was checked before its handler was connected and so did not set
  // this itself.
  Workspace.ScrollSync = true;
}

void TForm1::RenderView(ViewId view) {
  if (!IsViewId(view)) return;
  TImage& image = *ControlsOf(view).Image;
  const CountPlane& plane = PlaneOf(Workspace, view);
  const DisplayScale& scale = scales_[view - 1];
  // Writes the pixels straight into the rows of the view's picture and returns the rule it used,
  // which the zoom needs together with the plane.
  const DisplayRule rule =
      RenderPlaneScaled(plane, Workspace.SettingsOf(view), scale, image.Picture().Rows());
  zoom_->PictureRendered(view, plane, rule);
  // The scale caption is drawn only for a scale set by SetDisplayScale; under the shifter rule it
  // is emptied, so no old range stays on the view.
  decorations_[view - 1]->SetCaption(
      scale.IsShifterRule()
          ? QString()
          : Text(DescribeScale(scale, ScaleRange(scale, plane.Data(), PlaneSize))));
  // Notes the revision at each drawing of view 3 during a run. The last one is made at the end of
  // Button4Click, while the flag is still set, so the value kept is that of the finished result.
  if (view == 3 && differenceRunning_) differenceRevision_ = Workspace.Plane3.Revision();
  image.Refresh();
  readout_->Refresh();
}

// RenderView does not touch these labels. Whoever changes a plane's counts has to call this as
// well, or the old numbers stay.
void TForm1::ShowStats(ViewId view, const PlaneStats& stats) {
  const PlaneStatsText text = FormatPlaneStats(stats);
  ControlsOf(view).CountLabel->SetCaption(Text(text.Count));
  ControlsOf(view).TotalLabel->SetCaption(Text(text.Total));
}

// Rebuilds the label from its fixed caption, so names do not pile up: "a.tkv" in view 1 gives
// "file1=a.tkv".
void TForm1::ShowFileName(ViewId view, const QString& name) {
  ControlsOf(view).FileLabel->SetCaption(ControlsOf(view).FileCaption + name);
}

// Open ---------------------------------------------------------------------

void TForm1::Button1Click() {
  OpenImage(1);
}
void TForm1::Button2Click() {
  OpenImage(2);
}

void TForm1::OpenImage(ViewId view) {
  if (!OpenDialog1.Execute()) return;
  OpenImageFile(view, OpenDialog1.FileName());
}

// Reads a file into Image 1 (keeping its header) or Image 2 and shows it.
void TForm1::OpenImageFile(ViewId view, const QString& name) {
  const ViewControls& controls = ControlsOf(view);
  // A pointer to member picks the field: File1Name for view 1, File2Name for view 2.
  std::string& fileName = Workspace.*controls.FileName;
  fileName = FileSystemName(name);
  const TkvReadResult result =
      ReadTkvFile(fileName, PlaneOf(Workspace, view),
                  controls.KeepsHeader ? KeepHeader(Workspace.Header) : SkipHeader);
  // An early end is not a failure: after the message the plane is drawn and counted with what was
  // read.
  if (result.EndedEarly) {
    dialogs_.ShowMessage(QStringLiteral("読込み途中で、EOFを検出しました。(y=%1 x=%2)")
                             .arg(result.FirstMissingY)
                             .arg(result.FirstMissingX));
  }
  RenderView(view);
  ShowStats(view, result.Stats);
  ShowFileName(view, name);
  // The revision is taken after the read, so it stands for the plane as this file filled it.
  // TitleOfImage hands both to ImageTitle, which drops the name once the plane has changed.
  sources_[view - 1] = {name.toStdString(), PlaneOf(Workspace, view).Revision()};
}

// Makes a relative name absolute against the current directory, and guards the call itself because
// no bound event surrounds it.
void TForm1::OpenFile(ViewId view, const QString& name) {
  guard_.Run([&] { OpenImageFile(view, QFileInfo(name).absoluteFilePath()); });
}

void TForm1::ExportImage(ViewId view) {
  // Guards itself because context menus and large views call it directly, not through Guarded.
  guard_.Run([&] {
    const std::optional<QString> name = dialogs_.AskSaveFileName(this, QString(), FileKind::Export);
    if (!name) return;
    const CountPlane& plane = PlaneOf(Workspace, view);
    ExportCounts(FileSystemName(*name), plane, view == 2 ? HeaderBlock{} : Workspace.Header);
  });
}

// View settings and clear ----------------------------------------------------

void TForm1::RadioButton1Click() {
  SetBackground(1, Background::White);
}
void TForm1::RadioButton2Clic() {
  SetBackground(1, Background::Black);
}
void TForm1::RadioButton3Click() {
  SetColorMode(1, ColorMode::BW);
}
void TForm1::RadioButton4Click() {
  SetColorMode(1, ColorMode::Blue);
}
void TForm1::RadioButton5Click() {
  SetBackground(2, Background::White);
}
void TForm1::RadioButton6Click() {
  SetBackground(2, Background::Black);
}
void TForm1::RadioButton7Click() {
  SetColorMode(2, ColorMode::BW);
}
void TForm1::RadioButton8Click() {
  SetColorMode(2, ColorMode::Blue);
}
void TForm1::RadioButton9Click() {
  SetBackground(3, Background::White);
}
void TForm1::RadioButton10Click() {
  SetBackground(3, Background::Black);
}
void TForm1::RadioButton11Click() {
  SetColorMode(3, ColorMode::BW);
}
void TForm1::RadioButton12Click() {
  SetColorMode(3, ColorMode::Blue);
}
void TForm1::ComboBox1Select() {
  SelectShifter(1);
}
void TForm1::ComboBox2Select() {
  SelectShifter(2);
}
void TForm1::ComboBox3Select() {
  SelectShifter(3);
}
void TForm1::Button6Click() {
  ClearView(1);
}
void TForm1::Button7Click() {
  ClearView(2);
}
void TForm1::Button8Click() {
  ClearView(3);
}

// The scale is reset before RenderView reads it; otherwise the view would keep its display scale
// and not return to the shifter rule.
void TForm1::SetBackground(ViewId view, Background background) {
  scales_[view - 1] = DisplayScale{};
  Workspace.SettingsOf(view).Background = background;
  RenderView(view);
}

void TForm1::SetColorMode(ViewId view, ColorMode mode) {
  scales_[view - 1] = DisplayScale{};
  Workspace.SettingsOf(view).ColorMode = mode;
  RenderView(view);
}

void TForm1::SelectShifter(ViewId view) {
  TComboBox& combo = *ControlsOf(view).Shifter;
  scales_[view - 1] = DisplayScale{};
  // The index is -1 when no list item is chosen; the default is then both selected and stored.
  // Otherwise index 2, the third item, gives shifter 3.
  const int index = combo.ItemIndex();
  if (index >= 0 && index < MaxShifter) {
    Workspace.SettingsOf(view).Shifter = index + 1;  // from the index, never the text
  } else {
    combo.SetItemIndex(DefaultShifter - 1);
    Workspace.SettingsOf(view).Shifter = DefaultShifter;
  }
  RenderView(view);
}

// Leaves the view's settings, display scale and file label as they are.
void TForm1::ClearView(ViewId view) {
  ClearPlane(PlaneOf(Workspace, view));
  RenderView(view);
  ShowStats(view, PlaneStats{});  // "=0" and "=0"
}

// Sum and difference -----------------------------------------------------------

void TForm1::Button3Click() {
  const PlaneStats stats = SumImages(Workspace.Plane1, Workspace.Plane2, Workspace.Plane3);
  RenderView(3);
  ShowStats(3, stats);
}

void TForm1::Button4Click() {
  // Sum and difference both write Plane3, and events are handled during the run, so neither may be
  // started again from inside it.
  Button3->setEnabled(false);
  Button4->setEnabled(false);
  Button5->setEnabled(true);
  differenceRunning_ = true;
  // Back to idle however the run ends, and close the window if that was asked
  // for meanwhile (after this handler has returned).
  struct Idle {
    TForm1& form;
    ~Idle() {
      // A disabled button cannot take the focus, so Button4 is enabled before setFocus, and
      // Button5 is disabled only after the focus has left it.
      form.Button3->setEnabled(true);
      form.Button4->setEnabled(true);
      // Disabling a focused button hands the focus on to "探索距離", whose
      // text the next keys would overwrite: give it back to "差 (1-2)" first.
      form.Button4->setFocus(Qt::OtherFocusReason);
      form.Button5->setEnabled(false);
      // closeEvent refuses while this is true, so it must be false by the time the queued close
      // arrives.
      form.differenceRunning_ = false;
      if (form.closeWhenIdle_)
        QMetaObject::invokeMethod(&form, &QWidget::close, Qt::QueuedConnection);
    }
  } idle{*this};

  // The distance is read once; editing the field during the run does not affect it.
  PhotonSubtraction engine(SearchDistanceFromEdit1());
  engine.Start(Workspace.Plane1, Workspace.Plane2, Workspace.Plane3, Workspace.Plane4);
  // Clears the request left by an earlier stopped run, which would end this one after its first
  // scan.
  Workspace.AbortRequested = false;
  const std::int32_t scans = ScansOfRun(Workspace.Plane4);
  DifferenceProgress::Run bar(*progressBar_, scans);
  ProgressLabels labels(*Label4, *Label5);
  // After each scan: its labels, then pending events, then "中断" or the end.
  RunScans(engine, Workspace.Plane3, Workspace.Plane4, scans, [&](const ScanProgress& progress) {
    labels.Show(progress.ScansDone, progress.Unsubtracted);
    progressBar_->Scanned(progress.ScansDone);
    ProcessMessages();  // "中断", view settings, clear, open, save, scrolling...
    // Returning false ends the run, so a stop takes effect between scans and not in the middle of
    // one.
    return !Workspace.AbortRequested;
  });
  // Reached after a full and a stopped run alike; a stopped one shows Plane3 as far as it got. It
  // has to stay ahead of Idle's destructor, so that RenderView still sees the run and notes the
  // revision.
  RenderView(3);
  ShowStats(3, ComputePlaneStats(Workspace.Plane3));
}

void TForm1::Button5Click() {
  Workspace.AbortRequested = true;
}

// With a limit of at least 12, "12" gives 12; "abc" or a number out of range brings a message and
// gives 10. The field is then rewritten, so it shows the distance really used.
std::int32_t TForm1::SearchDistanceFromEdit1() {
  static_assert(DefaultSearchDistance == 10, "the messages below name the default");
  std::int32_t distance = DefaultSearchDistance;
  const std::optional<std::int32_t> value = StrToInt(Edit1->text().toStdString());
  if (!value) {
    dialogs_.ShowMessage(
        QStringLiteral("探索距離の値が整数に変換できません。デフォルト10とします。"));
  } else if (!SearchDistanceInRange(*value, Workspace.SearchDistanceLimit)) {
    dialogs_.ShowMessage(
        QStringLiteral("探索距離の値が範囲を超えています。デフォルト10とします。"));
  } else {
    distance = *value;
  }
  Edit1->setText(QString::number(distance));
  return distance;
}

// Save -----------------------------------------------------------------------

void TForm1::Button9Click() {
  // The two format buttons share one group box and so exclude each other; one of the two branches
  // runs.
  if (RadioButton14->isChecked()) {
    SaveDialog1.Kind = FileKind::Bitmap;
    if (SaveDialog1.Execute()) {
      Workspace.File3Name = FileSystemName(SaveDialog1.FileName());
      // Saves the picture as drawn, with the view's colours and scale, whereas the TKV branch
      // writes the counts themselves.
      Image3->Picture().SaveToFile(SaveDialog1.FileName());
      ShowFileName(3, SaveDialog1.FileName());
      sources_[2] = {SaveDialog1.FileName().toStdString(), Workspace.Plane3.Revision()};
    }
  }
  if (RadioButton13->isChecked()) {
    SaveDialog1.Kind = FileKind::Tkv;
    if (!SaveDialog1.Execute()) return;
    dialogs_.ShowMessage(
        QStringLiteral("Image1のヘッダ情報(256byte)が、この保存ファイルに書き込まれます。"));
    Workspace.File3Name = FileSystemName(SaveDialog1.FileName());
    WriteTkvFile(Workspace.File3Name, Workspace.Header, Workspace.Plane3);
    ShowFileName(3, SaveDialog1.FileName());
    // Set after the write, so a write that throws leaves the title's source as it was.
    sources_[2] = {SaveDialog1.FileName().toStdString(), Workspace.Plane3.Revision()};
  }
}

// Scroll synchronisation -------------------------------------------------------

void TForm1::RadioButton15Click() {
  Workspace.ScrollSync = true;
}
void TForm1::RadioButton16Click() {
  Workspace.ScrollSync = false;
}

void TForm1::ScrollBoxEx1Scroll(TScrollBoxEx*) {
  SyncScrollBoxes(ScrollBoxEx1, ScrollBoxEx2, ScrollBoxEx3);
}
void TForm1::ScrollBoxEx2Scroll(TScrollBoxEx*) {
  SyncScrollBoxes(ScrollBoxEx2, ScrollBoxEx1, ScrollBoxEx3);
}
void TForm1::ScrollBoxEx3Scroll(TScrollBoxEx*) {
  SyncScrollBoxes(ScrollBoxEx3, ScrollBoxEx1, ScrollBoxEx2);
}

void TForm1::SyncScrollBoxes(TScrollBoxEx* from, TScrollBoxEx* first, TScrollBoxEx* second) {
  if (!Workspace.ScrollSync) return;
  zoom_->MatchZoomOf(zoom_->ViewOf(from));  // offsets mean the same region only at one zoom
  // Both offsets are read after the zooms match and before the other boxes move. Offset 100 starts
  // at image pixel 50 at factor 2, but at pixel 100 at factor 1.
  const int horizontal = from->HorzPosition();
  const int vertical = from->VertPosition();
  first->SetHorzPosition(horizontal);
  second->SetHorzPosition(horizontal);
  first->SetVertPosition(vertical);
  second->SetVertPosition(vertical);
}

// Zoom -------------------------------------------------------------------------

void TForm1::ZoomIn(ViewId view) {
  zoom_->ZoomIn(view);
}
void TForm1::ZoomOut(ViewId view) {
  zoom_->ZoomOut(view);
}
void TForm1::ZoomToFit(ViewId view) {
  zoom_->ZoomToFit(view);
}
void TForm1::ZoomActualSize(ViewId view) {
  zoom_->ZoomActualSize(view);
}
double TForm1::ZoomFactor(ViewId view) const {
  return zoom_->Factor(view);
}
ViewId TForm1::ViewUnderMouse() const {
  return zoom_->Hovered();
}

// Display scales and large views ------------------------------------------------

void TForm1::SetDisplayScale(ViewId view, const DisplayScale& scale) {
  // ViewUnderMouse gives 0 for no view, which would index scales_ before its first element.
  if (!IsViewId(view)) return;
  scales_[view - 1] = scale;
  RenderView(view);
}

LargeView* TForm1::OpenLargeView(ViewId view) {
  if (!IsViewId(view)) return nullptr;
  // The window becomes the parent, which owns the large view and lets LargeViews and the
  // destructor find it as a direct child.
  auto* large =
      new LargeView(this, Workspace, view, LargeViewStartScale(scales_[view - 1]), dialogs_);
  large->TitleOf = [this](ViewId image) { return TitleOfImage(image); };
  large->HostRegions(*regions_);
  large->OnExport = [this](ViewId image) { ExportImage(image); };
  large->Follow();  // its title
  large->show();
  return large;
}

QString TForm1::TitleOfImage(ViewId view) const {
  if (!IsViewId(view)) return {};
  return Text(ImageTitle(view, sources_[view - 1], PlaneOf(Workspace, view)));
}

std::vector<LargeView*> TForm1::LargeViews() const {
  std::vector<LargeView*> open;
  for (LargeView* large : findChildren<LargeView*>(QString(), Qt::FindDirectChildrenOnly))
    if (large->isVisible()) open.push_back(large);
  return open;
}

ViewMenuTarget TForm1::MenuTargetOf(ViewId view, QPoint at) {
  ViewMenuTarget target;
  target.Image = view;
  target.Zoom = zoom_;
  target.ZoomView = view;
  target.At = at;
  target.Scale = scales_[view - 1];
  target.Range = ScaleRange(target.Scale, PlaneOf(Workspace, view).Data(), PlaneSize);
  // The callbacks outlive this call, so they capture the view by value. The inner lambdas may
  // capture by reference, because guard_.Run calls them at once.
  target.SetScale = [this, view](const DisplayScale& scale) {
    guard_.Run([&] { SetDisplayScale(view, scale); });
  };
  target.OpenLargeView = [this, view] { guard_.Run([&] { OpenLargeView(view); }); };
  target.Export = [this, view] { ExportImage(view); };
  target.Questions = &dialogs_;
  target.DialogParent = this;
  return target;
}

// Window -------------------------------------------------------------------------

void TForm1::About1Click() {
  AboutBox->ShowModal();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Button4Click is still on the stack here, since its event processing delivered this close. The
  // run is not stopped; Idle repeats the close when it ends.
  if (differenceRunning_) {
    closeWhenIdle_ = true;
    event->ignore();
    return;
  }
  // The large views are windows of their own and would otherwise stay open after the main one.
  for (LargeView* large : LargeViews()) large->close();
  QMainWindow::closeEvent(event);
}

}  // namespace tkv::ui
