#pragma once
// What the script modules "messages", "scripts" and the engine's "player"
// ask of the message manager, the script component manager and the player
// manager, which the script engine does not link: the engine installs the
// source before the modules are registered (MorvekLua::Init). Without a
// source every function gives its result for an entity without components.

#include "JovTech/System/ScriptEngine/ScriptTypes.h"

#include <cstdint>

namespace MorvekLua {

struct MessageScriptSource {
    // Entities with a message component, in the manager's order (by handle),
    // at most capacity; the full count.
    int (*listeners)(Morvek::RenID* out, int capacity) = nullptr;
    bool (*attachListener)(Morvek::RenID ren) = nullptr;            // false for a dead handle

    // Script components. A flag reader or writer gives -1 without a component.
    enum ScriptFlag : int { kRunning = 0, kDebugDraw };
    enum FlagChange : int { kRead = 0, kSet, kClear, kToggle };
    int (*scriptFlag)(Morvek::RenID ren, ScriptFlag flag, FlagChange change) = nullptr;  // the flag after the change
    int (*scriptRens)(Morvek::RenID* out, int capacity) = nullptr;  // in the manager's order; the full count
    // In the world within the radius, at most `maximum` (the caller bounds it to 256).
    int (*scriptRensInRadius)(const float centre[4], float radius, Morvek::RenID* out, int maximum) = nullptr;
    bool (*createScriptComp)(Morvek::RenID ren) = nullptr;         // false for a dead handle
    bool (*attachScript)(Morvek::RenID ren, const char* script) = nullptr;  // the component made when missing
    void (*recordProfile)(const char* name, int32_t value) = nullptr;       // name at most 250 characters

    // The stick of the player on that controller index; false without a player component.
    bool (*stickDir2D)(int index, bool right, float out[4]) = nullptr;
};

// Takes effect at once; the functions read it on every call.
void SetMessageScriptSource(const MessageScriptSource& source);

} // namespace MorvekLua
