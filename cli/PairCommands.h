#pragma once

#include <CLI/CLI.hpp>

#include "cli/Command.h"

namespace tkv::tool {

// diff and sum: one pair (IMAGE1 IMAGE2 --output OUT) or a batch (a pair list
// or two folders), written as TKV with Image 1's header.
void AddPairCommands(CLI::App& app, CommandContext& context);

}  // namespace tkv::tool
