/*
 * Swaps the engine's clock for a counter in microseconds that tests move by hand, logs the game
 * hooks the engine calls, and registers the asset types again. Install resets the counter and the
 * sleep list and must be paired with Uninstall, because the engine's clock is global.
 */
#include "engine/root/tests/EngineTestSupport.h"

#include "engine/root/EngineStartup.h"
#include "engine/root/MovieQueue.h"

#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"

#include <algorithm>

namespace EngineTest {

int64_t ScriptedClock::now = 0;
std::vector<uint32_t> ScriptedClock::sleeps;

namespace {
int64_t Ticks() { return ScriptedClock::now; }
int64_t Frequency() { return 1000000; }
void SleepFor(uint32_t milliseconds)
{
    ScriptedClock::sleeps.push_back(milliseconds);
    // A sleep moves the time instead of waiting: 5 ms adds 5000 ticks.
    ScriptedClock::now += int64_t(milliseconds) * 1000;
}
} // namespace

void ScriptedClock::Install()
{
    now = 1000000;
    sleeps.clear();
    Morvek::EngineClock clock;
    clock.ticks = Ticks;
    clock.frequency = Frequency;
    clock.sleep = SleepFor;
    Morvek::SetEngineClock(&clock);
}

void ScriptedClock::Uninstall()
{
    Morvek::SetEngineClock(nullptr);
}

void ScriptedClock::Advance(double seconds)
{
    // The cast cuts toward zero, so half a tick is added away from zero first. That lets a step
    // back round like a step forward.
    now += int64_t(seconds * 1e6 + (seconds >= 0 ? 0.5 : -0.5));
}

void ScriptedClock::Set(double seconds)
{
    now = int64_t(seconds * 1e6 + 0.5);
}

void RecordingHooks::PreFrame()
{
    Record("PreFrame");
    frameSteps.push_back(gEngineFrameTime);
}

void RecordingHooks::PostFrame()
{
    Record("PostFrame");
    if (onPostFrame)
        onPostFrame();
}

size_t RecordingHooks::Count(const std::string& call) const
{
    return size_t(std::count(calls.begin(), calls.end(), call));
}

void RegisterEngineAssetTypes()
{
    MorvekRegisterDefTypes();
    RegisterEngineSchemas(EngineSchemaSteps{});
    Morvek::RegisterFmvSubtitlesSchema();
}

} // namespace EngineTest
