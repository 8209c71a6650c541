#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/FrameSource.h"

namespace tkv {

// The largest list file read, in bytes: about a million frames.
inline constexpr std::size_t MaxFrameListBytes = 64 * 1024 * 1024;

// Opens a stack file (a FITS data cube, a multi-page TIFF) as frames, or
// gives nothing for a name that is no stack; the image codecs provide one
// (codec/StackFrames.h), the core knows none.
using StackOpener = std::function<std::shared_ptr<const FrameSource>(const std::string& path)>;

// An ordered list of frames, each a 640 x 480 image of counts, read only when
// asked for. Frames are numbered from 1 in the series for the user (messages,
// tables); the functions here take indices from 0.
class FrameSeries {
 public:
  FrameSeries() = default;

  // The TKV files given, in that order.
  static FrameSeries OfFiles(std::vector<std::string> files);
  // The TKV files of `folder` (TkvFileNames) in natural order (NaturalLess).
  // Throws SeriesError: EmptyFolder, or Unreadable for a folder that cannot
  // be read.
  static FrameSeries OfFolder(const std::string& folder);
  // The files a list file names: one path a line, relative to the current
  // folder; blank lines and lines whose first non-blank character is "#" are
  // left out, and blanks around a path are dropped. Throws SeriesError:
  // Unreadable, BadList (a NUL byte, larger than MaxFrameListBytes),
  // EmptyList.
  static FrameSeries OfList(const std::string& listFile);

  // Adds the frames of `source` (or of another series) at the end.
  void Append(std::shared_ptr<const FrameSource> source);
  void Append(const FrameSeries& other);

  std::size_t Size() const { return ends_.empty() ? 0 : ends_.back(); }
  bool Empty() const { return Size() == 0; }

  std::string FrameName(std::size_t index) const;
  std::string FileOf(std::size_t index) const;

  // Reads frame `index` (with its TKV header when `header` is given). Throws
  // SeriesError naming the frame's number and file; changes nothing then.
  void Read(std::size_t index, CountPlane& plane, HeaderBlock* header = nullptr) const;

  // Reads at least the pixels of `pixels` of frame `index` as
  // FrameSource::ReadPixels does; its SeriesError names the frame's number.
  void ReadPixels(std::size_t index, CountPlane& plane, std::span<const PixelSpan> pixels) const;

  // Adds frame `index` to `sum` as FrameSource::AddTo does; its SeriesError
  // names the frame's number.
  void AddTo(std::size_t index, std::uint32_t* sum, HeaderBlock* header = nullptr) const;

 private:
  // The source that holds frame `index`, and the frame's index there.
  std::pair<const FrameSource*, std::size_t> Locate(std::size_t index) const;

  std::vector<std::shared_ptr<const FrameSource>> sources_;
  std::vector<std::size_t> ends_;  // frames up to and including each source
};

// The series that names given on a command line (or dropped on a window)
// make, in order, each by what it is:
// - a folder: its TKV files, as FrameSeries::OfFolder;
// - a name ending in .tkv: one frame (read when it is used);
// - a name `stacks` opens (an image file of frames, codec/StackFrames.h);
// - anything else: a list file, as FrameSeries::OfList.
// Throws SeriesError (EmptyFolder, EmptyList when nothing is named at all,
// and what `stacks` throws).
FrameSeries OpenSeries(std::span<const std::string> names, const StackOpener& stacks = {});

// Frames first..last of a series, numbered from 1 as the user gives them.
struct FrameRange {
  std::size_t First = 1;
  std::size_t Last = 0;  // 0: up to the last frame

  // Last filled in for a series of `frames` frames. Throws SeriesError
  // BadRange when First is 0, Last is beyond the series or First > Last.
  FrameRange Within(std::size_t frames) const;
  std::size_t Count() const { return Last >= First ? Last - First + 1 : 0; }
};

}  // namespace tkv
