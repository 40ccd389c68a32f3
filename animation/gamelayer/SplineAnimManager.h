// Entities animated along splines.
#pragma once

#include <cstdint>

namespace Morvek {

class SplineAnimManager {
public:
    SplineAnimManager();
    virtual ~SplineAnimManager();

    virtual void ThinkAll();
};

extern SplineAnimManager* gpSplineAnimManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
