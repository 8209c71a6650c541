#pragma once

#include <functional>
#include <string>

#include "core/TkvCodec.h"

namespace tkv::tool {

// Called with a note for the user (a file that ends early).
using NoteFunction = std::function<void(const std::string&)>;

// Reads a TKV file into a plane, as every command of tkvtool reads its
// images: counts missing from a file that ends early are 0, as the reader
// leaves them, and `note` (when given) is told where such a file ends, as
// "tkvtool: FILE: file ends early at y=Y x=X; the missing counts are 0".
// Throws IoError when the file cannot be read.
TkvReadResult LoadImage(const std::string& file, CountPlane& plane, HeaderChoice header,
                        const NoteFunction& note);

}  // namespace tkv::tool
