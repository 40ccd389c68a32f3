// Move sets of characters.
#pragma once

#include <cstdint>

namespace Morvek {

class MoveSetManager {
public:
    MoveSetManager();
    virtual ~MoveSetManager();

};

extern MoveSetManager* gpMoveSetManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
