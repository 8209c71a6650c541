#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ImageWorkspace.h"
#include "core/MeasurementTable.h"
#include "core/MeasurementTables.h"
#include "core/PoissonStatistics.h"

class QComboBox;
class QLabel;
class QTabWidget;
class QTableView;
class QTimer;

namespace tkv::ui {

class BackgroundWork;
class Dialogs;
class MeasurementCharts;
class RegionList;

// The "測定" window: the measurements of every region on the images, their
// net signals against the background and Poisson estimates at a chosen
// confidence level and, across the images, Image 1 − Image 2 and the photons
// a difference removed; the histograms; the profile of the selected region.
// An image that holds nothing yet (HoldsImage) has no rows and no curves. It
// follows the planes and the regions as they change (also while a difference
// runs), at most once per screen refresh and only while it is shown.
class MeasurementWindow : public QWidget {
 public:
  // `imageThreeIsDifference` tells whether Image 3 holds a difference's
  // result (then the removed photons are shown). Questions and messages go
  // through `dialogs`.
  MeasurementWindow(const ImageWorkspace& workspace, RegionList& regions,
                    std::function<bool()> imageThreeIsDifference, Dialogs& dialogs,
                    QWidget* parent = nullptr);
  ~MeasurementWindow() override;

  // Brings the tables and charts up to date now if anything changed; true
  // when something had to be worked out.
  bool Update();

  // How the images are named in the tables and charts ("Image 1 — name.tkv");
  // "Image N" until set.
  void SetImageTitles(std::function<QString(ViewId)> titleOf);

  // The table as text, tab-separated (the clipboard) or comma-separated (a
  // file): the measurement rows, an empty line, the rows across the images
  // (FormatMeasurementTables; `tkvtool measure --work` prints the same). An
  // image nothing was put into has no rows here; on screen its rows show "—"
  // in place of every number.
  std::string TableText(TableSeparator separator) const;

  // The confidence level of the table's Poisson estimates: one of the levels
  // offered (OfferedConfidences, 68.27 % at the start) or one set here.
  double Confidence() const;
  // Chooses `level`, adding it to the choices when it is not offered; a
  // level CheckConfidence refuses changes nothing and is returned.
  ConfidenceProblem SetConfidence(double level);

  // The commands of the buttons.
  void CopyTable();
  void SaveTableCsv();
  // "領域読込...": adds the regions of a file to those drawn;
  // "領域置換...": puts them in place of all. A file that cannot be read
  // changes nothing.
  void LoadRegions();
  void ReplaceRegions();
  void SaveRegions();
  // "作業保存..." and "作業読込...": what the main window does with work files.
  void SaveWork();
  void LoadWork();
  std::function<void()> OnSaveWork;
  std::function<void()> OnLoadWork;

  QTabWidget* Tabs() const { return tabs_; }
  QTableView* Table() const { return table_; }
  QTableView* ComparisonTable() const { return comparison_; }
  QComboBox* ConfidenceChoice() const { return confidence_; }
  MeasurementCharts* Charts() const { return charts_; }

  // How many times the tables were worked out (to see that it follows).
  std::uint64_t UpdateCount() const { return updates_; }

  // Whether tables are being worked out in the background (large region
  // sets are); the tables shown meanwhile are the last ones.
  bool MeasuringInBackground() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // What the tables were worked out from.
  struct Inputs {
    std::array<std::uint64_t, ViewCount> Planes{};
    std::uint64_t Regions = 0;         // any change, the selection's too (the charts)
    std::uint64_t RegionContents = 0;  // the regions themselves (the tables)
    bool Difference = false;
    double Confidence = 0;
    std::array<int, ViewCount> Shifters{};
    std::array<QString, ViewCount> Titles;
    int Tab = 0;

    friend bool operator==(const Inputs&, const Inputs&) = default;
  };
  Inputs CurrentInputs() const;
  // The timer's update, which leaves a pause after each.
  void Follow();
  void Recompute();
  void ShowTables(MeasurementTables tables);
  void ReadRegionsFile(bool replace);
  void ShowRows(QTableView* table, TableRow header, std::vector<TableRow> rows);
  // Wide enough for the tables, as far as the screen allows (once, when first
  // shown).
  void FitWidthToTables();

  const ImageWorkspace& workspace_;
  RegionList& regions_;
  std::function<bool()> imageThreeIsDifference_;
  Dialogs& dialogs_;
  std::function<QString(ViewId)> titleOf_;

  QTabWidget* tabs_;
  QTableView* table_;
  QTableView* comparison_;
  QComboBox* confidence_;
  MeasurementCharts* charts_;
  QTimer* follow_;
  QLabel* measuringNote_;
  BackgroundWork* measuring_;
  std::uint64_t measuredRegions_ = 0;  // the regions' content revision being measured
  bool measureAgain_ = false;          // the planes changed while measuring

  QElapsedTimer clock_;
  std::int64_t nextFollow_ = 0;  // ms of clock_ before which the timer does nothing
  std::int64_t pause_ = 0;   // ms the timer waits after a change: kFollowPause x the last update
  bool changeSeen_ = false;  // a change is waiting for the pause to end
  std::optional<Inputs> shown_;
  MeasurementTables tables_;  // as shown; FormatMeasurementTables copies and saves them
  bool fittedWidth_ = false;
  QString tableFile_;
  QString regionFile_;
  std::uint64_t updates_ = 0;
};

}  // namespace tkv::ui
