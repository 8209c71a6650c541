#include "codec/StackFrames.h"

#include "codec/CodecError.h"
#include "codec/FileBytes.h"
#include "core/IoError.h"
#include "core/SeriesError.h"

namespace tkv {

namespace {

// Runs `work`, turning what the codec or the file throws into the
// SeriesError of a bad frame of `path`.
template <typename Work>
auto AsFrameWork(const std::string& path, Work&& work) {
  try {
    return work();
  } catch (const CodecError& e) {
    throw SeriesError(SeriesErrorCode::FrameWrongImage, e.what(), path);
  } catch (const IoError& e) {
    throw SeriesError(SeriesErrorCode::Unreadable, std::to_string(e.Code()), path);
  }
}

}  // namespace

StackFrames::StackFrames(std::string path, CountFormat format, FormatCodecSource source)
    : path_(std::move(path)), format_(format), source_(source) {
  count_ = AsFrameWork(path_, [&]() -> std::size_t {
    const FormatCodec& codec = source_(format_);
    if (!codec.StackFrames) {
      // One image: checked now, as a stack's frames are counted now.
      codec.DecodeCounts(ReadFileBytes(path_));
      return 1;
    }
    return codec.StackFrames(path_);
  });
}

std::string StackFrames::FrameName(std::size_t index) const {
  return path_ + "[" + std::to_string(index + 1) + "]";
}

void StackFrames::Read(std::size_t index, CountPlane& plane, HeaderBlock* header) const {
  AsFrameWork(path_, [&] {
    const FormatCodec& codec = source_(format_);
    if (codec.ReadStackFrame) {
      thread_local CountPlane read;  // the plane stays as it was when the frame is refused
      codec.ReadStackFrame(path_, index, read);
      CopyPlane(read, plane);
    } else {
      CopyPlane(codec.DecodeCounts(ReadFileBytes(path_)).Plane, plane);
    }
    if (header) header->fill(0);
    return 0;
  });
}

StackOpener StackOpenerWith(FormatCodecSource source) {
  return [source](const std::string& path) -> std::shared_ptr<const FrameSource> {
    const std::optional<CountFormat> format = CountFormatOfName(path);
    if (!format) return nullptr;
    return std::make_shared<StackFrames>(path, *format, source);
  };
}

}  // namespace tkv
