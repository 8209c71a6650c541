#include "tests/support/ProgramRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace tkv::testing {

namespace {

// The program file that execv needs: a name without '/' is looked up on PATH
// here, before the fork, as the child may do little more than exec.
std::string ProgramPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string candidate =
        (end == start ? std::string(".") : folders.substr(start, end - start)) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  throw std::runtime_error("not found on PATH: " + name);
}

// The arguments as execv takes them; the strings must outlive the call.
std::vector<char*> ArgumentPointers(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// In the child, after the streams are set: the program starts with every
// signal at its default and none blocked, whatever the test program set.
[[noreturn]] void Exec(const std::string& program, const std::vector<char*>& args) {
  ::signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execv(program.c_str(), args.data());
  ::_exit(127);
}

int ExitCode(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Reads both pipes to their ends (or, for standard output, to the first line
// when its reader is to leave there), whichever the program writes first.
void ReadBoth(int outFd, int errFd, bool leaveAfterFirstLine, ProgramRun& run) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* texts[2] = {&run.out, &run.err};
  char buffer[65536];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got > 0) texts[i]->append(buffer, static_cast<std::size_t>(got));
      const std::size_t lineEnd =
          i == 0 && leaveAfterFirstLine ? run.out.find('\n') : std::string::npos;
      if (lineEnd != std::string::npos) run.out.resize(lineEnd + 1);
      if (got <= 0 || lineEnd != std::string::npos) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
  }
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& argv, const RunOptions& options) {
  const std::string program = ProgramPath(argv.at(0));
  const std::vector<char*> args = ArgumentPointers(argv);
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  const int outFile =
      options.stdoutFile.empty()
          ? -1
          : ::open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (!options.stdoutFile.empty() && outFile < 0)
    throw std::runtime_error("cannot open " + options.stdoutFile);

  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (!options.workingFolder.empty() && ::chdir(options.workingFolder.c_str()) != 0) ::_exit(127);
    const int input = ::open("/dev/null", O_RDONLY);
    ::dup2(input, STDIN_FILENO);
    if (options.stdoutClosed)
      ::close(STDOUT_FILENO);
    else
      ::dup2(outFile >= 0 ? outFile : outPipe[1], STDOUT_FILENO);
    ::dup2(errPipe[1], STDERR_FILENO);
    Exec(program, args);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (outFile >= 0) ::close(outFile);
  ProgramRun run{0, {}, {}};
  ReadBoth(outPipe[0], errPipe[0], options.readerLeavesAfterFirstLine, run);
  run.exitCode = ExitCode(child);
  return run;
}

ProgramRun RunOnTerminal(const std::vector<std::string>& argv) {
  const std::string program = ProgramPath(argv.at(0));
  const std::vector<char*> pointers = ArgumentPointers(argv);
  int master = -1, terminal = -1;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  if (::openpty(&master, &terminal, nullptr, nullptr, &size) != 0)
    throw std::runtime_error("openpty failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::close(master);
    ::setsid();
    ::ioctl(terminal, TIOCSCTTY, 0);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(terminal, fd);
    if (terminal > STDERR_FILENO) ::close(terminal);
    Exec(program, pointers);
  }
  ::close(terminal);
  ProgramRun run{0, {}, {}};
  char buffer[4096];
  // Once the program and every copy of the terminal are gone, reading gives
  // EIO: the end of what the terminal showed.
  for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    run.out.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(master);
  run.exitCode = ExitCode(child);
  return run;
}

std::vector<std::string> AsUnprivileged(std::vector<std::string> argv) {
  if (::geteuid() != 0) return argv;
  argv.insert(argv.begin(),
              {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"});
  return argv;
}

}  // namespace tkv::testing
