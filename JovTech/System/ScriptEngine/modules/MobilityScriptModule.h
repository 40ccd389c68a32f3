#pragma once
// What the script module "mobility" asks of the game's movers, which the
// script engine does not link: the game installs the source when it makes
// its mobility manager, before the modules are registered.

#include "engine/entity/Ren.h"

#include <cstdint>

namespace MorvekLua {

// Every operation answers false (or does nothing) when the entity has no
// mobility component, and so does an empty slot.
struct MobilityScriptSource {
    // Asks the entity's mover to follow a path over the navigation graph to
    // the position (x, y, z) at the speed, with the request flags.
    bool (*requestPathToPosition)(Morvek::RenID ren, const float position[3], float speed, uint32_t flags) = nullptr;
    bool (*requestMoveToTarget)(Morvek::RenID ren, Morvek::RenID target, float speed, uint32_t flags) = nullptr;
    bool (*requestOrbitTarget)(Morvek::RenID ren, Morvek::RenID target, bool clockwise, float speed,
                               uint32_t flags) = nullptr;
    bool (*requestFaceTarget)(Morvek::RenID ren, Morvek::RenID target) = nullptr;
    bool (*cancelRequest)(Morvek::RenID ren) = nullptr;
    bool (*isStuck)(Morvek::RenID ren) = nullptr;
    bool (*enableGravity)(Morvek::RenID ren, bool on) = nullptr;
    bool (*debugDraw)(Morvek::RenID ren) = nullptr;
    // Gets or makes the entity's mover (and a game component when it has
    // none); true when it has one afterwards.
    bool (*createComponent)(Morvek::RenID ren) = nullptr;
};

void SetMobilityScriptSource(const MobilityScriptSource& source);   // read at every call

} // namespace MorvekLua
