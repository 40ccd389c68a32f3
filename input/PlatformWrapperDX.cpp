#include "input/PlatformWrapperDX.h"

#include "platform/shell/GameInternal.h"

#include <cstdio>
#include <cstring>
#include <string>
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
// once every byte is on disk, so a failed write keeps the previous save.
void PlatformWrapperDX::ServeSave(const SaveRequest& request)
{
    const std::string folder = DocumentsFolder();
    const bool usable = !folder.empty() && IsPlainFileName(request.fileName) && (request.data || request.size == 0);
    if (!usable) {
        ReportSave(kSaveStatusFailed, kSaveErrorWriteFailed);
        return;
    }
    const std::string path = folder + request.fileName;
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        ReportSave(kSaveStatusFailed, kSaveErrorWriteFailed);
        return;
    }
    const size_t written = request.size ? std::fwrite(request.data, 1, request.size, file) : 0;
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (written != request.size || !flushed || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        ReportSave(kSaveStatusFailed, kSaveErrorWriteFailed);
        return;
    }
    ReportSave(kSaveStatusSucceeded, kSaveErrorNone);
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
