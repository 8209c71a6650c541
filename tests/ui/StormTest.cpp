// A storm of commands between the scans of long differences: under fixed
// seeds, random sequences of every enabled command (view settings, clears,
// opens of good and bad files, saves in both formats to good and failing
// targets, scrolling, the About box, "中断") run between two scans, and after
// every step the test checks what must hold whatever the order of commands.
//
// CI runs a few seeds. For a longer storm:
//   TKV_STORM_SEEDS=50 TKV_STORM_SCANS=5000 xvfb-run -a build/release/tests/ui/ui_tests
//     --gtest_filter='StormTest.*'

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

#include "tests/support/RandomImages.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ScrollBoxEx.h"
#include "ui/StdControls.h"
#include "ui/Unit1.h"
#include "ui/ViewBitmap.h"

namespace tkv::ui::testing {
namespace {

using tkv::testing::FolderEntries;
using tkv::testing::ReadBytes;

int FromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text ? std::atoi(text) : fallback;
}

class StormTest : public FormTest {
 protected:
  // One command of the storm. `expectsError`: the toolkit's error box must
  // show once (a failing open or save), else never.
  struct Command {
    const char* name;
    enum When { Always, IdleOnly, RunningOnly } when;
    bool changesPlane3;         // makes the run's result differ from a plain one
    double weight;              // how often it is picked, against 1 for most
    std::function<bool()> run;  // returns expectsError
  };

  void SetUp() override {
    FormTest::SetUp();
    depth_ = FromEnvironment("TKV_STORM_SCANS", 2000);
    std::mt19937_64 random(1);
    CountPlane one = tkv::testing::PoissonImage(0.2, random);
    for (int y = 200; y <= 280; ++y)
      for (int x = 280; x <= 360; ++x) one.Set(x, y, 1);  // photons near the deep pixel
    goodImages_ = {WriteImage("one.tkv", one, 0x11),
                   WriteImage("two.tkv", tkv::testing::ScatteredPhotons(5000, random), 0x22)};
    CountPlane deep = tkv::testing::PoissonImage(0.05, random);
    deep.Set(320, 240, static_cast<std::uint16_t>(depth_));
    deep_ = WriteImage("deep.tkv", deep);

    // Bad files: one ending early (odd trailing byte included), one shorter
    // than a header, a folder, a missing one.
    auto bytes = ReadBytes(goodImages_[0]);
    bytes.resize(TkvHeaderSize + 2 * 1000 + 1);
    short_ = folder.File("short.tkv");
    tkv::testing::WriteBytes(short_, bytes);
    bytes.resize(100);
    tiny_ = folder.File("tiny.tkv");
    tkv::testing::WriteBytes(tiny_, bytes);
    std::filesystem::create_directory(folder.File("folder.tkv"));
    std::filesystem::create_directory(saves());
    std::filesystem::create_directory(saves() / "dir.tkv");
    std::filesystem::create_directory(saves() / "dir.bmp");
  }

  std::filesystem::path saves() const { return folder.Path() / "saves"; }

  bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  // Commands --------------------------------------------------------------

  bool OpenCommand(ViewId view) {
    struct Choice {
      std::string path;
      bool fails1, fails2;  // as Image 1 (header kept) / as Image 2
    };
    const Choice choices[] = {
        {goodImages_[0], false, false},
        {goodImages_[1], false, false},
        {short_, false, false},
        {tiny_, true, false},
        {folder.File("folder.tkv"), true, true},
        {folder.File("missing.tkv"), true, true},
    };
    if (Chance(0.1)) {  // a cancelled dialog
      dialogs.OpenAnswers.push_back(std::nullopt);
      Click(view == 1 ? form->Button1 : form->Button2);
      return false;
    }
    const Choice& choice = choices[Pick(static_cast<int>(std::size(choices)))];
    Open(view, choice.path);
    return view == 1 ? choice.fails1 : choice.fails2;
  }

  bool SaveCommand() {
    const bool tkv = Chance(0.5);
    Click(tkv ? form->RadioButton13 : form->RadioButton14);
    struct Target {
      std::filesystem::path path;
      bool fails;
    };
    const Target targets[] = {
        {saves() / (tkv ? "out.tkv" : "out.bmp"), false},
        {saves() / "none" / "x.tkv", true},               // a folder that does not exist
        {saves() / (tkv ? "dir.tkv" : "dir.bmp"), true},  // a folder as the target
    };
    const Target& target = targets[Pick(static_cast<int>(std::size(targets)))];
    dialogs.SaveAnswers.push_back(QString::fromStdString(target.path.string()));
    Click(form->Button9);
    if (!target.fails) ExpectSaved(target.path, tkv);
    ExpectNoStrayFiles();
    return target.fails;
  }

  bool ShifterCommand(TComboBox* combo) {
    combo->setFocus();
    QTest::keyClick(combo, Chance(0.5) ? Qt::Key_Down : Qt::Key_Up);
    return false;
  }

  bool ScrollCommand(TScrollBoxEx* box) {
    const Qt::Key keys[] = {Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Down, Qt::Key_Right};
    box->setFocus();
    QTest::keyClick(box, keys[Pick(static_cast<int>(std::size(keys)))]);
    return false;
  }

  bool AboutCommand() {
    QTimer::singleShot(0, [this] { QTest::keyClick(form->AboutBox.get(), Qt::Key_Return); });
    form->About1->trigger();
    EXPECT_FALSE(form->AboutBox->isVisible());
    return false;
  }

  bool ClickCommand(QWidget* widget) {
    Click(widget);
    return false;
  }

  std::vector<Command> Commands() {
    std::vector<Command> commands = {
        {"open 1", Command::Always, false, 1, [this] { return OpenCommand(1); }},
        {"open 2", Command::Always, false, 1, [this] { return OpenCommand(2); }},
        {"save", Command::Always, false, 1, [this] { return SaveCommand(); }},
        {"about", Command::Always, false, 1, [this] { return AboutCommand(); }},
        {"clear 1", Command::Always, false, 1, [this] { return ClickCommand(form->Button6); }},
        {"clear 2", Command::Always, false, 1, [this] { return ClickCommand(form->Button7); }},
        {"clear 3", Command::Always, true, 1, [this] { return ClickCommand(form->Button8); }},
        {"sum", Command::IdleOnly, true, 1, [this] { return ClickCommand(form->Button3); }},
        {"中断", Command::RunningOnly, false, 0.1, [this] { return ClickCommand(form->Button5); }},
        {"sync on", Command::Always, false, 1,
         [this] { return ClickCommand(form->RadioButton15); }},
        {"sync off", Command::Always, false, 1,
         [this] { return ClickCommand(form->RadioButton16); }},
    };
    using ZoomStep = void (TForm1::*)(ViewId);
    const std::pair<const char*, ZoomStep> zooms[] = {{"zoom in", &TForm1::ZoomIn},
                                                      {"zoom out", &TForm1::ZoomOut},
                                                      {"zoom to fit", &TForm1::ZoomToFit},
                                                      {"zoom 1:1", &TForm1::ZoomActualSize}};
    for (const auto& [name, step] : zooms)
      for (ViewId view = 1; view <= ViewCount; ++view)
        commands.push_back({name, Command::Always, false, 1, [this, step, view] {
                              (form.get()->*step)(view);
                              EXPECT_GT(form->ZoomFactor(view), 0.0);
                              return false;
                            }});
    QRadioButton* const settings[] = {
        form->RadioButton1, form->RadioButton2,  form->RadioButton3,  form->RadioButton4,
        form->RadioButton5, form->RadioButton6,  form->RadioButton7,  form->RadioButton8,
        form->RadioButton9, form->RadioButton10, form->RadioButton11, form->RadioButton12};
    for (QRadioButton* radio : settings)
      commands.push_back({"view setting", Command::Always, false, 1,
                          [this, radio] { return ClickCommand(radio); }});
    for (TComboBox* combo : {form->ComboBox1, form->ComboBox2, form->ComboBox3})
      commands.push_back(
          {"shifter", Command::Always, false, 1, [this, combo] { return ShifterCommand(combo); }});
    for (TScrollBoxEx* box : {form->ScrollBoxEx1, form->ScrollBoxEx2, form->ScrollBoxEx3})
      commands.push_back(
          {"scroll", Command::Always, false, 1, [this, box] { return ScrollCommand(box); }});
    return commands;
  }

  // Fires one enabled command picked at random; a calm run gets none that
  // changes Plane3 or stops it.
  void FireOne(bool running, bool calm) {
    std::vector<double> weights;
    for (const Command& command : commands_) weights.push_back(command.weight);
    std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
    for (;;) {
      const Command& command = commands_[pick(random_)];
      if (command.when == (running ? Command::IdleOnly : Command::RunningOnly)) continue;
      if (running && calm && (command.changesPlane3 || command.when == Command::RunningOnly))
        continue;
      SCOPED_TRACE(command.name);
      ++fired_;
      const std::size_t errors = dialogs.Errors.size();
      const bool expectsError = command.run();
      EXPECT_EQ(dialogs.Errors.size(), errors + (expectsError ? 1 : 0))
          << (dialogs.Errors.empty() ? std::string() : Utf8(dialogs.Errors.back()));
      if (running && command.changesPlane3) disturbed_ = true;
      return;
    }
  }

  // What must hold ----------------------------------------------------------

  void ExpectLabelsShowPlane(ViewId view) {
    const PlaneStatsText stats =
        FormatPlaneStats(ComputePlaneStats(PlaneOf(form->Workspace, view)));
    TLabel* const labels[][2] = {{form->Label8, form->Label10},
                                 {form->Label12, form->Label14},
                                 {form->Label16, form->Label18}};
    EXPECT_EQ(Utf8(labels[view - 1][0]->Caption()), stats.Count) << "view " << view;
    EXPECT_EQ(Utf8(labels[view - 1][1]->Caption()), stats.Total) << "view " << view;
  }

  void ExpectRunning() {
    EXPECT_TRUE(form->DifferenceRunning());
    EXPECT_FALSE(form->Button3->isEnabled());
    EXPECT_FALSE(form->Button4->isEnabled());
    EXPECT_TRUE(form->Button5->isEnabled());
    // Views 1 and 2 stay current; view 3 waits for the end of the run.
    ExpectLabelsShowPlane(1);
    ExpectLabelsShowPlane(2);
    const double total3 = ComputePlaneStats(form->Workspace.Plane3).TotalPhotons;
    EXPECT_LE(total3, lastTotal3_) << "Plane3 gained photons during the run";
    lastTotal3_ = total3;
  }

  void ExpectIdle() {
    EXPECT_FALSE(form->DifferenceRunning());
    EXPECT_TRUE(form->Button3->isEnabled());
    EXPECT_TRUE(form->Button4->isEnabled());
    EXPECT_FALSE(form->Button5->isEnabled());
    for (ViewId view = 1; view <= ViewCount; ++view) ExpectLabelsShowPlane(view);
  }

  // A good target holds exactly what was saved: the TKV file the header and
  // Plane3, the BMP file view 3's picture.
  void ExpectSaved(const std::filesystem::path& path, bool tkv) {
    const std::vector<std::uint8_t> bytes = ReadBytes(path.string());
    if (tkv) {
      ASSERT_EQ(bytes.size(), std::size_t{TkvFileSize});
      HeaderBlock header;
      CountPlane plane;
      ReadTkvFile(path.string(), plane, KeepHeader(header));
      EXPECT_EQ(header, form->Workspace.Header);
      EXPECT_TRUE(plane == form->Workspace.Plane3) << "the saved file is not Plane3";
    } else {
      EXPECT_EQ(ViewBmpPixels(bytes), PictureBytes(*form->Image3)) << "not view 3's picture";
    }
  }

  // Saving leaves nothing but its targets: no temporary or partial file.
  void ExpectNoStrayFiles() {
    for (const std::string& name : FolderEntries(saves()))
      EXPECT_TRUE(name == "out.tkv" || name == "out.bmp" || name == "dir.tkv" || name == "dir.bmp")
          << name;
    EXPECT_TRUE(std::filesystem::is_directory(saves() / "dir.tkv"));
    EXPECT_TRUE(std::filesystem::is_directory(saves() / "dir.bmp"));
  }

  // The storm -----------------------------------------------------------------

  // Between two scans: checks, maybe a few commands, checks again, and the
  // same after the next scan for as long as this run goes on.
  void BetweenScans(int run, bool calm) {
    if (run != run_ || !form->DifferenceRunning()) return;
    ExpectRunning();
    if (HasFailure()) {  // one report is enough: stop the run and the storm
      form->Button5Click();
      return;
    }
    if (Chance(0.05)) {
      for (int n = 1 + Pick(3); n > 0; --n) {
        FireOne(/*running=*/true, calm);
        ExpectRunning();
      }
    }
    Post([this, run, calm] { BetweenScans(run, calm); });
  }

  // A run of the difference on Image 2 with one pixel `depth_` deep, so that
  // it makes that many scans unless stopped. Calm runs see only commands that
  // leave Plane3 alone, so their result must balance exactly.
  void Run(bool calm) {
    Open(1, goodImages_[Pick(2)]);
    Open(2, deep_);
    const char* const distances[] = {"10", "0", "1", "200", "abc", "-5"};
    form->Edit1->setText(
        QString::fromUtf8(distances[Pick(static_cast<int>(std::size(distances)))]));
    const double total1 = ComputePlaneStats(form->Workspace.Plane1).TotalPhotons;
    const double total2 = ComputePlaneStats(form->Workspace.Plane2).TotalPhotons;
    lastTotal3_ = total1;
    disturbed_ = false;
    fired_ = 0;
    const int run = ++run_;
    Post([this, run, calm] { BetweenScans(run, calm); });
    form->Button4->click();
    ExpectIdle();

    std::printf("storm run: %s, %s, %d commands between scans\n",
                Utf8(form->Label4->Caption()).c_str(),
                form->Workspace.AbortRequested ? "aborted"
                : disturbed_                   ? "Plane3 changed"
                                               : "undisturbed",
                fired_);
    const std::string unsubtracted = Utf8(form->Label5->Caption());
    const std::string prefix = "引けなかったフォトン数=";
    ASSERT_EQ(unsubtracted.rfind(prefix, 0), 0u) << unsubtracted;
    if (calm) {
      ASSERT_FALSE(form->Workspace.AbortRequested);
      EXPECT_EQ(Utf8(form->Label4->Caption()), "ScanNum=" + std::to_string(depth_ + 1));
    }
    if (!form->Workspace.AbortRequested && !disturbed_) {
      EXPECT_EQ(ComputePlaneStats(form->Workspace.Plane3).TotalPhotons,
                total1 - total2 + std::stod(unsubtracted.substr(prefix.size())));
    }
  }

  std::mt19937 random_;
  std::vector<Command> commands_;
  int depth_ = 0;
  std::array<std::string, 2> goodImages_;
  std::string deep_, short_, tiny_;
  int run_ = 0;
  bool disturbed_ = false;
  int fired_ = 0;  // commands fired in the current run
  double lastTotal3_ = 0;
};

TEST_F(StormTest, CommandsBetweenScansKeepEverythingConsistent) {
  const int seeds = FromEnvironment("TKV_STORM_SEEDS", 3);
  for (int seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    form = std::make_unique<TForm1>(dialogs);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    random_.seed(seed);
    commands_ = Commands();
    dialogs.Errors.clear();
    for (int run = 0; run < 3; ++run) {
      Run(/*calm=*/run == 0);
      for (int n = Pick(8); n > 0 && !HasFailure(); --n) {
        FireOne(/*running=*/false, /*calm=*/false);
        ExpectIdle();
      }
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace tkv::ui::testing
