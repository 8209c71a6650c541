#pragma once

#include <CLI/CLI.hpp>

#include "cli/Command.h"

namespace tkv::tool {

// export: the counts of a TKV file as a 16-bit greyscale PNG or TIFF, or as
// FITS with the file's header, by the extension of --output (".png", ".tif",
// ".tiff", ".fits", any case); a PNG to standard output.
void AddExportCommand(CLI::App& app, CommandContext& context);

// import: the counts of a 640 x 480 greyscale TIFF, PNG or FITS image as a
// TKV file, with the header of --header-from when given, else the header a
// FITS file kept, else a zero header. A refused image writes nothing.
void AddImportCommand(CLI::App& app, CommandContext& context);

}  // namespace tkv::tool
