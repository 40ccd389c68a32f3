/*
 * Routes the movement actions' animation requests to whichever ActionChores object is installed,
 * with a default that forwards to the owner's chore manager. The default keeps no state: each call
 * looks the manager up again from the owner and falls back to an empty result when there is none.
 * Callers go through GetActionChores at the time of use, so a replacement takes effect from the
 * next call.
 */
#include "game/locomotion/ActionChores.h"

#include "animation/core/BlockController.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/Params.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimBlock.h"

#include <cmath>

namespace Morvek {

namespace {

// Checks the Ren before the lookup; the callers below need only test for null.
ChoreManager* ChoresOf(RenID owner) { return RenIsValid(owner) ? AnimationManager::GetChoreManager(owner) : nullptr; }

class ChoreManagerActionChores : public ActionChores {
public:
    Animation::PlaybackHandle Play(RenID owner, uint32_t choreCrc, uint32_t blockCrc, const Animation::Params* params,
                                   bool instant) override
    {
        ChoreManager* chores = ChoresOf(owner);
        if (chores == nullptr)
            return {};
        const Animation::Block* block = chores->FindBlock(choreCrc, blockCrc);
        // Parameters of a type the block does not declare are dropped, not converted, and the
        // block still starts without them. An unknown block also loses them, but the request is
        // still passed on.
        if (params && (block == nullptr || uint32_t(block->Def()->mParamType) != params->GetTypeId()))
            params = nullptr;
        return chores->TransitionToChoreBlock(choreCrc, blockCrc, params, instant);
    }
    Animation::PlaybackHandle PlayRandom(RenID owner, uint32_t choreCrc, int avoid, int& index) override
    {
        // Without a manager, index keeps the caller's value.
        ChoreManager* chores = ChoresOf(owner);
        return chores ? chores->PlayRandomBlock(&index, choreCrc, nullptr, false, avoid) : Animation::PlaybackHandle{};
    }
    bool IsPlaying(RenID owner, const Animation::PlaybackHandle& handle) override
    {
        // An invalid handle skips the lookup and reads as not playing, which the jump's landing
        // test relies on after a refused launch.
        ChoreManager* chores = handle.IsValid() ? ChoresOf(owner) : nullptr;
        return chores && chores->IsBlockPlaying(handle.mSerial);
    }
    void FadeOut(RenID owner, const Animation::PlaybackHandle& handle, bool immediate) override
    {
        if (ChoreManager* chores = ChoresOf(owner))
            chores->FadeOutHandle(handle, immediate);
    }
    bool HasChore(RenID owner, uint32_t choreCrc) override
    {
        ChoreManager* chores = ChoresOf(owner);
        return chores && chores->FindChore(choreCrc) != nullptr;
    }
    bool GetActiveBlock(RenID owner, ActiveBlock& out) override
    {
        ChoreManager* chores = ChoresOf(owner);
        const Animation::Block* block = chores ? chores->GetActiveBlock() : nullptr;
        // Returns before writing, so out keeps its former contents when no block is active.
        if (block == nullptr)
            return false;
        out.choreCrc = block->GetChoreName();
        out.blockCrc = uint32_t(block->Def()->mNameCrc);
        out.restartable = (uint32_t(block->Def()->mFlags) & kBlockRestartable) != 0;
        return true;
    }
    Animation::Params* GetActiveParams(RenID owner) override
    {
        ChoreManager* chores = ChoresOf(owner);
        Animation::BlockController* active = chores ? chores->GetActiveBlockController() : nullptr;
        return active ? active->GetParams() : nullptr;
    }
    void SetActiveParams(RenID owner, const Animation::Params& params) override
    {
        ChoreManager* chores = ChoresOf(owner);
        if (Animation::BlockController* active = chores ? chores->GetActiveBlockController() : nullptr)
            active->SetParams(params);
    }
    float GetRootDisplacement(RenID owner, uint32_t choreCrc, uint32_t blockCrc) override
    {
        const AnimationComp* comp = gpAnimationManager && RenIsValid(owner) ? gpAnimationManager->GetAnimationComp(owner) : nullptr;
        if (comp == nullptr)
            return 0.0f;
        VintraMath::Vec4 d;
        comp->GetBlockRootDisplacement(choreCrc, blockCrc, d);
        // The straight-line length over all three axes, height included: a displacement of (3, 0,
        // 4) gives 5.
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }
};

ChoreManagerActionChores gDefaultChores;
// Borrowed, not owned: nothing here deletes it, so whoever installs an object must keep it alive
// until another, or null, replaces it.
ActionChores* gInstalledChores = nullptr;

} // namespace

ActionChores& GetActionChores() { return gInstalledChores ? *gInstalledChores : gDefaultChores; }

// Keep the returned pointer and pass it back when done, so nested replacements unwind in order;
// null there means the default was in use.
ActionChores* SetActionChores(ActionChores* chores)
{
    ActionChores* previous = gInstalledChores;
    gInstalledChores = chores;
    return previous;
}

} // namespace Morvek
