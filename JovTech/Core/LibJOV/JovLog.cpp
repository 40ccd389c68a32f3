#include "JovTech/Core/LibJOV/JovLog.h"

#include "JovTech/Core/LibJOV/JovSystem.h"

#include <cstdio>
#include <cstring>

namespace {

char gLogPath[kJovPathSize] = "";
bool gLogInitDone = false;

// Splits a program path at its last separator.
const char* FileNamePart(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

} // namespace

void JovLogInit()
{
    if (gLogInitDone)
        return;
    gLogInitDone = true;
    char program[kJovPathSize];
    if (!jov::sys::ProgramPath(program, sizeof(program)))
        return;
    const size_t folderLength = size_t(FileNamePart(program) - program);
    if (folderLength + std::strlen("jovlog.txt") >= sizeof(gLogPath))
        return;
    std::memcpy(gLogPath, program, folderLength);
    std::strcpy(gLogPath + folderLength, "jovlog.txt");
    jov::sys::RemoveFile(gLogPath);
}

const char* JovLogFilePath() { return gLogPath; }

void JovGetProgramFileName(char* buffer)
{
    char program[kJovPathSize];
    if (!buffer)
        return;
    buffer[0] = '\0';
    if (jov::sys::ProgramPath(program, sizeof(program)))
        std::snprintf(buffer, kJovPathSize, "%s", FileNamePart(program));
}

bool JovIsDebuggerAttached() { return jov::sys::DebuggerAttached(); }
