#pragma once

#include <CLI/CLI.hpp>

#include "cli/Command.h"

namespace tkv::tool {

// synth: a synthetic photon-counting image (Poisson counts, the same for the
// same seed) written as TKV with a zero header; prints its statistics.
void AddSynthCommand(CLI::App& app, CommandContext& context);

}  // namespace tkv::tool
