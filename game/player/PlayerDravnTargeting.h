// Morvek::PlayerDravnTargeting: the player's two targets and how they are
// chosen. The ranged target is what the player aims at and locks on to; the
// melee target is the enemy a sword attack turns to. Candidates come from the
// AIs and the social components around the player, are scored in targeting
// pyramids along an aim ray and need a line of sight. While locked on, the
// target is watched for death, range and sight, and the right stick moves
// the lock to the next target on screen.
#pragma once

#include "game/camera/GameTimer.h"
#include "game/player/TargetingPyramid.h"
#include "game/powers/TargetScoring.h"
#include "game/schemas/QVTargetingSchema.h"
#include "physics/CollisionSystem.h"

#include "engine/entity/CompsInRadius.h"
#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

class AIComp;
class EventComp;
class PlayerDravn;
class SocialComp;

struct PlayerDravnTargeting {
    static constexpr int kMaxCandidates = 100;
    static constexpr int kMaxScreenCandidates = 50;

    struct Candidate {
        RenID ren = 0;
        RenID point = 0;          // the aim-point Ren chosen on it
        float score = 0.0f;
        float distSq = 0.0f;      // from the player's aim position
        VintraMath::Vec4 position;
    };

    PlayerDravnTargeting();
    void LoadParameters();                               // the definition, or all zeros without it
    void ApplyParameters(const DefQVTargetingParameters& def);
    void BuildPyramids();
    void Bind(RenID player, PlayerDravn* controller);    // the controller's Init

    // The soft update of a frame without lock-on.
    void UpdateSoftTarget();
    RenID ChooseMeleeTarget();
    // The best candidate of the last gathering inside the pyramid with a
    // line of sight; the AI-only flag leaves social Rens without an AI out.
    bool ChooseTargetInPyramidUsingPregeneratedList(const TargetingPyramid& pyramid, const VintraMath::Vec4& origin,
                                                    const VintraMath::Vec4& direction, bool aiOnly, RenID& out,
                                                    RenID& outPoint);
    void UpdateAimSource();                              // mAimOrigin and mAimDir of this frame
    void GatherCandidates();                             // the Rens round the player, for this frame's choices
    void SignalRangedTarget();
    void SignalMeleeTargetProne();                       // In_CurrentTargetIsProne for a lying melee target in reach
    void TurnToMeleeTarget();                            // the melee target becomes the ranged target, faced

    // The renderer's one highlighted model and its colour: timed powers make
    // the player's model blink with them. Without a renderer they do nothing.
    void HighlightOwner();                               // the owner's model, when it has one
    void ClearHighlight();
    void SetHighlightColour(float r, float g, float b, float a);

    // Lock-on.
    void ChooseBestTargetForLockOn(bool aiOnly);
    void CycleLockTarget();                              // the next target on screen along the lock stick
    RenID ChooseNextLockTarget(RenID current, const VintraMath::Vec4& origin, const Candidate* table, int count,
                               float far, RenID& outPoint) const;
    void ResetLock();
    void UpdateTargetingHardLocked();
    void UpdateKeepTarget();
    bool HoldsAFallenTarget() const;                     // the ranged or the melee target has no health left
    void UpdateAimTo();                                  // the controller's aim point along the aim ray
    void DropLockTarget();

    RenID mOwner = 0;
    PlayerDravn* mPlayer = nullptr;
    EventComp* mEventComp = nullptr;
    int32_t mCameraMode = 1;        // where the aim ray comes from: 1 the forward axis, 2 the right stick (while strafing)
    TargetingPyramid mSelectPyramid, mInnerPyramid, mOuterPyramid;
    float mFrustumBasePlaneSize = 0.0f, mRangedTargetMaxDist = 0.0f, mOffsetDist = 0.0f, mRangedTargetTimeOut = 0.0f;
    float mRangedTargetTimer = 0.0f;                     // seconds left before the ranged target is dropped
    GameTimer mLockLostTimer{0.0f, 0.0f, 0.0f};          // a lost lock target goes when it runs out
    GameTimer mLockTimeOutTimer{0.0f, 0.0f, 0.0f};       // a released lock-on ends when it runs out; stopped at first
    float mHardLockMaxDistSq = 0.0f;
    float mMeleeMaxAngle = 0.0f, mMeleeMaxCos = 0.0f, mMeleeMaxDist = 0.0f, mMeleePriorityAngle = 0.0f,
          mMeleePriorityCos = 0.0f, mDirectionOverrideMaxAngle = 0.0f, mDirectionOverrideCos = 0.0f;
    TargetDistanceWeights mDistanceWeights;
    RenID mRangedTarget = 0;        // the aim and lock target
    RenID mRangedTargetPoint = 0;   // its aim point
    bool mUseStickForMelee = false; // one shot: the next melee choice follows the left stick
    RenID mMeleeTarget = 0;
    RenID mMeleeTargetPoint = 0;
    RenID mAbilityTarget = 0;       // the target of the last ability the player started
    VintraMath::Vec4 mLockStickFlat, mLockStickWorld, mLockStickLocal;   // local is (stick x, 0, stick y)
    CompsInRadius<SocialComp> mSocialCandidates;
    CompsInRadius<AIComp> mAICandidates;
    // What the gathering found, by handle: the component lists hold pointers
    // that the managers may free before the choice reads them.
    RenID mAICandidateRens[kMaxCandidates] = {};
    RenID mSocialCandidateRens[kMaxCandidates] = {};
    int32_t mAICandidateCount = 0, mSocialCandidateCount = 0;
    VintraMath::Vec4 mAimOrigin, mAimDir{0, 0, 1, 0};
    float mLosBrokenTimeout = 0.0f, mLosBrokenTime = 0.0f;
    CollisionSystem::QueryHandle mLosQuery;
    Candidate mScreenCandidates[kMaxScreenCandidates];
};

} // namespace Morvek
