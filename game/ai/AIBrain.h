// Morvek::AIBrain: what an AI decides with. At randomised intervals and on
// events it picks the ability the AI uses next from a weighted cache of 16
// entries of its AI-abilities definition (cooldowns, weight penalties,
// range tests, category priorities) and hands it to the behaviour the
// ability names; it keeps the mind state (normal, agitated, combat,
// sniper) with its timer, answers whether the running behaviour may be
// interrupted, and runs the corpse's clean-up once the AI is dead.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"
#include "game/ai/AIBehaviorDataPool.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIScript.h"
#include "game/camera/GameTimer.h"

#include "animation/core/PlaybackManager.h"

#include "JovTech/Core/LibJOV/math/Vector.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class AutoLockDefAsset;

namespace Morvek {

class AIComp;
struct AIAbilities;
struct MindStateDef;
struct MindStateListDef;

constexpr uint32_t kAIAbilitiesAttrib = 0x263ADC57;   // asset: the AI-abilities definition
constexpr uint32_t kAIAbilityListAttrib = 0xEE6D125F; // the ability list of an AI without one
constexpr uint32_t kAIMoveSpeedAttrib = 0xF72C83A0;   // float: the default movement speed
constexpr uint32_t kAICorpseStayAttrib = 0x82BF3B9A;  // float seconds a corpse stays whole
constexpr uint32_t kAICorpseFadeAttrib = 0x9059DD56;  // float seconds it fades
constexpr uint32_t kAICorpseNearAttrib = 0x16FB14E4;  // a camera nearer than this and facing it sees it fade
constexpr uint32_t kAICorpseFarAttrib = 0x52E9D00C;   // a camera nearer than this sees it fade
constexpr uint32_t kAIDeathEffectDelayAttrib = 0x7F5C6EC3;
constexpr uint32_t kAIDeathEffectAttrib = 0xC8C9A584;
constexpr uint32_t kAIDeathEffectBoneAttrib = 0x790925EE;
constexpr uint32_t kAIOnDeathAbilityAttrib = 0xAE1512EF;
constexpr uint32_t kAbilityChildMaxDurationAttrib = 0x83FC3277;
constexpr uint32_t kAbilityChildMinDurationAttrib = 0xBFF10D2E;
constexpr float kAIAgitatedCooldown = 7.0f;           // the periods of an AI without a definition
constexpr float kAIAgitatedHeatup = 1.5f;
constexpr float kAICombatCooldown = 5.0f;
constexpr float kAISniperCloseSq = 25.0f;             // a sniper seeing its target this near fights

// Priorities of behaviour assignments: a lower value interrupts a higher one.
constexpr int kAIBrainResetPriority = 80000;
constexpr int kAIBrainPickPriority = 50000;
constexpr int kAIBrainStickyResetAbove = 40000;

// Brain events.
constexpr uint32_t kBrainEventMakeWay = 0xF0034ED8;   // data: the RenID of the mover that wants through
constexpr uint32_t kBrainEventStopCategory = 0x240014EF;   // drops the sticky category; resets above 40000
constexpr uint32_t kBrainEventBrainInterrupt = 0xAD18F34E;
constexpr uint32_t kBrainEventScriptBehavior = 0x76319B1D;
constexpr uint32_t kBrainEventScriptSucceeded = 0x1CD27214;   // the scripted behaviour reported success
constexpr uint32_t kBrainEventRestoreAI = 0x05DE891C;          // a script gave the AI back its own brain
constexpr uint32_t kBrainEventAttackOrder = 0x2B1D4B8B;        // a script named the AI's target
constexpr uint32_t kBrainEventStartFlying = 0x8E897929;
constexpr uint32_t kBrainEventStopFlying = 0xFC51424E;
constexpr uint32_t kBrainEventEndBlock = 0x6236A550;           // a vazid block ability ends
constexpr uint32_t kAbilityAttackTag = 0x40033914;            // ability Boolean: a scripted hold or firing move may use it
constexpr float kAIScriptMoveNodeReach = 30.0f;               // a scripted move needs a navigation node this near
constexpr uint32_t kAbilityCheckMaskPick = 0x8003D02A;   // what a pick's candidate must pass

enum AIBrainType : int {
    eBrainNone = 0,
    eBrainSimple = 1,
    eBrainTurret = 2,
    eBrainKestrine = 3,
    eBrainDravn = 4,
    eBrainPlayer = 5,
    eBrainGorvath = 6,
    eBrainBoss = 9,
    eBrainScript = 10,
    eBrainAutomaton = 11,
    eBrainEscort = 12,
    eBrainBossOverwrite = 13,
};
enum eAIMindState : int { eAIMindStateNormal = 0, eAIMindStateAgitated = 1, eAIMindStateCombat = 2, eAIMindStateSniper = 3 };
enum eAbilityCategory : int32_t {
    ABILITY_CATEGORY_NONE = 0,
    ABILITY_CATEGORY_BASIC = 1,
    ABILITY_CATEGORY_COVER = 2,
    ABILITY_CATEGORY_TURRET = 4,
    ABILITY_CATEGORY_MELEE = 8,
    ABILITY_CATEGORY_IMMEDIATE = 16,
    ABILITY_CATEGORY_AMBUSH = 32,
    ABILITY_CATEGORY_ANY = int32_t(0xFFFFFFFF),
};

// Why the brain last found itself blocked (0 not blocked).
enum AIBlockedReason : int {
    kBlockedNone = 0,
    kBlockedHeld = 1,
    kBlockedOutOfControl = 2,
    kBlockedKnockdown = 4,
    kBlockedGripThrow = 5,
    kBlockedGripImpale = 6,
    kBlockedGripped = 7,
    kBlockedVurorLocked = 8,
    kBlockedGlaiveLocked = 9,
    kBlockedShadowTeleport = 10,
    kBlockedUnsupported = 11,
    kBlockedJumping = 12,
    kBlockedVulnerable = 13,
    kBlockedHoldingWithGrip = 14,
    kBlockedBeingGrappled = 15,
    kBlockedDoingVurizize = 16,
    kBlockedFullBodyRanged = 17,
    kBlockedReadyFinishingMove = 18,
};

// Does the brain's named event reset it (one of the interrupt events)?
bool IsAIBrainInterruptEvent(uint32_t eventCrc);

class AIBrain {
public:
    static constexpr int kCacheEntries = 16;

    struct AbilityCache {
        ActorAbilityDef entry{};
        int32_t state = 0;   // 0 unusable, 1 loaded, 2 eligible in this pick, 3 picked
        GameTimer cooldown;
        AIBehaviorData behaviorData;
        int32_t weightPenalty = 0;
    };
    struct SimplePick {
        AbilityAssetKey ability;
        AbilityCache* cacheEntry = nullptr;
        int32_t category = 0;
        float stickTime = 0.0f;
        AIBehaviorData behaviorData;
    };

    using AbilityCacheArray = AbilityCache[kCacheEntries];

    // What a script asked of the script brain (ResetScriptRequest's values).
    struct ScriptRequest {
        static constexpr uint32_t kStarted = 0x1;
        static constexpr uint32_t kWalking = 0x2;
        static constexpr uint32_t kChorePlaying = 0x4;
        VintraMath::Vec4 destination;
        VintraMath::Vec4 secondPosition;
        int32_t pathFailures = 0;
        int32_t maxPathFailures = 3;
        float retryDelay = 1.0f;
        uint32_t chore = 0;             // the chore block a script asked for; 0 none
        uint32_t block = 0;
        float breakoutDistance = -1.0f; // -1: no breakout
        Animation::PlaybackHandle choreHandle;
        uint32_t flags = 0;
    };
    // Where the escortee stood still since when, and how still is still.
    struct Stillness {
        VintraMath::Vec4 position{3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 1.0f};
        float time = 0.0f;
        float delay = 5.0f;
        float toleranceSq = 9.0f;
    };
    enum EscortState : int { kEscortFollow = 0, kEscortCombat = 1, kEscortSecure = 2, kEscortReturn = 3 };

    explicit AIBrain(RenID ren, int type = eBrainSimple);
    AIBrain(const AIBrain&) = delete;
    AIBrain& operator=(const AIBrain&) = delete;
    virtual ~AIBrain();   // lets go of its AI-abilities definition

    virtual void Interrupt();
    virtual bool IsReadyToThink();
    virtual int Think();
    virtual void Reset();
    // True when the brain handled the event (a name CRC, with its data).
    virtual bool HandleEvent(uint32_t eventCrc, const void* data);
    // Only a priority strictly below the current assignment's interrupts it.
    virtual bool CanInterruptBehavior(int priority);

    void Init();                          // start values (construction, reuse)
    void BindComponents(AIComp& ai);
    void StartBehavior(int behaviorType, float duration, const AbilityAssetKey& ability, int priority,
                       const AIBehaviorData* behaviorData);
    void InterruptBrain();                // idle at the reset priority, no sticky category
    void ApplyAbility(const AbilityAssetKey& ability, bool forced, int priority, const AIBehaviorData* behaviorData);
    void ApplyPick(const SimplePick& pick, bool forced, int priority, const AIBehaviorData* behaviorData);
    void ApplyPickForced(const SimplePick& pick) { ApplyPick(pick, true, kAIBrainPickPriority, &pick.behaviorData); }
    void ApplyPickUnforced(const SimplePick& pick) { ApplyPick(pick, false, kAIBrainPickPriority, &pick.behaviorData); }
    bool PickAbility(SimplePick& pick);
    void SetScriptBehavior(int behaviorType, float duration, const AbilityAssetKey& ability, int priority,
                           const AIBehaviorData* behaviorData);
    // Leaving the script brain resets its request and lowers kIn_ScriptAnimation;
    // leaving the escort brain gives the AI back the tether it had.
    void SetBrainType(int type);
    void RestoreOriginalBrain();   // the type the owner's attribute 0x4BCCFBD7 names

    // The script brain (type 10).
    void ResetScriptRequest();
    void ScriptThink();
    bool HandleScriptEvent(uint32_t eventCrc);   // true: handled
    // The cache filters of the scripted picks: a failing entry turns ineligible.
    void FilterAttackAbilities(AbilityCacheArray& cache, int count);
    void FilterAttackFlaggedAbilities(AbilityCacheArray& cache, int count);
    void FilterMovingAttackAbilities(AbilityCacheArray& cache, int count);
    void FilterAttackAbilitiesInRange(AbilityCacheArray& cache, int count);
    // The escort brain (type 12).
    void StartEscort(RenID escortee, const AIEscortParams& params);
    void EscortThink();
    bool IsReadyToThinkEscort();
    int GetEscortDistanceClass() const;   // 0 within follow, 1 cover, 2 engage, 3 beyond
    int DecideEscortState();
    bool IsEscorteeSecure(const VintraMath::Vec4& escorteePosition);
    void ResetStillness();
    // The boss type (9).
    bool IsReadyToThinkBoss();
    void BossThink();
    bool IsReadyToThinkOrdinary();   // the readiness test every brain type shares

    bool IsBehaviorBlocked();             // both set blockedReason
    bool IsBrainBlockedByAnimation();
    void DeadThink();
    // A revived AI's walking capsule meets again what it met before its death.
    void RestoreCorpseCapsule();
    void ExtendCorpseTime();

    // A new state tells the owner (MsgChangeMindState) and starts the
    // state's timer; the same state changes nothing.
    void SetMindState(int state);
    void UpdateMindState(AIComp& ai, float now);   // nothing without a definition
    // Normal turns agitated, agitated turns combat; the agitator and where it was are kept.
    void Agitate(RenID agitator, const VintraMath::Vec4& position);
    const AIAbilities* GetAbilitiesDef() const { return abilitiesDef; }
    const MindStateListDef* GetMindStates() const;
    const MindStateDef* GetMindStateDef(int state) const;
    // The current mind state's lists; empty without a definition.
    const ActorAbilityCategoryDef* GetAbilityCategories(uint32_t& count) const;
    const ActorAbilityDef* GetAbilityList(uint32_t& count) const;
    const AbilityAssetKey& GetCurrentAbility() const;

    int GetBrainType() const { return type; }
    // Asks for the line every think reads (the record's first 64 bytes,
    // wherever the record starts) into the second-level cache, for a think
    // to come.
    void AskForThinkLines() const
    {
        __builtin_prefetch(this, 0, 2);
        __builtin_prefetch(reinterpret_cast<const char*>(this) + 63, 0, 2);
    }
    void VurorTimerToThreshold() { ++timerRaises; }  // raises the accumulating timer to its threshold

    // The cache's steps, exposed for the think and its tests.
    void RefreshAbilityCache();
    bool IsAbilityEligible(const AbilityCache& entry, int32_t mask) const;
    bool MarkEligibleAbilities(int32_t mask);
    bool WeightedPick(SimplePick& pick);

    // What every think of a living AI reads sits on the record's first line,
    // after the virtual table's pointer, in the order the think reads it.
    int type;
    int checkCoverFirst = 1;
    AIComp* aiComp = nullptr;
    GameTimer thinkTimer;
    int mindState = eAIMindStateNormal;

private:
    const AIAbilities* abilitiesDef = nullptr;
    // Bit i: cache entry i is of the immediate category (kept by the
    // cache's writes), so the readiness test reads only those entries.
    uint16_t immediateEntries = 0;

public:
    int pickedIndex = -1;
    RenID renID;
    bool hasAoeAbility = false, hasZeroGAbility = false, hasTurretAbility = false;
    bool corpseHandlingEnabled = true;
    // The first line ends here.
    int blockedReason = kBlockedNone;
    GameTimer mindStateTimer;
    bool targetAware = false;     // the target counts as seen in this mind state
    bool blockedByVurizize = false;
    RenID agitator = 0;
    VintraMath::Vec4 agitationPosition;
    int decisionPending = 0;
    int priority = kAIBrainResetPriority;
    float corpseTime = 0.0f;
    float deathTime = -1.0f;
    bool corpseFadeStarted = false;
    bool deathEffectStarted = false;
    bool holdBrain = false;
    bool firstDeadThink = true;
    uint32_t corpseCapsuleWord = 0;   // what the dead character's capsule met before it was cleared
    float zeroGMinRange = 3.4028235e38f, zeroGMaxRange = 0.0f;
    int32_t stickyCategory = 0;
    GameTimer stickyCategoryTimer;
    AbilityCache abilityCache[kCacheEntries];
    int pickTotalWeight = 1;
    int pickRoll = 0;
    AbilityAssetKey requestedAbility;
    int scriptBehaviorType = 0;
    ScriptRequest script;
    RenID escortee = 0;
    AITether savedTether;
    int escortState = kEscortFollow;
    AIEscortParams escortParams;
    Stillness stillness;
    bool combatHold = false;       // keeps the brain in combat
    std::vector<uint32_t> events;  // heard, in order
    std::vector<RenID> makeWayFor;  // the movers that asked it to make way, in order
    int timerRaises = 0;

private:
    void SummarizeMindStateAbilities();
    void ClearAbilityCache();
    bool PrepareThink(float& delay);
    int CheckCoverAbilities();
    void Decide();
    void PickApplyOrInterrupt();
    void KestrineDecision();   // unridden and above 40000: a pick, else idle
    void SendScriptEvent(const char* name, const char* description);
    void ApplyPickWeapons(const SimplePick& pick);
    void UpdateCorpse();
    void ClearCorpseCapsule();
    void UpdateDeathEffects(bool force);

    std::unique_ptr<AutoLockDefAsset> mAbilitiesLock;
};

} // namespace Morvek
