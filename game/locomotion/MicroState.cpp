/*
 * Turns what a macro state asks for into calls on one shared MoveSetBody, and turns playback
 * progress back into the finished flag. Entering starts a chore or reaction, updating refreshes
 * and polls it, and leaving stops or ends it. Overlays are started through Start with a transition
 * record, so that a playback begun by an earlier state can run on in the new one. Start has to run
 * before FinishTransitions empties that record: taking a playback over only marks it, and
 * FinishTransitions then stops what is left unmarked.
 */
#include "game/locomotion/MicroState.h"

#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetManager.h"

#include "engine/base/EngineTime.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

namespace Morvek {

namespace {

MoveSetBody* gBody = nullptr;

// A chore-less micro state of a character whose main layer holds an
// ability: the AI (the body knows whether there is one) runs that ability.
void NotifyChorelessState(RenID owner, MoveSetBody* body)
{
    // Without a body or a manager there is nobody to tell, and the micro state goes on as if the
    // ability had been absent.
    if (!body || !gpMoveSetManager)
        return;
    MoveSetComp* comp = gpMoveSetManager->GetMoveSetStateMachine(owner);
    if (comp && comp->Layer(0).HasCurrentAbility())
        body->RunMoveSetAbility(owner);
}

} // namespace

MoveSetBody* GetMoveSetBody() { return gBody; }

// The caller gets the old body back and can restore it later. The pointer is only borrowed:
// nothing here deletes it.
MoveSetBody* SetMoveSetBody(MoveSetBody* body)
{
    MoveSetBody* const previous = gBody;
    gBody = body;
    return previous;
}

MicroStateChore::MicroStateChore(RenID owner, uint32_t chore, uint32_t block, bool stopOnExit)
    : MicroState(owner, kChore), chore(chore), block(block), stopOnExit(stopOnExit)
{
}

void MicroStateChore::OnEnterState()
{
    MoveSetBody* const body = GetMoveSetBody();
    if (chore != 0) {
        handle = body ? body->PlayChoreBlock(owner, chore, block) : ChorePlaybackHandle{};
        // A missing body and a chore that will not start both give an invalid handle. The state is
        // then finished before its first update, so an exit that waits for it opens at once.
        if (!handle.IsValid()) {
            finished = true;
            return;
        }
    } else {
        handle = {};
        NotifyChorelessState(owner, body);
    }
    finished = false;
}

void MicroStateChore::OnUpdateState()
{
    MoveSetBody* const body = GetMoveSetBody();
    if (!body) {
        finished = true;
        return;
    }
    body->RefreshPlayback(owner, handle);
    if (handle.IsValid()) {
        if (!body->IsPlaying(owner, handle))
            finished = true;
    } else if (!body->HasActiveBlock(owner) && !stopOnExit) {
        // With no playback of its own the state lasts as long as the body has an active block.
        // With stopOnExit set this branch does not finish it, and something else has to cause the
        // exit.
        finished = true;
    }
}

void MicroStateChore::OnExitState()
{
    MoveSetBody* const body = GetMoveSetBody();
    if (stopOnExit && body && handle.IsValid())
        body->StopPlayback(owner, handle);
}

MicroStateOverlays::MicroStateOverlays(RenID owner, uint32_t chore, uint32_t block) : MicroState(owner, kOverlays)
{
    AddChore(chore, block);
}

// A chore of 0 uses up a slot as well, so an overlay constructed with chore 0 has room for one
// more.
bool MicroStateOverlays::AddChore(uint32_t chore, uint32_t block)
{
    if (count >= kMaxChores)
        return false;
    chores[count] = chore;
    blocks[count] = block;
    handles[count] = {};
    takenOver[count] = false;
    ++count;
    return true;
}

void MicroStateOverlays::Start(MoveSetStateMachine::TransitionRecord& record)
{
    MoveSetBody* const body = GetMoveSetBody();
    for (int i = 0; i < count; ++i) {
        handles[i] = {};
        if (chores[i] == 0) {
            NotifyChorelessState(owner, body);
            continue;
        }
        if (!body)
            continue;
        // The lookup also marks the old overlay's slot as taken over. The playback then continues
        // under the new handle, and FinishTransitions leaves it alone.
        const ChorePlaybackHandle running = FindHandedOverPlayback(record, body->ChoreId(owner, chores[i], blocks[i]));
        handles[i] = running.IsValid() ? body->PlayChoreBlockFrom(owner, chores[i], blocks[i], running)
                                       : body->PlayChoreBlock(owner, chores[i], blocks[i]);
    }
    finished = false;
}

// Slots with chore 0 are passed over, so an overlay that holds nothing else is not finished by its
// updates.
void MicroStateOverlays::OnUpdateState()
{
    MoveSetBody* const body = GetMoveSetBody();
    for (int i = 0; i < count; ++i) {
        if (chores[i] == 0)
            continue;
        // A chore that never started counts as ended, so an exit that waits
        // for this state is not held forever by a chore the body lacks.
        if (!body || !handles[i].IsValid()) {
            finished = true;
            continue;
        }
        body->RefreshPlayback(owner, handles[i]);
        if (!body->IsPlaying(owner, handles[i]))
            finished = true;
    }
}

void MicroStateOverlays::OnExitState()
{
    MoveSetBody* const body = GetMoveSetBody();
    if (!body)
        return;
    for (int i = 0; i < count; ++i)
        if (handles[i].IsValid())
            body->StopPlayback(owner, handles[i]);
}

MicroStateReaction::MicroStateReaction(RenID owner, const ReactionDefData& reaction)
    : MicroState(owner, kReaction), reaction(reaction)
{
    state.Reset(gEngineGameTime);
    // An unknown name gives index 0, which stands for Death, so the CRC is set to match the type
    // that will really run.
    reactionIndex = FindReactionType(reaction.reaction);
    reactionCrc = reactionIndex == 0 ? NameCrc("Death") : reaction.reaction;
}

MicroStateReaction::~MicroStateReaction()
{
    if (exitPending)
        MicroStateReaction::OnExitState();
}

namespace {

// The chosen type's answer; a type whose function is not there yet keeps running.
bool RunReactionPhase(MicroStateReaction& micro, ReactionExecutionState phase)
{
    const ReactionFunction function = GetReactionTypeTable()[micro.reactionIndex].mFunction;
    return function == nullptr || function(phase, micro.owner, &micro.state, &micro.reaction);
}

} // namespace

void MicroStateReaction::OnEnterState()
{
    if (MoveSetBody* const body = GetMoveSetBody())
        body->StartReaction(owner, reaction);
    state.Reset(gEngineGameTime);
    // Set before the enter phase runs, so from here on a deletion still triggers the exit.
    exitPending = true;
    RunReactionPhase(*this, ReactionExecutionState::Enter);
    finished = false;
}

void MicroStateReaction::OnUpdateState()
{
    // The time is added before the phase runs, so the first update already sees one frame time
    // rather than zero.
    state.mElapsed += gEngineFrameTime;
    if (MoveSetBody* const body = GetMoveSetBody())
        body->UpdateReaction(owner, reaction);
    if (!RunReactionPhase(*this, ReactionExecutionState::Update))
        finished = true;
}

void MicroStateReaction::OnExitState()
{
    // Cleared first, so that the destructor does not run the exit a second time.
    exitPending = false;
    RunReactionPhase(*this, ReactionExecutionState::Exit);
    if (MoveSetBody* const body = GetMoveSetBody())
        body->EndReaction(owner, reaction);
}

ChorePlaybackHandle FindHandedOverPlayback(MoveSetStateMachine::TransitionRecord& record, uint32_t choreId)
{
    ChorePlaybackHandle result;
    MoveSetBody* const body = GetMoveSetBody();
    if (!body || choreId == 0)
        return result;
    // The scan does not stop at a match. If pairs 0 and 1 both hold the id, both slots are marked
    // and the handle of pair 1 is returned.
    for (int p = 0; p < record.count; ++p) {
        MicroStateOverlays* const overlay = record.pairs[p].overlay;
        int match = -1;
        for (int j = 0; j < overlay->count; ++j) {
            const uint32_t id = body->ChoreId(overlay->owner, overlay->chores[j], overlay->blocks[j]);
            if (id != 0 && id == choreId)
                match = j;
        }
        if (match >= 0) {
            result = overlay->handles[match];
            overlay->takenOver[match] = true;
        }
    }
    return result;
}

void FinishTransitions(MoveSetStateMachine::TransitionRecord& record)
{
    // Without a body nothing can be stopped, but the overlays are still deleted and the record is
    // still emptied.
    MoveSetBody* const body = GetMoveSetBody();
    for (int p = 0; p < record.count; ++p) {
        MicroStateOverlays* const overlay = record.pairs[p].overlay;
        for (int j = 0; body && j < overlay->count; ++j) {
            // A chore a later state took over plays on in that state, also
            // when it is not the one the switch ended in.
            if (overlay->takenOver[j])
                continue;
            if (!overlay->handles[j].IsValid() || body->IsIncomingOfTransition(overlay->owner, overlay->handles[j]))
                continue;
            body->StopPlayback(overlay->owner, overlay->handles[j]);
        }
        delete overlay;
        record.pairs[p] = {};
    }
    record.count = 0;
}

} // namespace Morvek
