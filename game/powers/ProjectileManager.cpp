#include "game/powers/ProjectileManager.h"

namespace Morvek {

ProjectileManager* gpProjectileManager = nullptr;

ProjectileManager::ProjectileManager() = default;
ProjectileManager::~ProjectileManager() = default;

void ProjectileManager::ThinkAll(float) {}
void ProjectileManager::MoveAll(float) {}

// No component of this kind is made yet, so there is nothing to drop.
void ProjectileManager::DestroyComp(RenID) {}
void ProjectileManager::DestroyAllComps() {}
bool ProjectileManager::Deactivate(RenID) { return false; }

// The projectile pools come with the projectiles themselves: until then no
// kind has one.
RenID ProjectileManager::Launch(int, const VintraMath::Vec4&, const VintraMath::Vec4&, float, float, RenID, RenID,
                                const AbilityAssetKey&, RenID)
{
    return 0;
}

} // namespace Morvek
