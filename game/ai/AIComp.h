// Morvek::AIComp: one AI character's record. It holds the AI's brain, its
// group, wave and spawner, its tether and its perception target, and takes
// its share of the think, move and react passes. The passes and perception
// events are counted and noted here until the behaviours that act on them
// arrive.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"
#include "game/ai/AIBehavior.h"
#include "game/ai/AIPerception.h"
#include "game/camera/GameTimer.h"
#include "game/ai/AIScript.h"
#include "physics/CollisionSystem.h"

#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include "game/behaviours/BehaviorData.h"
#include "game/behaviours/BehaviorSklMgr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MorvekPhysicsEntity_Base;
struct ActorWeaponDef;
struct ActorWeaponListDef;

namespace Morvek {

class AIBrain;
class AIQV07Listener;
class AIVurorBlocking;
class DMMShield;
class EventComp;
class GameComp;
class MicroState;
class MoveSetComp;
class PhysicsComp;
struct GameDamage;

constexpr uint32_t kAIBossTypeAttrib = 0x4BCCFBD7;   // integer attribute: the brain type, 13 a boss
constexpr int kAIBossTypeValue = 13;
constexpr int kAIBossFightTypeValue = 9;             // the boss type that keeps its own decisions
constexpr uint32_t kAIMayFlyAttrib = 0x70696F72;     // Boolean attribute
constexpr uint32_t kAIMayJumpAttrib = 0xA29FD899;    // Boolean attribute
constexpr float kAILargeMoverRadius = 1.9f;          // a mover radius above this makes a large mover
constexpr uint32_t kAIThirdMovementAttrib = 0xF2DF66BD;  // Boolean: its paths may cross nodes resting objects cover
constexpr uint32_t kAIMoverStuckEvent = 0x5022A932;      // brain event: its mover gave up
extern const uint32_t kAIFailToFindPathEvent;            // "FailToFindPath": a brain that handles it hears no more
extern const uint32_t kAIMaxStepUpAttrib;     // float "characterNavigation_maxStepUpHeight"
extern const uint32_t kAIMaxStepDownAttrib;   // float "characterNavigation_maxStepDownHeight"

// Falls, far AIs and what flies at an AI.
constexpr float kAIFarFromPlayer = 100.0f;            // beyond this an AI in an inactive sector sleeps
constexpr uint32_t kAIFallDelayAttrib = 0xA07B9C55;   // float: airborne this long before a fall may kill
constexpr uint32_t kAIFallHeightAttrib = 0x8E6E6768;  // float: a drop above this from the last ground kills
constexpr uint32_t kAIIncomingSpeedAttrib = 0x46F3BD0C;  // float: the speed an incoming object needs, when above 0
constexpr uint32_t kAIChallengedAttrib = 0x0501B7A4;  // Boolean: an object coming from the front is a challenge
constexpr float kAIIncomingSpeed = 4.25f;
constexpr float kAIIncomingSpeedBreakable = 2.0f;     // a breakable body without physics component
constexpr int kAIRecentProjectiles = 10;
constexpr float kAIRecentProjectileSeconds = 0.5f;
constexpr uint32_t kAIThrownDistanceEvent = 0x86B7073E;   // accomplishment: how far it was thrown
// Brain events of the component's own steps.
constexpr uint32_t kAIRecycledFarEvent = 0x2E44E77E;
constexpr uint32_t kAIDiedEvent = 0x18FCAA68;
constexpr uint32_t kAICounterEvent = 0x46EA6211;
constexpr uint32_t kAIAllyLiftedEvent = 0x74DB0576;
// The counter-ability chance when attacked.
constexpr uint32_t kAICounterAssetAttrib = 0xF786B3F6;
constexpr uint32_t kAICounterEntryAttrib = 0xB1676A43;
constexpr uint32_t kAIBlockAssetAttrib = 0x3EACC2AF;
constexpr uint32_t kAICounterChanceAttrib = 0x47399E84;
constexpr uint32_t kAICounterReachAttrib = 0xE2E6E449;
constexpr uint32_t kAIBlocksDuringComboAttrib = 0x303C9C2C;
constexpr uint32_t kAIAllyAlertAbilityAttrib = 0x84711CBF;
constexpr int kAICounterPriority = 30000;
constexpr int kAIOwnPickPriority = 50000;
constexpr float kAIFriendAlertRadius = 25.0f;        // horizontal
constexpr float kAIAllyAlertRadius = 30.0f;
constexpr int kAIAllyAlertMax = 20;
constexpr uint32_t kAIDeathAwardAttrib = 0x6C2554F4;   // Boolean: its death counts for an award
constexpr uint32_t kAIDeathAwardEvent = 0x6CAAA212;
constexpr uint32_t kAIStartSignalAttrib = 0xFD6BA0E8;   // int: an in-signal set at start-up
constexpr uint32_t kAIRangedAttackAttrib = 0x5D5A4B57;  // the ranged attack (an actor ability) fired when gripped

constexpr uint32_t kAIBlockArcAttrib = 0xCEF904C5;           // float degrees: the arc it blocks in
constexpr uint32_t kAIBlockInsideChanceAttrib = 0x1E8E78DA;  // float: the block chance inside the arc
constexpr uint32_t kAIBlockOutsideChanceAttrib = 0xDCB5710D; // float: and outside it
constexpr float kAIRecentBlockSeconds = 1.5f;   // a block counts toward the run of blocks this long
constexpr uint32_t kAINoMobilityModesAttrib = 0x80A587B7;   // Boolean: its locomotion has one mobility mode
constexpr uint32_t kAIWeaponCollisionFlags = 0x13FF;   // what an equipped weapon does not collide with
constexpr float kAIMakeWaySeconds = 1.0f;       // how long an AI steps aside for a mover
constexpr float kAIUnreachableSeconds = 2.0f;   // a place the mover could not reach is avoided this long
constexpr float kAIDroppedSeconds = 10.0f;      // a dropped object counts as recently dropped this long
constexpr uint32_t kAIInvulnerableScript = 0x2; // the reason bit of a script's invincibility
constexpr uint16_t kAITriggerVolumeGroup = 0x20;   // the volumes an AI counts itself inside
constexpr uint32_t kAIUnmannedTurretAttrib = 0xA09B5FC6;   // Boolean: a turret nobody operates
constexpr int kAITurretAbilityPriority = 50000;   // the operator's turret ability runs on the turret at this

// The lead to add to an aim point at a target moving with the velocity, for
// a projectile of the speed fired from the shooter: the velocity times the
// intercept time, or 0 without a positive intercept.
VintraMath::Vec4 ComputeAimLead(const VintraMath::Vec4& shooter, const VintraMath::Vec4& aim,
                                const VintraMath::Vec4& velocity, float projectileSpeed);

// The physical states: support, air recovery from a grip, daze, riders.
constexpr int kAIUnsupportedSteps = 4;          // more react steps without support than this lose kIn_Supported
constexpr float kAIStopGraceSeconds = 0.25f;    // after it stops walking it counts as supported this long
constexpr float kAISupportLinearSpeedSq = 3.0f;   // a support moving faster unbalances it
constexpr float kAISupportAngularSpeedSq = 0.8f;
constexpr float kAISpineFastSpeed = 1.0f;       // a ragdoll's spine faster than this moves fast
constexpr float kAISpineFastSeconds = 0.02f;
constexpr uint32_t kAIEarliestRecoveryAttrib = 0x3683BD55;   // float: -1 never recovers from a grip in the air
constexpr uint32_t kAILatestRecoveryAttrib = 0xFA8EC65A;     // float: recovers at the latest after this long
constexpr uint32_t kAIRecoveryRollAttrib = 0x917AA3EE;       // float: seconds between recovery rolls
constexpr uint32_t kAIRecoveryChanceAttrib = 0xDACA33E7;     // int percent of a roll
constexpr uint32_t kAICanGetUpAttrib = 0xBEE0FA57;            // Boolean, read at Reset
constexpr uint32_t kAIBehaviorTimeAttrib = 0x4373F8EC;        // float: the physical behaviours' second time
constexpr uint32_t kAILongestGroundTimeAttrib = 0x5CDD9C46;   // float: a dynamic body recovers after lying this long
constexpr uint32_t kAIDazeSecondsAttrib = 0x73931DC6;        // float
constexpr uint32_t kAIDazeEffectAttrib = 0x771EB2E2;         // asset: a character effect set on its bones
constexpr uint32_t kAIJetEffectAttrib = 0xF12220E8;          // asset: the jets' effect while flying
constexpr uint32_t kAIJetPointAttribs[2] = {0xAE25BB2E, 0x372CEA94};   // strings: the jets' attach points
constexpr uint32_t kAIRiderAssetAttribs[2] = {0x9CEFF7E5, 0x2DBC119D};  // actor assets of the two riders
constexpr uint32_t kAIRiderPointAttribs[2] = {0x6C562C64, 0xF5A955E2};  // strings: where they sit
constexpr uint32_t kAIRiderAttachEvent = 0xD85FAB2E;         // the rider's locomotion hears it mounting
constexpr int kAIRiderNameLength = 63;
constexpr uint32_t kAIMeleeCounterNameAttrib = 0x784D1B1A;   // string: the melee block reaction's entry
extern const uint32_t kAIGetGrippedBeginEvent;      // "AIGetGrippedBegin"
extern const uint32_t kAIBreakOutFromGripEvent;     // "AIGetBreakOutFromGrip"
extern const uint32_t kAIBlockedAnAttackEvent;      // "BlockedAnAttack"
extern const uint32_t kAICounteredAnAttackEvent;    // "CounteredAnAttack"
// The linked ability a counter of hit kind 2 to 6 runs (0 for any other kind).
uint32_t AICounterLinkName(int hitKind);
// Turns the riding signal of both AIs from the one each had to the new one.
void SetRidingSignal(RenID first, RenID second, int signal, bool on);
// The name of a rider spawned from the actor asset onto the mount, before it
// is made unique: "<asset base name>_Rider_on_<mount>", at most 63 characters.
std::string MakeRiderName(const char* actorAsset, const char* mount);

// Events and listeners: contacts, body-part hits, hits and the zero-gravity hold.
constexpr uint32_t kAIContactListenerAttrib = 0xDEF7331C;    // Boolean: it listens to its bodies' contacts
constexpr uint32_t kAICollisionDamageAttrib = 0xF69218A1;    // Boolean: contacts hurt it
constexpr uint32_t kAIContactMomentumAttrib = 0x75A6A999;    // float: the momentum a contact needs to shake it
constexpr uint32_t kAIDeathDelayAttrib = 0x7F5C6EC3;         // float: a fall or crash death counts from this far back
constexpr uint32_t kAIZeroGPointAttrib = 0x73D610C7;         // ability string: the attach point of a zero-G hold
constexpr uint32_t kAIZeroGHookAttrib = 0x21C6C07A;          // ability int: the hook effect on the floated object
constexpr uint32_t kAIZeroGLightningAttrib = 0xF108BE5C;     // ability definition: the spark effects of a zero-G hold
constexpr uint32_t kAIHitReactionEvent = 0x21B98AF2;         // brain event: a hit it may react to
constexpr float kAIAssumedMass = 40.0f;                      // the AI's mass when its physics gives none
constexpr float kAIContactMinSpeed = 0.5f;
constexpr float kAIReleasedHarmlessSeconds = 0.5f;           // a dropped zero-G object cannot hurt it this long
constexpr float kAIBodyHitHoldSeconds = 4.0f;
constexpr float kAIBodyHitMinStrength = 5.0f;
constexpr int kAIBodyFeedbackKind = 13;                      // the physical behaviour's body-part contact
constexpr int kAIVoiceAllyDies = 35, kAIVoiceMinor = 36, kAIVoiceMajor = 37;
bool IsAIBodyHitPart(uint32_t part);   // one of the 14 upper-body parts a body hit is kept for

// A direction turned about the up axis, positive from z toward x (its height kept).
VintraMath::Vec4 TurnAboutUp(const VintraMath::Vec4& v, float angle);

// The searches for loose objects and jump spots.
constexpr uint32_t kAILooseObjectAttrib = 0x27F74CD3;
constexpr uint32_t kAIScriptJumpEvent = 0x05DE891C;   // brain event: a script orders a jump (it interrupts)
constexpr int kAIJumpMobilityType = 3;   // Boolean: an object an AI may float or throw
// The widest turn from straight away of a jump away from a target this far: pi next to it, pi/4 from 10 on.
float JumpAwayLargestTurn(float distanceToTarget);
// True for an ability without a move-set signal; otherwise some state of the
// AI's move set must be reached by that signal and every chore block the
// reached states play must exist in its chore set.
bool AIConfirmAbilityPossible(RenID ai, const AbilityAssetKey& ability);

// Brain-disable flags (AIComp::SetBrainDisabled).
constexpr int kAIBrainOff = 0x1;
constexpr int kAIMoveSetOff = 0x2;

struct AIPerceivedEvent {
    RenID source = 0;
    VintraMath::Vec4 position;
    uint32_t eventCrc = 0;
};

// Where a spawned AI is leashed: the tether Ren and its two radii.
struct AITether {
    RenID ren = 0;
    float innerRadius = 0.0f;
    float outerRadius = 0.0f;
    bool innerIsLeash = false;
};

// What the incoming-object test knows of a moving object: where it is, its
// unit direction and speed, its radius, and what kind of thing it is.
struct AIIncomingMotion {
    VintraMath::Vec4 position;
    VintraMath::Vec4 direction;
    float speed = 0.0f;
    float radius = 0.0f;
    bool hasPhysics = true;      // false: a breakable body without physics component
    bool explosive = false;
    bool atRest = false;         // an explosive lying supported
    bool armed = true;           // an explosive's projectile is armed
    bool gripped = false;        // something holds it: it flies straight
};

// What the test answers for the AI at centre, facing forward, whose bounds are the box.
struct AIIncomingResult {
    bool incoming = false;
    VintraMath::Vec4 impact;
    int signal = -1;             // the in-signal to raise, -1 none
};
AIIncomingResult TestIncomingMotion(const AIIncomingMotion& motion, const VintraMath::Vec4& centre,
                                    const VintraMath::Vec4& forward, const VintraMath::Vec4& boxMin,
                                    const VintraMath::Vec4& boxMax, float speedThreshold, float frameTime,
                                    bool challenged, float neckHeight);

class AIComp {
public:
    // Up to six weapons and the map of the six weapon slots onto them.
    struct WeaponSet {
        static constexpr int kMaxEntries = 6;
        static constexpr int kSlots = 6;
        struct Entry {
            RenID weapon = 0;
            uint32_t name = 0;
            bool ranged = false;
            bool startVisible = false;
            uint32_t asset = 0;                 // the weapon's actor
            uint32_t firePoint = 0;             // name CRCs: where the muzzle Ren hangs,
            uint32_t muzzleLocator = 0;         // the muzzle node, the bones it is held
            uint32_t equipBone = 0;             // at and hung on, and the owner's own
            uint32_t unequipBone = 0;           // muzzle bone without a weapon; 0 none
            uint32_t noWeaponMuzzleBone = 0;
        };
        Entry entries[kMaxEntries];
        int slotMap[kSlots] = {-1, -1, -1, -1, -1, -1};
        int entryCount = 0;
        int currentSlot = 0;
        bool usesRanged = false;
        bool usesMelee = false;
        bool fireCurrentSlotOnly = false;

        bool HasMeleeWeapon() const;
        bool HasRangedWeapon() const;
        RenID GetRangedWeapon(int slot) const;   // 0 for a slot outside 0..5, an unused slot or a melee entry
        RenID GetMeleeWeapon(int slot) const;
        RenID GetCurrentWeaponRen() const;       // the weapon of the current slot, ranged or not; 0 for none
        const Entry* SlotEntry(int slot) const;  // null for a slot outside 0..5 or an unused one
        uint32_t GetFirstRangedWeaponName() const;
        void NextSlot();                         // the next used slot above, else slot 0
        void Reset();                            // every slot unused, each weapon out of the world and hidden
        // A new entry for a spawned weapon: nothing with six entries or one of the same name.
        bool AddEntry(const Entry& entry);
        // The weapons of a weapons list, each spawned for the owner (a ranged
        // one with its weapon component, a melee one armed for its wielder)
        // and equipped when it is the default or a start weapon, else hung
        // at its unequip bone or kept out of the world. Nothing for a
        // seventh weapon, a second of the same name or a weapon that cannot
        // be spawned.
        void LoadWeapons(const ActorWeaponListDef* list);
        bool AddWeapon(const ActorWeaponDef& def, bool equip);
        // The default and start weapons of the list are selected again.
        void SelectBrainWeapons(const ActorWeaponListDef* list);
        bool IsEntryInSlots(int entry) const;    // false for -1
        RenID FindWeapon(uint32_t name) const;   // the first entry's weapon of that name, else 0
        // The first free slot takes the entry: the weapon goes into the world
        // without its collision flags 0x13FF, shown as the entry starts, and
        // sets which kind of weapon the AI uses and, unless it flies, its
        // locomotion context. False for an entry outside the set, one in a
        // slot already or with every slot taken.
        bool EquipWeapon(int entry);
        void StowWeapon(int entry, bool holster);   // out of the world
        // The named weapons stay or are equipped, every other one is stowed;
        // false (the current slot and the fire-only flag kept) when none was newly equipped.
        bool SelectWeapons(const uint32_t* names, int count, bool fireOnlyCurrent);
        // A start-visible weapon in the current slot hides while a hide
        // window is open; one that starts hidden shows while a show window is.
        void UpdateHideWeapon(bool force);
        void UpdateShowWeapon(bool force);
        void DestroyWeapons();   // every weapon Ren that is still live goes, its entry cleared
        void ClearMeleeHitLists();   // the hit list of every slot's melee weapon is emptied
        // The ranged weapons of the six slots (those with a ranged weapon
        // component): each starts firing the ability unless it already fires;
        // whether one of them is not firing; each is aimed with the ability;
        // and a shot at the owner's aim point at the target, from the current
        // slot only (which then moves on) or from every slot.
        void StartFiringAll(const AbilityAssetKey& ability);
        bool HasIdleRangedWeapon() const;
        void AimRangedWeapons(const AbilityAssetKey& ability);
        void FireRangedWeapons(const AbilityAssetKey& ability, RenID target);
        RenID GetCurrentFirePointRen() const;   // the current slot's muzzle Ren, 0 none
        RenID owner = 0;

    private:
        static void ShowWeaponRen(RenID weapon, bool show);
    };

    // A turret's claim and its yaw arc: the AI that claimed it, whether that
    // operator is seated, and the two yaw limits the arc search finds (left
    // positive, right negative, measured about the up axis from the turret's
    // forward axis towards +x).
    struct AITurretInfo {
        struct Arc {
            CollisionSystem::QueryHandle query;   // the pending floor probe, slot -1 none
            float angle = 0.0f;   // the limit once found
        };
        RenID owner = 0;
        RenID operatorRen = 0;    // 0: nobody claimed it
        VintraMath::Vec4 lastAimPos;
        Arc left, right;
        float operatorRadius = -1.0f;   // -1: its rig names no operator distance
        bool leftFound = false;
        bool rightFound = false;
        bool limitsValid = false;
        bool operated = false;          // the operator is seated

        // Releases an operator still live, forgets the arcs and looks 3 ahead, 1.5 up.
        void Reset();
        // The gunner aims with this turret's aim from now on.
        bool ClaimBy(RenID gunner);
        // The gunner aims for itself again and the turret's brain is interrupted.
        void Release();
        // Both limits are searched again; the operator, the seat, the radius and the aim point stay.
        void ClearArcs();
        // True unless valid limits on both sides are found and the target lies
        // outside the open arc between them (an angle on a limit is outside).
        bool IsTargetInArc(RenID target) const;
        void SetTurretLastAimPos(const VintraMath::Vec4& point) { lastAimPos = point; }
        // Where its operator stands: |radius| behind it, away from where it
        // last aimed; the distance is the radius squared (1 without a radius).
        void GetOperatorPoint(VintraMath::Vec4& point, float& distance) const;
        // One step of the arc search on each side not yet found: a floor probe
        // where the operator would stand, 30 degrees further each frame; the
        // first angle without floor ends the side one step back. Both found
        // makes the limits valid.
        void UpdateValidAngles();
        bool UpdateValidAngle(Arc& arc, RenID turretRen, float step, float distance, const VintraMath::Vec4& probe);
    };

    // Where it points its weapon or ability: the aim Ren's aim position with
    // a decaying spread and a smoothed lead, committed in point.
    struct AimRecord {
        VintraMath::Vec4 previousPoint, point, targetAimPosition, offset, lead, sweepDirection;
        GameTimer sweepTimer;
        RenID aimRen = 0;
        uint32_t aimBone = 0;
        VintraMath::Vec4 aimRenLast;   // where the aim Ren stood at the last refresh
        bool aimRenLastValid = false;
        float largestSpread = 0.0f, smallestSpread = 0.0f, upperSpread = 0.0f, lowerSpread = 0.0f;
        float decayRate = 0.0f, secondAngle = 0.0f, sweepAngle = 0.0f, spread1 = 0.0f, spread2 = 0.0f;
        float weaponValue = 0.0f;
        float playerMinSpread = 0.0f;   // degrees
        float pointScale = 1.0f, leadFactor = 0.2f, speedLimit = 10000.0f, jitter1 = 0.0f, jitter2 = 0.0f;
        bool skipSmoothing = true, lockOn = false, sweepChosen = false;
        void Reset(float now);
    };

    // What every think reads, first and together in the order it reads
    // them, on the component's first lines (the think pass asks for them
    // ahead: AskAheadForThink): the rest lies further on.
    RenID renID;
    // Its own draws: the AI manager opens this stream around its passes and
    // its creation, and its other entry points from others' work open it too
    // (RenDrawsScope), so what it draws never moves another AI's choices.
    VintraMath::RandomStream draws;
    int thinks = 0;               // the passes and perception, in order (with moves, reacts, recycles)
    RenID spawner = 0;            // the spawner Ren that made it, 0 none
    AIBrain* brain = nullptr;
    RenID target = 0;             // the perception's current target
    int brainDisabled = 0;        // kAIBrainOff | kAIMoveSetOff
    int recentBlocks = 0;
    GameTimer recentBlockTimer;
    float bodyHitMinStrength = kAIBodyHitMinStrength;
    RenID riddenAI = 0;           // the AI it rides, 0 none
    struct BodyHit {
        float hold = 0.0f;     // seconds left
        float strength = kAIBodyHitMinStrength;
        uint32_t part = 0;
    } bodyHit;
    // The recent projectiles' entries that may hold one (bit i: entry i): the
    // think's expiry looks at these alone.
    uint16_t recentProjectileMask = 0;
    bool contactScanEnabled = true;
    bool largeMover = false;      // its mover radius is above kAILargeMoverRadius (read at Init)
    bool turret = false;          // read at Init
    bool collisionRecorded = false;
    bool fellToDeath = false;
    bool canGetUp = false;        // read at Reset
    bool recoveryAllowed = true;
    bool airRecoveryRequested = false;
    bool thrownTracking = false;
    bool heldAtPoint = false;
    GameTimer fallTimer;
    float fallDelay = 0.0f;
    RenID riders[2] = {};         // the AIs riding it
    RenID turretInUse = 0;        // the turret whose aim it uses (the one it operates), 0 its own
    float gripNoticedAt = -1.0f;  // the air recovery's timestamps
    float lastRecoveryRoll = -1.0f;
    uint32_t dazeEffect = 0;      // the effect set on its bones while dazed, 0 none
    VintraMath::Vec4 lastGrounded;
    std::unique_ptr<AIVurorBlocking> vurorBlocking;
    MorvekPhysicsEntity_Base* incomingEntity = nullptr;   // the body of it that was found
    RenID incomingObject = 0;
    bool supported = false;       // in the last react step
    // The ability it uses now, and what the behaviour's last check of it found.
    AbilityAssetKey currentAbility;
    uint32_t abilityCheckReasons = 0;
    // What the ability checks ask of the AI: RefreshAbilityAnswers writes them
    // at each think; the throwable object is written by the check that looks
    // for it (AbilityHasNeededRenID) and the behaviour test by the check that
    // runs it (CanExecuteAbility). A static check of the build holds every
    // field to a write outside the tests.
    struct AbilityAnswers {
        RenID bodyRen = 0;                 // a mount or vehicle that stands in for it: ranges are measured from it
        bool aimPointFlag = false;         // abilities may aim at its aim position instead of its origin
        bool aimsAtAbilityTarget = false;  // its behaviour aims at a separate ability target
        RenID abilityTarget = 0;
        bool busy = false;                 // its animation keeps it from starting an ability now
        bool hasRider = false;
        bool ambushing = false;            // it attacks from cover or an ambush
        int behaviorTest = 1;              // the brain's test of an ability's behaviour (1: it can run)
        bool holdingWithGrip = false;      // it holds something with its grip power
        bool vurorReactionImmune = false;
        RenID objectToThrow = 0;           // what its object search finds for a throw ability, 0 none
    } abilityAnswers;
    // Where its last think found its records: read by nothing but the think
    // pass's asks for their lines (AskAheadForThink), so one gone since
    // only asks for a line in vain.
    struct ThinkHints {
        const MoveSetComp* moveSet = nullptr;
        const EventComp* events = nullptr;
        const GameComp* game = nullptr;
        const MicroState* microState = nullptr;   // the move set's primary one
    } thinkHints;
    AIBehaviorController behaviors{*this};
    AbilityData abilityData;      // of the ability it uses: its target is what it aims at
    AIScriptSettings script;      // what scripts set and read back
    AIPerception perception;

    explicit AIComp(RenID ren);   // its brain: a boss's (types 9 and 13) from the heap, any other's from the AI manager
    AIComp(const AIComp&) = delete;
    AIComp& operator=(const AIComp&) = delete;
    virtual ~AIComp();            // deletes a boss brain; the AI manager frees a pooled one first

    virtual void Init();          // brain disabled (3) when the AI manager's brains-disabled switch is set
    virtual void Think();         // nothing for a pooled AI
    // The think pass (AIManager::ThinkAll) asks the second-level cache for
    // what an AI's think reads before the think runs: at step 0, two AIs
    // ahead, for the component's own think lines, reading none of them; at
    // step 1, one AI ahead, for the lines of the records they lead to.
    void AskAheadForThink(int step) const;
    static constexpr size_t kThinkLines = 5;   // the component's first 5 × 64 bytes: what every think reads
    virtual void Move();
    virtual void React();
    virtual void HandlePerceptionEvent(RenID source, const VintraMath::Vec4& position, uint32_t eventCrc);
    // Back to its spawner's pool when alive, else out of the game: leaves
    // group and spawner either way.
    virtual void Recycle();
    // Its game component came back to life: its body, shield, move set,
    // events, perception and brain start over, awake, with its brain's weapons.
    void Revive();
    void Reset();                 // back to the start values (construction, recycle)
    // Before the AI manager frees it: its ability timers stop, it leaves its
    // spawner and its weapons are destroyed.
    void TearDown();
    void RecycleIfDead();         // the thrown-distance report, then Recycle at no health
    void OnDeath();
    void OnAttackedBy(RenID attacker);   // the counter-ability chance
    void StartThrownDistance(uint32_t value);
    void ReportThrownDistance();
    // A projectile this AI launched is never taken for an incoming object
    // for half a second; false when all ten entries are taken.
    bool AddRecentProjectile(RenID projectile);
    // While the script's on-screen check is on: how long the aim position
    // has stayed on screen without a break (0 and not visible once it leaves).
    void UpdateVisibilityTracking();
    bool IsRecentProjectile(RenID ren) const;
    // Alerts the AI and its friends within 25 (horizontally) to the target.
    static void AlertFriendsNearby(RenID ai, RenID target);
    static void AlertAlliesAround(RenID lifted);   // the AIs within 30 of a Ren a grip lifts
    void AlertAlly(RenID lifted);                  // once per life
    // The incoming-object test of one touching Ren and the body of it that was
    // found (needed for a breakable body without physics component).
    bool TestIncomingObject(Ren& record, const VintraMath::Vec4& centre, MorvekPhysicsEntity_Base* entity = nullptr);
    // The contact scan: the objects the character's surroundings volume holds,
    // at most 20 owners, each given the incoming-object test; the count of
    // owners tested. Nothing while riding, heavy, a turret, scanning is off,
    // or a physical behaviour drives the body (unless it is getting up).
    int ScanContacts();
    bool ContactScanSkipped() const;

    // Turning the brain or the move set off also stops the behaviour (at 80000) and the mover.
    void SetBrainDisabled(int flags);
    int GetBrainType() const;     // eBrainNone without a brain
    bool IsPooled() const;        // the Ren waits in a spawner's reuse pool
    bool HasBossBrain() const { return mBossBrain; }

    // The strongest contact of its bodies since the last think, as its
    // contact listener records it.
    struct RecordedCollision {
        VintraMath::Vec4 contactPoint;
        VintraMath::Vec4 contactNormal;
        float approachSpeed = 0.0f;
        float impactStrength = 0.0f;
        float ownMass = 0.0f;
        uint32_t bodyTag = 0;
        bool capsuleContact = false;
        bool otherIsNotBody = false;
        MorvekPhysicsEntity_Base* otherEntity = nullptr;
        RenID otherRen = 0;
        MorvekPhysicsEntity_Base* otherPart = nullptr;
        float otherMass = 0.0f;
    };
    // The physical behaviour's body-part contacts, kept as the strongest recent body hit.
    class CollisionBehaviorFeedback : public BehaviorFeedback {
    public:
        explicit CollisionBehaviorFeedback(AIComp& owner) : aiComp(&owner) {}
        void OnBehaviorEvent(int kind, BehaviorParams const& params,
                             BehaviorContact const* contact) override;
        AIComp* aiComp;
    };
    // A contact of its bodies: kept when no stronger one waits (of equal ones the later).
    void RecordCollision(const RecordedCollision& record);
    // The waiting contact as collision damage and a damage severity; the
    // caller clears the flag. True when the contact counts as a hit: from
    // something another threw lately, not its own, moving at 0.5 or faster.
    bool ProcessRecordedCollision();
    void OnHit(const GameDamage& hit);
    void OnChoreBlockStart(uint32_t chore, uint32_t block);
    // Floats an object in its zero-gravity hold (dropping the one it held),
    // and drops it; both tell the AI and then the object.
    void AcquireZeroGObject(RenID object, const AbilityAssetKey& ability);
    void ReleaseZeroGObject();
    // The floated object, stopped at the hold's attach point, is attached to it.
    void AttachZeroGObject();
    void NotifyTeleported();
    // Where a shadow teleport will bring the AI back (x, y and z kept).
    void SetShadowTeleportDestination(const VintraMath::Vec4& at)
    {
        shadowTeleportDestination = VintraMath::Vec4(at.x, at.y, at.z, 1.0f);
    }
    void PlayVoiceEventWithRiders(int voiceEvent);
    void PassDamageSeverityToMount(float severity);
    // What a mount takes its riders take too: the damage step's damage runs
    // each rider's damage step, the hit's reaction step each rider's
    // reaction step.
    void ForwardDamageToLinkedRens(const GameDamage& damage);
    void PassHitReactionToRiders(const GameDamage& hit);
    // The current behaviour thinks at the next update.
    void ExpireBehaviorTimer();
    AIQV07Listener* collisionListener = nullptr;   // its own; made by Init for attribute 0xDEF7331C
    RecordedCollision recordedCollision;
    bool takesCollisionDamage = false;   // read at construction
    CollisionBehaviorFeedback bodyFeedback{*this};
    float bodyHitHoldTime = kAIBodyHitHoldSeconds;
    RenID heldObject = 0;               // its zero-gravity hold
    uint32_t heldPoint = 0;
    float heldHalfSize = 0.0f;
    RenID heldPointRen = 0;
    uint32_t heldHook = 0;
    RenID lastReleased = 0;
    float lastReleaseTime = -1.0f;

    // The searches. A loose object is usable within 1.5 × the range, slow
    // enough, not carried by its own character and not dropped by anybody in
    // the last 10 s; the search answers
    // the held object alone, else loose objects in gathering order, passing
    // over what it let go itself in the last 2 s and what another AI holds.
    bool IsUsableLooseObject(const PhysicsComp* physics, float range) const;
    int FindLooseObjects(float minRange, float maxRange, const PhysicsComp** out, float* distSq, int capacity) const;
    // The best thing to throw in its view: never its target, a friend or a character.
    bool IsThrowCandidate(RenID candidate, int lightest, int heaviest) const;
    RenID FindObjectToThrow(int lightest, int heaviest, float minRange, float maxRange, float horizontal,
                            float vertical) const;
    // A reachable spot the distance from its target (within 45 of it), or away from it.
    bool FindJumpCloserPosition(float distance, VintraMath::Vec4& out) const;
    bool FindJumpAwayPosition(float distance, VintraMath::Vec4& out) const;
    // A script's jump order: its own brain again, the brain interrupted, the jump started.
    bool MakeJumpTo(const VintraMath::Vec4& position);
    void VurorBreakGrip();   // while a grip holds it, it breaks out at its next think
    // A script's cover order (behaviour 18, or 25 to ambush): nothing changes when it fails.
    bool RequestCoverBehavior(RenID cover, float breakout, int behaviorType);

    // The physical states. React finds what holds it up and sets
    // kIn_Supported, kIn_LosingBalance, kIn_Slipping and kIn_MovingFast;
    // air recovery breaks a grip that holds it when its attributes say so;
    // a daze lasts its attribute's seconds with its effect on the bones.
    void UpdateAirRecovery();
    void StartDazed();
    void UpdateDaze();
    void ApplyCanGoDynamic();
    void StopRagdoll();
    // A body a behaviour drives (not gripped, not already blending back)
    // that stays within 4 of one spot for the delay is blended back to
    // animation over 1.5 s and its move set starts over: the boss brains'
    // way out of a ragdoll that never finds a place to get up.
    void TrackRagdollRest(float delay);
    // A weapon of the set back on its equip bone (false when it is none of
    // the set's), or off its attach point (false when the detach fails).
    bool AttachWeapon(RenID weapon);
    bool DetachWeapon(RenID weapon);
    // A hit it blocked, with or without its counter; only a boss brain hears of it.
    void OnBlockedHit(const GameDamage& hit, bool counter);
    void TryCounterAttack(const GameDamage& hit);
    struct SupportSnapshot {
        RenID ren = 0;                 // what holds it up, 0 none or the ground
        VintraMath::Vec4 point;
        bool onCharacter = false;      // it stands on another character
        VintraMath::Vec4 normal{0.0f, 1.0f, 0.0f, 0.0f};   // the support's, straight up when none is known
    } support;
    // Its cloth's floor: on while it is supported and for the few steps
    // without support it still keeps its footing signal.
    bool clothGrounded = false;
    bool wasMoving = false;
    int unsupportedSteps = 0;
    float stopGrace = -1.0f;
    float spineFast = kAISpineFastSeconds;
    bool brainInFinishingMove = false; // the brain's mark while a finishing move plays on it
    // What the physical reactions read: the airborne and balancing spans
    // (a reaction draws its behaviour's first time between a pair) and the
    // second time they share; the longest time a dynamic body may lie on the
    // ground before it recovers (0: no limit) and its time there so far.
    struct ReactionTimes {
        float airborneMin = 0.0f, airborneMax = 0.0f, balanceMin = 0.0f, balanceMax = 0.0f, shared = 0.0f;
    } reactionTimes;
    float longestGroundTime = 0.0f;    // read at Reset
    float groundTime = 0.0f;
    float groundRecoveryValue = 0.0f;  // cleared with the ground time when a dynamic body recovers
    bool HasGroundTimeLimit() const { return longestGroundTime > 0.0f; }
    // True once it has lain longer than its limit; otherwise the frame's
    // time is added. A vazid grip holding it puts the time back to 0.
    bool TickGroundTime();
    // A body a physical behaviour drives gets up once its behaviour's delay
    // has run, when it lies still on support in a pose it can rise from, or
    // when it has lain longer than its limit.
    void UpdateGetUp();
    GameTimer dazeTimer;
    int ridingSignal = 0;              // the in-signal it carries for its riders, 0 none
    uint32_t riderPoints[2] = {};      // where each rider sits on it
    // Riders: the two AIs a mount carries, spawned from its rider asset and
    // attach-point attributes. A mounted rider flies, hangs at its point on
    // the mount, follows the mount socially and hides its weapon; dismounted
    // it walks again. Either way it is the controlling Ren of its own eight
    // locomotion resources. A rider gone from the world only frees its slot.
    void SpawnRiders();                // the slots whose asset and point are both given
    RenID SpawnRider(uint32_t actorAsset, int slot, const char* attachPoint);   // the rider, 0 none
    void SetRider(RenID rider, bool attach, int slot, uint32_t attachPointCrc);
    void DismountRiders();             // both slots emptied
    bool HasRiders() const { return riders[0] != 0 || riders[1] != 0; }
    bool HasAllRiders() const;         // a rider in each slot its attributes ask for

    // Movement: flight and jumps the AI may make, and the moves it was asked for.
    void SetIsFlying(bool on);    // the mover's gravity step is off while flying
    bool IsFlying() const { return flying; }
    bool CanJump() const { return mayJump; }
    // Starts its jump there (noted in jumpTargets): the jump action takes the
    // options, the mobility control wakes into mobility type 3.
    void StartJumpTo(const VintraMath::Vec4& point, int force, int allowBackward);
    // The mover stopped at the cover point: the cover behaviour takes it.
    void NotifyCoverMoveEnded(bool ended)
    {
        coverMovesEnded += ended ? 1 : 0;
        if (ended)
            SetInCover(true);
    }
    // What the cover and turret behaviours hear through their AI (nothing,
    // or false, unless the current behaviour is one of them).
    void SetInCover(bool in);
    void OnCoverSetPosition();   // the animation's "CoverPointSetPosition"
    bool IsAtCover();
    void OnTurretStartPosition();   // the animation's "UseTurretSetStartPosition"
    // A cue of the AI's chores: the current behaviour's OnEventCue first;
    // a cue it does not take (the move set's go cue among them) its brain
    // hears as an event, which the behaviour hears first. False when
    // neither took it.
    bool OnAnimationEvent(uint32_t cueCrc, uint32_t chore);
    // A move-set state without a chore runs the AI's ability: the current
    // ability when it has one, else the one the move set's current state
    // names, with the AI's ability data. False when there is none.
    bool ExecuteCurrentAbility();
    // Takes the ability it is to use (the brain's behaviour start, the
    // attack's next combo step): the ability data starts afresh, its target
    // the perception's and its second target what the ability needs (that
    // target, or the object to throw, float or blow up), and its check's
    // reasons are taken at once. An ability that needs an area-effect object
    // says so aloud.
    void SetCurrentAbility(const AbilityAssetKey& key);
    // The mover gave up at a point: unless the brain handles
    // "FailToFindPath" itself, the point is remembered as unreachable and
    // the brain hears that its mover is stuck.
    void NotifyMobilityStuck(const VintraMath::Vec4& position);

    // Another mover wants through: unless it is itself, already stepping
    // aside, a turret, heavy, riding, operating a turret or a boss, the AI
    // steps aside (behaviour "Make Way") for a second at the reset priority.
    bool RequestMakeWay(RenID other);
    // 3 while its jump runs; otherwise 0 for an AI of one mode, else 1
    // without a path request, 2 for a path request whose result asks for it, 0 for others.
    int GetMobilityMode() const;
    // An operator takes its seat on a turret or leaves it. Seated, the
    // turret runs the operator's linked turret ability (or is interrupted)
    // and searches its arc again; the first seat hides the operator's weapon
    // and lets it pass through the turret, leaving undoes both once.
    void SetTurretOperator(RenID turret, bool seated);
    // A live, manned turret with health that is not simulated physically and
    // that nobody else operates.
    bool CanUseTurret(RenID turret) const;
    void InterruptIfOperatingTurret();   // its brain stops while the turret it aims with is live
    AbilityAssetKey GetLinkedAbilityD() const;   // of the current ability, else empty
    AITurretInfo turretInfo;
    AimRecord aim;
    // The aim record again (every think unforced: only while a continuous-aim
    // window is open). An AI that operates a turret refreshes the turret's.
    void RefreshAim(bool forced);
    void SetAimFromAbility(const AbilityAssetKey& ability);
    void RestartAimSpread();
    // A script's target practice: only the named weapon stays selected and
    // the brain idles, signalling its move set with the ability at the
    // script-order priority 55000, aimed from the ability. False for a stale
    // Ren or one without an AI.
    static bool UseAbilityOnTarget(RenID ai, const AbilityAssetKey& ability, uint32_t weaponName);
    // The committed aim point plus the offset, never below the aim Ren's
    // standing height, of the delegated aimer when there is one; false
    // while it has no aim Ren. record: the target's aim position.
    bool GetAimTarget(VintraMath::Vec4& point, VintraMath::Vec4* record = nullptr) const;
    void ClampToTurretArc(VintraMath::Vec4& point);
    // The AI whose aim serves this one: the turret it operates, followed
    // until a Ren comes round again.
    const AIComp* AimingAI() const;
    // The trigger volumes of group 0x20 it stands in, counted by the enter
    // and exit messages its Init listens for (0 at construction).
    int triggerVolumes = 0;
    int turretUses = 0;           // seats taken and not yet left (0 or 1)
    bool usesMobilityModes = true;   // read at Init
    // Whether it may block a melee attack now, and whether it blocks this
    // hit: only a melee hit, at once while turtling, else by the chance of
    // the arc the attacker is in (its edge inside). A hit it does not block
    // ends its run of blocks.
    bool CanMeleeBlock() const;
    bool IsBlockingHit(const GameDamage& hit);
    // Vazid blocking (made by Init for attribute 0xB3831F71). It blocks while
    // its counter is armed, else while its move set shows kOut_Blocking.
    bool IsVurorBlocking() const;
    // The melee block decision of a hit it blocks: the chance of attribute
    // 0xF01CF409 for a counterable melee hit; else, with vazid blocking, an
    // armed counter or the counter chance of the hit's type; else whether its
    // current ability blocks vazid hits.
    bool RollMeleeBlock(const GameDamage& hit);
    bool IsBlockableAttackDetected() const;   // it sees an attack of player 0 coming at it
    void SetVurorBlockingEnabled(bool on);    // off ends a block ability that still runs
    // Its start-up from data (AIStartUp.cpp): the shield that drags
    // breakable objects out of its way (attribute 0xC18CC8EE), measured from
    // its physics bounds; the in-signals, the hit-reaction window and the
    // lightning its attributes name; and their end when it is recycled.
    void SetUpShield();
    void ApplyStartUpAttributes();
    void EndStartUpEffects();
    std::unique_ptr<DMMShield> shield;
    RenID renToAvoid = 0;         // the mover it steps aside for

    // Invulnerability: reason bits; the health cannot go down while any is set.
    void SetInvulnerable(uint32_t mask, bool on, uint32_t reason);
    void ClearInvulnerable();
    bool IsInvulnerable() const { return invulnerableReasons != 0; }
    uint32_t invulnerableReasons = 0;
    uint32_t lastInvulnerableReason = 0;

    // The tables every AI shares (AIManager): the zero-gravity holders (the
    // 26th is not stored) and the recently dropped objects (a drop while all
    // 30 are recent is not stored).
    static bool AddZeroGHolder(RenID holder, RenID object);
    static void RemoveZeroGHolder(RenID object);
    static bool IsZeroGHeldByOther(RenID holder, RenID object);
    static RenID GetZeroGHolder(RenID object);
    static bool MarkDropped(RenID object);
    static bool WasDroppedRecently(RenID object);

    uint32_t groupId = 0;         // 0: no group
    uint32_t waveCrc = 0;         // 0: no wave
    int dynLoadGroupsForward = 0;   // the load groups a build's spawner hands on
    int dynLoadGroupsBackward = 0;
    bool active = false;          // spawned and not yet cleared by its spawner
    bool gripped = false;         // a grip holds it
    VintraMath::Vec4 shadowTeleportDestination{0.0f, 0.0f, 0.0f, 1.0f};
    bool targetHostile = false;   // the target choice is hostile
    AITether tether;
    RenID linkedAI = 0;           // the AI whose brain stops with this one's death
    bool markedForRecycle = false;   // the corpse goes at its next dead think
    float defaultMoveSpeed = 4.5f;   // a movement request's speed when its behaviour names none
    uint32_t behaviorFlags = 0;      // 0x2, 0x20, 0x20000: the target may not be attacked now
    bool mayFly = false;          // read at Init
    bool mayJump = false;         // read at Init
    bool flying = false;
    bool guarding = false;        // a boss brain's guard around physical reactions
    bool thirdMovement = false;   // read at Init
    std::vector<VintraMath::Vec4> jumpTargets;
    int coverMovesEnded = 0;
    float behaviorStartTime = -1.0f;
    void NotifyBehaviorStarted();
    VintraMath::Vec4 leftPeekOffset;   // where it leans out from a cover's left side, in the cover's frame
    VintraMath::Vec4 rightPeekOffset;

    // The answers its own state gives, taken at each think before its brain decides.
    void RefreshAbilityAnswers();
    bool IsBusyAnimating();              // a chore block keeps it from starting an ability now
    RenID GetAbilityFuncTarget();        // the needed Ren its behaviour aims at, 0 none
    bool IsHoldingWithGrip() const;      // its grip's current slot holds something
    // Where it was when an ability held it for a throw, and the hold value.
    VintraMath::Vec4 throwRecordPosition;
    int throwRecordValue = 0;

    // The values its physical behaviours start with, cleared at construction and Reset.
    BehaviorData::ParameterOverrideData behaviorOverrides;
    float behaviorOverrideValue = 0.0f;

    WeaponSet weapons;
    // Held in a vazid grip, it fires its gun: the ranged attack of its
    // attribute selects its weapons, and the shot of that attack's linked
    // ability leaves the current weapon's muzzle along its up axis, by the
    // kind the linked ability names, with its cue. False without the
    // attribute or without a ranged weapon in the current slot.
    bool FireWhileGripped();
    // What the ranged weapon reads of the AI.
    bool fireHold = false;
    RenID partnerRen = 0;
    GameTimer secondaryTimer;
    GameTimer actionTimer;
    bool SecondaryTimerRunning(float now) const { return !secondaryTimer.IsDone(now); }

    struct RecentProjectile {
        RenID ren = 0;
        GameTimer timer;
    } recentProjectiles[kAIRecentProjectiles];
    VintraMath::Vec4 incomingImpact;
    // Ragdoll rest: where a behaviour-driven body last stood still and how
    // long it has left there before it is blended back to animation.
    VintraMath::Vec4 ragdollRestPosition;
    float ragdollRestCountdown = 3.4028235e38f;
    float maxStepUp = -1.0f;      // the actor's step heights (read at construction); -1 none
    float maxStepDown = -1.0f;
    bool allyAlerted = false;
    bool deathAwardAllowed = true;
    bool meleeBlockReactions = true;
    bool firstSpawn = true;
    // Thrown-distance tracking.
    VintraMath::Vec4 thrownFrom;
    uint32_t thrownValue = 0;
    // The ability the AI was last asked to start and its priority (the brain takes it up).
    AbilityAssetKey requestedAbility;
    int requestedPriority = 0;

    // What the passes and perception did, in order.
    int moves = 0, reacts = 0, recycles = 0;
    std::vector<AIPerceivedEvent> perceived;

private:
    void UpdateActivation();
    void UpdateContacts();
    void UpdateFallCheck();
    void SpawnRelease(bool killed);
    void RequestAbility(const AbilityAssetKey& ability, int priority);
    const ActorWeaponListDef* BrainWeaponsList() const;

    bool mBossBrain = false;      // allocated on the heap, not from the brain pool
};

} // namespace Morvek
