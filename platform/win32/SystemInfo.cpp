#include "platform/win32/SystemInfo.h"

#include "platform/win32/CRuntime.h"
#include "platform/win32/LastError.h"
#include "platform/win32/PathConversion.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

namespace {

struct ProcessState {
    std::mutex lock;
    std::string commandLine;
    std::string bundlePath;
    void (*exitHook)() = nullptr;
};

ProcessState& State()
{
    static auto* state = new ProcessState;
    return *state;
}

std::string ExecutableFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return "/";
    std::string executable(path, size_t(length));
    const size_t slash = executable.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : executable.substr(0, slash);
}

// The handle of the main bundle: any fixed non-null address.
char gMainBundleTag;

}  // namespace

namespace QEL {

bool SetCommandLine(const char* commandLine)
{
    constexpr size_t kCommandLineLimit = 1023;
    const std::string line = commandLine != nullptr ? commandLine : "";
    if (line.size() > kCommandLineLimit)
        return false;
    std::lock_guard<std::mutex> held(State().lock);
    State().commandLine = line;
    return true;
}

std::string BundlePath()
{
    ProcessState& state = State();
    std::lock_guard<std::mutex> held(state.lock);
    if (state.bundlePath.empty())
        state.bundlePath = ExecutableFolder();
    return state.bundlePath;
}

void SetExitHook(void (*hook)())
{
    std::lock_guard<std::mutex> held(State().lock);
    State().exitHook = hook;
}

void SetBundlePath(const char* utf8Path)
{
    std::lock_guard<std::mutex> held(State().lock);
    State().bundlePath = utf8Path != nullptr ? utf8Path : "";
}

void SaveRegistry() {}

}  // namespace QEL

void GetSystemInfo(LPSYSTEM_INFO info)
{
    if (info == nullptr)
        return;
    std::memset(info, 0, sizeof(*info));
    info->wProcessorArchitecture = 0;
    info->dwPageSize = 4096;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t(0x10000));
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t(0x7FFEFFFF));
    info->dwActiveProcessorMask = 1;
    info->dwNumberOfProcessors = 1;
    info->dwProcessorType = 586;
    info->dwAllocationGranularity = 0x10000;
    info->wProcessorLevel = 6;
    info->wProcessorRevision = 0x803;
}

LPSTR GetCommandLineA()
{
    // The shell sets the line once at start-up; callers only read it.
    return State().commandLine.data();
}

HANDLE GetCurrentProcess()
{
    return INVALID_HANDLE_VALUE;
}

BOOL TerminateProcess(HANDLE process, UINT)
{
    if (process != GetCurrentProcess())
        return FALSE;
    void (*hook)() = nullptr;
    {
        std::lock_guard<std::mutex> held(State().lock);
        hook = State().exitHook;
    }
    if (hook != nullptr)
        hook();
    std::abort();
}

DWORD GetCurrentProcessId()
{
    return DWORD(getpid());
}

void OutputDebugStringA(LPCSTR) {}

BOOL IsDebuggerPresent()
{
    // A process being traced has a non-zero tracer in its status.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) == 0)
            return std::atol(line.c_str() + 10) != 0 ? TRUE : FALSE;
    }
    return FALSE;
}

DWORD GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    std::string game;
    if (!QEL::ToGamePath(QEL::BundlePath().c_str(), &game))
        return 0;
    const size_t length = game.size() < size ? game.size() : size - 1;
    std::memcpy(buffer, game.data(), length);
    buffer[length] = '\0';
    return DWORD(length);
}

HMODULE GetModuleHandleA(LPCSTR name)
{
    if (name == nullptr)
        return &gMainBundleTag;
    std::string base = name;
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos)
        base.erase(dot);
    static const char* const kSystemModules[] = { "kernel32", "shell32", "user32",   "d3d8",     "d3d8d",
                                                  "d3d9",     "d3d9d",   "tlhelp32", "rasapi32", "psapi" };
    for (const char* module : kSystemModules) {
        if (_stricmp(base.c_str(), module) == 0)
            return &gMainBundleTag;
    }
    std::string system;
    if (QEL::ToSystemPath(name, &system) && system == QEL::BundlePath())
        return &gMainBundleTag;
    return nullptr;
}

BOOL GetUserNameA(LPSTR buffer, LPDWORD size)
{
    if (size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string user;
    if (const passwd* entry = getpwuid(geteuid()); entry != nullptr && entry->pw_name != nullptr)
        user = entry->pw_name;
    else if (const char* variable = std::getenv("USER"))
        user = variable;
    if (buffer == nullptr || *size < user.size() + 1) {
        *size = DWORD(user.size());
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(buffer, user.c_str(), user.size() + 1);
    *size = DWORD(user.size());
    return TRUE;
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value)
{
    if (name == nullptr || name[0] == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (value == nullptr) {
        unsetenv(name);
        return TRUE;
    }
    if (setenv(name, value, 1) != 0) {
        SetLastError(ERROR_OUTOFMEMORY);
        return FALSE;
    }
    return TRUE;
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size)
{
    if (name == nullptr || name[0] == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* value = std::getenv(name);
    if (value == nullptr) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    const size_t length = std::strlen(value);
    if (buffer == nullptr || length >= size)
        return DWORD(length + 1);
    std::memcpy(buffer, value, length + 1);
    return DWORD(length);
}
