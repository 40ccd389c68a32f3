#include "animation/gamelayer/AnimationManager.h"

namespace Morvek {

AnimationManager* gpAnimationManager = nullptr;

AnimationManager::AnimationManager() = default;
AnimationManager::~AnimationManager() = default;

void AnimationManager::PreThink() {}
void AnimationManager::ThinkAll(float) {}
void AnimationManager::MoveAll(float) {}
void AnimationManager::ReactAll(float) {}
void AnimationManager::InitPostWorldLoad() {}
// The behaviour assets come with the physical-behaviour glue.
void AnimationManager::PreloadBehaviorAssets(const BehaviorData&) {}
void AnimationManager::Update(float) {}

void AnimationManager::CreateAnimationComp(RenID ren, uint32_t)
{
    if (ren != kNoRen)
        mComps.insert(ren);
}

bool AnimationManager::HasAnimationComp(RenID ren) const
{
    return mComps.count(ren) != 0;
}

void AnimationManager::DestroyComp(RenID ren)
{
    mComps.erase(ren);
}

void AnimationManager::DestroyAllComps()
{
    mComps.clear();
}

} // namespace Morvek
