// Paired animations on two characters at once. The finishing move plays the
// attacker's and the victim's chores of the move's stage together, with the
// abilities of both stopped and both marked, restarts them when the move
// moves on to a new stage and finishes the move when the attacker's block
// has played (against a breakable object, once the object has broken). The
// synchronised animation turns master and slave to face each other, may
// place the slave at a set distance, waits until the slave can follow, then
// starts both chores; the master ends with its chore and tells both.
#include "game/reactions/ReactionChores.h"
#include "game/reactions/ReactionTable.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/BreakableComp.h"
#include "game/components/BreakableManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/FinishingMoveManager.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/AbilityManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cmath>
#include <cstring>

namespace Morvek {

namespace paired {

// Keeps two characters in step through shared records rather than direct calls between their
// reactions. The finishing move reads its stage from the FinishingMoveComp, plays the chores
// through PlayStage and keeps the attacker's playback handle there, which BlockPlaying later tests
// for the end. The synchronised animation splits by syncRole: the master walks the SyncStep values
// in state.mInts[0] and starts both chores in StartSync, while the slave runs SlaveStep and waits
// for the kIn_SyncFinished signal. In both, Enter must come first, since it stores the partner in
// state.mWord for the later phases.
enum FinishingKind : int32_t { kFinishCharacter = 3, kFinishBreakable = 4 };
// The master's progress: Enter sets waiting, or done when there is no valid partner, StartSync
// sets playing, and the end of the chore sets done. A state still at 0 does nothing in Update and
// keeps the reaction running.
enum SyncStep : int32_t { kSyncNotSetUp = 0, kSyncWaiting = 1, kSyncPlaying = 2, kSyncDone = 3 };

AnimationComp* AnimOf(RenID ren) { return gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr; }
CharacterComp* CharacterOf(RenID ren)
{
    return ren && gpCharacterManager ? gpCharacterManager->GetCharacterComp(ren) : nullptr;
}
EventComp* EventsOf(RenID ren) { return ren && gpEventManager ? gpEventManager->GetEventComp(ren) : nullptr; }
AIComp* AIOf(RenID ren) { return ren && gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr; }

// Sets the signal as a held one. A Ren without an event component is passed over silently, so
// callers need no check of their own.
void Signal(RenID ren, int signal, bool on)
{
    if (EventComp* events = EventsOf(ren))
        events->SetEvent(signal, on, EventComp::kHeld);
}

// --- the finishing move --------------------------------------------------

// The move's kind: against a breakable object or against a character.
int32_t KindOf(const FinishingMoveComp& move)
{
    // Worked out afresh on each call and not stored. A move without a partner, or whose partner
    // has no breakable component, counts as one against a character.
    return gpBreakableManager && move.partner && gpBreakableManager->GetBreakableComp(move.partner) ? kFinishBreakable
                                                                                                    : kFinishCharacter;
}

void MarkCharacters(const FinishingMoveComp& move, RenID owner, bool on)
{
    for (RenID ren : {owner, move.partner})
        if (CharacterComp* character = CharacterOf(ren))
            character->inFinishingMove = on;
}

// Unlike MarkCharacters this also reaches the background Ren, which takes part with its AI only.
// Ids of 0 are skipped by AIOf.
void MarkBrains(const FinishingMoveComp& move, RenID owner, bool on)
{
    for (RenID ren : {owner, move.partner, move.background})
        if (AIComp* ai = AIOf(ren))
            ai->brainInFinishingMove = on;
}

// Works from ids rather than from the move, so it can run once the move no longer names its pair.
// The third Ren loses only its AI mark, as MarkCharacters does not set a character mark on it.
void ClearMarks(RenID owner, RenID target, RenID third)
{
    for (RenID ren : {owner, target, third})
        if (AIComp* ai = AIOf(ren))
            ai->brainInFinishingMove = false;
    for (RenID ren : {owner, target})
        if (CharacterComp* character = CharacterOf(ren))
            character->inFinishingMove = false;
}

Animation::PlaybackHandle HandleOf(const FinishingMoveComp& move)
{
    // The handle lives in the component as raw bytes, so a handle that outgrows the buffer must
    // stop the build rather than overrun it.
    static_assert(sizeof(Animation::PlaybackHandle) <= sizeof(FinishingMoveComp::playback));
    Animation::PlaybackHandle handle;
    std::memcpy(&handle, move.playback, sizeof handle);
    return handle;
}

void StoreHandle(FinishingMoveComp& move, const Animation::PlaybackHandle& handle)
{
    // Clearing the whole buffer first leaves no bytes of an earlier handle behind when the handle
    // is smaller than the buffer.
    std::memset(move.playback, 0, sizeof move.playback);
    std::memcpy(move.playback, &handle, sizeof handle);
}

// The attacker's and the victim's chores of the stage, then the two side chores.
void PlayStage(FinishingMoveComp& move, RenID owner, bool victimHandle)
{
    // This handle is the one the end of the stage is judged by; the victim's chore is not
    // consulted for that.
    if (AnimationComp* anim = AnimOf(owner))
        StoreHandle(move, anim->PlayChoreBlock(move.stageCrcs[kMasterChore], move.stageCrcs[kMasterBlock], true));
    if (AnimationComp* victim = AnimOf(move.partner)) {
        const Animation::PlaybackHandle handle =
            victim->PlayChoreBlock(move.stageCrcs[kSlaveChore], move.stageCrcs[kSlaveBlock], true);
        // The victim's handle is kept only when the caller asks for it and the victim has a
        // finishing move component of its own. Enter does not ask, a later stage does.
        if (FinishingMoveComp* victimMove = victimHandle ? FindFinishingMoveComp(move.partner) : nullptr)
            StoreHandle(*victimMove, handle);
    }
    move.PlayBackgroundAnimation();
    move.PlayCameraAnimation();
    // Clears the request last, so that Update does not start the same stage again on the next
    // frame.
    move.ClearStageChanged();
}

// False also covers a missing animation component, a missing chore manager and an invalid handle,
// so false alone does not prove that a block has played to its end.
bool BlockPlaying(RenID owner, const FinishingMoveComp& move)
{
    const AnimationComp* anim = AnimOf(owner);
    const Animation::PlaybackHandle handle = HandleOf(move);
    return anim && anim->choreManager && handle.IsValid() && anim->choreManager->IsBlockPlaying(handle.mSerial);
}

// --- the synchronised animation ------------------------------------------

// The chore and block named by the texts of the Ren's two string attributes; false unless both are named.
bool FromAttributes(RenID ren, uint32_t choreAttr, uint32_t blockAttr, uint32_t& chore, uint32_t& block)
{
    // Success depends on the attribute ids alone. When both are given but a text is missing or
    // empty, its output is 0 and the result is still true, so the caller skips its own fallback.
    if (choreAttr == 0 || blockAttr == 0)
        return false;
    const char* choreName = RenAttribGetString(ren, choreAttr);
    const char* blockName = RenAttribGetString(ren, blockAttr);
    chore = choreName && *choreName ? NameCrc(choreName) : 0;
    block = blockName && *blockName ? NameCrc(blockName) : 0;
    return true;
}

const ReactionParamDesc* SyncParams()
{
    static const int index = FindReactionType(NameCrc("Synchronized"));
    return GetReactionTypeTable()[index].mParamDescs;
}

uint32_t SyncPart(RenID owner, const char* name, const ReactionDefData* definition)
{
    // Starts at 0, which FromAttributes takes as an attribute not named.
    int32_t crc = 0;
    ReactionParamGetInt(owner, NameCrc(name), SyncParams(), definition, crc);
    return uint32_t(crc);
}

bool CanBeSynchronized(RenID partner)
{
    const MoveSetStateMachine* moveSet = ReactionOwnerMoveSet(partner);
    // The out signals are packed 32 to a word: a signal numbered 37 would be bit 5 of word 1. A
    // partner without a move set yields false, and the master goes on waiting.
    return moveSet && (moveSet->outSignals[kOut_CanBeSynchronized / 32] >> (kOut_CanBeSynchronized % 32)) & 1u;
}

// The sources cross over: the master's chore is named by attributes on the partner, the slave's by
// attributes on the owner. Where the attributes are not named, the reaction's own animation
// parameters are used instead.
void StartSync(RenID owner, RenID partner, ReactionStateData& state, const ReactionDefData* definition)
{
    uint32_t masterChore = 0, masterBlock = 0;
    if (!FromAttributes(partner, SyncPart(owner, "AttribForChoreNameFromTarget", definition),
                        SyncPart(owner, "AttribForBlockNameFromTarget", definition), masterChore, masterBlock))
        ReactionParamGetAnim(owner, NameCrc("SyncAnim"), SyncParams(), definition, masterChore, masterBlock);
    uint32_t slaveChore = 0, slaveBlock = 0;
    if (!FromAttributes(owner, SyncPart(owner, "AttribForChoreNameForSlave", definition),
                        SyncPart(owner, "AttribForBlockNameForslave", definition), slaveChore, slaveBlock)) {
        ReactionParamGetAnim(owner, NameCrc("SlaveAnim"), SyncParams(), definition, slaveChore, slaveBlock);
        // The reaction the partner's move set plays now may name its own.
        const MoveSetStateMachine* moveSet = ReactionOwnerMoveSet(partner);
        const MoveSetStateMachine::MacroStateNode* node = moveSet ? moveSet->CurrentNode() : nullptr;
        // Either half being 0 counts as no animation, since a chore and its block are of use only
        // as a pair. The first reaction of the partner's current node is then asked.
        if ((slaveChore == 0 || slaveBlock == 0) && node && !node->reactions.empty())
            ReactionParamGetAnim(partner, NameCrc("SyncAnim"), nullptr, &node->reactions.front(), slaveChore, slaveBlock);
    }
    // Only the master's handle is stored, because the end of the master's chore ends the whole
    // pairing.
    if (AnimationComp* anim = AnimOf(owner))
        ReactionStoreChoreHandle(state, anim->PlayChoreBlock(masterChore, masterBlock, false));
    if (AnimationComp* slave = AnimOf(partner)) {
        // Last resort: the slave plays the master's pair. Both values are replaced together, so a
        // chore is not combined with a block from another source.
        if (slaveChore == 0 || slaveBlock == 0)
            slaveChore = masterChore, slaveBlock = masterBlock;
        slave->PlayChoreBlock(slaveChore, slaveBlock, false);
    }
    // Set even if no chore could be started. The next update then finds nothing playing and
    // finishes, so the pair does not hang.
    state.mInts[0] = kSyncPlaying;
}

// Takes no partner and leaves the reaction state alone: the slave learns of the end through its
// own signal or its own chore manager. Each way out resets syncRole, or the next reaction would
// again be taken for a slave's.
bool SlaveStep(ReactionExecutionState phase, RenID owner, CharacterComp& character, const ReactionDefData* definition)
{
    if (phase == ReactionExecutionState::Enter)
        ReactionMarkMeleeWeapons(owner, false);
    const EventComp* events = EventsOf(owner);
    if (events && events->TestState(kIn_SyncFinished)) {
        character.syncRole = CharacterComp::kSyncNone;
        return false;
    }
    bool finishOnEnd = false;
    ReactionParamGetBool(owner, NameCrc("FinishImmediatelyOnAnimEnd"), SyncParams(), definition, finishOnEnd);
    if (!finishOnEnd)
        return true;
    AnimationComp* anim = AnimOf(owner);
    // Asks for any active block, as no handle of the slave's chore was kept. Without an animation
    // component or chore manager the slave counts as finished.
    if (anim && anim->choreManager && anim->choreManager->HasActiveBlock())
        return true;
    character.syncRole = CharacterComp::kSyncNone;
    return false;
}

} // namespace paired

// Enter returns true even when there is no finishing move; the first Update then ends the
// reaction. The component is looked up again in each phase, since it may be gone by then.
bool ReactionFinishingMove(ReactionExecutionState phase, RenID owner, ReactionStateData* state, const ReactionDefData*)
{
    using namespace paired;
    FinishingMoveComp* move = FindFinishingMoveComp(owner);
    switch (phase) {
    case ReactionExecutionState::Enter:
        // Its blades stay on during the move.
        ReactionMarkMeleeWeapons(owner, false);
        if (state && move) {
            // The exit clears the marks after the finished move has let go of its pair.
            state->mWord = int32_t(move->partner);
            // Here mInts[0] holds a Ren id, not a step as in the synchronised animation, and Exit
            // reads it back as the third Ren to unmark.
            state->mInts[0] = int32_t(move->background);
        }
        // Against a breakable object Enter stops here: no marks are set, no abilities are stopped
        // and no stage is played.
        if (!move || KindOf(*move) != kFinishCharacter)
            return true;
        MarkCharacters(*move, owner, true);
        if (AbilityManager* abilities = AbilityManager::Get()) {
            abilities->StopAbilitiesOfRen(owner);
            if (move->partner)
                abilities->StopAbilitiesOfRen(move->partner);
        }
        MarkBrains(*move, owner, true);
        PlayStage(*move, owner, false);
        return true;
    case ReactionExecutionState::Update:
        if (!move)
            return false;
        if (KindOf(*move) == kFinishBreakable) {
            // KindOf has just found this component through the same manager, so neither pointer
            // needs testing again.
            const BreakableComp* target = gpBreakableManager->GetBreakableComp(move->partner);
            // Both conditions must hold before the end: the object is broken and the attacker's
            // block no longer plays.
            if (!target->IsBroken() || BlockPlaying(owner, *move))
                return true;
            // The move is ended on the target's component. A target without one still lets the
            // attacker's reaction end.
            if (FinishingMoveComp* targetMove = FindFinishingMoveComp(move->partner))
                targetMove->EndFinishingMove();
            return false;
        }
        // Set again on every update, so a mark cleared elsewhere comes back for as long as the
        // move runs.
        MarkCharacters(*move, owner, true);
        // A new stage returns early, so the end test below is not applied in the same update to
        // chores that have only just been started.
        if (move->stageChanged) {
            PlayStage(*move, owner, true);
            if (PlayerDravn* player = GetPlayerDravn(move->partner))
                player->EnterCinematicStyleCombat();
            return true;
        }
        // The handle is tested apart from BlockPlaying because an invalid one also reads as not
        // playing, and a chore that did not start must not pass for one that has finished.
        if (!move->lastStage || !HandleOf(*move).IsValid() || BlockPlaying(owner, *move))
            return true;
        move->EndFinishingMove();
        return false;
    case ReactionExecutionState::Exit:
        // Uses the ids saved on Enter, as the move may already have dropped its pair.
        if (state)
            ClearMarks(owner, RenID(state->mWord), RenID(state->mInts[0]));
        return false;
    }
    return false;
}

bool ReactionSynchronized(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                          const ReactionDefData* definition)
{
    using namespace paired;
    CharacterComp* character = CharacterOf(owner);
    if (!character || !state)
        return false;
    // The role is decided before the phase. The master's Enter gives the partner this role, so the
    // partner's own reaction follows the master instead of looking for a target itself.
    if (character->syncRole == CharacterComp::kSyncSlave)
        return SlaveStep(phase, owner, *character, definition);
    // Enter replaces this value with the current sync target; Update and Exit work with the one
    // Enter stored.
    RenID partner = RenID(state->mWord);
    switch (phase) {
    case ReactionExecutionState::Enter: {
        partner = character->GetSyncTarget();
        state->mWord = int32_t(partner);
        if (partner == 0 || !RenIsValid(partner)) {
            state->mInts[0] = kSyncDone;  // nothing to wait for: the first update ends it
            return false;
        }
        ReactionMarkMeleeWeapons(owner, false);
        character->syncRole = CharacterComp::kSyncMaster;
        Signal(owner, kIn_SyncMaster, true);
        Signal(owner, kIn_SyncFinished, false);
        if (CharacterComp* slave = CharacterOf(partner))
            slave->syncRole = CharacterComp::kSyncSlave;
        Signal(partner, kIn_SyncMaster, false);
        // Cleared on both sides before anything starts, because a signal left from an earlier
        // pairing would end the slave in its first step.
        Signal(partner, kIn_SyncFinished, false);
        state->mInts[0] = kSyncWaiting;
        if (EventComp* events = EventsOf(owner))
            events->FaceRen(partner, partner);
        if (EventComp* events = EventsOf(partner))
            events->FaceRen(owner, owner);
        float distance = 0.0f;
        ReactionParamGetFloat(owner, NameCrc("SyncDistance"), SyncParams(), definition, distance);
        const LocationComp* self = RenGetMatrix(owner);
        Ren* other = RenGetRecord(partner);
        // A distance of -1 or less leaves the slave where it stands. Any greater value places it
        // on the line from the master through its present position.
        if (distance > -1.0f && self && other && other->location) {
            const VintraMath::Vec4 p = other->location->Position();
            const float dx = p.x - self->matrix.m[3][0], dy = p.y - self->matrix.m[3][1], dz = p.z - self->matrix.m[3][2];
            const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
            // Guards the division when both stand on the same spot. With the master at the origin,
            // the slave at (3, 0, 4) and a distance of 2, the length is 5 and the slave moves to
            // (1.2, 0, 1.6).
            if (length > 0.0f)
                RenRecordSetPosition(other, VintraMath::Vec4(self->matrix.m[3][0] + dx / length * distance,
                                                             self->matrix.m[3][1] + dy / length * distance,
                                                             self->matrix.m[3][2] + dz / length * distance, 1.0f));
        }
        return true;
    }
    case ReactionExecutionState::Update:
        if (state->mInts[0] == kSyncWaiting) {
            // Tried again on each update with no time limit here. The chores started now are first
            // checked for their end in the next update.
            if (RenIsValid(partner) && CanBeSynchronized(partner))
                StartSync(owner, partner, *state, definition);
            return true;
        }
        if (state->mInts[0] == kSyncPlaying) {
            const AnimationComp* anim = AnimOf(owner);
            const Animation::PlaybackHandle handle = ReactionChoreHandle(*state);
            if (anim && anim->choreManager && handle.IsValid() && anim->choreManager->IsBlockPlaying(handle.mSerial))
                return true;
            // The step is closed before the signals go out, so a further update would return false
            // without signalling again.
            state->mInts[0] = kSyncDone;
            Signal(owner, kIn_SyncFinished, true);
            Signal(partner, kIn_SyncFinished, true);
            return false;
        }
        return state->mInts[0] != kSyncDone;  // no partner at the start: ended at once
    case ReactionExecutionState::Exit:
        // Only the owner's role and master signal are reset. kIn_SyncFinished is left as it is, so
        // the partner can still read it in SlaveStep; the next pairing clears it on Enter.
        character->syncRole = CharacterComp::kSyncNone;
        Signal(owner, kIn_SyncMaster, false);
        return false;
    }
    return false;
}

} // namespace Morvek
