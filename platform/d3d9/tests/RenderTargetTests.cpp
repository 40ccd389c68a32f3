// Render targets and depth-stencil surfaces of their own on the framebuffer
// object: drawing into them with depth, sampling what was drawn, the first
// clear, read-backs, StretchRect between the window's buffer, render-target
// textures and renderbuffers, and the refusals.
#include "platform/d3d9/GLCaps.h"
#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/IDirect3DSurface_Mac.h"
#include "platform/d3d9/tests/D3D9TestSupport.h"
#include "platform/shaders/GLSLOptions.h"
#include "platform/shell/RendererSettings.h"

#include <OpenGL/gl.h>

#include <string>
#include <vector>

using d3d9_test::ScopedPref;

namespace {

using d3d9_test::RhwColour;
using d3d9_test::RhwTex;

using d3d9_test::kBlue;
using d3d9_test::kGreen;
using d3d9_test::kRed;
using d3d9_test::kWhite;

class RenderTargetTest : public d3d9_test::DrawingDeviceTest {
protected:
    void SetUp() override
    {
        DrawingDeviceTest::SetUp();
        if (!mDevice)
            return;
        ASSERT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &mBack), D3D_OK);
    }
    void TearDown() override
    {
        if (mBack)
            mBack->Release();
        DrawingDeviceTest::TearDown();
    }

    // A rectangle in pixels of the current target, at depth z.
    void FillRect(float left, float top, float right, float bottom, float z, D3DCOLOR colour)
    {
        const RhwColour quad[4] = {{left, top, z, 1, colour}, {right, top, z, 1, colour}, {left, bottom, z, 1, colour}, {right, bottom, z, 1, colour}};
        ASSERT_EQ(mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
        ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RhwColour)), D3D_OK);
    }
    // The whole texture over a rectangle of the current target, top row of the texture at the top.
    void DrawTexture(IDirect3DTexture9* texture, float left, float top, float right, float bottom)
    {
        const RhwTex quad[4] = {{left, top, 0.5f, 1, 0, 0}, {right, top, 0.5f, 1, 1, 0}, {left, bottom, 0.5f, 1, 0, 1}, {right, bottom, 0.5f, 1, 1, 1}};
        mDevice->SetTexture(0, texture);
        mDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        mDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        ASSERT_EQ(mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1), D3D_OK);
        ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RhwTex)), D3D_OK);
        mDevice->SetTexture(0, nullptr);
    }
    // The surface's pixels, top row first, through GetRenderTargetData.
    std::vector<uint32_t> Read(IDirect3DSurface9* surface) { return d3d9_test::ReadTarget(mDevice, surface); }
    IDirect3DSurface9* Level0(IDirect3DTexture9* texture)
    {
        IDirect3DSurface9* level = nullptr;
        EXPECT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
        return level;
    }

    IDirect3DSurface9* mBack = nullptr;
};

TEST_F(RenderTargetTest, ARenderTargetTextureWithADepthSurfaceDrawsAndIsSampledTheRightWayUp)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(mDevice->CreateTexture(32, 32, 0, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 6u); // the whole chain, as for any texture
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(mDevice->CreateDepthStencilSurface(32, 32, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE, &depth, nullptr), D3D_OK);
    IDirect3DSurface9* target = Level0(texture);
    ASSERT_EQ(mDevice->SetRenderTarget(0, target), D3D_OK);
    ASSERT_EQ(mDevice->SetDepthStencilSurface(depth), D3D_OK);
    D3DVIEWPORT9 viewport{};
    mDevice->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 32u);
    EXPECT_EQ(viewport.Height, 32u);

    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kBlue, 1.0f, 0), D3D_OK);
    mDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    FillRect(0, 0, 32, 16, 0.2f, kRed);   // top half, near
    FillRect(0, 0, 32, 32, 0.6f, kGreen); // everything, farther: hidden where red is
    mDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    const std::vector<uint32_t> drawn = Read(target);
    EXPECT_EQ(drawn[0], kRed);
    EXPECT_EQ(drawn[15 * 32 + 31], kRed);
    EXPECT_EQ(drawn[16 * 32], kGreen);
    EXPECT_EQ(drawn[31 * 32 + 31], kGreen);

    // Back on the window's buffer, the texture shows red above green.
    ASSERT_EQ(mDevice->SetRenderTarget(0, mBack), D3D_OK);
    IDirect3DSurface9* windowDepth = nullptr;
    EXPECT_EQ(mDevice->GetDepthStencilSurface(&windowDepth), D3D_OK);
    EXPECT_EQ(windowDepth, depth);
    windowDepth->Release();
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    DrawTexture(texture, 0, 0, 64, 64);
    const std::vector<uint32_t> shown = Read(mBack);
    EXPECT_EQ(shown[2 * 64 + 2] & 0xFFFFFF, kRed & 0xFFFFFF);
    EXPECT_EQ(shown[61 * 64 + 61] & 0xFFFFFF, kGreen & 0xFFFFFF);

    target->Release();
    texture->Release();
    depth->Release();
}

TEST_F(RenderTargetTest, RenderbufferTargetsReadBackThroughLockAndGetRenderTargetData)
{
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(mDevice->CreateRenderTarget(16, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &target, nullptr), D3D_OK);
    ASSERT_EQ(mDevice->SetRenderTarget(0, target), D3D_OK);
    const D3DRECT left{0, 0, 4, 8};
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
    mDevice->Clear(1, &left, D3DCLEAR_TARGET, kRed, 1.0f, 0);
    ASSERT_EQ(mDevice->SetRenderTarget(0, mBack), D3D_OK);

    // Not the target any more: both read-backs make it the target for a moment and put the back buffer back.
    const std::vector<uint32_t> pixels = Read(target);
    EXPECT_EQ(pixels[0], kRed);
    EXPECT_EQ(pixels[7 * 16 + 15], kBlue);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(target->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<const uint32_t*>(locked.pBits)[3], kRed);
    EXPECT_EQ(static_cast<const uint32_t*>(locked.pBits)[4], kBlue);
    EXPECT_EQ(target->UnlockRect(), D3D_OK);
    IDirect3DSurface9* current = nullptr;
    mDevice->GetRenderTarget(0, &current);
    EXPECT_EQ(current, mBack);
    current->Release();
    D3DVIEWPORT9 viewport{};
    mDevice->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 64u);

    // ColorFill clears a rectangle of it.
    const RECT corner{14, 6, 16, 8};
    ASSERT_EQ(mDevice->ColorFill(target, &corner, kWhite), D3D_OK);
    EXPECT_EQ(Read(target)[7 * 16 + 15], kWhite);
    target->Release();
}

TEST_F(RenderTargetTest, TheFirstClearOfATargetIsDeferredToItsFirstDrawUnlessTheGameClears)
{
    for (const bool defer : {true, false}) {
        const ScopedPref pref("QELDeferFBOClear", defer);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(mDevice->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
        IDirect3DSurface9* level = Level0(texture);
        auto* mac = static_cast<IDirect3DSurface_Mac*>(level);
        EXPECT_EQ(mac->IsCleared(), !defer);
        ASSERT_EQ(mDevice->SetRenderTarget(0, level), D3D_OK);
        FillRect(0, 0, 4, 4, 0.5f, kRed);
        EXPECT_TRUE(mac->IsCleared());
        const std::vector<uint32_t> pixels = Read(level);
        EXPECT_EQ(pixels[0], kRed);
        EXPECT_EQ(pixels[63], 0u) << "transparent black where nothing was drawn";
        mDevice->SetRenderTarget(0, mBack);
        level->Release();
        texture->Release();
    }
    // A clear by the game comes first and is kept.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(mDevice->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
    IDirect3DSurface9* level = Level0(texture);
    mDevice->SetRenderTarget(0, level);
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
    FillRect(0, 0, 4, 4, 0.5f, kRed);
    EXPECT_EQ(Read(level)[63], kBlue);
    mDevice->SetRenderTarget(0, mBack);
    level->Release();
    texture->Release();
}

// StretchRect into a render-target texture, read back with GetRenderTargetData:
// the back buffer holds red in its left half and green in its right.
TEST_F(RenderTargetTest, StretchRectFromTheBackBufferAgreesWithGetRenderTargetData)
{
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0);
    const D3DRECT left{0, 0, 32, 64};
    mDevice->Clear(1, &left, D3DCLEAR_TARGET, kRed, 1.0f, 0);
    const D3DRECT topLeft{0, 0, 8, 8};
    mDevice->Clear(1, &topLeft, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
    const std::vector<uint32_t> back = Read(mBack);

    struct Case {
        const char* name;
        UINT width, height;
        bool wholeSource;
        RECT source, dest;
        struct Probe {
            int x, y;
            D3DCOLOR colour;
        } probes[3];
    };
    const Case cases[] = {
        {"same size: a copy", 64, 64, true, {}, {}, {{0, 0, kBlue}, {31, 40, kRed}, {32, 0, kGreen}}},
        {"larger: through a temporary texture", 128, 128, true, {}, {}, {{15, 15, kBlue}, {63, 100, kRed}, {64, 0, kGreen}}},
        {"part into part", 32, 32, false, {24, 0, 40, 16}, {0, 16, 16, 32}, {{0, 16, kRed}, {7, 31, kRed}, {8, 16, kGreen}}},
        {"shrunk", 16, 16, true, {}, {}, {{0, 0, kBlue}, {7, 8, kRed}, {8, 15, kGreen}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(mDevice->CreateTexture(c.width, c.height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
                  D3D_OK);
        IDirect3DSurface9* level = Level0(texture);
        ASSERT_EQ(mDevice->StretchRect(mBack, c.wholeSource ? nullptr : &c.source, level, c.wholeSource ? nullptr : &c.dest, D3DTEXF_NONE),
                  D3D_OK);
        const std::vector<uint32_t> copied = Read(level);
        for (const auto& probe : c.probes)
            EXPECT_EQ(copied[probe.y * c.width + probe.x] & 0xFFFFFF, probe.colour & 0xFFFFFF) << probe.x << ", " << probe.y;
        if (c.width == 64) {
            for (size_t i = 0; i < back.size(); ++i)
                ASSERT_EQ(copied[i] & 0xFFFFFF, back[i] & 0xFFFFFF) << "pixel " << i;
        }
        // And back again from the texture into a renderbuffer of the back buffer's size.
        IDirect3DSurface9* target = nullptr;
        ASSERT_EQ(mDevice->CreateRenderTarget(64, 64, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr), D3D_OK);
        ASSERT_EQ(mDevice->StretchRect(level, nullptr, target, nullptr, D3DTEXF_POINT), D3D_OK);
        if (c.wholeSource) {
            const std::vector<uint32_t> returned = Read(target);
            EXPECT_EQ(returned[0] & 0xFFFFFF, kBlue & 0xFFFFFF);
            EXPECT_EQ(returned[40 * 64 + 20] & 0xFFFFFF, kRed & 0xFFFFFF);
            EXPECT_EQ(returned[63 * 64 + 63] & 0xFFFFFF, kGreen & 0xFFFFFF);
        }
        target->Release();
        level->Release();
        texture->Release();
    }
    IDirect3DSurface9* current = nullptr;
    mDevice->GetRenderTarget(0, &current);
    EXPECT_EQ(current, mBack);
    current->Release();
}

TEST_F(RenderTargetTest, SurfacesThatCannotBeMadeOrCopiedAreRefused)
{
    IDirect3DSurface9* surface = nullptr;
    // A colour format is no depth format on the framebuffer object; on the drawable the window's depth serves.
    EXPECT_EQ(mDevice->CreateDepthStencilSurface(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &surface, nullptr),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(surface, nullptr);
    QEL::SetSurfaceMode(1);
    GLint auxBuffers = 0;
    glGetIntegerv(GL_AUX_BUFFERS, &auxBuffers);
    if (auxBuffers > 0) {
        EXPECT_EQ(mDevice->CreateDepthStencilSurface(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &surface, nullptr), D3D_OK);
        ASSERT_NE(surface, nullptr);
        surface->Release();
    } else {
        // Without an auxiliary buffer a target of its own goes on the framebuffer object in every surface mode.
        ASSERT_EQ(mDevice->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &surface, nullptr), D3D_OK);
        EXPECT_EQ(static_cast<IDirect3DSurface_Mac*>(surface)->Path(), IDirect3DSurface_Mac::kPathFramebuffer);
        ASSERT_EQ(mDevice->ColorFill(surface, nullptr, kGreen), D3D_OK);
        EXPECT_EQ(Read(surface)[63], kGreen);
        surface->Release();
    }
    QEL::SetSurfaceMode(3);

    IDirect3DSurface9* rgb565 = nullptr;
    ASSERT_EQ(mDevice->CreateRenderTarget(16, 16, D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, 0, FALSE, &rgb565, nullptr), D3D_OK);
    IDirect3DSurface9* plain = nullptr;
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain, nullptr), D3D_OK);
    EXPECT_EQ(mDevice->GetRenderTargetData(rgb565, plain), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->GetRenderTargetData(nullptr, plain), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->StretchRect(mBack, nullptr, mBack, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL); // one GL buffer
    const RECT outside{8, 8, 80, 80};
    EXPECT_EQ(mDevice->StretchRect(mBack, &outside, rgb565, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->SetRenderTarget(4, rgb565), D3DERR_INVALIDCALL); // four colour targets at most
    EXPECT_EQ(mDevice->SetRenderTarget(1, nullptr), D3D_OK);
    EXPECT_EQ(mDevice->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(mDevice->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_DXT1, D3DPOOL_DEFAULT, &texture, nullptr), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(mDevice->CreateTexture(16, 16, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
              D3DERR_NOTAVAILABLE);
    plain->Release();
    rgb565->Release();
}

TEST_F(RenderTargetTest, ReleasedTargetsAndDepthSurfacesUnhookThemselvesAndLeaveNoGLObjects)
{
    const std::int64_t before = MacStandIn::LiveGLObjectCount();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(mDevice->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
    IDirect3DTexture9* shadow = nullptr;
    ASSERT_EQ(mDevice->CreateTexture(16, 16, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8, D3DPOOL_DEFAULT, &shadow, nullptr), D3D_OK);
    IDirect3DSurface9* level = Level0(texture);
    IDirect3DSurface9* depth = Level0(shadow);
    ASSERT_EQ(mDevice->SetRenderTarget(0, level), D3D_OK);
    ASSERT_EQ(mDevice->SetDepthStencilSurface(depth), D3D_OK);
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kRed, 0.25f, 0);
    EXPECT_EQ(Read(level)[0], kRed);
    level->Release();
    depth->Release();
    texture->Release();
    shadow->Release();
    IDirect3DSurface9* none = nullptr;
    EXPECT_EQ(mDevice->GetRenderTarget(0, &none), D3D_OK);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(mDevice->GetDepthStencilSurface(&none), D3DERR_INVALIDCALL);
    // The window's buffer draws again once set.
    ASSERT_EQ(mDevice->SetRenderTarget(0, mBack), D3D_OK);
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
    EXPECT_EQ(Read(mBack)[0] & 0xFFFFFF, kBlue & 0xFFFFFF);
    // Only the device's own framebuffer object is left.
    EXPECT_LE(MacStandIn::LiveGLObjectCount(), before + 1);
}

// A depth texture drawn as a shadow map compares the third texture coordinate
// with what it holds, both in Direct3D's 0-to-1 depth: a coordinate of 0.5
// lies in front of a stored 0.6.
TEST_F(RenderTargetTest, ADepthTextureComparesTheThirdCoordinateWithItsDepth)
{
    const bool shadows = QEL::SetUseHardwareShadowMapping(true);
    IDirect3DTexture9* shadowMap = nullptr;
    ASSERT_EQ(mDevice->CreateTexture(16, 16, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8, D3DPOOL_DEFAULT, &shadowMap, nullptr), D3D_OK);
    IDirect3DSurface9* colour = nullptr;
    ASSERT_EQ(mDevice->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &colour, nullptr), D3D_OK);
    IDirect3DSurface9* depth = Level0(shadowMap);
    IDirect3DSurface9* windowDepth = nullptr;
    ASSERT_EQ(mDevice->GetDepthStencilSurface(&windowDepth), D3D_OK);
    ASSERT_EQ(mDevice->SetRenderTarget(0, colour), D3D_OK);
    ASSERT_EQ(mDevice->SetDepthStencilSurface(depth), D3D_OK);
    const D3DRECT left{0, 0, 8, 16}, right{8, 0, 16, 16};
    mDevice->Clear(1, &left, D3DCLEAR_ZBUFFER, 0, 0.6f, 0);
    mDevice->Clear(1, &right, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    ASSERT_EQ(mDevice->SetRenderTarget(0, mBack), D3D_OK);
    ASSERT_EQ(mDevice->SetDepthStencilSurface(windowDepth), D3D_OK);
    EXPECT_EQ(SampleTexture(shadowMap, 0.25f, 0.5f, 0.7f), 0xFF000000u) << "behind what the map holds: in shadow";
    EXPECT_EQ(SampleTexture(shadowMap, 0.25f, 0.5f, 0.5f), 0xFFFFFFFFu) << "just in front: lit";
    EXPECT_EQ(SampleTexture(shadowMap, 0.75f, 0.5f, 0.7f), 0xFFFFFFFFu) << "in front of the far plane: lit";
    windowDepth->Release();
    depth->Release();
    colour->Release();
    shadowMap->Release();
    QEL::SetUseHardwareShadowMapping(shadows);
}

// The back buffer's automatic depth surface serves a target drawn before
// it in the frame, of the back buffer's size or smaller (whose pixels are
// the depth surface's top left ones): what the target drew in depth hides
// the back buffer's later quad there, and what the back buffer drew is
// there for the target again in the next frame.
TEST_F(RenderTargetTest, ATargetAndTheBackBufferShareTheAutomaticDepthSurfaceAcrossFrames)
{
    for (const UINT side : {64u, 32u}) {
        SCOPED_TRACE(side);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(mDevice->CreateTexture(side, side, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
        IDirect3DSurface9* target = Level0(texture);
        mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        mDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        mDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
        const auto s = static_cast<float>(side);
        mDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);

        // Frame 1: the target clears depth and draws its left half near.
        ASSERT_EQ(mDevice->SetRenderTarget(0, target), D3D_OK);
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kBlue, 1.0f, 0);
        FillRect(0, 0, s / 2, s, 0.3f, kRed);
        // Then the back buffer draws over everything farther away.
        ASSERT_EQ(mDevice->SetRenderTarget(0, mBack), D3D_OK);
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
        FillRect(0, 0, 64, 64, 0.5f, kGreen);
        const std::vector<uint32_t> drawn = Read(target), back = Read(mBack);
        EXPECT_EQ(drawn[1], kRed);
        EXPECT_EQ(drawn[side - 2], kBlue);
        EXPECT_EQ(back[1] & 0xFFFFFF, kBlue & 0xFFFFFF) << "hidden by the target's depth";
        EXPECT_EQ(back[(side - 1) * 64 + side / 2 - 2] & 0xFFFFFF, kBlue & 0xFFFFFF) << "hidden at the bottom of the target's rows";
        EXPECT_EQ(back[side - 2] & 0xFFFFFF, kGreen & 0xFFFFFF);
        EXPECT_EQ(back[63 * 64 + 63] & 0xFFFFFF, kGreen & 0xFFFFFF);
        ASSERT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

        // Frame 2: the target draws at 0.4 without clearing depth: behind its own 0.3, in front of the back buffer's 0.5.
        ASSERT_EQ(mDevice->SetRenderTarget(0, target), D3D_OK);
        FillRect(0, 0, s, s, 0.4f, kWhite);
        const std::vector<uint32_t> again = Read(target);
        EXPECT_EQ(again[1], kRed);
        EXPECT_EQ(again[side - 2], kWhite);
        ASSERT_EQ(mDevice->SetRenderTarget(0, mBack), D3D_OK);
        target->Release();
        texture->Release();
    }
}

// A pass that tests no depth moves no depth rows, however often a frame
// pairs a target with a depth surface it cannot share.
TEST_F(RenderTargetTest, PassesThatTestNoDepthMoveNoDepthRows)
{
    IDirect3DDevice_Mac* mac = nullptr;
    ASSERT_EQ(mDevice->QueryInterface(IID_IDirect3DDevice_Mac, reinterpret_cast<void**>(&mac)), S_OK);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(mDevice->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
    IDirect3DSurface9* target = Level0(texture);
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    const unsigned before = mac->DepthRowCopies();
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(mDevice->SetRenderTarget(0, target), D3D_OK);
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
        FillRect(0, 0, 8, 8, 0.5f, kRed);
        ASSERT_EQ(mDevice->SetRenderTarget(0, mBack), D3D_OK);
        FillRect(0, 0, 8, 8, 0.5f, kGreen);
        mDevice->Present(nullptr, nullptr, nullptr, nullptr);
    }
    EXPECT_EQ(mac->DepthRowCopies(), before);
    EXPECT_EQ(Read(target)[0], kRed);
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    target->Release();
    texture->Release();
    mac->Release();
}

TEST_F(RenderTargetTest, AResetDrawsIntoTheNewBackBufferWhateverTargetWasSet)
{
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(mDevice->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr), D3D_OK);
    ASSERT_EQ(mDevice->SetRenderTarget(0, target), D3D_OK);
    D3DPRESENT_PARAMETERS smaller = Windowed(32, 32, D3DFMT_D24S8);
    mBack->Release();
    mBack = nullptr;
    ASSERT_EQ(mDevice->Reset(&smaller), D3D_OK);
    ASSERT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &mBack), D3D_OK);
    IDirect3DSurface9* current = nullptr;
    mDevice->GetRenderTarget(0, &current);
    EXPECT_EQ(current, mBack);
    current->Release();
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0);
    EXPECT_EQ(ReadPixel(5, 5, 32)[1], 0xFF);
    target->Release();
}

// A windowed back buffer larger than its window keeps all its pixels: reset
// to 640 x 480 on the 64 x 64 window, the device draws, depth-tests and
// reads back the whole of it, before Present and drawn again after it.
TEST_F(RenderTargetTest, AWindowedBackBufferLargerThanItsWindowDrawsWhole)
{
    D3DPRESENT_PARAMETERS large = Windowed(640, 480, D3DFMT_D24S8);
    mBack->Release();
    mBack = nullptr;
    ASSERT_EQ(mDevice->Reset(&large), D3D_OK);
    ASSERT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &mBack), D3D_OK);
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    mDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    for (const bool presented : {false, true}) {
        SCOPED_TRACE(presented ? "drawn again after Present" : "before Present");
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kRed, 1.0f, 0);
        FillRect(600, 400, 640, 480, 0.5f, kGreen);
        FillRect(560, 360, 640, 480, 0.7f, kBlue); // behind the green corner
        const std::vector<uint32_t> pixels = Read(mBack);
        ASSERT_EQ(pixels.size(), 640u * 480u);
        const auto at = [&](int x, int y) { return pixels[size_t(y) * 640 + size_t(x)] & 0xFFFFFF; };
        EXPECT_EQ(at(10, 10), kRed & 0xFFFFFF);
        EXPECT_EQ(at(639, 479), kGreen & 0xFFFFFF);
        EXPECT_EQ(at(600, 400), kGreen & 0xFFFFFF);
        EXPECT_EQ(at(580, 380), kBlue & 0xFFFFFF);
        EXPECT_EQ(at(599, 479), kBlue & 0xFFFFFF);
        ASSERT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
}

// A render target smaller than the depth buffer is cleared whole, colour and
// depth, with its own viewport and with a viewport as large as the depth
// buffer; a quad behind the cleared depth then stays out.
TEST_F(RenderTargetTest, AClearOfATargetSmallerThanTheDepthBufferClearsTheWholeTarget)
{
    for (const bool largeViewport : {false, true})
    for (const bool ofATexture : {true, false}) {
        SCOPED_TRACE(std::string(largeViewport ? "a 64 x 64 viewport" : "the target's own viewport") + (ofATexture ? ", a texture's level" : ", a surface"));
        IDirect3DTexture9* texture = nullptr;
        IDirect3DSurface9* level = nullptr;
        if (ofATexture) {
            ASSERT_EQ(mDevice->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
            ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
        } else {
            ASSERT_EQ(mDevice->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &level, nullptr), D3D_OK);
        }
        ASSERT_EQ(mDevice->SetRenderTarget(0, level), D3D_OK);
        if (largeViewport) {
            const D3DVIEWPORT9 viewport{0, 0, 64, 64, 0, 1};
            mDevice->SetViewport(&viewport);
        }
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 0.25f, 0), D3D_OK);
        FillRect(0, 0, 16, 16, 0.5f, kRed); // behind the cleared depth
        ASSERT_EQ(mDevice->SetRenderTarget(0, mBack), D3D_OK);
        const std::vector<uint32_t> pixels = Read(level);
        for (const size_t at : {size_t{0}, size_t{15}, size_t{8 * 16 + 8}, size_t{255}})
            EXPECT_EQ(pixels[at] & 0xFFFFFF, kBlue & 0xFFFFFF) << "pixel " << at;
        level->Release();
        if (texture)
            texture->Release();
    }
}

} // namespace
