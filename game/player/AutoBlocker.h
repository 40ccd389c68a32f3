// The player's automatic deflection of pulse bolts: one record inside the
// player controller watches the bolts flying at the player, predicts when
// and where each reaches a shell around a point of the player's body (the
// reach base), chooses when to start the front or the all-round ranged
// block and tells the move set through event signals; when a bolt arrives
// it decides whether the bolt is blocked, sent back or let through. A
// fatigue meter limits how many bolts are handled in quick succession.
#pragma once

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "engine/entity/Ren.h"
#include "physics/CollisionSystem.h"

#include "JovTech/Core/LibJOV/math/TQPair.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

constexpr int kProjectileTypeNone = -1;
constexpr int kProjectileTypePulse = 0;

// A bolt in flight as the projectiles report it.
struct AutoBlockerBolt {
    RenID ren = 0;
    VintraMath::Vec4 position;
    VintraMath::Vec4 direction;   // unit
    float speed = 0.0f;           // units per second
    RenID shooter = 0;
    int kind = kProjectileTypeNone;
    bool blockable = false;
    bool active = false;
};

// A ranged-block animation's timing: its time-warped length, the time of its
// first event and how long it runs after its end event.
struct RangedBlockTiming {
    float length = 0.0f;
    float firstEvent = 0.0f;
    float afterEnd = 0.0f;
};

// What the blocker asks of the projectiles, the player's animation and
// progression. A slot left empty answers "nothing there".
struct AutoBlockerServices {
    // The bolts within the radius of the centre, at most max.
    int (*gatherBolts)(const VintraMath::Vec4& centre, float radius, AutoBlockerBolt* out, int max) = nullptr;
    bool (*hasChoreManager)(RenID player) = nullptr;
    bool (*isChorePlaying)(RenID player, uint32_t chore) = nullptr;
    // The block of the chore; false without the chore or the block.
    bool (*blockTiming)(RenID player, uint32_t chore, uint32_t block, RangedBlockTiming& out) = nullptr;
    // The smallest and largest value the block's parameter computation
    // reports for its entries at time 0; false when it reports none.
    bool (*blockReachRange)(RenID player, uint32_t chore, uint32_t block, float& inner, float& outer) = nullptr;
    // The bone and transform of the block's reach-base parameter setter; false without one.
    bool (*blockReachSetter)(RenID player, uint32_t chore, uint32_t block, int& bone, VintraMath::TQPair& offset) = nullptr;
    // The bone's current model transform (bone 0 for an index outside the skeleton).
    bool (*boneModelTransform)(RenID player, int bone, VintraMath::TQPair& out) = nullptr;
    // The five deflection multipliers (threshold, gain, decay, cap, send-back
    // chance) of the player's upgrade level; false without progression data.
    bool (*deflectionMultipliers)(RenID player, float out[5]) = nullptr;

    static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
};
AutoBlockerServices& GetAutoBlockerServices();
void ResetAutoBlockerServices();
// The chore questions, the ranged blocks' timing, reach shell and reach
// base, and the reach bone's pose answered by the player's chore manager;
// the bolts and the deflection upgrades stay empty.
void BindAutoBlockerServices();

class AutoBlocker {
public:
    static constexpr int kMaxBolts = 100;
    static constexpr int kMaxOptions = 6;
    // What ResolveBlock answers.
    enum Resolution : int { kBlocked = 2, kSentBack = 3, kNotBlocked = 4 };

    struct BlockOption {
        float minimumAlignment = 0.0f;   // smallest cosine between a bolt's direction and the mean
        float leadTime = 0.0f;
        float deflectTime = 0.0f;        // from the start of the block to the deflection
        float window = 0.0f;
        uint32_t chore = 0, block = 0;
        int inSignal = 0;
    };
    struct ProjInfo {
        float entryTime = 0.0f;   // until the bolt enters the outer sphere
        float innerTime = 0.0f;   // until it enters the inner sphere
        AutoBlockerBolt bolt;
        float direction[3] = {};
        float distance = 0.0f;
        float predicted = 0.0f;   // 1 once the direction is computed
    };
    struct ObstructionInfo {
        RenID bolt = 0;
        int state = 0;   // 1 query pending, 2 path clear, 3 path blocked
        CollisionSystem::QueryHandle handle;
        float age = 0.0f;
    };

    void Init(RenID player);
    void Update(float frameTime);
    bool CanBlockProjectile(const AutoBlockerBolt& bolt) const;
    int ResolveBlock(const AutoBlockerBolt* bolt, VintraMath::Vec4& point);
    void GetBlockPointWorld(VintraMath::Vec4& out) const;
    void SetBlockFactor(float factor) { blockFactor = factor; }

    bool IsThreat(const AutoBlockerBolt* bolt) const;
    float Threshold() const;   // the player's blocking threshold while it holds block
    // The reach base t seconds ahead, the player moving and turning on as in the last frame.
    VintraMath::TQPair PredictReachBase(float t) const;

    RenID owner = 0;
    float meter = 0.0f;
    float thresholdBase = 0.0f, gain = 0.0f, decay = 0.0f, cap = 0.0f;
    float blockFactor = 1.0f;
    float sendBackChance = 0.0f;
    float maxDeflectTime = 0.0f;
    int reachBone = -1;
    VintraMath::TQPair reachOffset;
    float innerRadius = 0.4f, outerRadius = 0.7f;
    BlockOption options[kMaxOptions];
    int optionCount = 0;
    VintraMath::TQPair reachBase;
    VintraMath::TQPair previousWorld, currentWorld;
    ProjInfo projectiles[kMaxBolts];
    int projectileCount = 0;
    ProjInfo previousProjectiles[kMaxBolts];
    int previousProjectileCount = 0;
    ObstructionInfo obstructions[kMaxBolts];
    int obstructionCount = 0;
    // The deflection's effects as the player's attributes name them, in
    // this order: sent back, by the side of the facing the bolt comes from;
    // turned away, by the side; sent back and turned away while blocking.
    enum DeflectEffect : int { kReturnRight, kReturnLeft, kRandomRight, kRandomLeft, kBlockReturn, kBlockRandom };
    uint32_t effects[6] = {};
    float blockPoint[3] = {};
    bool initialised = false;
    float frameTime = -1.0f;

private:
    void BuildBlockOptions();
    void SetupReachBase();
    VintraMath::TQPair ComputeReachBase() const;
    void UpdateObstructions();
    bool ComputeProjInfo(const AutoBlockerBolt& bolt, float horizon, ProjInfo& out);
    void CreateObstructionInfo(const AutoBlockerBolt& bolt, float t);
    VintraMath::Vec4 ProjectOntoShell(const VintraMath::Vec4& q, const VintraMath::TQPair& reach,
                                      const AutoBlockerBolt& bolt) const;
    VintraMath::Vec4 PredictProjectilePoint(const AutoBlockerBolt& bolt, float t) const;
    bool AverageDirection(int k, float minimumAlignment, VintraMath::Vec4& point);
    int MatchBlockOption(const BlockOption& option, int& k, VintraMath::Vec4& point);
};

} // namespace Morvek
