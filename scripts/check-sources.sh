#!/bin/sh
# Checks of the sources that need no build; scripts/test.sh runs them first so
# that they fail fast.
# - Every C++ file is formatted as the committed .clang-format says.
# - No test uses Qt Test's assertion macros (QVERIFY, QCOMPARE, QTRY_*, ...):
#   inside a GoogleTest body they report nothing, and on a mismatch they
#   return from the test, which then passes without checking the rest.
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
echo "Sources: formatted, and no Qt Test assertion macros in the tests."
