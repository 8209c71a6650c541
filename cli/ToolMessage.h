#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace tkv::tool {

// A file name as tkvtool prints it in result lines and messages: a backslash
// is written "\\", a newline "\n", a carriage return "\r", a tab "\t" and any
// other control character "\xHH", so that every result and every message stays
// one line that a script can split.
std::string PrintableName(std::string_view name);

// "tkvtool: FILE: MESSAGE" with FILE printable, or "tkvtool: MESSAGE" when
// there is no file.
std::string ToolMessage(std::string_view file, std::string_view message);

// The message of an error that ended a command or a pair of a batch: file
// errors and batch errors name their own file; anything else names `file`
// (the pair's output), or nothing.
std::string ErrorMessage(const std::exception& error, std::string_view file = {});

}  // namespace tkv::tool
