#pragma once

#include <stdexcept>
#include <string>

namespace tkv {

// Why an image could not be turned into counts, or counts into an image.
enum class CodecErrorCode : int {
  UnknownFormat = 1,  // neither TIFF, PNG nor FITS
  Unreadable,         // the format's own decoder gave up
  WrongSize,          // not 640 x 480
  NotSingleChannel,   // colour, alpha or a palette
  UnsupportedDepth,   // not 8 or 16 bits per sample
  FloatingPoint,      // floating-point samples
  SignedSamples,      // signed integer samples
  NegativeValue,      // a count below 0
  ValueTooLarge,      // a count above 65,535
  BlankPixels,        // FITS pixels without a value
  SeveralImages,      // pages, planes or image extensions
  NoImage,            // a FITS file without an image
  UnsupportedLayout,  // tiled TIFF and the like
  BadHeaderKeyword,   // the kept TKV header cannot be read back
  FileTooLarge,       // far larger than any 640 x 480 image
  EncoderFailed,      // the encoder itself failed (memory)
  LossyCompression,   // JPEG and the like: the values are not the counts written
  TurnedImage,        // a TIFF stored turned or mirrored (Orientation)
  NoPhotometric,      // a TIFF that does not say whether 0 is black or white
  BadFitsHeader,      // a FITS header that breaks the standard (SIMPLE = F, BSCALE = 0)
};

// "the image is 800 x 600 pixels, not 640 x 480", built from the code and
// the detail the decoder found ("800 x 600 pixels").
std::string CodecErrorMessage(CodecErrorCode code, const std::string& detail);

// A refused or failed conversion; what() is CodecErrorMessage(Code(), detail).
class CodecError : public std::runtime_error {
 public:
  CodecError(CodecErrorCode code, const std::string& detail);
  ~CodecError() override;
  CodecErrorCode Code() const { return code_; }

 private:
  CodecErrorCode code_;
};

}  // namespace tkv
