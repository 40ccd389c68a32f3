#pragma once
// The file services the catalog needs, over game paths (Windows-style,
// relative to the data root that is the current directory): the core
// library's file streams and the platform layer's Win32 file functions.

#include "JovTech/Core/LibJOV/JovFile.h"
#include "JovTech/Core/LibJOV/assets/LevelPackFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>


// A file opened for reading at arbitrary offsets.
class AssetFileSource : public LevelPackSource {
public:
    static AssetFileSource* Open(const char* gamePath);  // null when it cannot be opened
    uint64_t Size() const override { return mSize; }
    bool ReadAt(uint64_t offset, void* buffer, size_t count) override;

private:
    AssetFileSource() = default;
    JovInFile mFile;
    uint64_t mSize = 0;
};

bool AssetFileExists(const char* gamePath);
bool AssetReadWholeFile(const char* gamePath, std::vector<char>& out);  // false when missing or unreadable
bool AssetWriteWholeFile(const char* gamePath, const void* data, size_t size, bool append);
std::vector<std::string> AssetListFiles(const char* gameFolder, const char* suffix);  // file names, sorted
struct AssetFileTimes {
    int64_t change = 0;  // status-change time, standing for creation
    int64_t write = 0;
    uint64_t size = 0;
};
bool AssetGetFileTimes(const char* gamePath, AssetFileTimes* times);  // false when missing
bool AssetCopyFile(const char* source, const char* destination, bool failIfExists);
bool AssetClearReadOnly(const char* gamePath);
bool AssetMakeFolders(const char* gameFolder);  // every missing folder; one that exists counts as made
