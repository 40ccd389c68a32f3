#include "game/components/SocialManager.h"

namespace Morvek {

SocialManager* gpSocialManager = nullptr;

SocialManager::SocialManager() = default;
SocialManager::~SocialManager() = default;

void SocialManager::ThinkAll() {}
void SocialManager::MoveAll() {}
void SocialManager::ReactAll() {}
void SocialManager::InitPostWorldLoad() {}

} // namespace Morvek
