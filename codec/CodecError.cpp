/*
 * Turns a CodecErrorCode and the detail found by a decoder or encoder into one sentence, and
 * builds CodecError around it. The constructor formats the text once and hands it to
 * std::runtime_error, so what() gives the finished sentence while the code stays apart for callers
 * that branch on it.
 */
#include "codec/CodecError.h"

namespace tkv {

std::string CodecErrorMessage(CodecErrorCode code, const std::string& detail) {
  // With detail "largest 70000" this is " (largest 70000)"; with no detail it is empty, so a
  // message ends cleanly without brackets.
  const std::string of = detail.empty() ? std::string() : " (" + detail + ")";
  // There is no default case, so a compiler that checks enum switches can point out a new code
  // without a message.
  switch (code) {
    case CodecErrorCode::UnknownFormat:
      return "not a TIFF, PNG or FITS image" + of;
    case CodecErrorCode::Unreadable:
      return "cannot be decoded" + of;
    // The detail is part of the sentence here, not an addition in brackets, so whoever throws
    // WrongSize must give one, such as "800 x 600".
    case CodecErrorCode::WrongSize:
      return "the image is " + detail + " pixels, not 640 x 480";
    case CodecErrorCode::NotSingleChannel:
      return "the image is not single-channel greyscale" + of;
    case CodecErrorCode::UnsupportedDepth:
      return "the samples are not 8 or 16 bits" + of;
    case CodecErrorCode::FloatingPoint:
      return "the samples are floating-point, not whole counts" + of;
    case CodecErrorCode::SignedSamples:
      return "the samples are signed, not unsigned counts" + of;
    case CodecErrorCode::NegativeValue:
      return "the image holds negative values" + of;
    case CodecErrorCode::ValueTooLarge:
      return "the image holds values above 65535" + of;
    case CodecErrorCode::BlankPixels:
      return "the image holds pixels without a value" + of;
    case CodecErrorCode::SeveralImages:
      return "the file holds several images" + of;
    case CodecErrorCode::NoImage:
      return "the file holds no image" + of;
    case CodecErrorCode::UnsupportedLayout:
      return "the image's layout cannot be imported" + of;
    case CodecErrorCode::BadHeaderKeyword:
      return "the kept TKV header is damaged" + of;
    case CodecErrorCode::FileTooLarge:
      return "the file is far too large for a 640 x 480 image" + of;
    case CodecErrorCode::EncoderFailed:
      return "the image could not be encoded" + of;
    case CodecErrorCode::LossyCompression:
      return "the image is compressed with loss" + of + ", so its values are not photon counts";
    case CodecErrorCode::TurnedImage:
      return "the image is stored turned or mirrored" + of + "; only top-left is read";
    case CodecErrorCode::NoPhotometric:
      return "the TIFF has no Photometric tag to say whether 0 is black or white" + of;
    case CodecErrorCode::BadFitsHeader:
      return "the FITS header is not valid" + of;
  }
  // Reached for a value outside the enum, such as a cast integer: 99 gives "image conversion error
  // 99".
  return "image conversion error " + std::to_string(static_cast<int>(code)) + of;
}

CodecError::CodecError(CodecErrorCode code, const std::string& detail)
    : std::runtime_error(CodecErrorMessage(code, detail)), code_(code) {}

// Defined here, out of line, so that the class's vtable has one home instead of a copy in each
// file that includes the header.
CodecError::~CodecError() = default;

}  // namespace tkv
