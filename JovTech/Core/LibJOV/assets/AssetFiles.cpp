/*
 * Gives the catalog whole-file and random-access reads, writes, folder listings, time stamps,
 * copies and folder creation over game paths. Reads go through AssetFileSource, which fixes the
 * size at opening and checks each range against it; AssetReadWholeFile is built on it. The rest
 * calls the C runtime or Win32 functions directly. Failures come back as false, null or an empty
 * list, and no state is shared between calls.
 */
#include "JovTech/Core/LibJOV/assets/AssetFiles.h"

#include "JovTech/Core/LibJOV/assets/PackBytes.h"
#include "platform/win32/CRuntimeFiles.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>

// The caller owns the returned object and must delete it.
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
    // A short read counts as failure, while a read of zero bytes succeeds without touching the
    // file.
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
    // When the read fails, out keeps its full size, so the result must be checked before the bytes
    // are used.
    return file->ReadAt(0, out.data(), out.size());
}

bool AssetWriteWholeFile(const char* gamePath, const void* data, size_t size, bool append)
{
    FILE* f = gamePath == nullptr ? nullptr : QEL::fopen(gamePath, append ? "ab" : "wb");
    if (f == nullptr)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    // fclose flushes buffered data, so a full disk may show up just here; it must run even when
    // fwrite failed.
    return std::fclose(f) == 0 && written;
}

std::vector<std::string> AssetListFiles(const char* gameFolder, const char* suffix)
{
    std::vector<std::string> names;
    const std::string pattern = std::string(gameFolder == nullptr ? "" : gameFolder) + "\\*" + (suffix ? suffix : "");
    WIN32_FIND_DATAA found {};
    HANDLE find = FindFirstFileA(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            names.push_back(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    // FindNextFileA promises no order, so sorting keeps the result the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

int64_t FileTimeValue(const FILETIME& t)
{
    // FILETIME holds two 32-bit halves; joined, they compare as one number.
    return static_cast<int64_t>((uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime);
}

bool IsFolder(const char* gamePath)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    return GetFileAttributesExA(gamePath, GetFileExInfoStandard, &data) &&
           (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool AssetGetFileTimes(const char* gamePath, AssetFileTimes* times)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (gamePath == nullptr || !GetFileAttributesExA(gamePath, GetFileExInfoStandard, &data))
        return false;
    times->change = FileTimeValue(data.ftCreationTime);
    times->write = FileTimeValue(data.ftLastWriteTime);
    times->size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    return true;
}

bool AssetCopyFile(const char* source, const char* destination, bool failIfExists)
{
    return source != nullptr && destination != nullptr && CopyFileA(source, destination, failIfExists ? TRUE : FALSE);
}

bool AssetClearReadOnly(const char* gamePath)
{
    // This replaces the whole attribute set, so hidden and system flags go too.
    return gamePath != nullptr && SetFileAttributesA(gamePath, FILE_ATTRIBUTE_NORMAL);
}

bool AssetMakeFolders(const char* gameFolder)
{
    if (gameFolder == nullptr || gameFolder[0] == '\0')
        return true;
    // Each folder along the path, from the top down.
    std::string path = gameFolder;
    // "a/b/c" tries "a", "a/b" and "a/b/c". Starting at 1 keeps the first part from being empty.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/' && path[i] != '\\')
            continue;
        const std::string part = path.substr(0, i);
        if (!IsFolder(part.c_str()))
            CreateDirectoryA(part.c_str(), nullptr);
    }
    // Creation results are ignored above, because another thread may have made a folder first;
    // this final check decides.
    return IsFolder(gameFolder);
}
