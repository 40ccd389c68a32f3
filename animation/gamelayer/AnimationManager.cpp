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
void AnimationManager::Update(float) {}

} // namespace Morvek
