/*
 * Words the errors of work on a series and decides which of them may be skipped. The constructor
 * makes the message once, from the code and its detail; the frame number stays apart from it, and
 * SeriesErrorText puts it in front when there is one. Code that does not know the frame's place
 * can leave it 0, and AtFrame then makes a numbered copy.
 */
#include "core/SeriesError.h"

#include "core/IoError.h"
#include "core/TkvCodec.h"

namespace tkv {

std::string SeriesErrorMessage(SeriesErrorCode code, std::string_view detail) {
  const std::string d(detail);
  switch (code) {
    case SeriesErrorCode::EmptyFolder:
      return "holds no frame (no .tkv file)";
    case SeriesErrorCode::EmptyList:
      return "names no frame";
    case SeriesErrorCode::Unreadable:
      // The detail has to begin with a decimal number, as std::stoi throws otherwise; an empty one
      // stands for code 0.
      return IoErrorMessage(d.empty() ? 0 : std::stoi(d));
    case SeriesErrorCode::FrameIsFolder:
      return "is a folder, not a frame";
    case SeriesErrorCode::FrameNotAFile:
      return "is not a regular file (a pipe or a device cannot be read again)";
    case SeriesErrorCode::FrameShort:
      return "ends early: " + d + " of " + std::to_string(TkvFileSize) + " bytes";
    case SeriesErrorCode::FramePartlyRead:
      return "could not be read to its end (" + d + ")";
    case SeriesErrorCode::FrameWrongImage:
      return d;
    case SeriesErrorCode::BadList:
      return "is not a list of frames: " + d;
    case SeriesErrorCode::BadRange:
      return "frames " + d;
    case SeriesErrorCode::NoGoodFrame:
      return "every frame was bad";
    case SeriesErrorCode::Stopped:
      return "stopped";
  }
  return "unknown series error";
}

SeriesError::SeriesError(SeriesErrorCode code, std::string detail, std::string fileName,
                         std::size_t frame)
    : std::runtime_error(SeriesErrorMessage(code, detail)),
      code_(code),
      detail_(std::move(detail)),
      fileName_(std::move(fileName)),
      frame_(frame) {}

SeriesError SeriesError::AtFrame(std::size_t frame) const {
  return SeriesError(code_, detail_, fileName_, frame);
}

bool SeriesError::Skippable() const {
  switch (code_) {
    case SeriesErrorCode::Unreadable:
    case SeriesErrorCode::FrameIsFolder:
    case SeriesErrorCode::FrameNotAFile:
    case SeriesErrorCode::FrameShort:
    case SeriesErrorCode::FrameWrongImage:
      // Without a frame number the error is about a list or a folder, or not yet tied to a frame,
      // so there is no frame to skip.
      return frame_ != 0;
    default:
      return false;
  }
}

std::string SeriesErrorText(const SeriesError& error) {
  if (error.Frame() == 0) return error.what();
  return "frame " + std::to_string(error.Frame()) + ": " + error.what();
}

}  // namespace tkv
