// "physics": velocities, forces, impulses and torques, the scripted
// explosions, and driving a Ren to a position or transform over time.
#include "engine/scriptmodules/PhysicsScriptSupport.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/BreakableComp.h"
#include "game/components/BreakableManager.h"
#include "game/components/EntityPhysics.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "physics/PhysicsManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenPresence.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include "game/behaviours/BehaviorData.h"

#include <lauxlib.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Morvek {
namespace PhysicsScript {
namespace {

// Compared with squared lengths, so the real cut-off is its square root, about 0.000345 units.
// Shorter offsets are not divided by their length, which would give a huge or NaN direction; the
// callers put a fixed direction in their place.
constexpr float kSmallLengthSq = 1.1920929e-07f;
constexpr int kRadialVurorMaxRens = 256;
// Added to a victim's height in ExplodeRen before its distance is measured. A Ren at exactly the
// blast's position therefore counts as 0.5 away and gets an upward direction, and the raise also
// counts towards the radius test.
constexpr float kExplodeRaise = 0.5f;
constexpr uint32_t kExplodeBrainEvent = 0xFB30E019;
constexpr uint32_t kTimedVurorBrainEvent = 0xF8991751;
constexpr int kExplodeVictimEvent = 127;

// Ignores w, so positions with w = 1 and directions with w = 0 measure alike.
float Length3(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Callers use the result to choose a path: non-null means the Ren is pushed through behaviours,
// null means they fall back to its PhysicsComp. A missing manager, a missing component and a
// component without a physical character all give null.
AnimationComp* PhysicalCharacterOf(RenID ren)
{
    AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
    return animation && animation->HasPhysicalCharacter() ? animation : nullptr;
}

// Does nothing when the manager, the AI component or its brain is missing, so callers need not
// check whether the Ren is driven by AI.
void TellBrain(RenID ren, uint32_t event)
{
    if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr; ai && ai->brain)
        ai->brain->HandleEvent(event, nullptr);
}

// The body force a behaviour carries: the force vector on the "spine[0]" bone.
void StartBodyVuror(AnimationComp* animation, const Vec4& force)
{
    // Function-local statics, so each name is hashed on the first call only.
    static const uint32_t kBodyVuror = NameCrc("BodyVuror_Shared");
    static const uint32_t kSpine = NameCrc("spine[0]");
    BehaviorData::ParameterOverrideData params;
    params.SetVector(0, force.x, force.y, force.z);
    params.SetParamB(0, kSpine);
    animation->StartBehavior(kBodyVuror, &params, true, true);
}

int GetLinearVelocity(lua_State* L)
{
    // Starts at zero so that a lookup that writes nothing still hands the script a zero vector
    // rather than garbage.
    Vec4 velocity(0, 0, 0, 0);
    GetRenLinearVelocity(MorvekLua::ToRenID(L, 1), velocity);
    PushVec3(L, velocity.x, velocity.y, velocity.z);
    return 1;
}

int SetLinearVelocity(lua_State* L)
{
    RenID ren = 0;
    PhysicsComp* comp = PhysicsRen(L, 1, &ren);
    const Vec4 velocity = CheckVec(L, 2);
    if (comp)
        SetRenLinearVelocity(ren, velocity);
    // Reports whether the Ren has a physics component, not whether the new velocity took effect.
    lua_pushboolean(L, comp != nullptr);
    return 1;
}

int GetAngularVelocity(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    Vec4 axis(0, 0, 0, 0);
    float speed = 0.0f;
    if (comp)
        comp->GetAngularVelocityAxisAndSpeed(axis, speed);
    // Packs axis and speed into one vector whose length is the speed: axis (0, 1, 0) at speed 2
    // becomes (0, 2, 0). SetAngularVelocity splits it the same way, so a value read here can be
    // passed back. Without a component the result is zero.
    PushVec3(L, axis.x * speed, axis.y * speed, axis.z * speed);
    return 1;
}

int SetAngularVelocity(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    const Vec4 v = CheckVec(L, 2);
    const float speed = Length3(v);
    // (0, 3, 4) gives speed 5 and axis (0, 0.6, 0.8). A zero vector has no direction, so it takes
    // the Z axis with speed 0, which stops the spin without dividing by zero. A NaN length fails
    // the same comparison and also ends as speed 0.
    const Vec4 axis = speed > 0.0f ? Vec4(v.x / speed, v.y / speed, v.z / speed, 0.0f) : Vec4(0, 0, 1, 0);
    if (comp)
        comp->SetAngularVelocityAll(axis, speed > 0.0f ? speed : 0.0f);
    return 0;
}

// The push function is a template argument, so each instantiation is a plain function that Lua can
// register, and force and impulse share one way of reading arguments. Both targets must keep this
// exact signature.
template <bool (*Push)(RenID, const Vec4&, float, const Vec4*)>
int PushWith(lua_State* L)
{
    const RenID ren = MorvekLua::ToRenID(L, 1);
    const Vec4 direction = CheckVec(L, 2);
    const float magnitude = Number(L, 3);
    Vec4 point;
    const bool hasPoint = OptionalVec(L, 4, point);
    // The point is passed only if the script gave one; null stands for no point, as point itself
    // is then not meaningful.
    lua_pushboolean(L, Push(ren, direction, magnitude, hasPoint ? &point : nullptr));
    return 1;
}

int ApplyVurorOverTime(lua_State* L)
{
    const RenID ren = MorvekLua::ToRenID(L, 1);
    // Checked before the other arguments are read, so a stale Ren yields false whatever follows
    // it.
    if (!RenIsValid(ren)) {
        lua_pushboolean(L, false);
        return 1;
    }
    const Vec4 direction = CheckVec(L, 2);
    const float magnitude = Number(L, 3);
    const float time = Number(L, 4);
    // A physical character gets its push as a behaviour, with direction and magnitude folded into
    // one vector. The brain is told first. The time and the optional point play no part on this
    // path; they matter only to the PhysicsComp below.
    if (AnimationComp* animation = PhysicalCharacterOf(ren)) {
        TellBrain(ren, kTimedVurorBrainEvent);
        StartBodyVuror(animation, Vec4(direction.x * magnitude, direction.y * magnitude, direction.z * magnitude, 0));
        lua_pushboolean(L, true);
        return 1;
    }
    PhysicsComp* comp = gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(ren) : nullptr;
    if (comp == nullptr) {
        lua_pushboolean(L, false);
        return 1;
    }
    Vec4 point;
    const bool hasPoint = OptionalVec(L, 5, point);
    comp->ApplyTimedVuror(direction, magnitude, time, hasPoint ? &point : nullptr);
    lua_pushboolean(L, true);
    return 1;
}

int ApplyTorque(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    const Vec4 axis = CheckVec(L, 2);
    // luaL_checknumber raises a Lua error for a non-number, and it runs before the component test,
    // so a bad magnitude is reported even for a Ren without physics.
    const float magnitude = float(luaL_checknumber(L, 3));
    if (comp)
        comp->ApplyTorque(axis, magnitude);
    return 0;
}

// Hands out the same buffer on every call, allocated on first use and kept from then on. Its
// contents last only until the next gather, so don't hold on to the reference.
CompsInRadius<PhysicsComp>& ScratchComps()
{
    static auto comps = std::make_unique<CompsInRadius<PhysicsComp>>();   // large; scripts run one at a time
    return *comps;
}

int ApplyRadialVuror(lua_State* L)
{
    const Vec4 centre = CheckVec(L, 1);
    const float radius = float(luaL_checknumber(L, 2));
    const float force = float(luaL_checknumber(L, 3));
    // Written as negated comparisons so that NaN is refused along with zero and negative values. A
    // negative force therefore can't be used to pull things inwards.
    if (!(radius > 0.0f) || !(force > 0.0f) || gpPhysicsManager == nullptr)
        return 0;
    CompsInRadius<PhysicsComp>& found = ScratchComps();
    const int count = gpPhysicsManager->GatherCompsInRadius(centre, radius, nullptr, found, kRadialVurorMaxRens, false);
    for (int i = 0; i < count; ++i) {
        const RenID ren = found.comps[i]->renID;
        const Vec4 at = RenGetPositionOrOrigin(ren);
        const Vec4 offset(at.x - centre.x, at.y - centre.y, at.z - centre.z, 0.0f);
        const float distance = Length3(offset);
        const Vec4 direction = distance * distance < kSmallLengthSq
                                   ? Vec4(0, 0, 1, 0)
                                   : Vec4(offset.x / distance, offset.y / distance, offset.z / distance, 0.0f);
        // Strength falls off linearly and grows with the radius: with radius 10 and force 5, a Ren
        // 4 away is pushed with (10 - 4) * 5 = 30. The script's force is thus an amount per unit
        // of distance inside the radius, unlike in ExplodeRen, where it is the full strength.
        ApplyVurorToRen(ren, direction, (radius - distance) * force, nullptr);
    }
    return 0;
}

int SimulateExplosion(lua_State* L)
{
    static const uint32_t kGrenade = NameCrc("Grenade");
    const Vec4 centre = CheckVec(L, 1);
    // Force comes before radius here, while ApplyRadialVuror and ExplodeRen take the radius first.
    const float force = Number(L, 2);
    const float radius = Number(L, 3);
    // lua_isstring also accepts numbers, which are then hashed by their text; any other type, or
    // no argument, falls back to the grenade.
    const uint32_t type = lua_isstring(L, 4) ? NameCrc(lua_tostring(L, 4)) : kGrenade;
    // A force or radius that is no finite number would push every victim by a NaN.
    if (!std::isfinite(force) || !std::isfinite(radius))
        return 0;
    MorvekLua::ExplodeRenVictim(centre, kNoRen, force, radius, -1, false, type);
    return 0;
}

// Every Ren of the table within the radius of the exploding Ren is pushed
// away from it, harder the closer it stands (never below 0.3 of full force).
int ExplodeRen(lua_State* L)
{
    const RenID exploder = MorvekLua::ToRenID(L, 1);
    const float radius = Number(L, 2);
    const float force = Number(L, 3);
    // Two strengths are taken: this one drives the behaviour of physical characters, while force
    // drives Rens that have only a PhysicsComp.
    const float behaviourForce = Number(L, 4);
    const RenID skipped = MorvekLua::ToRenID(L, 6);
    const float fudge = OptionalNumber(L, 7, 0.0f);
    const bool pushSelf = StrictBoolean(L, 8);
    const bool breakSelf = StrictBoolean(L, 9);
    const VintraMath::Vec4* origin = RenGetPosition(exploder);
    // An exploding Ren with no place to explode from pushes nothing.
    if (origin == nullptr || !(radius > 0.0f)) {
        lua_pushboolean(L, true);
        return 1;
    }
    // Copied before anything breaks or moves, so the blast keeps one fixed centre for the whole
    // loop, even if the exploder itself is pushed.
    const Vec4 centre = *origin;
    if (breakSelf && gpBreakableManager)
        if (BreakableComp* breakable = gpBreakableManager->GetBreakableComp(exploder); breakable && breakable->Break())
            breakable->DoBreak();
    const RenTable& table = GetRenTable();
    for (uint32_t slot = 0; slot < table.count; ++slot) {
        if (!RenSlotIsLive(table, slot))
            continue;
        const Ren& record = table.records[slot];
        const RenID ren = record.id;
        // This test comes before the one for the exploder, so naming the exploder as the skipped
        // Ren overrides pushSelf.
        if (ren == skipped || (record.flags & kRenFlagInWorld) == 0)
            continue;
        // These defaults are what the exploder keeps when pushSelf is set: distance 0 and straight
        // up, hence full strength.
        float distance = 0.0f;
        Vec4 direction(0, 1, 0, 0);
        if (ren == exploder) {
            if (!pushSelf)
                continue;
        } else {
            const VintraMath::Vec4* at = RenGetPosition(ren);
            if (at == nullptr)
                continue;   // nowhere to be pushed from
            Vec4 offset(at->x - centre.x, at->y + kExplodeRaise - centre.y, at->z - centre.z, 0.0f);
            distance = Length3(offset);
            if (distance > radius)
                continue;
            // Added after the distance is taken, so fudge tilts the push but changes neither who
            // is hit nor how hard. For a victim level with the centre and 3 away along x, the
            // offset is (3, 0.5, 0); a fudge of 3.5 makes it (3, 4, 0), direction (0.6, 0.8, 0).
            offset.y += fudge;
            const float length = Length3(offset);
            // A Ren standing on the blast goes straight up rather than nowhere.
            if (length * length < kSmallLengthSq || !std::isfinite(length))
                direction = Vec4(0, 1, 0, 0);
            else
                direction = Vec4(offset.x / length, offset.y / length, offset.z / length, 0.0f);
        }
        // With radius 10, a distance of 4 gives 0.6, while 9 gives 0.1, which is raised to 0.3.
        // The radius is known to be above zero from the early return.
        const float factor = std::clamp((radius - distance) / radius, 0.3f, 1.0f);
        // Physical characters are handled entirely in this branch: they get the fall behaviour,
        // the body force, the event and the message, then the loop moves on, so neither the direct
        // push nor the break test reaches them.
        if (AnimationComp* animation = PhysicalCharacterOf(ren)) {
            static const uint32_t kExplosiveFall = NameCrc("BreakExplosiveFall");
            TellBrain(ren, kExplodeBrainEvent);
            animation->StartBehavior(kExplosiveFall, nullptr, true, true);
            const float scale = factor * behaviourForce;
            StartBodyVuror(animation, Vec4(direction.x * scale, direction.y * scale, direction.z * scale, 0));
            if (EventComp* events = gpEventManager ? gpEventManager->GetEventComp(ren) : nullptr)
                events->SetEvent(kExplodeVictimEvent, true, 0);
            MorvekLua::SendMsg("ExplodeRenVictim", kNoRen, ren, 0.0f);
            continue;
        }
        PhysicsComp* comp = gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(ren) : nullptr;
        if (comp == nullptr)
            continue;
        // The push goes over as one vector: a NaN force makes it NaN, which
        // the component drops instead of handing it to the bodies.
        const float strength = factor * force;
        comp->ApplyVuror(Vec4(direction.x * strength, direction.y * strength, direction.z * strength, 0.0f), 1.0f);
        // Breaking is tried after the push and with the same distance-scaled strength, so a
        // breakable near the edge is tested against less than one at the centre. Only Rens with a
        // PhysicsComp get this far.
        if (gpBreakableManager)
            if (BreakableComp* breakable = gpBreakableManager->GetBreakableComp(ren); breakable && !breakable->IsBroken())
                breakable->TryBreak(strength, -1.0f);
    }
    lua_pushboolean(L, true);
    return 1;
}

// The target may be a vector or another Ren, whose position is read once, so the move does not
// follow it afterwards. A Ren without a position leaves the target at the origin.
int MoveToPosition(lua_State* L)
{
    RenID ren = 0;
    PhysicsComp* comp = PhysicsRen(L, 1, &ren);
    Vec4 target(0, 0, 0, 1);
    if (MorvekLua::IsLuaVector(L, 2))
        target = CheckVec(L, 2);
    else if (const VintraMath::Vec4* at = RenGetPosition(MorvekLua::ToRenID(L, 2)))
        target = *at;
    const float time = float(luaL_checknumber(L, 3));
    if (comp == nullptr)
        return 0;
    comp->MakeAllKeyframed();
    Mat44 matrix;
    if (const LocationComp* location = RenGetMatrix(ren))
        matrix = location->matrix;
    // Only the translation row is replaced, so the Ren keeps the rotation it has in its current
    // matrix while it moves.
    matrix.m[3][0] = target.x, matrix.m[3][1] = target.y, matrix.m[3][2] = target.z, matrix.m[3][3] = 1.0f;
    comp->MoveAllToKeyframe(matrix, time);
    // The result is ignored; the call is there to make sure the Ren has a message component before
    // the move is started on its game component.
    if (gpGameMessageMgr)
        gpGameMessageMgr->GetOrCreateMessageComp(ren);
    if (GameComp* game = gpGameManager ? gpGameManager->GetOrCreateGameComp(ren) : nullptr)
        game->StartMoveTo(target);
    return 0;
}

int TargetTransform(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    if (comp == nullptr) {
        lua_pushboolean(L, false);
        return 1;
    }
    const Mat44 matrix = CheckMat(L, 2);
    // Gives the whole transform, rotation included, as the keyframe. True means the move was
    // handed over, not that the Ren has arrived.
    comp->MoveAllToKeyframe(matrix, Number(L, 3));
    lua_pushboolean(L, true);
    return 1;
}

} // namespace

// Appends to the list and leaves earlier entries alone. The records are copied out of a local
// array. Each help text spells out the argument order that its function reads by index, so the two
// must be changed together.
void AddMotionFunctions(std::vector<FunctionRecord>& out)
{
    const FunctionRecord records[] = {
        {"GetLinearVelocity", GetLinearVelocity, "( ren ) = ( vec ) 'How fast the Ren moves'"},
        {"SetLinearVelocity", SetLinearVelocity, "( ren, vec ) = ( bool ) 'Sets how fast the Ren moves'"},
        {"GetAngularVelocity", GetAngularVelocity, "( ren ) = ( vec ) 'How fast the Ren spins'"},
        {"SetAngularVelocity", SetAngularVelocity, "( ren, vec ) = nil 'Sets how fast every body spins'"},
        {"ApplyVuror", PushWith<&ApplyVurorToRen>, "( ren, vDirection, magnitude, [vPoint] ) = ( bool ) 'Pushes the Ren with a force'"},
        {"ApplyImpulse", PushWith<&ApplyImpulseToRen>, "( ren, vDirection, magnitude, [vPoint] ) = ( bool ) 'Pushes the Ren with an impulse'"},
        {"ApplyVurorOverTime", ApplyVurorOverTime, "( ren, vDirection, magnitude, seconds, [vPoint] ) = ( bool ) 'A force that lasts'"},
        {"ApplyTorque", ApplyTorque, "( ren, vAxis, magnitude ) = nil 'Twists every body'"},
        {"ApplyRadialVuror", ApplyRadialVuror, "( vCentre, radius, force ) = nil 'Pushes everything away from a point'"},
        {"SimulateExplosion", SimulateExplosion, "( vCentre, force, radius, [sType] ) = nil 'An explosion at a point'"},
        {"ExplodeRen", ExplodeRen, "( ren, radius, force, behaviourForce, sEffect, [skipped], [fudge], [bPushSelf], [bBreakSelf] ) = ( true ) 'An explosion at a Ren'"},
        {"MoveToPosition", MoveToPosition, "( ren, vPosition or ren, seconds ) = nil 'Drives the Ren to a place'"},
        {"TargetTransform", TargetTransform, "( ren, mat, seconds ) = ( bool ) 'Drives the Ren to a transform'"},
    };
    out.insert(out.end(), std::begin(records), std::end(records));
}

} // namespace PhysicsScript
} // namespace Morvek
