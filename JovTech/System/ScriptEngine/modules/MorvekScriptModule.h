#pragma once
// What the script module "morvek" asks of the engine object, its input and
// the game's campaign, which the script engine does not link: the engine
// installs the source before the modules are registered (MorvekLua::Init).
// Without a source the functions do nothing and read false, 0 or "".

#include <cstdint>

namespace MorvekLua {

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
};

// Takes effect at once; the functions read it on every call.
void SetMorvekScriptSource(const MorvekScriptSource& source);

} // namespace MorvekLua
