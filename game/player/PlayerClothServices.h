// The cloth's questions about the character that wears it: the player's
// support and block, its melee weapon, and any owner's event component.
#pragma once

namespace Morvek {

// Binds the player and event-component reads of the cloth services (the game's start-up).
void BindPlayerClothServices();

} // namespace Morvek
