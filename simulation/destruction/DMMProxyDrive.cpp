// Driving proxy nodes: an object proxy's nodes follow its rigid body, a
// character proxy's nodes follow the bodies of its bones (the seven-bone
// puppet, or a box per bone), and every proxy is filed in the spatial index
// under its box swept ahead by its velocity.
#include "simulation/destruction/DMMComp.h"

#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/DMMServices.h"

#include "DMMNode.h"
#include "DMMObject.h"

#include "animation/gamelayer/AnimationComp.h"
#include "engine/entity/LocationComp.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Mat44;
using VintraMath::Vec4;

constexpr const char* kBonesA[kDMMPuppetBoneCount] = {"hips[0]",  "spine[3]", "neck[2]", "lHand[0]",
                                                       "rHand[0]", "lFoot[0]", "rFoot[0]"};
constexpr const char* kBonesB[kDMMBoxBoneCount] = {
    "spine[0]", "spine[3]", "neck[2]",  "lLowerArm[0]", "rLowerArm[0]", "lLowerLeg[0]", "rLowerLeg[0]", "Tail[3]",
    "Tail[2]",  "Tail[1]",  "lThumb[0]", "rThumb[0]",   "lIndex[0]",    "rIndex[0]",    "lRing[0]",     "rRing[0]"};

struct BoneLists {
    uint32_t a[kDMMPuppetBoneCount];
    uint32_t b[kDMMBoxBoneCount];
    uint32_t spine0;
    BoneLists()
    {
        for (int i = 0; i < kDMMPuppetBoneCount; ++i)
            a[i] = NameCrc(kBonesA[i]);
        for (int i = 0; i < kDMMBoxBoneCount; ++i)
            b[i] = NameCrc(kBonesB[i]);
        spine0 = NameCrc("spine[0]");
    }
};
const BoneLists gBones;

constexpr float kMaxNodeSpeed = 100.0f;
constexpr float kBoundsMargin = 0.01f;

Pixelux::Vector Apply(const Mat44& m, const float* p, const Vec4& offset = Vec4(0, 0, 0, 0))
{
    return {p[0] * m.m[0][0] + p[1] * m.m[1][0] + p[2] * m.m[2][0] + m.m[3][0] + offset.x,
            p[0] * m.m[0][1] + p[1] * m.m[1][1] + p[2] * m.m[2][1] + m.m[3][1] + offset.y,
            p[0] * m.m[0][2] + p[1] * m.m[1][2] + p[2] * m.m[2][2] + m.m[3][2] + offset.z, 0.0f};
}

Pixelux::Vector PointVelocity(const MorvekPhysicsEntity_Base* body, const Pixelux::Vector& p)
{
    const auto* kit = dynamic_cast<const MorvekPhysicsEntity_Havok*>(body);
    if (!kit)
        return {};
    const Vec4 v = kit->GetLinearVelocity(), w = kit->GetAngularVelocity(), c = kit->GetCenterOfMassWorld();
    const float rx = p.x - c.x, ry = p.y - c.y, rz = p.z - c.z;
    return {v.x + w.y * rz - w.z * ry, v.y + w.z * rx - w.x * rz, v.z + w.x * ry - w.y * rx, 0.0f};
}

Mat44 TransformOf(MorvekPhysicsEntity_Base* body)
{
    Mat44 t;
    body->GetTransform(t);
    return t;
}

} // namespace

int DMMComp::GetProxyBones(const uint32_t** bones) const
{
    switch (mProxyKind) {
    case 1: *bones = gBones.b; return kDMMBoxBoneCount;
    case 2: *bones = nullptr; return 0;
    default: *bones = gBones.a; return kDMMPuppetBoneCount;
    }
}

// The physical character's part while a behaviour drives it, else the
// physics component's body of the bone.
MorvekPhysicsEntity_Base* DMMComp::BoneBody(uint32_t bone, bool* physical) const
{
    const bool behaviour = mAnimationComp && mAnimationComp->IsBehaviorActiveAndDriving();
    if (physical)
        *physical = behaviour;
    if (behaviour)
        return mAnimationComp->FindPhysicalPartByBone(bone);
    return mPhysicsComp ? mPhysicsComp->GetEntityForBodyId(bone) : nullptr;
}

void DMMComp::RefreshBoxFromObject()
{
    Pixelux::Vector lo, hi;
    if (!mObject || !mObject->GetBoundingBox(&lo, &hi))
        return;
    mWorldBox.min = {lo.x, lo.y, lo.z, lo.w};
    mWorldBox.max = {hi.x, hi.y, hi.z, hi.w};
    mInitialBox.min = {lo.x, lo.y, lo.z, mInitialBox.min.w};
    mInitialBox.max = {hi.x, hi.y, hi.z, mInitialBox.max.w};
}

void DMMComp::DriveProxyNodes(const Mat44& world, void* scratch, uint32_t size, float dt)
{
    if (!mObject || (mObject->GetObjectState() & Pixelux::kObjectDeactivated))
        return;
    if (mProxyKind == 2) {
        DriveRigidProxyNodes(world, scratch, size);
        return;
    }
    const uint32_t* bones = nullptr;
    const int count = GetProxyBones(&bones);
    if (mProxyKind == 0) {
        MorvekPhysicsEntity_Base* bodies[kDMMPuppetBoneCount] = {};
        bool physical = false;
        for (int i = 0; i < count; ++i)
            bodies[i] = BoneBody(bones[i], &physical);
        const bool was = (mFlags2 & kDMM2PhysicalBones) != 0;
        mFlags2 = physical ? (mFlags2 | kDMM2PhysicalBones) : (mFlags2 & ~kDMM2PhysicalBones);
        if (physical == was)
            DrivePuppet(count, bodies, dt);
        else
            ResetPuppet(count, bodies);  // the bodies changed under it: no velocity across the jump
        RefreshBoxFromObject();
        return;
    }
    // Eight nodes a bone; a bone without a body gives its slots to the next.
    Pixelux::Node* nodes = mObject->BeginNodes();
    const uint32_t n = mObject->GetNumNodes();
    if (!nodes || !mRestPositions) {
        RefreshBoxFromObject();
        return;
    }
    if (scratch && size >= uint32_t(count) * 256u) {
        auto* targets = static_cast<Pixelux::Vector*>(scratch);
        uint32_t k = 0;
        for (int b = 0; b < count; ++b) {
            MorvekPhysicsEntity_Base* body = BoneBody(bones[b], nullptr);
            if (!body)
                continue;
            const Mat44 t = TransformOf(body);
            for (int j = 0; j < 8 && k < n && k < mNodeCount; ++j, ++k)
                targets[k] = Apply(t, mRestPositions + 3 * k);
        }
        // Only the nodes that have a target this frame are driven.
        if (k > 0) {
            if (!HasFlags(kDMMNewlyActive)) {
                mObject->MoveNodesToward(nodes, nodes + k, targets, dt);
            } else {
                mObject->SetNodePositions(nodes, nodes + k, targets);
                mObject->SetNodesVelocity(nodes, nodes + k, Pixelux::Vector{});
            }
        }
    } else {
        uint32_t k = 0;
        for (int b = 0; b < count; ++b) {
            MorvekPhysicsEntity_Base* body = BoneBody(bones[b], nullptr);
            if (!body)
                continue;
            const Mat44 t = TransformOf(body);
            for (int j = 0; j < 8 && k < n && k < mNodeCount; ++j, ++k) {
                const Pixelux::Vector p = Apply(t, mRestPositions + 3 * k);
                nodes[k].SetPos(p);
                nodes[k].SetVel(PointVelocity(body, p));
            }
        }
    }
    RefreshBoxFromObject();
}

void DMMComp::DriveRigidProxyNodes(const Mat44& world, void* scratch, uint32_t size)
{
    const uint32_t n = mNodeCount;
    if (!mObject || n != mObject->GetNumNodes() || !mRestPositions || !mPhysicsComp) {
        RefreshBoxFromObject();  // a fractured proxy is no longer driven, but its box follows its nodes
        return;
    }
    const bool hit = (mFlags2 & kDMM2TakeoverRequested) != 0;
    if (mTakeoverFrames != 0 && !hit) {
        RefreshBoxFromObject();  // the destruction simulation leads during a takeover
        return;
    }
    // The frame the ray check hit, the body recoils from the material.
    Vec4 offset(0, 0, 0, 0), recoil(0, 0, 0, 0);
    const float dt = DMMFrameTime();
    if (hit) {
        const Vec4 v = mPhysicsComp->GetVelocity();
        offset = Vec4(-v.x * dt * 2.0f, -v.y * dt * 2.0f, -v.z * dt * 2.0f, 0.0f);
        recoil = Vec4(-v.x, -v.y, -v.z, 0.0f);
    }
    Pixelux::Node* nodes = mObject->BeginNodes();
    if (!nodes)
        return;
    if (scratch && size >= n * 32u) {
        Vec4 centre;
        if (mPhysicsComp->bodies.size() < 2) {
            mPhysicsComp->GetPrimaryBodyCenterOfMass(centre);
        } else {
            Vec4 lo, hi;
            mPhysicsComp->GetAabb(lo, hi);
            centre = Vec4((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f, 0.0f);
        }
        const Vec4 linear = mPhysicsComp->GetVelocity();
        const Vec4 b(linear.x + recoil.x, linear.y + recoil.y, linear.z + recoil.z, 0.0f);
        Vec4 axis;
        float spin = 0.0f;
        mPhysicsComp->GetAngularVelocityAxisAndSpeed(axis, spin);
        const Vec4 w(axis.x * spin, axis.y * spin, axis.z * spin, 0.0f);
        auto* positions = static_cast<Pixelux::Vector*>(scratch);
        Pixelux::Vector* velocities = positions + n;
        for (uint32_t i = 0; i < n; ++i) {
            const Pixelux::Vector p = Apply(world, mRestPositions + 3 * i, offset);
            positions[i] = p;
            const float rx = p.x - centre.x, ry = p.y - centre.y, rz = p.z - centre.z;
            Pixelux::Vector v{w.y * rz - w.z * ry + b.x, w.z * rx - w.x * rz + b.y, w.x * ry - w.y * rx + b.z, 0.0f};
            const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
            if (squared > kMaxNodeSpeed * kMaxNodeSpeed) {
                const float s = kMaxNodeSpeed / std::sqrt(squared);
                v = {v.x * s, v.y * s, v.z * s, 0.0f};
            }
            velocities[i] = v;
        }
        mObject->SetNodePositions(nodes, nodes + n, positions);
        mObject->SetNodeVelocities(nodes, nodes + n, velocities);
    } else {
        for (uint32_t i = 0; i < n; ++i) {
            const Pixelux::Vector p = Apply(world, mRestPositions + 3 * i, offset);
            nodes[i].SetPos(p);
            Vec4 v(0, 0, 0, 0);
            mPhysicsComp->GetPointVelocity(Vec4(p.x, p.y, p.z, 1.0f), v);
            v = Vec4(v.x + recoil.x, v.y + recoil.y, v.z + recoil.z, 0.0f);
            const bool tooFast = v.x * v.x + v.y * v.y + v.z * v.z > kMaxNodeSpeed * kMaxNodeSpeed;
            nodes[i].SetVel(tooFast ? Pixelux::Vector{} : Pixelux::Vector{v.x, v.y, v.z, 0.0f});
        }
    }
    RefreshBoxFromObject();
}

void DMMComp::UpdateProxyBounds()
{
    if (!mPhysicsComp)
        return;
    const uint32_t kept = (mSortNodes[0].flags | mSortNodes[1].flags) & kDMMSortOverlapBits;
    Vec4 lo, hi, v(0, 0, 0, 0);
    if (HasFlags(kDMMCharacterProxy)) {
        if (!mPhysicsComp->GetAabb(lo, hi))
            return;
        if (mAnimationComp && mAnimationComp->IsBehaviorActiveAndDriving()) {
            const auto* spine = dynamic_cast<const MorvekPhysicsEntity_Havok*>(
                mAnimationComp->FindPhysicalPartByBone(gBones.spine0));
            if (spine)
                v = spine->GetLinearVelocity();
        } else {
            Vec4 direction;
            float speed = 0.0f;
            mPhysicsComp->GetVelocityDirectionAndSpeed(direction, speed);
            v = Vec4(direction.x * speed, direction.y * speed, direction.z * speed, 0.0f);
        }
    } else {
        v = mPhysicsComp->GetVelocity();
        const Mat44 world = mRen && mRen->location ? mRen->location->matrix : Mat44();
        VintraMath::BoundingBox box;
        for (int i = 0; i < 8; ++i) {
            const float corner[3] = {(i & 1) ? mStaticBox.max.x : mStaticBox.min.x,
                                     (i & 2) ? mStaticBox.max.y : mStaticBox.min.y,
                                     (i & 4) ? mStaticBox.max.z : mStaticBox.min.z};
            const Pixelux::Vector p = Apply(world, corner);
            box.AddPointSelf(&p.x);
        }
        lo = box.min, hi = box.max;
    }
    const float dt = DMMFrameTime();
    const Vec4 d(v.x * dt * 2.0f, v.y * dt * 2.0f, v.z * dt * 2.0f, 0.0f);
    lo = Vec4(lo.x - kBoundsMargin, lo.y - kBoundsMargin, lo.z - kBoundsMargin, lo.w);
    hi = Vec4(hi.x + kBoundsMargin, hi.y + kBoundsMargin, hi.z + kBoundsMargin, hi.w);
    lo = Vec4(std::min(lo.x, lo.x + d.x), std::min(lo.y, lo.y + d.y), std::min(lo.z, lo.z + d.z), lo.w);
    hi = Vec4(std::max(hi.x, hi.x + d.x), std::max(hi.y, hi.y + d.y), std::max(hi.z, hi.z + d.z), hi.w);
    mWorldBox.min = lo;
    mWorldBox.max = hi;
    mSortNodes[0].key[0] = lo.x, mSortNodes[0].key[1] = lo.z;
    mSortNodes[1].key[0] = hi.x, mSortNodes[1].key[1] = hi.z;
    mSortNodes[0].flags = kept | kDMMSortMin | kDMMSortProxyShaped;
    mSortNodes[1].flags = kept | kDMMSortMax | kDMMSortProxyShaped;
}

// The drive table: nodes per bone of the puppet.
void DMMComp::DrivePuppet(int count, MorvekPhysicsEntity_Base* const* bodies, float dt)
{
    static constexpr int kNodesPerBone[kDMMPuppetBoneCount] = {4, 4, 1, 3, 3, 3, 3};
    Pixelux::Node* nodes = mObject ? mObject->BeginNodes() : nullptr;
    if (!nodes || !mRestPositions)
        return;
    const bool place = HasFlags(kDMMFirstPuppetDrive);
    uint32_t k = 0;
    for (int b = 0; b < count && b < kDMMPuppetBoneCount; ++b) {
        if (!bodies[b])
            continue;
        const Mat44 t = TransformOf(bodies[b]);
        for (int j = 0; j < kNodesPerBone[b] && k < mObject->GetNumNodes() && k < mNodeCount; ++j, ++k) {
            const Pixelux::Vector target = Apply(t, mRestPositions + 3 * k);
            if (place)
                nodes[k].SetPos(target);
            else
                nodes[k].MoveToward(target, dt);
        }
    }
    mFlags &= ~kDMMFirstPuppetDrive;
}

void DMMComp::ResetPuppet(int count, MorvekPhysicsEntity_Base* const* bodies)
{
    static constexpr int kNodesPerBone[kDMMPuppetBoneCount] = {4, 4, 1, 3, 3, 3, 3};
    Pixelux::Node* nodes = mObject ? mObject->BeginNodes() : nullptr;
    if (!nodes || !mRestPositions)
        return;
    uint32_t k = 0;
    for (int b = 0; b < count && b < kDMMPuppetBoneCount; ++b) {
        if (!bodies[b])
            continue;
        const Mat44 t = TransformOf(bodies[b]);
        for (int j = 0; j < kNodesPerBone[b] && k < mObject->GetNumNodes() && k < mNodeCount; ++j, ++k) {
            nodes[k].SetPos(Apply(t, mRestPositions + 3 * k));
            nodes[k].SetVel(Pixelux::Vector{});
        }
    }
}

} // namespace Morvek
