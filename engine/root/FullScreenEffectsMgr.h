// Heavy hits freeze the game briefly (a time hold) or slow it down; both
// effects are updated once per frame in the world, and reset at unload. The
// hold works through the engine's time mode, the slow motion through its
// time-scale target.
#pragma once

#include <cstddef>

struct TimeHoldRequest {
    int kind = 0;
    float duration = 0.0f;   // seconds
};

class FullScreenEffectsMgr {
public:
    FullScreenEffectsMgr();
    virtual ~FullScreenEffectsMgr();

    static void* operator new(size_t size);   // the engine allocator, 16-byte aligned
    static void operator delete(void* block);

    // Ignored while a hold runs, while the player manager blocks holds or
    // with more than one player; otherwise saves the time mode and starts.
    void StartTimeHold(const TimeHoldRequest& request);
    void StartSlowMotion(float factor, float duration);  // time scale 1/factor for duration/factor game seconds
    virtual void Update(float dt);
    virtual void Reset();

    bool IsHolding() const { return holdElapsed < hold.duration; }
    bool IsSlowMotionRunning() const { return slowMotionEnded < 0.0f; }

    int firstWord = 0;
    TimeHoldRequest hold;
    float holdElapsed = 0.0f;
    int savedTimeMode = 0;
    float slowMotionEnd = 0.0f;
    float slowMotionStart = 0.0f;
    float slowMotionEnded = 0.0f;   // negative while the slow motion runs
};

extern FullScreenEffectsMgr* gpFullScreenEffectsMgr; // null until the engine creates it
