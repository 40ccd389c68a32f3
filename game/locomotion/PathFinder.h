// The path finder over the navigation graph.
#pragma once

#include <cstdint>

namespace Morvek {

class PathFinder {
public:
    PathFinder();
    virtual ~PathFinder();

};

extern PathFinder* gpPathFinder; // the process-wide manager; null until the engine creates it

} // namespace Morvek
