// Display components: their render submission.
#pragma once

#include <cstdint>

namespace Morvek {

class DisplayManager {
public:
    DisplayManager();
    virtual ~DisplayManager();

    virtual void SubmitAll();
};

extern DisplayManager* gpDisplayManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
