// Script module "ren": finding, creating and destroying entities and their attributes.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
//
// No function raises for a bad entity: a dead handle gives each function's
// failure value. Entities cross as light userdata; path keys too.
#include "JovTech/System/ScriptEngine/modules/RenScriptModule.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include <lauxlib.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace MorvekLua {

namespace {

using Morvek::RenID;

// Guards gRenSource alone and is held just while the struct is copied in or out. The callbacks run
// after it is released, so one that ends up back in a function of this module does not deadlock on
// it.
std::mutex gRenSourceLock;
RenScriptSource gRenSource;

// Gives a copy, so a function that tests a callback for null and then calls it sees the same
// pointer both times, even if SetRenScriptSource runs in between. A reference to the global would
// lose that.
RenScriptSource RenSource()
{
    std::lock_guard<std::mutex> hold(gRenSourceLock);
    return gRenSource;
}

// The key itself is stored as the pointer value; it is no address and must not be dereferenced.
// Key 0 becomes a null light userdata, which is not nil and counts as true in a script's
// condition. ToPathKey turns the value back into the same key.
void PushPathKey(lua_State* L, uint32_t key)
{
    lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(key)));
}

// The state of a live entity; false for a dead handle or without a source.
bool RenLiveState(lua_State* L, int index, RenID* ren, RenScriptState* state)
{
    *ren = ToRenID(L, index);
    // The handle is written even when the result is false, which RenRemoveFromWorld uses for its
    // log line. The state may be read only after a true result.
    const RenScriptSource source = RenSource();
    return *ren != 0 && source.state != nullptr && source.state(*ren, state);
}

// A name read leniently: a string or a number, else null.
const char* RenNameArg(lua_State* L, int index)
{
    // lua_isstring also accepts numbers, and lua_tostring then changes the stack slot itself into
    // a string: 12 becomes "12". The pointer holds as long as that value stays on the stack.
    return lua_isstring(L, index) ? lua_tostring(L, index) : nullptr;
}

// Shared by Exist and FindSilent, which differ only in the callback passed. A null callback, a
// missing name and an empty name all push handle 0 without a search. A missing second argument
// reads as folder 0.
int RenPushFound(lua_State* L, RenID (*find)(const char*, uint32_t))
{
    const char* name = RenNameArg(L, 1);
    const uint32_t folder = ToPathKey(L, 2);
    lua_pushrenid(L, name != nullptr && name[0] != '\0' && find != nullptr ? find(name, folder) : 0);
    return 1;
}

int RenExist(lua_State* L)
{
    return RenPushFound(L, RenSource().exist);
}

// Goes through FindRenByName instead of a callback of the source, and unlike RenPushFound it hands
// an empty name on to the search.
int RenFindByName(lua_State* L)
{
    const char* name = RenNameArg(L, 1);
    lua_pushrenid(L, name != nullptr ? FindRenByName(L, name, ToPathKey(L, 2)) : 0);
    return 1;
}

int RenFindByCRC(lua_State* L)
{
    // Read with the path key rules, so the script may pass the CRC as a number or a light
    // userdata, or pass the name as a string, which is hashed here. Whatever reads as 0 finds
    // nothing.
    const uint32_t crc = ToPathKey(L, 1);
    const RenScriptSource source = RenSource();
    lua_pushrenid(L, crc != 0 && source.findByCrc != nullptr ? source.findByCrc(crc, ToPathKey(L, 2)) : 0);
    return 1;
}

int RenFindSilent(lua_State* L)
{
    return RenPushFound(L, RenSource().findSilent);
}

int RenGetPath(lua_State* L)
{
    RenID ren;
    RenScriptState state;
    // A dead handle gives key 0, the same value as the root folder, so a script that must tell the
    // two apart has to ask IsValid.
    PushPathKey(L, RenLiveState(L, 1, &ren, &state) ? state.folder : 0);
    return 1;
}

int RenPathInside(lua_State* L)
{
    RenID ren;
    RenScriptState state;
    // Differs from GetPath in the field alone: ownPath is the path the entity itself forms, folder
    // the one it lies in.
    PushPathKey(L, RenLiveState(L, 1, &ren, &state) ? state.ownPath : 0);
    return 1;
}

int RenCreate(lua_State* L)
{
    // Raises for a missing name before the source is looked at, so the error comes with or without
    // an engine.
    const char* name = luaL_checkstring(L, 1);
    const RenScriptSource source = RenSource();
    lua_pushrenid(L, source.create != nullptr ? source.create(name) : 0);
    return 1;
}

int RenGetAllRens(lua_State* L)
{
    const RenScriptSource source = RenSource();
    std::vector<RenID> rens(256);
    if (source.liveRens != nullptr) {
        // The source reports how many entities there are, even when the buffer holds fewer. With
        // 300 live ones the first call returns 300, the list grows to 300 and a second call fills
        // it.
        const int count = source.liveRens(rens.data(), int(rens.size()));
        if (count > int(rens.size())) {
            rens.resize(size_t(count));
            // The second answer may differ from the first. If it is 290 the list shrinks to 290;
            // if it is 310 only the 300 that had room are kept. A negative count becomes 0.
            rens.resize(size_t(std::max(0, std::min(count, source.liveRens(rens.data(), count)))));
        } else {
            rens.resize(size_t(std::max(0, count)));
        }
    } else {
        rens.clear();
    }
    // Without a source the script still gets an empty table, not nil, so it can loop over the
    // result unchecked.
    lua_createtable(L, int(rens.size()), 0);
    for (size_t i = 0; i < rens.size(); ++i) {
        lua_pushrenid(L, rens[i]);
        // The handle is on top of the stack and the table below it, hence -2. The call pops the
        // handle, leaving the table on top for the next round. Lua keys start at 1, hence i + 1.
        lua_rawseti(L, -2, int(i + 1));
    }
    return 1;
}

// The live entities in slot order into `rens`; the count kept.
int RenLiveList(const RenScriptSource& source, std::vector<RenID>& rens)
{
    // The list is left as it came in, which for the caller below means empty.
    if (source.liveRens == nullptr)
        return 0;
    // A null buffer of size 0 asks for the count alone.
    rens.resize(size_t(std::max(0, source.liveRens(nullptr, 0))));
    // The smaller of the room and the new count is kept, so no unfilled slot stays at the end and
    // no count beyond the buffer is believed.
    rens.resize(size_t(std::max(0, std::min(int(rens.size()), source.liveRens(rens.data(), int(rens.size()))))));
    return int(rens.size());
}

// Whether the folder is the path or (recursive) lies below it.
bool RenFolderUnder(const RenScriptSource& source, uint32_t folder, uint32_t path, bool nonRecursive)
{
    // Without the parent lookup a recursive question falls back to the exact match, so entities in
    // subfolders are then left out.
    if (nonRecursive || source.parentFolder == nullptr)
        return folder == path;
    // A loop in the table ends after as many steps as a path can hold.
    for (int depth = 0; folder != 0 && depth < 1024; ++depth, folder = source.parentFolder(folder))
        if (folder == path)
            return true;
    // Reached at the root, key 0, or at the step limit. For a folder C inside B inside A, the path
    // A is found on the third comparison; the walk starts with the folder itself, so entities
    // directly in the path match too.
    return false;
}

// (path [, nonRecursive [, includePrefabRens]]): nil for the root.
int RenGetAllInPath(lua_State* L)
{
    // A missing or unusable path also reads as 0 and takes the root branch, which logs and returns
    // no value.
    const uint32_t path = ToPathKey(L, 1);
    const bool nonRecursive = lua_toboolean(L, 2) != 0;
    const bool withPrefabs = lua_toboolean(L, 3) != 0;
    if (path == 0) {
        Log(0, "ren.GetAllInPath: Called with root path, returning nothing!");
        return 0;
    }
    const RenScriptSource source = RenSource();
    std::vector<RenID> rens;
    // Without the state callback the list stays empty, so the loop below never calls a null
    // pointer.
    if (source.state != nullptr)
        RenLiveList(source, rens);
    // The matches first, so that nothing owning memory is alive while the
    // table grows.
    int kept = 0;
    // Filters the list in place. The write position never passes the read position, so no entry is
    // overwritten before it has been read, and the order is kept: of A, B, C with B rejected, A
    // and C end up in slots 0 and 1. A handle that has died since the listing fails the state call
    // and drops out.
    for (RenID ren : rens) {
        RenScriptState state;
        if (source.state(ren, &state) && (withPrefabs || !state.grouped) &&
            RenFolderUnder(source, state.folder, path, nonRecursive))
            rens[size_t(kept++)] = ren;
    }
    rens.resize(size_t(kept));
    lua_createtable(L, kept, 0);
    for (int i = 0; i < kept; ++i) {
        lua_pushrenid(L, rens[size_t(i)]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int RenDestroy(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const RenScriptSource source = RenSource();
    // Only handle 0 is filtered here. A stale handle still reaches the callback, unlike in the
    // functions that go through RenLiveState.
    if (ren != 0 && source.destroy != nullptr)
        source.destroy(ren);
    return 0;
}

int RenGetName(lua_State* L)
{
    // The argument is not looked at, so a dead handle gives the same result as a live one.
    lua_pushstring(L, "");
    return 1;
}

int RenIsValid(lua_State* L)
{
    RenID ren;
    RenScriptState state;
    // This is the test that the other functions apply before they act; without a source each
    // handle counts as invalid.
    lua_pushboolean(L, RenLiveState(L, 1, &ren, &state));
    return 1;
}

int RenRemoveFromWorld(lua_State* L)
{
    RenID ren;
    RenScriptState state;
    const bool live = RenLiveState(L, 1, &ren, &state);
    const RenScriptSource source = RenSource();
    if (live && source.setInWorld != nullptr)
        source.setInWorld(ren, false);
    else if (!live)
        Log(0, "ren.RemoveFromWorld: invalid ren id %d", int(ren & 0x7FFFFFFF));
    // Tells whether the handle was live, not whether anything moved: a live entity gives true even
    // when the source has no setInWorld. The mask in the log line above clears the top bit, so the
    // number printed is never negative.
    lua_pushboolean(L, live);
    return 1;
}

int RenAddToWorld(lua_State* L)
{
    RenID ren;
    RenScriptState state;
    const RenScriptSource source = RenSource();
    // A dead handle is passed over silently here, with neither the log line nor the result that
    // RemoveFromWorld gives.
    if (RenLiveState(L, 1, &ren, &state) && source.setInWorld != nullptr)
        source.setInWorld(ren, true);
    return 0;
}

// Tests one bit of the state's flag word; a dead handle pushes false. With flags 0xA both 0x8 and
// 0x2 are set, so IsInWorld and IsVisible are both true.
int RenPushFlag(lua_State* L, uint32_t flag)
{
    RenID ren;
    RenScriptState state;
    lua_pushboolean(L, RenLiveState(L, 1, &ren, &state) && (state.flags & flag) != 0);
    return 1;
}

int RenIsInWorld(lua_State* L)
{
    return RenPushFlag(L, 0x8);
}

int RenIsVisible(lua_State* L)
{
    return RenPushFlag(L, 0x2);
}

// Always true; nil or false as the second argument shows the entity.
int RenMakeInvisible(lua_State* L)
{
    RenID ren;
    RenScriptState state;
    const RenScriptSource source = RenSource();
    // The callback takes visibility, the script gives invisibility, hence the negation:
    // MakeInvisible(ren, true) calls setVisible with false, and MakeInvisible(ren) shows the
    // entity.
    if (RenLiveState(L, 1, &ren, &state) && source.setVisible != nullptr)
        source.setVisible(ren, !lua_toboolean(L, 2));
    lua_pushboolean(L, 1);
    return 1;
}

// The flag is read as an integer: a boolean reads as 0 and resumes.
int RenSetSuspended(lua_State* L)
{
    RenID ren;
    RenScriptState state;
    const RenScriptSource source = RenSource();
    // Read before the liveness test, so the argument is converted whatever the handle is.
    const bool suspend = ToLuaInt32(L, 2) != 0;
    if (RenLiveState(L, 1, &ren, &state) && source.setSuspended != nullptr)
        source.setSuspended(ren, suspend);
    return 0;
}

int RenIsSuspended(lua_State* L)
{
    RenID ren;
    RenScriptState state;
    // Returning no value lets a script tell a dead entity (nil) from a live one that is not
    // suspended (false), which is why RenPushFlag is not used here.
    if (!RenLiveState(L, 1, &ren, &state))
        return 0;
    lua_pushboolean(L, (state.flags & 0x40) != 0);
    return 1;
}

int RenSetAlphaFade(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    // A missing or non-numeric alpha raises, even with handle 0. The third argument is lenient and
    // reads as false when absent.
    const float alpha = float(luaL_checknumber(L, 2));
    const bool attached = lua_toboolean(L, 3) != 0;
    const RenScriptSource source = RenSource();
    if (ren != 0 && source.setAlphaFade != nullptr)
        source.setAlphaFade(ren, alpha, attached);
    return 0;
}

// --- attributes ----------------------------------------------------------

// The tag id of the attribute name (read strictly); -1 for a name that is no tag.
uint32_t RenAttribTag(lua_State* L, int index)
{
    return Def::GetAttribTagId(luaL_checkstring(L, index));
}

// False for handle 0, without a source, or when the source has no value to give. The getters then
// push their own fallback and do not read the value.
bool RenAttribRead(RenID ren, uint32_t tag, RenAttribKind kind, RenAttribValue* value)
{
    const RenScriptSource source = RenSource();
    return ren != 0 && source.attribGet != nullptr && source.attribGet(ren, tag, kind, value);
}

void RenAttribWrite(RenID ren, uint32_t tag, RenAttribKind kind, const RenAttribValue& value)
{
    // A write that cannot be made is dropped without a word to the script.
    const RenScriptSource source = RenSource();
    if (ren != 0 && source.attribSet != nullptr)
        source.attribSet(ren, tag, kind, value);
}

// (ren, name, value): the value read by `read` (which may raise, before
// anything is written) and written as the kind.
template <RenAttribKind kKind, void (*kRead)(lua_State*, RenAttribValue*)>
int RenAttribSet(lua_State* L)
{
    // The handle is read leniently, the name strictly. The name comes before the value, so a call
    // with both wrong reports the name. The reader is a template argument, which gives each kind a
    // plain C function that fits the function table.
    const RenID ren = ToRenID(L, 1);
    const uint32_t tag = RenAttribTag(L, 2);
    RenAttribValue value;
    kRead(L, &value);
    RenAttribWrite(ren, tag, kKind, value);
    return 0;
}

// Lua's rule for truth applies: only nil and false, or a missing argument, store false. The number
// 0 stores true.
void RenReadBoolean(lua_State* L, RenAttribValue* value) { value->flag = lua_toboolean(L, 3) != 0; }
void RenReadFloat(lua_State* L, RenAttribValue* value) { value->number = float(luaL_checknumber(L, 3)); }
void RenReadInt(lua_State* L, RenAttribValue* value) { value->integer = CheckLuaInt32(L, 3); }
// Stores a pointer into Lua's own string, not a copy. It holds during the write because the
// argument is still on the stack; a callback that keeps the text must copy it.
void RenReadString(lua_State* L, RenAttribValue* value) { value->text = luaL_checkstring(L, 3); }
void RenReadVector(lua_State* L, RenAttribValue* value) { LuaVectorConvert(value->vector, L, 3); }

int RenAttribExists(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const uint32_t tag = RenAttribTag(L, 2);
    const RenScriptSource source = RenSource();
    // The name has been read strictly by now, so a missing one raises even for handle 0.
    lua_pushboolean(L, ren != 0 && source.attribExists != nullptr && source.attribExists(ren, tag));
    return 1;
}

int RenAttribGetBoolean(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    RenAttribValue value;
    // An absent attribute and a stored false give the same result; AttribExists tells them apart.
    // The name is read while the arguments are built, so a bad one raises before the handle is
    // tested.
    lua_pushboolean(L, RenAttribRead(ren, RenAttribTag(L, 2), RenAttribKind::kBoolean, &value) && value.flag);
    return 1;
}

int RenAttribGetFloat(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    RenAttribValue value;
    // Absent reads as 0, the same as a stored 0.
    lua_pushnumber(L, RenAttribRead(ren, RenAttribTag(L, 2), RenAttribKind::kFloat, &value) ? value.number : 0.0f);
    return 1;
}

int RenAttribGetInt(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    RenAttribValue value;
    // Pushed as a Lua number, since the stored integer has to be converted to the script's number
    // type. Absent reads as 0.
    lua_pushnumber(L, RenAttribRead(ren, RenAttribTag(L, 2), RenAttribKind::kInt, &value) ? lua_Number(value.integer) : 0);
    return 1;
}

// The empty string for the handle 0, without reading the name; nil when
// there is no text.
int RenAttribGetString(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    if (ren == 0) {
        lua_pushstring(L, "");
        return 1;
    }
    RenAttribValue value;
    // An attribute that holds an empty text gives "", not nil. lua_pushstring copies the text, so
    // the source's pointer need not outlast this call.
    if (RenAttribRead(ren, RenAttribTag(L, 2), RenAttribKind::kString, &value) && value.text != nullptr)
        lua_pushstring(L, value.text);
    else
        lua_pushnil(L);
    return 1;
}

// x, y and z of the stored vector and w 0; all 0 when it is absent.
int RenAttribGetVector(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    RenAttribValue value;
    // The value is reset after a failed read, so anything the callback wrote before it gave up
    // does not reach the script.
    if (!RenAttribRead(ren, RenAttribTag(L, 2), RenAttribKind::kVector, &value))
        value = RenAttribValue();
    PushVector3Userdata(L, value.vector[0], value.vector[1], value.vector[2]);
    return 1;
}

// --- players, prefabs, path texts and actors -----------------------------

// Handles from a source list as a table, keys 1 to n.
void RenPushHandles(lua_State* L, const RenID* rens, int count)
{
    // Takes the count as given, so callers must pass one that is not negative and not beyond their
    // buffer.
    lua_createtable(L, count, 0);
    for (int i = 0; i < count; ++i) {
        lua_pushrenid(L, rens[i]);
        lua_rawseti(L, -2, i + 1);
    }
}

// Size of the stack buffers for players and prefab members. Longer lists are cut to this many,
// whereas GetAllRens grows its list.
constexpr int kRenListMax = 256;

// The index is the last argument; none reads as 0.
int RenGetPlayer(lua_State* L)
{
    // GetPlayer(1) and GetPlayer(x, 1) both ask for player 1. The test for an empty stack is
    // needed because 0 is not a usable stack index.
    const int index = lua_gettop(L) > 0 ? ToLuaInt32(L, lua_gettop(L)) : 0;
    const RenScriptSource source = RenSource();
    lua_pushrenid(L, source.player != nullptr ? source.player(index) : 0);
    return 1;
}

int RenGetAllPlayers(lua_State* L)
{
    const RenScriptSource source = RenSource();
    RenID players[kRenListMax];
    // The answer is clamped before it bounds any read of the buffer: 300 becomes 256, and a
    // negative count becomes 0 and gives an empty table.
    const int count = source.players != nullptr ? std::clamp(source.players(players, kRenListMax), 0, kRenListMax) : 0;
    RenPushHandles(L, players, count);
    return 1;
}

int RenGetAllRensInPrefab(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const RenScriptSource source = RenSource();
    RenID members[kRenListMax];
    // A negative count stands for "no group" and makes the function return no value; 0 would give
    // an empty table. Handle 0 and a missing callback take the same negative route.
    const int count = ren != 0 && source.prefabMembers != nullptr ? source.prefabMembers(ren, members, kRenListMax) : -1;
    if (count < 0)
        return 0;
    RenPushHandles(L, members, std::min(count, kRenListMax));
    return 1;
}

// Path texts are at most this long.
constexpr int kRenPathTextSize = 2096;

// The array reference makes the compiler refuse a buffer of another size, so the size given to the
// source is always the real one.
bool RenFolderText(uint32_t folder, char (&text)[kRenPathTextSize])
{
    const RenScriptSource source = RenSource();
    text[0] = '\0';
    const bool known = source.folderText != nullptr && source.folderText(folder, text, kRenPathTextSize);
    // Set whatever the source did, so the text ends inside the buffer even when the source fills
    // it to the last byte.
    text[kRenPathTextSize - 1] = '\0';
    return known;
}

int RenGetPathStringDebug(lua_State* L)
{
    RenID ren;
    RenScriptState state;
    char text[kRenPathTextSize];
    // The order matters: state.folder is read only once the entity is known to be live. Either
    // failure replaces the text with "(error)".
    if (!RenLiveState(L, 1, &ren, &state) || !RenFolderText(state.folder, text))
        std::snprintf(text, sizeof text, "(error)");
    lua_pushstring(L, text);
    return 1;
}

// A key as a light userdata only; anything else names the root.
int RenPathToStringDebug(lua_State* L)
{
    // ToPathKey alone would hash a string and accept a number. The type test keeps these out, so
    // PathToStringDebug("x") asks for the text of key 0.
    const uint32_t folder = lua_type(L, 1) == LUA_TLIGHTUSERDATA ? ToPathKey(L, 1) : 0;
    char text[kRenPathTextSize];
    if (!RenFolderText(folder, text))
        std::snprintf(text, sizeof text, "(error)");
    lua_pushstring(L, text);
    return 1;
}

// Ren names keep this many characters.
constexpr size_t kRenNameChars = 63;

int RenLoadActor(lua_State* L)
{
    const char* file = luaL_checkstring(L, 1);
    char name[kRenNameChars + 1] = {};
    // True for a number as well, which then serves as the name in text form. Without a name the
    // source gets null, so that it can tell this from an empty name.
    const bool named = lua_isstring(L, 2) != 0;
    // Longer names are cut, not refused: of 70 characters the first 63 arrive, followed by the end
    // mark.
    if (named)
        std::snprintf(name, sizeof name, "%s", lua_tostring(L, 2));
    float scale[4] = {1, 1, 1, 1};
    // A third argument that is no vector is ignored without an error, and the scale stays 1 on
    // each axis.
    if (IsLuaVector(L, 3))
        LuaVectorConvert(scale, L, 3);
    const RenScriptSource source = RenSource();
    lua_pushrenid(L, source.loadActor != nullptr ? source.loadActor(file, named ? name : nullptr, scale) : 0);
    return 1;
}

// (relative, base): the key of the folder reached; the base itself
// without a relative text.
int RenFindRelativePath(lua_State* L)
{
    const char* relative = RenNameArg(L, 1);
    const uint32_t base = ToPathKey(L, 2);
    const RenScriptSource source = RenSource();
    // The relative text may be null here and is passed on as such. Without a source the base comes
    // back unchanged.
    PushPathKey(L, source.resolvePath != nullptr ? source.resolvePath(relative, base) : base);
    return 1;
}

// A question about a live entity that the engine answers; false for a dead
// one (the engine is not asked) or without the engine.
template <bool (*RenScriptSource::*Query)(RenID)>
int RenLiveQuery(lua_State* L)
{
    RenID ren;
    RenScriptState state;
    const RenScriptSource source = RenSource();
    // Picks the callback named by the template argument, so a further yes-or-no question needs
    // just a field in the source and a row in the table. The field is null without an engine, and
    // is tested before the call below.
    const auto query = source.*Query;
    lua_pushboolean(L, RenLiveState(L, 1, &ren, &state) && query != nullptr && query(ren));
    return 1;
}

// The file is read (strictly) only for a live entity.
int RenIsOfActorType(lua_State* L)
{
    RenID ren;
    RenScriptState state;
    const RenScriptSource source = RenSource();
    // Leaves before the file is read, so a missing file name raises for a live entity but gives
    // false for a dead one.
    if (!RenLiveState(L, 1, &ren, &state)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    const char* file = luaL_checkstring(L, 2);
    lua_pushboolean(L, source.isOfActorType != nullptr && source.isOfActorType(ren, file));
    return 1;
}

// Each row holds the name scripts use, the function and its help text. In the AttribSet rows the
// kind and the reader must belong together: the reader fills one field of the value and the kind
// tells the source which one was meant. The compiler accepts a mismatched pair.
const FunctionRecord kRenFunctions[] = {
    {"Exist", RenExist, "(name [, path]) the first entity of that name, or nil"},
    {"Find", RenFindByName, "(name [, path]) the one entity of that name; nil when none or several"},
    {"FindByCRC", RenFindByCRC, "(crc [, path]) the first entity in table order with that name CRC"},
    {"FindSilent", RenFindSilent, "(name [, path]) the one entity of that name, or nil"},
    {"FindRelativePath", RenFindRelativePath, "(relative, base) the key of the folder reached from the base"},
    {"GetPath", RenGetPath, "(ren) the key of the entity's folder"},
    {"PathInside", RenPathInside, "(ren) the key of the entity's own path"},
    {"GetPathStringDebug", RenGetPathStringDebug, "(ren) the text of the entity's folder; \"(error)\" for a dead one"},
    {"PathToStringDebug", RenPathToStringDebug, "(key) the text of the folder"},
    {"LoadActor", RenLoadActor, "(file [, name [, scale]]) an actor spawned at the origin, or nil"},
    {"Create", RenCreate, "(name) a new entity at the origin"},
    {"GetPlayer", RenGetPlayer, "([..., ] index) the player's entity, or nil"},
    {"GetAllPlayers", RenGetAllPlayers, "() the players' entities in the player manager's order"},
    {"GetAllRens", RenGetAllRens, "() every live entity, in table order"},
    {"GetAllRensInPrefab", RenGetAllRensInPrefab, "(ren) the members of the entity's prefab group; nil without one"},
    {"GetAllInPath", RenGetAllInPath, "(path [, nonRecursive [, withPrefabs]]) the entities in or below the folder; nil for the root"},
    {"AttribExists", RenAttribExists, "(ren, name) whether the entity itself holds the attribute"},
    {"AttribGetBoolean", RenAttribGetBoolean, "(ren, name) the attribute as a boolean"},
    {"AttribSetBoolean", RenAttribSet<RenAttribKind::kBoolean, RenReadBoolean>, "(ren, name, value) sets the attribute; nil and false are false"},
    {"AttribGetFloat", RenAttribGetFloat, "(ren, name) the attribute as a number"},
    {"AttribSetFloat", RenAttribSet<RenAttribKind::kFloat, RenReadFloat>, "(ren, name, value) sets the attribute"},
    {"AttribGetInt", RenAttribGetInt, "(ren, name) the attribute as an integer"},
    {"AttribSetInt", RenAttribSet<RenAttribKind::kInt, RenReadInt>, "(ren, name, value) sets the attribute"},
    {"AttribGetString", RenAttribGetString, "(ren, name) the attribute's text, or nil"},
    {"AttribSetString", RenAttribSet<RenAttribKind::kString, RenReadString>, "(ren, name, text) sets the attribute"},
    {"AttribGetVector", RenAttribGetVector, "(ren, name) the vector attribute, w 0; zeros when absent"},
    {"AttribSetVector", RenAttribSet<RenAttribKind::kVector, RenReadVector>, "(ren, name, vector) sets the vector attribute"},
    {"Destroy", RenDestroy, "(ren) destroys the entity; spawned AI are left to their spawner"},
    {"GetName", RenGetName, "(ren) the empty string: entities keep only the CRC of their name"},
    {"IsValid", RenIsValid, "(ren) whether the handle names a live entity"},
    {"RemoveFromWorld", RenRemoveFromWorld, "(ren) takes the entity out of the world; false for a dead one"},
    {"AddToWorld", RenAddToWorld, "(ren) puts the entity back into the world"},
    {"IsInWorld", RenIsInWorld, "(ren) whether the entity is in the world"},
    {"MakeInvisible", RenMakeInvisible, "(ren, invisible) hides or shows the entity and its attachments; true"},
    {"IsVisible", RenIsVisible, "(ren) whether the entity is visible"},
    {"IsSectorVisible", RenLiveQuery<&RenScriptSource::sectorVisible>, "(ren) whether the entity is in no sector or in one seen this frame"},
    {"IsInView", RenLiveQuery<&RenScriptSource::inView>, "(ren) whether the entity's bounds touch the main view's frustum"},
    {"IsOfActorType", RenIsOfActorType, "(ren, file) whether the entity's actor is the file's or based on it"},
    {"SetSuspended", RenSetSuspended, "(ren, flag) suspends the entity for a non-zero number, else resumes it"},
    {"IsSuspended", RenIsSuspended, "(ren) whether the entity is suspended; nothing for a dead one"},
    {"SetAlphaFade", RenSetAlphaFade, "(ren, alpha, attached) fades the entity"},
};

} // namespace

// A function already running finishes with the copy it took; later calls see the new source. A
// callback left null turns the functions that need it to their failure values.
void SetRenScriptSource(const RenScriptSource& source)
{
    std::lock_guard<std::mutex> hold(gRenSourceLock);
    gRenSource = source;
}

// Reads a key from what a script may hold: a light userdata from PushPathKey, a number, or a text
// to be hashed. It never raises; nil, booleans, tables and missing arguments give 0, the root.
uint32_t ToPathKey(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TLIGHTUSERDATA:
        // Keeps the low 32 bits, which is all that PushPathKey put in.
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(lua_touserdata(L, index)));
    case LUA_TNUMBER: {
        // In double: UINT32_MAX as the script's float rounds up to 2^32.
        const double d = double(lua_tonumber(L, index));
        // The range test comes before the cast because converting a double outside the target's
        // range is undefined in C++. -1 and 4294967296 give 0, NaN fails the comparisons and gives
        // 0 too, and 3.9 gives 3.
        return d >= 0.0 && d < 4294967296.0 ? static_cast<uint32_t>(d) : 0;
    }
    case LUA_TSTRING:
        // A text made of digits is hashed like any other: "12" gives the CRC of its two
        // characters, not key 12.
        return NameCrc(lua_tostring(L, index));
    default:
        return 0;
    }
}

} // namespace MorvekLua

// The module must exist before functions are added to it, and its script runs last so that it
// finds them in place. No source is needed at this point, since the functions fetch it on each
// call.
void RegisterRenScriptModule()
{
    MorvekLua::AddModule("ren", nullptr);
    MorvekLua::AddFunctions("ren", MorvekLua::kRenFunctions);
    MorvekLua::RunFileIfPresent("ren");
}
