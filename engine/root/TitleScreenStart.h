// The title screen as the program's start screen (the developer option
// QO_TITLE_SCREEN): its own frames until a square is chosen, then the chosen
// world's load with the title's loading picture and bar drawn by the
// engine's loading-screen worker. Quit ends the process with status 0 while
// it shows, as in the game's loop.
//
//   QO_TITLE_SCREEN_SNAPSHOT        a file the picture of a title-screen frame is saved to
//   QO_TITLE_SCREEN_SNAPSHOT_FRAME  which title-screen frame (default 5)
#pragma once

#include <string>

class MorvekEngine;

// True when a world was chosen and loaded (its name in `level`); false when
// the engine stopped first or the list had no entry for the square.
bool MorvekRunTitleScreen(MorvekEngine* engine, std::string* level);
