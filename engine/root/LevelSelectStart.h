// The level selector as the program's start screen (the developer option
// QO_LEVEL_SELECT): its own frames before the first level, until an entry is
// chosen. The window's close, Ctrl-C and SIGTERM end the process with status
// 0 meanwhile, as they do in the game's loop.
//
//   QO_LEVEL_SELECT_SNAPSHOT        a file the picture of a selector frame is saved to
//   QO_LEVEL_SELECT_SNAPSHOT_FRAME  which selector frame (default 5)
#pragma once

#include <string>

class MorvekEngine;

// Runs the selector over the list file, the level packs and the campaign's
// levels; returns the chosen entry's level name, or "" when the engine stops
// first or the list is empty.
std::string MorvekRunLevelSelector(MorvekEngine* engine);
