// The object storms of a boss: loose objects around it lifted with the
// force, held in the air under follow controllers and hurled at the target
// one by one (the bombardment, nearest first, each carrying a contact
// listener the bombard charge reads) or group by group (the debris storm,
// shielded while it holds them), after which the boss stays vulnerable.
#pragma once

#include "game/ai/AIBehavior.h"
#include "game/camera/GameTimer.h"

#include "physics/RenCollisionListener.h"

#include "JovTech/Core/LibJOV/math/VectorControllers.h"

namespace Morvek {

class SocialComp;
class AIBehaviorOverlordBombardment;

constexpr uint32_t kStormGatherHeightAttrib = 0x6442FE59;
constexpr uint32_t kStormRadiusAttrib = 0xB2155AC3;
constexpr uint32_t kStormStiffnessAttrib = 0xF06C541A;
constexpr uint32_t kStormThrowSpeedAttrib = 0xFB2827B7;
constexpr uint32_t kStormThrowPauseAttrib = 0x26AE1494;
constexpr uint32_t kStormShieldAttrib = 0x65CD558C;
constexpr uint32_t kStormGoCue = 0x2F8210B1;
constexpr float kStormLiftSeconds = 6.0f;

// Hears a held object's contacts for the bombardment: once the object is
// thrown, its first touch of something the storm does not hold is kept.
class OverlordBombardmentCollisionListener : public RenCollisionListener {
public:
    void ContactCallback(const MorvekPhysics::CollisionData& data, MorvekPhysics::CollisionResult& result,
                         unsigned bodyKey) override;
    void OnComponentDestroyed() override {}   // owned by its behaviour, which outlives the object
    bool Initialize();                         // forgets the contact; true
    void Leave();                              // off its component, and out of the component's listener slot

    AIBehaviorOverlordBombardment* behavior = nullptr;   // null until claimed
    VintraMath::Vec4 contactPoint;
    bool collided = false;
};

class AIBehaviorOverlordBombardment : public AIBehaviorBase {
public:
    enum State : int { kCharging = 0, kPicking = 1, kLifting = 2, kAiming = 3, kWaiting = 4, kThrowing = 5,
                       kVulnerable = 6, kFinished = 7 };
    static constexpr int kSlots = 20;

    AIBehaviorOverlordBombardment(AIComp& ai, const char* name);
    ~AIBehaviorOverlordBombardment() override;
    void RefreshBehaviorData() override;
    void Activate() override;
    void Deactivate() override;
    float GetBehaviorFrequency() override { return 0.0f; }
    bool HandleEvent(uint32_t eventCrc) override;
    bool Validate() override { return IsTargetAttackable() && state != kFinished; }
    void Think() override;
    int GetFocusObjects(RenID* out, int max) override;

    // The slot's listener for the bombard charge, claimed and initialised;
    // null unless the AI runs this behaviour with the object in a slot.
    static OverlordBombardmentCollisionListener* GetCollisionListener(RenID ai, RenID object);
    VintraMath::Vec4 GatherPoint() const;
    bool HoldsObject(RenID ren) const;
    bool MoveAllToHoldPoints();   // true when every live object has arrived
    void Pick();
    void ReleaseListeners();

    int state = kFinished;
    GameTimer phaseTimer;
    VintraMath::Vec4 holdOffsets[kSlots];
    RenID held[kSlots] = {};
    bool thrownAny = false;
    bool waitingForCue = false;
    VintraMath::VurorControlerVec3 follow[kSlots];
    OverlordBombardmentCollisionListener listeners[kSlots];
};

class AIBehaviorDebrisStorm : public AIBehaviorBase {
public:
    enum State : int { kStart = 0, kPicking = 1, kLifting = 2, kWaiting = 4, kThrowing = 5, kVulnerable = 6,
                       kFinished = 7 };
    static constexpr int kSlots = 24;
    static constexpr int kMaxObjects = 20;

    AIBehaviorDebrisStorm(AIComp& ai, const char* name);
    void RefreshBehaviorData() override;
    void Activate() override;
    void Deactivate() override;
    float GetBehaviorFrequency() override { return 0.0f; }
    bool HandleEvent(uint32_t eventCrc) override;
    bool Validate() override { return IsTargetAttackable() && state != kFinished; }
    void Think() override;
    int GetFocusObjects(RenID* out, int max) override;

    bool MoveAllToHoldPoints();
    void Pick();
    void ThrowGroup();

    int state = kFinished;
    GameTimer phaseTimer;
    VintraMath::VurorControlerVec3 follow[kSlots];
    RenID held[kSlots] = {};
    int group[kSlots];
    VintraMath::Vec4 holdPoints[kSlots];
    bool throwLeftNext = false;
    bool waitingForCue = false;
};

} // namespace Morvek
