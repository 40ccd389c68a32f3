// The Direct3D object: its entry point, one adapter for the one renderer,
// capabilities that follow the GL probe and the preferences, and the format
// answers of the adapter.
#include "platform/d3d9/GLCaps.h"
#include "platform/d3d9/IDirect3D_Mac.h"
#include "platform/d3d9/PixelFormats.h"
#include "platform/d3d9/tests/D3D9TestSupport.h"
#include "platform/shell/RendererSettings.h"

#include <OpenGL/OpenGL.h>
#include <OpenGL/gl.h>

#include <cstring>

using d3d9_test::Direct3DTest;
using d3d9_test::ScopedPref;

// Checks what the Direct3D object tells a program before any drawing is done: whether it can be
// created for a version, which capabilities it reports and which formats it accepts. The
// capability tests read the adapter's GL record and compare it with the D3DCAPS9 filled from it,
// so most expectations hold whatever the GPU's limits are. Tests that depend on a preference set
// it first and then create an object of their own, while the others use the fixture's mD3D. The
// last test also creates a device, to show that creation agrees with the format answers.
TEST(Direct3DCreate9, AcceptsVersion32WithOrWithoutTheDebugBit)
{
    // 0x80000020 is 32 (0x20) with the top bit set. 31 and 33 are the direct neighbours, so a
    // check that only asked for "at least" or "at most" 32 would fail a row.
    const struct {
        UINT version;
        bool made;
    } rows[] = {{31, false}, {32, true}, {0x80000020u, true}, {33, false}};
    for (const auto& row : rows) {
        IDirect3D9* d3d = Direct3DCreate9(row.version);
        EXPECT_EQ(d3d != nullptr, row.made) << row.version;
        if (d3d)
            d3d->Release();
    }
}

TEST(GLCapsProbe, ExtensionsMatchAsWholeNames)
{
    // The middle name contains a shorter extension name as its beginning, which a plain substring
    // search would report as present. The two names that must be found stand at the start and the
    // end of the list, where a space bounds them on one side only.
    const char* list = "GL_ARB_shadow GL_EXT_texture_lod_bias_extra GL_ARB_multisample";
    EXPECT_TRUE(QEL::HasExtension(list, "GL_ARB_shadow"));
    EXPECT_TRUE(QEL::HasExtension(list, "GL_ARB_multisample"));
    EXPECT_FALSE(QEL::HasExtension(list, "GL_EXT_texture_lod_bias")); // only a longer name holds it
    // Cut short at the end here and at the front in the next check, so both boundaries of a match
    // are tested.
    EXPECT_FALSE(QEL::HasExtension(list, "GL_ARB_shado"));
    EXPECT_FALSE(QEL::HasExtension(list, "shadow"));
    EXPECT_FALSE(QEL::HasExtension(nullptr, "GL_ARB_shadow"));
    EXPECT_FALSE(QEL::HasExtension(list, ""));
}

TEST(GLCapsProbe, WithoutACurrentContextTheRecordIsKept)
{
    // The premise of the test: with a context left current by an earlier test, the query could
    // fill the record and the check below would mean nothing.
    ASSERT_EQ(CGLGetCurrentContext(), nullptr);
    QELGLCaps caps{};
    // 77 is only a marker. The rest of the record is zero, so a query that cleared or refilled the
    // record would replace it.
    caps.maxLights = 77;
    QEL::QueryGLCaps(&caps);
    EXPECT_EQ(caps.maxLights, 77);
}

// Compares two views of one adapter: the GL record kept by the implementation and the capabilities
// a program sees. Limits are checked against the record, fixed promises such as shader versions
// against constants.
TEST_F(Direct3DTest, OneAdapterWhoseCapsFollowTheProbe)
{
    ASSERT_EQ(mD3D->GetAdapterCount(), 1u);
    EXPECT_EQ(CGLGetCurrentContext(), nullptr); // the probing contexts are gone
    // The public interface has no access to the GL record, hence the cast to the implementing
    // class.
    const QELAdapterRecord* adapter = static_cast<IDirect3D_Mac*>(mD3D)->Adapter(0);
    ASSERT_NE(adapter, nullptr);
    const QELGLCaps& c = adapter->glCaps;
    EXPECT_GE(c.glVersion, 2.0f);
    EXPECT_TRUE(c.stencilTwoSide);
    EXPECT_FALSE(c.separateStencil); // only looked for without two-sided stencil
    EXPECT_TRUE(c.mrt);              // QELSupportMRT is on by default

    D3DCAPS9 caps{};
    ASSERT_EQ(mD3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.MaxTextureWidth, static_cast<DWORD>(c.maxTextureSize));
    // Half the largest texture side: a limit of 16384 must give a ratio of 8192.
    EXPECT_EQ(caps.MaxTextureAspectRatio, static_cast<DWORD>(c.maxTextureSize) / 2);
    EXPECT_EQ(caps.MaxActiveLights, static_cast<DWORD>(c.maxLights));
    // The eight stencil operations are the low eight bits, and 0x100 is two-sided stencil.
    EXPECT_EQ(caps.StencilCaps, 0x1FFu);
    // The two values differ in 0x20 alone, the mirror-once address mode, which is reported only
    // when the GL record has it.
    EXPECT_EQ(caps.TextureAddressCaps, c.mirrorOnce ? 0x3Fu : 0x1Fu);
    EXPECT_EQ(caps.TextureCaps & D3DPTEXTURECAPS_POW2, 0u); // the renderer has non-power-of-two textures
    // Shader versions carry a tag in the high word (0xFFFE vertex, 0xFFFF pixel) and major and
    // minor in the low bytes, so 0x0300 is 3.0.
    EXPECT_EQ(caps.VertexShaderVersion, 0xFFFE0300u);
    EXPECT_EQ(caps.PixelShaderVersion, 0xFFFF0300u);
    EXPECT_EQ(caps.PixelShader1xMaxValue, 8.0f);
    // 96 and 512 are the least and the most instruction slots that Direct3D 9 defines for ps_2_0
    // capabilities.
    EXPECT_GE(caps.PS20Caps.NumInstructionSlots, 96);
    EXPECT_LE(caps.PS20Caps.NumInstructionSlots, 512);
    // Capped at the eight stages of the fixed pipeline: a GPU with 16 units reports 8, one with 4
    // reports 4.
    EXPECT_EQ(caps.MaxTextureBlendStages, static_cast<DWORD>(std::min(c.maxTextureUnits, 8)));
    // A known device type that is not offered gives NOTAVAILABLE. An adapter index out of range or
    // a null pointer is a bad call and gives INVALIDCALL.
    EXPECT_EQ(mD3D->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(mD3D->GetDeviceCaps(0, D3DDEVTYPE_SW, &caps), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(mD3D->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
    EXPECT_EQ(mD3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(Direct3DTest, VertexShadersOffLeavesPixelShaders)
{
    const ScopedPref off("QELVurorVSOff", true);
    // Created after the preference is set, so that its capabilities are worked out with it.
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DCAPS9 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    // The vertex tag stays in the high word and the version becomes 0.0, which a program comparing
    // against D3DVS_VERSION(1, 1) reads as no support.
    EXPECT_EQ(caps.VertexShaderVersion, 0xFFFE0000u);
    EXPECT_EQ(caps.MaxVertexShaderConst, 0u);
    EXPECT_EQ(caps.PixelShaderVersion, 0xFFFF0300u);
    d3d->Release();
}

// The probe looks for separate stencil only when two-sided stencil is not in use, so turning off
// the one preference changes two fields of the record.
TEST_F(Direct3DTest, PreferencesTurnProbedFeaturesOff)
{
    const ScopedPref twoSide("QELUseStencilTwoSide", false);
    const ScopedPref anisotropic("QELUseAnisotropic", false);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    const QELGLCaps& c = static_cast<IDirect3D_Mac*>(d3d)->Adapter(0)->glCaps;
    EXPECT_FALSE(c.stencilTwoSide);
    EXPECT_TRUE(c.separateStencil); // the ATI form stands in
    EXPECT_FALSE(c.anisotropic);
    D3DCAPS9 caps{};
    d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
    EXPECT_EQ(caps.RasterCaps & D3DPRASTERCAPS_ANISOTROPY, 0u);
    // The same value as with two-sided stencil on: the replacement still serves both faces, so a
    // program sees no difference.
    EXPECT_EQ(caps.StencilCaps, 0x1FFu);
    d3d->Release();
}

TEST_F(Direct3DTest, AdapterQueriesCheckTheirArguments)
{
    D3DADAPTER_IDENTIFIER9 id{};
    EXPECT_EQ(mD3D->GetAdapterIdentifier(1, 0, &id), D3DERR_INVALIDCALL);
    EXPECT_EQ(mD3D->GetAdapterIdentifier(0, 0, nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(mD3D->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    // Unescaped, the name is \\.\DISPLAY0, the form Windows gives its display devices.
    EXPECT_STREQ(id.DeviceName, "\\\\.\\DISPLAY0");
    EXPECT_EQ(id.WHQLLevel, 1u);
    // A program can tie the identifier to the monitor, since its first field carries the same
    // value as the monitor handle.
    EXPECT_EQ(id.DeviceIdentifier.Data1, reinterpret_cast<uintptr_t>(mD3D->GetAdapterMonitor(0)));

    const UINT modes = mD3D->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
    EXPECT_GT(modes, 0u);
    EXPECT_EQ(mD3D->GetAdapterModeCount(0, D3DFMT_R5G6B5), 0u); // only 32-bit modes are taken
    EXPECT_EQ(mD3D->GetAdapterModeCount(0, D3DFMT_D24S8), 0u);
    EXPECT_EQ(mD3D->GetAdapterModeCount(7, D3DFMT_X8R8G8B8), 0u);
    D3DDISPLAYMODE mode{};
    EXPECT_EQ(mD3D->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 0, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    // Mode indices run from 0 to modes - 1, so the count itself is the first index out of range.
    EXPECT_EQ(mD3D->EnumAdapterModes(0, D3DFMT_X8R8G8B8, modes, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(mD3D->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(mD3D->GetAdapterMonitor(3), nullptr);

    EXPECT_EQ(mD3D->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(mD3D->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3D_OK);
    // Starts at a value other than 0, so the 0 checked after both calls must have been written by
    // one of them.
    DWORD quality = 9;
    EXPECT_EQ(mD3D->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, TRUE, D3DMULTISAMPLE_NONE, &quality), D3D_OK);
    EXPECT_EQ(mD3D->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, TRUE, D3DMULTISAMPLE_4_SAMPLES, &quality),
              D3DERR_NOTAVAILABLE); // the windows' surfaces have no sample buffers
    EXPECT_EQ(quality, 0u);

    // The depth format has to match the target's pixel size: 32-bit targets go with D24S8 or D32,
    // the 16-bit R5G6B5 with D16. A mismatch is NOTAVAILABLE, but DXT1, which cannot be a target
    // at all, makes the call itself invalid.
    const struct {
        D3DFORMAT target, depth;
        HRESULT expected;
    } matches[] = {
        {D3DFMT_A8R8G8B8, D3DFMT_D24S8, D3D_OK},        {D3DFMT_X8R8G8B8, D3DFMT_D32, D3D_OK},
        {D3DFMT_A8R8G8B8, D3DFMT_D16, D3DERR_NOTAVAILABLE}, {D3DFMT_R5G6B5, D3DFMT_D16, D3D_OK},
        {D3DFMT_R5G6B5, D3DFMT_D24S8, D3DERR_NOTAVAILABLE}, {D3DFMT_DXT1, D3DFMT_D16, D3DERR_INVALIDCALL},
    };
    for (const auto& row : matches)
        EXPECT_EQ(mD3D->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, row.target, row.depth), row.expected)
            << row.target << " " << row.depth;

    // The answer depends on usage, resource type and format together: D24FS8 is refused as a depth
    // buffer though D24S8 is taken, and A8R8G8B8 is refused as a volume render target though it is
    // fine as a plain surface.
    const struct {
        DWORD usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        HRESULT expected;
    } formats[] = {
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_A4R4G4B4, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_A8, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24FS8, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, static_cast<D3DFORMAT>(MakeFourCC('D', 'F', '2', '4')), D3D_OK},
        {0, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, D3D_OK}, // an offscreen plain surface
        {0, D3DRTYPE_SURFACE, D3DFMT_A2R10G10B10, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_QUERY_FILTER, D3DRTYPE_TEXTURE, D3DFMT_DXT5, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_P8, D3DERR_NOTAVAILABLE},
        {0, D3DRTYPE_TEXTURE, D3DFMT_G16R16, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_A2R10G10B10, D3DERR_NOTAVAILABLE}, // no GL format of the layer's
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_VOLUMETEXTURE, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
        {0, D3DRTYPE_TEXTURE, D3DFMT_A4L4, D3D_OK},
    };
    for (const auto& row : formats)
        EXPECT_EQ(mD3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, row.usage, row.type, row.format), row.expected)
            << row.usage << " " << row.format;
    // A bad adapter index wins over the format, which would otherwise be accepted.
    EXPECT_EQ(mD3D->CheckDeviceFormat(2, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8), D3DERR_INVALIDCALL);

    void* object = nullptr;
    EXPECT_EQ(mD3D->QueryInterface(IID_IDirect3D9, &object), S_OK);
    EXPECT_EQ(object, mD3D);
    // Drops the reference QueryInterface added; otherwise the object would outlive the fixture's
    // own release.
    mD3D->Release();
    EXPECT_EQ(mD3D->QueryInterface(IID_IDirect3DDevice9, &object), E_NOINTERFACE);
}

namespace {

// The query usages ask what the layer does with a format beyond making it,
// and are answered from the path that serves them.
TEST_F(Direct3DTest, FormatQueriesAnswerWhatTheLayerDoes)
{
    // The shader language default is shared by the whole process and decides the vertex texture
    // answers. It is fixed to GLSL for the table, and the earlier value is put back below. The
    // checks in between are EXPECTs, because a failing ASSERT would return before the restore and
    // change later tests.
    const bool glslBefore = QEL::SetGenerateGLSLDefault(true);
    const struct {
        const char* name;
        DWORD usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        HRESULT expected;
    } rows[] = {
        {"filtering a float texture", D3DUSAGE_QUERY_FILTER, D3DRTYPE_TEXTURE, D3DFMT_A32B32G32R32F, D3D_OK},
        {"wrapping and mip levels", D3DUSAGE_QUERY_WRAPANDMIP, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {"blending into a half-float target", D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE,
         D3DFMT_A16B16G16R16F, D3D_OK},
        {"blending into L8", D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_SURFACE, D3DFMT_L8, D3D_OK},
        {"blending into what is no target", D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3DERR_NOTAVAILABLE},
        {"sRGB sampling of floats", D3DUSAGE_QUERY_SRGBREAD, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16F, D3DERR_NOTAVAILABLE},
        {"sRGB writes into floats", D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_SRGBWRITE, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16F, D3DERR_NOTAVAILABLE},
        {"the fixed pipeline's bump mapping", D3DUSAGE_QUERY_LEGACYBUMPMAP, D3DRTYPE_TEXTURE, D3DFMT_V8U8, D3DERR_NOTAVAILABLE},
        {"a vertex texture", D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE, D3DFMT_R32F, D3D_OK},
        {"a vertex texture of a format never made", D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE, D3DFMT_A2R10G10B10, D3DERR_NOTAVAILABLE},
        {"a vertex surface", D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_SURFACE, D3DFMT_R32F, D3DERR_NOTAVAILABLE},
        // DF24 and DF16 textures sample their depth as stored; the layer's depth textures compare it.
        {"a DF24 texture", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, QEL::kFormatDF24, D3DERR_NOTAVAILABLE},
        {"a DF16 texture", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, QEL::kFormatDF16, D3DERR_NOTAVAILABLE},
        {"a DF24 depth buffer", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, QEL::kFormatDF24, D3D_OK},
        {"a D24S8 texture", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D24S8, D3D_OK},
    };
    for (const auto& row : rows)
        EXPECT_EQ(mD3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, row.usage, row.type, row.format), row.expected) << row.name;
    // ARB vertex programs sample no textures.
    QEL::SetGenerateGLSLDefault(false);
    // The table got D3D_OK for this very query. Only the language has changed since, so the answer
    // must be worked out at each call and not kept from the object's creation.
    EXPECT_EQ(mD3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE, D3DFMT_R32F),
              D3DERR_NOTAVAILABLE);
    QEL::SetGenerateGLSLDefault(glslBefore);

    // What is answered no is not made; what is answered yes is.
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    IDirect3DTexture9* texture = nullptr;
    // DF24 was refused as a texture and accepted as a depth surface in the table. The two creation
    // calls here must end the same way.
    EXPECT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_DEPTHSTENCIL, QEL::kFormatDF24, D3DPOOL_DEFAULT, &texture, nullptr), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(texture, nullptr);
    IDirect3DSurface9* depth = nullptr;
    EXPECT_EQ(device->CreateDepthStencilSurface(16, 16, QEL::kFormatDF24, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr), D3D_OK);
    if (depth)
        depth->Release();
    // A count of 0 shows that neither the refused texture nor the released depth surface left a
    // reference on the device.
    EXPECT_EQ(device->Release(), 0u);
}

} // namespace
