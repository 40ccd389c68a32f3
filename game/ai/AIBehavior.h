// Morvek::AIBehaviorBase and the behaviour controller: a behaviour carries
// out what the brain picked (attack, chase, take cover...). Each AI holds
// one controller, which creates at most one instance of each of the 46
// behaviour types on first use (through the factory, where each behaviour
// class registers itself), remembers the current type and its data,
// switches behaviours and runs the current one at its own frequency.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"
#include "game/ai/AIBehaviorDataPool.h"
#include "game/camera/GameTimer.h"
#include "game/locomotion/MobilityRequest.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <memory>

namespace Morvek {

class AIComp;
class AIBehaviorController;
class EventComp;
class MoveSetComp;

enum AIPlenkBehaviorType : int {
    eBehaviorNone = 0,
    eBehaviorIdle = 1,
    eBehavior_First = 1,
    eBehaviorIdleAndSignalMoveset = 2,
    eBehaviorAttack = 3,
    eBehaviorChase = 4,
    eBehaviorFaceTarget = 5,
    eBehaviorFaceDirection = 6,
    eBehaviorFleeTarget = 7,
    eBehaviorFleePosition = 8,
    eBehaviorMovePosition = 9,
    eBehaviorMoveToSite = 10,
    eBehaviorPatrol = 11,
    eBehaviorInvestigate = 12,
    eBehaviorPerformActionAtLocation = 13,
    eBehaviorAttackNoMove = 14,
    eBehaviorAttackMovingBackwards = 15,   // no class: never created
    eBehaviorVurorReaction = 16,
    eBehaviorJumpAway = 17,
    eBehaviorUseCover = 18,
    eBehaviorSidestep = 19,
    eBehaviorWander = 20,
    eBehaviorWanderCritter = 21,
    eBehaviorMovePositionFiring = 22,
    eBehaviorUseTurret = 23,
    eBehaviorMovePositionUntilTargetAcquired = 24,
    eBehaviorAmbush = 25,
    eBehaviorPlayAnim = 26,
    eBehaviorMoveToEscortee = 27,
    eBehaviorMoveToRange = 28,
    eBehaviorCombatMovement = 29,
    eBehaviorDebrisStorm = 30,
    eBehaviorDodge = 31,
    eBehaviorVurorDash = 32,
    eBehaviorMiniGame = 33,
    eBehaviorOvvraNurrim = 34,
    eBehaviorAttackChanneling = 35,
    eBehaviorOverlordBombardment = 36,
    eBehaviorOverlordDashLightning = 37,
    eBehaviorMeleeDodge = 38,
    eBehaviorGetOutOfZizAra = 39,
    eBehaviorTaunt = 40,
    eBehaviorTurtle = 41,
    eBehaviorJumpCloser = 42,
    eBehaviorZeroG = 43,
    eBehaviorHoldAndAttack = 44,
    eBehaviorThrowObject = 45,
    eBehavior_Max = 46,
};

// Flags of AIBehaviorBase::flags.
constexpr uint32_t kBehaviorFaceWhileChoreBlocks = 0x1;
constexpr uint32_t kBehaviorIdleOrDamageDone = 0x2;   // not running, or its ability's damage landed
constexpr uint32_t kBehaviorGaveInvulnerability = 0x4;
constexpr uint32_t kBehaviorAdjustedCharacter = 0x8;

constexpr uint32_t kBehaviorBusyHandledEvent = 0x0C93ED4A;   // a brain that handles it lets a busy behaviour think
constexpr uint32_t kAbilityTargetPositionAttrib = 0x99C7C2DC;   // bool: face the target's position
constexpr uint32_t kAbilityRangeAttrib = 0x3A2FF451;            // float: the behaviour's reach
constexpr float kAIDefaultMoveSpeed = 4.5f;
constexpr uint32_t kAbilityInvulnerableAttrib = 0xD4DC2166;     // bool: invulnerable while its behaviour runs
constexpr uint32_t kAIInvulnerableBehavior = 0x10;              // the invulnerability reason bit of a behaviour

class AIBehaviorBase {
public:
    AIBehaviorBase(AIComp& ai, const char* name);
    AIBehaviorBase(const AIBehaviorBase&) = delete;
    AIBehaviorBase& operator=(const AIBehaviorBase&) = delete;
    virtual ~AIBehaviorBase();

    virtual void RefreshBehaviorData();   // the owner's move set, event component and controller
    virtual void Activate();
    virtual void Deactivate();            // lowers both signals
    virtual bool AllowReactivation() { return false; }
    virtual float GetBehaviorFrequency();  // three to seven frame steps
    virtual bool HandleEvent(uint32_t eventCrc);
    // The controller's entry: the event with its data (null for none); behaviours that read no data keep this.
    virtual bool HandleEventData(uint32_t eventCrc, const void*) { return HandleEvent(eventCrc); }
    virtual void HandleBrainInterrupt() {}
    virtual bool IsBlockingBrain() { return false; }
    virtual bool IsExecutingCombo() { return false; }
    virtual bool CanInterruptOnShotAnimation();
    virtual bool LockIntoCombatMindState();
    virtual void DamageDone(float damage);
    virtual bool CanActivateBehaviorType(const AIBehaviorData* data);
    // 1 can run; a cover behaviour's 2 makes the brain defer its decision. A behaviour may fill the data it will run with.
    virtual int CanActivate(const AbilityAssetKey& ability, AIBehaviorData* data);
    virtual bool Validate() { return true; }
    virtual void Think() {}
    virtual bool OnEventCue(uint32_t cueCrc, uint32_t chore);
    virtual bool GetDashDest(VintraMath::Vec4& out);
    virtual bool DisallowJumping() { return false; }
    virtual int GetFocusObjects(RenID* out, int max);
    virtual bool ShouldAimAtAbilityFuncTarget() { return true; }
    // Fills a movement request's speed and flags: a speed of 0 becomes the AI's default.
    virtual void GetRange(float& speed, uint32_t& flags);
    MobilityRequestParams RequestParams(float speed);   // a request's parameters for the owner, through GetRange
    virtual bool IsTargetInAbilityRange();
    // The ability's start signals; changing them lowers the old ones and raises the idle one.
    virtual void SetAbilityMoveSetFlags(const AbilityAssetKey& ability);

    // Executing raises the move-set signal and lowers the idle one; otherwise the reverse.
    void SetMoveSetFlag(bool executing);
    void SetMoveSetSignal(bool on);
    void SetIdleSignal(bool on);
    void SetSignalIds(int moveSet, int idle);
    void SetSignalsAndFlag(int signal, bool on);
    // A random value between two attributes of the current ability (1.0 each when out of order or negative).
    float RandomFromAbilityRange(uint32_t minCrc, uint32_t maxCrc) const;
    bool IsTargetAttackable() const;
    // The current ability may make the owner invulnerable while the behaviour
    // runs (flag 4); the deactivation undoes what the activation did.
    void CheckInvulnerabilityOnActivate();
    void CheckInvulnerabilityOnDeactivate();
    // Movement through the owner's mover. Facing turns toward the Ren, or
    // toward its position when asked or when the locked target was seen last there.
    void FaceTarget(bool useTargetPosition, RenID target);
    void FaceCurrentTarget();   // the perception's target; the current ability says whether by position
    void MoveTo(const VintraMath::Vec4& position, float speed, bool vurorFlag);   // a path to the position
    // Wanders around the live perception target at the distance and spread; nothing without one.
    void PathToTarget(float distance, float spread, float speed);
    // The shared movement helpers: each turns one intention into one request
    // to the owner's mover; a missing or stale target makes them do nothing.
    void StopMoving();                                  // only while the mover moves
    void ApproachTarget(float speed, RenID target);     // target 0: the perception's target
    void FleeFromTarget(float speed, bool quiet);       // quiet backs away facing the target
    void OrbitTarget(bool side, float speed);
    void ReturnToTether();                              // beyond radius + 5, while no path request runs
    bool IsFacingDirection(const VintraMath::Vec4& direction) const;   // within 0.99, height counts in the length
    bool IsFacingCurrentTarget() const;
    RenID LiveTarget() const;                           // the perception's target when live and placed, else 0
    void StartBehaviorCamera() { cameraActive = true; }
    void EndBehaviorCamera() { cameraActive = false; }

    int moveSetSignal = 0;
    int idleSignal = 0;
    AIComp* aiComp = nullptr;
    MoveSetComp* moveSetState = nullptr;
    EventComp* eventComp = nullptr;
    AIBehaviorController* controller = nullptr;
    RenID owner = 0;
    float activationTime = 0.0f;
    uint32_t flags = kBehaviorIdleOrDamageDone;
    uint32_t cameraBlendIn = 0x3557C1C2;
    uint32_t cameraBlendOut = 0x1E7A9201;
    float cameraBlendTime = 0.25f;
    bool cameraActive = false;
    const char* name = "";

private:
    void WriteSignal(int signal, bool on);
    // A flying AI's step of one unit toward (or away from) a target at a bad
    // pitch; true when it found a node and requested the path there.
    bool FlyingPitchStep(RenID target, bool toward, float speed);
};

// Makes one behaviour class; a class registers its maker for its type.
using AIBehaviorMaker = std::unique_ptr<AIBehaviorBase> (*)(AIComp& ai, const char* name);
// The maker of the game's own class of the type, null where the base class serves.
AIBehaviorMaker BuiltInAIBehaviorMaker(int type);
// False for a type outside 0..45 or type 15; a null maker puts the game's own class back.
bool RegisterAIBehaviorClass(int type, AIBehaviorMaker maker);
// The type's class, refreshed; null for type 15 and types outside 0..45.
std::unique_ptr<AIBehaviorBase> CreateBehavior(AIBehaviorController& controller, int type);
const char* AIBehaviorTypeName(int type);   // the display name of the type's symbol

class AIBehaviorController {
public:
    static constexpr int kTypes = eBehavior_Max;

    explicit AIBehaviorController(AIComp& ai) : ai(ai) {}
    AIBehaviorController(const AIBehaviorController&) = delete;
    AIBehaviorController& operator=(const AIBehaviorController&) = delete;

    AIBehaviorBase* GetBehavior(int type);   // created on first use; null for 15 and beyond 45
    // The behaviour of the current type (made on first use), kept beside the
    // type for the next ask while the type stays.
    AIBehaviorBase* Current()
    {
        if (mCurrent == nullptr || mCurrentOf != currentType) {
            mCurrent = GetBehavior(currentType);
            mCurrentOf = currentType;
        }
        return mCurrent;
    }
    // The current behaviour when the last ask found it and the type has not
    // changed since, else null; it makes nothing.
    const AIBehaviorBase* KnownCurrent() const { return mCurrentOf == currentType ? mCurrent : nullptr; }
    bool SetBehavior(int type, float duration, const AIBehaviorData* data);
    void StopBehavior(int type);             // only the current type: back to none at priority 80000
    bool HandleEvent(uint32_t eventCrc, const void* data);
    int CanActivateAbility(int type, const AbilityAssetKey& ability, AIBehaviorData* data);
    void InterruptCurrent();
    void UpdateBehavior();
    void DestroyAll();                       // every instance; type none again

private:
    // What each think reads comes first (the current behaviour, the AI, the
    // type and its timer), the rest after.
    AIBehaviorBase* mCurrent = nullptr;

public:
    AIComp& ai;

private:
    int mCurrentOf = eBehaviorNone;

public:
    int currentType = eBehaviorNone;
    GameTimer behaviorTimer;
    AIBehaviorData currentData;
    std::unique_ptr<AIBehaviorBase> behaviors[kTypes];
};

} // namespace Morvek
