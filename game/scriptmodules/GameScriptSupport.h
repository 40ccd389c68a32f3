// What the game's script functions share: a registration table, the
// optional-argument readers, and the look-ups of a script's Ren (its
// liveness and its game components). Script functions read entities with
// MorvekLua::ToRenID and never raise for a missing entity or component:
// they do nothing and give their neutral result.
#pragma once

#include "engine/entity/Ren.h"
#include "game/components/EntityPhysics.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <lua.h>

#include <cstdint>
#include <span>

namespace Morvek {

class GameComp;
class GameQuorvaneComp;

namespace GameScript {

struct Function {
    const char* name;
    lua_CFunction function;
    const char* documentation;   // null: "Not documented"
};

// Adds each function to the module's table, in order; the module must exist.
void AddFunctions(const char* module, std::span<const Function> functions);

// Optional arguments: a number (or a string that converts) is read, anything
// else leaves the default; true when the argument was read. An integer that
// no int holds (NaN and infinities too) raises the bad-argument error.
bool GetOptionalFloatArg(lua_State* L, int index, float* out, float fallback);
bool GetOptionalIntArg(lua_State* L, int index, int* out, int fallback);
bool GetOptionalBoolArg(lua_State* L, int index, bool* out, bool fallback);   // only a boolean is read
// A string or a number (converted); the text lives on the Lua stack.
bool GetOptionalStringArg(lua_State* L, int index, const char** out, const char* fallback);
float GetOptionalNumberArg(lua_State* L, int index, float fallback);

// A boolean argument read as scripts expect: nil and false are false.
inline bool ToBool(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
// An integer argument: 0 when not a number; a number no int holds (NaN and
// infinities too) raises the bad-argument error.
int ToOptInt(lua_State* L, int index);
// A script's 1-based number as a 0-based index; -1 for any number below 1.
inline int IndexFromOne(int number) { return number > 0 ? number - 1 : -1; }

bool IsLiveRen(RenID ren);                      // non-zero and live in the Ren table
GameComp* FindGameComp(RenID ren);              // null without the game manager or the component
GameQuorvaneComp* FindGameQuorvaneComp(RenID ren);
bool GetRenPosition(RenID ren, VintraMath::Vec4& out);   // false for a Ren without a location
using Morvek::GetRenForward;                               // the third row of its world matrix (EntityPhysics)
const char* RenNameForTrace(RenID ren);         // never null
RenID PlayerHeldWeapon(RenID player);           // the weapon in the player controller's hand; 0 for none

void PushVec4(lua_State* L, const VintraMath::Vec4& v);
VintraMath::Vec4 ReadVec4(lua_State* L, int index);      // raises for anything but a "_Vector"

} // namespace GameScript
} // namespace Morvek
