// The importers of TIFF, PNG and FITS over any bytes, in memory (DecodeCounts,
// as `tkvtool import`, the window and tkv.import_image call it): each input is
// refused with a CodecError and nothing else escapes, or it gives a plane that
// the exporter of the same format writes and the importer reads back as the
// very same counts (and, for FITS, the same kept header). The sanitizers watch
// every read of the decoders and of the libraries beneath them.
//
// Input: the bytes of the file. The corpus (fuzz/corpus/image_import) starts
// from small hand-made files of each format and their faults
// (fuzz/make_image_corpus.py).

#include <cstdint>
#include <exception>
#include <span>

#include "codec/CodecError.h"
#include "codec/CountExchange.h"
#include "fuzz/FuzzSupport.h"

namespace {

using tkv::fuzzing::Require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  tkv::ImportedCounts imported;
  try {
    imported = tkv::DecodeCounts(bytes);
  } catch (const tkv::CodecError&) {
    return 0;  // refused, and said why
  } catch (const std::exception&) {
    Require(false, "an import fails only with a CodecError");
  }
  const std::optional<tkv::CountFormat> format = tkv::CountFormatOfContents(bytes);
  Require(format.has_value(), "what imports has a format's signature");
  const tkv::HeaderBlock header = imported.Header.value_or(tkv::HeaderBlock{});
  const tkv::ImportedCounts again =
      tkv::DecodeCounts(tkv::EncodeCounts(*format, imported.Plane, header));
  Require(again.Plane == imported.Plane, "the counts read export and import unchanged");
  if (*format == tkv::CountFormat::Fits)
    Require(again.Header == header, "a FITS file keeps the header it was given");
  return 0;
}
