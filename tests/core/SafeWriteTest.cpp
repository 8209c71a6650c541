// Saves through the one file writer: who may write what, what a save keeps of
// the file it replaces, file-size limits, pipes, and interrupts.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>

#include "core/SafeWrite.h"
#include "core/TemporaryFiles.h"
#include "core/TkvFile.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Unprivileged.h"

namespace tkv {
namespace {

namespace fs = std::filesystem;
using testing::Account;
using testing::CanSwitchUser;
using testing::ChildOutcome;
using testing::FolderEntries;
using testing::ReadBytes;
using testing::RunInChild;
using testing::Saver;
using testing::TempFolder;
using testing::WriteBytes;

// What every save here writes: a header of 0x5A and count i = i * 31.
struct Image {
  HeaderBlock header;
  std::unique_ptr<CountPlane> plane = std::make_unique<CountPlane>();
  std::vector<std::uint8_t> bytes;  // the file it makes, encoded here on its own
  Image() {
    header.fill(0x5A);
    bytes.assign(header.begin(), header.end());
    for (int i = 0; i < PlaneSize; ++i) {
      const auto count = static_cast<std::uint16_t>(i * 31);
      plane->MutableData()[i] = count;
      bytes.push_back(static_cast<std::uint8_t>(count >> 8));
      bytes.push_back(static_cast<std::uint8_t>(count));
    }
  }
};
const Image& TheImage() {
  static const Image image;
  return image;
}

// Longer than a TKV file, so that a save in place must also cut the rest.
const std::vector<std::uint8_t> OldBytes(700000, 0x11);

Account Me() {
  return {::geteuid(), ::getegid()};
}

// The files of one case, made before the save. Paths are relative to a folder
// that the saver may enter.
struct Scene {
  TempFolder base;
  Account saver = Saver();
  std::string path;                    // the name the save is given
  std::string file;                    // the file that must get the contents
  std::vector<std::string> symlinks;   // links that must stay links to it
  std::vector<std::string> hardLinks;  // other names of it

  std::string At(const std::string& name) const { return base.File(name); }
  void Folder(const std::string& name, Account owner, mode_t mode) {
    fs::create_directories(At(name));
    Own(name, owner, mode);
  }
  void File(const std::string& name, Account owner, mode_t mode) {
    WriteBytes(At(name), OldBytes);
    Own(name, owner, mode);
  }
  void Own(const std::string& name, Account owner, mode_t mode) {
    if (::chown(At(name).c_str(), owner.Uid, owner.Gid) != 0 ||
        ::chmod(At(name).c_str(), mode) != 0)
      throw std::runtime_error("cannot set up " + name);
  }
};

struct WriteCase {
  const char* name;
  bool needsTwoUsers;  // gives files to the saver and to someone else
  void (*setup)(Scene&);
  int code;  // 0: saved
};

class WriteCases : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteCases, SaveAsTheSaverKeepsWhatTheUserSees) {
  const WriteCase& c = GetParam();
  if (c.needsTwoUsers && !CanSwitchUser())
    GTEST_SKIP() << "giving files to two users needs root (CI runs as root)";
  Scene scene;
  ASSERT_EQ(::chmod(scene.base.Path().c_str(), 0755), 0);
  c.setup(scene);

  struct stat before {};
  const bool existed = ::stat(scene.At(scene.file).c_str(), &before) == 0;
  const bool regular = fs::is_regular_file(scene.At(scene.file));
  const std::vector<std::uint8_t> old =
      regular ? ReadBytes(scene.At(scene.file)) : std::vector<std::uint8_t>{};
  std::map<fs::path, std::vector<std::string>> entries;
  for (const auto& name : {scene.path, scene.file})
    entries[fs::path(scene.At(name)).parent_path()] = {};
  for (auto& [folder, names] : entries)
    if (fs::is_directory(folder)) names = FolderEntries(folder);

  const ChildOutcome outcome = RunInChild(
      [&] {
        ::umask(027);
        try {
          WriteTkvFile(scene.At(scene.path), TheImage().header, *TheImage().plane);
        } catch (const IoError& e) {
          return e.Code();
        }
        return 0;
      },
      /*unprivileged=*/true);
  ASSERT_EQ(outcome, (ChildOutcome{c.code, 0}));

  if (c.code == 0) {
    EXPECT_EQ(ReadBytes(scene.At(scene.file)), TheImage().bytes);
  } else if (regular) {
    EXPECT_EQ(ReadBytes(scene.At(scene.file)), old);
  } else if (existed) {
    EXPECT_TRUE(fs::is_directory(scene.At(scene.file)));
  } else {
    EXPECT_FALSE(fs::exists(scene.At(scene.file)));
  }
  struct stat after {};
  if (existed) {
    ASSERT_EQ(::stat(scene.At(scene.file).c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
  } else if (c.code == 0) {
    ASSERT_EQ(::stat(scene.At(scene.file).c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, scene.saver.Uid);
    EXPECT_EQ(after.st_mode & 07777, 0640u);  // the umask's permissions
  }
  for (const std::string& link : scene.symlinks) {
    EXPECT_TRUE(fs::is_symlink(scene.At(link))) << link;
    EXPECT_TRUE(fs::equivalent(scene.At(link), scene.At(scene.file))) << link;
  }
  for (const std::string& name : scene.hardLinks)
    EXPECT_EQ(ReadBytes(scene.At(name)), ReadBytes(scene.At(scene.file))) << name;
  // No temporary file stays behind; only a new file was added.
  for (auto& [folder, names] : entries) {
    if (!existed && c.code == 0 && folder == fs::path(scene.At(scene.file)).parent_path()) {
      names.push_back(fs::path(scene.file).filename());
      std::sort(names.begin(), names.end());
    }
    if (fs::is_directory(folder)) {
      EXPECT_EQ(FolderEntries(folder), names) << folder;
    }
  }
}

// A path of PATH_MAX - 1 characters, through folders of 200-character names.
void LongPath(Scene& s) {
  const std::size_t length = PATH_MAX - 1;
  std::string relative;
  const std::string file = "x.tkv";
  while (s.At(relative).size() + 201 + file.size() + 1 < length)
    relative += std::string(200, 'd') + "/";
  relative += std::string(length - s.At(relative).size() - file.size() - 1, 'e');
  s.Folder(relative, s.saver, 0755);
  s.path = s.file = relative + "/" + file;
  EXPECT_EQ(s.At(s.path).size(), length);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteCases,
    ::testing::Values(WriteCase{"NewFile", false,
                                [](Scene& s) {
                                  s.Folder("d", s.saver, 0755);
                                  s.path = s.file = "d/new.tkv";
                                },
                                0},
                      WriteCase{"OwnFile", false,
                                [](Scene& s) {
                                  s.Folder("d", s.saver, 0755);
                                  s.File("d/f.tkv", s.saver, 0640);
                                  s.path = s.file = "d/f.tkv";
                                },
                                0},
                      WriteCase{"ReadOnlyOwnFile", false,
                                [](Scene& s) {
                                  s.Folder("d", s.saver, 0755);
                                  s.File("d/f.tkv", s.saver, 0444);
                                  s.path = s.file = "d/f.tkv";
                                },
                                FileAccessDenied},
                      WriteCase{"OtherUsersFileInTheSaversFolder", true,
                                [](Scene& s) {
                                  s.Folder("d", s.saver, 0755);
                                  s.File("d/f.tkv", Me(), 0644);
                                  s.path = s.file = "d/f.tkv";
                                },
                                FileAccessDenied},
                      WriteCase{"OtherUsersWritableFileInStickyFolder", true,
                                [](Scene& s) {
                                  s.Folder("tmp", Me(), 01777);
                                  s.File("tmp/f.tkv", Me(), 0666);
                                  s.path = s.file = "tmp/f.tkv";
                                },
                                0},
                      WriteCase{"OwnFileInStickyFolder", false,
                                [](Scene& s) {
                                  s.Folder("tmp", Me(), 01777);
                                  s.File("tmp/f.tkv", s.saver, 0600);
                                  s.path = s.file = "tmp/f.tkv";
                                },
                                0},
                      WriteCase{"NewFileInFolderTheSaverMayNotWrite", true,
                                [](Scene& s) {
                                  s.Folder("d", Me(), 0755);
                                  s.path = s.file = "d/new.tkv";
                                },
                                FileAccessDenied},
                      WriteCase{"WritableFileInReadOnlyFolder", false,
                                [](Scene& s) {
                                  s.Folder("d", s.saver, 0755);
                                  s.File("d/f.tkv", s.saver, 0644);
                                  s.Own("d", s.saver, 0555);
                                  s.path = s.file = "d/f.tkv";
                                },
                                0},
                      WriteCase{"GroupTheSaverIsNotIn", true,
                                [](Scene& s) {
                                  s.Folder("d", s.saver, 0755);
                                  s.File("d/f.tkv", {s.saver.Uid, Me().Gid}, 0664);
                                  s.path = s.file = "d/f.tkv";
                                },
                                0},
                      WriteCase{"HardLinks", false,
                                [](Scene& s) {
                                  s.Folder("d", s.saver, 0755);
                                  s.File("d/f.tkv", s.saver, 0644);
                                  fs::create_hard_link(s.At("d/f.tkv"), s.At("d/g.tkv"));
                                  s.path = s.file = "d/f.tkv";
                                  s.hardLinks = {"d/g.tkv"};
                                },
                                0},
                      WriteCase{"ChainOfSymlinks", false,
                                [](Scene& s) {
                                  s.Folder("d", s.saver, 0755);
                                  s.Folder("e", s.saver, 0755);
                                  s.File("e/real.tkv", s.saver, 0640);
                                  fs::create_symlink(s.At("d/b.tkv"), s.At("d/a.tkv"));  // absolute
                                  fs::create_symlink("../e/real.tkv", s.At("d/b.tkv"));  // relative
                                  s.path = "d/a.tkv";
                                  s.file = "e/real.tkv";
                                  s.symlinks = {"d/a.tkv", "d/b.tkv"};
                                },
                                0},
                      WriteCase{"SymlinkToNothingYet", false,
                                [](Scene& s) {
                                  s.Folder("d", s.saver, 0755);
                                  fs::create_symlink("new.tkv", s.At("d/link.tkv"));
                                  s.path = "d/link.tkv";
                                  s.file = "d/new.tkv";
                                  s.symlinks = {"d/link.tkv"};
                                },
                                0},
                      WriteCase{"SymlinkToOtherUsersFile", true,
                                [](Scene& s) {
                                  s.Folder("d", s.saver, 0755);
                                  s.File("d/real.tkv", Me(), 0644);
                                  fs::create_symlink("real.tkv", s.At("d/link.tkv"));
                                  s.path = "d/link.tkv";
                                  s.file = "d/real.tkv";
                                  s.symlinks = {"d/link.tkv"};
                                },
                                FileAccessDenied},
                      WriteCase{"Folder", false,
                                [](Scene& s) {
                                  s.Folder("d/sub.tkv", s.saver, 0755);
                                  s.path = s.file = "d/sub.tkv";
                                },
                                FileAccessDenied},
                      WriteCase{"MissingFolder", false,
                                [](Scene& s) {
                                  s.Folder("d", s.saver, 0755);
                                  s.path = s.file = "d/none/f.tkv";
                                },
                                InvalidFilename},
                      WriteCase{"PathJustUnderPathMax", false, LongPath, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The standard output of a shell command; fails the test when it fails.
std::string Shell(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return output;
}

// Who may do what with a file, as getfacl and getfattr show it: every ACL
// entry and every extended attribute with its value.
std::string RightsOf(const std::string& path) {
  const std::string quoted = "'" + path + "'";
  return Shell("getfacl --absolute-names --omit-header --numeric " + quoted) +
         Shell("attributes=$(getfattr --absolute-names --dump --match=- --encoding=hex " + quoted +
               ") && printf '%s\\n' \"$attributes\" | sed '/^# file:/d'");
}

// A save as the file's owner keeps its ACL and extended attributes and never
// grants anyone more: by a new file renamed over the old one when the saver
// can give it all of them, in place when not.
struct RightsCase {
  const char* name;
  bool needsRoot;     // sets up what only a privileged user may set
  const char* setup;  // shell commands in the file's folder, on the file f.tkv
  bool renamed;       // else written in place
};

void PrintTo(const RightsCase& c, std::ostream* os) {
  *os << c.name;
}

class KeptRights : public ::testing::TestWithParam<RightsCase> {};

TEST_P(KeptRights, SaveKeepsWhoMayUseTheFile) {
  const RightsCase& c = GetParam();
  if (c.needsRoot && !CanSwitchUser()) GTEST_SKIP() << "needs root to set up (CI runs as root)";
  Scene scene;
  ASSERT_EQ(::chmod(scene.base.Path().c_str(), 0755), 0);
  scene.Folder("d", scene.saver, 0755);
  scene.File("d/f.tkv", scene.saver, 0640);
  const std::string file = scene.At("d/f.tkv");
  Shell("cd '" + scene.At("d") + "' && " + c.setup);
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  const std::string rights = RightsOf(file);

  const ChildOutcome outcome = RunInChild(
      [&] {
        try {
          WriteTkvFile(file, TheImage().header, *TheImage().plane);
        } catch (const IoError& e) {
          return e.Code();
        }
        return 0;
      },
      /*unprivileged=*/true);
  ASSERT_EQ(outcome, (ChildOutcome{0, 0}));

  EXPECT_EQ(ReadBytes(file), TheImage().bytes);
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino != before.st_ino, c.renamed);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(RightsOf(file), rights);
  EXPECT_EQ(FolderEntries(scene.At("d")), std::vector<std::string>{"f.tkv"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptRights,
    ::testing::Values(
        RightsCase{"NoAcl", false, "true", true},
        // The group's own entry is narrower than the mask, which the mode's
        // group bits show: the group must not gain write permission.
        RightsCase{"NamedUserWithNarrowGroup", false, "setfacl -m u:1:rw-,g::r--,m::rw- f.tkv",
                   true},
        RightsCase{"UserAttributes", false,
                   "setfattr -n user.origin -v camera-3 f.tkv && setfattr -n user.empty f.tkv",
                   true},
        RightsCase{"AclAndAttributes", false,
                   "setfacl -m u:1:r--,g:2:rw- f.tkv && setfattr -n user.origin -v x f.tkv", true},
        // The new file must not take the folder's default ACL, which the old
        // file does not have.
        RightsCase{"FolderDefaultAclNotTaken", false, "setfacl -d -m u:1:rwx,g::rwx,o::rw- .",
                   true},
        // An attribute the saver cannot set on a new file: written in place.
        RightsCase{"AttributeOnlyRootMaySet", true, "setfattr -n security.tkvtest -v kept f.tkv",
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// A pipe or a file reached through /dev/stdout or /dev/fd/N is written as it
// is: no temporary file beside a name that the link merely shows.
TEST(WriteFileContents, WritesWhatStandardOutputIs) {
  const std::vector<std::uint8_t> bytes(1000, 0x3C);  // fits in a pipe's buffer
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    for (const bool toPipe : {true, false}) {
      SCOPED_TRACE(std::string(name) + (toPipe ? " to a pipe" : " to a file"));
      TempFolder folder;
      int fds[2];
      ASSERT_EQ(::pipe(fds), 0);
      const std::string file = folder.File("out.bin");
      WriteBytes(file, OldBytes);
      const ChildOutcome outcome = RunInChild([&] {
        const int target = toPipe ? fds[1] : ::open(file.c_str(), O_WRONLY | O_TRUNC);
        if (::dup2(target, STDOUT_FILENO) < 0) return -1;
        try {
          WriteFileContents(name, bytes);
        } catch (const IoError& e) {
          return e.Code();
        }
        return 0;
      });
      ::close(fds[1]);
      EXPECT_EQ(outcome, (ChildOutcome{0, 0}));
      std::vector<std::uint8_t> got(2 * bytes.size());
      got.resize(
          static_cast<std::size_t>(std::max<ssize_t>(0, ::read(fds[0], got.data(), got.size()))));
      ::close(fds[0]);
      EXPECT_EQ(toPipe ? got : ReadBytes(file), bytes);
      EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"out.bin"});
    }
  }
}

// A file-size limit below the file's size: the save reports "Disk full"
// instead of being ended by SIGXFSZ, and leaves the old file whole and no
// temporary file, whether it replaces the file or writes it in place.
TEST(WriteFileContents, FileSizeLimitIsDiskFullAndDamagesNothing) {
  const struct {
    const char* what;
    bool exists;
    bool hardLinked;  // written in place
  } cases[] = {{"replaced", true, false}, {"in place", true, true}, {"new", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string name = folder.File("keep.tkv");
    if (c.exists) WriteBytes(name, OldBytes);
    if (c.hardLinked) fs::create_hard_link(name, folder.File("link.tkv"));
    const std::vector<std::string> entries = FolderEntries(folder.Path());

    const ChildOutcome outcome = RunInChild([&] {
      const rlimit limit{100000, 100000};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      try {
        WriteTkvFile(name, TheImage().header, *TheImage().plane);
      } catch (const IoError& e) {
        return e.Code();
      }
      return 0;
    });
    EXPECT_EQ(outcome, (ChildOutcome{DiskFull, 0}));
    if (c.exists) {
      EXPECT_EQ(ReadBytes(name), OldBytes);
    }
    EXPECT_EQ(FolderEntries(folder.Path()), entries);
  }
}

// The stage tells "could not create" from "could not write"; the message
// names the path as given.
TEST(WriteFileContents, ReportsTheStageThatFailed) {
  TempFolder folder;
  fs::create_directory(folder.Path() / "sub");
  ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/full", folder.File("full"));
  const struct {
    std::string path;
    WriteStage stage;
    int code;
  } cases[] = {
      {folder.File("none/a.bin"), WriteStage::Create, InvalidFilename},
      {folder.File("sub"), WriteStage::Create, FileAccessDenied},
      {folder.File("sub/"), WriteStage::Create, FileAccessDenied},
      {folder.File("fifo"), WriteStage::Create, NoPipeReader},  // nobody reads it
      {folder.File("full"), WriteStage::Write, DiskFull},
  };
  const std::vector<std::uint8_t> bytes(1000, 7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      WriteFileContents(c.path, bytes);
      ADD_FAILURE() << "no error";
    } catch (const FileWriteError& e) {
      EXPECT_EQ(e.Stage(), c.stage);
      EXPECT_EQ(e.Code(), c.code);
      EXPECT_EQ(e.FileName(), c.path);
    }
  }
}

// A pipe whose reader goes away midway fails the save with an error; the
// program is not ended by SIGPIPE.
TEST(WriteFileContents, ReaderThatGoesAwayIsAWriteError) {
  TempFolder folder;
  const std::string fifo = folder.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::thread readSomeAndLeave([&] {
    pollfd entry{reader, POLLIN, 0};
    while (::poll(&entry, 1, 10000) < 0 && errno == EINTR) {
    }
    char some[1000];
    (void)!::read(reader, some, sizeof some);
    ::close(reader);
  });
  const ChildOutcome outcome = RunInChild([&] {
    ::close(reader);  // the copy of the parent's: the thread's must be the only reader
    try {
      WriteTkvFile(fifo, TheImage().header, *TheImage().plane);
    } catch (const FileWriteError& e) {
      return e.Stage() == WriteStage::Write ? e.Code() : -e.Code();
    }
    return 0;
  });
  readSomeAndLeave.join();
  EXPECT_EQ(outcome, (ChildOutcome{NoPipeReader, 0}));
}

// A signal while saves run in one or several threads removes their temporary
// files, then ends the program as the signal does. The saves run back to back,
// so most signals land inside one.
struct InterruptCase {
  const char* name;
  int signal;
  int threads;
};

class Interrupts : public ::testing::TestWithParam<InterruptCase> {};

bool ASaveIsInProgress(const TempFolder& folder) {
  const std::vector<std::string> names = FolderEntries(folder.Path());
  return std::any_of(names.begin(), names.end(),
                     [](const std::string& name) { return name.rfind(".tkv-", 0) == 0; });
}

// Waits until a save of `child` in `folder` is in progress (`during`), or
// until one has just ended (a temporary file was there and is gone), or the
// child ended, yielding meanwhile.
void WaitForTheMomentOfASave(const TempFolder& folder, pid_t child, bool during) {
  const auto running = [child] {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
  };
  while (!ASaveIsInProgress(folder) && running()) sched_yield();
  while (!during && ASaveIsInProgress(folder) && running()) sched_yield();
}

TEST_P(Interrupts, LeaveNoTemporaryFile) {
  const InterruptCase& c = GetParam();
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    TempFolder folder;
    std::vector<std::string> names;
    for (int t = 0; t < c.threads; ++t) names.push_back("out" + std::to_string(t) + ".tkv");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit noCore{0, 0};  // SIGQUIT would leave a core file
      ::setrlimit(RLIMIT_CORE, &noCore);
      RemoveTemporaryFilesOnInterrupt();
      auto saveForever = [&](const std::string& name) {
        for (bool first = true;; first = false) {
          WriteTkvFile(folder.File(name), TheImage().header, *TheImage().plane);
          if (first) (void)!::write(ready[1], "", 1);
        }
      };
      for (int t = 1; t < c.threads; ++t) std::thread(saveForever, names[t]).detach();
      saveForever(names[0]);
    }
    ::close(ready[1]);
    char byte;
    for (int t = 0; t < c.threads; ++t) ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    // The signal comes in the middle of a save (its temporary file is there)
    // in even rounds, and between two saves in odd ones: waits on what the
    // folder shows, not on the clock.
    WaitForTheMomentOfASave(folder, child, round % 2 == 0);
    ::kill(child, c.signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_EQ(FolderEntries(folder.Path()), names);
    for (const std::string& name : names) EXPECT_EQ(ReadBytes(folder.File(name)), TheImage().bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupts,
                         ::testing::Values(InterruptCase{"Interrupt", SIGINT, 1},
                                           InterruptCase{"Terminate", SIGTERM, 1},
                                           InterruptCase{"HangUp", SIGHUP, 1},
                                           InterruptCase{"Quit", SIGQUIT, 1},
                                           InterruptCase{"InterruptFourThreads", SIGINT, 4},
                                           InterruptCase{"TerminateFourThreads", SIGTERM, 4},
                                           InterruptCase{"HangUpFourThreads", SIGHUP, 4},
                                           InterruptCase{"QuitFourThreads", SIGQUIT, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

void NoteSignal(int) {}

// A signal that is ignored (nohup, a background job) or that the program
// handles itself (Python's SIGINT) keeps that action.
TEST(RemoveTemporaryFilesOnInterrupt, LeavesSignalsThatAreNotAtTheirDefault) {
  const struct {
    const char* what;
    void (*action)(int);
  } cases[] = {{"ignored", SIG_IGN}, {"handled", NoteSignal}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ChildOutcome outcome = RunInChild([&] {
      for (int signal : CleanupSignals) ::signal(signal, c.action);
      RemoveTemporaryFilesOnInterrupt();
      for (int signal : CleanupSignals) {
        struct sigaction now {};
        ::sigaction(signal, nullptr, &now);
        if (now.sa_handler != c.action) return signal;
        ::raise(signal);
      }
      return 0;
    });
    EXPECT_EQ(outcome, (ChildOutcome{0, 0}));
  }
}

// A forked child never removes a temporary file of its parent's, which the
// parent is still writing: the child's signals and exit are its own.
TEST(RemoveTemporaryFilesOnInterrupt, ForkedChildLeavesItsParentsFiles) {
  TempFolder folder;
  WriteBytes(folder.File(".tkv-parent"), {1});
  const ChildOutcome outcome = RunInChild([&] {
    RemoveTemporaryFilesOnInterrupt();
    const int fd = ::open(folder.Path().c_str(), O_PATH | O_DIRECTORY);
    const TemporaryFileRegistration writing(fd, ".tkv-parent");
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      RemoveTemporaryFiles();
      ::raise(SIGTERM);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(grandchild, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  });
  EXPECT_EQ(outcome, (ChildOutcome{SIGTERM, 0}));
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{".tkv-parent"});
}

// Threads register and drop files at once; removal takes exactly the files
// registered at that moment.
TEST(TemporaryFileRegistration, RemovesOnlyWhatIsRegistered) {
  TempFolder folder;
  const int fd = ::open(folder.Path().c_str(), O_PATH | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  constexpr int threads = 8;
  for (int i = 0; i < 2 * threads; ++i) WriteBytes(folder.File("t" + std::to_string(i)), {1});
  std::vector<std::thread> workers;
  std::vector<std::unique_ptr<TemporaryFileRegistration>> kept(threads);
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < 1000; ++i) TemporaryFileRegistration passing(fd, "never-there");
      TemporaryFileRegistration dropped(fd, ("t" + std::to_string(threads + t)).c_str());
      kept[t] = std::make_unique<TemporaryFileRegistration>(fd, ("t" + std::to_string(t)).c_str());
    });
  }
  for (std::thread& worker : workers) worker.join();
  RemoveTemporaryFiles();
  std::vector<std::string> left;
  for (int t = threads; t < 2 * threads; ++t) left.push_back("t" + std::to_string(t));
  std::sort(left.begin(), left.end());
  EXPECT_EQ(FolderEntries(folder.Path()), left);
  kept.clear();
  ::close(fd);
}

}  // namespace
}  // namespace tkv
