// System information, the process, its modules, the user and the
// environment, as the Win32 interface reports them.
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>

struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
typedef SYSTEM_INFO* LPSYSTEM_INFO;

// Fixed values with one processor, whatever the machine: the physics
// integration picks its single-threaded world from this.
void GetSystemInfo(LPSYSTEM_INFO info);
LPSTR GetCommandLineA();
HANDLE GetCurrentProcess();                                // -1
BOOL TerminateProcess(HANDLE process, UINT exitCode);      // for -1: the exit hook, then abort
DWORD GetCurrentProcessId();
void OutputDebugStringA(LPCSTR text);                      // does nothing
BOOL IsDebuggerPresent();
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);  // the bundle's path in game form
HMODULE GetModuleHandleA(LPCSTR name);
BOOL GetUserNameA(LPSTR buffer, LPDWORD size);
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);   // a null value removes the variable
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);

namespace QEL {

// Set by the shell at start-up.
bool SetCommandLine(const char* commandLine);  // false (line unchanged) past 1023 bytes
std::string BundlePath();                       // UTF-8; the executable's folder unless set
void SetExitHook(void (*hook)());
void SetBundlePath(const char* utf8Path);  // defaults to the executable's folder
void SaveRegistry();                       // nothing loads the registry in this program: no effect

}  // namespace QEL
