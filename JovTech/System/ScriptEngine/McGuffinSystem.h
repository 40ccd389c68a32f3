// The visual-script system: block-based scripts that listen for named events
// on entities. The engine steps it once per frame, first in the think pass.
#pragma once

#include "JovTech/System/ScriptEngine/ScriptTypes.h"

#include <cstdint>

namespace Morvek {

class McGuffinSystem {
public:
    McGuffinSystem();
    virtual ~McGuffinSystem();

    virtual void Update(float dt);        // the per-frame step
    virtual void PostLoadWorld();
    virtual void UnloadWorld();
    virtual void RouteEvent(uint32_t eventCrc, void* data, RenID sender);
    // Writes the documentation of every block kind to a text file; false when
    // the file cannot be written.
    static bool WriteBlockDocumentation(const char* path);
};

extern McGuffinSystem* gpMcGuffinSystem; // null until the engine creates it

} // namespace Morvek
