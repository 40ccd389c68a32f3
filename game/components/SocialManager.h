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
};

extern SocialManager* gpSocialManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
