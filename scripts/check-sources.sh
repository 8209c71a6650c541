#!/bin/sh
# Checks of the sources that need no build; scripts/test.sh runs them first so
# that they fail fast.
# - Every C++ file is formatted as the committed .clang-format says.
# - No test uses Qt Test's assertion macros (QVERIFY, QCOMPARE, QTRY_*, ...):
#   inside a GoogleTest body they report nothing, and on a mismatch they
#   return from the test, which then passes without checking the rest.
# - No test sleeps or bounds a wait by the wall clock: a test waits on the
#   event itself. Waits on events are QTest::qWaitFor, QSignalSpy::wait,
#   qWaitForWindowExposed, a pipe's or a process's own wait (poll, read,
#   waitpid), threading.Event and tests/support/WaitingReader; CPU time
#   (process_time, thread_time) measures work, not waiting. A line that
#   measures a rule of wall time itself says so with "clock-ok: why".
set -eu
cd "$(dirname "$0")/.."

find arith bench cli core fuzz python tests ui -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run -Werror

pattern='\<Q(TRY_[A-Z_]+|VERIFY[A-Z0-9_]*|COMPARE|FAIL|SKIP|EXPECT_FAIL|TEST|FETCH)[[:space:]]*\('
if grep -rnE "$pattern" --include='*.cpp' --include='*.h' tests; then
  echo "Qt Test assertion macros in tests/ (above): use GoogleTest assertions," \
    "and QTest::qWaitFor to wait." >&2
  exit 1
fi
sleeps='sleep_for|sleep_until|usleep|nanosleep|[^_a-z]sleep\(|time\.sleep|qWait\(|qSleep|msleep'
clocks='steady_clock|system_clock|high_resolution_clock|time\.monotonic|time\.time\(|perf_counter|QElapsedTimer|QDeadlineTimer'
tests=$(find tests \( -name '*Test.cpp' -o -name 'test_*.py' -o -name conftest.py \) -print)
# shellcheck disable=SC2086
if grep -nE "$sleeps|$clocks" $tests | grep -v 'clock-ok:'; then
  echo "A test above sleeps or reads the wall clock: wait on the event itself" \
    "(QTest::qWaitFor, QSignalSpy::wait, a pipe, waitpid, threading.Event)," \
    "or mark a measured rule of wall time with 'clock-ok: why'." >&2
  exit 1
fi
echo "Sources: formatted; no Qt Test assertion macros, sleeps or wall-clock bounds in the tests."
