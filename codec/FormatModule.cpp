// One image format as a module that tkvtool loads when a command needs it
// (cli/CodecLoader.cpp): one exported function gives the format's table.
// Built once per format, TKV_MODULE_CODEC naming the table's function.

#include "codec/FitsReader.h"  // each module links only its own format's library
#include "codec/PngCodec.h"
#include "codec/TiffCodec.h"

extern "C" __attribute__((visibility("default"))) const tkv::FormatCodec* TkvFormatCodec() {
  return &TKV_MODULE_CODEC();
}
