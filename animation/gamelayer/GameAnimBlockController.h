#pragma once
// Morvek::GameAnimBlockController: the controller of every block that plays
// in a game playback tree. It remembers the ability whose execution started
// the block, with that execution's data, so the block's cues can run the
// ability as it was chosen, and the mark that asks the chore manager to
// tell the AI when the block finishes.
//
// Morvek::GameBlockSelectionContext: the selection context of a game
// playback manager. Its required descriptors are the owning character's
// guard quadrant, its engaged opponent's descriptor and the player's
// "Combat" or "Nav" style, held in the character's own id list.

#include "animation/core/BlockController.h"
#include "animation/core/BlockSelecter.h"
#include "animation/gamelayer/GameAnimPool.h"

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

MORVEK_GAME_ANIM_POOL(GameAnimBlockControllerPool, GameAnimBlockController, 200, 16, "GameAnimBlockController")
MORVEK_GAME_ANIM_POOL(GameBlockSelectionContextPool, GameBlockSelectionContext, 200, 4, "GameBlockSelectionContext")

class GameAnimBlockController : public Animation::BlockController {
public:
    MORVEK_GAME_ANIM_POOLED(GameAnimBlockControllerPool)

    // An owner with an AI component lends its current ability and data (copied now, never again).
    GameAnimBlockController(Animation::Block const& block, Animation::Skeleton const* skeleton, int32_t serial,
                            RenID owner);

    AbilityData* GetAbilityData() { return &mAbilityData; }
    AbilityData const& GetAbilityData() const { return mAbilityData; }
    AbilityAssetKey const& GetAbility() const { return mAbility; }
    // The ability the optional attribute tags name in the controller's
    // ability; the controller's own when they name none or are not asked
    // for (a is 0 and not both b and c are set). Empty without an ability.
    AbilityAssetKey ResolveAbility(uint32_t a, uint32_t b, uint32_t c) const;

    bool GetNotifyAIWhenFinished() const { return mNotifyAIWhenFinished; }
    void SetNotifyAIWhenFinished(bool notify) { mNotifyAIWhenFinished = notify; }
    RenID GetOwner() const { return mOwner; }
    // Ability, data and mark of the other controller (the block this one follows).
    void InheritFrom(GameAnimBlockController const& other);

private:
    AbilityAssetKey mAbility;
    AbilityData mAbilityData;
    bool mNotifyAIWhenFinished = false;
    RenID mOwner;
};

// The controller as a game controller, or null.
GameAnimBlockController* AsGameController(Animation::BlockController* controller);

class GameBlockSelectionContext : public Animation::BlockSelectionContext {
public:
    MORVEK_GAME_ANIM_POOLED(GameBlockSelectionContextPool)

    explicit GameBlockSelectionContext(RenID owner) : mOwner(owner) {}
    // The core's set-up, then the owner character's descriptors (at most
    // three); without a character or an id list both lists stay empty.
    void Init(Animation::ChoreSet const* choreSet, Animation::BlockController const* activeController,
              Animation::Params const* params) override;
    RenID GetOwner() const { return mOwner; }

private:
    RenID mOwner;
};

} // namespace Morvek
