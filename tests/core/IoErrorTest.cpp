/*
 * Checks how numeric I/O error codes turn into messages, and how the system's errno values turn
 * into those codes. Fixed expectations pin the wording of the main codes, and a walk over
 * NamedIoErrors ties that table to what IoErrorMessage returns. The errno tests feed the result of
 * IoErrorCodeFromErrno into IoErrorMessage, so they judge the text a user would read. A final
 * sweep over errno numbers makes sure that errors without a mapping of their own stay distinct
 * from the named codes and from each other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "core/IoError.h"

namespace tkv {
namespace {

TEST(IoErrorMessage, NamesTheRunTimesCodes) {
  EXPECT_EQ(IoErrorMessage(2), "File not found");
  EXPECT_EQ(IoErrorMessage(3), "Invalid filename");
  EXPECT_EQ(IoErrorMessage(4), "Too many open files");
  EXPECT_EQ(IoErrorMessage(5), "File access denied");
  EXPECT_EQ(IoErrorMessage(100), "Read beyond end of file");
  EXPECT_EQ(IoErrorMessage(101), "Disk full");
  EXPECT_EQ(IoErrorMessage(106), "Invalid numeric input");
  EXPECT_EQ(IoErrorMessage(1117), "I/O error 1117");
}

// The table of named codes is the one the messages come from: in increasing
// order, each code once, each message its code's, and nothing else named.
TEST(NamedIoErrors, AreTheCodesWithMessagesOfTheirOwn) {
  // Starting at 0 makes the first code positive too; the strict comparison below rejects a
  // repeated code as well as a misplaced one.
  int previous = 0;
  for (const NamedIoError& named : NamedIoErrors) {
    EXPECT_GT(named.Code, previous);
    previous = named.Code;
    EXPECT_EQ(IoErrorMessage(named.Code), named.Message);
    EXPECT_FALSE(named.Message.empty());
  }
  // Stops below SystemErrorBase because messages from there on also carry the system's description
  // in brackets, as in "I/O error 10029 (Illegal seek)".
  for (int code = 0; code < SystemErrorBase; ++code) {
    const bool listed =
        std::any_of(NamedIoErrors.begin(), NamedIoErrors.end(),
                    [code](const NamedIoError& named) { return named.Code == code; });
    if (!listed) {
      EXPECT_EQ(IoErrorMessage(code), "I/O error " + std::to_string(code));
    }
  }
}

// The path matters for ENOENT: a file missing from a folder that exists reads as "File not found",
// but a missing folder as "Invalid filename".
struct ErrnoCase {
  int error;
  const char* path;
  const char* message;
};

class MappedErrors : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(MappedErrors, ReadAsTheirRunTimeError) {
  EXPECT_EQ(IoErrorMessage(IoErrorCodeFromErrno(GetParam().error, GetParam().path)),
            GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Errno, MappedErrors,
    ::testing::Values(
        ErrnoCase{ENOENT, "/tmp/none.tkv", "File not found"},
        ErrnoCase{ENOENT, "/no/such/folder/a.tkv", "Invalid filename"},
        ErrnoCase{ENOTDIR, "a", "Invalid filename"},
        ErrnoCase{ENAMETOOLONG, "a", "Invalid filename"}, ErrnoCase{ELOOP, "a", "Invalid filename"},
        ErrnoCase{EMFILE, "a", "Too many open files"},
        ErrnoCase{ENFILE, "a", "Too many open files"}, ErrnoCase{EACCES, "a", "File access denied"},
        ErrnoCase{EPERM, "a", "File access denied"}, ErrnoCase{EISDIR, "a", "File access denied"},
        ErrnoCase{EROFS, "a", "File access denied"}, ErrnoCase{ETXTBSY, "a", "File access denied"},
        ErrnoCase{ENOSPC, "a", "Disk full"}, ErrnoCase{EDQUOT, "a", "Disk full"},
        ErrnoCase{EFBIG, "a", "Disk full"}, ErrnoCase{EIO, "a", "I/O error 1117"},
        // errno values that equal a named code: 100, 101, 5...
        ErrnoCase{ENETDOWN, "a", "I/O error 10100 (Network is down)"},
        ErrnoCase{ENETUNREACH, "a", "I/O error 10101 (Network is unreachable)"},
        ErrnoCase{ESPIPE, "a", "I/O error 10029 (Illegal seek)"},
        ErrnoCase{ENXIO, "a", "I/O error 10006 (No such device or address)"},
        ErrnoCase{EPIPE, "a", "No process reads the pipe"}),
    [](const auto& info) {
      // ENOENT is listed twice and test names must be unique, so the row whose path starts with
      // "/n" gets a suffix. Another ENOENT row would need its own distinction here.
      const bool missingFolder = info.param.error == ENOENT && info.param.path[1] == 'n';
      return std::string(::strerrorname_np(info.param.error)) +
             (missingFolder ? "InMissingFolder" : "");
    });

// No system error reads as a named run-time error unless it is that error,
// and no two unnamed ones share a code.
TEST(IoErrorCodeFromErrno, UnnamedErrorsNeverCollide) {
  const std::set<int> named = {2, 3, 4, 5, 100, 101, 106, 1117};
  const std::set<int> mappedOnPurpose = {ENOENT, ENOTDIR, ENAMETOOLONG, ELOOP, EMFILE,  ENFILE,
                                         EACCES, EPERM,   EISDIR,       EROFS, ETXTBSY, ENOSPC,
                                         EDQUOT, EFBIG,   EIO,          EPIPE};
  std::set<int> seen;
  // Unmapped numbers are shifted clear of the named codes: ENETDOWN is 100 on Linux and becomes
  // 10100, where a bare 100 would read as "Read beyond end of file".
  for (int error = 1; error < 4096; ++error) {
    // Mapped errors may share a code, as EMFILE and ENFILE share a message, so they would fail the
    // uniqueness check.
    if (mappedOnPurpose.count(error)) continue;
    const int code = IoErrorCodeFromErrno(error, "a");
    EXPECT_FALSE(named.count(code)) << "errno " << error << " reads as " << IoErrorMessage(code);
    EXPECT_TRUE(seen.insert(code).second) << "errno " << error;
    // The number, and what the system calls the error.
    EXPECT_EQ(IoErrorMessage(code),
              "I/O error " + std::to_string(code) + " (" + std::strerror(error) + ")");
  }
}

}  // namespace
}  // namespace tkv
