// The navigation graph and its users.
#pragma once

#include <cstdint>

namespace Morvek {

class NavManager {
public:
    NavManager();
    virtual ~NavManager();

    virtual void ThinkAll();
    virtual void InitPostWorldLoad();
    virtual void Start(); // after creation, before the option is copied in
    virtual void WorldUnLoad() {} // the world's graph goes with the world

    // Switches the engine copies in at creation.
    bool option = false;
};

extern NavManager* gpNavManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
