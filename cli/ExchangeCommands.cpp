/*
 * Converts the counts of TKV files to common image formats and back. Each Add function registers a
 * subcommand whose options CLI11 fills while parsing, and whose callback then runs Export or
 * Import inside RunCommand. Both compare the output name with the inputs first, then read, and
 * write last, so an input that cannot be read or decoded leaves the output untouched.
 */
#include "cli/ExchangeCommands.h"

#include <memory>

#include "cli/CodecLoader.h"
#include "cli/ImageInput.h"
#include "cli/OutputFile.h"
#include "cli/OutputName.h"
#include "codec/CountFormat.h"
#include "codec/FileBytes.h"

namespace tkv::tool {

namespace {

struct ExportOptions {
  std::string File, Output;
};

struct ImportOptions {
  // An empty HeaderFrom means that no header file was asked for.
  std::string Image, Output, HeaderFrom;
};

void Export(const ExportOptions& options, const CommandContext& context) {
  RefuseOutputThatIsAnInput(options.Output, {{"FILE", options.File}});
  auto plane = std::make_unique<CountPlane>();
  HeaderBlock header{};
  LoadImage(options.File, *plane, KeepHeader(header), NoteTo(context.Err));
  // Standard output gets a PNG.
  const CountFormat format = CountFormatOfName(options.Output).value_or(CountFormat::Png);
  // The loader itself is passed, not a loaded codec, so that a FITS export needs no codec module.
  WriteOutput(options.Output, EncodeCountsWith(&LoadedCodec, format, *plane, header));
}

void Import(const ImportOptions& options, const CommandContext& context) {
  RefuseOutputThatIsAnInput(options.Output,
                            {{"IMAGE", options.Image}, {"--header-from", options.HeaderFrom}});
  const ImportedCounts imported = DecodeCountsWith(&LoadedCodec, ReadFileBytes(options.Image));
  // The header is settled in steps: zeros, replaced by the one the image kept, replaced in turn by
  // that of --header-from.
  HeaderBlock header = imported.Header.value_or(HeaderBlock{});
  if (!options.HeaderFrom.empty()) {
    // LoadImage always fills a plane, so the header file's counts need a place even though they
    // are dropped.
    auto unused = std::make_unique<CountPlane>();
    LoadImage(options.HeaderFrom, *unused, KeepHeader(header), NoteTo(context.Err));
  }
  WriteTkvOutput(options.Output, header, imported.Plane);
}

}  // namespace

void AddExportCommand(CLI::App& app, CommandContext& context) {
  // Shared with the callback, because this function returns before CLI11 parses the command line
  // and writes into the options. The context is held by reference and must outlive the parsing.
  auto options = std::make_shared<ExportOptions>();
  CLI::App* command = app.add_subcommand(
      "export", "The counts of FILE as a 16-bit greyscale PNG or TIFF, or as FITS");
  command->add_option("FILE", options->File, "TKV file")->required();
  command->add_option("--output", options->Output, "image to write ('-': standard output, as PNG)")
      ->required()
      ->check(OutputExtensions(CountFormatExtensionNames()));
  command->callback([options, &context] {
    RunCommand(context, options->File, [&] {
      Export(*options, context);
      return Success;
    });
  });
}

void AddImportCommand(CLI::App& app, CommandContext& context) {
  auto options = std::make_shared<ImportOptions>();
  CLI::App* command =
      app.add_subcommand("import", "A 640 x 480 greyscale TIFF, PNG or FITS image as a TKV file");
  command->add_option("IMAGE", options->Image, "image to read (.tif, .tiff, .png or .fits)")
      ->required()
      ->check(InputExtensions(CountFormatExtensionNames()));
  command->add_option("--output", options->Output, "TKV file to write ('-': standard output)")
      ->required()
      ->check(OutputExtensions({".tkv"}));
  command->add_option("--header-from", options->HeaderFrom,
                      "TKV file whose header the output gets (default: the one a FITS file "
                      "kept, else zeros)");
  command->callback([options, &context] {
    // IMAGE is the name given for codec errors; file errors, such as one from --header-from, carry
    // their own.
    RunCommand(context, options->Image, [&] {
      Import(*options, context);
      return Success;
    });
  });
}

}  // namespace tkv::tool
