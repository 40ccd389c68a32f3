// A world's cinematics at world load: each cinematic's edit-decision list is
// loaded, its assets cached by the cinematic engine script, and the
// cinematic's playback settings, placement and trigger names copied into the
// loaded record; after population the trigger names become entity ids.
#pragma once

#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

struct CinematicDef;

namespace Morvek {

// position and rotation may be null (a world's own cinematic definitions);
// the word is not read. Nothing is undone when a step finds nothing.
void CacheCinematicEdl(const CinematicDef* cinematic, const VintraMath::Vec4* position, const VintraMath::Quat* rotation,
                       uint32_t unused, const char* listPath, const char* markerName);

// Each loaded EDL's trigger names that name an entity add that entity to its
// trigger entities (once).
void ResolveCinematicTriggers();

} // namespace Morvek
