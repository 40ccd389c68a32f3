#include "engine/root/LoadingScreen.h"

#include "engine/base/EngineTime.h"
#include "engine/root/EngineDevOptions.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/MovieQueue.h"

#include "JovTech/Core/LibJOV/JOVMultiproc.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/math/V4.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Device/FrameSnapshot.h"
#include "JovTech/System/MorvekRenderer/Device/RenderLock.h"
#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "input/MorvekInput.h"
#include "input/PlatformWrapperDX.h"
#include "platform/input/PlatformMutexLock.h"

#include <CoreFoundation/CFRunLoop.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

const char* const kLoadingHints[kLoadingHintCount] = {
    "LOADINGSCREEN_ORSEKLUMICUBE", "LOADINGSCREEN_ACTIONCAM1",       "LOADINGSCREEN_ACTIONCAM2",
    "LOADINGSCREEN_STRAKKEL",      "LOADINGSCREEN_CALVESH",          "LOADINGSCREEN_BLOCK",
    "LOADINGSCREEN_COUNTER",       "LOADINGSCREEN_CUSTOMIZATION",    "LOADINGSCREEN_EVO",
    "LOADINGSCREEN_FACTORIES",     "LOADINGSCREEN_VIRENTH",          "LOADINGSCREEN_VIRENTHANS",
    "LOADINGSCREEN_VURORENERGY1_ALT", "LOADINGSCREEN_VURORGRIP",     "LOADINGSCREEN_VURORPOINTS1",
    "LOADINGSCREEN_VURORPOINTS2",  "LOADINGSCREEN_VURORTALENT",      "LOADINGSCREEN_INCINERATOR",
    "LOADINGSCREEN_TIZZIKS",       "LOADINGSCREEN_ORSEKLUMICUBE",    "LOADINGSCREEN_TARNWALD_1",
    "LOADINGSCREEN_TARNWALD_2",    "LOADINGSCREEN_ILVERA",           "LOADINGSCREEN_PRONEATTACK",
    "LOADINGSCREEN_PURGE",         "LOADINGSCREEN_RANKUP",           "LOADINGSCREEN_DREVANNE_1",
    "LOADINGSCREEN_GLAIVEGEMS",    "LOADINGSCREEN_RUSTWARDENS",      "LOADINGSCREEN_SECONDARY",
    "LOADINGSCREEN_OVVRANURRIM",   "LOADINGSCREEN_SHUTTLE",          "LOADINGSCREEN_DRAVNLUMICUBES",
    "LOADINGSCREEN_SKYHOOK",       "LOADINGSCREEN_SUPERDREADHULL",   "LOADINGSCREEN_VELK",
    "LOADINGSCREEN_TRAININGROOM",  "LOADINGSCREEN_WINDOWS",
};

namespace {

constexpr float kFirstHintTime = 3.0f;
constexpr float kHintInterval = 20.0f;
constexpr float kSkipRefusedFade = 1.5f;

using Clock = std::chrono::steady_clock;

// Written by the thread that services the movie or draws the loading
// screen; one thread at a time.
struct TextState {
    float fade = 0.0f;
    bool loadingMode = true;
    uint32_t textId = 0;
    float elapsed = 0.0f;
    float nextHint = 0.0f;
    bool called = false;       // a call since the last movie preparation
    Clock::time_point last{};
};
TextState gText;

// The hints step the global generator in place, as its other users do. A
// run with a fixed seed gives them a generator of their own, started from
// that seed: they are drawn on the loading worker at the pace of real time
// while the main thread fills the world and spawns the player from the
// global generator, so on the global one a slow load would move the spawn
// and every draw after it, and the run would not follow from its seed.
std::atomic<bool> gHintsOwnGenerator{false};
std::atomic<uint32_t> gHintSeed{0};

uint32_t HintSeedStep()
{
    if (!gHintsOwnGenerator.load(std::memory_order_relaxed))
        return VintraMath::RandomSeedStep();
    const uint32_t s = gHintSeed.load(std::memory_order_relaxed) * 1664525u + 1013904223u;
    gHintSeed.store(s, std::memory_order_relaxed);
    return s;
}

uint32_t HintId(int index)
{
    static uint32_t ids[kLoadingHintCount] = {};
    if (ids[0] == 0)
        for (int i = 0; i < kLoadingHintCount; ++i)
            ids[i] = NameCrc(kLoadingHints[i]);
    return ids[index];
}

} // namespace

void MorvekResetLoadingScreenText()
{
    gText.fade = 0.0f;
    gText.textId = 0;
    gText.called = false;
}

void MorvekLoadingScreenText(float floor, bool loadingMode)
{
    const Clock::time_point now = Clock::now();
    float step = 0.0f;
    const bool first = !gText.called;
    if (first) {
        gText.elapsed = 0.0f;
        gText.called = true;
    } else {
        step = std::max(0.0f, std::chrono::duration<float>(now - gText.last).count());
    }
    gText.last = now;
    gText.elapsed = loadingMode ? gText.elapsed + step : PlatformWrapperDX::Instance().GetMovieTime();
    gText.loadingMode = loadingMode;
    gText.fade = gText.fade > step + floor ? gText.fade - step : floor;

    if (loadingMode) {
        if (first) {
            gText.textId = NameCrc("LOADINGSCREEN_LOADING");
            gText.nextHint = kFirstHintTime;
        } else if (gText.elapsed >= gText.nextHint) {
            gText.textId = HintId(MorvekNextLoadingHint());
            gText.nextHint += kHintInterval;
        }
        return;
    }
    const Morvek::FmvSubtitle* line = MorvekFindSubtitle(MorvekCurrentSubtitles(), gText.elapsed);
    gText.textId = line && line->sSubtitleId ? NameCrc(line->sSubtitleId) : 0;
}

void MorvekSetLoadingHintSeed(std::optional<uint32_t> seed)
{
    gHintSeed.store(seed.value_or(0), std::memory_order_relaxed);
    gHintsOwnGenerator.store(seed.has_value(), std::memory_order_relaxed);
}

int MorvekNextLoadingHint()
{
    const float f = VintraMath::BitsFloat((HintSeedStep() >> 9) | 0x3F800000u);
    return std::clamp(int((f - 1.0f) * float(kLoadingHintCount) - 1e-6f), 0, kLoadingHintCount - 1);
}

void MorvekLoadingScreenSkipRefused()
{
    gText.fade = kSkipRefusedFade;
}

uint32_t MorvekLoadingScreenTextId() { return gText.textId; }
float MorvekLoadingScreenFade() { return gText.fade; }

int MorvekLoadingIconAlpha(float fade)
{
    return int(255.0f * (0.9f * std::min(fade / 0.8f, 1.0f)));
}

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kHalfPi = 1.5707963f;
// The loading-screen items the renderer draws over the movie, in layers:
// a higher bias is drawn first, so the emblem comes out on top.
constexpr uint32_t kLoadingLayeredItems = 0x400000;
constexpr float kEmblemDrawOrder = -11.0f;

struct IconLayer {
    float angle, speed, phase, phaseSpeed, amplitude, alphaScale;
};

// Drawn by the one thread that draws loading frames.
struct IconState {
    bool started = false;
    Clock::time_point last{};
    AssetCatalogItem* emblem = nullptr;
    AssetCatalogItem* rings = nullptr;
    IconLayer layers[6];
};
IconState gIcon;

constexpr IconLayer kIconLayers[6] = {
    {0.0f, -0.01f, 0.0f, 1.11f, 0.21f, 0.03f}, {1.0f, 0.31f, 0.1f, 1.33f, 0.11f, 0.2f},
    {2.0f, 0.371f, 0.2f, 1.37f, 0.13f, 0.4f},  {3.0f, -0.311f, 0.3f, 1.73f, 0.17f, 0.5f},
    {2.0f, 0.371f, 0.4f, 0.7f, 0.22f, 0.4f},   {3.0f, -0.111f, 0.5f, 2.31f, 0.09f, 0.5f},
};

const D3DXVECTOR2 kIconTexCoords[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

// One screen-space textured quad whose corners are fractions of the screen.
void DrawIconQuad(const char* name, AssetCatalogItem* material, const float (&corners)[4][2],
                  const D3DXVECTOR2 (&texCoords)[4], int alpha, float bias)
{
    const Morvek::Device* device = Morvek::Device::Instance();
    const float width = float(device->GetRequestedWidth()), height = float(device->GetRequestedHeight());
    const uint32_t batch = Morvek::DrawBegin(name, Morvek::kPrimitiveQuadList, Morvek::kDrawFormatTextured, 4, 1, material,
                                             true, nullptr, kLoadingLayeredItems, nullptr, bias, false, ~0u, 0);
    if (batch == 0)
        return;
    VintraMath::Vec4 p[4];
    for (int k = 0; k < 4; ++k)
        p[k] = VintraMath::Vec4(corners[k][0] * width, corners[k][1] * height, 0.0f);
    const uint32_t colour = Morvek::PackColour(VintraMath::Vec4(1, 1, 1, float(std::clamp(alpha, 0, 255)) / 255.0f));
    const uint32_t colours[4] = {colour, colour, colour, colour};
    Morvek::DrawQuad(p, texCoords, colours);
    Morvek::DrawEnd(false, batch);
}

} // namespace

void MorvekDrawLoadingIcon()
{
    const int alpha = MorvekLoadingIconAlpha(gText.fade);
    if (!gIcon.emblem) {
        gIcon.emblem = Morvek::LoadMaterial("Shared\\ShaderCoded\\LoadingIcon.material");
        gIcon.rings = Morvek::LoadMaterial("Shared\\ShaderCoded\\LoadingIconBG.material");
    }
    // The icon needs its emblem's material; the rings are drawn when theirs is there too.
    if (gIcon.emblem) {
        const Clock::time_point now = Clock::now();
        float dt = 0.0f;
        if (!gIcon.started) {
            std::copy(std::begin(kIconLayers), std::end(kIconLayers), gIcon.layers);
            gIcon.started = true;
        } else {
            dt = std::max(0.0f, std::chrono::duration<float>(now - gIcon.last).count());
        }
        gIcon.last = now;
        for (int i = 0; i < 6; ++i) {
            IconLayer& layer = gIcon.layers[i];
            layer.angle = std::fmod(layer.angle + dt * layer.speed, kTwoPi);
            if (layer.angle < 0.0f)
                layer.angle += kTwoPi;
            layer.phase += dt * layer.phaseSpeed;
            const float j = float(i), phase = layer.phase;
            const float n = 1.0f - layer.amplitude * std::cos(-0.77f * phase * j + 1.11f * j) *
                                       std::sin(1.11f * j - 0.177f * phase * j);
            // Corner k lies at angle + k quarter turns; with y down the screen
            // they run clockwise, so they are written from the last back to
            // the first to face the viewer as the emblem does.
            float corners[4][2];
            D3DXVECTOR2 texCoords[4];
            for (int k = 0; k < 4; ++k) {
                const float theta = layer.angle + float(k) * kHalfPi;
                const int at = (4 - k) % 4;
                corners[at][0] = 0.9f + 0.1f * n * std::cos(theta);
                corners[at][1] = 0.84f + 0.17777778f * n * std::sin(theta);
                texCoords[at] = kIconTexCoords[k];
            }
            if (gIcon.rings)
                DrawIconQuad("loadiconBG", gIcon.rings, corners, texCoords, int(float(alpha) * layer.alphaScale), 0.0f);
        }
        const float halfWidth = 0.11f * 0.5f, halfHeight = 0.19555557f * 0.5f;
        const float emblem[4][2] = {{0.844f - halfWidth, 0.78f - halfHeight},
                                    {0.844f - halfWidth, 0.78f + halfHeight},
                                    {0.844f + halfWidth, 0.78f + halfHeight},
                                    {0.844f + halfWidth, 0.78f - halfHeight}};
        DrawIconQuad("loadiconOrsek", gIcon.emblem, emblem, kIconTexCoords, alpha, kEmblemDrawOrder);
    }
}

namespace {

std::atomic<uint32_t> gLoadingJob{0};
std::atomic<bool> gLoadingJobRunning{false};
std::atomic<bool> gLoadingDrawing{false};

} // namespace

void MorvekSetLoadingScreenJob(uint32_t jobHandle) { gLoadingJob = jobHandle; }

bool MorvekLoadingScreenJobFinished()
{
    const uint32_t job = gLoadingJob;
    return job == 0 || JOVMultiprocFinished(job);
}

void MorvekWaitForLoadingScreenJob()
{
    if (const uint32_t job = gLoadingJob.exchange(0))
        JOVMultiprocWaitUntilFinished(job);
}

void MorvekSetLoadingScreenJobRunning(bool running) { gLoadingJobRunning = running; }
bool MorvekLoadingScreenJobRunning() { return gLoadingJobRunning; }
void MorvekSetLoadingScreenDrawing(bool drawing) { gLoadingDrawing = drawing; }
bool MorvekLoadingScreenDrawing() { return gLoadingDrawing; }

std::recursive_mutex& MorvekRenderLock()
{
    return Morvek::RenderLock();
}

void MorvekRunSystemEventsOnce()
{
    QEL::PlatformMutexLock events;
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true);
}

namespace {

bool gContextHandedOver = false;   // the main thread gave the device's context up for a presentation job

} // namespace

void MorvekHandContextToWorker()
{
    Morvek::SetWorkerMayDraw(true);
    Morvek::Device* device = Morvek::Device::Instance();
    if (gContextHandedOver || !device->GetDeviceInterface())
        return;
    device->ReleaseContext();
    gContextHandedOver = true;
}

void MorvekTakeContextBack()
{
    Morvek::SetWorkerMayDraw(false);
    if (!gContextHandedOver)
        return;
    gContextHandedOver = false;
    Morvek::Device* device = Morvek::Device::Instance();
    if (device->GetDeviceInterface())
        device->AcquireContext();
}

void MorvekHandInputToWorker(MorvekEngine* engine)
{
    PlatformWrapperDX::Instance().SetMovieInput(engine ? engine->input : nullptr);
}

void MorvekTakeInputBack()
{
    PlatformWrapperDX::Instance().SetMovieInput(nullptr);
}

namespace {

// Developer option: with QO_LOADING_SNAPSHOT naming a file, the composed
// picture of the QO_LOADING_SNAPSHOT_FRAME-th loading frame that shows the
// movie or a start screen's own loading picture (5 when not given) is saved
// there as a BMP file, once per run.
void SaveLoadingSnapshot(bool shown)
{
    static int movieFrames = 0;
    static bool done = false;
    if (done || !shown)
        return;
    const char* path = std::getenv("QO_LOADING_SNAPSHOT");
    if (!path || !*path) {
        done = true;
        return;
    }
    const char* frameText = std::getenv("QO_LOADING_SNAPSHOT_FRAME");
    const long wanted = frameText && *frameText ? std::strtol(frameText, nullptr, 10) : 5;
    if (++movieFrames < (wanted > 0 ? wanted : 1))
        return;
    done = true;
    Morvek::SaveBackBufferSnapshot(path, "loading frame " + std::to_string(movieFrames));
}

} // namespace

namespace {

// Set by the main thread before a load starts the loading-screen job and
// cleared after the load has waited for the job's end.
struct LoadingFramePainter {
    void (*paint)(void*) = nullptr;
    void* user = nullptr;
};
LoadingFramePainter gPainter;

} // namespace

void MorvekSetLoadingFramePainter(void (*paint)(void*), void* user)
{
    gPainter.paint = paint;
    gPainter.user = paint ? user : nullptr;
}

// Every GL use of a loading frame sits between the context's acquire and
// release, so a worker never draws while the main thread uses the context.
void MorvekDrawLoadingFrame(MorvekEngine*)
{
    std::lock_guard<std::recursive_mutex> render(MorvekRenderLock());
    AssetCatalog::LockCatalog(true);
    Morvek::Device* device = Morvek::Device::Instance();
    device->AcquireContext();
    // Under QO_NO_DRAW the loading frames run as ever but draw nothing,
    // unless one of them is to be saved.
    if (Morvek::NoDrawOption())
        device->HoldDrawing(Morvek::LoadingScreenDrawingHeld());
    Morvek::MorvekGfx* gfx = Morvek::gpMorvekGfx;
    if (gfx) {
        gfx->loadCounter = 10;
        gfx->BeginFrame();
        gfx->NextFrameId();
    }
    const bool inScene = device->BeginScene();
    Morvek::ClearTargets(Morvek::kClearTarget, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    PlatformWrapperDX& platform = PlatformWrapperDX::Instance();
    if (gPainter.paint)
        gPainter.paint(gPainter.user);   // a start screen's own loading picture instead of the movie
    else
        platform.RenderMovieFrame(nullptr);
    // What the movie's drawn callback submitted (the loading icon) goes over the movie.
    Morvek::DrawFlush();
    if (Morvek::gpMorvekRenderer)
        Morvek::gpMorvekRenderer->GetFrameContext().DrawLoadingScreenItems();
    Morvek::DrawReset();
    SaveLoadingSnapshot(gPainter.paint != nullptr || platform.IsMoviePlaying());
    if (gfx)
        gfx->EndFrame();
    if (inScene) {
        device->EndScene();
        device->Present();
    }
    device->ReleaseContext();
    AssetCatalog::LockCatalog(false);
}

namespace {

constexpr int kFramesAfterLoad = 60;     // frames of the last movie shown after the load is done, then the skip countdown
constexpr auto kLoadingMovieSleep = std::chrono::milliseconds(8);

// The pause between two frames of the looping movie. While the frames are
// held (QO_NO_DRAW) nothing is shown, and the passes after the load run
// without it: the screen stays up as many frames, only sooner over. The
// passes during the load keep it: unpaused, the job's loop took a whole
// processor from the load it waits for (two thirds of a run's processor time
// on a two-core machine, the load twice as long).
void PauseBetweenLoadingFrames(const MorvekEngine* engine)
{
    if (!Morvek::LoadingScreenDrawingHeld() || !engine->loadDone)
        std::this_thread::sleep_for(kLoadingMovieSleep);
}

std::atomic<bool> gWantsTime{false};

// The worker's loop: story movies queued before the load play first, then
// the loading movie loops until the load is done and the last movie has been
// up long enough.
// A painted loading screen: its frames until the load is done, no movies.
void PaintedLoadingScreen(MorvekEngine* engine)
{
    PlatformWrapperDX& platform = PlatformWrapperDX::Instance();
    while (!engine->loadDone) {
        platform.MovieInputStep(gEngineFrameTime);
        MorvekDrawLoadingFrame(engine);
        PauseBetweenLoadingFrames(engine);
    }
    for (int i = 0; i < kPresentationClosingFrames; ++i)
        MorvekDrawLoadingFrame(engine);
    MorvekSetLoadingScreenDrawing(false);
    MorvekSetLoadingScreenJobRunning(false);
}

void MorvekLoadingScreenJob(void* user, uintptr_t)
{
    auto* engine = static_cast<MorvekEngine*>(user);
    if (gPainter.paint) {
        PaintedLoadingScreen(engine);
        return;
    }
    PlatformWrapperDX& platform = PlatformWrapperDX::Instance();
    bool skipAllowed = false;
    bool loadingMovieStarted = false;
    bool looping = false;
    bool done = false;
    bool finishing = false;
    int frame = 0;
    int countdown = kMovieSkipCountdown;
    while (!finishing) {
        platform.AllowMovieSkip(skipAllowed);
        if (!platform.IsMoviePlaying() && (!loadingMovieStarted || done)) {
            if (done) {
                finishing = true;
            } else {
                const std::string story = engine->TakeQueuedMovie();
                const char* name = kLoadingScreenMovie;
                looping = story.empty();
                if (looping) {
                    MorvekPrepareMovie(nullptr);
                    loadingMovieStarted = true;
                } else {
                    MorvekPrepareMovie(story.c_str());
                    name = story.c_str();
                }
                gWantsTime = !looping;
                platform.OpenMovie(name, 0, looping);
                frame = 0;
            }
        }
        if (!platform.IsMoviePlaying() && loadingMovieStarted && frame != 0)
            MorvekLoadingScreenText(1.0f, true);
        platform.MovieInputStep(gEngineFrameTime);
        MorvekDrawLoadingFrame(engine);
        if (looping)
            PauseBetweenLoadingFrames(engine);
        ++frame;
        done = engine->loadDone;
        if (!done) {
            skipAllowed = false;
            continue;
        }
        gWantsTime = false;
        if (frame > kFramesAfterLoad) {
            if (countdown > 0)
                --countdown;
            if (countdown == 0) {
                if (looping)
                    platform.StopMovie();
                else
                    skipAllowed = true;
            }
        }
    }
    for (int i = 0; i < kPresentationClosingFrames; ++i) {
        platform.MovieInputStep(gEngineFrameTime);
        MorvekDrawLoadingFrame(engine);
    }
    MorvekSetLoadingScreenDrawing(false);
    MorvekSetLoadingScreenJobRunning(false);
}

} // namespace

bool MorvekLoadingScreenWantsTime() { return gWantsTime; }

void MorvekBeginLoadingScreen(MorvekEngine* engine)
{
    // Without an idle worker the job would run here and never return.
    if (!engine || engine->loadingScreenUp || !JOVMultiprocIsEnabled() || !JOVMultiprocHasIdleWorker())
        return;
    MorvekHandContextToWorker();
    MorvekPrepareMovie(nullptr);
    MorvekWaitForLoadingScreenJob();
    MorvekTakeInputBack();   // the load keeps the input until it is done
    MorvekSetLoadingScreenDrawing(true);
    MorvekDrawLoadingFrame(engine);
    MorvekDrawLoadingFrame(engine);
    engine->loadingScreenUp = true;
    engine->loadDone = false;
    MorvekSetLoadingScreenJobRunning(true);
    MorvekSetLoadingScreenDrawing(true);
    MorvekSetLoadingScreenJob(JOVMultiprocCall(MorvekLoadingScreenJob, engine, 0, kPresentationJobName));
}
