// The game's entry and the engine's main loop.
#pragma once

class MorvekEngine;

int GameEntry(void* reserved, int unused);  // the shell's call: the result of MorvekEngineMain
int MorvekEngineMain();                     // 0, or 80 when the first world load failed

// One turn of the main loop: the application's activity, one frame (or a
// sleep while inactive), then the waiting window messages.
void MorvekMainLoopTurn(MorvekEngine* engine);

constexpr int kExitFirstLoadFailed = 80;
constexpr int kInactiveFrames = 10;         // frames run at once when the application goes inactive
constexpr unsigned kInactiveSleepMs = 50;
