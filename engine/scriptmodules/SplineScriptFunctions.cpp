// "spline" and "sanim": splines built and evaluated at run time, and
// entities driven along splines by a controller over up to four tracks,
// each started, looped, oscillated, paused, timed and stopped by scripts.
#include "engine/scriptmodules/EngineScriptTables.h"
#include "engine/scriptmodules/PhysicsScriptSupport.h"

#include "animation/gamelayer/SplineAnimManager.h"
#include "animation/gamelayer/SplineManager.h"
#include "physics/PhysicsManager.h"

#include "engine/entity/LocationManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <cmath>

namespace Morvek {
namespace SplineScript {
namespace {

using MorvekLua::CheckLuaInt32;
using MorvekLua::ToRenID;
using PhysicsScript::CheckVec;
using PhysicsScript::PushNil;
using PhysicsScript::PushVec;
using VintraMath::Vec4;

// Also the answer for a count out of range: SampleCount falls back to this value instead of
// clamping to the nearest limit.
constexpr int kDefaultSamples = 100;
constexpr int kMaxSamples = 10000;

// Finds a component and never creates one. A null means no manager, a zero handle or a Ren without
// a spline, and callers turn it into their own failure value instead of a script error.
SplineComp* SplineArg(lua_State* L, int index)
{
    const RenID ren = ToRenID(L, index);
    return gpSplineManager && ren != 0 ? gpSplineManager->FindComp(ren) : nullptr;
}

// Raises an error for a non-number but lets NaN and infinity through, so callers that need a
// finite value test it themselves or use CheckFiniteFloat.
float CheckFloat(lua_State* L, int index) { return float(luaL_checknumber(L, index)); }

// A knot time or a track time: a finite number, or the bad-argument error.
float CheckFiniteFloat(lua_State* L, int index)
{
    const float value = CheckFloat(L, index);
    // A failed check leaves the function through a Lua error, so callers can use the result
    // without testing it.
    luaL_argcheck(L, std::isfinite(value), index, "finite number expected");
    return value;
}

// Returns the result count, so a binding can end with "return PushBool(...)" and hand Lua exactly
// one value.
int PushBool(lua_State* L, bool value)
{
    lua_pushboolean(L, value);
    return 1;
}

// Pushes in array order, so v[0] becomes the first Lua result. The binding must still return count
// itself.
void PushFloats(lua_State* L, const float* v, int count)
{
    for (int i = 0; i < count; ++i)
        lua_pushnumber(L, v[i]);
}

// spline

int Create(lua_State* L)
{
    // Raises an error when the name is missing, before any Ren has been made.
    const char* name = luaL_checklstring(L, 1, nullptr);
    Ren* ren = RenCreate(name, 0);
    if (!ren)
        return PushNil(L);
    // Each manager may be absent, and the Ren is returned all the same. Without gpSplineManager it
    // has no spline component from here, and the other spline functions then answer with their
    // failure values.
    if (gpLocationManager)
        gpLocationManager->GetOrCreateLocationComp(ren->renID);
    if (gpSplineManager)
        gpSplineManager->GetOrCreateComp(ren->renID);
    MorvekLua::lua_pushrenid(L, ren->renID);
    return 1;
}

int InsertKnot(lua_State* L)
{
    SplineComp* spline = SplineArg(L, 1);
    if (!spline)
        return PushBool(L, false);
    // The spline is looked up first, so a Ren without one gives false whatever the other arguments
    // are. With a spline, a bad time raises an error before the spline is changed.
    const float t = CheckFiniteFloat(L, 2);
    spline->InsertKnot(t, CheckVec(L, 3));
    return PushBool(L, true);
}

int SetKnotTangent(lua_State* L)
{
    SplineComp* spline = SplineArg(L, 1);
    if (!spline)
        return PushBool(L, false);
    const float t = CheckFiniteFloat(L, 2);
    // Declarators are evaluated from left to right, so the first bad vector is the one reported.
    // Reading them inside the call below would leave that order open. All four are read before the
    // knot is touched.
    const Vec4 inDV = CheckVec(L, 3), inDT = CheckVec(L, 4), outDV = CheckVec(L, 5), outDT = CheckVec(L, 6);
    spline->SetKnotTangent(t, &inDV.x, &inDT.x, &outDV.x, &outDT.x);
    return PushBool(L, true);
}

int Clear(lua_State* L)
{
    SplineComp* spline = SplineArg(L, 1);
    if (!spline)
        return PushBool(L, false);
    spline->Clear();
    return PushBool(L, true);
}

int Eval(lua_State* L)
{
    SplineComp* spline = SplineArg(L, 1);
    if (!spline) {
        PushVec(L, Vec4(0, 0, 0, 0));
        return 1;
    }
    const float t = CheckFloat(L, 2);
    // A t that is not finite never reaches the spline. The zero vector is also the answer for a
    // missing spline, so a script cannot tell either case from a point at the origin.
    PushVec(L, std::isfinite(t) ? spline->EvaluatePosition(t) : Vec4(0, 0, 0, 0));
    return 1;
}

// The sample count: the number truncated, 100 when absent, NaN or outside 1 to 10,000.
int SampleCount(lua_State* L, int index)
{
    if (!lua_isnumber(L, index))
        return kDefaultSamples;
    const lua_Number rate = lua_tonumber(L, index);
    // Written as a negated range test so that NaN, which fails both comparisons, takes the
    // default. Testing before the cast also keeps the conversion to int in range. For example, 1.9
    // gives 1, while 0.5 and 10000.5 both give 100.
    if (!(rate >= 1 && rate <= kMaxSamples))
        return kDefaultSamples;
    return int(rate);
}

int FindClosestPoint(lua_State* L)
{
    SplineComp* spline = SplineArg(L, 1);
    if (!spline) {
        // Both results are pushed on failure too, so scripts always receive two values. The nil in
        // second place marks the failure, since the zero vector alone could be a real point.
        PushVec(L, Vec4(0, 0, 0, 0));
        lua_pushnil(L);
        return 2;
    }
    const Vec4 point = CheckVec(L, 2);
    Vec4 closest(0, 0, 0, 0);
    // Both outputs start with defined values, the zero vector and the spline's start time, in case
    // the search leaves them unwritten.
    float t = spline->mTMin;
    spline->FindClosestPoint(point, SampleCount(L, 3), closest, t);
    PushVec(L, closest);
    lua_pushnumber(L, t);
    return 2;
}

int GetTangent(lua_State* L)
{
    SplineComp* spline = SplineArg(L, 1);
    // Here nil means no spline, while a t that is not finite gives a zero vector, so a script can
    // tell the two apart.
    if (!spline)
        return PushNil(L);
    const float t = CheckFloat(L, 2);
    PushVec(L, std::isfinite(t) ? spline->GetTangent(t) : Vec4(0, 0, 0, 0));
    return 1;
}

int GetMinTime(lua_State* L)
{
    const SplineComp* spline = SplineArg(L, 1);
    if (!spline)
        return PushNil(L);
    lua_pushnumber(L, spline->mTMin);
    return 1;
}

int GetMaxTime(lua_State* L)
{
    const SplineComp* spline = SplineArg(L, 1);
    if (!spline)
        return PushNil(L);
    lua_pushnumber(L, spline->mTMax);
    return 1;
}

int GetMinMaxTime(lua_State* L)
{
    const SplineComp* spline = SplineArg(L, 1);
    if (!spline) {
        // One nil for each result, so an assignment to two variables clears both.
        lua_pushnil(L);
        lua_pushnil(L);
        return 2;
    }
    const float range[2] = {spline->mTMin, spline->mTMax};
    PushFloats(L, range, 2);
    return 2;
}

int GetLength(lua_State* L)
{
    const SplineComp* spline = SplineArg(L, 1);
    // A missing spline reads as length 0, not nil as in GetMinTime, so scripts can do arithmetic
    // on the result without a test.
    lua_pushnumber(L, spline ? spline->mLength : 0.0f);
    return 1;
}

int InsertKnotAtChannel(lua_State* L)
{
    SplineComp* spline = SplineArg(L, 1);
    if (!spline)
        return PushBool(L, false);
    const float t = CheckFiniteFloat(L, 2);
    const int32_t channel = CheckLuaInt32(L, 3);
    // Only the time has to be finite; the value may be any number CheckFloat accepts.
    const float value = CheckFloat(L, 4);
    spline->InsertKnotAtChannel(t, channel, value);
    return PushBool(L, true);
}

int SetKnotTangentAtChannel(lua_State* L)
{
    SplineComp* spline = SplineArg(L, 1);
    if (!spline)
        return PushBool(L, false);
    const float t = CheckFiniteFloat(L, 2);
    const int32_t channel = CheckLuaInt32(L, 3);
    // Read one by one in argument order, as in SetKnotTangent, so the first argument that is not a
    // number raises the error.
    const float inDV = CheckFloat(L, 4), inDT = CheckFloat(L, 5), outDV = CheckFloat(L, 6), outDT = CheckFloat(L, 7);
    spline->SetKnotTangentAtChannel(t, channel, inDV, inDT, outDV, outDT);
    return PushBool(L, true);
}

// A key record: seven floats (handle and key times and values) and four
// one-byte fields (continuity, shapes, slope type), in argument order.
int InsertSepAtChannel(lua_State* L)
{
    SplineComp* spline = SplineArg(L, 1);
    if (!spline)
        return PushBool(L, false);
    const int32_t channel = CheckLuaInt32(L, 2);
    VintraMath::CurveBase::Sep key;
    // This table ties script argument order to fields: arguments 3 to 5 are the times, 6 to 9 the
    // values. Reordering it changes what existing scripts mean. The loop requires finite numbers
    // for i below 3, the times, and takes any number for the rest.
    float* floats[7] = {&key.mTime0, &key.mTime, &key.mTime2, &key.mValue0, &key.mValue, &key.mValue11, &key.mValue2};
    for (int i = 0; i < 7; ++i)
        *floats[i] = i < 3 ? CheckFiniteFloat(L, 3 + i) : CheckFloat(L, 3 + i);
    uint8_t* bytes[4] = {&key.mContinuity, &key.mLeftShape, &key.mRightShape, &key.mSlopeType};
    // Arguments 10 to 13. The cast keeps the low eight bits, so 256 is stored as 0 and -1 as 255.
    for (int i = 0; i < 4; ++i)
        *bytes[i] = uint8_t(CheckLuaInt32(L, 10 + i));
    spline->InsertSepAtChannel(channel, key);
    return PushBool(L, true);
}

// Each row holds the script name, the function and a text giving its arguments and results.
// Nothing here checks the text against the function, so a change to the arguments has to be made
// in both places.
const MorvekLua::FunctionRecord kSplineFunctions[] = {
    {"Create", Create, "( name ) = ( ren ) 'Makes a spline Ren to fill with knots'"},
    {"InsertKnot", InsertKnot, "( spline, t, vKnot ) = ( bool ) 'A knot at t on the three channels'"},
    {"SetKnotTangent", SetKnotTangent,
     "( spline, t, vInDV, vInDT, vOutDV, vOutDT ) = ( bool ) 'The tangents of the knot at t'"},
    {"Clear", Clear, "( spline ) = ( bool ) 'Removes every knot'"},
    {"Eval", Eval, "( spline, t ) = ( vPoint ) 'The point at t; zeros for a t that is not finite'"},
    {"FindClosestPoint", FindClosestPoint,
     "( spline, vPoint, [samples] ) = ( vClosest, t ) 'The spline's point nearest the point (100 samples by default)'"},
    {"GetTangent", GetTangent, "( spline, t ) = ( vTangent ) 'The unit tangent at t'"},
    {"GetMinTime", GetMinTime, "( spline ) = ( t ) 'The t of the first knot'"},
    {"GetMaxTime", GetMaxTime, "( spline ) = ( t ) 'The t of the last knot'"},
    {"GetMinMaxTime", GetMinMaxTime, "( spline ) = ( tMin, tMax ) 'The t of the first and the last knot'"},
    {"GetLength", GetLength, "( spline ) = ( length ) 'The spline's length'"},
    {"InsertKnotAtChannel", InsertKnotAtChannel, "( spline, t, channel, value ) = ( bool ) 'A knot on one channel'"},
    {"SetKnotTangentAtChannel", SetKnotTangentAtChannel,
     "( spline, t, channel, inDV, inDT, outDV, outDT ) = ( bool ) 'The tangents of one channel's knot'"},
    {"InsertSepAtChannel", InsertSepAtChannel,
     "( spline, channel, t0, t, t2, v0, v, v11, v2, continuity, leftShape, rightShape, slopeType ) = ( bool ) 'A "
     "key record on one channel'"},
};

// sanim: controllers and settings

SplineAnimComp* MakeAnim(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    // The Ren must be valid because this call may create a component for it. FindAnim is the
    // counterpart that only looks.
    return gpSplineAnimManager && RenIsValid(ren) ? gpSplineAnimManager->GetOrCreateComp(ren) : nullptr;
}

// With live set, the Ren must still be valid; the setup functions ask for that. The playback
// functions pass false and accept any non-zero handle for which the manager still finds a
// component.
SplineAnimComp* FindAnim(lua_State* L, bool live)
{
    const RenID ren = ToRenID(L, 1);
    if (!gpSplineAnimManager || ren == 0 || (live && !RenIsValid(ren)))
        return nullptr;
    return gpSplineAnimManager->FindComp(ren);
}

// The controller with the position spline on track 0 and the look-at spline on track 3.
int BeginTwoTracks(lua_State* L, SplineAnimComp::Controller controller)
{
    SplineAnimComp* comp = MakeAnim(L);
    if (!comp)
        return 0;
    comp->SetController(controller);
    // The spline handles are passed on without a lookup, unlike in BeginOneSpline. Tracks 1 and 2
    // are not assigned here.
    comp->SetTrackSpline(0, ToRenID(L, 2));
    comp->SetTrackSpline(3, ToRenID(L, 3));
    return 0;
}

// The controller with one spline on tracks 0, 1 and 2: argument 2 when it
// is a number, else the Ren itself; the spline follows its Ren.
int BeginOneSpline(lua_State* L, SplineAnimComp::Controller controller)
{
    const RenID ren = ToRenID(L, 1);
    if (!RenIsValid(ren))
        return 0;
    // lua_type is used, not lua_isnumber, so a numeric string does not count as a handle. With nil
    // or no second argument, the Ren is expected to carry the spline itself.
    const RenID splineRen = lua_type(L, 2) == LUA_TNUMBER ? ToRenID(L, 2) : ren;
    SplineComp* spline = gpSplineManager ? gpSplineManager->FindComp(splineRen) : nullptr;
    // The component is requested only once a spline is found, so a call that names no spline does
    // not add an animation component to the Ren.
    SplineAnimComp* comp = spline ? MakeAnim(L) : nullptr;
    if (!comp)
        return 0;
    // Reached only when both the spline and the component exist, so a failed call changes neither
    // flag. The flags belong to the spline component, so they also hold for any other Ren driven
    // along the same spline.
    spline->mFrozen = false;
    spline->mFollowsRen = true;
    comp->SetController(controller);
    // The three tracks share one spline. Track 3, which BeginTwoTracks uses for the look-at
    // spline, is not assigned.
    for (int track = 0; track < 3; ++track)
        comp->SetTrackSpline(track, splineRen);
    return 0;
}

// The creators choose a controller and a track layout, and the shared helpers do the rest. They
// return nothing to Lua, so a script gets no sign when the Ren or a manager is missing.
int CreateLocationController(lua_State* L) { return BeginTwoTracks(L, SplineAnimComp::LocationController); }
int CreateMarkerController(lua_State* L) { return BeginOneSpline(L, SplineAnimComp::MarkerController); }
int CreateDMMAffectorController(lua_State* L) { return BeginTwoTracks(L, SplineAnimComp::DMMAffectorController); }
int CreateDMMAffectorKeyframedController(lua_State* L)
{
    return BeginOneSpline(L, SplineAnimComp::DMMAffectorKeyframedController);
}
int CreateCameraController(lua_State* L) { return BeginTwoTracks(L, SplineAnimComp::CameraController); }

int CreateCharacterController(lua_State* L)
{
    BeginTwoTracks(L, SplineAnimComp::CharacterController);
    const RenID ren = ToRenID(L, 1);
    // The conditional expression is the whole initializer, so physics is null without a manager, a
    // valid Ren or a physics component. In that case only the flag step is skipped; the controller
    // set up above stays.
    if (PhysicsComp* physics = gpPhysicsManager && RenIsValid(ren) ? gpPhysicsManager->FindPhysicsComp(ren) : nullptr)
        physics->SetCollisionFlags(0x1, true);
    return 0;
}

int RemoveController(lua_State* L)
{
    // Clears the controller but does not remove the component from the manager. A later Create
    // call for the same Ren goes through GetOrCreateComp and can get the same component back.
    if (SplineAnimComp* comp = FindAnim(L, true))
        comp->SetController(nullptr);
    return 0;
}

int AssignLoadGroupsToSpline(lua_State* L)
{
    // The second argument is read only when the Ren has a component; otherwise the call does
    // nothing.
    if (SplineAnimComp* comp = FindAnim(L, true))
        comp->AssignLoadGroupsToSpline(ToRenID(L, 2));
    return 0;
}

int DebugMeToggle(lua_State* L)
{
    // A toggle with no result, so a script that needs a known state has to keep track of it. A
    // second call restores the first state.
    if (SplineAnimComp* comp = FindAnim(L, true))
        comp->mDebug = !comp->mDebug;
    return 0;
}

int EnableAutoDetach(lua_State* L)
{
    // The setting lives in the animation component and FindAnim does not create one. A script
    // therefore has to call this after a Create function has given the Ren its component; earlier
    // calls have no effect.
    if (SplineAnimComp* comp = FindAnim(L, true))
        comp->mAutoDetach = true;
    return 0;
}

int DisableAutoDetach(lua_State* L)
{
    if (SplineAnimComp* comp = FindAnim(L, true))
        comp->mAutoDetach = false;
    return 0;
}

// sanim: track playback. The track (0 to 3, or 5 for all) is read before
// the component is looked up; an unknown number selects nothing.

template <void (SplineAnimComp::*Operation)(int)>
int TrackOperation(lua_State* L)
{
    // The operation is a template argument, so every table row gets its own plain C function, with
    // no upvalue to carry the choice. An operation added to the table needs the signature
    // void(int).
    const int32_t track = CheckLuaInt32(L, 2);
    if (SplineAnimComp* comp = FindAnim(L, false))
        (comp->*Operation)(track);
    return 0;
}

int Play(lua_State* L)
{
    const int32_t track = CheckLuaInt32(L, 2);
    // The 0 stands where PlayFrame passes a name hash, so this call names no frame.
    if (SplineAnimComp* comp = FindAnim(L, false))
        comp->Play(track, 0);
    return 0;
}

int PlayFrame(lua_State* L)
{
    const int32_t track = CheckLuaInt32(L, 2);
    SplineAnimComp* comp = FindAnim(L, false);
    if (!comp)
        return 0;
    // The frame name is read only once a component is found, so a missing name raises an error
    // just for a Ren that has one. The component receives the name's NameCrc, not the text.
    comp->Play(track, NameCrc(luaL_checklstring(L, 3, nullptr)));
    return 0;
}

int SetSpeed(lua_State* L)
{
    const int32_t track = CheckLuaInt32(L, 2);
    SplineAnimComp* comp = FindAnim(L, false);
    if (!comp)
        return 0;
    const float speed = CheckFiniteFloat(L, 3);
    // Only the boolean true selects the constant rate. The number 1 or the string "true" counts as
    // false, and the speed is then a multiplier.
    comp->SetTrackSpeed(track, speed, lua_isboolean(L, 4) && lua_toboolean(L, 4));
    return 0;
}

// Shared by the getters of current, start and end time. Without a component it pushes 0, so
// scripts always get a number and cannot tell this case from a track at time 0.
template <float (SplineAnimComp::*Read)(int) const>
int TrackRead(lua_State* L)
{
    const int32_t track = CheckLuaInt32(L, 2);
    const SplineAnimComp* comp = FindAnim(L, false);
    lua_pushnumber(L, comp ? (comp->*Read)(track) : 0.0f);
    return 1;
}

int SetTime(lua_State* L)
{
    const int32_t track = CheckLuaInt32(L, 2);
    SplineAnimComp* comp = FindAnim(L, false);
    if (!comp)
        return 0;
    // The time is checked only when there is a component, so a bad value for a Ren without one
    // passes silently.
    comp->SetTime(track, CheckFiniteFloat(L, 3));
    return 0;
}

int SetOffset(lua_State* L)
{
    const int32_t track = CheckLuaInt32(L, 2);
    // Read before the lookup, unlike the time in SetTime, so a bad vector raises an error even
    // when the Ren has no component.
    const Vec4 offset = CheckVec(L, 3);
    if (SplineAnimComp* comp = FindAnim(L, false))
        comp->SetOffset(track, &offset.x);
    return 0;
}

// Rows with TrackOperation or TrackRead need no function of their own. An operation that takes
// more than a track, such as SetSpeed or SetOffset, has a handwritten one that reads the extra
// arguments.
const MorvekLua::FunctionRecord kSanimFunctions[] = {
    {"CreateLocationController", CreateLocationController,
     "( ren, splinePosition, splineLookAt ) = nil 'Moves the Ren along the splines'"},
    {"CreateMarkerController", CreateMarkerController, "( ren, [spline] ) = nil 'Moves the Ren along one spline'"},
    {"CreateCharacterController", CreateCharacterController,
     "( ren, splinePosition, splineLookAt ) = nil 'Moves a character along the splines'"},
    {"CreateDMMAffectorController", CreateDMMAffectorController,
     "( ren, splinePosition, splineLookAt ) = nil 'Moves the Ren's destruction affector along the splines'"},
    {"CreateDMMAffectorKeyframedController", CreateDMMAffectorKeyframedController,
     "( ren, [spline] ) = nil 'Drives the Ren's destruction affector as a keyframed body'"},
    {"CreateCameraController", CreateCameraController,
     "( ren, splineEye, splineLookAt ) = nil 'Moves the game camera along the splines'"},
    {"RemoveController", RemoveController, "( ren ) = nil 'Stops driving the Ren'"},
    {"AssignLoadGroupsToSpline", AssignLoadGroupsToSpline,
     "( ren, spline ) = nil 'Keeps the Ren visible in every load group the spline passes'"},
    {"DebugMeToggle", DebugMeToggle, "( ren ) = nil 'Switches the drawing of the Ren's tracks'"},
    {"EnableAutoDetach", EnableAutoDetach, "( ren ) = nil 'The Ren detaches when it starts on a spline'"},
    {"DisableAutoDetach", DisableAutoDetach, "( ren ) = nil 'The Ren stays attached on a spline'"},
    {"Play", Play, "( ren, track ) = nil 'Plays the track once over the whole spline'"},
    {"PlayFrame", PlayFrame, "( ren, track, frameName ) = nil 'Plays the named frame of the track's spline'"},
    {"Loop", TrackOperation<&SplineAnimComp::Loop>, "( ren, track ) = nil 'Loops the track'"},
    {"Oscillate", TrackOperation<&SplineAnimComp::Oscillate>, "( ren, track ) = nil 'Plays the track back and forth'"},
    {"Pause", TrackOperation<&SplineAnimComp::Pause>, "( ren, track ) = nil 'Holds the track'"},
    {"Continue", TrackOperation<&SplineAnimComp::Continue>, "( ren, track ) = nil 'Plays a held track on'"},
    {"Stop", TrackOperation<&SplineAnimComp::Stop>, "( ren, track ) = nil 'Stops the track at its start'"},
    {"SetSpeed", SetSpeed,
     "( ren, track, speed, [bConstant] ) = nil 'A multiplier, or a constant rate when bConstant is true'"},
    {"GetTime", TrackRead<&SplineAnimComp::GetTime>, "( ren, track ) = ( t ) 'The track's time'"},
    {"SetTime", SetTime, "( ren, track, t ) = nil 'Sets the track's time'"},
    {"GetMinTime", TrackRead<&SplineAnimComp::GetMinTime>, "( ren, track ) = ( t ) 'The track's start time'"},
    {"GetMaxTime", TrackRead<&SplineAnimComp::GetMaxTime>, "( ren, track ) = ( t ) 'The track's end time'"},
    {"SetOffset", SetOffset, "( ren, track, vOffset ) = nil 'Offsets the track's points'"},
};

} // namespace
} // namespace SplineScript

// The arrays are constants with static lifetime, so the returned views stay valid for the whole
// run. The span takes its length from the array, so a new row needs no count changed. The tables
// sit in an unnamed namespace, which makes these two functions the way to reach them from other
// sources.
std::span<const MorvekLua::FunctionRecord> SplineScriptFunctions() { return SplineScript::kSplineFunctions; }
std::span<const MorvekLua::FunctionRecord> SanimScriptFunctions() { return SplineScript::kSanimFunctions; }

} // namespace Morvek
