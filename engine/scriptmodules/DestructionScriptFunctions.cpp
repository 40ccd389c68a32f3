// "dmm", "dmmAnim" and "dmmaffector": destructible Rens and their materials,
// the pre-baked destruction animations, and the affectors that push, pull,
// move and lock the nodes of destructible objects. The functions reach the
// destruction manager, the animation manager and the affector manager; a
// dead Ren or a missing component does nothing and gives the row's failure
// value.
#include "engine/scriptmodules/EngineScriptTables.h"
#include "engine/scriptmodules/PhysicsScriptSupport.h"

#include "simulation/destruction/DMMAffectorManager.h"
#include "simulation/destruction/DMMAnimManager.h"
#include "simulation/destruction/DMMComp.h"
#include "simulation/destruction/DMMManager.h"

#include "JovTech/Core/LibJOV/JOVHeap.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <algorithm>
#include <cmath>

namespace Morvek {
namespace DestructionScript {
namespace {

using VintraMath::Mat44;
using VintraMath::Vec4;

// A reference to the shared reader and not a wrapper, so what that reader accepts or refuses holds
// for each vector argument of the functions below.
constexpr auto& ReadVec = PhysicsScript::CheckVec;

// The same kind of alias for matrices; AffSetTransformAndVelocity is its user here.
constexpr auto& ReadMat = PhysicsScript::CheckMat;

using PhysicsScript::PushVec;

// A strict number that must be finite: NaN and infinities raise.
float CheckFinite(lua_State* L, int index)
{
    // The number is narrowed to float before the test. A value such as 1e300 does not fit a float,
    // turns infinite here and raises like an infinity given by the script.
    const float value = float(luaL_checknumber(L, index));
    luaL_argcheck(L, std::isfinite(value), index, "finite number expected");
    return value;
}

// Null stands both for a dead Ren and for a live one without the component, so callers need a
// single test. The index defaults to 1 because the Ren comes first in the functions that use this.
DMMComp* DestructibleOf(lua_State* L, int index = 1)
{
    const RenID ren = MorvekLua::ToRenID(L, index);
    return RenIsValid(ren) ? GetDMMComp(ren) : nullptr;
}

// --- dmm ---------------------------------------------------------------------

int ApplyMaterial(lua_State* L)
{
    DMMComp* comp = DestructibleOf(L);
    // Read before the component is tested, so a missing name raises even when the Ren is dead. A
    // number passes too, since luaL_checkstring converts it to text.
    const char* name = luaL_checkstring(L, 2);
    if (comp)
        comp->ApplyMaterial(name);
    return 0;
}

// luaL_checkstring raises on a missing argument and does not give null, so looking at the first
// character needs no further test. An empty name is dropped without an error.
int CacheMaterialVFX(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    if (gpDMMManager && name[0] != '\0')
        gpDMMManager->CacheMaterialVFX(name);
    return 0;
}

// The common end of ApplyRadialVuror and ApplyRadialRepulsor, which differ in the intensity they
// hand over. Both have read their arguments by then, so a bad argument raises whether or not there
// is a manager.
void SphereImpact(float force, const Vec4& centre, float radius, float intensity)
{
    if (gpDMMManager == nullptr)
        return;
    // The manager takes three floats, so the w of the centre is dropped and has no effect on the
    // impact.
    const float at[3] = {centre.x, centre.y, centre.z};
    gpDMMManager->DMMApplySphereImpact(force, at, radius, 0.0f, true, kNoRen, intensity);
}

// The script gives no intensity here and -1 goes in its place. ApplyRadialVuror(100, c, 5)
// therefore ends in the same manager call as ApplyRadialRepulsor(100, -1, c, 5).
int ApplyRadialVuror(lua_State* L)
{
    const float force = CheckFinite(L, 1);
    const Vec4 centre = ReadVec(L, 2);
    const float radius = CheckFinite(L, 3);
    SphereImpact(force, centre, radius, -1.0f);
    return 0;
}

// The intensity stands between the force and the centre, which moves the centre to argument 3 and
// the radius to 4, one place further than in ApplyRadialVuror.
int ApplyRadialRepulsor(lua_State* L)
{
    const float force = CheckFinite(L, 1);
    const float intensity = CheckFinite(L, 2);
    const Vec4 centre = ReadVec(L, 3);
    const float radius = CheckFinite(L, 4);
    SphereImpact(force, centre, radius, intensity);
    return 0;
}

// The destructible components of the manager's lists, in list order.
template <class Visit>
void ForEachDestructible(Visit&& visit)
{
    if (gpDMMManager == nullptr)
        return;
    // The braces hold pointers, so the three list objects are not copied. Breakables come first,
    // then proxies, then statics, and GetAllRens numbers its table in that order. It reads mRenID
    // from each entry without a test, so the lists must hold no null.
    for (const DMMCompList* list : {&gpDMMManager->mBreakableComps, &gpDMMManager->mProxyComps, &gpDMMManager->mStaticComps})
        for (DMMComp* comp : list->vector())
            visit(comp);
}

// Without a manager nothing is visited and the script still gets a table, an empty one, so it can
// loop over the result without testing for nil.
int GetAllRens(lua_State* L)
{
    lua_newtable(L);
    int n = 0;
    ForEachDestructible([&](DMMComp* comp) {
        MorvekLua::lua_pushrenid(L, comp->mRenID);
        // With the id on top the table sits at -2, and lua_rawseti pops the id again, so the stack
        // does not grow with the number of objects. Counting before the store starts at 1: two
        // breakables and one static land at 1, 2 and 3.
        lua_rawseti(L, -2, ++n);
    });
    return 1;
}

int GetScale(lua_State* L)
{
    // These zeros are the answer for a dead Ren or one without the component, as GetScale then
    // never runs.
    float scale[3] = {0.0f, 0.0f, 0.0f};
    if (const DMMComp* comp = DestructibleOf(L))
        comp->GetScale(scale);
    PushVec(L, Vec4(scale[0], scale[1], scale[2], 0.0f));
    return 1;
}

int GetMaterialName(lua_State* L)
{
    const DMMComp* comp = DestructibleOf(L);
    // lua_pushstring makes Lua's own copy of the text, so the script's string does not depend on
    // the component staying alive.
    lua_pushstring(L, comp ? comp->GetMaterialName() : "");
    return 1;
}

int SetMaterialValue(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const lua_Number index = luaL_checknumber(L, 2);
    const float value = float(luaL_checknumber(L, 3));
    // The range is tested on the Lua number before the cast, because converting NaN or a huge
    // value to int is undefined. NaN fails both comparisons. A fraction is cut: 2.7 sets property
    // 2, while -0.5 is below 0 and sets nothing.
    if (gpDMMManager && index >= 0 && index < kDMMPropertyCount)
        gpDMMManager->SetMaterialValue(gpDMMManager->FindMaterial(name), int(index), value);
    return 0;
}

// An index outside the properties reads the no-property value whatever the
// material, as does NaN; an unknown material reads 0.
int GetMaterialValue(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const lua_Number index = luaL_checknumber(L, 2);
    const bool inRange = index >= 0 && index < kDMMPropertyCount;
    // The cast runs only for a number in range. The -1 is a filler that never reaches the manager,
    // since the branch below answers such an index itself.
    const int property = inRange ? int(index) : -1;
    // The index is judged before the manager, so a bad index reads the same value with or without
    // one; a good index without a manager reads 0.
    if (!inRange)
        lua_pushnumber(L, kDMMNoPropertyValue);
    else
        lua_pushnumber(L, gpDMMManager ? gpDMMManager->GetMaterialValue(gpDMMManager->FindMaterial(name), property) : 0.0f);
    return 1;
}

// The button by its first letter: "Up", "Down", "Left", "Right".
int MenuButton(lua_State* L)
{
    const char* button = luaL_checkstring(L, 1);
    if (gpDMMManager)
        gpDMMManager->MenuButton(static_cast<unsigned char>(button[0]));
    return 0;
}

int ToggleMenu(lua_State*)
{
    if (gpDMMManager)
        gpDMMManager->ToggleMenu();
    return 0;
}

int GetBreakagePercent(lua_State* L)
{
    const DMMComp* comp = DestructibleOf(L);
    // A missing component also reads 0, so a script cannot tell it from an object with no progress
    // yet.
    lua_pushinteger(L, comp ? comp->GetProgressPercent() : 0);
    return 1;
}

// One body for the rows Activate and Deactivate. The choice is a template argument because a Lua C
// function has a fixed signature with no room for an extra parameter.
template <bool On>
int Activate(lua_State* L)
{
    DMMComp* comp = DestructibleOf(L);
    // Only a component that carries the script-activated flag answers; for others the call passes
    // without an error or a result.
    if (comp && (comp->mFlags2 & kDMM2ScriptActivated) != 0) {
        if (On)
            comp->EnableObject();
        else
            comp->DisableObject();
    }
    return 0;
}

// Turns a member function without arguments or result into a Lua function. Each member named in
// the table gets its own instance with its own address, so a new operation of this shape needs
// just a row.
template <void (DMMComp::*Op)()>
int CompOp(lua_State* L)
{
    if (DMMComp* comp = DestructibleOf(L))
        (comp->*Op)();
    return 0;
}

// The argument is the disabled state, so the row Disable uses true and Enable uses false. Unlike
// Activate, this does not look at the script-activated flag.
template <bool Disabled>
int SetDisabled(lua_State* L)
{
    if (DMMComp* comp = DestructibleOf(L))
        comp->SetDisabled(Disabled);
    return 0;
}

int IsAwake(lua_State* L)
{
    const DMMComp* comp = DestructibleOf(L);
    // Awake means having an object and being listed under its own id among the active breakables
    // or proxies. The found pointer must be this very component, so another one filed under the
    // same id does not count. The chain stops at a null component before anything is read from it.
    lua_pushboolean(L, comp && comp->mObject && gpDMMManager &&
                           (gpDMMManager->mActiveBreakables.find(comp->mRenID) == comp ||
                            gpDMMManager->mActiveProxies.find(comp->mRenID) == comp));
    return 1;
}

int SetCollisionGroup(lua_State* L)
{
    const RenID ren = MorvekLua::ToRenID(L, 1);
    // The id goes on as it was read, without DestructibleOf, so telling live Rens from dead ones
    // is left to the called function.
    DMMSetCollisionGroupOfRen(ren, MorvekLua::CheckLuaInt32(L, 2));
    return 0;
}

int GetCollisionGroup(lua_State* L)
{
    lua_pushinteger(L, DMMGetCollisionGroupOfRen(MorvekLua::ToRenID(L, 1)));
    return 1;
}

int ToggleStepTimes(lua_State*)
{
    // A flip and not a set: a second call puts the report back as it was, and the script is not
    // told the new state.
    if (gpDMMManager)
        gpDMMManager->mReportStepTimes = !gpDMMManager->mReportStepTimes;
    return 0;
}

int ToggleMemoryReporting(lua_State*)
{
    if (gpDMMManager)
        gpDMMManager->mReportMemory = !gpDMMManager->mReportMemory;
    return 0;
}

// The activation heap's debugging entries: each holds the heap's lock for
// its work. The size is checked before the lock is taken.
int HeapLocked(lua_State*)
{
    // The lock is taken and given back with nothing in between, so the heap's contents stay as
    // they are. Several rows of the table share this function, and HeapFromSize ends in it.
    if (JOVHeap* heap = DMMActivationHeap()) {
        heap->Lock();
        heap->Unlock();
    }
    return 0;
}

// The size is checked for its type and then dropped. A Lua error leaves the function by a jump, so
// raising it before the lock means no lock can be left held.
int HeapFromSize(lua_State* L)
{
    (void)MorvekLua::CheckLuaInt32(L, 1);
    return HeapLocked(L);
}

int HeapCompact(lua_State*)
{
    if (JOVHeap* heap = DMMActivationHeap()) {
        // No Lua call stands between Lock and Unlock, so no script error can jump past the Unlock.
        // Keep it so when adding work here.
        heap->Lock();
        heap->Compact(true);
        heap->Unlock();
    }
    return 0;
}

// --- dmmAnim -------------------------------------------------------------------

float OptionalNumber(lua_State* L, int index, float otherwise)
{
    // lua_isnumber also accepts text that reads as a number, so "2.5" counts as given. Anything
    // else, nil included, takes the default without raising.
    return lua_isnumber(L, index) ? MorvekLua::ToLuaFloat(L, index) : otherwise;
}

// A frame argument: -1 when absent; a number that is not a whole 32-bit
// value (NaN, ±1e30) counts as absent too.
int OptionalFrame(lua_State* L, int index)
{
    if (!lua_isnumber(L, index))
        return -1;
    const lua_Number n = lua_tonumber(L, index);
    // The upper bound is exclusive because 2147483648 itself does not fit an int, and NaN fails
    // the first comparison. Fractions in range are cut towards zero, so 12.9 gives frame 12. A
    // script that passes -1 cannot be told from one that passes no frame.
    return n >= -2147483648.0 && n < 2147483648.0 ? int(n) : -1;
}

// A speed: finite, else the default.
float OptionalSpeed(lua_State* L, int index, float otherwise)
{
    // Zero and negative speeds pass unchanged; only NaN and infinities are replaced. The default
    // is returned untested, so callers must give a finite one, as the 1 and 0 below are.
    const float speed = OptionalNumber(L, index, otherwise);
    return std::isfinite(speed) ? speed : otherwise;
}

DMMAnimComp* AnimOf(lua_State* L)
{
    const RenID ren = MorvekLua::ToRenID(L, 1);
    // The manager is tested first because the lookup goes through it. Null covers no manager, a
    // dead Ren and a Ren without an animation.
    return gpDMMAnimManager && RenIsValid(ren) ? gpDMMAnimManager->FindComp(ren) : nullptr;
}

int AnimDebug(lua_State*)
{
    if (gpDMMAnimManager)
        gpDMMAnimManager->debugDraw = !gpDMMAnimManager->debugDraw;
    return 0;
}

int AnimPlay(lua_State* L)
{
    // Play(ren) becomes speed 1 and frame -1, and Play(ren, 2, 30) becomes speed 2 and frame 30.
    if (DMMAnimComp* anim = AnimOf(L))
        anim->Play(OptionalSpeed(L, 2, 1.0f), OptionalFrame(L, 3));
    return 0;
}

int AnimPause(lua_State* L)
{
    if (DMMAnimComp* anim = AnimOf(L))
        anim->Pause();
    return 0;
}

int AnimReset(lua_State* L)
{
    // There is no speed here, so the frame is argument 2 and not 3 as in Play and Resume.
    if (DMMAnimComp* anim = AnimOf(L))
        anim->Reset(OptionalFrame(L, 2));
    return 0;
}

int AnimResume(lua_State* L)
{
    // An absent speed is handed on as 0, not as 1 like in Play, so a script that passes 0 gets the
    // same call as one that passes none.
    if (DMMAnimComp* anim = AnimOf(L))
        anim->Resume(OptionalSpeed(L, 2, 0.0f), OptionalFrame(L, 3));
    return 0;
}

int AnimPlayAll(lua_State* L)
{
    // Without a Ren the optional arguments move down one place: speed at 1, frame at 2. The
    // defaults match those of Play.
    if (gpDMMAnimManager)
        gpDMMAnimManager->PlayAll(OptionalSpeed(L, 1, 1.0f), OptionalFrame(L, 2));
    return 0;
}

int AnimPauseAll(lua_State*)
{
    if (gpDMMAnimManager)
        gpDMMAnimManager->PauseAll();
    return 0;
}

int AnimResetAll(lua_State* L)
{
    if (gpDMMAnimManager)
        gpDMMAnimManager->ResetAll(OptionalFrame(L, 1));
    return 0;
}

int AnimResumeAll(lua_State* L)
{
    // Keeps the default of 0 that Resume uses for a single Ren; the two should change together.
    if (gpDMMAnimManager)
        gpDMMAnimManager->ResumeAll(OptionalSpeed(L, 1, 0.0f), OptionalFrame(L, 2));
    return 0;
}

// --- dmmaffector -----------------------------------------------------------------

DMMAffectorComp* AffectorOf(lua_State* L)
{
    const RenID ren = MorvekLua::ToRenID(L, 1);
    // The counterpart of AnimOf for affectors. The functions below call it before they read their
    // other arguments, so without an affector those arguments are not looked at.
    return gpDMMAffectorManager && RenIsValid(ren) ? gpDMMAffectorManager->GetDMMAffectorComp(ren) : nullptr;
}

// Pushes the value and gives the result count Lua expects, so a caller can answer and leave in one
// statement.
int Answer(lua_State* L, bool value)
{
    lua_pushboolean(L, value);
    return 1;
}

// Makes no finite test of its own, unlike CheckFinite.
float Lenient(lua_State* L, int index) { return MorvekLua::ToLuaFloat(L, index); }

int AffSetLinearVelocity(lua_State* L)
{
    DMMAffectorComp* affector = AffectorOf(L);
    if (affector == nullptr)
        return Answer(L, false);
    const Vec4 velocity = ReadVec(L, 2);
    // The velocity has been read by now, so a refused argument leaves the nodes alone. Collecting
    // must come before setting for the velocity to reach nodes gathered by this call.
    affector->CollectNodes(false);
    affector->SetLinearVelocity(velocity);
    return Answer(L, true);
}

int AffSetRadius(lua_State* L)
{
    DMMAffectorComp* affector = AffectorOf(L);
    if (affector == nullptr)
        return Answer(L, false);
    // Just the field changes; this call does not gather the nodes again for the new radius.
    affector->radius = Lenient(L, 2);
    return Answer(L, true);
}

int AffSetTransformAndVelocity(lua_State* L)
{
    DMMAffectorComp* affector = AffectorOf(L);
    if (affector == nullptr)
        return 0;
    // Both arguments are read before the nodes are touched, so a bad velocity cannot leave a
    // half-done change. No result is pushed on either path.
    const Mat44 transform = ReadMat(L, 2);
    const Vec4 velocity = ReadVec(L, 3);
    affector->ApplyImpulseToNodes(transform, velocity);
    return 0;
}

int AffSetDriven(lua_State* L)
{
    DMMAffectorComp* affector = AffectorOf(L);
    if (affector == nullptr)
        return Answer(L, false);
    affector->CollectNodes(true);
    // Lua counts only nil and false as false, so SetDriven(ren, 0) switches driving on and leaving
    // the argument out switches it off.
    affector->SetDriven(lua_toboolean(L, 2) != 0);
    return Answer(L, true);
}

int AffApplyVuror(lua_State* L)
{
    DMMAffectorComp* affector = AffectorOf(L);
    if (affector == nullptr)
        return Answer(L, false);
    const Vec4 direction = ReadVec(L, 2);
    affector->ApplyVuror(direction, Lenient(L, 3));
    return Answer(L, true);
}

int AffApplyRadialVuror(lua_State* L)
{
    DMMAffectorComp* affector = AffectorOf(L);
    if (affector == nullptr)
        return Answer(L, false);
    // The force is the one argument; the place comes from the affector itself, not from the
    // script.
    affector->ApplyVurorAtOwner(Lenient(L, 2));
    return Answer(L, true);
}

int AffApplyRepulsor(lua_State* L)
{
    DMMAffectorComp* affector = AffectorOf(L);
    if (affector == nullptr)
        return Answer(L, false);
    const Vec4 direction = ReadVec(L, 2);
    affector->ApplyRepulsor(direction, Lenient(L, 3), Lenient(L, 4));
    return Answer(L, true);
}

int AffApplyRadialRepulsor(lua_State* L)
{
    DMMAffectorComp* affector = AffectorOf(L);
    if (affector == nullptr)
        return Answer(L, false);
    affector->ApplyRadialRepulsor(Lenient(L, 2), Lenient(L, 3));
    return Answer(L, true);
}

int AffSetTarget(lua_State* L)
{
    DMMAffectorComp* affector = AffectorOf(L);
    if (affector == nullptr)
        return Answer(L, false);
    const RenID target = MorvekLua::ToRenID(L, 2);
    // Naming the present target again keeps its nodes and its lock. A different one drops both, as
    // the held nodes were gathered for the old target: after Lock on A, SetTarget(B) leaves an
    // unlocked affector with no nodes, and the script has to call Lock again.
    if (target != affector->target) {
        affector->SetTarget(target);
        affector->nodes.clear();
        affector->nodesLocked = false;
    }
    return Answer(L, true);
}

int AffGetTarget(lua_State* L)
{
    DMMAffectorComp* affector = AffectorOf(L);
    // Nil means either no affector or an affector without a target. A target that is set is
    // returned without a test that it is still alive.
    if (affector == nullptr || affector->target == kNoRen) {
        lua_pushnil(L);
        return 1;
    }
    MorvekLua::lua_pushrenid(L, affector->target);
    return 1;
}

int AffLock(lua_State* L)
{
    if (DMMAffectorComp* affector = AffectorOf(L)) {
        // Nodes are gathered before the flag is set, so that the lock holds the set found now and
        // not an older one.
        affector->CollectNodes(true);
        affector->nodesLocked = true;
    }
    return 0;
}

int AffUnlock(lua_State* L)
{
    if (DMMAffectorComp* affector = AffectorOf(L))
        affector->Unlock();
    return 0;
}

constexpr const char* kHeapText = "DMM heap debugging functionality";

// Each row joins the name scripts call, the function and a help text. Rows may share a function,
// as four of the heap rows share HeapLocked, and a template instance serves where two rows differ
// by a constant.
const MorvekLua::FunctionRecord kDmmFunctions[] = {
    {"ApplyMaterial", ApplyMaterial, "( Ren, sMaterial ) = nil 'Give a destructible Ren a destruction material'"},
    {"CacheMaterialVFX", CacheMaterialVFX, "( sMaterial ) = nil 'Load the effects of a destruction material'"},
    {"ApplyRadialVuror", ApplyRadialVuror, "( fForce, vCentre, fRadius ) = nil 'Push destructible objects out from a point'"},
    {"ApplyRadialRepulsor", ApplyRadialRepulsor, "( fForce, fIntensity, vCentre, fRadius ) = nil 'Repel destructible objects from a point'"},
    {"GetAllRens", GetAllRens, "( ) = ( table ) 'Every destructible Ren'"},
    {"GetScale", GetScale, "( Ren ) = ( vScale ) 'The scale of a destructible object'"},
    {"GetMaterialName", GetMaterialName, "( Ren ) = ( string ) 'The destruction material of a destructible object'"},
    {"SetMaterialValue", SetMaterialValue, "( sMaterial, iProperty, fValue ) = nil 'Set a property of a destruction material'"},
    {"GetMaterialValue", GetMaterialValue, "( sMaterial, iProperty ) = ( float ) 'A property of a destruction material'"},
    {"MenuButton", MenuButton, "( sButton ) = nil 'Press Up, Down, Left or Right in the destruction menu'"},
    {"ToggleMenu", ToggleMenu, "( ) = nil 'The next page of the destruction menu'"},
    {"GetBreakagePercent", GetBreakagePercent, "( Ren ) = ( int ) 'How far a destructible object has broken'"},
    {"Activate", Activate<true>, "( Ren ) = nil 'Activate a destructible object'"},
    {"Deactivate", Activate<false>, "( Ren ) = nil 'Deactivate a destructible object'"},
    {"Freeze", CompOp<&DMMComp::Freeze>, "( Ren ) = nil 'Freeze a destructible object'"},
    {"Unfreeze", CompOp<&DMMComp::Unfreeze>, "( Ren ) = nil 'Unfreeze a destructible object'"},
    {"Disable", SetDisabled<true>, "( Ren ) = nil 'Disable a destructible object'"},
    {"Enable", SetDisabled<false>, "( Ren ) = nil 'Enable a destructible object'"},
    {"Reset", CompOp<&DMMComp::Reset>, "( Ren ) = nil 'Put a destructible object back in its rest state'"},
    {"IsAwake", IsAwake, "( Ren ) = ( bool ) 'Whether a destructible object is simulated'"},
    {"SetCollisionGroup", SetCollisionGroup, "( Ren, iGroup ) = nil 'Set the collision group of a destructible object'"},
    {"GetCollisionGroup", GetCollisionGroup, "( Ren ) = ( int ) 'The collision group of a destructible object'"},
    {"ToggleStepTimes", ToggleStepTimes, "( ) = nil 'Toggle the destruction step times report'"},
    {"ToggleMemoryReporting", ToggleMemoryReporting, "( ) = nil 'Toggle the destruction memory report'"},
    {"EnableTargeting", CompOp<&DMMComp::EnableTargeting>, "( Ren ) = nil 'Let enemies target what hangs on a destructible object'"},
    {"DisableTargeting", CompOp<&DMMComp::DisableTargeting>, "( Ren ) = nil 'Stop enemies targeting what hangs on a destructible object'"},
    {"HeapBySize", HeapLocked, kHeapText},
    {"HeapByCategory", HeapLocked, kHeapText},
    {"HeapFromSize", HeapFromSize, kHeapText},
    {"HeapSmallAlloc", HeapLocked, kHeapText},
    {"HeapFreeReport", HeapLocked, kHeapText},
    {"HeapCompact", HeapCompact, kHeapText},
};

const MorvekLua::FunctionRecord kDmmAnimFunctions[] = {
    {"Debug", AnimDebug, "( ) = ( name ) 'Toggle the destruction animation display'"},
    {"Play", AnimPlay, "( Ren [, fSpeed [, iFrame]] ) = ( name ) 'Play a destruction animation from its start'"},
    {"Pause", AnimPause, "( Ren ) = ( name ) 'Pause a destruction animation'"},
    {"Reset", AnimReset, "( Ren [, iFrame] ) = ( name ) 'Stop a destruction animation on a frame'"},
    {"Resume", AnimResume, "( Ren [, fSpeed [, iFrame]] ) = ( name ) 'Resume a destruction animation'"},
    {"PlayAll", AnimPlayAll, "( [fSpeed [, iFrame]] ) = ( name ) 'Play every destruction animation'"},
    {"PauseAll", AnimPauseAll, "( ) = ( name ) 'Pause every destruction animation'"},
    {"ResetAll", AnimResetAll, "( [iFrame] ) = ( name ) 'Reset every destruction animation'"},
    {"ResumeAll", AnimResumeAll, "( [fSpeed [, iFrame]] ) = ( name ) 'Resume every destruction animation'"},
};

// SetLinearVelocity, SetDriven and Lock gather nodes before they act. The other functions make no
// such call here, which matters when a script relies on a fresh set.
const MorvekLua::FunctionRecord kDmmAffectorFunctions[] = {
    {"SetLinearVelocity", AffSetLinearVelocity, "( Ren, vVelocity ) = ( bool ) 'Set the velocity of the affected nodes'"},
    {"SetRadius", AffSetRadius, "( Ren, fRadius ) = ( bool ) 'Set the reach of an affector'"},
    {"SetTransformAndVelocity", AffSetTransformAndVelocity, "( Ren, mTransform, vVelocity ) = ( bool ) 'Place the affected nodes and set their velocity'"},
    {"SetDriven", AffSetDriven, "( Ren, bDriven ) = nil 'Carry the affected nodes along with the affector'"},
    {"ApplyVuror", AffApplyVuror, "( Ren, vDirection, fForce ) = ( bool ) 'Push the affected nodes'"},
    {"ApplyRadialVuror", AffApplyRadialVuror, "( Ren, fForce ) = ( bool ) 'Push out from the affector'"},
    {"ApplyRepulsor", AffApplyRepulsor, "( Ren, vDirection, fForce, fIntensity ) = ( bool ) 'Repel the affected nodes'"},
    {"ApplyRadialRepulsor", AffApplyRadialRepulsor, "( Ren, fForce, fIntensity ) = ( bool ) 'Repel out from the affector'"},
    {"SetTarget", AffSetTarget, "( Ren, RenTarget ) = ( bool ) 'The destructible Ren an affector works on'"},
    {"GetTarget", AffGetTarget, "( Ren ) = ( Ren ) 'The destructible Ren an affector works on'"},
    {"Lock", AffLock, "( Ren, bLock ) = nil 'Keep the nodes the affector holds now'"},
    {"Unlock", AffUnlock, "( Ren, bLock ) = nil 'Let the affector gather its nodes afresh'"},
};

} // namespace
} // namespace DestructionScript

// The span views a static array, so it stays valid for the whole run, and its length follows the
// array: a new row needs no count to be changed.
std::span<const MorvekLua::FunctionRecord> DmmScriptFunctions() { return DestructionScript::kDmmFunctions; }
std::span<const MorvekLua::FunctionRecord> DmmAnimScriptFunctions() { return DestructionScript::kDmmAnimFunctions; }
std::span<const MorvekLua::FunctionRecord> DmmAffectorScriptFunctions() { return DestructionScript::kDmmAffectorFunctions; }

} // namespace Morvek
