// The level's objectives.
#pragma once

#include <cstdint>

namespace Morvek {

class ObjectiveManager {
public:
    ObjectiveManager();
    virtual ~ObjectiveManager();

    virtual void ThinkAll();
};

extern ObjectiveManager* gpObjectiveManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
