#pragma once

#include <sys/types.h>

#include <functional>

namespace tkv::testing {

// Permission cases must really be denied, and root (which CI runs as) ignores
// permission bits. Root runs them as this unprivileged account; any other
// user runs them as itself.
struct Account {
  uid_t Uid;
  gid_t Gid;
};
Account Saver();
// Whether Saver() is another account than the one running the tests, so a
// test can give files to one and the other.
bool CanSwitchUser();

// What a body run in a child process gave.
struct ChildOutcome {
  int Value = -1;  // what the body returned
  int Signal = 0;  // the signal that ended the child, or 0 when it returned
  bool operator==(const ChildOutcome&) const = default;
};

// Runs `body` in a forked child, as Saver() when `unprivileged`, and reports
// how it ended. A body that hangs is ended by SIGALRM after `seconds`.
ChildOutcome RunInChild(const std::function<int()>& body, bool unprivileged = false,
                        unsigned seconds = 20);

// Within the process: Saver() is the effective user while this lives (for the
// window tests, which cannot fork a window). Every thread switches with it.
class ActingAsSaver {
 public:
  ActingAsSaver();
  ~ActingAsSaver();
  ActingAsSaver(const ActingAsSaver&) = delete;
  ActingAsSaver& operator=(const ActingAsSaver&) = delete;

 private:
  bool switched_ = false;
};

}  // namespace tkv::testing
