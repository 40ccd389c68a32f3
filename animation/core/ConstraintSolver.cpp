/*
 * Turns the plant windows of the playing blocks into pose corrections, so that a planted point
 * such as a foot stays on its target. Solve gathers the windows that are open or about to open as
 * candidates, matches them with the entries held since the last call, and puts the rest into
 * slots, one slot per end effector. UpdateSlot then works out a slot's targets and the goal of its
 * effector, and the hips and limb steps move the pose toward that goal. Slots, limbs and the hips
 * history persist between calls, and mLimbs[i] belongs to mSlots[i], so both arrays must keep the
 * same order. The order of steps in Solve matters, because later steps read nodes, times and goals
 * that earlier ones have refreshed.
 */
#include "animation/core/ConstraintSolver.h"

#include "animation/core/AnimSystemOptions.h"
#include "animation/core/BlockController.h"
#include "animation/core/BlockSampling.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/Constraint.h"
#include "animation/core/IKSolver.h"
#include "animation/core/ModifierNodes.h"
#include "animation/core/Pose.h"
#include "animation/core/PoseTasks.h"
#include "animation/core/Skeleton.h"
#include "animation/core/SourceNodes.h"
#include "animation/core/TimewarpCurve.h"
#include "animation/core/TransitionNodes.h"
#include "animation/core/VecOps.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefWrapper.h"
#include "JovTech/Core/LibJOV/math/DerivedRotations.h"

#include <algorithm>
#include <cmath>

namespace Morvek::Animation {

using namespace VecOps;

namespace {

// Seconds left below which an entry counts as arrived. UpdateSlot marks entries planted by it and
// CanMergeAcrossConnection tests by it, so both agree on what is down.
constexpr float kPlantedTime = 0.0001f;

// Gives −1 for a bone out of range as well as for −1 itself, so calls can be nested to climb two
// levels without a check in between.
int ParentOf(Pose const& pose, int bone)
{
    return bone >= 0 && bone < pose.GetBoneCount() ? pose.GetSkeleton()->GetParents()[bone] : -1;
}

TQPair ModelOf(Pose const& pose, int bone)
{
    TQPair out;
    pose.GetBoneModelSpace(bone, out);
    return out;
}

// Measured in the frame of bone 0. Composing the result onto ModelOf(pose, 0) brings it back to
// the space the goals are kept in.
TQPair RelativeToRoot(Pose const& pose, int bone)
{
    TQPair out;
    pose.GetBoneRelative(bone, 0, out);
    return out;
}

// Under the base of an overlay whose layer drives the bone.
bool MaskedByOverlay(PlaybackNode const* node, int bone)
{
    // Climbs from overlay to overlay. One that leaves the bone alone does not end the search,
    // because another further up may still drive it.
    for (PlaybackNode const* n = node; n;) {
        PlaybackNode* overlay = n->FindOverlayAbove(0, {});
        if (!overlay)
            return false;
        if (static_cast<OverlayNode*>(overlay)->HasBone(bone))
            return true;
        n = overlay;
    }
    return false;
}

Vec4 Translation(TQPair const& t) { return Vec4(t.t.x, t.t.y, t.t.z); }

// The bone in the frame of another (the root bone's own frame for 0) at a
// position of the block, both measured below the root bone.
TQPair BlockBoneIn(int bone, int frame, float position, Block const& block, BlendSet const& weights,
                   Skeleton const& skeleton)
{
    // The blended rotation is brought back to unit length before it is composed or inverted, since
    // a weighted sum of quaternions is in general shorter than 1.
    TQPair b;
    BlendBoneRelative(b, bone, 0, position, block, weights, skeleton);
    NormalizeRotation(b.q);
    if (frame <= 0)
        return b;
    TQPair f;
    BlendBoneRelative(f, frame, 0, position, block, weights, skeleton);
    NormalizeRotation(f.q);
    // Both transforms share the root bone's frame, so undoing the frame bone's leaves the bone as
    // seen from it.
    return Compose(Inverse(f), b);
}

// Adds a transform near the identity to a running mean; q and −q turn alike,
// so each rotation joins on the identity's side.
void AddToMean(TQPair& sum, TQPair t, float weight)
{
    // Without the flip, (0, 0, 0, 1) and (0, 0, 0, −1), which are the same rotation, would cancel
    // to zero in an even mean instead of giving the identity.
    if (t.q.w < 0.0f)
        t.q = Quat(-t.q.x, -t.q.y, -t.q.z, -t.q.w);
    sum.AddScaled(t, weight);
}

// A running mean has to start from zeros, rotation included. A default TQPair is the identity and
// would count as one more sample.
TQPair ZeroSum() { return TQPair(Vec4(0, 0, 0, 0), Quat(0, 0, 0, 0)); }

} // namespace

// --- slots, limbs and hips --------------------------------------------------------------------

void ConstraintSlot::Reset()
{
    // Clears what belongs to the current plants but keeps effectorCrc, effectorBone and the
    // orientation fade times, so the slot stays bound to its effector and can be filled again.
    entryCount = 0;
    for (ConstraintEntry& e : entries)
        e = ConstraintEntry();
    entryReplaced = false;
    orientResidual = Quat();
    orientFader.Clear();
    orientCorrection = Quat();
    orientBlendTime = -1.0f;
    // Marks the slot as freshly opened, which lets ApplyToPose lay down a new ground plane when a
    // ground plant enters it.
    changed = true;
    ground = GroundRecord();
    liftStart = liftEnd = 0.0f;
    // Small but not zero, because LiftedGoal and BlendedGoal divide by it.
    approachTime = 0.0001f;
}

float ConstraintSlot::TimeLeft() const
{
    // −1 stands for an empty slot. It would pass as "arrived" in a plain comparison, so callers
    // such as SolveLimb look at entryCount first.
    if (entryCount == 0)
        return -1.0f;
    float t = entries[0].TimeLeft();
    for (int i = 1; i < entryCount; ++i)
        t = std::min(t, entries[i].TimeLeft());
    // The soonest arrival counts: with 0.1 and 0.3 seconds left the slot reports 0.1.
    return t;
}

// Fills the gap with the last entry, so the live entries stay packed from index 0. Removing entry
// 0 of two makes the other one entry 0, the anchor in ComputeEffectorGoal. Callers that remove
// while looping go from the back, so the entry moved in has already been looked at.
void ConstraintSlot::RemoveEntry(int index)
{
    if (index < 0 || index >= entryCount)
        return;
    // Going from two plants to one drops the turn that aligned both points. The flag tells
    // UpdateSlot to fade that turn out instead of letting it jump.
    if (entryCount == 2)
        entryReplaced = true;
    entries[index] = entries[entryCount - 1];
    entries[entryCount - 1] = ConstraintEntry();
    --entryCount;
}

// UpdateSlot moves an entry on one state per call: added, second frame, established. Asked after
// UpdateSlot, this is therefore false in the call that added the entry and true from the next one
// on.
bool ConstraintSlot::HasEstablishedEntry() const
{
    for (int i = 0; i < entryCount; ++i)
        if (entries[i].state == ConstraintEntry::kEstablished)
            return true;
    return false;
}

// An empty slot does not count as new, so the start values taken from new slots in UpdateSlot and
// AdjustHips are not overwritten by one without plants.
bool ConstraintSlot::AllEntriesNew() const { return entryCount > 0 && !HasEstablishedEntry(); }

bool ConstraintSlot::AnyEntryExpired() const
{
    for (int i = 0; i < entryCount; ++i)
        if (entries[i].timeToEnd <= 0.0f)
            return true;
    return false;
}

// Cuts the limb off from its slot and drops the correction at once, without a fade. The fade times
// are kept; SetUpLimb sets them afterwards.
void LimbCorrection::Reset()
{
    slot = nullptr;
    for (int k = 0; k < 3; ++k) {
        snapshot[k] = residual[k] = correction[k] = TQPair();
        chain[k] = -1;
    }
    fader.Clear();
    active = false;
    startTimeLeft = 0.0f;
}

// Forgets the samples and tracked limbs but keeps the chosen bone, its resolved index and the
// averaging window.
void HipsAdjuster::Reset()
{
    historyCount = 0;
    trackedCount = 0;
}

// --- solver ------------------------------------------------------------------------------------

ConstraintSolver::ConstraintSolver(IKSolver* ik) : mIK(ik)
{
    for (int i = 0; i < kMaxSlots; ++i) {
        mSlots[i].Reset();
        mLimbs[i].Reset();
    }
    mHips.Reset();
    // The default bone to shift; SetCenterOfGravityBone replaces it. The index is looked up later,
    // in AdjustHips, as there is no skeleton here.
    mHips.boneCrc = NameCrc("Hips[0]");
    // Seconds of offsets that GetHipsOffset averages over.
    mHips.window = 0.25f;
}

// Forgets everything, including the bindings of slots to effectors and the record of released
// plants, so a plant still in its window can be taken up again by the next Solve. ResetAll differs
// on both points.
void ConstraintSolver::Clear()
{
    for (int i = 0; i < kMaxSlots; ++i) {
        mSlots[i].Reset();
        mSlots[i].effectorCrc = 0;
        mSlots[i].effectorBone = -1;
        mLimbs[i].Reset();
    }
    mSlotCount = 0;
    mHips.Reset();
    mRecordedCount = 0;
}

// Empties a slot but remembers its plants by constraint and playing id. Without the record the
// next Solve would find the same open windows and plant them again at once.
void ConstraintSolver::RecordAndResetSlot(ConstraintSlot& slot)
{
    for (int i = 0; i < slot.entryCount; ++i) {
        ConstraintEntry const& e = slot.entries[i];
        bool known = false;
        for (int r = 0; r < mRecordedCount && !known; ++r)
            known = mRecorded[r].constraint == e.constraint && mRecorded[r].playingId == e.playingId;
        // Once the record is full, further plants are released without being remembered.
        if (!known && mRecordedCount < kMaxRecorded)
            mRecorded[mRecordedCount++] = {e.constraint, e.playingId};
    }
    slot.Reset();
}

// Releases the running plants but leaves the limbs alone, so their last corrections fade out in
// FadeLimbResidual over the next calls instead of vanishing.
void ConstraintSolver::ResetAll()
{
    for (int i = 0; i < mSlotCount; ++i)
        RecordAndResetSlot(mSlots[i]);
}

void ConstraintSolver::SetEffectorOrientFadeInTime(float t)
{
    // The member serves slots opened later, and the loop reaches those already open. It also takes
    // part in how far ahead GatherFromBlock looks for windows.
    mOrientFadeIn = t;
    for (int i = 0; i < mSlotCount; ++i)
        mSlots[i].orientFadeIn = t;
}

void ConstraintSolver::SetEffectorOrientFadeOutTime(float t)
{
    mOrientFadeOut = t;
    for (int i = 0; i < mSlotCount; ++i)
        mSlots[i].orientFadeOut = t;
}

void ConstraintSolver::SetPoseAdjustFadeInTime(float t)
{
    // Kept here for SetUpLimb to copy into new limbs and pushed to the limbs in use. SolveLimb
    // starts bending a limb once its slot has no more than this time left.
    mPoseAdjustFadeIn = t;
    for (int i = 0; i < mSlotCount; ++i)
        mLimbs[i].fadeIn = t;
}

void ConstraintSolver::SetPoseAdjustFadeOutTime(float t)
{
    mPoseAdjustFadeOut = t;
    for (int i = 0; i < mSlotCount; ++i)
        mLimbs[i].fadeOut = t;
}

void ConstraintSolver::SetCenterOfGravityBone(uint32_t crc)
{
    mHips.boneCrc = crc;
    // Clearing resolved makes the next AdjustHips look the bone up again; the cached index would
    // otherwise stay in use.
    mHips.boneIndex = -1;
    mHips.resolved = false;
}

// A plain mean of the stored samples, not weighted by frame time; zero while there are none.
Vec4 ConstraintSolver::GetHipsOffset() const
{
    Vec4 sum;
    for (int i = 0; i < mHips.historyCount; ++i)
        sum = Add(sum, mHips.history[i]);
    return mHips.historyCount > 0 ? Scale(sum, 1.0f / float(mHips.historyCount)) : sum;
}

// Mode 0 stops after dropping entries of blocks that are gone, mode 1 goes on to compute the
// goals, and other modes also bend hips and limbs when there is an IK solver. Without a skeleton
// nothing is touched.
void ConstraintSolver::Solve(int32_t mode, float dt, Pose& pose, PlaybackNode* root)
{
    if (!pose.GetSkeleton())
        return;
    // Comes first, and in mode 0 too: the later steps follow the node pointer stored in an entry,
    // so entries whose block has left the tree must be gone by then.
    PruneVanishedBlocks(root);
    if (mode == 0)
        return;
    mCandidateCount = 0;
    GatherCandidates(root, pose, dt);
    // Has to precede DropDuplicateCandidates. A masked candidate still counts as offered here,
    // which keeps its record alive while the overlay covers it.
    DropRecordedCandidates();
    // Sorted by start, so that the earlier window wins among duplicates and is first to claim a
    // slot. The stable sort keeps tree order for equal times, such as several windows already open
    // at 0. From here on candidates are removed with their order kept.
    std::stable_sort(mCandidates, mCandidates + mCandidateCount,
                     [](NewConstraintInfo const& a, NewConstraintInfo const& b) { return a.timeToStart < b.timeToStart; });
    DropDuplicateCandidates();
    MatchExistingEntries();
    AssignCandidates(pose, dt);
    // A slot that lost its last entry is cleared once matching and assigning are over, so no fade
    // or ground plane of the old plant reaches the next one.
    for (int i = 0; i < mSlotCount; ++i)
        if (mSlots[i].entryCount == 0)
            mSlots[i].Reset();
    ApplyToPose(pose);
    // Only after ApplyToPose has read the flag; it marks the one call in which a refilled slot
    // gets its ground plane.
    for (int i = 0; i < mSlotCount; ++i)
        mSlots[i].changed = false;
    ReleaseMaskedSlots();
    AdjustSlots(pose);
    for (int i = 0; i < mSlotCount; ++i)
        UpdateSlot(mSlots[i], pose, dt);
    if (mode == 1 || !mIK)
        return;
    // Old corrections go onto the pose first, then the hips shift, and the limbs are solved last,
    // from the joints where those two steps left them. Solving before the hips move would pull the
    // effectors off their goals again.
    for (int i = 0; i < mSlotCount; ++i)
        FadeLimbResidual(mLimbs[i], pose, dt);
    AdjustHips(dt, pose);
    for (int i = 0; i < mSlotCount; ++i)
        SolveLimb(mLimbs[i], pose);
}

void ConstraintSolver::PruneVanishedBlocks(PlaybackNode* root)
{
    // Lists the ids of the blocks in the tree, then drops the entries whose id is not on the list.
    // A null root leaves the list empty, so all slots lose their entries.
    mPlayingIdCount = 0;
    if (root)
        for (PlaybackTreeIterator it(root); !it.AtEnd(); it.Next()) {
            if (!it.Current()->Is(AnimTypes::BlockNode))
                continue;
            if (mPlayingIdCount == kMaxPlayingIds) {
                mTooManyPlayingIdsWarning = true;
                continue;
            }
            mPlayingIds[mPlayingIdCount++] = static_cast<BlockNode*>(it.Current())->GetController().GetPlayingId();
        }
    for (int s = 0; s < mSlotCount; ++s) {
        ConstraintSlot& slot = mSlots[s];
        for (int i = slot.entryCount - 1; i >= 0; --i) {
            bool const playing =
                std::find(mPlayingIds, mPlayingIds + mPlayingIdCount, slot.entries[i].playingId) != mPlayingIds + mPlayingIdCount;
            if (!playing)
                slot.RemoveEntry(i);
        }
    }
}

// Follows the branch that is taking over: a fade only while fading in, the target of an active
// transition, else its source. Plants of outgoing branches produce no candidates, so
// MatchExistingEntries lets them go or hands them on.
void ConstraintSolver::GatherCandidates(PlaybackNode* node, Pose const& pose, float dt)
{
    while (node) {
        if (node->Is(AnimTypes::BlockNode)) {
            GatherFromBlock(static_cast<BlockNode*>(node), pose, dt);
            return;
        }
        if (node->Is(AnimTypes::FadeNode)) {
            if (!static_cast<FadeNode*>(node)->IsFadingIn())
                return;
            node = node->GetChild(0);
        } else if (node->Is(AnimTypes::ModifierNode)) {
            node = node->GetChild(0);
        } else if (node->Is(AnimTypes::OverlayNode)) {
            // Both sides of an overlay can plant, so the base is handled by recursion and the
            // layer by the loop. Base plants on bones the layer drives are taken out later, in
            // DropDuplicateCandidates.
            GatherCandidates(node->GetChild(0), pose, dt);
            node = node->GetChild(1);
        } else if (node->Is(AnimTypes::TransitionNode)) {
            auto* t = static_cast<TransitionNode*>(node);
            node = t->IsActive() ? t->GetTarget() : t->GetSource();
        } else if (node->Is(AnimTypes::DummyNode)) {
            node = node->GetChild(0);
        } else {
            return;
        }
    }
}

void ConstraintSolver::GatherFromBlock(BlockNode* node, Pose const& pose, float dt)
{
    Block const& block = node->GetBlock();
    TimewarpCurve const* curve = GetBlockCurve(block);
    if (!curve)
        return;
    BlockController const& controller = node->GetController();
    float const u = controller.GetU();
    BlendSet const& weights = controller.GetBlendSet();
    bool const looping = block.LoopsForever();
    // Looks as far ahead as the longer fade-in needs, so that both fades can finish by the time
    // the window opens. With fades of 0.2 and 0.3 seconds, a window 0.25 away is taken and one
    // 0.35 away has to wait.
    float const lookAhead = std::max(mOrientFadeIn, mPoseAdjustFadeIn);
    DefRAnimBlock const* d = block.Def();
    for (uint32_t i = 0; i < d->mConstraintsCount; ++i) {
        auto* constraint = static_cast<Constraint*>(Def::DefBlockObject(d->mConstraints[i].mBlock));
        if (!constraint || !constraint->IsOfType(AnimTypes::PlantConstraint))
            continue;
        auto const* plant = static_cast<PlantConstraint const*>(constraint);
        float const s = plant->TimeUntilWindowStart(u, weights, *curve, looping);
        // Negative means the window has passed and will not return; 0 means it is open now.
        if (s < 0.0f || s > lookAhead)
            continue;
        if (mCandidateCount == kMaxCandidates)
            continue;
        int const effector = pose.GetSkeleton()->FindBoneIndex(uint32_t(plant->PlantBlock()->mEndEffector));
        if (effector < 0) {
            mMissingEffectorWarning = true;
            continue;
        }
        ConstraintWindow const window = plant->GetWindow(weights);
        mCandidates[mCandidateCount++] = {plant,
                                          node,
                                          s,
                                          node->GetIncomingTimeLeft(nullptr) + dt,
                                          plant->TimeUntilWindowEnd(u, weights, *curve, looping),
                                          window.begin,
                                          window.end,
                                          effector};
    }
}

// Without keepOrder the last candidate fills the gap, which is cheaper but breaks the sorting by
// start time. DropRecordedCandidates can afford that because it runs before the sort.
void ConstraintSolver::RemoveCandidate(int index, bool keepOrder)
{
    if (keepOrder)
        std::copy(mCandidates + index + 1, mCandidates + mCandidateCount, mCandidates + index);
    else
        mCandidates[index] = mCandidates[mCandidateCount - 1];
    --mCandidateCount;
}

// Takes out plants that were released on purpose and are still being offered. A record lasts as
// long as its plant keeps turning up; after one call without it the record is dropped, and the
// plant may be taken up again in a later window.
void ConstraintSolver::DropRecordedCandidates()
{
    int kept = 0;
    for (int r = 0; r < mRecordedCount; ++r) {
        bool found = false;
        for (int c = 0; c < mCandidateCount; ++c)
            if (mCandidates[c].constraint == mRecorded[r].constraint &&
                mCandidates[c].node->GetController().GetPlayingId() == mRecorded[r].playingId) {
                RemoveCandidate(c, false);
                found = true;
                break;
            }
        if (found)
            mRecorded[kept++] = mRecorded[r];
    }
    mRecordedCount = kept;
}

void ConstraintSolver::DropDuplicateCandidates()
{
    for (int i = 0; i < mCandidateCount;) {
        // The reference stays valid through the inner loop, since that loop removes entries behind
        // i and shifts nothing at or before it.
        NewConstraintInfo const& c = mCandidates[i];
        if (MaskedByOverlay(c.node, c.effectorBone)) {
            RemoveCandidate(i, true);
            continue;
        }
        for (int j = i + 1; j < mCandidateCount;) {
            NewConstraintInfo const& o = mCandidates[j];
            bool const sameEffector = o.constraint->PlantBlock()->mEndEffector == c.constraint->PlantBlock()->mEndEffector;
            // For one effector, a window that opens after the earlier one has closed is left for a
            // later call. With windows 0.1 to 0.3 and 0.5 to 0.8 on the same foot, the second is
            // dropped now and gathered again once the first is out of the way.
            if (c.constraint->IsEquivalent(o.constraint) || (sameEffector && o.windowBegin > c.windowEnd))
                RemoveCandidate(j, true);
            else
                ++j;
        }
        ++i;
    }
}

// Decides whether a planted entry may pass to an equivalent plant of another block without
// lifting. The entry must be down, the candidate must start before the entry is released, and the
// connection between the two blocks must allow it.
bool ConstraintSolver::CanMergeAcrossConnection(ConstraintEntry const& entry, NewConstraintInfo const& candidate) const
{
    if (!(entry.TimeLeft() < kPlantedTime))
        return false;
    // The hold ends with the window or with the block's outgoing transition, whichever comes
    // first. With 0.3 seconds to the window's end and 0.2 of transition left, a candidate starting
    // in 0.15 qualifies and one starting in 0.25 does not.
    float limit = entry.timeToEnd;
    float const outgoing = entry.node ? entry.node->GetOutgoingTimeLeft(nullptr) : -1.0f;
    if (outgoing > -1.0f)
        limit = std::min(limit, outgoing);
    if (!(candidate.timeToStart < kPlantedTime || candidate.timeToStart < limit))
        return false;
    DefRAnimBlockConnection const* connection =
        entry.block ? entry.block->GetConnectionTo(candidate.node->GetBlock()) : nullptr;
    // 0 merges and 1 refuses. Other values, and blocks with no connection between them, fall to
    // the system option.
    int32_t const type = connection ? connection->mConstraintMergeType : 2;
    if (type == 0)
        return true;
    if (type == 1)
        return false;
    return GetAnimSystemOptions().mMergeOverlappingConstraintsByDefault;
}

// An entry survives if its own block still offers the same plant, or if an equivalent plant may
// take it over. The candidate used up is removed so AssignCandidates does not add it a second
// time.
void ConstraintSolver::MatchExistingEntries()
{
    for (int s = 0; s < mSlotCount; ++s) {
        ConstraintSlot& slot = mSlots[s];
        for (int i = slot.entryCount - 1; i >= 0; --i) {
            ConstraintEntry& entry = slot.entries[i];
            bool keep = false;
            for (int c = 0; c < mCandidateCount; ++c) {
                NewConstraintInfo const& cand = mCandidates[c];
                if (cand.constraint == entry.constraint && cand.node->GetController().GetPlayingId() == entry.playingId) {
                    keep = true;
                    RemoveCandidate(c, true);
                    break;
                }
                if (entry.constraint->IsEquivalent(cand.constraint)) {
                    if (CanMergeAcrossConnection(entry, cand)) {
                        // Only the source of the entry changes. Its state, planted flag and time
                        // planted carry on, so the point stays down rather than starting a new
                        // approach.
                        entry.constraint = cand.constraint;
                        entry.node = cand.node;
                        entry.block = &cand.node->GetBlock();
                        entry.playingId = cand.node->GetController().GetPlayingId();
                        keep = true;
                        RemoveCandidate(c, true);
                    }
                    break;
                }
            }
            // No longer offered, or an equivalent came up that may not merge: the entry goes, and
            // that candidate can still be assigned as a fresh plant.
            if (!keep)
                slot.RemoveEntry(i);
        }
    }
}

// Appends a plant and does nothing when the slot is full. Resetting the element first clears what
// an earlier plant left in it.
void ConstraintSolver::AddEntry(ConstraintSlot& slot, NewConstraintInfo const& candidate, float)
{
    if (slot.entryCount >= ConstraintSlot::kMaxEntries)
        return;
    ConstraintEntry& e = slot.entries[slot.entryCount++];
    e = ConstraintEntry();
    e.constraint = candidate.constraint;
    e.node = candidate.node;
    e.block = &candidate.node->GetBlock();
    e.playingId = candidate.node->GetController().GetPlayingId();
    e.state = ConstraintEntry::kAdded;
    e.timeToStart = candidate.timeToStart;
    e.timeToEnd = candidate.timeToEnd;
    // A window that opens before the block is fully in waits for the blend.
    if (candidate.timeToStart < candidate.incomingTimeLeft && candidate.incomingTimeLeft > 0.0f &&
        candidate.node->IsUnderIncomingTransition(nullptr))
        e.countdown = candidate.incomingTimeLeft;
    // The time over which the turn toward the second target is blended, capped by the fade-in.
    // With a fade-in of 0.3 and arrivals in 0 and 0.2 seconds it is 0.2.
    if (slot.entryCount == 2)
        slot.orientBlendTime =
            std::min(slot.orientFadeIn, std::max(slot.entries[0].TimeLeft(), slot.entries[1].TimeLeft()));
}

// Sends a candidate to the slot of its effector or opens a new one. One that cannot share the slot
// with entry 0, or comes when no slots are left, is simply not taken; it will be offered again
// while its window is in reach.
void ConstraintSolver::AssignCandidates(Pose const& pose, float dt)
{
    for (int c = 0; c < mCandidateCount; ++c) {
        NewConstraintInfo const& cand = mCandidates[c];
        uint32_t const crc = uint32_t(cand.constraint->PlantBlock()->mEndEffector);
        ConstraintSlot* slot = nullptr;
        for (int s = 0; s < mSlotCount && !slot; ++s)
            if (mSlots[s].effectorCrc == crc)
                slot = &mSlots[s];
        if (slot) {
            if (slot->entryCount == 0) {
                // The first plant in an emptied slot counts as a fresh opening, so ApplyToPose
                // lays a new ground plane.
                slot->changed = true;
                AddEntry(*slot, cand, dt);
            } else if (cand.constraint->CanShareSlot(slot->entries[0].constraint)) {
                AddEntry(*slot, cand, dt);
            }
        } else if (mSlotCount < kMaxSlots) {
            ConstraintSlot& s = mSlots[mSlotCount];
            s.Reset();
            s.effectorCrc = crc;
            s.effectorBone = cand.effectorBone;
            s.orientFadeIn = mOrientFadeIn;
            s.orientFadeOut = mOrientFadeOut;
            AddEntry(s, cand, dt);
            // The limb at the same index is set up once, when the slot is opened. The slot keeps
            // its effector until Clear, so refilling it does not need a new chain.
            SetUpLimb(mLimbs[mSlotCount], s, pose);
            s.changed = true;
            ++mSlotCount;
        }
    }
    mCandidateCount = 0;
}

// Takes the effector and the two bones above it as the chain: root, hinge, effector. If one is
// missing, limb.slot stays null and both limb steps skip it, though the slot still gets targets
// and goals.
void ConstraintSolver::SetUpLimb(LimbCorrection& limb, ConstraintSlot& slot, Pose const& pose)
{
    limb.Reset();
    limb.fadeIn = mPoseAdjustFadeIn;
    limb.fadeOut = mPoseAdjustFadeOut;
    int const effector = slot.effectorBone;
    int const hinge = ParentOf(pose, effector);
    int const root = ParentOf(pose, hinge);
    if (effector < 0 || hinge < 0 || root < 0)
        return;
    limb.slot = &slot;
    limb.chain[0] = root;
    limb.chain[1] = hinge;
    limb.chain[2] = effector;
}

// A layer that starts to drive the effector overrides the plant, so the whole slot is released,
// even if just one of its entries is masked. Recording it keeps the plant from snapping back in
// mid-window when the layer ends.
void ConstraintSolver::ReleaseMaskedSlots()
{
    for (int s = 0; s < mSlotCount; ++s) {
        ConstraintSlot& slot = mSlots[s];
        for (int i = 0; i < slot.entryCount; ++i)
            if (MaskedByOverlay(slot.entries[i].node, slot.effectorBone)) {
                RecordAndResetSlot(slot);
                break;
            }
    }
}

// Leaves the pose unchanged. For a slot just opened with a ground plant, it lays a level plane at
// height 0 below the mean of the plant positions.
void ConstraintSolver::ApplyToPose(Pose& pose)
{
    TQPair const R = ModelOf(pose, 0);
    for (int s = 0; s < mSlotCount; ++s) {
        ConstraintSlot& slot = mSlots[s];
        // Done once per opening. Moving the plane during a plant would let the point slide.
        if (!slot.changed || slot.entryCount == 0)
            continue;
        bool ground = false;
        for (int i = 0; i < slot.entryCount; ++i)
            ground = ground || slot.entries[i].constraint->IsOfType(AnimTypes::GroundPlantConstraint);
        if (!ground)
            continue;
        Vec4 sum;
        for (int i = 0; i < slot.entryCount; ++i)
            sum = Add(sum, EntryPosition(slot, i));
        Vec4 world;
        R.MultiplyVec(Scale(sum, 1.0f / float(slot.entryCount)), world);
        slot.ground.frame = TQPair();
        // Height is dropped on purpose: a mean at (1, 0.15, 2) gives the point (1, 0, 2).
        slot.ground.point = Vec4(world.x, 0.0f, world.z);
        slot.ground.normal = Vec4(0, 1, 0);
        slot.ground.mode = GroundRecord::kPlane;
    }
}

// The plant position that the animation gives for this moment, relative to the root. An index out
// of range or a block without a curve gives zero.
Vec4 ConstraintSolver::EntryPosition(ConstraintSlot const& slot, int i)
{
    if (i < 0 || i >= slot.entryCount)
        return Vec4();
    ConstraintEntry const& e = slot.entries[i];
    BlockController const& controller = e.node->GetController();
    TimewarpCurve const* curve = GetBlockCurve(*e.block);
    return curve ? Translation(e.constraint->ComputeTarget(controller.GetU(), *curve, controller.GetBlendSet())) : Vec4();
}

// Takes the animated plant position, pulls it onto the ground record if there is one, and stores
// it in three frames: model for the goal, world, and ground. SetGroundFrame later needs the ground
// version to carry the target along with a moving frame.
void ConstraintSolver::ComputeModelTarget(ConstraintSlot& slot, ConstraintEntry& entry, Pose const& pose)
{
    TQPair const R = ModelOf(pose, 0);
    Vec4 m = EntryPosition(slot, int(&entry - slot.entries));
    GroundRecord const& g = slot.ground;
    if (g.mode != GroundRecord::kNone) {
        TQPair const toModel = Compose(Inverse(R), g.frame);
        Vec4 p;
        toModel.MultiplyVec(g.point, p);
        // The point and normal are brought into the root's frame because m is given there.
        p.w = 0.0f;
        Vec4 n = Rotate(toModel.q, g.normal);
        // A point replaces the target, a line keeps its part along the normal from p, and a plane
        // removes its distance along the normal. With a level plane at 0 and the root at the
        // origin, (1, 0.2, 3) becomes (1, 0, 3).
        if (g.mode == GroundRecord::kPoint)
            m = p;
        else if (g.mode == GroundRecord::kLine)
            m = Add(p, Scale(n, Dot(Sub(m, p), n)));
        else if (g.mode == GroundRecord::kPlane)
            m = Add(m, Scale(n, Dot(Sub(p, m), n)));
    }
    entry.modelTarget = m;
    Vec4 w;
    R.MultiplyVec(m, w);
    entry.worldTarget = Vec4(w.x, w.y, w.z);
    g.frame.MultiplyVecByInverse(entry.worldTarget, w);
    entry.groundTarget = Vec4(w.x, w.y, w.z);
}

// Moves targets with their ground: groundTarget is held fixed and the world and model versions
// follow from it. Slots with no ground mode are left as they are.
void ConstraintSolver::SetGroundFrame(ConstraintSlot& slot, TQPair const& frame, Pose const& pose)
{
    if (slot.ground.mode == GroundRecord::kNone)
        return;
    slot.ground.frame = frame;
    TQPair const R = ModelOf(pose, 0);
    for (int i = 0; i < slot.entryCount; ++i) {
        ConstraintEntry& e = slot.entries[i];
        Vec4 w;
        frame.MultiplyVec(e.groundTarget, w);
        e.worldTarget = Vec4(w.x, w.y, w.z);
        R.MultiplyVecByInverse(e.worldTarget, w);
        e.modelTarget = Vec4(w.x, w.y, w.z);
    }
}

// Where the point to plant lies when the effector has the given transform. The bone may be an
// ordinary one or a secondary point; if neither is found, the offset is taken in the effector's
// own frame. With a lookAhead, the bone's motion relative to the effector over that time is added.
Vec4 ConstraintSolver::PlantedPoint(ConstraintSlot const& slot, ConstraintEntry const& entry, Pose const& pose,
                                    TQPair const& effector, float lookAhead) const
{
    DefRAnimPlantConstraint const* d = entry.constraint->PlantBlock();
    Skeleton const* skeleton = pose.GetSkeleton();
    int const effectorBone = skeleton->FindBoneIndex(uint32_t(d->mEndEffector));
    TQPair fromEffector;
    int const bone = skeleton->FindBoneIndex(uint32_t(d->mBone));
    if (bone >= 0) {
        pose.GetBoneRelative(bone, effectorBone, fromEffector);
        if (lookAhead > 0.0f)
            fromEffector = Compose(fromEffector, PredictedChange(slot, pose, bone, effectorBone, lookAhead));
    } else {
        int const point = skeleton->FindSecondaryBoneIndex(uint32_t(d->mBone));
        if (point >= 0) {
            // A skeleton point moves with its parent bone.
            int const parent = skeleton->GetSecondaryParents()[point];
            pose.GetBoneRelative(parent, effectorBone, fromEffector);
            if (lookAhead > 0.0f)
                fromEffector = Compose(fromEffector, PredictedChange(slot, pose, parent, effectorBone, lookAhead));
            fromEffector = Compose(fromEffector, skeleton->GetSecondaryTransforms()[point]);
        }
    }
    Vec4 out;
    Compose(effector, fromEffector).MultiplyVec(Vec4(d->mBoneOffset.x, d->mBoneOffset.y, d->mBoneOffset.z), out);
    return Vec4(out.x, out.y, out.z);
}

// How the bone will have moved in the given frame after the time, as a delta to compose on the
// right of its current transform. It is averaged over the slot's entries, where one without a
// curve counts as no motion. Zero time, an empty slot or a bone out of range gives the identity.
TQPair ConstraintSolver::PredictedChange(ConstraintSlot const& slot, Pose const& pose, int bone, int frame,
                                         float time) const
{
    if (!(time > 0.0f) || slot.entryCount == 0 || bone < 0 || bone >= pose.GetBoneCount())
        return TQPair();
    Skeleton const& skeleton = *pose.GetSkeleton();
    TQPair sum = ZeroSum();
    for (int i = 0; i < slot.entryCount; ++i) {
        ConstraintEntry const& e = slot.entries[i];
        TimewarpCurve const* curve = GetBlockCurve(*e.block);
        TQPair change;
        if (curve) {
            BlockController const& controller = e.node->GetController();
            BlendSet const& weights = controller.GetBlendSet();
            float const from = controller.GetU();
            float to = from;
            int wraps = 0;
            // Works on the curve position, so the timewarp counts, and a looping block may run on
            // past its end.
            AdvanceBlockPosition(*curve, weights, from, time, e.block->LoopsForever(), to, wraps);
            change = Compose(Inverse(BlockBoneIn(bone, frame, from, *e.block, weights, skeleton)),
                             BlockBoneIn(bone, frame, to, *e.block, weights, skeleton));
        }
        AddToMean(sum, change, 1.0f / float(slot.entryCount));
    }
    // The mean of several rotations is no longer of unit length, and callers compose with the
    // result.
    NormalizeRotation(sum.q);
    return sum;
}

// The root's own travel over the time, averaged over the entries. SolveLimb and AdjustHips compose
// it onto the root to get the frame the plant will arrive in.
TQPair ConstraintSolver::PredictedRootMotion(ConstraintSlot const& slot, float time) const
{
    if (!(time > 0.0f) || slot.entryCount == 0)
        return TQPair();
    TQPair sum = ZeroSum();
    for (int i = 0; i < slot.entryCount; ++i) {
        ConstraintEntry const& e = slot.entries[i];
        BlockController const& controller = e.node->GetController();
        TQPair motion;
        BlockRootMotion(motion, *e.block, controller.GetBlendSet(), controller.GetU(), time);
        AddToMean(sum, motion, 1.0f / float(slot.entryCount));
    }
    NormalizeRotation(sum.q);
    return sum;
}

// T comes in as the animated effector relative to the root and leaves as the goal. Two plants
// first turn it so that the line between their points heads toward the line between their targets;
// then it is shifted until entry 0's point meets its target.
void ConstraintSolver::ComputeEffectorGoal(ConstraintSlot& slot, Pose const& pose, TQPair& T)
{
    // Cleared even for a single plant, so UpdateSlot must save the old turn before calling this.
    slot.orientCorrection = Quat();
    if (slot.entryCount == 0)
        return;
    // With prediction the goal is where the effector will be when the plant
    // arrives, moved so that the point it will plant then lands on the target.
    bool const predict = GetAnimSystemOptions().mUseIKPrediction;
    // Time to the first arrival. A time already past counts as 0, which means no prediction.
    float const x = predict ? std::max(slot.TimeLeft(), 0.0f) : 0.0f;
    if (x > 0.0f)
        T = Compose(T, PredictedChange(slot, pose, slot.effectorBone, 0, x));
    if (slot.entryCount == 2) {
        float const h = std::fabs(slot.entries[0].TimeLeft() - slot.entries[1].TimeLeft());
        // The moment the later plant arrives: with 0.1 and 0.3 seconds left, x is 0.1, h is 0.2
        // and both is 0.3.
        float const both = predict ? x + h : 0.0f;
        Vec4 const p0 = PlantedPoint(slot, slot.entries[0], pose, T, both);
        Vec4 const p1 = PlantedPoint(slot, slot.entries[1], pose, T, both);
        Quat q;
        VintraMath::QuatFromTwoVectors(&q, Sub(p1, p0), Sub(slot.entries[1].modelTarget, slot.entries[0].modelTarget));
        // Follows the gap between the two arrivals and falls to 0 as it closes. With a gap of 0.05
        // and a blend time of 0.2 it is 0.25.
        float const blend = slot.orientBlendTime > 0.0f ? std::clamp(h / slot.orientBlendTime, 0.0f, 1.0f) : 1.0f;
        VintraMath::QuatLerpIdentity(q, q, blend);
        q = Normalized(q);
        T = Compose(TQPair(Vec4(), q), T);
        slot.orientCorrection = q;
    }
    Vec4 const p0 = PlantedPoint(slot, slot.entries[0], pose, T, x);
    // The shift comes after the turn, because turning T about the root's origin also moves the
    // planted point.
    T.t = Add(Vec4(T.t.x, T.t.y, T.t.z), Sub(slot.entries[0].modelTarget, p0));
}

// Refreshes times, then targets, then the goal, as each builds on the one before. An empty slot is
// set back to "just opened" and loses its ground, so its next plant starts afresh.
void ConstraintSolver::UpdateSlot(ConstraintSlot& slot, Pose const& pose, float dt)
{
    if (slot.entryCount == 0) {
        slot.entryReplaced = false;
        slot.orientFader.Clear();
        slot.orientBlendTime = -1.0f;
        slot.changed = true;
        slot.ground.mode = GroundRecord::kNone;
        return;
    }
    for (int i = 0; i < slot.entryCount; ++i) {
        ConstraintEntry& e = slot.entries[i];
        BlockController const& controller = e.node->GetController();
        TimewarpCurve const* curve = GetBlockCurve(*e.block);
        bool const looping = e.block->LoopsForever();
        if (e.countdown >= 0.0f) {
            e.countdown = std::max(0.0f, e.countdown - dt);
        } else if (curve) {
            float const s = e.constraint->TimeUntilWindowStart(controller.GetU(), controller.GetBlendSet(), *curve, looping);
            // A window already behind counts as arrived, not as −1, so it does not disturb the
            // minimum in TimeLeft.
            e.timeToStart = s < 0.0f ? 0.0f : s;
        }
        // Stops refreshing once the end is reached. In a looping block the call would otherwise
        // return the end of the next loop's window and revive a plant that is over.
        if (curve && e.timeToEnd > 0.0f)
            e.timeToEnd = e.constraint->TimeUntilWindowEnd(controller.GetU(), controller.GetBlendSet(), *curve, looping);
        if (e.state == ConstraintEntry::kAdded)
            e.state = ConstraintEntry::kSecondFrame;
        else if (e.state == ConstraintEntry::kSecondFrame)
            e.state = ConstraintEntry::kEstablished;
    }
    TQPair const R = ModelOf(pose, 0);
    for (int i = 0; i < slot.entryCount; ++i)
        ComputeModelTarget(slot, slot.entries[i], pose);
    if (slot.entryCount == 2) {
        // Keep the two targets as far apart as the points are on the bind pose.
        Skeleton const* skeleton = pose.GetSkeleton();
        Pose bind(const_cast<Skeleton*>(skeleton), const_cast<TQPair*>(skeleton->GetBindPose()));
        Vec4 const a = PlantedPoint(slot, slot.entries[0], bind, TQPair());
        Vec4 const b = PlantedPoint(slot, slot.entries[1], bind, TQPair());
        // The distance between the two points on the bind pose, measured in the effector's frame.
        // The limb cannot stretch that distance, so targets further apart or closer together could
        // not both be met.
        float const d = Length(Sub(b, a));
        Vec4 const apart = Sub(slot.entries[1].modelTarget, slot.entries[0].modelTarget);
        float const len = Length(apart);
        // Targets that nearly coincide give no direction to scale along, and the division would
        // blow up. Otherwise entry 0 stays and entry 1 moves: at a bind distance of 0.2 and
        // targets 0.25 apart, the gap is scaled by 0.8.
        if (len >= 0.001f) {
            ConstraintEntry& e = slot.entries[1];
            e.modelTarget = Add(slot.entries[0].modelTarget, Scale(apart, d / len));
            Vec4 w;
            R.MultiplyVec(e.modelTarget, w);
            e.worldTarget = Vec4(w.x, w.y, w.z);
            slot.ground.frame.MultiplyVecByInverse(e.worldTarget, w);
            e.groundTarget = Vec4(w.x, w.y, w.z);
        }
    }
    TQPair const E = RelativeToRoot(pose, slot.effectorBone);
    TQPair T = E;
    if (slot.entryReplaced) {
        // Still the turn from the last call here, since ComputeEffectorGoal has yet to clear it.
        slot.orientResidual = slot.orientCorrection;
        slot.orientFader.FadeOut(slot.orientFadeOut);
    }
    if (slot.orientFader.IsActive()) {
        slot.orientFader.Advance(dt);
        T = Compose(T, Damped(TQPair(Vec4(), slot.orientResidual), 1.0f - slot.orientFader.GetWeight()));
    }
    ComputeEffectorGoal(slot, pose, T);
    for (int i = 0; i < slot.entryCount; ++i) {
        ConstraintEntry& e = slot.entries[i];
        // The flag latches on arrival, with the time at 0. Counting starts in the following call.
        if (e.planted)
            e.timePlanted += dt;
        else if (e.TimeLeft() < kPlantedTime) {
            e.planted = true;
            e.timePlanted = 0.0f;
        }
    }
    // Taken while the plants are new, then held, so the fraction of the approach runs down from 1
    // to 0 against a fixed length.
    if (slot.AllEntriesNew())
        slot.approachTime = std::max(slot.TimeLeft(), 0.0001f);
    // Both are stored with the root applied, so they keep their place when AdjustHips moves the
    // hips before the limbs are solved.
    slot.goalEffector = Compose(R, T);
    slot.animatedEffector = Compose(R, E);
    slot.entryReplaced = false;
}

// The extra height is greatest at the start of the approach and gone on arrival, so it does not
// lift a point that is down.
TQPair ConstraintSolver::LiftedGoal(ConstraintSlot const& slot, TQPair goal) const
{
    float const k = std::clamp(slot.TimeLeft() / slot.approachTime, 0.0f, 1.0f);
    if (slot.liftEnd > slot.liftStart)
        goal.t.y += k * (slot.liftEnd - slot.liftStart) * 2.0f;
    return goal;
}

TQPair ConstraintSolver::BlendedGoal(ConstraintSlot const& slot) const
{
    if (slot.entryCount == 0)
        return slot.animatedEffector;
    // The share of the approach still to go, weighing the animated effector against the goal. With
    // an approach of 0.2 seconds and 0.05 left it is 0.25, so the goal already dominates.
    float const k = std::clamp(slot.TimeLeft() / slot.approachTime, 0.0f, 1.0f);
    return LiftedGoal(slot, Lerp(slot.goalEffector, slot.animatedEffector, k));
}

// When a plant ends or a new one starts, the correction the limb had is frozen and faded out on
// top of the animation. The pose then does not jump back in a single frame.
void ConstraintSolver::FadeLimbResidual(LimbCorrection& limb, Pose& pose, float dt)
{
    if (!limb.slot)
        return;
    // True in the call that adds the plants to a slot as well as for an empty slot, so a new plant
    // begins from the old correction as it fades.
    if (!limb.slot->HasEstablishedEntry() && limb.active) {
        limb.active = false;
        for (int k = 0; k < 3; ++k)
            limb.snapshot[k] = limb.correction[k];
        limb.fader.FadeOut(limb.fadeOut);
    }
    limb.fader.Advance(dt);
    if (limb.fader.IsActive()) {
        for (int k = 0; k < 3; ++k) {
            limb.residual[k] = Damped(limb.snapshot[k], 1.0f - limb.fader.GetWeight());
            pose.SetBoneTQ(limb.chain[k], Compose(*pose.GetBoneTQ(limb.chain[k]), limb.residual[k]));
        }
    } else {
        for (TQPair& r : limb.residual)
            r = TQPair();
    }
}

// Bends the three-bone chain so the effector reaches the goal, and blends the change in as the
// plant approaches. An empty slot or one too far from arrival leaves the limb inactive and the
// pose alone.
void ConstraintSolver::SolveLimb(LimbCorrection& limb, Pose& pose)
{
    ConstraintSlot const* slot = limb.slot;
    if (!slot || slot->entryCount == 0 || slot->TimeLeft() > limb.fadeIn) {
        limb.active = false;
        return;
    }
    // The length of this blend, taken in the call where the limb becomes active.
    if (!limb.active)
        limb.startTimeLeft = slot->TimeLeft();
    TQPair const R = ModelOf(pose, 0);
    TQPair J[3];
    // The residual of FadeLimbResidual and the hips shift are already in the pose, so the chain
    // starts from the corrected joints.
    J[0] = RelativeToRoot(pose, limb.chain[0]);
    J[1] = Compose(J[0], *pose.GetBoneTQ(limb.chain[1]));
    J[2] = Compose(J[1], *pose.GetBoneTQ(limb.chain[2]));
    TQPair G;
    if (GetAnimSystemOptions().mUseIKPrediction) {
        // Solve the limb as it will be when the plant arrives, in the root's
        // frame of then; the deltas apply to the pose of now.
        float const tl = std::max(slot->TimeLeft(), 0.0f);
        G = Compose(Inverse(Compose(R, PredictedRootMotion(*slot, tl))), LiftedGoal(*slot, slot->goalEffector));
        for (int k = 0; k < 3; ++k)
            J[k] = Compose(J[k], PredictedChange(*slot, pose, limb.chain[k], 0, tl));
    } else {
        G = Compose(Inverse(R), BlendedGoal(*slot));
    }
    TQPair S[3];
    mIK->SolveLimb(J, G, pose.GetSkeleton()->FindHingeAxis(limb.chain[2]), S);
    // The solver's results are relative to the root, while the pose stores bones relative to their
    // parents, so the lower two are taken relative to the joint above.
    TQPair L[3] = {S[0], Compose(Inverse(S[0]), S[1]), Compose(Inverse(S[1]), S[2])};
    // The parent frame is derived from J[0] instead of read from the pose. With prediction on,
    // J[0] already includes the motion to come, and this makes D[0] the change from J[0] to S[0]
    // alone.
    TQPair const parent = Compose(J[0], Inverse(*pose.GetBoneTQ(limb.chain[0])));
    L[0] = Compose(Inverse(parent), S[0]);
    TQPair D[3];
    for (int k = 0; k < 3; ++k) {
        L[k].q = Normalized(L[k].q);
        D[k] = Compose(Inverse(*pose.GetBoneTQ(limb.chain[k])), L[k]);
        D[k].q = Normalized(D[k].q);
    }
    // Damping for the change: 1 when the limb starts, 0 on arrival. A start of 0.2 seconds with
    // 0.05 left gives 0.25. A plant that begins within 0.01 seconds of arrival gets the full
    // change at once.
    float const e = limb.startTimeLeft > 0.01f ? std::clamp(slot->TimeLeft() / limb.startTimeLeft, 0.0f, 1.0f) : 0.0f;
    for (int k = 0; k < 3; ++k) {
        TQPair const damped = Damped(D[k], e);
        pose.SetBoneTQ(limb.chain[k], Compose(*pose.GetBoneTQ(limb.chain[k]), damped));
        // The total change against the plain animation, old residual included. FadeLimbResidual
        // fades out from this value, so leaving out the residual would cause a jump.
        limb.correction[k] = Compose(limb.residual[k], damped);
    }
    limb.active = true;
}

// Shifts the hips so that the limbs can reach their goals without overstretching, and smooths the
// shift over recent frames. Does nothing when the bone is not in the skeleton.
void ConstraintSolver::AdjustHips(float dt, Pose& pose)
{
    if (!mHips.resolved) {
        // Set even when the lookup fails, so a missing bone is not searched for in each call.
        mHips.resolved = true;
        mHips.boneIndex = pose.GetSkeleton()->FindBoneIndex(mHips.boneCrc);
    }
    if (mHips.boneIndex < 0 || mHips.boneIndex >= pose.GetBoneCount())
        return;
    TQPair const* bind = pose.GetSkeleton()->GetBindPose();
    // Forget limbs no slot holds any more.
    for (int t = mHips.trackedCount - 1; t >= 0; --t) {
        bool held = false;
        for (int s = 0; s < mSlotCount && !held; ++s)
            held = mSlots[s].entryCount > 0 && mSlots[s].effectorCrc == mHips.tracked[t].effectorCrc;
        // The last record fills the gap; going backward means it has already been checked.
        if (!held)
            mHips.tracked[t] = mHips.tracked[--mHips.trackedCount];
    }
    TQPair const R = ModelOf(pose, 0);
    bool const predict = GetAnimSystemOptions().mUseIKPrediction;
    // Finds the limb's root joint by undoing the effector's and hinge's local transforms from the
    // animated effector.
    auto limbRootOf = [&](ConstraintSlot const& slot) {
        int const hinge = ParentOf(pose, slot.effectorBone);
        TQPair root = slot.animatedEffector;
        root = Compose(root, Inverse(*pose.GetBoneTQ(slot.effectorBone)));
        if (hinge >= 0)
            root = Compose(root, Inverse(*pose.GetBoneTQ(hinge)));
        return root;
    };
    for (int s = 0; s < mSlotCount; ++s) {
        ConstraintSlot const& slot = mSlots[s];
        if (!slot.AllEntriesNew())
            continue;
        HipsAdjuster::Tracked* rec = nullptr;
        for (int t = 0; t < mHips.trackedCount && !rec; ++t)
            if (mHips.tracked[t].effectorCrc == slot.effectorCrc)
                rec = &mHips.tracked[t];
        if (!rec && mHips.trackedCount < HipsAdjuster::kMaxTracked) {
            rec = &mHips.tracked[mHips.trackedCount++];
            int const hinge = ParentOf(pose, slot.effectorBone);
            rec->effectorCrc = slot.effectorCrc;
            // The length of the limb on the bind pose: bones of 0.45 and 0.40 give a reach of
            // 0.85.
            rec->reach = Length(bind[slot.effectorBone].t) + (hinge >= 0 ? Length(bind[hinge].t) : 0.0f);
            rec->startDistance = rec->startTimeLeft = -1.0f;
        }
        if (!rec)
            continue;
        // Taken while the plants are new. A goal beyond the limb's length is tolerated at first,
        // and the allowance shrinks to the true reach by the time the plant arrives.
        rec->startDistance = std::max(Length(Sub(slot.goalEffector.t, limbRootOf(slot).t)), rec->reach);
        rec->startTimeLeft = slot.TimeLeft();
    }
    TQPair goals[kMaxSlots], roots[kMaxSlots];
    float reaches[kMaxSlots];
    int k = 0;
    for (int s = 0; s < mSlotCount; ++s) {
        ConstraintSlot const& slot = mSlots[s];
        if (slot.entryCount == 0)
            continue;
        int const limbRoot = ParentOf(pose, ParentOf(pose, slot.effectorBone));
        // With prediction, goal and limb root are both taken at the moment of arrival; mixing a
        // goal of then with a root of now would ask for a shift that the root's own motion will
        // make.
        if (predict && limbRoot >= 0) {
            float const tl = std::max(slot.TimeLeft(), 0.0f);
            goals[k] = slot.goalEffector;
            roots[k] = Compose(Compose(R, PredictedRootMotion(slot, tl)),
                               Compose(RelativeToRoot(pose, limbRoot), PredictedChange(slot, pose, limbRoot, 0, tl)));
        } else {
            goals[k] = BlendedGoal(slot);
            roots[k] = limbRootOf(slot);
        }
        reaches[k] = 0.0f;
        for (int t = 0; t < mHips.trackedCount; ++t)
            if (mHips.tracked[t].effectorCrc == slot.effectorCrc) {
                HipsAdjuster::Tracked const& rec = mHips.tracked[t];
                // A plant that began at once (no approach time) has its reach.
                float const approach = rec.startTimeLeft > 0.0001f
                                           ? std::clamp(slot.TimeLeft() / rec.startTimeLeft, 0.0f, 1.0f)
                                           : 0.0f;
                // Runs from the start distance down to the reach: with a reach of 0.85, a start
                // distance of 1.05 and half the approach left, the limb may be 0.95 long.
                reaches[k] = rec.startTimeLeft < 0.0f ? rec.reach
                                                      : rec.reach + approach * (rec.startDistance - rec.reach);
            }
        ++k;
    }
    Vec4 offset;
    // With no plants the sample keeps its zero offset and is still stored, so the hips ease back
    // over the window.
    if (k > 0)
        mIK->ComputeRootOffset(goals, roots, reaches, k, offset);
    // Hold the samples of the last window only.
    for (int i = 0; i < mHips.historyCount; ++i)
        mHips.ages[i] += dt;
    int drop = 0;
    // Samples are stored oldest first, so the scan can stop at the first one young enough. At 0.1
    // seconds a frame and a window of 0.25, ages 0.3, 0.2 and 0.1 lose the first, and three
    // samples remain with the new one.
    while (drop < mHips.historyCount && mHips.ages[drop] > mHips.window)
        ++drop;
    // Makes room in a full history; the new sample is written at historyCount, which must stay
    // inside the array.
    if (drop == 0 && mHips.historyCount == HipsAdjuster::kMaxHistory)
        drop = 1;
    for (int i = drop; i < mHips.historyCount; ++i) {
        mHips.history[i - drop] = mHips.history[i];
        mHips.ages[i - drop] = mHips.ages[i];
    }
    mHips.historyCount -= drop;
    mHips.history[mHips.historyCount] = offset;
    mHips.ages[mHips.historyCount] = 0.0f;
    ++mHips.historyCount;

    // The offset is in world terms; the hips move in their parent's frame.
    Quat parentRotation = R.q;
    int const parent = ParentOf(pose, mHips.boneIndex);
    if (parent >= 0)
        pose.GetBoneRotation(parent, parentRotation);
    TQPair* hips = pose.GetBoneTQ(mHips.boneIndex);
    // Adds the averaged offset, not the one just computed, so a plant that starts or ends does not
    // jerk the body.
    hips->t = Add(Vec4(hips->t.x, hips->t.y, hips->t.z), Rotate(Conjugate(parentRotation), GetHipsOffset()));
}

} // namespace Morvek::Animation
