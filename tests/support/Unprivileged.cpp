/*
 * Runs code without root's rights, either in a forked child that reports through a pipe or in this
 * process for an object's lifetime. Both take the account from Saver, and neither switches when
 * the tests do not run as root.
 */
#include "tests/support/Unprivileged.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace tkv::testing {

Account Saver() {
  if (::geteuid() != 0) return {::geteuid(), ::getegid()};
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) throw std::runtime_error("no account 'nobody' to run permission cases as");
  return {nobody->pw_uid, nobody->pw_gid};
}

bool CanSwitchUser() {
  return ::geteuid() == 0;
}

ChildOutcome RunInChild(const std::function<int()>& body, bool unprivileged, unsigned seconds) {
  const Account saver = Saver();
  int channel[2];
  if (::pipe(channel) != 0) throw std::runtime_error("pipe");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    ::close(channel[0]);
    ::alarm(seconds);
    // The user goes last: once root is given up, the groups could no longer be changed.
    if (unprivileged && CanSwitchUser() &&
        (::setgroups(0, nullptr) != 0 || ::setgid(saver.Gid) != 0 || ::setuid(saver.Uid) != 0))
      ::_exit(127);
    const int value = body();
    (void)!::write(channel[1], &value, sizeof value);
    ::_exit(0);
  }
  ::close(channel[1]);
  ChildOutcome outcome;
  int value = 0;
  // A child that ends before writing leaves end of file here, so Value stays -1.
  if (::read(channel[0], &value, sizeof value) == sizeof value) outcome.Value = value;
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) outcome.Signal = WTERMSIG(status);
  return outcome;
}

ActingAsSaver::ActingAsSaver() {
  if (!CanSwitchUser()) return;
  const Account saver = Saver();
  // Only the effective ids change; the real and saved ones stay, which lets the destructor return
  // to root.
  if (::setresgid(-1, saver.Gid, -1) != 0 || ::setresuid(-1, saver.Uid, -1) != 0)
    throw std::runtime_error("cannot act as the unprivileged account");
  switched_ = true;
}

ActingAsSaver::~ActingAsSaver() {
  if (!switched_) return;
  (void)!::setresuid(-1, 0, -1);
  (void)!::setresgid(-1, 0, -1);
}

}  // namespace tkv::testing
