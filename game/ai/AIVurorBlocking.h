// Morvek::AIVurorBlocking: how an AI that knows the vazid answers the
// player's powers. Each think it watches player 0's signals and the
// projectiles near it; a newly seen attack may start its block ability (at
// priority 40000) or arm a counter for the next hit, and an attack repeated
// too often within the window is answered by the spam-response ability.
// Its tuning comes from the AI's blocking definition and scripts change it.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

class AIComp;
struct GameDamage;

// eCounterType: what kind of attack a hit or a detection is.
enum eCounterType : int {
    COUNTER_NONE = 0,
    COUNTER_GLAIVE = 1,
    COUNTER_GLAIVE_THROW = 2,
    COUNTER_PUSH = 3,
    COUNTER_LIGHTNING = 4,
    COUNTER_GRIP = 5,
    COUNTER_REPULSE = 6,
    COUNTER_DASH_PUSH = 7,
    COUNTER_DASH_LIGHTNING = 8,
};
constexpr int kCounterTypeCount = 9;

constexpr uint32_t kAIVurorBlockingAttrib = 0xB3831F71;     // definition: its "DT_VUROR_BLOCKING_PARAMS"
constexpr uint32_t kAIMeleeCounterChanceAttrib = 0xF01CF409;  // float: the chance a counterable melee hit is blocked
constexpr uint32_t kAbilityArmsCounterAttrib = 0xE34D42E4;   // ability Boolean: the block ability may arm a counter
constexpr uint32_t kAbilityPushReachAttrib = 0x62D1820B;     // ability float: how far beside its path a push reaches
constexpr uint32_t kAbilityBlocksVurorAttrib = 0x0A9B0089;   // ability Boolean: a vazid hit during it is blocked
constexpr uint32_t kBrainEventResponse = 0x00241822;         // an interrupt: a response ability takes over
constexpr int kAIVurorBlockPriority = 40000;
constexpr int kAIVurorResponsePriority = 30000;
constexpr float kAIVurorWatchRadius = 15.0f;                 // projectiles this near are watched
constexpr int kAIVurorWatchMax = 64;
constexpr int kAIVurorDefaultSpamThreshold = 10;

// Whether a push last at previous and flying along velocity comes at the
// point: it does not move away from it, and the point lies nearer than
// reach to its path (the velocity is taken as a direction).
bool PushComesAt(const VintraMath::Vec4& previous, const VintraMath::Vec4& velocity, const VintraMath::Vec4& point,
                 float reach);

class AIVurorBlocking {
public:
    struct Entry {
        float blockPercentage = 0.0f;      // chance that a detected attack is answered
        float counterPercentage = 0.0f;    // the second roll, and the melee block test's
        bool counterMode = false;          // a passed block roll may arm a counter instead
        AbilityAssetKey blockAbility;
        AbilityAssetKey counterAbility;
        AbilityAssetKey spamResponseAbility;
        int32_t spamDetectionThreshold = 0;
        int32_t hitCount = 0;              // attack starts within the window
        float lastHitTime = 0.0f;
    };
    static constexpr int kIdle = 0;
    static constexpr int kCounterArmed = 2;   // the next blockable melee hit is blocked

    explicit AIVurorBlocking(RenID owner);   // everything off but the two switches; Init follows
    void Init();                             // the AI component and the tuning of its definition
    void Update();                           // one think: detection and response
    // A hit on the AI before its own block rules; true when it is handled
    // (it counts as blocked): the spam response or, for a glaive hit
    // without one, a countered melee hit.
    bool OnMeleeHit(GameDamage& hit);
    void OnCounterHit(const GameDamage& hit);   // a blocked hit of a kind other than 1
    bool RollCounterChance(int type) const;     // false outside 1..8
    // Off while its block ability still runs ends that ability.
    void SetEnabled(bool on);
    // Each ignores a type outside 1..8.
    void SetBlockPercentage(int type, float percentage);
    void SetCounterPercentage(int type, float percentage);
    void SetBlockAbility(int type, const AbilityAssetKey& key);
    void SetCounterAbility(int type, const AbilityAssetKey& key);

    // The attack of player 0 this AI sees now (a counter type, 0 none), and
    // a projectile of the wanted type (0 any) coming at it.
    static int DetectPlayerAttack(RenID ai);
    static int DetectIncomingProjectile(RenID ai, int wanted);
    bool IsAttackOver(int type) const;   // always without player 0, and for 0 and 1

    RenID owner;
    AIComp* aiComp = nullptr;
    Entry entries[kCounterTypeCount];     // by counter type; 0 is never acted on
    float spamDetectionWindow = 5.0f;
    int32_t state = kIdle;
    int32_t activeCounter = 0;            // the type whose block ability it started, 0 none
    int32_t lastDetected = 0;
    AbilityAssetKey startedAbility;
    bool enabled = true;
    bool spamCounterEnabled = true;

private:
    void StartBlock(int type);
    void StartResponseAbility(const AbilityAssetKey& key, RenID target);
    void EndBlock();                       // the brain hears the block end; nothing is active
    static void CountAttack(Entry& entry, float now, float window);
};

} // namespace Morvek
