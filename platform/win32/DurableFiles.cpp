#include "platform/win32/DurableFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace QEL {

namespace {

std::atomic<FileSyncHook> gSyncHook{nullptr};

int Sync(int descriptor)
{
    const FileSyncHook hook = gSyncHook.load();
    return hook ? hook(descriptor) : ::fsync(descriptor);
}

bool WriteAll(int descriptor, const char* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The replacement's steps around the writer that fills the temporary file.
bool Replace(const std::string& path, const std::function<bool(int)>& fill)
{
    const std::string temporary = path + ".tmp";
    const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    const bool written = fill(file) && Sync(file) == 0;
    const bool closed = ::close(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    // The rename is an entry of the folder: it is on disk once the folder is.
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool synced = Sync(folder) == 0;
    return ::close(folder) == 0 && synced;
}

} // namespace

void SetFileSyncHook(FileSyncHook hook) { gSyncHook.store(hook); }

bool ReplaceFileDurably(const std::string& path, const void* data, size_t size)
{
    if (!data && size != 0)
        return false;
    return Replace(path, [&](int file) { return WriteAll(file, static_cast<const char*>(data), size); });
}

CopyResult CopyFileDurably(const std::string& source, const std::string& destination)
{
    const int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return errno == ENOENT ? CopyResult::kNoSource : CopyResult::kFailed;
    const bool copied = Replace(destination, [from](int file) {
        char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(from, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return false;
            if (got == 0)
                return true;
            if (!WriteAll(file, buffer, size_t(got)))
                return false;
        }
    });
    ::close(from);
    return copied ? CopyResult::kCopied : CopyResult::kFailed;
}

}  // namespace QEL
