#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>

namespace tkv {

// Long pixel work (a polygon of a million vertices, a file of 100,000
// regions, a profile of millions of samples) notes how much it has done with
// NoteWork. A front end that must be able to stop it (Python on Ctrl-C, the
// window when its inputs change) installs a check on the thread with
// WorkCheckScope. About every WorkUnitsPerCheck units, a millisecond or so of
// work, NoteWork calls the check; a check that wants the work stopped throws
// (WorkInterrupted, or an exception of its own), and the work unwinds leaving
// every object it was given as it was. Without a check NoteWork costs an
// addition and a comparison.
//
// A unit is about one pixel, edge crossing or sample worked out.
inline constexpr std::int64_t WorkUnitsPerCheck = std::int64_t{1} << 20;

// What a check throws when the work is to stop and it has nothing better.
class WorkInterrupted : public std::runtime_error {
 public:
  WorkInterrupted() : std::runtime_error("the work was interrupted") {}
};

namespace detail {
inline thread_local const std::function<void()>* workCheck = nullptr;
inline thread_local std::int64_t workSinceCheck = 0;
}  // namespace detail

inline void NoteWork(std::int64_t units) {
  detail::workSinceCheck += units;
  if (detail::workSinceCheck < WorkUnitsPerCheck) return;
  detail::workSinceCheck = 0;
  if (detail::workCheck) (*detail::workCheck)();
}

// Installs `check` for the work this thread does while the scope lives; the
// check given before it comes back at the end.
class WorkCheckScope {
 public:
  explicit WorkCheckScope(const std::function<void()>& check)
      : previous_(std::exchange(detail::workCheck, &check)) {}
  ~WorkCheckScope() { detail::workCheck = previous_; }
  WorkCheckScope(const WorkCheckScope&) = delete;
  WorkCheckScope& operator=(const WorkCheckScope&) = delete;

 private:
  const std::function<void()>* previous_;
};

}  // namespace tkv
