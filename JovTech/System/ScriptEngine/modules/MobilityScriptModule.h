#pragma once
// What the script module "mobility" asks of the game's movers, which the
// script engine does not link: the game installs the source when it makes
// its mobility manager, before the modules are registered.

#include "engine/entity/Ren.h"

#include <cstdint>

namespace MorvekLua {

struct MobilityScriptSource {
    // Asks the entity's mover to follow a path over the navigation graph to
    // the position (x, y, z) at the speed, with the request flags; false when
    // the entity has no mobility component.
    bool (*requestPathToPosition)(Morvek::RenID ren, const float position[3], float speed, uint32_t flags) = nullptr;
};

void SetMobilityScriptSource(const MobilityScriptSource& source);   // read at every call

} // namespace MorvekLua
