// The game camera's bone and marketing cameras (modes 29 and 30) and its
// "QV Camera" debug menu.
#include "game/camera/QVGameCamera.h"

#include "game/camera/QVCameraController.h"
#include "game/player/PlayerAimHelpers.h"

#include "engine/base/DebugMenu.h"
#include "engine/base/EngineAccess.h"
#include "engine/entity/LocationComp.h"
#include "input/MorvekInput.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cmath>

namespace Morvek {

// Metres per update at full stick, with no time step applied, so the flying speed follows the
// update rate. The debug menu edits this value and the next in place.
float gMarketingCamMoveSpeed = 0.2f;
float gMarketingCamRotationSpeed = 0.05f;

namespace {

using VintraMath::Vec4;

// Where a bone of the Ren is in the world, or the Ren's position when the
// skeleton lacks the bone (or the Ren has none); false without a position.
bool BoneCameraPoint(RenID ren, uint32_t bone, Vec4& out)
{
    // Takes the bone's model-space position through the Ren's matrix, whose rows 0 to 2 are the
    // axes and row 3 the position. A bone at (0, 1.8, 0) on an unrotated Ren at (10, 0, 5) gives
    // (10, 1.8, 5). Bone 0 means the Ren itself. On failure out is not written.
    const LocationComp* location = RenGetMatrix(ren);
    if (!location)
        return false;
    const auto& w = location->matrix.m;
    VintraMath::Mat44 model;
    if (bone != 0 && GetBoneModelSpaceMatrix(ren, bone, model)) {
        const float* p = model.m[3];
        for (int i = 0; i < 3; ++i)
            out[i] = p[0] * w[0][i] + p[1] * w[1][i] + p[2] * w[2][i] + w[3][i];
        return true;
    }
    VintraMath::Vec3Set(out, w[3][0], w[3][1], w[3][2]);
    return true;
}

// Normalizes in place. A vector too short to have a direction becomes the given one, so callers
// can use the result without a test.
void NormalizeOr(float* v, float x, float y, float z)
{
    if (!VintraMath::Vec3NormalizeSafe(v, v))
        VintraMath::Vec3Set(v, x, y, z);
}

// Reads one input as a number that is fit for use: missing input, a failed read or a value that is
// not finite all count as a stick at rest. The flag selects the value read, used for the fly keys,
// or the axis read, used for the sticks.
float MarketingAxis(MorvekInput* input, uint32_t action, int controller, bool value)
{
    float out = 0.0f;
    if (!input)
        return 0.0f;
    const uint32_t code = value ? input->GetActionValue(&out, action, controller) : input->GetActionAxis(&out, action, controller);
    return code == kInputOk && std::isfinite(out) ? out : 0.0f;
}

} // namespace

// Copies the two Rens out of the shared state, so a later change of the shared follow or target
// does not redirect a running shot. The request's first word is the bone the eye sits on, its
// second the bone looked at.
void QVGameCamera::SetupBoneCamera(const PosParams& request)
{
    mBoneCamera.targetRen = mShared.mTargetRen;
    mBoneCamera.followRen = mShared.mFollowRen;
    mBoneCamera.followBone = request.Word(0);
    mBoneCamera.targetBone = request.Word(1);
}

void QVGameCamera::UpdateBoneCamera(Vec4& eye, Vec4& target)
{
    BoneCameraState& b = mBoneCamera;
    // Starting from the current view keeps the subtraction below defined when a lookup fails.
    Vec4 e = eye, t = target;
    const bool haveEye = BoneCameraPoint(b.followRen, b.followBone, e);
    const bool haveTarget = BoneCameraPoint(b.targetRen, b.targetBone, t);
    float d[3];
    VintraMath::Vec3Sub(d, t, e);
    // Eye and target never coincide: a view without a direction keeps the last one.
    if (haveEye && haveTarget && VintraMath::Vec3MagSqr(d) >= 1.1920929e-7f) {
        CopyXYZ(b.lastEye, e);
        CopyXYZ(b.lastTarget, t);
    }
    // The output comes from the stored pair in either case, which is why a lost Ren or bone
    // freezes the shot instead of ending it.
    CopyXYZ(eye, b.lastEye);
    CopyXYZ(target, b.lastTarget);
}

// Takes over the current eye and view direction, so flying starts from the picture on screen.
// Without an input object the camera still works and simply rests, because MarketingAxis then
// returns 0.
void QVGameCamera::SetupMarketingCamera()
{
    MarketingCameraState& m = mMarketing;
    CopyXYZ(m.position, mEye);
    GetFwd(m.direction);
    m.controller = miPlayerIndex + 1;
    if (MorvekInput* input = Engine().Input()) {
        // The map is removed before it is pushed, so a repeated setup does not stack it a second
        // time for this controller.
        input->RemoveInputMap("default", m.controller);
        input->PushInputMap("default", m.controller);
    }
}

// Moves a goal position and a goal direction with the sticks and lets the visible eye and view
// trail behind them, which smooths the flight.
void QVGameCamera::UpdateMarketingCamera(Vec4& eye, Vec4& target)
{
    // The action names are hashed on the first call and kept in static locals.
    static const uint32_t up = NameCrc("FREE_CAMERA_FLY_UP"), down = NameCrc("FREE_CAMERA_FLY_DOWN");
    static const uint32_t moveX = NameCrc("MOVE_X_AXIS"), moveY = NameCrc("MOVE_Y_AXIS");
    static const uint32_t orbit = NameCrc("CAMERA_ORBIT_AXIS"), pitch = NameCrc("CAMERA_PITCH_AXIS");
    MarketingCameraState& m = mMarketing;
    MorvekInput* input = Engine().Input();
    const int c = m.controller;
    // Both fly keys held together cancel out.
    const float lift = MarketingAxis(input, up, c, true) - MarketingAxis(input, down, c, true);
    const float mx = MarketingAxis(input, moveX, c, false), my = MarketingAxis(input, moveY, c, false);
    const float turn = MarketingAxis(input, orbit, c, false), tilt = MarketingAxis(input, pitch, c, false);

    float f[3], s[3], u[3];
    // The axes come from the view as it stood before this update, so the sticks act relative to
    // what is on screen.
    VintraMath::Vec3Sub(f, mTarget, mEye);
    NormalizeOr(f, 0.0f, 0.0f, 1.0f);
    // A level vector at right angles to the view, which keeps sideways movement free of height.
    // Looking straight up or down leaves it at zero length, and the world X axis is used instead.
    VintraMath::Vec3Set(s, -f[2], 0.0f, f[0]);
    NormalizeOr(s, 1.0f, 0.0f, 0.0f);
    VintraMath::Vec3Cross(u, f, s);
    NormalizeOr(u, 0.0f, 1.0f, 0.0f);
    for (int i = 0; i < 3; ++i) {
        m.position[i] += gMarketingCamMoveSpeed * (mx * s[i] - my * f[i] + lift * u[i]);
        // The eye closes 30% of its gap to the goal per update: 1 m behind becomes 0.7 m, then
        // 0.49 m.
        eye[i] += (m.position[i] - eye[i]) * 0.3f;
        // At full stick this adds 0.05 sideways to a unit vector, a turn of roughly 3 degrees per
        // update. The vector no longer has unit length afterwards, hence the normalization after
        // the loop.
        m.direction[i] += gMarketingCamRotationSpeed * (turn * s[i] - tilt * u[i]);
    }
    NormalizeOr(m.direction, 0.0f, 0.0f, 1.0f);
    float g[3];
    // Blends 30% of the way from the present view to the goal direction. Opposite directions can
    // nearly cancel in such a blend, which the fallback in the next step covers.
    for (int i = 0; i < 3; ++i)
        g[i] = f[i] + (m.direction[i] - f[i]) * 0.3f;
    NormalizeOr(g, 0.0f, 0.0f, 1.0f);
    // The view direction has unit length, so the target sits 1 m in front of the eye.
    for (int i = 0; i < 3; ++i)
        target[i] = eye[i] + g[i];
}

// Returns the base class's menu in both cases and keeps its own in mQvDebugMenu, which also marks
// it as built: a second call registers nothing new.
DebugMenu* QVGameCamera::AddDebugMenus()
{
    DebugMenu* base = GameCamera::AddDebugMenus();
    if (mQvDebugMenu)
        return base;
    PowerShotTuning& p = mPowerShots;
    // The size here, the number of entries and the count given to RegisterMenu must agree, at
    // present 26. An entry added without raising both numbers does not compile or is not
    // registered, and a missing one leaves a blank item.
    auto* items = new DebugMenuDef[26]{
        // The entries hold addresses of globals and of this camera's own members, so edits act
        // directly and the camera must outlive the menu's use of them. The boss spline's speed,
        // dolly and field of view limits are written again by that mode's Setup, so values tuned
        // here last until its next request.
        DebugMenuDef::Boolean("Enable Marketing Cam", &mbEnableMarketingCam),
        DebugMenuDef::Float("MarketingCamMoveSpeed", &gMarketingCamMoveSpeed, 0.0001f, 2.0f, 0.01f),
        DebugMenuDef::Float("MarketingCamRotationSpeed", &gMarketingCamRotationSpeed, 0.0001f, 0.5f, 0.005f),
        DebugMenuDef::Boolean("EnableBossSplineCam", &mbEnableBossSplineCam),
        DebugMenuDef::Boolean("EnableBossAxisCam", &mbEnableBossAxisCam),
        DebugMenuDef::Boolean("EnableMPSplineCam", &gEnableMPSplineCam),
        DebugMenuDef::Boolean("EnableMPAxisCam", &gEnableMPAxisCam),
        DebugMenuDef::Boolean("DebugRails", &gDebugRails),
        DebugMenuDef::Float("BossSplineCamMaxSpeed", &mBossSpline.maxSpeed, 0.0001f, 100.0f, 0.5f),
        DebugMenuDef::Float("BossSplineCamMaxDollyForward", &mBossSpline.dollyForward, 0.0001f, 100.0f, 0.5f),
        DebugMenuDef::Float("BossSplineCamMaxDollyBackward", &mBossSpline.dollyBackward, 0.0001f, 100.0f, 0.5f),
        DebugMenuDef::Float("BossSplineCamMinFov", mBossSpline.fovLimits.MinFovValue(), 0.0001f, 1000.0f, 0.5f),
        DebugMenuDef::Float("BossSplineCamMaxFov", mBossSpline.fovLimits.MaxFovValue(), 0.0001f, 1000.0f, 0.5f),
        DebugMenuDef::Float("BossAxisCamMinFov", mBossAxis.fovLimits.MinFovValue(), 0.0001f, 1000.0f, 0.5f),
        DebugMenuDef::Float("BossAxisCamMaxFov", mBossAxis.fovLimits.MaxFovValue(), 0.0001f, 1000.0f, 0.5f),
        DebugMenuDef::Float("Vazid Grip cam Follow Angular Tolerance", &mVurorGrip.followAngularTolerance, 0.0f,
                            180.0f, 5.0f),
        DebugMenuDef::Float("Vazid Grip cam Abandon following radius", &mVurorGrip.abandonFollowingRadius, 0.0f,
                            200.0f, 0.5f),
        DebugMenuDef::Boolean("Boss Cam Vazid Lock Behavior", &mDuelSelector.vurorLockSwitch),
        DebugMenuDef::Float("Repulse attack dist", &p.fRepulseAttackReleaseDist, 1.0f, 10.0f, 1.0f),
        DebugMenuDef::Float("Repulse attack min speed", &p.fRepulseAttackReleaseMinSpeed, 0.01f, 200.0f, 0.01f),
        DebugMenuDef::Float("Repulse attack speed multiplier", &p.fRepulseAttackReleaseSpeedMultiplier, 0.01f, 200.0f,
                            0.01f),
        DebugMenuDef::Float("Repulse attack delay", &p.fRepulseAttackReleaseDelay, 0.01f, 200.0f, 0.01f),
        DebugMenuDef::Float("Repulse attack dist close", &p.fRepulseAttackReleaseDistClose, 1.0f, 10.0f, 1.0f),
        DebugMenuDef::Float("Repulse attack min speed close", &p.fRepulseAttackReleaseMinSpeedClose, 0.01f, 200.0f,
                            0.01f),
        DebugMenuDef::Float("Repulse attack speed multiplier close", &p.fRepulseAttackReleaseSpeedMultiplierClose,
                            0.01f, 200.0f, 0.01f),
        DebugMenuDef::Float("Repulse attack delay close", &p.fRepulseAttackReleaseDelayClose, 0.01f, 200.0f, 0.01f),
    };
    // The array is handed over and not deleted here, because the registered menu refers to it.
    mQvDebugMenu = DebugMenuMgr::Instance().RegisterMenu(items, 26, "QV Camera", 1);
    return base;
}

} // namespace Morvek
