// The game UI's test material: presentation assets filed in an in-memory
// catalog under a temporary data root, and the test presentation: a scene
// root holding a "UIContract" contract element, a text and a model.
#pragma once

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/assets/tests/TempCatalogRoot.h"
#include "JovTech/System/UI/KivraAssetStream.h"
#include "tests/support/BgfWriter.h"
#include "ui_runtime/kernel/ElementKinds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace UITest {

constexpr uint32_t Id(const char* name) { return Kivra::HashAttributeName(name); }

// screenFinished: written on the contract element unless negative.
inline BgfWrite::Document TestPresentation(int screenFinished = -1, const char* title = "title")
{
    using BgfWrite::Attribute;
    namespace Kind = Kivra::Attr::Kind;
    std::vector<Attribute> contract = {Attribute::Text(Id("name"), "UIContract"),
                                       Attribute::Text(Id("_AKContractClass"), "UIContract")};
    if (screenFinished >= 0)
        contract.push_back(Attribute::Bool(Id("screenFinished"), screenFinished != 0));
    BgfWrite::Document d;
    d.elements = {
        {1, Kind::Scene, {Attribute::Text(Id("name"), "root")}},
        {2, Kind::Contract, contract},
        {3, Kind::Text, {Attribute::Text(Id("name"), title), Attribute::Text(Id("textstring"), "Plenk")}},
        {4, Kind::Model, {Attribute::Text(Id("name"), "figure")}},
    };
    d.root = {1, {{2, {}}, {3, {}}, {4, {}}}};
    return d;
}

// A data root with a running catalog whose presentation assets the test files itself.
class CatalogFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(mRoot.Open("morvek_ui"));
        TempCatalogRoot::StartCatalog();
    }
    void TearDown() override
    {
        for (const auto& [key, type] : mFiled) {
            if (AssetCatalogItem* item = AssetCatalog::FindItem(key, type)) {
                jov_free(item->mData);
                item->mData = nullptr;
            }
            AssetCatalog::RemoveItem(key, type);
        }
        mFiled.clear();
        mRoot.Close();
    }
    // Files the bytes, in a block of exactly their length, under the asset name.
    AssetCatalogItem* File(const std::string& name, const std::vector<uint8_t>& bytes, uint32_t flags = 0,
                           uint32_t type = Morvek::kKivraSceneAssetType)
    {
        void* data = jov_alloc(16, bytes.empty() ? 1 : bytes.size(), 16, "ui test asset", __FILE__, __LINE__);
        if (!bytes.empty())
            std::memcpy(data, bytes.data(), bytes.size());
        const uint32_t key = AssetCatalog::AssetNameCrc(name.c_str(), false);
        AssetCatalogItem* item = AssetCatalog::GetOrAddItem(key, type, 0, data, uint32_t(bytes.size()));
        EXPECT_NE(item, nullptr);
        if (item)
            item->mFlags |= flags;
        mFiled.push_back({key, type});
        return item;
    }
    static std::vector<uint8_t> Compress(const std::vector<uint8_t>& source)
    {
        std::vector<uint8_t> out(Morvek::CompressedPresentationBound(source.size()));
        uint32_t length = 0;
        EXPECT_TRUE(Morvek::KivraManager::CompressPresentation(source.data(), out.data(), uint32_t(source.size()),
                                                               uint32_t(out.size()), &length));
        out.resize(length);
        return out;
    }

    TempCatalogRoot mRoot;
    std::vector<std::pair<uint32_t, uint32_t>> mFiled;  // name CRC, asset type
};

} // namespace UITest
