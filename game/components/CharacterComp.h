// The per-character store the rest of the game reads every frame: the vazid
// energy meter and its regeneration pauses, the character's shield Ren, the
// 44 cached stats, the power and talent multipliers, the melee attackers
// around it, the grapple partner, selection tags, the zone side, the
// collision damage it caused and its per-frame motion delta.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"
#include "engine/base/GameMeter.h"
#include "game/locomotion/ActionResource.h"
#include "game/locomotion/CharacterActionSet.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Morvek {

class CharacterManager;
class EventComp;
class MoveSetStateMachine;
class GameQuorvaneComp;
struct GameDamage;

constexpr int kMaxAttackers = 4;
constexpr int kMaxCollisionDamageRens = 7;
constexpr uint32_t kShieldFullCollisionFlags = 570;
constexpr uint32_t kShieldPartialCollisionFlags = 568;
constexpr uint32_t kShieldBodyTypeFlags = 4;

// A game-clock window: open while now < end; "armed" while third < 0.
struct CharacterTimer {
    float end = 0.0f;
    float start = 0.0f;
    float third = -1.0f;
};

struct CharacterMotionDelta {
    VintraMath::Vec4 translation;
    VintraMath::Vec4 steeringTranslation;
    VintraMath::Vec4 thirdTranslation;
    VintraMath::Vec4 velocity;
    RenID owner = 0;
    uint8_t integrate = 1;
    uint8_t ignoreSteering = 0;
    uint8_t disabled = 0;

    void Reset();                                            // the three translations to zero
    void AddTranslation(const VintraMath::Vec4& v);
    void AddSteeringTranslation(const VintraMath::Vec4& v);
    void SetThirdTranslation(const VintraMath::Vec4& v, bool integrateIt);
    void SetIgnoreSteering(bool ignore) { ignoreSteering = ignore ? 1 : 0; }
    VintraMath::Vec4 GetVelocity() const { return velocity; }
    VintraMath::Vec4 GetTranslation() const;                 // zero while disabled
    VintraMath::Vec4 GetTotalTranslation() const;            // all three; zero while disabled
    VintraMath::Vec4 GetIntegratedTranslation() const;       // steering unless ignored, third without its height while integrating
    void Restart();                                          // integrated translation becomes the velocity
};

struct CollisionStorage {
    RenID ren = 0;
    float amount = 0.0f;
};

// A melee attacker holding a slot around the character.
struct AttackerSlot {
    VintraMath::Vec4 position;
    RenID attacker = 0;
    int32_t tagIndex = 0;   // into the attack-side tags: 0 None, 1 LeftUp, 2 LeftDown, 3 RightUp, 4 RightDown
};

struct VurorLockState;

// The vazid-lock contest's own operations, bound by the contest. Unbound, a
// started contest is never decided, and closing it clears both sides' pairing.
struct VurorLockContestServices {
    void (*start)(VurorLockState& state) = nullptr;        // this side's reaction began its loop
    bool (*isResolved)(VurorLockState& state) = nullptr;   // both sides' input has ended
    bool (*isWinner)(VurorLockState& state) = nullptr;     // this side scored at least the opponent's
    void (*finish)(VurorLockState& state) = nullptr;       // settles the result: effects, abilities, cooldown
    void (*resetBoth)(VurorLockState& state) = nullptr;    // closes the contest on both sides

    static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
};
VurorLockContestServices& GetVurorLockContestServices();

class MiniGameBase;
struct VurorLockDef;

// The effects a vazid lock shows: the spark from each hand to the meeting
// point, the glow where the powers meet and the effect its end leaves. The
// default works through the effect manager; tests install a recorder.
class VurorLockEffects {
public:
    virtual ~VurorLockEffects() = default;
    // A spark joining the two points; 0 when none could start.
    virtual uint32_t SpawnSpark(RenID owner, uint32_t effect, const VintraMath::Vec4& from, const VintraMath::Vec4& to);
    virtual void MoveSpark(uint32_t spark, const VintraMath::Vec4& from, const VintraMath::Vec4& to);
    virtual void ReleaseSpark(uint32_t spark);
    virtual RenID SpawnEffectRen(uint32_t effect);   // 0 when none is made
    virtual void StartEffectRen(RenID ren);
    virtual bool KillEffectRen(RenID ren);           // false when it ran no effect
    virtual void TriggerAt(uint32_t effect, const VintraMath::Vec4& position);
};
VurorLockEffects& GetVurorLockEffects();
void SetVurorLockEffects(VurorLockEffects* effects);   // null: the default

// The vazid-lock windows of a character, and the duel it is paired in: the
// two sides' powers meet between their left hands, a player side answers
// with a mini game, a side without one with its definition's score.
struct VurorLockState {
    RenID owner = 0;
    uint32_t lockPower = 0;   // name CRC of the kind of window this side holds open, 0 none
    RenID opponent = 0;       // 0: no contest open
    uint32_t choreCrc = 0;    // the contest's chore, with its loop, win and lose blocks

    VintraMath::Vec4 handPos{0.0f, 0.0f, 0.0f, 0.0f};       // this side's left hand
    VintraMath::Vec4 meetingPoint{0.0f, 0.0f, 0.0f, 0.0f};  // where the powers meet
    RenID meetingEffectRen = 0;   // the receiving side's glow
    uint32_t setKey = 0;          // the vazid-lock set found on the side whose window was answered
    uint32_t kind = 0;            // name CRC of the lock kind
    float aiScore = -1.0f;
    bool started = false;         // this side's reaction began its loop
    bool scoreLatched = false;
    float latchedScore = -1.0f;
    bool receiver = false;        // this side's window was answered
    bool savedHealthLock = false; // the health meter refused decreases before the lock
    MiniGameBase* miniGame = nullptr;   // a player side's running game
    uint32_t spark = 0;
    float nextAllowedTime = 0.0f; // engine time

    void Init(RenID ownerRen);
    void BeginWindow(EventComp* events, uint32_t windowCrc);
    void EndWindow(EventComp* events);
    // Against the owner's target (the player's explicit target or the AI's)
    // while the target holds a vazid-lock window open.
    void StartOnTarget();
    // Answers the target's open window of that kind: pairs both records when
    // every condition of distance, cooldown, support, set and chance holds.
    bool TryStart(RenID target, uint32_t kindCrc);

    // The contest, as the lock reaction drives it.
    void Start();
    bool IsResolved();
    bool IsWinner();
    void Finish();
    void ResetBoth();

    void Update();              // every frame: ends a broken lock, slides the meeting point
    float GetBalance() const;   // this side's share, 0 to 1
    void Reset();
    void KillEffects();
    void DestroyEffectRen();

    // The contest's own steps, which the bound contest services run.
    void ContestStart();
    bool ContestIsResolved() const;
    bool ContestIsWinner();
    void ContestFinish();
    void ContestResetBoth();

private:
    void Begin();
    void PlaceMeetingEffect();
    void SpawnEndEffect();
    const VurorLockDef* Entry() const;
};
// Binds the contest services and the lock start to the duel above.
void BindVurorLockContest();

// Power multipliers in field order.
enum PowerMultiplier : int {
    kLightningManaCost, kLightningStunDuration, kLightningDamage, kLightningMaxDistance, kLightningAbilityFactor,
    kLightningMaxTargets, kLightningMaxHorizontalAngle, kLightningMaxVerticalAngle, kLightningMinDuration,
    kPushManaCost, kPushSecondManaCost, kPushDamage, kPushArea, kPushAbilityFactor, kPushSecondAbilityValue,
    kCorruptionInfectionArea, kCorruptionDuration, kCorruptionDamage,
    kMaelstromArea, kMaelstromDuration, kMaelstromDamage,
    kLightningShieldDamageReduction,
    kRepulseArea, kRepulseDamage, kRepulseMinForce, kRepulseMaxForce,
    kGlaiveThrowSpeed, kGlaiveThrowDamage,
    kPowerMultiplierCount,
};

enum TalentMultiplier : int {
    kTalentReducedEnergyCost, kTalentEnergyRegen, kTalentHealthDrop, kTalentReducedDamage, kTalentReducedChargeTime,
    kTalentGlaiveDamage, kTalentGlaiveDamageBonus,
    kTalentMultiplierCount,
};

// Powers of the player's rank arrays.
enum PowerRank : int {
    kRankLightning, kRankPush, kRankStorm, kRankCorruption, kRankMaelstrom, kRankLightningShield, kRankRepulse,
    kRankGlaiveThrow, kRankGrip,
};

class CharacterComp {
public:
    explicit CharacterComp(RenID owner);
    virtual ~CharacterComp();
    CharacterComp(const CharacterComp&) = delete;
    CharacterComp& operator=(const CharacterComp&) = delete;

    virtual void Init();            // after every component of the Ren exists
    virtual void Think(float dt);
    virtual void Move() { actions.MoveAll(); }
    virtual void React() { actions.ReactAll(); }
    void Reset();

    // The character's actions and the resources they read.
    CharacterActionSet& GetActions() { return actions; }
    ActionResourceList& GetActionResources() { return actionResources; }
    // The player's locomotion when it has one, else the AI's, takes the
    // maximum speed (-1 removes the override); nothing without either.
    void OverrideLocomotionMaxSpeed(float speed);
    void SetLocomotionSpeedOverride(float speed) { OverrideLocomotionMaxSpeed(speed); }
    // The mobility selector in slot 0 sleeps while not enabled and is woken again when enabled.
    void SetMobilityAsleep(bool enabled);
    void WakeMobility();

    // Energy.
    float GetMaxEnergy() const;
    float GetMinEnergy() const;
    bool CanAffordEnergy(float amount) const;
    bool ConsumeEnergy(float amount, bool requireAffordable);
    void AddEnergy(float amount);
    void RefillEnergyAndDropShield();

    // Shield.
    void EnableShield(float radius, float absorb);
    void DisableShield();
    bool IsShieldActive() const;
    bool IsFullShieldActive() const;
    // A blow the shield took: the shield's contact listener, when its power set
    // one, hears it as a contact at the blow's hit point, as it hears a body
    // striking the shield.
    void NoteShieldStruck(const GameDamage& damage);

    // Ranks (the player's; 1 for anyone else) and multipliers.
    int GetPowerRank(int power) const;
    int GetVurorLightningRank() const { return GetPowerRank(kRankLightning); }
    int GetVurorPushRank() const { return GetPowerRank(kRankPush); }
    int GetVurorStormRank() const { return GetPowerRank(kRankStorm); }
    int GetVurorCorruptionRank() const { return GetPowerRank(kRankCorruption); }
    int GetMaelstromRank() const { return GetPowerRank(kRankMaelstrom); }
    int GetLightningShieldRank() const { return GetPowerRank(kRankLightningShield); }
    int GetVurorRepulseRank() const { return GetPowerRank(kRankRepulse); }
    int CanUseWeaponThrow() const { return GetPowerRank(kRankGlaiveThrow); }   // the thrown-weapon rank; 1 off the player
    float ScaleWeaponThrowSpeed(float value) const { return value * weaponThrowSpeedScale; }
    int GetGlaiveThrowRank() const { return GetPowerRank(kRankGlaiveThrow); }
    int GetVurorGripRank() const { return GetPowerRank(kRankGrip); }
    void SetPowerRank(int power, int rank);   // the player's record; nothing for anyone else
    void SetVurorRanks(int rank);             // every power but storm's place in the order below
    void SetPowerMultiplier(int which, float value) { powerMultipliers[which] = value; }
    // A power rank's tuning row, in the order the rank tuning lists it.
    void SetVurorLightningMultipliers(const float values[8]);   // all but the ability factor
    void SetVurorPushMultipliers(const float values[4]);
    void SetVurorCorruptionMultipliers(const float values[3]);
    void SetMaelstromMultipliers(const float values[3]);
    void SetLightningShieldMultiplier(float value) { powerMultipliers[kLightningShieldDamageReduction] = value; }
    void SetVurorRepulseMultipliers(const float values[4]);
    void SetGlaiveThrowMultipliers(const float values[2]);      // speed (also the thrown weapon's), damage
    float ApplyPowerMultiplier(int which, float value) const { return value * powerMultipliers[which]; }
    float GetLightningDamage(float value) const;
    float GetPushDamage(float value, bool withAbilityFactor) const;
    uint32_t GetLightningMaxTargets(float value) const;   // saturated to the unsigned range
    // The lightning powers' scales: the charge time by the talent, the leap's
    // range and half-angles, the chain count (clamped at 0 and truncated),
    // the shock's duration on a victim and its window and damage on an attacker.
    float ScaleChargeTime(float value) const { return ApplyTalentMultiplier(kTalentReducedChargeTime, value); }
    float ScaleLightningRange(float value) const { return ApplyPowerMultiplier(kLightningMaxDistance, value); }
    float ScaleLightningAngleA(float value) const { return ApplyPowerMultiplier(kLightningMaxHorizontalAngle, value); }
    float ScaleLightningAngleB(float value) const { return ApplyPowerMultiplier(kLightningMaxVerticalAngle, value); }
    int ScaleLightningChainCount(int count) const;
    float ScaleShockDuration(float value) const { return ApplyPowerMultiplier(kLightningStunDuration, value); }
    float ScaleShockWindow(float value) const { return ApplyPowerMultiplier(kLightningMinDuration, value); }
    float ScaleShockDamage(float value) const { return GetLightningDamage(value); }
    void SetTalentMultiplier(int which, float value) { talentMultipliers[which] = value; }
    float ApplyTalentMultiplier(int which, float value) const { return value * talentMultipliers[which]; }
    float GetGlaiveDamage(float value) const;
    void SetResurrectChance(float chance) { resurrectChance = chance; }
    float GetResurrectChance(float value) const { return value * resurrectChance; }
    // The special blade's damage factor an unlock grants.
    void SetSpecialGlaiveDamage(float value) { talentMultipliers[kTalentGlaiveDamageBonus] = value; }

    // Selection tags.
    void AllocateSelectionTags(int capacity);
    void ClearSelectionTags() { selectionTagCount = 0; }
    bool AddSelectionTag(uint32_t crc);       // false beyond the allocated capacity
    uint32_t GetSelectionTag() const { return selectionTag; }

    int GetAttackClass() const { return attackClass; }
    void SetAttackClass(int value) { attackClass = value; }
    void SetVurorApplyDirection(const VintraMath::Vec4& direction);
    void SetResurrectPoint(const VintraMath::Mat44& matrix);
    void SetDeathAbility(const AbilityAssetKey& key) { deathAbility = key; }
    void ClearDeathAbility() { deathAbility = AbilityAssetKey(); }
    bool IsInSameZone(RenID other) const;
    RenID GetTargetRen() const;   // the player's aim target or the AI's target; 0
    void ClearProtectedMeleeIDs();
    void TrackStateTimer(float value, bool restart);

    // Collision damage this character caused, credited to a player.
    bool AccumulateCollisionDamage(float amount, int kind, float window, RenID damagedRen, RenID creditRen);
    bool FlushCollisionDamage();

    // Blocking (the damage path's block decision), attacker slots, grapple.
    bool TryBlock(GameDamage& damage);                      // true: the hit is absorbed
    void BlockCounter(RenID owner, RenID attacker, GameDamage& damage);
    bool IsBlocking(const GameDamage& damage) const;
    bool BlockWithEnergy(float factor, GameDamage& damage);
    void ReserveAttackSlot();                               // on the attacker
    void ReleaseAttackSlot();                               // on the attacker
    void AddAttacker(RenID attacker, const VintraMath::Vec4& position, uint32_t tag);
    void RemoveAttacker(RenID attacker);
    void ClearAttackers();
    int ChooseFrontAttacker() const;                        // slot index or -1
    uint32_t GetFrontAttackerTag();
    bool GetFrontAttackerPosition(VintraMath::Vec4& out) const;
    int GetFrontAttackerInReach() const;
    void UpdateAttackedSignals();
    void GrappleTest();
    void ReleaseGrapplePartner();

    // The main move-set layer of the owner; null without an event component or move set.
    MoveSetStateMachine* MainLayer() const;
    bool HasOut(int signal) const;
    bool HasIn(int signal) const;
    void SetIn(int signal, bool on) const;   // a direct bit write

    // What the manager's think, move and react steps read of every
    // character each frame comes first: the move and react steps touch the
    // component's first cache line (and only of a character with actions),
    // the think step its first four, and no more when nothing happens.
    RenID owner;
    float energyRegenPause = 0.0f;
    CharacterActionSet actions;
    EventComp* eventComp = nullptr;
    GameQuorvaneComp* gameComp = nullptr;   // the owner's game component, kept by both until either goes
    float negEnergyRegenDelay = 0.0f;
    float energyRegenDelay = 0.0f;
    GameMeter energy;
    float energyRegenRate = 0.0f;
    float talentMultipliers[kTalentMultiplierCount];
    CharacterTimer slotReleaseTimer;
    CharacterTimer collisionDamageWindow;
    float collisionDamageByKind[4] = {};
    std::vector<CollisionStorage> collisionDamageByRen;
    // What a hit reads of its victim besides the energy, and whom the
    // window's collision damage is reported to, on the line the think asks
    // for with the opponent.
    RenID shieldRen = 0;
    float shieldAbsorb = 1.0f;
    float damageScale = 1.0f;
    RenID collisionCreditRen = 0;
    VurorLockState vurorLock;   // its opponent, read every frame, on the fourth line

    VintraMath::Vec4 resurrectPosition;
    VintraMath::Vec4 resurrectDirection;
    VintraMath::Vec4 vurorApplyDirection;
    // A push on a behaviour-driven body: strength, a zero word, 0.2, then the
    // name CRC of the bone it aims at.
    float bodyVuror[3] = {};
    uint32_t bodyVurorBone = 0;
    uint8_t explosionGate = 0;   // explosions that ask for it hit only characters with this set
    float attributeRangeSq = 0.0f;
    float attributeValue = 0.0f;
    float grappleCosLimit = 0.0f;
    RenID grapplePartner = 0;
    RenID grappledBy = 0;
    RenID carriedRen = 0;        // what the juggler grapple carries on its bone; 0 none
    int32_t zoneSide = 0;
    int32_t reservedIndex = -1;
    float resetTime = 0.0f;
    uint32_t* selectionTags = nullptr;
    int32_t selectionTagCapacity = 0;
    int32_t selectionTagCount = 0;
    CharacterMotionDelta motion;
    uint32_t selectionTag = 0;
    AttackerSlot attackers[kMaxAttackers];
    int32_t attackerCount = 0;
    int32_t lastAttackerSlot = -1;
    RenID gripper = 0;
    RenID comboTarget = 0;       // the target of the blade-and-push combo steps; 0 none
    // The one corruption a character carries: who corrupted it (0: not
    // corrupted), the timer that began the chain it belongs to, the chain
    // before that one, and the spreads between the chain's first victim and it.
    struct CorruptionState {
        RenID corruptor = 0;
        uint32_t chainId = 0;
        uint32_t previousChainId = 0;
        int32_t generation = 0;
    } corruption;
    float rewardBonus = 0.0f;    // granted on death to the one who killed it (a corruption sets it)
    float healBonus = 0.0f;            // share added to the heals this character gives
    float receivedHealFactor = 1.0f;   // what the heals it receives are multiplied by
    // Timed boosts of the player: the super lightning's factor, the super
    // push's two factors, and what a super push leaves on the characters it
    // touches (all 1 when none runs).
    float superLightningFactor = 1.0f;
    float superPushFactors[2] = {1.0f, 1.0f};
    float pushTakenFactor = 1.0f;
    float weaponThrowSpeedScale = 1.0f;   // the thrown weapon's speed multiplier of the player's rank
    RenID counteredRen = 0;
    float powerMultipliers[kPowerMultiplierCount];
    float resurrectChance = 0.0f;
    int32_t resurrectMode = 0;   // 0 nothing, 1 a point recorded, 2 refused by a kill
    int32_t attackClass = 0;
    float animParamSetterControl = 0.0f;   // set by scripts, read by the animation parameter setters
    struct StateTimer {
        VintraMath::Vec4 position;
        RenID ren = 0;
        float value = 0.0f;
        float secondValue = 0.0f;
        float elapsed = 0.0f;
        uint8_t restart = 0;
    } stateTimer;
    AbilityAssetKey deathAbility;
    float bodyCollisionFactor = 1.0f;
    // Paired animations: the character's role in a synchronised animation,
    // the partner it takes as master, and the mark of a finishing move.
    enum SyncRole : int32_t { kSyncNone = 0, kSyncMaster = 1, kSyncSlave = 2 };
    int32_t syncRole = kSyncNone;
    RenID syncTarget = 0;
    bool inFinishingMove = false;
    RenID GetSyncTarget() const { return syncTarget; }
    int32_t stats[kCharacterStatCount] = {};
    ActionResourceList actionResources;
    CharacterManager* manager = nullptr;   // the manager whose list holds it; null outside one

private:
    void CreateShieldRen();
    void AttachShield();
    void ReadStats();
    void ReadRegenAttributes();
};

// One of the character's 44 stats: its character component's cached copy,
// else the attribute's value.
float RenGetStat(RenID ren, int index);
// The attack-side tags by index.
uint32_t AttackSideTag(int index);   // 0 None, 1 LeftUp, 2 LeftDown, 3 RightUp, 4 RightDown

template <>
struct SortedCompOwner<CharacterComp> {
    static RenID Get(const CharacterComp* comp) { return comp->owner; }
};

} // namespace Morvek
