#pragma once
// Lays out a version-5 level pack from assets held in memory. The layout is
// fixed so that equal inputs give equal bytes:
//   header, lead block ("CargoData::Init" and "CargoData::Final" holding the
//   pack name, then any extra blobs), string table (paths in asset order,
//   padded to 16), entries, group-1 records (one per asset), group-2 records,
//   section records each followed by its elements (one section listing every
//   asset), group-1 data (each asset 16-aligned), group-2 data.

#include "JovTech/Core/LibJOV/assets/LevelPackFormat.h"

#include <cstdint>
#include <string>
#include <vector>

struct LevelPackAsset {
    std::string path;          // normalised: relative, '/' separators
    uint32_t typeId = 0;
    std::vector<uint8_t> data;
    uint32_t flags = 0;        // kLevelPackEntryLoadModel, kLevelPackEntryPreload
    uint32_t groupMask = 0;
};

class LevelPackWriter {
public:
    explicit LevelPackWriter(std::string packName) : mPackName(std::move(packName)) {}

    void AddAsset(LevelPackAsset asset) { mAssets.push_back(std::move(asset)); }
    void AddBlob(const std::string& name, std::vector<uint8_t> data);  // extra lead-block blob
    bool SetGroup2Data(std::vector<uint8_t> data);  // false when the pack already has a non-empty one
    size_t AssetCount() const { return mAssets.size(); }

    // The pack's bytes; false with a message for an asset the format cannot
    // hold (an empty path, 16 MiB or more of data, a file past 4 GiB) or
    // for a pack without assets.
    bool Build(std::vector<uint8_t>& out, std::string& error) const;
    // Builds and writes through a temporary file renamed over `fileName`.
    bool WriteFile(const std::string& fileName, std::string& error) const;

private:
    std::string mPackName;
    std::vector<LevelPackAsset> mAssets;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> mBlobs;
    std::vector<uint8_t> mGroup2Data;
};
