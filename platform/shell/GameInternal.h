// The platform layer's object for the game: initialisation state, the
// configuration store (preferences read and written as text), language,
// title, the documents and temporary folders, the default window-message
// handling and the way the game ends the process. The game reaches it only
// through the C-callable front ends of Tessary::Win.
#pragma once

#include "platform/win32/Synchronization.h"
#include "platform/win32/WinTypes.h"
#include "platform/win32/WinUser.h"

#include <string>


namespace Tessary {

typedef UINT AStringEncoding; // a Windows code page

// Narrow to wide through the code page; wide to narrow into a buffer of
// `size` bytes, always terminated at size - 1. Returns the buffer.
void Assign(std::wstring& wide, const char* text, AStringEncoding encoding);
char* Assign(char* buffer, size_t size, const std::wstring& wide, AStringEncoding encoding);

class WStr : public std::wstring {
public:
    WStr(const char* text, AStringEncoding encoding);
};

namespace Win {

class GameInternal {
public:
    enum State : int32_t { kConstructed = 12, kInitialised = 13 };

    GameInternal();
    ~GameInternal();

    int32_t Init(int mode); // → the state
    void UnInit();
    int32_t GetState();
    bool IsAppActive();
    std::wstring GetLanguage();
    std::wstring GetTitle();
    uint8_t GetCpuCoreCount();
    std::wstring GetShellPath(OSType folderType, bool insidePorter); // "" on any failure
    std::wstring GetPathTemp();
    LRESULT WindowProc(WNDPROC defaultProc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    [[noreturn]] void TerminateProcess(UINT exitCode);
    void SetConfigString(const std::wstring& key, const std::wstring& value);
    std::wstring GetConfigString(const std::wstring& key, const std::wstring& defaultValue, bool create);
    double GetConfigNumber(const std::wstring& key, double defaultValue, bool create);
    void SetConfigNumber(const std::wstring& key, double value);
    bool IsPowerSuspended();

private:
    CRITICAL_SECTION m_lock;
    int32_t m_state;
    bool m_active;
    bool m_suspended;
    std::wstring m_unused0, m_tempPrefix, m_tempSuffix;
    std::wstring m_title;
    std::wstring m_language;
};

GameInternal& Instance();

// How default window-message handling and the quit message reach the window
// emulation; start-up (QVOVT::Main) installs DefWindowProcA and
// PostQuitMessage. Without them WindowProc's default answer is 0 and the
// quit message is dropped.
struct WindowMessageLink {
    LRESULT (*defWindowProc)(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = nullptr;
    void (*postQuitMessage)(int exitCode) = nullptr;
};
void SetWindowMessageLink(const WindowMessageLink& link);

} // namespace Win
} // namespace Tessary

// The C-callable front ends the game uses.
namespace Tessary::Win {

int32_t Init();
void Shutdown();
bool IsAppActive();
uint8_t GetCpuCoreCount();
LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
[[noreturn]] void TerminateProcess(UINT exitCode);
double GetConfigNumber(const char* key, double defaultValue, bool create);
// A configuration number narrowed to what its reader keeps: an int truncated
// toward zero, a float rounded. A number the type cannot hold (a hand-edited
// 1e300, not a number) reads as the reader's default, as a text that is not
// a number does.
int ConfigNumberToInt(double value, int defaultValue);
float ConfigNumberToFloat(double value, float defaultValue);
void SetConfigString(const char* key, const char* value);
char* GetConfigString(const char* key, char* buffer, size_t size, const char* defaultValue, bool create);
char* GetDocumentsPath(char* buffer, size_t size);
char* GetPathTemp(char* buffer, size_t size);
char* GetLanguage(char* buffer, size_t size);
char* GetTitle(char* buffer, size_t size);

} // namespace Tessary::Win
