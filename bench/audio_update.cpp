// The audio library's frame update with a full cue table: 500 live cues
// playing looping stand-in roots, half of them fading, on the recording
// XAudio2 engine (no device). Reports the time of one TonvelUpdate.

#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelCue.h"

#include "JovTech/System/Tonvel/tests/FakeXAudio2.h"

#include "platform/win32/ShellSupport.h"

#include <benchmark/benchmark.h>

namespace {

DefTonvelNode gBenchNodes[2] = {};
DefTonvelNoSound gBenchSilence = {};
DefTonvelCue gBenchCue = {};

bool BenchLookup(uint32_t, const void** definition, void** asset)
{
    *definition = &gBenchCue;
    *asset = nullptr;
    return true;
}
void BenchRelease(void*) {}
bool BenchBankPath(const char*, char*, char*) { return false; }
bool BenchCacheCopy(const char*) { return false; }

void BM_TonvelUpdateWithAFullCueTable(benchmark::State& state)
{
    QEL::CoreInitialisedForTest core;
    FakeDriverPlatform platform;
    gBenchNodes[1].mNodeType = 6;   // a Loop above the silence: the cues never end
    gBenchNodes[1].mInputsCount = 0;
    gBenchSilence.mDuration.mValue = 1.0f;
    gBenchCue.mNodes = gBenchNodes;
    gBenchCue.mNodesCount = 2;
    gBenchCue.mNoSounds = &gBenchSilence;
    gBenchCue.mNoSoundsCount = 1;
    gBenchCue.threeDFlag = 1;
    gBenchCue.mDoppler = 1.0f;
    static const uint32_t settings[4] = {0, 0, 0, 1};
    static const DefTonvelMixer mixer = {};
    static const DefTonvelMixPresets presets = {};
    if (Tonvel_Init("", "English", settings, &mixer, &presets, &BenchLookup, &BenchRelease, &BenchBankPath,
                    &BenchCacheCopy, nullptr, nullptr, false, false) != 0) {
        state.SkipWithError("the audio library did not start");
        return;
    }
    for (uint32_t i = 0; i < 500; ++i) {
        TonvelCueHandle cue = 0;
        TonvelCue_Create("bench", i + 1, false, &cue);
        TonvelCue_Play(cue);
        TonvelCue_Set3DPosition(cue, float(i), 0.0f, 0.0f);
        if (i % 2 == 0)
            TonvelCue_Fade(cue, -50.0f, 1000.0f, 1, 1, 3);
    }
    const float position[3] = {0, 0, 0}, front[3] = {0, 0, 1}, top[3] = {0, 1, 0};
    for (auto _ : state)
        Morvek::TonvelUpdate(1.0f / 60.0f, position, front, top);
    state.counters["cues"] = double(Morvek::TonvelLiveCueCount());
    Morvek::TonvelShutdown();
}
BENCHMARK(BM_TonvelUpdateWithAFullCueTable)->Unit(benchmark::kMicrosecond);

} // namespace

