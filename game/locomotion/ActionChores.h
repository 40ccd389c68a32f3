#pragma once
// What the movement actions ask of a character's animation: start a block
// of a chore (a named one or a random one), test whether the block of a
// handle still plays, fade it out, and read or change the block playing
// now. One process-wide object answers for every character (the owner is
// passed with each call); the default one works on the character's own
// chore manager, tests install a recording one. Without a chore manager
// nothing starts and no block counts as playing.

#include "engine/entity/Ren.h"

#include "animation/core/PlaybackManager.h"

#include <cstdint>

namespace Morvek {

namespace Animation {
class Params;
}

class ActionChores {
public:
    // The block playing now, as the actions read it.
    struct ActiveBlock {
        uint32_t choreCrc = 0;
        uint32_t blockCrc = 0;
        bool restartable = false;
    };

    virtual ~ActionChores() = default;

    // Starts the block through a transition, with the parameters only when
    // the block takes their kind; the invalid handle when nothing started.
    virtual Animation::PlaybackHandle Play(RenID owner, uint32_t choreCrc, uint32_t blockCrc, const Animation::Params* params,
                                           bool instant) = 0;
    // A random block of the chore other than the index to avoid (when it has
    // more than one); index untouched and the invalid handle without the chore.
    virtual Animation::PlaybackHandle PlayRandom(RenID owner, uint32_t choreCrc, int avoid, int& index) = 0;
    virtual bool IsPlaying(RenID owner, const Animation::PlaybackHandle& handle) = 0;   // false for the invalid handle
    virtual void FadeOut(RenID owner, const Animation::PlaybackHandle& handle, bool immediate) = 0;
    virtual bool HasChore(RenID owner, uint32_t choreCrc) = 0;
    virtual bool GetActiveBlock(RenID owner, ActiveBlock& out) = 0;           // false when none plays
    virtual Animation::Params* GetActiveParams(RenID owner) = 0;             // the active block's; null when none
    virtual void SetActiveParams(RenID owner, const Animation::Params& params) = 0;   // ignored for another kind
    virtual float GetRootDisplacement(RenID owner, uint32_t choreCrc, uint32_t blockCrc) = 0;   // how far the block carries the root
};

ActionChores& GetActionChores();                   // the installed one, else the chore-manager one
ActionChores* SetActionChores(ActionChores* chores);   // null restores the default; returns the previous installed one

} // namespace Morvek
