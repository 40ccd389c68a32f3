// Two animated reactions. The vazid lock plays the owner's side of a contest
// of powers: a loop while the contest is open, then the win or lose block of
// its result. The no-agents-left fallback runs when a physical reaction finds
// no body free: the character blends back to animation, crouches for a
// moment and clears the fallback signal so the physical reactions may try again.
#include "game/reactions/ReactionChores.h"
#include "game/reactions/ReactionTable.h"

#include "animation/core/ChoreSet.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/base/EngineTime.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/locomotion/MoveSetSignals.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

namespace Morvek {

namespace {

constexpr uint32_t kVurorLockBrainEvent = 0x6C143554u;
constexpr float kNoAgentsBlendBack = 0.5f;
enum VurorLockStep : int32_t { kLockWaiting = 0, kLockLooping = 1, kLockResult = 2 };

// Null without a manager or a component. The helpers below accept that null and treat it as
// nothing playing.
AnimationComp* LockAnim(RenID owner) { return gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr; }

// A null component, a missing chore manager and an invalid handle all read as not playing, so a
// block that could not start counts as one that has ended.
bool LockBlockPlaying(AnimationComp* anim, const ReactionStateData& state)
{
    const Animation::PlaybackHandle handle = ReactionChoreHandle(state);
    return anim && anim->choreManager && handle.IsValid() && anim->choreManager->IsBlockPlaying(handle.mSerial);
}

// The stored handle replaces the one before it, so LockBlockPlaying follows the newest block.
// Without a component an empty handle is stored and no earlier one lingers.
void PlayLockBlock(AnimationComp* anim, VurorLockState& lock, const char* block, ReactionStateData& state)
{
    ReactionStoreChoreHandle(state, anim ? anim->PlayChoreBlock(lock.choreCrc, NameCrc(block), false)
                                         : Animation::PlaybackHandle{});
}

// mInts[0] carries the step from one update to the next. The update that finds the contest
// resolved starts the result block and still returns true; later updates return true until that
// block ends, then false ends the reaction.
bool VurorLockUpdate(AnimationComp* anim, VurorLockState& lock, ReactionStateData& state)
{
    switch (state.mInts[0]) {
    case kLockLooping:
        // An opponent of 0 ends the reaction with no result block. The result step has no such
        // test, so a win or lose block that has begun plays out.
        if (lock.opponent == 0)
            return false;
        if (!lock.IsResolved())
            return true;
        lock.Finish();
        PlayLockBlock(anim, lock, lock.IsWinner() ? "VurorLock_Win" : "VurorLock_Lose", state);
        state.mInts[0] = kLockResult;
        return true;
    case kLockResult:
        return LockBlockPlaying(anim, state);
    // Step 0 is what a reset state holds. Enter moves straight on to looping, so this step is met
    // when Enter found no character and left the state untouched; the loop then starts from here.
    case kLockWaiting:
        if (lock.opponent == 0)
            return false;
        if (LockBlockPlaying(anim, state))
            return true;
        PlayLockBlock(anim, lock, "VurorLock_Loop", state);
        lock.Start();
        state.mInts[0] = kLockLooping;
        return true;
    default:
        return true;
    }
}

} // namespace

bool ReactionVurorLock(ReactionExecutionState phase, RenID owner, ReactionStateData* state, const ReactionDefData*)
{
    // The contest is fought with the powers: the blades stay live through it.
    if (phase == ReactionExecutionState::Enter)
        ReactionMarkMeleeWeapons(owner, false);
    CharacterComp* character = gpCharacterManager ? gpCharacterManager->GetCharacterComp(owner) : nullptr;
    if (!character || !state)
        return false;
    VurorLockState& lock = character->vurorLock;
    AnimationComp* anim = LockAnim(owner);
    switch (phase) {
    case ReactionExecutionState::Enter:
        if (gpAIManager && gpAIManager->HasAIComp(owner))
            gpAIManager->HandleBrainEvent(owner, kVurorLockBrainEvent);
        PlayLockBlock(anim, lock, "VurorLock_Loop", *state);
        lock.Start();
        state->mInts[0] = kLockLooping;
        return true;
    case ReactionExecutionState::Update:
        return VurorLockUpdate(anim, lock, *state);
    case ReactionExecutionState::Exit:
        // Runs whatever the step, so the contest is also closed when the reaction is cut short
        // before a result.
        lock.ResetBoth();
        return false;
    }
    return false;
}

bool ReactionNoAgentsLeft(ReactionExecutionState phase, RenID owner, ReactionStateData* state, const ReactionDefData*)
{
    if (!state)
        return false;
    switch (phase) {
    case ReactionExecutionState::Enter: {
        static const int index = FindReactionType(NameCrc("NoAgentsLeft"));
        // Applied before the animation component is looked for, so the signals are written for an
        // owner without one too.
        ApplyReactionOutSignals(GetReactionTypeTable()[index].mOutSignals, ReactionOwnerMoveSet(owner));
        AnimationComp* anim = LockAnim(owner);
        if (!anim)
            return true;
        anim->ReturnFromBehaviorControl(nullptr, kNoAgentsBlendBack, nullptr, true);
        const uint32_t crouch = NameCrc("CHORE_A2B_IDLE_DUCK");
        if (anim->choreManager && anim->choreManager->FindChore(crouch)) {
            const Animation::PlaybackHandle handle = anim->PlayChore(crouch, true);
            if (const Animation::Block* played = anim->choreManager->GetNodeBlock(handle.mSerial)) {
                state->mFloats[0] = played->GetAnimLength(0);
                state->mFloats[1] = 0.0f;
            }
        }
        return true;
    }
    case ReactionExecutionState::Update:
        state->mFloats[1] += gEngineFrameTime;
        // mFloats[0] is the crouch's length, mFloats[1] the time since it began. A length of 1 s
        // at 0.25 s a frame keeps four updates, since 1.0 <= 1.0 still holds, and the fifth, at
        // 1.25, ends it. If no crouch played, both start at 0 and the first frame longer than 0
        // ends it.
        if (state->mFloats[1] <= state->mFloats[0])
            return true;
        if (EventComp* events = gpEventManager ? gpEventManager->GetEventComp(owner) : nullptr)
            events->SetEvent(kIn_NoAgentsLeft, false, EventComp::kHeld);
        return false;
    case ReactionExecutionState::Exit:
        return false;
    }
    return false;
}

} // namespace Morvek
