#pragma once
// The AI's locomotion: moves an AI character along the destinations its
// mover hands out by playing locomotion blocks and pushing its body. The
// destinations become action points (lines joined by corner curves) and a
// twelve-state machine chooses what plays: moving, stopping, idling with
// random variations, turning on the spot, sharp 90 and 180 degree turns,
// a step turn, a run-orient turn, strafing and a one-shot transition.

#include "game/locomotion/ActionDirectLocomotionBase.h"
#include "game/locomotion/LocomotionPathFinder.h"
#include "game/locomotion/StateMachine.h"

#include <cstdint>
#include <memory>

namespace Morvek {

namespace Animation {
class SpeedAngleParams;
}

// A timed blend between two angles, the short way round.
struct AngleBlendCurve {
    float startAngle = 0.0f;
    float targetAngle = 0.0f;
    float value = 0.0f;
    float duration = 0.0f;   // seconds
    float elapsed = 0.0f;

    bool IsRunning() const { return duration > 0.0f && elapsed <= duration; }
    void Update(float dt);   // the update that first passes the end lands on the target
    void Clear();
};

// A strafing body's turn in steps of at most stepPerFrame.
struct StrafeTurn {
    float totalAngle = 0.0f;
    float stepPerFrame = 0.0f;
    float turnedAngle = 0.0f;

    bool InProgress() const;
    void Update();
    void Clear() { *this = StrafeTurn{}; }
};

// A context's values as the AI's locomotion uses them, angles in radians.
struct AILocomotionTuning {
    float speedFactorOld = 0.0f;
    float speedFactorNew = 0.0f;
    float navMaxSpeed = 0.0f;
    float navBlendSpeed = 0.0f;
    float idleTurnSpeedTolerance = 0.0f;
    float idleTurnAngleTolerance = 0.0f;
    float sharpTurn90Min = 0.0f;
    float sharpTurn90Max = 0.0f;
    float sharpTurn180Min = 0.0f;
    float idleSpeedThreshold = 0.0f;
    float strafeMaxSpeed = 0.0f;
    float runOrientThreshold = 0.0f;
    float turnBlendTime = 0.0f;                // seconds
    float strafeForwardBackwardAngle = 0.0f;
    float minFlyHeightDelta = 0.0f;
    bool useRunOrient = false;
};

class ActionDirectLocomotionAI : public ActionDirectLocomotionBase {
public:
    // The animation pairs a context configures.
    enum Anim : int {
        kAnimNormalNav, kAnimSharpTurn90, kAnimSharpTurn180, kAnimStrafeNav, kAnimStrafeNavToIdle, kAnimStrafeIdle,
        kAnimNormalNavIdle, kAnimIdleTurn, kAnimNormalNavToIdle, kAnimNormalNavStep, kAnimNormalNavTurn, kAnimFlyAscent,
        kAnimFlyDescent, kAnimFlyAscentToIdle, kAnimFlyDescentToIdle,
        kAnimCount,
    };

    explicit ActionDirectLocomotionAI(RenID ownerRen);   // asleep, in NormalNav, in "Combat", idle variations off
    ~ActionDirectLocomotionAI() override;

    void RequestSleep(bool sleep) override;   // waking restarts the state, or the one before a turn
    void Think(float dt) override;

    void ChangeLocomotionContext(uint32_t contextCrc) override;   // nothing for the current or an unknown context
    uint32_t GetCurrentAnimContext() const override { return currentContext; }
    void ValidateAnimations() override;
    void SetOverrideMaxSpeed(float speed) override { overrideMaxSpeed = speed; }

    uint32_t GetCurrentState() const { return stateInstance ? stateInstance->currentState : kNoState; }
    uint32_t GetPreviousState() const { return stateInstance ? stateInstance->previousState : kNoState; }
    bool IsIdle() const;                    // standing in NormalNavIdle or StrafeIdle
    void ForceState(uint32_t state);        // the mobility component's forced NormalNavIdle
    LocomotionPathFinder& GetPathFinder() { return pathFinder; }

    float GetDesiredSpeed() const { return desiredSpeed; }
    float GetSpeedCommand() const { return speedCommand; }
    float GetReferenceSpeed() const { return referenceSpeed; }
    float GetOverrideMaxSpeed() const { return overrideMaxSpeed; }
    float GetPendingTurnAngle() const { return pendingTurnAngle; }
    bool IsStrafeMode() const { return strafeMode; }
    int GetSpeedClass() const { return speedClass; }
    const VintraMath::Vec4& GetFacingDir() const { return facingDir; }
    const AILocomotionTuning& GetTuning() const { return tuning; }
    const LocomotionAnimRef& GetAnim(int which) const { return anims[which]; }
    uint32_t GetIdleBaseChore() const { return idleBaseChore; }
    uint32_t GetIdleVariationChore() const { return idleVariationChore; }
    const AngleBlendCurve& GetTurnBlend() const { return turnBlend; }
    const StrafeTurn& GetStrafeTurn() const { return strafeTurn; }
    const Animation::PlaybackHandle& GetPlayback() const { return playback; }

    float GetAngleToPathAhead();   // 0 without action points
    // The body turn still needed and the strafe block's angle; true when
    // there are no action points.
    bool ComputeStrafeAngles(float& moveAngle, float& dirParam);

private:
    using Machine = StateMachine<ActionDirectLocomotionAI>;
    using Data = const StateDataDefault;

    int UpdateNormalNav(Data&);
    int EnterNormalNav(Data&);
    int ExitNormalNav(Data&);
    int UpdateNormalNavToIdle(Data&);
    int EnterNormalNavToIdle(Data&);
    int UpdateNormalNavIdle(Data&);
    int EnterNormalNavIdle(Data&);
    int ExitNormalNavIdle(Data&);
    int UpdateNormalNavStepTurnAbort(Data&);
    int EnterNormalNavStepTurnAbort(Data&);
    int UpdateTurn(Data&);
    int EnterTurn(Data&);
    int ExitTurn(Data&);
    int UpdateIdleTurn(Data&);
    int EnterIdleTurn(Data&);
    int UpdateStrafeNormalNav(Data&);
    int EnterStrafeNormalNav(Data&);
    int ExitStrafeNormalNav(Data&);
    int UpdateStrafeNormalNavToIdle(Data&);
    int EnterStrafeNormalNavToIdle(Data&);
    int ExitStrafeNormalNavToIdle(Data&);
    int UpdateStrafeIdle(Data&);
    int EnterStrafeIdle(Data&);
    int UpdateGenericTransition(Data&);
    int EnterGenericTransition(Data&);
    int ExitGenericTransition(Data&);

    void ResetMovementState();
    void ApplyContextTuning(const LocomotionContext& context);
    void EnterStrafeMode();
    void LeaveStrafeMode();
    void Force(uint32_t state);
    void PlayAnimPair(const LocomotionAnimRef& pair, const Animation::Params* params = nullptr);
    void PlayConfigured(int anim);   // nothing for an unconfigured pair
    int PlayRandomIdleBlock(uint32_t choreCrc, int avoid);   // the index played; -1 for chore 0
    void ClearAnimation();
    bool Configured(int anim) const { return anims[anim].IsConfigured(); }
    bool BlockPlays() { return IsBlockPlaying(playback); }
    bool FromStrafe() const;
    bool IsTurnState(uint32_t state) const;
    bool IsStrafeState(uint32_t state) const;
    void RotateOwner(float angle) const;
    VintraMath::Vec4 OwnerPosition() const;
    LocomotionAnimRef SelectNavAnim(bool strafe);
    Animation::SpeedAngleParams* GetCurrParams();
    void SetActiveSpeedAngle(const Animation::SpeedAngleParams& from, float first, float second);
    void PlayAngle(int anim, float angle);
    // The path point after moving by the speed command, retried flat when it
    // lies more above or below than away; kUnsetPoint without one.
    VintraMath::Vec4 AdvanceOnPath(float& heading);
    VintraMath::Vec4 VelocityTo(const VintraMath::Vec4& pathPoint) const;
    // Snaps onto a waypoint reached within the frame, or moves and counts
    // stalls; true when it snapped.
    bool MoveOrSnap(const VintraMath::Vec4& pathPoint, const VintraMath::Vec4& velocity, bool dropStalledAtAnyDistance);
    void UpdateMobilityEvent();
    void UpdateSpeedClass();

    Machine stateMachine;
    std::unique_ptr<StateMachineInstance> stateInstance;
    VintraMath::Vec4 facingDir;
    VintraMath::Vec4 turnStartFacing;
    float desiredSpeed = 0.0f;
    float speedCommand = 0.0f;
    float referenceSpeed = 0.0f;
    float savedStrafeDirParam = 0.0f;
    float lastStrafeDirParam = 0.0f;
    float overrideMaxSpeed = -1.0f;
    float pendingTurnAngle = 0.0f;
    // The turn a turn state's block was played for: the heading it aims at
    // and the angle from where it started (0 while no block turns).
    float turnAimHeading = 0.0f;
    float turnAimAngle = 0.0f;
    bool strafeMode = false;
    uint32_t currentChore = 0;
    Animation::PlaybackHandle playback;
    LocomotionAnimRef anims[kAnimCount];
    LocomotionAnimRef transitionAnim;
    VintraMath::Vec4 lastPathPoint = kUnsetPoint;
    uint32_t stateAfterTransition = kNoState;
    uint32_t stateAfterStrafeStop = kNoState;
    int stuckCount = 0;
    uint32_t idleBaseChore = 0;
    uint32_t idleVariationChore = 0;
    int lastIdleBaseIndex = -1;
    int lastIdleVariationIndex = -1;
    int idleBaseLoops = 0;
    float navEnterTime = 0.0f;
    int speedClass = 0;
    bool reenterPending = false;
    bool waking = false;
    bool canFly = false;
    int flyDirection = 0;
    StrafeTurn strafeTurn;
    AngleBlendCurve turnBlend;
    LocomotionPathFinder pathFinder;
    uint32_t currentContext = 0;
    AILocomotionTuning tuning;
    float frameTime = 0.0f;
};

ActionDirectLocomotionAI* GetAILocomotion(RenID ren);   // the action in slot 5 when it is the AI's locomotion

// An AI character's action set: the selector in slot 0, this locomotion in
// slot 5 (mobility types 0 and 1) and the jump in slot 7 (type 3), the AI's
// resources, and mobility type 0, which wakes the locomotion. Nothing for
// the player, a Ren without a character component or a set already built.
void SetupAIActions(RenID ren);

} // namespace Morvek
