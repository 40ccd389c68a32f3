// The social system: who attacked whom and how characters relate, stepped each frame.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class SocialManager {
public:
    SocialManager();
    virtual ~SocialManager();

    virtual void ThinkAll();
    virtual void MoveAll();
    virtual void ReactAll();
    virtual void InitPostWorldLoad();
    // A targetable marker: enemy type (with its tuning), extended targetable range and faction.
    virtual void SetupTargeting(RenID ren, int32_t enemyType, float extendedRange, uint32_t factionCrc, const char* faction);

    // The social component of an actor: enemy type (with its tuning) and faction; then its binding.
    virtual void CreateSocialComp(RenID, int32_t enemyType, uint32_t factionCrc, const char* faction)
    {
        (void)enemyType, (void)factionCrc, (void)faction;
    }
    virtual void InitSocialComp(RenID) {}
};

extern SocialManager* gpSocialManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
