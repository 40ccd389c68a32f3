// The audio library's frame update with a full cue table: 500 live cues
// playing looping stand-in roots, half of them fading, on the recording
// XAudio2 engine (no device). Reports the time of one TonvelUpdate. Also the
// mixer's routing walk over a game-sized tree and the reverb's processing
// of 1,024 stereo frames.

#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelADPCM2Stream.h"
#include "JovTech/System/Tonvel/TonvelBankManager.h"
#include "JovTech/System/Tonvel/TonvelCue.h"
#include "JovTech/System/Tonvel/TonvelDsp.h"
#include "JovTech/System/Tonvel/TonvelMixer.h"

#include "JovTech/System/Tonvel/tests/FakeXAudio2.h"
#include "JovTech/System/Tonvel/tests/TestMixer.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include "platform/win32/ShellSupport.h"
#include "platform/win32/Synchronization.h"
#include "tests/support/AudioWriter.h"

#include "bench/BenchAllocations.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// BenchLookup hands out this one cue definition for every id, so the three objects sit at file
// scope, where the pointers between them outlive any one benchmark. Node 0 keeps its zeroes; the
// full cue table benchmark fills in the rest before it starts the library.
DefTonvelNode gBenchNodes[2] = {};
DefTonvelNoSound gBenchSilence = {};
DefTonvelCue gBenchCue = {};

// The id is ignored and the call succeeds every time, so cues created under different ids share
// gBenchCue. The asset is null because the definition is static: there is nothing for BenchRelease
// to free.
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
    // Locals are destroyed in reverse order, so the core outlives the platform, and both are still
    // standing when TonvelShutdown runs at the end.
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
    const TestMixerDefinitions mixer;
    // Any result but zero is a failure. SkipWithError only marks the run as failed and does not
    // leave the function, hence the return.
    if (Tonvel_Init("", "English", settings, mixer.Mixer(), mixer.Presets(), &BenchLookup, &BenchRelease, &BenchBankPath,
                    &BenchCacheCopy, nullptr, nullptr, false, false) != 0) {
        state.SkipWithError("the audio library did not start");
        return;
    }
    // The ids run from 1 to 500, so none is zero, and cue i stands at x = i. Creating, playing,
    // placing and fading all happen before the timed loop.
    for (uint32_t i = 0; i < 500; ++i) {
        TonvelCueHandle cue = 0;
        TonvelCue_Create("bench", i + 1, false, &cue);
        TonvelCue_Play(cue);
        TonvelCue_Set3DPosition(cue, float(i), 0.0f, 0.0f);
        // Even values of i fade: 0, 2, up to 498, which makes 250 of the 500.
        if (i % 2 == 0)
            TonvelCue_Fade(cue, -50.0f, 1000.0f, 1, 1, 3);
    }
    // The listener stays at the origin, level with the row of cues, so cue 0 is on top of it and
    // cue 499 is the furthest away.
    const float position[3] = {0, 0, 0}, front[3] = {0, 0, 1}, top[3] = {0, 1, 0};
    for (auto _ : state)
        Morvek::TonvelUpdate(1.0f / 60.0f, position, front, top);
    // Read before the shutdown, while the cues still exist; 500 shows that none ended during the
    // run.
    state.counters["cues"] = double(Morvek::TonvelLiveCueCount());
    Morvek::TonvelShutdown();
}
BENCHMARK(BM_TonvelUpdateWithAFullCueTable)->Unit(benchmark::kMicrosecond);

// Ten looping streams from a streamed bank on disk and 90 sound buffers
// playing resident samples: 100 voices. One iteration is the frame's update
// of every one of them in its steady state (two pieces on each stream's
// voice, the third read and waiting), with the allocations per frame.
void BM_UpdateOfTenStreamsAndNinetyBuffers(benchmark::State& state)
{
    QEL::CoreInitialisedForTest core;
    FakeDriverPlatform platform;
    // Set before Tonvel_Init, so it is in force by the time the buffers below are initialised.
    platform.engine.makeSourceVoices = true;
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "qo_bench_streams";
    std::filesystem::create_directories(root / "LevelPacks");
    // Eight seconds of mono at 22,050 Hz is 176,400 samples. Both banks are written from this
    // tone, as ADPCM for the streams and as PCM for the resident buffers.
    const std::string tone = AudioWrite::SineTone16(1, 22050, 440.0, 8.0);
    if (!AudioWrite::WriteBankFiles((root / "LevelPacks").string(), "bench.st.nv",
                                    AudioWrite::WriteBankPair({AudioWrite::MsAdpcmSample("music", 1, 22050, 36, tone)})) ||
        !AudioWrite::WriteBankFiles((root / "LevelPacks").string(), "bench.re.nv",
                                    AudioWrite::WriteBankPair({AudioWrite::PcmSample("knock", 1, 22050, 16, tone)}))) {
        state.SkipWithError("the banks could not be written");
        return;
    }
    static const uint32_t settings[4] = {0, 0, 0, 1};
    const TestMixerDefinitions mixer;
    // The order of the two conditions matters: the banks are loaded only once the library has
    // started, and a failure of either ends the run.
    if (Tonvel_Init(root.c_str(), "English", settings, mixer.Mixer(), mixer.Presets(), &BenchLookup, &BenchRelease,
                    &BenchBankPath, &BenchCacheCopy, nullptr, nullptr, false, false) != 0 ||
        Morvek::TonvelLoadBanks("bench") != 0) {
        state.SkipWithError("the audio library did not start");
        return;
    }
    Tonvel::MixNode* leaf = Tonvel::Mixer::Get().FindSubmixLeaf("Sfx");
    // All 100 voices are initialised with this cue's address. It is declared before the vector so
    // that it is destroyed after the voices.
    Tonvel::Cue cue;
    std::vector<std::unique_ptr<Tonvel::SoundBuffer>> voices;
    for (int i = 0; i < 100; ++i) {
        const char* name = i < 10 ? "music" : "knock";
        Tonvel::SignalSource* source = nullptr;
        Tonvel::GetBankManager()->CreateSignalSource(NameCrc(name), &source, name, false);
        Tonvel::SoundBuffer* b = nullptr;
        // A streamed sample's source already carries its own stream, which serves as the voice.
        // Any other source needs a buffer allocated for it. The type of the source decides, not
        // the index.
        if (auto* placeholder = dynamic_cast<Tonvel::ADPCM2StreamSignalSource*>(source))
            b = placeholder->GetStream();
        else
            b = Tonvel::AllocateSoundBuffer();
        if (!b || b->InitFromSignalSource(&cue, source, leaf, true, nullptr) != 0) {
            state.SkipWithError("a voice could not be made");
            return;
        }
        // The vector owns the buffer from here on, and clearing it is what destroys the voices.
        voices.emplace_back(b);
        b->Play(0.0f);
    }
    // Until every stream holds two pieces on its voice and the third is read.
    for (int frame = 0; frame < 2000; ++frame) {
        bool settled = true;
        for (auto& v : voices) {
            v->Update();
            // Resident buffers fail the cast and leave the flag alone; one stream with any of its
            // three pieces short of ready clears it for the whole pass. The comparison is >=
            // because a piece may already have moved beyond ready.
            if (auto* s = dynamic_cast<Tonvel::ADPCM2Stream*>(v.get()))
                settled = settled && s->GetPieceState(0) >= Tonvel::kPieceReady && s->GetPieceState(1) >= Tonvel::kPieceReady &&
                          s->GetPieceState(2) >= Tonvel::kPieceReady;
        }
        if (settled)
            break;
        Sleep(1);
    }
    // Taken after the warm-up, so allocations made while loading, creating voices and filling
    // streams are left out.
    const long before = gBenchAllocations.load();
    for (auto _ : state)
        for (auto& v : voices)
            v->Update();
    // The difference is divided by the number of iterations: 600 allocations over 300 frames would
    // show as 2.
    state.counters["allocations"] = benchmark::Counter(double(gBenchAllocations.load() - before),
                                                       benchmark::Counter::kAvgIterations);   // per frame
    int streaming = 0;
    // Each true condition adds one, so the counter reads 10 when every stream is still playing
    // after the loop.
    for (auto& v : voices)
        streaming += dynamic_cast<Tonvel::ADPCM2Stream*>(v.get()) && v->GetState() == Tonvel::kBufferPlaying;
    state.counters["streams"] = double(streaming);
    state.counters["voices"] = double(Tonvel::SoundBuffer::LiveVoiceCount());
    // The voices go while the library is still up. The directory is removed last, after the
    // shutdown, because the streams read from a bank inside it.
    voices.clear();
    Morvek::TonvelShutdown();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_UpdateOfTenStreamsAndNinetyBuffers)->Unit(benchmark::kMicrosecond);

// A game-sized mixer of 40 nodes: six groups of five leaves under the
// master, and two sends from leaves into a reverb node.
std::vector<MixerWrite::Node> GameSizedMixer()
{
    std::vector<MixerWrite::Node> nodes = {{"Master", "Master", {1, 2, 3, 4, 5, 6, 37}, {}}};
    for (int g = 0; g < 6; ++g) {
        MixerWrite::Node group{"Group" + std::to_string(g), "Interior", {}, {}};
        // Leaves start at position 7, five to a group: group 2 takes 17 to 21, which are Leaf10 to
        // Leaf14.
        for (int l = 0; l < 5; ++l)
            group.inputs.push_back(7 + g * 5 + l);
        nodes.push_back(group);
    }
    for (int l = 0; l < 30; ++l)
        nodes.push_back({"Leaf" + std::to_string(l), "Leaf", {}, {}});
    nodes.push_back({"Hall", "Interior", {38, 39}, {{"Verb", "Reverb", 0}}});
    // Position 7 is Leaf0 and position 12 is Leaf5, so each of these two leaves feeds both its
    // group and a send.
    nodes.push_back({"SendA", "Send", {7}, {}});
    nodes.push_back({"SendB", "Send", {12}, {}});
    return nodes;
}

void BM_MixerRoutingWalkOverAGameSizedTree(benchmark::State& state)
{
    QEL::CoreInitialisedForTest core;
    FakeDriverPlatform platform;
    platform.engine.recordMatrices = false;   // the fake's records would be counted as the walk's
    // These names must match the ones GameSizedMixer gives its leaves, since the preset refers to
    // them by name.
    std::vector<std::string> leaves;
    for (int l = 0; l < 30; ++l)
        leaves.push_back("Leaf" + std::to_string(l));
    const TestMixerDefinitions mixer(MixerWrite::Mixer(GameSizedMixer()),
                                     MixerWrite::Presets({MixerWrite::AllAt("Ramp", leaves, -20.0f)}));
    static const uint32_t settings[4] = {0, 0, 0, 1};
    if (Tonvel_Init("", "English", settings, mixer.Mixer(), mixer.Presets(), &BenchLookup, &BenchRelease, &BenchBankPath,
                    &BenchCacheCopy, nullptr, nullptr, false, false) != 0) {
        state.SkipWithError("the audio library did not start");
        return;
    }
    Tonvel::Mixer& m = Tonvel::Mixer::Get();
    m.ActivatePreset(NameCrc("Ramp"), 1.0e6f);   // every leaf ramps for the whole run
    const long before = gBenchAllocations.load();
    for (auto _ : state) {
        // The flags are cleared after each update, so a walk does not start with changes left from
        // the one before.
        m.Update(1.0f / 60.0f);
        m.ClearChangedFlags();
    }
    state.counters["nodes"] = double(m.GetNodes().size());
    state.counters["allocations"] = benchmark::Counter(double(gBenchAllocations.load() - before),
                                                       benchmark::Counter::kAvgIterations);   // per walk
    Morvek::TonvelShutdown();
}
BENCHMARK(BM_MixerRoutingWalkOverAGameSizedTree)->Unit(benchmark::kMicrosecond);

void BM_ReverbProcessOf1024StereoFrames(benchmark::State& state)
{
    // An XAPO is a reference-counted COM object, so it is given up with Release below and not with
    // delete.
    auto* reverb = new Tonvel::ReverbXA2;
    WAVEFORMATEX in = {}, out = {};
    in.nChannels = 2;
    out.nChannels = 6;
    in.nSamplesPerSec = out.nSamplesPerSec = 44100;
    in.wBitsPerSample = out.wBitsPerSample = 32;
    // XAPO requires the lock before Process; it fixes both formats and the largest block, 1,024
    // frames.
    const XAPO_LOCKFORPROCESS_BUFFER_PARAMETERS lockIn = {&in, 1024}, lockOut = {&out, 1024};
    reverb->LockForProcess(1, &lockIn, 1, &lockOut);
    std::vector<float> input(1024 * 2, 0.0f), output(1024 * 6, 0.0f);
    // A single full-scale frame followed by silence. The same block is fed on each iteration, so
    // the reverb is struck again every 1,024 frames.
    input[0] = input[1] = 1.0f;
    for (auto _ : state) {
        // Both structures are rebuilt for each call because Process reports through the output
        // one: it starts as silent with no valid frames, and values from an earlier call must not
        // carry over.
        XAPO_PROCESS_BUFFER_PARAMETERS ip = {input.data(), XAPO_BUFFER_VALID, 1024};
        XAPO_PROCESS_BUFFER_PARAMETERS op = {output.data(), XAPO_BUFFER_SILENT, 0};
        reverb->Process(1, &ip, 1, &op, TRUE);
        benchmark::DoNotOptimize(output.data());
    }
    reverb->Release();
}
BENCHMARK(BM_ReverbProcessOf1024StereoFrames)->Unit(benchmark::kMicrosecond);

} // namespace

