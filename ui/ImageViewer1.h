#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/DisplayScale.h"
#include "core/ImageTitle.h"
#include "core/ImageWorkspace.h"
#include "core/PlaneStats.h"
#include "ui/Dialogs.h"
#include "ui/FileDialogs.h"
#include "ui/HandlerGuard.h"

class QAction;
class QGroupBox;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QRadioButton;

namespace tkv {
struct WorkFile;
struct WorkView;
}  // namespace tkv

namespace tkv::ui {

class DifferenceProgress;
class LargeView;
class MeasurementWindow;
class PixelReadout;
class RegionList;
class RegionOverlay;
class SeriesWindow;
class TAboutBox;
class TComboBox;
class TImage;
class TLabel;
class TScrollBoxEx;
class ViewDecoration;
class ZoomController;
struct ViewMenuTarget;

// The main window: three views of Image 1, Image 2 and Image 3 with their
// settings, the sum and the difference, saving, and synchronised scrolling.
// It owns the workspace of the run; every command is one of its handlers, run
// inside HandlerGuard, so that a failing command shows its error and the
// program goes on.
class TForm1 : public QMainWindow {
 public:
  // Builds every control, runs FormCreate and makes the hidden About box.
  // Every question and message goes through `dialogs`.
  explicit TForm1(Dialogs& dialogs = RealDialogs());
  ~TForm1() override;

  // The controls, under their names in the layout (ImageViewer1Form.cpp).
  QGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4, *GroupBox5, *GroupBox6, *GroupBox7,
      *GroupBox8, *GroupBox9, *GroupBox10, *GroupBox11, *GroupBox12, *GroupBox13;
  TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10,
      *Label11, *Label12, *Label13, *Label14, *Label15, *Label16, *Label17, *Label18, *Label19,
      *Label20, *Label21;
  QPushButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6, *Button7, *Button8,
      *Button9;
  QRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4, *RadioButton5,
      *RadioButton6, *RadioButton7, *RadioButton8, *RadioButton9, *RadioButton10, *RadioButton11,
      *RadioButton12, *RadioButton13, *RadioButton14, *RadioButton15, *RadioButton16;
  TComboBox *ComboBox1, *ComboBox2, *ComboBox3;
  QLineEdit* Edit1;
  TScrollBoxEx *ScrollBoxEx1, *ScrollBoxEx2, *ScrollBoxEx3;
  TImage *Image1, *Image2, *Image3;
  QMenuBar* MainMenu1;
  QAction *Exit1, *About1, *Measure1, *Series1;
  QObject* ActionList1;
  QAction* FileExit1;  // the standard exit action: closes the window
  TOpenDialog OpenDialog1;
  TSaveDialog SaveDialog1;
  std::unique_ptr<TAboutBox> AboutBox;

  ImageWorkspace Workspace;

  // Handlers, named after their control and event.
  void FormCreate();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Button6Click();
  void Button7Click();
  void Button8Click();
  void Button9Click();
  void RadioButton1Click();
  void RadioButton2Clic();
  void RadioButton3Click();
  void RadioButton4Click();
  void RadioButton5Click();
  void RadioButton6Click();
  void RadioButton7Click();
  void RadioButton8Click();
  void RadioButton9Click();
  void RadioButton10Click();
  void RadioButton11Click();
  void RadioButton12Click();
  void RadioButton15Click();
  void RadioButton16Click();
  void ComboBox1Select();
  void ComboBox2Select();
  void ComboBox3Select();
  void ScrollBoxEx1Scroll(TScrollBoxEx* sender);
  void ScrollBoxEx2Scroll(TScrollBoxEx* sender);
  void ScrollBoxEx3Scroll(TScrollBoxEx* sender);
  void About1Click();

  // Opens `name` into view 1 or 2 as "FileOpen" does after its dialog: the
  // same labels, early-end message and error boxes (for the command line).
  void OpenFile(ViewId view, const QString& name);

  // Writes the counts of view 1, 2 or 3 for other tools (TIFF, PNG or FITS,
  // asked in a save dialog) through the writer of every save; views 1 and 3
  // carry Image 1's header into FITS, view 2 a zero header.
  void ExportImage(ViewId view);

  // Redraws the picture of view 1, 2 or 3 from its plane and settings and
  // repaints it at once; any other id does nothing.
  void RenderView(ViewId view);

  // True from the start to the end of Button4Click.
  bool DifferenceRunning() const { return differenceRunning_; }

  // Zoom of a view, as its context menu, Ctrl + wheel and Ctrl +, −, 0 set
  // it; while scrolling is synchronised each applies to all three views. Any
  // other id does nothing; its ZoomFactor is 0.
  void ZoomIn(ViewId view);
  void ZoomOut(ViewId view);
  void ZoomToFit(ViewId view);
  void ZoomActualSize(ViewId view);
  double ZoomFactor(ViewId view) const;
  // The view the mouse is over, whose zoom Ctrl +, − and 0 change; 0 for none.
  ViewId ViewUnderMouse() const;

  // The display scale of a view, as its context menu sets it. Choosing a
  // background, colour or shifter of the view returns it to the shifter rule.
  void SetDisplayScale(ViewId view, const DisplayScale& scale);
  const DisplayScale& DisplayScaleOf(ViewId view) const { return scales_[view - 1]; }
  // The frame and scale caption drawn over a view.
  ViewDecoration& DecorationOf(ViewId view) const { return *decorations_[view - 1]; }

  // Opens image 1, 2 or 3 in a large view of its own (as a double-click on
  // its view or "別ウィンドウで表示" does), starting at the view's scale.
  LargeView* OpenLargeView(ViewId view);
  // The large views open now, oldest first.
  std::vector<LargeView*> LargeViews() const;

  // The regions drawn on the views, the overlay of each view, and the
  // "測定" window (made when first opened).
  RegionList& Regions() { return *regions_; }
  RegionOverlay* OverlayOf(ViewId view) const;
  MeasurementWindow* Measurement();
  void Measure1Click();

  // The "系列" window (made when first opened) and its menu item.
  SeriesWindow* Series();
  void Series1Click();
  // Shows a sum of frames in view 1 or 2 as a loaded image: its counts, the
  // header (kept for Image 1, as a file read there) and `name` in the label.
  void ShowSeriesSum(ViewId view, const CountPlane& counts, const HeaderBlock& header,
                     const QString& name);

  // Whether Image 3 holds the result of a difference: while one runs, and
  // afterwards as long as the plane is as the run left it.
  bool ImageThreeIsDifference() const;

  // How the windows name image 1, 2 or 3: "Image 1 — name.tkv" while it is
  // what the file it was opened from (or saved to) holds, else "Image 1".
  QString TitleOfImage(ViewId view) const;

  // Work files (ImageViewer1Work.cpp), the 測定 window's "作業保存..." and
  // "作業読込...": the images of views 1 and 2 with their SHA-256, each view's
  // settings and display scale, the search distance and the numbered regions.
  // An image whose file cannot be read is left out of a saved work, and one
  // missing or changed since is not loaded; either is named in a message.
  void SaveWork();
  void LoadWork();
  // Loads the work file `name` as "作業読込..." does after its dialog; a file
  // that cannot be read changes nothing.
  void LoadWorkFile(const QString& name);

 protected:
  // While a difference runs the window stays open; it closes once the
  // difference has ended.
  void closeEvent(QCloseEvent* event) override;

 private:
  // A view's controls, and what else differs from one view to the next.
  struct ViewControls {
    TImage* Image;
    TLabel* CountLabel;
    TLabel* TotalLabel;
    TLabel* FileLabel;
    TComboBox* Shifter;
    QString FileCaption;                    // before the name in FileLabel: "file1=", ...
    std::string ImageWorkspace::*FileName;  // where the workspace keeps the file's name
    bool KeepsHeader;                       // a file read into the view replaces Header
  };

  // ImageViewer1Form.cpp: the layout, the tools beside it, the tab order and
  // the event bindings.
  void CreateControls();
  void CreateViewTools();
  void CreateMenu();
  void CreateRegionTools();  // ImageViewer1Regions.cpp
  void CreateSeriesTools();  // ImageViewer1Series.cpp
  void BindEvents();
  template <class... Args>
  auto Guarded(void (TForm1::*handler)(Args...));

  const ViewControls& ControlsOf(ViewId view) const { return views_[view - 1]; }
  void OpenImage(ViewId view);
  void OpenImageFile(ViewId view, const QString& name);
  void SetBackground(ViewId view, Background background);
  void SetColorMode(ViewId view, ColorMode mode);
  void SelectShifter(ViewId view);
  void ClearView(ViewId view);
  void ShowStats(ViewId view, const PlaneStats& stats);
  void ShowFileName(ViewId view, const QString& name);
  std::int32_t SearchDistanceFromEdit1();
  void SyncScrollBoxes(TScrollBoxEx* from, TScrollBoxEx* first, TScrollBoxEx* second);
  // The white, black, B/W and Blue buttons of a view.
  struct ViewRadios {
    QRadioButton *White, *Black, *BW, *Blue;
  };
  ViewRadios RadiosOf(ViewId view) const;
  WorkFile CurrentWork(QStringList& leftOut) const;
  void ApplyWorkView(ViewId view, const WorkView& work);
  // What the context menu of a main view, opened at `at` in its viewport,
  // acts on (ui/ViewMenu.h builds the menu).
  ViewMenuTarget MenuTargetOf(ViewId view, QPoint at);

  Dialogs& dialogs_;
  HandlerGuard guard_;
  std::array<ViewControls, ViewCount> views_{};
  ZoomController* zoom_ = nullptr;
  PixelReadout* readout_ = nullptr;
  DifferenceProgress* progressBar_ = nullptr;
  std::array<DisplayScale, ViewCount> scales_{};
  std::array<ViewDecoration*, ViewCount> decorations_{};
  bool differenceRunning_ = false;
  bool closeWhenIdle_ = false;
  RegionList* regions_ = nullptr;
  std::array<RegionOverlay*, ViewCount> overlays_{};
  MeasurementWindow* measurement_ = nullptr;
  SeriesWindow* series_ = nullptr;
  QString workFile_;                                 // the work file last saved or loaded
  std::optional<std::uint64_t> differenceRevision_;  // Plane3 as the last difference left it
  std::array<ImageSource, ViewCount> sources_{};     // the file each image came from
};

}  // namespace tkv::ui
