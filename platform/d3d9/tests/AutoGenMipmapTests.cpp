// Textures made with D3DUSAGE_AUTOGENMIPMAP: one level to the program, and
// sublevels that follow level 0 whenever it is written through a lock, drawn
// into as a render target, or GenerateMipSubLevels is called.
#include "platform/d3d9/tests/D3D9TestSupport.h"

#include <vector>

namespace {

constexpr UINT kSide = 16;

class AutoGenMipmapTest : public d3d9_test::DrawingDeviceTest {
protected:
    // Samples only the 2 x 2 level 3 of the chain (the sampler's largest level).
    D3DCOLOR SampleSublevel(IDirect3DBaseTexture9* texture, float u, float v, float w)
    {
        mDevice->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 3);
        const D3DCOLOR colour = SampleTexture(texture, u, v, w, D3DTEXF_POINT);
        mDevice->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0);
        return colour;
    }
};

void FillLevel(D3DLOCKED_RECT locked, UINT side, D3DCOLOR colour)
{
    for (UINT y = 0; y < side; ++y)
        for (UINT x = 0; x < side; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * static_cast<size_t>(locked.Pitch))[x] = colour;
}

TEST_F(AutoGenMipmapTest, SublevelsFollowLevelZeroOfEveryKindOfTexture)
{
    struct Case {
        const char* name;
        bool cube;
        DWORD usage;
        D3DPOOL pool;
    };
    const Case cases[] = {
        {"managed texture", false, 0, D3DPOOL_MANAGED},
        {"dynamic texture", false, D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT},
        {"render-target texture", false, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT},
        {"managed cube texture", true, 0, D3DPOOL_MANAGED},
        {"render-target cube texture", true, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DBaseTexture9* texture = nullptr;
        IDirect3DTexture9* flat = nullptr;
        IDirect3DCubeTexture9* cube = nullptr;
        if (c.cube) {
            ASSERT_EQ(mDevice->CreateCubeTexture(kSide, 0, c.usage | D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, c.pool, &cube, nullptr), D3D_OK);
            texture = cube;
        } else {
            ASSERT_EQ(mDevice->CreateTexture(kSide, kSide, 0, c.usage | D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, c.pool, &flat, nullptr), D3D_OK);
            texture = flat;
        }
        EXPECT_EQ(texture->GetLevelCount(), 1u);
        EXPECT_EQ(texture->GetAutoGenFilterType(), D3DTEXF_LINEAR);
        EXPECT_EQ(texture->SetAutoGenFilterType(D3DTEXF_POINT), D3D_OK);
        EXPECT_EQ(texture->GetAutoGenFilterType(), D3DTEXF_POINT);
        EXPECT_EQ(texture->SetAutoGenFilterType(D3DTEXF_NONE), D3DERR_INVALIDCALL);

        for (const D3DCOLOR colour : {0xFFFF0000u, 0xFF0000FFu}) {
            IDirect3DSurface9* level = nullptr;
            if (cube) {
                ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_X, 0, &level), D3D_OK);
            } else {
                ASSERT_EQ(flat->GetSurfaceLevel(0, &level), D3D_OK);
            }
            if (c.usage & D3DUSAGE_RENDERTARGET) {
                ASSERT_EQ(mDevice->ColorFill(level, nullptr, colour), D3D_OK);
            } else {
                D3DLOCKED_RECT locked{};
                ASSERT_EQ(level->LockRect(&locked, nullptr, 0), D3D_OK);
                FillLevel(locked, kSide, colour);
                ASSERT_EQ(level->UnlockRect(), D3D_OK);
            }
            level->Release();
            const D3DCOLOR sampled = cube ? SampleSublevel(texture, 1, 0.1f, 0.2f) : SampleSublevel(texture, 0.5f, 0.5f, 0);
            EXPECT_EQ(sampled & 0xFFFFFF, colour & 0xFFFFFF) << std::hex << colour;
        }
        texture->GenerateMipSubLevels(); // nothing new: the chain stays as it is
        EXPECT_EQ(SampleSublevel(texture, cube ? 1.0f : 0.5f, 0.1f, 0.2f) & 0xFFFFFF, 0x0000FFu);
        texture->Release();
    }
}

TEST_F(AutoGenMipmapTest, GeneratedSublevelsAreRefusedWhereDirect3DRefusesThem)
{
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(mDevice->CreateTexture(kSide, kSide, 2, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->CreateTexture(kSide, kSide, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &texture, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
    auto check = [&](D3DRESOURCETYPE type, D3DFORMAT format) {
        return mD3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_AUTOGENMIPMAP, type, format);
    };
    EXPECT_EQ(check(D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8), D3D_OK);
    EXPECT_EQ(check(D3DRTYPE_CUBETEXTURE, D3DFMT_R5G6B5), D3D_OK);
    EXPECT_EQ(check(D3DRTYPE_TEXTURE, D3DFMT_DXT1), D3DOK_NOAUTOGEN);
    EXPECT_EQ(check(D3DRTYPE_TEXTURE, D3DFMT_A2R10G10B10), D3DERR_NOTAVAILABLE);
    // Without the usage the program sees the whole chain.
    ASSERT_EQ(mDevice->CreateTexture(kSide, kSide, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 5u);
    texture->Release();
}

} // namespace
