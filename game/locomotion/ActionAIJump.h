#pragma once
// The AI's jump to a point: turns the character toward the point (or its
// back toward it), solves a ballistic launch speed and angle whose arc
// clears the way, plays the launch, rise, fall and landing blocks and moves
// the character through the flight. It sleeps in slot 7 of an AI's action
// set until a request and mobility type 3 wake it.

#include "game/locomotion/ActionBase.h"
#include "game/locomotion/ActionDirectLocomotionBase.h"
#include "game/locomotion/StateMachine.h"

#include "animation/core/PlaybackManager.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <memory>

namespace Morvek {

// The boolean character attribute that makes an AI prefer the high arc.
constexpr uint32_t kPreferHighJumpArcAttrib = 0x6B73AC16;

class ActionAIJump : public ActionBase {
public:
    enum Anim : int {
        kForwardLaunch, kForwardUp, kForwardFall, kForwardLand, kBackLaunch, kBackUp, kBackFall, kBackLand,
        kAnimCount,
    };

    explicit ActionAIJump(RenID ownerRen);   // asleep, in "Sleep", with the definition's jump blocks
    ~ActionAIJump() override;

    static void* operator new(size_t size);   // the engine allocator, 16-byte aligned
    static void operator delete(void* block);

    void Think(float dt) override;
    void DebugDraw() const override {}

    void RequestJump(bool vurorLaunch, bool allowBackward, const VintraMath::Vec4& target);
    bool IsJumping();   // while awake and not landed, or while the landing block plays

    // The arc of speed v at angle theta from the character to the target,
    // with its apex half-way, is clear of everything but the character and
    // the Ren its AI holds.
    bool ValidateJumpTrajectory(const VintraMath::Vec4& target, float v, float theta, float g) const;

    uint32_t GetCurrentState() const { return instance ? instance->currentState : kNoState; }
    bool IsBackward() const { return backward; }
    float GetLaunchSpeed() const { return launchSpeed; }
    float GetLaunchAngle() const { return launchAngle; }
    const VintraMath::Vec4& GetHorizontalVelocity() const { return horizontalVelocity; }
    const LocomotionAnimRef& GetAnim(int which) const { return anims[which]; }
    const Animation::PlaybackHandle& GetPlayback() const { return playback; }

private:
    using Machine = StateMachine<ActionAIJump>;
    using Data = const StateDataDefault;

    int UpdateStartJump(Data&);
    int EnterStartJump(Data&);
    int UpdateLaunch(Data&);
    int EnterLaunch(Data&);
    int UpdateInAir(Data&);
    int UpdateLand(Data&);
    int UpdateSleep(Data&);
    int EnterSleep(Data&);

    void Play(int anim);   // the backward block when jumping backwards
    void LandUnlaunched();   // no arc: straight to "Land" with no block to wait for
    void WriteSignal(bool out, int signal, bool on) const;
    void SetJumpingFlag(bool on) const;
    float Gravity() const;   // the world's gravity Y times the character's scale

    Machine stateMachine;
    std::unique_ptr<StateMachineInstance> instance;
    bool vurorLaunch = false;
    bool allowBackward = false;
    VintraMath::Vec4 target;
    Animation::PlaybackHandle playback;
    bool fallStarted = false;
    bool backward = false;
    float launchTime = -1.0f;
    float launchSpeed = 0.0f;
    float launchAngle = 0.0f;
    VintraMath::Vec4 horizontalVelocity;
    LocomotionAnimRef anims[kAnimCount];
    float frameTime = 0.0f;
};

ActionAIJump* GetAIJump(RenID ren);   // the action in slot 7 when it is an AI jump

} // namespace Morvek
