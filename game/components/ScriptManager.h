// Scripts attached to entities: their per-frame think step.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class ScriptManager {
public:
    ScriptManager();
    virtual ~ScriptManager();

    virtual void ThinkAll();
    virtual void InitPostWorldLoad();
    virtual void AttachScript(RenID ren, const char* script);  // the entity's script component gets the script
    virtual void StartScripts(RenID ren);                      // the start callbacks of the entity's scripts
};

extern ScriptManager* gpScriptManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
