/*
 * Finds the ground under a character's planted limbs by ray casts, then carries it along with the
 * body it belongs to. ApplyToPose gives ground slots, up to kMaxSupports of them, a record keyed
 * by effector: a new or changed plant casts a ray, a held one follows its body. AdjustSlots
 * decides which plants to let go from those records, the step stored by Solve and the transforms
 * stored by SetFrameTransforms.
 */
#include "animation/gamelayer/GameAnimConstraintSolver.h"

#include "animation/gamelayer/AnimPhysicsQueries.h"

#include "animation/core/AnimTypeInfo.h"
#include "animation/core/BlockController.h"
#include "animation/core/Constraint.h"
#include "animation/core/Pose.h"
#include "animation/core/SourceNodes.h"
#include "animation/core/VecOps.h"

#include "engine/entity/LocationComp.h"

#include "physics/MorvekPhysicsCharacter.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/math/DerivedRotations.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

using namespace Animation::VecOps;
using Animation::ConstraintEntry;
using Animation::ConstraintSlot;
using Animation::GroundRecord;
using Animation::Pose;

namespace {

MorvekPhysicsEntity_Havok const* KitBodyOf(MorvekPhysicsEntity_Base const* body)
{
    return dynamic_cast<MorvekPhysicsEntity_Havok const*>(body);
}

Vec4 DropY(Vec4 v) { return Vec4(v.x, 0.0f, v.z); }

// Leaves slotKey alone: FindSupport must still find the record once its body is gone, or the slot
// would use up a second one.
void ResetRecord(GameAnimConstraintSolver::SupportRecord& record)
{
    record.supportEntity = 0;
    record.supportBody = nullptr;
    record.current = record.previous = TQPair();
}

} // namespace

GameAnimConstraintSolver::GameAnimConstraintSolver(Animation::IKSolver* ik, RenID owner)
    : ConstraintSolver(ik), mOwner(owner), mMinGroundCosine(std::cos(3.14159265f / 4.0f))
{
}

void GameAnimConstraintSolver::ResolvePhysics()
{
    // Set whatever the lookup finds, so Solve asks only once. With no proxy, CastRay uses the
    // default words and MovingSupport returns null.
    mPhysicsResolved = true;
    FindOwnerPhysics(mOwner, mProxy, mSkippedObject);
}

bool GameAnimConstraintSolver::OwnerInWorld() const
{
    Ren const* ren = RenGetRecord(mOwner);
    return ren && (ren->flags & kRenFlagInWorld) != 0;
}

bool GameAnimConstraintSolver::IsGroundSlot(ConstraintSlot const& slot)
{
    return slot.entryCount > 0 && slot.entries[0].constraint &&
           slot.entries[0].constraint->IsOfType(Animation::AnimTypes::GroundPlantConstraint);
}

void GameAnimConstraintSolver::Solve(int32_t mode, float dt, Pose& pose, Animation::PlaybackNode* root)
{
    if (!mPhysicsResolved)
        ResolvePhysics();
    mStepTime = dt;
    ConstraintSolver::Solve(mode, dt, pose, root);
}

bool GameAnimConstraintSolver::CastRay(Vec4 const& from, Vec4 const& to, const char* name, AnimRayHit& hit) const
{
    uint32_t type = kDefaultTypeWord, collision = kDefaultCollisionWord;
    if (mProxy) {
        type = mProxy->GetTypeFlags();
        collision = mProxy->GetCollisionFlags() & ~0x8u;
    }
    return AnimRayCast(from, to, type, collision, mSkippedObject, mOwner, name, hit);
}

GameAnimConstraintSolver::SupportRecord* GameAnimConstraintSolver::FindSupport(uint32_t slotKey)
{
    for (int i = 0; i < mSupportCount; ++i)
        if (mSupports[i].slotKey == slotKey)
            return &mSupports[i];
    return nullptr;
}

void GameAnimConstraintSolver::ApplyToPose(Pose& pose)
{
    for (int s = 0; s < GetSlotCount(); ++s) {
        ConstraintSlot& slot = *GetSlot(s);
        if (!IsGroundSlot(slot))
            continue;
        SupportRecord* record = FindSupport(slot.effectorCrc);
        if (record) {
            // A held plant keeps its plane. A new one is cast when the slot changed, or when no
            // entry is active and some entry's node had its parameters changed.
            bool newPlane = slot.changed;
            if (!newPlane) {
                bool anyActive = false, reapplied = false;
                for (int i = 0; i < slot.entryCount; ++i) {
                    anyActive = anyActive || IsEntryActive(slot.entries[i]);
                    reapplied = reapplied || (slot.entries[i].node && slot.entries[i].node->GetController().ParamsChanged());
                }
                newPlane = !anyActive && reapplied;
            }
            if (newPlane)
                CalcGroundPlane(pose, slot, *record);
            else
                FollowSupport(pose, slot, *record);
        } else if (mSupportCount >= kMaxSupports) {
            // All four records belong to other keys, so this slot gets no ground and AdjustSlots
            // releases it.
            slot.ground.mode = GroundRecord::kNone;
            continue;
        } else {
            record = &mSupports[mSupportCount++];
            *record = SupportRecord();
            record->slotKey = slot.effectorCrc;
            CalcGroundPlane(pose, slot, *record);
        }
        CalcCurrEEHeight(pose, slot);
    }
}

void GameAnimConstraintSolver::CalcGroundPlane(Pose const& pose, ConstraintSlot& slot, SupportRecord& record)
{
    ResetRecord(record);
    TQPair root;
    pose.GetBoneModelSpace(0, root);
    // The ray passes through the mean of the entry positions, taken out of root space by bone 0's
    // transform. With that point at height 1.0 it runs from 1.75 down to 0.25.
    Vec4 sum;
    for (int i = 0; i < slot.entryCount; ++i)
        sum = Add(sum, EntryPosition(slot, i));
    Vec4 p;
    root.MultiplyVec(Scale(sum, slot.entryCount > 0 ? 1.0f / float(slot.entryCount) : 0.0f), p);
    p.w = 0.0f;
    Vec4 const up(0.0f, kCastHalfLength, 0.0f);
    AnimRayHit hit;
    // The absolute value lets a normal that points down pass too. A y of 0.70 is just too steep,
    // since the limit is cos 45°, about 0.7071.
    if (!CastRay(Add(p, up), Sub(p, up), "CalcGroundPlane", hit) || std::fabs(hit.normal.y) < mMinGroundCosine) {
        slot.ground.mode = GroundRecord::kNone;
        return;
    }
    record.supportEntity = hit.ren;
    record.supportBody = hit.body;
    record.current = BodyTransform(hit.body);
    record.previous = record.current;
    // Slots planted on one body move with it alike.
    for (int i = 0; i < mSupportCount; ++i)
        if (&mSupports[i] != &record && mSupports[i].supportEntity == hit.ren) {
            // Without this the motion below would be identity, as previous was just set to
            // current, while the other slot on the same body may report a move.
            record.previous = mSupports[i].previous;
            break;
        }
    record.motion = Compose(record.current, Inverse(record.previous));
    GroundRecord ground;
    // Point and normal are stored in the body's own space, so FollowSupport only has to hand over
    // a new frame. An unturned body at (10, 0, 0) hit at (12, 1, 0) stores the point (2, 1, 0).
    ground.frame = record.current;
    record.current.MultiplyVecByInverse(hit.point, ground.point);
    ground.point.w = 0.0f;
    ground.normal = Rotate(Conjugate(record.current.q), hit.normal);
    ground.mode = GroundRecord::kPlane;
    slot.SetGroundRecord(ground);
}

// Casts no ray. A body that is neither dynamic nor keyframed leaves plane and record as they are.
// If the entity is gone or out of the world, the slot loses its ground until ApplyToPose
// calculates a new plane.
void GameAnimConstraintSolver::FollowSupport(Pose const& pose, ConstraintSlot& slot, SupportRecord& record)
{
    Ren const* ren = record.supportEntity ? RenGetRecord(record.supportEntity) : nullptr;
    if (ren && (ren->flags & kRenFlagInWorld) && record.supportBody) {
        MorvekPhysicsEntity_Havok const* body = KitBodyOf(record.supportBody);
        if (body && (body->IsDynamic() || body->IsKeyframed())) {
            record.previous = record.current;
            record.current = BodyTransform(record.supportBody);
            record.motion = Compose(record.current, Inverse(record.previous));
            SetGroundFrame(slot, record.current, pose);
        }
        return;
    }
    slot.ground.mode = GroundRecord::kNone;
    ResetRecord(record);
}

// At world height 1.2 over ground at 1.0, and 0.3 above bone 0, the slot gets 0.2 and 0.3. When
// the ray misses, the root-relative 0.3 stands in for both. A slot without an effector bone is
// left alone.
void GameAnimConstraintSolver::CalcCurrEEHeight(Pose const& pose, ConstraintSlot& slot)
{
    int const bone = slot.effectorBone;
    if (bone < 0)
        return;
    Vec4 w, r;
    pose.GetBonePosition(bone, w);
    pose.GetBonePositionRelative(bone, 0, r);
    Vec4 const at(w.x, w.y, w.z);
    Vec4 const up(0.0f, kCastHalfLength, 0.0f);
    AnimRayHit hit;
    if (CastRay(Add(at, up), Sub(at, up), "CalcCurrEEHeight", hit))
        slot.SetHeightLift(w.y - hit.point.y, r.y);
    else
        slot.SetHeightLift(r.y, r.y);
}

MorvekPhysicsEntity_Base* GameAnimConstraintSolver::MovingSupport() const
{
    if (!mProxy || !OwnerInWorld())
        return nullptr;
    MorvekPhysicsEntity_Base* support = nullptr;
    mProxy->GetSupportInfo(nullptr, &support, nullptr, nullptr, nullptr);
    MorvekPhysicsEntity_Havok const* body = KitBodyOf(support);
    return body && (body->GetTypeFlags() & kMovingSupportType) ? support : nullptr;
}

void GameAnimConstraintSolver::AdjustSlots(Pose& pose)
{
    // No ground under the plant.
    for (int s = 0; s < GetSlotCount(); ++s) {
        ConstraintSlot& slot = *GetSlot(s);
        if (slot.entryCount > 0 && slot.ground.mode == GroundRecord::kNone)
            RecordAndResetSlot(slot);
    }

    // Feet on two different supports that move.
    SupportRecord const* first = nullptr;
    // Plants on one support ride with it, so its motion does no harm here. With two, a single
    // record whose last motion reaches either limit releases everything.
    bool twoSupports = false;
    for (int s = 0; s < GetSlotCount() && !twoSupports; ++s) {
        SupportRecord const* record = FindSupport(GetSlot(s)->effectorCrc);
        if (!record || !record->supportBody)
            continue;
        if (!first)
            first = record;
        else if (record->supportEntity != first->supportEntity)
            twoSupports = true;
    }
    if (twoSupports)
        for (int s = 0; s < GetSlotCount(); ++s) {
            SupportRecord const* record = FindSupport(GetSlot(s)->effectorCrc);
            if (!record)
                continue;
            float const angle = std::fabs(VintraMath::QuatAngle(record->motion.q));
            if (Length(record->motion.t) >= mSupportMoveLimit || angle >= mSupportTurnLimit) {
                ResetAll();
                return;
            }
        }

    // A spinning support throws every plant off.
    if (MorvekPhysicsEntity_Base* support = MovingSupport()) {
        // The cast needs no null test, because MovingSupport returns only bodies that passed it.
        float const spin = Length(KitBodyOf(support)->GetAngularVelocity());
        if (spin != 0.0f)  // a NaN counts as spinning
            ResetAll();
    }

    // The character slides away from where its animation puts it.
    Ren const* ren = RenGetRecord(mOwner);
    if (ren && ren->location) {
        // d is the root's flat offset from the entity, e the real position's offset from that
        // root. With entity, root and character at x = 0, 0.3 and 0.1, e is -0.2: opposed to d and
        // longer than a third of it, so ground plants go. At 0.25 the miss of 0.05 is under the
        // 0.1 allowed, and they stay.
        Vec4 const d = DropY(Sub(mCarriedRoot.t, mEntityTransform.t));
        Vec4 const e = DropY(Sub(ren->location->Position(), mCarriedRoot.t));
        float const lengthE = Length(e);
        if (Dot(d, e) < mSlideDotLimit && lengthE > mSlideRatio * Length(d) && lengthE > mSlideMinimum)
            for (int s = 0; s < GetSlotCount(); ++s)
                if (IsGroundSlot(*GetSlot(s)))
                    RecordAndResetSlot(*GetSlot(s));
    }

    // Plants held a long time while the root crept away.
    float const dt = mStepTime;
    if (dt < VintraMath::kEpsilon)
        return;
    // Squares are compared to spare a square root. A gap of 0.004 in a step of 0.02 is a speed of
    // 0.2, over the 0.15 limit, so every plant's clock starts again.
    if (LengthSq(Sub(mEntityTransform.t, mCarriedRoot.t)) / (dt * dt) > mRootSpeedLimit * mRootSpeedLimit) {
        for (int s = 0; s < GetSlotCount(); ++s)
            for (ConstraintEntry& e : GetSlot(s)->entries)
                e.timePlanted = 0.0f;
        return;
    }
    float longest = 0.0f;
    for (int s = 0; s < GetSlotCount(); ++s) {
        ConstraintSlot const& slot = *GetSlot(s);
        for (int i = 0; i < slot.entryCount; ++i)
            if (IsEntryActive(slot.entries[i]))
                longest = std::max(longest, slot.entries[i].timePlanted);
    }
    if (longest <= mLongPlantTime) {
        mLongPlantLatched = false;
        return;
    }
    TQPair root;
    pose.GetBoneModelSpace(0, root);
    Vec4 const rootPosition(root.t.x, root.t.y, root.t.z);
    // The root's place is noted once, when a plant passes 10 seconds, and tested only beyond 20.
    // The latch opens again when no active plant is over 10 seconds.
    if (!mLongPlantLatched) {
        mLongPlantLatched = true;
        mLatchedRoot = rootPosition;
    }
    if (longest > 2.0f * mLongPlantTime &&
        LengthSq(Sub(mLatchedRoot, rootPosition)) > mLongPlantDrift * mLongPlantDrift)
        ResetAll();
}

void GameAnimConstraintSolver::SetFrameTransforms(TQPair const& entity, TQPair const& root, float dt)
{
    mEntityTransform = entity;
    mCarriedRoot = root;
    MorvekPhysicsEntity_Base* support = MovingSupport();
    if (!support)
        return;
    MorvekPhysicsEntity_Havok const* body = KitBodyOf(support);
    Vec4 const v = body->GetLinearVelocity();
    mCarriedRoot.t = Add(Vec4(mCarriedRoot.t.x, mCarriedRoot.t.y, mCarriedRoot.t.z), Scale(v, dt));
    Vec4 const w = body->GetAngularVelocity();
    float const speed = Length(w);
    if (speed == 0.0f)
        return;
    // Too slow a spin gives no reliable direction, so the up axis stands in.
    Vec4 const axis = LengthSq(w) < VintraMath::kEpsilon ? Vec4(0, 1, 0) : Scale(w, 1.0f / speed);
    Quat const q = AxisAngle(axis, speed * dt);
    Vec4 const c = body->GetCenterOfMassWorld();
    Vec4 const centre(c.x, c.y, c.z);
    // The root swings about the body's centre of mass. At 2 units from the axis, 1 radian a second
    // and a step of 0.02, it moves about 0.04 along the circle.
    mCarriedRoot.t = Add(centre, Rotate(q, Sub(mCarriedRoot.t, centre)));
    mCarriedRoot.q = Mul(q, mCarriedRoot.q);
}

} // namespace Morvek
