#include "input/PlatformWrapperDX.h"

#include "platform/shell/GameInternal.h"
#include "platform/win32/DurableFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

PlatformWrapperBase::~PlatformWrapperBase() = default;
void PlatformWrapperBase::MovieSubmit() {}
uint32_t PlatformWrapperBase::GetPendingNotificationFlags() { return 0; }
bool PlatformWrapperBase::CheckAndClearNotificationFlag(PlatformNotification) { return false; }
void PlatformWrapperBase::SetPendingNotificationFlag(PlatformNotification) {}

namespace {

constexpr size_t kPathSize = 1024;

// The documents folder and a separator, or "" when there is none.
std::string DocumentsFolder()
{
    char folder[kPathSize] = {};
    if (!Tessary::Win::GetDocumentsPath(folder, sizeof folder) || folder[0] == '\0')
        return "";
    return std::string(folder) + "/";
}

// The name of the n-th kept copy of a save file: the first is the aside
// name itself, the later ones carry their number.
std::string KeptCopyName(const std::string& aside, int number)
{
    return number <= 1 ? aside : aside + "." + std::to_string(number);
}

// The numbers of the kept copies in the folder, lowest (oldest) first.
std::vector<int> KeptCopyNumbers(const std::string& folder, const std::string& aside)
{
    std::vector<int> numbers;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return numbers;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string entryName = entry->d_name;
        if (entryName == aside) {
            numbers.push_back(1);
            continue;
        }
        if (entryName.size() <= aside.size() + 1 || entryName.compare(0, aside.size() + 1, aside + ".") != 0)
            continue;
        const std::string digits = entryName.substr(aside.size() + 1);
        if (digits.size() > 9 || digits[0] == '0' ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        if (const int number = std::stoi(digits); number >= 2)
            numbers.push_back(number);
    }
    ::closedir(listing);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// True when both files can be read and hold the same bytes.
bool SameFileBytes(const std::string& a, const std::string& b)
{
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    if (!first || !second)
        return false;
    char left[16384];
    char right[16384];
    for (;;) {
        first.read(left, sizeof left);
        second.read(right, sizeof right);
        if (first.gcount() != second.gcount() || std::memcmp(left, right, size_t(first.gcount())) != 0)
            return false;
        if (!first || !second)
            return first.eof() && second.eof();
    }
}

} // namespace

PlatformWrapperDX& PlatformWrapperDX::Instance()
{
    static PlatformWrapperDX wrapper;
    return wrapper;
}

PlatformWrapperDX::~PlatformWrapperDX() = default;

bool PlatformWrapperDX::IsApplicationInactive()
{
    return !Tessary::Win::IsAppActive();
}

void PlatformWrapperDX::Update(float timeStep)
{
    MovieInputStep(timeStep);
    const SaveRequest* save = nullptr;
    const LoadRequest* load = nullptr;
    {
        std::lock_guard<std::recursive_mutex> hold(m_movieLock);
        std::swap(save, m_pendingSave);
        if (!save)
            std::swap(load, m_pendingLoad);
    }
    if (save)
        ServeSave(*save);
    else if (load)
        ServeLoad(*load);
}

int PlatformWrapperDX::SetSaveDataTarget(int, const SaveRequest* request)
{
    std::lock_guard<std::recursive_mutex> hold(m_movieLock);
    m_pendingSave = request;
    return 1;
}

int PlatformWrapperDX::SetLoadDataTarget(int, const LoadRequest* request)
{
    std::lock_guard<std::recursive_mutex> hold(m_movieLock);
    m_pendingLoad = request;
    return 1;
}

bool PlatformWrapperDX::IsPlainFileName(const char* name)
{
    if (!name || name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return std::strpbrk(name, "/\\") == nullptr;
}

void PlatformWrapperDX::ReportSave(SaveDataStatus status, SaveDataError error)
{
    if (error != kSaveErrorNone && m_saveError)
        m_saveError(error, nullptr);
    if (m_saveStatus)
        m_saveStatus(status, nullptr);
}

// The save goes to a temporary file beside the old one and replaces it only
// once every byte and the rename are on disk, so a failed write (or a crash
// or a power cut during it) keeps the previous save.
void PlatformWrapperDX::ServeSave(const SaveRequest& request)
{
    const std::string folder = DocumentsFolder();
    const bool usable = !folder.empty() && IsPlainFileName(request.fileName) && (request.data || request.size == 0);
    if (!usable || !QEL::ReplaceFileDurably(folder + request.fileName, request.data, request.size)) {
        ReportSave(kSaveStatusFailed, kSaveErrorWriteFailed);
        return;
    }
    ReportSave(kSaveStatusSucceeded, kSaveErrorNone);
}

long long PlatformWrapperDX::SaveFileSize(const char* name)
{
    const std::string folder = DocumentsFolder();
    struct stat info {};
    if (folder.empty() || !IsPlainFileName(name) || ::stat((folder + name).c_str(), &info) != 0)
        return -1;
    return (info.st_mode & S_IFMT) == S_IFREG ? (long long)info.st_size : -1;
}

PlatformWrapperDX::AsideResult PlatformWrapperDX::KeepSaveFileAside(const char* name, const char* asideName,
                                                                   std::string* keptName)
{
    const std::string folder = DocumentsFolder();
    if (folder.empty() || !IsPlainFileName(name) || !IsPlainFileName(asideName))
        return kAsideFailed;
    const std::vector<int> kept = KeptCopyNumbers(folder, asideName);
    if (!kept.empty() && SameFileBytes(folder + name, folder + KeptCopyName(asideName, kept.back()))) {
        if (keptName)
            *keptName = KeptCopyName(asideName, kept.back());
        return kAsideKept;
    }
    const std::string copy = KeptCopyName(asideName, kept.empty() ? 1 : kept.back() + 1);
    switch (QEL::CopyFileDurably(folder + name, folder + copy)) {
    case QEL::CopyResult::kCopied: break;
    case QEL::CopyResult::kNoSource: return kAsideNoFile;
    case QEL::CopyResult::kFailed: return kAsideFailed;
    }
    // Only once the new copy is on disk do the oldest make room for it.
    for (size_t i = 0; i + kKeptSaveCopies <= kept.size(); ++i)
        ::unlink((folder + KeptCopyName(asideName, kept[i])).c_str());
    if (keptName)
        *keptName = copy;
    return kAsideKept;
}

void PlatformWrapperDX::ServeLoad(const LoadRequest& request)
{
    const std::string folder = DocumentsFolder();
    std::FILE* file = nullptr;
    if (!folder.empty() && IsPlainFileName(request.fileName))
        file = std::fopen((folder + request.fileName).c_str(), "rb");
    if (!file) {
        ReportSave(kSaveStatusFailed, kSaveErrorCannotOpen);
        return;
    }
    size_t read = 0;
    if (request.buffer && request.size)
        read = std::fread(request.buffer, 1, request.size, file);
    std::fclose(file);
    if (read < request.size) {
        ReportSave(kSaveStatusFailed, kSaveErrorFileTooShort);
        return;
    }
    ReportSave(kSaveStatusSucceeded, kSaveErrorNone);
}
