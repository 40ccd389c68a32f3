// Animated destruction pieces.
#pragma once

#include <cstdint>

namespace Morvek {

class DMMAnimManager {
public:
    DMMAnimManager();
    virtual ~DMMAnimManager();

    virtual void ThinkAll();
};

extern DMMAnimManager* gpDMMAnimManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
