// Trails from trail-list definitions ("DT_TRAILLST", asset type
// "ASSET_TYPE_MOTIONTRAIL"): a chain of trail effects configured in place,
// trails acquired as the list needs them and surplus ones given back.
#pragma once

#include "engine/world/MarkerTransform.h"

#include <cstdint>

class TrailEffect;
struct MotionTrailMarkerDef;

namespace Morvek {

// Nothing without a first trail or a loaded list.
void CreateTrailsFromDef(TrailEffect* first, uint32_t trailListKey);
// The chain configured from a trail list already at hand.
void ConfigureTrailChain(TrailEffect* first, const void* trailList, uint32_t trailListKey);

// A motion-trail marker: a listed trail on the marker's parent entity, built
// from the marker's trail list, with the marker's length, start state and
// switches. Nothing without an owner or a trail list; no entity is made.
// The listed trail, or null.
TrailEffect* CreateMotionTrailFromMarker(const MotionTrailMarkerDef* marker, uint32_t owner, const MarkerTransform& world);

} // namespace Morvek
