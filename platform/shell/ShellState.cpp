#include "platform/shell/ShellState.h"

#include <cstring>

namespace QEL {

bool gApplicationInactive = false;
void (*gExitHook)() = nullptr;

namespace {

char gCommandLine[kCommandLineSize] = {};
size_t gArgumentsOffset = 0;

std::string& GameName()
{
    static std::string name;
    return name;
}

} // namespace

const char* GetShellCommandLine() { return gCommandLine; }

const char* GetCommandArguments() { return gCommandLine + gArgumentsOffset; }

bool SetShellCommandLine(const std::string& commandLine, size_t argumentsOffset)
{
    if (commandLine.size() >= kCommandLineSize || argumentsOffset > commandLine.size())
        return false;
    std::memcpy(gCommandLine, commandLine.c_str(), commandLine.size() + 1);
    gArgumentsOffset = argumentsOffset;
    return true;
}

const std::string& GetGameName() { return GameName(); }

void SetGameName(const std::string& name) { GameName() = name; }

} // namespace QEL
