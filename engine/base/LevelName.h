// The name of the level the engine runs (or last loaded): the level loader
// sets it, any system may read it.
#pragma once

void MorvekSetCurrentLevelName(const char* name);
const char* MorvekGetCurrentLevelName();   // "" before the first load
