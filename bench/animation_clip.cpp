// Sampling a 60-track clip at a new time each pass, per key encoding; the
// counter "per_track_sample" is the time of one track sample.
#include <benchmark/benchmark.h>

#include "animation/core/AnimationAsset.h"
#include "animation/core/TrackSetData.h"
#include "tests/support/AnimWriter.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <cmath>
#include <cstring>

using namespace Morvek::Animation;
using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::Vec4;

namespace {

// Builds a clip in memory from sine-driven keys, loads it as a prepared block and samples every
// track once per iteration at a moving time. Each registered benchmark passes a different format
// word through the same two functions, so the rows differ only in how the keys are stored.
constexpr int kTracks = 60;
constexpr int kKeys = 90;  // 3 s at 30 frames a second

// A clip whose tracks all use one format, keys on every frame.
void* MakeClip(uint16_t format)
{
    AnimWrite::Clip clip;
    for (int t = 0; t < kTracks; ++t) {
        AnimWrite::Track track;
        track.boneCrc = 1000u + uint32_t(t);
        track.format = format;
        for (int k = 0; k < kKeys; ++k) {
            const float a = 0.05f * float(k) + 0.1f * float(t);
            // The format's top bit selects times in frames instead of seconds: key 45 is stored as
            // 45 or as 1.5.
            track.times.push_back((format & 0x8000) ? double(k) : k / 30.0);
            track.keys.emplace_back(Vec4(std::sin(a), std::cos(a), 0.1f * float(t)),
                                    Quat(0.0f, std::sin(a * 0.5f), 0.0f, std::cos(a * 0.5f)));
        }
        clip.tracks.push_back(track);
    }
    const auto bytes = AnimWrite::WriteContainer(AnimWrite::WriteBlock(clip), AnimWrite::Container::Bare);
    // The byte vector dies with this function, so the block needs its own copy; SampleClip
    // releases it with FreeAnimBlock.
    void* owner = jov_alloc(16, bytes.size(), 5, "bench", __FILE__, __LINE__);
    std::memcpy(owner, bytes.data(), bytes.size());
    return PrepareAnimBlock(owner, bytes.size(), 0, "bench");
}

void SampleClip(benchmark::State& state, uint16_t format)
{
    void* block = MakeClip(format);
    const TrackSetData clip(block);
    const TQPair bind(Vec4(0, 0, 0), Quat(0, 0, 0, 1));
    float time = 0.0f;
    for (auto _ : state) {
        for (int t = 0; t < kTracks; ++t) {
            TQPair out;
            clip.SampleTrack(t, time, &bind, out);
            benchmark::DoNotOptimize(out);
        }
        // The step is not a multiple of 1/30, so samples fall at varying points between keys.
        // After 219 steps the time is about 3.0003 and wraps to 0.0003.
        time += 0.0137f;
        if (time > 3.0f)
            time -= 3.0f;
    }
    // Iterations times 60 over the elapsed time, inverted: a pass of 6 microseconds reads as 100
    // nanoseconds.
    state.counters["per_track_sample"] =
        benchmark::Counter(kTracks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    FreeAnimBlock(block);
}

} // namespace

BENCHMARK_CAPTURE(SampleClip, raw_floats_785, uint16_t(0x8311));
BENCHMARK_CAPTURE(SampleClip, raw_rotation_528, uint16_t(0x8210));
BENCHMARK_CAPTURE(SampleClip, rotation_16bit_544, uint16_t(0x8220));
BENCHMARK_CAPTURE(SampleClip, present_16bit_general, uint16_t(0x97FF));
BENCHMARK_CAPTURE(SampleClip, packed_both, uint16_t(0xBFFF));
BENCHMARK_CAPTURE(SampleClip, packed_rotation_only, uint16_t(0xBEF0));

BENCHMARK_MAIN();
