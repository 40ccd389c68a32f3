// The engine's process-wide time values, its game state and time mode, and
// the clock the frame measures its step with.
#pragma once

#include "JovTech/Core/LibJOV/math/V4.h"

#include <cstdint>

namespace Morvek {

enum TimeMode : int { kTimeRunning = 0, kTimeHeld = 1, kTimePaused = 2, kTimeSingleStep = 3, kTimeThrottled = 4 };

enum GameState : int {
    kGameStateNone = -1,        // before engine creation
    kGameStateStart = 0,
    kGameStateLoading = 1,
    kGameStateWorld = 2,
    kGameStatePresentation = 3,
    kGameStateSystemPause = 4,
    kGameStatePreview = 5,
};

// Where the engine reads time and how its loop sleeps. The real clock is the
// core library's tick counter and the Win32 Sleep; tests script their own.
struct EngineClock {
    int64_t (*ticks)() = nullptr;
    int64_t (*frequency)() = nullptr;  // ticks per second
    void (*sleep)(uint32_t milliseconds) = nullptr;
};
void SetEngineClock(const EngineClock* clock);  // null: the real clock
const EngineClock& GetEngineClock();

constexpr float kMaxFrameStep = 0.25f;          // a longer measured step is a stall
constexpr float kStallStep = 1.0f / 30.0f;      // what a stalled step becomes
constexpr float kBoundedStepLimit = 1.0f / 15.0f;

} // namespace Morvek

extern float gEngineFrameTime;          // this frame's game step in seconds; 0 while paused
extern float gEngineBoundedFrameTime;   // min(game step before the mode's changes, 1/15 s)
extern float gEngineRealFrameTime;      // the unscaled wall-clock step
extern float gEngineGameTime;           // running sum of the game step
extern float gEngineRealTime;           // running sum of the real step
extern VintraMath::V4 gEngineStepVector;     // the game step in all four lanes
extern VintraMath::V4 gEngineInvStepVector;  // its reciprocal; 1.0 when the step is not positive
extern float gEngineTimeScale;          // multiplies the game step
extern float gEngineMinimumRate;        // the rate limit of the throttled mode
extern uint64_t gEngineFrameCount;
extern uint64_t gEngineFrameCount2;     // counted at the end of a frame that ran to its end
extern int gEngineTimeMode;             // Morvek::TimeMode
extern int gEngineGameState;            // Morvek::GameState
extern bool gEngineAudioOff;            // the engine runs without audio

// Puts every value above back to its start (tests and a fresh engine).
void MorvekResetEngineTime();
