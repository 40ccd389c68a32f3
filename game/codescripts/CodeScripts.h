// Gives an entity the code scripts its attributes ask for. World population
// calls it (through the script manager's code-script hook) for each entity
// it makes.
#pragma once

#include "engine/entity/Ren.h"

namespace Morvek {

void AttachCodeScripts(RenID ren);   // every class whose group key the entity's attributes hold, in a fixed order

} // namespace Morvek
