// Levels: the start-up of the platform services, definitions and asset
// catalog; world load and unload; levels that are no world (presentations);
// the end-of-frame level-transition step and the queued movies.
#pragma once

#include "engine/root/EngineStartup.h"

class MorvekEngine;

namespace Morvek {
struct EngineStartupOptions;
}

bool MorvekIsPresentationName(const char* name);               // the text after the last dot is "xni", any case
bool MorvekHandleNonWorldLevel(const char* name, const char* argument);  // true: handled, no world is loaded
bool MorvekLoadWorld(const char* name, bool reload);            // false when the level cannot be opened
void MorvekUnloadWorld(bool reload);
void MorvekLevelTransitionStep(MorvekEngine* engine);
void MorvekPlayQueuedMovies(MorvekEngine* engine);
const char* MorvekGetCurrentLevelName();                        // "" before the first load
