#include "JovTech/System/UI/TitleScreenLevelSelector.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Vector.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"
#include "JovTech/System/MorvekRenderer/Frame/FrameContext.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "platform/d3d9/D3DXMath.h"

#include <algorithm>
#include <cstring>

namespace Morvek {

namespace {

// Shared by every title screen of the process.
float gAccumulator = 0.0f;
float gRate = 4.5f;
float gGlowDirection = 1.0f;
bool gChosen = false;
bool gLoadStarted = false;
std::atomic<bool> gLoadDone{false};
bool gTitleMusicPending = true;
bool gFirstLoadingFrame = true;
uint64_t gLoadingStart = 0;
float gExpectedLoadingTime = 0.0f;

constexpr uint32_t kTitleScreenItems = 0x400000;   // the loading screen's layered items
constexpr float kScreenWidth = 1280.0f, kScreenHeight = 720.0f;
const float kFullScreen[4][2] = {{0, -1}, {kScreenWidth, -1}, {kScreenWidth, kScreenHeight}, {0, kScreenHeight}};
const float kFullUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const float kWhite[4] = {1, 1, 1, 1};
// Where a loading picture holds its level's card (left, top, width, height
// in the 1280 x 720 layout): the picture and name a square of the title shows.
const float kCard[4] = {200, 120, 512, 448};

class RendererTitleScreenDraw final : public TitleScreenDraw {};

void BeginRendererFrame(const float clear[4])
{
    MorvekGfx* gfx = gpMorvekGfx;
    Device* device = Device::Instance();
    if (!gfx || !device->GetDeviceInterface())
        return;
    gfx->NextFrameId();
    // The title runs before the first world frame, which would otherwise
    // wire the materials its quads are drawn with (the immediate-mode ones
    // load on the first quad): unwired, a quad draws nothing.
    MaterialRegistry::Instance().WirePendingMaterials();
    if (GfxState* state = GetGfxState())
        state->renderInProgress = false;
    DrawFlush();
    device->BeginScene();
    gfx->BeginFrame();
    ClearTargets(kClearTarget | kClearDepth, clear[0], clear[1], clear[2], clear[3], 1.0f, 0.0f);
}

} // namespace

void TitleScreenDraw::BeginFrame(const float clear[4]) { BeginRendererFrame(clear); }

void TitleScreenDraw::Quad(const char* label, AssetCatalogItem* texture, const float corners[4][2], const float uv[4][2],
                           const float colour[4], uint32_t flags, int order)
{
    if (!gpMorvekGfx)
        return;
    // The 1280 x 720 layout onto the back buffer.
    const Device* device = Device::Instance();
    const float sx = float(device->GetBackBufferWidth()) / kScreenWidth;
    const float sy = float(device->GetBackBufferHeight()) / kScreenHeight;
    // The layout lists a quad's corners clockwise on the screen (top left,
    // top right, bottom right, bottom left); the renderer's batches cull
    // that winding, so they go to it the other way round, from the same
    // first corner.
    static constexpr int kOrder[4] = {0, 3, 2, 1};
    VintraMath::Vec4 p[4];
    D3DXVECTOR2 t[4];
    for (int k = 0; k < 4; ++k) {
        const int c = kOrder[k];
        p[k] = VintraMath::Vec4(corners[c][0] * sx, corners[c][1] * sy, 0.0f);
        t[k] = D3DXVECTOR2(uv[c][0], uv[c][1]);
    }
    // Screen items of the loading frames, drawn by layer: a higher bias first.
    gpMorvekGfx->DrawMaterialQuad(label, texture, p, t, VintraMath::Vec4(colour[0], colour[1], colour[2], colour[3]), flags,
                                  kTitleScreenItems, 100.0f - float(order));
}

void TitleScreenDraw::EndFrame(bool present)
{
    MorvekGfx* gfx = gpMorvekGfx;
    Device* device = Device::Instance();
    if (!gfx || !device->GetDeviceInterface())
        return;
    DrawFlush();
    if (gpMorvekRenderer)
        gpMorvekRenderer->GetFrameContext().DrawLoadingScreenItems();
    DrawReset();
    gfx->EndFrame();
    device->EndScene();
    if (present)
        device->Present();
}

void TitleScreenDraw::BlackFrame()
{
    const float black[4] = {0, 0, 0, 0};
    BeginRendererFrame(black);
    MorvekGfx* gfx = gpMorvekGfx;
    Device* device = Device::Instance();
    if (!gfx || !device->GetDeviceInterface())
        return;
    gfx->EndFrame();
    device->EndScene();
}

TitleScreenDraw& DefaultTitleScreenDraw()
{
    static RendererTitleScreenDraw draw;
    return draw;
}

TitleScreenLevelSelector::TitleScreenLevelSelector(bool ownFrame, int mode, TitleScreenHost& host)
    : LevelSelector(ownFrame), mHost(host), mMode(mode), mSelection(mode == 1 ? 0 : 1), mStopwatch(host.Ticks()),
      mTicksPerSecond(host.TicksPerSecond())
{
}

TitleScreenLevelSelector::~TitleScreenLevelSelector() = default;

void TitleScreenLevelSelector::ResetProcessState()
{
    gAccumulator = 0.0f;
    gRate = 4.5f;
    gGlowDirection = 1.0f;
    gChosen = false;
    gLoadStarted = false;
    gLoadDone = false;
    gTitleMusicPending = true;
    gFirstLoadingFrame = true;
    gLoadingStart = 0;
    gExpectedLoadingTime = 0.0f;
}

int TitleScreenLevelSelector::LoadTitleList()
{
    mNavigateCue = mHost.FindCue("int_navigate_01");
    mSelectCue = mHost.FindCue("int_click_01");
    mTitleMusic = mHost.FindCue("mxSplashScreen01_lp");
    mLoadingMusic = mHost.FindCue("mxLoadScreen01_lp");
    std::string text;
    if (mHost.ReadListFile(kListFile, text)) {
        // The text ends at its first zero, as the file's buffer would.
        text.resize(std::strlen(text.c_str()));
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = std::min(text.find_first_of(",;\n\r", start), text.size());
            if (end > start) {
                LevelListEntry entry;
                entry.Parse(text.substr(start, end - start).c_str());
                mItems.push_back(std::move(entry));
            }
            start = end + 1;
        }
    } else {
        for (const char* builtIn : {kLeftEntry, kRightEntry}) {
            LevelListEntry entry;
            entry.Parse(builtIn);
            mItems.push_back(std::move(entry));
        }
    }
    return int(mItems.size());
}

bool TitleScreenLevelSelector::UpdateTitle(float dt)
{
    mScanA -= 0.0033f * dt;
    mScanB -= 0.0025f * dt;
    if (mGlowAlpha >= 0.3f) {
        mGlowAlpha = 0.3f;
        gGlowDirection = -1.0f;
    } else if (mGlowAlpha <= 0.1f) {
        mGlowAlpha = 0.1f;
        gGlowDirection = 1.0f;
    }
    mGlowAlpha += 0.07f * dt * gGlowDirection;

    if (mbOwnFrame)
        mHost.UpdateInputAndAudio(dt);

    static const uint32_t kMoveX = NameCrc("MOVE_X_AXIS");
    float& s = gAccumulator;
    float& r = gRate;
    const float v = mHost.Axis(kMoveX);
    if (v < -0.2f || v > 0.2f) {
        if (s <= 0.0f && v > 0.0f) {
            s = 0.9f, r = 4.5f;
        } else if (s >= 0.0f && v < 0.0f) {
            s = -0.9f, r = 4.5f;
        } else {
            s += v * r * dt;
            if (s >= 0.9f || s <= -0.9f)
                r = std::min(r + 3.0f, 10.0f);
        }
    } else {
        s = 0.0f, r = 0.0f;
    }
    // Mode 1 reads the stick mirrored: a push to the right selects the right square.
    if (mMode == 1)
        s = -s;

    switch (mState) {
    case kChoosing: {
        const int before = mSelection;
        if (s >= 0.9f || mHost.ButtonPressed(kButtonDleft)) {
            mSelection = 0;
            s = 0.01f;
        } else if (s <= -0.9f || mHost.ButtonPressed(kButtonDright)) {
            mSelection = 1;
            s = -0.01f;
        }
        if (mSelection != before)
            mHost.PlayCue(mNavigateCue);
        // The pad's up button chooses; so does the title's start action,
        // which a keyboard and mouse reach (Return, a click) where no key
        // stands for that button.
        if ((mHost.ButtonPressed(kButtonDup) || mHost.StartPressed()) && mSelection < int(mItems.size())) {
            mHost.PlayCue(mSelectCue);
            gChosen = true;
            mChosen = mItems[size_t(mSelection)];
        }
        if (gChosen) {
            mState = kLoading;
            mHost.StopMusic(4.0f);
            mHost.StartMusic(mLoadingMusic, 1.0f);
        }
        return false;
    }
    case kLoading:
        if (!gLoadStarted) {
            gLoadStarted = true;
            mHost.LoadWorld(*this, mChosen, gLoadDone);
        }
        if (gLoadDone.load()) {
            mState = kLoaded;
            gLoadStarted = false;
            gLoadDone = false;
        }
        return false;
    default:
        TitleDraw().BlackFrame();
        for (AssetCatalogItem** texture : {&mRightGlow, &mLeftGlow, &mScanLines, &mTopLayer, &mBottomLayer})
            if (*texture) {
                mHost.UnloadTexture(*texture);
                *texture = nullptr;
            }
        mHost.ResetControllers();
        return true;
    }
}

void TitleScreenLevelSelector::FullScreen(const char* label, AssetCatalogItem* texture, const float uv[4][2],
                                          const float colour[4], uint32_t flags)
{
    if (texture)   // a missing texture is looked up again on the next frame
        TitleDraw().Quad(label, texture, kFullScreen, uv, colour, flags, mQuadOrder++);
}

void TitleScreenLevelSelector::Render()
{
    if (mState == kLoading || mState == kLoaded) {
        DrawLoadingScreen(mbOwnFrame);
        return;
    }
    if (mState == kChoosing) {
        if (!mRightLoading)
            mRightLoading = mHost.FindTexture("QVTowerLoading");
        if (!mLeftLoading)
            mLeftLoading = mHost.FindTexture("QVMuseumLoading");
    }
    DrawTitleScreen();
    if (mState == kChoosing && gTitleMusicPending) {
        mHost.StartMusic(mTitleMusic, 1.0f);
        gTitleMusicPending = false;
    }
}

// The engine's loading worker begins, ends and presents the frame itself.
void TitleScreenLevelSelector::RenderLoadingFrame() { DrawLoadingScreen(false); }

void TitleScreenLevelSelector::DrawTitleScreen()
{
    TitleScreenDraw& draw = TitleDraw();
    mQuadOrder = 0;
    if (mbOwnFrame) {
        const float clear[4] = {mBackgroundColour[0], mBackgroundColour[1], mBackgroundColour[2], 0.0f};
        draw.BeginFrame(clear);
    }
    mRightGlow = mHost.FindTexture("QVTowerGlow");
    mLeftGlow = mHost.FindTexture("QVMuseumGlow");
    mScanLines = mHost.FindTexture("QVMainScreenScanlines");
    mTopLayer = mHost.FindTexture("QVMainScreenTopLayer");
    mBottomLayer = mHost.FindTexture("QVMainScreenBottomLayer");
    FullScreen("QVMainScreenBottomLayer", mBottomLayer, kFullUv, kWhite, 0);
    // Each square shows its level's card, the picture and name its loading
    // picture carries, until the square's foot.
    for (const int square : {0, 1}) {
        AssetCatalogItem* picture = square == 0 ? mLeftLoading : mRightLoading;
        if (!picture)
            continue;
        const float x0 = square == 0 ? 77.0f : 685.0f, x1 = x0 + kCard[2];
        const float corners[4][2] = {{x0, 242}, {x1, 242}, {x1, 242 + kCard[3]}, {x0, 242 + kCard[3]}};
        const float u0 = kCard[0] / kScreenWidth, u1 = (kCard[0] + kCard[2]) / kScreenWidth;
        const float v0 = kCard[1] / kScreenHeight, v1 = (kCard[1] + kCard[3]) / kScreenHeight;
        const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
        draw.Quad(square == 0 ? "QVMuseumLoading" : "QVTowerLoading", picture, corners, uv, kWhite, 0, mQuadOrder++);
    }
    for (const float offset : {mScanA, mScanB}) {
        const float uv[4][2] = {{0, offset}, {1, offset}, {1, offset + 1}, {0, offset + 1}};
        FullScreen("QVMainScreenScanlines", mScanLines, uv, kWhite, 0);
    }
    FullScreen("QVMainScreenTopLayer", mTopLayer, kFullUv, kWhite, 0);
    const float glow[4] = {1, 1, 1, mGlowAlpha};
    const bool left = mSelection == 0;
    const float x0 = left ? 77.0f : 685.0f, x1 = x0 + 512.0f;
    const float square[4][2] = {{x0, 242}, {x1, 242}, {x1, 754}, {x0, 754}};
    if (AssetCatalogItem* texture = left ? mLeftGlow : mRightGlow)
        draw.Quad(left ? "QVMuseumGlow" : "QVTowerGlow", texture, square, kFullUv, glow, 1, mQuadOrder++);
    if (mbOwnFrame)
        draw.EndFrame(true);
}

void TitleScreenLevelSelector::DrawLoadingScreen(bool ownFrame)
{
    TitleScreenDraw& draw = TitleDraw();
    mQuadOrder = 0;
    if (ownFrame) {
        const float clear[4] = {mBackgroundColour[0], mBackgroundColour[1], mBackgroundColour[2], 0.0f};
        draw.BeginFrame(clear);
    }
    FullScreen(mSelection == 1 ? "QVTowerLoading" : "QVMuseumLoading", mSelection == 1 ? mRightLoading : mLeftLoading,
               kFullUv, kWhite, 0);
    uint64_t now = mHost.Ticks();
    if (now < mStopwatch)
        now = mStopwatch;   // a counter that reads lower keeps the last reading
    mStopwatch = now;
    if (gFirstLoadingFrame) {
        gFirstLoadingFrame = false;
        gLoadingStart = now;
        gExpectedLoadingTime = mSelection == 1 ? 8.0f : 44.0f;
    }
    const double seconds =
        mTicksPerSecond && now > gLoadingStart ? double(now - gLoadingStart) / double(mTicksPerSecond) : 0.0;
    mProgress = std::min(float(seconds / double(gExpectedLoadingTime)), 1.0f);
    const float right = 885.0f + 258.0f * mProgress;
    const float bar[4][2] = {{885, 575}, {right, 575}, {right, 587}, {885, 587}};
    const float colour[4] = {0.447f, 0.596f, 1.0f, 1.0f};
    draw.Quad("Left cursor quad", nullptr, bar, kFullUv, colour, 0, mQuadOrder++);
    if (ownFrame)
        draw.EndFrame(false);
}

} // namespace Morvek
