// Morvek::PlayerDravn: the controller of the player's character, the one
// kind of player component this game makes. It binds the character's
// components, its weapon and its progression record, turns the sticks into
// the speed and facing its locomotion reads, sets up and steers the game
// camera, and answers the AI, abilities and cameras.
#pragma once

#include "animation/core/PlaybackManager.h"
#include "engine/base/GameManager.h"
#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"
#include "game/camera/GameCamera.h"
#include "game/camera/GameTimer.h"
#include "game/locomotion/ActionInputs.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/NavComp.h"
#include "game/player/AutoBlocker.h"
#include "game/player/MiniGames.h"
#include "game/player/PlayerComp.h"
#include "game/player/PlayerDravnTargeting.h"
#include "game/player/PlayerDravnVurorPointCollector.h"
#include "game/ui/PiecewiseLinearCurve.h"
#include "animation/gamelayer/LocomoteControlSequence.h"
#include "physics/RenCollisionListener.h"

#include "JovTech/Core/LibJOV/JOVFixedSizeVector.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Morvek {

namespace Animation { class Params; }
class ActionDirectLocomotion;
class ActionMobilityControl;
class AnimationComp;
class CharacterComp;
class EventComp;
class MoveSetStateMachine;
class GameQuorvaneComp;
class MeleeWeaponComp;
class PhysicsComp;
class ProjectileComp;
class DMMShield;
class PlayerDravn;
class PlayerDravnPersistance;
class VurorGripComp;
struct GameDamage;

// The stick magnitudes of the speed bands, shared by every player.
struct StickSpeedCurve {
    float mMaxSpeed = 1.0f, mIdleMag = 0.08f, mWalkMag = 0.4f, mJogMag = 0.6f, mRunMag = 0.9f;
};

// The player's contact listener: it keeps the last contact for the think
// pass and hands contacts that ask for an answer to the controller.
class PlayerDravnListener : public RenCollisionListener {
public:
    explicit PlayerDravnListener(PlayerDravn* owner) : mOwner(owner) {}
    void ContactCallback(const MorvekPhysics::CollisionData& data, MorvekPhysics::CollisionResult& result,
                         unsigned bodyKey) override;
    PlayerDravn* mOwner;
};

class PlayerDravn : public PlayerComp, public PlayerMovementInput {
public:
    // The move-set camera modes the camera reset blends out of differently.
    enum CameraMode : int { kCameraVurorGrip = 16, kCameraGlaiveLock = 20, kCameraPayoffA = 22, kCameraPayoffB = 23,
                            kCameraGrapple = 31 };
    static constexpr int kStateFlagCount = 28, kControlLatchCount = 68;
    static constexpr int kSupported = 5, kGripSteeringActive = 6;
    // The grip in progress is the one the player's own lift raised (its
    // grip control's press), not one that an ability or the world's script
    // holds through the player.
    static constexpr int kOwnGrip = 7;
    static constexpr int kDashStarted = 8, kDashStarted2 = 9, kDashRelative = 10, kAirDashActive = 11,
                         kMoveDashActive = 12, kAirDashClears = 15;
    // The movement update's names for the dash entries: the desired speed is
    // taken from the velocity while a dash starts, and a start is pending.
    static constexpr int kDashFromSpeed = kDashStarted, kDashPending = kDashStarted2, kVurorAirDashing = kAirDashActive,
                         kMoveDashing = kMoveDashActive;
    // The watch for new input after a throw.
    static constexpr int kThrowWatchArmed = 17, kThrowMoveReleased = 18, kThrowCameraReleased = 19;
    // Powers in the progression record's rank order, as the rank signals name them.
    enum RankPower : int { kRankPowerLightning = 0, kRankPowerPush = 1, kRankPowerCorruption = 3, kRankPowerMaelstrom = 4,
                           kRankPowerLightningShield = 5, kRankPowerRepulse = 6, kRankPowerGlaiveThrow = 7,
                           kRankPowerGrip = 8 };
    // The twenty named controls, in the order they are read; each owns the
    // pressed and held latches 2 × control and 2 × control + 1.
    enum Control : int { kControlPush, kControlEmberbrand, kControlJump, kControlLightning, kControlBlock,
                         kControlDash, kControlGrip, kControlAirDash, kControlRepulse, kControlGripAlt,
                         kControlGlaiveThrow, kControlMaelstrom, kControlLightningShield, kControlMpEncOne,
                         kControlMpEncTwo, kControlMpEncThree, kControlMpEncFour, kControlTargetLock,
                         kControlGrappleBY, kControlGrappleAX, kControlCount };
    // Direction codes of the stick relative to the facing.
    enum Direction : int32_t { kDirectionCentered, kDirectionLeft, kDirectionRight, kDirectionForward, kDirectionBack };

    explicit PlayerDravn(RenID owner);
    ~PlayerDravn() override;

    static void* operator new(size_t size);   // the current heap, 16-byte aligned
    static void operator delete(void* block);

    // The base's passes.
    void Shutdown() override;
    DMMShield* GetDMMShield() const { return mDMMShield; }   // null before Init and after Shutdown
    void Init() override;
    void UpdateControl() override;                       // the move pass: controls, movement, grip steering, watchdog
    void MoveCharacter() override;
    void React() override;                               // after physics: support, airborne timer, displacement
    void Submit(bool) override {}
    void SetPlayerIndex(int32_t index) override;

    // Life cycle.
    void ResetSpawnState();                              // at Init and at every respawn
    void CreateDMMShield();                              // sized by the physics bounds; none without them
    void ReleaseDMMShield();                             // its bodies leave the physics world
    // At spawn: the controller, the profile's progression record, the
    // record's checkpoint, and the locomotion actions.
    void InitFromPersistance(int32_t controller);
    void InitFromPersistance(PlayerDravnPersistance* record);   // takes the record as it is; null lets go of it
    void PlaceAtCheckpoint();                            // at the bound record's checkpoint entity, turned as it is
    void ApplyProfileOptions();                          // the signed-in profile's input options, for this controller
    PlayerDravnPersistance* Persistance() const { return mProgression; }

    // The think pass (early in the engine's think pass): the sticks, the
    // move set and its outputs, facing rules, timers and the play time.
    void Think() override;
    // In an open combo window the first attack pressed this frame queues
    // its signal (clearing the other five) and sets the result signal.
    void QueueCombo(int window, int glaive, int push, int lightning, int grip, int grappleBY, int grappleAX, int result);
    // A press the move set cannot take on its frame (on the frame the
    // player lands, during a state that reads it only as it ends) is
    // raised again on the frames after, for kPressBufferTime of
    // game time, until a state change answers it. A press answered spends
    // the presses of its frame with it, so a chord's companion press
    // (the blade's under the glaive throw's) does not come back later.
    static constexpr float kPressBufferTime = 0.25f;
    void BufferPresses();                                // before the move set's think: note new presses, raise kept ones
    void SpendAnsweredPresses(const MoveSetStateMachine& main);   // after it: the presses its changes read are spent
    void SpendPress(int signal);                         // and the presses of the same frame
    // Rank signals 1 to r of the power set, r+1 to 5 cleared; r outside 0..5 changes nothing.
    void RefreshPowerRankSignals(int firstRankSignal, int power);
    void RefreshLightningRankSignals() { RefreshPowerRankSignals(kIn_CanDoVurorLightningRank1, kRankPowerLightning); }
    void RefreshPushRankSignals() { RefreshPowerRankSignals(kIn_CanDoVurorPushRank1, kRankPowerPush); }
    void RefreshCorruptionRankSignals() { RefreshPowerRankSignals(kIn_CanDoVurorCorruptRank1, kRankPowerCorruption); }
    void RefreshMaelstromRankSignals() { RefreshPowerRankSignals(kIn_CanDoMaelstromRank1, kRankPowerMaelstrom); }
    void RefreshLightningShieldRankSignals() { RefreshPowerRankSignals(kIn_CanDoLightningShieldRank1, kRankPowerLightningShield); }
    void RefreshRepulseRankSignals() { RefreshPowerRankSignals(kIn_CanDoVurorRepulseRank1, kRankPowerRepulse); }
    void RefreshGlaiveThrowRankSignals() { RefreshPowerRankSignals(kIn_CanDoGlaiveThrowRank1, kRankPowerGlaiveThrow); }
    void RefreshGripRankSignals() { RefreshPowerRankSignals(kIn_CanDoVurorGripRank1, kRankPowerGrip); }
    void ApplyContactDamage();                           // the strike heard since the last think: damage from what was thrown at us
    // Another entity's body met one of ours at the contact: it is the
    // strike the contact damage reads while it is the fastest-moving since
    // the last think, unless it is the thing whose strike last hurt us
    // still touching us (resting, rolling or held against us).
    void HearStrike(RenID other, const MorvekPhysics::CollisionData& data);
    void ApplyFacingRules();                             // the first facing the move set asks for
    // Tests watch the pass go through its numbered steps.
    using ThinkStepHook = void (*)(const PlayerDravn& player, int step);
    static ThinkStepHook sThinkStepHook;
    // Duties of the think pass that their own work fills; they do nothing yet.
    void TurnToMeleeTarget() { mTargeting.TurnToMeleeTarget(); }
    // Ends the glaive-lock opponent's grapple: the two collide again, nobody
    // is held, the mini-game widget goes and the opponent is forgotten.
    void ClearGrapple();
    // With the engine's activity-log switch on: the run's activity logger
    // (made on first use) takes this frame of the player's play.
    void UpdateActivityLog();
    // Entries of the activity log; nothing while the switch is off.
    static void LogLevelUp(int level);
    static void LogAbility(const char* name, RenID target);
    static void LogKill(RenID victim);
    void CheckLevelUp();                                 // the points against the level's threshold: at most a level a frame
    void UpdateVurorPointCollector() { mVurorPointCollector.Update(); }
    void UpdateMiniGames();                              // the set's games, one frame of game time
    // The glaive lock the move set asks for: detection, the start with its
    // one-second grace, the bouts of button presses and the end; mini locks
    // go to UpdateMiniLock.
    void UpdateGlaiveLock();
    void UpdateMiniLock();                               // a short clash: started, then ended the next frame
    void EndGlaiveLock(float cooldown);                  // below 0 the cool-downs stay as they are
    // Held in a grip whose gripper allows it: after its delay a button mash
    // that breaks the grip when won.
    void UpdateGripEscape();
    // The default checkpoint, then the death's fade-out and the respawn once its timer runs out.
    void UpdateCheckpointsAndRespawn();
    void UpdateCheckpointSector();                       // the checkpoint records the sector the player stands in
    // Back after a death: revived, then where the resurrection was granted,
    // else at the checkpoint as its action says (or the level reloads).
    void Respawn(bool multiplayer, bool resurrect);
    void RestoreAtCheckpoint(RenID checkpoint);          // its sectors reset, the player placed and turned as it stands
    void TriggerVurorGhost(bool multiplayer);            // the multiplayer ghost ability; nothing in single player

    // The glaive lock's tuning, read from the player's attributes by their
    // name CRCs, and the state of a running lock.
    struct GlaiveLockData {
        explicit GlaiveLockData(RenID ren);
        // The lock's state and a fresh random rank, drawn from the world's
        // generator or (`ownDraw`: a request's and a lock's own resets) from
        // the lock's stream; the cool-down stays.
        void Reset(bool ownDraw = false);
        void InitFromRen(RenID ren);                     // Reset, the cool-down run out, the tuning read

        float mDuration = 0.0f;                          // the whole lock
        GameTimer mPhaseTimer, mWindowTimer, mCooldownTimer;
        float mProgress = 0.0f;                          // the presses of the current bout
        float mProgressPerPress = 0.0f;
        int32_t mCount = 0;                              // the balance: points won minus points lost
        int32_t mPresses = 0;                            // the balance that wins
        float mPhase2Time = 0.0f;                        // one bout
        GameTimer mPhase2Timer;
        float mScale = 1.0f;                             // the pressure of an AI opponent
        float mFacingTolerance = 0.0f;                   // degrees
        float mMinDistance = 0.0f, mMaxDistance = 0.0f;
        float mRank = 0.0f;
        float mLockDistance = 0.0f;
        float mWindowDelay = 0.0f;
        float mEndCooldown = 0.0f;
        bool mPlayerHealthLocked = false, mOpponentHealthLocked = false;   // the meters' locks before the lock
        bool mRunning = false;
        GameTimer mPhase3Timer;                          // the start's grace
        bool mIsMiniLock = false;
    };
    void ResetGlaiveLock();
    // 0 for a Ren that is gone; both: the two Rens' lock distances summed,
    // else the player's own single distance.
    float GetLockDistance(RenID ren, bool both) const;
    bool IsInLockRange() const;                          // within 0.05 of the lock distance, ends excluded
    // 0 none, 1 a full lock or 2 a mini lock with the melee target (out; 0 for none).
    int CheckForGlaiveLock(RenID& out);
    // The lock animation begins: the player turns to the opponent, which is
    // set at the lock distance unless its move set is not in the lock yet.
    void OrientForGlaiveLock() const;

    // Cover points of the player's own, scattered near the enemies round it
    // while a fight goes on: each a Ren with a location and a cover point on
    // the navigation graph, facing the player with a clear line to its eye.
    // One candidate is in flight at a time: its sight cast is collected by a
    // later update. Points out of range or turned away are destroyed again.
    struct AutomaticActionPoints {
        struct CreatedActionPoint {
            RenID ren = kNoRen;
            NavCompHandle node = kNoNavCompHandle;
        };
        static constexpr size_t kMaxPoints = 24;

        AutomaticActionPoints() { mPoints.reserve(kMaxPoints); }
        // Every frame from the think pass. The Rens that remain when the
        // controller goes are left to the level.
        void Update(RenID player);

        std::vector<CreatedActionPoint> mPoints;
        CollisionSystem::QueryHandle mPendingCast;   // the candidate's sight cast; -1, -1 when none
        VintraMath::Vec4 mCandidatePos;
        NavCompHandle mCandidateNode = kNoNavCompHandle;
        bool mCandidateFlying = false;
        bool mCandidateFixedType = false;   // its enemy always gets the flagged cover type
    };
    void UpdateActionPoints() { mActionPoints.Update(mOwner); }
    // The nearest of the player's own points that the AI may take within the
    // distance of the player (out; 0 for none). True when a point whose sight
    // tests are still pending lies nearer to the AI than it: then none is taken.
    bool FindActionPointForAI(const AIComp& ai, float maxDistance, RenID& out) const;

    // The enemies around the player, counted four times a second so that the
    // AI shares out its attacks: the melee enemy selected to attack now, the
    // rings of the others by their angle around the player, and the ranged
    // enemies that may shoot accurately.
    struct EnemyTargetingSelfData {
        RenID ren = 0;
        float angle = 0.0f;   // degrees in [0, 360) around the player from its forward axis
    };
    void UpdateNearbyEnemies();
    static void MakeEnemyTargetingSelfData(EnemyTargetingSelfData& out, RenID enemy, const VintraMath::Vec4& playerPos,
                                           const VintraMath::Vec4& playerForward);
    void GetDegFromOtherTaunters(RenID enemy, float& before, float& after) const;   // 180 and 180 in neither ring
    bool IsNearTaunter(RenID enemy) const;
    bool IsFarTaunter(RenID enemy) const;
    bool IsSelectedMeleeAttacker(RenID enemy) const;     // true for an enemy that does not take part in taunting
    bool IsPreferredShooter(RenID enemy) const;          // true for all while at most seven are counted
    bool IsAbilityTarget(RenID ren) const;
    void NotifyOpenForMeleeCounter();                    // the enemies within 10 hear the open window
    // An automatic payoff shot of a hit that leaves no other living character near the target.
    void TryStartPayoffCamera(RenID hit, int32_t kind);

    // Move-set outputs (from the think pass, once a frame with a game step).
    void HandleMoveSetOutputs();
    void SetMoveWindowOpen(bool open);                   // mirrors into In_ and Out_MoveWindowOpen on a change
    void EnterCinematicStyleCombat();                    // only while the cinematic style is 0
    void EnterCinematicStyleNeutral();
    void OnDamaged(const GameDamage& damage);            // the game component: the player was hit
    void VurorAirRecovery();                             // from physics back to animation
    void HandleOutOfControl();
    void UpdateLightningCharge();
    void DoGripLift();                                   // classifies the ranged target about to be lifted
    // The character's blocking quadrants end: the attackers listed in its
    // slots and the last quadrant chosen among them are dropped.
    void StopQuadrantBlocking();

    // Grip (new input after a throw, steering, turn steps and the hold aim).
    void DetectNewControllerInput();                     // while Out_DoneThrowing
    void SteerGrippedObject();                           // the grip axes in camera space
    void UpdateQuickGripSignals();
    void TurnToFaceAimTarget();                          // turn steps toward the ranged target
    void UpdateGripHoldAim();                            // the arm at the target in "Hold" of "GripAtk"
    int StopVurorGrip();                                 // the grip component's throw aim along the last steering
    bool GripIsAnothers() const;                         // a grip holds the move set that the player's lift did not raise
    void GetGripThrowDirection(VintraMath::Vec4& out) const;

    // Head tracking and grapple chores.
    void StartHeadTracking();
    void StopHeadTracking();
    bool GetHeadTrackPoint(VintraMath::Vec4& out);       // always true; out is smoothed
    void PlayGrappleChores();
    // The chore and block the other Ren names in its two string attributes,
    // else the defaults (a block attribute counts only with a chore attribute).
    static void GetGrappleChoreNames(RenID other, uint32_t choreAttrib, uint32_t blockAttrib, uint32_t defaultChore,
                                     uint32_t defaultBlock, uint32_t& chore, uint32_t& block);

    // The movement update's velocity reset: ends dashes, zeroes the velocity and the motion delta.
    void ResetMovementVelocity();

    // Camera (set-up and the right stick).
    void ResetCamera(float blendTime);
    void RequestCameraReset();                           // now, or once the fly camera lands
    void UpdateCameraFromStick();
    bool GetCameraSpeedLimits(float& orbitLimit, float& pitchLimit) const;   // the keyboard-and-mouse flag
    void ResetCameraOrientation();                       // behind the followed Ren
    void UpdatePreservedControl();
    void EnterPreservedControlFromCamera();
    void SetCameraFly();
    // The smart-follow request a reset sends: a cut for a blend time of 0,
    // else a blend whose time and kind depend on the mode it leaves.
    static GameCamera::PosParams BuildFollowRequest(float blendTime, int currentMode, RenID player);
    static double CameraStickResponse(double deflection, double sensitivity);   // 0..1 in, the curved value

    // Movement.
    static float EvaluateStickSpeed(const StickSpeedCurve& curve, float magnitude);
    static StickSpeedCurve& SpeedCurve();               // the shared curve
    float GetTurnSpeed() const;                          // radians per second
    bool UpdateAirDrift();                               // true while drifting
    float GetStickAngleFromFacing(float facingX, float facingZ) const;
    void PrepareMoveDash(bool turnToStick, const VintraMath::Vec4& direction);
    void BeginMoveDash();
    void BeginAirDash();
    void BeginAirDashToPoint(const VintraMath::Vec4& point, float time, float distance);
    void AirDashToTarget();
    void AimedAirGlaiveAttack();
    void UpdatePlatformVelocity();
    void BuildMassScaleCurves();
    float GetPushMassScale(float mass) const;
    float GetGripThrowMassScale(RenID thrown, float mass) const;
    void UpdateFallWatch();

    // Per-frame control.
    void MapControllerInput();                           // the twenty controls' edges into signals, timers and calls
    void SetStrafeMode(bool request);                    // one lock-on request more (true) or fewer (false)
    void StartLockTimeOut();                             // a released lock-on ends after the time-out delay
    void RequestSleep(bool sleep);                       // the actions and locomotion sleep, or wake in "Move"
    void ControlPressed(Control control);                // the control's pressed, held and released actions
    void ControlHeld(Control control);
    void ControlReleased(Control control);
    void UpdateBlockStatus(bool held);                   // the heads-up display's block control, player 0 only
    static bool gLockOnAIOnly;                           // lock-on candidates must be AI characters
    static bool LockToggleOption();                      // the game options end a lock-on by a second press
    // Lock-on steps of the targeting; they do nothing until it fills them.
    void UpdateLockTargetStick();                        // the lock-target axes into the lock-stick vectors
    void UpdateLockCycling();                            // holding the stick cycles every cycling delay
    void UpdateStickFlick();                             // a flick of the stick cycles at once
    void ChooseBestTargetForLockOn(bool aiOnly) { mTargeting.ChooseBestTargetForLockOn(aiOnly); }
    void ResetLock() { mTargeting.ResetLock(); }
    // The targeting step of the move pass: hard-locked while strafing, kept
    // while the move set asks for it, else the soft and melee choices.
    void UpdateTargeting() override;

    // Movement update.
    void UpdateMovement();                               // speed, root drive, drift, landing, jumps, turning, direction
    void StopMoveDash();
    void FinishVurorAirDash();
    void UpdateVurorAirDash();
    void UpdateMoveDash();
    void SetAirborneCombosAvailable();
    void OnTeleported(bool jumpToMove);                  // the location's teleport reset for the player's Ren

    // The locomotion's view of the controls.
    float GetDesiredSpeed() const override;
    using PlayerComp::GetLeftStickDir2D;
    void GetLeftStickDir2D(VintraMath::Vec4& out) const override;
    float GetLeftStickMagnitude() const override { return mMoveMagnitude; }
    void GetDesiredFacingDir(VintraMath::Vec4& out) const override;
    bool IsStrafeMode() const override { return GetCurrentActionType() == 1; }
    RenID GetLockOnTarget() const override { return mTargeting.mRangedTarget; }

    // Accessors.
    // The target a power chose for the player (a grapple's partner) while it
    // lives, else the targeting's ranged, then melee, target while that
    // lives. A target struck down is none: its body lies on the floor for a
    // while, and would otherwise stay the aim of every later strike.
    RenID GetAimTargetRen() const
    {
        for (const RenID target : {mExplicitTarget, mTargeting.mRangedTarget, mTargeting.mMeleeTarget})
            if (target != 0 && RenIsAlive(target))
                return target;
        return 0;
    }
    void SetExplicitTarget(RenID target) { mExplicitTarget = target; }
    void SetAimTargetRen(RenID ren) { mTargeting.mRangedTarget = ren; }
    int GetCurrentActionType() const;                    // 1 strafing at a lock-on target; 0 without an action
    void SetMobilityControlStrafe(int mode);
    bool IsBlocking() const;
    // The player's timed-block threshold: how long the block control has
    // been down, in seconds. A blow whose timing value is at least this
    // (its window) meets a guard raised in time and is countered.
    float TimedBlockThreshold() const { return mBlockHoldTime; }
    // It steers a gripped object by a full grip: grip steering is on and the
    // grip's current slot is not a quick grip.
    bool IsSteeringFullGrip() const;
    bool IsDoingGripThrow() const;
    bool IsDoingGripPush() const;
    bool IsSupportedOnFlat() const;
    void SetCinematicStyle(uint8_t style) { mCinematicStyle = style; }
    // "Combat" while the combat style's time runs, else "Nav" (name CRCs):
    // the style descriptor the player's block selection requires.
    uint32_t GetBlockSelectionTag() const;
    // False while the camera controller's event camera (a payoff shot) is
    // active or the player executes a finishing move. An ability aimed at
    // the player waits (busy) through a payoff shot; a player in a finishing
    // move is no target at all.
    bool CanStartAbilities() const;
    bool IsExecutingFinishingMove() const;
    void SetSpeedLimit(float limit);                     // clamped to 0..1
    void EnableSpeedLimit(bool on) { mSpeedLimitEnabled = on; }   // the limit holds the move speed while on
    bool IsSpeedLimitEnabled() const { return mSpeedLimitEnabled; }
    float GetSpeedLimit() const { return mSpeedLimit; }
    void SetUpwardVelocity(float speed) { mMoveVelocity.y = speed; }
    void SetCameraSensitivity(float value);              // clamped to 0..1; the input layer's look sensitivity too
    float GetCameraSensitivity() const { return mCameraSensitivityPad; }
    void SetVurorProgressionReset() { mVurorProgressionReset = true; }
    int TriggerEncounter(int slot);                      // slots 0 to 3; nothing in single player
    int TriggerEncounter1() { return TriggerEncounter(0); }
    int TriggerEncounter2() { return TriggerEncounter(1); }
    int TriggerEncounter3() { return TriggerEncounter(2); }
    int TriggerEncounter4() { return TriggerEncounter(3); }
    float GetDistanceToTarget() const;                   // 0 without a ranged target
    void AddAbilityTarget(RenID ren);
    // An ability the player starts: the last one used and its target, and
    // the targeting record's ability target.
    void RecordAbilityUse(const AbilityAssetKey& ability, RenID target);
    const AbilityAssetKey& GetLastAbility() const { return mLastAbility; }
    // The ability the player is to play: the reference given, or, when its
    // definition names another ability in its place (its first linked
    // ability), that one.
    void SetCurrentAbility(const AbilityAssetKey& ability);
    const AbilityAssetKey& GetCurrentAbility() const { return mCurrentAbility; }
    RenID GetLastAbilityTarget() const { return mLastAbilityTarget; }
    // Whether enemies may attack the player now, and whether a Ren counts as
    // one of its allowed attackers (any Ren without the listed-attacker
    // switch; a listed one only while it is in the attacker list, which the
    // melee targeting fills).
    bool MayBeAttacked() const { return mMayBeAttacked; }
    bool IsAllowedAttacker(RenID ren) const;
    // The Ren its aim target names while it stands in the player's facing
    // cone; the lock-on targeting keeps it.
    RenID GetEngagedRen() const { return mEngagedRen; }
    void SetEngagedRen(RenID ren) { mEngagedRen = ren; }
    void SetMayBeAttacked(bool on) { mMayBeAttacked = on; }
    void AddAllowedAttacker(RenID ren) { mAllowedAttackers.push_back(ren); }
    void SetAutoBlockDeflectFactor(float factor) { mAutoBlocker.SetBlockFactor(factor); }
    bool TransformForAutoBlockReach(VintraMath::Vec4& point) const;
    // The weapon in hand: put on the named point (its offset kept when given,
    // the blade available when asked), or taken off; false without an
    // attachment component (or when the detach fails).
    bool AttachWeapon(uint32_t point, bool setAvailable, const VintraMath::Vec4* offset = nullptr);
    bool DetachWeapon();
    // A projectile that reaches the player: true when it was sent back or
    // away (its flight then goes on from the hit point, the player its owner).
    bool DeflectProjectile(const AutoBlockerBolt* projectile);
    // The player's projectile block, asked by a bolt that reaches a player
    // other than its shooter: true when that player deflected it.
    static bool TryBlockProjectile(PlayerComp* player, const ProjectileComp& projectile);
    void OnPlayerKilled(RenID killer);
    bool TryResurrect(RenID killer);
    const VintraMath::Vec4& GetFaceDir2D() const { return mFaceDir2D; }
    void StoreFacing();
    // The animation's request to fill the parameters of a chore block that
    // starts without its own: an angle block gets the turn from the facing to
    // the stopping dash, the melee target or the stick. Other kinds stay as they are.
    void OnChoreBlockStart(uint32_t chore, uint32_t block, Animation::Params& params) const;
    bool SetMeleeTargetAngleParam(Animation::Params& params) const;   // false without a valid melee target
    void SetLocomotionAngleParam(Animation::Params& params) const;    // the melee target's angle, else the stick's (0 when centred)

    void SetStoredAimPos(const VintraMath::Vec4& position);   // kept as an offset from the owner
    void GetStoredAimPos(float out[4]) const;                 // the offset (x, y, z); the caller adds the owner's position

    bool IsSupported() const { return mStateFlags[kSupported]; }
    bool SignalOut(int signal) const;                    // false without an event component
    bool SignalIn(int signal) const;
    void SetIn(int signal, bool on);                     // the value bit of the main layer; nothing without a move set
    void SetOut(int signal, bool on);
    bool WindowOpen(int signal) const;                   // its counter is at least 1
    void ThinkStep(int step) const;                      // tells the step hook
    static bool IsMultiplayer();                         // the manager's flag, or more than one player

    // Data, in the order of construction.
    PlayerDravnVurorPointCollector mVurorPointCollector{mOwner};
    float mMiniGameStick[2] = {};
    bool mSleeping = false;
    PlayerDravnTargeting mTargeting;
    AutomaticActionPoints mActionPoints;
    MeleeWeaponComp* mMeleeWeapon = nullptr;
    CharacterComp* mCharacter = nullptr;
    PlayerDravnPersistance* mProgression = nullptr;
    bool mProgressionFound = false;
    bool vurorGhostReady = false;   // the encounter's vazid ghost may be activated
    // What the timed power-ups and encounter boosts set, each restored at its end.
    struct PowerUpValues {
        static constexpr int kMaxSuperPushed = 32;
        uint32_t timerSerial = 0;   // the running power-up's timer; 0 none
        float damageIncrease = 1.0f;
        float drainPerSecond = 0.0f, drainRadius = 0.0f, drainHealFraction = 0.0f;
        float rageFactor = 1.0f;
        float trancePushResistance = 1.0f, tranceEnergyRecharge = 1.0f, tranceDamageTaken = 1.0f;
        bool vampireOn = false;
        float vampireFactor = 1.0f;
        RenID superPushed[kMaxSuperPushed] = {};   // characters a super push touched
        int superPushedCount = 0;
        bool highlightShown = false;               // the power-up's highlight as it last left it
        VintraMath::Vec4 highlightColour{0.0f, 0.0f, 0.0f, 0.0f};
    } powerUps;
    bool mVurorProgressionReset = false;
    AutoBlocker mAutoBlocker;
    VintraMath::Vec4 mFaceDir2D{0, 0, 1, 0}, mFaceDir{0, 0, 1, 0};
    RenID mBossMeterRen = 0;
    bool mStrafeActive = false;
    int32_t mStrafeRequests = 0;
    GameTimer mAirborneTimer, mDashTimer, mDashCooldownTimer, mDashAutoFaceTimer, mLightningChargeTimer,
        mOutOfControlTimer, mPushCooldownTimer, mPoisonGasTimer;
    float mReactCountdown = 0.0f;
    float mPositionWatchTime = 3.4028235e38f;
    VintraMath::Vec4 mPositionWatchAnchor;
    float mMeleeFaceMaxAngle = 3.1415927f;
    GameTimer mFallWatchTimer;
    VintraMath::Vec4 mFallStartPos;
    float mStuckTime = 0.0f, mStuckTimeLimit = 0.0f;
    float mStoredAimPos[4] = {};
    bool mStoredAimPosValid = false;
    bool mGlaiveLocksAvailable = true, mVurorLocksAvailable = true, mMiniLocksAvailable = true;
    bool mMiniGameTriggerFlags[3] = {false, false, true};
    GameTimer mMiniGameTriggerTimer;
    AbilityAssetKey mCurrentAbility;
    MiniGameSet mMiniGames;
    bool mLevelFormulaReported = false;   // a failing points formula is reported once
    bool mInFinishingMove = false;   // set while this player executes a finishing move
    VintraMath::Vec4 mAimToPoint;    // where the player aims without a target
    VurorGripComp* mVurorGrip = nullptr;
    float mMaxPitchSpeed = 0.0f, mPitchSpeed = 0.0f, mMaxOrbitSpeedDef = 0.0f, mOrbitSpeed = 0.0f, mMaxOrbitSpeed = 0.0f;
    float mCameraSensitivityPad = 0.8f, mCameraSensitivityMouse = 11.0f / 19.0f;
    bool mSpeedLimitEnabled = false;
    float mSpeedLimit = 0.0f;
    bool mStateFlags[kStateFlagCount] = {};
    int32_t mStateWord = 0;
    bool mControlLatches[kControlLatchCount] = {};
    struct BufferedPress {
        float pressedAt = 0.0f;   // game time
        bool pending = false;
    };
    static constexpr int kBufferedPressCount = 11;
    BufferedPress mBufferedPresses[kBufferedPressCount];
    // Controls that were down when the player was put to sleep: the sleep's
    // flush releases them, and one still down when the player wakes is
    // pressed again, so a lock held through a cinematic comes back with it.
    bool mHeldThroughSleep[kControlCount] = {};
    bool mRepressAfterWake = false;
    bool mOwnGripLetGo = false;   // the player's own grip was released or lost; its throw may still play
    VintraMath::Vec4 mMoveVelocity, mMoveVelocity2, mPlatformVelocity, mPreviousMove;
    float mDesiredSpeed = 0.0f, mHorizontalSpeed = 0.0f;
    VintraMath::Vec4 mFrameDisplacement, mPreviousPosition;
    float mGravityScale = 0.0f;
    float mMaxDriftSpeed = 0.0f, mReferenceHeight = 0.0f, mAirTurnSpeed = 0.0f;
    VintraMath::Vec4 mDashDirection;
    VintraMath::Quat mPreservedCameraRotation = VintraMath::Quat::Identity();
    float mLastLightningTapTime = 0.0f;
    bool mCameraResetPending = false, mInputEnabled = true;
    RenID mWeaponRen = 0;
    RenID mExplicitTarget = 0;       // 0 for none
    // Where the weapon goes back on, and its hand-over between two points.
    struct WeaponReattach {
        uint32_t point = 0;
        float offset[3] = {};
        uint32_t secondPoint = 0;
        float secondOffset[3] = {};
        float handOverDuration = -1.0f;
        float handOverElapsed = 0.0f;
    } mWeaponReattach;
    VintraMath::Vec4 mLastDeflection;                    // the direction the last deflected projectile was sent
    GameTimer mRespawnTimer;
    float mDeathTimeBeforeFadeOut = 2.5f, mDeathFadeOutTime = 2.5f;
    uint8_t mDisabledPowerIcons = 0;
    int32_t mMultiplayerCameraOverride = -1;
    uint32_t mCameraParamsCrc = 0;
    std::vector<RenID> mAbilityTargets;
    AbilityAssetKey mLastAbility;
    RenID mLastAbilityTarget = 0;
    RenID mEngagedRen = 0;
    bool mMayBeAttacked = true;
    std::vector<RenID> mAllowedAttackers;
    // Lock cycling with the right stick.
    VintraMath::Vec4 mFlickDir;
    int32_t mFlickCount = 0;
    float mFlickElapsed = 0.0f;                          // seconds of real time since the last counted flick
    bool mFlickArmed = false;
    bool mLockCycleArmed = false, mLockCycleWaiting = false;
    GameTimer mLockCycleTimer;
    GameTimer mTauntRefreshTimer;
    JOVFixedSizeVector<EnemyTargetingSelfData, 1> mClosestTaunter;
    JOVFixedSizeVector<EnemyTargetingSelfData, 3> mNearTaunters;   // by angle, ascending
    JOVFixedSizeVector<EnemyTargetingSelfData, 5> mFarTaunters;
    JOVFixedSizeVector<RenID, 8> mPreferredShooters;
    uint8_t mCinematicStyle = 0;
    float mCinematicStyleTime = 0.0f;
    float mChargeValues[2] = {};
    // The glaive-lock duel's opponent while it runs, and the last one (for its finish).
    RenID mGlaiveLockOpponent = 0, mGlaiveLockLastOpponent = 0;
    bool mGlaiveLockEntered = false;                     // a lock was asked for last frame
    GameTimer mMiniLockTimer;                            // no mini lock before it runs out
    GlaiveLockData mGlaiveLock{mOwner};
    AnimationComp* mAnimation = nullptr;
    EventComp* mEvents = nullptr;
    const VintraMath::Mat44* mWorldMatrix = nullptr;
    PhysicsComp* mPhysics = nullptr;
    GameQuorvaneComp* mGameComp = nullptr;
    ActionDirectLocomotion* mLocomotion = nullptr;
    ActionMobilityControl* mMobilityControl = nullptr;
    PlayerDravnListener* mContactListener = nullptr;
    // The destructible material around the player, mirrored for its
    // character; made at Init, gone at Shutdown or with the component.
    DMMShield* mDMMShield = nullptr;
    bool mContactSeen = false, mContactWithEntity = false;
    VintraMath::Vec4 mContactPoint, mContactNormal{0, 1, 0, 0}, mContactVelocity{0, 1, 0, 0};
    RenID mContactRens[2] = {};
    int32_t mContactSurface = 0;
    // What struck us fastest since the last think, as it met us: the
    // velocity is its own before the physics step's solver stopped it.
    struct Strike {
        RenID ren = 0;
        float speed = 0.0f;
        VintraMath::Vec4 point, normal{0, 1, 0, 0}, velocity;
    };
    Strike mStrike;
    // The thing whose strike last hurt us and when it last touched us: it
    // hurts again only once it has been apart from us for kRestrikeWait.
    static constexpr float kRestrikeWait = 0.5f;
    RenID mLastStriker = 0;
    float mLastStrikerTouch = 0.0f;
    PiecewiseLinearCurve mPushMassScale, mGripThrowMassScale;
    // Grip turn steps, head tracking, grapple chores.
    Animation::PlaybackHandle mGripStepChore;
    float mGripStepTurnLimit = 0.0f;                     // radians
    Animation::PlaybackHandle mHeadTrackChore;
    bool mHeadTrackPrimed = false;
    VintraMath::Vec4 mHeadTrackPoint;
    Animation::PlaybackHandle mGrappleChore;
    RenID mCameraFocusRen = 0;                           // what is steered while steering, else the owner
    // New input after a throw: the sticks when the watch was armed.
    VintraMath::Vec4 mThrowCameraSnapshot, mThrowMoveSnapshot;
    // Move-set outputs.
    bool mMoveWindowOpen = false, mOutOfControl = false, mAirRecoveryArmed = false, mBlockingSeen = false,
         mLightningCharging = false;
    float mDashPushDistance = 0.0f, mDashPushDuration = 0.0f;   // written by the dash-push ability
    float mRunningGlaiveTime = 0.0f;                     // game seconds of running
    float mKeptStepDownHeight = -1.0f, mKeptStepUpHeight = -1.0f;   // the heights before the move set disabled them
    // The root drive of the movement update, armed by the move-set outputs.
    bool mRootDriveEnabled = false, mJumpStarted = false;
    uint32_t mRootDriveChore[2] = {};                    // chore id, block id
    float mRootDriveTime = 0.0f;
    const char* mModeInputMap = nullptr;   // "singleplayer" or "multiplayer" while pushed

    // Per-frame control: hold timers in seconds of real time.
    float mJumpHoldTime = 0.0f, mEmberbrandHoldTime = 0.0f, mGlaiveThrowHoldTime = 0.0f, mDashHoldTime = 0.0f,
          mPushHoldTime = 0.0f, mLightningHoldTime = 0.0f, mGripHoldTime = 0.0f, mRepulseHoldTime = 0.0f,
          mMaelstromHoldTime = 0.0f, mLightningShieldHoldTime = 0.0f, mAirDashHoldTime = 0.0f, mBlockHoldTime = 0.0f;
    bool mJumpButtonHeld = false;
    bool mBlockControlShown = false;                     // what the heads-up display shows of the block control
    LocomoteControlSequence mControlSequence{50, 0.5f};   // the sticks, speed and step of recent frames

    // Movement update.
    bool mStickCentered = false;
    float mStickCenteredTime = 0.0f;                     // game seconds the stick has given no direction
    int32_t mLastDirection = kDirectionCentered;
    bool mCarriedByPlatform = false, mRootDriveIgnoreZ = false;
    float mAirButtonTimeLimit = 0.0f;

    // React pass: the last support query.
    bool mSupportedCopy = false, mSupportSteep = false;
    RenID mSupportRen = 0;                               // what the character stands on, 0 for none
    VintraMath::Vec4 mSupportNormal{0, 1, 0, 1};

    // The aiming blend test scripts turn on: the aim it is shown for.
    void TestBlend(const VintraMath::Vec4& aim) { mTestBlendAim = aim, mTestBlendOn = true; }
    VintraMath::Vec4 mTestBlendAim;
    bool mTestBlendOn = false;
};

// What the respawn asks of the systems beside the player: the music entry a
// checkpoint remembers, and the visual scripts that restart from it.
struct PlayerRespawnHooks {
    void (*switchMusic)(uint32_t transition) = nullptr;
    void (*restartVisualScripts)(RenID checkpoint) = nullptr;

    static std::span<const jov::ServiceSlot> Slots();
};
PlayerRespawnHooks& GetPlayerRespawnHooks();

// The player component of the entity when it is a PlayerDravn, else null.
PlayerDravn* GetPlayerDravn(PlayerComp* comp);
PlayerDravn* GetPlayerDravn(RenID ren);
// The services' held-weapon slots answer with the controller's weapon in hand.
void BindPlayerWeaponServices();
// The game's questions to the player (blocking, hits, death, aim, throws, switches) reach its controller.
void BindPlayerServices();

} // namespace Morvek
