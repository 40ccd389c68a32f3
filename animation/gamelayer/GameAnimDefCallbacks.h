#pragma once
// The definition callbacks of the game's animation types: its block, its
// block events and its two AI parameter setters, after the core's own.

namespace Morvek {

// Registers the core's callbacks, then the game's; every schema must be
// registered already. Later calls register the same callbacks again.
void RegisterGameAnimationDefCallbacks();
bool GameAnimationDefCallbacksRegistered();  // true while the game's callbacks are bound to its block type

} // namespace Morvek
