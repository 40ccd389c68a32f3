// Copies between surfaces as Direct3D 9 allows them: every source and
// destination kind of StretchRect, scaled and unscaled, with each filter;
// ColorFill on every pool and usage; UpdateSurface into cube faces.
#include "platform/d3d9/D3DXTextureLoading.h"
#include "platform/d3d9/tests/D3D9TestSupport.h"

#include <bit>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using d3d9_test::kBlue;
using d3d9_test::kGreen;
using d3d9_test::kRed;
using d3d9_test::kWhite;
constexpr UINT kSide = 64;

// The kinds of surface a program can hand StretchRect and ColorFill.
enum class Kind { BackBuffer, Target, TargetTexture, PlainDefault, PlainSystem, TextureDefault, TextureManaged, CubeFace, Depth };

const char* Name(Kind kind)
{
    switch (kind) {
    case Kind::BackBuffer: return "back buffer";
    case Kind::Target: return "render target";
    case Kind::TargetTexture: return "render-target texture";
    case Kind::PlainDefault: return "default-pool plain";
    case Kind::PlainSystem: return "system-memory plain";
    case Kind::TextureDefault: return "default-pool texture";
    case Kind::TextureManaged: return "managed texture";
    case Kind::CubeFace: return "default-pool cube face";
    case Kind::Depth: return "depth-stencil";
    }
    return "?";
}

bool IsRenderTarget(Kind kind) { return kind == Kind::BackBuffer || kind == Kind::Target || kind == Kind::TargetTexture; }

class SurfaceCopyTest : public d3d9_test::DrawingDeviceTest {
protected:
    void TearDown() override
    {
        ReleaseContainers();
        DrawingDeviceTest::TearDown();
    }
    void ReleaseContainers()
    {
        for (IDirect3DBaseTexture9* texture : mContainers)
            texture->Release();
        mContainers.clear();
    }

    // A 64 x 64 surface of the kind (the device's own for the back buffer),
    // or null when it cannot be made. Texture levels' textures live until
    // ReleaseContainers.
    IDirect3DSurface9* Make(Kind kind)
    {
        IDirect3DSurface9* surface = nullptr;
        IDirect3DTexture9* texture = nullptr;
        IDirect3DCubeTexture9* cube = nullptr;
        switch (kind) {
        case Kind::BackBuffer: EXPECT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK); break;
        case Kind::Target:
            EXPECT_EQ(mDevice->CreateRenderTarget(kSide, kSide, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &surface, nullptr), D3D_OK);
            break;
        case Kind::PlainDefault:
        case Kind::PlainSystem:
            EXPECT_EQ(mDevice->CreateOffscreenPlainSurface(kSide, kSide, D3DFMT_A8R8G8B8,
                                                           kind == Kind::PlainDefault ? D3DPOOL_DEFAULT : D3DPOOL_SYSTEMMEM, &surface, nullptr),
                      D3D_OK);
            break;
        case Kind::TargetTexture:
        case Kind::TextureDefault:
        case Kind::TextureManaged:
            EXPECT_EQ(mDevice->CreateTexture(kSide, kSide, 1, kind == Kind::TargetTexture ? DWORD{D3DUSAGE_RENDERTARGET} : 0u, D3DFMT_A8R8G8B8,
                                             kind == Kind::TextureManaged ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT, &texture, nullptr),
                      D3D_OK);
            if (texture) {
                EXPECT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
                mContainers.push_back(texture);
            }
            break;
        case Kind::CubeFace:
            EXPECT_EQ(mDevice->CreateCubeTexture(kSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cube, nullptr), D3D_OK);
            if (cube) {
                EXPECT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_Y, 0, &surface), D3D_OK);
                mContainers.push_back(cube);
            }
            break;
        case Kind::Depth:
            EXPECT_EQ(mDevice->CreateDepthStencilSurface(kSide, kSide, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &surface, nullptr), D3D_OK);
            break;
        }
        return surface;
    }

    // Gives the surface red left of x = 32 and blue right of it, as a program would for its kind.
    void Paint(IDirect3DSurface9* surface, Kind kind)
    {
        const RECT left{0, 0, 32, 64}, right{32, 0, 64, 64};
        if (IsRenderTarget(kind) || kind == Kind::PlainDefault) {
            IDirect3DSurface9* previous = nullptr;
            mDevice->GetRenderTarget(0, &previous);
            if (kind == Kind::BackBuffer)
                mDevice->SetRenderTarget(0, surface);
            ASSERT_EQ(mDevice->ColorFill(surface, &left, kRed), D3D_OK);
            ASSERT_EQ(mDevice->ColorFill(surface, &right, kBlue), D3D_OK);
            mDevice->SetRenderTarget(0, previous);
            previous->Release();
            return;
        }
        std::vector<D3DCOLOR> pixels(size_t{kSide} * kSide);
        for (UINT i = 0; i < pixels.size(); ++i)
            pixels[i] = i % kSide < 32 ? kRed : kBlue;
        const RECT whole{0, 0, kSide, kSide};
        ASSERT_EQ(D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8, kSide * 4, nullptr, &whole,
                                            D3DX_FILTER_POINT, 0),
                  D3D_OK);
    }

    // The render target's (or plain surface's) pixels, top row first, with alpha dropped.
    std::vector<uint32_t> Read(IDirect3DSurface9* surface)
    {
        std::vector<uint32_t> pixels(size_t{kSide} * kSide);
        D3DSURFACE_DESC desc{};
        surface->GetDesc(&desc);
        IDirect3DSurface9* copy = nullptr;
        if (desc.Usage & D3DUSAGE_RENDERTARGET) {
            EXPECT_EQ(mDevice->CreateOffscreenPlainSurface(kSide, kSide, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
            if (!copy)
                return pixels;
            EXPECT_EQ(mDevice->GetRenderTargetData(surface, copy), D3D_OK);
        } else {
            copy = surface;
            copy->AddRef();
        }
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < kSide; ++y)
            for (UINT x = 0; x < kSide; ++x)
                pixels[y * kSide + x] = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch)[x] & 0xFFFFFF;
        copy->UnlockRect();
        copy->Release();
        return pixels;
    }

    std::vector<IDirect3DBaseTexture9*> mContainers;
};

// StretchRect takes a render target, a default-pool plain surface or a
// default-pool texture level (the device reports that it copies from
// textures) and writes render targets (the back buffer, surfaces of their
// own and render-target texture levels), stretched or not, and default-pool
// plain surfaces, into which only another plain surface copies, unstretched.
// The source rectangle straddles the red-blue edge; the destination keeps its
// green outside the rectangle.
TEST_F(SurfaceCopyTest, StretchRectCopiesEveryPairingDirect3DAllowsAndRefusesTheOthers)
{
    D3DCAPS9 caps{};
    ASSERT_EQ(mDevice->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_TRUE(caps.DevCaps2 & D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES);
    const Kind sources[] = {Kind::BackBuffer,     Kind::Target,         Kind::TargetTexture, Kind::PlainDefault, Kind::PlainSystem,
                            Kind::TextureDefault, Kind::TextureManaged, Kind::CubeFace,      Kind::Depth};
    const Kind destinations[] = {Kind::BackBuffer,  Kind::Target,         Kind::TargetTexture, Kind::PlainDefault,
                                 Kind::PlainSystem, Kind::TextureDefault, Kind::CubeFace,      Kind::Depth};
    const D3DTEXTUREFILTERTYPE filters[] = {D3DTEXF_NONE, D3DTEXF_POINT, D3DTEXF_LINEAR};
    const RECT source{16, 16, 48, 48};
    for (const Kind from : sources) {
        for (const Kind to : destinations) {
            const bool sourceAllowed = IsRenderTarget(from) || from == Kind::PlainDefault || from == Kind::TextureDefault || from == Kind::CubeFace;
            for (const D3DTEXTUREFILTERTYPE filter : filters) {
                for (const bool scaled : {false, true}) {
                    const bool allowed = sourceAllowed && ((IsRenderTarget(to) && !(from == Kind::BackBuffer && to == Kind::BackBuffer)) ||
                                                           (to == Kind::PlainDefault && from == Kind::PlainDefault && !scaled));
                    SCOPED_TRACE(std::string(Name(from)) + " -> " + Name(to) + ", filter " + std::to_string(filter) + (scaled ? ", scaled" : ""));
                    IDirect3DSurface9* src = Make(from);
                    IDirect3DSurface9* dst = from == to && from == Kind::BackBuffer ? src : Make(to);
                    if (dst == src)
                        dst->AddRef();
                    ASSERT_TRUE(src && dst);
                    if (from != Kind::Depth)
                        Paint(src, from);
                    if ((IsRenderTarget(to) || to == Kind::PlainDefault) && dst != src) {
                        IDirect3DSurface9* previous = nullptr;
                        mDevice->GetRenderTarget(0, &previous);
                        mDevice->SetRenderTarget(0, dst);
                        ASSERT_EQ(mDevice->ColorFill(dst, nullptr, kGreen), D3D_OK);
                        mDevice->SetRenderTarget(0, previous);
                        previous->Release();
                    }
                    const RECT dest = scaled ? RECT{0, 0, 64, 64} : RECT{0, 0, 32, 32};
                    const HRESULT result = mDevice->StretchRect(src, &source, dst, &dest, filter);
                    EXPECT_EQ(result, allowed ? D3D_OK : D3DERR_INVALIDCALL);
                    if (allowed && result == D3D_OK) {
                        const std::vector<uint32_t> pixels = Read(dst);
                        const int half = scaled ? 32 : 16;
                        EXPECT_EQ(pixels[half * kSide + half / 4], kRed & 0xFFFFFF);
                        EXPECT_EQ(pixels[half * kSide + half + half * 3 / 4], kBlue & 0xFFFFFF);
                        EXPECT_EQ(pixels[(half / 4) * kSide + half / 4], kRed & 0xFFFFFF);
                        if (!scaled) {
                            EXPECT_EQ(pixels[48 * kSide + 48], kGreen & 0xFFFFFF) << "outside the destination rectangle";
                        }
                        if (filter != D3DTEXF_LINEAR || !scaled) {
                            // Point copies keep the edge sharp: the last red and the first blue column meet at the middle.
                            EXPECT_EQ(pixels[half * kSide + half - 1], kRed & 0xFFFFFF);
                            EXPECT_EQ(pixels[half * kSide + half], kBlue & 0xFFFFFF);
                        } else {
                            // A linear stretch blends the two columns that meet.
                            const auto blended = [](uint32_t c) { return (c >> 16) > 0x20 && (c & 0xFF) > 0x20; };
                            const uint32_t edge = pixels[half * kSide + half];
                            EXPECT_TRUE(blended(edge)) << std::hex << edge;
                        }
                    }
                    dst->Release();
                    src->Release();
                    ReleaseContainers();
                }
            }
        }
    }
    IDirect3DSurface9* current = nullptr;
    mDevice->GetRenderTarget(0, &current);
    IDirect3DSurface9* back = Make(Kind::BackBuffer);
    EXPECT_EQ(current, back) << "the back buffer is the target again";
    current->Release();
    back->Release();
}

TEST_F(SurfaceCopyTest, StretchRectRefusesFiltersItDoesNotKnowAndRectanglesOutsideTheSurfaces)
{
    IDirect3DSurface9* src = Make(Kind::Target);
    IDirect3DSurface9* dst = Make(Kind::TargetTexture);
    const RECT inside{0, 0, 8, 8}, outside{60, 60, 70, 70}, empty{8, 8, 8, 8};
    EXPECT_EQ(mDevice->StretchRect(src, &inside, dst, &inside, D3DTEXF_ANISOTROPIC), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->StretchRect(src, &outside, dst, &inside, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->StretchRect(src, &inside, dst, &outside, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->StretchRect(src, &empty, dst, &inside, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->StretchRect(nullptr, nullptr, dst, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->StretchRect(src, &inside, dst, &inside, D3DTEXF_POINT), D3D_OK);
    dst->Release();
    src->Release();
}

// ColorFill fills render targets and default-pool plain surfaces; every
// other surface is refused and left as it was.
TEST_F(SurfaceCopyTest, ColorFillFillsRenderTargetsAndDefaultPlainSurfacesOnly)
{
    struct Case {
        const char* name;
        bool texture; // a level of a texture, else a plain surface
        DWORD usage;
        D3DPOOL pool;
        bool filled;
    };
    const Case cases[] = {
        {"plain, default pool", false, 0, D3DPOOL_DEFAULT, true},
        {"plain, system memory", false, 0, D3DPOOL_SYSTEMMEM, false},
        {"plain, scratch", false, 0, D3DPOOL_SCRATCH, false},
        {"texture, default pool", true, 0, D3DPOOL_DEFAULT, false},
        {"dynamic texture, default pool", true, D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, false},
        {"texture, managed", true, 0, D3DPOOL_MANAGED, false},
        {"texture, system memory", true, 0, D3DPOOL_SYSTEMMEM, false},
        {"dynamic texture, system memory", true, D3DUSAGE_DYNAMIC, D3DPOOL_SYSTEMMEM, false},
        {"texture, scratch", true, 0, D3DPOOL_SCRATCH, false},
        {"render-target texture", true, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, true},
    };
    const RECT corner{0, 0, 4, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DSurface9* surface = nullptr;
        IDirect3DTexture9* texture = nullptr;
        if (c.texture) {
            ASSERT_EQ(mDevice->CreateTexture(8, 8, 1, c.usage, D3DFMT_A8R8G8B8, c.pool, &texture, nullptr), D3D_OK);
            ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
        } else {
            ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, c.pool, &surface, nullptr), D3D_OK);
        }
        if (!(c.usage & D3DUSAGE_RENDERTARGET)) {
            const std::vector<D3DCOLOR> blue(64, kBlue);
            const RECT whole{0, 0, 8, 8};
            ASSERT_EQ(D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, blue.data(), D3DFMT_A8R8G8B8, 32, nullptr, &whole, D3DX_FILTER_POINT, 0),
                      D3D_OK);
        }
        EXPECT_EQ(mDevice->ColorFill(surface, &corner, kWhite), c.filled ? D3D_OK : D3DERR_INVALIDCALL);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const auto* pixels = static_cast<const uint32_t*>(locked.pBits);
        EXPECT_EQ(pixels[0], c.filled ? kWhite : kBlue);
        if (!(c.usage & D3DUSAGE_RENDERTARGET)) {
            EXPECT_EQ(pixels[7], kBlue) << "outside the rectangle";
        }
        surface->UnlockRect();
        surface->Release();
        if (texture)
            texture->Release();
    }
    // Depth-stencil surfaces are never filled.
    IDirect3DSurface9* depth = Make(Kind::Depth);
    EXPECT_EQ(mDevice->ColorFill(depth, nullptr, kWhite), D3DERR_INVALIDCALL);
    depth->Release();
}

// A system-memory image goes into each face of a default-pool cube texture,
// and sampling along each axis shows that face's colour.
TEST_F(SurfaceCopyTest, UpdateSurfaceFillsEachFaceOfADefaultPoolCubeTexture)
{
    struct Face {
        D3DCUBEMAP_FACES face;
        float x, y, z;
        D3DCOLOR colour;
    };
    const Face faces[] = {
        {D3DCUBEMAP_FACE_POSITIVE_X, 1, 0, 0, 0xFFFF0000}, {D3DCUBEMAP_FACE_NEGATIVE_X, -1, 0, 0, 0xFF00FF00},
        {D3DCUBEMAP_FACE_POSITIVE_Y, 0, 1, 0, 0xFF0000FF}, {D3DCUBEMAP_FACE_NEGATIVE_Y, 0, -1, 0, 0xFFFFFF00},
        {D3DCUBEMAP_FACE_POSITIVE_Z, 0, 0, 1, 0xFF00FFFF}, {D3DCUBEMAP_FACE_NEGATIVE_Z, 0, 0, -1, 0xFFFF00FF},
    };
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(mDevice->CreateCubeTexture(8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cube, nullptr), D3D_OK);
    for (const Face& f : faces) {
        IDirect3DSurface9* image = nullptr;
        ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &image, nullptr), D3D_OK);
        const std::vector<D3DCOLOR> pixels(64, f.colour);
        const RECT whole{0, 0, 8, 8};
        ASSERT_EQ(D3DXLoadSurfaceFromMemory(image, nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8, 32, nullptr, &whole, D3DX_FILTER_POINT, 0),
                  D3D_OK);
        IDirect3DSurface9* face = nullptr;
        ASSERT_EQ(cube->GetCubeMapSurface(f.face, 0, &face), D3D_OK);
        const POINT origin{0, 0};
        EXPECT_EQ(mDevice->UpdateSurface(image, nullptr, face, &origin), D3D_OK) << "face " << f.face;
        face->Release();
        image->Release();
    }
    for (const Face& f : faces)
        EXPECT_EQ(SampleTexture(cube, f.x, f.y, f.z), f.colour) << "face " << f.face;
    cube->Release();
}

} // namespace

namespace {

std::vector<uint8_t> FloatBytes(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes;
    for (const float v : values) {
        const uint32_t bits = std::bit_cast<uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(uint8_t(bits >> shift));
    }
    return bytes;
}

// ColorFill writes the colour in the surface's own format over every pixel of
// the rectangle, for every format a plain surface or a render target can be
// made of, and refuses formats in which a colour has no single pixel (DXT1
// blocks and P8 indices have a test of their own).
TEST_F(SurfaceCopyTest, ColorFillWritesTheColourInEveryFormatAndRefusesBlockAndPaletteFormats)
{
    // 0x80FF8000: red 1, green and alpha 128 / 255, blue 0.
    constexpr D3DCOLOR kColour = 0x80FF8000;
    const float half = 128.0f / 255.0f;
    struct Case {
        D3DFORMAT format;
        std::vector<uint8_t> pixel; // empty: refused
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, {0x00, 0x80, 0xFF, 0x80}},
        {D3DFMT_X8R8G8B8, {0x00, 0x80, 0xFF, 0x80}},
        {D3DFMT_R5G6B5, {0x00, 0xFC}},
        {D3DFMT_A1R5G5B5, {0x00, 0xFE}},
        {D3DFMT_A4R4G4B4, {0x80, 0x8F}},
        {D3DFMT_G16R16, {0xFF, 0xFF, 0x80, 0x80}},
        {D3DFMT_R16F, {0x00, 0x3C}},
        {D3DFMT_G16R16F, {0x00, 0x3C, 0x04, 0x38}},
        {D3DFMT_A16B16G16R16F, {0x00, 0x3C, 0x04, 0x38, 0x00, 0x00, 0x04, 0x38}},
        {D3DFMT_R32F, FloatBytes({1.0f})},
        {D3DFMT_A32B32G32R32F, FloatBytes({1.0f, half, 0.0f, half})},
        {D3DFMT_DXT5, {}},
    };
    const RECT inner{2, 1, 6, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(8, 4, c.format, D3DPOOL_DEFAULT, &surface, nullptr), D3D_OK);
        if (c.pixel.empty()) {
            EXPECT_EQ(mDevice->ColorFill(surface, nullptr, kColour), D3DERR_INVALIDCALL);
            surface->Release();
            continue;
        }
        const size_t bytes = c.pixel.size();
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < 4; ++y)
            std::memset(static_cast<uint8_t*>(locked.pBits) + y * size_t(locked.Pitch), 0x11, 8 * bytes);
        ASSERT_EQ(surface->UnlockRect(), D3D_OK);
        ASSERT_EQ(mDevice->ColorFill(surface, &inner, kColour), D3D_OK);
        ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < 4; ++y)
            for (UINT x = 0; x < 8; ++x) {
                const uint8_t* at = static_cast<const uint8_t*>(locked.pBits) + y * size_t(locked.Pitch) + x * bytes;
                const bool filled = LONG(x) >= inner.left && LONG(x) < inner.right && LONG(y) >= inner.top && LONG(y) < inner.bottom;
                const std::vector<uint8_t> got(at, at + bytes), untouched(bytes, 0x11);
                EXPECT_EQ(got, filled ? c.pixel : untouched) << "(" << x << ", " << y << ")";
            }
        surface->UnlockRect();
        surface->Release();
    }
}

// UpdateSurface copies from system memory into the default pool, format for
// format and without stretching; everything else Direct3D 9 refuses, and the
// destination keeps its pixels.
TEST_F(SurfaceCopyTest, UpdateSurfaceCopiesSystemMemoryIntoTheDefaultPoolAndRefusesTheRest)
{
    auto plain = [&](D3DFORMAT format, D3DPOOL pool, D3DCOLOR colour) {
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(mDevice->CreateOffscreenPlainSurface(8, 8, format, pool, &surface, nullptr), D3D_OK);
        if (surface && format == D3DFMT_A8R8G8B8) {
            D3DLOCKED_RECT locked{};
            EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
            for (UINT y = 0; y < 8; ++y)
                for (UINT x = 0; x < 8; ++x)
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * size_t(locked.Pitch))[x] = colour;
            surface->UnlockRect();
        }
        return surface;
    };
    auto pixel = [](IDirect3DSurface9* surface, int x, int y) {
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const uint32_t value = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * size_t(locked.Pitch))[x];
        surface->UnlockRect();
        return value;
    };
    IDirect3DSurface9* system = plain(D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, kRed);
    IDirect3DSurface9* systemR5G6B5 = plain(D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, 0);
    IDirect3DSurface9* defaultSource = plain(D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, kRed);
    IDirect3DSurface9* scratch = plain(D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, kRed);
    IDirect3DSurface9* destination = plain(D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, kBlue);
    IDirect3DSurface9* systemDestination = plain(D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, kBlue);
    IDirect3DSurface9* depth = Make(Kind::Depth);
    IDirect3DSurface9* systemLarge = nullptr;
    IDirect3DSurface9* destinationLarge = nullptr;
    IDirect3DSurface9* systemDXT1 = nullptr;
    IDirect3DSurface9* destinationDXT1 = nullptr;
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &systemLarge, nullptr), D3D_OK);
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &destinationLarge, nullptr), D3D_OK);
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(8, 6, D3DFMT_DXT1, D3DPOOL_SYSTEMMEM, &systemDXT1, nullptr), D3D_OK);
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(8, 6, D3DFMT_DXT1, D3DPOOL_DEFAULT, &destinationDXT1, nullptr), D3D_OK);
    const RECT quarter{0, 0, 4, 4}, tooWide{0, 0, 8, 4};
    const POINT middle{4, 4}, corner{6, 6};
    const RECT block{0, 0, 4, 4}, offBlock{2, 0, 6, 4}, shortBlock{0, 0, 4, 3}, lastRow{4, 4, 8, 6};
    const POINT offBlockPoint{2, 0}, blockPoint{4, 0};
    struct Case {
        const char* name;
        IDirect3DSurface9* source;
        const RECT* rect;
        IDirect3DSurface9* destination;
        const POINT* point;
    };
    const Case refused[] = {
        {"a default-pool source", defaultSource, nullptr, destination, nullptr},
        {"a scratch source", scratch, nullptr, destination, nullptr},
        {"a system-memory destination", system, nullptr, systemDestination, nullptr},
        {"another format", systemR5G6B5, nullptr, destination, nullptr},
        {"a depth-stencil destination", system, nullptr, depth, nullptr},
        {"a rectangle that leaves the destination", system, &quarter, destination, &corner},
        {"a wide rectangle moved right", system, &tooWide, destination, &middle},
        {"a surface onto itself", system, nullptr, system, nullptr},
        {"no source", nullptr, nullptr, destination, nullptr},
        {"no rectangle between surfaces of two sizes", systemLarge, nullptr, destination, nullptr},
        {"DXT1 from inside a block", systemDXT1, &offBlock, destinationDXT1, nullptr},
        {"DXT1 to inside a block", systemDXT1, &block, destinationDXT1, &offBlockPoint},
        {"DXT1 ending inside a block", systemDXT1, &shortBlock, destinationDXT1, nullptr},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mDevice->UpdateSurface(c.source, c.rect, c.destination, c.point), D3DERR_INVALIDCALL);
        EXPECT_EQ(pixel(destination, 6, 6), kBlue);
    }
    // Without a rectangle the whole of a smaller source lands at the top left.
    EXPECT_EQ(mDevice->UpdateSurface(system, nullptr, destinationLarge, nullptr), D3D_OK);
    EXPECT_EQ(pixel(destinationLarge, 7, 7), kRed);
    EXPECT_NE(pixel(destinationLarge, 8, 8), kRed);
    // The quarter lands at the point, unstretched.
    EXPECT_EQ(mDevice->UpdateSurface(system, &quarter, destination, &middle), D3D_OK);
    EXPECT_EQ(pixel(destination, 3, 3), kBlue);
    EXPECT_EQ(pixel(destination, 4, 4), kRed);
    EXPECT_EQ(pixel(destination, 7, 7), kRed);
    EXPECT_EQ(pixel(systemDestination, 0, 0), kBlue);
    // A default-pool render target receives the pixels too.
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(mDevice->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr), D3D_OK);
    ASSERT_EQ(mDevice->ColorFill(target, nullptr, kBlue), D3D_OK);
    EXPECT_EQ(mDevice->UpdateSurface(system, &quarter, target, nullptr), D3D_OK);
    IDirect3DSurface9* copy = plain(D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, 0);
    ASSERT_EQ(mDevice->GetRenderTargetData(target, copy), D3D_OK);
    EXPECT_EQ(pixel(copy, 3, 3) & 0xFFFFFF, kRed & 0xFFFFFF);
    EXPECT_EQ(pixel(copy, 4, 4) & 0xFFFFFF, kBlue & 0xFFFFFF);
    // Compressed pixels in whole blocks, or a block cut by the surface's own bottom edge.
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(systemDXT1->LockRect(&locked, nullptr, 0), D3D_OK);
    for (int i = 0; i < 32; ++i)
        static_cast<uint8_t*>(locked.pBits)[i] = static_cast<uint8_t>(i + 1);
    ASSERT_EQ(systemDXT1->UnlockRect(), D3D_OK);
    EXPECT_EQ(mDevice->UpdateSurface(systemDXT1, &block, destinationDXT1, &blockPoint), D3D_OK);
    EXPECT_EQ(mDevice->UpdateSurface(systemDXT1, &lastRow, destinationDXT1, &middle), D3D_OK);
    ASSERT_EQ(destinationDXT1->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* blocks = static_cast<const uint8_t*>(locked.pBits);
    EXPECT_EQ(blocks[8], 1) << "block (0, 0) went to block (1, 0)";
    EXPECT_EQ(blocks[locked.Pitch + 8], 25) << "block (1, 1) went to block (1, 1)";
    EXPECT_EQ(blocks[0], 0) << "block (0, 0) kept";
    destinationDXT1->UnlockRect();
    for (IDirect3DSurface9* s : {system, systemR5G6B5, defaultSource, scratch, destination, systemDestination, depth, target, copy, systemLarge,
                                 destinationLarge, systemDXT1, destinationDXT1})
        s->Release();
}

// A program writes into a render target through its lock: what it wrote
// is in the target after the unlock, and the pixels outside the locked
// rectangle keep what was drawn there.
TEST_F(SurfaceCopyTest, WritesThroughARenderTargetsLockReachTheTarget)
{
    for (const Kind kind : {Kind::BackBuffer, Kind::Target, Kind::TargetTexture}) {
        SCOPED_TRACE(Name(kind));
        IDirect3DSurface9* surface = Make(kind);
        ASSERT_NE(surface, nullptr);
        Paint(surface, kind); // red left, blue right
        const RECT rect{24, 8, 40, 16};
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(surface->LockRect(&locked, &rect, 0), D3D_OK);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = kGreen;
        ASSERT_EQ(surface->UnlockRect(), D3D_OK);
        const std::vector<uint32_t> pixels = Read(surface);
        EXPECT_EQ(pixels[8 * kSide + 24], kGreen & 0xFFFFFF) << "the locked rectangle's top left";
        EXPECT_EQ(pixels[15 * kSide + 39], kGreen & 0xFFFFFF) << "its bottom right";
        EXPECT_EQ(pixels[20 * kSide + 24], kRed & 0xFFFFFF) << "below it, left";
        EXPECT_EQ(pixels[4 * kSide + 39], kBlue & 0xFFFFFF) << "above it, right";
        // A lock that only reads leaves the target as it is.
        ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(static_cast<const uint32_t*>(locked.pBits)[8 * locked.Pitch / 4 + 24] & 0xFFFFFF, kGreen & 0xFFFFFF);
        ASSERT_EQ(surface->UnlockRect(), D3D_OK);
        surface->Release();
        ReleaseContainers();
    }
}

// ColorFill of a DXT1 surface fills whole blocks (both end colours the
// colour, every index 0) and refuses a rectangle that cuts a block; of a P8
// surface it writes the index of palette 0's entry nearest the colour.
TEST_F(SurfaceCopyTest, ColorFillWritesDXT1BlocksAndP8Indices)
{
    IDirect3DSurface9* dxt1 = nullptr;
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(8, 6, D3DFMT_DXT1, D3DPOOL_DEFAULT, &dxt1, nullptr), D3D_OK);
    const RECT cut{0, 0, 2, 4}, secondBlock{4, 0, 8, 4}, bottom{0, 4, 4, 6};
    EXPECT_EQ(mDevice->ColorFill(dxt1, &cut, kRed), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->ColorFill(dxt1, &secondBlock, kRed), D3D_OK);
    EXPECT_EQ(mDevice->ColorFill(dxt1, &bottom, kBlue), D3D_OK) << "a block cut by the surface's own edge";
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(dxt1->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* bytes = static_cast<const uint8_t*>(locked.pBits);
    const uint8_t red[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0}, blue[8] = {0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0}, none[8] = {};
    EXPECT_EQ(std::memcmp(bytes + 8, red, 8), 0) << "block (1, 0)";
    EXPECT_EQ(std::memcmp(bytes + locked.Pitch, blue, 8), 0) << "block (0, 1)";
    EXPECT_EQ(std::memcmp(bytes, none, 8), 0) << "block (0, 0) untouched";
    dxt1->UnlockRect();
    dxt1->Release();

    PALETTEENTRY palette[256] = {};
    palette[7] = PALETTEENTRY{0xF0, 0x10, 0x10, 0xFF};
    palette[9] = PALETTEENTRY{0x10, 0x10, 0xF0, 0xFF};
    ASSERT_EQ(mDevice->SetPaletteEntries(0, palette), D3D_OK);
    IDirect3DSurface9* p8 = nullptr;
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(4, 4, D3DFMT_P8, D3DPOOL_DEFAULT, &p8, nullptr), D3D_OK);
    const RECT corner{0, 0, 2, 2};
    EXPECT_EQ(mDevice->ColorFill(p8, nullptr, kBlue), D3D_OK);
    EXPECT_EQ(mDevice->ColorFill(p8, &corner, kRed), D3D_OK);
    ASSERT_EQ(p8->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    bytes = static_cast<const uint8_t*>(locked.pBits);
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(bytes[locked.Pitch + 1], 7);
    EXPECT_EQ(bytes[2], 9);
    EXPECT_EQ(bytes[3 * locked.Pitch + 3], 9);
    p8->UnlockRect();
    p8->Release();
}

// StretchRect copies depth between depth-stencil surfaces of one size and
// format, whole and unstretched, whichever of its three filters is named: a
// copy of a buffer cleared to 0.25 keeps a quad at 0.5 behind it and lets one
// at 0.1 through; anything else is refused.
TEST_F(SurfaceCopyTest, StretchRectCopiesDepthBetweenDepthSurfacesOfOneSizeAndFormat)
{
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(mDevice->CreateRenderTarget(kSide, kSide, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr), D3D_OK);
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* windowDepth = nullptr;
    ASSERT_EQ(mDevice->GetRenderTarget(0, &back), D3D_OK);
    ASSERT_EQ(mDevice->GetDepthStencilSurface(&windowDepth), D3D_OK);
    auto depthSurface = [&](D3DFORMAT format, UINT side) {
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(mDevice->CreateDepthStencilSurface(side, side, format, D3DMULTISAMPLE_NONE, 0, FALSE, &surface, nullptr), D3D_OK);
        return surface;
    };
    // Clears the surface's depth to z, drawing into the target of its kind.
    auto clearDepth = [&](IDirect3DSurface9* depth, float z) {
        mDevice->SetRenderTarget(0, depth == windowDepth ? back : target);
        mDevice->SetDepthStencilSurface(depth);
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, z, 0), D3D_OK);
    };
    // The colour a green quad at z leaves on the target cleared black, over the depth.
    auto drawAt = [&](IDirect3DSurface9* depth, float z) {
        mDevice->SetRenderTarget(0, target);
        mDevice->SetDepthStencilSurface(depth);
        mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        mDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        mDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
        EXPECT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, d3d9_test::kBlack, 1.0f, 0), D3D_OK);
        const d3d9_test::RhwColour quad[4] = {{0, 0, z, 1, kGreen}, {64, 0, z, 1, kGreen}, {0, 64, z, 1, kGreen}, {64, 64, z, 1, kGreen}};
        mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
        return Read(target)[32 * kSide + 32];
    };
    IDirect3DSurface9* source = depthSurface(D3DFMT_D24S8, kSide);
    IDirect3DSurface9* copy = depthSurface(D3DFMT_D24S8, kSide);
    // Whole: without rectangles or with both of the whole surfaces; unstretched, so LINEAR filters nothing.
    const RECT whole{0, 0, static_cast<LONG>(kSide), static_cast<LONG>(kSide)};
    const struct {
        const char* name;
        const RECT* rect;
        D3DTEXTUREFILTERTYPE filter;
    } accepted[] = {{"no rectangles", nullptr, D3DTEXF_NONE},
                    {"whole rectangles", &whole, D3DTEXF_NONE},
                    {"POINT", nullptr, D3DTEXF_POINT},
                    {"LINEAR", &whole, D3DTEXF_LINEAR}};
    for (IDirect3DSurface9* from : {source, windowDepth}) {
        for (const auto& call : accepted) {
            SCOPED_TRACE(std::string(from == windowDepth ? "from the device's own depth buffer, " : "from a depth surface, ") + call.name);
            clearDepth(from, 0.25f);
            clearDepth(copy, 1.0f);
            ASSERT_EQ(mDevice->StretchRect(from, call.rect, copy, call.rect, call.filter), D3D_OK);
            EXPECT_EQ(drawAt(copy, 0.5f), d3d9_test::kBlack & 0xFFFFFF) << "behind the copied depth";
            EXPECT_EQ(drawAt(copy, 0.1f), kGreen & 0xFFFFFF) << "in front of the copied depth";
        }
    }
    // Refused, and the destination keeps its depth of 1.
    IDirect3DSurface9* d16 = depthSurface(D3DFMT_D16, kSide);
    IDirect3DSurface9* small = depthSurface(D3DFMT_D24S8, kSide / 2);
    const RECT half{0, 0, 32, 32};
    clearDepth(source, 0.25f);
    clearDepth(copy, 1.0f);
    EXPECT_EQ(mDevice->StretchRect(source, &half, copy, &half, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->StretchRect(source, nullptr, copy, nullptr, D3DTEXF_ANISOTROPIC), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->StretchRect(source, &whole, copy, &half, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->StretchRect(d16, nullptr, copy, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->StretchRect(small, nullptr, copy, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->StretchRect(source, nullptr, target, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(drawAt(copy, 0.5f), kGreen & 0xFFFFFF);
    mDevice->SetRenderTarget(0, back);
    mDevice->SetDepthStencilSurface(windowDepth);
    for (IDirect3DSurface9* s : {target, back, windowDepth, source, copy, d16, small})
        s->Release();
}

} // namespace

// Copies draw whatever the render states say: point sprites, blending,
// culling, a scissor rectangle and fog left on by the program change none.
TEST_F(SurfaceCopyTest, StretchRectIntoTheBackBufferIgnoresTheRenderStates)
{
    const struct {
        const char* name;
        D3DRENDERSTATETYPE state;
        DWORD value;
    } rows[] = {
        {"point sprites", D3DRS_POINTSPRITEENABLE, TRUE},
        {"point scaling", D3DRS_POINTSCALEENABLE, TRUE},
        {"blending", D3DRS_ALPHABLENDENABLE, TRUE},
        {"clockwise culling", D3DRS_CULLMODE, D3DCULL_CW},
        {"fog", D3DRS_FOGENABLE, TRUE},
    };
    for (const Kind from : {Kind::Target, Kind::PlainDefault}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(Name(from)) + " with " + row.name);
            IDirect3DSurface9* src = Make(from);
            IDirect3DSurface9* back = Make(Kind::BackBuffer);
            ASSERT_TRUE(src && back);
            Paint(src, from);
            ASSERT_EQ(mDevice->ColorFill(back, nullptr, kGreen), D3D_OK);
            DWORD before = 0;
            mDevice->GetRenderState(row.state, &before);
            mDevice->SetRenderState(row.state, row.value);
            mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
            mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
            EXPECT_EQ(mDevice->StretchRect(src, nullptr, back, nullptr, D3DTEXF_NONE), D3D_OK);
            mDevice->SetRenderState(row.state, before);
            mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
            mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
            const std::vector<uint32_t> pixels = Read(back);
            EXPECT_EQ(pixels[32 * kSide + 8], kRed & 0xFFFFFF);
            EXPECT_EQ(pixels[32 * kSide + 56], kBlue & 0xFFFFFF);
            src->Release();
            back->Release();
        }
    }
}

// UpdateSurface without a rectangle copies the whole source to the
// destination's top left wherever it fits: a level of a system-memory
// texture into a larger level of a default-pool texture, sampled where the
// copy went and beside it.
TEST_F(SurfaceCopyTest, UpdateSurfaceWithoutARectangleCopiesASmallerLevelIntoALargerOne)
{
    struct Row {
        const char* name;
        UINT sourceSide, sourceLevel, destinationSide;
    };
    const Row rows[] = {
        {"a 32 x 32 level 0 into a 64 x 64 level 0", 32, 0, 64},
        {"the 32 x 32 level 1 of a 64 x 64 texture into a 64 x 64 level 0", 64, 1, 64},
        {"a 16 x 16 level into a 64 x 64 level", 16, 0, 64},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IDirect3DTexture9* image = nullptr;
        IDirect3DTexture9* background = nullptr;
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(mDevice->CreateTexture(row.sourceSide, row.sourceSide, row.sourceLevel + 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &image, nullptr),
                  D3D_OK);
        ASSERT_EQ(mDevice->CreateTexture(row.destinationSide, row.destinationSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &background, nullptr),
                  D3D_OK);
        ASSERT_EQ(mDevice->CreateTexture(row.destinationSide, row.destinationSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
                  D3D_OK);
        const auto fill = [](IDirect3DTexture9* t, UINT level, D3DCOLOR colour) {
            D3DSURFACE_DESC desc{};
            t->GetLevelDesc(level, &desc);
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(t->LockRect(level, &locked, nullptr, 0), D3D_OK);
            for (UINT y = 0; y < desc.Height; ++y)
                for (UINT x = 0; x < desc.Width; ++x)
                    reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * size_t(locked.Pitch))[x] = colour;
            ASSERT_EQ(t->UnlockRect(level), D3D_OK);
        };
        for (UINT level = 0; level <= row.sourceLevel; ++level)
            fill(image, level, level == row.sourceLevel ? kRed : kGreen);
        fill(background, 0, kBlue);
        IDirect3DSurface9* from = nullptr;
        IDirect3DSurface9* blue = nullptr;
        IDirect3DSurface9* to = nullptr;
        ASSERT_EQ(image->GetSurfaceLevel(row.sourceLevel, &from), D3D_OK);
        ASSERT_EQ(background->GetSurfaceLevel(0, &blue), D3D_OK);
        ASSERT_EQ(texture->GetSurfaceLevel(0, &to), D3D_OK);
        ASSERT_EQ(mDevice->UpdateSurface(blue, nullptr, to, nullptr), D3D_OK);
        EXPECT_EQ(mDevice->UpdateSurface(from, nullptr, to, nullptr), D3D_OK);
        const float inside = 0.5f * float(row.sourceSide >> row.sourceLevel) / float(row.destinationSide);
        EXPECT_EQ(SampleTexture(texture, inside, inside, 0) & 0xFFFFFF, kRed & 0xFFFFFF) << "where the copy went";
        EXPECT_EQ(SampleTexture(texture, 0.9f, 0.9f, 0) & 0xFFFFFF, kBlue & 0xFFFFFF) << "beside it";
        // The larger level does not fit into the smaller one.
        EXPECT_EQ(mDevice->UpdateSurface(blue, nullptr, from, nullptr), D3DERR_INVALIDCALL);
        for (IUnknown* object : std::initializer_list<IUnknown*>{from, blue, to, image, background, texture})
            object->Release();
    }
}

// StretchRect from a level of a render-target texture copies that level:
// each level is split into two colours of its own, and a copy of the level
// (whole, or its right half; stretched or not; with the level as the render
// target or not) shows its colours where the copy lands.
TEST_F(SurfaceCopyTest, StretchRectFromALevelOfARenderTargetTextureCopiesThatLevel)
{
    // Left and right colours of levels 0, 1 and 2 of a 64 x 64 texture.
    const D3DCOLOR left[3] = {kRed, kGreen, 0xFFFFFF00}, right[3] = {kBlue, 0xFF00FFFF, 0xFFFF00FF};
    struct Row {
        const char* name;
        UINT level;
        bool rightHalf;   // only the level's right half, else all of it
        bool stretched;   // over the whole 64 x 64 target, else at its own size at the top left
        bool asTarget;    // the level is the render target while it is copied
        D3DTEXTUREFILTERTYPE filter;
    };
    const Row rows[] = {
        {"level 1, unstretched", 1, false, false, false, D3DTEXF_NONE},
        {"level 1, stretched", 1, false, true, false, D3DTEXF_POINT},
        {"level 2, stretched, linear", 2, false, true, false, D3DTEXF_LINEAR},
        {"level 2's right half, unstretched", 2, true, false, false, D3DTEXF_POINT},
        {"level 1 as the render target, stretched", 1, false, true, true, D3DTEXF_POINT},
        {"level 1 as the render target, unstretched", 1, false, false, true, D3DTEXF_NONE},
        {"level 0, stretched from its right half", 0, true, true, false, D3DTEXF_POINT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(mDevice->CreateTexture(kSide, kSide, 3, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
        IDirect3DSurface9* levels[3] = {};
        for (UINT level = 0; level < 3; ++level) {
            ASSERT_EQ(texture->GetSurfaceLevel(level, &levels[level]), D3D_OK);
            const LONG side = LONG(kSide >> level);
            const RECT l{0, 0, side / 2, side}, r{side / 2, 0, side, side};
            ASSERT_EQ(mDevice->ColorFill(levels[level], &l, left[level]), D3D_OK);
            ASSERT_EQ(mDevice->ColorFill(levels[level], &r, right[level]), D3D_OK);
        }
        IDirect3DSurface9* target = Make(Kind::Target);
        ASSERT_EQ(mDevice->ColorFill(target, nullptr, kWhite), D3D_OK);
        IDirect3DSurface9* back = nullptr;
        ASSERT_EQ(mDevice->GetRenderTarget(0, &back), D3D_OK);
        if (row.asTarget) {
            ASSERT_EQ(mDevice->SetRenderTarget(0, levels[row.level]), D3D_OK);
        }
        const LONG side = LONG(kSide >> row.level);
        const RECT source = row.rightHalf ? RECT{side / 2, 0, side, side} : RECT{0, 0, side, side};
        const LONG width = source.right - source.left;
        const RECT dest = row.stretched ? RECT{0, 0, LONG(kSide), LONG(kSide)} : RECT{0, 0, width, side};
        EXPECT_EQ(mDevice->StretchRect(levels[row.level], &source, target, &dest, row.filter), D3D_OK);
        mDevice->SetRenderTarget(0, back);
        back->Release();
        const std::vector<uint32_t> pixels = Read(target);
        const auto at = [&](LONG x, LONG y) { return pixels[size_t(y) * kSide + size_t(x)]; };
        // A quarter and three quarters of the way across the destination rectangle, halfway down.
        const LONG y = (dest.bottom - 1) / 2, x0 = (dest.right - 1) / 4, x1 = (dest.right - 1) * 3 / 4;
        if (row.rightHalf) {
            EXPECT_EQ(at(x0, y), right[row.level] & 0xFFFFFF);
            EXPECT_EQ(at(x1, y), right[row.level] & 0xFFFFFF);
        } else {
            EXPECT_EQ(at(x0, y), left[row.level] & 0xFFFFFF);
            EXPECT_EQ(at(x1, y), right[row.level] & 0xFFFFFF);
        }
        if (!row.stretched) {
            EXPECT_EQ(at(kSide - 1, kSide - 1), kWhite & 0xFFFFFF) << "outside the destination rectangle";
        }
        // The texture samples its levels as before the copy.
        mDevice->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, row.level);
        EXPECT_EQ(SampleTexture(texture, 0.25f, 0.5f, 0, D3DTEXF_POINT) & 0xFFFFFF, left[row.level] & 0xFFFFFF);
        mDevice->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0);
        for (IDirect3DSurface9* level : levels)
            level->Release();
        target->Release();
        texture->Release();
    }
}
