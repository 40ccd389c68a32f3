// Levels change at the end of a frame: requests set the engine's transition
// kind, the frame's transition step unloads the world and hands the level
// to the non-world handler (presentations, asset previews) or loads it as
// a world. The start-up before the engine and the world load have their
// own files.
#pragma once

#include "engine/root/EngineStartup.h"
#include "engine/root/LevelLoad.h"

class MorvekEngine;

bool MorvekIsPresentationName(const char* name);               // the text after the last dot is "xni", any case
bool MorvekHandleNonWorldLevel(const char* name, const char* argument);  // true: handled, no world is loaded
void MorvekUnloadWorld(bool reload);
void MorvekSendLevelResetComplete();   // broadcast to every message component with the next delivery
// True when a transition was carried out. The frame calls it every frame;
// with force it restarts the level (two frames later while workers run).
bool MorvekLevelTransitionStep(MorvekEngine* engine, bool force = false);
void MorvekPlayQueuedMovies(MorvekEngine* engine);   // the end-of-frame step: every queued movie, in order
