// Climbable edges.
#pragma once

#include <cstdint>

namespace Morvek {

class EdgeSystemManager {
public:
    EdgeSystemManager();
    virtual ~EdgeSystemManager();

    virtual void ThinkAll();
};

extern EdgeSystemManager* gpEdgeSystemManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
