// Cube and volume textures: their levels, locks and uploads, the faces a
// cube's Y directions sample after rendering into it, volume slices sampled
// in depth, and loading both from DDS (and TGA) files in memory.
#include "platform/d3d9/D3DXTextureLoading.h"
#include "platform/d3d9/IDirect3DVolumeTexture_Mac.h"
#include "platform/d3d9/tests/D3D9TestSupport.h"
#include "platform/d3d9/tests/ImageFileWriters.h"

#include <cstring>
#include <vector>

namespace {

using image_files::DDSFile;

// Fills cube and volume textures by locking, by rendering or from image files built in memory,
// then reads them back through read-only locks or by drawing with them through SampleTexture. The
// colours are indexed by face in the order of D3DCUBEMAP_FACES (+X, -X, +Y, -Y, +Z, -Z), so a
// wrong colour tells which face was sampled instead. The file tests write the face, level, slice
// or pixel index into the colour itself for the same reason. Most tests use one pointer for
// several textures in turn, and each texture has to be released before the next is made.
constexpr D3DCOLOR kFaceColours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};

class CubeVolumeTest : public d3d9_test::DrawingDeviceTest {
protected:
    // Writes one colour to a whole level, for formats of four bytes a pixel only. The size comes
    // from the level's description and the row step from the lock's pitch, so it works for any
    // level. A failed ASSERT leaves this helper, not the test that called it.
    static void FillFace(IDirect3DCubeTexture9* cube, UINT face, UINT level, D3DCOLOR colour)
    {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), level, &locked, nullptr, 0), D3D_OK);
        D3DSURFACE_DESC desc{};
        cube->GetLevelDesc(level, &desc);
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x)
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &colour, 4);
        ASSERT_EQ(cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), level), D3D_OK);
    }
    // Reads the pixel at (0, 0), which is enough where a level holds one colour. It uses EXPECT
    // because gtest's ASSERT cannot return from a function that has a result.
    static D3DCOLOR FirstPixel(IDirect3DCubeTexture9* cube, UINT face, UINT level)
    {
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        D3DCOLOR first = 0;
        // The bytes lie in memory as B, G, R, A, which on a little-endian machine load as the
        // 0xAARRGGBB of a D3DCOLOR.
        std::memcpy(&first, locked.pBits, 4);
        cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), level);
        return first;
    }
};

TEST_F(CubeVolumeTest, CubeFacesHoldTheirLevelsAndSampleByDirection)
{
    IDirect3DCubeTexture9* cube = nullptr;
    // A level count of 0 asks for the whole chain: 128, 64, 32, 16, 8, 4, 2, 1 makes eight levels,
    // and level 3 is 16 wide.
    ASSERT_EQ(mDevice->CreateCubeTexture(128, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    EXPECT_EQ(cube->GetLevelCount(), 8u);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(cube->GetLevelDesc(3, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_EQ(desc.Type, D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(cube->GetLevelDesc(8, &desc), D3DERR_INVALIDCALL);
    IDirect3DSurface9* surface = nullptr;
    // Faces are numbered 0 to 5, so 6 is the first that does not exist.
    EXPECT_EQ(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(6), 0, &surface), D3DERR_INVALIDCALL);
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Z, 2, &surface), D3D_OK);
    IDirect3DCubeTexture9* container = nullptr;
    // The container comes back with a reference of its own, which is why it is released as well as
    // the surface and the cube.
    ASSERT_EQ(surface->GetContainer(IID_IDirect3DCubeTexture9, reinterpret_cast<void**>(&container)), D3D_OK);
    EXPECT_EQ(container, cube);
    container->Release();
    surface->Release();
    cube->Release();

    // Faces of one colour each, sampled along the six axes.
    ASSERT_EQ(mDevice->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    for (UINT face = 0; face < 6; ++face)
        FillFace(cube, face, 0, kFaceColours[face]);
    // In the same order as the faces, so one index serves for the axis, the filled face and the
    // expected colour.
    const float axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (UINT face = 0; face < 6; ++face)
        EXPECT_EQ(SampleTexture(cube, axes[face][0], axes[face][1], axes[face][2]), kFaceColours[face]) << "face " << face;
    cube->Release();

    ASSERT_EQ(mDevice->CreateCubeTexture(128, 0, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cube, nullptr), D3D_OK);
    EXPECT_EQ(cube->GetLevelCount(), 8u); // the whole chain, as for any cube
    cube->Release();
    // Sizes are halved and rounded down: 100, 50, 25, 12, 6, 3, 1, seven levels.
    ASSERT_EQ(mDevice->CreateCubeTexture(100, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK); // NPOT textures in use
    EXPECT_EQ(cube->GetLevelCount(), 7u);
    cube->Release();
}

// Clears each face to its own colour through the render target path, then samples by direction. It
// shows which face a direction reaches, in particular that +Y and -Y are not exchanged; since each
// face is one flat colour, it says nothing about orientation within a face.
TEST_F(CubeVolumeTest, ARenderTargetCubeSamplesWhatWasDrawnIntoEachYFace)
{
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(mDevice->CreateCubeTexture(8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cube, nullptr), D3D_OK);
    IDirect3DSurface9* back = nullptr;
    // Keeps a reference to the back buffer, so that it can be made the target again once the faces
    // are drawn.
    ASSERT_EQ(mDevice->GetRenderTarget(0, &back), D3D_OK);
    for (UINT face = 0; face < 6; ++face) {
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &surface), D3D_OK);
        ASSERT_EQ(mDevice->SetRenderTarget(0, surface), D3D_OK);
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, kFaceColours[face], 1.0f, 0);
        // The device holds its own reference to the bound target, so the surface can be let go
        // while it is still set.
        surface->Release();
    }
    // Has to come before the sampling: the last face would otherwise be drawn from while still
    // bound as the target.
    ASSERT_EQ(mDevice->SetRenderTarget(0, back), D3D_OK);
    back->Release();
    EXPECT_EQ(SampleTexture(cube, 0, 1, 0), kFaceColours[D3DCUBEMAP_FACE_POSITIVE_Y]);
    EXPECT_EQ(SampleTexture(cube, 0, -1, 0), kFaceColours[D3DCUBEMAP_FACE_NEGATIVE_Y]);
    // A control outside the Y pair: a fix-up that moved every face would show here.
    EXPECT_EQ(SampleTexture(cube, 1, 0, 0), kFaceColours[D3DCUBEMAP_FACE_POSITIVE_X]);
    cube->Release();
}

TEST_F(CubeVolumeTest, VolumeLevelsLockAsBoxesAndUploadWhenUnlocked)
{
    IDirect3DVolumeTexture9* volume = nullptr;
    // The levels are 64 x 32 x 16, 32 x 16 x 8 and 16 x 8 x 4: depth halves along with width and
    // height.
    ASSERT_EQ(mDevice->CreateVolumeTexture(64, 32, 16, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
    EXPECT_EQ(volume->GetLevelCount(), 3u);
    D3DVOLUME_DESC desc{};
    ASSERT_EQ(volume->GetLevelDesc(1, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Depth, 8u);
    EXPECT_EQ(desc.Type, D3DRTYPE_VOLUMETEXTURE);
    EXPECT_EQ(volume->LockBox(1, nullptr, nullptr, 0), D3D_OK); // nothing to fill: nothing done
    EXPECT_EQ(volume->UnlockBox(1), D3DERR_INVALIDCALL);        // never locked
    D3DLOCKED_BOX whole{}, part{};
    ASSERT_EQ(volume->LockBox(1, &whole, nullptr, 0), D3D_OK);
    // Level 1 is 32 pixels wide and 16 rows high: a row is 32 * 4 = 128 bytes and a slice 128 * 16
    // = 2048.
    EXPECT_EQ(whole.RowPitch, 128);
    EXPECT_EQ(whole.SlicePitch, 2048);
    // D3DBOX lists left, top, right, bottom, front, back. The box begins at x 2, y 3, slice 1, so
    // its pointer lies 1 * 2048 + 3 * 128 + 2 * 4 bytes past the whole level's.
    const D3DBOX box{2, 3, 10, 8, 1, 4};
    // Taken while the whole level is still locked: the second lock is accepted, and its pointer
    // can be compared with the first one's.
    ASSERT_EQ(volume->LockBox(1, &part, &box, 0), D3D_OK);
    EXPECT_EQ(static_cast<uint8_t*>(part.pBits) - static_cast<uint8_t*>(whole.pBits), 2048 + 384 + 8);
    // Its right edge of 33 is one past the level's width of 32.
    const D3DBOX outside{0, 0, 33, 1, 0, 1};
    EXPECT_EQ(volume->LockBox(1, &part, &outside, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(volume->UnlockBox(1), D3D_OK);
    IDirect3DVolume9* first = nullptr;
    IDirect3DVolume9* second = nullptr;
    ASSERT_EQ(volume->GetVolumeLevel(2, &first), D3D_OK);
    ASSERT_EQ(volume->GetVolumeLevel(2, &second), D3D_OK);
    // Each call hands out a new handle, so two handles to one level cannot be compared by pointer,
    // and each needs its own release.
    EXPECT_NE(first, second);
    ASSERT_EQ(first->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Height, 8u);
    first->Release();
    volume->Release(); // the level handle keeps its texture
    D3DLOCKED_BOX locked{};
    EXPECT_EQ(second->LockBox(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(second->UnlockBox(), D3D_OK);
    second->Release();

    // Unlike for a cube, 0 is not expanded to a full chain here. The volume is created without
    // levels, and calls on level 0 are refused.
    ASSERT_EQ(mDevice->CreateVolumeTexture(4, 4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
    EXPECT_EQ(volume->GetLevelCount(), 0u);
    EXPECT_EQ(volume->GetLevelDesc(0, &desc), D3DERR_INVALIDCALL);
    EXPECT_EQ(volume->LockBox(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    volume->Release();
    EXPECT_EQ(mDevice->CreateVolumeTexture(4, 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &volume, nullptr),
              D3DERR_INVALIDCALL);
    // The pointer still held the address of the volume just released, so null shows that the
    // failed call cleared it.
    EXPECT_EQ(volume, nullptr);
}

TEST_F(CubeVolumeTest, VolumeSlicesSampleInDepth)
{
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(mDevice->CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
    D3DLOCKED_BOX locked{};
    ASSERT_EQ(volume->LockBox(0, &locked, nullptr, 0), D3D_OK);
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + z * locked.SlicePitch + y * locked.RowPitch + x * 4, &kFaceColours[z], 4);
    ASSERT_EQ(volume->UnlockBox(0), D3D_OK);
    // With two slices the centres lie at (0 + 0.5) / 2 = 0.25 and (1 + 0.5) / 2 = 0.75, where one
    // slice alone decides the colour. x and y may fall between texels, since a slice is one colour
    // throughout.
    EXPECT_EQ(SampleTexture(volume, 0.5f, 0.5f, 0.25f), kFaceColours[0]);
    EXPECT_EQ(SampleTexture(volume, 0.5f, 0.5f, 0.75f), kFaceColours[1]);
    volume->Release();
}

TEST_F(CubeVolumeTest, CubeMapsLoadEachFaceFromItsOwnLevels)
{
    // 16 x 16 faces with five levels; each level's pixels name their face and level.
    std::vector<uint8_t> pixels;
    // A DDS cube map stores each face with all its levels before the next face begins, so the face
    // is the outer loop.
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t level = 0, size = 16; level < 5; ++level, size /= 2)
            for (uint32_t i = 0; i < size * size; ++i) {
                // Face in red, level in green: face 4 at level 1 is 0xFF040155. A loader that
                // stepped wrongly from one face to the next would read another face's number.
                const D3DCOLOR c = 0xFF000000u | (face << 16) | (level << 8) | 0x55;
                pixels.insert(pixels.end(), reinterpret_cast<const uint8_t*>(&c), reinterpret_cast<const uint8_t*>(&c) + 4);
            }
    DDSFile header(16, 16, 5, D3DFMT_A8R8G8B8);
    // 0x200 marks a cube map, and 0xFC00 is the six bits saying that each face is present.
    header.caps2 = 0x200 | 0xFC00;
    const auto file = image_files::WriteDDS(header, pixels);
    D3DXIMAGE_INFO info{};
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemoryEx(mDevice, file.data(), static_cast<UINT>(file.size()), 0, 2, 0, D3DFMT_UNKNOWN,
                                                      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &cube),
              D3D_OK);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);
    // The info describes the file with its five levels, while the texture has the two that were
    // asked for.
    EXPECT_EQ(info.MipLevels, 5u);
    EXPECT_EQ(cube->GetLevelCount(), 2u);
    for (UINT face = 0; face < 6; ++face)
        for (UINT level = 0; level < 2; ++level)
            EXPECT_EQ(FirstPixel(cube, face, level), 0xFF000000u | (face << 16) | (level << 8) | 0x55) << face << ", " << level;
    cube->Release();

    // Skipping the top level (mip-filter bits 26 to 30) and asking for the full chain: the missing levels are filtered.
    ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemoryEx(mDevice, file.data(), static_cast<UINT>(file.size()), D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, (1u << 26) | D3DX_FILTER_BOX, 0,
                                                      nullptr, nullptr, &cube),
              D3D_OK);
    D3DSURFACE_DESC desc{};
    cube->GetLevelDesc(0, &desc);
    // The file's level 1 becomes the cube's top level, so the chain is 8, 4, 2, 1.
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(cube->GetLevelCount(), 4u);
    EXPECT_EQ(FirstPixel(cube, 4, 0), 0xFF040155u);
    // Cube level 3 corresponds to the file's level 4, the 1 x 1 one, hence the 04 in green.
    EXPECT_EQ(FirstPixel(cube, 4, 3), 0xFF040455u);
    cube->Release();

    // The 2D loader hands a cube map on and gives back its base texture.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(mDevice, file.data(), static_cast<UINT>(file.size()), 0, 0, D3DX_FROM_FILE, 0,
                                                  D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
              D3D_OK);
    // The object behind this pointer is a cube texture, so only the methods of the base texture
    // may be called through it.
    auto* base = reinterpret_cast<IDirect3DBaseTexture9*>(texture);
    EXPECT_EQ(base->GetType(), D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(base->GetLevelCount(), 5u);
    // A count of 0 means the returned pointer held the only reference, with none left over from
    // the hand-over to the cube loader.
    EXPECT_EQ(base->Release(), 0u);

    // Not a cube map: refused.
    const auto flat = image_files::WriteDDS(DDSFile(4, 4, 1, D3DFMT_A8R8G8B8), std::vector<uint8_t>(64));
    EXPECT_EQ(D3DXCreateCubeTextureFromFileInMemoryEx(mDevice, flat.data(), static_cast<UINT>(flat.size()), 0, 0, 0, D3DFMT_UNKNOWN,
                                                      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &cube),
              D3DXERR_INVALIDDATA);
}

TEST_F(CubeVolumeTest, VolumesLoadFromDDSAndTGAFiles)
{
    std::vector<uint8_t> pixels;
    // All slices of a level come before the next level, and the number of slices halves with the
    // size: 4, 2, 1.
    for (uint32_t level = 0, size = 4; level < 3; ++level, size /= 2)
        for (uint32_t z = 0; z < size; ++z)
            for (uint32_t i = 0; i < size * size; ++i) {
                // Level in red, slice in green, index within the slice in blue.
                const D3DCOLOR c = 0xFF000000u | (level << 16) | (z << 8) | i;
                pixels.insert(pixels.end(), reinterpret_cast<const uint8_t*>(&c), reinterpret_cast<const uint8_t*>(&c) + 4);
            }
    DDSFile header(4, 4, 3, D3DFMT_A8R8G8B8);
    // The DDS flag for a volume; the depth set next gives the number of slices.
    header.caps2 = 0x200000;
    header.depth = 4;
    const auto file = image_files::WriteDDS(header, pixels);
    D3DXIMAGE_INFO info{};
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(D3DXCreateVolumeTextureFromFileInMemoryEx(mDevice, file.data(), static_cast<UINT>(file.size()), D3DX_DEFAULT, D3DX_DEFAULT,
                                                        D3DX_DEFAULT, D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                        D3DX_DEFAULT, 0, &info, nullptr, &volume),
              D3D_OK);
    EXPECT_EQ(info.Depth, 4u);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_VOLUMETEXTURE);
    ASSERT_EQ(volume->GetLevelCount(), 3u);
    for (UINT level = 0, size = 4; level < 3; ++level, size /= 2) {
        D3DLOCKED_BOX locked{};
        ASSERT_EQ(volume->LockBox(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const auto* bytes = static_cast<const uint8_t*>(locked.pBits);
        D3DCOLOR last = 0;
        // The last pixel of the last slice is reached only if both pitches and all sizes are
        // right. At level 0 it is slice 3, pixel 15, so 0xFF00030F.
        std::memcpy(&last, bytes + (size - 1) * locked.SlicePitch + (size - 1) * locked.RowPitch + (size - 1) * 4, 4);
        EXPECT_EQ(last, 0xFF000000u | (level << 16) | ((size - 1) << 8) | (size * size - 1)) << level;
        volume->UnlockBox(level);
    }
    volume->Release();

    // A TGA image is a volume one slice deep.
    const std::vector<uint8_t> bgr = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const auto tga = image_files::WriteTGA(2, 2, 24, 2, true, bgr);
    ASSERT_EQ(D3DXCreateVolumeTextureFromFileInMemoryEx(mDevice, tga.data(), static_cast<UINT>(tga.size()), 0, 0, 0, D3DX_FROM_FILE, 0,
                                                        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                        &volume),
              D3D_OK);
    D3DVOLUME_DESC desc{};
    volume->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Depth, 1u);
    EXPECT_EQ(desc.Format, D3DFMT_R8G8B8);
    D3DLOCKED_BOX locked{};
    ASSERT_EQ(volume->LockBox(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // A row holds two pixels of three bytes, so offset 5 in the second row is the last byte of the
    // image, 12. The row pitch is used because rows may be padded.
    EXPECT_EQ(static_cast<const uint8_t*>(locked.pBits)[locked.RowPitch + 5], 12);
    volume->UnlockBox(0);
    volume->Release();
}

// Loads a 2 x 2 source into a 4 x 4 x 1 level once with success, then varies the source's format,
// box or size to show what is refused.
TEST_F(CubeVolumeTest, VolumesLoadFromMemoryInTheirOwnFormatOnly)
{
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(mDevice->CreateVolumeTexture(4, 4, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
    IDirect3DVolume9* level = nullptr;
    ASSERT_EQ(volume->GetVolumeLevel(0, &level), D3D_OK);
    const D3DCOLOR source[4] = {0xFF102030, 0xFF102030, 0xFF102030, 0xFF102030};
    const D3DBOX two{0, 0, 2, 2, 0, 1};
    // Scaled up with the triangle filter: a flat colour stays flat.
    ASSERT_EQ(D3DXLoadVolumeFromMemory(level, nullptr, nullptr, source, D3DFMT_A8R8G8B8, 8, 16, nullptr, &two, D3DX_DEFAULT, 0), D3D_OK);
    D3DLOCKED_BOX locked{};
    ASSERT_EQ(volume->LockBox(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    D3DCOLOR corner = 0;
    // Pixel (3, 3), the far corner, lies three rows down and 3 * 4 = 12 bytes in. It was outside
    // the source's 2 x 2 size, so it is filled only if the image was scaled.
    std::memcpy(&corner, static_cast<const uint8_t*>(locked.pBits) + 3 * locked.RowPitch + 12, 4);
    EXPECT_EQ(corner, 0xFF102030u);
    volume->UnlockBox(0);
    struct Row {
        const char* name;
        D3DFORMAT format;
        D3DBOX box;
        UINT rowPitch;
    };
    // The rows in turn: a format unlike the level's, two slices for a level of one, a box starting
    // at x 1, and four pixels (16 bytes) in a row pitch of 8. Each must be refused before the
    // source is read, as it holds only four pixels.
    for (const Row& row : {Row{"other format", D3DFMT_X8R8G8B8, two, 8}, Row{"other depth", D3DFMT_A8R8G8B8, {0, 0, 2, 2, 0, 2}, 8},
                           Row{"box not at the origin", D3DFMT_A8R8G8B8, {1, 0, 2, 2, 0, 1}, 8},
                           Row{"rows longer than their pitch", D3DFMT_A8R8G8B8, {0, 0, 4, 4, 0, 1}, 8}})
        EXPECT_EQ(D3DXLoadVolumeFromMemory(level, nullptr, nullptr, source, row.format, row.rowPitch, 32, nullptr, &row.box, D3DX_DEFAULT, 0),
                  D3DERR_INVALIDCALL)
            << row.name;
    level->Release();
    volume->Release();
}

} // namespace
