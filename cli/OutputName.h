#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace tkv::tool {

// Checks an output option: the name must end in one of `extensions` (lower
// case with their dot, any case in the name), unless it is standard output.
CLI::Validator OutputExtensions(const std::vector<std::string_view>& extensions);

// Checks an input file option: the name must end in one of `extensions`.
CLI::Validator InputExtensions(const std::vector<std::string_view>& extensions);

}  // namespace tkv::tool
