/*
 * Supplies the geometry behind the game camera: world queries, view axes and matrices, and the
 * fitting of spheres into the view. A sphere is a Vec4 with its radius in w, as GetRenCameraPoint
 * and GatherConsideredRens produce it. Camera matrices hold side, up, forward and eye in rows 0 to
 * 3, and the fitting code relies on that layout. Spheres are first turned into angles or tangents
 * about those axes, and from these come a field of view, a new target or the room left to move
 * forward. The functions keep no state between calls apart from one cached name hash, but several
 * read engine globals.
 */
#include "game/camera/CameraGeometry.h"

#include "game/camera/GameCamera.h"

#include "animation/core/Controller.h"
#include "animation/core/Skeleton.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "game/ai/AIManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/EngineAccess.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Trig.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Morvek {

namespace {

using VintraMath::Vec4;

using VintraMath::kRadToDeg;
constexpr float kHalfPi = 1.5707964f;
using VintraMath::kLargest;
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// These two limits size stack arrays. FitFov and CentreTargetOnSpheres clamp their counts to them,
// so spheres past the limit are ignored and the important ones belong first.
constexpr int kMaxFitSpheres = 48;
constexpr int kMaxCentreSpheres = 16;

Vec4 Row(const VintraMath::Mat44& m, int r)
{
    return Vec4(m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]);
}

// Leaves the fourth column alone, so the matrix keeps the values it was constructed with there.
void SetRow(VintraMath::Mat44& m, int r, const float* v)
{
    m.m[r][0] = v[0], m.m[r][1] = v[1], m.m[r][2] = v[2];
}

// Unit v, or the fallback for a vector too short to normalise.
Vec4 NormalOr(const float* v, const Vec4& fallback)
{
    Vec4 out;
    if (!VintraMath::Vec3NormalizeSafe(out, v))
        out = fallback;
    out.w = 0.0f;
    return out;
}

Vec4 Cross(const float* a, const float* b)
{
    Vec4 out;
    VintraMath::Vec3Cross(out, a, b);
    return out;
}

// The vertical field of view in degrees. The view is symmetric, so the larger side counts, and
// widths are divided by the aspect ratio to compare with heights. With tx = 1.2, ty = 0.5 and an
// aspect of 1.5, t is 0.8 and the result about 77.3. An infinite tangent gives 180.
float FovOfTangents(const VintraMath::BoundingBox& bounds)
{
    const float ty = std::max(bounds.max.y, -bounds.min.y);
    const float tx = std::max(bounds.max.x, -bounds.min.x);
    const float t = std::max(ty, tx / EngineAspectRatio());
    return 2.0f * std::atan(t) * kRadToDeg;
}

// The tangent box of one sphere at camera-space (x, y, z).
void AddTangents(VintraMath::BoundingBox& bounds, float x, float y, float z, float r)
{
    // Divides by the depth of the sphere's nearest point, so callers must make sure that z is
    // greater than r. For x = 2, z = 5 and r = 1 the x range is 0.25 to 0.75.
    const float lo[3] = {(x - r) / (z - r), (y - r) / (z - r), 0.0f};
    const float hi[3] = {(x + r) / (z - r), (y + r) / (z - r), 0.0f};
    bounds.AddPointSelf(lo);
    bounds.AddPointSelf(hi);
}

// The yaw and pitch that bring one angular extent inside half-angles hh and vh.
void Corrections(const AngularBound& b, float hh, float vh, float& yaw, float& pitch)
{
    // An extent reaching 0.5 with a half-angle of 0.4 gives a turn of 0.1. If it sticks out on
    // both sides, the max side decides.
    yaw = b.max.x > hh ? b.max.x - hh : (b.min.x < -hh ? b.min.x + hh : 0.0f);
    pitch = b.max.y > vh ? b.max.y - vh : (b.min.y < -vh ? b.min.y + vh : 0.0f);
}

} // namespace

float EngineAspectRatio()
{
    // The 4:3 fallback keeps the aspect above zero for the code that divides by it.
    return Engine().AspectRatio() > 0.0f ? Engine().AspectRatio() : 4.0f / 3.0f;
}

float GetWorldExtent()
{
    const MorvekPhysicsWorld_Havok* world = Engine().PhysicsWorld();
    return world ? world->GetWorldSize() : MorvekPhysicsWorld_Havok::kDefaultWorldSize;
}

// Writes by how much each coordinate passes its limit, with its sign. With an extent of 1000 the
// limits are 1000, 100 and 1000, so (1100, -150, 20) gives (100, -50, 0) and false. A coordinate
// exactly on its limit counts as outside with an excess of 0.
bool WorldBoundsExcess(VintraMath::Vec4& out, const VintraMath::Vec4& p)
{
    const float extent = GetWorldExtent();
    const float limits[3] = {std::fabs(extent), std::fabs(0.1f * extent), std::fabs(extent)};
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        out[i] = 0.0f;
        const float a = std::fabs(p[i]);
        if (a < limits[i])
            continue;
        inside = false;   // a NaN coordinate is outside too
        // For a NaN or infinite coordinate the excess stays 0, so a false result can come with an
        // all-zero out.
        if (std::isfinite(a))
            out[i] = std::copysign(a - limits[i], p[i]);
    }
    return inside;
}

// Gives kNoRen when the Ren has no record, has no physics or is not supported.
RenID GetSupportRen(RenID ren)
{
    const Ren* record = RenGetRecord(ren);
    if (!record || !record->physics)
        return kNoRen;
    uint32_t support = kNoRen;
    return record->physics->IsSupported(nullptr, &support, nullptr, nullptr) ? support : kNoRen;
}

VintraMath::Vec4 GetSupportVelocity(RenID ren)
{
    VintraMath::Vec4 velocity;
    const Ren* support = RenGetRecord(GetSupportRen(ren));
    // With no support record the vector is returned as constructed, so the result then rests on
    // Vec4's default value.
    if (support)
        RenRecordGetVelocity(support, velocity);
    return velocity;
}

bool CameraSystemSphereCastClosest(float& hitDistance, Vec4& hitPoint, const Vec4& from, const Vec4& to,
                                   const RenID* ignored, int ignoredCount, float radius, unsigned castFlags)
{
    MorvekPhysics::CastInput input;
    input.range = 100.0f;
    input.typeWord = input.collisionWord = GameCamera::kCameraCastFilter;
    // Bit 0x4 is set while SetupInput runs and cleared again before the cast.
    input.flags = (input.flags & ~0x3u) | 0x4u;
    input.SetupInput(from, to, nullptr, GameCamera::kCameraCastFilter,
                     castFlags ? castFlags : GameCamera::kCameraCastFlags, false, "CameraSystemSphereCastClosest");
    input.flags &= ~0x4u;
    // A null ignore list is accepted whatever the count says.
    for (int i = 0; ignored && i < ignoredCount; ++i)
        MorvekPhysics::CastInput::IgnoreRen(ignored[i], input, false);
    CollisionSystem::CollisionResult hit;
    if (!CollisionSystem::SphereCastClosest(input, radius, hit))
        return false;
    // Both outputs are written on a hit only, so callers must test the result before reading them.
    hitDistance = hit.distance;
    VintraMath::Vec3Set(hitPoint, hit.position.x, hit.position.y, hit.position.z);
    return true;
}

// Takes the middle of the bounding box, not the average: x values of 0, 1 and 10 give 5. With no
// points, out is left unchanged.
void GetPointsCentre(Vec4& out, const Vec4* points, int count)
{
    if (count <= 0 || !points)
        return;
    VintraMath::BoundingBox box;
    for (int i = 0; i < count; ++i)
        box.AddPointSelf(points[i]);
    VintraMath::Vec3Set(out, (box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                        (box.min.z + box.max.z) * 0.5f);
}

// The position is in model space, and GetRenCameraPoint takes it on to world space. On false, out
// is untouched.
bool GetBonePosition(const Ren* ren, uint32_t boneCrc, Vec4& out, bool bindPose)
{
    if (!ren || boneCrc == 0)
        return false;
    ChoreManager* chores = AnimationManager::GetChoreManager(ren->renID);
    const Animation::Skeleton* skeleton = chores ? chores->GetSkeleton() : nullptr;
    if (!skeleton)
        return false;
    const int bone = skeleton->FindBoneIndex(boneCrc);
    const Animation::Controller& controller = chores->GetController();
    // The index comes from the skeleton but is used on the controller, so it is checked against
    // the controller's bone count as well.
    if (bone < 0 || bone >= controller.GetBoneCount())
        return false;
    VintraMath::Mat44 m;
    // The base matrix maps model to bone. Its inverse maps bone to model, which puts the bone's
    // position in row 3 as in the animated case.
    if (bindPose) {
        VintraMath::Mat44 base;
        controller.GetModelToBoneBaseMatrix(bone, base);
        VintraMath::Mat44InvertOrtho(m, base);
    } else {
        controller.GetBoneModelSpaceMatrix(bone, m);
    }
    VintraMath::Vec3Set(out, m.m[3][0], m.m[3][1], m.m[3][2]);
    return true;
}

// Places the point at the hips bone, else at the centre of the physics bounds, else at the aim
// position. An id without a record leaves out untouched.
void GetRenCameraPoint(Vec4& out, RenID id, float weight)
{
    const Ren* ren = RenGetRecord(id);
    if (!ren)
        return;
    static const uint32_t hips = NameCrc("hips[0]");
    Vec4 p;
    bool placed = false;
    Vec4 bone;
    if (const LocationComp* location = RenGetLocationComp(ren); location && GetBonePosition(ren, hips, bone, false)) {
        float world[3];
        VintraMath::Mat33MulVec3(world, &location->matrix.m[0][0], bone);
        VintraMath::Vec3Add(p, world, location->Position());
        placed = true;
    }
    if (ren->physics) {
        if (!placed)
            placed = ren->physics->GetBoundsCenter(p);
        // The radius counts even when the hips gave the position: a weight of 1 and a bounding
        // radius of 2 end as w = 2.
        weight += 0.5f * ren->physics->GetBoundingRadius();
    }
    if (!placed)
        RenGetAimPosition(ren, p, nullptr, nullptr);
    out = Vec4(p.x, p.y, p.z, weight);
}

void MakeLookAtMatrix(VintraMath::Mat44& out, const Vec4& eye, const Vec4& target, const Vec4& upHint)
{
    out = VintraMath::Mat44();
    float d[3];
    VintraMath::Vec3Sub(d, target, eye);
    const Vec4 forward = NormalOr(d, Vec4(0, 0, 1, 0));
    SetRow(out, 2, forward);
    // An up hint no longer than 0.1 is treated as none, and rows 0 and 1 keep their default
    // values.
    if (VintraMath::Vec3MagSqr(upHint) > 0.01f) {
        // For forward (0, 0, 1) and up (0, 1, 0) side is (-1, 0, 0). Looking straight along the
        // hint makes the cross product vanish, and the fallback axis is used instead.
        const Vec4 side = NormalOr(Cross(forward, upHint), Vec4(1, 0, 0, 0));
        const Vec4 up = NormalOr(Cross(side, forward), Vec4(0, 1, 0, 0));
        SetRow(out, 0, side);
        SetRow(out, 1, up);
    }
    SetRow(out, 3, eye);
}

// Returns the distance from eye to target, which FitFov uses to place its new target. The result
// is 0 when the two coincide.
float MakeViewBasis(Vec4& forward, Vec4& side, Vec4& up, const Vec4& target, const Vec4& eye, const Vec4& upHint)
{
    float d[3];
    VintraMath::Vec3Sub(d, target, eye);
    const float distance = VintraMath::Vec3Mag(d);
    if (distance > 0.0f)
        forward = Vec4(d[0] / distance, d[1] / distance, d[2] / distance, 0.0f);
    else
        forward = Vec4(0, 0, 1, 0);   // eye on target: no direction to take
    side = NormalOr(Cross(forward, upHint), Vec4(1, 0, 0, 0));
    up = NormalOr(Cross(side, forward), Vec4(0, 1, 0, 0));
    return distance;
}

void MakeViewMatrix(VintraMath::Mat44& out, const VintraMath::Mat44& camera)
{
    VintraMath::Mat44 rotation;
    // Transposing inverts the rotation as long as the camera's rows are orthonormal. The forward
    // column is negated, so a point 5 units ahead gets a view z of -5.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation.m[r][c] = c == 2 ? -camera.m[c][r] : camera.m[c][r];
    const float back[3] = {-camera.m[3][0], -camera.m[3][1], -camera.m[3][2]};
    VintraMath::Mat44PreTranslate(&out.m[0][0], &rotation.m[0][0], back);
}

// Here depth is positive ahead of the camera, the opposite sign to MakeViewMatrix, so results of
// the two must not be mixed.
Vec4 ToCameraSpace(const VintraMath::Mat44& camera, const Vec4& p)
{
    float d[3];
    VintraMath::Vec3Sub(d, p, camera.m[3]);
    return Vec4(VintraMath::Vec3Dot(d, camera.m[0]), VintraMath::Vec3Dot(d, camera.m[1]),
                VintraMath::Vec3Dot(d, camera.m[2]), 1.0f);
}

// The inverse of the angles in AngularBounds: yaw turns from forward toward side, and pitch lifts
// toward up. A yaw of a quarter turn with no pitch gives side itself.
Vec4 DirFromYawPitch(const Vec4& forward, const Vec4& side, const Vec4& up, float yaw, float pitch)
{
    const float f = std::cos(yaw) * std::cos(pitch), s = std::sin(yaw) * std::cos(pitch), u = std::sin(pitch);
    return Vec4(forward.x * f + side.x * s + up.x * u, forward.y * f + side.y * s + up.y * u,
                forward.z * f + side.z * s + up.z * u, 0.0f);
}

Vec4 DirFromYawPitch(const VintraMath::Mat44& camera, float yaw, float pitch)
{
    return DirFromYawPitch(Row(camera, 2), Row(camera, 0), Row(camera, 1), yaw, pitch);
}

void AngularBounds(AngularBound* out, const Vec4& eye, const Vec4& side, const Vec4& up, const Vec4& forward,
                   const Vec4* spheres, int count)
{
    for (int i = 0; i < count; ++i) {
        float d[3];
        VintraMath::Vec3Sub(d, spheres[i], eye);
        const float x = VintraMath::Vec3Dot(d, side), y = VintraMath::Vec3Dot(d, up), z = VintraMath::Vec3Dot(d, forward);
        // Pitch is measured from the plane of side and forward, so it stays within a quarter turn
        // either way even for spheres behind the eye.
        const float yaw = std::atan2(x, z), pitch = std::atan2(y, std::sqrt(x * x + z * z));
        const float length = VintraMath::Vec3Mag(d);
        // A sphere of radius 1 at distance 2 covers asin(0.5), or 30 degrees, to each side of its
        // centre. An eye on or inside the sphere gets the full quarter turn.
        const float ratio = length > 0.0f ? spheres[i].w / length : 1.0f;
        const float h = std::clamp(ratio >= 1.0f ? kHalfPi : VintraMath::ArcSin(ratio), -kHalfPi, kHalfPi);
        out[i].min = Vec4(yaw - h, pitch - h, 0, 0);
        out[i].max = Vec4(yaw + h, pitch + h, 0, 0);
    }
}

void AngularBounds(AngularBound* out, const VintraMath::Mat44& camera, const Vec4* spheres, int count)
{
    AngularBounds(out, Row(camera, 3), Row(camera, 0), Row(camera, 1), Row(camera, 2), spheres, count);
}

// Grows the caller's box and does not reset it. An infinite side makes FovOfTangents return 180,
// which FitFov then cuts to its maximum.
void TangentBounds(VintraMath::BoundingBox& bounds, const Vec4& eye, const Vec4& side, const Vec4& up,
                   const Vec4& forward, const Vec4* spheres, int count)
{
    for (int i = 0; i < count; ++i) {
        float d[3];
        VintraMath::Vec3Sub(d, spheres[i], eye);
        const float x = VintraMath::Vec3Dot(d, side), y = VintraMath::Vec3Dot(d, up), z = VintraMath::Vec3Dot(d, forward);
        const float r = spheres[i].w;
        if (z < r + 0.01f) {
            // The sphere reaches the eye's plane: no tangent holds its side.
            (x <= 0.0f ? bounds.min.x : bounds.max.x) = x <= 0.0f ? -kInfinity : kInfinity;
            (y <= 0.0f ? bounds.min.y : bounds.max.y) = y <= 0.0f ? -kInfinity : kInfinity;
            continue;
        }
        AddTangents(bounds, x, y, z, r);
    }
}

void TangentBoundsInView(VintraMath::BoundingBox& bounds, const VintraMath::Mat44& camera, const Vec4* spheres,
                         int count)
{
    for (int i = 0; i < count; ++i) {
        const Vec4 v = ToCameraSpace(camera, spheres[i]);
        const float r = spheres[i].w;
        float x = v.x, y = v.y, z = v.z;
        // Close or hidden spheres are moved to a fixed spot off axis, so the tangents stay finite
        // where TangentBounds would give infinity. With r = 1 the outer tangent is 11 / 0.1 = 110,
        // or a field of view near 179 degrees.
        if (z < r + 0.1f) {
            x = x > 0.0f ? 10.0f : -10.0f;
            y = y > 0.0f ? 10.0f : -10.0f;
            z = r + 0.1f;
        }
        AddTangents(bounds, x, y, z, r);
    }
}

// Measures the camera as it stands, without turning it, and applies no upper limit to the result.
float FovToFitPoints(const VintraMath::Mat44& camera, const Vec4* points, int count)
{
    VintraMath::BoundingBox bounds;
    TangentBoundsInView(bounds, camera, points, count);
    return FovOfTangents(bounds);
}

// Works in two passes: it first aims at the middle of the spheres' angular extent, then measures
// the field of view from that new direction. With no spheres it returns maxFov and leaves target
// alone.
float FitFov(Vec4& target, float maxFov, const Vec4& eye, const Vec4* spheres, int count, int corrections,
             float extraRadius)
{
    count = std::clamp(count, 0, kMaxFitSpheres);
    if (count == 0)
        return maxFov;
    Vec4 forward, side, up;
    const float distance = MakeViewBasis(forward, side, up, target, eye, Vec4(0, 1, 0, 0));
    AngularBound bounds[kMaxFitSpheres];
    AngularBounds(bounds, eye, side, up, forward, spheres, count);
    float lo[2] = {kLargest, kLargest}, hi[2] = {-kLargest, -kLargest};
    for (int i = 0; i < count; ++i) {
        lo[0] = std::min(lo[0], bounds[i].min.x), lo[1] = std::min(lo[1], bounds[i].min.y);
        hi[0] = std::max(hi[0], bounds[i].max.x), hi[1] = std::max(hi[1], bounds[i].max.y);
    }
    const Vec4 centre = DirFromYawPitch(forward, side, up, (lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f);
    // The new target lies at three quarters of the old distance, so 10 becomes 7.5, and 5.625 if
    // the steering below runs too. Callers should rely on its direction, not its distance.
    for (int i = 0; i < 3; ++i)
        target[i] = eye[i] + centre[i] * 0.75f * distance;

    // The first up vector is the hint for the second basis, so the axes turn with the view and are
    // not levelled again to world up.
    const Vec4 firstUp = up;
    const float distance2 = MakeViewBasis(forward, side, up, target, eye, firstUp);
    VintraMath::BoundingBox tangents;
    TangentBounds(tangents, eye, side, up, forward, spheres, count);
    const float fov = std::min(FovOfTangents(tangents), maxFov);
    // The first entries of spheres are the ones steered for, so their order is their priority.
    // Zero corrections turn the steering off.
    const int m = std::clamp(corrections, 0, count);
    if (fov > maxFov - 0.001f && m > 0) {
        // At the cap: steer toward the spheres that matter most.
        const float vh = maxFov * 0.5f / kRadToDeg;
        const float hh = std::atan(EngineAspectRatio() * std::tan(vh));
        float yaw = 0.0f, pitch = 0.0f;
        for (int i = 0; i < m; ++i) {
            Vec4 grown = spheres[i];
            grown.w += extraRadius;
            AngularBound b;
            AngularBounds(&b, eye, side, up, forward, &grown, 1);
            float y, p;
            Corrections(b, hh, vh, y, p);
            // The turns are summed and then averaged over m, so one sphere out by 0.2 on one side
            // and another by 0.2 on the other cancel, and neither is brought in.
            yaw += y, pitch += p;
        }
        const Vec4 steer = DirFromYawPitch(forward, side, up, yaw / float(m), pitch / float(m));
        for (int i = 0; i < 3; ++i)
            target[i] = eye[i] + steer[i] * 0.75f * distance2;
    }
    return fov;
}

// Turns the camera just far enough to bring the grown sphere's edge to the edge of the view,
// keeping the eye and the target distance.
void KeepSphereInView(VintraMath::Mat44& camera, Vec4& target, float fov, float aspect, const Vec4& sphere,
                      float extraRadius)
{
    // For a field of view of 60 and an aspect of 1.5, vh is 30 degrees and hh about 40.9.
    const float vh = fov * 0.5f / kRadToDeg;
    const float hh = std::atan(std::tan(vh) * aspect);
    Vec4 grown = sphere;
    grown.w += extraRadius;
    AngularBound b;
    AngularBounds(&b, camera, &grown, 1);
    float yaw, pitch;
    Corrections(b, hh, vh, yaw, pitch);
    const Vec4 eye = Row(camera, 3);
    const Vec4 dir = DirFromYawPitch(camera, yaw, pitch);
    const float distance = VintraMath::Vec3Dist(target, eye);
    for (int i = 0; i < 3; ++i)
        target[i] = eye[i] + dir[i] * distance;
    // Runs even when no turn was needed, so any roll in the camera is replaced by world up.
    MakeLookAtMatrix(camera, eye, target, Vec4(0, 1, 0, 0));
}

// Aims at the middle of the combined angular extent and keeps the target's distance. Spheres
// spanning yaw -0.1 to 0.5 turn the view by 0.2.
void CentreTargetOnSpheres(Vec4& target, const Vec4& eye, const Vec4* spheres, int count)
{
    count = std::clamp(count, 0, kMaxCentreSpheres);
    if (count == 0)
        return;
    VintraMath::Mat44 camera;
    MakeLookAtMatrix(camera, eye, target, Vec4(0, 1, 0, 0));
    AngularBound bounds[kMaxCentreSpheres];
    AngularBounds(bounds, camera, spheres, count);
    float lo[2] = {kLargest, kLargest}, hi[2] = {-kLargest, -kLargest};
    for (int i = 0; i < count; ++i) {
        lo[0] = std::min(lo[0], bounds[i].min.x), lo[1] = std::min(lo[1], bounds[i].min.y);
        hi[0] = std::max(hi[0], bounds[i].max.x), hi[1] = std::max(hi[1], bounds[i].max.y);
    }
    const Vec4 dir = DirFromYawPitch(camera, (lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f);
    const float distance = VintraMath::Vec3Dist(target, eye);
    for (int i = 0; i < 3; ++i)
        target[i] = eye[i] + dir[i] * distance;
}

float PlaneRoom(const Vec4& sphere, const VintraMath::Frustum& frustum, int k, const VintraMath::Mat44& camera)
{
    if (k < 0 || k >= 5)
        return kLargest;
    const VintraMath::Plane& plane = frustum.planes[k];
    const float n[3] = {plane.a, plane.b, plane.c};
    Vec4 q;
    // The point of the sphere that lies farthest against the plane's normal, which is the first to
    // cross when the normals point into the view.
    for (int i = 0; i < 3; ++i)
        q[i] = sphere[i] - n[i] * sphere.w;
    if (k == 0)
        return VintraMath::Vec3Dot(n, q) + plane.d;
    const Vec4 v = ToCameraSpace(camera, q);
    const float s = k == 1 ? -v.x : k == 2 ? v.x : k == 3 ? -v.y : v.y;
    // A point on the other side of the view axis cannot meet this plane by moving forward, so the
    // plane sets no limit.
    if (!(s > 0.0f))
        return kLargest;
    // With inward normals, a quarter turn less alpha is the half-angle on this side, and s divided
    // by its tangent is the depth at which the point touches the plane. At 45 degrees, s = 3 and
    // depth 10 leave 7 units of room.
    const float alpha = std::acos(std::clamp(VintraMath::Vec3Dot(n, camera.m[2]), -1.0f, 1.0f));
    return v.z - s / std::tan(kHalfPi - alpha);
}

float ForwardRoom(const VintraMath::Mat44& camera, const VintraMath::Mat44& projection, const Vec4* spheres, int count)
{
    // No spheres means no room, not unlimited room, so an empty list gives no reason to move
    // forward.
    if (count <= 0 || !spheres)
        return 0.0f;
    VintraMath::Mat44 view, viewProjection;
    MakeViewMatrix(view, camera);
    VintraMath::Mat44Mul(&viewProjection.m[0][0], &view.m[0][0], &projection.m[0][0]);
    VintraMath::Frustum frustum;
    frustum.SetFromMatrix(viewProjection);
    // The tightest of the first five planes over all spheres decides. The result is negative when
    // a sphere already crosses one of them.
    float room = kLargest;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 5; ++k)
            room = std::min(room, PlaneRoom(spheres[i], frustum, k, camera));
    return room;
}

// The distance the support covers this frame: 3 units per second over 0.02 s gives 0.06. It uses
// the bounded frame time, not the raw one.
VintraMath::Vec4 GetSupportDisplacement(RenID ren)
{
    VintraMath::Vec4 d = GetSupportVelocity(ren);
    VintraMath::Vec3Scale(d, d, gEngineBoundedFrameTime);
    return d;
}

// Fills points and rens in parallel, and either may be null but not both. Collection stops at
// capacity in the manager's order, so a full list need not hold the nearest Rens.
int GatherConsideredRens(VintraMath::Vec4* points, RenID* rens, int capacity, float weight,
                         const VintraMath::Vec4& centre, float radiusSq, bool requireMark)
{
    if ((!points && !rens) || !gpAIManager)
        return 0;
    int taken = 0;
    SortedCompPtrIterator<AIComp> it;
    for (AIComp* ai = gpAIManager->GetFirstAIComp(it); ai && taken < capacity; ai = gpAIManager->GetNextAIComp(it)) {
        const RenID ren = ai->renID;
        const Ren* record = RenGetRecord(ren);
        if (!record || !(record->flags & kRenFlagInWorld))
            continue;
        const VintraMath::Vec4* at = RenGetPosition(ren);
        if (!at)
            continue;
        const float dx = at->x - centre.x, dy = at->y - centre.y, dz = at->z - centre.z;
        // Compares squared distances, so radiusSq must already be squared. A Ren exactly on the
        // radius is left out, as is one whose distance is NaN.
        if (!(dx * dx + dy * dy + dz * dz < radiusSq))
            continue;
        const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(ren) : nullptr;
        // Rens without a game component or with no health left are skipped, so without a game
        // manager the result is 0.
        if (!game || !(game->GetHealth() > 0.0f))
            continue;
        if (requireMark && !RenAttribGetBoolean(ren, kConsideredByBossCamAttrib))
            continue;
        if (points)
            GetRenCameraPoint(points[taken], ren, weight);
        if (rens)
            rens[taken] = ren;
        // Advanced after all tests have passed, which keeps both arrays free of gaps and the same
        // index on the same Ren.
        ++taken;
    }
    return taken;
}

} // namespace Morvek
