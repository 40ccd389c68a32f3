// Every format the layer says it supports works: CheckDeviceFormat's yes for
// a texture, cube or volume format means it can be made, filled with the
// format's own bytes and sampled as Direct3D samples it (missing channels
// read 1); its yes for a render-target format means it can be drawn into and
// blended over, then sampled.
#include "platform/d3d9/PixelFormats.h"
#include "platform/d3d9/tests/D3D9TestSupport.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Every format a Direct3D 9 program may ask about (depth formats have their own tests).
const D3DFORMAT kCandidates[] = {
    D3DFMT_R8G8B8,        D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8,      D3DFMT_R5G6B5,       D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
    D3DFMT_A4R4G4B4,      D3DFMT_R3G3B2,   D3DFMT_A8,            D3DFMT_A8R3G3B2,     D3DFMT_X4R4G4B4, D3DFMT_A2B10G10R10,
    D3DFMT_A8B8G8R8,      D3DFMT_X8B8G8R8, D3DFMT_G16R16,        D3DFMT_A2R10G10B10,  D3DFMT_A16B16G16R16, D3DFMT_A8P8,
    D3DFMT_L8,            D3DFMT_A8L8,     D3DFMT_A4L4,          D3DFMT_V8U8,         D3DFMT_Q8W8V8U8, D3DFMT_V16U16,
    D3DFMT_L6V5U5,        D3DFMT_X8L8V8U8,
    D3DFMT_L16,           D3DFMT_Q16W16V16U16, D3DFMT_R16F,      D3DFMT_G16R16F,      D3DFMT_A16B16G16R16F, D3DFMT_R32F,
    D3DFMT_G32R32F,       D3DFMT_A32B32G32R32F, D3DFMT_DXT1,     D3DFMT_DXT2,         D3DFMT_DXT3,     D3DFMT_DXT4,
    D3DFMT_DXT5,
};

// One texel (or one 4 x 4 block) of the format and the colour it samples as, within tolerance.
struct Sampled {
    D3DFORMAT format;
    std::vector<uint8_t> texel;
    D3DCOLOR colour;
    int tolerance;
};

const std::vector<Sampled>& SampledFormats()
{
    static const std::vector<Sampled> table = {
        {D3DFMT_R8G8B8, {0x20, 0x40, 0x80}, 0x804020, 1},
        {D3DFMT_A8R8G8B8, {0x20, 0x40, 0x80, 0xFF}, 0x804020, 1},
        {D3DFMT_X8R8G8B8, {0x20, 0x40, 0x80, 0x00}, 0x804020, 1},
        {D3DFMT_A8B8G8R8, {0x80, 0x40, 0x20, 0xFF}, 0x804020, 1},
        {D3DFMT_X8B8G8R8, {0x80, 0x40, 0x20, 0x00}, 0x804020, 1},
        {D3DFMT_R5G6B5, {0x04, 0x82}, 0x844121, 3},
        {D3DFMT_X1R5G5B5, {0x04, 0x41}, 0x844221, 3},
        {D3DFMT_A1R5G5B5, {0x04, 0xC1}, 0x844221, 3},
        {D3DFMT_A4R4G4B4, {0x42, 0xF8}, 0x884422, 2},
        {D3DFMT_A8, {0x80}, 0x000000, 0},
        {D3DFMT_L8, {0x80}, 0x808080, 1},
        {D3DFMT_A8L8, {0x80, 0xFF}, 0x808080, 1},
        {D3DFMT_A4L4, {0xF8}, 0x888888, 2},
        {D3DFMT_V8U8, {0x40, 0x20}, 0x8040FF, 3},
        {D3DFMT_V16U16, {0x00, 0x40, 0x00, 0x20}, 0x8040FF, 2},
        {D3DFMT_Q8W8V8U8, {0x40, 0x20, 0x10, 0x7F}, 0x804020, 3},
        // The luminance of the bump formats is unsigned and reads in blue.
        {D3DFMT_X8L8V8U8, {0x40, 0x20, 0x80, 0x00}, 0x804080, 3},
        {D3DFMT_L6V5U5, {0x88, 0x80}, 0x884481, 3}, // u 8, v 4 of 15; luminance 32 of 63
        {D3DFMT_G16R16, {0x00, 0x80, 0x00, 0x40}, 0x8040FF, 2},
        {D3DFMT_R16F, {0x00, 0x38}, 0x80FFFF, 2},
        {D3DFMT_G16R16F, {0x00, 0x38, 0x00, 0x34}, 0x8040FF, 2},
        {D3DFMT_A16B16G16R16F, {0x00, 0x38, 0x00, 0x34, 0x00, 0x30, 0x00, 0x3C}, 0x804020, 2},
        {D3DFMT_R32F, {0x00, 0x00, 0x00, 0x3F}, 0x80FFFF, 2},
        {D3DFMT_G32R32F, {0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3E}, 0x8040FF, 2},
        {D3DFMT_A32B32G32R32F, {0, 0, 0, 0x3F, 0, 0, 0x80, 0x3E, 0, 0, 0, 0x3E, 0, 0, 0x80, 0x3F}, 0x804020, 2},
        // Blocks of one colour (R5G6B5 0x8204) with opaque alpha; decoders may widen the 5 and 6 bits by shifts alone.
        {D3DFMT_DXT1, {0x04, 0x82, 0x04, 0x82, 0, 0, 0, 0}, 0x844121, 5},
        {D3DFMT_DXT2, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x82, 0x04, 0x82, 0, 0, 0, 0}, 0x844121, 5},
        {D3DFMT_DXT3, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x82, 0x04, 0x82, 0, 0, 0, 0}, 0x844121, 5},
        {D3DFMT_DXT4, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0x04, 0x82, 0x04, 0x82, 0, 0, 0, 0}, 0x844121, 5},
        {D3DFMT_DXT5, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0x04, 0x82, 0x04, 0x82, 0, 0, 0, 0}, 0x844121, 5},
    };
    return table;
}

const Sampled* Find(D3DFORMAT format)
{
    for (const Sampled& row : SampledFormats())
        if (row.format == format)
            return &row;
    return nullptr;
}

// Fills rows x blocks of a locked image with the texel (a block for compressed formats).
void FillRows(uint8_t* bits, INT pitch, UINT rows, UINT perRow, const std::vector<uint8_t>& texel)
{
    for (UINT y = 0; y < rows; ++y)
        for (UINT x = 0; x < perRow; ++x)
            std::memcpy(bits + y * static_cast<size_t>(pitch) + x * texel.size(), texel.data(), texel.size());
}

bool Near(D3DCOLOR a, D3DCOLOR b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

class FormatTest : public d3d9_test::DrawingDeviceTest {
protected:
    HRESULT Check(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format)
    {
        return mD3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, usage, type, format);
    }
};

TEST_F(FormatTest, EveryTextureFormatTheLayerAcceptsSamplesAsDirect3DDoes)
{
    constexpr UINT kSide = 4;
    for (const D3DFORMAT format : kCandidates) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        const Sampled* row = Find(format);
        const bool dxt = QEL::IsDXTFormat(format);
        const UINT perRow = dxt ? 1 : kSide, rows = dxt ? 1 : kSide;

        IDirect3DTexture9* texture = nullptr;
        const HRESULT made = mDevice->CreateTexture(kSide, kSide, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr);
        if (Check(0, D3DRTYPE_TEXTURE, format) != D3D_OK) {
            EXPECT_NE(made, D3D_OK) << "made though refused";
            if (texture)
                texture->Release();
        } else {
            ASSERT_NE(row, nullptr) << "accepted without a sampling case";
            ASSERT_EQ(made, D3D_OK);
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
            FillRows(static_cast<uint8_t*>(locked.pBits), locked.Pitch, rows, perRow, row->texel);
            ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
            const D3DCOLOR sampled = SampleTexture(texture, 0.5f, 0.5f, 0);
            EXPECT_TRUE(Near(sampled, row->colour, row->tolerance)) << std::hex << sampled << " for " << row->colour;
            texture->Release();
        }

        IDirect3DCubeTexture9* cube = nullptr;
        if (Check(0, D3DRTYPE_CUBETEXTURE, format) == D3D_OK) {
            ASSERT_EQ(mDevice->CreateCubeTexture(kSide, 1, 0, format, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
            for (UINT face = 0; face < 6; ++face) {
                D3DLOCKED_RECT locked{};
                ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &locked, nullptr, 0), D3D_OK);
                FillRows(static_cast<uint8_t*>(locked.pBits), locked.Pitch, rows, perRow, row->texel);
                ASSERT_EQ(cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0), D3D_OK);
            }
            const D3DCOLOR sampled = SampleTexture(cube, 1, 0.2f, 0.1f);
            EXPECT_TRUE(Near(sampled, row->colour, row->tolerance)) << "cube: " << std::hex << sampled << " for " << row->colour;
            cube->Release();
        }

        IDirect3DVolumeTexture9* volume = nullptr;
        const HRESULT volumeMade = mDevice->CreateVolumeTexture(kSide, kSide, kSide, 1, 0, format, D3DPOOL_MANAGED, &volume, nullptr);
        if (Check(0, D3DRTYPE_VOLUMETEXTURE, format) != D3D_OK) {
            EXPECT_NE(volumeMade, D3D_OK) << "volume made though refused";
            if (volume)
                volume->Release();
            continue;
        }
        ASSERT_EQ(volumeMade, D3D_OK);
        D3DLOCKED_BOX box{};
        ASSERT_EQ(volume->LockBox(0, &box, nullptr, 0), D3D_OK);
        for (UINT z = 0; z < kSide; ++z)
            FillRows(static_cast<uint8_t*>(box.pBits) + z * static_cast<size_t>(box.SlicePitch), box.RowPitch, rows, perRow, row->texel);
        ASSERT_EQ(volume->UnlockBox(0), D3D_OK);
        const D3DCOLOR sampled = SampleTexture(volume, 0.5f, 0.5f, 0.5f);
        EXPECT_TRUE(Near(sampled, row->colour, row->tolerance)) << "volume: " << std::hex << sampled << " for " << row->colour;
        volume->Release();
    }
}

// A target cleared to a quarter grey and drawn over with (0.5, 0.25, 0.75)
// added to it (where the layer says it blends) samples as the format keeps
// those channels: one-channel formats read 1 in green and blue, two-channel
// ones 1 in blue, luminance the red as grey.
TEST_F(FormatTest, EveryRenderTargetFormatTheLayerAcceptsIsDrawnIntoAndBlended)
{
    struct RhwColour {
        float x, y, z, rhw;
        D3DCOLOR colour;
    };
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    int targets = 0;
    for (const D3DFORMAT format : kCandidates) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        IDirect3DSurface9* surface = nullptr;
        const HRESULT surfaceMade = mDevice->CreateRenderTarget(8, 8, format, D3DMULTISAMPLE_NONE, 0, FALSE, &surface, nullptr);
        IDirect3DTexture9* texture = nullptr;
        const HRESULT made = mDevice->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &texture, nullptr);
        const bool accepted = Check(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, format) == D3D_OK;
        EXPECT_EQ(Check(D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, format) == D3D_OK, accepted);
        EXPECT_EQ(surfaceMade == D3D_OK, accepted);
        if (surface)
            surface->Release();
        if (!accepted) {
            EXPECT_NE(made, D3D_OK) << "made though refused";
            if (texture)
                texture->Release();
            continue;
        }
        ASSERT_EQ(made, D3D_OK);
        ++targets;
        const bool blends = Check(D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE, format) == D3D_OK;
        IDirect3DSurface9* level = nullptr;
        ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
        ASSERT_EQ(mDevice->SetRenderTarget(0, level), D3D_OK);
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF404040, 1.0f, 0), D3D_OK);
        mDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        mDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, blends);
        mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        const RhwColour quad[4] = {{0, 0, 0.5f, 1, 0xFF8040C0}, {8, 0, 0.5f, 1, 0xFF8040C0}, {0, 8, 0.5f, 1, 0xFF8040C0}, {8, 8, 0.5f, 1, 0xFF8040C0}};
        ASSERT_EQ(mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
        ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RhwColour)), D3D_OK);
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        ASSERT_EQ(mDevice->SetRenderTarget(0, back), D3D_OK);
        level->Release();

        D3DCOLOR expected = blends ? 0xBF80FF : 0x8040C0;
        int tolerance = 2;
        switch (format) {
        case D3DFMT_R16F:
        case D3DFMT_R32F: expected = (expected & 0xFF0000) | 0xFFFF; break;
        case D3DFMT_G16R16:
        case D3DFMT_G16R16F:
        case D3DFMT_G32R32F: expected |= 0xFF; break;
        case D3DFMT_L8: expected = (expected >> 16) * 0x010101; break;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: tolerance = 9; break;
        case D3DFMT_A4R4G4B4: tolerance = 18; break;
        default: break;
        }
        const D3DCOLOR sampled = SampleTexture(texture, 0.5f, 0.5f, 0);
        EXPECT_TRUE(Near(sampled, expected, tolerance)) << std::hex << sampled << " for " << expected << (blends ? " blended" : "");
        texture->Release();
    }
    EXPECT_GE(targets, 14) << "the 8-bit, 16-bit-channel, half and float targets and L8";
    back->Release();
}

} // namespace
