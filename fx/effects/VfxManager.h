// Visual-effect components: their per-frame update and the commands effects send.
#pragma once

#include <cstdint>

namespace Morvek {

class VfxManager {
public:
    VfxManager();
    virtual ~VfxManager();

    virtual void UpdateAll();
    virtual void ExecuteCommand(const char* text);
};

extern VfxManager* gpVfxManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
