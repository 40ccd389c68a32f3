// The game's user interface answers the player's widget and level-up
// notices: the program's start-up binds them once.
#pragma once

namespace Morvek {

// The mini games' widgets, the level-up message, the stored brightness and
// the player manager's gate of the UI's pad events.
void BindGameUINotices();

} // namespace Morvek
