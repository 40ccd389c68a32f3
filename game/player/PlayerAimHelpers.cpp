/*
 * Turns an entity, and optionally the name CRC of one of its bones, into a world-space point with
 * a radius, then derives aim angles, signed angles and strafing directions from such points. Bone
 * lookups go from the animation pose in model space through the entity's world matrix. When a bone
 * can't be had, the position helpers fall back to the centre of the model's bounds, and failing
 * that to the entity's origin. Matrices hold their axes in rows 0 to 2 and their translation in
 * row 3, so points multiply from the left. The bone CRCs are cached in function statics on first
 * use.
 */
#include "game/player/PlayerAimHelpers.h"

#include "animation/core/Skeleton.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/base/EngineTime.h"
#include "game/ai/AIManager.h"
#include "game/locomotion/NavComp.h"
#include "game/locomotion/NavManager.h"
#include "game/player/PlayerManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Scene/CameraMath.h"

#include <cmath>

namespace Morvek {

using VintraMath::Mat44;
using VintraMath::Vec4;

namespace {

constexpr float kAimSmall = 1.1920929e-07f;
// These radii tell callers how the point was obtained: 0.2 for a bone that was found, 1.0 for no
// bone or no entity, 100 for an entity with neither model bounds nor a navigation radius.
constexpr float kBoneRadius = 0.2f, kNoBoneRadius = 1.0f, kUnknownRadius = 100.0f;

const Mat44* AimWorldMatrixOf(RenID ren)
{
    const LocationComp* location = RenGetMatrix(ren);
    return location ? &location->matrix : nullptr;
}

// p as a point of the frame w: p.x · row 0 + p.y · row 1 + p.z · row 2 + row 3.
Vec4 AimTransformPoint(const float* p, const Mat44& w)
{
    Vec4 out(0, 0, 0, 1);
    for (int i = 0; i < 3; ++i)
        out[i] = p[0] * w.m[0][i] + p[1] * w.m[1][i] + p[2] * w.m[2][i] + w.m[3][i];
    return out;
}

// A cache of 0 means "not hashed yet", so each caller must pass a static that starts at 0 and
// belongs to one name.
uint32_t AimCachedCrc(const char* name, uint32_t& cache)
{
    if (cache == 0)
        cache = NameCrc(name);
    return cache;
}

} // namespace

// The validity test comes first, so a stale handle is never passed to the managers. Either manager
// may be null, which counts as a no.
bool IsCharacterRen(RenID ren)
{
    if (!RenIsValid(ren))
        return false;
    if (gpAIManager && gpAIManager->GetAIComp(ren))
        return true;
    return gpPlayerManager && gpPlayerManager->GetPlayerComp(ren);
}

bool GetModelBounds(const DisplayComp* display, Vec4& centre, Vec4& halfExtents)
{
    if (!display || !display->modelAsset)
        return false;
    // The lock is paired with an unlock on both paths, even when it yields null. The bounds are
    // copied out before the unlock because the model pointer is not to be used after it.
    const Model* model = static_cast<const Model*>(AssetCatalog::LockAsset(display->modelAsset));
    if (!model) {
        AssetCatalog::UnlockAsset(display->modelAsset);
        return false;
    }
    centre = model->boundsCenter;
    halfExtents = model->boundsExtents;
    AssetCatalog::UnlockAsset(display->modelAsset);
    return true;
}

float GetRenTargetPoint(Vec4& out, RenID ren)
{
    const Ren* record = RenGetRecord(ren);
    const Mat44* world = AimWorldMatrixOf(ren);
    if (!record || !(record->flags & kRenFlagInWorld) || !world) {
        // The caller's w is kept here; the other paths write a w of 1.
        out = Vec4(0, 0, 0, out.w);
        return 0.0f;
    }
    const Vec4 p(world->m[3][0], world->m[3][1], world->m[3][2], 1.0f);
    if (record->display) {
        Vec4 centre, half;
        if (GetModelBounds(record->display, centre, half)) {
            out = AimTransformPoint(centre, *world);
            // The radius is the length of the half extents, so the sphere encloses the whole box:
            // (1, 2, 2) gives 3. It is measured in model space, so a scale in the world matrix
            // does not change it.
            return VintraMath::Vec3Mag(half);
        }
        // An entity with a display component but no loaded model stops here; its navigation radius
        // is not consulted.
        out = p;
        return kUnknownRadius;
    }
    out = p;
    const NavComp* nav = gpNavManager ? gpNavManager->GetNavComp(ren) : nullptr;
    return nav ? nav->radius : kUnknownRadius;
}

bool GetBoneModelSpaceMatrix(RenID ren, uint32_t boneCrc, Mat44& out)
{
    if (ren == 0 || boneCrc == 0)
        return false;
    ChoreManager* chores = AnimationManager::GetChoreManager(ren);
    if (!chores)
        return false;
    const Animation::Skeleton* skeleton = chores->GetSkeleton();
    if (!skeleton)
        return false;
    const int bone = skeleton->FindBoneIndex(boneCrc);
    if (bone < 0)
        return false;
    Animation::Controller& controller = chores->GetController();
    const VintraMath::TQPair* model = controller.GetModel();
    // The index comes from the skeleton but is used on the controller's pose array, so it is
    // checked against the controller's own count too.
    if (!model || bone >= controller.GetBoneCount())
        return false;
    VintraMath::QuatToMat44(&out.m[0][0], &model[bone].q.x);
    // The quaternion supplies the rotation; the translation goes into row 3 afterwards, where the
    // point transform expects it.
    out.m[3][0] = model[bone].t.x;
    out.m[3][1] = model[bone].t.y;
    out.m[3][2] = model[bone].t.z;
    out.m[3][3] = 1.0f;
    return true;
}

bool GetBoneWorldMatrix(Mat44& out, RenID ren, uint32_t boneCrc, float* radius)
{
    Mat44 bone;
    const Mat44* world = AimWorldMatrixOf(ren);
    if (!world || !GetBoneModelSpaceMatrix(ren, boneCrc, bone)) {
        if (radius)
            *radius = kNoBoneRadius;
        return false;
    }
    Mat44 result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float v = 0.0f;
            for (int k = 0; k < 4; ++k)
                v += bone.m[r][k] * world->m[k][c];
            // Bone times world, in that order: the bone's model-space frame is carried into the
            // world by the entity's matrix.
            result.m[r][c] = v;
        }
    out = result;
    if (radius)
        *radius = kBoneRadius;
    return true;
}

bool GetBoneWorldPosition(Vec4& out, RenID ren, uint32_t boneCrc, float* radius)
{
    if (ren == 0) {
        if (radius)
            *radius = kNoBoneRadius;
        return false;
    }
    Mat44 bone;
    const Mat44* world = AimWorldMatrixOf(ren);
    if (boneCrc != 0 && world && GetBoneModelSpaceMatrix(ren, boneCrc, bone)) {
        out = AimTransformPoint(bone.m[3], *world);
        if (radius)
            *radius = kBoneRadius;
        return true;
    }
    // A bone that was asked for but not found still gives a usable point here, though the result
    // is false. Callers that need the bone itself must test the result.
    const float r = GetRenTargetPoint(out, ren);
    if (radius)
        *radius = r;
    return boneCrc == 0;
}

float GetAimPoint(Vec4& out, RenID ren, uint32_t boneCrc)
{
    static uint32_t spine = 0;
    if (boneCrc == 0 && IsCharacterRen(ren)) {
        // The recursion ends after one step because the spine's CRC is not 0. The point comes from
        // the spine, but the radius returned is that of the whole entity, not the 0.2 of a bone.
        GetAimPoint(out, ren, AimCachedCrc("Spine[0]", spine));
        Vec4 scratch;
        return GetRenTargetPoint(scratch, ren);
    }
    float radius = 0.0f;
    GetBoneWorldPosition(out, ren, boneCrc, &radius);
    return radius;
}

float GetAimBonePosition(Vec4& out, RenID ren) { return GetAimPoint(out, ren, 0); }

void ComputeAimAngles(float& yaw, float& pitch, const AimRequest& request)
{
    Vec4 s;
    GetBoneWorldPosition(s, request.sourceRen, request.sourceBone, nullptr);
    const Mat44* world = AimWorldMatrixOf(request.sourceRen);
    const Mat44 source = world ? *world : Mat44();
    Vec4 p;
    if (request.targetRen != 0 && RenIsValid(request.targetRen)) {
        GetAimPoint(p, request.targetRen, request.targetBone);
        VintraMath::Vec3Add(p, p, request.offset);
    } else {
        // With no target the point lies one forward axis away from the source, so in the source's
        // own unrotated frame the direction is (0, 0, 1) and both angles are 0. The request's
        // offset is not used in this case.
        VintraMath::Vec3Add(p, s, source.m[2]);
    }
    float d[3];
    VintraMath::Vec3Sub(d, p, s);
    Mat44 r = source;
    Mat44 bone;
    // When the frame bone can't be found, r stays the source's own frame.
    if (request.frameBone != 0 && GetBoneModelSpaceMatrix(request.sourceRen, request.frameBone, bone))
        VintraMath::Mat33Mul(&r.m[0][0], &source.m[0][0], &bone.m[0][0]);
    // L = Rᵀ d: the direction against each row of the frame.
    float l[3];
    for (int i = 0; i < 3; ++i)
        l[i] = r.m[i][0] * d[0] + r.m[i][1] * d[1] + r.m[i][2] * d[2];
    // Yaw runs from the frame's forward axis toward its row 0, so (1, 0, 0) gives +pi/2. Pitch is
    // taken against the horizontal length, which keeps it within a quarter turn either way: (0, 1,
    // 1) gives yaw 0 and pitch -pi/4.
    yaw = std::atan2(l[0], l[2]);
    pitch = std::atan2(-l[1], std::sqrt(l[0] * l[0] + l[2] * l[2]));
}

uint32_t GetRightHandBoneCrc()
{
    static uint32_t crc = 0;
    return AimCachedCrc("rHand[0]", crc);
}

uint32_t GetLeftHandBoneCrc()
{
    static uint32_t crc = 0;
    return AimCachedCrc("lHand[0]", crc);
}

uint32_t GetLeftIndexBoneCrc()
{
    static uint32_t crc = 0;
    return AimCachedCrc("lIndex[2]", crc);
}

float DrawSharedRandomOneToTwo() { return VintraMath::RandomFloat() + 1.0f; }

uint32_t PickRandomBodyBoneCrc()
{
    static const char* const kBones[] = {"lHand[0]", "rHand[0]", "lUpperArm[0]", "rUpperArm[0]", "lFoot[0]",
                                         "rFoot[0]", "Neck[2]",  "Spine[2]",     "Spine[0]"};
    static uint32_t crcs[10] = {};
    const float r = DrawSharedRandomOneToTwo();
    // The range [1, 2) maps onto nine equal slots: 1.5 gives 4.499999, hence index 4, "lFoot[0]".
    // The small subtraction keeps a draw of 2 at index 8, and a draw of 1 still truncates to 0.
    // The tenth cache entry belongs to the root fallback.
    const int i = int((r - 1.0f) * 9.0f - 1e-6f);
    if (i < 0 || i >= 9)
        return AimCachedCrc("root[0]", crcs[9]);
    return AimCachedCrc(kBones[i], crcs[i]);
}

float SignedAngleAboutUp(const Vec4& a, const Vec4& b)
{
    // Rounding can push the dot product of unit vectors slightly past 1, where the arc sine has no
    // value. A quarter turn minus the arc sine is the arc cosine, from 0 to pi.
    const float dot = std::fmax(-1.0f, std::fmin(1.0f, VintraMath::Vec3Dot(a, b)));
    const float angle = 1.5707964f - std::asin(dot);
    // The vertical part of a cross b gives the sign: a = (0, 0, 1) and b = (1, 0, 0) give 1, so
    // +pi/2. Opposite vectors give 0 here and come out as -pi.
    const float crossY = a.z * b.x - a.x * b.z;
    return crossY > 0.0f ? angle : -angle;
}

float GetSignedAngleToRen(RenID from, const Vec4& facing, RenID to)
{
    const Vec4* a = RenGetPosition(from);
    const Vec4* b = RenGetPosition(to);
    if (!a || !b)
        return 0.0f;
    // Height is dropped from the direction but not from facing, so facing must already be level
    // and of unit length.
    Vec4 d(b->x - a->x, 0.0f, b->z - a->z);
    const float length = VintraMath::Vec3Mag(d);
    if (length == 0.0f)
        return 0.0f;
    VintraMath::Vec3Scale(d, d, 1.0f / length);
    return SignedAngleAboutUp(facing, d);
}

void GetCircleStrafeVelocity(Vec4& d, float speed, float radius, float side)
{
    if (radius > kAimSmall) {
        // A step longer than the circle's diameter turns by a half circle at
        // most, where the arc sine would give no number.
        const float s = std::fmax(-1.0f, std::fmin(1.0f, speed * gEngineFrameTime / (2.0f * radius)));
        // A chord leaves the circle's tangent at asin(step / (2 · radius)), so a straight step
        // along the turned direction ends on the circle again. A step of 0.1 on a radius of 1
        // turns by about 0.05 radians.
        const float a = std::asin(s);
        const float theta = side > 0.0f ? a : -a;
        const float c = std::cos(theta), n = std::sin(theta);
        const float x = d.x, z = d.z;
        d.x = c * x - n * z;
        d.z = n * x + c * z;
    }
    // A direction of almost no length is left unnormalized, so standing still stays close to zero
    // after the scaling.
    if (VintraMath::Vec3MagSqr(d) > kAimSmall)
        VintraMath::Vec3Normalize(d, d);
    VintraMath::Vec3Scale(d, d, speed);
}

bool IsPointOnScreen(const Vec4& point)
{
    if (!GetActiveView())
        return false;
    int x = 0, y = 0, width = 0, height = 0;
    GetScreenViewport(&x, &y, &width, &height);
    const CameraRecord& camera = GetCurrentCameraRecord();
    float sx = point.x, sy = point.y, sz = point.z;
    // The corner is passed as 0, 0, so the result is relative to the viewport and is compared with
    // its width and height alone.
    if (!WorldToScreen(camera.view, camera.projection, 0, 0, width, height, &sx, &sy, &sz))
        return false;
    return sz >= 0.0f && sz <= 1.0f && sx >= 0.0f && sx <= float(width) && sy >= 0.0f && sy <= float(height);
}

} // namespace Morvek
