// The game's functions in the script module "camera": scripted modes (boss,
// multiplayer, bone, scripted position), field of view, influences, the
// camera stack and curve-driven shakes. The engine's registrar makes the
// table; these go into it.
#include "game/scriptmodules/GameScriptModules.h"
#include "game/scriptmodules/GameScriptSupport.h"

#include "game/camera/CameraModeRequest.h"
#include "game/camera/GameCamera.h"
#include "game/camera/QVCameraController.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineAccess.h"

#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <algorithm>

namespace Morvek {
namespace CameraFunctions {
namespace {

using namespace GameScript;
using MorvekLua::ToRenID;

constexpr int kMaxPlayers = 4;
constexpr float kMinFovLimit = 1.0f, kMaxFovLimit = 178.0f;
constexpr float kDefaultBlend = 0.5f;
constexpr float kBoneCameraBlend = 0.4f;
constexpr float kDeathVolumeBlend = 1.5f;
constexpr uint32_t kBossCamTargetAttrib = 0x47171271;   // "CAMERA_CONSIDERED_BY_BOSS_CAM"
constexpr const char* kCameraPositionFile = "cameraPos.txt";

bool IsPlayer(RenID ren) { return ren != 0 && gpPlayerManager && gpPlayerManager->GetPlayerComp(ren) != nullptr; }
RenID FirstPlayer() { return gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : 0; }

// Calls fn with the active camera once for each present player (0 to 3).
template <class Fn>
void ForEachPresentPlayer(Fn&& fn)
{
    for (int i = 0; i < kMaxPlayers; ++i) {
        if (!IsPlayer(gpPlayerManager ? gpPlayerManager->GetPlayerRen(i) : 0))
            continue;
        if (GameCamera* camera = GetActiveGameCamera())
            fn(*camera);
    }
}

void ApplyForEachPlayer(const CameraModeRequest& request)
{
    ForEachPresentPlayer([&](GameCamera& camera) { camera.ApplyModeRequest(request); });
}

int PushTrue(lua_State* L)
{
    lua_pushboolean(L, true);
    return 1;
}

// The player's own camera back behind it, blended over the time (0, a cut,
// when the time is not a number).
int ResetToPlayer(lua_State* L)
{
    PlayerDravn* player = GetPlayerDravn(ToRenID(L, 1));
    const float blend = GetOptionalNumberArg(L, 2, 0.0f);
    if (player == nullptr)
        return 0;
    player->ResetCamera(blend);
    player->ResetCameraOrientation();
    return 0;
}

// Only the first viewport is handed back; the flag asks for a cut.
int EndScriptControl(lua_State* L)
{
    const int viewport = ToOptInt(L, 1);
    const bool instant = ToBool(L, 2);
    QVCameraController* controller = Engine().CameraController();
    if (viewport == 0 && controller)
        controller->EndScriptControl(instant);
    return 0;
}

int SetUpBoneCamera(lua_State* L)
{
    const RenID follow = ToRenID(L, 1);
    uint32_t followBone = 0, targetBone = 0;
    MorvekLua::ToNameCrc(L, 2, &followBone, nullptr);
    const RenID target = ToRenID(L, 3);
    MorvekLua::ToNameCrc(L, 4, &targetBone, nullptr);
    const float blend = GetOptionalNumberArg(L, 5, kDefaultBlend);
    const RenID player = lua_isnumber(L, 6) ? ToRenID(L, 6) : FirstPlayer();
    if (!IsPlayer(player))
        return 0;
    if (GameCamera* camera = GetActiveGameCamera()) {
        camera->BeginBlend(kCameraBlend, blend);
        CameraModeRequest request;
        request.transition = kCameraBlend;
        request.blendTime = kBoneCameraBlend;
        request.modeId = kCameraModeBone;
        request.rens[0] = target;
        request.rens[1] = follow;
        request.bones[0] = followBone;
        request.bones[1] = targetBone;
        camera->ApplyModeRequest(request);
    }
    return PushTrue(L);
}

int SetUpMpSplineCamera(lua_State* L)
{
    CameraModeRequest request;
    request.rens[1] = ToRenID(L, 1);   // the camera rail
    request.rens[0] = ToRenID(L, 2);   // the guide rail
    request.blendTime = GetOptionalNumberArg(L, 3, kDefaultBlend);
    request.modeId = kCameraModeMpSpline;
    ApplyForEachPlayer(request);
    return PushTrue(L);
}

int AxisCamera(lua_State* L, int mode, float x, float y, float z)
{
    CameraModeRequest request;
    request.values[0] = GetOptionalNumberArg(L, 1, x);
    request.values[1] = GetOptionalNumberArg(L, 2, y);
    request.values[2] = GetOptionalNumberArg(L, 3, z);
    request.blendTime = GetOptionalNumberArg(L, 4, kDefaultBlend);
    request.modeId = mode;
    ApplyForEachPlayer(request);
    return PushTrue(L);
}

int SetUpMpAxisCamera(lua_State* L) { return AxisCamera(L, kCameraModeMpAxis, 0.0f, 10.0f, -20.0f); }
int SetUpBossAxisCamera(lua_State* L) { return AxisCamera(L, kCameraModeBossAxis, 20.0f, 20.0f, -20.0f); }

int SetUpBossSplineCamera(lua_State* L)
{
    const RenID player = ToRenID(L, 1);
    if (!IsPlayer(player))
        return 0;
    CameraModeRequest request;
    request.rens[1] = ToRenID(L, 2);
    request.rens[0] = ToRenID(L, 3);
    request.blendTime = GetOptionalNumberArg(L, 4, kDefaultBlend);
    request.values[0] = GetOptionalNumberArg(L, 5, 100.0f);
    request.values[1] = GetOptionalNumberArg(L, 6, 0.0f);
    request.values[2] = GetOptionalNumberArg(L, 7, 0.0f);
    request.modeId = kCameraModeBossSpline;
    // A negative time asks for a cut.
    if (request.blendTime < 0.0f) {
        request.transition = kCameraCut;
        request.blendTime = 0.0f;
    }
    if (GameCamera* camera = GetActiveGameCamera()) {
        camera->BeginBlend(kCameraBlend, kDefaultBlend);
        camera->ApplyModeRequest(request);
    }
    return PushTrue(L);
}

// An eye or target argument: a vector is a point, anything else a Ren.
bool ReadPointOrRen(lua_State* L, int index, VintraMath::Vec4& point, RenID& ren)
{
    if (MorvekLua::IsLuaVector(L, index)) {
        point = ReadVec4(L, index);
        return true;
    }
    ren = ToRenID(L, index);
    return ren != 0;
}

int SetUpScriptCamera(lua_State* L)
{
    // The camera keeps pointers to the points until its next scripted request.
    static VintraMath::Vec4 eye, target;
    GameCamera::ScriptedPosParams params;
    RenID eyeRen = kNoRen, targetRen = kNoRen;
    VintraMath::Vec4 eyeAt, targetAt;
    if (!ReadPointOrRen(L, 1, eyeAt, eyeRen) || !ReadPointOrRen(L, 2, targetAt, targetRen))
        return 0;
    params.interpolation = kCameraBlend;
    params.time = GetOptionalNumberArg(L, 3, kDefaultBlend);
    eye = eyeAt;
    target = targetAt;
    if (eyeRen != kNoRen)
        params.eyeRen = eyeRen;
    else
        params.eyePosition = &eye;
    if (targetRen != kNoRen)
        params.targetRen = targetRen;
    else
        params.targetPosition = &target;
    ForEachPresentPlayer([&](GameCamera& camera) { camera.SetupCamera(params); });
    return PushTrue(L);
}

int SetFov(lua_State* L, bool minimum)
{
    const float angle = std::clamp(GetOptionalNumberArg(L, 1, minimum ? 5.0f : 175.0f), kMinFovLimit, kMaxFovLimit);
    ForEachPresentPlayer([&](GameCamera& camera) {
        if (minimum) {
            camera.mfMinFov = angle;
            camera.SetMinFov(angle);
        } else {
            camera.mfMaxFov = angle;
            camera.SetMaxFov(angle);
        }
    });
    return PushTrue(L);
}

int SetMinFov(lua_State* L) { return SetFov(L, true); }
int SetMaxFov(lua_State* L) { return SetFov(L, false); }

int Save(lua_State* L)
{
    if (GameCamera* camera = GetActiveGameCamera())
        camera->Save(kCameraPositionFile);
    return PushTrue(L);
}

int Load(lua_State* L)
{
    if (GameCamera* camera = GetActiveGameCamera())
        camera->Load(kCameraPositionFile);
    return PushTrue(L);
}

// The free fly camera, at once; a given speed becomes its move speed.
int SetFlyMode(lua_State* L)
{
    if (GameCamera* camera = GetActiveGameCamera()) {
        camera->SetupCamera(GameCamera::PosParams(kImmediate, 0.4f, GameCamera::kFly));
        if (lua_isnumber(L, 1))
            camera->SetFlyMoveSpeed(float(lua_tonumber(L, 1)));
    }
    return PushTrue(L);
}

// One of the fly camera's four speeds replaced, the others kept, real time.
enum class FlySpeed { kMove, kStrafe, kPitch, kYaw };
int SetFlySpeed(lua_State* L, FlySpeed which)
{
    GameCamera* camera = GetActiveGameCamera();
    if (!camera || !lua_isnumber(L, 1))
        return 0;
    const float v = float(lua_tonumber(L, 1));
    CameraSpeed& fly = camera->mFlyState;
    fly.Set(which == FlySpeed::kMove ? v : fly.mfMoveSpeed, which == FlySpeed::kStrafe ? v : fly.mfButtonSpeed,
            which == FlySpeed::kPitch ? v : fly.mfPitchSpeed, which == FlySpeed::kYaw ? v : fly.mfYawSpeed, true);
    return PushTrue(L);
}
int SetMoveSpeed(lua_State* L) { return SetFlySpeed(L, FlySpeed::kMove); }
int SetStrafeSpeed(lua_State* L) { return SetFlySpeed(L, FlySpeed::kStrafe); }
int SetPitchSpeed(lua_State* L) { return SetFlySpeed(L, FlySpeed::kPitch); }
int SetYawSpeed(lua_State* L) { return SetFlySpeed(L, FlySpeed::kYaw); }

// The gravity-relative camera: its set-up, a tilt of gravity and a move to a
// new point of view. Missing vectors read as zero.
VintraMath::Vec4 OptionalVec4(lua_State* L, int index)
{
    return MorvekLua::IsLuaVector(L, index) ? ReadVec4(L, index) : VintraMath::Vec4();
}
int SetGravityCamInit(lua_State* L)
{
    const float maxRot = GetOptionalNumberArg(L, 1, 0.0f);
    const VintraMath::Vec4 gravityRot = OptionalVec4(L, 2), camRot = OptionalVec4(L, 3), camPos = OptionalVec4(L, 4);
    if (GameCamera* camera = GetActiveGameCamera())
        camera->SetupCamera(GameCamera::PosParams::Gravity(kImmediate, 0.4f, maxRot, &gravityRot, &camRot, &camPos));
    return PushTrue(L);
}
int SetGravityCamChange(lua_State* L)
{
    if (GameCamera* camera = GetActiveGameCamera())
        camera->SetGravityCamChange(GetOptionalNumberArg(L, 1, 0.0f), GetOptionalNumberArg(L, 2, 0.0f));
    return PushTrue(L);
}
int SetGravityCamPOV(lua_State* L)
{
    if (GameCamera* camera = GetActiveGameCamera())
        camera->SetGravityCamPOV(OptionalVec4(L, 1), OptionalVec4(L, 2));
    return PushTrue(L);
}

// The first player asks for the death-volume mode; the event camera that
// watches other Rens comes with the camera controller.
int DeathVolumeEnter(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    if (ren == 0 || ren != FirstPlayer() || !IsPlayer(ren))
        return 0;
    GameCamera* camera = GetActiveGameCamera();
    const QVCameraController* controller = Engine().CameraController();
    if (camera == nullptr || controller == nullptr || camera->GetScriptMode() == kCameraModeDeathVolume)
        return 0;
    CameraModeRequest request;
    request.transition = kCameraBlend;
    request.blendTime = kDeathVolumeBlend;
    request.modeId = kCameraModeDeathVolume;
    request.rens[1] = ren;
    camera->ApplyModeRequest(request);
    return 0;
}

int SetRenAsBossCamTarget(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    if (IsLiveRen(ren)) {
        int32_t value = ToBool(L, 2) ? 1 : 0;
        RenAttribSetValue(ren, kBossCamTargetAttrib, Def::DT_BOOL, value);
    }
    return 0;
}

int AddInfluence(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const bool timed = ToBool(L, 2);
    const float time = GetOptionalNumberArg(L, 3, 0.0f);
    if (GameCamera* camera = GetActiveGameCamera())
        camera->AddInfluence(ren, timed, time);
    return 0;
}

int RemoveInfluence(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    if (GameCamera* camera = GetActiveGameCamera())
        camera->RemoveInfluence(ren);
    return 0;
}

int RemoveAllInfluences(lua_State*)
{
    if (GameCamera* camera = GetActiveGameCamera())
        camera->RemoveAllInfluences();
    return 0;
}

int PushCamera(lua_State*)
{
    if (GameCamera* camera = GetActiveGameCamera())
        camera->PushCamera();
    return 0;
}

int PopCamera(lua_State*)
{
    if (GameCamera* camera = GetActiveGameCamera())
        camera->PopCamera();
    return 0;
}

int SetOrbitToLookAt(lua_State* L)
{
    GameCamera* camera = GetActiveGameCamera();
    VintraMath::Vec4 point;
    bool ok = camera != nullptr;
    if (ok && MorvekLua::IsLuaVector(L, 1)) {
        point = ReadVec4(L, 1);
    } else if (ok) {
        const RenID ren = ToRenID(L, 1);
        ok = IsLiveRen(ren);
        if (ok)
            RenGetAimPosition(RenGetRecord(ren), point, nullptr, nullptr);
    }
    if (ok)
        camera->SetOrbitToLookAt(point);
    lua_pushboolean(L, ok);
    return 1;
}

int TriggerCameraShakeCurve(lua_State* L)
{
    const int top = lua_gettop(L);
    if (!MorvekLua::IsLuaVector(L, 1))
        return top > 0 ? 1 : 0;
    const VintraMath::Vec4 origin = ReadVec4(L, 1);
    uint32_t asset = 0;
    MorvekLua::ToNameCrc(L, 2, &asset, nullptr);
    CameraShakeCurve curve;
    curve.eCurveType = MorvekLua::CheckLuaInt32(L, 3);
    curve.fAmplitude = GetOptionalNumberArg(L, 4, 0.0f);
    curve.fAmplitudeRand = GetOptionalNumberArg(L, 5, 0.0f);
    curve.fAttackTime = GetOptionalNumberArg(L, 6, 0.0f);
    curve.fSustainTime = GetOptionalNumberArg(L, 7, 0.0f);
    curve.fReleaseTime = GetOptionalNumberArg(L, 8, 0.0f);
    curve.fTimeRand = GetOptionalNumberArg(L, 9, 0.0f);
    curve.eAttackShape = MorvekLua::CheckLuaInt32(L, 10);
    curve.eReleaseShape = MorvekLua::CheckLuaInt32(L, 11);
    curve.fFreq = GetOptionalNumberArg(L, 12, 0.0f);
    curve.fFreqRand = GetOptionalNumberArg(L, 13, 0.0f);
    curve.eWaveForm = MorvekLua::CheckLuaInt32(L, 14);
    ForEachPresentPlayer([&](GameCamera& camera) { camera.TriggerShakeCurve(origin, 1.0f, curve, asset); });
    return lua_gettop(L) > 0 ? 1 : 0;
}

constexpr const char* kBossCameraText =
    "(renID, optCamRailID, optGuideRailID, optLerpTime, optMaxSpeed(m/s), optMaxDollyForward, optMaxDollyBackward ) "
    "'Setup the boss camera with 2 splines, lerp into cam time and max dolly forward and backward distances'";
constexpr const char* kMpArenaText = "(optCamRailID, optGuideRailID, optLerpTime) 'Setup the multiplayer camera with 2 splines'";

constexpr Function kFunctions[] = {
    {"ResetToPlayer", ResetToPlayer, "(renID, lerpTime) 'Reset camera back to normal player cam'"},
    {"EndScriptControl", EndScriptControl, "(fViewPort) 'Ends script control over the specified viewport' "},
    {"SetUpBoneCamera", SetUpBoneCamera,
     "(followID, followBoneName, targetID, targetBone, kLerpTime, kOptCameraToUseFromRen) = (bSuccess) 'Setup bone "
     "camera with 2 bones from 2 different ren or same ren' "},
    {"SetUpMpSplineCamera", SetUpMpSplineCamera, kMpArenaText},
    {"SetUpMpAxisCamera", SetUpMpAxisCamera,
     "(optCamOffsetX, optCamOffsetY, optCamOffsetZ, optLerpTime) 'Setup the multiplayer camera with a axislocked "
     "cameraposition'"},
    {"SetUpBossSplineCamera", SetUpBossSplineCamera,
     "(renID, optCamRailID, optGuideRailID, optLerpTime, optMaxSpeed(m/s), optMaxDollyForward, optMaxDollyBackward ) "
     "'Setup the boss camera with 2 splines, lerp into cam time (less than zero means a cut) and max dolly forward "
     "and backward distances'"},
    {"SetUpBossAxisCamera", SetUpBossAxisCamera,
     "(optCamOffsetX, optCamOffsetY, optCamOffsetZ, optLerpTime) 'Setup the multiplayer camera with a axislocked "
     "cameraposition'"},
    {"SetUpScriptCamera", SetUpScriptCamera,
     "(camPos/ren, targetPos/ren, optLerpTime) 'Setup the scripted camera with a cameraposition and a target "
     "position/ren'"},
    {"SetMinFov", SetMinFov, "(minFov)"},
    {"SetMaxFov", SetMaxFov, "(maxFov)"},
    {"Save", Save, ""},
    {"Load", Load, ""},
    {"SetFlyMode", SetFlyMode, "(optSpeed) 'Switches to the free fly camera, with its move speed when given'"},
    {"SetMoveSpeed", SetMoveSpeed, "(fSpeed) 'Sets the fly camera's stick move speed'"},
    {"SetStrafeSpeed", SetStrafeSpeed, "(fSpeed) 'Sets the fly camera's button move speed'"},
    {"SetPitchSpeed", SetPitchSpeed, "(fDegreesPerSecond) 'Sets the fly camera's pitch speed'"},
    {"SetYawSpeed", SetYawSpeed, "(fDegreesPerSecond) 'Sets the fly camera's yaw speed'"},
    {"SetGravityCamInit", SetGravityCamInit,
     "(MaxRot, GravityInitRot, CamInitRot, CamInitPos) 'Starts the gravity camera'"},
    {"SetGravityCamChange", SetGravityCamChange, "(RotX, RotZ) 'Tilts gravity and the gravity camera'"},
    {"SetGravityCamPOV", SetGravityCamPOV, "(CamPos, CamRotDelta) 'Moves the gravity camera to a new point of view'"},
    {"SetUpBossCamera", SetUpBossSplineCamera, kBossCameraText},
    {"SetUpMpArenaCamera", SetUpMpSplineCamera, kMpArenaText},
    {"DeathVolumeEnter", DeathVolumeEnter,
     "(renID) 'Tell the camera system that a particular ren has entered a camera death volume'"},
    {"SetRenAsBossCamTarget", SetRenAsBossCamTarget,
     "(renID, bBossCamTarget) 'Sets the 'ATTRIB_CAMERA_CONSIDERED_BY_BOSS_CAM' attribute to the value of "
     "bBossCamTarget on the specified renID'"},
    {"AddInfluence", AddInfluence,
     "(renID, kIsTimedInfluence, kTime) 'Add an influence to the current camera, kIsTimedInfluence set to true will "
     "mean the influence will be removed after kTime'"},
    {"RemoveInfluence", RemoveInfluence, "(renID) 'Remove an influence from the current camera'"},
    {"RemoveAllInfluences", RemoveAllInfluences, "() 'Remove all the influences from the current camera'"},
    {"PushCamera", PushCamera,
     "() 'Copies the current camera to the camera reserve stack (as long as the current camera is stackable)'"},
    {"PopCamera", PopCamera,
     "() 'Makes the top camera from the camera reserve stack the current camera, then deletes it from the reserve "
     "stack'"},
    {"SetOrbitToLookAt", SetOrbitToLookAt,
     "(position/renID) = setOK 'Sets the orbit in the camera system shared variables to look at the renID/position "
     "passed (assumes the shared variables follow ren is valid), returns whether the orbit was set'"},
    {"TriggerCameraShakeCurve", TriggerCameraShakeCurve,
     "(EffectOrigin, CameraShakeAsset) 'Trigger a camera shake based on the asset'"},
};

constexpr MorvekLua::IntegerConstant kCurveTypes[] = {
    {0, "kTranslateX", nullptr}, {1, "kTranslateY", nullptr}, {2, "kTranslateZ", nullptr}, {3, "kRotateX", nullptr},
    {4, "kRotateY", nullptr},    {5, "kRotateZ", nullptr},    {6, "kFov", nullptr},        {0, nullptr, nullptr},
};
constexpr MorvekLua::IntegerConstant kTimeShapes[] = {
    {0, "kLinear", nullptr}, {1, "kSmooth", nullptr}, {2, "kSquare", nullptr}, {3, "kSquareInv", nullptr},
    {0, nullptr, nullptr},
};
constexpr MorvekLua::IntegerConstant kWaveForms[] = {
    {0, "kSine", nullptr}, {1, "kRand", nullptr}, {2, "kOne", nullptr}, {0, nullptr, nullptr},
};

} // namespace
} // namespace CameraFunctions

void RegisterCameraScriptFunctions()
{
    using namespace CameraFunctions;
    AddFunctions("camera", kFunctions);
    MorvekLua::AddIntegerConstantList("camera", "CameraShakeCurveType", kCurveTypes);
    MorvekLua::AddIntegerConstantList("camera", "CameraShakeTimeShape", kTimeShapes);
    MorvekLua::AddIntegerConstantList("camera", "CameraShakeWaveForm", kWaveForms);
}

} // namespace Morvek
