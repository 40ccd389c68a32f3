// The asset-gathering builds load every asset a level can bring in: after
// population, every spawner spawns once and every breakable prepares its
// pieces, so that what they would create is loaded and lands in the
// level's pack.
#pragma once

#include "engine/entity/Ren.h"

namespace Morvek {

class SpawnerComp;

constexpr int kBuildSweepPasses = 1025;  // spawners that keep making spawners stop here

bool InAssetGatheringBuildMode();  // any of the engine's three

// Each sweep walks the entity table from its first slot for the first live
// entity it has not handled yet, handles it, and starts over (handling may
// create entities), until a walk finds none or the passes are used up.
// Both give the number of entities handled.
int SweepSpawnersForBuild();
int SweepBreakablesForBuild();

// The build spawn of a spawner: the actor its marker copy names, at the
// spawner, under a fresh asset-cache name; 0 when it names none.
RenID SpawnSpawnerActorForBuild(SpawnerComp& spawner);

} // namespace Morvek
