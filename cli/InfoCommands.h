#pragma once

#include <CLI/CLI.hpp>

#include "cli/Command.h"

namespace tkv::tool {

// stats: the non-zero pixels and total photons of FILE.
void AddStatsCommand(CLI::App& app, CommandContext& context);

// table: the search offsets of a distance, nearest first.
void AddTableCommand(CLI::App& app, CommandContext& context);

// info: size, completeness, statistics, largest count and header of FILE.
void AddInfoCommand(CLI::App& app, CommandContext& context);

}  // namespace tkv::tool
