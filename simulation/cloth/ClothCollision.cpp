// Body collision of a cloth piece: one sphere, box or capsule per body part
// of the wearer plus a floor slab, posed with their bones every stepped
// frame; the Collide program's broad phase, its two narrow phases and the
// penalty response that turns contacts into forces and stiffness blocks.
#include "simulation/cloth/ClothStages.h"

#include "simulation/cloth/ClothManager.h"
#include "simulation/cloth/ClothMath.h"
#include "simulation/cloth/ClothPiece.h"
#include "simulation/cloth/ClothServices.h"
#include "simulation/cloth/ClothTaskAppend.h"

#include "animation/core/Controller.h"
#include "animation/core/Skeleton.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Base.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/math/Quat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace Morvek {

namespace {

constexpr jov::AllocCategory kClothCollideCategory = 3;
// Serves two purposes: as a squared length it stands for about 0.003, below which a direction is
// not trusted, and in the narrow phase it is the least reach that makes a contact.
constexpr float kCollideEps = 1e-5f;
constexpr float kCollidePrepEps = 1.1920929e-07f;  // 2^-23
constexpr float kCollideApproachLimit = 5.0f;
constexpr float kFloorDropY = -1000000.0f;
constexpr float kFloorFastSupport = 10.0f;

template <class T>
T* ClothCollideArray(uint32_t count)
{
    // At least one element is allocated, so a count of zero still gives a block that can be
    // written and freed. The memory is only zeroed; types with a constructor must be built in
    // place by the caller.
    const size_t bytes = sizeof(T) * (count ? count : 1);
    void* block = jov_alloc(128, bytes, kClothCollideCategory, "", "", 0);
    std::memset(block, 0, bytes);
    return static_cast<T*>(block);
}

// Sets the caller's pointer to null, which makes a second Release harmless and lets Setup, which
// tests mShapes, run again.
template <class T>
void ClothCollideFree(T*& block)
{
    if (block)
        jov_free(block);
    block = nullptr;
}

ClothVec ClothCollideNormalised(const ClothVec& v, const ClothVec& fallback)
{
    const float q = ClothDot3(v, v);
    if (q < kCollideEps)
        return fallback;
    // Uses the quick estimate of the reciprocal root, so the result is close to unit length but
    // not exact. w is set to zero.
    return ClothScale(ClothVec(v.x, v.y, v.z, 0.0f), ClothRsqrtEstimate(q));
}

// A refined normalisation over lanes x, y, z, with a fallback at 2^-23.
ClothVec ClothFloorNormalised(const ClothVec& v, const ClothVec& fallback)
{
    const float q = ClothDot3(v, v);
    // The negated comparison also sends a NaN to the fallback.
    if (!(q > kCollidePrepEps))
        return fallback;
    return ClothScale(ClothVec(v.x, v.y, v.z, 0.0f), ClothRsqrt(q));
}

ClothVec ClothRow(const VintraMath::Mat44& m, int r) { return ClothVec(m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]); }

void ClothSetRow(VintraMath::Mat44& m, int r, const ClothVec& v)
{
    m.m[r][0] = v.x, m.m[r][1] = v.y, m.m[r][2] = v.z, m.m[r][3] = v.w;
}

ClothVec ClothLaneMin(const ClothVec& a, const ClothVec& b)
{
    return ClothVec(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z), std::min(a.w, b.w));
}

ClothVec ClothLaneMax(const ClothVec& a, const ClothVec& b)
{
    return ClothVec(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w));
}

ClothVec ClothQuatOf(const VintraMath::Mat44& m)
{
    float q[4];
    VintraMath::Mat44toQuat(q, &m.m[0][0]);
    return ClothVec(q[0], q[1], q[2], q[3]);
}

// a ⊗ b, quaternions (x, y, z, w).
ClothVec ClothQuatMul(const ClothVec& a, const ClothVec& b)
{
    return ClothVec(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                    a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

VintraMath::Mat44 ClothOrthoNormalised(VintraMath::Mat44 m)
{
    VintraMath::Mat33OrthoNormalize(&m.m[0][0]);
    return m;
}

bool ClothMaskSet(const ClothVec& mask)
{
    // Masks are bit patterns and not numbers: all bits set is a NaN as a float, and a NaN compared
    // with anything is unequal even to itself. Only lane x is looked at.
    uint32_t bits;
    std::memcpy(&bits, &mask.x, sizeof bits);
    return bits != 0;
}

ClothVec ClothAllBits()
{
    const uint32_t all = 0xFFFFFFFFu;
    ClothVec v;
    std::memcpy(&v.x, &all, 4), std::memcpy(&v.y, &all, 4), std::memcpy(&v.z, &all, 4), std::memcpy(&v.w, &all, 4);
    return v;
}

// Adds alpha·(m ⊗ m) to a particle's diagonal block.
void ClothCollideAddBlock(VintraMath::Vec4* blocks, uint32_t i, const ClothVec& m, float alpha)
{
    // Null blocks mean that only the forces are wanted.
    if (!blocks)
        return;
    // The block is symmetric, so its six distinct entries fit in two vectors per particle: xx, xy,
    // xz and then yy, yz, zz. Particle 5 uses vectors 10 and 11. For m = (0, 1, 0) only the x lane
    // of the second one changes.
    ClothVec& r0 = blocks[2 * i];
    ClothVec& r1 = blocks[2 * i + 1];
    r0.x += alpha * m.x * m.x, r0.y += alpha * m.x * m.y, r0.z += alpha * m.x * m.z;
    r1.x += alpha * m.y * m.y, r1.y += alpha * m.y * m.z, r1.z += alpha * m.z * m.z;
}

const Ren* ClothOwnerRecord(const ClothPiece* piece)
{
    return piece && piece->mOwner ? RenGetRecord(piece->mOwner) : nullptr;
}

VintraMath::Mat44 ClothCollideOwnerWorld(const ClothPiece* piece)
{
    const LocationComp* location = piece ? RenGetMatrix(piece->mOwner) : nullptr;
    return location ? location->matrix : VintraMath::Mat44();
}

// One shape's contact for particle position x: local point q and normal n_l in the shape's frame.
struct ClothLocalContact {
    // redirectable tells whether the response may replace the normal by the outward direction.
    // Spheres, capsules and boxes of the body allow it, the floor slab does not.
    ClothVec q, n;
    bool redirectable;
};

ClothLocalContact ClothSphereContact(const ClothBodyShape& s, const ClothVec& l)
{
    // A particle at the very centre has no direction, so it is sent to the top of the sphere.
    const ClothVec n = ClothCollideNormalised(l, ClothVec(0.0f, 1.0f, 0.0f, 0.0f));
    return {ClothMulLanes(s.mRadiusVec, n), n, true};
}

ClothLocalContact ClothCapsuleContact(const ClothBodyShape& s, const ClothVec& l)
{
    // The axis runs along local y from -h to h. Beyond either end the nearest axis point is that
    // end and the contact lies on a half sphere; between them it lies on the cylinder wall. With h
    // = 0.5 and r = 0.1 a particle at (0, 0.7, 0) gets the contact point (0, 0.6, 0).
    const float h = s.mHalfExtents.y, r = s.mRadius;
    const ClothVec up(0.0f, 1.0f, 0.0f, 0.0f);
    if (l.y < -h) {
        const ClothVec n = ClothCollideNormalised(ClothVec(l.x, l.y + h, l.z, 0.0f), up);
        return {ClothAdd(ClothVec(0.0f, -h, 0.0f, 0.0f), ClothScale(n, r)), n, true};
    }
    if (l.y > h) {
        const ClothVec n = ClothCollideNormalised(ClothVec(l.x, l.y - h, l.z, 0.0f), up);
        return {ClothAdd(ClothVec(0.0f, h, 0.0f, 0.0f), ClothScale(n, r)), n, true};
    }
    const ClothVec n = ClothCollideNormalised(ClothVec(l.x, 0.0f, l.z, 0.0f), up);
    return {ClothVec(r * n.x, l.y, r * n.z, 0.0f), n, true};
}

ClothLocalContact ClothBoxContact(const ClothBodyShape& s, const ClothVec& l)
{
    const ClothVec& e = s.mHalfExtents;
    // The work is done in the positive octant, and sign puts the result back at the end. A zero
    // coordinate counts as positive.
    const ClothVec a(std::fabs(l.x), std::fabs(l.y), std::fabs(l.z), 0.0f);
    const ClothVec sign(l.x < 0.0f ? -1.0f : 1.0f, l.y < 0.0f ? -1.0f : 1.0f, l.z < 0.0f ? -1.0f : 1.0f, 0.0f);
    ClothVec q, n;
    if (a.x > e.x || a.y > e.y || a.z > e.z) {
        // Outside the box the nearest point is the particle clamped to the extents, and the normal
        // runs from it to the particle. With extents of 1 and l = (-2, 0.5, 0) the point is (-1,
        // 0.5, 0) and the normal (-1, 0, 0). Near an edge or corner the normal is slanted.
        const ClothVec c(std::min(a.x, e.x), std::min(a.y, e.y), std::min(a.z, e.z), 0.0f);
        const ClothVec d = ClothSub(a, c);
        q = c;
        const float dd = ClothDot3(d, d);
        n = dd > 0.0f ? ClothScale(d, ClothRsqrtEstimate(dd)) : ClothVec(0.0f, 1.0f, 0.0f, 0.0f);
    } else {
        const ClothVec p = ClothSub(e, a);
        if (p.z < p.y)
            q = ClothVec(a.x, a.y, e.z, 0.0f), n = ClothVec(0.0f, 0.0f, 1.0f, 0.0f);
        else if (p.y < p.x)
            q = ClothVec(a.x, e.y, a.z, 0.0f), n = ClothVec(0.0f, 1.0f, 0.0f, 0.0f);
        else
            q = ClothVec(e.x, a.y, a.z, 0.0f), n = ClothVec(1.0f, 0.0f, 0.0f, 0.0f);
    }
    // A contact with the floor keeps its own normal, whatever the masks say.
    return {ClothMulLanes(q, sign), ClothMulLanes(n, sign), (s.mFlags & kShapeFloor) == 0};
}

using ClothContactFn = ClothLocalContact (*)(const ClothBodyShape&, const ClothVec&);

// One section of the pair list: contacts in batches of at most 127, each batch resolved.
void ClothCollideSection(ClothCollideParams& p, const uint32_t* pairs, int32_t count, ClothContactFn contactOf,
                         bool newPhase)
{
    const ClothVec allBits = ClothAllBits();
    // One Newton step sharpens the estimated reciprocal. With dt = 0.5 and an estimate of 1.9 it
    // gives 1.9 × (2 - 0.95) = 1.995 where 2 is exact.
    const float dtInv = [&] {
        const float r = ClothRcpEstimate(p.dt);
        return r * (2.0f - p.dt * r);
    }();
    const float D = p.maxDist.x;
    // The loop body runs at least once, so an empty section still calls the response once, with a
    // count of zero, and that does nothing.
    int32_t next = 0;
    do {
        p.contactCount = 0;
        // The limit is on contacts and not on pairs: rejected pairs use up no room, so a batch can
        // work through far more than 127 pairs.
        while (next < count && p.contactCount < kClothContactBatch) {
            // The shape index is in the upper 16 bits and the particle in the lower ones:
            // 0x00020005 is particle 5 against shape 2.
            const uint32_t pair = pairs[next++];
            const ClothBodyShape& shape = p.shapes[pair >> 16];
            const uint32_t i = pair & 0xFFFF;
            const ClothVec& pos = p.hotParticles[i].mPos;
            const ClothVec x(pos.x, pos.y, pos.z, 0.0f);
            // The particle is placed in the shape's frame by the previous pose, and the surface
            // point found there is carried to the world by the current one. The contact thus moves
            // with the body during the frame instead of being sought afresh where the body has
            // arrived.
            const ClothVec l = ClothTransformPoint(ClothVec(x.x, x.y, x.z, 1.0f), shape.mPrevWorldMatrixInv);
            const ClothLocalContact c = contactOf(shape, l);
            ClothVec s = ClothTransformPoint(ClothVec(c.q.x, c.q.y, c.q.z, 1.0f), shape.mWorldMatrix);
            ClothVec n, v, moved = ClothZero();
            // Both ways give a surface velocity. The new one takes the normal from the current
            // pose and measures how far the contact point itself travelled, turn included. The
            // classic one keeps the previous pose's normal and adds the linear velocity to the
            // spin's share at the contact's distance from the shape's origin.
            if (newPhase) {
                n = ClothTransformDirection(c.n, shape.mWorldMatrix);
                const ClothVec before = ClothTransformPoint(ClothVec(c.q.x, c.q.y, c.q.z, 1.0f), shape.mPrevWorldMatrix);
                moved = ClothSub(s, before);
                moved.w = 0.0f;
                v = ClothScale(moved, dtInv);
            } else {
                n = ClothTransformDirection(c.n, shape.mPrevWorldMatrix);
                const ClothVec origin = ClothRow(shape.mPrevWorldMatrix, 3);
                v = ClothAdd(shape.mLinearVelocity, ClothCross(shape.mAngularVelocity, ClothSub(s, origin)));
                v.w = 0.0f;
            }
            // Lane w carries the redirectable mark as a bit mask to the response. With all bits
            // set it is a NaN, which does no harm because the dot products there use three lanes
            // only.
            s.w = c.redirectable ? allBits.w : 0.0f;
            // Measures how far the particle, moved along with the surface in the new phase, falls
            // short of the distance D above it. With D = 0.05, one hovering 0.02 above the surface
            // gives 0.03 and is kept; one at 0.06 gives a negative value and is dropped.
            const ClothVec reach = ClothSub(ClothAdd(s, ClothScale(n, D)), ClothAdd(x, moved));
            // The slot is filled before the test, and only an accepted contact advances the count.
            // A rejected one is overwritten by the next pair.
            const int32_t slot = p.contactCount;
            p.contactPoints[slot] = s;
            p.contactNormals[slot] = n;
            p.contactVelocities[slot] = v;
            p.contactParticles[slot] = i;
            if (ClothDot3(reach, n) > kCollideEps)
                ++p.contactCount;
        }
        if (newPhase)
            ClothCollideResolveNew(p);
        else
            ClothCollideResolveClassic(p);
    } while (next < count);
}

void ClothCollideBroadPhase(ClothCollideParams& p)
{
    const int32_t n = p.particleCount;
    for (int32_t i = 0; i < n; ++i) {
        const ClothVec& pos = p.hotParticles[i].mPos;
        p.broadPositions[i] = ClothVec(pos.x, pos.y, pos.z, 0.0f);
    }
    const ClothVec allBits = ClothAllBits();
    const ClothVec noBits = ClothZero();
    uint32_t* cursor = p.pairs;
    // The order sphere, capsule, box is also the order of the pair sections that ClothCollideRun
    // walks through. The sections lie back to back, so each one's start is the sum of the counts
    // before it.
    const int32_t starts[3] = {p.sphereStart, p.capsuleStart, p.boxStart};
    const int32_t counts[3] = {p.sphereCount, p.capsuleCount, p.boxCount};
    int32_t* results[3] = {&p.spherePairs, &p.capsulePairs, &p.boxPairs};
    for (int kind = 0; kind < 3; ++kind) {
        uint32_t* const first = cursor;
        for (int32_t k = starts[kind]; k < starts[kind] + counts[kind]; ++k) {
            const ClothBodyShape& shape = p.shapes[k];
            if (!(shape.mFlags & kShapeActive))
                continue;
            // The swept bounds cover the previous and the current pose, so a particle that the
            // shape passed over within the frame is still found.
            const ClothVec lo = shape.mSweptBoundsMin, hi = shape.mSweptBoundsMax;
            for (int32_t i = 0; i < n; ++i) {
                const ClothVec& q = p.broadPositions[i];
                const bool in = lo.x <= q.x && q.x <= hi.x && lo.y <= q.y && q.y <= hi.y && lo.z <= q.z && q.z <= hi.z;
                p.broadMasks[i] = in ? allBits : noBits;
            }
            const uint32_t high = uint32_t(k) << 16;
            // The pair is written in any case and the cursor moves on only for a hit. This avoids
            // a branch, but even a miss after the last hit needs a place to write to; the extra
            // element in the pair capacity provides it.
            for (int32_t i = 0; i < n; ++i) {
                *cursor = high | (uint32_t(i) & 0xFFFF);
                cursor += ClothMaskSet(p.broadMasks[i]) ? 1 : 0;
            }
        }
        *results[kind] = int32_t(cursor - first);
    }
}

} // namespace

// ---- body parts ----

int32_t ClothBodyParts::GetPartCount() const
{
    const ClothServices& services = GetClothServices();
    if (mPiece && services.behaviorBodyPart) {
        // Index -1 asks for the number of parts. A negative answer means that no behaviour
        // supplies bodies, and the physics component is asked instead; zero is a valid answer and
        // ends the search.
        const int count = services.behaviorBodyPart(mPiece->mOwner, -1, nullptr);
        if (count >= 0)
            return count;
    }
    const Ren* ren = ClothOwnerRecord(mPiece);
    const PhysicsComp* physics = ren ? ren->physics : nullptr;
    return physics ? int32_t(physics->bodies.size()) : 0;
}

MorvekPhysicsEntity_Base* ClothBodyParts::GetPart(int32_t i, uint32_t* bodyId) const
{
    // The identifier stays zero for parts supplied by a behaviour; only bodies of the physics
    // component bring a name key.
    if (bodyId)
        *bodyId = 0;
    const ClothServices& services = GetClothServices();
    if (mPiece && services.behaviorBodyPart) {
        const int count = services.behaviorBodyPart(mPiece->mOwner, -1, nullptr);
        if (count >= 0) {
            MorvekPhysicsEntity_Base* part = nullptr;
            // An index out of range returns null here and does not fall through to the physics
            // component, so both methods agree on which source is in use.
            if (i >= 0 && i < count)
                services.behaviorBodyPart(mPiece->mOwner, i, &part);
            return part;
        }
    }
    const Ren* ren = ClothOwnerRecord(mPiece);
    const PhysicsComp* physics = ren ? ren->physics : nullptr;
    if (!physics || i < 0 || size_t(i) >= physics->bodies.size())
        return nullptr;
    if (bodyId)
        *bodyId = physics->bodies[size_t(i)].nameKey;
    return physics->bodies[size_t(i)].body;
}

bool ClothOwnerBehaviorDriving(const ClothBodyParts& parts)
{
    const ClothServices& services = GetClothServices();
    // A count of zero also counts as driving, in line with the two methods above.
    return parts.mPiece && services.behaviorBodyPart && services.behaviorBodyPart(parts.mPiece->mOwner, -1, nullptr) >= 0;
}

// ---- the collider ----

ClothBodyCollider::ClothBodyCollider()
    : mMaxDistVec(ClothZero()), mSpringVec(ClothZero()), mVurorOutDirWorld(ClothZero()), mSupportVelocity(ClothZero())
{
}

void ClothBodyCollider::Setup()
{
    // mShapes doubles as the mark that setup is done, so calling again changes nothing until
    // Release has cleared it.
    if (!mPiece || mShapes)
        return;
    const ClothSkinPart& skin = mPiece->mSkin;
    const int32_t n = mPiece->mBodyParts.GetPartCount();
    // Without body parts there is nothing to collide with, and the whole piece is marked as
    // failed.
    if (n <= 0) {
        mPiece->mFailed = true;
        return;
    }
    // A pair holds the shape and the particle in 16 bits each.
    if (uint32_t(n) + 1 > kClothMaxPairIndex || skin.mParticleCount > kClothMaxPairIndex) {
        std::fprintf(stderr, "cloth \"%s\": %u particles and %d shapes are more than body collision can index\n",
                     skin.mSubMeshName, skin.mParticleCount, n + 1);
        mPiece->mFailed = true;
        return;
    }
    // One more than the body parts, for the floor. The block is raw zeroed memory, so the shapes
    // are constructed in place before their fields are touched.
    mShapes = ClothCollideArray<ClothBodyShape>(uint32_t(n) + 1);
    for (int32_t i = 0; i <= n; ++i)
        new (&mShapes[i]) ClothBodyShape();
    for (int32_t i = 0; i < n; ++i) {
        ClothBodyShape& shape = mShapes[i];
        MorvekPhysicsEntity_Base* body = mPiece->mBodyParts.GetPart(i, &shape.mBoneNameCrc);
        // A part without a body keeps its slot but stays inactive, so the pose update and the
        // broad phase pass over it.
        if (body)
            BuildShape(shape, body);
        else
            shape.mFlags &= ~kShapeActive;
        shape.mFlags |= kShapeBodyPart;
    }
    mShapeCount = n + 1;
    const float D = skin.mCollideRepulsionMaxDist;
    ClothBodyShape& floor = mShapes[n];
    floor.mFlags &= ~kShapeBodyPart;
    floor.mHalfExtents = ClothVec(1000.0f, 5.0f, 1000.0f, 0.0f);
    floor.mLocalMatrix = VintraMath::Mat44();
    // The slab is 5 thick on either side of its centre, so its top face is at 0.02 - D. Particles
    // are held D above a surface and therefore settle 0.02 above the character's origin. With D =
    // 0.05 the centre is at -5.03 and the top at -0.03.
    floor.mLocalMatrix.m[3][1] = 0.02f - 5.0f - D;
    floor.mKind = kClothShapeBox;
    floor.mFlags |= kShapeActive | kShapeFloor;
    // Until a player's or AI's support places it, the slab lies far below.
    floor.mWorldMatrix = floor.mLocalMatrix;
    floor.mWorldMatrix.m[3][1] += kFloorDropY;
    floor.mWorldMatrixInv = ClothInvert(floor.mWorldMatrix);
    floor.mPrevWorldMatrix = floor.mWorldMatrix;
    floor.mPrevWorldMatrixInv = floor.mWorldMatrixInv;

    // No shape's bounds get narrower than half of mMaxEdgeReach, however thin the shape is, and D
    // is added so that particles are found as soon as the response would act on them.
    const float halfReach = 0.5f * skin.mMaxEdgeReach;
    for (int32_t i = 0; i < mShapeCount; ++i) {
        ClothBodyShape& s = mShapes[i];
        ClothVec ext;
        if (s.mKind == kClothShapeBox) {
            ext = ClothVec(std::max(s.mHalfExtents.x, halfReach) + D, std::max(s.mHalfExtents.y, halfReach) + D,
                           std::max(s.mHalfExtents.z, halfReach) + D, 0.0f);
        } else if (s.mKind == kClothShapeSphere) {
            const float r = std::max(halfReach, s.mRadius) + D;
            ext = ClothVec(r, r, r, 0.0f);
        } else if (s.mKind == kClothShapeCapsule) {
            // The segment's half length counts only along y. With r = 0.1, h = 0.3 and D = 0.02,
            // and a smaller half reach, the extents are (0.12, 0.42, 0.12).
            const float r = std::max(halfReach, s.mRadius);
            ext = ClothVec(r + D, r + s.mHalfExtents.y + D, r + D, 0.0f);
        } else {
            continue;
        }
        s.mLocalBoundsMax = ext;
        s.mLocalBoundsMin = ClothScale(ext, -1.0f);
    }
    // Comes after the bounds and the floor are done, since it moves shapes about: from here on
    // index n need not be the floor, and the reference to it above may show another shape. It has
    // to come before the pair capacity, which uses the counts it sets.
    GroupShapesByKind();

    const uint32_t particles = skin.mParticleCount;
    // Room for every grouped shape against every particle, plus the one spare element that the
    // broad phase writes past its last hit.
    mPairCapacity = (mSphereCount + mCapsuleCount + mBoxCount) * int32_t(particles) + 1;
    mPairs = ClothCollideArray<uint32_t>(uint32_t(mPairCapacity));
    mBroadPositions = ClothCollideArray<VintraMath::Vec4>(particles);
    mBroadMasks = ClothCollideArray<VintraMath::Vec4>(particles);
    mContactCapacity = kClothContactBatch + 1;
    mContactPoints = ClothCollideArray<VintraMath::Vec4>(uint32_t(mContactCapacity));
    mContactNormals = ClothCollideArray<VintraMath::Vec4>(uint32_t(mContactCapacity));
    mContactVelocities = ClothCollideArray<VintraMath::Vec4>(uint32_t(mContactCapacity));
    mContactParticles = ClothCollideArray<uint32_t>(uint32_t(mContactCapacity));
    // The parameter block is the last thing made. AppendTasks takes its absence as a sign that the
    // collider is not set up.
    mParams = new (jov_alloc(128, sizeof(ClothCollideParams), kClothCollideCategory, "", "", 0)) ClothCollideParams();
}

void ClothBodyCollider::BuildShape(ClothBodyShape& shape, MorvekPhysicsEntity_Base* body)
{
    // Inactive until a known form is recognised. The cast gives null for a null body as well as
    // for one of another class, and both stay inactive.
    shape.mFlags &= ~kShapeActive;
    const auto* entity = dynamic_cast<const MorvekPhysicsEntity_Havok*>(body);
    if (!entity)
        return;
    MorvekPhysics::SphereShapeDesc sphere;
    if (entity->GetSphereInfo(sphere)) {
        shape.mRadius = sphere.radius;
        shape.mRadiusVec = ClothVec(sphere.radius, sphere.radius, sphere.radius, 0.0f);
        shape.mLocalMatrix = sphere.local;
        shape.mKind = kClothShapeSphere;
        shape.mFlags |= kShapeActive;
    }
    MorvekPhysics::BoxShapeDesc box;
    if (entity->GetBoxInfo(box)) {
        shape.mHalfExtents = ClothVec(box.halfExtents.x, box.halfExtents.y, box.halfExtents.z, 0.0f);
        shape.mLocalMatrix = box.local;
        shape.mKind = kClothShapeBox;
        shape.mFlags |= kShapeActive;
    }
    MorvekPhysics::CapsuleShapeDesc capsule;
    if (entity->GetCapsuleInfo(capsule)) {
        const ClothVec a(capsule.end1.x, capsule.end1.y, capsule.end1.z, 0.0f);
        const ClothVec b(capsule.end2.x, capsule.end2.y, capsule.end2.z, 0.0f);
        // The capsule comes as two end points and is turned into a centre, a half length and a
        // frame whose y axis runs along the segment, which is the form ClothCapsuleContact
        // expects.
        const ClothVec c = ClothScale(ClothAdd(a, b), 0.5f);
        const ClothVec v = ClothSub(a, b);
        const float q = ClothDot3(v, v);
        const float h = 0.5f * std::sqrt(q);
        shape.mHalfExtents = ClothVec(0.0f, h, 0.0f, 0.0f);
        shape.mRadius = capsule.radius;
        shape.mRadiusVec = ClothVec(capsule.radius, capsule.radius, capsule.radius, 0.0f);
        // When both ends coincide there is no direction. Any axis will do then, because with a
        // half length of zero the capsule is a sphere.
        const ClothVec y = q > 0.0f ? ClothScale(v, ClothRsqrt(q)) : ClothVec(0.0f, 1.0f, 0.0f, 0.0f);
        ClothVec rx, ry, rz;
        // The side vector is the cross product with the x axis and vanishes when the capsule lies
        // along x, so a fixed frame is used there. It serves both directions, as a capsule looks
        // the same from either end.
        if (std::fabs(y.x) > 0.999f) {
            rx = ClothVec(0.0f, -1.0f, 0.0f, 0.0f), ry = ClothVec(1.0f, 0.0f, 0.0f, 0.0f), rz = ClothVec(0.0f, 0.0f, 1.0f, 0.0f);
        } else {
            const ClothVec side = ClothCross(ClothVec(1.0f, 0.0f, 0.0f, 0.0f), y);
            rz = ClothScale(side, ClothRsqrt(ClothDot3(side, side)));
            const ClothVec across = ClothCross(side, y);
            rx = ClothScale(across, ClothRsqrt(ClothDot3(across, across)));
            ry = ClothVec(y.x, y.y, y.z, 0.0f);
        }
        VintraMath::Mat44 frame;
        ClothSetRow(frame, 0, rx), ClothSetRow(frame, 1, ry), ClothSetRow(frame, 2, rz);
        ClothSetRow(frame, 3, ClothVec(c.x, c.y, c.z, 1.0f));
        // Points are row vectors, so the left factor applies first: out of the capsule's own
        // frame, then through the body's local matrix.
        shape.mLocalMatrix = ClothMul(frame, capsule.local);
        shape.mKind = kClothShapeCapsule;
        shape.mFlags |= kShapeActive;
    }
}

void ClothBodyCollider::GroupShapesByKind()
{
    // Each pass swaps the shapes of one kind to the front of what is left. Box, sphere, box
    // becomes sphere, box, box with starts 0, 1, 1 and counts 1, 0, 2. Shapes without a kind end
    // up behind the last group and are not counted, so the broad phase does not visit them.
    const int32_t kinds[3] = {kClothShapeSphere, kClothShapeCapsule, kClothShapeBox};
    int32_t* starts[3] = {&mSphereStart, &mCapsuleStart, &mBoxStart};
    int32_t* counts[3] = {&mSphereCount, &mCapsuleCount, &mBoxCount};
    int32_t s = 0;
    for (int k = 0; k < 3; ++k) {
        int32_t front = s;
        for (int32_t i = s; i < mShapeCount; ++i)
            if (mShapes[i].mKind == kinds[k]) {
                std::swap(mShapes[i], mShapes[front]);
                ++front;
            }
        *starts[k] = s;
        *counts[k] = front - s;
        // The next kind begins where this one ended. Afterwards a shape's index no longer matches
        // its body part, which is why UpdateShapes finds the bone through the name stored in the
        // shape.
        s = front;
    }
}

void ClothBodyCollider::Release()
{
    ClothCollideFree(mShapes);
    ClothCollideFree(mPairs);
    ClothCollideFree(mBroadPositions);
    ClothCollideFree(mBroadMasks);
    ClothCollideFree(mContactPoints);
    ClothCollideFree(mContactNormals);
    ClothCollideFree(mContactVelocities);
    ClothCollideFree(mContactParticles);
    ClothCollideFree(mParams);
    // The counts go back to zero along with the arrays, so loops over shapes find nothing after a
    // release.
    mShapeCount = mPairCapacity = mContactCapacity = 0;
    mSphereCount = mSphereStart = mCapsuleCount = mCapsuleStart = mBoxCount = mBoxStart = 0;
}

// The step length is not needed; the tuning is read again each step so that changed values take
// effect.
void ClothBodyCollider::PrepareStep(float) { CopyTuning(); }

void ClothBodyCollider::CopyTuning()
{
    if (!mPiece)
        return;
    const float d = mPiece->mSkin.mCollideRepulsionMaxDist, k = mPiece->mSkin.mCollideRepulsionSprStr;
    mMaxDistVec = ClothVec(d, d, d, d);
    mSpringVec = ClothVec(k, k, k, k);
}

void ClothBodyCollider::FillCollideParams(float dt)
{
    if (!mParams || !mPiece)
        return;
    const ClothSkinPart& skin = mPiece->mSkin;
    const ClothWindState& wind = mPiece->mForces;
    // Mode 3 is the weapon mode of the cape correction and mode 1 the one for moving supports.
    // Both change the response below.
    const int32_t mode = wind.mCapeSpecialMode;
    ClothCollideParams& p = *mParams;
    p.maxDist = mMaxDistVec;
    p.springK = mSpringVec;
    p.supportVelocity = mSupportVelocity;
    p.dampK = skin.mCollideRepulsionDampStr;
    p.particleCount = int32_t(skin.mParticleCount);
    p.sphereCount = mSphereCount, p.sphereStart = mSphereStart;
    p.capsuleCount = mCapsuleCount, p.capsuleStart = mCapsuleStart;
    p.boxCount = mBoxCount, p.boxStart = mBoxStart;
    p.useNewCollider = skin.mUseNewCollider ? 1 : 0;
    p.dt = dt;
    p.hotParticles = skin.mParticleHot;
    p.shapes = mShapes;
    p.stiffnessBlocks = mPiece->mIntegration.mStiffnessDiag;
    p.dampingBlocks = mPiece->mIntegration.mDampingDiag;
    p.broadPositions = mBroadPositions;
    p.broadMasks = mBroadMasks;
    p.pairs = mPairs;
    // The pair counts and the contact count are results of the program and start from zero.
    p.spherePairs = p.capsulePairs = p.boxPairs = 0;
    p.contactPoints = mContactPoints;
    p.contactNormals = mContactNormals;
    p.contactVelocities = mContactVelocities;
    p.contactParticles = mContactParticles;
    p.contactCapacity = mContactCapacity;
    p.contactCount = 0;
    p.outDirections = skin.mOutDirections;

    p.wrongSide = mode == 3 ? 1 : skin.mVurorOutWrongSide;
    // Redirecting contacts outwards is off while a behaviour supplies the body parts, while the
    // root moves fast and when the skin part disables it.
    const bool allowed = !ClothOwnerBehaviorDriving(mPiece->mBodyParts) && !wind.mRootMovingFast && !skin.mVurorOutDisabled;
    const ClothManager* manager = gpClothManager;
    const bool override = manager && manager->IsOverrideMode();
    const ClothServices& services = GetClothServices();
    const bool blocking = services.playerBlocking && services.playerBlocking(mPiece->mOwner);
    // An override blocks redirection except in weapon mode, and blocking stops it in weapon mode
    // only. In mode 2 without an override a blocking player still gets the skin's own masks.
    const bool suppressed = (override && mode != 3) || (mode == 3 && blocking) || !allowed;
    p.vurorOutMask = suppressed ? ClothZero() : skin.mVurorOutActiveMask;
    p.toSkinnedMask = suppressed ? ClothZero() : skin.mVurorOutToSkinnedMask;
    // Replaces the masks chosen just above: in weapon mode under an override the outward mask is
    // set even if it was suppressed. The direction then follows the spine and not the owner's
    // matrix.
    if (override && mode == 3) {
        const ClothVec& d = skin.mVurorOutDir;
        const VintraMath::Mat44& S = wind.mSpineWorldMatrix;
        p.vurorOutDir = ClothAdd(ClothAdd(ClothScale(ClothRow(S, 0), d.x), ClothScale(ClothRow(S, 1), d.y)),
                                 ClothScale(ClothRow(S, 2), d.z));
        p.vurorOutMask = ClothAllBits();
        p.wrongSide = 1;
    } else {
        p.vurorOutDir = mVurorOutDirWorld;
    }
    // In mode 1 the contact point's own motion is left out of the predicted position, where the
    // support's velocity is still added. In the other modes both count.
    const float motion = mode == 1 ? 0.0f : 1.0f;
    p.surfaceMotion = ClothVec(motion, motion, motion, motion);
    p.wrongSideSparesBound = mode == 3 ? 1 : 0;
}

void ClothBodyCollider::UpdateShapes(float dt)
{
    if (!mPiece)
        return;
    // dt has to be greater than zero, since the velocities below are multiplied by its reciprocal.
    const float invDt = 1.0f / dt;
    const VintraMath::Mat44 W = ClothCollideOwnerWorld(mPiece);
    ChoreManager* chores = mPiece->mAnimation ? mPiece->mAnimation->choreManager : nullptr;
    const Animation::Skeleton* skeleton = chores ? chores->GetSkeleton() : nullptr;
    const Animation::Controller* controller = chores ? &chores->GetController() : nullptr;
    const uint8_t jumped = mPiece->mSkin.mPoseJumped;
    const bool teleported = mPiece->mSkin.mTeleported != 0;
    for (int32_t i = 0; i < mShapeCount; ++i) {
        ClothBodyShape& s = mShapes[i];
        if (!(s.mFlags & kShapeActive))
            continue;
        if (s.mFlags & kShapeFloor) {
            UpdateFloorShape(s);
        } else {
            // A bone that is not found, or that the controller has no pose for, leaves B at its
            // default, and the shape then rides on the owner's matrix alone.
            int bone = skeleton ? skeleton->FindBoneIndex(s.mBoneNameCrc, false) : -1;
            if (controller && bone >= controller->GetBoneCount())
                bone = -1;
            VintraMath::Mat44 B;
            if (bone >= 0 && controller)
                controller->GetBoneModelSpaceMatrix(bone, B);
            // Local frame first, then the bone in model space, then the owner in the world. The
            // rotation is orthonormalised so that no scale reaches the quaternions from which the
            // spin is worked out.
            const VintraMath::Mat44 T = ClothOrthoNormalised(ClothMul(ClothMul(s.mLocalMatrix, B), W));
            // The old pose has to be saved before the new one is written; the contacts start from
            // it and the velocities are the difference of the two.
            s.mPrevWorldMatrix = s.mWorldMatrix;
            s.mPrevWorldMatrixInv = s.mWorldMatrixInv;
            s.mWorldMatrix = T;
            s.mWorldMatrixInv = ClothInvert(T);
            // The first pose is its own previous one: the first velocities are zero.
            if (mFirstUpdatePending) {
                s.mPrevWorldMatrix = s.mWorldMatrix;
                s.mPrevWorldMatrixInv = s.mWorldMatrixInv;
            }
        }
        // After a jump of the pose the way from the old place to the new one is no real motion, so
        // the previous pose is replaced and the velocities below come out as zero.
        if (jumped) {
            s.mPrevWorldMatrix = s.mWorldMatrix;
            s.mPrevWorldMatrixInv = s.mWorldMatrixInv;
        }
        s.mPrevLinearVelocity = s.mLinearVelocity;
        s.mPrevAngularVelocity = s.mAngularVelocity;
        s.mLinearVelocity = ClothScale(ClothSub(ClothRow(s.mWorldMatrix, 3), ClothRow(s.mPrevWorldMatrix, 3)), invDt);
        const ClothVec q0 = ClothQuatOf(s.mPrevWorldMatrix), q1 = ClothQuatOf(s.mWorldMatrix);
        const ClothVec conj(-q1.x, -q1.y, -q1.z, q1.w);
        // Twice the quaternion's rate of change times the conjugate is the angular velocity. A
        // turn of 0.1 about y changes the y part by about 0.05; over 1/30 that is 1.5, and doubled
        // it gives 3 radians per second.
        s.mAngularVelocity = ClothScale(ClothQuatMul(ClothScale(ClothSub(q1, q0), invDt), conj), 2.0f);

        ClothVec lo, hi;
        // The three low bits of c choose the maximum or minimum per axis: 5 is maximum x, minimum
        // y, maximum z. The world bounds enclose all eight corners, so they still hold the shape
        // when it is turned.
        for (int c = 0; c < 8; ++c) {
            const float cx = (c & 1) ? s.mLocalBoundsMax.x : s.mLocalBoundsMin.x;
            const float cy = (c & 2) ? s.mLocalBoundsMax.y : s.mLocalBoundsMin.y;
            const float cz = (c & 4) ? s.mLocalBoundsMax.z : s.mLocalBoundsMin.z;
            const ClothVec p = ClothAdd(ClothAdd(ClothRow(s.mWorldMatrix, 3), ClothScale(ClothRow(s.mWorldMatrix, 0), cx)),
                                        ClothAdd(ClothScale(ClothRow(s.mWorldMatrix, 1), cy),
                                                 ClothScale(ClothRow(s.mWorldMatrix, 2), cz)));
            lo = c == 0 ? p : ClothLaneMin(lo, p);
            hi = c == 0 ? p : ClothLaneMax(hi, p);
        }
        s.mPrevBoundsMin = s.mBoundsMin;
        s.mPrevBoundsMax = s.mBoundsMax;
        s.mBoundsMin = lo;
        s.mBoundsMax = hi;
        // The union of old and new bounds is what the broad phase tests, so fast shapes do not
        // skip particles.
        s.mSweptBoundsMin = ClothLaneMin(s.mPrevBoundsMin, s.mBoundsMin);
        s.mSweptBoundsMax = ClothLaneMax(s.mPrevBoundsMax, s.mBoundsMax);
        // On the first update there are no earlier bounds, and after a teleport they lie at the
        // old place. The union would then stretch across the whole gap and pair nearly everything
        // in between.
        if (mFirstUpdatePending || teleported) {
            s.mPrevBoundsMin = s.mSweptBoundsMin = s.mBoundsMin;
            s.mPrevBoundsMax = s.mSweptBoundsMax = s.mBoundsMax;
            s.mPrevWorldMatrix = s.mWorldMatrix;
            s.mPrevWorldMatrixInv = s.mWorldMatrixInv;
        }
    }
    // Cleared only after the loop, so every active shape gets its first-pose treatment.
    mFirstUpdatePending = 0;
    const ClothVec& d = mPiece->mSkin.mVurorOutDir;
    // The skin's outward direction is given in the owner's axes and is turned to the world once
    // per update, for FillCollideParams to pick up.
    mVurorOutDirWorld = ClothAdd(ClothAdd(ClothScale(ClothRow(W, 0), d.x), ClothScale(ClothRow(W, 1), d.y)),
                                 ClothScale(ClothRow(W, 2), d.z));
}

void ClothBodyCollider::UpdateFloorShape(ClothBodyShape& shape)
{
    if (!mPiece)
        return;
    const ClothServices& services = GetClothServices();
    uint8_t grounded = 0;
    ClothVec normal(0.0f, 1.0f, 0.0f, 0.0f);
    // The player's callback is asked first, and the other one only if it is not installed or does
    // not know the owner.
    const bool character = (services.playerSupport && services.playerSupport(mPiece->mOwner, grounded, normal)) ||
                           (services.aiSupport && services.aiSupport(mPiece->mOwner, grounded, normal));
    // For other owners nothing changes: the slab stays in the depth where Setup put it.
    if (!character)
        return;
    const VintraMath::Mat44 M = ClothCollideOwnerWorld(mPiece);
    const ClothVec up = ClothFloorNormalised(normal, ClothVec(0.0f, 1.0f, 0.0f, 0.0f));
    // Builds a frame standing on the ground's normal while keeping the owner's heading. On level
    // ground, with the owner's x axis at (1, 0, 0), z becomes (0, 0, 1) and x comes back as (1, 0,
    // 0). The fallback serves when the owner's x axis runs along the normal.
    const ClothVec z = ClothFloorNormalised(ClothCross(ClothRow(M, 0), up), ClothVec(0.0f, 0.0f, 1.0f, 0.0f));
    const ClothVec x = ClothCross(up, z);
    VintraMath::Mat44 F;
    ClothSetRow(F, 0, ClothVec(x.x, x.y, x.z, 0.0f));
    ClothSetRow(F, 1, ClothVec(up.x, up.y, up.z, 0.0f));
    ClothSetRow(F, 2, ClothVec(z.x, z.y, z.z, 0.0f));
    ClothSetRow(F, 3, ClothVec(M.m[3][0], M.m[3][1], M.m[3][2], 1.0f));
    mFloorActive = 1;
    const ClothManager* manager = gpClothManager;
    const bool override = manager && manager->IsOverrideMode();
    ClothVec v = ClothZero();
    // Off the ground, or under an override without the cinematic floor check, the slab is moved
    // far down so that no particle can reach it.
    if ((!mCinematicFloorCheck && override) || !grounded) {
        mFloorActive = 0;
        ClothSetRow(F, 3, ClothVec(0.0f, kFloorDropY, 0.0f, 1.0f));
    } else {
        const Ren* ren = ClothOwnerRecord(mPiece);
        if (const PhysicsComp* physics = ren ? ren->physics : nullptr) {
            MorvekPhysicsEntity_Base* entity = nullptr;
            // The support's velocity is known only for Havok bodies; for anything else it stays
            // zero.
            if (physics->IsSupported(nullptr, nullptr, &entity, nullptr) && entity)
                if (const auto* body = dynamic_cast<const MorvekPhysicsEntity_Havok*>(entity)) {
                    const ClothVec bv = body->GetLinearVelocity();
                    v = ClothVec(bv.x, bv.y, bv.z, 0.0f);
                }
        }
    }
    mSupportVelocity = v;
    const float q = ClothDot3(v, v);
    const float speed = q > 0.0f ? q * ClothRsqrt(q) : 0.0f;
    // A support faster than 10 also takes the floor away, but its velocity is kept in
    // mSupportVelocity and is still handed to the response.
    if (speed > kFloorFastSupport) {
        mFloorActive = 0;
        ClothSetRow(F, 3, ClothVec(0.0f, kFloorDropY, 0.0f, 1.0f));
    }
    const VintraMath::Mat44 T = ClothMul(shape.mLocalMatrix, F);
    // Previous and current pose are set alike, so the slab has no velocity of its own even though
    // it follows the character. A moving platform makes itself felt through mSupportVelocity
    // instead.
    shape.mPrevWorldMatrix = shape.mWorldMatrix = T;
    shape.mPrevWorldMatrixInv = shape.mWorldMatrixInv = ClothInvert(T);
}

void ClothBodyCollider::AppendTasks(jov::TaskBuilder& builder)
{
    const ClothSkinPart& skin = mPiece->mSkin;
    const uint32_t n = skin.mParticleCount;
    // The preparation program is added in every case, even when the conditions below leave the
    // collision itself out.
    builder.InsertLoadProg<ClothCollidePrepSched>();
    builder.AddParameter(0, n);
    builder.AddParameter(kClothPieceParameterSlot, reinterpret_cast<uintptr_t>(mPiece));
    builder.AddRun();
    // The cape correction's skip flag is read while the tasks are being built, so the correction
    // must have run before this.
    if (!skin.mBodyAccurateRepulsionsOn || mPiece->mForces.mSkipBodyCollision || !mParams)
        return;
    // Filled at the last moment, so that the program sees the current step length, tuning, masks
    // and array pointers.
    FillCollideParams(mPiece->mDt);
    ClothAppendMainProgram<ClothCollideSched>(builder, mPiece, mParams, sizeof(ClothCollideParams),
                                              &mPiece->mStageCounters[4]);
}

// ---- the programs ----

void ClothCollidePrep(const ClothParticle* particles, const ClothParticleHotData* hot, VintraMath::Vec4* out,
                      uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        const ClothVec d = ClothSub(particles[i].mPrevSkinnedPosition, hot[i].mPos);
        const float l = ClothDot3(d, d);
        // The direction from the particle to where its skinned position was before. Below a
        // distance of about 0.00035 it is zero and not some fallback, so a reader can tell that
        // there is none.
        out[i] = l > kCollidePrepEps ? ClothScale(d, ClothRsqrtEstimate(l)) : ClothZero();
    }
}

void ClothCollideRun(const ClothCollideParams* shared)
{
    if (!shared || !shared->shapes)
        return;
    // Works on a copy, so the counters that change during the run do not touch the shared block.
    // The arrays are still the shared ones, and the forces land directly in the particles.
    ClothCollideParams p = *shared;
    ClothCollideBroadPhase(p);
    const bool newPhase = p.useNewCollider == 1;
    const uint32_t* pairs = p.pairs;
    // The sections have to be walked in the order in which the broad phase wrote them, each
    // starting where the last one ended. Only forces and blocks are written here, not positions,
    // so later contacts see the particles where the earlier ones did.
    ClothCollideSection(p, pairs, p.spherePairs, ClothSphereContact, newPhase);
    ClothCollideSection(p, pairs + p.spherePairs, p.capsulePairs, ClothCapsuleContact, newPhase);
    ClothCollideSection(p, pairs + p.spherePairs + p.capsulePairs, p.boxPairs, ClothBoxContact, newPhase);
}

void ClothCollideResolveClassic(ClothCollideParams& p)
{
    const float D = p.maxDist.x, k = p.springK.x, c = p.dampK;
    const bool outAllowed = ClothMaskSet(p.vurorOutMask);
    for (int32_t j = 0; j < p.contactCount; ++j) {
        const ClothVec& s = p.contactPoints[j];
        const ClothVec& n = p.contactNormals[j];
        const ClothVec& vc = p.contactVelocities[j];
        const uint32_t i = p.contactParticles[j];
        ClothParticleHotData& hot = p.hotParticles[i];
        // The depth is measured from a shell D above the surface. With D = 0.05 a particle 0.02
        // outside has a depth of 0.03, and one 0.01 inside has 0.06. A depth above D therefore
        // means that the particle is within the body.
        const float pen = ClothDot3(ClothSub(ClothAdd(s, ClothScale(n, D)), hot.mPos), n);
        const bool redirect = pen > D && outAllowed && ClothMaskSet(ClothVec(s.w, 0, 0, 0));
        // A particle inside the body may be pushed along the outward direction instead of the
        // nearest way out, which could be the wrong side. The depth is still the one along the
        // normal.
        const ClothVec m = redirect ? p.vurorOutDir : n;
        ClothVec f = ClothScale(m, pen * k);
        // The spring force changes by -k along m when the particle moves along m, and the solver
        // gets this slope as a block. It must use the same direction as the force.
        ClothCollideAddBlock(p.stiffnessBlocks, i, m, -k);
        const float r = ClothDot3(ClothSub(hot.mVel, vc), m);
        // Damps only a particle that approaches the surface, and by no more than a speed of 5: an
        // approach at 8 is treated as 5. A particle moving away adds neither force nor block, so
        // the cloth does not stick.
        const float a = std::min(-r, kCollideApproachLimit);
        if (a > 0.0f) {
            f = ClothAdd(f, ClothScale(m, c * a));
            ClothCollideAddBlock(p.dampingBlocks, i, m, -c);
        }
        hot.mVuror = ClothAdd(hot.mVuror, ClothVec(f.x, f.y, f.z, 0.0f));
    }
}

void ClothCollideResolveNew(ClothCollideParams& p)
{
    const float D = p.maxDist.x, k = p.springK.x, c = p.dampK, S = p.surfaceMotion.x, dt = p.dt;
    const bool outAllowed = ClothMaskSet(p.vurorOutMask);
    const bool toSkin = ClothMaskSet(p.toSkinnedMask);
    // The cosine of 120 degrees, -0.5.
    const float cone = std::cos(2.0943952f);
    for (int32_t j = 0; j < p.contactCount; ++j) {
        const ClothVec& s = p.contactPoints[j];
        const ClothVec& n = p.contactNormals[j];
        const ClothVec& vc = p.contactVelocities[j];
        const uint32_t i = p.contactParticles[j];
        ClothParticleHotData& hot = p.hotParticles[i];
        // Compares the particle with the surface as if it were already carried along by the
        // contact's motion and by the support for one step.
        const ClothVec predicted =
            ClothAdd(ClothAdd(hot.mPos, ClothScale(vc, S * dt)), ClothScale(p.supportVelocity, dt));
        const float pen = ClothDot3(ClothSub(ClothAdd(s, ClothScale(n, D)), predicted), n);
        // The prediction includes the support's velocity, which the narrow phase did not know, so
        // a contact accepted there can turn out to be clear of the shell here.
        if (pen < 0.0f)
            continue;
        // With the skinned mask set each particle has a direction of its own; otherwise they share
        // the common one.
        const ClothVec d = toSkin && p.outDirections ? p.outDirections[i] : p.vurorOutDir;
        const bool inside = pen > D;
        // The normal counts as wrong when it points more than 120 degrees away from the outward
        // direction, so the shape would push the cloth through to the other side. This applies
        // even to particles that are still outside. In weapon mode bound particles are spared.
        const bool wrong = p.wrongSide && (!p.wrongSideSparesBound || !(hot.mFlags & kClothParticleBound)) &&
                           ClothDot3(d, n) < cone;
        const bool redirect = (inside || wrong) && outAllowed && ClothMaskSet(ClothVec(s.w, 0, 0, 0));
        const ClothVec m = redirect ? d : n;
        // The spring adds the way the surface will travel along m in the coming step, so it does
        // not lag behind a moving body. Unlike the classic response the damping works in both
        // directions and has no limit, and its block is added for each contact handled.
        const ClothVec f = ClothSub(ClothScale(m, k * (pen + dt * ClothDot3(vc, m))),
                                    ClothScale(m, c * ClothDot3(ClothSub(hot.mVel, vc), m)));
        ClothCollideAddBlock(p.stiffnessBlocks, i, m, -k);
        ClothCollideAddBlock(p.dampingBlocks, i, m, -c);
        hot.mVuror = ClothAdd(hot.mVuror, ClothVec(f.x, f.y, f.z, 0.0f));
    }
}

} // namespace Morvek
