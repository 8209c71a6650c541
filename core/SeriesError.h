#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tkv {

// What stops work on a series of frames.
enum class SeriesErrorCode {
  EmptyFolder = 1,  // a folder without a TKV file
  EmptyList,        // a list file naming no frame
  Unreadable,       // the system could not read a frame, a list or a folder: Detail() is
                    // the I/O error code (IoError.h)
  FrameIsFolder,    // a frame named by a list (or given) is a folder
  FrameNotAFile,    // a pipe, a device or a socket: a frame is read again on demand
  FrameShort,       // a frame shorter than a whole image: Detail() is its size in bytes
  FramePartlyRead,  // a frame that failed after part of it was used: Detail() is why
  FrameWrongImage,  // a stack whose page or plane is no 640 x 480 count image:
                    // Detail() is the codec's message
  BadList,          // a list file that is not text: Detail() says why
  BadRange,         // frames first..last outside the series: Detail() says how
  NoGoodFrame,      // every frame asked for was bad and skipped
  Stopped,          // the user stopped the work
};

// The message of a code; `detail` is the code's detail as listed above.
//   Unreadable "File not found" (the I/O error's message)
//   FrameShort      "ends early: 1000 of 614656 bytes"
std::string SeriesErrorMessage(SeriesErrorCode code, std::string_view detail);

// Work on a series that cannot go on. what() is the message alone; Frame()
// is the frame concerned, counted from 1 in the series (0: none), and
// FileName() the file the message is about (a frame, a folder, a list).
class SeriesError : public std::runtime_error {
 public:
  SeriesError(SeriesErrorCode code, std::string detail = {}, std::string fileName = {},
              std::size_t frame = 0);

  SeriesErrorCode Code() const { return code_; }
  const std::string& Detail() const { return detail_; }
  const std::string& FileName() const { return fileName_; }
  std::size_t Frame() const { return frame_; }

  // The same error about frame `frame` of the series.
  SeriesError AtFrame(std::size_t frame) const;

  // Whether work that skips bad frames may go on past this one: a frame that
  // cannot be read whole before anything of it is used. A frame that failed
  // after part of it was used, and a stop, end the work.
  bool Skippable() const;

 private:
  SeriesErrorCode code_;
  std::string detail_;
  std::string fileName_;
  std::size_t frame_;
};

// "frame N: MESSAGE", or the message alone when no frame is concerned: how
// every front end words an error after the file's name.
std::string SeriesErrorText(const SeriesError& error);

}  // namespace tkv
