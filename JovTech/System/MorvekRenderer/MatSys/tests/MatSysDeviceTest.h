// A material-system test on a Direct3D device: a catalog in a temporary data
// root with the material and shader-pack handlers, the device bound for
// shader packs, and helpers that build shaders and packs.
#pragma once

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/assets/tests/TempCatalogRoot.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialAssetTypes.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"
#include "JovTech/System/MorvekRenderer/MatSys/ShaderVariation.h"
#include "JovTech/System/MorvekRenderer/MatSys/tests/MaterialText.h"
#include "JovTech/System/MorvekRenderer/Device/ShaderCache.h"
#include "platform/d3d9/tests/D3D9TestSupport.h"
#include "tests/support/ShaderAssembler.h"
#include "tools/shaderpack/VariationPackWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace matsys_test {

using Constants = std::vector<std::pair<std::string, uint16_t>>;

inline std::vector<uint32_t> Build(const char* rows, const Constants& constants, const Constants& samplers = {})
{
    qo_test::ShaderAssembler assembler;
    for (const auto& [name, reg] : constants)
        assembler.AddFloatConstant(name, reg);
    for (const auto& [name, reg] : samplers)
        assembler.AddSampler(name, reg);
    std::vector<uint32_t> tokens;
    std::string error;
    EXPECT_TRUE(assembler.Assemble(rows, &tokens, &error)) << error;
    return tokens;
}

// A defining material with a draw routine on the shader file that maps the
// inputs to the material's properties of the same names.
inline std::string LitMaterial(const std::string& name, const std::string& properties,
                               const std::vector<std::string>& inputs, const std::string& shaderFile = "Shared/Shaders/Lit.fx")
{
    std::string draw = "<routine name=\"Draw\"><input name=\"ShaderFile\" type=\"string\" constant=\"" + shaderFile + "\"/>";
    for (const std::string& input : inputs)
        draw += "<input name=\"" + input + "\" variable=\"Materials." + input + "\"/>";
    draw += "</routine>";
    return "<materialDefinition name=\"" + name + "\">" + properties +
           "<techniques><technique platform=\"hlsl\"><pass><routine name=\"SetRenderState\"/>" + draw +
           "</pass></technique></techniques></materialDefinition>";
}

// A catalog in a fresh temporary data root (the current folder while it is
// open) with the built-in asset types and the material handlers, and an
// empty material registry; Close puts everything back and removes the root
// (the caller frees its materials and packs before).
struct CatalogRoot : TempCatalogRoot {
    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(TempCatalogRoot::Open("matsys"));
        StartCatalog();
        Morvek::InstallMaterialAssetHandlers();
        Morvek::MaterialRegistry::Instance().Reset();
    }
};

class MatSysDeviceTest : public d3d9_test::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        mCatalog.Open();
        mBinding.device = mDevice;
        mBinding.cache = &mCache;
        mBinding.vertexShaderCounter = &mVertexCount;
        mBinding.pixelShaderCounter = &mPixelCount;
        Morvek::BindShaderPackDevice(&mBinding);
    }
    void TearDown() override
    {
        Morvek::MaterialRegistry::Instance().Reset();
        for (Morvek::Material* m : mMaterials)
            Morvek::MaterialPools::Instance().FreeMaterial(m);
        for (Morvek::ShaderVariationPack* p : mPacks)
            delete p;
        mCatalog.Close();
        Morvek::BindShaderPackDevice(nullptr);
        DeviceTest::TearDown();
    }
    // A pack read from the variations and filed in the catalog under the name.
    Morvek::ShaderVariationPack* AddPack(const char* name, const std::vector<shaderpack::Variation>& variations)
    {
        const std::string bytes = shaderpack::WriteVariationPack(variations);
        Morvek::ShaderVariationPack* pack = Morvek::LoadVariationPack(&Morvek::MaterialRegistry::Instance(), nullptr,
                                                                      nullptr, bytes.data(), bytes.size());
        EXPECT_NE(pack, nullptr) << Morvek::LastVariationPackError();
        mPacks.push_back(pack);
        AssetCatalog::GetOrAddItem(NameCrc(name), ASSET_TYPE_SHADERVARIATIONFILE_D, 0, pack, uint32_t(bytes.size()));
        return pack;
    }
    // A material read from text, freed by the fixture.
    Morvek::Material* Load(const std::string& text)
    {
        Morvek::Material* m = Morvek::MaterialRegistry::Instance().LoadMaterial(text.data(), text.size());
        if (m != nullptr)
            mMaterials.push_back(m);
        return m;
    }

    Morvek::ShaderCache mCache;
    uint32_t mVertexCount = 0, mPixelCount = 0;
    Morvek::ShaderPackDevice mBinding;
    std::vector<Morvek::Material*> mMaterials;
    std::vector<Morvek::ShaderVariationPack*> mPacks;
    CatalogRoot mCatalog;
};

} // namespace matsys_test
