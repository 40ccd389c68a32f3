// The game's visual-script library: the block, end-block and query tables
// the visual-script runtime calls, and their installation. The tables name
// every function an editor may place; a block whose game operation is not
// wired yet has no function, so the runtime skips (and counts) its call.
#pragma once

#include "JovTech/System/ScriptEngine/McGuffinSystem.h"

#include <span>

namespace Morvek {

std::span<const McGuffinBlockEntry> McGuffinBlockTable();
std::span<const McGuffinBlockEntry> McGuffinEndBlockTable();
std::span<const McGuffinBlockEntry> McGuffinQueryTable();

// Hands the tables and the game services the runtime needs to the runtime.
void InstallMcGuffinLibrary();

// A checkpoint restart of the player: the visual scripts go back to their
// checkpoint blocks (the player's respawn calls this).
void RestartVisualScriptsFromCheckpoint(RenID checkpoint);

} // namespace Morvek
