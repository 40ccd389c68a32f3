// "display": the visible side of Rens and the world. Materials by name,
// per-instance material properties on the submeshes of a Ren's model,
// showing and hiding, the HUD and position-distortion switches, the portal
// controls of sector visibility, screen and texture queries, the world box
// of a model and a scale of the rendered model only. The debug-draw family
// checks its arguments and draws nothing: this build has no debug drawing.
#include "engine/scriptmodules/EngineScriptTables.h"
#include "engine/scriptmodules/PhysicsScriptSupport.h"

#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/Device/TextureAssetTypes.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/Scene/CameraMath.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/PerInstanceMaterials.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <cmath>
#include <vector>

namespace Morvek {

namespace DisplayScript {
namespace {

using VintraMath::Mat44;
using VintraMath::Vec4;

// The material handles scripts hold: a small index into this table, never
// a pointer. Scripts only test the number against 0. The table is the
// script state's: a new state (a restarted script host, whose catalog items
// may be others at the same addresses) starts it afresh.
std::vector<AssetCatalogItem*>& MaterialHandles(lua_State* L)
{
    // One table serves the whole process, while the mark that vouches for it lives in a state's
    // registry. Coroutines share the registry of their state, so a call from one does not clear
    // the handles.
    static std::vector<AssetCatalogItem*> handles;
    // Only the address matters: it is a registry key that no other code can hold by accident. The
    // value is not read.
    static const char kStateMark = 0;
    lua_pushlightuserdata(L, const_cast<char*>(&kStateMark));
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool marked = !lua_isnil(L, -1);
    // lua_rawget has replaced the key by the value found, so one pop restores the stack.
    lua_pop(L, 1);
    // No mark means this state is asking for the first time. The old handles go and the mark is
    // set, so later calls from the same state skip this block. lua_rawset pops both key and value.
    if (!marked) {
        handles.clear();
        lua_pushlightuserdata(L, const_cast<char*>(&kStateMark));
        lua_pushboolean(L, 1);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    return handles;
}

int PushMaterialHandle(lua_State* L, AssetCatalogItem* item)
{
    // Null becomes 0, the number scripts test for, so 0 must never name a material.
    if (item == nullptr) {
        lua_pushinteger(L, 0);
        return 1;
    }
    std::vector<AssetCatalogItem*>& handles = MaterialHandles(L);
    size_t i = 0;
    // A linear search gives the same item the same number each time. Asking for A, then B, then A
    // again gives 1, 2 and 1.
    while (i < handles.size() && handles[i] != item)
        ++i;
    if (i == handles.size())
        handles.push_back(item);
    // The place in the table is moved up by one to keep 0 free. Entries are not removed while the
    // state lives, so a number once given keeps its meaning.
    lua_pushinteger(L, lua_Integer(i + 1));
    return 1;
}

Vec4 ReadVec(lua_State* L, int index)
{
    // The four floats are copied out at once, w included, so the pointer is not kept beyond this
    // function.
    const float* v = MorvekLua::ToVector(L, index);
    return Vec4(v[0], v[1], v[2], v[3]);
}

constexpr auto& ReadMat = PhysicsScript::CheckMat;

using PhysicsScript::PushVec;

float Number(lua_State* L, int index) { return MorvekLua::ToLuaFloat(L, index); }

// The model instance of a live Ren's display component; null otherwise.
ModelInstance* InstanceOf(RenID ren)
{
    // Each link may be missing, and a null at any step ends the chain. Callers that get null treat
    // the Ren as having no model.
    const Ren* record = RenGetRecord(ren);
    DisplayComp* display = record ? record->display : nullptr;
    return display ? display->GetModelInstance() : nullptr;
}

// --- materials ------------------------------------------------------------------

int LoadMaterialLocal(lua_State* L) { return PushMaterialHandle(L, LoadMaterial(luaL_checkstring(L, 1))); }
// Looks the material up through the same function as GetMaterialGlobal; the local and global names
// differ in the load and override functions they call.
int GetMaterialLocal(lua_State* L) { return PushMaterialHandle(L, FindMaterialAsset(luaL_checkstring(L, 1))); }

int CreateOverrideMaterialLocal(lua_State* L)
{
    // Both names are read before the override is asked for, so a missing second name raises before
    // anything is made.
    const char* name = luaL_checkstring(L, 1);
    const char* overrideName = luaL_checkstring(L, 2);
    return PushMaterialHandle(L, GetMaterialOverride(name, overrideName));
}

int LoadMaterialGlobal(lua_State* L) { return PushMaterialHandle(L, LoadMaterialResident(luaL_checkstring(L, 1))); }
int GetMaterialGlobal(lua_State* L) { return PushMaterialHandle(L, FindMaterialAsset(luaL_checkstring(L, 1))); }

// Differs from the local version in going through LoadMaterialOverride instead of
// GetMaterialOverride.
int CreateOverrideMaterialGlobal(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const char* overrideName = luaL_checkstring(L, 2);
    return PushMaterialHandle(L, LoadMaterialOverride(name, overrideName));
}

// Reads and prints nothing; the row keeps the name callable from scripts.
int PrintShaderCacheStats(lua_State*) { return 0; }

// --- per-instance material properties -------------------------------------------------

// The level a script's LOD number names: at or below 0 the first, else the
// number truncated; -1 for NaN.
int LevelOf(float lod)
{
    // NaN needs its own test first: it fails the comparisons below and would reach the cast, which
    // is undefined for it.
    if (std::isnan(lod))
        return -1;
    if (lod <= 0.0f)
        return 0;
    // As a float the limit rounds up to 2147483648, and the next float below it fits an int, so
    // the cast never overflows. 1.9 gives level 1, 0.5 and -3 give 0, and 1e20 gives the largest
    // int, which the caller then refuses as past the last level.
    return lod >= 2147483647.0f ? 2147483647 : int(lod);
}

// Every submesh of the level whose name (or unique name) is the mesh name
// gets the value; other levels are left alone.
template <class Set>
void ForEachNamedSubmesh(RenID ren, const char* mesh, float lod, bool unique, Set&& set)
{
    // SetMaterialProperty does its work through here. A dead Ren, a model without a header, an
    // unknown level or a name that matches nothing all end without a call and without an error.
    ModelInstance* instance = InstanceOf(ren);
    if (instance == nullptr || instance->header == nullptr)
        return;
    const int level = LevelOf(lod);
    // Turns away the -1 that LevelOf gives for NaN as well as levels the model does not have, so
    // lodStart is not read out of range.
    if (level < 0 || level >= int(instance->header->lodCount))
        return;
    const uint32_t crc = NameCrc(mesh);
    const uint32_t first = instance->header->lodStart[level];
    // The end of a level is the start of the next, so lodStart needs one entry more than there are
    // levels. With starts 0, 5 and 8, level 1 covers items 5, 6 and 7.
    const uint32_t end = instance->header->lodStart[level + 1];
    for (uint32_t i = first; i < end && i < instance->header->itemCount; ++i) {
        const ModelMesh* m = instance->header->itemHeaders[i]->mesh;
        // There is no break on a match, so submeshes sharing a name all get the value. The flag
        // decides which of the two stored name hashes is compared.
        if (m == nullptr || (unique ? m->uniqueSubmeshNameCrc : m->submeshNameCrc) != crc)
            continue;
        set(instance, i - first, uint32_t(level));
        // The setter may have replaced or removed the instance, so the old pointer must not be
        // used for the next item. The range found at the start stays in use.
        instance = InstanceOf(ren);   // fetched again after each call
        if (instance == nullptr)
            return;
    }
}

int32_t ToInt(float value)
{
    // The test is written as a negation so that NaN, which fails the comparisons, lands here too.
    // 3000000000 and NaN both give the lowest int, and -2.7 gives -2.
    if (!(value >= -2147483648.0f && value < 2147483648.0f))
        return int32_t(-2147483647 - 1);
    return int32_t(value);
}

// Chosen at compile time, so each row of the table gets an instance with one way to read the value
// and one setter.
enum class Kind { Boolean, Float, Int, Vector };

// All arguments are read before the model is looked up, so a missing mesh or property name raises
// even for a dead Ren.
template <Kind K, bool Unique>
int SetMaterialProperty(lua_State* L)
{
    const RenID ren = MorvekLua::ToRenID(L, 1);
    const char* mesh = luaL_checkstring(L, 2);
    const char* property = luaL_checkstring(L, 3);
    const float lod = Number(L, 5);
    bool b = false;
    float f = 0.0f;
    Vec4 v;
    // Int has no reader of its own: it shares the float path and is converted by ToInt later. A
    // float holds whole numbers exactly up to 16777216, so 16777217 arrives as 16777216.
    if (K == Kind::Boolean)
        b = lua_toboolean(L, 4) != 0;
    else if (K == Kind::Vector)
        v = ReadVec(L, 4);
    else
        f = Number(L, 4);
    // The item number is counted from the start of the level, not of the model, and goes with the
    // level. In the example of starts 0, 5 and 8, item 6 arrives as item 1 of level 1.
    ForEachNamedSubmesh(ren, mesh, lod, Unique, [&](ModelInstance* instance, uint32_t item, uint32_t level) {
        switch (K) {
        case Kind::Boolean: AddPerInstanceBool(instance, item, b, property, true, level, false); break;
        case Kind::Float: AddPerInstanceFloat(instance, item, f, property, true, level, false); break;
        case Kind::Int: AddPerInstanceInt(instance, item, ToInt(f), property, true, level, false); break;
        case Kind::Vector: AddPerInstanceVec4(instance, item, v, property, true, level, false); break;
        }
    });
    return 0;
}

// --- visibility and switches -----------------------------------------------------------

template <bool Visible>
int ShowHide(lua_State* L)
{
    const RenID ren = MorvekLua::ToRenID(L, 1);
    // A dead Ren is left out here, before the visibility call; Show and Hide share this body and
    // differ in the constant.
    if (RenIsValid(ren))
        RenSetVisible(ren, Visible, true);
    return 0;
}

template <bool Hide>
int LayerQueue(lua_State* L)
{
    // The request is queued by id and without a test that the Ren is alive.
    const RenID ren = MorvekLua::ToRenID(L, 1);
    if (Hide)
        DisplayManager::QueueHideFromLayer(ren);
    else
        DisplayManager::QueueUnhideFromLayer(ren);
    return 0;
}

int IsVisible(lua_State* L)
{
    const Ren* record = RenGetRecord(MorvekLua::ToRenID(L, 1));
    // This is the Ren's own visible flag, not whether a camera sees it. A Ren without a record
    // reads false.
    lua_pushboolean(L, record && (record->flags & kRenFlagVisible) != 0);
    return 1;
}

int EnableHud(lua_State* L)
{
    // Lua truth applies: EnableHud(0) switches the HUD on, and EnableHud() switches it off because
    // a missing argument reads as false.
    SetHudEnabled(lua_toboolean(L, 1) != 0);
    return 0;
}

int EnablePositionDistortion(lua_State* L)
{
    SetPositionDistortionEnabled(lua_toboolean(L, 1) != 0);
    return 0;
}

int LodThreshold(lua_State* L)
{
    // The number is stored as it comes, without a range test, in the settings that
    // DisplayScriptSettings shares.
    DisplayScriptSettings().lodThreshold = Number(L, 1);
    return 0;
}

// --- portals ------------------------------------------------------------------------------

Portal* PortalAt(lua_Number index)
{
    SectorSystem& sectors = GetSectorSystem();
    // The index is compared as a Lua number before the cast, and the negated form also turns NaN
    // away. 2.9 names portal 2, and a negative number names none.
    if (!(index >= 0 && index < lua_Number(sectors.portals.size())))
        return nullptr;
    // The pointer leads into the portal array itself, so callers take the SectorLock before
    // calling and keep it as long as they use the portal.
    return &sectors.portals[size_t(index)];
}

int PortalEnable(lua_State* L)
{
    // Arguments are read before the lock. A Lua error may leave by a jump that does not run
    // destructors, and raised under the lock it could leave the lock held.
    const lua_Number index = luaL_checknumber(L, 1);
    const bool enable = lua_toboolean(L, 2) != 0;
    SectorLock hold;
    if (Portal* portal = PortalAt(index)) {
        // Enabling clears all the closing bits and disabling sets all of them, so repeating a call
        // changes nothing more.
        if (enable)
            portal->ClearFlags(kPortalClosingBits);
        else
            portal->SetFlags(kPortalClosingBits);
    }
    return 0;
}

int GetNearestPortal(lua_State* L)
{
    // The point stays at the origin when the argument is neither a vector nor a Ren with a
    // position, so the call still finds a portal and does not raise.
    Vec4 point(0, 0, 0, 1);
    if (MorvekLua::IsLuaVector(L, 1))
        point = ReadVec(L, 1);
    else if (const Vec4* at = RenGetPosition(MorvekLua::ToRenID(L, 1)))
        point = *at;
    SectorLock hold;
    SectorSystem& sectors = GetSectorSystem();
    int best = -1;
    float bestDistance = 0.0f;
    // Steps over every second entry, so the answer is an even index or -1. Odd entries are not
    // measured and cannot be returned.
    for (size_t i = 0; i < sectors.portals.size(); i += 2) {
        const Vec4& c = sectors.portals[i].centre;
        const float dx = c.x - point.x, dy = c.y - point.y, dz = c.z - point.z;
        // Squared distances order the portals just as distances do, so no root is taken. The w of
        // the point plays no part.
        const float d = dx * dx + dy * dy + dz * dz;
        // The first portal is taken whatever its distance. The strict comparison keeps the earlier
        // one on a tie: squared distances 9, 4 and 4 at indices 0, 2 and 4 give 2.
        if (best < 0 || d < bestDistance) {
            best = int(i);
            bestDistance = d;
        }
    }
    // With no portals the loop never runs and the script gets -1, which PortalAt refuses if it is
    // passed on.
    lua_pushinteger(L, best);
    return 1;
}

int PortalSetNearFar(lua_State* L)
{
    const float nearDistance = Number(L, 1);
    const float farDistance = Number(L, 2);
    SectorLock hold;
    // Writes both fields directly on each portal and does not check that near is below far.
    // PortalSetFarDistance changes a single portal and goes through its method.
    for (Portal& portal : GetSectorSystem().portals) {
        portal.nearDistance = nearDistance;
        portal.farDistance = farDistance;
    }
    return 0;
}

int PortalFront(lua_State* L)
{
    // This and the 0 of PortalBack are meant for the side argument of GetPortalIndexByName, so
    // scripts need not write the numbers themselves.
    lua_pushinteger(L, 1);
    return 1;
}

int PortalBack(lua_State* L)
{
    lua_pushinteger(L, 0);
    return 1;
}

int GetPortalIndexByName(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const int side = MorvekLua::ToLuaInt32(L, 2);
    SectorLock hold;
    // The search compares hashes, so the name goes through NameCrc first. Both arguments were read
    // before the lock was taken.
    lua_pushinteger(L, FindPortalIndex(NameCrc(name), side));
    return 1;
}

int PortalSetFarDistance(lua_State* L)
{
    const float farDistance = Number(L, 1);
    SectorLock hold;
    // The index comes second here, after the distance. lua_tonumber does not raise, so it may run
    // under the lock, but it reads a missing index as 0, which names the first portal.
    if (Portal* portal = PortalAt(lua_tonumber(L, 2)))
        portal->SetFarDistance(farDistance);
    return 0;
}

int PortalGetFarDistance(lua_State* L)
{
    SectorLock hold;
    const Portal* portal = PortalAt(lua_tonumber(L, 1));
    // The distance is read while the lock is still held, as it is released only on leaving the
    // function. An index that names no portal reads 0.
    lua_pushnumber(L, portal ? portal->farDistance : 0.0f);
    return 1;
}

int ListAllPortalNames(lua_State*) { return 0; }

int PortalDebug(lua_State* L)
{
    DisplayScriptState& state = DisplayScriptSettings();
    // Each call flips the display and also rewrites the value: PortalDebug(3) and then
    // PortalDebug() leaves the display as it was at first, with the value at 0.
    state.portalDebugDraw = !state.portalDebugDraw;
    state.portalDebugValue = lua_isnumber(L, 1) ? Number(L, 1) : 0.0f;
    return 0;
}

// --- queries and transforms -------------------------------------------------------------------

int GetScreenResolution(lua_State* L)
{
    // The viewport call fills in the corner too, but the script gets just width and height, in
    // that order.
    int x = 0, y = 0, width = 0, height = 0;
    GetScreenViewport(&x, &y, &width, &height);
    lua_pushinteger(L, width);
    lua_pushinteger(L, height);
    return 2;
}

int GetTextureDim(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    uint32_t width = 0, height = 0;
    // An unknown name or a texture that cannot be locked leaves both sizes at 0, so a script
    // should test for 0 before dividing by them.
    AssetCatalogItem* item = FindTextureAsset(AssetCatalog::AssetNameCrc(name, false), false);
    if (item != nullptr) {
        if (const auto* texture = static_cast<const TextureResource*>(AssetCatalog::LockAssetInternal(item, true))) {
            // The sizes are copied out between lock and unlock, because the texture pointer should
            // not be used once the lock is given back. The unlock stands inside the test, so a
            // failed lock is not released.
            width = texture->width;
            height = texture->height;
            AssetCatalog::UnlockAsset(item);
        }
    }
    lua_pushinteger(L, lua_Integer(width));
    lua_pushinteger(L, lua_Integer(height));
    return 2;
}

int ProjectWorldToScreen(lua_State* L)
{
    Vec4 position = ReadVec(L, 1);
    const Mat44 camera = ReadMat(L, 2);
    const Mat44 projection = ReadMat(L, 3);
    int x = 0, y = 0, width = 0, height = 0;
    GetScreenViewport(&x, &y, &width, &height);
    // WorldToScreen writes through these copies, which keeps the input whole in case the
    // projection fails.
    float px = position.x, py = position.y, pz = position.z;
    // The corner handed over is 0, 0 and not the viewport's own, so only its size enters the
    // projection.
    const bool ok = WorldToScreen(camera, projection, 0, 0, width, height, &px, &py, &pz);
    // On success x, y and z are replaced and w is kept. On failure the script gets false together
    // with the position it passed in, so it must look at the first result before using the second.
    if (ok)
        position = Vec4(px, py, pz, position.w);
    lua_pushboolean(L, ok);
    PushVec(L, position);
    return 2;
}

int GetAABB(lua_State* L)
{
    ModelInstance* instance = InstanceOf(MorvekLua::ToRenID(L, 1));
    // Two nils are pushed because the script expects two results on either path.
    if (instance == nullptr || instance->header == nullptr) {
        lua_pushnil(L);
        lua_pushnil(L);
        return 2;
    }
    const ModelInstanceHeader& h = *instance->header;
    const Mat44& m = h.world;
    Vec4 centre = h.boundsCentre;
    // With the static-position flag the centre is used as stored. Otherwise it goes through the
    // world matrix, whose translation is in row 3: a centre at x 1 under a plain shift of 10 along
    // x comes out at x 11.
    if ((h.lodFlags & kLodStaticPosition) == 0) {
        // The copy is needed because the loop overwrites the centre one component at a time while
        // later components still read the old values.
        const Vec4 c = centre;
        for (int k = 0; k < 4; ++k)
            centre[k] = c.x * m.m[0][k] + c.y * m.m[1][k] + c.z * m.m[2][k] + m.m[3][k];
    }
    const Vec4& e = h.boundsHalfExtent;
    Vec4 offset;
    for (int k = 0; k < 4; ++k)
        offset[k] = std::fabs(e.x * m.m[0][k] + e.y * m.m[1][k] + e.z * m.m[2][k]);
    PushVec(L, Vec4(centre.x - offset.x, centre.y - offset.y, centre.z - offset.z, centre.w - offset.w));
    PushVec(L, Vec4(centre.x + offset.x, centre.y + offset.y, centre.z + offset.z, centre.w + offset.w));
    return 2;
}

// A scale with a zero or non-finite axis is refused: the next scale divides by it.
int SetScale(lua_State* L)
{
    int done = 0;
    // Without a vector the Ren is not looked at and the answer is 0.
    if (MorvekLua::IsLuaVector(L, 2)) {
        const Vec4 scale = ReadVec(L, 2);
        ModelInstance* instance = InstanceOf(MorvekLua::ToRenID(L, 1));
        // The three axes are tested and w is not. A negative axis passes, since only zero and
        // non-finite values are refused.
        const bool usable = std::isfinite(scale.x) && std::isfinite(scale.y) && std::isfinite(scale.z) &&
                            scale.x != 0.0f && scale.y != 0.0f && scale.z != 0.0f;
        if (instance && instance->header && usable) {
            instance->header->SetScale(scale);
            done = 1;
        }
    }
    // The answer is the number 1 or 0, not a boolean. Lua treats 0 as true, so a script has to
    // compare it with 1 and not test it directly.
    lua_pushinteger(L, done);
    return 1;
}

// --- debug drawing: arguments checked, nothing drawn ----------------------------------------------

void OptionalColour(lua_State* L, int index)
{
    // Anything but a vector is ignored and not refused, so nil can stand in the colour's place.
    // The place itself stays taken, because arguments after it are read at fixed positions.
    if (MorvekLua::IsLuaVector(L, index))
        (void)ReadVec(L, index);
}

// The shared ending of drawing functions that answer true once their arguments have passed.
int True(lua_State* L)
{
    lua_pushboolean(L, true);
    return 1;
}

template <bool Timed>
int DrawText2D(lua_State* L)
{
    // The checks are made for their errors and their values are dropped, so a script with a bad
    // call fails at the call and not silently.
    luaL_checkstring(L, 1);
    luaL_checknumber(L, 2);
    luaL_checknumber(L, 3);
    OptionalColour(L, 4);
    // The time is at 5 with or without a colour, so a timed call without one is written
    // DrawText2DTimed("hi", 10, 20, nil, 3).
    if (Timed)
        luaL_checknumber(L, 5);
    return True(L);
}

template <bool Timed>
int DrawText3D(lua_State* L)
{
    luaL_checkstring(L, 1);
    (void)ReadVec(L, 2);
    OptionalColour(L, 3);
    // One argument fewer stands before the time than in DrawText2D, as the position is a single
    // vector.
    if (Timed)
        luaL_checknumber(L, 4);
    return True(L);
}

template <bool Timed>
int DrawBox(lua_State* L)
{
    (void)ReadVec(L, 1);
    (void)ReadVec(L, 2);
    OptionalColour(L, 3);
    if (Timed)
        luaL_checknumber(L, 4);
    return True(L);
}

template <bool Timed>
int DrawBoundingBox(lua_State* L)
{
    const RenID ren = MorvekLua::ToRenID(L, 1);
    OptionalColour(L, 2);
    // The time is checked only when the Ren has a model, so a timed call for a dead Ren answers
    // true even with no time given.
    if (Timed && InstanceOf(ren) != nullptr)
        luaL_checknumber(L, 3);
    return True(L);
}

// A place: a matrix, a Ren's world matrix, or a vector as the translation;
// false for a Ren that is dead or has no location.
bool ReadPlace(lua_State* L, int index)
{
    // The three forms are told apart by type, and a matrix or a vector is always a place. Only the
    // last form, a Ren id, can give false.
    if (MorvekLua::IsLuaMatrix(L, index)) {
        (void)ReadMat(L, index);
        return true;
    }
    if (MorvekLua::IsLuaVector(L, index)) {
        (void)ReadVec(L, index);
        return true;
    }
    return RenGetMatrix(MorvekLua::ToRenID(L, index)) != nullptr;
}

template <bool Timed>
int DrawRound(lua_State* L)
{
    bool read = ReadPlace(L, 1);
    // Each step runs only if those before it passed, so a bad place, radius or colour answers
    // false and does not raise. The time is the exception: once the rest is in order, a missing
    // time raises.
    read = read && lua_isnumber(L, 2);
    read = read && MorvekLua::IsLuaVector(L, 3);
    if (read) {
        (void)ReadVec(L, 3);
        if (Timed)
            luaL_checknumber(L, 4);
    }
    lua_pushboolean(L, read);
    return 1;
}

template <bool Timed>
int DrawAxes(lua_State* L)
{
    // A dead Ren ends the call quietly before the length is looked at, whereas a missing length
    // for a good place raises, unlike the radius in DrawRound.
    if (ReadPlace(L, 1)) {
        luaL_checknumber(L, 2);
        if (Timed)
            luaL_checknumber(L, 3);
    }
    return 0;
}

template <bool Timed>
int DrawLine(lua_State* L)
{
    (void)ReadVec(L, 1);
    (void)ReadVec(L, 2);
    // Two colours may be left out here, one for each end, which puts the time at 5. The screen and
    // the world rows share this body.
    OptionalColour(L, 3);
    OptionalColour(L, 4);
    if (Timed)
        luaL_checknumber(L, 5);
    return 0;
}

int DrawTriangle(lua_State* L)
{
    // Three corners and then three colours, all required. The outline argument after them is not
    // read.
    for (int i = 1; i <= 6; ++i)
        (void)ReadVec(L, i);
    return 0;
}

int DrawIcon2D(lua_State* L)
{
    luaL_checknumber(L, 1);
    luaL_checknumber(L, 2);
    // Kept because the name is looked up after the other checks; the texture found is dropped.
    const char* texture = luaL_checkstring(L, 3);
    luaL_checknumber(L, 4);
    (void)ReadVec(L, 5);
    (void)FindTextureAsset(AssetCatalog::AssetNameCrc(texture, false), false);
    return 0;
}

int DrawTexture3D(lua_State* L)
{
    (void)ReadVec(L, 1);
    const char* texture = luaL_checkstring(L, 2);
    // The scale is checked as a strict number between the texture name and the colour, so the
    // first bad argument in order is the one reported.
    luaL_checknumber(L, 3);
    (void)ReadVec(L, 4);
    (void)AssetCatalog::FindItem(AssetCatalog::AssetNameCrc(texture, false), ASSET_TYPE_TEXTURE);
    return 0;
}

int DrawPie(lua_State* L)
{
    (void)ReadMat(L, 1);
    (void)ReadVec(L, 5);
    (void)ReadVec(L, 6);
    // The matrix and the two colours are read; the radius and angles between them are not checked.
    return 0;
}

// Accepts any arguments, or none, without looking at them.
int ReadsNothing(lua_State*) { return 0; }

using F = MorvekLua::FunctionRecord;

// Some rows carry a null help text, so code that walks the table must test the text before reading
// it. For the material rows the second template argument picks the name compared: false for the
// shared submesh name, true for the unique one. Circle, sphere and geosphere rows use the same two
// instances of DrawRound.
const F kDisplayFunctions[] = {
    {"LoadMaterialLocal", LoadMaterialLocal, ""},
    {"GetMaterialLocal", GetMaterialLocal, ""},
    {"CreateOverrideMaterialLocal", CreateOverrideMaterialLocal, ""},
    {"LoadMaterialGlobal", LoadMaterialGlobal, ""},
    {"GetMaterialGlobal", GetMaterialGlobal, ""},
    {"CreateOverrideMaterialGlobal", CreateOverrideMaterialGlobal, ""},
    {"PrintShaderCacheStats", PrintShaderCacheStats, ""},
    {"SetMaterialPropertyBoolean", SetMaterialProperty<Kind::Boolean, false>, "( Ren, sMesh, sProperty, bValue, fLOD ) = nil 'Set a per-instance material property on every submesh of that name'"},
    {"SetMaterialPropertyFloat", SetMaterialProperty<Kind::Float, false>, "( Ren, sMesh, sProperty, fValue, fLOD ) = nil 'Set a per-instance material property on every submesh of that name'"},
    {"SetMaterialPropertyInt", SetMaterialProperty<Kind::Int, false>, "( Ren, sMesh, sProperty, iValue, fLOD ) = nil 'Set a per-instance material property on every submesh of that name'"},
    {"SetMaterialPropertyVector", SetMaterialProperty<Kind::Vector, false>, "( Ren, sMesh, sProperty, vValue, fLOD ) = nil 'Set a per-instance material property on every submesh of that name'"},
    {"SetMaterialPropertyExactSubmeshBoolean", SetMaterialProperty<Kind::Boolean, true>, "( Ren, sSubmesh, sProperty, bValue, fLOD ) = nil 'Set a per-instance material property on one submesh'"},
    {"SetMaterialPropertyExactSubmeshFloat", SetMaterialProperty<Kind::Float, true>, "( Ren, sSubmesh, sProperty, fValue, fLOD ) = nil 'Set a per-instance material property on one submesh'"},
    {"SetMaterialPropertyExactSubmeshInt", SetMaterialProperty<Kind::Int, true>, "( Ren, sSubmesh, sProperty, iValue, fLOD ) = nil 'Set a per-instance material property on one submesh'"},
    {"SetMaterialPropertyExactSubmeshVector", SetMaterialProperty<Kind::Vector, true>, "( Ren, sSubmesh, sProperty, vValue, fLOD ) = nil 'Set a per-instance material property on one submesh'"},
    {"Show", ShowHide<true>, nullptr},
    {"Hide", ShowHide<false>, nullptr},
    {"HideFromLayer", LayerQueue<true>, nullptr},
    {"UnhideFromLayer", LayerQueue<false>, nullptr},
    {"IsVisible", IsVisible, nullptr},
    {"EnableHud", EnableHud, nullptr},
    {"EnablePositionDistortion", EnablePositionDistortion, nullptr},
    {"lodThreshold", LodThreshold, "( fThreshold ) = nil 'Set the LOD threshold'"},
    {"PortalEnable", PortalEnable, "( iIndex, bEnable ) = nil 'Open or close a portal'"},
    {"GetNearestPortal", GetNearestPortal, "( vPos or Ren ) = ( int ) 'The portal nearest a point'"},
    {"PortalSetNearFar", PortalSetNearFar, "( fNear, fFar ) = nil 'Set the culling distances of every portal'"},
    {"PortalFront", PortalFront, "( ) = ( int ) 'The side of a portal's front'"},
    {"PortalBack", PortalBack, "( ) = ( int ) 'The side of a portal's back'"},
    {"GetPortalIndexByName", GetPortalIndexByName, "( sName, iSide ) = ( int ) 'The portal of that name and side'"},
    {"PortalSetFarDistance", PortalSetFarDistance, "( fFar, iIndex ) = nil 'Set the far distance of a portal'"},
    {"PortalGetFarDistance", PortalGetFarDistance, "( iIndex ) = ( float ) 'The far distance of a portal'"},
    {"ListAllPortalNames", ListAllPortalNames, "( ) = nil 'List the portals'"},
    {"PortalDebug", PortalDebug, "( [fValue] ) = nil 'Toggle the portal display'"},
    {"GetScreenResolution", GetScreenResolution, "( ) = ( iWidth, iHeight ) 'The size of the screen'"},
    {"GetTextureDim", GetTextureDim, "( sTexture ) = ( iWidth, iHeight ) 'The size of a texture'"},
    {"ProjectWorldToScreen", ProjectWorldToScreen, "( vPos, mCamera, mProjection ) = ( bool, vScreen ) 'Project a point onto the screen'"},
    {"GetAABB", GetAABB, "( Ren ) = ( vMax, vMin ) 'The world bounding box of a Ren's model'"},
    {"SetScale", SetScale, "( Ren, vScale ) = ( int ) 'this is for the renderable geo only, collision geo will be un-affected'"},
    {"DrawText2D", DrawText2D<false>, "( sText, fX, fY [, vColor] ) = ( bool ) 'Draw text on the screen'"},
    {"DrawText2DTimed", DrawText2D<true>, "( sText, fX, fY [, vColor], fTime ) = ( bool ) 'Draw text on the screen for a time'"},
    {"DrawText3D", DrawText3D<false>, "( sText, vPos [, vColor] ) = ( bool ) 'Draw text in the world'"},
    {"DrawText3DTimed", DrawText3D<true>, "( sText, vPos [, vColor], fTime ) = ( bool ) 'Draw text in the world for a time'"},
    {"DrawBox", DrawBox<false>, "( vCentre, vExtent [, vColor] ) = ( bool ) 'Draw a box'"},
    {"DrawBoxTimed", DrawBox<true>, "( vCentre, vExtent [, vColor], fTime ) = ( bool ) 'Draw a box for a time'"},
    {"DrawBoundingBox", DrawBoundingBox<false>, "( Ren [, vColor] ) = ( bool ) 'Draw the bounding box of a Ren'"},
    {"DrawBoundingBoxTimed", DrawBoundingBox<true>, "( Ren [, vColor], fTime ) = ( bool ) 'Draw the bounding box of a Ren for a time'"},
    {"DrawCircle", DrawRound<false>, "( vPos or mTransform or renID, fRadius, vColor ) = ( bool ) 'Draw a circle'"},
    {"DrawCircleTimed", DrawRound<true>, "( vPos or mTransform or renID, fRadius, vColor, fTime ) = ( bool ) 'Draw a circle for a time'"},
    {"DrawSphere", DrawRound<false>, "( vPos or mTransform or renID, fRadius, vColor ) = ( bool ) 'Draw a sphere'"},
    {"DrawSphereTimed", DrawRound<true>, "( vPos or mTransform or renID, fRadius, vColor, fTime ) = ( bool ) 'Draw a sphere for a time'"},
    {"DrawGeosphere", DrawRound<false>, "( vPos or mTransform or renID, fRadius, vColor ) = ( bool ) 'Draw a geosphere'"},
    {"DrawGeosphereTimed", DrawRound<true>, "( vPos or mTransform or renID, fRadius, vColor, fTime ) = ( bool ) 'Draw a geosphere for a time'"},
    {"DrawAxes", DrawAxes<false>, "( vPos or mTransform or renID, fLength ) = nil 'Draw axes'"},
    {"DrawAxesTimed", DrawAxes<true>, "( vPos or mTransform or renID, fLength, fTime ) = nil 'Draw axes for a time'"},
    {"DrawLine", DrawLine<false>, "( vStart, vEnd [, vStartColor [, vEndColor]] ) = nil 'Draw a line'"},
    {"DrawLineTimed", DrawLine<true>, "( vStart, vEnd [, vStartColor [, vEndColor]], fTime ) = nil 'Draw a line for a time'"},
    {"DrawLine2D", DrawLine<false>, "( vStart, vEnd [, vStartColor [, vEndColor]] ) = nil 'Draw a line on the screen'"},
    {"DrawLine2DTimed", DrawLine<true>, "( vStart, vEnd [, vStartColor [, vEndColor]], fTime ) = nil 'Draw a line on the screen for a time'"},
    {"DrawTriangle", DrawTriangle, "( v1, v2, v3, vColor1, vColor2, vColor3, bOutline ) = nil 'Draw a triangle'"},
    {"DrawIcon2D", DrawIcon2D, "( fX, fY, sTexture, fScale, vColor ) = nil 'Draw an icon on the screen'"},
    {"DrawTexture3D", DrawTexture3D, "( vPos, sTexture, fScale, vColor ) = nil 'Draw a texture in the world'"},
    {"DrawPie", DrawPie, "( mTransform, fRadius, fStart, fEnd, vInsideColor, vOutsideColor, bOutline ) = nil 'Draw a pie'"},
    {"DrawCylinder", ReadsNothing, "( ) = nil 'Draw a cylinder'"},
    {"DrawBone", ReadsNothing, "( ) = nil 'Draw a bone'"},
    {"DrawBoneByName", ReadsNothing, "( ) = nil 'Draw a bone by name'"},
    {"DrawQuad", ReadsNothing, "( ) = nil 'Draw a quad'"},
};

} // namespace
} // namespace DisplayScript

// Stands outside the unnamed namespace so that code elsewhere can reach the settings scripts
// change. The object is built on the first call, and each call returns the same one, so the
// reference may be kept; no lock is taken here.
DisplayScriptState& DisplayScriptSettings()
{
    static DisplayScriptState state;
    return state;
}

// A view of the static table, valid for the whole run and as long as the table has rows.
std::span<const MorvekLua::FunctionRecord> DisplayScriptFunctions() { return DisplayScript::kDisplayFunctions; }

} // namespace Morvek
