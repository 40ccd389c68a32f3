#include "input/PlatformWrapperDX.h"

#include "platform/shell/GameInternal.h"
#include "platform/win32/DurableFiles.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <utility>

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
    // While a movie plays the update runs on the movie's worker.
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

PlatformWrapperDX::AsideResult PlatformWrapperDX::KeepSaveFileAside(const char* name, const char* asideName)
{
    const std::string folder = DocumentsFolder();
    if (folder.empty() || !IsPlainFileName(name) || !IsPlainFileName(asideName))
        return kAsideFailed;
    switch (QEL::CopyFileDurably(folder + name, folder + asideName)) {
    case QEL::CopyResult::kCopied: return kAsideKept;
    case QEL::CopyResult::kNoSource: return kAsideNoFile;
    case QEL::CopyResult::kFailed: return kAsideFailed;
    }
    return kAsideFailed;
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
