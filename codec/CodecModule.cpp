// The image codecs as a loadable module: one exported function gives the table.

#include "codec/CodecModule.h"

#include "codec/CountExchange.h"
#include "codec/PngCodec.h"

extern "C" __attribute__((visibility("default"))) const tkv::CodecFunctions* TkvCodecFunctions() {
  static const tkv::CodecFunctions functions = {
      tkv::CodecFunctionsRevision, &tkv::EncodeCounts, &tkv::DecodeCounts,
      &tkv::EncodeRgbPng,          &tkv::EncodeSum,
  };
  return &functions;
}
