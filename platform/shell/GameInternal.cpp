/*
 * Gives the game its link to the system: activation and power state, title, language, folders,
 * stored preferences and the handling of some window messages. One GameInternal object, made on
 * first use by Instance(), holds the state behind a critical section. The free functions at the
 * end wrap it for callers that use char strings, converting to wide text on the way in and back
 * into the caller's buffer on the way out. Init fills the title and language, so both are to be
 * read after it; later window messages keep the active and suspended flags up to date.
 */
#include "platform/shell/GameInternal.h"

#include "platform/shell/LocalizedStrings.h"
#include "platform/shell/Preferences.h"
#include "platform/win32/CodePages.h"
#include "platform/win32/DurableFiles.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/SystemInfo.h"

#include <Carbon/Processes.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPreferences.h>
#include <CoreServices/Folders.h>
#include <CoreServices/Multiprocessing.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>

namespace Tessary {

namespace {

// Code page 0 is the Win32 system default. The char functions at the end convert with it, while
// Core Foundation strings and file paths go through UTF-8.
constexpr AStringEncoding kSystemCodePage = 0;
constexpr AStringEncoding kUTF8 = 65001;
constexpr size_t kTextBufferSize = 1024; // 1023 bytes and the terminator

// Window messages the hook treats itself.
enum : UINT {
    kMsgClose = 0x0010,
    kMsgEndSession = 0x0016,
    kMsgActivateApp = 0x001C,
    kMsgSysCommand = 0x0112,
    kMsgPowerBroadcast = 0x0218,
};
// The first two are compared with the wParam of kMsgSysCommand, the last two with that of
// kMsgPowerBroadcast.
enum : WPARAM { kScreenSave = 0xF140, kMonitorPower = 0xF170, kPowerSuspend = 4, kPowerResumeAutomatic = 18 };

// Holds a critical section for one scope, so every return path releases it. The same thread may
// enter again, which the methods here rely on when one that holds m_lock calls another that takes
// it.
class Lock {
public:
    explicit Lock(CRITICAL_SECTION& section) : m_section(section) { EnterCriticalSection(&m_section); }
    ~Lock() { LeaveCriticalSection(&m_section); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CRITICAL_SECTION& m_section;
};

// The caller owns the result and must release it. It can be null when no string could be made, so
// callers test it first.
CFStringRef CreateUTF8CFString(const std::wstring& text)
{
    char buffer[kTextBufferSize];
    Assign(buffer, sizeof buffer, text, kUTF8);
    return CFStringCreateWithCString(nullptr, buffer, kCFStringEncodingUTF8);
}

// Gives an empty string for null, and also for text whose UTF-8 form does not fit the buffer with
// its terminator.
std::wstring WideOf(CFStringRef text)
{
    char buffer[kTextBufferSize];
    std::wstring wide;
    if (text && CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8))
        Assign(wide, buffer, kUTF8);
    return wide;
}

// The text of a stored value: strings as they are, numbers in their shortest
// form, booleans as "TRUE"/"FALSE". False for other types.
bool StoredText(CFPropertyListRef value, std::wstring* text)
{
    // The value must not be null: CFGetTypeID needs a real object.
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFStringGetTypeID()) {
        *text = WideOf(static_cast<CFStringRef>(value));
        return true;
    }
    if (type == CFNumberGetTypeID()) {
        double number = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &number);
        std::wostringstream out;
        out << number;
        *text = out.str();
        return true;
    }
    if (type == CFBooleanGetTypeID()) {
        *text = CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? L"TRUE" : L"FALSE";
        return true;
    }
    return false;
}

// Makes only the last folder of the path, so parents have to be made first. A name that already
// exists counts as success, which lets callers repeat the call on each run.
bool MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST; }

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The game's documents were kept under ~/Documents whatever folder the
// desktop names for them: a game folder there that the documents folder
// does not have yet is copied over once, file by file, so a saved game is
// found where it was. (Under the tests' folder root there is no old place.)
void AdoptOldDocuments(const std::string& folder, const std::string& inside)
{
    const char* root = std::getenv("QEL_FOLDER_ROOT");
    const char* home = std::getenv("HOME");
    if ((root && *root) || !home || !*home)
        return;
    const std::string old = std::string(home) + "/Documents" + inside;
    std::error_code error;
    // When the desktop's documents folder is ~/Documents itself, old and new are the same folder,
    // and there is nothing to copy.
    if (!IsFolder(old) || std::filesystem::equivalent(old, folder, error))
        return;
    // If the folder cannot be opened, the error argument makes the loop run zero times instead of
    // throwing. Subfolders are skipped: only regular files are copied.
    for (const auto& entry : std::filesystem::directory_iterator(old, error))
        if (entry.is_regular_file(error))
            QEL::CopyFileDurably(entry.path().string(), folder + "/" + entry.path().filename().string());
}

Win::WindowMessageLink gMessageLink;

} // namespace

void Assign(std::wstring& wide, const char* text, AStringEncoding encoding)
{
    wide.clear();
    if (!text)
        return;
    // The length -1 makes the count include the terminator: "abc" needs 4. So 1 means empty text
    // and 0 a failed conversion, and both leave the result empty.
    const int needed = MultiByteToWideChar(encoding, 0, text, -1, nullptr, 0);
    if (needed <= 1)
        return;
    wide.resize(static_cast<size_t>(needed - 1));
    std::wstring converted(static_cast<size_t>(needed), L'\0');
    MultiByteToWideChar(encoding, 0, text, -1, converted.data(), needed);
    wide.assign(converted.c_str());
}

char* Assign(char* buffer, size_t size, const std::wstring& wide, AStringEncoding encoding)
{
    if (!buffer || size == 0)
        return buffer;
    // Succeeds only when the whole text and its terminator fit. Otherwise the text is converted
    // again at full length and cut: with size 4, "Title" becomes "Tit" and a terminator.
    const int written = WideCharToMultiByte(encoding, 0, wide.c_str(), -1, buffer, static_cast<int>(size), "?", nullptr);
    if (written <= 0) {
        // Too long for the buffer: as much as fits, cut at size - 1.
        std::string whole;
        const int needed = WideCharToMultiByte(encoding, 0, wide.c_str(), -1, nullptr, 0, "?", nullptr);
        if (needed > 0) {
            whole.resize(static_cast<size_t>(needed));
            WideCharToMultiByte(encoding, 0, wide.c_str(), -1, whole.data(), needed, "?", nullptr);
            whole.copy(buffer, size - 1);
        } else {
            buffer[0] = '\0';
        }
    }
    // The copy of a cut text brings no terminator of its own, so it is set here.
    buffer[size - 1] = '\0';
    return buffer;
}

WStr::WStr(const char* text, AStringEncoding encoding) { Assign(*this, text, encoding); }

namespace Win {

GameInternal::GameInternal() : m_state(kConstructed), m_active(false), m_suspended(false)
{
    InitializeCriticalSection(&m_lock);
}

GameInternal::~GameInternal()
{
    // UnInit takes the lock, so it has to run before the section is deleted.
    UnInit();
    DeleteCriticalSection(&m_lock);
}

int32_t GameInternal::Init(int)
{
    Lock lock(m_lock);
    // Works only from kConstructed. A repeated call changes nothing and returns the present state;
    // after UnInit the setup runs again.
    if (m_state != kConstructed)
        return m_state;
    // The title and the string tables come from the application's bundle:
    // without it the game must not start.
    CFBundleRef bundle = CFBundleGetMainBundle();
    if (bundle == nullptr)
        return m_state;
    ProcessSerialNumber front{}, current{};
    Boolean same = false;
    // Activation messages report only changes, so the starting value is asked for here. A failure
    // in any of the three calls counts as not active.
    m_active = GetFrontProcess(&front) == noErr && GetCurrentProcess(&current) == noErr &&
               SameProcess(&front, &current, &same) == noErr && same;
    static const wchar_t* const kLanguages[] = {L"en", L"de", L"fr", L"ja", L"it", L"es"};
    const int code = QEL::GetLanguageCode();
    // Codes 1 to 6 pick entries 0 to 5: code 3 gives "fr". Any other code gives "en".
    m_language = kLanguages[code >= 1 && code <= 6 ? code - 1 : 0];
    CFTypeRef name = CFBundleGetValueForInfoDictionaryKey(bundle, kCFBundleNameKey);
    m_title = name && CFGetTypeID(name) == CFStringGetTypeID() ? WideOf(static_cast<CFStringRef>(name)) : std::wstring();
    m_state = kInitialised;
    return m_state;
}

void GameInternal::UnInit()
{
    Lock lock(m_lock);
    // Only the state goes back; title, language and the two flags keep their values.
    m_state = kConstructed;
}

int32_t GameInternal::GetState()
{
    Lock lock(m_lock);
    return m_state;
}

bool GameInternal::IsAppActive()
{
    Lock lock(m_lock);
    return m_active;
}

bool GameInternal::IsPowerSuspended()
{
    Lock lock(m_lock);
    return m_suspended;
}

std::wstring GameInternal::GetLanguage()
{
    Lock lock(m_lock);
    return m_language;
}

std::wstring GameInternal::GetTitle()
{
    Lock lock(m_lock);
    return m_title;
}

uint8_t GameInternal::GetCpuCoreCount()
{
    const ItemCount n = MPLibraryIsLoaded() ? MPProcessors() : 1;
    // Capped before the cast, which would otherwise wrap: 300 would become 44.
    return static_cast<uint8_t>(n > 255 ? 255 : n);
}

// Builds the user's folder of that type, then "/Tessary" if asked for, then the bundle's name,
// making the folders as it goes. An empty string means that some step failed.
std::wstring GameInternal::GetShellPath(OSType folderType, bool insidePorter)
{
    Lock lock(m_lock);
    FSRef folder;
    UInt8 path[kTextBufferSize];
    if (FSFindFolder(kUserDomain, folderType, kCreateFolder, &folder) != noErr || FSRefMakePath(&folder, path, sizeof path) != noErr)
        return std::wstring();
    std::string result = reinterpret_cast<const char*>(path);
    if (insidePorter) {
        result += "/Tessary";
        if (!MakeFolder(result))
            return std::wstring();
    }
    CFTypeRef name = CFBundleGetValueForInfoDictionaryKey(CFBundleGetMainBundle(), kCFBundleNameKey);
    char bundleName[kTextBufferSize];
    // The name becomes a single path component, so an empty one or one with a slash is refused: it
    // would lead to a different folder.
    if (!name || CFGetTypeID(name) != CFStringGetTypeID() ||
        !CFStringGetCString(static_cast<CFStringRef>(name), bundleName, sizeof bundleName, kCFStringEncodingUTF8) ||
        bundleName[0] == '\0' || std::strchr(bundleName, '/'))
        return std::wstring();
    result += "/";
    result += bundleName;
    // Has to be found out before MakeFolder, after which the folder exists in either case. It
    // limits the copying of old documents to the run that first makes the folder.
    const bool fresh = folderType == kDocumentsFolderType && insidePorter && !IsFolder(result);
    if (result.size() >= kTextBufferSize || !MakeFolder(result))
        return std::wstring();
    if (fresh)
        AdoptOldDocuments(result, std::string("/Tessary/") + bundleName);
    std::wstring wide;
    Assign(wide, result.c_str(), kUTF8);
    return wide;
}

std::wstring GameInternal::GetPathTemp()
{
    Lock lock(m_lock);
    // Takes m_lock a second time on this thread, which a critical section allows.
    std::wstring path = GetShellPath(kChewableItemsFolderType, false);
    if (path.empty())
        return path;
    // The process id gives each running copy of the game a folder of its own.
    path += m_tempPrefix + std::to_wstring(getpid()) + m_tempSuffix;
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

LRESULT GameInternal::WindowProc(WNDPROC defaultProc, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kMsgEndSession:
        // A wParam of 0 means the session is not ending after all, so the message goes on to the
        // default procedure; otherwise it is treated as a close.
        if (wParam == 0)
            break;
        [[fallthrough]];
    case kMsgClose:
        // Only asks the message loop to quit. The default procedure is not called, since it would
        // destroy the window.
        if (gMessageLink.postQuitMessage)
            gMessageLink.postQuitMessage(0);
        return 0;
    case kMsgActivateApp: {
        // The lock ends with this block, so the default procedure below runs without it.
        Lock lock(m_lock);
        m_active = wParam != 0;
        break;
    }
    case kMsgSysCommand:
        // Windows uses the low four bits of this wParam itself, so they are masked off: 0xF142
        // still matches kScreenSave. Returning 0 keeps the screen saver and monitor power-down
        // from starting.
        if ((wParam & 0xFFF0) == kScreenSave || (wParam & 0xFFF0) == kMonitorPower)
            return 0;
        break;
    case kMsgPowerBroadcast: {
        Lock lock(m_lock);
        if (wParam == kPowerSuspend)
            m_suspended = true;
        else if (wParam == kPowerResumeAutomatic)
            m_suspended = false;
        break;
    }
    default: break;
    }
    return defaultProc ? defaultProc(window, message, wParam, lParam) : 0;
}

// The leading :: in the call below is needed: without it the name would find this method instead
// of the system function.
void GameInternal::TerminateProcess(UINT exitCode)
{
    UnInit();
    ::TerminateProcess(GetCurrentProcess(), exitCode);
    std::abort(); // not reached: the process ends in the exit hook
}

void GameInternal::SetConfigString(const std::wstring& key, const std::wstring& value)
{
    CFStringRef cfKey = CreateUTF8CFString(key);
    CFStringRef cfValue = CreateUTF8CFString(value);
    // Writes only when both strings could be made, and synchronises after each write. The releases
    // below are guarded because CFRelease does not accept null.
    if (cfKey && cfValue) {
        QEL::SetPrefValue(cfKey, cfValue);
        QEL::SynchronizePrefs();
    }
    if (cfValue)
        CFRelease(cfValue);
    if (cfKey)
        CFRelease(cfKey);
}

std::wstring GameInternal::GetConfigString(const std::wstring& key, const std::wstring& defaultValue, bool create)
{
    CFStringRef cfKey = CreateUTF8CFString(key);
    if (!cfKey)
        return defaultValue;
    // The copied value belongs to this method and is released once its text has been taken. A
    // stored empty string is returned as it is; the default is for a missing or unreadable value.
    CFPropertyListRef stored = CFPreferencesCopyAppValue(cfKey, kCFPreferencesCurrentApplication);
    CFRelease(cfKey);
    std::wstring text;
    if (stored) {
        const bool readable = StoredText(stored, &text);
        CFRelease(stored);
        // A value of another kind (a dictionary, say) is not the game's: it
        // reads as the default and is left as it is.
        return readable ? text : defaultValue;
    }
    if (create)
        SetConfigString(key, defaultValue);
    return defaultValue;
}

double GameInternal::GetConfigNumber(const std::wstring& key, double defaultValue, bool create)
{
    Lock lock(m_lock);
    // With an empty default, an empty result can mean a missing key, an empty string or a value of
    // another kind. The HasPref test below tells these apart, so that create fills in a missing
    // key but leaves an existing value alone.
    const std::wstring text = GetConfigString(key, std::wstring(), false);
    if (!text.empty()) {
        std::wistringstream in(text);
        double value = 0;
        // Reads the number at the start of the text: "12 px" gives 12, while "TRUE" gives the
        // default.
        if (in >> value)
            return value;
        return defaultValue;
    }
    if (create) {
        CFStringRef cfKey = CreateUTF8CFString(key);
        const bool absent = cfKey && !QEL::HasPref(cfKey);
        if (cfKey)
            CFRelease(cfKey);
        if (absent)
            SetConfigNumber(key, defaultValue);
    }
    return defaultValue;
}

void GameInternal::SetConfigNumber(const std::wstring& key, double value)
{
    Lock lock(m_lock);
    std::wostringstream out;
    out << value; // six significant digits, fixed or scientific, whichever is shorter
    SetConfigString(key, out.str());
}

GameInternal& Instance()
{
    // Built at the first call, and only once even if several threads arrive together.
    static GameInternal instance;
    return instance;
}

void SetWindowMessageLink(const WindowMessageLink& link) { gMessageLink = link; }

namespace {

LRESULT DefaultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return gMessageLink.defWindowProc ? gMessageLink.defWindowProc(window, message, wParam, lParam) : 0;
}

// Returns the caller's own buffer, with the text cut to fit it.
char* Narrow(const std::wstring& text, char* buffer, size_t size) { return Assign(buffer, size, text, kSystemCodePage); }

} // namespace

int32_t Init() { return Instance().Init(0); }
void Shutdown() {}
bool IsAppActive() { return Instance().IsAppActive(); }
uint8_t GetCpuCoreCount() { return Instance().GetCpuCoreCount(); }

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Instance().WindowProc(DefaultWindowProc, window, message, wParam, lParam);
}

void TerminateProcess(UINT exitCode) { Instance().TerminateProcess(exitCode); }

double GetConfigNumber(const char* key, double defaultValue, bool create)
{
    return Instance().GetConfigNumber(WStr(key, kSystemCodePage), defaultValue, create);
}

int ConfigNumberToInt(double value, int defaultValue)
{
    // Compared before the cast: truncation keeps anything above INT_MIN - 1 and below INT_MAX + 1.
    if (!(value > double(std::numeric_limits<int>::min()) - 1.0 && value < double(std::numeric_limits<int>::max()) + 1.0))
        return defaultValue;
    return int(value);
}

float ConfigNumberToFloat(double value, float defaultValue)
{
    if (!std::isfinite(value) || std::fabs(value) > double(std::numeric_limits<float>::max()))
        return defaultValue;
    return float(value);
}

void SetConfigString(const char* key, const char* value)
{
    Instance().SetConfigString(WStr(key, kSystemCodePage), WStr(value, kSystemCodePage));
}

char* GetConfigString(const char* key, char* buffer, size_t size, const char* defaultValue, bool create)
{
    return Narrow(Instance().GetConfigString(WStr(key, kSystemCodePage), WStr(defaultValue, kSystemCodePage), create), buffer, size);
}

char* GetDocumentsPath(char* buffer, size_t size) { return Narrow(Instance().GetShellPath(kDocumentsFolderType, true), buffer, size); }
char* GetPathTemp(char* buffer, size_t size) { return Narrow(Instance().GetPathTemp(), buffer, size); }
char* GetLanguage(char* buffer, size_t size) { return Narrow(Instance().GetLanguage(), buffer, size); }
char* GetTitle(char* buffer, size_t size) { return Narrow(Instance().GetTitle(), buffer, size); }

} // namespace Win
} // namespace Tessary
