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
    bool grouped = false;     // it has a prefab group
};

// An attribute value of one of the kinds scripts read and write: integer
// (1), float (2), string (7), boolean (9) and vector (100).
enum class RenAttribKind : int { kInt = 1, kFloat = 2, kString = 7, kBoolean = 9, kVector = 100 };
struct RenAttribValue {
    int32_t integer = 0;
    float number = 0.0f;
    const char* text = nullptr;     // read: the entity's own text, valid until the attribute changes
    bool flag = false;
    float vector[4] = {0, 0, 0, 0};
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
    // Attributes by tag id (-1 for a name that names no tag). Each tests the
    // whole handle first: a stale one reads false and changes nothing.
    bool (*attribExists)(Morvek::RenID ren, uint32_t tag) = nullptr;   // an instance tag in the entity's own map
    bool (*attribGet)(Morvek::RenID ren, uint32_t tag, RenAttribKind kind, RenAttribValue* out) = nullptr;
    void (*attribSet)(Morvek::RenID ren, uint32_t tag, RenAttribKind kind, const RenAttribValue& value) = nullptr;
    // The players' entities in the player manager's order, at most capacity; the full count.
    int (*players)(Morvek::RenID* out, int capacity) = nullptr;
    Morvek::RenID (*player)(int index) = nullptr;                      // 0 when there is none
    // The members of the entity's prefab group, at most capacity; -1 when it has no group.
    int (*prefabMembers)(Morvek::RenID ren, Morvek::RenID* out, int capacity) = nullptr;
    uint32_t (*parentFolder)(uint32_t folder) = nullptr;              // 0 at the root or for an unknown key
    bool (*folderText)(uint32_t folder, char* out, int size) = nullptr;  // false for an unknown key
    // An actor spawned at the origin from the file's asset under the name
    // (null: the asset's own, made unique), scaled; 0 when nothing spawned.
    Morvek::RenID (*loadActor)(const char* file, const char* name, const float scale[4]) = nullptr;
    uint32_t (*resolvePath)(const char* relative, uint32_t base) = nullptr;   // the folder reached from the base
    bool (*sectorVisible)(Morvek::RenID ren) = nullptr;   // a located entity in no sector, or in one seen this frame
    // Whether the entity's model bounds (a 0.1 box at its origin without a
    // model) touch the frustum of the renderer's main view.
    bool (*inView)(Morvek::RenID ren) = nullptr;
    // Whether the entity was made from the actor file or from an actor based on it.
    bool (*isOfActorType)(Morvek::RenID ren, const char* file) = nullptr;
};

// Takes effect at once; the functions read it on every call.
void SetRenScriptSource(const RenScriptSource& source);

// A folder argument: a light userdata gives its value, a number its
// truncated value (0 when it does not fit 32 bits), a string the CRC of the
// text; anything else 0, no folder.
uint32_t ToPathKey(lua_State* L, int index);

} // namespace MorvekLua
