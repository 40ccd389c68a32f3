// The fly mode: a free camera turned by the free-camera axes or buttons and
// moved along its own view axes. With the fly flag set it also slides along
// walls, steps round obstacles at foot height and keeps its height over the
// ground below it.
#include "game/camera/GameCamera.h"

#include "engine/base/EngineAccess.h"
#include "engine/base/EngineTime.h"
#include "input/MorvekInput.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsCastInput.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;

constexpr float kDegToRad = 0.017453292f;
// Upper limit in seconds on one frame's step: after a 2 s stall the camera moves as if 0.4 s had
// passed.
constexpr float kLongestFlyStep = 0.4f;

struct FlyActions {
    uint32_t yaw = NameCrc("FREE_CAMERA_YAW_AXIS"), pitch = NameCrc("FREE_CAMERA_PITCH_AXIS");
    uint32_t moveX = NameCrc("FREE_CAMERA_MOVE_X"), moveY = NameCrc("FREE_CAMERA_MOVE_Y");
    uint32_t pitchUp = NameCrc("FREE_CAMERA_FLY_PITCH_UP"), pitchDown = NameCrc("FREE_CAMERA_FLY_PITCH_DOWN");
    uint32_t orbitLeft = NameCrc("FREE_CAMERA_FLY_ORBIT_LEFT"), orbitRight = NameCrc("FREE_CAMERA_FLY_ORBIT_RIGHT");
    uint32_t forwardAxis = NameCrc("FREE_CAMERA_FLY_FORWARD_AXIS"), sideAxis = NameCrc("FREE_CAMERA_FLY_SIDE_AXIS");
    uint32_t back = NameCrc("FREE_CAMERA_FLY_BACK"), forward = NameCrc("FREE_CAMERA_FLY_FORWARD");
    uint32_t left = NameCrc("FREE_CAMERA_FLY_LEFT"), right = NameCrc("FREE_CAMERA_FLY_RIGHT");
    // The two vertical buttons carry this prefix in the action tables.
    uint32_t up = NameCrc("FLY_CAMERA_FLY_UP"), down = NameCrc("FLY_CAMERA_FLY_DOWN");
};

// The static is built on the first call, so the action names are hashed once and not every frame.
const FlyActions& Actions()
{
    static const FlyActions actions;
    return actions;
}

// Gives 0 for a null input, a failed query or a value that is not finite. A NaN let through would
// reach the eye, and since each update starts from the previous eye, it would stay there.
float FlyAxis(MorvekInput* input, uint32_t action, int controller)
{
    float value = 0.0f;
    if (!input || input->GetActionAxis(&value, action, controller) != kInputOk || !std::isfinite(value))
        return 0.0f;
    return value;
}

bool FlyDown(MorvekInput* input, uint32_t action, int controller)
{
    bool down = false;
    return input && input->IsActionDown(&down, action, controller) == kInputOk && down;
}

// Reads the action's state where FlyDown asks whether it is down. Update uses this one for the
// movement buttons and FlyDown for the turning buttons.
bool FlyActive(MorvekInput* input, uint32_t action, int controller)
{
    bool active = false;
    return input && input->GetActionState(&active, action, controller) == kInputOk && active;
}

void AddScaled(Vec4& p, const float* v, float s)
{
    p.x += v[0] * s, p.y += v[1] * s, p.z += v[2] * s;
}

float Distance3(const Vec4& a, const Vec4& b)
{
    float d[3];
    VintraMath::Vec3Sub(d, a, b);
    return VintraMath::Vec3Mag(d);
}

MorvekPhysics::CastInput FlyCast(const Vec4& from, const Vec4& to, unsigned castFlags)
{
    MorvekPhysics::CastInput input;
    input.SetupInput(from, to, nullptr, GameCamera::kCameraCastFilter, castFlags, false, "Update");
    // Cleared after SetupInput, so whatever the setup leaves in this bit does not reach the cast.
    input.flags &= ~0x4u;
    return input;
}

// Collision while the fly flag is set: the move from eye to n slides along
// a wall it would enter, stops short of an obstacle at foot height, and
// ends the ground height above the ground found below it.
void CollideFly(const CameraSpeed& fly, const Vec4& eye, Vec4& n, unsigned castFlags)
{
    // n comes in as the wanted position and goes out as the allowed one; eye is the position
    // before the move and is not changed.
    const float r = fly.mfCollisionRadius;
    float m[3];
    VintraMath::Vec3Sub(m, n, eye);
    // A zero move has no direction to normalise, so both wall tests are skipped. The ground test
    // below still runs, and a camera at rest keeps following the floor.
    if (VintraMath::Vec3Mag(m) > 0.0f) {
        float dir[3];
        VintraMath::Vec3Normalize(dir, m);
        CollisionSystem::CollisionResult hit;
        MorvekPhysics::CastInput wall = FlyCast(eye, n, castFlags);
        if (CollisionSystem::SphereCastClosest(wall, r, hit)) {
            const Vec4 h = hit.position, normal = hit.normal;
            const float d = Distance3(h, eye);
            if (d > 0.0f) {
                float toHit[3];
                VintraMath::Vec3Sub(toHit, h, eye);
                VintraMath::Vec3Normalize(toHit, toHit);
                // A second check by ray: it runs from the eye through the sphere's hit and 4 units
                // beyond. The slide needs both casts to hit. Of the ray only the fact of a hit is
                // used; the normal comes from the sphere cast.
                Vec4 q = eye;
                AddScaled(q, toHit, d + 4.0f);
                MorvekPhysics::CastInput confirm = FlyCast(eye, q, castFlags);
                CollisionSystem::CollisionResult surface;
                if (CollisionSystem::RayCastClosest(confirm, surface)) {
                    float t[3];
                    // A quarter turn about Y makes the normal of an upright wall point along that
                    // wall. The sign is then flipped if needed, so that the slide goes the way the
                    // camera was moving.
                    VintraMath::Vec3RotateY(t, normal, 1.5707964f);
                    if (VintraMath::Vec3Dot(t, dir) < 0.0f)
                        VintraMath::Vec3Scale(t, t, -1.0f);
                    // The slide replaces the wanted move when the hit lies within one radius of
                    // the eye; farther hits leave n as asked. With d = 0.5 the camera slides 0.4,
                    // and with d = 0.05 it slides the full 0.05.
                    if (d <= r) {
                        n = eye;
                        AddScaled(n, t, d > 0.1f ? d - 0.1f : d);
                    }
                }
            }
        }
        // At foot height: both ends lowered by the ground height less the
        // radius and half a unit.
        const float lower = fly.mfGroundHeight - r - 0.5f;
        const Vec4 a(eye.x, eye.y - lower, eye.z, 1.0f), b(n.x, n.y - lower, n.z, 1.0f);
        // Uses n as the wall test left it, so a slide is checked for low obstacles too.
        wall.SetFromTo(a, b, "Update");
        hit.Reset();
        if (CollisionSystem::SphereCastClosest(wall, r, hit)) {
            const float d2 = Distance3(hit.position, a);
            // Starts again from the eye along the original direction, which throws away any slide
            // found above.
            if (d2 <= r) {
                n = eye;   // the height stays the eye's
                AddScaled(n, dir, d2 > 0.1f ? d2 - 0.1f : d2);
            }
        }
    }
    // The ground below: its surface point, not the small sphere's centre.
    MorvekPhysics::CastInput ground = FlyCast(n, Vec4(n.x, n.y - fly.mfGroundSearchDepth, n.z, 1.0f), castFlags);
    // Cast last, so the height is taken under the final x and z. A floor contact at y = 2 with a
    // ground height of 6 puts the camera at 8; with no hit, n.y stays as it was.
    CollisionSystem::CollisionResult floor;
    if (CollisionSystem::SphereCastClosest(ground, 0.1f, floor))
        n.y = floor.contactPoint.y + fly.mfGroundHeight;
}

} // namespace

// Rebuilds the view axes from eye and target, turns them, moves along them, applies collision and
// writes both points back. The float argument is ignored; the step comes from the engine's frame
// times.
void CameraSpeed::Update(float, Vec4& eye, Vec4& target, GameCamera& camera)
{
    const FlyActions& a = Actions();
    const int p = camera.GetPlayerIndex();
    MorvekInput* input = Engine().Input();
    // While the loading screen is up the buttons are ignored, but the axes still turn and move the
    // camera.
    const bool loading = Engine().LoadingScreenUp();

    // The view basis: rows side, up (pointing down with these rows) and forward.
    float f[3];
    VintraMath::Vec3Sub(f, target, eye);
    if (!VintraMath::Vec3NormalizeSafe(f, f))
        VintraMath::Vec3Set(f, 0.0f, 0.0f, 1.0f);
    VintraMath::Mat44 basis;
    // Side has no y part, so it stays level. For forward (0, 0, 1) it is (1, 0, 0), and the cross
    // product below then gives (0, -1, 0), which is why "up" points down.
    VintraMath::Vec3Set(basis.m[0], f[2], 0.0f, -f[0]);
    VintraMath::Vec3Cross(basis.m[1], basis.m[0], f);
    VintraMath::Vec3Set(basis.m[2], f[0], f[1], f[2]);
    basis.m[0][3] = basis.m[1][3] = basis.m[2][3] = 0.0f;
    basis.m[3][0] = basis.m[3][1] = basis.m[3][2] = 0.0f, basis.m[3][3] = 1.0f;

    float step = mbUseRealTime ? gEngineRealFrameTime : gEngineFrameTime;
    if (step >= kLongestFlyStep)
        step = kLongestFlyStep;

    float yaw = FlyAxis(input, a.yaw, p), pitch = -FlyAxis(input, a.pitch, p);
    // The move axes serve as a fallback for turning, read when both free-camera axes are exactly
    // zero.
    if (yaw == 0.0f && pitch == 0.0f) {
        yaw = FlyAxis(input, a.moveX, p);
        pitch = -FlyAxis(input, a.moveY, p);
    }
    // A held button replaces the axis value with full deflection. Of two opposite buttons the one
    // tested later wins: pitch down over pitch up, orbit right over orbit left.
    if (!loading) {
        if (FlyDown(input, a.pitchUp, p))
            pitch = 1.0f;
        if (FlyDown(input, a.pitchDown, p))
            pitch = -1.0f;
        if (FlyDown(input, a.orbitLeft, p))
            yaw = 1.0f;
        if (FlyDown(input, a.orbitRight, p))
            yaw = -1.0f;
    }
    // The speeds are in degrees per second: full deflection at 90 with a step of 0.02 gives 1.8
    // degrees, converted to radians at the rotation.
    yaw *= step * mfYawSpeed;
    pitch *= step * mfPitchSpeed;
    if (yaw != 0.0f) {
        static const float yAxis[3] = {0.0f, 1.0f, 0.0f};
        VintraMath::Mat44 turned;
        VintraMath::Mat44PreRotate(turned, basis, yaw * kDegToRad, yAxis);
        basis = turned;
    }
    // Pitch is applied to the basis that yaw has already turned, so swapping the two blocks would
    // change the result.
    if (pitch != 0.0f) {
        static const float xAxis[3] = {1.0f, 0.0f, 0.0f};
        VintraMath::Mat44 turned;
        VintraMath::Mat44PreRotate(turned, basis, pitch * kDegToRad, xAxis);
        basis = turned;
    }
    const float* side = basis.m[0];
    const float* up = basis.m[1];
    const float* forward = basis.m[2];

    Vec4 n = eye;
    float v = mfMoveSpeed * FlyAxis(input, a.forwardAxis, p) * step;
    // A positive forward axis moves the camera backwards, hence the minus sign.
    if (v != 0.0f)
        AddScaled(n, forward, -v);
    v = mfMoveSpeed * FlyAxis(input, a.sideAxis, p) * step;
    if (v != 0.0f)
        AddScaled(n, side, v);

    if (!loading) {
        // Button moves add to the axis moves, and opposite buttons cancel. The up button subtracts
        // the up row because that row points down.
        v = step * mfButtonSpeed;
        if (FlyActive(input, a.back, p))
            AddScaled(n, forward, -v);
        if (FlyActive(input, a.forward, p))
            AddScaled(n, forward, v);
        if (FlyActive(input, a.left, p))
            AddScaled(n, side, v);
        if (FlyActive(input, a.right, p))
            AddScaled(n, side, -v);
        if (FlyActive(input, a.up, p))
            AddScaled(n, up, -v);
        if (FlyActive(input, a.down, p))
            AddScaled(n, up, v);
    }

    // Needs the old eye as the start of the move, so it has to run before eye is overwritten
    // below.
    if (mbEnabled)
        CollideFly(*this, eye, n, camera.GetCameraCastFlags());

    // The target goes one unit ahead along the turned forward row. The next update derives its
    // direction from target minus eye, so this is how the heading carries over between frames,
    // even when collision moved the eye sideways.
    float ahead[3];
    if (!VintraMath::Vec3NormalizeSafe(ahead, forward))
        VintraMath::Vec3Set(ahead, 0.0f, 0.0f, 1.0f);
    eye.x = n.x, eye.y = n.y, eye.z = n.z;
    target.x = n.x + ahead[0], target.y = n.y + ahead[1], target.z = n.z + ahead[2];
}

void CameraSpeed::Set(float move, float button, float pitch, float yaw, bool useRealTime)
{
    // The move and button speeds are each stored with a copy, and both must be written together,
    // as SetFlyMoveSpeed also does.
    mfMoveSpeed = mfMoveSpeedCopy = move;
    mfButtonSpeed = mfButtonSpeedCopy = button;
    mfPitchSpeed = pitch;
    mfYawSpeed = yaw;
    mbUseRealTime = useRealTime;
}

void GameCamera::SetFlyMoveSpeed(float speed)
{
    mFlyState.mfMoveSpeed = mFlyState.mfMoveSpeedCopy = speed;
}

} // namespace Morvek
