#include "JovTech/Core/LibJOV/JovLog.h"

#include "platform/win32/CRuntimeFiles.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

char gLogPath[kJovPathSize] = "";
bool gLogInitDone = false;

// The program's path split into its parts, each part at least 256 bytes as
// the splitting asks.
struct ProgramPathParts {
    char drive[kJovPathSize];
    char directory[kJovPathSize];
    char name[kJovPathSize];
    char extension[kJovPathSize];
};

bool SplitProgramPath(ProgramPathParts* parts)
{
    char program[kJovPathSize];
    if (GetModuleFileNameA(nullptr, program, sizeof(program)) == 0)
        return false;
    _splitpath(program, parts->drive, parts->directory, parts->name, parts->extension);
    return true;
}

} // namespace

void JovLogInit()
{
    if (gLogInitDone)
        return;
    gLogInitDone = true;
    ProgramPathParts parts;
    if (!SplitProgramPath(&parts))
        return;
    char folder[kJovPathSize];
    _makepath(folder, parts.drive, parts.directory, nullptr, nullptr);
    const int length = std::snprintf(gLogPath, sizeof(gLogPath), "%sjovlog.txt", folder);
    if (length < 0 || length >= static_cast<int>(sizeof(gLogPath))) {
        gLogPath[0] = '\0';  // a folder too long for the path leaves no log path
        return;
    }
    QEL::_unlink(gLogPath);  // nothing is ever written to it
}

const char* JovLogFilePath() { return gLogPath; }

void JovGetProgramFileName(char* buffer)
{
    if (!buffer)
        return;
    buffer[0] = '\0';
    ProgramPathParts parts;
    if (!SplitProgramPath(&parts))
        return;
    const size_t nameLength = std::strlen(parts.name);
    const size_t extensionLength = std::strlen(parts.extension);
    if (nameLength + extensionLength >= kJovPathSize)
        return;  // a cut name would be another program's
    std::memcpy(buffer, parts.name, nameLength);
    std::memcpy(buffer + nameLength, parts.extension, extensionLength + 1);
}

bool JovIsDebuggerAttached() { return IsDebuggerPresent() == 1; }
