// Enumeration values to their published names.
#include "platform/extras/shaderasm/EnumNames.h"

#include "platform/d3d9/d3d9types.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The rows sit on the edges of the named ranges and in the gaps between them. Values 10 to 13 fall
// between two named render states and must not borrow a neighbour's name, 210 follows the highest
// named one, and uint32_t(-1) checks a value far outside the range.
TEST(EnumNames, ValuesGiveTheirNamesAndOthersTheUnknownText)
{
    const struct {
        // The lookups share one signature, so a single table can drive them all.
        const char* (*function)(uint32_t);
        uint32_t value;
        const char* name;
    } cases[] = {
        {QEL::RenderStateName, 0, "Unknown D3DRENDERSTATETYPE"},
        {QEL::RenderStateName, 7, "D3DRS_ZENABLE"},
        {QEL::RenderStateName, 9, "D3DRS_SHADEMODE"},
        {QEL::RenderStateName, 10, "Unknown D3DRENDERSTATETYPE"},
        {QEL::RenderStateName, 11, "Unknown D3DRENDERSTATETYPE"},
        {QEL::RenderStateName, 12, "Unknown D3DRENDERSTATETYPE"},
        {QEL::RenderStateName, 13, "Unknown D3DRENDERSTATETYPE"},
        {QEL::RenderStateName, 14, "D3DRS_ZWRITEENABLE"},
        {QEL::RenderStateName, 133, "D3DRS_WRAP5"},
        {QEL::RenderStateName, 203, "D3DRS_WRAP13"},
        {QEL::RenderStateName, 209, "D3DRS_BLENDOPALPHA"},
        {QEL::RenderStateName, 210, "Unknown D3DRENDERSTATETYPE"},
        {QEL::TextureStageStateName, D3DTSS_TEXTURETRANSFORMFLAGS, "D3DTSS_TEXTURETRANSFORMFLAGS"},
        {QEL::TextureStageStateName, 12, "Unknown D3DTEXTURESTAGESTATETYPE"},
        {QEL::TextureStageStateName, 32, "D3DTSS_CONSTANT"},
        {QEL::SamplerStateName, D3DSAMP_MAXANISOTROPY, "D3DSAMP_MAXANISOTROPY"},
        {QEL::SamplerStateName, 0, "Unknown D3DSAMPLERSTATETYPE"},
        {QEL::SamplerStateName, 14, "Unknown D3DSAMPLERSTATETYPE"},
        {QEL::RegisterSetName, 2, "D3DXRS_FLOAT4"},
        {QEL::RegisterSetName, uint32_t(-1), "Unknown D3DXREGISTER_SET"},
        {QEL::ParameterClassName, 5, "D3DXPC_STRUCT"},
        {QEL::ParameterClassName, 6, "Unknown D3DXPARAMETER_CLASS"},
        {QEL::ParameterTypeName, 18, "D3DXPT_VERTEXFRAGMENT"},
        {QEL::ParameterTypeName, 19, "Unknown D3DXPARAMETER_TYPE"},
    };
    // Compares characters, not pointers, and prints the value because one loop serves every row.
    for (const auto& c : cases)
        EXPECT_STREQ(c.function(c.value), c.name) << c.value;
}

TEST(EnumNames, EveryPublishedRenderStateHasItsOwnName)
{
    int named = 0;
    // The highest render state is 209, so 256 covers the whole enumeration and leaves room to
    // catch names given beyond it.
    for (uint32_t v = 0; v < 256; ++v)
        if (std::string(QEL::RenderStateName(v)) != "Unknown D3DRENDERSTATETYPE")
            ++named;
    // A name lost or added by mistake changes this count. It cannot show that a name sits on the
    // right value, which is what the pairs below check.
    EXPECT_EQ(named, 103);
    // The published header's values land on the names spelled alike.
    const struct {
        uint32_t value;
        const char* name;
    } spotChecks[] = {{D3DRS_CLIPPLANEENABLE, "D3DRS_CLIPPLANEENABLE"}, {D3DRS_DEPTHBIAS, "D3DRS_DEPTHBIAS"},
        {D3DRS_POINTSIZE_MAX, "D3DRS_POINTSIZE_MAX"}, {D3DRS_SRGBWRITEENABLE, "D3DRS_SRGBWRITEENABLE"},
        {D3DRS_DEBUGMONITORTOKEN, "D3DRS_DEBUGMONITORTOKEN"}, {D3DRS_CCW_STENCILFUNC, "D3DRS_CCW_STENCILFUNC"}};
    // The value comes from the header's constant and the name is spelled out, so a shifted table
    // entry shows up here.
    for (const auto& c : spotChecks)
        EXPECT_STREQ(QEL::RenderStateName(c.value), c.name);
}

} // namespace
