#pragma once
// What the script module "ren" asks of the entity table, which the script
// engine does not link: the engine installs the source before the modules
// are registered (MorvekLua::Init). Without a source every function gives
// its result for a dead handle.

#include "JovTech/System/ScriptEngine/ScriptTypes.h"

struct lua_State;

#include <cstdint>

namespace MorvekLua {

// A live entity as scripts see it.
struct RenScriptState {
    uint32_t flags = 0;       // visible 0x2, in the world 0x8, suspended 0x40
    uint32_t folder = 0;      // key of the folder it lies in
    uint32_t ownPath = 0;     // key of its own path (folder plus name)
};

struct RenScriptSource {
    Morvek::RenID (*exist)(const char* name, uint32_t folder) = nullptr;        // the first of that name
    Morvek::RenID (*findSilent)(const char* name, uint32_t folder) = nullptr;   // the single one, or 0
    Morvek::RenID (*findByCrc)(uint32_t nameCrc, uint32_t folder) = nullptr;    // the first in slot order
    bool (*state)(Morvek::RenID ren, RenScriptState* out) = nullptr;            // false for a dead handle
    int (*liveRens)(Morvek::RenID* out, int capacity) = nullptr;  // slot order, at most capacity; the full count
    Morvek::RenID (*create)(const char* name) = nullptr;                        // with an identity location
    void (*destroy)(Morvek::RenID ren) = nullptr;   // live: spawned AI left alone, destructibles deferred
    void (*setVisible)(Morvek::RenID ren, bool visible) = nullptr;              // attachments too
    void (*setInWorld)(Morvek::RenID ren, bool inWorld) = nullptr;
    void (*setSuspended)(Morvek::RenID ren, bool suspended) = nullptr;
    void (*setAlphaFade)(Morvek::RenID ren, float alpha, bool attached) = nullptr;
};

// Takes effect at once; the functions read it on every call.
void SetRenScriptSource(const RenScriptSource& source);

// A folder argument: a light userdata gives its value, a number its
// truncated value (0 when it does not fit 32 bits), a string the CRC of the
// text; anything else 0, no folder.
uint32_t ToPathKey(lua_State* L, int index);

} // namespace MorvekLua
