#include "JovTech/Core/LibJOV/assets/AssetFiles.h"

#include "JovTech/Core/LibJOV/assets/PackBytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::string AssetHostPath(const char* gamePath)
{
    std::string path = gamePath == nullptr ? std::string() : std::string(gamePath);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

AssetFileSource::~AssetFileSource()
{
    close(mFd);
}

AssetFileSource* AssetFileSource::Open(const char* gamePath)
{
    const std::string path = AssetHostPath(gamePath);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    return new AssetFileSource(fd, static_cast<uint64_t>(st.st_size));
}

bool AssetFileSource::ReadAt(uint64_t offset, void* buffer, size_t count)
{
    if (!RangeFits(offset, count, mSize))
        return false;
    auto* out = static_cast<char*>(buffer);
    while (count > 0) {
        const ssize_t n = pread(mFd, out, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        offset += static_cast<uint64_t>(n);
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool AssetFileExists(const char* gamePath)
{
    struct stat st {};
    return gamePath != nullptr && stat(AssetHostPath(gamePath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool AssetReadWholeFile(const char* gamePath, std::vector<char>& out)
{
    out.clear();
    std::unique_ptr<AssetFileSource> file(AssetFileSource::Open(gamePath));
    if (!file || file->Size() > (uint64_t{1} << 31))
        return false;
    out.resize(static_cast<size_t>(file->Size()));
    return file->ReadAt(0, out.data(), out.size());
}

bool AssetWriteWholeFile(const char* gamePath, const void* data, size_t size, bool append)
{
    FILE* f = std::fopen(AssetHostPath(gamePath).c_str(), append ? "ab" : "wb");
    if (f == nullptr)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}

std::vector<std::string> AssetListFiles(const char* gameFolder, const char* suffix)
{
    std::vector<std::string> names;
    std::error_code ec;
    const std::string folder = AssetHostPath(gameFolder);
    const std::string tail = suffix == nullptr ? std::string() : std::string(suffix);
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(ec) && name.size() >= tail.size() &&
            name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool AssetGetFileTimes(const char* gamePath, AssetFileTimes* times)
{
    struct stat st {};
    if (gamePath == nullptr || stat(AssetHostPath(gamePath).c_str(), &st) != 0)
        return false;
    times->change = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
    times->write = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    times->size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool AssetCopyFile(const char* source, const char* destination, bool failIfExists)
{
    std::error_code ec;
    const auto options = failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing;
    return fs::copy_file(AssetHostPath(source), AssetHostPath(destination), options, ec) && !ec;
}

bool AssetMakeFolders(const char* gameFolder)
{
    std::error_code ec;
    const std::string folder = AssetHostPath(gameFolder);
    if (folder.empty())
        return true;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}
