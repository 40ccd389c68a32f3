// The engine's "camera": position modes (follow, smart follow, scripted eye
// and look-at), follow distance, presets and look-at offset, orbit, pitch
// and field of view, the camera's eye and axes, and camera shakes. The game
// adds its own functions to the same table afterwards, the free-fly speeds
// and the gravity-relative camera among them.
#include "engine/scriptmodules/EngineScriptTables.h"
#include "engine/scriptmodules/PhysicsScriptSupport.h"
#include "engine/scriptmodules/PlayerCameras.h"

#include "game/camera/GameCamera.h"
#include "game/player/PlayerManager.h"

#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <cmath>

namespace Morvek {
namespace EngineCameraScript {
namespace {

using MorvekLua::ToRenID;
using PhysicsScript::CheckVec;
using PhysicsScript::PushVec;
using VintraMath::Vec4;

// Lets Lua scripts steer and read the active game camera. Simple settings are written straight
// into the camera's shared values, while changes of eye, target or follow mode are built as a
// request and passed to SetupCamera with a transition and a blend time. Scripted requests start
// from the camera's current scripted state, so a call that moves the eye keeps the look-at and the
// reverse. Shakes differ from the rest by going to the player cameras rather than the active one.
// Without an active camera, setters change nothing and getters push a fallback value.
constexpr float kDefaultBlend = 0.4f;

// Asked afresh in every call and never stored, because the active camera may change between script
// calls. The result can be null, and callers test it.
GameCamera* Active() { return GetActiveGameCamera(); }

// The camera of a viewport: only viewport 0 has one.
GameCamera* ViewportCamera(lua_State* L, int index)
{
    // Any other viewport, such as 1, gives null, which callers handle exactly like having no
    // active camera.
    return MorvekLua::ToLuaInt32(L, index) == 0 ? Active() : nullptr;
}

// A lenient duration; one that is not finite counts as 0.
float Duration(lua_State* L, int index)
{
    const float seconds = PhysicsScript::Number(L, index);
    // Infinity and NaN become 0, but a negative number passes through unchanged, so callers
    // compare the result with 0 before they blend over it.
    return std::isfinite(seconds) ? seconds : 0.0f;
}

// An eye or origin: a vector, or where a live Ren stands; false for a dead Ren.
bool PointOrRen(lua_State* L, int index, Vec4& out)
{
    // Vectors are tested first; everything else is treated as a Ren. When the result is false, out
    // has not been written.
    if (MorvekLua::IsLuaVector(L, index)) {
        out = CheckVec(L, index);
        return true;
    }
    const Vec4* at = RenGetPosition(ToRenID(L, index));
    if (!at)
        return false;
    // The position is copied, so the caller's point does not follow the Ren if it moves later.
    out = *at;
    return true;
}

// A scripted request whose eye and look-at come from the camera's scripted
// state; callers change the fields they set. Points are kept here while the
// request is in flight.
struct Scripted {
    // Copies the three vectors out of the camera, so a caller can overwrite them without touching
    // the camera's own state before the request is sent.
    explicit Scripted(const GameCamera& camera)
        : eye(camera.mScriptedState.mEyePosition), direction(camera.mScriptedState.mTargetDirection),
          target(camera.mScriptedState.mTargetPosition)
    {
        const CameraScriptedState& state = camera.mScriptedState;
        // The request points into this same object. A copied Scripted would still point at the
        // original's vectors, so build it in place and keep it alive until Send returns.
        request.eyePosition = &eye;
        request.eyeRen = state.mEyeRen;
        request.targetRen = state.mTargetRen;
        // Only one of the two look-at pointers is set, following the mode the camera is in. A
        // caller that changes the kind of target has to clear the other pointer itself.
        if (state.mbDirectionMode)
            request.lookDirection = &direction;
        else
            request.targetPosition = &target;
    }
    // Transition and time are filled in last, after the caller has made its changes, and the
    // request is handed over while the vectors it points to still exist.
    void Send(GameCamera& camera, int transition, float blend)
    {
        request.interpolation = transition;
        request.time = blend;
        camera.SetupCamera(request);
    }

    // Backing storage for the request's pointers: changing a vector here changes what the request
    // delivers, with no need to set the pointer again if it is already in use.
    Vec4 eye, direction, target;
    GameCamera::ScriptedPosParams request;
};

// Returns the count of pushed results, so a binding can end with it directly.
int PushTrue(lua_State* L)
{
    lua_pushboolean(L, true);
    return 1;
}

// Position modes and targets

int FocusFit(lua_State* L)
{
    ViewportCamera(L, 1);   // nothing to fit in this build
    return 0;
}

int SetPosFixed(lua_State* L)
{
    Vec4 eye;
    GameCamera* camera = Active();
    // A dead Ren ends the call here, before any request is built, so the camera keeps its present
    // eye.
    if (!PointOrRen(L, 1, eye) || !camera)
        return 0;
    const bool immediate = PhysicsScript::Boolean(L, 2);
    const float duration = Duration(L, 3);
    Scripted scripted(*camera);
    scripted.eye = eye;
    // The constructor carried over the eye Ren of the current state. Clearing it leaves the new
    // point as the request's only eye; the look-at is kept as it was.
    scripted.request.eyeRen = kNoRen;
    // With a time of 0.25 the eye blends over 0.25 seconds, or cuts if bImmediate is set. A time
    // of 0, a negative one or one that isn't finite always cuts, whatever bImmediate says.
    if (duration > 0.0f)
        scripted.Send(*camera, immediate ? kImmediate : kTimeLerp, duration);
    else
        scripted.Send(*camera, kImmediate, 0.0f);
    return 0;
}

int InterpolateTo(lua_State* L)
{
    Vec4 eye;
    GameCamera* camera = Active();
    if (!PointOrRen(L, 1, eye) || !camera)
        return 0;
    const float duration = Duration(L, 2);
    Scripted scripted(*camera);
    scripted.eye = eye;
    // As in SetPosFixed, an eye Ren left from the earlier state must not travel along with the new
    // point.
    scripted.request.eyeRen = kNoRen;
    Vec4 look = camera->mScriptedState.mTargetDirection;
    PhysicsScript::OptionalVec(L, 3, look);
    scripted.direction = scripted.target = look;
    scripted.request.lookDirection = &scripted.direction;
    scripted.request.targetPosition = &scripted.target;
    // The transition stays a timed one even at zero length: a duration of -1 is sent as 0, not
    // turned into kImmediate as SetPosFixed does.
    scripted.Send(*camera, kTimeLerp, duration > 0.0f ? duration : 0.0f);
    return 0;
}

int FollowWith(lua_State* L, int blendTransition)
{
    const RenID ren = ToRenID(L, 1);
    const bool immediate = PhysicsScript::Boolean(L, 2);
    // bImmediate replaces the transition that the caller chose; the blend time stays at 0.4
    // seconds in both cases because scripts have no argument for it.
    if (GameCamera* camera = Active())
        camera->SetupCamera(GameCamera::PosParams::Follow(immediate ? kImmediate : blendTransition, kDefaultBlend, ren));
    return 0;
}

// Follow and SmartFollow send the same kind of request and differ only in the transition used when
// bImmediate is false: kLerp here, kTimeLerp there.
int Follow(lua_State* L) { return FollowWith(L, kLerp); }
int SmartFollow(lua_State* L) { return FollowWith(L, kTimeLerp); }

int SetFollowNear(lua_State* L)
{
    // The argument is read only when there is a camera to apply it to.
    if (GameCamera* camera = Active())
        camera->Shared().SetNearMode(PhysicsScript::Boolean(L, 1));
    return 0;
}

// A distance of 0 or more is the follow distance; the request takes any value.
int SetFollowDist(lua_State* L)
{
    const float distance = float(luaL_checknumber(L, 1));
    if (GameCamera* camera = Active()) {
        // A distance of 5 sets both fields to 5. A distance of -1 leaves mfDistance at its last
        // value and stores -1 only in the override.
        if (distance >= 0.0f)
            camera->Shared().mfDistance = distance;
        camera->Shared().mfDistanceOverride = distance;
    }
    return 0;
}

int SetFollowTargOffset(lua_State* L)
{
    // The vector is read before the camera is looked up, so the argument is handled the same way
    // with or without an active camera.
    const Vec4 offset = CheckVec(L, 1);
    if (GameCamera* camera = Active())
        camera->Shared().SetTargetOffset(offset);
    return 0;
}

int SetMaxTargetSpeed(lua_State* L)
{
    // The speed is required and raises a Lua error if it is not a number, unlike the angles of
    // SetOrbit and SetPitch, which go through the lenient Number.
    const float speed = float(luaL_checknumber(L, 1));
    if (GameCamera* camera = ViewportCamera(L, 2))
        camera->Shared().mfMaxTargetSpeed = speed;
    return 0;
}

int SetPerspectiveProjection(lua_State* L)
{
    using PhysicsScript::Number;
    // The arguments run fov, aspect, near, far. They are written to the camera's projection
    // directly, whereas SetFOV changes only the shared field of view.
    if (GameCamera* camera = Active())
        camera->mCamera.SetPerspective(Number(L, 1), Number(L, 2), Number(L, 3), Number(L, 4), false);
    return 0;
}

int SetTarget(lua_State* L)
{
    GameCamera* camera = Active();
    if (!camera)
        return 0;
    const bool immediate = PhysicsScript::Boolean(L, 2);
    const float duration = Duration(L, 3);
    Scripted scripted(*camera);
    // All three look-at sources are cleared first, because the constructor may have filled in any
    // of them from the old state. Exactly one is set again below, so an old target can't compete
    // with the new one.
    scripted.request.lookDirection = nullptr;
    scripted.request.targetPosition = nullptr;
    scripted.request.targetRen = kNoRen;
    const RenID ren = ToRenID(L, 1);
    // A valid Ren wins and is passed as a Ren rather than as its current position. Only when there
    // is none is the argument tried as a vector.
    if (RenIsValid(ren)) {
        scripted.request.targetRen = ren;
    } else if (MorvekLua::IsLuaVector(L, 1)) {
        scripted.target = CheckVec(L, 1);
        scripted.request.targetPosition = &scripted.target;
    } else {
        // Neither a valid Ren nor a vector: the request is dropped unsent, so the camera keeps its
        // old target rather than receiving a request without one.
        return 0;
    }
    // The blend keeps its default time whatever the duration: the duration only chooses cut or blend.
    scripted.Send(*camera, immediate || !(duration > 0.0f) ? kImmediate : kTimeLerp, kDefaultBlend);
    return 0;
}

int SetTargetDirection(lua_State* L)
{
    const Vec4 direction = CheckVec(L, 1);
    const bool immediate = PhysicsScript::Boolean(L, 2);
    GameCamera* camera = Active();
    if (!camera)
        return 0;
    Scripted scripted(*camera);
    scripted.direction = direction;
    // The direction becomes the only look-at source. A target point or target Ren carried over
    // from the old state is cleared, while the eye stays where the scripted state has it.
    scripted.request.lookDirection = &scripted.direction;
    scripted.request.targetPosition = nullptr;
    scripted.request.targetRen = kNoRen;
    // No duration is read from the script here: the choice is between a cut and a blend of 0.4
    // seconds.
    scripted.Send(*camera, immediate ? kImmediate : kTimeLerp, kDefaultBlend);
    return 0;
}

int GetPositionMode(lua_State* L)
{
    const GameCamera* camera = Active();
    // Always pushes a string, so scripts can compare the result without a nil test; "Undefined"
    // means that there is no active camera.
    lua_pushstring(L, camera ? camera->GetModeName(camera->GetModeType()) : "Undefined");
    return 1;
}

int GetTargetMode(lua_State* L)
{
    lua_pushstring(L, "");
    return 1;
}

int GetLocator(lua_State* L)
{
    const GameCamera* camera = Active();
    // Without a camera the script still receives a Ren value, made from 0, and not nil.
    MorvekLua::lua_pushrenid(L, camera ? camera->GetLocator() : 0);
    return 1;
}

// Speeds and angles

int SetFOV(lua_State* L)
{
    if (GameCamera* camera = Active())
        camera->Shared().mfFov = PhysicsScript::Number(L, 1);
    // True is pushed whether or not a camera was there to change, so the result does not tell a
    // script that the field of view was set.
    return PushTrue(L);
}

int GetFOV(lua_State* L)
{
    const GameCamera* camera = Active();
    // Reads the same shared field that SetFOV writes. A result of 0 stands for no active camera.
    lua_pushnumber(L, camera ? camera->Shared().mfFov : 0.0f);
    return 1;
}

int GetOrbit(lua_State* L)
{
    const GameCamera* camera = ViewportCamera(L, 1);
    // Zero is also a possible angle, so a script can't tell from this value alone whether the
    // viewport has a camera.
    lua_pushnumber(L, camera ? camera->Shared().mfOrbit : 0.0f);
    return 1;
}

int GetPitch(lua_State* L)
{
    const GameCamera* camera = ViewportCamera(L, 1);
    lua_pushnumber(L, camera ? camera->Shared().mfPitch : 0.0f);
    return 1;
}

int SetOrbit(lua_State* L)
{
    const float degrees = PhysicsScript::Number(L, 1);
    // Angles are set through the smart follow state, which also receives the shared values, and
    // not by writing mfOrbit directly. GetOrbit reads the shared field.
    if (GameCamera* camera = ViewportCamera(L, 2))
        camera->mSmartFollowState.SetOrbit(degrees, camera->Shared());
    return 0;
}

int SetPitch(lua_State* L)
{
    const float degrees = PhysicsScript::Number(L, 1);
    // Takes the same route as SetOrbit; keep both going through the smart follow state so that it
    // learns of the change.
    if (GameCamera* camera = ViewportCamera(L, 2))
        camera->mSmartFollowState.SetPitch(degrees, camera->Shared());
    return 0;
}

// Reading the camera

template <void (GameCamera::*Read)(Vec4&) const>
int PushCameraVector(lua_State* L)
{
    // The getter is a template argument, so each instantiation is a separate plain function that
    // Lua can call, with no need for captured data. The zero vector is what scripts get when no
    // camera is active.
    Vec4 v(0, 0, 0, 0);
    if (const GameCamera* camera = Active())
        (camera->*Read)(v);
    PushVec(L, v);
    return 1;
}

// Camera shakes

uint32_t ShakeArg(lua_State* L, int index) { return AssetCatalog::AssetNameCrc(luaL_checklstring(L, index, nullptr), false); }

int TriggerShake(lua_State* L)
{
    Vec4 origin(0, 0, 0, 0);
    // A shake whose Ren is dead is still played, with its origin at the zero point, instead of
    // being dropped.
    if (!PointOrRen(L, 1, origin))
        origin = Vec4(0, 0, 0, 0);
    const uint32_t shake = ShakeArg(L, 2);
    // The lambda borrows the local origin and shake by reference, which holds as long as it is
    // called only while this function runs.
    ForEachPlayerCamera([&](GameCamera& camera) { camera.TriggerShake(origin, shake); });
    return 0;
}

int StartShake(lua_State* L)
{
    Vec4 origin(0, 0, 0, 0);
    if (!PointOrRen(L, 1, origin))
        origin = Vec4(0, 0, 0, 0);
    const uint32_t shake = ShakeArg(L, 2);
    // One handle is drawn before the cameras are visited, so all of them start the shake under the
    // same number and a single StopShake can end it on each.
    const int32_t handle = GameCamera::NewShakeHandle();
    ForEachPlayerCamera([&](GameCamera& camera) { camera.StartShake(handle, origin, shake); });
    // The handle is returned even if no camera took the shake, so a script can pass it to
    // StopShake without testing it first.
    lua_pushinteger(L, handle);
    return 1;
}

int StopShake(lua_State* L)
{
    // Expects the number that StartShake returned. TriggerShake returns nothing, so shakes begun
    // that way can't be stopped through a handle from the script.
    const int32_t handle = MorvekLua::CheckLuaInt32(L, 1);
    ForEachPlayerCamera([&](GameCamera& camera) { camera.StopShake(handle); });
    return 0;
}

// The five vector getters share one template and differ only in the member function named in their
// record. Usage texts are plain strings, so they have to be kept in step with the argument indices
// by hand.
const MorvekLua::FunctionRecord kCameraFunctions[] = {
    {"FocusFit", FocusFit, "( viewport, ren ) = nil 'Frames the Ren in the viewport'"},
    {"SetPosFixed", SetPosFixed, "( vEye or ren, bImmediate, lerpTime ) = nil 'Puts the eye at a point'"},
    {"InterpolateTo", InterpolateTo, "( vEye or ren, lerpTime, [vTarget] ) = nil 'Glides the eye to a point'"},
    {"Follow", Follow, "( ren, bImmediate ) = nil 'Follows the Ren'"},
    {"SmartFollow", SmartFollow, "( ren, bImmediate ) = nil 'Follows the Ren with a smooth blend'"},
    {"SetFollowNear", SetFollowNear, "( bNear ) = nil 'The near or the far follow preset'"},
    {"SetFollowDist", SetFollowDist, "( distance ) = nil 'The follow distance'"},
    {"SetFollowTargOffset", SetFollowTargOffset, "( vOffset ) = nil 'The look-at point's offset from the target'"},
    {"SetMaxTargetSpeed", SetMaxTargetSpeed, "( speed, [viewport] ) = nil 'How fast the look-at point may move'"},
    {"SetPerspectiveProjection", SetPerspectiveProjection,
     "( fov, aspect, near, far ) = nil 'The view's perspective projection'"},
    {"SetTarget", SetTarget, "( ren or vTarget, bImmediate, lerpTime ) = nil 'Looks at a Ren or a point'"},
    {"SetTargetDirection", SetTargetDirection, "( vDirection, bImmediate ) = nil 'Looks along a direction'"},
    {"GetPositionMode", GetPositionMode, "( ) = ( name ) 'The camera's position mode'"},
    {"GetTargetMode", GetTargetMode, "( ) = ( name ) 'Always the empty name'"},
    {"GetLocator", GetLocator, "( ) = ( ren ) 'The camera's locator Ren'"},
    {"SetFOV", SetFOV, "( degrees ) = ( bool ) 'The field of view'"},
    {"GetFOV", GetFOV, "( ) = ( degrees ) 'The field of view'"},
    {"GetOrbit", GetOrbit, "( [viewport] ) = ( degrees ) 'The orbit angle'"},
    {"GetPitch", GetPitch, "( [viewport] ) = ( degrees ) 'The pitch angle'"},
    {"SetOrbit", SetOrbit, "( degrees, [viewport] ) = nil 'The orbit angle'"},
    {"SetPitch", SetPitch, "( degrees, [viewport] ) = nil 'The pitch angle'"},
    {"GetEye", PushCameraVector<&GameCamera::GetEye>, "( ) = ( vEye ) 'The eye position'"},
    {"GetTarget", PushCameraVector<&GameCamera::GetTarget>, "( ) = ( vTarget ) 'The look-at point'"},
    {"GetFwd", PushCameraVector<&GameCamera::GetFwd>, "( ) = ( vFwd ) 'From the eye to the look-at point'"},
    {"GetSide", PushCameraVector<&GameCamera::GetSide>, "( ) = ( vSide ) 'The camera's side vector'"},
    {"GetUp", PushCameraVector<&GameCamera::GetUp>, "( ) = ( vUp ) 'The camera's up vector'"},
    {"TriggerShake", TriggerShake, "( vOrigin or ren, shakeName ) = nil 'Shakes the camera'"},
    {"StartShake", StartShake, "( vOrigin or ren, shakeName ) = ( handle ) 'Starts a shake to stop later'"},
    {"StopShake", StopShake, "( handle ) = nil 'Stops the shakes of the handle'"},
};

} // namespace
} // namespace EngineCameraScript

// The records live as long as the program, so the returned view can be kept; it gives read access
// only.
std::span<const MorvekLua::FunctionRecord> CameraScriptFunctions() { return EngineCameraScript::kCameraFunctions; }

} // namespace Morvek
