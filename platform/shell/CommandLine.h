// The Win32-style command line the shell hands to the game: the quoted
// bundle path, one space, then the argument part: each process argument
// (from the second) that does not start with "-psn_", after a space, and a
// space followed by the suffix.
#pragma once

#include <cstddef>
#include <string>

namespace QEL {

constexpr size_t kCommandLineSize = 1024; // the buffer, terminator included

// Builds the text; false when it would not fit the buffer (nothing is cut).
bool ComposeCommandLine(const char* bundlePath, int argc, const char* const* argv, const char* suffix, std::string* line,
                        size_t* argumentsOffset);
// Builds it for the main bundle and makes it the process's command line
// (GetCommandLineA); false, with nothing changed, when it does not fit.
bool BuildCommandLine(int argc, const char* const* argv, const char* suffix);
const char* GetCommandArguments(); // the argument part of the built line; "" before

} // namespace QEL
