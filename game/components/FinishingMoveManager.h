// Finishing moves that end a fight.
#pragma once

#include <cstdint>

namespace Morvek {

class FinishingMoveManager {
public:
    FinishingMoveManager();
    virtual ~FinishingMoveManager();

    virtual void ThinkAll();
    virtual void MoveAll();
};

extern FinishingMoveManager* gpFinishingMoveManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
