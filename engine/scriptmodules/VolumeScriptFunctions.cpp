// "volume": trigger volumes of Rens: making and shaping them, switching them
// on and off, which volume holds a point, which Rens stand inside, and
// hiding the moving props of an area for a cinematic.
#include "engine/scriptmodules/EngineScriptTables.h"
#include "engine/scriptmodules/PhysicsScriptSupport.h"

#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "engine/base/GameMessageMgr.h"
#include "game/components/ScriptComp.h"
#include "game/components/ScriptManager.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/PhysicsManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Morvek {
namespace VolumeScript {
namespace {

using PhysicsScript::CheckVec;
using PhysicsScript::PushNil;
using PhysicsScript::PushVec3;
using VintraMath::Vec4;

// The limit given to the physics search in HideAllDynamicObjectsInVolume; it bounds how many
// components one call looks at.
constexpr int kHideMaxComps = 256;
// The bit that marks a moving physics component, tested against its combined type flags.
constexpr uint32_t kDynamicType = 2;

// Remembers what HideAllDynamicObjectsInVolume hid until RestoreAllHiddenDynamicObjects shows it
// again. There is one list for the module, not one for each volume: hiding in two volumes and
// restoring once shows the props of both.
std::vector<RenID>& HiddenRens()
{
    static std::vector<RenID> hidden;
    return hidden;
}

// The volume of a live Ren, found by its full handle; null for none.
VolumeComp* VolumeOf(lua_State* L, int index)
{
    const RenID ren = MorvekLua::ToRenID(L, index);
    return gpVolumeManager && RenIsValid(ren) ? gpVolumeManager->Find(ren) : nullptr;
}

// A group mask: 16 bits; a number outside them, or not whole, raises.
uint16_t CheckGroupMask(lua_State* L, int index)
{
    const int32_t mask = MorvekLua::CheckLuaInt32(L, index);
    // 65535 passes, while -1 and 65536 raise with the argument's index, so the cast below drops no
    // bits.
    luaL_argcheck(L, mask >= 0 && mask <= 0xFFFF, index, "group mask of 16 bits expected");
    return uint16_t(mask);
}

// Argument index as a point: a vector, or where a live Ren stands; false
// for a dead Ren or one without a location.
bool ReadPoint(lua_State* L, int index, Vec4& out)
{
    if (MorvekLua::IsLuaVector(L, index)) {
        out = CheckVec(L, index);
        return true;
    }
    // out is written only when a place was found, so callers must test the result before they use
    // the point.
    const VintraMath::Vec4* at = RenGetPosition(MorvekLua::ToRenID(L, index));
    if (at == nullptr)
        return false;
    out = *at;
    return true;
}

// Expects the table on top of the stack; once the Ren is pushed, the table lies at -2. The counter
// goes up before the store, so the first entry lands at index 1 as Lua lists need, and the stack
// ends as it began.
void AppendRen(lua_State* L, int& n, RenID ren)
{
    MorvekLua::lua_pushrenid(L, ren);
    lua_rawseti(L, -2, ++n);
}

int GetAllRens(lua_State* L)
{
    // Made before the manager is tested, so a script can loop over the result even when it is
    // empty.
    lua_newtable(L);
    int n = 0;
    if (gpVolumeManager)
        for (VolumeComp* volume : gpVolumeManager->Volumes().vector())
            AppendRen(L, n, volume->renID);
    return 1;
}

int GetAllRensInside(lua_State* L)
{
    VolumeComp* volume = VolumeOf(L, 1);
    lua_newtable(L);
    if (volume == nullptr)
        return 1;
    int n = 0;
    const RenTable& table = GetRenTable();
    // Walks the whole Ren table, so the cost grows with the number of slots and not with the size
    // of the volume.
    for (uint32_t slot = 0; slot < table.count; ++slot) {
        if (!RenSlotIsLive(table, slot))
            continue;
        const Ren& ren = table.records[slot];
        // The volume's own Ren is left out, and a Ren without a location has no position to test.
        // Only the position counts: a large object that reaches into the volume from outside is
        // not listed.
        if (ren.location == nullptr || ren.id == volume->renID)
            continue;
        if (VolumeComp::ContainsPoint(volume, ren.location->Position(), 0))
            AppendRen(L, n, ren.id);
    }
    return 1;
}

// The result tells whether the Ren has a volume, not whether its state changed: enabling twice
// gives true both times.
template <bool On>
int Switch(lua_State* L)
{
    VolumeComp* volume = VolumeOf(L, 1);
    if (volume)
        volume->SetEnabled(On);
    lua_pushboolean(L, volume != nullptr);
    return 1;
}

int SetVolume(lua_State* L)
{
    const RenID ren = MorvekLua::ToRenID(L, 1);
    Ren* record = RenGetRecord(ren);
    // A Ren that already has a volume keeps its component and is reshaped. A dead Ren gives false
    // before the other arguments are read.
    VolumeComp* volume = record && gpVolumeManager ? gpVolumeManager->GetOrCreateComp(ren) : nullptr;
    if (volume == nullptr) {
        lua_pushboolean(L, false);
        return 1;
    }
    // Done before the position is written below, so that a Ren without a location gets one to hold
    // it.
    if (gpLocationManager)
        gpLocationManager->GetOrCreateLocationComp(ren);
    const Vec4 position = CheckVec(L, 2);
    // With a display the vector is the volume's offset from the Ren, so the visible object stays
    // where it is; without one the Ren itself is moved. (0, 2, 0) is thus an offset in the first
    // case and a position in the second.
    if (record->display)
        volume->SetLocalOffset(position);
    else
        RenRecordSetPosition(record, Vec4(position.x, position.y, position.z, 1.0f));
    volume->SetExtents(CheckVec(L, 3));
    // The shape comes as a name, hashed here, or as a light userdata that carries the hash as its
    // address. Any other value leaves 0.
    uint32_t type = 0;
    if (lua_type(L, 4) == LUA_TSTRING)
        type = NameCrc(lua_tostring(L, 4));
    else if (lua_islightuserdata(L, 4))
        type = uint32_t(reinterpret_cast<uintptr_t>(lua_touserdata(L, 4)));
    const uint16_t mask = lua_isnoneornil(L, 5) ? 0 : CheckGroupMask(L, 5);
    // An empty string counts as no script, and asking for the exact type keeps a number from being
    // taken as a script name. The message component is requested before the script is attached.
    if (lua_type(L, 6) == LUA_TSTRING && lua_objlen(L, 6) > 0) {
        if (gpGameMessageMgr)
            gpGameMessageMgr->GetOrCreateMessageComp(ren);
        if (ScriptComp* script = gpScriptManager ? gpScriptManager->GetOrCreateScriptComp(ren) : nullptr)
            script->AttachScript(lua_tostring(L, 6));
    }
    volume->SetShapeType(type);
    volume->SetGroupMask(mask);
    // Stands last, after the place, extents, shape and mask are set, so that the update works from
    // the finished volume.
    gpVolumeManager->UpdateCompBroadphase(ren);
    lua_pushboolean(L, true);
    return 1;
}

int GetContaining(lua_State* L)
{
    Vec4 point;
    if (!ReadPoint(L, 1, point) || gpVolumeManager == nullptr)
        return PushNil(L);
    const uint16_t mask = lua_isnoneornil(L, 2) ? 0 : CheckGroupMask(L, 2);
    RenID owner = 0;
    // A mask left out is passed as 0. The point must be known first: a dead Ren gives nil without
    // a search.
    if (!gpVolumeManager->GetContaining(point, nullptr, nullptr, &owner, mask))
        return PushNil(L);
    MorvekLua::lua_pushrenid(L, owner);
    return 1;
}

int IsInside(lua_State* L)
{
    VolumeComp* volume = VolumeOf(L, 1);
    Vec4 point;
    // The order matters: && stops at the first failure, so without a volume argument 2 is not
    // read, and a point that was not filled in does not reach ContainsPoint.
    lua_pushboolean(L, volume && ReadPoint(L, 2, point) && VolumeComp::ContainsPoint(volume, point, 0));
    return 1;
}

int GetScale(lua_State* L)
{
    VolumeComp* volume = VolumeOf(L, 1);
    // A Ren without a volume gives (0, 0, 0) and not nil.
    const Vec4 e = volume ? volume->extents : Vec4(0, 0, 0, 0);
    PushVec3(L, e.x, e.y, e.z);
    return 1;
}

int SnapInDirection(lua_State* L)
{
    VolumeComp* volume = VolumeOf(L, 1);
    Vec4 point = CheckVec(L, 2);
    const Vec4 direction = CheckVec(L, 3);
    // The point is moved in place, so without a volume the script gets back the one it passed in.
    if (volume)
        VolumeComp::SnapInDirection(volume, point, direction);
    PushVec3(L, point.x, point.y, point.z);
    return 1;
}

int HideAllDynamicObjectsInVolume(lua_State* L)
{
    VolumeComp* volume = VolumeOf(L, 1);
    const VintraMath::Vec4* centre = volume ? RenGetPosition(volume->renID) : nullptr;
    if (centre == nullptr || gpPhysicsManager == nullptr)
        return 0;
    Vec4 minimum, maximum;
    VolumeComp::GetWorldBounds(volume, minimum, maximum);
    // Far enough from the Ren to reach every corner of the volume.
    float radius = 0.0f;
    for (const Vec4& corner : {minimum, maximum}) {
        const float dx = std::fabs(corner.x - centre->x);
        const float dy = std::fabs(corner.y - centre->y), dz = std::fabs(corner.z - centre->z);
        radius = std::fmax(radius, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    // Kept between calls, so the buffer is allocated once; its content belongs to the latest
    // search, and just the first count entries are read.
    static auto found = std::make_unique<CompsInRadius<PhysicsComp>>();
    // The sphere only gathers candidates; ContainsPoint below decides which of them are hidden.
    const int count = gpPhysicsManager->GatherCompsInRadius(*centre, radius + 1.0f, nullptr, *found, kHideMaxComps, false);
    for (int i = 0; i < count; ++i) {
        const PhysicsComp* comp = found->comps[i];
        const Ren* ren = RenGetRecord(comp->renID);
        // Requiring the visible flag keeps props that something else has already hidden out of the
        // list, so that a later restore does not show them.
        if (ren == nullptr || (comp->GetCombinedTypeFlags() & kDynamicType) == 0 ||
            (ren->flags & kRenFlagInWorld) == 0 || (ren->flags & kRenFlagVisible) == 0)
            continue;
        const VintraMath::Vec4* at = RenGetPosition(comp->renID);
        if (at && VolumeComp::ContainsPoint(volume, *at, 0)) {
            RenSetVisible(comp->renID, false, true);
            HiddenRens().push_back(comp->renID);
        }
    }
    return 0;
}

int RestoreAllHiddenDynamicObjects(lua_State*)
{
    // A Ren may have gone since it was hidden, so each handle is checked before use. Clearing the
    // list makes a second call do nothing.
    for (RenID ren : HiddenRens())
        if (RenIsValid(ren))
            RenSetVisible(ren, true, true);
    HiddenRens().clear();
    return 0;
}

int ToggleDebugDraw(lua_State* L)
{
    if (gpVolumeManager)
        gpVolumeManager->ToggleDebugDraw();
    // Gives false whatever the new state is, as the help text states.
    lua_pushboolean(L, false);
    return 1;
}

// Each record holds the name scripts use, the handler and a help text. Enable and Disable are the
// two forms of Switch.
constexpr MorvekLua::FunctionRecord kFunctions[] = {
    {"GetAllRens", GetAllRens, "( ) = ( { ren } ) 'The owners of every volume'"},
    {"GetAllRensInside", GetAllRensInside, "( renVolume ) = ( { ren } ) 'The Rens standing inside a volume'"},
    {"Enable", Switch<true>, "( ren ) = ( bool ) 'Switches the volume on'"},
    {"Disable", Switch<false>, "( ren ) = ( bool ) 'Switches the volume off'"},
    {"SetVolume", SetVolume, "( ren, vPosition, vScale, type, [groupMask], [sScript] ) = ( bool ) 'Gives a Ren a volume of a shape'"},
    {"GetContaining", GetContaining, "( ren or vPoint, [mask] ) = ( ren ) 'The first volume holding a point'"},
    {"IsInside", IsInside, "( renVolume, ren or vPoint ) = ( bool ) 'The volume holds the point'"},
    {"GetScale", GetScale, "( ren ) = ( vec ) 'The volume's extents'"},
    {"SnapInDirection", SnapInDirection, "( ren, vPoint, vDirection ) = ( vec ) 'The point moved along the direction to the volume's edge'"},
    {"HideAllDynamicObjectsInVolume", HideAllDynamicObjectsInVolume, "( ren ) = nil 'Hides the moving props inside a volume'"},
    {"RestoreAllHiddenDynamicObjects", RestoreAllHiddenDynamicObjects, "( ) = nil 'Shows the hidden props again'"},
    {"ToggleDebugDraw", ToggleDebugDraw, "( ) = ( false ) 'Flips drawing of every volume'"},
};

} // namespace
} // namespace VolumeScript

std::span<const MorvekLua::FunctionRecord> VolumeScriptFunctions() { return VolumeScript::kFunctions; }

} // namespace Morvek
