// One engine frame: the time step, the game state and time mode, the world
// update, the render submission and the frame's end-of-frame work.
#pragma once

class MorvekEngine;

void MorvekEngineFrame(MorvekEngine* engine);  // nothing when the engine is not running
// Seconds until the fixed frame rate's next frame is due, when the last frame
// came too early and ended at once; 0 after a frame that ran.
float MorvekFrameDueIn();
bool MorvekSetGameState(int state);            // false for a transition the state machine refuses
bool MorvekSystemPause(bool showPauseMenu);    // moves the game to the system-paused state
