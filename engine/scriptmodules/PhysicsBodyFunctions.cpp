// "physics": the rigid bodies of a Ren (creation, motion type, mass and
// inertia, material, damping and speed limits, gravity, sleep, debug
// drawing, clean-up, breaking and support) and its character proxy.
#include "engine/scriptmodules/PhysicsScriptSupport.h"

#include "game/components/BreakableComp.h"
#include "game/components/BreakableManager.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsManager.h"
#include "simulation/destruction/DMMComp.h"
#include "simulation/destruction/DMMManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenPresence.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <algorithm>

namespace Morvek {
namespace PhysicsScript {
namespace {

int Create(lua_State* L)
{
    const RenID ren = MorvekLua::ToRenID(L, 1);
    // Attributes are read only for a component made by this call. Calling Create again on the same
    // Ren does nothing, so values a script has set since then are not overwritten.
    if (gpPhysicsManager && RenIsValid(ren) && !gpPhysicsManager->FindPhysicsComp(ren))
        if (PhysicsComp* comp = gpPhysicsManager->GetOrCreatePhysicsComp(ren))
            comp->ReadRigidBodyAttributes();
    return 0;
}

// A drawing switch: set to argument 2 when it is given and not nil, else toggled.
template <void (PhysicsComp::*Set)(bool), void (PhysicsComp::*Toggle)()>
int DrawSwitch(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    if (comp == nullptr)
        return 0;
    // An explicit false is neither missing nor nil, so it switches the drawing off and does not
    // toggle it. The two member functions are template arguments, which gives each pair its own
    // plain function that Lua can call without extra state.
    if (lua_isnoneornil(L, 2))
        (comp->*Toggle)();
    else
        (comp->*Set)(Boolean(L, 2));
    return 0;
}

// Null covers both a missing manager and a Ren without a destructible component, so callers need
// one test only.
DMMComp* DestructibleOf(RenID ren) { return gpDMMManager ? gpDMMManager->FindComp(ren) : nullptr; }

int MakeKeyframed(lua_State* L)
{
    RenID ren = 0;
    PhysicsComp* comp = PhysicsRen(L, 1, &ren);
    const bool done = comp && comp->MakeAllKeyframed();
    // A destructible is told only after its bodies have really become keyframed; a failed change
    // must not leave the flag set. A Ren without a destructible component still reports success.
    if (DMMComp* dmm = done ? DestructibleOf(ren) : nullptr) {
        dmm->mFlags |= kDMMScriptKeyframed;
        dmm->mTakeoverFrames = 0;
    }
    lua_pushboolean(L, done);
    return 1;
}

int MakeFixed(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    // Does not touch the destructible's script-keyframed flag, so a Ren that was keyframed by
    // script before keeps it until MakeDynamic succeeds.
    lua_pushboolean(L, comp && comp->MakeAllFixed());
    return 1;
}

int MakeDynamic(lua_State* L)
{
    RenID ren = 0;
    PhysicsComp* comp = PhysicsRen(L, 1, &ren);
    const bool done = comp && comp->MakeAllDynamic();
    // The counterpart of MakeKeyframed: it clears the same flag, again only after success, and
    // leaves the frame count alone.
    if (DMMComp* dmm = done ? DestructibleOf(ren) : nullptr)
        dmm->mFlags &= ~kDMMScriptKeyframed;
    lua_pushboolean(L, done);
    return 1;
}

int SetMass(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    const float mass = Number(L, 2);
    // The mass goes to the first body and is stored in the component too, so the two stay in step.
    // Without a body neither is written.
    if (comp && comp->FirstBody()) {
        comp->SetPrimaryBodyMass(mass);
        comp->mass = mass;
    }
    // True says that the Ren has a physics component, not that a mass was set: a component with no
    // body also answers true.
    lua_pushboolean(L, comp != nullptr);
    return 1;
}

int GetMass(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    // Reads the total over the bodies while SetMass writes the first one, so on a Ren with several
    // bodies the number read need not be the one just set. Without a component the answer is 0.
    float mass = 0.0f;
    if (comp)
        comp->GetTotalMass(mass);
    lua_pushnumber(L, mass);
    return 1;
}

int GetScale(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    if (comp == nullptr)
        return PushNil(L);
    PushVec3(L, comp->scale.x, comp->scale.y, comp->scale.z);
    return 1;
}

// The 3 × 3 of a matrix, the rest as an inertia tensor's 4 × 4 form has it.
Mat44 AsTensor(const Mat44& m)
{
    // Only the nine inertia values are copied. The fourth row and column stay as the default
    // matrix has them, so a position held in a script's matrix does not reach the physics.
    Mat44 out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m[r][c] = m.m[r][c];
    return out;
}

template <void (PhysicsComp::*Set)(const Mat44&)>
int SetTensor(lua_State* L)
{
    // Used for both the inertia and its inverse, with the setter as template argument. The matrix
    // argument is read only once a component is found, so a Ren without one gets false whatever
    // was passed.
    PhysicsComp* comp = PhysicsRen(L);
    if (comp == nullptr) {
        lua_pushboolean(L, false);
        return 1;
    }
    const Mat44 m = AsTensor(CheckMat(L, 2));
    (comp->*Set)(m);
    lua_pushboolean(L, true);
    return 1;
}

int GetInertiaLocal(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    // Nil for a missing component and for a missing body alike, unlike GetInertiaInvLocal below.
    if (comp == nullptr || comp->FirstBody() == nullptr)
        return PushNil(L);
    PushMat(L, AsTensor(comp->GetPrimaryBodyInertiaLocal()));
    return 1;
}

int GetInertiaInvLocal(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    if (comp == nullptr)
        return PushNil(L);
    // With a component but no body the result is the identity, not nil, so a script cannot take a
    // matrix here as proof that a body exists.
    PushMat(L, comp->FirstBody() ? AsTensor(comp->GetPrimaryBodyInertiaInvLocal()) : Mat44::Identity());
    return 1;
}

int FixUpInertiaLocal(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    // Needs a character or bodies that are all dynamic, and a first body to work on. Otherwise the
    // answer is nil, which counts as false in a script's condition.
    if (comp == nullptr || !comp->IsCharacterOrAllDynamic() || comp->FirstBody() == nullptr)
        return PushNil(L);
    Mat44 tensor = comp->GetPrimaryBodyInertiaLocal();
    // A very small inertia about one axis lets a slight torque spin a body fast about it, so the
    // diagonal gets a lower limit relative to its largest value. A diagonal of 10, 0.2 and 4 gives
    // a limit of 1 and becomes 10, 1 and 4. Values off the diagonal stay as they are.
    const float floor = 0.1f * std::max({tensor.m[0][0], tensor.m[1][1], tensor.m[2][2]});
    for (int i = 0; i < 3; ++i)
        tensor.m[i][i] = std::max(tensor.m[i][i], floor);
    comp->SetPrimaryBodyInertiaLocal(tensor);
    lua_pushboolean(L, true);
    return 1;
}

int GetAABB(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    // Both corners start at zero, so without a component the script still gets a table with Min
    // and Max, describing an empty box at the origin.
    Vec4 minimum(0, 0, 0, 0), maximum(0, 0, 0, 0);
    if (comp)
        comp->GetAabb(minimum, maximum);
    lua_createtable(L, 0, 2);
    PushVec(L, minimum);
    // lua_setfield pops the vector it stores, which leaves the table on top again for the next
    // push, so the same index -2 works both times.
    lua_setfield(L, -2, "Min");
    PushVec(L, maximum);
    lua_setfield(L, -2, "Max");
    return 1;
}

template <void (PhysicsComp::*Set)(float)>
int SetValue(lua_State* L)
{
    // One body for all the setters that take a single number. The result reports that the
    // component exists; it does not say whether a body took the value.
    PhysicsComp* comp = PhysicsRen(L);
    const float value = Number(L, 2);
    if (comp)
        (comp->*Set)(value);
    lua_pushboolean(L, comp != nullptr);
    return 1;
}

template <float (PhysicsComp::*Get)() const>
int GetValue(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    // The getter runs only when there is a first body. The fallback of 0 looks the same as a real
    // friction or restitution of 0.
    lua_pushnumber(L, comp && comp->FirstBody() ? (comp->*Get)() : 0.0f);
    return 1;
}

int GetGravity(lua_State* L)
{
    // Without a physics world the script receives a zero vector, not nil.
    float g[3] = {0, 0, 0};
    if (MorvekPhysicsWorld_Havok* world = ScriptWorld())
        world->GetGravity(g);
    PushVec3(L, g[0], g[1], g[2]);
    return 1;
}

int SetGravity(lua_State* L)
{
    const Vec4 g = CheckVec(L, 1);
    const float gravity[3] = {g.x, g.y, g.z};
    if (MorvekPhysicsWorld_Havok* world = ScriptWorld())
        world->SetGravity(gravity);
    // Answers true even when there is no world to change, so the result is no proof that gravity
    // was set.
    lua_pushboolean(L, true);
    return 1;
}

template <uint32_t Bit, bool On>
int FlagBit(lua_State* L)
{
    // On is the value of the bit, not of the feature. The gravity bit means disabled, so
    // DisableGravity passes true; the navigation bit means impeding, so DisableImpedeNavigation
    // passes false. Swapping the two in the table would reverse what scripts ask for.
    if (PhysicsComp* comp = PhysicsRen(L))
        comp->SetCollisionFlags(Bit, On);
    return 0;
}

int Activate(lua_State* L)
{
    if (PhysicsComp* comp = PhysicsRen(L))
        comp->Activate();
    return 0;
}

int Deactivate(lua_State* L)
{
    if (PhysicsComp* comp = PhysicsRen(L))
        comp->Deactivate();
    return 0;
}

int SetCleanupTime(lua_State* L)
{
    // Argument 2 is read only when the component exists. The time set here, the speed from
    // SetCleanupMaxVelocity and the switch in EnableCleanupTimer are separate calls, and setting
    // the first two does not start the timer from here.
    if (PhysicsComp* comp = PhysicsRen(L))
        comp->SetCleanupTime(Number(L, 2));
    return 0;
}

int SetCleanupMaxVelocity(lua_State* L)
{
    if (PhysicsComp* comp = PhysicsRen(L))
        comp->SetCleanupMaxVelocity(Number(L, 2));
    return 0;
}

int EnableCleanupTimer(lua_State* L)
{
    if (PhysicsComp* comp = PhysicsRen(L))
        comp->StartCleanupTimer(Boolean(L, 2));
    return 0;
}

// Looks the Ren up in the breakable manager and not through PhysicsRen, so BreakRen and
// EnableBreakable do not ask for a physics component.
BreakableComp* BreakableOf(lua_State* L)
{
    const RenID ren = MorvekLua::ToRenID(L, 1);
    return gpBreakableManager && RenIsValid(ren) ? gpBreakableManager->GetBreakableComp(ren) : nullptr;
}

int BreakRen(lua_State* L)
{
    BreakableComp* breakable = BreakableOf(L);
    // Break comes first and its answer decides whether DoBreak is carried out. The value returned
    // to the script says only that the Ren has a breakable component, so true can also follow a
    // refused break.
    if (breakable && breakable->Break())
        breakable->DoBreak();
    lua_pushboolean(L, breakable != nullptr);
    return 1;
}

int EnableBreakable(lua_State* L)
{
    BreakableComp* breakable = BreakableOf(L);
    if (breakable)
        breakable->SetListenerEnabled(Boolean(L, 2));
    lua_pushboolean(L, breakable != nullptr);
    return 1;
}

int GetCenterOfMass(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    Vec4 centre(0, 0, 0, 0);
    if (comp == nullptr)
        return PushNil(L);
    comp->GetPrimaryBodyCenterOfMass(centre);
    PushVec(L, centre);
    return 1;
}

int SetAdditionalMoveOffset(lua_State* L)
{
    // The vector is read before the component is looked up, so the argument is checked even for a
    // Ren that has no physics.
    const Vec4 offset = CheckVec(L, 2);
    if (PhysicsComp* comp = PhysicsRen(L))
        comp->SetAdditionalMoveOffset(offset);
    return 0;
}

int AlignToSupportNormal(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    // Ignored without a character proxy, and the script is not told: there is no result to test.
    if (comp && comp->HasCharacter())
        comp->SetAlignToSupportNormal(Boolean(L, 2));
    return 0;
}

int SupportedBy(lua_State* L)
{
    RenID ren = 0;
    PhysicsComp* comp = PhysicsRen(L, 1, &ren);
    uint32_t supporter = 0;
    // The short circuit keeps the support query for Rens that have physics and are in the world.
    // Only the supporter's id is wanted, so the other outputs are null. A Ren in the air gives
    // nil, as does one without physics.
    if (comp == nullptr || !RenIsInWorld(ren) || !comp->IsSupported(nullptr, &supporter, nullptr, nullptr))
        return PushNil(L);
    MorvekLua::lua_pushrenid(L, supporter);
    return 1;
}

int GetTargetPosition(lua_State* L)
{
    Vec4 at(0, 0, 0, 0);
    // Goes by the Ren's record and not its physics component, so a Ren without physics can be
    // aimed at too. With no record the result is the origin.
    if (const Ren* ren = RenGetRecord(MorvekLua::ToRenID(L, 1)))
        RenGetAimPosition(ren, at, nullptr, nullptr);
    PushVec3(L, at.x, at.y, at.z);
    return 1;
}

// Characters.

int IsCharacter(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    lua_pushboolean(L, comp && comp->HasCharacter());
    return 1;
}

int MakeIntoCharacter(lua_State* L)
{
    RenID ren = 0;
    PhysicsComp* comp = PhysicsRen(L, 1, &ren);
    // A second call on a character is refused, which keeps an existing proxy from being created
    // over.
    if (comp == nullptr || comp->HasCharacter()) {
        lua_pushboolean(L, false);
        return 1;
    }
    // Only the position is taken from the Ren; the rotation part stays that of the default matrix,
    // so the Ren's own facing is not handed to CreateCharacter.
    Mat44 at;
    if (const VintraMath::Vec4* position = RenGetPosition(ren))
        at.m[3][0] = position->x, at.m[3][1] = position->y, at.m[3][2] = position->z;
    comp->CreateCharacter(at);
    lua_pushboolean(L, true);
    return 1;
}

int MakeCharacterDynamic(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    // The chain is evaluated from left to right, so GoDynamic, the one step that changes anything,
    // runs only for a character that is not in the proxy-only state. Moving it forward would throw
    // characters that ought to be refused.
    lua_pushboolean(L, comp && comp->HasCharacter() && comp->GetMotionState() != kMotionProxyOnly && comp->GoDynamic());
    return 1;
}

int MakeCharacterNonDynamic(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    const float time = Number(L, 2);
    // Works only from the dynamic state that MakeCharacterDynamic aims for; in other states
    // nothing starts and the answer is false. The time is passed on as the length argument of the
    // recovery.
    lua_pushboolean(L, comp && comp->GetMotionState() == kMotionDynamic && comp->BeginKeyframedRecovery(time));
    return 1;
}

int SetCharacterShape(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    const char* name = lua_isstring(L, 2) ? lua_tostring(L, 2) : nullptr;
    const bool ignorePenetration = Boolean(L, 3);
    // The shape is chosen by the CRC of its name, so the spelling must match the one the shape was
    // registered under. The result is true only if the component accepted the switch, not merely
    // because a character exists.
    lua_pushboolean(L, comp && comp->HasCharacter() && comp->SetCharacterShape(NameCrc(name), ignorePenetration));
    return 1;
}

int SetCharacterPushStrength(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    const bool character = comp && comp->HasCharacter();
    if (character)
        comp->SetPushStrength(Number(L, 2));
    // Here the result means that a character was there to receive the strength; a Ren with physics
    // but no proxy gives false, unlike SetMass and the single-number setters.
    lua_pushboolean(L, character);
    return 1;
}

int SetCharacterCapsuleRadiusAndHeight(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    const bool character = comp && comp->HasCharacter();
    if (character) {
        // Radius and height are applied one after the other, so for a moment the new radius stands
        // with the old height.
        comp->SetCapsuleRadius(Number(L, 2));
        comp->SetCapsuleHeight(Number(L, 3));
    }
    lua_pushboolean(L, character);
    return 1;
}

int GetCharacterCapsuleRadiusAndHeight(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    const bool character = comp && comp->HasCharacter();
    // Two results are pushed in either case. Without a character both are -1, which cannot be
    // mistaken for a real size, so a script can test the radius alone.
    lua_pushnumber(L, character ? comp->capsuleRadius : -1.0f);
    lua_pushnumber(L, character ? comp->capsuleHeight : -1.0f);
    return 2;
}

// Vehicles are not part of this game: both entry points stay inert.
int CreateVehicle(lua_State*) { return 0; }
int UpdateVehicle(lua_State*) { return 0; }

using C = PhysicsComp;
// These serve as template arguments of FlagBit and therefore must be compile-time constants.
constexpr uint32_t kGravityOff = PhysicsCompFlags::kGravityDisabled;
constexpr uint32_t kImpedes = PhysicsCompFlags::kImpedesNavigation;

} // namespace

// Appends and keeps what is already in the list, so several groups of functions can fill one
// vector. Calling it twice would enter each of these records twice.
void AddBodyFunctions(std::vector<FunctionRecord>& out)
{
    // The array is local because its records are copied into the vector before the function
    // returns. Rows with a template in them name one instantiation each, so the member function
    // given there decides what the script call does. SetMoveOffset and SetAdditionalMoveOffset
    // lead to the same function.
    const FunctionRecord records[] = {
        {"Create", Create, "( ren ) = nil 'Gives a Ren a physics component from its rigid-body attributes'"},
        {"SetDebugDraw", DrawSwitch<&C::SetDebugDraw, &C::ToggleDebugDraw>, "( ren, [bOn] ) = nil 'Sets or toggles drawing of the bodies'"},
        {"SetTypesAndFlagsDraw", DrawSwitch<&C::SetTypesAndFlagsDraw, &C::ToggleTypesAndFlagsDraw>, "( ren, [bOn] ) = nil 'Sets or toggles drawing of types and flags'"},
        {"SetAttributesDraw", DrawSwitch<&C::SetAttributesDraw, &C::ToggleAttributesDraw>, "( ren, [bOn] ) = nil 'Sets or toggles drawing of attributes'"},
        {"MakeKeyframed", MakeKeyframed, "( ren ) = ( bool ) 'Every body follows keyframes'"},
        {"MakeFixed", MakeFixed, "( ren ) = ( bool ) 'Every body stays where it is'"},
        {"MakeDynamic", MakeDynamic, "( ren ) = ( bool ) 'Every body moves under forces'"},
        {"SetMass", SetMass, "( ren, mass ) = ( bool ) 'The first body's mass'"},
        {"GetMass", GetMass, "( ren ) = ( mass ) 'The mass of every body together'"},
        {"GetScale", GetScale, "( ren ) = ( vec ) 'The scale the physics was made at'"},
        {"SetInertiaInvLocal", SetTensor<&C::SetPrimaryBodyInertiaInvLocal>, "( ren, mat ) = ( bool ) 'The first body's inverse inertia'"},
        {"GetInertiaInvLocal", GetInertiaInvLocal, "( ren ) = ( mat ) 'The first body's inverse inertia'"},
        {"FixUpInertiaLocal", FixUpInertiaLocal, "( ren ) = ( true ) 'Raises small inertia axes to a tenth of the largest'"},
        {"SetInertiaLocal", SetTensor<&C::SetPrimaryBodyInertiaLocal>, "( ren, mat ) = ( bool ) 'The first body's inertia'"},
        {"GetInertiaLocal", GetInertiaLocal, "( ren ) = ( mat ) 'The first body's inertia'"},
        {"GetAABB", GetAABB, "( ren ) = ( { Min, Max } ) 'The box around every body'"},
        {"SetFriction", SetValue<&C::SetFriction>, "( ren, friction ) = ( bool ) 'The first body's friction'"},
        {"GetFriction", GetValue<&C::GetFriction>, "( ren ) = ( friction ) 'The first body's friction'"},
        {"SetRestitution", SetValue<&C::SetRestitution>, "( ren, restitution ) = ( bool ) 'The first body's bounce'"},
        {"GetRestitution", GetValue<&C::GetRestitution>, "( ren ) = ( restitution ) 'The first body's bounce'"},
        {"SetLinearDamping", SetValue<&C::SetLinearDampingAll>, "( ren, damping ) = ( bool ) 'Linear damping of every body'"},
        {"SetAngularDamping", SetValue<&C::SetAngularDampingAll>, "( ren, damping ) = ( bool ) 'Angular damping of every body'"},
        {"SetMaxLinearVelocity", SetValue<&C::SetMaxLinearVelocityAll>, "( ren, speed ) = ( bool ) 'Speed limit of every body'"},
        {"SetMaxAngularVelocity", SetValue<&C::SetMaxAngularVelocityAll>, "( ren, speed ) = ( bool ) 'Spin limit of every body'"},
        {"GetGravity", GetGravity, "( ) = ( vec ) 'The world's gravity'"},
        {"SetGravity", SetGravity, "( vec ) = ( true ) 'The world's gravity; wakes every body'"},
        {"DisableGravity", FlagBit<kGravityOff, true>, "( ren ) = nil 'Gravity stops acting on the Ren'"},
        {"EnableGravity", FlagBit<kGravityOff, false>, "( ren ) = nil 'Gravity acts on the Ren again'"},
        {"DisableImpedeNavigation", FlagBit<kImpedes, false>, "( ren ) = nil 'The Ren no longer blocks navigation'"},
        {"EnableImpedeNavigation", FlagBit<kImpedes, true>, "( ren ) = nil 'The Ren blocks navigation'"},
        {"Activate", Activate, "( ren ) = nil 'Wakes every body'"},
        {"Deactivate", Deactivate, "( ren ) = nil 'Puts every body to sleep'"},
        {"SetCleanupTime", SetCleanupTime, "( ren, seconds ) = nil 'How long a resting piece stays'"},
        {"SetCleanupMaxVelocity", SetCleanupMaxVelocity, "( ren, speed ) = nil 'The speed below which a piece rests'"},
        {"EnableCleanupTimer", EnableCleanupTimer, "( ren, bOn ) = nil 'Starts or stops the clean-up timer'"},
        {"BreakRen", BreakRen, "( ren ) = ( bool ) 'Breaks a breakable Ren'"},
        {"EnableBreakable", EnableBreakable, "( ren, bOn ) = ( bool ) 'Lets hits break the Ren or not'"},
        {"GetCenterOfMass", GetCenterOfMass, "( ren ) = ( vec ) 'The first body's centre of mass'"},
        {"SetMoveOffset", SetAdditionalMoveOffset, "( ren, vec ) = nil 'An offset added to the character's moves'"},
        {"SetAdditionalMoveOffset", SetAdditionalMoveOffset, "( ren, vec ) = nil 'An offset added to the character's moves'"},
        {"AlignToSupportNormal", AlignToSupportNormal, "( ren, bAlign ) = nil 'The character leans with the ground'"},
        {"SupportedBy", SupportedBy, "( ren ) = ( ren ) 'What the Ren stands on'"},
        {"GetTargetPosition", GetTargetPosition, "( ren ) = ( vec ) 'The point to aim at on the Ren'"},
        {"IsCharacter", IsCharacter, "( ren ) = ( bool ) 'The Ren walks with a character proxy'"},
        {"MakeIntoCharacter", MakeIntoCharacter, "( ren ) = ( bool ) 'Gives the Ren a character proxy'"},
        {"MakeCharacterDynamic", MakeCharacterDynamic, "( ren ) = ( bool ) 'Throws the character as a rigid body'"},
        {"MakeCharacterNonDynamic", MakeCharacterNonDynamic, "( ren, seconds ) = ( bool ) 'Brings a thrown character back'"},
        {"SetCharacterShape", SetCharacterShape, "( ren, sShape, bIgnorePenetration ) = ( bool ) 'Switches the proxy's shape'"},
        {"SetCharacterPushStrength", SetCharacterPushStrength, "( ren, strength ) = ( bool ) 'How hard the character pushes bodies'"},
        {"SetCharacterCapsuleRadiusAndHeight", SetCharacterCapsuleRadiusAndHeight, "( ren, radius, height ) = ( bool ) 'Resizes the proxy's capsule'"},
        {"GetCharacterCapsuleRadiusAndHeight", GetCharacterCapsuleRadiusAndHeight, "( ren ) = ( radius, height ) 'The capsule the character was made with'"},
        {"CreateVehicle", CreateVehicle, "( ren, ... ) = nil 'Does nothing'"},
        {"UpdateVehicle", UpdateVehicle, "( ren, thrust, turnRate, bHandBrake ) = nil 'Does nothing'"},
    };
    out.insert(out.end(), std::begin(records), std::end(records));
}

} // namespace PhysicsScript
} // namespace Morvek
