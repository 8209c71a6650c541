// Saving Image 3: BMP pictures read back by a decoder of our own, TKV100
// files, default extensions, cancel, and failures that must leave no damaged
// file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPushButton>
#include <QRadioButton>
#include <csignal>
#include <cstring>
#include <random>
#include <thread>

#include "tests/support/RandomImages.h"
#include "tests/support/Unprivileged.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/StdControls.h"
#include "ui/ViewBitmap.h"

namespace tkv::ui::testing {
namespace {

using tkv::testing::FolderEntries;
using tkv::testing::ReadBytes;

CountPlane Poisson(double mean, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  return tkv::testing::PoissonImage(mean, random);
}

class SaveTest : public FormTest {
 protected:
  void Save(const std::optional<std::string>& answer) {
    dialogs.SaveAnswers.push_back(answer ? std::optional(QString::fromStdString(*answer))
                                         : std::nullopt);
    Click(form->Button9);
  }
};

TEST_F(SaveTest, BmpRightAfterStartIsWhite) {
  const std::string path = folder.File("white.bmp");
  Save(path);
  const auto file = ReadBytes(path);
  EXPECT_EQ(file.size(), 921654u);
  EXPECT_EQ(ViewBmpPixels(file), std::vector<std::uint8_t>(PlaneSize * 3, 255));
  EXPECT_EQ(Utf8(form->Label21->Caption()), "file3=" + path);
  EXPECT_EQ(form->Workspace.File3Name, path);
  EXPECT_EQ(dialogs.SaveExts, std::vector<QString>{QStringLiteral("bmp")});
  EXPECT_TRUE(dialogs.Messages.empty());
}

// The BMP holds what view 3 shows, pixel for pixel; a name typed without an
// extension gets ".bmp", and a ".tkv" name still gets a BMP.
TEST_F(SaveTest, BmpIsThePictureOfView3) {
  form->Workspace.Plane1 = Poisson(30.0, 1);
  form->Workspace.Plane2 = Poisson(20.0, 2);
  Click(form->RadioButton10);  // black
  Click(form->RadioButton12);  // blue
  Click(form->Button3);
  const auto shown = PictureBytes(*form->Image3);
  ASSERT_EQ(shown, Rendered(form->Workspace.Plane3, {Background::Black, ColorMode::Blue, 8}));

  Save(folder.File("typed"));
  const std::string withExt = folder.File("typed.bmp");
  EXPECT_EQ(ViewBmpPixels(ReadBytes(withExt)), shown);
  EXPECT_EQ(Utf8(form->Label21->Caption()), "file3=" + withExt);
  EXPECT_EQ(dialogs.SaveStarts.back(), QString());

  Save(folder.File("picture.tkv"));
  EXPECT_EQ(ViewBmpPixels(ReadBytes(folder.File("picture.tkv"))), shown);
  EXPECT_EQ(dialogs.SaveStarts.back(), QString::fromStdString(withExt));  // starts from the last
}

// TKV100: the header message comes first, then the file holds the header of
// Image 1 and Plane3, and reads back as the same image.
TEST_F(SaveTest, Tkv100CarriesTheHeaderOfImage1) {
  Open(1, WriteImage("one.tkv", Poisson(2.0, 1), 0xAB));
  Open(2, WriteImage("two.tkv", Poisson(2.0, 2), 0xCD));
  Click(form->Button3);
  Click(form->RadioButton13);
  bool existedDuringMessage = true;
  dialogs.WhileMessageShown = [&] {
    existedDuringMessage = std::filesystem::exists(folder.File("sum.tkv"));
  };
  Save(folder.File("sum"));

  EXPECT_EQ(dialogs.Messages,
            std::vector<QString>{QStringLiteral(
                "Image1のヘッダ情報(256byte)が、この保存ファイルに書き込まれます。")});
  EXPECT_FALSE(existedDuringMessage);
  EXPECT_EQ(dialogs.SaveExts.back(), QStringLiteral("tkv"));
  const auto file = ReadBytes(folder.File("sum.tkv"));
  ASSERT_EQ(file.size(), 614656u);
  EXPECT_TRUE(std::all_of(file.begin(), file.begin() + 256, [](auto b) { return b == 0xAB; }));
  EXPECT_EQ(Utf8(form->Label21->Caption()), "file3=" + folder.File("sum.tkv"));

  // Read back as file2: the same plane and the same statistics texts.
  const QString count = form->Label16->Caption(), total = form->Label18->Caption();
  const CountPlane sum = form->Workspace.Plane3;
  Open(2, folder.File("sum.tkv"));
  EXPECT_EQ(form->Workspace.Plane2, sum);
  EXPECT_EQ(form->Label12->Caption(), count);
  EXPECT_EQ(form->Label14->Caption(), total);
}

TEST_F(SaveTest, Tkv100BeforeAnyImage1HasAZeroHeader) {
  Click(form->RadioButton13);
  form->Workspace.Plane3.Set(1, 1, 258);
  Save(folder.File("zero.tkv"));
  const auto file = ReadBytes(folder.File("zero.tkv"));
  ASSERT_EQ(file.size(), 614656u);
  EXPECT_TRUE(std::all_of(file.begin(), file.begin() + 256, [](auto b) { return b == 0; }));
  EXPECT_EQ(file[256], 1);
  EXPECT_EQ(file[257], 2);
}

TEST_F(SaveTest, CancelWritesNothing) {
  for (QRadioButton* format : {form->RadioButton14, form->RadioButton13}) {
    SCOPED_TRACE(format->text().toStdString());
    Click(format);
    Save(std::nullopt);
    EXPECT_TRUE(FolderEntries(folder.Path()).empty());
    EXPECT_EQ(Utf8(form->Label21->Caption()), "file3=");
    EXPECT_EQ(form->Workspace.File3Name, "");
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_TRUE(dialogs.Errors.empty());
  }
}

// A save that fails shows the error, keeps Label21, and leaves no damaged
// file: the former file is intact and no temporary file stays behind.
TEST_F(SaveTest, FailedSavesShowTheErrorAndDamageNothing) {
  const std::string kept = folder.File("kept.bmp");
  Save(kept);
  const auto good = ReadBytes(kept);
  const QString label = form->Label21->Caption();
  form->Workspace.Plane3 = Poisson(5.0, 3);
  form->RenderView(3);

  struct Row {
    const char* what;
    std::string path;
    bool tkv;
    QString error;
  };
  const std::string missingFolder = folder.File("nofolder/a.bmp");
  // A device under a name with an extension, so that none is appended.
  const std::string device = folder.File("full.bmp");
  std::filesystem::create_symlink("/dev/full", device);
  const std::string subfolder = folder.File("sub.tkv");
  std::filesystem::create_directory(subfolder);
  const Row rows[] = {
      {"missing folder", missingFolder, false,
       QStringLiteral("ファイル %1 を作成できません.").arg(QString::fromStdString(missingFolder))},
      {"full device", device, false, QStringLiteral("ストリームへの書き込みエラー.")},
      {"folder as tkv", subfolder, true, QStringLiteral("File access denied.")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    dialogs.Errors.clear();
    Click(row.tkv ? form->RadioButton13 : form->RadioButton14);
    Save(row.path);
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{row.error});
    EXPECT_EQ(form->Label21->Caption(), label);
    EXPECT_EQ(form->Workspace.File3Name, row.path);
  }

  // A write that fails midway over the existing file: a file-size limit stops
  // it after 100,000 bytes.
  dialogs.Errors.clear();
  Click(form->RadioButton14);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limited = saved;
  limited.rlim_cur = 100000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  Save(kept);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(dialogs.Errors, std::vector<QString>{QStringLiteral("ストリームへの書き込みエラー.")});
  EXPECT_EQ(ReadBytes(kept), good);
  EXPECT_EQ(FolderEntries(folder.Path()),
            (std::vector<std::string>{"full.bmp", "kept.bmp", "sub.tkv"}));
  EXPECT_TRUE(std::filesystem::is_symlink(device));
  EXPECT_EQ(form->Label21->Caption(), label);
}

// Targets that refuse the save keep both messages apart: a file the user may
// not write (run as an unprivileged user: root ignores permission bits) and a
// pipe nobody reads cannot be created; a pipe whose reader goes away fails
// while writing. The file stays as it was, and nothing ends the program.
TEST_F(SaveTest, RefusingTargetsKeepTheirFilesAndMessages) {
  using tkv::testing::Saver;
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
  // A folder the saver may write, holding a file it may not.
  const std::string ro = folder.File("ro");
  std::filesystem::create_directory(ro);
  ASSERT_EQ(::chown(ro.c_str(), Saver().Uid, Saver().Gid), 0);
  const std::string locked = ro + "/locked.bmp";
  tkv::testing::WriteBytes(locked, {'o', 'l', 'd'});
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  const std::string fifo = folder.File("fifo.bmp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(fifo.c_str(), 0666), 0);  // past the umask: anyone may write it

  struct Row {
    const char* what;
    std::string path;
    bool tkv;
    bool readerLeaves;  // a reader takes a little, then closes the pipe
    QString error;
  };
  const QString cannotCreate = QStringLiteral("ファイル %1 を作成できません.");
  const Row rows[] = {
      {"read-only file as BMP", locked, false, false,
       cannotCreate.arg(QString::fromStdString(locked))},
      {"read-only file as TKV100", locked, true, false, QStringLiteral("File access denied.")},
      {"pipe nobody reads", fifo, false, false, cannotCreate.arg(QString::fromStdString(fifo))},
      {"pipe whose reader leaves", fifo, false, true,
       QStringLiteral("ストリームへの書き込みエラー.")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    dialogs.Errors.clear();
    Click(row.tkv ? form->RadioButton13 : form->RadioButton14);
    int reader = -1;
    std::thread readSomeAndLeave;
    if (row.readerLeaves) {
      reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(reader, 0);
      readSomeAndLeave = std::thread([reader] {
        pollfd entry{reader, POLLIN, 0};
        while (::poll(&entry, 1, 10000) < 0 && errno == EINTR) {
          // switching the user signals every thread
        }
        char some[1000];
        (void)!::read(reader, some, sizeof some);
        ::close(reader);
      });
    }
    {
      tkv::testing::ActingAsSaver saver;
      Save(row.path);
    }
    if (readSomeAndLeave.joinable()) readSomeAndLeave.join();
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{row.error});
    EXPECT_EQ(ReadBytes(locked), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    struct stat info {};
    ASSERT_EQ(::stat(locked.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    EXPECT_EQ(FolderEntries(ro), std::vector<std::string>{"locked.bmp"});
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"fifo.bmp", "ro"}));
  }
}

}  // namespace
}  // namespace tkv::ui::testing
