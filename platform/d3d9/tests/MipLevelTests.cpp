// Which mip level a sampler reads, and the levels of render-target textures:
// SetLOD chooses the largest level sampled whatever the mip filter,
// MAXMIPLEVEL only with mip filtering (without it the largest level is
// sampled), and a render-target texture has the levels asked for, each one
// a target of its own.
#include "platform/d3d9/tests/D3D9TestSupport.h"

#include <vector>

namespace {

using d3d9_test::kBlue;
using d3d9_test::kGreen;
using d3d9_test::kRed;

constexpr D3DCOLOR kLevelColours[3] = {kRed, kGreen, kBlue};

class MipLevelTest : public d3d9_test::DrawingDeviceTest {
protected:
    void TearDown() override
    {
        mDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        mDevice->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0);
        DrawingDeviceTest::TearDown();
    }
};

TEST_F(MipLevelTest, TheTexturesLODChoosesTheLevelAndTheSamplersLargestLevelDoesWithMipFiltering)
{
    // An 8 x 8 managed texture of three levels: red, green, blue.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(mDevice->CreateTexture(8, 8, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    for (UINT level = 0; level < 3; ++level) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        const UINT side = 8u >> level;
        for (UINT y = 0; y < side; ++y)
            for (UINT x = 0; x < side; ++x)
                reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * size_t(locked.Pitch))[x] = kLevelColours[level];
        ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
    }
    struct Row {
        D3DTEXTUREFILTERTYPE mipFilter;
        DWORD lod, maxMipLevel;
        int expectedLevel;
    };
    // Drawn magnified over the whole target, so mip filtering alone would pick level 0.
    const Row rows[] = {
        {D3DTEXF_NONE, 0, 0, 0},  {D3DTEXF_NONE, 1, 0, 1},  {D3DTEXF_NONE, 0, 2, 0},  {D3DTEXF_NONE, 2, 1, 2},
        {D3DTEXF_NONE, 1, 2, 1},  {D3DTEXF_NONE, 5, 0, 2},  {D3DTEXF_POINT, 1, 0, 1}, {D3DTEXF_POINT, 0, 2, 2},
        {D3DTEXF_POINT, 1, 2, 2}, {D3DTEXF_LINEAR, 0, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "mip filter " << row.mipFilter << ", LOD " << row.lod << ", largest level " << row.maxMipLevel);
        texture->SetLOD(row.lod);
        mDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, row.mipFilter);
        mDevice->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, row.maxMipLevel);
        EXPECT_EQ(SampleTexture(texture, 0.5f, 0.5f, 0, row.mipFilter) & 0xFFFFFF, kLevelColours[row.expectedLevel] & 0xFFFFFF);
    }
    texture->Release();
}

TEST_F(MipLevelTest, ARenderTargetTextureHasItsWholeChainAndEachLevelIsATarget)
{
    struct Row {
        const char* name;
        UINT levels, expectedLevels;
    };
    const Row rows[] = {{"the whole chain", 0, 5}, {"three levels", 3, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(mDevice->CreateTexture(16, 16, row.levels, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
        EXPECT_EQ(texture->GetLevelCount(), row.expectedLevels);
        IDirect3DSurface9* back = nullptr;
        ASSERT_EQ(mDevice->GetRenderTarget(0, &back), D3D_OK);
        // Level 0 filled, level 1 cleared as the render target, level 2 filled.
        for (UINT level = 0; level < 3; ++level) {
            IDirect3DSurface9* surface = nullptr;
            ASSERT_EQ(texture->GetSurfaceLevel(level, &surface), D3D_OK);
            D3DSURFACE_DESC desc{};
            ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
            EXPECT_EQ(desc.Width, 16u >> level);
            EXPECT_EQ(desc.Usage, DWORD{D3DUSAGE_RENDERTARGET});
            if (level == 1) {
                ASSERT_EQ(mDevice->SetRenderTarget(0, surface), D3D_OK);
                ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, kLevelColours[level], 1.0f, 0), D3D_OK);
                ASSERT_EQ(mDevice->SetRenderTarget(0, back), D3D_OK);
            } else {
                ASSERT_EQ(mDevice->ColorFill(surface, nullptr, kLevelColours[level]), D3D_OK);
            }
            const std::vector<D3DCOLOR> pixels = d3d9_test::ReadTarget(mDevice, surface);
            EXPECT_EQ(pixels.size(), size_t{(16u >> level) * (16u >> level)});
            EXPECT_EQ(pixels.back() & 0xFFFFFF, kLevelColours[level] & 0xFFFFFF) << "level " << level << " read back";
            surface->Release();
        }
        back->Release();
        for (DWORD level = 0; level < 3; ++level) {
            mDevice->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, level);
            EXPECT_EQ(SampleTexture(texture, 0.5f, 0.5f, 0, D3DTEXF_POINT) & 0xFFFFFF, kLevelColours[level] & 0xFFFFFF)
                << "level " << level << " sampled";
        }
        mDevice->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0);
        texture->Release();
    }
}

} // namespace

// Direct3D 9 lays a texture's levels out one after another (a cube's faces
// one after another, each with its levels), and a program may write them
// all through the first level's lock: each level's lock then reads what was
// written into its bytes there, and nothing is written past the last one.
TEST_F(MipLevelTest, EveryLevelWrittenThroughTheFirstLevelsLockIsWhatThatLevelsLockReads)
{
    struct Row {
        const char* name;
        bool cube;
        UINT width, height, levels;
        D3DFORMAT format;
        D3DPOOL pool;
        DWORD usage;
        std::vector<size_t> levelBytes; // of one face, level 0 first
    };
    const Row rows[] = {
        {"A8R8G8B8, managed", false, 8, 8, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 0, {256, 64, 16, 4}},
        {"R5G6B5 of 8 x 2, system memory", false, 8, 2, 4, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, 0, {32, 8, 4, 2}},
        {"A8R8G8B8, dynamic", false, 16, 16, 2, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC, {1024, 256}},
        {"DXT1, managed", false, 8, 8, 4, D3DFMT_DXT1, D3DPOOL_MANAGED, 0, {32, 8, 8, 8}},
        {"a DXT5 cube, managed", true, 8, 8, 2, D3DFMT_DXT5, D3DPOOL_MANAGED, 0, {64, 16}},
        {"an A8R8G8B8 cube, system memory", true, 4, 4, 3, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, 0, {64, 16, 4}},
    };
    const auto pattern = [](size_t at) { return static_cast<uint8_t>(at * 7 + at / 251); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IDirect3DTexture9* texture = nullptr;
        IDirect3DCubeTexture9* cube = nullptr;
        if (row.cube)
            ASSERT_EQ(mDevice->CreateCubeTexture(row.width, row.levels, row.usage, row.format, row.pool, &cube, nullptr), D3D_OK);
        else
            ASSERT_EQ(mDevice->CreateTexture(row.width, row.height, row.levels, row.usage, row.format, row.pool, &texture, nullptr), D3D_OK);
        const UINT faces = row.cube ? 6 : 1;
        const auto lock = [&](UINT face, UINT level, D3DLOCKED_RECT* locked, DWORD flags) {
            return row.cube ? cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), level, locked, nullptr, flags)
                            : texture->LockRect(level, locked, nullptr, flags);
        };
        const auto unlock = [&](UINT face, UINT level) {
            return row.cube ? cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), level) : texture->UnlockRect(level);
        };
        size_t total = 0;
        for (UINT face = 0; face < faces; ++face)
            for (const size_t bytes : row.levelBytes)
                total += bytes;
        D3DLOCKED_RECT first{};
        ASSERT_EQ(lock(0, 0, &first, 0), D3D_OK);
        for (size_t at = 0; at < total; ++at)
            static_cast<uint8_t*>(first.pBits)[at] = pattern(at);
        ASSERT_EQ(unlock(0, 0), D3D_OK);
        size_t start = 0;
        for (UINT face = 0; face < faces; ++face) {
            for (UINT level = 0; level < row.levels; ++level) {
                D3DLOCKED_RECT locked{};
                ASSERT_EQ(lock(face, level, &locked, D3DLOCK_READONLY), D3D_OK);
                const auto* bytes = static_cast<const uint8_t*>(locked.pBits);
                EXPECT_EQ(bytes, static_cast<const uint8_t*>(first.pBits) + start) << "face " << face << ", level " << level;
                size_t wrong = 0;
                for (size_t i = 0; i < row.levelBytes[level]; ++i)
                    wrong += bytes[i] != pattern(start + i);
                EXPECT_EQ(wrong, 0u) << "face " << face << ", level " << level;
                ASSERT_EQ(unlock(face, level), D3D_OK);
                start += row.levelBytes[level];
            }
        }
        if (cube)
            cube->Release();
        if (texture)
            texture->Release();
    }
}

// The levels a program writes through level 0's lock are the ones drawn: a
// texture takes its levels below level 0 as changed with it, as Direct3D
// does, while a level written through a lock of its own keeps what it was
// given.
TEST_F(MipLevelTest, LevelsWrittenThroughTheFirstLevelsLockAreTheOnesSampled)
{
    struct Row {
        const char* name;
        D3DPOOL pool;
        DWORD usage;
    };
    const Row rows[] = {{"managed", D3DPOOL_MANAGED, 0}, {"dynamic", D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // 16 x 16 of three levels: 1024, 256 and 64 bytes one after another.
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(mDevice->CreateTexture(16, 16, 3, row.usage, D3DFMT_A8R8G8B8, row.pool, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        auto* texels = static_cast<D3DCOLOR*>(locked.pBits);
        for (UINT level = 0, at = 0; level < 3; ++level)
            for (UINT i = 0; i < (256u >> (2 * level)); ++i)
                texels[at++] = kLevelColours[level];
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        for (DWORD level = 0; level < 3; ++level) {
            mDevice->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, level);
            EXPECT_EQ(SampleTexture(texture, 0.5f, 0.5f, 0, D3DTEXF_POINT) & 0xFFFFFF, kLevelColours[level] & 0xFFFFFF) << "level " << level;
        }
        // Level 1 written on its own, then level 0 locked again: level 1 keeps its white.
        ASSERT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3D_OK);
        for (UINT i = 0; i < 64; ++i)
            static_cast<D3DCOLOR*>(locked.pBits)[i] = d3d9_test::kWhite;
        ASSERT_EQ(texture->UnlockRect(1), D3D_OK);
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        mDevice->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 1);
        EXPECT_EQ(SampleTexture(texture, 0.5f, 0.5f, 0, D3DTEXF_POINT) & 0xFFFFFF, d3d9_test::kWhite & 0xFFFFFF);
        mDevice->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0);
        texture->Release();
    }
}
