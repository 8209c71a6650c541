#pragma once

#include <CLI/CLI.hpp>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tkv::tool {

// Checks an option that takes one of a list of setting names.
template <std::size_t N>
CLI::IsMember OneOfWords(const std::array<std::string_view, N>& names) {
  return CLI::IsMember(std::vector<std::string>(names.begin(), names.end()));
}

}  // namespace tkv::tool
