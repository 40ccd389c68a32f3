// The engine's copy of the behaviour kit's data: the pool size of each body
// type's behaviour assets, keyed by the name CRC of the body type
// ("MaleAverage", "Dwarf", ...).
#pragma once

#include "game/behaviours/BehaviorData.h"

BehaviorData& GetEngineBehaviorData();  // the engine's behaviour data
