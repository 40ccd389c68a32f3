#pragma once
// What the script module "animation" asks of the animation system, which the
// script engine does not link: the engine installs the source before the
// modules are registered (MorvekLua::Init).

#include "engine/entity/Ren.h"

#include <cstdint>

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

struct AnimationScriptSource {
    // Plays the chore (its block when one is given, with the parameters when
    // the script gave a table) on the entity. −1: the entity, its component
    // or the chore is missing; 0: nothing started; 1: started, with the
    // handle's first word.
    int (*startBlock)(Morvek::RenID ren, uint32_t chore, const uint32_t* block, const ScriptBlockParams* params,
                      bool flag, int32_t* handleWord) = nullptr;
    // Foot-plant detection with the entity's skeleton, on a block of its chore
    // set or on a block of one animation, with the height, speed and distance
    // thresholds; the proposed constraints go to the trace output. Nothing
    // happens without the entity, its skeleton, the block or the animation.
    void (*detectBlockFootplants)(Morvek::RenID ren, uint32_t chore, uint32_t block, float height, float speed,
                                  float distance) = nullptr;
    void (*detectAnimFootplants)(Morvek::RenID ren, uint32_t animation, float height, float speed,
                                 float distance) = nullptr;
    // Hands the entity's body to the named physical behaviour (driving its
    // pose or not). −1: the entity or its component is missing; 0: the
    // behaviour did not start; 1: it did.
    int (*startBehavior)(Morvek::RenID ren, uint32_t nameCrc, bool driving) = nullptr;
};

// The parameters a table describes (a table whose metatable is one of the
// globals "_AngleParams", "_SpeedParams", "_SpeedTurnAngleParams",
// "_SmoothLocomoteParams", "_LungeParams" or "_StrafeParams", the first of
// them that matches); false for any other value.
bool ToBlockParams(lua_State* L, int index, ScriptBlockParams* out);

// Takes effect at the next registration of the modules.
void SetAnimationScriptSource(const AnimationScriptSource& source);

} // namespace MorvekLua
