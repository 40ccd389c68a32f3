// What the material-system tests share: a catalog in a temporary data root
// with the material and shader-pack handlers (MaterialText.h has the text helpers).
#pragma once

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialAssetTypes.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"
#include "JovTech/System/MorvekRenderer/MatSys/tests/MaterialText.h"

#include <string>

namespace matsys_test {

class MaterialTest : public CatalogTest {
protected:
    void SetUp() override
    {
        CatalogTest::SetUp();
        StartCatalog();
        Morvek::InstallMaterialAssetHandlers();
        Morvek::MaterialRegistry::Instance().Reset();
    }
    void TearDown() override
    {
        Morvek::MaterialRegistry::Instance().Reset();
        CatalogTest::TearDown();
    }
    // A material read from text; owned by the test (Free).
    static Morvek::Material* Load(const std::string& text)
    {
        return Morvek::MaterialRegistry::Instance().LoadMaterial(text.data(), text.size());
    }
    static void Free(Morvek::Material* material) { Morvek::MaterialPools::Instance().FreeMaterial(material); }
    // A catalog item holding the material as its data.
    static AssetCatalogItem* Register(const char* name, Morvek::Material* material)
    {
        return AssetCatalog::GetOrAddItem(NameCrc(name), Morvek::kMaterialAssetType, 0, material, sizeof(Morvek::Material));
    }
};

} // namespace matsys_test
