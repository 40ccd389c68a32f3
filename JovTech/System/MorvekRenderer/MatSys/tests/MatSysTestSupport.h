// What the material-system tests share: a catalog in a temporary data root
// with the material and shader-pack handlers, and material text helpers.
#pragma once

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialAssetTypes.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"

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

// A material file: a definition element around the given body.
inline std::string MaterialText(const std::string& name, const std::string& body, const std::string& definition = "")
{
    std::string head = "<materialDefinition name=\"" + name + "\"";
    if (!definition.empty())
        head += " definition=\"" + definition + "\"";
    return head + ">" + body + "</materialDefinition>";
}

inline std::string Property(const std::string& name, const std::string& type, const std::string& value,
                            const std::string& extra = "")
{
    return "<property name=\"" + name + "\" type=\"" + type + "\" default=\"" + value + "\" " + extra + "/>";
}

} // namespace matsys_test
