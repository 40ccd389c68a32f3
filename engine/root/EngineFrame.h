// One engine frame: the time step, the game state and time mode, the world
// update, the render submission and the frame's end-of-frame work.
#pragma once

class MorvekEngine;

void MorvekEngineFrame(MorvekEngine* engine);  // nothing when the engine is not running
bool MorvekSetGameState(int state);            // false for a transition the state machine refuses
bool MorvekSystemPause(bool showPauseMenu);    // moves the game to the system-paused state
