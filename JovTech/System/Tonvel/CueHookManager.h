// Sound cues hooked to game events.
#pragma once

#include <cstdint>

namespace Morvek {

class CueHookManager {
public:
    CueHookManager();
    virtual ~CueHookManager();

    // World unload: the hooks' two unload steps, then every hook goes.
    virtual void WorldUnLoad() {}
    virtual void PostWorldUnLoad() {}
    virtual void DestroyCueHooks() {}
};

extern CueHookManager* gpCueHookManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
