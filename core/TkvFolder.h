#pragma once

#include <string>
#include <vector>

namespace tkv {

// The names (without the folder) of the TKV files in `folder`: the entries
// whose names end in ".tkv", any case, folders excepted; in no particular
// order. The folder batch and the series of a folder both list files by this
// rule. Throws IoError when the folder cannot be read.
std::vector<std::string> TkvFileNames(const std::string& folder);

}  // namespace tkv
