/*
 * Wraps the TKV reader so that a file that ends early is accepted with a note instead of being
 * refused.
 */
#include "cli/ImageInput.h"

#include "cli/ToolMessage.h"
#include "core/TextConversion.h"
#include "core/TkvFile.h"

namespace tkv::tool {

TkvReadResult LoadImage(const std::string& file, CountPlane& plane, HeaderChoice header,
                        const NoteFunction& note) {
  const TkvReadResult result = ReadTkvFile(file, plane, header);
  // `note` may be empty, which silences the message; the caller can still see EndedEarly in the
  // result.
  if (result.EndedEarly && note)
    note(ToolMessage(file, "file ends early at y=" + IntToStr(result.FirstMissingY) + " x=" +
                               IntToStr(result.FirstMissingX) + "; the missing counts are 0"));
  return result;
}

}  // namespace tkv::tool
