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

// No component of this kind is made yet, so there is nothing to drop.
void AnimationManager::DestroyComp(RenID) {}
void AnimationManager::DestroyAllComps() {}

} // namespace Morvek
