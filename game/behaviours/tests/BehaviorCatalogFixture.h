/*
 * Gives a test the asset catalog with files held in memory, so behaviour data can be loaded
 * without opening a pack. Add keeps the text in mFiles and points the catalog item's data at that
 * copy; AddDemo reads four demo files and passes each through Add. TearDown goes in the opposite
 * order: the behaviour assets first, then each item lets go of the borrowed text and is removed,
 * then the catalog itself shuts down.
 */
#pragma once
// A catalog holding a test's behaviour files (and, on request, the demo's
// files with the rig the build writes); every file goes with the test.
#include "game/behaviours/BehaviorData.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

class BehaviorCatalogFixture : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterBuiltinAssetTypes();
        AssetCatalog::Init(nullptr, "no-such/AssetPaths.txt", "no-such-catalog.txt", false, false);
    }
    void TearDown() override
    {
        BehaviorData::DestroyAssets();
        for (auto& [name, file] : mFiles) {
            const uint32_t key = AssetCatalog::AssetNameCrc(name.c_str(), false);
            if (AssetCatalogItem* item = AssetCatalog::FindItem(key, file.second))
                item->mData = nullptr;  // the test's own
            AssetCatalog::RemoveItem(key, file.second);
        }
        AssetCatalog::Shutdown();
    }
    void Add(const std::string& name, const std::string& text, uint32_t type = ASSET_TYPE_XML)
    {
        const uint32_t key = AssetCatalog::AssetNameCrc(name.c_str(), false);
        // The item keeps a bare pointer into this string, so it has to be the one in the map,
        // whose entries stay put as others are added. Adding the same name and type again replaces
        // the text, and the pointer and size are then set anew below.
        std::string& stored = mFiles[name].first;
        stored = text;
        mFiles[name].second = type;
        AssetCatalogItem* item = AssetCatalog::FindItem(key, type);
        if (item == nullptr)
            item = AssetCatalog::AddItem(key, type, 0, name.c_str(), nullptr, nullptr);
        ASSERT_NE(item, nullptr);
        item->mData = stored.data();
        item->mSize = uint32_t(stored.size());
    }
    // The demo's behaviour files and the rig the build writes.
    void AddDemo()
    {
        const std::string dir = std::string(QO_DEMO_DIR) + "/";
        for (const char* name : {"Plenk/Assets/Vurizize/BehaviorAssets.xml", "Plenk/Assets/Vurizize/MaleAverage.xml",
                                 "Plenk/Assets/Vurizize/MaleAverage_Macros.xml", "Shared/Vurizize/character.art"}) {
            std::ifstream in(dir + name, std::ios::binary);
            ASSERT_TRUE(in) << name;
            const bool rig = std::string(name).ends_with(".art");
            Add(name, std::string(std::istreambuf_iterator<char>(in), {}), rig ? ASSET_TYPE_VURIZIZE_BIN_PC : ASSET_TYPE_XML);
        }
    }

    std::map<std::string, std::pair<std::string, uint32_t>> mFiles;  // text and asset type by name
};
