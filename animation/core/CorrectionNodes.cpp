/*
 * Bends limbs toward goals, overrides channels of one bone, and moves or turns a bone toward a
 * target, all by writing new local transforms into the node's pose. A change is kept as a delta D
 * with new local = old local ∘ D, so a later update can damp it and put it on a new pose without
 * solving again. An ApplyModifier chooses between reusing stored deltas while its block is blended
 * out, its handling of an inactive modifier, and a fresh computation that a fade-in may weaken.
 * The IK steps run in a fixed order, since they hand chains and targets on through member arrays.
 */
#include "animation/core/CorrectionNodes.h"

#include "animation/core/BlockModifier.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/IKSolver.h"
#include "animation/core/PlaybackTree.h"
#include "animation/core/Pose.h"
#include "animation/core/Skeleton.h"
#include "animation/core/SourceNodes.h"
#include "animation/core/VecOps.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/DerivedRotations.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Morvek::Animation {

using namespace VecOps;

namespace {

// Vectors whose squared length is below this count as having no direction, which keeps the
// divisions by length further down away from zero. In plain length the limit is about 0.000345.
constexpr float kTinyLengthSq = 1.1920929e-7f;

// Falls back both when the CRC has no known name and when the name found is empty, so the debug
// strings do not end up with a blank bone.
const char* BoneName(uint32_t crc, const char* fallback)
{
    const char* name = CrcToNameString(crc);
    return name && *name ? name : fallback;
}

bool IsBone(Pose const& pose, int bone) { return bone >= 0 && bone < pose.GetBoneCount(); }

// Multiplies the delta on the right, so it acts in the bone's own space. That is why a delta
// measured against parent space or against bone 0 can be put on the local transform alike: P ∘
// local ∘ D moves the bone by D whatever P is. The bone index must be valid.
void ApplyDelta(Pose& pose, int bone, TQPair const& delta)
{
    pose.SetBoneTQ(bone, Compose(*pose.GetBoneTQ(bone), delta));
}

// The part of q turning about the unit axis.
Quat Twist(Quat const& q, Vec4 const& axis)
{
    Quat out;
    VintraMath::QuatFromAxisAndVectors(out, q, axis);
    return out;
}

// The queries every correction node answers from its (first) modifier.
int32_t PlacementOf(BlockModifier const* m) { return m ? m->Block()->mNodePlacement : kDefBlockModifierUnknownPlacement; }
bool PreventsDuplicates(BlockModifier const* m) { return m && m->Block()->mPreventDuplicates; }
bool SameEffect(BlockModifier const* a, BlockModifier const* b) { return a && b && a->IsEquivalentTo(b); }

} // namespace

// --- IK node -------------------------------------------------------------------------------

IKNode::IKNode(PlaybackNode* child) : ModifierNode(child)
{
    // The index arrays have no initialisers in the class. -1 marks a limb as unresolved, and the
    // later steps skip a modifier whose end joint is negative.
    for (auto& chain : mChainBones)
        chain[0] = chain[1] = chain[2] = -1;
    for (int& bone : mReferenceBones)
        bone = -1;
    for (int& bone : mBodyRootEndBones)
        bone = -1;
}

void IKNode::SetModifier(BlockModifierIK const* modifier)
{
    // The node works on one modifier from here on, in slot 0. Clearing the resolved flag makes the
    // next ApplyModifier look the bones up again, and the three joint corrections of that slot
    // return to the identity so nothing of the former modifier is reapplied.
    mModifierCount = 1;
    mBonesResolved = false;
    mModifiers[0] = modifier;
    for (int k = 0; k < 3; ++k)
        mCorrections[k] = TQPair();
}

std::string IKNode::GetDebugString() const
{
    std::string s = "IKNode (";
    for (int i = 0; i < mModifierCount; ++i) {
        if (i > 0)
            s += ", ";
        s += BoneName(uint32_t(mModifiers[i]->IKBlock()->mEndEffector), "<unknown bone>");
    }
    if (mModifierCount > 0)
        s += ")";
    return s;
}

int32_t IKNode::GetNodePlacement() const { return PlacementOf(mModifiers[0]); }

bool IKNode::PreventDuplicates() const { return PreventsDuplicates(mModifiers[0]); }

bool IKNode::IsEquivalentTo(ModifierNode const* other) const
{
    return other && other->Is(AnimTypes::IKNode) && SameEffect(mModifiers[0], static_cast<IKNode const*>(other)->mModifiers[0]);
}

// Turns bone names into indices once per modifier. The limb is found upward from the end effector:
// its parent is the middle joint and its grandparent the root joint. With parents[7] = 6 and
// parents[6] = 5, end effector 7 gives the chain 5, 6, 7. An end bone with fewer than two
// ancestors leaves the whole chain at -1, so testing chain[2] is enough later on.
void IKNode::ResolveBones(Pose const& pose)
{
    mBonesResolved = true;
    Skeleton const* skeleton = pose.GetSkeleton();
    mBodyRootBone = -1;
    if (!skeleton || mModifierCount == 0)
        return;
    int const* parents = skeleton->GetParents();
    mBodyRootBone = skeleton->FindBoneIndex(uint32_t(mModifiers[0]->IKBlock()->mBodyRoot));
    for (int m = 0; m < mModifierCount; ++m) {
        DefRAnimBlockModifierIK const* d = mModifiers[m]->IKBlock();
        int* chain = mChainBones[m];
        chain[0] = chain[1] = chain[2] = -1;
        mReferenceBones[m] = -1;
        int const end = skeleton->FindBoneIndex(uint32_t(d->mEndEffector));
        if (end < 0)
            continue;
        int const middle = parents[end];
        int const root = middle >= 0 ? parents[middle] : -1;
        if (middle >= 0 && root >= 0) {
            chain[0] = root;
            chain[1] = middle;
            chain[2] = end;
        }
        int const reference = d->mRefJoint != 0 ? skeleton->FindBoneIndex(uint32_t(d->mRefJoint)) : -1;
        // A reference joint that is unset or not in the skeleton falls back to the end joint, for
        // which the offset walk in ComputeTargets takes no step and yields the identity.
        mReferenceBones[m] = reference >= 0 ? reference : end;
    }
}

// Stores the model-space transforms of the three joints as the child left them. Only the root
// joint is asked of the pose; the other two follow by composing their locals. On the first update
// there is no earlier chain, so the capture is also copied to the previous one, which the blend in
// SolveAndApply uses as its base.
void IKNode::CaptureChains(Pose const& pose)
{
    for (int m = 0; m < mModifierCount; ++m) {
        int const* chain = mChainBones[m];
        if (chain[2] < 0)
            continue;
        TQPair* c = &mCurrentChain[m * 3];
        pose.GetBoneModelSpace(chain[0], c[0]);
        c[1] = Compose(c[0], *pose.GetBoneTQ(chain[1]));
        c[2] = Compose(c[1], *pose.GetBoneTQ(chain[2]));
        if (IsFirstUpdate())
            for (int k = 0; k < 3; ++k)
                mPreviousChain[m * 3 + k] = c[k];
    }
}

// Finds where the end joint must go so that an offset point attached to it meets the goal. It
// reads the captured chains, so CaptureChains has to come first.
void IKNode::ComputeTargets(Pose const& pose)
{
    int const* parents = pose.GetSkeleton()->GetParents();
    for (int m = 0; m < mModifierCount; ++m) {
        int const* chain = mChainBones[m];
        if (chain[2] < 0)
            continue;
        DefRAnimBlockModifierIK const* d = mModifiers[m]->IKBlock();
        TQPair const end = mCurrentChain[m * 3 + 2];
        TQPair goal = end;
        int32_t const mode = HasSecondaryTarget(mModifiers[m], goal);
        // Without a goal the end joint's present transform becomes the target. The limb is still
        // solved afterwards, and the body root step still sees a valid entry.
        if (mode == kNoTarget) {
            mTargets[m] = end;
            continue;
        }
        // The reference joint's offset from the end joint.
        TQPair reference;
        // Climbs from the reference joint to the end joint, putting each local transform in front
        // of the product so far. For end 7, 8 below it and reference 9 below 8, the result is
        // local[8] ∘ local[9].
        for (int b = mReferenceBones[m]; b >= 0 && b != chain[2]; b = parents[b])
            reference = Compose(*pose.GetBoneTQ(b), reference);
        TQPair offset = Compose(reference, FromDef(d->mTargetOffset));
        if (d->mHasAuxTargetOffset) {
            TQPair const aux = FromDef(d->mAuxTargetOffset);
            Vec4 const P = Compose(end, offset).t;
            Vec4 const A = Compose(end, Compose(reference, aux)).t;
            Vec4 const seg = Sub(A, P);
            float const len2 = LengthSq(seg);
            // Two offsets span a segment from P to A, and h is the place on it nearest the goal,
            // held within the ends. With P at the origin, A at (10, 0, 0) and the goal at (4, 3,
            // 0), h = 40 / 100 = 0.4. A segment without length gives h = 0, which avoids dividing
            // by zero.
            float const h = len2 > 0.0f ? std::clamp(Dot(Sub(goal.t, P), seg) / len2, 0.0f, 1.0f) : 0.0f;
            TQPair const main = FromDef(d->mTargetOffset);
            // The point is interpolated between the two offsets in the reference joint's space.
            // Its own rotation is the identity, so with an auxiliary offset only the reference
            // joint's rotation remains in the offset.
            offset = Compose(reference, TQPair(Add(main.t, Scale(Sub(aux.t, main.t), h)), Quat()));
        }
        TQPair& target = mTargets[m];
        if (mode == kPositionOnly) {
            target.q = end.q;
            // Solves target ∘ offset = goal for the translation alone, with the rotation held at
            // that of the end joint. The offset must be turned by the same rotation the target
            // keeps, or the offset point would miss the goal.
            target.t = Sub(goal.t, Rotate(end.q, offset.t));
        } else if (mode == kOrientationOnly) {
            target.t = end.t;
            // Solves target.q · offset.q = goal.q, while the end joint's position stays the target
            // position.
            target.q = Normalized(Mul(goal.q, Conjugate(offset.q)));
        } else {
            target = Compose(goal, Inverse(offset));
        }
        if (d->mDoDebugDraw)
            DrawTargetDebug(goal, target, end);
    }
}

// Shifts the body root so the limbs that allow it can reach their targets. Their goals and end
// bones are packed to the front of two arrays: if only modifiers 0 and 2 qualify, they fill
// entries 0 and 1. Nothing moves when none qualifies or the body root bone was not found.
void IKNode::AdjustBodyRoot(Pose& pose, IKSolver& solver)
{
    int count = 0;
    for (int m = 0; m < mModifierCount; ++m)
        if (mModifiers[m]->IKBlock()->mCanMoveBodyRoot && mChainBones[m][2] >= 0) {
            mBodyRootGoals[count] = mTargets[m];
            mBodyRootEndBones[count] = mChainBones[m][2];
            ++count;
        }
    if (count == 0 || !IsBone(pose, mBodyRootBone))
        return;
    Vec4 offset;
    solver.AdjustBodyRoot(pose, mBodyRootEndBones, mBodyRootGoals, count, offset);
    // The solver's offset is added to model-space chains below, but the bone's translation is
    // local, so it is first turned back by the parent's rotation. A body root without a parent
    // uses the pose's root transform instead.
    Quat parentRotation = pose.GetRootTransform().q;
    int const parent = pose.GetSkeleton()->GetParents()[mBodyRootBone];
    if (parent >= 0)
        pose.GetBoneRotation(parent, parentRotation);
    TQPair* local = pose.GetBoneTQ(mBodyRootBone);
    local->t = Add(local->t, Rotate(Conjugate(parentRotation), offset));
    // The captured chains are moved by the same offset, so SolveAndApply starts from the shifted
    // limb without a second capture.
    for (int m = 0; m < mModifierCount; ++m)
        if (mChainBones[m][2] >= 0)
            for (int k = 0; k < 3; ++k)
                mCurrentChain[m * 3 + k].t = Add(mCurrentChain[m * 3 + k].t, offset);
}

void IKNode::SolveAndApply(Pose& pose, IKSolver& solver, float weight)
{
    Skeleton const* skeleton = pose.GetSkeleton();
    for (int m = 0; m < mModifierCount; ++m) {
        int const* chain = mChainBones[m];
        if (chain[2] < 0)
            continue;
        TQPair const* current = &mCurrentChain[m * 3];
        TQPair const* previous = &mPreviousChain[m * 3];
        TQPair solved[3];
        solver.SolveLimb(current, mTargets[m], skeleton->FindHingeAxis(chain[2]), solved);
        // A negative weight means no fade and leaves the solution whole. Otherwise the joint is
        // blended from its captured to its solved transform, both expressed relative to the
        // previous chain's joint, and the result is taken back to model space.
        if (weight >= 0.0f)
            for (int k = 0; k < 3; ++k) {
                TQPair const back = Inverse(previous[k]);
                solved[k] = Compose(previous[k], Lerp(Compose(back, current[k]), Compose(back, solved[k]), weight));
            }
        if (mModifiers[m]->IKBlock()->mDoDebugDraw)
            DrawSolveDebug(current, solved);
        // Model = parent ∘ local, so the captured root joint times its inverse local gives the
        // model transform of the limb's parent, even where the root joint has no parent bone. This
        // must be read before the loop overwrites that local.
        TQPair parent = Compose(current[0], Inverse(*pose.GetBoneTQ(chain[0])));
        for (int k = 0; k < 3; ++k) {
            TQPair newLocal = Compose(Inverse(parent), solved[k]);
            newLocal.q = Normalized(newLocal.q);
            // The correction compares the old local with the new one, so it has to be taken before
            // SetBoneTQ. After that the solved joint serves as parent of the next one down the
            // limb.
            mCorrections[m * 3 + k] = Compose(Inverse(*pose.GetBoneTQ(chain[k])), newLocal);
            pose.SetBoneTQ(chain[k], newLocal);
            parent = solved[k];
        }
    }
    // The chain captured in this update, body root shift included, becomes the previous chain of
    // the next solve. Only the pointers change places; the solved joints are not kept.
    std::swap(mCurrentChain, mPreviousChain);
}

// Puts the stored joint corrections on the present pose without solving. The damping is one minus
// the weight: an outgoing weight of 0.25 damps by 0.75.
void IKNode::ReapplyCorrections(Pose& pose, float weight)
{
    for (int m = 0; m < mModifierCount; ++m)
        if (mChainBones[m][2] >= 0)
            for (int k = 0; k < 3; ++k)
                ApplyDelta(pose, mChainBones[m][k], Damped(mCorrections[m * 3 + k], 1.0f - weight));
}

void IKNode::ApplyModifier(PlaybackUpdateContext& context)
{
    if (context.mIKSolver == nullptr || mModifierCount == 0 || mPose == nullptr || !mPose->GetSkeleton())
        return;
    Pose& pose = *mPose;
    if (!mBonesResolved)
        ResolveBones(pose);
    BlockNode* block = GetBlockNode();
    // Tested before the activity check, so during an active transition the stored corrections
    // follow the block's outgoing weight, whatever the modifier's state.
    if (block && block->IsUnderActiveTransition(this)) {
        float const x = block->GetOutgoingWeight(this);
        ReapplyCorrections(pose, x);
        mLastWeight = x;
        return;
    }
    bool const fadingIn = IsFadingIn();
    // -1 tells SolveAndApply there is no fade. Zero cannot serve for that, being a real fade-in
    // weight.
    float const x = fadingIn ? GetFadeInWeight() : -1.0f;
    if (IsInactive(mModifiers[0])) {
        ReapplyCorrections(pose, 1.0f);
        mLastWeight = 1.0f;
        return;
    }
    CaptureChains(pose);
    ComputeTargets(pose);
    AdjustBodyRoot(pose, *context.mIKSolver);
    SolveAndApply(pose, *context.mIKSolver, x);
    mLastWeight = fadingIn ? x : 1.0f;
}

// --- override-transform node ---------------------------------------------------------------

void OverrideTransformNode::TrackBone(bool add) const
{
    if (!mModifier)
        return;
    DefRAnimBlockModifierOverrideTransform const* d = mModifier->OverrideBlock();
    BlockNode* block = GetBlockNode();
    if (d->mSourceType != kCopyFromBlock || !block)
        return;
    if (add)
        block->AddTrackedBone(uint32_t(d->mBone), d->mCoordType != 0);
    else
        block->RemoveTrackedBone(uint32_t(d->mBone), d->mCoordType != 0);
}

void OverrideTransformNode::SetModifier(BlockModifierOverrideTransform const* modifier)
{
    // The old modifier's request is withdrawn before the pointer changes, because TrackBone reads
    // the bone and coordinate type from mModifier.
    TrackBone(false);
    mModifier = modifier;
    TrackBone(true);
}

void OverrideTransformNode::BindToBlockController(BlockNode const* blockNode)
{
    ModifierNode::BindToBlockController(blockNode);
    // A modifier set before the node had a block could not register its bone, so the request is
    // made here. If the block comes first, SetModifier makes it.
    TrackBone(true);
}

int32_t OverrideTransformNode::GetNodePlacement() const { return PlacementOf(mModifier); }

bool OverrideTransformNode::PreventDuplicates() const { return PreventsDuplicates(mModifier); }

bool OverrideTransformNode::IsEquivalentTo(ModifierNode const* other) const
{
    return other && other->Is(AnimTypes::OverrideTransformNode) && SameEffect(mModifier, static_cast<OverrideTransformNode const*>(other)->mModifier);
}

// Returns the change D that takes the bone's current transform to the wanted one: D =
// inverse(current) ∘ wanted. Current is the local transform for coordinate type 0, else the
// transform relative to bone 0. If the block has no tracked transform for the bone, the identity
// leaves the bone alone.
TQPair OverrideTransformNode::ComputeDelta(Pose const& pose, int bone) const
{
    DefRAnimBlockModifierOverrideTransform const* d = mModifier->OverrideBlock();
    TQPair current;
    if (d->mCoordType == 0)
        current = *pose.GetBoneTQ(bone);
    else
        pose.GetBoneRelative(bone, 0, current);
    TQPair delta;
    if (d->mSourceType == kFixedValue) {
        delta = Compose(Inverse(current), FromDef(d->mTransform));
    } else if (d->mSourceType == kCopyFromBlock) {
        BlockNode const* block = GetBlockNode();
        TQPair const* tracked = block ? block->FindTrackedBone(uint32_t(d->mBone)) : nullptr;
        if (!tracked)
            return TQPair();
        delta = Compose(Inverse(current), Compose(*tracked, FromDef(d->mTransform)));
    }
    // Bits 0 to 2 keep translation X, Y, Z and bits 3 to 5 keep rotation X, Y, Z, both along the
    // bone's current axes since the delta lives in its space. Flags 11 (binary 001011) keep X and
    // Y translation and the rotation about X.
    int const flags = d->mChannelFlags;
    if (!(flags & 1))
        delta.t.x = 0.0f;
    if (!(flags & 2))
        delta.t.y = 0.0f;
    if (!(flags & 4))
        delta.t.z = 0.0f;
    Vec4 const axes[3] = {Vec4(1, 0, 0), Vec4(0, 1, 0), Vec4(0, 0, 1)};
    int const rotation = (flags >> 3) & 7;
    int const set = ((rotation & 1) != 0) + ((rotation & 2) != 0) + ((rotation & 4) != 0);
    if (set == 0) {
        delta.q = Quat();
    } else if (set == 1) {
        delta.q = Twist(delta.q, axes[rotation == 1 ? 0 : rotation == 2 ? 1 : 2]);
    } else if (set == 2) {
        // With two rotation axes kept, the turn about the third is divided out. Rotation bits 5 (X
        // and Z) give clear = 1, so the twist about Y is removed. With all three set the rotation
        // passes through unchanged.
        int const clear = (rotation & 1) == 0 ? 0 : (rotation & 2) == 0 ? 1 : 2;
        delta.q = Normalized(Mul(delta.q, Conjugate(Twist(delta.q, axes[clear]))));
    }
    return delta;
}

void OverrideTransformNode::ApplyModifier(PlaybackUpdateContext&)
{
    if (!mModifier || !mPose || !mPose->GetSkeleton())
        return;
    Pose& pose = *mPose;
    DefRAnimBlockModifierOverrideTransform const* d = mModifier->OverrideBlock();
    mBone = pose.GetSkeleton()->FindBoneIndex(uint32_t(d->mBone));
    if (!IsBone(pose, mBone))
        return;
    BlockNode* block = GetBlockNode();
    if (d->mDampIfBlendingOut && block && block->IsUnderActiveTransition(this)) {
        ApplyDelta(pose, mBone, Damped(mStoredDelta, 1.0f - block->GetOutgoingWeight(this)));
        return;
    }
    TQPair delta;
    if (IsInactive(mModifier)) {
        if (!d->mHoldValueWhenStopped) {
            mStoredDelta = TQPair();
            return;
        }
        delta = mStoredDelta;
    } else {
        delta = ComputeDelta(pose, mBone);
    }
    delta.Damp(1.0f - d->mWeight);
    // Stored after the weight but before the fade-in damping, so a later blend-out starts from the
    // weighted delta and not from one cut down by the fade-in.
    mStoredDelta = delta;
    if (d->mDampIfBlendingIn && IsFadingIn())
        delta.Damp(1.0f - GetFadeInWeight());
    ApplyDelta(pose, mBone, delta);
}

std::string OverrideTransformNode::GetDebugString() const
{
    if (!mModifier)
        return "Override transform <EMPTY>";
    DefRAnimBlockModifierOverrideTransform const* d = mModifier->OverrideBlock();
    std::ostringstream s;
    TQPair const t = FromDef(d->mTransform);
    auto numbers = [&]() {
        s << " rot = " << t.q.x << ' ' << t.q.y << ' ' << t.q.z << ' ' << t.q.w << ", pos = " << t.t.x << ' ' << t.t.y
          << ' ' << t.t.z;
    };
    s << "Override bone " << BoneName(uint32_t(d->mBone), "(null)") << ' ';
    if (d->mSourceType == kFixedValue) {
        s << " to";
        numbers();
    } else if (d->mSourceType == kCopyFromBlock) {
        BlockNode const* block = GetBlockNode();
        if (!block) {
            s << "from missing source (no effect)";
        } else {
            s << "from block " << block->GetBlock().Def()->mName;
            // Distance of the rotation from the identity quaternion (0, 0, 0, 1); together with
            // the length of the translation it keeps a negligible adjustment out of the text.
            float const dq = std::sqrt(t.q.x * t.q.x + t.q.y * t.q.y + t.q.z * t.q.z + (t.q.w - 1) * (t.q.w - 1));
            if (dq > 0.0001f || Length(t.t) > 0.0001f) {
                s << " with adjustment:";
                numbers();
            }
        }
    }
    int const flags = d->mChannelFlags;
    s << "\n; Channels: trans = [";
    for (int i = 0; i < 3; ++i)
        if (flags & (1 << i))
            s << "XYZ"[i] << ' ';
    s << "], rot = [";
    for (int i = 0; i < 3; ++i)
        if (flags & (8 << i))
            s << "XYZ"[i] << ' ';
    s << "]";
    return s.str();
}

// --- track-target node ---------------------------------------------------------------------

void TrackTargetNode::SetModifier(BlockModifierTrackTarget const* modifier)
{
    mModifier = modifier;
    mStoredDelta = TQPair();
}

int32_t TrackTargetNode::GetNodePlacement() const { return PlacementOf(mModifier); }

bool TrackTargetNode::PreventDuplicates() const { return PreventsDuplicates(mModifier); }

bool TrackTargetNode::IsEquivalentTo(ModifierNode const* other) const
{
    return other && other->Is(AnimTypes::TrackTargetNode) && SameEffect(mModifier, static_cast<TrackTargetNode const*>(other)->mModifier);
}

// Moves bone and slave together until the slave's distance to the target lies within the allowed
// range. Types 1 and 2 measure and move along an axis, 3 and 4 in the plane across it, 5 in any
// direction. For 1 and 3 the axis is given in the bone's space and turned with it; for 2 and 4 it
// is fixed in bone 0's space.
void TrackTargetNode::ApplyTranslation(TQPair const& target, TQPair& bone, TQPair& slave)
{
    DefRAnimBlockModifierTrackTarget const* d = mModifier->TrackTargetBlock();
    int const type = d->mTranslateType;
    if (type == 0)
        return;
    Vec4 v = Sub(target.t, slave.t);
    Vec4 axis = FromDef(d->mTranslationAxis);
    if (type == 1 || type == 3)
        axis = Rotate(bone.q, axis);
    if (type >= 1 && type <= 4) {
        if (LengthSq(axis) < kTinyLengthSq)
            return;
        axis = Scale(axis, 1.0f / Length(axis));
        Vec4 const along = Scale(axis, Dot(v, axis));
        v = type <= 2 ? along : Sub(v, along);
    } else if (type != 5) {
        return;
    }
    float l = Length(v);
    if (l * l < kTinyLengthSq || l < 1.1920929e-7f)
        return;
    Vec4 const dir = Scale(v, 1.0f / l);
    // What remains in l is the signed step toward the target. With limits 2 and 5, a distance of 7
    // gives 2 (closer), 1.5 gives -0.5 (away) and 3 gives 0.
    if (l < d->mMinPosDist)
        l -= d->mMinPosDist;
    else if (l > d->mMaxPosDist)
        l -= d->mMaxPosDist;
    else
        l = 0.0f;
    l = std::min(l, d->mMaxTranslation);
    if (d->mDoDebugDraw)
        DrawTranslationDebug(dir, l);
    bone.t = Add(bone.t, Scale(dir, l));
    slave.t = Add(slave.t, Scale(dir, l));
}

// Turns the bone about its own position, either to aim at the target's position (orient target 0)
// or to match the slave's rotation to the target's (1). Rotate types 1 and 2 allow only turns
// about one axis, given in the bone's space or in bone 0's.
void TrackTargetNode::ApplyRotation(TQPair const& target, TQPair& bone, TQPair& slave)
{
    DefRAnimBlockModifierTrackTarget const* d = mModifier->TrackTargetBlock();
    int const type = d->mRotateType;
    if (type == 0)
        return;
    Vec4 rotationAxis = FromDef(d->mRotationAxis);
    if (type == 1)
        rotationAxis = Rotate(bone.q, rotationAxis);
    bool const constrained = type == 1 || type == 2;
    if (constrained) {
        if (LengthSq(rotationAxis) < kTinyLengthSq)
            return;
        rotationAxis = Scale(rotationAxis, 1.0f / Length(rotationAxis));
    }
    Quat q;
    if (d->mOrientTarget == 0) {
        Vec4 toTarget = Sub(target.t, bone.t);
        Vec4 const orient = FromDef(d->mOrientVec);
        if (std::fabs(LengthSq(orient) - 1.0f) > 0.001f)
            return;
        Vec4 const a = Rotate(bone.q, orient);
        Vec4 const e = Sub(Compose(bone, TQPair(FromDef(d->mOrientVecOffset), Quat())).t, bone.t);
        float const ae = Dot(a, e);
        // The aim line starts at e, away from the pivot, so turning its direction straight to the
        // target would miss. The point e + s·a is sought that lies as far from the pivot as the
        // target: s = sqrt(root) - a·e. With a = (1, 0, 0), e = (0, 3, 0) and the target 5 away,
        // root = 16, s = 4 and the aim point is (4, 3, 0). A negative root means no such point
        // exists.
        float const root = ae * ae - (LengthSq(e) - LengthSq(toTarget));
        if (root < 0.0f)
            return;
        Vec4 aim = Add(e, Scale(a, std::sqrt(root) - ae));
        if (constrained) {
            // With the axis part taken out of both vectors, the rotation between them is one about
            // the allowed axis.
            toTarget = Reject(toTarget, rotationAxis);
            aim = Reject(aim, rotationAxis);
        }
        // Zero-length aim or target directions give the identity.
        VintraMath::QuatFromTwoVectors(&q, aim, toTarget);
    } else if (d->mOrientTarget == 1) {
        q = Normalized(Mul(target.q, Conjugate(slave.q)));
        if (constrained)
            q = Twist(q, rotationAxis);
    }
    Vec4 axis;
    float angle = 0.0f;
    VintraMath::QuatToAxisAngle(q, axis, &angle);
    // The limits below compare magnitudes, so a negative angle is first changed to the same turn
    // about the opposite axis.
    if (angle < 0.0f) {
        angle = -angle;
        axis = Scale(axis, -1.0f);
    }
    if (angle < d->mMinOrientDist)
        angle -= d->mMinOrientDist;
    else if (angle > d->mMaxOrientDist)
        angle -= d->mMaxOrientDist;
    else
        angle = 0.0f;
    // The excess beyond the limits is the turn to make: limits 0.1 and 0.5 with an angle of 0.8
    // leave 0.3. The cap works in both directions and needs mMaxRotation to be zero or more, as
    // std::clamp requires ordered bounds.
    angle = std::clamp(angle, -d->mMaxRotation, d->mMaxRotation);
    if (angle == 0.0f || LengthSq(axis) < kTinyLengthSq)
        return;
    axis = Scale(axis, 1.0f / Length(axis));
    TQPair r;
    // Rotating about bone.t keeps the bone in place while the slave swings around it.
    r.FromRotationAboutPoint(AxisAngle(axis, angle), bone.t);
    if (d->mDoDebugDraw)
        DrawRotationDebug(r);
    bone = Compose(r, bone);
    slave = Compose(r, slave);
}

// Works relative to bone 0, into which the model-space target is converted. The slave is carried
// along as bone ∘ its offset, then translation runs before rotation, so the aim is computed from
// the moved position. The result is the change from the starting transform, ready for ApplyDelta.
TQPair TrackTargetNode::ComputeDelta(Pose const& pose)
{
    DefRAnimBlockModifierTrackTarget const* d = mModifier->TrackTargetBlock();
    pose.GetBoneModelSpace(0, mRootTransform);
    TQPair bone;
    pose.GetBoneRelative(mBone, 0, bone);
    TQPair const start = bone;
    TQPair slaveFromBone;
    pose.GetBoneRelative(mSlaveBone, mBone, slaveFromBone);
    TQPair slave = Compose(Compose(bone, slaveFromBone), FromDef(d->mSlaveBoneOffset));
    TQPair target;
    if (mUseExplicitTarget)
        target = mExplicitTarget;
    else
        GetTarget(target);
    target = Compose(Inverse(mRootTransform), target);
    if (d->mDoDebugDraw)
        DrawTargetDebug(Compose(mRootTransform, target), Compose(mRootTransform, bone), Compose(mRootTransform, slave));
    ApplyTranslation(target, bone, slave);
    ApplyRotation(target, bone, slave);
    return Compose(Inverse(start), bone);
}

void TrackTargetNode::ApplyModifier(PlaybackUpdateContext&)
{
    if (!mModifier || !mPose || !mPose->GetSkeleton())
        return;
    Pose& pose = *mPose;
    DefRAnimBlockModifierTrackTarget const* d = mModifier->TrackTargetBlock();
    if (!mBonesResolved) {
        mBonesResolved = true;
        Skeleton const* skeleton = pose.GetSkeleton();
        mBone = skeleton->FindBoneIndex(uint32_t(d->mBone));
        mSlaveBone = mBone;
        if (d->mSlaveBone != 0) {
            int const slave = skeleton->FindBoneIndex(uint32_t(d->mSlaveBone));
            // The slave must be the bone itself or hang below it, since only then does moving the
            // bone carry it along. Otherwise the index becomes -1 and the node leaves the pose
            // alone.
            mSlaveBone = mBone >= 0 && slave >= 0 && skeleton->IsAncestorOrSelf(mBone, slave) ? slave : -1;
        }
    }
    if (!IsBone(pose, mBone) || !IsBone(pose, mSlaveBone))
        return;
    BlockNode* block = GetBlockNode();
    if (block && block->IsUnderActiveTransition(this)) {
        ApplyDelta(pose, mBone, Damped(mStoredDelta, 1.0f - block->GetOutgoingWeight(this)));
        return;
    }
    TQPair delta;
    if (IsInactive(mModifier)) {
        if (!d->mHoldValueWhenStopped) {
            mStoredDelta = TQPair();
            return;
        }
        delta = mStoredDelta;
    } else {
        delta = ComputeDelta(pose);
    }
    // Goes a fixed share of the way from the last delta to the new one at every update: with a
    // weight of 0.25, a quarter of the gap. While a stopped value is held both ends are equal, so
    // the delta stays put.
    delta = Lerp(mStoredDelta, delta, d->mTrackingWeight);
    mStoredDelta = delta;
    if (d->mDampIfBlendingIn && IsFadingIn())
        delta.Damp(1.0f - GetFadeInWeight());
    ApplyDelta(pose, mBone, delta);
}

std::string TrackTargetNode::GetDebugString() const
{
    if (!mModifier)
        return "Tracking for (null): ";
    DefRAnimBlockModifierTrackTarget const* d = mModifier->TrackTargetBlock();
    std::ostringstream s;
    s << "Tracking for " << BoneName(uint32_t(d->mBone), "(null)") << ": ";
    // Writes the closing bracket too, matching the one opened in the case labels.
    auto axis = [&](DefSchemaVector const& v) { s << v.x << ' ' << v.y << ' ' << v.z << ")"; };
    switch (d->mTranslateType) {
    case 1: s << "Trans L ("; axis(d->mTranslationAxis); break;
    case 2: s << "Trans W ("; axis(d->mTranslationAxis); break;
    case 3: s << "Trans PL ("; axis(d->mTranslationAxis); break;
    case 4: s << "TransPW ("; axis(d->mTranslationAxis); break;
    case 5: s << "Trans freely"; break;
    default: break;
    }
    if (d->mTranslateType != 0 && d->mRotateType != 0)
        s << "; ";
    switch (d->mRotateType) {
    case 1: s << "Rot L ("; axis(d->mRotationAxis); break;
    case 2: s << "Rot W ("; axis(d->mRotationAxis); break;
    case 3: s << "Rot freely"; break;
    default: break;
    }
    if (d->mRotateType != 0)
        s << (d->mOrientTarget == 0 ? " to target pos" : d->mOrientTarget == 1 ? " to orient" : "");
    return s.str();
}

} // namespace Morvek::Animation
