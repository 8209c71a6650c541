#pragma once

#include "codec/FormatCodec.h"

namespace tkv::tool {

// A format's codec, loaded on the first call for that format from its module
// beside tkvtool (the build tree) or in its installed place
// (../lib/<arch>/tkvtool from the program's folder). Only the commands that
// read or write that format call this, so that every other command starts
// without its library (and FITS is written without one). Throws
// std::runtime_error naming the module when it cannot be loaded or is from
// another build.
const FormatCodec& LoadedCodec(CountFormat format);

}  // namespace tkv::tool
