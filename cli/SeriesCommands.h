#pragma once

#include <CLI/CLI.hpp>

#include "cli/Command.h"

namespace tkv::tool {

// The commands on series of frames (core/FrameSeries.h: folders, list files,
// TKV files):
//
//   accumulate FRAMES... --output OUT.tkv|OUT.fits [--first A] [--last B]
//   series FRAMES... --regions R.reg [--bin K | --moving K] [--interval S]
//          [--confidence C] [--baseline K] [--first A] [--last B]
//          [--output OUT.csv] [--changes CHANGES.csv]
//   stack FRAMES... --output CUBE.fits [--first A] [--last B]
//
// FRAMES are folders, list files, TKV files, and image files of frames (a
// FITS data cube, a multi-page TIFF) read through the codec modules.
// A bad frame stops any of them before anything is written, naming the
// frame, unless --skip-bad-frames is given (accumulate, series): then every
// frame left out is listed on standard error. A progress bar shows the frames read when standard
// error is a terminal. Outputs are written whole at the end through the safe save, so a command
// stopped by Ctrl-C leaves no partial file.
void AddSeriesCommands(CLI::App& app, CommandContext& context);

}  // namespace tkv::tool
