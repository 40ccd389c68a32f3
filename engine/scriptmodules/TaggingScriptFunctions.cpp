// "tagging": the climbable edges of Rens. Scripts add edges in a Ren's own
// frame, ask for the edges near a point, switch edges off and on, and toggle
// a Ren's edge display. An edge reaches scripts as a table whose "handle" is
// a light userdata holding the edge's place in its Ren's list, which
// EnableEdge and DisableEdge take back with the table's "ren_id".
#include "engine/scriptmodules/EngineScriptTables.h"
#include "engine/scriptmodules/PhysicsScriptSupport.h"

#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "simulation/destruction/EdgeSystemManager.h"

#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <cstdint>
#include <vector>

namespace Morvek {
namespace TaggingScript {
namespace {

using VintraMath::Vec4;

// The help text of ClosestEdgeToPoint states this reach as 10 units, so the two change together.
constexpr float kClosestEdgeReach = 10.0f;
// Both the size of the id array in GetClosestEdges and the limit it gives FindEdges, so a search
// cannot write past the array. The help text says "up to eight".
constexpr uint32_t kClosestEdgesMax = 8;

constexpr auto& ReadVec = PhysicsScript::CheckVec;

void SetVec(lua_State* L, const char* key, const Vec4& v)
{
    const float f[4] = {v.x, v.y, v.z, v.w};
    MorvekLua::PushLuaVector(L, key, f, -1);
}

// The edge-system component of a live Ren; null otherwise.
EdgeSystemComp* EdgesOf(RenID ren)
{
    // Looks up without creating: a Ren that never got edges answers null here, while SetEdgesLocal
    // makes the component.
    return gpEdgeSystemManager && RenIsValid(ren) ? gpEdgeSystemManager->GetEdgeSystemComp(ren) : nullptr;
}

// The place of the edge in its owner's list; -1 when the owner does not list it.
int PlaceInOwner(int id, RenID owner)
{
    // A linear walk of the owner's list, made once for each edge a query returns. The place names
    // the same edge only while the list keeps its order.
    if (EdgeSystemComp* comp = EdgesOf(owner))
        for (int i = 0; i < comp->GetEdgeCount(); ++i)
            if (comp->GetEdgeId(i) == id)
                return i;
    return -1;
}

// Fills the table on top of the stack with the edge's query result.
void SetEdgeResult(lua_State* L, int id, const Vec4& point, bool positionW1)
{
    // The manager is used untested: both callers come here only after FindEdges on it has reported
    // this id.
    const Edge* edge = gpEdgeSystemManager->GetEdge(id);
    Vec4 closest;
    gpEdgeSystemManager->DistanceToEdge(id, point, &closest);
    // GetClosestEdges asks for w = 1 in "pos"; ClosestEdgeToPoint passes on the w that
    // DistanceToEdge leaves.
    if (positionW1)
        closest.w = 1.0f;
    SetVec(L, "pos", closest);
    SetVec(L, "begin3D", edge->GetStartPoint());
    SetVec(L, "end3D", edge->GetEndPoint());
    MorvekLua::PushLuaRenID(L, "ren_id", edge->GetOwner(), -1);
    MorvekLua::PushLuaInt(L, "flags", int(edge->GetFlags()), -1);
    const int place = PlaceInOwner(id, edge->GetOwner());
    // Place 0 is a real place and becomes a null light userdata, which still passes
    // lua_islightuserdata later. At -1 the key stays unset, and EdgeOfResult then refuses the
    // table.
    if (place >= 0)
        MorvekLua::PushLuaPtr(L, "handle", reinterpret_cast<void*>(uintptr_t(place)), -1);
}

uint32_t EdgeFlagsArg(lua_State* L, int index)
{
    // The cast keeps the bits of a negative number: -1 becomes 0xFFFFFFFF, every flag set.
    return uint32_t(MorvekLua::ToLuaInt32(L, index));
}

int GetAllRens(lua_State* L)
{
    lua_newtable(L);
    int n = 0;
    // One entry for each volume, numbered from 1. Without the volume manager the script still gets
    // a table, an empty one.
    if (gpVolumeManager)
        for (VolumeComp* volume : gpVolumeManager->Volumes().vector()) {
            MorvekLua::lua_pushrenid(L, volume->renID);
            lua_rawseti(L, -2, ++n);
        }
    return 1;
}

int SetEdgesLocal(lua_State* L)
{
    const RenID ren = MorvekLua::ToRenID(L, 1);
    // The component is made before argument 2 is looked at, so a call without a table adds no edge
    // and still answers true.
    EdgeSystemComp* comp = gpEdgeSystemManager && RenIsValid(ren) ? gpEdgeSystemManager->GetOrCreateComp(ren) : nullptr;
    if (comp == nullptr) {
        lua_pushboolean(L, false);
        return 1;
    }
    if (lua_istable(L, 2)) {
        const int count = int(lua_objlen(L, 2));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, 2, i);
            const int entry = lua_gettop(L);
            const bool isTable = lua_istable(L, entry);
            // The nil takes the place of the missing point, so ReadVec finds a value at -1 and the
            // pop after it stays balanced for either kind of entry.
            if (isTable)
                lua_rawgeti(L, entry, 1);
            else
                lua_pushnil(L);
            const Vec4 start = ReadVec(L, -1);
            lua_pop(L, 1);
            if (isTable)
                lua_rawgeti(L, entry, 2);
            else
                lua_pushnil(L);
            const Vec4 end = ReadVec(L, -1);
            lua_pop(L, 1);
            // { a, b } has length 2 and keeps type 1; { a, b, 4 } has length 3, so the third
            // element is read and the type is 4.
            uint32_t type = 1;
            if (lua_objlen(L, entry) > 2) {
                lua_rawgeti(L, entry, 3);
                type = EdgeFlagsArg(L, -1);
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
            // AddEdge gets the zero-based position in this call's table: entry 1 passes 0, entry 2
            // passes 1, and the next call starts from 0 again.
            comp->AddEdge(i - 1, start, end, type);
        }
    }
    lua_pushboolean(L, true);
    return 1;
}

int ClosestEdgeToPoint(lua_State* L)
{
    const Vec4 point = ReadVec(L, 1);
    const uint32_t flags = EdgeFlagsArg(L, 2);
    int id = -1;
    const bool found = gpEdgeSystemManager &&
                       gpEdgeSystemManager->FindEdges(&id, 1, point, kClosestEdgeReach, flags, nullptr) == 1;
    // When no edge is found the table holds "success" = false and nothing else, so scripts test
    // that key before reading "pos".
    lua_newtable(L);
    MorvekLua::PushLuaBool(L, "success", found, -1);
    if (found)
        SetEdgeResult(L, id, point, false);
    return 1;
}

int GetClosestEdges(lua_State* L)
{
    const Vec4 point = ReadVec(L, 1);
    const float radius = MorvekLua::ToLuaFloat(L, 2);
    const uint32_t flags = lua_isnumber(L, 3) ? EdgeFlagsArg(L, 3) : 0;
    int ids[kClosestEdgesMax];
    // A radius of 0, a negative one or NaN fails the comparison, and no search is made.
    const uint32_t count =
        gpEdgeSystemManager && radius > 0.0f ? gpEdgeSystemManager->FindEdges(ids, kClosestEdgesMax, point, radius, flags, nullptr) : 0;
    // No edge means no return value: the script sees nil, not an empty table.
    if (count == 0)
        return 0;
    lua_createtable(L, int(count), 0);
    for (uint32_t i = 0; i < count; ++i) {
        lua_newtable(L);
        SetEdgeResult(L, ids[i], point, true);
        lua_rawseti(L, -2, int(i) + 1);
    }
    return 1;
}

// The edge a query result names: its "ren_id" must have edges and its
// "handle" be a place in their list.
Edge* EdgeOfResult(lua_State* L)
{
    if (!lua_istable(L, 1))
        return nullptr;
    // Each field is read while it is on top of the stack, and both are popped together once the
    // handle has been turned into a number.
    lua_getfield(L, 1, "ren_id");
    const RenID owner = MorvekLua::ToRenID(L, -1);
    lua_getfield(L, 1, "handle");
    const bool isHandle = lua_islightuserdata(L, -1) != 0;
    const uintptr_t place = isHandle ? reinterpret_cast<uintptr_t>(lua_touserdata(L, -1)) : 0;
    lua_pop(L, 2);
    EdgeSystemComp* comp = EdgesOf(owner);
    // The place is checked against the list as it stands now: with 3 edges, 0 to 2 pass and 3 is
    // refused.
    if (comp == nullptr || !isHandle || place >= uintptr_t(comp->GetEdgeCount()))
        return nullptr;
    return comp->GetEdge(int(place));
}

// One body for EnableEdge and DisableEdge. The answer is false when the table names no edge, and
// nothing is switched.
template <bool On>
int SwitchEdge(lua_State* L)
{
    Edge* edge = EdgeOfResult(L);
    if (edge)
        edge->SetEnabled(On);
    lua_pushboolean(L, edge != nullptr);
    return 1;
}

int ToggleEdgeDebugging(lua_State* L)
{
    const RenID ren = MorvekLua::ToRenID(L, 1);
    // The display toggles only for a Ren that has a record and is flagged as in the world; for
    // another Ren the call does nothing.
    const Ren* record = RenGetRecord(ren);
    if (gpEdgeSystemManager && record && (record->flags & kRenFlagInWorld) != 0)
        gpEdgeSystemManager->ToggleDebugDraw(ren);
    return 0;
}

// A Ren without an edge component is left without one, and null places in the list are skipped.
template <bool On>
int SwitchAllEdges(lua_State* L)
{
    if (EdgeSystemComp* comp = EdgesOf(MorvekLua::ToRenID(L, 1)))
        for (int i = 0; i < comp->GetEdgeCount(); ++i)
            if (Edge* edge = comp->GetEdge(i))
                edge->SetEnabled(On);
    return 0;
}

const MorvekLua::FunctionRecord kTaggingFunctions[] = {
    {"GetAllRens", GetAllRens, "( ) = ( table ) 'Every Ren with a trigger volume'"},
    {"SetEdgesLocal", SetEdgesLocal, "( Ren, { { vStart, vEnd [, iType] }, ... } ) = ( bool ) 'Add edges in the Ren's local frame'"},
    {"ClosestEdgeToPoint", ClosestEdgeToPoint, "( vPos [, iFlags] ) = ( table ) 'The nearest edge within 10 units; success tells whether there was one'"},
    {"GetClosestEdges", GetClosestEdges, "( vPos, fRadius [, iFlags] ) = ( table ) 'Up to eight edges within the radius, nearest first'"},
    {"EnableEdge", SwitchEdge<true>, "( tEdge ) = ( bool ) 'Enable an edge a query returned'"},
    {"DisableEdge", SwitchEdge<false>, "( tEdge ) = ( bool ) 'Disable an edge a query returned'"},
    {"ToggleEdgeDebugging", ToggleEdgeDebugging, "( Ren ) = nil 'Toggle the display of a Ren's edges'"},
    {"DisableAllEdgesInRen", SwitchAllEdges<false>, "( Ren ) = nil 'Disable every edge of a Ren'"},
    {"EnableAllEdgesInRen", SwitchAllEdges<true>, "( Ren ) = nil 'Enable every edge of a Ren'"},
};

} // namespace
} // namespace TaggingScript

// The span views a table with static storage, so it stays valid for the whole run and nothing is
// copied.
std::span<const MorvekLua::FunctionRecord> TaggingScriptFunctions() { return TaggingScript::kTaggingFunctions; }

} // namespace Morvek
