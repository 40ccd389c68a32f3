// The shield object: construction, its 16 proxy bodies, the per-frame update
// that measures the owner's motion, places the query box and hands every
// proxy change to the physics world in one batch, and the releases.
#include "simulation/destruction/DMMShield.h"

#include "simulation/destruction/DMMComp.h"
#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/DMMServices.h"
#include "simulation/destruction/DMMSweptShape.h"

#include "animation/core/Controller.h"
#include "animation/core/Skeleton.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/entity/LocationComp.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Mat44;
using VintraMath::Vec4;

// At or below this step the look-ahead is zero, which covers a frame time of 0 from an unbound
// hook.
constexpr float kMinLookAheadStep = 0.00001f;
constexpr float kBehaviourVelocityScale = 2.0f;   // the spine's speed understates a tumbling body's reach
constexpr float kBoxMargin = 0.05f;
constexpr float kBoxDrop = 2.0f;                  // the box reaches this far below the feet

bool TetProxiesOn() { return gpDMMManager && gpDMMManager->mTetProxiesOn; }

float Length3(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// With no hook bound this stays 0, the same value sLastSweepFrame starts with, so the
// one-sweep-a-frame test then holds every sweep back.
uint32_t FrameCounter()
{
    const auto hook = GetDMMServices().frameCounter;
    return hook ? hook() : 0u;
}

struct ShieldBones {
    uint32_t spine0 = NameCrc("spine[0]");
    uint32_t hips0 = NameCrc("hips[0]");
};
const ShieldBones& Bones()
{
    // The bone names are hashed once, on first use, and shared by all shields.
    static const ShieldBones bones;
    return bones;
}

} // namespace

// Shared by all shields: the first to sweep in a frame stores its counter here and so shuts the
// others out until the counter changes.
uint32_t DMMShield::sLastSweepFrame = 0;
DMMShield::BoneSource DMMShield::sBoneSource = &DMMShield::ReadAnimationBone;

void* DMMShield::operator new(size_t size)
{
    return jov_alloc_heap(16, size, jov_current_heap(), "DMMShield", __FILE__, __LINE__);
}

void DMMShield::operator delete(void* block) { jov_free(block); }

bool DMMShield::ReadAnimationBone(RenID owner, uint32_t boneCrc, Mat44& out)
{
    AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr;
    if (!anim || !anim->choreManager)
        return false;
    const Animation::Controller& controller = anim->choreManager->GetController();
    const Animation::Skeleton* skeleton = controller.GetSkeleton();
    // A missing skeleton and an unknown bone both end up at bone 0, so a true answer does not
    // prove that the named bone exists.
    const int bone = skeleton ? skeleton->FindBoneIndex(boneCrc) : -1;
    controller.GetBoneModelSpaceMatrix(bone < 0 ? 0 : bone, out);
    return true;
}

DMMShield::DMMShield()
{
    for (ProxyShape& shape : mShapes) {
        shape.mShape.vertexCount = 0;
        // Points into this very object, so a shield cannot be copied bytewise or moved. The vertex
        // count stays 0 until FillProxySlot writes real corners.
        shape.mShape.vertices = &shape.mCorners[0][0];
        shape.mShape.computePlanes = true;
    }
}

DMMShield::~DMMShield()
{
    // Whatever the switch says now: bodies made while it was on must not
    // outlive their shield in the physics world.
    DeleteProxies();
}

// Clears the slots and body updates along with the bodies, because both hold pointers to them and
// would otherwise name freed memory. It is harmless on a shield without proxies, as deleting null
// does nothing.
void DMMShield::DeleteProxies()
{
    for (int k = 0; k < kDMMShieldSlots; ++k) {
        mSlots[k].mProxy = nullptr;
        delete mProxies[k];   // a deleted body leaves its world
        mProxies[k] = nullptr;
        mProxyInUse[k] = false;
        mBodyUpdates[k] = MorvekPhysics::RigidBodyUpdate();
    }
    mSlotCount = 0;
}

// With the switch off it returns before touching anything, so earlier proxies and measures stay.
// Without a physics world the new measures are kept but no proxy exists.
void DMMShield::Configure(float height, float width, float heightOffset, float a, float b, float c, float d, RenID owner)
{
    if (!TetProxiesOn())
        return;
    DeleteProxies();
    mHeight = height;
    mWidth = width;
    mHeightOffset = heightOffset;
    mSpare[0] = a, mSpare[1] = b, mSpare[2] = c, mSpare[3] = d;
    mOwner = owner;

    MorvekPhysicsWorld_Havok* world = CollisionSystem::GetWorld();
    if (!world)
        return;
    static const float kPlaceholder[4][3] = {{0, 0, 0}, {1, 1, 1}, {-1, -1, 1}, {1, -1, 2}};
    MorvekPhysics::ConvexMeshInfo placeholder;
    placeholder.vertexCount = 4;
    placeholder.vertices = &kPlaceholder[0][0];
    placeholder.computePlanes = false;
    const std::vector<MorvekPhysics::ConvexMeshInfo> shapes(kDMMShieldSlots, placeholder);
    std::vector<MorvekPhysicsEntity_Base*> bodies;
    world->CreateConvexBodies(bodies, false, shapes);
    // The world may return fewer bodies than asked for, or ones of another class. Those proxies
    // stay null, which the slot code tests for before using them.
    for (int k = 0; k < kDMMShieldSlots && size_t(k) < bodies.size(); ++k) {
        auto* body = dynamic_cast<MorvekPhysicsEntity_Havok*>(bodies[size_t(k)]);
        if (!body) {
            delete bodies[size_t(k)];
            continue;
        }
        mProxies[k] = body;
        body->SetTransform(Mat44::Identity());
        body->MakeKeyframed();
        body->owner = kNoRen;
        body->SetTypeFlags(kDMMShieldTypeFlags | MorvekCollisionFlags::kKeyframed);   // the word also says keyframed
        body->SetCollisionFlags(kDMMShieldCollisionFlags, true);
        body->SetQualityType(0);
        mProxyInUse[k] = false;
        mBodyUpdates[k].entity = body;   // no record may name a body of an earlier set
    }
}

// Only writes the request into the body update; nothing moves until ApplyBodyUpdates. The proxy is
// free at once, so a fill later in the same frame may take it again, and its record then asks for
// both removal and adding. The slot keeps its index, so the caller must drop or refill the slot
// and not release it twice.
void DMMShield::ReleaseProxySlot(ProxySlot& slot)
{
    const int k = slot.mProxyIndex;
    if (k >= 0 && k < kDMMShieldSlots) {
        MorvekPhysics::RigidBodyUpdate& u = mBodyUpdates[k];
        u.geometry = nullptr;
        u.collisionFlags = 0;
        u.keyframeTarget = nullptr;
        u.teleport = nullptr;
        u.removeFromWorld = true;
        u.addToWorld = false;
        if (mProxies[k])
            mProxies[k]->owner = kNoRen;
        mProxyInUse[k] = false;
    }
    slot.mProxy = nullptr;
}

void DMMShield::ReleaseEverySlot()
{
    for (int i = 0; i < mSlotCount; ++i)
        ReleaseProxySlot(mSlots[i]);
    mSlotCount = 0;
}

// Wipes the last frame's requests so that they are not applied again. It must run before any
// release or fill of the frame, since it would erase those too. Quality and collision flags are
// left as they were.
void DMMShield::ResetBodyUpdates()
{
    for (int k = 0; k < kDMMShieldSlots; ++k) {
        MorvekPhysics::RigidBodyUpdate& u = mBodyUpdates[k];
        u.keyframeTarget = nullptr;
        u.teleport = nullptr;
        u.geometry = nullptr;
        u.entity = mProxies[k];
        u.removeFromWorld = false;
        u.addToWorld = false;
    }
}

void DMMShield::ApplyBodyUpdates()
{
    MorvekPhysicsEntity_Havok::ApplyBodyUpdates(kDMMShieldSlots, mBodyUpdates, CollisionSystem::GetWorld(),
                                                DMMFrameTime());
}

// The reset comes first, as it would otherwise wipe the removals that ReleaseEverySlot requests.
// Applying at once means the bodies do not wait for the owner's next update.
void DMMShield::ReleaseAll()
{
    ResetBodyUpdates();
    for (MorvekPhysics::RigidBodyUpdate& u : mBodyUpdates)
        u.qualityKind = 0;
    ReleaseEverySlot();
    ApplyBodyUpdates();
    mSweepCountdown = kDMMShieldSweepDelay;
}

// Reads the owner's velocity, builds the query box and measuring point, sweeps if allowed, picks
// the slot capacity, then refills the slots and applies the batch. Without an owner record,
// nothing changes and held proxies stay where they are.
void DMMShield::DragObjects(const Vec4& position)
{
    if (!TetProxiesOn())
        return;
    Ren* ren = RenGetRecord(mOwner);
    if (!ren)
        return;
    if (ren->flags & kRenFlagSuspended) {
        ReleaseEverySlot();
        ApplyBodyUpdates();
        return;
    }
    AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(mOwner) : nullptr;
    PhysicsComp* phys = ren->physics;
    const bool driving = anim && anim->IsBehaviorActiveAndDriving();

    // The owner's motion: a behaviour-driven body by its spine, a thrown
    // character by its rigid body, a walking one by its motion delta.
    Vec4 v(0.0f, 0.0f, 0.0f, 0.0f);
    // Tested before the rigid body, so a driving behaviour wins even when the body is dynamic.
    // Without a spine part the velocity stays zero, but the source, and with it the larger box, is
    // still the behaviour's.
    if (driving) {
        mLastSource = MotionSource::kBehaviour;
        const auto* spine = dynamic_cast<const MorvekPhysicsEntity_Havok*>(anim->FindPhysicalPartByBone(Bones().spine0));
        if (spine) {
            // A spine moving at 8 units a second counts as 16, which is already above the fast
            // speed of 15.
            const Vec4 s = spine->GetLinearVelocity();
            v = Vec4(kBehaviourVelocityScale * s.x, kBehaviourVelocityScale * s.y, kBehaviourVelocityScale * s.z, 0.0f);
        }
    } else if (phys && phys->GetMotionState() == kMotionDynamic) {
        mLastSource = MotionSource::kRigidBody;
        Vec4 direction;
        float speed = 0.0f;
        phys->GetVelocityDirectionAndSpeed(direction, speed);
        v = Vec4(direction.x * speed, direction.y * speed, direction.z * speed, 0.0f);
    } else {
        mLastSource = MotionSource::kCharacter;
        if (const auto motion = GetDMMServices().characterMotion) {
            Vec4 m;
            if (motion(mOwner, m))
                v = Vec4(m.x, m.y, m.z, 0.0f);
        }
    }
    const float dt = DMMFrameTime();
    // Two frames of travel: at 10 units a second and a step of 0.02 the box grows by 0.4.
    const Vec4 look = dt > kMinLookAheadStep ? Vec4(2.0f * dt * v.x, 2.0f * dt * v.y, 2.0f * dt * v.z, 0.0f)
                                             : Vec4(0.0f, 0.0f, 0.0f, 0.0f);

    mCentre = Vec4(position.x, position.y + mHeightOffset, position.z, 1.0f);
    const float h = mHeight;
    Vec4 lo, hi;
    if (mLastSource == MotionSource::kBehaviour) {
        // The box hangs mostly below the centre: a height of 2 reaches 1 to each side, 1 up and 3
        // down.
        lo = Vec4(mCentre.x - h * 0.5f, mCentre.y - 1.5f * h, mCentre.z - h * 0.5f, 0.0f);
        hi = Vec4(mCentre.x + h * 0.5f, mCentre.y + h * 0.5f, mCentre.z + h * 0.5f, 0.0f);
    } else {
        // With height 2 and width 0.6 the box reaches 0.35 to each side, 1 up and 3 down, the last
        // being half the height plus the drop.
        const float r = mWidth * 0.5f + kBoxMargin;
        lo = Vec4(mCentre.x - r, mCentre.y - h * 0.5f - kBoxDrop, mCentre.z - r, 0.0f);
        hi = Vec4(mCentre.x + r, mCentre.y + h * 0.5f, mCentre.z + r, 0.0f);
    }

    // The measuring point: the thrown body itself, else the hips bone.
    if (mLastSource == MotionSource::kRigidBody) {
        MorvekPhysicsEntity_Base* body = phys->FirstBody();
        // Leaves before the reset below, so this update changes no proxy.
        if (!body)
            return;
        Mat44 t;
        body->GetTransform(t);
        // Moves the box as a whole onto the body without resizing it. The shift needs the old
        // centre, so mCentre is overwritten last.
        const Vec4 shift(t.m[3][0] - mCentre.x, t.m[3][1] - mCentre.y, t.m[3][2] - mCentre.z, 0.0f);
        lo = Vec4(lo.x + shift.x, lo.y + shift.y, lo.z + shift.z, 0.0f);
        hi = Vec4(hi.x + shift.x, hi.y + shift.y, hi.z + shift.z, 0.0f);
        mCentre = Vec4(t.m[3][0], t.m[3][1], t.m[3][2], 1.0f);
    } else {
        Mat44 bone;
        const LocationComp* location = RenGetMatrix(mOwner);
        if (location && sBoneSource && sBoneSource(mOwner, Bones().hips0, bone)) {
            const Mat44& w = location->matrix;
            const float* p = bone.m[3];
            // Takes the bone's model-space position into the world, as a row vector times the
            // owner's matrix. Only the point that tet distances are measured from moves; the box
            // stays about the owner's position. If the bone cannot be read, the centre set above
            // stands.
            mCentre = Vec4(p[0] * w.m[0][0] + p[1] * w.m[1][0] + p[2] * w.m[2][0] + w.m[3][0],
                           p[0] * w.m[0][1] + p[1] * w.m[1][1] + p[2] * w.m[2][1] + w.m[3][1],
                           p[0] * w.m[0][2] + p[1] * w.m[1][2] + p[2] * w.m[2][2] + w.m[3][2], 1.0f);
        }
    }
    // Stretches only the side the owner is heading for: a look-ahead of +0.4 in x raises hi.x by
    // 0.4 and leaves lo.x alone.
    lo = Vec4(std::min(lo.x, lo.x + look.x), std::min(lo.y, lo.y + look.y), std::min(lo.z, lo.z + look.z), 0.0f);
    hi = Vec4(std::max(hi.x, hi.x + look.x), std::max(hi.y, hi.y + look.y), std::max(hi.z, hi.z + look.z), 0.0f);

    ResetBodyUpdates();
    const float speed = Length3(v);

    // At most one shield a frame drags the material in its path.
    const uint32_t frame = FrameCounter();
    // This uses the full speed, while the fast mode below uses the horizontal one: a straight fall
    // at 20 may sweep yet keeps all 16 slots.
    if (mLastSource != MotionSource::kCharacter && speed > kDMMShieldFastSpeed && sLastSweepFrame != frame &&
        mSweepCountdown == 0) {
        const Vec4 from = mCentre;
        const Vec4 to(mCentre.x + dt * v.x, mCentre.y + dt * v.y, mCentre.z + dt * v.z, 1.0f);
        if (Length3(Vec4(to.x - from.x, to.y - from.y, to.z - from.z, 0.0f)) < kDMMShieldMaxSweep) {
            DoDMMShieldSweptShapeDragger(this, from, to);
            // Set only after a real sweep, so a path rejected as too long leaves the frame's turn
            // to another shield.
            sLastSweepFrame = frame;
        }
    }
    // Counted after the test, so from 60 the next 60 updates cannot sweep and the 61st can.
    if (mSweepCountdown > 0)
        --mSweepCountdown;

    const float hspeed = std::sqrt(v.x * v.x + v.z * v.z);
    if (hspeed > kDMMShieldFastSpeed && !mFastMode) {
        mFastMode = true;
        // Emptied before the capacity drops: up to 16 slots may be held, and FillProxySlot looks
        // for a free proxy only below the capacity. The removals survive because the reset has
        // already run.
        ReleaseEverySlot();
        mSlotCapacity = kDMMShieldFastSlots;
    } else if (!(hspeed > kDMMShieldFastSpeed) && mFastMode) {
        // Exactly 15 counts as slow, and the negated test also ends fast mode if the speed is not
        // a number.
        mFastMode = false;
        ReleaseEverySlot();
        mSlotCapacity = kDMMShieldSlots;
    }
    for (MorvekPhysics::RigidBodyUpdate& u : mBodyUpdates)
        u.qualityKind = mFastMode ? 2 : 0;

    mFound.clear();
    DMMGatherTetsInBox(GetDMMMgr(), lo, hi, mFound, nullptr, kDMMShieldIncludeMask, kDMMShieldExcludeMask);
    if (mFound.empty())
        ReleaseEverySlot();
    else
        UpdateProxySlots(mFound);
    // Comes last, so that removals, refills and new keyframe targets of this update reach the
    // physics world together.
    ApplyBodyUpdates();
}

void DoDMMShieldSweptShapeDragger(DMMShield* shield, const Vec4& from, const Vec4& to)
{
    // A null shield, a missing owner record or an owner without physics gives a null body, and the
    // drag is still called with it.
    const Ren* ren = shield ? RenGetRecord(shield->Owner()) : nullptr;
    MorvekPhysicsEntity_Base* body = ren && ren->physics ? ren->physics->FirstBody() : nullptr;
    DMMDragAlongSweptBody(body, from, to, "DoDMMShieldSweptShapeDragger");
}

} // namespace Morvek
