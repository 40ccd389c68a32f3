#include "engine/root/TitleScreenStart.h"

#include "engine/root/EngineDevOptions.h"
#include "engine/root/EngineMain.h"
#include "engine/root/LevelLoad.h"
#include "engine/root/LoadingScreen.h"
#include "engine/root/MorvekEngine.h"
#include "input/MorvekInput.h"

#include "JovTech/Core/LibJOV/JovTimer.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Device/FrameSnapshot.h"
#include "JovTech/System/Tonvel/MusicManager.h"
#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/UI/TitleScreenLevelSelector.h"
#include "JovTech/System/UI/UIServices.h"
#include "game/components/AudioManager.h"
#include "platform/win32/CRuntimeFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using TitleClock = std::chrono::steady_clock;
constexpr auto kTitleFrameTime = std::chrono::milliseconds(16);
constexpr int kTitleMusicSlot = 1;

class EngineTitleHost final : public Morvek::TitleScreenHost {
public:
    explicit EngineTitleHost(MorvekEngine* engine) : mEngine(engine) {}

    uint32_t FindCue(const char* name) override
    {
        return Morvek::gpAudioManager ? Morvek::gpAudioManager->GetAudioCueCrc(name) : 0;
    }
    void PlayCue(uint32_t cue) override
    {
        if (cue && Morvek::gpAudioManager)
            Morvek::gpAudioManager->PlayCueAtListener(cue, 1.0f);
    }
    void StartMusic(uint32_t cue, float fadeIn) override
    {
        if (cue && Morvek::gpMusicManager)
            Morvek::gpMusicManager->PlayMusic(kTitleMusicSlot, cue, 1, 3, 0.0f, fadeIn);
    }
    void StopMusic(float fadeOut) override
    {
        if (Morvek::gpMusicManager)
            Morvek::gpMusicManager->StopMusic(kTitleMusicSlot, 1, 3, fadeOut);
    }
    AssetCatalogItem* FindTexture(const char* name) override
    {
        const uint32_t crc = AssetCatalog::AssetNameCrc(name, false);
        return crc ? AssetCatalog::GetAsset(crc, ASSET_TYPE_TEXTURE, true) : nullptr;
    }
    void UnloadTexture(AssetCatalogItem* texture) override { AssetCatalog::UnloadAsset(texture, false); }
    uint64_t Ticks() override { return uint64_t(JovGetTimerTicks()); }
    uint64_t TicksPerSecond() override { return uint64_t(JovTimerFrequency()); }
    float Axis(uint32_t action) override
    {
        const Morvek::UIServices& s = Morvek::GetUIServices();
        return s.actionAxis ? s.actionAxis(action, 0) : 0.0f;
    }
    bool ButtonPressed(int button) override
    {
        const Morvek::UIServices& s = Morvek::GetUIServices();
        return s.isButtonPressed && s.isButtonPressed(button, 0);
    }
    // The title's start action (Return on a keyboard), or a click: the
    // press of the left mouse button, which the input maps do not name.
    bool StartPressed() override
    {
        static const uint32_t kTitleStart = NameCrc("TITLE_START");
        const Morvek::UIServices& s = Morvek::GetUIServices();
        const bool started = s.isActionPressed && s.isActionPressed(kTitleStart, 0);
        bool down = false;
        if (MorvekInput* input = mEngine->input)
            input->IsMouseButtonDown(&down, 0, 0);
        const bool clicked = down && !mMouseDown;
        mMouseDown = down;
        return started || clicked;
    }
    void UpdateInputAndAudio(float dt) override
    {
        const Morvek::UIServices& s = Morvek::GetUIServices();
        if (s.updateInput)
            s.updateInput(dt);
        if (!mEngine->noAudio) {
            if (Morvek::gpAudioManager)
                Morvek::gpAudioManager->FlushListenerQueue();
            Morvek::TonvelUpdate(dt);
        }
    }
    void ResetControllers() override
    {
        const Morvek::UIServices& s = Morvek::GetUIServices();
        if (s.resetAllControllers)
            s.resetAllControllers();
    }
    bool ReadListFile(const char* name, std::string& text) override
    {
        char path[260] = {};
        if (!AssetCatalog::ResolveAssetPath(name, path, sizeof path, true) || !path[0])
            return false;
        std::FILE* file = QEL::fopen(path, "rb");
        if (!file)
            return false;
        text.clear();
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, n);
        std::fclose(file);
        return true;
    }
    // The load runs here on the main thread; the engine's loading-screen
    // worker draws the title's loading frames meanwhile, with the context
    // handed to it, and the load returns once that worker has ended.
    void LoadWorld(Morvek::TitleScreenLevelSelector& selector, const Morvek::LevelListEntry& entry,
                   std::atomic<bool>& done) override
    {
        MorvekSetLoadingFramePainter(
            [](void* user) { static_cast<Morvek::TitleScreenLevelSelector*>(user)->RenderLoadingFrame(); }, &selector);
        loaded = MorvekLoadWorld(entry.name.c_str(), false);
        MorvekSetLoadingFramePainter(nullptr, nullptr);
        done = true;
    }
    bool loaded = false;

private:
    MorvekEngine* mEngine;
    bool mMouseDown = false;   // the left mouse button at the last look
};

// The renderer's drawing, with the developer's picture of one title frame.
class SnapshotTitleDraw final : public Morvek::TitleScreenDraw {
public:
    SnapshotTitleDraw()
    {
        if (const char* path = std::getenv("QO_TITLE_SCREEN_SNAPSHOT"); path && *path) {
            mPath = path;
            const char* frame = std::getenv("QO_TITLE_SCREEN_SNAPSHOT_FRAME");
            mWanted = frame && *frame ? std::max(1L, std::strtol(frame, nullptr, 10)) : 5;
        }
    }
    void EndFrame(bool present) override
    {
        if (present && !mPath.empty() && frame == mWanted) {
            TitleScreenDraw::EndFrame(false);
            Morvek::SaveBackBufferSnapshot(mPath, "title screen frame " + std::to_string(frame));
            PresentOnly();
            return;
        }
        TitleScreenDraw::EndFrame(present);
    }
    int frame = 0;

private:
    static void PresentOnly();
    std::string mPath;
    long mWanted = 0;
};

} // namespace

#include "JovTech/System/MorvekRenderer/Device/Device.h"

void SnapshotTitleDraw::PresentOnly()
{
    Morvek::Device* device = Morvek::Device::Instance();
    if (device->GetDeviceInterface())
        device->Present();
}

bool MorvekRunTitleScreen(MorvekEngine* engine, std::string* level)
{
    EngineTitleHost host(engine);
    Morvek::TitleScreenLevelSelector title(true, 1, host);
    SnapshotTitleDraw draw;
    title.SetTitleDraw(&draw);
    const int count = title.LoadTitleList();
    std::fprintf(stderr, "title screen: %d entries\n", count);
    TitleClock::time_point last = TitleClock::now();
    Morvek::PostInputScriptEvents(0);   // what the first frame reads
    while (engine->running) {
        MorvekDispatchMessages(engine);   // the quit of the window, Ctrl-C or SIGTERM ends the process here
        if (!engine->running)
            break;
        const TitleClock::time_point now = TitleClock::now();
        const float dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.0f, 0.1f);
        last = now;
        ++draw.frame;
        if (title.UpdateTitle(dt)) {
            Morvek::SetInputScriptFrameOffset(draw.frame);
            *level = title.Chosen().name;
            std::fprintf(stderr, "title screen: loaded %s\n", level->c_str());
            return host.loaded;
        }
        title.Render();
        Morvek::PostInputScriptEvents(draw.frame);   // the next frame's events
        std::this_thread::sleep_until(now + kTitleFrameTime);
    }
    return false;
}
