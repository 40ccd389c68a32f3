#pragma once
// Start-up handling of the core library's log file and small process
// queries. Nothing is ever written to the log: "jovlog.txt" beside the
// program is deleted once at start-up.

#include <cstddef>

constexpr size_t kJovPathSize = 260;

void JovLogInit();                           // deletes the old log file, once per process
const char* JovLogFilePath();                // the log path once JovLogInit ran, else ""
void JovGetProgramFileName(char* buffer);    // file name and extension of the program; buffer of kJovPathSize bytes
bool JovIsDebuggerAttached();
