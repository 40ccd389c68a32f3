// The shell's process-wide state that the Win32 layer reads: the command
// line handed to the game, the game name, the exit hook of the emulated
// TerminateProcess and the application-inactive flag. Plain data, so that
// every part of the platform layer can link it without pulling in the shell.
#pragma once

#include <cstddef>
#include <string>

namespace QEL {

// The command line buffer holds at most this many bytes, terminator included.
constexpr size_t kCommandLineSize = 1024;

extern bool gApplicationInactive;  // between application deactivation and the next activation
extern void (*gExitHook)();        // run by TerminateProcess of this process; null: abort

const char* GetShellCommandLine();    // the full Win32-style command line; "" before it is built
const char* GetCommandArguments();    // the argument part within it (what WinMain receives); "" before
// Stores a command line made elsewhere: the whole text and where the
// arguments start in it. False, changing nothing, when it does not fit.
bool SetShellCommandLine(const std::string& commandLine, size_t argumentsOffset);

const std::string& GetGameName();     // UTF-8; empty before the shell core is initialised
void SetGameName(const std::string& name);

} // namespace QEL
