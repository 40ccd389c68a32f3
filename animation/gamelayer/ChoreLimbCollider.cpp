/*
 * Turns the shapes of physics bodies into corner points once, then tests those points against ray
 * hits whenever a limb is corrected. Setup fills the limb records; CorrectLimb places the stored
 * corners with the caller's bone transforms, PushOut shifts the target away from the planes that
 * GetCollisionPlanes finds, and the IK solver bends the chain to the moved target. Planes and work
 * points are members overwritten by later corrections, so one collider serves one correction at a
 * time. Setup has to succeed first: after a failed one the hips bone is -1 and CorrectLimb answers
 * false.
 */
#include "animation/gamelayer/ChoreLimbCollider.h"

#include "animation/core/IKSolver.h"
#include "animation/core/Skeleton.h"
#include "animation/core/VecOps.h"
#include "animation/gamelayer/AnimPhysicsQueries.h"

#include "physics/MorvekPhysicsCharacter.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Base.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/math/DerivedRotations.h"

#include <algorithm>

namespace Morvek {

using namespace Animation::VecOps;

namespace {

TQPair FrameOf(VintraMath::Mat44 const& m)
{
    TQPair out;
    out.FromMatrix(m);
    out.t.w = 0.0f;
    return out;
}

// The eight corners of a box of the half extents in the frame: corner i
// takes −e on an axis whose bit of i (x bit 0, y bit 1, z bit 2) is set.
void BoxCorners(TQPair const& frame, Vec4 const& half, Vec4 corners[8])
{
    Vec4 const x = Rotate(frame.q, Vec4(1, 0, 0)), y = Rotate(frame.q, Vec4(0, 1, 0)), z = Rotate(frame.q, Vec4(0, 0, 1));
    Vec4 const t(frame.t.x, frame.t.y, frame.t.z);
    for (int i = 0; i < 8; ++i) {
        // Corner 5, for example, has bits 0 and 2 set and so lies at -x, +y, -z.
        float const sx = (i & 1) ? -1.0f : 1.0f, sy = (i & 2) ? -1.0f : 1.0f, sz = (i & 4) ? -1.0f : 1.0f;
        corners[i] = Add(t, Add(Scale(x, sx * half.x), Add(Scale(y, sy * half.y), Scale(z, sz * half.z))));
    }
}

// The box of a body's shape in the body's frame; a capsule's box leaves its
// end caps out.
bool ExtractCorners(MorvekPhysicsEntity_Base const* entity, Vec4 corners[8])
{
    // Only the Havok kind of body can be asked for its shape; for a null pointer or another kind
    // the cast gives null and the corners stay unwritten.
    auto const* body = dynamic_cast<MorvekPhysicsEntity_Havok const*>(entity);
    if (!body)
        return false;
    MorvekPhysics::BoxShapeDesc box;
    if (body->GetBoxInfo(box)) {
        BoxCorners(FrameOf(box.local), Vec4(box.halfExtents.x, box.halfExtents.y, box.halfExtents.z), corners);
        return true;
    }
    MorvekPhysics::SphereShapeDesc sphere;
    if (body->GetSphereInfo(sphere)) {
        // The cube around the sphere stands in for it, so the corners reach past the surface: for
        // a radius of 0.1 they lie about 0.17 from the centre.
        BoxCorners(FrameOf(sphere.local), Vec4(sphere.radius, sphere.radius, sphere.radius), corners);
        return true;
    }
    MorvekPhysics::CapsuleShapeDesc capsule;
    if (body->GetCapsuleInfo(capsule)) {
        Vec4 const a(capsule.end1.x, capsule.end1.y, capsule.end1.z), b(capsule.end2.x, capsule.end2.y, capsule.end2.z);
        Vec4 const along = Sub(a, b);
        Vec4 const z(0, 0, 1);
        Quat turn;
        // The box is built along z, so z is turned onto the capsule's axis and the frame is
        // centred between the ends. Ends at z 0.2 and -0.2 with radius 0.05 give half extents of
        // 0.05, 0.05 and 0.2.
        VintraMath::QuatFromTwoVectors(&turn, z, along);
        TQPair const axis(Scale(Add(a, b), 0.5f), turn);
        BoxCorners(Compose(FrameOf(capsule.local), axis),
                   Vec4(capsule.radius, capsule.radius, 0.5f * Length(along)), corners);
        return true;
    }
    return false;
}

} // namespace

void ChoreLimbCollider::Setup(RenID owner, Animation::Skeleton const* skeleton, int hipsBone, int const* limbBones,
                              int limbCount, MorvekPhysicsCharacter_Base* proxy, MorvekPhysicsEntity_Base* skipped)
{
    if (limbCount > kMaxLimbs || limbCount < 0 || (limbCount > 0 && (!limbBones || !skeleton))) {
        mHipsBone = -1;
        mLimbCount = 0;
        return;
    }
    mOwner = owner;
    mProxy = proxy;
    mSkippedObject = skipped;
    mHipsBone = hipsBone;
    mLimbCount = limbCount;
    for (int i = 0; i < limbCount; ++i) {
        Limb& limb = mLimbs[i];
        // Cleared first, because a descendant count left from an earlier Setup would make
        // BuildLimbBoxes pass over the new lower body.
        limb = Limb();
        limb.bone = limbBones[i];
        limb.boneCrc = limb.bone >= 0 && limb.bone < skeleton->GetBoneCount() ? skeleton->GetBoneCrcs()[limb.bone] : 0;
        if (!BuildLimbBoxes(skeleton, limb)) {
            mHipsBone = -1;
            mLimbCount = 0;
            return;
        }
    }
}

bool ChoreLimbCollider::BuildLimbBoxes(Animation::Skeleton const* skeleton, Limb& limb) const
{
    Ren const* ren = mOwner ? RenGetRecord(mOwner) : nullptr;
    // The record's own ID is compared with the owner's, so a record that belongs to another entity
    // is turned down.
    if (!ren || ren->renID != mOwner || !ren->physics)
        return false;
    int const* parents = skeleton->GetParents();
    int const boneCount = skeleton->GetBoneCount();
    for (RenRigidBodyStruct const& entry : ren->physics->bodies) {
        if (entry.boneIndex == limb.bone) {
            if (ExtractCorners(entry.body, limb.ownCorners))
                limb.ownCornerCount = 8;
            continue;
        }
        if (limb.descendantCornerCount > 0 || entry.boneIndex < 0 || entry.boneIndex >= boneCount)
            continue;
        bool below = false;
        // Climbs from the body's bone towards the root until it meets the limb's bone. The first
        // such body with a readable shape is kept; the count test above then skips the rest.
        for (int b = parents[entry.boneIndex]; b >= 0 && b < boneCount && !below; b = parents[b])
            below = b == limb.bone;
        if (below && ExtractCorners(entry.body, limb.descendantCorners)) {
            limb.descendantCornerCount = 8;
            limb.descendantBone = entry.boneIndex;
        }
    }
    if (limb.ownCornerCount == 0)
        return false;
    Vec4 sum;
    for (Vec4 const& c : limb.ownCorners)
        sum = Add(sum, c);
    // The mean of the eight corners is the middle of the box, and the rays of a correction start
    // from there.
    limb.centre = Scale(sum, 1.0f / 8.0f);
    return true;
}

void ChoreLimbCollider::GetCollisionPlanes(Vec4 const& centre, Vec4 const& hips)
{
    mPlaneCount = 0;
    uint32_t const type = mProxy ? mProxy->GetTypeFlags() : kDefaultTypeWord;
    for (int k = 0; k < 6; ++k) {
        Vec4 to = centre;
        // Even k looks towards minus and odd k towards plus on axis k / 2, so k = 3 casts along
        // +y.
        float const step = (k & 1) ? mRayLength : -mRayLength;
        (k / 2 == 0 ? to.x : k / 2 == 1 ? to.y : to.z) += step;
        AnimRayHit hit;
        if (!AnimRayCast(centre, to, type, kCollisionWord, mSkippedObject, 0, "GetCollisionPlanes", hit))
            continue;
        Vec4 n = hit.normal;
        // A normal facing away from the hips is turned round, so the side the hips are on counts
        // as the free side.
        if (Dot(Sub(hips, hit.point), n) < 0.0f)
            n = Scale(n, -1.0f);
        mPlanePoints[mPlaneCount] = hit.point;
        mPlaneNormals[mPlaneCount] = n;
        ++mPlaneCount;
    }
}

// Goes plane by plane and sums one offset, testing later planes against points already moved by
// earlier ones. The target changes in position only, and only if some plane pushed.
bool ChoreLimbCollider::PushOut(TQPair& target, Vec4 const& hips, Vec4 const& centre, int pointCount)
{
    GetCollisionPlanes(centre, hips);
    if (mPlaneCount == 0)
        return false;
    Vec4 offset;
    bool pushed = false;
    for (int i = 0; i < mPlaneCount; ++i) {
        Vec4 const& normal = mPlaneNormals[i];
        Vec4 d = normal;
        // Keep out of the planes already pushed against.
        for (int j = 0; j < i; ++j)
            if (Dot(d, mPlaneNormals[j]) < 0.0f) {
                Vec4 along;
                // Takes out the part of the push that leads back into plane j. With an earlier
                // normal (0, 1, 0), a push along (0.8, -0.6, 0) keeps (0.8, 0, 0), scaled to (1,
                // 0, 0) below.
                VintraMath::Vec3Project(along, d, mPlaneNormals[j]);
                d = Sub(d, along);
            }
        // Almost nothing is left when this plane faces straight against an earlier one, as between
        // two parallel walls, and a length near zero cannot be divided by.
        if (LengthSq(d) < 0.001f)
            continue;
        d = Scale(d, 1.0f / Length(d));
        float t = 0.0f;
        for (int p = 0; p < pointCount; ++p) {
            // The deepest point decides the push; depths up to 0.001 are tolerated. Dividing by
            // the dot product turns depth along the normal into travel along d: a depth of 0.08
            // with a dot of 0.8 needs a travel of 0.1.
            float const s = Dot(Add(Sub(mWorkPoints[p], mPlanePoints[i]), offset), normal);
            if (s < -0.001f)
                t = std::max(t, -s / Dot(normal, d));
        }
        if (t > 0.0f) {
            offset = Add(offset, Scale(d, t));
            pushed = true;
        }
    }
    if (pushed)
        target.t = Add(Vec4(target.t.x, target.t.y, target.t.z), offset);
    return pushed;
}

bool ChoreLimbCollider::CorrectLimb(int limbIndex, TQPair chain[4], int chainKind, Vec4 const& hips,
                                    Animation::IKSolver* ik)
{
    if (mHipsBone < 0 || limbIndex < 0 || limbIndex >= mLimbCount || !chain)
        return false;
    Limb const& limb = mLimbs[limbIndex];
    TQPair target = chain[2];
    Vec4 centre;
    target.MultiplyVec(limb.centre, centre);
    centre.w = 0.0f;
    int count = 0;
    for (int i = 0; i < limb.ownCornerCount && count < kMaxPoints; ++i) {
        target.MultiplyVec(limb.ownCorners[i], mWorkPoints[count]);
        mWorkPoints[count++].w = 0.0f;
    }
    // The lower box moves with its own transform, chain[3], which callers supply for this chain
    // kind only.
    if (chainKind == kChainWithDescendant)
        for (int i = 0; i < limb.descendantCornerCount && count < kMaxPoints; ++i) {
            chain[3].MultiplyVec(limb.descendantCorners[i], mWorkPoints[count]);
            mWorkPoints[count++].w = 0.0f;
        }
    if (!PushOut(target, hips, centre, count))
        return false;
    if (!ik)
        return false;
    // Solved into a separate array because chain is the solver's input. Entry 3 is not rewritten
    // and keeps the lower bone's old transform.
    TQPair solved[3];
    ik->SolveLimb(chain, target, nullptr, solved);
    for (int i = 0; i < 3; ++i)
        chain[i] = solved[i];
    return true;
}

bool ChoreLimbCollider::CorrectLimbByBoneCrc(uint32_t boneCrc, TQPair chain[4], int chainKind, Vec4 const& hips,
                                             Animation::IKSolver* ik)
{
    for (int i = 0; i < mLimbCount; ++i)
        if (mLimbs[i].boneCrc == boneCrc)
            return CorrectLimb(i, chain, chainKind, hips, ik);
    return false;
}

} // namespace Morvek
