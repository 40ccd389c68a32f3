#pragma once
// Lookups the game's components share: the game clock, and a Ren's event and
// physics components (null while the manager is missing or the Ren has none).

#include "engine/base/EngineTime.h"
#include "game/components/EventManager.h"
#include "physics/PhysicsManager.h"

namespace Morvek {

inline float Now() { return gEngineGameTime; }

inline EventComp* EventsOf(RenID ren) { return gpEventManager ? gpEventManager->GetEventComp(ren) : nullptr; }

inline PhysicsComp* PhysicsOf(RenID ren) { return gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(ren) : nullptr; }

} // namespace Morvek
