// Splines placed in a level.
#pragma once

#include <cstdint>

namespace Morvek {

class SplineManager {
public:
    SplineManager();
    virtual ~SplineManager();

};

extern SplineManager* gpSplineManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
