/*
 * Supplies a fixed list of assets and turns asset lists into pack bytes in memory, so that tests
 * can share known input.
 */
#pragma once
// Small packs for the asset tests, laid out by the pack writer.

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/LevelPackWriter.h"

#include <string>
#include <vector>

inline std::vector<uint8_t> FixtureBytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

inline const std::vector<LevelPackAsset>& FixtureAssets()
{
    // Built once, on the first call, and shared by reference. The list covers several types,
    // different flags and group masks, and an asset with no data.
    static const std::vector<LevelPackAsset> assets = {
        {"Shared/Scripts/start.lua", ASSET_TYPE_SCRIPT, FixtureBytes("print('start')\n"), 0, 0x1},
        {"Plenk/Levels/room/room.xml", ASSET_TYPE_XML, FixtureBytes("<level name=\"room\"/>"), kLevelPackEntryPreload, 0x3},
        {"Plenk/Models/crate.gto", ASSET_TYPE_GTO_MODEL, std::vector<uint8_t>(100, 0xAB), kLevelPackEntryLoadModel, 0},
        {"Shared/empty.xml", ASSET_TYPE_XML, {}, 0, 0},
    };
    return assets;
}

// Assets are added in list order; the format test relies on this when it compares entry i with
// asset i.
inline std::vector<uint8_t> BuildPack(const std::string& name, const std::vector<LevelPackAsset>& assets)
{
    LevelPackWriter writer(name);
    for (const LevelPackAsset& a : assets)
        writer.AddAsset(a);
    std::vector<uint8_t> out;
    std::string error;
    writer.Build(out, error);
    return out;
}

inline std::vector<uint8_t> BuildFixturePack(const std::string& name)
{
    return BuildPack(name, FixtureAssets());
}
