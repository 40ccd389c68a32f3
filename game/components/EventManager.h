// The game's event components (scripted events placed in a level).
#pragma once

#include <cstdint>

namespace Morvek {

class EventManager {
public:
    EventManager();
    virtual ~EventManager();

};

extern EventManager* gpEventManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
