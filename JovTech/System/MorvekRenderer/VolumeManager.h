// Trigger volumes: their per-frame think and react steps.
#pragma once

#include <cstdint>

namespace Morvek {

class VolumeManager {
public:
    VolumeManager();
    virtual ~VolumeManager();

    virtual void ThinkAll();
    virtual void ReactAll();
};

extern VolumeManager* gpVolumeManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
