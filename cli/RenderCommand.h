#pragma once

#include <CLI/CLI.hpp>

#include "cli/Command.h"

namespace tkv::tool {

// render: the picture the desktop program shows of a TKV file with the given
// view settings, written as a BMP (byte for byte the program's own save) or a
// PNG, by the extension of --output (".bmp" or ".png", any case); a BMP to
// standard output.
void AddRenderCommand(CLI::App& app, CommandContext& context);

}  // namespace tkv::tool
