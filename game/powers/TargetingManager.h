// Targeting of the player's powers.
#pragma once

#include <cstdint>

namespace Morvek {

class TargetingManager {
public:
    TargetingManager();
    virtual ~TargetingManager();
    virtual void InitPostWorldLoad() {}
    virtual void DrawOverlays() {}   // the on-screen target markers, as immediate drawing
};

extern TargetingManager* gpTargetingManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
