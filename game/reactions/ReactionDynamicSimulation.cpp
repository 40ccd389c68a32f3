// A Ren handed wholly to physics: its bodies turn dynamic and move freely,
// and once they have lain still long enough, once the longest dynamic time
// has passed or once its AI has lain on the ground past its limit, they are
// keyframed back over the return time; a Ren marked to die at the end is
// killed instead of finishing.
#include "game/reactions/ReactionChores.h"
#include "game/reactions/ReactionTable.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cmath>
#include <limits>

namespace Morvek {

// Keyframes the bodies back and resets the signals; true when it killed the Ren.
bool ReactionDynamicSimulationFinish(RenID owner, AIComp* ai, PhysicsComp& physics, EventComp* events,
                                     ReactionStateData& state);

namespace {

constexpr uint32_t kDynamicIgnoreMaximumAttr = 0xBA01C017u;
constexpr uint32_t kDynamicKillAtEndAttr = 0xEBF12B6Eu;
constexpr uint32_t kDynamicRigidBodyKinds = 0x1E000u;
constexpr float kDynamicStillDirection = 1.1920929e-07f;

PhysicsComp* DynamicPhysicsOf(RenID owner)
{
    Ren* ren = RenGetRecord(owner);
    PhysicsComp* physics = ren ? ren->physics : nullptr;
    return physics && (physics->flags & kDynamicRigidBodyKinds) != 0 ? physics : nullptr;
}

const ReactionParamDesc* DynamicParams()
{
    static const int index = FindReactionType(NameCrc("DynamicSimulation"));
    return GetReactionTypeTable()[index].mParamDescs;
}

bool DynamicEnter(RenID owner, PhysicsComp& physics, ReactionStateData& state, const ReactionDefData* definition)
{
    uint32_t chore = 0, block = 0;
    ReactionParamGetAnim(owner, NameCrc("Dynamic Simulation Animation"), DynamicParams(), definition, chore, block);
    AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr;
    ReactionStoreChoreHandle(state, anim ? anim->PlayChoreBlock(chore, block, false) : Animation::PlaybackHandle{});
    physics.GoDynamic();
    ReactionParamGetFloat(owner, NameCrc("Stationary Time"), DynamicParams(), definition, state.mFloats[0]);
    ReactionParamGetFloat(owner, NameCrc("Stationary Minimum Velocity"), DynamicParams(), definition, state.mFloats[2]);
    ReactionParamGetFloat(owner, NameCrc("Return Time"), DynamicParams(), definition, state.mFloats[3]);
    if (RenAttribGetBoolean(owner, kDynamicIgnoreMaximumAttr))
        state.mFloats[4] = -1.0f;
    else
        ReactionParamGetFloat(owner, NameCrc("Maximum Dynamic Time"), DynamicParams(), definition, state.mFloats[4]);
    state.mFloats[1] = 0.0f;
    state.mFloats[5] = 0.0f;
    state.mBools[0] = false;
    return true;
}

bool DynamicUpdate(RenID owner, PhysicsComp& physics, ReactionStateData& state)
{
    VintraMath::Vec4 direction;
    float speed = 0.0f;
    physics.GetVelocityDirectionAndSpeed(direction, speed);
    if (state.mBools[0])
        return true;  // killed: one death blow, then the move set takes over
    AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(owner) : nullptr;
    EventComp* events = gpEventManager ? gpEventManager->GetEventComp(owner) : nullptr;
    // Only an AI's body counts as gripped (a Ren without one is never held).
    if (ai && events && events->TestState(kIn_VurorGripped)) {
        state.mFloats[1] = 0.0f;  // a gripped body neither times out nor counts as still
        return true;
    }
    state.mFloats[5] += gEngineFrameTime;
    const bool recovered = ai && ai->TickGroundTime();
    if (recovered || (state.mFloats[4] > 0.0f && state.mFloats[5] >= state.mFloats[4]))
        return ReactionDynamicSimulationFinish(owner, ai, physics, events, state);
    if (const AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr) {
        // Still means still on what it rests on.
        VintraMath::Vec4 support;
        VintraMath::Mat44 turn;
        anim->GetSupportMotion(support, turn);
        const float x = direction.x * speed - support.x, y = direction.y * speed - support.y,
                    z = direction.z * speed - support.z;
        speed = std::sqrt(x * x + y * y + z * z);
    }
    if (speed < state.mFloats[2]) {
        state.mFloats[1] += gEngineFrameTime;
        if (state.mFloats[0] > 0.0f && state.mFloats[1] >= state.mFloats[0])
            return ReactionDynamicSimulationFinish(owner, ai, physics, events, state);
    }
    return true;
}

} // namespace

bool ReactionDynamicSimulationFinish(RenID owner, AIComp* ai, PhysicsComp& physics, EventComp* events,
                                     ReactionStateData& state)
{
    physics.BeginKeyframedRecovery(state.mFloats[3]);
    if (ai)
        ai->groundTime = ai->groundRecoveryValue = 0.0f;
    if (events) {
        events->SetEvent(kIn_DynamicSimulation, false, EventComp::kHeld);
        events->SetEvent(kIn_OutOfControl, false, EventComp::kHeld);
        events->SetEvent(kIn_Supported, true, EventComp::kHeld);
    }
    if (!RenAttribGetBoolean(owner, kDynamicKillAtEndAttr))
        return false;
    state.mBools[0] = true;
    VintraMath::Vec4 direction;
    float speed = 0.0f;
    physics.GetVelocityDirectionAndSpeed(direction, speed);
    if (speed * std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z) <
        kDynamicStillDirection)
        direction = VintraMath::Vec4(0.0f, -1.0f, 0.0f, 0.0f);
    GameDamage damage;
    damage.amount = std::numeric_limits<float>::max();
    const LocationComp* location = RenGetMatrix(owner);
    const VintraMath::Vec4 position =
        location ? VintraMath::Vec4(location->matrix.m[3][0], location->matrix.m[3][1], location->matrix.m[3][2], 1.0f)
                 : VintraMath::Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    damage.SetHitInfoFromDirection(position, direction, owner);
    if (GameComp* game = gpGameManager ? gpGameManager->FindGameComp(owner) : nullptr)
        game->TakeDamage(damage, true);
    return true;  // the death that follows is the move set's
}

bool ReactionDynamicSimulation(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                               const ReactionDefData* definition)
{
    PhysicsComp* physics = DynamicPhysicsOf(owner);
    if (!physics || !state)
        return false;
    switch (phase) {
    case ReactionExecutionState::Enter:
        return DynamicEnter(owner, *physics, *state, definition);
    case ReactionExecutionState::Update:
        return DynamicUpdate(owner, *physics, *state);
    case ReactionExecutionState::Exit:
        return false;
    }
    return false;
}

} // namespace Morvek
