// Morvek::AIScript: what scripts order and ask of the AI's brains and
// behaviours, and the settings scripts keep on an AI. The brains and
// behaviours install their handler (SetAIScriptHandler); until they do,
// every order fails, every test answers false and every query its neutral
// value, so scripts see an AI that does nothing they ask.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

struct AIBehaviorData;

// Brain kinds and priorities scripts use.
constexpr int kAIBrainScriptControlled = 10;
constexpr int kAIBrainEscort = 12;
constexpr int kAIBrainBossQueue = 13;
constexpr int kAIPriorityScript = 45000;
constexpr int kAIPriorityScriptIdle = 55000;   // idling orders: target practice, "Idle"
constexpr int kAIPriorityNormal = 50000;
constexpr int kAIPriorityNone = 80000;

// What scripts set on an AI and read back (its vazid blocking keeps its own
// settings: AIVurorBlocking).
struct AIScriptSettings {
    bool awareOfEnemies = false;
    bool getUpEnabled[2] = {true, true};
    bool anticipateCollision = false;
    bool meleeCounter = false;
    bool steeringDisabled = false;
    bool turretAngleLimit = false;
    bool onScreenCheck = false;
    bool onScreen = false;
    float onScreenTime = 0.0f;
    float knockdownMass = 0.0f;
    float knockdownVelocity = 0.0f;
    float targetDistance = -1.0f;   // -1 without a target
    int32_t blockCount = 0;
    AbilityAssetKey desiredAbility;
    RenID coverRen = 0;             // the cover a script sent it to
    float breakoutDistance = 0.0f;  // a target this near ends the script's cover order
    // Where the script and escort brains send the movement behaviours: the
    // scripted move target, the escorted character, the point to flee from.
    VintraMath::Vec4 scriptedMoveTarget;
    RenID escortee = 0;
    VintraMath::Vec4 fleeFrom;
};

// Escort parameters; the distances are kept squared.
struct AIEscortParams {
    float followDistanceSq = 25.0f;
    float coverDistanceSq = 900.0f;
    float engageDistanceSq = 2500.0f;
    float secureDelay = 5.0f;
    float secureStillnessTolerance = 3.0f;
};

// A request to the boss brain's ability queue.
struct AIAbilityRequest {
    AbilityAssetKey ability;
    int32_t requestId = -1;
    int32_t prerequisite = -1;
    float probability = 0.0f;
    float duration = 0.0f;
    int32_t dataHandle = -1;                 // the queue copies the record of a valid handle
    const AIBehaviorData* data = nullptr;    // request and force: the record itself
    int32_t priority = kAIPriorityNormal;
    bool allMustBeValid = false;
};

enum class AIQueueOp : int { kRequest, kForce, kRequestWithProbability, kAppendSequence, kAppendToProbability };

class AIScriptHandler {
public:
    virtual ~AIScriptHandler() = default;

    // Orders; each true when the AI took it. The reason names the caller.
    virtual bool MakeMoveTo(RenID ai, const VintraMath::Vec4& position, bool firing, bool untilTargetAcquired,
                            bool walking, const char* reason) = 0;
    virtual bool MakeJumpTo(RenID ai, const VintraMath::Vec4& position) = 0;
    virtual bool HoldPosition(RenID ai, float breakout, const char* reason) = 0;
    virtual bool HoldAndAttack(RenID ai, RenID target, float breakout, const char* reason) = 0;
    virtual bool UseCover(RenID ai, RenID cover, float breakout, bool ambush, const char* reason) = 0;
    virtual bool FaceTarget(RenID ai, RenID target, const char* reason) = 0;
    virtual bool FaceDirection(RenID ai, const VintraMath::Vec4& direction, const char* reason) = 0;
    virtual bool AttackTarget(RenID ai, RenID target, const char* reason) = 0;
    virtual bool Idle(RenID ai, const char* reason) = 0;
    virtual bool TargetPractice(RenID ai, const AbilityAssetKey& ability, uint32_t weaponName, const char* reason) = 0;
    virtual bool RestoreAI(RenID ai) = 0;
    virtual void MakeAware(RenID ai, RenID of) = 0;

    // Brains.
    virtual void SwitchBrain(RenID ai, int kind) = 0;
    virtual void RestoreOriginalBrain(RenID ai) = 0;
    virtual void Escort(RenID ai, RenID escortee, const AIEscortParams& params) = 0;
    virtual void Agitate(RenID ai, RenID agitator, const VintraMath::Vec4& position) = 0;
    virtual void Interrupt(RenID ai) = 0;
    virtual bool IsBrainReady(RenID ai, int priority) = 0;
    virtual bool IsPlayingUninterruptibleAnimation(RenID ai) = 0;
    virtual bool IsImpaired(RenID ai) = 0;               // either of the brain's two impairment states

    // Abilities.
    virtual bool CanExecuteAbility(RenID ai, RenID target, const AbilityAssetKey& ability, uint32_t reasonMask) = 0;
    virtual bool ApplySimplePick(RenID ai, const AbilityAssetKey& ability, uint32_t weaponCrc) = 0;
    virtual bool IsAbilityPossible(RenID ai, const AbilityAssetKey& ability) = 0;
    virtual RenID FindObjectToThrow(RenID ai) = 0;

    // The boss brain's ability queue.
    virtual bool QueueAbility(RenID ai, AIQueueOp op, const AIAbilityRequest& request) = 0;
    virtual int EvaluateProbabilityQueue(RenID ai) = 0;   // a request id
    virtual void SetQueueName(RenID ai, const char* name) = 0;
    virtual void SetLastAbilityScaleFactor(RenID ai, float factor) = 0;
    virtual void SetAbilityTimeLimit(RenID ai, float end, float start, float third) = 0;

    // Animations, perception and combat.
    virtual bool StartScriptedAnimation(RenID ai, uint32_t chore, uint32_t block, bool autoReset, const char* reason) = 0;
    virtual void SetDriverAnimation(RenID ai, bool on) = 0;
    virtual void LockTarget(RenID ai, RenID target) = 0;  // target 0 unlocks
    virtual bool IsBlockableAttackIncoming(RenID ai) = 0;
    virtual void BreakGrip(RenID ai) = 0;
    virtual void FlushDead(RenID ai) = 0;
    virtual void SetInvincible(RenID ai, bool on, uint32_t reasonCrc) = 0;
    virtual void ChangeLocomotionContext(RenID ai, uint32_t contextCrc) = 0;
};

void SetAIScriptHandler(AIScriptHandler* handler);   // null: none
AIScriptHandler* GetAIScriptHandler();               // null while none is installed

} // namespace Morvek
