#pragma once

#include "codec/CodecModule.h"

namespace tkv::tool {

// The image codecs, loaded on the first call from the module beside tkvtool
// (the build tree) or in its installed place (../lib/<arch>/tkvtool from the
// program's folder). Only the commands that read or write TIFF, PNG or FITS
// call this, so that every other command starts without those libraries.
// Throws std::runtime_error naming the module when it cannot be loaded.
const CodecFunctions& LoadedCodecs();

}  // namespace tkv::tool
