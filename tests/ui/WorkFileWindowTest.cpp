// Work files in the window: "作業保存..." and "作業読込..." clicked in the 測定
// window. A work saved and loaded in a fresh window gives the same table byte
// for byte, the same settings, scales, search distance and regions (their
// numbers, names and hidden marks); tkvtool measure --work prints the same
// CSV; a changed or missing image is named and the rest loaded; a damaged
// work file changes nothing.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QUndoStack>
#include <filesystem>
#include <fstream>

#include "core/DisplayScale.h"
#include "core/RegionFile.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RandomImages.h"
#include "tests/ui/RegionWorkbench.h"
#include "ui/MeasurementWindow.h"
#include "ui/RegionList.h"
#include "ui/StdControls.h"

namespace tkv::ui::testing {
namespace {

// Holds two images open in views 1 and 2, three regions and settings changed from their start. The
// tests save or load through the window's buttons and compare against a second main window or an
// earlier state. Both windows share the same dialogs, so their messages land in one list.
class WorkFileWindowTest : public RegionWorkbenchTest {
 public:
  void SetUp() override {
    RegionWorkbenchTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it is checked here
    // before the folder and form are used.
    if (HasFatalFailure()) return;
    // The fixed seed repeats the images from run to run. Both draw from one generator, so swapping
    // the two WriteImage lines would change both.
    std::mt19937_64 random(7);
    one = folder.File("one.tkv");
    two = folder.File("two.tkv");
    WriteImage("one.tkv", tkv::testing::PoissonImage(0.8, random));
    WriteImage("two.tkv", tkv::testing::ScatteredPhotons(5000, random));
    Open(1, one);
    Open(2, two);
    // Regions with a gap in their numbers, a name typed in the table, a
    // background and a hidden one.
    RegionList& regions = form->Regions();
    regions.Add(Region(BoxShape{{120.5, 415.5}, 40, 30, 0}));
    regions.Add(Region(CircleShape{{300.5, 300.5}, 10}));
    regions.Add(Region(PolygonShape{{{10, 10}, {60, 15.25}, {35, 50}}}));
    regions.Add(Region(CircleShape{{500, 100}, 30}, "", true));
    // Takes an index, not a number: numbers 1 to 4 were given out, index 1 is number 2, and 1, 3
    // and 4 remain.
    regions.Remove(1);
    // The quotes and non-ASCII letters take the name through the escaping of both the CSV table
    // and the JSON file.
    TypeName(RowOf("Image 1", 3), QStringLiteral("三角 \"b\""));
    regions.SetHidden(0, true);
    // Settings through the view's controls, a display scale, a distance.
    Click(form->RadioButton6);   // Image 2 on black
    Click(form->RadioButton12);  // Image 3 in blue
    form->ComboBox1->SetItemIndex(2);
    emit form->ComboBox1->Select();
    form->SetDisplayScale(2, {ScaleKind::SquareRoot, ColourMap::Viridis, ScaleLimits::Typed, 1, 9});
    form->Edit1->setText(QStringLiteral("7"));
    window->SetConfidence(0.95);
    window->Update();
  }

  void SaveWorkAs(const std::string& path) {
    // The answer is queued first because the click runs the save, and so asks for the path, before
    // mouseClick returns.
    dialogs.SaveAnswers.push_back(QString::fromStdString(path));
    QTest::mouseClick(window->findChild<QPushButton*>("SaveWorkButton"), Qt::LeftButton);
  }
  // A fresh main window with its 測定 window, and the work loaded by a click.
  MeasurementWindow* LoadInFreshWindow(const std::string& path) {
    // A second call in one test destroys the window of the first, so a pointer returned earlier
    // must not be used after it.
    fresh = std::make_unique<TForm1>(dialogs);
    fresh->show();
    // An expectation rather than an assertion, since a fatal assertion cannot stand in a function
    // that returns a value.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(fresh.get()));
    fresh->Measure1->trigger();
    MeasurementWindow* second = fresh->Measurement();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(second));
    dialogs.OpenAnswers.push_back(QString::fromStdString(path));
    QTest::mouseClick(second->findChild<QPushButton*>("LoadWorkButton"), Qt::LeftButton);
    second->Update();
    return second;
  }

  std::string one, two;
  // Declared in the derived class, so it is destroyed before the inherited dialogs it was built
  // with.
  std::unique_ptr<TForm1> fresh;
};

TEST_F(WorkFileWindowTest, SavedAndLoadedInAFreshWindowGivesTheSameTable) {
  const std::string work = folder.File("work");
  SaveWorkAs(work);
  ASSERT_TRUE(dialogs.Messages.empty()) << Utf8(dialogs.Messages.front());
  // The path was given without an extension; the save is expected to add .json.
  ASSERT_TRUE(std::filesystem::exists(work + ".json"));
  const std::string table = window->TableText(TableSeparator::Comma);
  const RegionState regions = State();

  MeasurementWindow* second = LoadInFreshWindow(work + ".json");
  EXPECT_TRUE(dialogs.Messages.empty());
  EXPECT_EQ(second->TableText(TableSeparator::Comma), table);
  EXPECT_EQ(second->TableText(TableSeparator::Tab), window->TableText(TableSeparator::Tab));
  EXPECT_EQ(FormatRegions(fresh->Regions().Regions()), regions.File);
  EXPECT_EQ(fresh->Regions().Numbers(), regions.Numbers);
  EXPECT_TRUE(fresh->Regions().Hidden(0));
  // Numbers 1 to 4 were used before the save. The next is 5 although only three regions are left,
  // so the removed 2 is not given out again.
  EXPECT_EQ(fresh->Regions().NextNumber(), 5u);
  for (ViewId view = 1; view <= ViewCount; ++view) {
    SCOPED_TRACE(view);
    EXPECT_EQ(fresh->Workspace.SettingsOf(view), form->Workspace.SettingsOf(view));
    EXPECT_EQ(fresh->DisplayScaleOf(view), form->DisplayScaleOf(view));
  }
  EXPECT_TRUE(fresh->RadioButton6->isChecked());
  EXPECT_TRUE(fresh->RadioButton12->isChecked());
  EXPECT_EQ(fresh->ComboBox1->ItemIndex(), 2);
  EXPECT_EQ(fresh->Edit1->text(), QStringLiteral("7"));
  // An exact comparison: 0.95 has to come back from the file as the same double.
  EXPECT_EQ(second->Confidence(), 0.95);
  EXPECT_EQ(PictureBytes(*fresh->Image2), PictureBytes(*form->Image2));
  // The load is one step of the history.
  fresh->Regions().History()->undo();
  EXPECT_TRUE(fresh->Regions().Regions().empty());
}

TEST_F(WorkFileWindowTest, TkvtoolMeasuresTheWorkAsTheWindowSavesIt) {
  const std::string work = folder.File("work.json");
  SaveWorkAs(work);
  const std::string csv = folder.File("table.csv");
  dialogs.SaveAnswers.push_back(QString::fromStdString(csv));
  window->SaveTableCsv();
  const tkv::testing::ProgramRun run =
      tkv::testing::RunProgram({TKVTOOL_PATH, "measure", "--work", work});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, Utf8(QString::fromStdString(window->TableText(TableSeparator::Comma))));
  std::ifstream saved(csv, std::ios::binary);
  EXPECT_EQ(run.out, std::string(std::istreambuf_iterator<char>(saved), {}));
}

TEST_F(WorkFileWindowTest, AChangedImageIsNamedAndTheRestLoaded) {
  const std::string work = folder.File("work.json");
  SaveWorkAs(work);
  // Cuts two bytes off after the save, so the file is still there but differs from what was saved.
  std::filesystem::resize_file(two, std::filesystem::file_size(two) - 2);
  MeasurementWindow* second = LoadInFreshWindow(work);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  const std::string message = Utf8(dialogs.Messages[0]);
  EXPECT_NE(message.find("Image 2: " + two + ": changed since the work was saved"),
            std::string::npos)
      << message;
  EXPECT_EQ(message.find("Image 1"), std::string::npos) << message;
  EXPECT_EQ(fresh->Workspace.Plane1, form->Workspace.Plane1);
  EXPECT_EQ(fresh->Workspace.Plane2.Revision(), 0u) << "not loaded";
  EXPECT_EQ(fresh->Regions().Numbers(), form->Regions().Numbers());
  second->Update();
  EXPECT_NE(second->TableText(TableSeparator::Comma).find("\nImage 1 \u2014 one.tkv,3,"),
            std::string::npos);
  EXPECT_EQ(second->TableText(TableSeparator::Comma).find("\nImage 2,"), std::string::npos);

  std::filesystem::remove(one);
  // two.tkv is still cut short, so neither image can load now, yet a single message is expected.
  // The list is cleared because it still holds the message of the first load.
  dialogs.Messages.clear();
  LoadInFreshWindow(work);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_NE(Utf8(dialogs.Messages[0]).find("Image 1: " + one + ": missing"), std::string::npos);
}

TEST_F(WorkFileWindowTest, ADamagedWorkFileChangesNothing) {
  const RegionState before = State();
  const std::string table = window->TableText(TableSeparator::Comma);
  // Each row has a file name, its content and a phrase the message must hold: text that is not
  // JSON, a version of 9, and a circle of radius -3 in the first region, named by its index 0. The
  // J delimiter is needed because the region text itself contains a bracket followed by a quote.
  const struct {
    const char* Name;
    const char* Text;
    const char* Says;
  } bad[] = {{"text.json", "regions: 1", "not JSON"},
             {"newer.json", R"J({"format": "tkvimageviewer-work", "version": 9})J", "version 9"},
             {"region.json",
              R"J({"format": "tkvimageviewer-work", "version": 1, "regions": [{"number": 1,
                  "region": "circle(1,2,-3)"}]})J",
              "regions[0]"}};
  for (const auto& b : bad) {
    SCOPED_TRACE(b.Name);
    // The temporary stream closes the file at the end of this statement, before the click reads
    // it.
    std::ofstream(folder.File(b.Name), std::ios::binary) << b.Text;
    dialogs.Messages.clear();
    dialogs.OpenAnswers.push_back(QString::fromStdString(folder.File(b.Name)));
    QTest::mouseClick(window->findChild<QPushButton*>("LoadWorkButton"), Qt::LeftButton);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    const std::string message = Utf8(dialogs.Messages[0]);
    EXPECT_NE(message.find("作業ファイルを読み込めません"), std::string::npos) << message;
    EXPECT_NE(message.find(b.Says), std::string::npos) << message;
    EXPECT_EQ(State(), before);
    // Brought up to date before the table is read, so that a change made by the load would show.
    window->Update();
    EXPECT_EQ(window->TableText(TableSeparator::Comma), table);
  }
  EXPECT_TRUE(dialogs.Errors.empty());
}

}  // namespace
}  // namespace tkv::ui::testing
