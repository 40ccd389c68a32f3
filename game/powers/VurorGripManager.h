// The grip power: holding characters and objects.
#pragma once

#include <cstdint>

namespace Morvek {

class VurorGripManager {
public:
    VurorGripManager();
    virtual ~VurorGripManager();

    virtual void ThinkAll();
};

extern VurorGripManager* gpVurorGripManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
