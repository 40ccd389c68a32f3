// Fighting from prepared positions: taking a cover point, settling into it
// and alternating between hiding and stepping out to fire (and the ambush,
// which only takes ambush points and fires only at a target in front of
// them); and walking to a turret, taking its seat and firing it.
#pragma once

#include "game/ai/AIBehavior.h"
#include "game/camera/GameTimer.h"

namespace Morvek {

class CoverPointComp;

// Ability and Ren attributes of the cover and turret behaviours.
constexpr uint32_t kCoverNoDuckRenAttrib = 0x2FD9EA15;      // Ren bool: never ducks in cover
constexpr uint32_t kCoverGroupAttrib = 0x4F8DFC28;          // ability string: the cover group
constexpr uint32_t kCoverNoDuckAttrib = 0xEA595830;         // ability bool
constexpr uint32_t kCoverVisibleOnlyAttrib = 0x209912B7;    // ability bool: no fire on the move without sight
constexpr uint32_t kCoverHideMinAttrib = 0x835589BF, kCoverHideMaxAttrib = 0x6535265E;
constexpr uint32_t kCoverExposeMinAttrib = 0xAD731F96, kCoverExposeMaxAttrib = 0x4B13B077;
constexpr uint32_t kCoverOverlayDoneEvent = 0xAD18F34E;     // handed to the brain at an overlay's end
constexpr uint32_t kTurretContinuousFireAttrib = 0x2043CFF2;
constexpr uint32_t kTurretSearchRangeAttrib = 0xF86B8DBF;
constexpr uint32_t kTurretKindAttrib = 0xED0FB087;          // ability string; the turret's own is 0xD4DC1BFC
constexpr uint32_t kTurretRenKindAttrib = 0xD4DC1BFC;
constexpr uint32_t kTurretDistanceAttrib = 0x6752DBB5;      // turret float: no target nearer than this
constexpr uint32_t kTurretLostSightAttrib = 0x0FCAE43E;     // ability float: keeps firing this long after losing sight
constexpr float kCoverSearchRadius = 100.0f;
constexpr float kCoverFacingTolerance = 0.70710677f;        // cos 45°
constexpr int kVoiceTakingCover = 3, kVoiceTakingTurret = 41;

class AIBehaviorUseCover : public AIBehaviorBase {
public:
    AIBehaviorUseCover(AIComp& ai, const char* name);
    void RefreshBehaviorData() override;
    void Activate() override;
    void Deactivate() override;
    bool HandleEvent(uint32_t eventCrc) override;
    bool CanInterruptOnShotAnimation() override { return true; }
    bool LockIntoCombatMindState() override { return true; }
    bool CanActivateBehaviorType(const AIBehaviorData* data) override;
    int CanActivate(const AbilityAssetKey& ability, AIBehaviorData* data) override;
    bool Validate() override;
    void Think() override;
    bool OnEventCue(uint32_t cueCrc, uint32_t chore) override;
    virtual bool IsAmbushing() const { return false; }

    // What the AI component forwards while this is its behaviour.
    void EnterCover();
    void LeaveCover();
    void SetCoverPosition();     // the animation's "CoverPointSetPosition"
    bool IsAtCoverPosition();

    // The scripted cover, else the cached search of the cover manager; status 0 none, 1 found, 2 deferred.
    RenID FindCover(const AbilityAssetKey& ability, int& status);
    CoverPointComp* Cover() const;   // the record of the cover point in use, null none
    void MoveToCover();
    void RaiseCoverPoseSignal();
    void ClearCoverSignals();
    void SetCoverObjectCollision(bool entering);
    void UpdateInCover();
    void ChooseStepOutSide();
    void LowerStepOutSignals();
    bool IsTargetInFrontOfCover() const;
    bool IsTargetFarFromCover() const;
    void ResetCountdowns();

    VintraMath::Vec4 entryPosition;
    RenID coverPoint = 0;
    RenID ignoredCoverObject = 0;
    uint32_t stepOutSide = 0;   // 0, left 1, right 2, duck-out 8
    GameTimer exposureCountdown;
    GameTimer hideCountdown;
    float lastSearchTime = 0.0f;
    RenID cachedCover = 0;
    bool exposureStarted = false;
    bool hideStarted = false;
    bool inCover = false;
};

class AIBehaviorAmbush : public AIBehaviorUseCover {
public:
    using AIBehaviorUseCover::AIBehaviorUseCover;
    bool IsAmbushing() const override { return true; }
};

class AIBehaviorUseTurret : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void RefreshBehaviorData() override;
    void Activate() override;
    void Deactivate() override;
    bool AllowReactivation() override { return false; }
    bool HandleEvent(uint32_t eventCrc) override;
    void HandleBrainInterrupt() override { Validate(); }
    bool CanInterruptOnShotAnimation() override { return true; }
    int CanActivate(const AbilityAssetKey& ability, AIBehaviorData* data) override;
    bool Validate() override;
    void Think() override;
    void SetAbilityMoveSetFlags(const AbilityAssetKey& ability) override;

    RenID FindTurret(const AbilityAssetKey& ability);
    bool TurretMatchesAbility(RenID turret, const AbilityAssetKey& ability) const;
    bool IsTargetBeyondTurretDistance(RenID turret) const;
    bool IsTargetInTurretArc(RenID turret) const;
    void ComputeOperatorPosition(RenID turret);
    void TakeSeat();
    void LeaveSeat();
    bool IsSeatedAtTurret();   // puts a slightly displaced operator back
    void AlignToTurret();      // the animation's "UseTurretSetStartPosition"
    void UpdateFiring();

    VintraMath::Vec4 operatorPosition;
    VintraMath::Vec4 approachPoint;
    int continuousFire = 2;   // 2 while inactive
    float operatorDistance = 0.0f;   // squared, horizontal
    float savedPushSpeed = -1.0f;
    RenID turret = 0;
    bool seated = false;
};

} // namespace Morvek
