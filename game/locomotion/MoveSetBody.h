// What a move set asks of the rest of the character: chore playback on its
// animation component, the ability system and reactions. One process-wide
// object answers for every character (the owner is passed with each call);
// with none installed, nothing plays and every chore counts as not started.
#pragma once

#include "engine/entity/Ren.h"
#include "game/powers/AbilityKeyLock.h"

#include <cstdint>

namespace Morvek {

struct ReactionDefData;

// A chore playback of the animation component: 16 bytes, all zero when nothing plays.
struct ChorePlaybackHandle {
    uint32_t words[4] = {0, 0, 0, 0};

    bool IsValid() const { return (words[0] | words[1] | words[2] | words[3]) != 0; }
    bool operator==(const ChorePlaybackHandle&) const = default;
};

class MoveSetBody {
public:
    virtual ~MoveSetBody() = default;

    // Chores.
    virtual ChorePlaybackHandle PlayChoreBlock(RenID owner, uint32_t chore, uint32_t block) = 0;  // invalid: not started
    // Plays (chore, block) continuing the running playback `from`.
    virtual ChorePlaybackHandle PlayChoreBlockFrom(RenID owner, uint32_t chore, uint32_t block,
                                                   const ChorePlaybackHandle& from) = 0;
    virtual bool IsOverlayChore(RenID owner, uint32_t chore, uint32_t block) = 0;
    virtual uint32_t ChoreId(RenID owner, uint32_t chore, uint32_t block) = 0;   // 0 when unknown
    virtual bool IsPlaying(RenID owner, const ChorePlaybackHandle& handle) = 0;
    virtual bool HasActiveBlock(RenID owner) = 0;
    virtual void RefreshPlayback(RenID owner, const ChorePlaybackHandle& handle) = 0;  // block parameters
    virtual void StopPlayback(RenID owner, const ChorePlaybackHandle& handle) = 0;     // default blend-out
    virtual bool IsIncomingOfTransition(RenID owner, const ChorePlaybackHandle& handle) = 0;
    virtual void PlayLocomotion(RenID owner) = 0;

    // Abilities: false when the ability did not start. rangedTargetOnRight is
    // the main layer's "In_RangedTargetOnRight" for the target record.
    virtual bool ExecuteAbility(RenID owner, const AbilityAssetKey& ability, bool rangedTargetOnRight) = 0;
    // A chore-less state of an AI with a current ability: the AI runs it.
    virtual void RunMoveSetAbility(RenID owner) = 0;

    // Reactions.
    virtual void StartReaction(RenID owner, const ReactionDefData& reaction) = 0;
    virtual void UpdateReaction(RenID owner, const ReactionDefData& reaction) = 0;
    virtual void EndReaction(RenID owner, const ReactionDefData& reaction) = 0;
};

MoveSetBody* GetMoveSetBody();             // null when none is installed
MoveSetBody* SetMoveSetBody(MoveSetBody* body);  // returns the previous one

} // namespace Morvek
