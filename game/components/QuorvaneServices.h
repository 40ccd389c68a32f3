// What the character and game components ask of the game's later systems:
// the player's controls and progression, the AI, abilities, effects, voices,
// social standing, melee weapons and the HUD. A slot left empty is skipped,
// or answers the neutral value its comment gives; the game fills the slots
// as those systems arrive, tests with recorders.
#pragma once

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

struct GameDamage;

// Factors of the player's progression record.
enum class PlayerFactor : int {
    kEnergyCost,       // on every energy spend
    kEnergyRegen,      // on energy regeneration
    kOutgoingDamage,   // the attacking player's factor of the stat scaling
    kIncomingDamage,   // the victim player's factor of the stat scaling
    kDamageDealt,      // reported to the reward tracker with the amount
    kCritical,         // damage of source kind 1
    kElectric,         // electric damage of source kinds 1, 2, 4 and 9
    kLifeDrain,        // share of the damage dealt given back as health; 0 while drain is off
    kPowerUpDamage,    // the running power-up's and boost's scale of the damage the player deals
};

// What the player's reward tracker hears.
enum class PlayerReward : int {
    kObjectHit,        // a hit by a thrown object
    kFall,             // a victim killed by falling
    kCollisionDamage,  // collision damage of a kind through an object
    kDamageSource,     // the damage's source kind
    kDamageDealt,      // the amount dealt
    kKill,
    kPoints,           // vazid points with a reason
    kCollisionReport,  // one window's collision damage (per entity, or per kind with no entity)
};

// Switches of the player's controls that animation events change.
enum class PlayerSwitch : int {
    kMoveWindowOpen,
    kMeleeTargetUpdating,
    kStickDrivenMeleeTargeting,
    kOpenForMeleeCounter,   // the enemies around hear of it (the value is unused)
    kStopHeadLookAt,        // the value is unused
};

// What animation events tell an AI.
enum class AIEvent : int {
    kUpdateWeaponShown,
    kUpdateWeaponHidden,
    kRestartEventTimer,
    kCoverPointSetPosition,
    kUseTurretSetStartPosition,
    kStartDazed,
    kClearWeaponHitLists,
};

// Operations on a character's melee weapons.
enum class WeaponOp : int {
    kSeriouslyNotAllowed,   // each weapon (at most 6)
    kRequired,              // each weapon; ignored by a seriously-not-allowed one while true
    kActiveTrail,           // the active weapon's trail, when it has one
    kSecondTrail,           // the other weapon of a two-weapon character
    kClearHitList,          // the player's held weapon
    kOwnerDeath,            // each weapon hears its owner's death state
};

// The checkpoint fields of a progression record: 128 visited sector ids
// packed from the front (0 empty), the first sector entered, the last
// checkpoint's name and path keys and the music playing when it was reached.
struct CheckpointProgress {
    static constexpr int kSectorSlots = 128;
    uint32_t* sectors = nullptr;   // kSectorSlots entries
    uint32_t* firstSector = nullptr;
    uint32_t* checkpointName = nullptr;
    uint32_t* checkpointPath = nullptr;
    int32_t* musicTransition = nullptr;
};

// Damage factors of the game's preferences, per difficulty 0 to 3.
struct QuorvaneDamagePrefs {
    float victimPlayerFactor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float attackerPlayerFactor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float friendHealFactor[4] = {1.0f, 1.0f, 1.0f, 1.0f};   // social relation 1
    float enemyHealFactor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float aiThreatFactor = 1.0f;
    float aiHateDecayTime = 10.0f;       // seconds; hate shrinks by t / (elapsed + t)
    float aiCurrentTargetBonus = 0.0f;   // added to the current target's weight in the AI's choice
};

// The weights of the automatic throw-target choice in the game's preferences.
struct QuorvaneTargetPrefs {
    float autoTargetDistInfluence = 1.0f;
    float autoTargetAngleInfluence = 1.0f;
    float autoTargetPriorityInfluence = 1.0f;
};

struct QuorvaneServices {
    // The player.
    float (*playerFactor)(RenID player, PlayerFactor factor) = nullptr;   // 1 when empty (kLifeDrain 0)
    int (*playerRank)(RenID player, int power) = nullptr;                 // the rank byte of power 0 to 8; 1 when empty
    void (*setPlayerRank)(RenID player, int power, int rank) = nullptr;   // not silent
    int (*difficulty)() = nullptr;                                        // 0 when empty
    bool (*playerIsBlocking)(RenID player) = nullptr;
    float (*playerTimedBlockThreshold)(RenID player) = nullptr;           // 0 when empty
    RenID (*playerAimTarget)(RenID player) = nullptr;                     // the explicit target first; 0 when empty
    void (*playerSetExplicitTarget)(RenID player, RenID target) = nullptr;
    // The two values of a player's stick; false for a Ren that is no player (and when empty).
    bool (*playerStick)(RenID player, float& x, float& y) = nullptr;
    VintraMath::Vec4 (*playerAimPoint)(RenID player) = nullptr;           // the owner's position when empty
    void (*playerHitReaction)(RenID player, const GameDamage& damage) = nullptr;
    void (*playerDeath)(RenID player, RenID killer) = nullptr;
    RenID (*playerHeldWeapon)(RenID player) = nullptr;                    // the melee weapon in hand; 0 when empty
    void (*playerSwitch)(RenID player, PlayerSwitch what, bool on) = nullptr;
    void (*playerReward)(RenID player, PlayerReward what, RenID victim, float amount, int kind, RenID object) = nullptr;
    // Vazid points with the reason the HUD shows; when empty they go to playerReward as kPoints without it.
    void (*playerAwardPoints)(RenID player, int points, const char* reason) = nullptr;
    // The ability a player's hit may set off and the chance it does; false when it has none.
    bool (*playerChanceAbility)(RenID player, AbilityAssetKey& ability, float& chance) = nullptr;
    // Sends a projectile back when it is one whose reflect flag is set.
    void (*reflectProjectile)(RenID player, RenID projectile) = nullptr;
    // Starts a vazid lock of the owner against the target with the target's lock power.
    void (*startVurorLock)(RenID owner, RenID target, uint32_t power) = nullptr;
    RenID (*playerHeldMeleeWeapon)(RenID player) = nullptr;               // 0 when empty
    // The scale of a throw's speed for the gripped Ren of the mass; 1 when empty.
    float (*playerThrowSpeedScale)(RenID player, RenID gripped, float mass) = nullptr;
    void (*tryStartPayoffCamera)(RenID player, RenID target) = nullptr;   // may follow a thrown enemy

    // The AI.
    RenID (*aiTarget)(RenID ai) = nullptr;                                    // 0 when empty
    // Where the AI aims its ranged weapon; its target's position when empty (its own without one).
    VintraMath::Vec4 (*aiAimPoint)(RenID ai) = nullptr;
    bool (*aiSecondaryTimerRunning)(RenID ai) = nullptr;   // not yet expired, or paused; false when empty
    int (*aiMobilityType)(RenID ai) = nullptr;   // 3 while its jump runs, else 0, 1 or 2 from its state; 0 when empty
    bool (*aiCanFly)(RenID ai) = nullptr;        // the AI may fly; false when empty
    RenID (*aiHeldRen)(RenID ai) = nullptr;      // the Ren the AI holds or rides; 0 when empty
    bool (*aiIsBlocking)(RenID ai, const GameDamage& damage) = nullptr;       // its vazid block or its block test
    bool (*aiTimedBlock)(RenID ai, const GameDamage& damage) = nullptr;       // its melee block decision
    void (*aiBlockReaction)(RenID ai, const GameDamage& damage, bool timed) = nullptr;
    // Its counter handler (vazid blocking) may take the hit, marking it; false without one.
    bool (*aiCounterTakesHit)(RenID ai, GameDamage& damage) = nullptr;
    void (*aiClearCounter)(RenID ai) = nullptr;                                // its armed counter is dropped
    bool (*aiInvulnerable)(RenID ai) = nullptr;
    bool (*aiSuppressesReactions)(RenID ai) = nullptr;
    void (*aiClearUntouched)(RenID ai) = nullptr;
    void (*aiLosesHealth)(RenID ai) = nullptr;                                 // the "SelfLosesHealth" perception event
    void (*aiAddThreat)(RenID ai, RenID on, float threat) = nullptr;
    void (*aiAttackedBy)(RenID ai, RenID attacker) = nullptr;
    void (*aiEvent)(RenID ai, AIEvent what, bool on) = nullptr;
    RenID (*aiMeleeWeapon)(RenID ai, int slot) = nullptr;   // the weapon set's melee weapon (slot -1: current); 0 none

    // Abilities: executes one from the owner; false when refused.
    bool (*executeAbility)(RenID owner, const AbilityAssetKey& ability, AbilityData& data, bool aimOnly,
                           bool targetOnRight) = nullptr;
    RenID (*projectileOwner)(RenID projectile) = nullptr;   // 0 for a Ren that is no projectile
    // The ability's social filter lets it act on the target for the source; true when empty.
    bool (*abilityPassesSocialFilter)(const AbilityAssetKey& ability, RenID target, RenID source) = nullptr;
    // The target passes the social filter flags for the user; true when empty (and always for flags 0).
    bool (*passesSocialFilter)(RenID user, RenID target, int flags) = nullptr;
    // Fills a damage record from the ability's definition and applies it to
    // the victim; when empty the record is applied to the victim as it is.
    void (*setupAbilityDamage)(RenID victim, const AbilityAssetKey& ability, GameDamage& damage) = nullptr;

    // Effects.
    void (*startEffect)(RenID ren, uint32_t effect) = nullptr;
    void (*stopEffect)(RenID ren, uint32_t effect) = nullptr;
    void (*triggerEffect)(uint32_t effect, const VintraMath::Vec4& position) = nullptr;
    void (*stopAllEffects)(RenID ren) = nullptr;

    // Voices, social standing, weapons, the HUD.
    void (*playVoice)(RenID ren, int event) = nullptr;
    int (*faction)(RenID ren) = nullptr;                                 // -1 for none; -1 when empty
    float (*factionDamageFactor)(int attacker, int victim) = nullptr;   // 1 when empty
    int (*relation)(RenID from, RenID to) = nullptr;                    // 2 neutral when empty; 4 enemy
    RenID (*lastAttacker)(RenID ren) = nullptr;                         // 0 when empty
    void (*setLastAttacker)(RenID victim, RenID attacker, int sourceKind) = nullptr;
    void (*enemyTypeTuning)(RenID ren, bool untargetable) = nullptr;    // type 0 while untargetable, else its own
    void (*weaponOp)(RenID owner, WeaponOp op, bool on) = nullptr;
    // The ability an AI's active melee weapon hits with from now on.
    void (*setMeleeDamageAbility)(RenID owner, const AbilityAssetKey& ability) = nullptr;
    void (*showHitMarker)(RenID victim) = nullptr;

    float (*random)() = nullptr;   // a draw in [0, 1); the process's generator when empty

    // Profile 0's progression record (the one player 0 is bound to), the
    // per-level statistics, the save data and the HUD's messages.
    int (*unlockActivationCount)(uint32_t package) = nullptr;        // 0 when empty
    bool (*unlockPackage)(uint32_t package) = nullptr;               // true when unlocked now; false when empty
    void (*addProgressCounter)(int counter, int amount) = nullptr;   // clamped at 9999, with its lifetime twin
    bool (*checkpointProgress)(CheckpointProgress& out) = nullptr;   // false without player 0 or its record
    int (*levelStat)(int kind, uint32_t levelCrc) = nullptr;         // 0 when empty
    void (*addLevelStat)(int kind, int amount, uint32_t levelCrc) = nullptr;
    // The awards table's check: a count of one kind, of a requirement type (-1 any).
    void (*checkAwards)(uint32_t eventCrc, int count, int32_t requirementType) = nullptr;
    int (*currentSaveSlot)() = nullptr;                              // -1 for none; -1 when empty
    void (*commitSinglePlayerProgress)(int slot) = nullptr;          // the record's persistent part into slot 0 to 7
    void (*triggerAutoSave)() = nullptr;                             // "triggerAutoSave" on the user interface
    void (*rewardMessage)(const char* text) = nullptr;
    void (*secondaryObjectiveMessage)(const char* textId) = nullptr;
    int (*currentMusicTransition)() = nullptr;                       // 0 for none; 0 when empty

    QuorvaneDamagePrefs prefs;
    QuorvaneTargetPrefs targetPrefs;

    static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
};

QuorvaneServices& GetQuorvaneServices();
void ResetQuorvaneServices();

// Helpers over the slots with their neutral answers.
bool IsPlayerRen(RenID ren);   // a local player's character
bool IsAIRen(RenID ren);       // the entity has an AI component
float PlayerFactorOf(RenID ren, PlayerFactor factor);   // 1 (kLifeDrain 0) for others and when empty
// A draw in [0, 1) through the random slot (the engine's global generator in
// the game); a fixed-seed generator of its own while the slot is empty.
float RandomDraw();

} // namespace Morvek
