/*
 * Drives the D3D9 texture, surface, cursor and swap chain calls of a layer that runs on OpenGL,
 * and checks them from the far side: the image GL holds, the bytes a later lock shows, the count
 * that Release returns. A typical test creates an object from the fixture's device, writes it
 * under a lock, unlocks it so that the upload happens, and then reads GL back as B, G, R, A bytes.
 * Loader tests first build their image files in memory, so the expected pixels can be worked out
 * by hand. References are balanced by hand too: an interface that a getter hands out has to be
 * released before a count is compared.
 */
#include "platform/d3d9/D3DXTextureLoading.h"
#include "platform/d3d9/IDirect3DSurface_Mac.h"
#include "platform/d3d9/IDirect3DTexture_Mac.h"
#include "platform/d3d9/PixelCodecs.h"
#include "platform/d3d9/tests/D3D9TestSupport.h"
#include "platform/d3d9/tests/ImageFileWriters.h"

#include <Carbon/QuickDraw.h>
#include <OpenGL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using image_files::DDSFile;

// Textures made here belong to the test that asked for them. The fixture keeps no list, so each
// test releases its own, also on a path that skips the rest.
class TextureTest : public d3d9_test::DeviceTest {
protected:
    // Returns the texture with one reference for the caller. A failed creation is recorded with
    // EXPECT, since ASSERT cannot be used in a function that returns a value, so the test runs on
    // and has to cope with the pointer it gets.
    IDirect3DTexture9* MakeTexture(UINT width, UINT height, UINT levels, D3DFORMAT format, DWORD usage = 0)
    {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(mDevice->CreateTexture(width, height, levels, usage, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        return texture;
    }

    // The GL image of one level, read back as B, G, R, A bytes.
    static std::vector<uint8_t> ReadLevel(IDirect3DTexture9* texture, UINT level)
    {
        // The GL name and target are known to the concrete class alone; the cast holds because the
        // texture came from this layer's device.
        auto* mac = static_cast<IDirect3DTexture_Mac*>(texture);
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        // Four bytes a pixel whatever the texture's own format, because GL converts to the
        // requested BGRA on the way out. Pixel (x, y) starts at (y * Width + x) * 4.
        std::vector<uint8_t> pixels(size_t{desc.Width} * desc.Height * 4);
        GLint previous = 0;
        // The binding is put back after the read, so looking at a texture does not change what the
        // code under test finds bound. Saving and restoring go through GL_TEXTURE_2D, which fits
        // the 2D textures this helper is given.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(mac->GLTarget(), mac->GLName());
        // Rows are packed without padding, which is what the size of the vector assumes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(mac->GLTarget(), static_cast<GLint>(level), GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        return pixels;
    }

    // Writes one 32-bit value to each pixel of a level, so it suits four-byte formats only. It
    // writes under a read-only lock as well, which one test relies on. A failed ASSERT leaves this
    // helper but not the test that called it.
    static void Fill(IDirect3DTexture9* texture, UINT level, uint32_t argb, DWORD flags = 0)
    {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, flags), D3D_OK);
        D3DSURFACE_DESC desc{};
        // The size comes from the level, not from the texture: level 2 of a 4 x 4 texture has a
        // single pixel to write. Rows are stepped by Pitch, which may be larger than the width in
        // bytes.
        texture->GetLevelDesc(level, &desc);
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x)
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &argb, 4);
        ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
    }
};

// The longer side decides the length of a full chain: 256 x 64 halves through 256, 128, 64, 32,
// 16, 8, 4, 2 and 1, which makes 9 levels.
TEST_F(TextureTest, LevelCountsAndLevelSizesFollowTheChain)
{
    struct Row {
        UINT width, height, levels;
        DWORD usage;
        UINT expected;
    };
    // A level count of 0 and one of 0xFFFFFFFF both ask for the full chain, while 3 is taken as
    // given. A 1 x 1 texture has a chain of one.
    for (const Row row : {Row{256, 64, 0, 0, 9}, Row{256, 64, 0xFFFFFFFF, 0, 9}, Row{256, 64, 3, 0, 3}, Row{1, 1, 0, 0, 1}}) {
        IDirect3DTexture9* texture = MakeTexture(row.width, row.height, row.levels, D3DFMT_A8R8G8B8, row.usage);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetLevelCount(), row.expected) << row.width << "x" << row.height << " " << row.levels;
        texture->Release();
    }
    IDirect3DTexture9* texture = MakeTexture(256, 64, 0, D3DFMT_A8R8G8B8);
    D3DSURFACE_DESC desc{};
    // Each level halves both sides: 256 >> 2 is 64 and 64 >> 2 is 16.
    ASSERT_EQ(texture->GetLevelDesc(2, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(desc.Height, 16u);
    EXPECT_EQ(desc.Type, D3DRTYPE_TEXTURE);
    // At level 8 the height would be 64 >> 8, which is 0; a side never goes below 1.
    ASSERT_EQ(texture->GetLevelDesc(8, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(desc.Height, 1u);
    // Nine levels have the indices 0 to 8, so 9 is the first one outside, for the description as
    // well as for the surface.
    EXPECT_EQ(texture->GetLevelDesc(9, &desc), D3DERR_INVALIDCALL);
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(texture->GetSurfaceLevel(9, &surface), D3DERR_INVALIDCALL);
    texture->Release();

    // What the layer cannot store is refused before GL sees it.
    IDirect3DTexture9* refused = nullptr;
    // Two kinds of refusal: a zero side is an invalid call, a real format that the layer does not
    // offer is "not available". The one pointer goes through the three calls, so the check after
    // them shows that none of them wrote to it.
    EXPECT_EQ(mDevice->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &refused, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A2R10G10B10, D3DPOOL_MANAGED, &refused, nullptr), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(mDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A16B16G16R16, D3DPOOL_MANAGED, &refused, nullptr), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(refused, nullptr);
}

TEST_F(TextureTest, LocksRecordTheirRangeAndPointIntoTheLevel)
{
    // One row is 64 * 4 = 256 bytes, which is the base of the offsets and lengths expected below.
    IDirect3DTexture9* texture = MakeTexture(64, 64, 1, D3DFMT_A8R8G8B8);
    auto* level = static_cast<IDirect3DTexture_Mac*>(texture)->Level(0);
    D3DLOCKED_RECT whole{}, part{};
    ASSERT_EQ(texture->LockRect(0, &whole, nullptr, 0), D3D_OK);
    const RECT rect{8, 4, 16, 12};
    // Taken while the first lock is still open: locks on one level nest, and each is recorded in
    // the order it was taken.
    ASSERT_EQ(texture->LockRect(0, &part, &rect, D3DLOCK_READONLY), D3D_OK);
    ASSERT_EQ(level->OpenLocks().size(), 2u);
    EXPECT_EQ(level->OpenLocks()[0].offset, 0u);
    // The whole level: 64 rows of 256 bytes.
    EXPECT_EQ(level->OpenLocks()[0].length, 16384u);
    // The rectangle starts at row 4, column 8: 4 * 256 + 8 * 4 = 1056.
    EXPECT_EQ(level->OpenLocks()[1].offset, 1056u);
    // The range ends with the last pixel of the rectangle, not with the last row's pitch: 7 full
    // rows and 8 pixels, 7 * 256 + 8 * 4 = 1824.
    EXPECT_EQ(level->OpenLocks()[1].length, 1824u);
    EXPECT_EQ(whole.Pitch, 256);
    // Both pointers lead into the same memory, so the part sees what was written through the
    // whole.
    EXPECT_EQ(static_cast<uint8_t*>(part.pBits) - static_cast<uint8_t*>(whole.pBits), 1056);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    // Two locks allow two unlocks; a third has no open lock to close.
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
    // Rectangles outside the level are refused.
    for (const RECT bad : {RECT{0, 0, 65, 1}, RECT{-1, 0, 4, 4}, RECT{4, 4, 4, 8}}) {
        D3DLOCKED_RECT locked{};
        // The three cases are a right edge past the width, a negative left edge, and an empty
        // rectangle whose left and right are equal.
        EXPECT_EQ(texture->LockRect(0, &locked, &bad, 0), D3DERR_INVALIDCALL);
    }
    texture->Release();

    // Compressed levels are addressed in 4 x 4 blocks of 8 bytes. A row of 64 pixels has 16
    // blocks, hence the pitch of 128. The same rectangle starts 2 blocks in and 1 block row down:
    // 2 * 8 + 128. Its edges are multiples of 4, so it cuts no block.
    IDirect3DTexture9* dxt = MakeTexture(64, 64, 1, D3DFMT_DXT1);
    ASSERT_EQ(dxt->LockRect(0, &whole, nullptr, D3DLOCK_READONLY), D3D_OK);
    ASSERT_EQ(dxt->LockRect(0, &part, &rect, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(part.Pitch, 128);
    EXPECT_EQ(static_cast<uint8_t*>(part.pBits) - static_cast<uint8_t*>(whole.pBits), 16 + 128);
    dxt->UnlockRect(0);
    dxt->UnlockRect(0);
    dxt->Release();
}

TEST_F(TextureTest, UnlockingUploadsTheLevelAndReadOnlyLocksDoNot)
{
    // A level count of 0 gives 4 x 4, 2 x 2 and 1 x 1, so level 2 is the single pixel at the end
    // of the chain.
    IDirect3DTexture9* texture = MakeTexture(4, 4, 0, D3DFMT_A8R8G8B8);
    Fill(texture, 0, 0xFF336699);
    Fill(texture, 2, 0x80102030);
    auto pixels = ReadLevel(texture, 0);
    // 0xFF336699 is read back lowest byte first: blue 0x99, green 0x66, red 0x33. Byte 63 is the
    // alpha of the last pixel, 15 * 4 + 3, so the upload reached the end of the level.
    EXPECT_EQ(pixels[0], 0x99);
    EXPECT_EQ(pixels[1], 0x66);
    EXPECT_EQ(pixels[2], 0x33);
    EXPECT_EQ(pixels[63], 0xFF);
    pixels = ReadLevel(texture, 2);
    // Alpha of the one pixel in level 2, which shows that the unlock uploaded the level that was
    // locked and not level 0.
    EXPECT_EQ(pixels[3], 0x80);
    // Written under a read-only lock: GL keeps what it had.
    Fill(texture, 0, 0xFF000000, D3DLOCK_READONLY);
    EXPECT_EQ(ReadLevel(texture, 0)[0], 0x99);
    texture->Release();
}

// Levels GL takes as they are go up through pixel buffers: locks hand out
// the system copy, each unlock sends its range into the buffer (which is
// never mapped) and the last one uploads the level from it.
TEST_F(TextureTest, PixelBufferLevelsUploadWhatNestedLocksWrote)
{
    IDirect3DTexture9* texture = MakeTexture(64, 64, 2, D3DFMT_A8R8G8B8);
    auto* level = static_cast<IDirect3DTexture_Mac*>(texture)->Level(0);
    // Pixel buffers depend on the renderer. The texture is released before the skip because
    // GTEST_SKIP returns from the test at once.
    if (!static_cast<IDirect3DDevice_Mac*>(mDevice)->GLCaps().pbo) {
        texture->Release();
        GTEST_SKIP() << "no pixel buffers on this renderer";
    }
    ASSERT_TRUE(level->HasPixelBuffer());
    ASSERT_NE(level->SystemCopy(), nullptr);
    D3DLOCKED_RECT whole{}, part{};
    // The outer lock paints the level opaque blue. It stays open while the inner lock below writes
    // opaque red over part of it, so the final image has to hold both writes.
    ASSERT_EQ(texture->LockRect(0, &whole, nullptr, D3DLOCK_DISCARD), D3D_OK);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(whole.pBits) + y * whole.Pitch)[x] = 0xFF0000FF;
    const RECT rect{8, 4, 16, 12};
    ASSERT_EQ(texture->LockRect(0, &part, &rect, 0), D3D_OK);
    EXPECT_EQ(static_cast<uint8_t*>(part.pBits) - static_cast<uint8_t*>(whole.pBits), 1056);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(part.pBits) + y * part.Pitch)[x] = 0xFFFF0000;
    // The lock hands out the system copy itself and no temporary. That is why the inner lock's
    // pointer can be compared with the outer one's.
    EXPECT_EQ(static_cast<const void*>(whole.pBits), static_cast<const void*>(level->SystemCopy()));
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    GLint unpack = -1;
    // While a buffer is bound here, GL takes the data pointer of a texture upload as an offset
    // into that buffer, so the layer has to unbind it after its own upload.
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack);
    EXPECT_EQ(unpack, 0) << "later client-memory uploads would read from the buffer";
    auto pixels = ReadLevel(texture, 0);
    EXPECT_EQ(pixels[0], 0xFF); // blue
    // Pixel (8, 4) is the first inside the rectangle and (15, 11) the last, since right 16 and
    // bottom 12 are exclusive. Pixel (15, 12) is one row below and has to be blue still.
    EXPECT_EQ(pixels[(4 * 64 + 8) * 4 + 2], 0xFF); // red inside the rectangle
    EXPECT_EQ(pixels[(11 * 64 + 15) * 4 + 2], 0xFF);
    EXPECT_EQ(pixels[(12 * 64 + 15) * 4 + 0], 0xFF); // blue below it

    // A read-only lock sees the buffer as written and uploads nothing.
    D3DLOCKED_RECT read{};
    ASSERT_EQ(texture->LockRect(0, &read, &rect, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(*static_cast<const uint32_t*>(read.pBits), 0xFFFF0000u);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    // The loaders and the filter work through the buffers as well.
    ASSERT_EQ(D3DXFilterTexture(texture, nullptr, 0, D3DX_DEFAULT), D3D_OK);
    // The first pixel of level 1 is made from the four at the corner of level 0. They are blue, so
    // its first byte stays 0xFF.
    EXPECT_EQ(ReadLevel(texture, 1)[0], 0xFF);
    texture->Release();

    // Small, paletted, compressed and system-memory levels keep their system copy.
    struct Row {
        const char* name;
        UINT size;
        D3DFORMAT format;
        D3DPOOL pool;
    };
    // Each row differs from the buffered case in one respect: 4 x 4 x 4 is only 64 bytes, P8 and
    // DXT1 are formats of another kind, and the last is in another pool.
    for (const Row& row : {Row{"under 128 bytes", 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED}, Row{"paletted", 64, D3DFMT_P8, D3DPOOL_MANAGED},
                           Row{"compressed", 64, D3DFMT_DXT1, D3DPOOL_MANAGED}, Row{"system memory", 64, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM}}) {
        IDirect3DTexture9* other = nullptr;
        ASSERT_EQ(mDevice->CreateTexture(row.size, row.size, 1, 0, row.format, row.pool, &other, nullptr), D3D_OK) << row.name;
        EXPECT_FALSE(static_cast<IDirect3DTexture_Mac*>(other)->Level(0)->HasPixelBuffer()) << row.name;
        other->Release();
    }
}

TEST_F(TextureTest, PreLoadPutsBackTheStageTheStatesAndTheReferences)
{
    IDirect3DTexture9* texture = MakeTexture(8, 8, 1, D3DFMT_A8R8G8B8);
    // Another texture occupies stage 0, so a PreLoad that left its own texture there, or left the
    // stage empty, would show.
    auto* other = new d3d9_test::SolidTexture(static_cast<IDirect3DDevice_Mac*>(mDevice), 0xFF00FF00);
    ASSERT_EQ(mDevice->SetTexture(0, other), D3D_OK);
    // Blending on and clockwise culling are not the D3D9 defaults, so putting the states back to
    // defaults instead of to their earlier values would fail the test.
    mDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    // The count can be read only from what Release returns, so a pair of AddRef and Release reads
    // it and leaves it unchanged. It is read after SetTexture, so anything the stage holds is
    // already included.
    other->AddRef();
    const ULONG otherReferences = other->Release();
    texture->PreLoad();
    IDirect3DBaseTexture9* stage = nullptr;
    ASSERT_EQ(mDevice->GetTexture(0, &stage), D3D_OK);
    EXPECT_EQ(stage, static_cast<IDirect3DBaseTexture9*>(other));
    // GetTexture hands out a reference of its own. It has to go before the count is compared, or
    // the comparison would be one too high.
    stage->Release();
    other->AddRef();
    EXPECT_EQ(other->Release(), otherReferences);
    DWORD value = 0;
    mDevice->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, DWORD{TRUE});
    mDevice->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, DWORD{TRUE});
    mDevice->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, DWORD{D3DCULL_CW});
    mDevice->SetTexture(0, nullptr);
    other->Release();
    texture->Release();
}

TEST_F(TextureTest, PalettedLevelsUploadPaletteZeroAsItIsAtTheUpload)
{
    PALETTEENTRY palette[256] = {};
    // Entries are red, green, blue and flags, so index 1 has to come back from GL as 0x33, 0x22,
    // 0x11.
    palette[1] = {0x11, 0x22, 0x33, 0xFF};
    ASSERT_EQ(mDevice->SetPaletteEntries(0, palette), D3D_OK);
    IDirect3DTexture9* texture = MakeTexture(2, 2, 1, D3DFMT_P8);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // One index byte per pixel, two pixels a row. The second row is written through Pitch, since
    // it need not follow the first directly.
    std::memset(locked.pBits, 1, 2);
    std::memset(static_cast<uint8_t*>(locked.pBits) + locked.Pitch, 1, 2);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    // Index 1 changes after the upload. GL received colours and not indices, so the level keeps
    // the old entry until it is uploaded again.
    palette[1] = {0x99, 0x99, 0x99, 0xFF};
    mDevice->SetPaletteEntries(0, palette);
    const auto pixels = ReadLevel(texture, 0);
    EXPECT_EQ(pixels[0], 0x33);
    EXPECT_EQ(pixels[1], 0x22);
    EXPECT_EQ(pixels[2], 0x11);
    texture->Release();
}

TEST_F(TextureTest, ALevelAnswersItsTextureAsContainerAndItsSizeAsDesc)
{
    IDirect3DTexture9* texture = MakeTexture(8, 8, 2, D3DFMT_A8R8G8B8);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(1, &level), D3D_OK);
    void* container = nullptr;
    ASSERT_EQ(level->GetContainer(IID_IDirect3DTexture9, &container), D3D_OK);
    EXPECT_EQ(container, static_cast<void*>(texture));
    // GetContainer added a reference. Without this release the two counts at the end would each be
    // one too high.
    static_cast<IDirect3DTexture9*>(container)->Release();
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(level->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Type, D3DRTYPE_TEXTURE);
    // Level and texture share one count: the level's release leaves the texture's own reference,
    // and the texture's release then brings it to 0.
    EXPECT_EQ(level->Release(), 1u);
    EXPECT_EQ(texture->Release(), 0u);
}

// A level (a surface of a texture, a face of a cube map) has no reference
// count of its own: it shares its texture's, so a game may let go of the
// texture and keep using the level, and the texture lives until the level goes.
class LevelLifetimeTest : public d3d9_test::DrawingDeviceTest {
protected:
    // Starts with two references on one shared count, one through each pointer. The iid is the
    // interface to ask the level's container for, as it differs between a 2D texture and a cube.
    struct Held {
        IDirect3DBaseTexture9* texture = nullptr;
        IDirect3DSurface9* level = nullptr;
        const IID* iid = nullptr;
        float u = 0.5f, v = 0.5f, w = 0; // where sampling the texture reads the level
    };
    struct Row {
        const char* name;
        // A function and not a finished object, so each texture is created when its row's turn
        // comes and can be released within that turn.
        std::function<Held(IDirect3DDevice9*)> make;
        bool renderTarget; // filled by drawing into it, else through LockRect
    };

    // If creation fails, the level stays null and the test stops at its own ASSERT, so the helpers
    // need no error result. The default coordinates of 0.5 hit the middle of the one level.
    static Held Texture2D(IDirect3DDevice9* device, DWORD usage, D3DPOOL pool)
    {
        Held held;
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(4, 4, 1, usage, D3DFMT_A8R8G8B8, pool, &texture, nullptr), D3D_OK);
        if (texture) {
            EXPECT_EQ(texture->GetSurfaceLevel(0, &held.level), D3D_OK);
        }
        held.texture = texture;
        held.iid = &IID_IDirect3DTexture9;
        return held;
    }
    static Held CubeFace(IDirect3DDevice9* device, DWORD usage, D3DPOOL pool)
    {
        Held held;
        IDirect3DCubeTexture9* cube = nullptr;
        EXPECT_EQ(device->CreateCubeTexture(4, 1, usage, D3DFMT_A8R8G8B8, pool, &cube, nullptr), D3D_OK);
        if (cube) {
            EXPECT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_X, 0, &held.level), D3D_OK);
        }
        held.texture = cube;
        held.iid = &IID_IDirect3DCubeTexture9;
        // A cube map is sampled by direction. (1, 0, 0) points at the centre of the positive X
        // face, the one the level was taken from.
        held.u = 1;
        held.v = 0;
        held.w = 0;
        return held;
    }
};

TEST_F(LevelLifetimeTest, AHeldLevelKeepsItsTextureAliveAndUsableUntilTheLevelIsReleased)
{
    constexpr D3DCOLOR kColour = 0xFF30C050u;
    const std::vector<Row> rows = {
        {"managed texture level", [](IDirect3DDevice9* d) { return Texture2D(d, 0, D3DPOOL_MANAGED); }, false},
        {"dynamic texture level", [](IDirect3DDevice9* d) { return Texture2D(d, D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT); }, false},
        {"render-target texture level", [](IDirect3DDevice9* d) { return Texture2D(d, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT); }, true},
        {"managed cube face", [](IDirect3DDevice9* d) { return CubeFace(d, 0, D3DPOOL_MANAGED); }, false},
        {"render-target cube face", [](IDirect3DDevice9* d) { return CubeFace(d, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The count starts at 2. The four calls below alternate between level and texture and take
        // it through 3, 4, 3 and 2, which works only if both change the same number.
        Held held = row.make(mDevice);
        ASSERT_NE(held.texture, nullptr);
        ASSERT_NE(held.level, nullptr);
        // Texture and level count together: one for the texture, one for the level.
        EXPECT_EQ(held.level->AddRef(), 3u);
        EXPECT_EQ(held.texture->AddRef(), 4u);
        EXPECT_EQ(held.texture->Release(), 3u);
        EXPECT_EQ(held.level->Release(), 2u);

        // From here on held.texture is no reference any more, only a pointer, and it stays valid
        // because the level keeps the count at 1.
        EXPECT_EQ(held.texture->Release(), 1u) << "the level still holds the texture";
        void* container = nullptr;
        ASSERT_EQ(held.level->GetContainer(*held.iid, &container), D3D_OK);
        EXPECT_EQ(container, static_cast<void*>(held.texture));
        static_cast<IUnknown*>(container)->Release();

        // Render targets are filled by a Clear because a default-pool target texture cannot be
        // locked; the other rows are written through the level's own LockRect.
        if (row.renderTarget) {
            IDirect3DSurface9* back = nullptr;
            ASSERT_EQ(mDevice->GetRenderTarget(0, &back), D3D_OK);
            ASSERT_EQ(mDevice->SetRenderTarget(0, held.level), D3D_OK);
            ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, kColour, 1.0f, 0), D3D_OK);
            // The back buffer goes back in before the texture is sampled: GL leaves reading a
            // texture while drawing into it undefined.
            ASSERT_EQ(mDevice->SetRenderTarget(0, back), D3D_OK);
            back->Release();
        } else {
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(held.level->LockRect(&locked, nullptr, 0), D3D_OK);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &kColour, 4);
            ASSERT_EQ(held.level->UnlockRect(), D3D_OK);
        }
        // The rows use the same colour, so the back buffer is wiped first. Otherwise a draw that
        // did nothing could pass on the colour left by the row before.
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        EXPECT_EQ(SampleTexture(held.texture, held.u, held.v, held.w), kColour) << "the level's texture still has its GL storage";
        EXPECT_EQ(held.level->Release(), 0u) << "the last reference takes texture and level";
    }
}

TEST_F(LevelLifetimeTest, AHeldVolumeKeepsItsVolumeTextureAliveAndLockable)
{
    IDirect3DVolumeTexture9* texture = nullptr;
    ASSERT_EQ(mDevice->CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    IDirect3DVolume9* volume = nullptr;
    ASSERT_EQ(texture->GetVolumeLevel(0, &volume), D3D_OK);
    // The pointer is used again below although this reference is gone: the volume shares the count
    // and holds the last one.
    EXPECT_EQ(texture->Release(), 1u) << "the volume still holds the texture";
    void* container = nullptr;
    ASSERT_EQ(volume->GetContainer(IID_IDirect3DVolumeTexture9, &container), D3D_OK);
    EXPECT_EQ(container, static_cast<void*>(texture));
    static_cast<IUnknown*>(container)->Release();
    constexpr D3DCOLOR kColour = 0xFF8040C0u;
    D3DLOCKED_BOX box{};
    ASSERT_EQ(volume->LockBox(&box, nullptr, 0), D3D_OK);
    // A box adds a third step: slices lie SlicePitch apart, rows within a slice RowPitch apart.
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                std::memcpy(static_cast<uint8_t*>(box.pBits) + z * box.SlicePitch + y * box.RowPitch + x * 4, &kColour, 4);
    ASSERT_EQ(volume->UnlockBox(), D3D_OK);
    // The centre lies between the eight texels. They have one colour, so the sample is exact
    // whether or not it is filtered.
    EXPECT_EQ(SampleTexture(texture, 0.5f, 0.5f, 0.5f), kColour);
    EXPECT_EQ(volume->Release(), 0u);
}

TEST_F(TextureTest, ADXT1FileWithThreeLevelsLoadsUnchanged)
{
    // Levels of 4 x 4, 2 x 2 and 1 x 1 take one 8-byte block each, as a smaller level still needs
    // a whole block. The values run from 1 to 23 * 11 + 1 = 254, so the 24 bytes differ and a
    // swapped level or block would be noticed.
    std::vector<uint8_t> blocks(8 * 3);
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = static_cast<uint8_t>(i * 11 + 1);
    const auto file = image_files::WriteDDS(DDSFile(4, 4, 3, D3DFMT_DXT1), blocks);
    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info{};
    // D3DX_FROM_FILE takes the level count from the file, and D3DFMT_UNKNOWN keeps the file's
    // format, so there is no reason to decode or filter anything.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(mDevice, file.data(), static_cast<UINT>(file.size()), D3DX_DEFAULT, D3DX_DEFAULT,
                                                  D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info,
                                                  nullptr, &texture),
              D3D_OK);
    EXPECT_EQ(info.MipLevels, 3u);
    ASSERT_EQ(texture->GetLevelCount(), 3u);
    for (UINT level = 0; level < 3; ++level) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        EXPECT_EQ(desc.Format, D3DFMT_DXT1);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Level n is the n-th block of the file, at n * 8.
        EXPECT_EQ(std::memcmp(locked.pBits, blocks.data() + level * 8, 8), 0) << level;
        texture->UnlockRect(level);
    }
    // GL holds the same blocks.
    auto* mac = static_cast<IDirect3DTexture_Mac*>(texture);
    glBindTexture(GL_TEXTURE_2D, mac->GLName());
    uint8_t gl[8] = {};
    // Level 1 is asked for, a level that came from the file and not from a driver's mipmaps. Its
    // single block fits the 8-byte array.
    glGetCompressedTexImageARB(GL_TEXTURE_2D, 1, gl);
    EXPECT_EQ(std::memcmp(gl, blocks.data() + 8, 8), 0);
    texture->Release();
}

TEST_F(TextureTest, MissingDXTLevelsAreMadeByTheGLDriver)
{
    // One 8 x 8 level of solid red DXT1 blocks; the chain below comes from GL.
    std::vector<uint8_t> blocks;
    // Both end colours are 0xF800, stored low byte first, and the index bits are 0, so each pixel
    // of a block is pure red. 8 x 8 pixels need four such blocks.
    for (int i = 0; i < 4; ++i)
        blocks.insert(blocks.end(), {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0});
    const auto file = image_files::WriteDDS(DDSFile(8, 8, 1, D3DFMT_DXT1), blocks);
    IDirect3DTexture9* texture = nullptr;
    // Here D3DX_DEFAULT as the level count asks for the full chain, 8, 4, 2 and 1, although the
    // file has just the first level.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(mDevice, file.data(), static_cast<UINT>(file.size()), 0, 0, D3DX_DEFAULT, 0,
                                                  D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
              D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 4u);
    for (UINT level = 1; level < 4; ++level) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Levels 1 to 3 are one block each, so decoding a single pixel is enough. A red source has
        // to stay red at any level, however the driver compresses it.
        const auto decoded = QEL::DecodeDXT1(static_cast<const uint8_t*>(locked.pBits), 1, 1, 0);
        texture->UnlockRect(level);
        EXPECT_EQ(decoded[2], 0xFF) << level; // red
        EXPECT_EQ(decoded[1], 0) << level;
    }
    texture->Release();
}

TEST_F(TextureTest, TGAAndJPEGFilesBecomeTexturesAndShortChainsAreFiltered)
{
    // A bottom-left TGA: the first file row becomes the last texture row.
    std::vector<uint8_t> rows;
    // Grey pixels, two to a row, so a mistake in row order cannot be confused with one in channel
    // order. The file rows are (10, 20), (30, 40), (50, 60) and (70, 80).
    for (uint8_t v : {10, 20, 30, 40, 50, 60, 70, 80})
        rows.insert(rows.end(), {v, v, v, 255});
    const auto tga = image_files::WriteTGA(2, 4, 32, 2, false, rows);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(mDevice, tga.data(), static_cast<UINT>(tga.size()), 0, 0, 0, 0, D3DFMT_UNKNOWN,
                                                  D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
              D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 3u);
    auto level0 = ReadLevel(texture, 0);
    // Flipped, the top row is (70, 80) and the bottom one (10, 20), so pixel 0 is 70 and pixel 7
    // is 20.
    EXPECT_EQ(level0[0], 70);
    EXPECT_EQ(level0[7 * 4], 20);
    // The missing levels come from the 2 x 2 box filter.
    auto level1 = ReadLevel(texture, 1);
    // 2 x 4 becomes 1 x 2: the upper four pixels give 260 / 4 = 65.
    EXPECT_EQ(level1[0], (70 + 80 + 50 + 60) / 4);
    auto level2 = ReadLevel(texture, 2);
    // 1 x 2 becomes 1 x 1. With one column left, only the two rows are averaged: (65 + 25) / 2 =
    // 45.
    EXPECT_EQ(level2[0], ((70 + 80 + 50 + 60) / 4 + (30 + 40 + 10 + 20) / 4) / 2);
    texture->Release();

    std::vector<uint8_t> rgb(8 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3)
        rgb[i] = 200, rgb[i + 1] = 100, rgb[i + 2] = 50;
    const auto jpeg = image_files::WriteJPEG(8, 8, 3, rgb);
    // One level is asked for, so this part tests the decoding alone.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(mDevice, jpeg.data(), static_cast<UINT>(jpeg.size()), 0, 0, 1, 0, D3DFMT_UNKNOWN,
                                                  D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
              D3D_OK);
    const auto pixels = ReadLevel(texture, 0);
    // JPEG is lossy even on a flat colour, hence the margin of 6. The file's order is red, green,
    // blue and the read-back is blue first, so the 200 is found at index 2.
    EXPECT_NEAR(pixels[2], 200, 6);
    EXPECT_NEAR(pixels[1], 100, 6);
    EXPECT_NEAR(pixels[0], 50, 6);
    texture->Release();
}

TEST_F(TextureTest, LoadersRefuseWhatTheyCannotRead)
{
    IDirect3DTexture9* texture = nullptr;
    // Nothing but the two signature letters is set; the rest of the 64 bytes is zero.
    std::vector<uint8_t> bmp(64, 0);
    bmp[0] = 'B', bmp[1] = 'M';
    const auto dds = image_files::WriteDDS(DDSFile(8, 8, 4, D3DFMT_DXT5), std::vector<uint8_t>(16 * 6));
    std::vector<uint8_t> truncated(dds.begin(), dds.end() - 1);
    struct Row {
        const char* name;
        const std::vector<uint8_t>* file;
        HRESULT expected;
    };
    for (const Row& row : {Row{"BMP", &bmp, D3DXERR_INVALIDDATA}, Row{"truncated DDS", &truncated, D3DXERR_INVALIDDATA}}) {
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(mDevice, row.file->data(), static_cast<UINT>(row.file->size()), 0, 0, 0, 0,
                                                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                      &texture),
                  row.expected)
            << row.name;
        // The pointer is shared by the rows and starts as null, so a refused load must not leave
        // anything in it.
        EXPECT_EQ(texture, nullptr);
    }
    // A file that is not there gets its own code, so a caller can tell it from a file that was
    // found but could not be read.
    EXPECT_EQ(D3DXCreateTextureFromFileExA(mDevice, "/no/such/file.dds", 0, 0, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                           D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
              D3DERR_NOTFOUND);
}

TEST_F(TextureTest, SurfacesLoadFromSurfacesAndMemory)
{
    IDirect3DSurface9* source = nullptr;
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(4, 4, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &source, nullptr), D3D_OK);
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &target, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(source->LockRect(&locked, nullptr, 0), D3D_OK);
    // Pixel i lies in row i / 4, column i % 4, and the values count up, so each one shows where it
    // came from.
    for (int i = 0; i < 16; ++i)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + (i / 4) * locked.Pitch)[i % 4] = 0x01020300u + i;
    source->UnlockRect();
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(target, nullptr, nullptr, source, nullptr, nullptr, D3DX_DEFAULT, 0), D3D_OK);
    ASSERT_EQ(target->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The top byte is expected to be 0x01 here too: the unused byte of the X8 source arrives in
    // the target's alpha and is not replaced by 0xFF.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + (i / 4) * locked.Pitch)[i % 4], 0x01020300u + i);
    target->UnlockRect();

    // R5G6B5 memory into the A8R8G8B8 surface, then a colour key, then a missing source rectangle.
    const uint16_t red[4] = {0xF800, 0xF800, 0xF800, 0xF800};
    const RECT two{0, 0, 2, 2};
    // Two 16-bit pixels make a row, hence the source pitch of 4.
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(target, nullptr, &two, red, D3DFMT_R5G6B5, 4, nullptr, &two, D3DX_DEFAULT, 0), D3D_OK);
    ASSERT_EQ(target->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The five red bits, 31, become 31 << 3 = 0xF8 with the low bits left at zero, not stretched
    // to 0xFF. The source has no alpha, so the pixel becomes opaque.
    EXPECT_EQ(*static_cast<uint32_t*>(locked.pBits), 0xFFF80000u);
    target->UnlockRect();
    // A colour key other than 0 is refused instead of being ignored.
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(target, nullptr, &two, red, D3DFMT_R5G6B5, 4, nullptr, &two, D3DX_DEFAULT, 0xFF000000),
              D3DERR_NOTFOUND);
    // Plain memory carries no size of its own, so the source rectangle is required here, whereas
    // the surface loader above accepts null for it.
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(target, nullptr, &two, red, D3DFMT_R5G6B5, 4, nullptr, nullptr, D3DX_DEFAULT, 0), D3DERR_INVALIDCALL);
    // A paletted source is refused; the call passes no palette that could give its indices a
    // colour.
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(target, nullptr, &two, red, D3DFMT_P8, 4, nullptr, &two, D3DX_DEFAULT, 0), D3DERR_INVALIDCALL);
    source->Release();
    target->Release();
}

TEST_F(TextureTest, ACursorComesFromAnA8R8G8B8SurfaceAndLeavesItsBytes)
{
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &surface, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    // Red holds the column and green the row, so each pixel names its own position; blue and alpha
    // are constant.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = 0x80000000u | (x << 16) | (y << 8) | 0x11;
    // The copy has to be taken before the unlock, as pBits is valid only while the lock is open.
    // It covers whole pitches, and so does the comparison later.
    std::vector<uint8_t> before(static_cast<uint8_t*>(locked.pBits), static_cast<uint8_t*>(locked.pBits) + 32 * locked.Pitch);
    surface->UnlockRect();
    ASSERT_EQ(mDevice->SetCursorProperties(5, 7, surface), D3D_OK);
    int width = 0, height = 0;
    Point hotSpot{};
    const UInt32* rgba = nullptr;
    ASSERT_TRUE(MacStandIn::NamedCursorImage("D3DCursor", &width, &height, &hotSpot, &rgba));
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    EXPECT_EQ(hotSpot.h, 5);
    EXPECT_EQ(hotSpot.v, 7);
    // Row 3, column 9. The surface holds 0x80090311 there, and the cursor image has red and blue
    // exchanged.
    EXPECT_EQ(rgba[3 * 32 + 9], 0x80110309u); // R 9, G 3, B 0x11, A 0x80
    ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The exchange of red and blue must happen in a copy: the game's surface still has its own
    // order afterwards.
    EXPECT_EQ(std::memcmp(before.data(), locked.pBits, before.size()), 0);
    surface->UnlockRect();
    // A second image replaces the first.
    EXPECT_EQ(mDevice->SetCursorProperties(0, 0, surface), D3D_OK);
    surface->Release();

    IDirect3DSurface9* opaque = nullptr;
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(32, 32, D3DFMT_X8R8G8B8, D3DPOOL_SCRATCH, &opaque, nullptr), D3D_OK);
    // X8R8G8B8 has no alpha channel to shape the cursor with, and it is refused with the same code
    // as a null surface.
    EXPECT_EQ(mDevice->SetCursorProperties(0, 0, opaque), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->SetCursorProperties(0, 0, nullptr), D3DERR_INVALIDCALL);
    opaque->Release();
}

TEST_F(TextureTest, TheSwapChainReportsThePresentParameters)
{
    IDirect3DSwapChain9* chain = nullptr;
    IDirect3DSwapChain9* again = nullptr;
    // The device has one swap chain, at index 0.
    EXPECT_EQ(mDevice->GetSwapChain(1, &chain), D3DERR_INVALIDCALL);
    ASSERT_EQ(mDevice->GetSwapChain(0, &chain), D3D_OK);
    ASSERT_EQ(mDevice->GetSwapChain(0, &again), D3D_OK);
    // While a reference is held, a second request gives the same object with one more reference.
    EXPECT_EQ(chain, again);
    again->Release();
    D3DPRESENT_PARAMETERS parameters{};
    ASSERT_EQ(chain->GetPresentParameters(&parameters), D3D_OK);
    EXPECT_EQ(parameters.BackBufferWidth, 64u);
    D3DRASTER_STATUS status{};
    // A marker value: the call reports success but leaves the scan line as the caller set it.
    status.ScanLine = 77;
    EXPECT_EQ(chain->GetRasterStatus(&status), D3D_OK);
    EXPECT_EQ(status.ScanLine, 77u);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(chain->GetDevice(&device), D3D_OK);
    EXPECT_EQ(device, mDevice);
    device->Release();
    // The references from the second GetSwapChain and from GetDevice were given back above, so
    // this one is the last. The device counts none for itself.
    EXPECT_EQ(chain->Release(), 0u);
    // Made again after the last reference went.
    ASSERT_EQ(mDevice->GetSwapChain(0, &chain), D3D_OK);
    chain->Release();
}

TEST_F(TextureTest, TheBackBufferReadsBackAndColorFillFills)
{
    const D3DRECT left{0, 0, 32, 64};
    // The whole target turns blue and then its left half green, so the first and last pixel of a
    // row tell whether the read-back has left and right in place.
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    ASSERT_EQ(mDevice->Clear(1, &left, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(64, 64, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    ASSERT_EQ(mDevice->GetRenderTargetData(back, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* row = static_cast<const uint32_t*>(locked.pBits);
    // The mask drops the top byte, because a back buffer's format need not store alpha.
    EXPECT_EQ(row[0] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(row[63] & 0xFFFFFF, 0x0000FFu);
    copy->UnlockRect();
    EXPECT_EQ(mDevice->GetRenderTargetData(copy, back), D3DERR_INVALIDCALL); // a plain surface is no render target

    // A default-pool plain surface is filled in its rectangle only; a system-memory one is not filled.
    const RECT corner{1, 1, 3, 2};
    EXPECT_EQ(mDevice->ColorFill(copy, &corner, 0xFF123456), D3DERR_INVALIDCALL);
    IDirect3DSurface9* plain = nullptr;
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(64, 64, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &plain, nullptr), D3D_OK);
    // Gives the new surface known contents, the green and blue halves, so the pixels around the
    // filled rectangle can be checked too.
    ASSERT_EQ(mDevice->UpdateSurface(copy, nullptr, plain, nullptr), D3D_OK);
    ASSERT_EQ(mDevice->ColorFill(plain, &corner, 0xFF123456), D3D_OK);
    ASSERT_EQ(plain->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The rectangle covers row 1, columns 1 and 2, with right and bottom exclusive. Columns 0 and
    // 3 are its neighbours and keep the green of the left half.
    const auto* second = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + locked.Pitch);
    EXPECT_EQ(second[0] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(second[1], 0xFF123456u);
    EXPECT_EQ(second[2], 0xFF123456u);
    EXPECT_EQ(second[3] & 0xFFFFFF, 0x00FF00u);
    plain->UnlockRect();
    plain->Release();
    // The back buffer is filled by a clear of its rectangle.
    const RECT all{0, 0, 64, 64};
    ASSERT_EQ(mDevice->ColorFill(back, &all, 0xFFFF0000), D3D_OK);
    ASSERT_EQ(mDevice->GetRenderTargetData(back, copy), D3D_OK);
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Column 10 was green before the fill, so red here can come only from ColorFill.
    EXPECT_EQ(static_cast<const uint32_t*>(locked.pBits)[10] & 0xFFFFFF, 0xFF0000u);
    copy->UnlockRect();
    copy->Release();
    back->Release();
}

} // namespace
