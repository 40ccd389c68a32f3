// Sound cues hooked to game events.
#pragma once

#include <cstdint>

namespace Morvek {

class CueHookManager {
public:
    CueHookManager();
    virtual ~CueHookManager();

};

extern CueHookManager* gpCueHookManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
