// Breakable objects: their think step and their render submission.
#pragma once

#include <cstdint>

namespace Morvek {

class BreakableManager {
public:
    BreakableManager();
    virtual ~BreakableManager();

    virtual void ThinkAll();
    virtual void InitPostWorldLoad();
    virtual void SubmitAll(int pass); // 0 the pre-pass, 1 the main pass
};

extern BreakableManager* gpBreakableManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
