// The player component's sticks in the world, its teleports between the
// level's teleport points and its push of the characters it runs into.
#include "game/player/PlayerComp.h"

#include "engine/entity/LocationComp.h"
#include "engine/base/EngineSettleFrames.h"
#include "engine/base/EngineAccess.h"
#include "game/camera/GameCamera.h"
#include "game/components/SpawnerManager.h"
#include "game/player/PlayerManager.h"
#include "input/MorvekInput.h"
#include "physics/CollisionListeners.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/DerivedRotations.h"

#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

namespace {

constexpr float kStickSmall = 1.1920929e-07f;

MorvekInput* StickEngineInput() { return Engine().Input(); }

float EngineActionAxis(uint32_t action, int controller)
{
    float value = 0.0f;
    if (MorvekInput* input = StickEngineInput())
        input->GetActionAxis(&value, action, controller);
    return value;
}

bool EngineActionState(uint32_t action, int controller)
{
    bool held = false;
    if (MorvekInput* input = StickEngineInput())
        input->GetActionState(&held, action, controller);
    return held;
}

// A query that reports an error leaves the control up.
bool EngineActionDown(uint32_t action, int controller)
{
    bool held = false;
    if (MorvekInput* input = StickEngineInput())
        input->IsActionDown(&held, action, controller);
    return held;
}

bool EngineActionPressed(uint32_t action, int controller)
{
    bool pressed = false;
    if (MorvekInput* input = StickEngineInput())
        input->WasActionPressed(&pressed, action, controller);
    return pressed;
}

bool EngineKeyboardAndMouse()
{
    const MorvekInput* input = StickEngineInput();
    return input && input->IsUsingKeyboardAndMouse();
}

void EngineMouseMotion(float& x, float& y)
{
    x = y = 0.0f;
    if (MorvekInput* input = StickEngineInput()) {
        input->GetMouseX(&x, 0);
        input->GetMouseY(&y, 0);
        // The look's inversions (the options' and the preferences'), which the
        // keyboard-and-mouse bindings keep for the mouse: the look reads the
        // mouse itself, not the virtual pad's stick they invert.
        bool inverted = false;
        if (input->IsUsingKeyboardAndMouse() && input->IsXAxisInverted(&inverted, 0, 1) == kInputOk && inverted)
            x = -x;
        inverted = false;
        if (input->IsUsingKeyboardAndMouse() && input->IsYAxisInverted(&inverted, 0, 1) == kInputOk && inverted)
            y = -y;
    }
}

float EngineMouseLookScale()
{
    const MorvekInput* input = StickEngineInput();
    return input ? input->GetMouseSensitivity() : 1.0f;
}

void EngineSetLookSensitivity(float value)
{
    if (MorvekInput* input = StickEngineInput())
        input->SetMouseSensitivity(value);
}

bool EngineActionReleased(uint32_t action, int controller)
{
    bool released = false;
    if (MorvekInput* input = StickEngineInput())
        input->WasActionReleased(&released, action, controller);
    return released;
}

void EngineSetVibrationOff(bool off)
{
    if (MorvekInput* input = StickEngineInput())
        input->SetRumbleDisabled(off);
}

void EngineSetXAxisInverted(bool inverted, int controller, int stick)
{
    if (MorvekInput* input = StickEngineInput())
        input->SetXAxisInverted(inverted, controller, stick);
}

void EngineSetYAxisInverted(bool inverted, int controller, int stick)
{
    if (MorvekInput* input = StickEngineInput())
        input->SetYAxisInverted(inverted, controller, stick);
}

PlayerInputHooks StickEngineHooks()
{
    PlayerInputHooks hooks;
    hooks.actionAxis = EngineActionAxis;
    hooks.actionState = EngineActionState;
    hooks.actionDown = EngineActionDown;
    hooks.actionPressed = EngineActionPressed;
    hooks.keyboardAndMouse = EngineKeyboardAndMouse;
    hooks.mouseMotion = EngineMouseMotion;
    hooks.mouseLookScale = EngineMouseLookScale;
    hooks.setLookSensitivity = EngineSetLookSensitivity;
    hooks.actionReleased = EngineActionReleased;
    hooks.setVibrationOff = EngineSetVibrationOff;
    hooks.setXAxisInverted = EngineSetXAxisInverted;
    hooks.setYAxisInverted = EngineSetYAxisInverted;
    return hooks;
}

PlayerInputHooks gPlayerInputHooks = StickEngineHooks();

// The action names, hashed once.
struct StickActions {
    uint32_t orbitAxis = NameCrc("CAMERA_ORBIT_AXIS"), pitchAxis = NameCrc("CAMERA_PITCH_AXIS");
    uint32_t orbitLeft = NameCrc("PCTL_CAMERA_ORBIT_LEFT"), orbitRight = NameCrc("PCTL_CAMERA_ORBIT_RIGHT");
    uint32_t pitchBack = NameCrc("PCTL_CAMERA_PITCH_BACK"), pitchForward = NameCrc("PCTL_CAMERA_PITCH_FORWARD");
    uint32_t moveX = NameCrc("MOVE_X_AXIS"), moveY = NameCrc("MOVE_Y_AXIS");
    uint32_t moveLeft = NameCrc("MOVE_LEFT"), moveRight = NameCrc("MOVE_RIGHT");
    uint32_t moveBack = NameCrc("MOVE_BACK"), moveForward = NameCrc("MOVE_FORWARD");
};
const StickActions& StickActionNames()
{
    static const StickActions actions;
    return actions;
}

void StickNormalise3(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
}

} // namespace

PlayerInputHooks& GetPlayerInputHooks() { return gPlayerInputHooks; }
void ResetPlayerInputHooks() { gPlayerInputHooks = StickEngineHooks(); }

float StickResponse(float value, float k)
{
    const float magnitude = std::fmax(0.0f, (1.0f + k) * std::fabs(value) - k);
    return value < 0.0f ? -magnitude : magnitude;
}

float MouseLookCurve(float m)
{
    const float a = std::fabs(m);
    float v = 0.0f;
    if (a == 0.0f)
        v = 0.0f;
    else if (a < 10.0f)
        v = 0.25f;
    else if (a < 30.0f)
        v = 0.75f;
    else if (a < 100.0f)
        v = 1.25f;
    else if (a < 250.0f)
        v = 1.5f;
    else if (a < 400.0f)
        v = 1.75f;
    else
        v = 2.0f;
    return m < 0.0f ? -v : v;
}

float PlayerComp::ComputeStickDirections(float x, float y, float flat[4], float world[4], float local[4],
                                         bool followAim) const
{
    for (int i = 0; i < 3; ++i)
        flat[i] = world[i] = 0.0f;
    local[0] = x, local[1] = 0.0f, local[2] = y;
    const float m = std::sqrt(x * x + y * y);
    if (m <= 0.0001f)
        return 0.0f;

    // M: the camera's right, up and back axes in the world, one per row.
    float rows[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const GameCamera* view = camera ? camera : GetActiveGameCamera();
    if (mUseStoredCameraBasis) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                rows[r][c] = mStoredCameraBasis.m[c][r];
    } else if (view) {
        Vec4 fwd, up, side;
        view->GetFwd(fwd);
        view->GetUp(up);
        view->GetSide(side);
        // up made square to the view: side × fwd
        const float u[3] = {side.y * fwd.z - side.z * fwd.y, side.z * fwd.x - side.x * fwd.z,
                            side.x * fwd.y - side.y * fwd.x};
        for (int c = 0; c < 3; ++c) {
            rows[0][c] = side[c];
            rows[1][c] = u[c];
            rows[2][c] = -fwd[c];
        }
    }

    float l[3] = {x, 0.0f, y};
    if (followAim) {
        Vec4 eye, aim;
        if (view) {
            view->GetEye(eye);
            RenGetAimPosition(RenGetRecord(mOwner), aim, nullptr, nullptr);
            float v[3] = {eye.x - aim.x, eye.y - aim.y, eye.z - aim.z};
            if (v[0] * rows[2][0] + v[1] * rows[2][1] + v[2] * rows[2][2] > 0.0f) {
                const float along = v[0] * rows[1][0] + v[1] * rows[1][1] + v[2] * rows[1][2];
                for (int c = 0; c < 3; ++c)
                    v[c] -= rows[1][c] * along;
                StickNormalise3(v);
                for (int c = 0; c < 3; ++c)
                    rows[2][c] = v[c];
            }
        }
    }
    for (int c = 0; c < 3; ++c)
        world[c] = l[0] * rows[0][c] + l[1] * rows[1][c] + l[2] * rows[2][c];
    StickNormalise3(world);

    if (std::fabs(rows[2][1]) > 0.9f) {
        for (int c = 0; c < 3; ++c)
            flat[c] = x * rows[0][c] - y * rows[1][c];
        flat[1] = 0.0f;
    } else {
        flat[0] = world[0], flat[1] = 0.0f, flat[2] = world[2];
    }
    StickNormalise3(flat);
    return m;
}

void PlayerComp::ApplyDigitalOverrides(float& x, float& y, int controller, uint32_t left, uint32_t right, uint32_t back,
                                       uint32_t forward) const
{
    const PlayerInputHooks& hooks = GetPlayerInputHooks();
    if (!hooks.actionState)
        return;
    if (hooks.actionState(left, controller))
        x = -1.0f;
    if (hooks.actionState(right, controller))
        x = 1.0f;
    if (hooks.actionState(back, controller))
        y = 1.0f;
    if (hooks.actionState(forward, controller))
        y = -1.0f;
}

void PlayerComp::UpdateCameraInput()
{
    const PlayerInputHooks& hooks = GetPlayerInputHooks();
    const StickActions& a = StickActionNames();
    float x = 0.0f, y = 0.0f;
    if (hooks.keyboardAndMouse && hooks.keyboardAndMouse()) {
        float mx = 0.0f, my = 0.0f;
        if (hooks.mouseMotion)
            hooks.mouseMotion(mx, my);
        const float scale = hooks.mouseLookScale ? hooks.mouseLookScale() : 1.0f;
        x = MouseLookCurve(mx) * scale;
        y = MouseLookCurve(my) * scale;
        // The keys bound to the action camera drive the pad's digital orbit
        // and pitch buttons through the virtual pad; held, they win over the
        // mouse as they win over the stick.
        ApplyDigitalOverrides(x, y, mPlayerIndex, a.orbitLeft, a.orbitRight, a.pitchBack, a.pitchForward);
    } else {
        if (hooks.actionAxis) {
            x = hooks.actionAxis(a.orbitAxis, mPlayerIndex);
            y = hooks.actionAxis(a.pitchAxis, mPlayerIndex);
        }
        ApplyDigitalOverrides(x, y, mPlayerIndex, a.orbitLeft, a.orbitRight, a.pitchBack, a.pitchForward);
    }
    mCameraMagnitude = ComputeStickDirections(x, y, mCameraInputFlat, mCameraInputWorld, mCameraInputLocal, false);
}

void PlayerComp::UpdateMoveInput()
{
    const PlayerInputHooks& hooks = GetPlayerInputHooks();
    const StickActions& a = StickActionNames();
    float x = 0.0f, y = 0.0f;
    const GameCamera* active = GetActiveGameCamera();
    const bool cameraFlies = mPlayerIndex == 0 && active && active->GetModeType() == GameCamera::kFly;
    if (!cameraFlies) {
        if (hooks.actionAxis) {
            x = hooks.actionAxis(a.moveX, mPlayerIndex);
            y = hooks.actionAxis(a.moveY, mPlayerIndex);
        }
        ApplyDigitalOverrides(x, y, mPlayerIndex, a.moveLeft, a.moveRight, a.moveBack, a.moveForward);
    }
    mMoveMagnitude = ComputeStickDirections(x, y, mMoveInputFlat, mMoveInputWorld, mMoveInputLocal, true);
}

void PlayerComp::StepSpawnPoint(int32_t delta)
{
    TeleportToSpawnPoint(mSpawnPointIndex == 9999 ? 0 : mSpawnPointIndex + delta);
}

void PlayerComp::TeleportToSpawnPoint(int32_t index)
{
    if (!gpPlayerManager)
        return;
    const SpawnerComp* point = gpPlayerManager->GetTeleportPoint(&index);
    if (!point || !PlaceAtMarker(point->renID))
        return;
    mSpawnPointIndex = index;
    gEngineSettleFrames = 3;
}

bool PlayerComp::PlaceAtMarker(RenID marker)
{
    const LocationComp* at = RenGetMatrix(marker);
    Ren* owner = RenGetRecord(mOwner);
    if (!at || !owner)
        return false;
    Vec4 forward(at->matrix.m[2][0], 0.0f, at->matrix.m[2][2]);
    VintraMath::Mat44 m;
    VintraMath::Mat44FromDirection(&m, &forward);
    m.m[3][0] = at->matrix.m[3][0], m.m[3][1] = at->matrix.m[3][1], m.m[3][2] = at->matrix.m[3][2];
    m.m[3][3] = 1.0f;
    RenRecordSetMatrix(owner, m);
    if (LocationComp* location = owner->location) {
        location->NotifyTeleported(1);
        // The player takes over the marker's sector membership.
        location->InheritSectors(marker);
    }
    return true;
}

void PlayerComp::HandleContact(const MorvekPhysics::CollisionData& contact, MorvekPhysics::CollisionResult& result)
{
    const Ren* owner = RenGetRecord(mOwner);
    if (contact.otherEntity) {
        const Ren* other = RenFromPhysicsEntity(contact.otherEntity);
        if (owner && owner->physics && owner->physics->TestCollisionFlags(4) && other && other->physics &&
            other->physics->TestCollisionFlags(2)) {
            result.flag = 1;
            for (int i = 0; i < 3; ++i) {
                result.vector1[i] = contact.characterVector1[i];
                result.vector2[i] = contact.characterVector2[i];
            }
        }
        return;
    }
    // A character proxy carries its owner's handle itself.
    if (const Ren* touched = contact.otherCharacter ? RenGetRecord(contact.otherCharacter->owner) : nullptr)
        PushTouchedRen(touched->renID);
}

void PlayerComp::PushTouchedRen(RenID touched)
{
    const Ren* owner = RenGetRecord(mOwner);
    const Ren* other = RenGetRecord(touched);
    if (!owner || !owner->physics || !other || !other->physics || touched == mOwner)
        return;
    if (gpPlayerManager && gpPlayerManager->GetPlayerComp(touched))
        return;
    Vec4 direction;
    float speed = 0.0f;
    owner->physics->GetVelocityDirectionAndSpeed(direction, speed);
    const float p = std::fmin(other->physics->GetPushedMaxSpeed(), other->physics->GetPushedDamping() * speed);
    if (p == 0.0f)
        return;
    const Vec4* from = RenRecordGetPosition(owner);
    const Vec4* to = RenRecordGetPosition(other);
    if (!from || !to)
        return;
    float d[3] = {to->x - from->x, 0.0f, to->z - from->z};
    if (d[0] * d[0] + d[2] * d[2] < kStickSmall) {
        const LocationComp* location = other->location;
        for (int c = 0; c < 3; ++c)
            d[c] = location ? location->matrix.m[2][c] : 0.0f;
    }
    StickNormalise3(d);
    other->physics->SetVelocity(Vec4(d[0] * p, d[1] * p, d[2] * p), 1.0f);
}

} // namespace Morvek
