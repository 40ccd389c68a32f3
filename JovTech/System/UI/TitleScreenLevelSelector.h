// The title screen: the level selector made into a two-choice start screen.
// A layered title picture with scrolling scan lines and a pulsing glow over
// the left or the right square; choosing a square loads the level of the
// matching list entry while a full-screen loading picture with a progress
// bar shows, and the update reports when the world is in. It plays its own
// navigation and choice cues and its title and loading music.
//
// The world load runs on the main thread (the GL context is bound to one
// thread at a time): the host's load draws the loading frames from the
// engine's loading-screen worker, with the context handed over, through
// RenderLoadingFrame, and sets the load-done flag last.
#pragma once

#include "JovTech/System/UI/LevelSelector.h"

#include <atomic>
#include <cstdint>

struct AssetCatalogItem;

namespace Morvek {

// What the title screen needs of the engine: cues and music, textures,
// the clock, the pad and the world load. Tests give their own.
class TitleScreenHost {
public:
    virtual ~TitleScreenHost() = default;
    virtual uint32_t FindCue(const char* name) = 0;      // 0 when missing or disabled
    virtual void PlayCue(uint32_t cue) = 0;              // at the listener, volume 1
    virtual void StartMusic(uint32_t cue, float fadeIn) = 0;   // music slot 1
    virtual void StopMusic(float fadeOut) = 0;                 // music slot 1
    virtual AssetCatalogItem* FindTexture(const char* name) = 0;   // loaded when needed; null when missing
    virtual void UnloadTexture(AssetCatalogItem* texture) = 0;
    virtual uint64_t Ticks() = 0;                        // the high-resolution counter
    virtual uint64_t TicksPerSecond() = 0;
    virtual float Axis(uint32_t actionCrc) = 0;          // controller 0
    virtual bool ButtonPressed(int button) = 0;          // a raw button of controller 0 went down
    virtual bool StartPressed() = 0;                     // the title's start action went down (keyboard and mouse too)
    virtual void UpdateInputAndAudio(float dt) = 0;      // own-frame mode
    virtual void ResetControllers() = 0;
    virtual bool ReadListFile(const char* name, std::string& text) = 0;   // false when it cannot be opened
    // Loads the chosen world; the loading frames come from `selector`'s
    // RenderLoadingFrame meanwhile. Sets `done` once the load has returned.
    virtual void LoadWorld(class TitleScreenLevelSelector& selector, const LevelListEntry& entry,
                           std::atomic<bool>& done) = 0;
};

// Where the title screen's quads go (1280 x 720 screen space).
class TitleScreenDraw {
public:
    virtual ~TitleScreenDraw() = default;
    virtual void BeginFrame(const float clear[4]);
    // flags 0 normal alpha blending, 1 additive; a null texture draws
    // untextured. `order` counts the frame's quads from 0: a later quad
    // goes over an earlier one.
    virtual void Quad(const char* label, AssetCatalogItem* texture, const float corners[4][2], const float uv[4][2],
                      const float colour[4], uint32_t flags, int order);
    virtual void EndFrame(bool present);
    virtual void BlackFrame();   // one frame cleared to black, between the loading screen and the world
};
TitleScreenDraw& DefaultTitleScreenDraw();

class TitleScreenLevelSelector : public LevelSelector {
public:
    enum State : int { kChoosing = 0, kLoading = 1, kLoaded = 2 };
    static constexpr const char* kListFile = "QVLevelSelectList.txt";
    static constexpr const char* kLeftEntry =
        "e3_demo -l30 -vsync -disableParallelRender -doPhysicsErrorRecovery -noZpass -noDoF -noMBlur -noShadows "
        "-maxPointLights=8 -maxSpotLights=6";
    static constexpr const char* kRightEntry = "tower -noDof -noZpass -noMBlur -noShadows -l60 -vsync";
    // The input layer's raw button ids.
    static constexpr int kButtonDup = 0, kButtonDleft = 2, kButtonDright = 3;

    TitleScreenLevelSelector(bool ownFrame, int mode, TitleScreenHost& host);
    ~TitleScreenLevelSelector() override;

    int LoadTitleList();                 // the entries of the list file (or the two built in)
    bool UpdateTitle(float dt);          // true on the update that ends once the chosen world is in
    void Render() override;              // the title screen while choosing, else the loading screen
    void RenderLoadingFrame();           // the loading screen's quads, in a frame the host's loading worker draws
    float Progress() const { return mProgress; }   // the bar's fill at the last loading frame, 0 to 1

    int GetState() const { return mState; }
    int Selection() const { return mSelection; }
    float GlowAlpha() const { return mGlowAlpha; }
    float ScanLineA() const { return mScanA; }
    float ScanLineB() const { return mScanB; }
    void SetTitleDraw(TitleScreenDraw* draw) { mTitleDraw = draw; }   // null: the renderer

    static void ResetProcessState();     // the process-wide flags to their start (tests)

private:
    TitleScreenDraw& TitleDraw() const { return mTitleDraw ? *mTitleDraw : DefaultTitleScreenDraw(); }
    void DrawTitleScreen();
    void DrawLoadingScreen(bool ownFrame);
    void FullScreen(const char* label, AssetCatalogItem* texture, const float uv[4][2], const float colour[4],
                    uint32_t flags);

    TitleScreenHost& mHost;
    int mState = kChoosing;
    int mMode;
    int mSelection;
    AssetCatalogItem* mRightLoading = nullptr;   // "QVTowerLoading"
    AssetCatalogItem* mLeftLoading = nullptr;    // "QVMuseumLoading"
    float mGlowAlpha = 0.1f;
    float mScanA = 0.0f, mScanB = 0.0f;
    AssetCatalogItem* mRightGlow = nullptr;
    AssetCatalogItem* mLeftGlow = nullptr;
    AssetCatalogItem* mScanLines = nullptr;
    AssetCatalogItem* mTopLayer = nullptr;
    AssetCatalogItem* mBottomLayer = nullptr;
    uint32_t mNavigateCue = 0, mSelectCue = 0, mTitleMusic = 0, mLoadingMusic = 0;
    uint64_t mStopwatch;
    uint64_t mTicksPerSecond;
    float mProgress = 0.0f;
    TitleScreenDraw* mTitleDraw = nullptr;
    int mQuadOrder = 0;
};

} // namespace Morvek
