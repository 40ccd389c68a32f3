// Micro states: what the current macro state of a move-set layer asks the
// body to do. A chore micro state plays one full-body chore, an overlays
// micro state up to two overlay chores, a reaction micro state runs one
// reaction. finished is true until the micro state starts playing and
// again once it is done; exits that wait for the micro state read it.
#pragma once

#include "engine/entity/Ren.h"
#include "game/locomotion/MoveSetBody.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/reactions/ReactionTable.h"

#include <cstdint>

namespace Morvek {

class MicroState {
public:
    enum Kind : int32_t { kChore = 0, kOverlays = 1, kReaction = 2 };

    MicroState(RenID owner, Kind kind) : owner(owner), kind(kind) {}
    virtual ~MicroState() = default;
    virtual void OnEnterState() {}
    virtual void OnUpdateState() {}
    virtual void OnExitState() {}

    RenID owner;
    Kind kind;
    bool finished = true;
};

class MicroStateChore : public MicroState {
public:
    MicroStateChore(RenID owner, uint32_t chore, uint32_t block, bool stopOnExit);
    void OnEnterState() override;    // plays the chore; finished at once when it does not start
    void OnUpdateState() override;   // finished once the playback ends
    void OnExitState() override;     // stops the playback only with stopOnExit

    uint32_t chore;                  // 0: none
    uint32_t block;
    bool stopOnExit;
    ChorePlaybackHandle handle;
};

class MicroStateOverlays : public MicroState {
public:
    static constexpr int kMaxChores = 2;

    MicroStateOverlays(RenID owner, uint32_t chore, uint32_t block);
    bool AddChore(uint32_t chore, uint32_t block);   // false when both slots are taken
    void OnUpdateState() override;   // finished as soon as either playback has ended
    void OnExitState() override;     // stops every playback

    // Starts the chores of a newly entered state, continuing a handed-over
    // playback of the same chore id.
    void Start(MoveSetStateMachine::TransitionRecord& record);

    int count = 0;
    uint32_t chores[kMaxChores] = {0, 0};
    uint32_t blocks[kMaxChores] = {0, 0};
    ChorePlaybackHandle handles[kMaxChores];
    bool takenOver[kMaxChores] = {false, false};
};

// Runs the reaction type its definition names (Death for an unknown name)
// through its enter, update and exit phases over one scratch record, which
// every entry starts afresh; finished once an update answers false. One
// deleted between its enter and its exit runs the exit first, so that what
// the reaction made (a get-up's support body) goes with it.
class MicroStateReaction : public MicroState {
public:
    MicroStateReaction(RenID owner, const ReactionDefData& reaction);
    ~MicroStateReaction() override;
    void OnEnterState() override;
    void OnUpdateState() override;
    void OnExitState() override;

    ReactionDefData reaction;
    int reactionIndex = 0;     // into the reaction type table
    uint32_t reactionCrc = 0;  // the type's name CRC
    ReactionStateData state;
    bool exitPending = false;  // entered and not exited yet
};

// The playback of a handed-over overlay chore with the id (marked taken
// over), or the invalid handle; the last pair with a match wins.
ChorePlaybackHandle FindHandedOverPlayback(MoveSetStateMachine::TransitionRecord& record, uint32_t choreId);
// Stops the handed-over overlays' chores (except those a later state took
// over) and deletes the overlays; the record is empty afterwards.
void FinishTransitions(MoveSetStateMachine::TransitionRecord& record);

} // namespace Morvek
