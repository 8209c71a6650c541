#pragma once

#include <string>
#include <utility>

#include "core/IoError.h"

namespace tkv {

// Where a save failed: before any byte of the file was written (the file or
// its folder could not be found, opened or created), or while writing it.
enum class WriteStage { Create, Write };

// A failed save of FileName(): an IoError that also tells the stage.
class FileWriteError : public IoError {
 public:
  FileWriteError(int code, std::string fileName, WriteStage stage)
      : IoError(code, std::move(fileName)), stage_(stage) {}
  WriteStage Stage() const { return stage_; }

 private:
  WriteStage stage_;
};

// Throws the FileWriteError for the system error `error` (an errno value) met
// at `stage` of saving `path`.
[[noreturn]] inline void ThrowWriteError(WriteStage stage, int error, const std::string& path) {
  throw FileWriteError(IoErrorCodeFromErrno(error, path), path, stage);
}

}  // namespace tkv
