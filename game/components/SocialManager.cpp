#include "game/components/SocialManager.h"

namespace Morvek {

SocialManager* gpSocialManager = nullptr;

SocialManager::SocialManager() = default;
SocialManager::~SocialManager() = default;

void SocialManager::ThinkAll() {}
void SocialManager::MoveAll() {}
void SocialManager::ReactAll() {}
void SocialManager::InitPostWorldLoad() {}

// Social components come with the social system.
void SocialManager::SetupTargeting(RenID, int32_t, float, uint32_t, const char*) {}

int SocialManager::GetGridSocialCompsInRadius(const VintraMath::Vec4& centre, float radius, void*,
                                              CompsInRadius<SocialComp>& out, int maximum)
{
    out.Reset(radius, centre, maximum);
    return 0;
}

int SocialManager::GetListedSocialCompsInRadius(const VintraMath::Vec4& centre, float radius, void*,
                                                CompsInRadius<SocialComp>& out, int maximum)
{
    out.Reset(radius, centre, maximum);
    return 0;
}

} // namespace Morvek
