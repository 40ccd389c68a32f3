// The game's entry and the engine's main loop.
#pragma once

class MorvekEngine;

int GameEntry(void* reserved, int unused);  // the shell's call: the result of MorvekEngineMain
int MorvekEngineMain();                     // 0, or 80 when the first world load failed

// One turn of the main loop: the application's activity, one frame (or a
// sleep while inactive), then the waiting window messages.
void MorvekMainLoopTurn(MorvekEngine* engine);
// The waiting window messages; a quit ends the process with its code (after
// a failed first load it ends the loop instead).
void MorvekDispatchMessages(MorvekEngine* engine);

constexpr int kExitFirstLoadFailed = 80;
constexpr int kInactiveFrames = 10;         // frames run at once when the application goes inactive
constexpr unsigned kInactiveSleepMs = 50;
