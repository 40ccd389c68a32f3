// One character's pose each pass: two clips of 60 bones summed into a pose,
// normalised, turned into model space and published as skinning transforms;
// the counter "per_bone" is the time of all of it for one bone. Then a crowd
// of such characters without the skinning step, and its model-space pass:
// one pose a call, four a call, and through the frame's pass over the
// characters' controllers.
#include <benchmark/benchmark.h>

#include "animation/core/AnimationAsset.h"
#include "animation/core/Controller.h"
#include "animation/core/PoseTasks.h"
#include "animation/core/Skeleton.h"
#include "bench/BenchSideBySide.h"
#include "tests/support/AnimWriter.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace Morvek::Animation;
using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::Vec4;

namespace {

constexpr int kBones = 60;
constexpr int kKeys = 90;

void* MakeClip(float phase, uint16_t format = 0x4311)
{
    AnimWrite::Clip clip;
    for (int t = 0; t < kBones; ++t) {
        AnimWrite::Track track;
        track.boneCrc = 1000u + uint32_t(t);
        track.format = format;
        for (int k = 0; k < kKeys; ++k) {
            const float a = 0.05f * float(k) + 0.1f * float(t) + phase;
            track.times.push_back((format & 0x8000) ? double(k) : k / 30.0);
            track.keys.emplace_back(Vec4(0.0f, 0.1f, 0.0f), Quat(0.0f, std::sin(a * 0.5f), 0.0f, std::cos(a * 0.5f)));
        }
        clip.tracks.push_back(track);
    }
    const auto bytes = AnimWrite::WriteContainer(AnimWrite::WriteBlock(clip), AnimWrite::Container::Bare);
    void* owner = jov_alloc(16, bytes.size(), 5, "bench", __FILE__, __LINE__);
    std::memcpy(owner, bytes.data(), bytes.size());
    return PrepareAnimBlock(owner, bytes.size(), 0, "bench");
}

void BM_PoseOfTwoClips(benchmark::State& state)
{
    void* clips[2] = {MakeClip(0.0f), MakeClip(1.3f)};
    std::vector<int> parents(kBones);
    std::vector<uint8_t> map(kBones);
    std::vector<TQPair> bind(kBones, TQPair(Vec4(0, 0.1f, 0), Quat())), sum(kBones), model(kBones),
        inverseBase(kBones, TQPair()), skin(kBones);
    std::vector<Vec4> last(kBones);
    for (int i = 0; i < kBones; ++i) {
        parents[i] = i - 1;
        map[i] = uint8_t(i);
    }
    float time = 0.0f;
    for (auto _ : state) {
        Task::SampleAnimIntoPoseParams p;
        p.time = time;
        p.boneToTrack = map.data();
        p.defaultPose = bind.data();
        p.lastRotations = last.data();
        p.boneCount = kBones;
        p.weight = 0.5f;
        p.sumOut = sum.data();
        for (int c = 0; c < 2; ++c) {
            p.clip = clips[c];
            p.accumulate = c > 0;
            p.sumIn = sum.data();
            Task::SampleAnimIntoPose(p);
        }
        Task::NormalizePose(nullptr, 0, kBones, sum.data(), sum.data());
        Task::LocalToModel(sum.data(), parents.data(), kBones, model.data());
        Task::ComposePoses(model.data(), inverseBase.data(), kBones, skin.data());
        benchmark::DoNotOptimize(skin.data());
        time += 0.0137f;
        if (time > 2.9f)
            time -= 2.9f;
    }
    state.counters["per_bone"] =
        benchmark::Counter(double(state.iterations()) * kBones, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    FreeAnimBlock(clips[0]);
    FreeAnimBlock(clips[1]);
}
BENCHMARK(BM_PoseOfTwoClips);

// A crowd: 100 characters, each sampling the same two clips at its own time,
// blending them half and half and turning the pose into model space, per
// key encoding of the clips.
constexpr int kCharacters = 100;

struct Crowd {
    std::vector<int> parents = std::vector<int>(kBones);
    std::vector<uint8_t> map = std::vector<uint8_t>(kBones);
    std::vector<TQPair> bind = std::vector<TQPair>(kBones, TQPair(Vec4(0, 0.1f, 0), Quat()));
    std::vector<std::vector<TQPair>> sum, model;
    std::vector<std::vector<Vec4>> last;
    std::vector<float> times;

    Crowd() : sum(kCharacters, std::vector<TQPair>(kBones)), model(sum), last(kCharacters, std::vector<Vec4>(kBones))
    {
        for (int i = 0; i < kBones; ++i) {
            parents[size_t(i)] = i - 1;
            map[size_t(i)] = uint8_t(i);
        }
        for (int c = 0; c < kCharacters; ++c)
            times.push_back(0.029f * float(c));
    }

    // Character c's pose: the two clips at its time, half and half.
    void SampleTwoClips(int c, void* const* clips)
    {
        Task::SampleAnimIntoPoseParams p;
        p.time = times[size_t(c)];
        p.boneToTrack = map.data();
        p.defaultPose = bind.data();
        p.lastRotations = last[size_t(c)].data();
        p.boneCount = kBones;
        p.weight = 0.5f;
        p.sumOut = sum[size_t(c)].data();
        for (int k = 0; k < 2; ++k) {
            p.clip = clips[k];
            p.accumulate = k > 0;
            p.sumIn = sum[size_t(c)].data();
            Task::SampleAnimIntoPose(p);
        }
    }

    void Advance(int c)
    {
        float& time = times[size_t(c)];
        time += 0.0137f;
        if (time > 2.9f)
            time -= 2.9f;
    }

    // Local poses for the model-space rows, each character's its own, and
    // the lists of the poses and their model-space results.
    std::vector<const TQPair*> in;
    std::vector<TQPair*> out;
    void FillPoses()
    {
        for (int c = 0; c < kCharacters; ++c) {
            for (int i = 0; i < kBones; ++i) {
                const float a = 0.01f * float(c) + 0.1f * float(i);
                sum[size_t(c)][size_t(i)] = TQPair(Vec4(0.0f, 0.1f, 0.02f), Quat(0.0f, std::sin(a), 0.0f, std::cos(a)));
            }
            in.push_back(sum[size_t(c)].data());
            out.push_back(model[size_t(c)].data());
        }
    }
};

void CrowdOfTwoClips(benchmark::State& state, uint16_t format)
{
    void* clips[2] = {MakeClip(0.0f, format), MakeClip(1.3f, format)};
    Crowd crowd;
    for (auto _ : state) {
        for (int c = 0; c < kCharacters; ++c) {
            crowd.SampleTwoClips(c, clips);
            Task::NormalizePose(nullptr, 0, kBones, crowd.sum[size_t(c)].data(), crowd.sum[size_t(c)].data());
            Task::LocalToModel(crowd.sum[size_t(c)].data(), crowd.parents.data(), kBones, crowd.model[size_t(c)].data());
            benchmark::DoNotOptimize(crowd.model[size_t(c)].data());
            crowd.Advance(c);
        }
    }
    FreeAnimBlock(clips[0]);
    FreeAnimBlock(clips[1]);
}
BENCHMARK_CAPTURE(CrowdOfTwoClips, raw_floats, uint16_t(0x8311))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CrowdOfTwoClips, present_16bit, uint16_t(0x97FF))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CrowdOfTwoClips, packed, uint16_t(0xBFFF))->Unit(benchmark::kMicrosecond);

// The crowd's sampling alone (two clips summed into each pose), clips of a
// compressed encoding beside the same clips of raw floats, in turns: ratio
// is the compressed sampler's time against the raw one's (raw rotations
// beside rotations alone).
void BM_SideBySide_PoseSampling_RawFloats(benchmark::State& state, uint16_t format, uint16_t rawFormat)
{
    void* clips[2] = {MakeClip(0.0f, format), MakeClip(1.3f, format)};
    void* raw[2] = {MakeClip(0.0f, rawFormat), MakeClip(1.3f, rawFormat)};
    Crowd crowd;
    auto sample = [&](void* const* pair) {
        for (int c = 0; c < kCharacters; ++c) {
            crowd.SampleTwoClips(c, pair);
            benchmark::DoNotOptimize(crowd.sum[size_t(c)].data());
            crowd.Advance(c);
        }
    };
    bench_support::RunSideBySide(state, 10, [&] { sample(clips); }, [&] { sample(raw); });
    for (void* clip : {clips[0], clips[1], raw[0], raw[1]})
        FreeAnimBlock(clip);
}
BENCHMARK_CAPTURE(BM_SideBySide_PoseSampling_RawFloats, present_16bit, uint16_t(0x97FF), uint16_t(0x8311));
BENCHMARK_CAPTURE(BM_SideBySide_PoseSampling_RawFloats, rotation_16bit, uint16_t(0x8220), uint16_t(0x8210));
BENCHMARK_CAPTURE(BM_SideBySide_PoseSampling_RawFloats, packed, uint16_t(0xBFFF), uint16_t(0x8311));
BENCHMARK_CAPTURE(BM_SideBySide_PoseSampling_RawFloats, packed_rotation, uint16_t(0xBEF0), uint16_t(0x8210));

// The model-space pass of the crowd alone.
void BM_CrowdLocalToModel(benchmark::State& state)
{
    Crowd crowd;
    crowd.FillPoses();
    for (auto _ : state) {
        for (int c = 0; c < kCharacters; ++c)
            Task::LocalToModel(crowd.sum[size_t(c)].data(), crowd.parents.data(), kBones, crowd.model[size_t(c)].data());
        benchmark::DoNotOptimize(crowd.model.data());
    }
}
BENCHMARK(BM_CrowdLocalToModel)->Unit(benchmark::kMicrosecond);

// The same pass over the whole crowd in one call.
void BM_CrowdLocalToModelOfPoses(benchmark::State& state)
{
    Crowd crowd;
    crowd.FillPoses();
    const std::vector<const TQPair*>& in = crowd.in;
    const std::vector<TQPair*>& out = crowd.out;
    for (auto _ : state) {
        Task::LocalToModelOfPoses(in.data(), crowd.parents.data(), kBones, out.data(), kCharacters);
        benchmark::DoNotOptimize(crowd.model.data());
    }
}
BENCHMARK(BM_CrowdLocalToModelOfPoses)->Unit(benchmark::kMicrosecond);

// A body's 60 bones as a skeleton is laid out, chain after chain: root,
// pelvis, three spine bones, neck, head with jaw and eyes; each arm a
// clavicle, upper arm and its twist, forearm and its twist, hand and five
// three-bone fingers; each leg thigh, calf, foot and toe.
std::vector<int> BodyParents()
{
    std::vector<int> p = {-1, 0, 1, 2, 3, 4, 5, 6, 6, 6};
    for (int side = 0; side < 2; ++side) {
        const int clavicle = int(p.size());
        p.push_back(4);
        p.push_back(clavicle);      // upper arm
        p.push_back(clavicle + 1);  // its twist
        p.push_back(clavicle + 1);  // forearm
        p.push_back(clavicle + 3);  // its twist
        p.push_back(clavicle + 3);  // hand
        for (int finger = 0; finger < 5; ++finger) {
            const int first = int(p.size());
            p.push_back(clavicle + 5);
            p.push_back(first);
            p.push_back(first + 1);
        }
    }
    for (int side = 0; side < 2; ++side) {
        const int thigh = int(p.size());
        p.push_back(1);
        p.push_back(thigh);
        p.push_back(thigh + 1);
        p.push_back(thigh + 2);
    }
    return p;
}

// One pose a call beside four poses a lane, the crowd's 100 poses each way
// in turns: ratio is one pose's time against its share of the lane path.
// Arg 0: the chain of the rows above (one joint at each depth), 1: the body.
void BM_SideBySide_OnePoseModelSpace_FourPosesALane(benchmark::State& state)
{
    Crowd crowd;
    if (state.range(0) == 1)
        crowd.parents = BodyParents();
    crowd.FillPoses();
    const std::vector<const TQPair*>& in = crowd.in;
    const std::vector<TQPair*>& out = crowd.out;
    bench_support::RunSideBySide(
        state, 20,
        [&] {
            for (int c = 0; c < kCharacters; ++c)
                Task::LocalToModel(in[size_t(c)], crowd.parents.data(), kBones, out[size_t(c)]);
            benchmark::DoNotOptimize(crowd.model.data());
        },
        [&] {
            Task::LocalToModelOfPoses(in.data(), crowd.parents.data(), kBones, out.data(), kCharacters);
            benchmark::DoNotOptimize(crowd.model.data());
        });
}
BENCHMARK(BM_SideBySide_OnePoseModelSpace_FourPosesALane)->Arg(0)->Arg(1);

// The same pass as the frame runs it: each character's controller (its own
// copy of the skeleton) added to the frame's model-space pass, then the pass.
void BM_CrowdModelSpacePass(benchmark::State& state)
{
    Crowd crowd;
    std::vector<uint32_t> crcs(kBones);
    for (int i = 0; i < kBones; ++i)
        crcs[size_t(i)] = 1000u + uint32_t(i);
    const Skeleton shared(crowd.parents.data(), crcs.data(), crowd.bind.data(), kBones, nullptr, nullptr, nullptr,
                          nullptr, 0, nullptr);
    std::vector<std::unique_ptr<Skeleton>> skeletons;
    std::vector<Controller> controllers(kCharacters);
    for (int c = 0; c < kCharacters; ++c) {
        skeletons.emplace_back(new Skeleton(shared));
        controllers[size_t(c)].Init(skeletons.back().get(), nullptr);
        for (int i = 0; i < kBones; ++i) {
            const float a = 0.01f * float(c) + 0.1f * float(i);
            controllers[size_t(c)].GetLocal()[i] =
                TQPair(Vec4(0.0f, 0.1f, 0.02f), Quat(0.0f, std::sin(a), 0.0f, std::cos(a)));
        }
    }
    ModelSpacePass pass;
    for (auto _ : state) {
        for (Controller& c : controllers)
            pass.Add(c);
        pass.Run();
        benchmark::DoNotOptimize(controllers.data());
    }
}
BENCHMARK(BM_CrowdModelSpacePass)->Unit(benchmark::kMicrosecond);

} // namespace
