// The Win32-style command line the shell hands to the game: the quoted
// bundle path, one space, then the arguments (each argument that does not
// start with "-psn_" after a space) and a space followed by the suffix.
#pragma once

namespace QEL {

// Builds the command line for the bundle at bundlePath from the process
// arguments (argv[0] is skipped) and stores it (ShellState.h). A command
// line that would not fit its 1023 characters is refused: false, and the
// stored one is unchanged.
bool ComposeCommandLine(const char* bundlePath, int argc, const char* const* argv, const char* suffix);

} // namespace QEL
