// Morvek::PlayerDravnVurorPointCollector: turns what the player does to
// other Rens into vazid points: kills and multi-kills, kills by traps, falls
// and collisions, many different powers in a row, and scripted rewards.
// Every award becomes a recent bonus (a named line for the heads-up display,
// merged with earlier ones of the same name until the display takes it) and
// goes to the player's progression record and the level's statistics. Point
// values, windows and names are attributes of the player or of the Ren hit,
// read when they are used.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/ServiceSlots.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Morvek {

// The powers as the awards count them (EVURORPOWERTYPE).
enum VurorPowerType : int32_t {
    kVurorPowerNone, kVurorPowerGlaive, kVurorPowerGlaiveThrow, kVurorPowerPush, kVurorPowerLightning,
    kVurorPowerGrip, kVurorPowerRepulse, kVurorPowerStorm, kVurorPowerCorrupt, kVurorPowerMaelstrom,
    kVurorPowerLightningShield, kVurorPowerGrapple, kVurorPowerJuggle
};

// The kinds of kill the awards count (EREQUIREMENTTYPES); a power's own
// kind is the power's kind plus kRequirementPowerBase.
enum RequirementType : int32_t {
    kRequirementNone, kRequirementAutomatons, kRequirementDominions, kRequirementVelkfighters, kRequirementMorricks,
    kRequirementGorvaths, kRequirementGrahls, kRequirementStrakkel, kRequirementKestrines,
    kRequirementExplodableObjects, kRequirementPowerBase, kRequirementCount = kRequirementPowerBase + 13
};
const char* RequirementTypeName(int32_t type);   // "Automatons", "Glaive", ...; "(unknown symbol)" outside the table

// The player's activity log hears of the kills and the named combos; an
// empty slot writes nothing.
struct PlayerActivityLogHooks {
    void (*logKill)(RenID player, RenID victim) = nullptr;
    void (*logAbility)(RenID player, const char* comboName, RenID target) = nullptr;

    static std::span<const jov::ServiceSlot> Slots();
};
PlayerActivityLogHooks& GetPlayerActivityLogHooks();

class PlayerDravnVurorPointCollector {
public:
    struct RecentBonus {
        std::string name;
        int32_t count = 0;     // awards merged into it
        float points = 0.0f;   // their sum
        float time = 0.0f;     // game time of the last merge; 0 once the display took it
    };
    struct RecentPowers {
        int32_t power = kVurorPowerNone;
        float time = 0.0f;
    };
    struct RecentPowerList {
        std::vector<RecentPowers> powers;
        float lastTime = 0.0f;
        int32_t lastPower = kVurorPowerNone;
        bool Bump(int32_t power, float now);   // true when the power was listed: its time is now
        void Prune(float memory, float now);   // entries older than the memory go, the others keep their order
    };

    explicit PlayerDravnVurorPointCollector(RenID owner);

    void Reset();                              // counts, lists; enabled
    void Update();                             // once a frame: the multi-kill window, the power memory, shown bonuses

    // Awards (each ignored while disabled).
    void AwardKill(RenID victim);
    void AwardTrapOrExplosive(RenID victim);
    void AwardFallToDeath(RenID victim);
    void AwardCollision(RenID victim, float amount, int32_t kind, RenID source);   // kinds 0 and 21 to 24
    void AwardPowerVariety(int32_t power, RenID victim);
    void CountPowerKill(int32_t power);
    void RewardVurorPoints(float points, RenID source);   // a scripted reward
    // A combo: the ability's combo points (and name) on a living target worth points.
    void AwardCombo(const AbilityAssetKey& ability, RenID target);
    // Kills of a special kind (by its requirement type) counted campaign-wide for the awards.
    void TrackSpecialCaseKills(int32_t amount, int32_t requirementType);
    void AddRecentBonus(const char* name, float points, RenID source);
    // A kill in the level: its enemy kind (the kind's first opens its data-bank
    // entries) and the power that dealt it.
    void TrackKill(RenID victim, uint32_t level);
    void AwardVurorPoints(float points);       // the record and the level's points

    // Display side.
    const RecentBonus* TakeNewestBonus(float& time);   // null when none; the bonus counts as taken
    void RemoveShownBonuses();

    RenID mOwner = kNoRen;
    std::vector<RecentBonus> mRecentBonuses;   // oldest first
    int32_t mKillCount = 0;                    // kills since the last pause longer than the window
    int32_t mMultiKillCount = 0;               // of them, kills worth vazid points
    float mLastKillTime = 0.0f;
    float mMultiKillWindow = 0.0f;
    float mPowerMemoryTime = 0.0f;
    RecentPowerList mRecentPowers;
    bool mEnabled = false;
};

} // namespace Morvek
