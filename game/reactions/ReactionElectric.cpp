// A character struck by lightning: standing, it plays its electrocution
// chore again each time the chore ends for as long as its move set keeps the
// reaction; collapsing, its body convulses under the electrocution behaviour
// with its weapon held back, and after three seconds it drops with an impact
// behaviour and the reaction ends.
#include "game/reactions/ReactionChores.h"
#include "game/reactions/ReactionGrip.h"
#include "game/reactions/ReactionTable.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/base/EngineTime.h"
#include "game/components/EventComp.h"
#include "game/components/VoiceManager.h"
#include "game/locomotion/MoveSetSignals.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

namespace Morvek {

namespace {

constexpr int kVoiceEventElectrocuted = 19;
constexpr float kCollapseTime = 3.0f;
enum ElectricStage : int32_t { kElectricFirstUpdate = 0, kElectricLooping = 1 };
enum CollapseStage : int32_t { kCollapseWaiting = 0, kCollapseStart = 1, kCollapseElectrocuted = 2 };

// The electrocution block again, unless the one played last still plays.
void PlayElectrocution(RenID owner, AnimationComp& anim, ReactionStateData& state, const ReactionDefData* definition)
{
    uint32_t chore = 0, block = 0;
    ReactionParamGetAnim(owner, NameCrc("Electrocute"), GripEntry("ReactionElectric").mParamDescs, definition, chore,
                         block);
    const Animation::PlaybackHandle last = ReactionChoreHandle(state);
    if (last.IsValid() && anim.choreManager && anim.choreManager->IsBlockPlaying(last.mSerial))
        return;
    ReactionStoreChoreHandle(state, anim.PlayChoreBlock(chore, block, false));
}

bool CollapseStartStep(RenID owner, AnimationComp& anim, ReactionStateData& state)
{
    static const uint32_t electrocutionBehavior = NameCrc("Electrocute_Plenk");
    ApplyReactionOutSignals(GripEntry("ReactionElectricCollapse").mOutSignals, ReactionOwnerMoveSet(owner));
    anim.StartBehavior(electrocutionBehavior, nullptr, true, true);
    ReactionReturnToLocomotion(owner);
    state.mBools[0] = false;
    if (EventComp* events = GripEventsOf(owner))
        events->SetWeaponSuppressed(true);
    state.mInts[0] = kCollapseElectrocuted;
    return true;
}

bool CollapseRunningStep(AnimationComp& anim, ReactionStateData& state)
{
    static const uint32_t impactReactionBehaviorCRC = NameCrc("ImpactReaction_DropZone");
    if (state.mBools[0])
        return false;
    if (state.mElapsed <= kCollapseTime)
        return true;
    anim.StopAllBehaviors();
    anim.StartBehavior(impactReactionBehaviorCRC, nullptr, true, true);
    state.mBools[0] = true;
    return false;  // the body drops in the update that ends the reaction
}

} // namespace

bool ReactionElectric(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                      const ReactionDefData* definition)
{
    AnimationComp* anim = nullptr;
    if (!GripBodyReady(owner, anim) || !state)
        return false;
    switch (phase) {
    case ReactionExecutionState::Enter:
        ApplyReactionOutSignals(GripEntry("ReactionElectric").mOutSignals, ReactionOwnerMoveSet(owner));
        state->mFloats[0] = 0.0f;
        state->mInts[0] = kElectricFirstUpdate;
        return true;
    case ReactionExecutionState::Update:
        state->mFloats[0] -= gEngineFrameTime;  // the stand time is kept, not acted on
        if (state->mInts[0] == kElectricFirstUpdate) {
            ReactionParamGetFloat(owner, NameCrc("StandTime"), GripEntry("ReactionElectric").mParamDescs, definition,
                                  state->mFloats[0]);
            PlayElectrocution(owner, *anim, *state, definition);
            if (gpVoiceManager)
                gpVoiceManager->PlayVoiceEvent(owner, kVoiceEventElectrocuted);
            state->mInts[0] = kElectricLooping;
        } else if (state->mInts[0] == kElectricLooping) {
            PlayElectrocution(owner, *anim, *state, definition);
        }
        return true;
    case ReactionExecutionState::Exit:
        return false;
    }
    return false;
}

bool ReactionElectricCollapse(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                              const ReactionDefData*)
{
    // The collapse asks for no fallback when its body is busy: it only waits.
    AnimationComp* anim = GripAnimOf(owner);
    if (!anim || !anim->HasPhysicalCharacter() || !state)
        return false;
    if (phase == ReactionExecutionState::Exit) {
        anim->StopAllBehaviors();
        if (EventComp* events = GripEventsOf(owner))
            events->SetWeaponSuppressed(false);
        return false;
    }
    if (phase == ReactionExecutionState::Enter || state->mInts[0] == kCollapseWaiting)
        GripStartGate(phase, *anim, state->mInts[0]);
    if (state->mInts[0] == kCollapseStart)
        return CollapseStartStep(owner, *anim, *state);
    if (state->mInts[0] == kCollapseElectrocuted)
        return CollapseRunningStep(*anim, *state);
    return true;
}

} // namespace Morvek
