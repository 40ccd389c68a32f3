/*
 * Runs two independent timed effects from one per-frame Update: a hold that freezes time through
 * the engine's time mode, and a slow motion that lowers the time-scale target. The start methods
 * only record the state and end points. Update applies the hold, notices when either effect is
 * over and puts normal time back.
 */
#include "engine/root/FullScreenEffectsMgr.h"

#include "engine/base/EngineAllocation.h"
#include "engine/base/EngineTime.h"
#include "engine/root/MorvekEngine.h"

#include "game/player/PlayerManager.h"

FullScreenEffectsMgr* gpFullScreenEffectsMgr = nullptr;

namespace {

void SetTimeScaleTarget(float value)
{
    if (gpMorvekEngine)
        gpMorvekEngine->SetTimeScaleTarget(value);
}

} // namespace

FullScreenEffectsMgr::FullScreenEffectsMgr()
    : slowMotionEnd(gEngineGameTime), slowMotionStart(gEngineGameTime), slowMotionEnded(gEngineGameTime)
{
}

FullScreenEffectsMgr::~FullScreenEffectsMgr() = default;

void* FullScreenEffectsMgr::operator new(size_t size) { return Morvek::EngineAllocate(size, "new FullScreenEffectsMgr"); }
void FullScreenEffectsMgr::operator delete(void* block) { Morvek::EngineFree(block); }

void FullScreenEffectsMgr::StartTimeHold(const TimeHoldRequest& request)
{
    const Morvek::PlayerManager* players = Morvek::gpPlayerManager;
    if (players && (players->blocking || players->mPlayerCount > 1))
        return;
    if (holdElapsed < hold.duration)
        return;
    // Reached only when no hold is running, so a request cannot shorten or extend one in progress.
    hold = request;
    holdElapsed = 0.0f;
    savedTimeMode = gEngineTimeMode;
}

void FullScreenEffectsMgr::StartSlowMotion(float factor, float duration)
{
    if (!(factor > 0.0f))
        return;   // a factor of 0 or below would give an endless or backward slow motion
    SetTimeScaleTarget(1.0f / factor);
    // The end is in game time, which itself runs slower: factor 4 and duration 2 give scale 0.25
    // and an end 0.5 game seconds ahead, about 2 real seconds.
    slowMotionEnd = gEngineGameTime + duration / factor;
    slowMotionStart = gEngineGameTime;
    slowMotionEnded = -1.0f;
}

void FullScreenEffectsMgr::Update(float)
{
    // The bounded step runs on while time is held, so a hold always ends.
    if (holdElapsed < hold.duration) {
        gEngineTimeMode = Morvek::kTimeHeld;
        holdElapsed += gEngineBoundedFrameTime;
    } else if (gEngineTimeMode == Morvek::kTimeHeld) {
        // Restored on the update after the hold runs out: duration 0.5 with steps of 0.25 holds
        // for two updates and restores on the third.
        gEngineTimeMode = savedTimeMode;
    }
    // The negative mark lets this run once per slow motion, so the scale target is not rewritten
    // every frame.
    if (gEngineGameTime >= slowMotionEnd && slowMotionEnded < 0.0f) {
        slowMotionEnded = gEngineGameTime;
        SetTimeScaleTarget(1.0f);
    }
}

void FullScreenEffectsMgr::Reset()
{
    firstWord = 0;
    hold = TimeHoldRequest{};
    holdElapsed = 0.0f;
    // If time is still held here, the next Update finds no hold running and sets this mode.
    savedTimeMode = 0;
    slowMotionEnd = slowMotionStart = slowMotionEnded = gEngineGameTime;
    SetTimeScaleTarget(1.0f);
}
