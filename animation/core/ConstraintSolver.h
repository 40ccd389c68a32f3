#pragma once
// Keeps a character's feet (or hands) planted. Once a frame, after the tree
// has made the pose, the solver gathers the plant constraints of the playing
// blocks whose windows are open or about to open, keeps at most one slot per
// end effector with up to two constraint entries, follows each planted
// point's target, and computes where the effector must go. In full mode it
// then bends each limb toward its goal as the plant approaches, fades the
// correction out when the plant ends, and moves the hips when the feet would
// not reach otherwise.

#include "animation/core/Fader.h"

#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstdint>

namespace Morvek::Animation {

class Block;
class BlockNode;
class IKSolver;
class PlaybackNode;
class PlantConstraint;
class Pose;

struct GroundRecord {
    enum Mode : int32_t { kNone = 0, kPoint = 1, kLine = 2, kPlane = 3 };
    VintraMath::TQPair frame;
    VintraMath::Vec4 point;
    VintraMath::Vec4 normal;
    int32_t mode = kNone;
};

struct ConstraintEntry {
    enum State : int32_t { kFree = 0, kAdded = 1, kSecondFrame = 2, kEstablished = 3 };
    static constexpr float kFree_TimeToEnd = 3.4028235e38f;

    VintraMath::Vec4 worldTarget, modelTarget, groundTarget;
    PlantConstraint const* constraint = nullptr;
    BlockNode* node = nullptr;
    Block const* block = nullptr;
    int32_t playingId = 0;
    float timeToStart = kFree_TimeToEnd;  // real time until the window opens (0 inside it)
    float timeToEnd = kFree_TimeToEnd;    // real time until the window closes
    float countdown = -1.0f;              // replaces the time to start while ≥ 0
    float gameValue = 0.0f;
    int32_t state = kFree;
    float timePlanted = 0.0f;
    bool planted = false;

    float TimeLeft() const { return countdown >= 0.0f ? countdown : timeToStart; }
};

struct ConstraintSlot {
    static constexpr int kMaxEntries = 2;

    uint32_t effectorCrc = 0;
    int32_t effectorBone = -1;
    ConstraintEntry entries[kMaxEntries];
    int32_t entryCount = 0;
    bool entryReplaced = false;
    VintraMath::Quat orientResidual;
    Fader orientFader;
    VintraMath::Quat orientCorrection;
    float orientFadeIn = 0.25f, orientFadeOut = 0.25f;
    float orientBlendTime = -1.0f;
    bool changed = true;
    GroundRecord ground;
    float liftStart = 0.0f, liftEnd = 0.0f;
    VintraMath::TQPair animatedEffector;
    VintraMath::TQPair goalEffector;
    float approachTime = 0.0001f;

    void Reset();  // keeps the effector
    float TimeLeft() const;  // the smallest of the entries', −1 without entries
    void RemoveEntry(int index);
    bool HasEstablishedEntry() const;
    bool AllEntriesNew() const;  // entries, all added this or last frame
    bool AnyEntryExpired() const;
    void SetGroundRecord(GroundRecord const& record) { ground = record; }
    void SetHeightLift(float start, float end)
    {
        liftStart = start;
        liftEnd = end;
    }
};

struct LimbCorrection {
    ConstraintSlot* slot = nullptr;
    float fadeIn = 0.25f, fadeOut = 0.25f;
    VintraMath::TQPair snapshot[3];
    VintraMath::TQPair residual[3];
    VintraMath::TQPair correction[3];
    int32_t chain[3] = {-1, -1, -1};
    Fader fader;
    bool active = false;
    float startTimeLeft = 0.0f;

    void Reset();
};

struct HipsAdjuster {
    static constexpr int kMaxHistory = 16;
    static constexpr int kMaxTracked = 4;
    struct Tracked {
        uint32_t effectorCrc;
        float startDistance;
        float reach;
        float startTimeLeft;
    };

    VintraMath::Vec4 history[kMaxHistory];
    float ages[kMaxHistory] = {};
    int32_t historyCount = 0;
    float window = 0.25f;
    uint32_t boneCrc = 0;
    int32_t boneIndex = -1;
    bool resolved = false;
    Tracked tracked[kMaxTracked] = {};
    int32_t trackedCount = 0;

    void Reset();
};

class ConstraintSolver {
public:
    static constexpr int kMaxSlots = 4;
    static constexpr int kMaxCandidates = 32;
    static constexpr int kMaxRecorded = 16;
    static constexpr int kMaxPlayingIds = 19;

    struct NewConstraintInfo {
        PlantConstraint const* constraint;
        BlockNode* node;
        float timeToStart;
        float incomingTimeLeft;  // the node's incoming blend time left plus the step
        float timeToEnd;
        float windowBegin, windowEnd;
        int32_t effectorBone;
    };

    explicit ConstraintSolver(IKSolver* ik);
    virtual ~ConstraintSolver() = default;

    // Mode 1 follows the plants; mode 2 also corrects the pose.
    virtual void Solve(int32_t mode, float dt, Pose& pose, PlaybackNode* root);
    // Finds the ground under the slots that changed; the engine assumes flat
    // ground at height 0 for ground plants.
    virtual void ApplyToPose(Pose& pose);
    virtual void AdjustSlots(Pose&) {}

    void Clear();
    void ResetAll();
    void RecordAndResetSlot(ConstraintSlot& slot);

    int GetSlotCount() const { return mSlotCount; }
    ConstraintSlot* GetSlot(int i) { return i >= 0 && i < mSlotCount ? &mSlots[i] : nullptr; }
    static ConstraintEntry* GetSlotEntry(ConstraintSlot& slot, int i)
    {
        return i >= 0 && i < slot.entryCount ? &slot.entries[i] : nullptr;
    }
    // Moves the slot's ground frame and its entries' world targets with it.
    void SetGroundFrame(ConstraintSlot& slot, VintraMath::TQPair const& frame, Pose const& pose);
    // Where the entry's block puts its planted point now, relative to the root bone.
    static VintraMath::Vec4 EntryPosition(ConstraintSlot const& slot, int i);
    static bool IsEntryActive(ConstraintEntry const& entry) { return entry.TimeLeft() < 0.0001f; }
    LimbCorrection const& GetLimb(int i) const { return mLimbs[i]; }
    VintraMath::Vec4 GetHipsOffset() const;  // the mean of the hips history

    void SetEffectorOrientFadeInTime(float t);
    void SetEffectorOrientFadeOutTime(float t);
    void SetPoseAdjustFadeInTime(float t);
    void SetPoseAdjustFadeOutTime(float t);
    void SetCenterOfGravityBone(uint32_t crc);
    bool MissingEffectorWarned() const { return mMissingEffectorWarning; }

private:
    void PruneVanishedBlocks(PlaybackNode* root);
    void GatherCandidates(PlaybackNode* node, Pose const& pose, float dt);
    void GatherFromBlock(BlockNode* node, Pose const& pose, float dt);
    void DropRecordedCandidates();
    void DropDuplicateCandidates();
    void MatchExistingEntries();
    void AssignCandidates(Pose const& pose, float dt);
    void AddEntry(ConstraintSlot& slot, NewConstraintInfo const& candidate, float dt);
    void ReleaseMaskedSlots();
    void UpdateSlot(ConstraintSlot& slot, Pose const& pose, float dt);
    void ComputeModelTarget(ConstraintSlot& slot, ConstraintEntry& entry, Pose const& pose);
    // With a positive look-ahead the point is where the slot's blocks carry it
    // over that many seconds.
    VintraMath::Vec4 PlantedPoint(ConstraintSlot const& slot, ConstraintEntry const& entry, Pose const& pose,
                                  VintraMath::TQPair const& effector, float lookAhead = 0.0f) const;
    // How a bone moves in the frame of another (or of the root bone, for 0)
    // over the next seconds as the slot's blocks play, the entries' blocks
    // weighted alike; the identity for no time.
    VintraMath::TQPair PredictedChange(ConstraintSlot const& slot, Pose const& pose, int bone, int frame,
                                       float time) const;
    VintraMath::TQPair PredictedRootMotion(ConstraintSlot const& slot, float time) const;  // likewise
    VintraMath::TQPair LiftedGoal(ConstraintSlot const& slot, VintraMath::TQPair goal) const;
    void ComputeEffectorGoal(ConstraintSlot& slot, Pose const& pose, VintraMath::TQPair& T);
    VintraMath::TQPair BlendedGoal(ConstraintSlot const& slot) const;
    void SetUpLimb(LimbCorrection& limb, ConstraintSlot& slot, Pose const& pose);
    void FadeLimbResidual(LimbCorrection& limb, Pose& pose, float dt);
    void SolveLimb(LimbCorrection& limb, Pose& pose);
    void AdjustHips(float dt, Pose& pose);
    void RemoveCandidate(int index, bool keepOrder);
    bool CanMergeAcrossConnection(ConstraintEntry const& entry, NewConstraintInfo const& candidate) const;

    float mOrientFadeIn = 0.25f;
    float mOrientFadeOut = 0.25f;
    float mPoseAdjustFadeIn = 0.25f;
    float mPoseAdjustFadeOut = 0.25f;
    ConstraintSlot mSlots[kMaxSlots];
    LimbCorrection mLimbs[kMaxSlots];
    int32_t mSlotCount = 0;
    HipsAdjuster mHips;
    IKSolver* mIK;
    struct RecordedPair {
        PlantConstraint const* constraint;
        int32_t playingId;
    };
    RecordedPair mRecorded[kMaxRecorded] = {};
    int32_t mRecordedCount = 0;
    NewConstraintInfo mCandidates[kMaxCandidates] = {};
    int32_t mCandidateCount = 0;
    int32_t mPlayingIds[kMaxPlayingIds] = {};
    int32_t mPlayingIdCount = 0;
    bool mMissingEffectorWarning = false;
    bool mTooManyPlayingIdsWarning = false;
};

} // namespace Morvek::Animation
