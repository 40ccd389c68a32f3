// The airborne writhe of a creature: once a behaviour start is free the body
// writhes with a strength that follows its speed, and when it drops fast
// toward ground close below it the landing behaviour takes over, once.
#include "game/reactions/ReactionPredicates.h"
#include "game/reactions/ReactionTable.h"

#include "game/behaviours/BehaviorData.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "physics/MorvekPhysicsObjects.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <limits>

namespace Morvek {

namespace {

constexpr float kWritheSpeedScale = 0.2f;
constexpr float kLandingFallSpeed = -0.5f;  // the spine's vertical velocity
constexpr float kLandingGroundWithin = 3.0f;
enum AirborneStage : int32_t { kAirborneWaiting = 0, kAirborneStart = 1, kAirborneWrithing = 2 };

bool Landing(RenID owner, const AnimationComp& anim)
{
    static const uint32_t kAirborneSpineBone = NameCrc("Spine[0]");
    const auto* spine = dynamic_cast<const MorvekPhysicsEntity_Havok*>(anim.FindPhysicalPartByBone(kAirborneSpineBone));
    if (!spine || !(spine->GetLinearVelocity().y < kLandingFallSpeed))
        return false;
    float distance = std::numeric_limits<float>::max();
    float normal[3];
    GetHeightFromGround(owner, &distance, normal);
    return distance < kLandingGroundWithin;
}

bool AirborneStep(RenID owner, AnimationComp& anim, ReactionStateData& state)
{
    if (state.mInts[0] == kAirborneStart) {
        state.mBools[0] = false;
        state.mFloats[0] = ReactionGetAverageBodySpeed(owner);
        BehaviorData::ParameterOverrideData writhe;
        writhe.Clear();
        writhe.SetPointerB(0, &state.mFloats[0]);  // read by the writhe while it runs
        anim.StartBehavior(NameCrc("Death_Writhe"), &writhe, true, true);
        state.mInts[0] = kAirborneWrithing;
        return true;
    }
    if (state.mInts[0] != kAirborneWrithing || state.mBools[0])
        return true;
    if (Landing(owner, anim)) {
        anim.StopAllBehaviors();
        anim.StartBehavior(NameCrc("ITS_DEAD!!!(Upward forward force)"), nullptr, true, true);
        state.mBools[0] = true;
    }
    state.mFloats[0] = ReactionGetAverageBodySpeed(owner) * kWritheSpeedScale;
    return true;
}

// The start gate: a body already driven starts at once, else a free start of this frame is taken.
void AirborneGate(AnimationComp& anim, ReactionStateData& state)
{
    if (ReactionCanStartBehavior()) {
        ReactionCountBehaviorStart();
        state.mInts[0] = kAirborneStart;
    } else if (anim.IsBehaviorActiveAndDriving()) {
        state.mInts[0] = kAirborneStart;
    }
}

} // namespace

bool ReactionGorvathAirborne(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                             const ReactionDefData*)
{
    AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr;
    if (!anim || !anim->HasPhysicalCharacter() || !anim->IsBehaviorBodyAvailable() || !state)
        return false;
    switch (phase) {
    case ReactionExecutionState::Enter:
        if (anim->IsBehaviorActiveAndDriving()) {
            state->mInts[0] = kAirborneStart;
        } else {
            state->mInts[0] = kAirborneWaiting;
            AirborneGate(*anim, *state);
        }
        return AirborneStep(owner, *anim, *state);
    case ReactionExecutionState::Update:
        if (state->mInts[0] == kAirborneWaiting)
            AirborneGate(*anim, *state);
        return AirborneStep(owner, *anim, *state);
    case ReactionExecutionState::Exit:
        anim->StopBehavior(NameCrc("PlayDead_Plenk"));
        // The writhe reads the scratch record, which goes with the micro state.
        anim->StopBehavior(NameCrc("Death_Writhe"));
        return false;
    }
    return false;
}

} // namespace Morvek
