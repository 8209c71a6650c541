// Work files: "作業保存..." and "作業読込..." of the 測定 window write and
// read what a measurement was made from (core/WorkFile): the two images with
// their SHA-256, each view's settings and display scale, the search
// distance and the numbered regions. Nothing is stored unless the user asks.

#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>

#include "core/ImageTitle.h"
#include "core/PoissonStatistics.h"
#include "core/TextConversion.h"
#include "core/WorkFile.h"
#include "core/WorkImageCheck.h"
#include "ui/FileCommands.h"
#include "ui/ImageViewer1.h"
#include "ui/MeasurementWindow.h"
#include "ui/RegionList.h"
#include "ui/StdControls.h"

namespace tkv::ui {

namespace {

QString FromFileSystem(const std::string& name) {
  return QFile::decodeName(QByteArray::fromStdString(name));
}

QString ImageLine(ViewId view, const std::string& file, const std::string& why) {
  return QStringLiteral("%1: %2: %3")
      .arg(QString::fromStdString(ImageName(view)), FromFileSystem(file),
           QString::fromStdString(why));
}

}  // namespace

TForm1::ViewRadios TForm1::RadiosOf(ViewId view) const {
  switch (view) {
    case 1:
      return {RadioButton1, RadioButton2, RadioButton3, RadioButton4};
    case 2:
      return {RadioButton5, RadioButton6, RadioButton7, RadioButton8};
    default:
      return {RadioButton9, RadioButton10, RadioButton11, RadioButton12};
  }
}

WorkFile TForm1::CurrentWork(QStringList& leftOut) const {
  WorkFile work;
  for (ViewId view = 1; view <= 2; ++view) {
    // The file the image was opened from, while the image is what it holds.
    const ImageSource& source = sources_[view - 1];
    if (source.FileName.empty() || !HoldsImage(Workspace, view)) continue;
    const std::string file = FileSystemName(QString::fromStdString(source.FileName));
    if (source.Revision != PlaneOf(Workspace, view).Revision()) {
      leftOut << ImageLine(view, file, "changed since it was opened from the file");
      continue;
    }
    try {
      work.Images[view - 1] = DescribeWorkImage(file);
    } catch (const std::exception& error) {
      leftOut << ImageLine(view, file, error.what());
    }
  }
  for (ViewId view = 1; view <= ViewCount; ++view)
    work.Views[view - 1] = {Workspace.SettingsOf(view), scales_[view - 1]};
  const std::optional<std::int32_t> distance = StrToInt(Edit1->text().toStdString());
  // A text the difference would refuse is saved as the distance it would use.
  work.SearchDistance = distance && SearchDistanceInRange(*distance, Workspace.SearchDistanceLimit)
                            ? *distance
                            : DefaultSearchDistance;
  if (measurement_) work.Confidence = measurement_->Confidence();
  work.Regions = regions_->Entries();
  work.NextRegionNumber = regions_->NextNumber();
  return work;
}

void TForm1::SaveWork() {
  QStringList leftOut;
  const WorkFile work = CurrentWork(leftOut);
  const bool written =
      AskAndWrite(dialogs_, this, workFile_, FileKind::Work, QStringLiteral("作業ファイル"),
                  [&](const std::string& name) { WriteWorkFile(name, work); });
  if (written && !leftOut.isEmpty())
    dialogs_.ShowMessage(
        QStringLiteral("作業ファイル %1 に次の画像は入れられませんでした:\n").arg(workFile_) +
        leftOut.join(QLatin1Char('\n')));
}

void TForm1::LoadWork() {
  const std::optional<QString> name = dialogs_.AskOpenFileName(this, workFile_, FileKind::Work);
  if (!name) return;
  workFile_ = *name;
  LoadWorkFile(*name);
}

void TForm1::LoadWorkFile(const QString& name) {
  const std::string fileName = FileSystemName(name);
  WorkFile work;
  try {
    work = ReadWorkFile(fileName);
  } catch (const std::exception& error) {
    // Nothing is loaded: the images, settings and regions stay as they are.
    dialogs_.ShowMessage(QStringLiteral("作業ファイルを読み込めません: %1\n%2")
                             .arg(name, QString::fromStdString(error.what())));
    return;
  }
  // The images that are as the work saw them; any other is named, not loaded.
  QStringList notLoaded;
  for (ViewId view = 1; view <= 2; ++view) {
    if (!work.Images[view - 1]) continue;
    const WorkImageCheck check = CheckWorkImage(*work.Images[view - 1], fileName);
    if (check.State != WorkImageState::Same) {
      notLoaded << ImageLine(view, check.FileName, WorkImageStateMessage(check));
      continue;
    }
    try {
      OpenImageFile(view, FromFileSystem(check.FileName));
    } catch (const std::exception& error) {
      notLoaded << ImageLine(view, check.FileName, error.what());
    }
  }
  for (ViewId view = 1; view <= ViewCount; ++view) ApplyWorkView(view, work.Views[view - 1]);
  Edit1->setText(QString::number(work.SearchDistance));
  Measurement()->SetConfidence(work.Confidence.value_or(DefaultConfidence));
  regions_->Restore(std::move(work.Regions), work.NextRegionNumber);
  if (!notLoaded.isEmpty())
    dialogs_.ShowMessage(
        QStringLiteral("作業ファイル %1 の次の画像は読み込みませんでした:\n").arg(name) +
        notLoaded.join(QLatin1Char('\n')));
}

void TForm1::ApplyWorkView(ViewId view, const WorkView& work) {
  // Through the view's own controls, so that they show the settings; their
  // handlers return the view to the shifter rule, so the scale comes last.
  const ViewRadios radios = RadiosOf(view);
  (work.Settings.Background == Background::White ? radios.White : radios.Black)->setChecked(true);
  (work.Settings.ColorMode == ColorMode::BW ? radios.BW : radios.Blue)->setChecked(true);
  ControlsOf(view).Shifter->SetItemIndex(work.Settings.Shifter - 1);
  Workspace.SettingsOf(view) = work.Settings;
  SetDisplayScale(view, work.Scale);
}

}  // namespace tkv::ui
