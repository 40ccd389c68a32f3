// The game's user interface answers the player's widget and level-up
// notices: the program's start-up binds them once.
#pragma once

namespace Morvek {

void BindGameUINotices();   // the mini games' widgets, the level-up message and the stored brightness

} // namespace Morvek
