#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/CountPlane.h"
#include "core/RegionPixels.h"
#include "core/TkvCodec.h"

namespace tkv {

// Frames that a series reads on demand, by index from 0: the TKV files of a
// folder or a list, or the planes of one stack file. Nothing is read until a
// frame is asked for, so a source of 100,000 frames holds only their names.
// Reading is safe from several threads at once.
class FrameSource {
 public:
  virtual ~FrameSource() = default;

  virtual std::size_t Count() const = 0;

  // The frame as the user knows it: a file's path, or "STACK[7]" for the
  // seventh plane of a stack.
  virtual std::string FrameName(std::size_t index) const = 0;

  // The file that holds the frame, which an error about it names.
  virtual std::string FileOf(std::size_t index) const = 0;

  // Reads the frame into `plane`, and its TKV header into `header` when one
  // is asked for (zeros where the source keeps none). Throws SeriesError
  // naming the file, without a frame number, and changes nothing then.
  virtual void Read(std::size_t index, CountPlane& plane, HeaderBlock* header) const = 0;

  // Reads at least the counts of `pixels` (spans as the pixel rule gives
  // them, RegionPixels.h) of the frame into `plane`, for work that measures
  // regions: the other counts of the plane may be left as they were. Throws
  // SeriesError as Read does; the plane may then be partly changed. By
  // default the whole frame is read.
  virtual void ReadPixels(std::size_t index, CountPlane& plane,
                          std::span<const PixelSpan> pixels) const;

  // Adds the frame's counts to `sum`, PlaneSize values laid out as a plane's,
  // and gives its TKV header in `header` when one is asked for (zeros where
  // the source keeps none). The caller sees to it that no value can pass
  // 2^32 - 1. A frame found bad
  // before anything of it is added throws a skippable SeriesError and leaves
  // `sum` as it was; one that fails while it is added (a file cut short
  // meanwhile) throws FramePartlyRead, which no skipping passes.
  // By default the frame is read into a plane and added from there.
  virtual void AddTo(std::size_t index, std::uint32_t* sum, HeaderBlock* header) const;
};

// Frames that are TKV files, one a file, in the order given. A frame must be
// a regular file of at least a whole image (614,656 bytes; anything beyond is
// ignored): a short file, a folder, a pipe or a device is a bad frame.
class TkvFrameFiles : public FrameSource {
 public:
  explicit TkvFrameFiles(std::vector<std::string> files) : files_(std::move(files)) {}

  std::size_t Count() const override { return files_.size(); }
  std::string FrameName(std::size_t index) const override { return files_[index]; }
  std::string FileOf(std::size_t index) const override { return files_[index]; }
  void Read(std::size_t index, CountPlane& plane, HeaderBlock* header) const override;
  // Reads the rows from the first to the last that hold pixels, and decodes
  // those pixels alone.
  void ReadPixels(std::size_t index, CountPlane& plane,
                  std::span<const PixelSpan> pixels) const override;
  // Reads the file in pieces and adds each as it comes, so the counts never
  // leave the processor's caches between the read and the sum.
  void AddTo(std::size_t index, std::uint32_t* sum, HeaderBlock* header) const override;

 private:
  std::vector<std::string> files_;
};

// Adds `n` counts stored big-endian at `bytes` (2 n bytes) to `sum`.
void AddBigEndianCounts(const std::uint8_t* bytes, std::size_t n, std::uint32_t* sum);

}  // namespace tkv
