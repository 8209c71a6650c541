#pragma once

#include <array>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace tkv {

// The run-time's I/O error codes that the program reports by name. The table
// is the run-time's whole list of named messages: InvalidNumericInput (a bad
// number read from a text file) keeps its message although no operation here
// reads numbers from files, so nothing raises it.
enum IoErrorCode : int {
  FileNotFound = 2,
  InvalidFilename = 3,
  TooManyOpenFiles = 4,
  FileAccessDenied = 5,
  ReadBeyondEndOfFile = 100,
  DiskFull = 101,
  InvalidNumericInput = 106,
};

// A code with a name of its own and its message.
struct NamedIoError {
  int Code;
  std::string_view Message;
};

// System errors that have no run-time name are reported as SystemErrorBase +
// errno ("I/O error 10100" for ENETDOWN), far above every code of the
// run-time, so that none reads as a named error it is not: errno 100 itself
// would otherwise show "Read beyond end of file". EIO keeps the run-time's own
// code for a device I/O error, 1117.
inline constexpr int SystemErrorBase = 10000;
inline constexpr int DeviceIoError = 1117;

// A pipe (or FIFO) that no process reads: a reader that went away (EPIPE), or
// a FIFO opened for writing that no process has open for reading (ENXIO
// there).
inline constexpr int NoPipeReader = SystemErrorBase + EPIPE;

// Every code with a name of its own, in increasing order: the one table of
// codes and messages. IoErrorMessage reads it, and the Python module lists it.
inline constexpr std::array<NamedIoError, 8> NamedIoErrors = {{
    {FileNotFound, "File not found"},
    {InvalidFilename, "Invalid filename"},
    {TooManyOpenFiles, "Too many open files"},
    {FileAccessDenied, "File access denied"},
    {ReadBeyondEndOfFile, "Read beyond end of file"},
    {DiskFull, "Disk full"},
    {InvalidNumericInput, "Invalid numeric input"},
    {NoPipeReader, "No process reads the pipe"},
}};

// The message of an I/O error code: "File not found" for 2, ..., "I/O error
// N" for any other code, and for a system error without a name of its own
// also what the system calls it: "I/O error 10100 (Network is down)".
std::string IoErrorMessage(int code);

// A failed file operation on FileName(). what() is IoErrorMessage(Code()).
class IoError : public std::runtime_error {
 public:
  explicit IoError(int code, std::string fileName = {})
      : std::runtime_error(IoErrorMessage(code)), code_(code), fileName_(std::move(fileName)) {}
  int Code() const { return code_; }
  const std::string& FileName() const { return fileName_; }

 private:
  int code_;
  std::string fileName_;
};

// The I/O error code for an operating-system error (an errno value) met while
// working on `path`. This is the one place where system errors are mapped.
int IoErrorCodeFromErrno(int error, const std::string& path);

}  // namespace tkv
