// CPU time of one engine frame (time step, world update with its three
// passes over every manager, render submission, end-of-frame work) with the
// engine's whole manager set made and no world, no entities and no device
// work: the fixed cost the engine adds to every frame.
#include "engine/root/EngineCreate.h"
#include "engine/root/EngineFrame.h"
#include "engine/root/EngineStartupOptions.h"
#include "engine/base/EngineTime.h"
#include "engine/root/MorvekEngine.h"
#include "platform/shell/RendererSettings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void EngineFrame(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    // The renderer settings the shell's start-up gives the device: no auxiliary buffers, software allowed.
    QEL::gRendererAuxBufferCount = 0;
    QEL::gRendererHardwareOnly = false;
    Morvek::EngineStartupOptions options;
    options.width = 1280;
    options.height = 720;
    options.noAudio = state.range(0) == 0;
    MorvekEngine* engine = MorvekCreateEngine(options, 0, 0);
    engine->fixedFrameRate = 0.0f;     // every frame steps: nothing waits for the 30 Hz tick
    gEngineGameState = Morvek::kGameStateWorld;
    for (auto _ : state)
        MorvekEngineFrame(engine);
    state.SetLabel(options.noAudio ? "no audio" : "audio on");
    MorvekEngineShutdown();
    MorvekDestroyManagers();
    MorvekResetEngineTime();
}
BENCHMARK(EngineFrame)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
