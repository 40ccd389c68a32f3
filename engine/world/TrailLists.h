// Trails from trail-list definitions ("DT_TRAILLST", asset type
// "ASSET_TYPE_MOTIONTRAIL"): a chain of trail effects configured in place,
// trails acquired as the list needs them and surplus ones given back.
#pragma once

#include <cstdint>

class TrailEffect;

namespace Morvek {

// Nothing without a first trail or a loaded list.
void CreateTrailsFromDef(TrailEffect* first, uint32_t trailListKey);
// The chain configured from a trail list already at hand.
void ConfigureTrailChain(TrailEffect* first, const void* trailList, uint32_t trailListKey);

} // namespace Morvek
