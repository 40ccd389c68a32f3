// Script module "nav": the closest usable node of the navigation graph,
// switching nav nodes and ambush points inside a volume on and off, and a
// random point of the graph around a target.
#include "game/scriptmodules/GameScriptModules.h"
#include "game/scriptmodules/GameScriptSupport.h"

#include "engine/entity/LocationComp.h"
#include "game/components/SpawnerManager.h"
#include "game/locomotion/CoverPointComp.h"
#include "game/locomotion/CoverPointManager.h"
#include "game/locomotion/NavManager.h"

#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <cmath>
#include <memory>

namespace Morvek {
namespace NavModule {
namespace {

using namespace GameScript;
using MorvekLua::ToRenID;

constexpr int kMaxVolumeNodes = 200;
constexpr int kRandomPointTries = 8;
constexpr int32_t kRandomPointMask = 1011;   // disabled, flying, jump and the script's switch
constexpr float kRandomPointSearch = 1.0f;
constexpr float kDefaultTargetRadius = 0.1f;
constexpr float kPi = 3.1415927f;

int FindClosestNav(lua_State* L)
{
    VintraMath::Vec4 at(0, 0, 0, 1);
    if (MorvekLua::IsLuaVector(L, 1))
        at = ReadVec4(L, 1);
    else
        GetRenPosition(ToRenID(L, 1), at);
    const float maxDistance = float(luaL_checknumber(L, 2));
    const float minRadius = float(luaL_checknumber(L, 3));
    const int32_t mask = lua_isnumber(L, 4) ? int32_t(MorvekLua::CheckLuaUint32(L, 4)) : kDisabled_Mask;
    VintraMath::Vec4 point;
    if (gpNavManager && gpNavManager->FindClosestNavComp(&point, at, maxDistance, mask, minRadius, nullptr, true))
        PushVec4(L, point);
    else
        lua_pushnil(L);
    return 1;
}

// The volume's world box: its centre and the distance from there to a corner.
VolumeComp* VolumeAndSphere(RenID ren, VintraMath::Vec4& centre, float& radius)
{
    VolumeComp* volume = gpVolumeManager && ren != 0 ? gpVolumeManager->Find(ren) : nullptr;
    if (volume == nullptr)
        return nullptr;
    VintraMath::Vec4 minimum, maximum;
    VolumeComp::GetWorldBounds(volume, minimum, maximum);
    centre = VintraMath::Vec4(minimum.x + 0.5f * (maximum.x - minimum.x), minimum.y + 0.5f * (maximum.y - minimum.y),
                              minimum.z + 0.5f * (maximum.z - minimum.z), 1.0f);
    const float dx = maximum.x - centre.x, dy = maximum.y - centre.y, dz = maximum.z - centre.z;
    radius = std::sqrt(dx * dx + dy * dy + dz * dz);
    return volume;
}

int EnablePathNodesInVolume(lua_State* L)
{
    VintraMath::Vec4 centre;
    float radius = 0.0f;
    VolumeComp* volume = VolumeAndSphere(ToRenID(L, 1), centre, radius);
    if (volume == nullptr || gpNavManager == nullptr)
        return 0;
    NavComp* nodes[kMaxVolumeNodes];
    const int count = gpNavManager->FindNavCompsInRadius(nodes, kMaxVolumeNodes, centre, radius, 0, 0.0f, true);
    bool enable = true;
    GetOptionalBoolArg(L, 2, &enable, true);
    for (int i = 0; i < count; ++i) {
            if (!VolumeComp::ContainsPoint(volume, nodes[i]->position, 0))
            continue;
        if (enable)
            nodes[i]->flags &= ~kDisabled_By_Script;
        else
            nodes[i]->flags |= kDisabled_By_Script;
    }
    return 0;
}

int EnableAmbushNodesInVolume(lua_State* L)
{
    VintraMath::Vec4 centre;
    float radius = 0.0f;
    VolumeComp* volume = VolumeAndSphere(ToRenID(L, 1), centre, radius);
    if (volume == nullptr || gpCoverPointManager == nullptr)
        return 0;
    bool enable = true;
    GetOptionalBoolArg(L, 2, &enable, true);
    auto found = std::make_unique<CompsInRadius<CoverPointComp>>();
    const int count = gpCoverPointManager->FindCoverPointsInRadius(centre, radius, *found, kCompsInRadiusMax);
    for (int i = 0; i < count; ++i) {
        // The search hands out what it found read-only; the covers are the manager's to change.
        auto* cover = const_cast<CoverPointComp*>(found->comps[i]);
        const VintraMath::Vec4* at = RenGetPosition(cover->owner);
        if (!(cover->flags & COVER_POINT_AMBUSH) || at == nullptr || !VolumeComp::ContainsPoint(volume, *at, 0))
            continue;
        cover->flags = enable ? cover->flags | kCoverEnabled : cover->flags & ~kCoverEnabled;
    }
    return 0;
}

int FindRandomPointNearTarget(lua_State* L)
{
    const RenID target = ToRenID(L, 1);
    const float distance = float(luaL_checknumber(L, 2));
    VintraMath::Vec4 at;
    if (!IsLiveRen(target) || !GetRenPosition(target, at) || gpNavManager == nullptr)
        return 0;
    const PhysicsComp* physics = gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(target) : nullptr;
    const float radius = physics ? physics->capsuleRadius : kDefaultTargetRadius;
    for (int attempt = 0; attempt < kRandomPointTries; ++attempt) {
        const float angle = VintraMath::RandomRange(-kPi, kPi);
        const VintraMath::Vec4 candidate(at.x + distance * std::sin(angle), at.y, at.z + distance * std::cos(angle), 1.0f);
        VintraMath::Vec4 found;
        if (!gpNavManager->FindNavCompNearPosition(&found, candidate, kRandomPointSearch, kRandomPointMask, radius, nullptr))
            continue;
        VintraMath::Vec4 ground;
        if (FindGround(ground, found)) {
            PushVec4(L, ground);
            return 1;
        }
    }
    return 0;
}

constexpr Function kFunctions[] = {
    {"FindClosestNav", FindClosestNav, "( ren or vPosition, maxDistance, minRadius, [mask] ) = ( vPosition or nil ) 'The closest point of a usable nav node'"},
    {"EnablePathNodesInVolume", EnablePathNodesInVolume, "( volume, [bEnable = true] ) = nil 'Switches the nav nodes inside a volume on or off'"},
    {"EnableAmbushNodesInVolume", EnableAmbushNodesInVolume, "( volume, [bEnable = true] ) = nil 'Switches the ambush points inside a volume on or off'"},
    {"FindRandomPointNearTarget", FindRandomPointNearTarget, "( target, maxDistance ) = ( vPosition ) 'A grounded point of the nav graph around a target'"},
};

constexpr MorvekLua::IntegerConstant kDisallowFlags[] = {
    {kDisabled_From_Ormandel, "kDisabled_From_Ormandel", nullptr}, {kFly, "kFly", nullptr},
    {kFiring, "kFiring", nullptr}, {kAction, "kAction", nullptr}, {kJump, "kJump", nullptr},
    {kDisabled_By_Dynamic_Object, "kDisabled_By_Dynamic_Object", nullptr},
    {kDisabled_By_No_Support, "kDisabled_By_No_Support", nullptr}, {kDisabled_By_Script, "kDisabled_By_Script", nullptr},
    {kLadder, "kLadder", nullptr}, {kStairs, "kStairs", nullptr}, {kSlow, "kSlow", nullptr},
    {kDisabled_Mask, "kDisabled_Mask", nullptr}, {0, nullptr, nullptr},
};

} // namespace
} // namespace NavModule

void RegisterNavScriptModule()
{
    using namespace NavModule;
    MorvekLua::AddModule("nav", nullptr);
    AddFunctions("nav", kFunctions);
    MorvekLua::AddIntegerConstantList("nav", "disallowFlags", kDisallowFlags);
}

} // namespace Morvek
