#pragma once
// The player's locomotion: moves the player character by its left stick.
// Every frame it reads the player's wishes from the action resources, keeps
// a short history of them and runs an eleven-state machine whose states
// choose and blend the animation blocks of the current locomotion context,
// turn the character about the vertical axis and push its planar velocity
// into its motion delta. It also keeps the idle, moving and running events
// of the character's move set.

#include "game/locomotion/ActionDirectLocomotionBase.h"
#include "game/locomotion/StateMachine.h"

#include "animation/gamelayer/LocomoteControlSequence.h"

#include <cstdint>
#include <memory>

namespace Morvek {

namespace Animation {
class SpeedParams;
class SpeedAngleParams;
}

class ActionDirectLocomotion : public ActionDirectLocomotionBase {
public:
    // The animation pairs a context configures.
    enum Anim : int {
        kAnimNormalNav, kAnimSharpTurn180, kAnimStrafeNormalNav, kAnimStrafeNormalNavToIdle, kAnimStrafeIdle,
        kAnimStrafeIdleToNormalNav, kAnimStrafeIdleTurn, kAnimNormalNavIdle, kAnimNormalNavIdleTurn, kAnimIdleToNormalNav,
        kAnimNormalNavToIdle, kAnimNormalNavStep, kAnimIdleBase, kAnimIdleVariation,
        kAnimCount,
    };

    explicit ActionDirectLocomotion(RenID ownerRen);   // in the first context, idle
    ~ActionDirectLocomotion() override;

    void RequestSleep(bool sleep) override;   // waking marks the next think as the first after a sleep
    void Think(float dt) override;

    void ChangeLocomotionContext(uint32_t contextCrc) override;   // 0 while none is selected: the first context
    uint32_t GetCurrentAnimContext() const override { return contextCrc; }
    void ValidateAnimations() override;
    void SetOverrideMaxSpeed(float speed) override { overrideMaxSpeed = speed; }

    float GetMaxSpeed() const { return overrideMaxSpeed > -1.0f ? overrideMaxSpeed : maxSpeed; }
    void StartMoving(float speedFraction);   // the player moves again while this action slept
    Animation::SpeedParams* GetCurrSpeedParams();            // the active block's, when of that kind; else null
    Animation::SpeedAngleParams* GetCurrSpeedAngleParams();

    uint32_t GetCurrentState() const { return instance ? instance->currentState : kNoState; }
    void ForceState(uint32_t state);   // a manual transition, as a reaction hands the player back
    float GetTargetSpeed() const { return targetSpeed; }
    bool IsStrafing() const { return strafing; }
    float GetLean() const { return lean; }
    const LocomotionContextValues& GetTuning() const { return tuning; }
    const LocomotionAnimRef& GetAnim(int which) const { return anims[which]; }
    const Animation::PlaybackHandle& GetPlayback() const { return playback; }

private:
    using Machine = StateMachine<ActionDirectLocomotion>;
    using Data = const StateDataDefault;

    int UpdateNormalNav(Data&);
    int EnterNormalNav(Data&);
    int UpdateNormalNavToIdle(Data&);
    int EnterNormalNavToIdle(Data&);
    int UpdateNormalNavIdle(Data&);
    int EnterNormalNavIdle(Data&);
    int UpdateNormalNavIdleToNormalNav(Data&);
    int EnterNormalNavIdleToNormalNav(Data&);
    int UpdateNormalNavStepTurnAbort(Data&);
    int EnterNormalNavStepTurnAbort(Data&);
    int UpdateIdleTurn(Data&);
    int EnterIdleTurn(Data&);
    int UpdateSharpTurn180(Data&);
    int EnterSharpTurn180(Data&);
    int UpdateStrafeNormalNav(Data&);
    int EnterStrafeNormalNav(Data&);
    int UpdateStrafeNormalNavToIdle(Data&);
    int EnterStrafeNormalNavToIdle(Data&);
    int UpdateStrafeIdle(Data&);
    int EnterStrafeIdle(Data&);
    int UpdateStrafeIdleToNormalNav(Data&);
    int EnterStrafeIdleToNormalNav(Data&);

    void Play(int anim, const Animation::Params* params = nullptr);
    bool Configured(int anim) const { return anims[anim].IsConfigured(); }
    bool BlockPlaying();
    bool ActiveBlockIs(uint32_t choreCrc, uint32_t blockCrc) const;
    bool Event7Set() const;
    float SpeedParam(float speed) const;
    void BlendTarget(float low);
    template <class Kind>
    void BlendSpeedParam(Kind* active, bool withSecond, float second);
    void StartBlendedMove(int anim, const VintraMath::Vec4& direction);
    void StrafeMovement();
    void SetMovementEvents() const;

    Machine stateMachine;
    std::unique_ptr<StateMachineInstance> instance;
    VintraMath::Vec4 heading;
    VintraMath::Vec4 facing;
    float speedFraction = 0.0f;
    float targetSpeed = 0.0f;
    float minSpeed = 0.0f;
    float maxSpeed = 0.0f;
    float distanceToTarget = 0.0f;
    float overrideMaxSpeed = -1.0f;
    float lean = 0.0f;
    float frameTime = 0.0f;
    uint32_t contextCrc = 0;
    const LocomotionContext* context = nullptr;
    bool strafing = false;
    int wakeReason = 0;
    uint32_t currentChore = 0;
    uint32_t currentBlock = 0;
    Animation::PlaybackHandle playback;
    bool followsActiveBlock = false;   // the block asked for already played under another handle
    LocomotionAnimRef anims[kAnimCount];
    int idleRepeatCount = 0;
    bool reenterPending = false;
    bool strafeTurning = false;
    LocomoteControlSequence inputHistory{50, 0.5f};
    LocomotionContextValues tuning;
};

ActionDirectLocomotion* GetPlayerLocomotion(RenID ren);   // the action in slot 4 when it is the player's locomotion

// Bends a strafing velocity so the character circles its target: rotated
// about the vertical by the angle that keeps a chord of speed × dt on a
// circle of that radius (toward the side of angle), then scaled to speed.
VintraMath::Vec4 BendForCircling(const VintraMath::Vec4& direction, float speed, float radius, float angle, float dt);

// The player's action set: its resources, the selector in slot 0 and this
// locomotion in slot 4, bound to mobility types 0 and 1, the selector awake
// and type 0 waking the locomotion. Build makes a new set in place of any
// (false without a character component); Setup builds only where none is.
bool BuildPlayerActions(RenID ren);
void SetupPlayerActions(RenID ren);

} // namespace Morvek
