// Scripts attached to entities: their per-frame think step.
#pragma once

#include <cstdint>

namespace Morvek {

class ScriptManager {
public:
    ScriptManager();
    virtual ~ScriptManager();

    virtual void ThinkAll();
    virtual void InitPostWorldLoad();
};

extern ScriptManager* gpScriptManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
