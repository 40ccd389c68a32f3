#pragma once
// What the script module "animation" asks of the animation system, which the
// script engine does not link: the engine installs the source before the
// modules are registered (MorvekLua::Init). Every operation is read at each
// call; an empty slot answers as an entity without an animation component.

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "engine/entity/Ren.h"

#include <cstdint>
#include <string>
#include <vector>

struct lua_State;

namespace MorvekLua {

// A script's playback-parameter table: which kind of parameter block its
// metatable names and the values of its fields, in the block's value order.
struct ScriptBlockParams {
    enum Kind : int32_t { kNone = 0, kAngle, kSpeed, kSpeedTurnAngle, kSmoothLocomote, kLunge, kStrafe };
    Kind kind = kNone;
    int32_t count = 0;
    float values[4] = {};
};

// A script's parameter-override table for a physical behaviour, slot by
// slot (24 of each kind). Entities are live handles, vectors and numbers
// copies of the script's values: nothing a script gives is passed on as a
// pointer.
struct ScriptBehaviorOverrides {
    static constexpr int kSlots = 24;
    enum Field : uint16_t {
        kFloat = 1, kInt = 2, kPart = 4, kBool = 8, kName = 16, kEntity = 32, kVector = 64, kDynamicVector = 128,
        kDynamicFloat = 256,
    };
    uint16_t present[kSlots] = {};   // the fields each slot carries
    float floats[kSlots] = {};
    int32_t ints[kSlots] = {};
    uint32_t parts[kSlots] = {};     // name CRCs
    bool bools[kSlots] = {};
    std::string names[kSlots];
    Morvek::RenID entities[kSlots] = {};
    float vectors[kSlots][3] = {};
    float dynamicVectors[kSlots][3] = {};
    float dynamicFloats[kSlots] = {};
    bool hasScale = false;
    float scale = 1.0f;
};

// One bone of a skeleton: its name CRC and its parent's index (−1 for the root).
struct ScriptBone {
    uint32_t nameCrc = 0;
    int32_t parent = -1;
};

// A chore of the current chore set: its name and name CRC.
struct ScriptChore {
    std::string name;
    uint32_t crc = 0;
};

// The switches of the animation system's debugging aids.
enum class AnimDebugSwitch : int32_t { kDisplay = 0, kTreeLog, kConstraintDebug, kConstraintEnforcement };

struct AnimationScriptSource {
    // Plays the chore (its block when one is given, with the parameters when
    // the script gave a table) on the entity. −1: the entity, its component
    // or the chore is missing; 0: nothing started; 1: started, with the
    // handle's first word.
    int (*startBlock)(Morvek::RenID ren, uint32_t chore, const uint32_t* block, const ScriptBlockParams* params,
                      bool flag, int32_t* handleWord) = nullptr;
    // The same, then the block starts at `offset` seconds of its own time.
    int (*startBlockSingleAnim)(Morvek::RenID ren, uint32_t chore, const uint32_t* block,
                                const ScriptBlockParams* params, bool flag, float offset, int32_t* handleWord) = nullptr;
    // Foot-plant detection with the entity's skeleton, on a block of its chore
    // set or on a block of one animation, with the height, speed and distance
    // thresholds; the proposed constraints go to the trace output. Nothing
    // happens without the entity, its skeleton, the block or the animation.
    void (*detectBlockFootplants)(Morvek::RenID ren, uint32_t chore, uint32_t block, float height, float speed,
                                  float distance) = nullptr;
    void (*detectAnimFootplants)(Morvek::RenID ren, uint32_t animation, float height, float speed,
                                 float distance) = nullptr;

    // Whether the entity has an animation component (live: it also passes
    // the entity test).
    bool (*hasComponent)(Morvek::RenID ren) = nullptr;

    // Physical behaviours. Each acts on the entity's component; the module
    // asks hasComponent first where a result depends on it.
    bool (*startBehavior)(Morvek::RenID ren, uint32_t nameCrc, const ScriptBehaviorOverrides* overrides, bool driving,
                          bool handOver) = nullptr;
    bool (*addBehaviorListener)(Morvek::RenID ren, float threshold) = nullptr;   // false without a physical body
    bool (*removeBehaviorListener)(Morvek::RenID ren) = nullptr;                // false without one attached
    void (*stopBehavior)(Morvek::RenID ren, uint32_t nameCrc) = nullptr;
    void (*endBehaviors)(Morvek::RenID ren) = nullptr;
    void (*returnFromBehaviorControl)(Morvek::RenID ren, float seconds) = nullptr;
    void (*stopAllBehaviors)(Morvek::RenID ren) = nullptr;
    void (*reloadBehaviors)(Morvek::RenID ren, const char* file) = nullptr;
    void (*startTestBehavior)(Morvek::RenID ren, int32_t index) = nullptr;
    void (*stopTestBehavior)(Morvek::RenID ren, int32_t index) = nullptr;
    void (*reloadTestBehaviors)(const char* file) = nullptr;
    void (*setBehaviorDebug)(bool enabled, int32_t level) = nullptr;
    // Behaviours drive the body (and, with `started`, one started by StartBehavior does).
    bool (*isBehaviorDriving)(Morvek::RenID ren, bool started) = nullptr;
    void* (*bodyPartForBone)(Morvek::RenID ren, uint32_t boneCrc) = nullptr;  // null for none
    void (*setBehaviorPoolSizes)(const int32_t sizes[8]) = nullptr;

    // Getting up and the stationary test.
    int32_t (*getupPosition)(Morvek::RenID ren) = nullptr;
    // −2: no chore of that CRC; 0: no get-up started; 1: started.
    int (*beginGetup)(Morvek::RenID ren, int32_t position, uint32_t chore, bool chooseRandom, uint32_t block,
                      float blendPercent) = nullptr;
    bool (*isBodyStationary)(Morvek::RenID ren) = nullptr;
    void (*setStationaryTimers)(Morvek::RenID ren, float time, float minSpeed, float delay, bool onlyIfDisabled) = nullptr;
    bool (*stationaryTimersExpired)(Morvek::RenID ren, float elapsed) = nullptr;
    void (*resetStationaryTimers)(Morvek::RenID ren) = nullptr;

    // Chores and blocks.
    int32_t (*choreBlockCount)(Morvek::RenID ren, uint32_t chore) = nullptr;
    uint32_t (*choreBlockName)(Morvek::RenID ren, uint32_t chore, int32_t index) = nullptr;   // 0 for none
    bool (*isWaitingForChore)(Morvek::RenID ren) = nullptr;
    bool (*isBlockPlaying)(Morvek::RenID ren, uint32_t chore, const uint32_t* block) = nullptr;
    bool (*isBlockPrimary)(Morvek::RenID ren, uint32_t chore, uint32_t block) = nullptr;
    void (*playSlotChore)(Morvek::RenID ren, int slot, uint32_t chore, uint32_t block) = nullptr;
    void (*stopSlotChore)(Morvek::RenID ren, int slot) = nullptr;
    bool (*setBlockParams)(Morvek::RenID ren, uint32_t chore, uint32_t block, const ScriptBlockParams& params) = nullptr;
    bool (*chores)(Morvek::RenID ren, std::vector<ScriptChore>* out) = nullptr;   // false without a chore set
    bool (*parseChoreSets)(const char* file) = nullptr;
    bool (*setChoreSet)(Morvek::RenID ren, const char* name) = nullptr;
    const char* (*choreSetName)(Morvek::RenID ren) = nullptr;                      // null without one
    void (*unloadChoreSet)(uint32_t nameCrc) = nullptr;
    float (*currentAnimDuration)(Morvek::RenID ren) = nullptr;                     // −1 without one
    void (*freezeAnimation)(Morvek::RenID ren, bool frozen) = nullptr;
    bool (*isAnimationFrozen)(Morvek::RenID ren) = nullptr;
    void (*setGrabStrength)(Morvek::RenID ren, float strength) = nullptr;
    void (*setDropFromHanging)(Morvek::RenID ren, bool enable) = nullptr;
    void (*setDrawSkeleton)(Morvek::RenID ren, bool enable) = nullptr;

    // Bones and clips.
    bool (*boneModelMatrix)(Morvek::RenID ren, const char* name, uint32_t crc, float out[16]) = nullptr;  // by name, else CRC
    bool (*worldMatrix)(Morvek::RenID ren, float out[16]) = nullptr;
    // The root's travel over the clip; 0: no clip, −1: no root track, 1: done.
    int (*animTranslation)(uint32_t animation, float out[3]) = nullptr;
    const char* (*actorName)(Morvek::RenID ren) = nullptr;
    bool (*skeleton)(Morvek::RenID ren, std::vector<ScriptBone>* out) = nullptr;
    bool (*sampleBoneAtTime)(Morvek::RenID ren, uint32_t bone, uint32_t chore, uint32_t block, int32_t animation,
                             float time, bool moveRoot) = nullptr;

    // Debugging aids: the switch's current mode (−1 without a component) and a new one.
    int32_t (*debugSwitch)(Morvek::RenID ren, AnimDebugSwitch which, int32_t slot) = nullptr;
    void (*setDebugSwitch)(Morvek::RenID ren, AnimDebugSwitch which, int32_t slot, int32_t mode) = nullptr;

    static std::span<const jov::ServiceSlot> Slots();
};

// The parameters a table describes (a table whose metatable is one of the
// globals "_AngleParams", "_SpeedParams", "_SpeedTurnAngleParams",
// "_SmoothLocomoteParams", "_LungeParams" or "_StrafeParams", the first of
// them that matches); false for any other value.
bool ToBlockParams(lua_State* L, int index, ScriptBlockParams* out);

// Takes effect at the next call.
void SetAnimationScriptSource(const AnimationScriptSource& source);
const AnimationScriptSource& GetAnimationScriptSource();

} // namespace MorvekLua
