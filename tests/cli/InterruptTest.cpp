// A batch ended by a signal while its workers save leaves no temporary file
// (".tkv-" and 12 hex digits) beside its outputs, and ends as the signal does.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <random>
#include <thread>

#include "core/TkvFile.h"
#include "tests/support/RandomImages.h"
#include "tests/support/TestFiles.h"

namespace tkv {
namespace {

using testing::FolderEntries;
using testing::TempFolder;

struct SignalCase {
  const char* name;
  int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << c.name;
}

// Starts tkvtool with `args`, its output thrown away, with every signal at its
// default action (a test runner may have ignored some).
pid_t StartTool(const std::vector<std::string>& args) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(signal, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const rlimit noCore{0, 0};  // SIGQUIT would leave a core file
  ::setrlimit(RLIMIT_CORE, &noCore);
  ::freopen("/dev/null", "w", stdout);
  ::freopen("/dev/null", "w", stderr);
  std::vector<char*> argv{const_cast<char*>(TKVTOOL_PATH)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(TKVTOOL_PATH, argv.data());
  ::_exit(127);
}

class BatchInterrupted : public ::testing::TestWithParam<SignalCase> {};

TEST_P(BatchInterrupted, LeavesNoTemporaryFile) {
  constexpr int Pairs = 2000;
  TempFolder folder;
  std::mt19937_64 random(41);
  WriteTkvFile(folder.File("one.tkv"), HeaderBlock{}, testing::ScatteredPhotons(3000, random));
  WriteTkvFile(folder.File("two.tkv"), HeaderBlock{}, testing::ScatteredPhotons(3000, random));
  std::string list;
  for (int i = 0; i < Pairs; ++i)
    list += folder.File("one.tkv") + " " + folder.File("two.tkv") + " " +
            folder.File("out/" + std::to_string(i) + ".tkv") + "\n";
  testing::WriteBytes(folder.File("list"), {list.begin(), list.end()});
  const std::filesystem::path out = folder.Path() / "out";

  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    const pid_t tool = StartTool({"sum", "--pairs", folder.File("list"), "--jobs", "4"});
    ASSERT_GT(tool, 0);
    // Once the first outputs are there, every worker is saving back to back;
    // the signal comes when a save is in progress (its temporary file is
    // there). Waits on what the folder shows, not on the clock.
    const auto saving = [&] {
      const std::vector<std::string> names = FolderEntries(out);
      return names.size() >= 4 && std::any_of(names.begin(), names.end(), [](const auto& name) {
               return name.rfind(".tkv-", 0) == 0;
             });
    };
    int status = 0;
    while (!saving() && ::waitpid(tool, &status, WNOHANG) == 0) sched_yield();
    ::kill(tool, GetParam().signal);
    ASSERT_EQ(::waitpid(tool, &status, 0), tool);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the batch ended before the signal: use more pairs";
    EXPECT_EQ(WTERMSIG(status), GetParam().signal);
    for (const std::string& name : FolderEntries(out))
      EXPECT_NE(name.substr(0, 5), ".tkv-") << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, BatchInterrupted,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT},
                                           SignalCase{"HangUp", SIGHUP},
                                           SignalCase{"Terminate", SIGTERM},
                                           SignalCase{"Quit", SIGQUIT}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tkv
