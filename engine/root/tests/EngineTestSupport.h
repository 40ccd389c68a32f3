// Test support for the engine: a scripted clock, a game plug-in object that
// records its calls, and a bare engine object without managers.
#pragma once

#include "engine/base/EngineTime.h"
#include "engine/root/GameSpecificHooks.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class MorvekEngine;

namespace EngineTest {

// Time in microseconds that the test moves by hand; sleeping moves it too.
struct ScriptedClock {
    static int64_t now;
    static std::vector<uint32_t> sleeps;
    static void Install();     // starts at 1 s
    static void Uninstall();   // back to the real clock
    static void Advance(double seconds);
    static void Set(double seconds);
};

// Records the calls the engine makes of the game's object.
class RecordingHooks : public Morvek::GameSpecificHooks {
public:
    std::vector<std::string> calls;
    std::vector<float> frameSteps;           // gEngineFrameTime at every PreFrame
    std::function<void()> onPostFrame;

    int CreateGameSystems() override { return Record("CreateGameSystems"), 7; }
    void OnPlatformReady() override { Record("OnPlatformReady"); }
    void PreLoadDefinitions() override { Record("PreLoadDefinitions"); }
    void RegisterGameDefTypes() override { Record("RegisterGameDefTypes"); }
    void LoadGameSchemas() override { Record("LoadGameSchemas"); }
    void RegisterGameStrings() override { Record("RegisterGameStrings"); }
    void PreCreateEngine() override { Record("PreCreateEngine"); }
    void PostCreateEngine() override { Record("PostCreateEngine"); }
    void RegisterScriptModules() override { Record("RegisterScriptModules"); }
    void LoadAnimSystemOptions() override { Record("LoadAnimSystemOptions"); }
    void PreLoadWorld() override { Record("PreLoadWorld"); }
    void PostLoadWorld() override { Record("PostLoadWorld"); }
    void PreUnloadWorld() override { Record("PreUnloadWorld"); }
    void PostUnloadWorld() override { Record("PostUnloadWorld"); }
    void OnAssetLoaded(AssetCatalogItem*, unsigned) override { Record("OnAssetLoaded"); }
    void PreFrame() override;
    void PostFrame() override;
    void ReservedHook19() override {}
    void DestroyGameSystems() override {}
    void PreLevelTransition() override {}
    void PostLevelTransition() override { Record("PostLevelTransition"); }
    void ParseStartupOptions(const Morvek::EngineStartupOptions*) override { Record("ParseStartupOptions"); }
    void LoadGamePrefs() override { Record("LoadGamePrefs"); }
    int CountActiveAIComps() override { return 0; }

    void Record(const char* call) { calls.emplace_back(call); }
    size_t Count(const std::string& call) const;
};

// The engine's asset types again after a test emptied the asset-type
// registry (definition types stay registered for the process).
void RegisterEngineAssetTypes();

} // namespace EngineTest
