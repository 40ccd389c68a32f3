#pragma once
// What the script module "morvek" asks of the engine object, its input and
// the game's campaign, which the script engine does not link: the engine
// installs the source before the modules are registered (MorvekLua::Init).
// Without a source the functions do nothing and read false, 0 or "".

#include <cstdint>

namespace MorvekLua {

// The engine's capture settings, which scripts read and write in place.
struct MorvekCaptureSettings {
    static constexpr int kFileNameSize = 32;   // 31 characters and the end
    bool movieCapture = false;
    char fileName[kFileNameSize] = {};
    int32_t frameNumber = 0;
    bool appendFrameNumber = false;
};

struct MorvekScriptSource {
    // Level flow: by the campaign, at the end of the frame.
    enum LevelFlow : int { kLoadWorld = 0, kReloadWorld, kSetCustomOutro, kFinishLevel, kFailLevel, kAbortLevel };
    void (*levelFlow)(LevelFlow step, const char* name) = nullptr;   // name: the world or outro movie, or null
    const char* (*loadedWorld)() = nullptr;
    float (*totalGameTime)() = nullptr;
    void (*setTimeScale)(float target) = nullptr;
    void (*quit)() = nullptr;

    // Input-map stacks of the engine's input object; each gives the input
    // object's answer (0 for an unknown map or a controller outside 0 to 3).
    enum InputMapStep : int { kPushMap = 0, kPopMap, kRemoveMap, kIsMapOnStack, kAddMapFolder, kStopAllRumble };
    uint32_t (*inputMap)(InputMapStep step, const char* name, int controller, bool flag) = nullptr;
    // Mapped actions by name CRC: a state or value into the outputs; false on the input object's error.
    enum ActionQuery : int { kSatisfied = 0, kDown, kAxis, kValue };
    bool (*inputAction)(ActionQuery query, uint32_t action, int controller, float* value) = nullptr;
    void (*rumble)(float intensity, float duration, int controller) = nullptr;   // only while in game

    // Engine switches scripts read.
    enum EngineFlag : int { kDynamicLoading = 0, kConsoleActive, kMakingLevelPack };
    bool (*engineFlag)(EngineFlag flag) = nullptr;
    // Engine switches scripts set: the debug drawing, and the frames the
    // screen stays black while loading (BlackWhileLoading).
    enum EngineSwitch : int { kDebugDraw = 0, kDebugDrawGravity, kBlackWhileLoading };
    void (*setEngineSwitch)(EngineSwitch which, bool on) = nullptr;
    // Pause: true pauses the frame once (the audio hears of it, the
    // controllers are reset); false asks for the frame to run again at the
    // start of the next in-game frame.
    void (*pauseGame)(bool paused) = nullptr;
    MorvekCaptureSettings* (*captureSettings)() = nullptr;   // the engine's; null without an engine

    // The asset catalog.
    enum CatalogStep : int { kWriteAccesses = 0, kPurgeAllDynamic, kEnableDynamicLoad, kDisableDynamicLoad, kCacheAsset };
    void (*catalog)(CatalogStep step, const char* name) = nullptr;   // name: the file or asset, or null

    // Development entry points of the platform services: a test save of
    // "FOO.BIN", a load of it into a buffer that outlives the read, its
    // deletion, an achievement, and a movie queued with the HUD hidden.
    enum TestStep : int { kSaveTest = 0, kLoadTest, kDeleteTest };
    void (*platformTest)(TestStep step) = nullptr;
    void (*triggerAchievement)(int achievement) = nullptr;
    void (*movieTest)(const char* file) = nullptr;   // the file copied by the module: it outlives the call
};

// Takes effect at once; the functions read it on every call.
void SetMorvekScriptSource(const MorvekScriptSource& source);

} // namespace MorvekLua
