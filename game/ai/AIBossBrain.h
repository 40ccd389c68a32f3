// Morvek::AIBossBrain: the brain of a scripted boss fight. The fight script
// requests or forces single abilities, queues a sequence of them that the
// brain steps through by a step timer and by interrupts, and fills a
// probability queue the brain draws one ability (and its follow-ups) from.
// Each requested ability's life goes back to the AI's scripts as
// MsgNotifyAIMsg with its request id; around physical reactions a small
// guard phase raises and lowers the AI's guard.
#pragma once

#include "game/ai/AIBrain.h"

#include <cstdint>

namespace Morvek {

constexpr uint32_t kBossGuardAttrib = 0x1AEE102B;          // Boolean: it guards around physical reactions
constexpr uint32_t kBossGuardOffDelayAttrib = 0x5E03AB90;  // float: seconds after the reaction until the guard drops
constexpr uint32_t kBossGuardOnDelayAttrib = 0x5C85B904;   // float: seconds into the reaction until the guard rises
constexpr uint32_t kBossMultiAttackEvent = 0x18BB2CFC;     // ignored while a multi-animation attack plays
constexpr uint32_t kBossProjectileHitEvent = 0x4817E371;   // data: AIBossBrain::ProjectileHit
constexpr uint32_t kBossRequestEvent = 0x1F2C6201;         // an ability request interrupts what runs
constexpr uint32_t kBossForceEvent = 0x77951C97;           // a forced ability interrupts what runs
constexpr int kBossNoRequest = -2;

class AIBossBrain : public AIBrain {
public:
    static constexpr int kSequenceEntries = 10;
    static constexpr int kProbabilityEntries = 10;
    static constexpr int kFollowUps = 5;

    struct SequenceEntry {
        AbilityAssetKey ability;
        float duration = 0.0f;
        int32_t dataHandle = AIBehaviorDataPool::kNone;   // owned by the entry
        int32_t priority = kAIPriorityNormal;
        int32_t requestId = -1;
    };
    struct ProbabilityEntry {
        AbilityAssetKey ability;
        float probability = 0.0f;       // the weight of the draw
        float baseProbability = 0.0f;   // as given
        int32_t priority = kAIPriorityNormal;
        float duration = 0.0f;
        uint32_t checkMask = 0;
        int32_t dataHandle = AIBehaviorDataPool::kNone;
        int32_t requestId = -1;
        bool canInterrupt = false;
        bool canExecute = false;
        SequenceEntry followUps[kFollowUps];
        int32_t followUpCount = 0;
    };
    // What the projectile-hit event carries.
    struct ProjectileHit {
        RenID hitObject = 0;
        int32_t projectileType = 0;
    };

    // type: 13 for the boss queue, 9 for the boss type that keeps its own decisions.
    explicit AIBossBrain(RenID ren, int type = eBrainBossOverwrite);
    ~AIBossBrain() override;
    static int LiveCount();   // boss brains that exist now

    void Interrupt() override;           // the step ends; the next sequence entry starts
    bool IsReadyToThink() override;      // always for the queue; the boss type keeps its own gate
    int Think() override;
    void Reset() override;
    bool HandleEvent(uint32_t eventCrc, const void* data) override;

    // The script's requests; data is the record of a behaviour data handle (may be null).
    bool RequestAbilityChange(const AbilityAssetKey& ability, bool forced, int priority, const AIBehaviorData* data,
                              int requestId);
    bool VurorAbilityChange(const AbilityAssetKey& ability, bool forced, int priority, const AIBehaviorData* data,
                            int requestId);   // without the interrupt check
    bool AppendAbilitySequence(const AbilityAssetKey& ability, float duration, int dataHandle, int priority,
                               int requestId);   // false with 10 queued
    bool RequestAbilityChangeWithProbability(float probability, const AbilityAssetKey& ability, float duration,
                                             int dataHandle, int priority, int requestId, int prerequisite);
    bool AppendSeqToProbAbility(const AbilityAssetKey& ability, float duration, int dataHandle, int priority,
                                int requestId, bool allMustBeValid);   // onto the last probability entry
    int EvaluateProbabilityAbilityQueue();   // the request id started, or -2
    void SetProbabilityQueueName(uint32_t name) { probabilityQueueName = name; }
    void ClearProbabilityQueue();
    void ClearSequence();

    GameTimer stepTimer;
    int32_t currentRequestId = kBossNoRequest;
    SequenceEntry sequence[kSequenceEntries];
    int32_t sequenceIndex = -1;
    int32_t sequenceCount = 0;
    ProbabilityEntry probabilityEntries[kProbabilityEntries];
    int32_t probabilityCount = 0;
    AbilityAssetKey lastAbility;
    float lastAbilityScale = 1.0f;
    uint32_t probabilityQueueName = 0;
    float probabilityTotal = 0.0f;
    int32_t validCount = 0;
    float guardScale = 1.0f;
    int32_t guardCount = 1;
    GameTimer guardOnTimer;
    GameTimer guardOffTimer;
    int32_t guardState = 0;   // 0 down, 1 rising, 2 up, 3 dropping

private:
    void Notify(uint32_t eventCrc, const void* data);
    void PauseStepTimer();
    void StartStep(float duration);
};

bool IsAIBossNotifyEvent(uint32_t eventCrc);   // one of the ten events the fight script hears of

} // namespace Morvek
