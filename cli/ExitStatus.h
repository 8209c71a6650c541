#pragma once

namespace tkv::tool {

// The exit statuses of tkvtool, for every command.
inline constexpr int Success = 0;
inline constexpr int Failure = 1;     // a file could not be read or written, a pair failed, ...
inline constexpr int UsageError = 2;  // the command line itself is wrong

}  // namespace tkv::tool
