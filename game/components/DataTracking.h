// Gameplay statistics collected during a run.
#pragma once

#include <cstdint>

namespace Morvek {

class DataTracking {
public:
    DataTracking();
    virtual ~DataTracking();

};

extern DataTracking* gpDataTracking; // the process-wide manager; null until the engine creates it

} // namespace Morvek
