#include "JovTech/Core/LibJOV/assets/AssetFiles.h"

#include "JovTech/Core/LibJOV/JovSystem.h"

#include "JovTech/Core/LibJOV/assets/PackBytes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace fs = std::filesystem;

std::string AssetHostPath(const char* gamePath)
{
    std::string path = gamePath == nullptr ? std::string() : std::string(gamePath);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

AssetFileSource* AssetFileSource::Open(const char* gamePath)
{
    auto* source = new AssetFileSource();
    if (gamePath == nullptr || !source->mFile.Open(gamePath)) {
        delete source;
        return nullptr;
    }
    source->mSize = static_cast<uint64_t>(source->mFile.BytesLeft());
    return source;
}

bool AssetFileSource::ReadAt(uint64_t offset, void* buffer, size_t count)
{
    // Files are below 2 GiB (JovInFile refuses larger ones), so offsets fit.
    if (!RangeFits(offset, count, mSize) || !mFile.Seek(static_cast<int32_t>(offset)))
        return false;
    return count == 0 || mFile.Read(buffer, count) == count;
}

bool AssetFileExists(const char* gamePath)
{
    return gamePath != nullptr && JovFileExists(gamePath);
}

bool AssetReadWholeFile(const char* gamePath, std::vector<char>& out)
{
    out.clear();
    std::unique_ptr<AssetFileSource> file(AssetFileSource::Open(gamePath));
    if (!file)
        return false;
    out.resize(static_cast<size_t>(file->Size()));
    return file->ReadAt(0, out.data(), out.size());
}

bool AssetWriteWholeFile(const char* gamePath, const void* data, size_t size, bool append)
{
    std::FILE* f = gamePath == nullptr ? nullptr : jov::sys::OpenFile(gamePath, append ? "ab" : "wb");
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
