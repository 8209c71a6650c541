#pragma once

#include <cstddef>
#include <string>

#include "codec/CountFormat.h"
#include "codec/FormatCodec.h"
#include "core/FrameSeries.h"
#include "core/FrameSource.h"

namespace tkv {

// The frames of an image file read through its format's codec, one at a
// time: the planes of a FITS data cube (NAXIS3), the pages of a multi-page
// TIFF (an ImageJ stack); a PNG, or a FITS or TIFF file of one image, is one
// frame. A frame is named "FILE[N]", N from 1.
class StackFrames : public FrameSource {
 public:
  // Counts the frames. Throws SeriesError naming the file: Unreadable for
  // a file that cannot be read, FrameWrongImage for an image that is no
  // stack of 640 x 480 counts (its message the codec's).
  StackFrames(std::string path, CountFormat format, FormatCodecSource source);

  std::size_t Count() const override { return count_; }
  std::string FrameName(std::size_t index) const override;
  std::string FileOf(std::size_t) const override { return path_; }
  // The header is all zeros: a stack keeps no TKV header per frame. Throws
  // SeriesError FrameWrongImage for a page or plane the codec refuses (a
  // 641-wide page, values beyond 0..65535), Unreadable for the file.
  void Read(std::size_t index, CountPlane& plane, HeaderBlock* header) const override;

 private:
  std::string path_;
  CountFormat format_;
  FormatCodecSource source_;
  std::size_t count_ = 0;
};

// The StackOpener (core/FrameSeries.h) of a program whose codecs come from
// `source` (LinkedCodec, or tkvtool's LoadedCodec): a name ending in an
// image format's extension (.fits, .tif, .tiff, .png) is a stack, opened as
// StackFrames; any other name is none.
StackOpener StackOpenerWith(FormatCodecSource source);

}  // namespace tkv
