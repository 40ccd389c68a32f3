// The frame the run command shows: the game's plug-in object, the engine
// with its whole manager set and the training room of demo/ loaded as the
// game's entry does it (once for the process), drawn off-screen (llvmpipe
// under Mesa) at 1024 x 768 with shadows on. Each iteration is one engine
// frame, presented; the counters split its CPU time between the main thread
// ("main_ms") and the rest of the process ("driver_ms": the GL driver's
// rasteriser threads, and the engine's job workers and scheduler threads,
// which start as in the game), and the whole process's
// ("process_ms"), in milliseconds per frame.
// The loading screen's frames after the load run before the timing starts.
// Every frame steps the game by exactly 1/30 s, as the game's frames do at
// its frame rate, whatever the frame took: each run times the same frames of
// the room (the pillar breaks at the same frame of every run), not frames
// that depend on how fast the machine ran the ones before.
#include "engine/root/EngineCreate.h"
#include "engine/root/EngineFrame.h"
#include "engine/root/EngineStartup.h"
#include "engine/root/EngineStartupOptions.h"
#include "engine/base/EngineTime.h"
#include "engine/root/GameSpecificHooks.h"
#include "engine/root/LevelFlow.h"
#include "engine/root/LevelLoad.h"
#include "engine/root/MorvekEngine.h"
#include "game/hooks/QuorvaneGame.h"
#include "platform/shell/RendererSettings.h"
#include "platform/win32/ShellSupport.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>
#include <filesystem>

namespace {

// The engine's clock in the benchmark: it moves only when a frame is due.
struct SteppedClock {
    static inline int64_t ticks = 0;
    static inline int64_t frequency = 1;
    static int64_t Ticks() { return ticks; }
    static int64_t Frequency() { return frequency; }
    static inline Morvek::EngineClock clock{};

    static void Install()
    {
        const Morvek::EngineClock& real = Morvek::GetEngineClock();
        ticks = real.ticks();
        frequency = real.frequency();
        clock.ticks = Ticks;
        clock.frequency = Frequency;
        clock.sleep = real.sleep;
        Morvek::SetEngineClock(&clock);
    }
    static void Frame(MorvekEngine* engine)
    {
        ticks += frequency / 30;
        MorvekEngineFrame(engine);
    }
};

double Seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void TearDown()
{
    MorvekUnloadWorld(false);
    MorvekEngineShutdown();
    MorvekDestroyManagers();
    MorvekResetEngineTime();
}

// The engine with the training room loaded, made once for the process (an
// engine is created once per run), the loading screen's frames and the
// first frames' set-up behind it; null when the room did not load.
MorvekEngine* LoadedEngine()
{
    static MorvekEngine* engine = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        std::filesystem::current_path(QO_DEMO_DIR);
        setenv("MORVEK_ROOT", QO_DEMO_DIR, 1);
        // The shell's core is up before the game's entry runs, so the
        // engine's job workers and scheduler threads start as in the game.
        QEL::SetCoreInitialised(true);
        // The renderer settings the shell's start-up gives the device: no auxiliary buffers, software allowed.
        QEL::gRendererAuxBufferCount = 0;
        QEL::gRendererHardwareOnly = false;
        Morvek::SetGameHooksFactory(GameHooks::QuorvaneGame::Create);
        if (Morvek::GameHooksFactory factory = Morvek::GetGameHooksFactory())
            Morvek::gpGameHooks = factory();
        if (Morvek::gpGameHooks)
            Morvek::gpGameHooks->CreateGameSystems();

        Morvek::EngineStartupOptions options;
        options.rootPath.assign(1, '.');
        options.width = 1024;
        options.height = 768;
        options.shadowsEnabled = true;
        options.noAudio = true;
        MorvekInitPlatformAndAssets(&options);
        MorvekEngine* made = MorvekCreateEngine(options, 0, 0);
        const bool loaded = MorvekLoadWorld("trainingroom_kestrines", false);
        made->fixedFrameRate = 0.0f;   // every frame steps: nothing waits for the 30 Hz tick
        SteppedClock::Install();
        for (int i = 0; loaded && i < 120; ++i)
            SteppedClock::Frame(made);
        // The engine goes before the static objects its start and its frames
        // made, as at the end of the game's entry.
        std::atexit(TearDown);
        return loaded ? made : nullptr;
    }();
    return engine;
}

void DemoFrame(benchmark::State& state)
{
    MorvekEngine* const engine = LoadedEngine();
    if (!engine) {
        state.SkipWithError("the training room did not load (is the demo data built?)");
        return;
    }
    const double thread0 = Seconds(CLOCK_THREAD_CPUTIME_ID), process0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state)
        SteppedClock::Frame(engine);
    const double thread = Seconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
    const double process = Seconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
    const double frames = double(state.iterations());
    state.counters["main_ms"] = benchmark::Counter(1000.0 * thread / frames);
    state.counters["driver_ms"] = benchmark::Counter(1000.0 * (process - thread) / frames);
    state.counters["process_ms"] = benchmark::Counter(1000.0 * process / frames);
}
BENCHMARK(DemoFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

} // namespace
