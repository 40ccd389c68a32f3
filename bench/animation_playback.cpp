// One frame of 200 characters of 60 bones, each blending between two blocks
// of three clips placed along a speed parameter (so every character samples
// up to four clips), through the playback manager: serially, and with the
// update handed to task lists that the scheduler's threads run. The counter
// "per_character" is the frame's wall time for one character.
#include <benchmark/benchmark.h>

#include "animation/core/AnimationDefCallbacks.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/ParamMaps.h"
#include "animation/core/ParamRegistry.h"
#include "animation/core/Params.h"
#include "animation/core/PlaybackManager.h"
#include "animation/core/TimewarpCurve.h"
#include "animation/core/tests/PoseTestSupport.h"

#include "JovTech/Core/LibJOV/Scheduler.h"
#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/tests/TempCatalogRoot.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"
#include "platform/win32/ShellSupport.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Morvek::Animation;
using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::Vec4;

namespace {

// Two benchmarks drive the same Scene, one updating each playback manager in a single call, the
// other in rounds of tasks. The constructor leaves every manager inside a very long transition
// between two blocks, so each measured frame repeats the same kind of work. The Scene owns the
// clip data and only lends it to the global asset catalog, which its destructor has to undo.
constexpr int kBones = 60;
constexpr int kCharacters = 200;
constexpr float kFrame = 1.0f / 60.0f;

// Everything the characters play: the catalog with the clips, the chore set
// with a walk and a run block, the skeleton, and the managers themselves.
class Scene {
public:
    Scene()
    {
        Def::ClearDefSchemas();
        RegisterChoreSetSchema();
        RegisterAnimationDefCallbacks();
        mRoot.Open("anim_playback_bench");
        TempCatalogRoot::StartCatalog();
        static SpeedParams prototype;   // the registry keeps it for the process
        RegisterParams(GetParamRegistry(), "SpeedParams", "Speed", &prototype);
        // Must be set before MakeBlock runs, which puts this id on each block, its parameter map
        // and its parameter computer.
        mKind = int32_t(prototype.GetTypeId());

        auto* set = new ChoreSet("bench_set");
        ChoreSet::GetLoadedChoreSets().push_back(set);
        mChore = new Chore();
        mChore->SetName("locomotion");
        set->AddChore(mChore);
        Block* walk = MakeBlock("walk", 0.0f);
        Block* run = MakeBlock("run", 1.0f);

        for (int i = 0; i < kCharacters; ++i) {
            auto m = std::make_unique<PlaybackManager>();
            m->RebuildTree();
            m->SetChoreSet("bench_set");
            m->SetSkeleton(mRig.skeleton.get(), nullptr);
            SpeedParams speed;
            // Speeds spread from 1.0 to about 3.49, within the clips' range of 1 to 4; character
            // 100 gets 2.25, between the clips at 2 and 4.
            speed.SetValue(0, 1.0f + 2.5f * float(i) / kCharacters);
            m->TransitionToBlock(walk, &speed, 0.0f);
            // One frame runs with the walk block before the run block is requested, so the second
            // transition has something to blend from.
            Serial(*m);
            // Spreads the other way, from 3.5 down to 1.51, so a character's two blocks are given
            // different speeds.
            speed.SetValue(0, 3.5f - 2.0f * float(i) / kCharacters);
            m->TransitionToBlock(run, &speed, 1.0e6f);   // blends both blocks for as long as the benchmark runs
            mManagers.push_back(std::move(m));
        }
    }
    ~Scene()
    {
        // The managers go first, while the blocks and clips they play still exist.
        mManagers.clear();
        ChoreSet::DestroyAll(ChoreSet::GetLoadedChoreSets());
        for (uint32_t crc : mClipCrcs) {
            // The clip bytes belong to mClips, so the item's pointer is cleared before removal and
            // the catalog is left with nothing of the Scene's to free.
            if (AssetCatalogItem* item = AssetCatalog::GetAssetItem(crc, ASSET_TYPE_ANIMATION, true))
                item->mData = nullptr;
            AssetCatalog::RemoveItem(crc, ASSET_TYPE_ANIMATION);
        }
        mRoot.Close();
        Def::ClearDefSchemas();
        ResetDefAssetRegistry();
    }

    // With a null task list one Update call completes the frame, so there is no loop as in
    // FrameWithTasks.
    static void Serial(PlaybackManager& m)
    {
        m.BeginFrame(kFrame);
        m.Update(nullptr);
    }
    void FrameSerial()
    {
        for (auto& m : mManagers)
            Serial(*m);
    }
    void FrameWithTasks(jov::TaskList& list, jov::TaskBuilder& words)
    {
        for (auto& m : mManagers)
            m->BeginFrame(kFrame);
        // An update may need several rounds, and each reuses the list and the word buffer, so it
        // starts only after the previous round's tasks were waited for. The loop ends with a round
        // that finds every manager done and kicks an empty list: two rounds of work take three
        // passes.
        for (bool pending = true; pending;) {
            pending = false;
            list.Reset();
            words.Rewind();
            PlaybackTaskList tasks{&words, &list};
            for (auto& m : mManagers)
                if (!m->IsUpdateDone()) {
                    m->Update(&tasks);
                    pending = true;
                }
            list.Kick();
            list.WaitUntilDone();
        }
    }

private:
    // A looping block of three two-second clips at speeds 1, 2 and 4.
    Block* MakeBlock(const char* name, float phase)
    {
        const float speeds[] = {1.0f, 2.0f, 4.0f};
        std::vector<DefRAnimAnimInfo> infos(3);
        for (int c = 0; c < 3; ++c) {
            const std::string clipName = std::string(name) + std::to_string(c);
            AddClip(clipName.c_str(), phase + 0.4f * float(c), speeds[c]);
            // Must be the same CRC that AddClip registers the clip under, as the block refers to
            // its clips by it.
            infos[size_t(c)].mAnimID = int32_t(NameCrc(clipName.c_str()));
            infos[size_t(c)].mLengthOverride = -1.0f;
            infos[size_t(c)].mTranslationScale = 1.0f;
        }
        auto* block = new Block("DT_RANIM_BLOCK");
        block->SetName(name);
        block->SetAnimInfos(infos.data(), 3);
        // All three clips stand at 0 and then at 2 seconds, their full length, so they stay in
        // step.
        const float points[] = {0, 0, 0, 2, 2, 2};
        block->SetTimewarpCurve(new TimewarpCurve(3, points, 2, "DT_RANIM_TIMEWARP_CURVE"));
        block->Def()->mLoopCount = -1;
        block->Def()->mParamType = mKind;
        block->SetParamMap(new ParamMapGrid1D(mKind, 0, 0.0f));
        const int dimension = 0;
        ParamComputer* computer = new ParamCompFixed(mKind, &dimension, 1, speeds, 3);
        block->SetParamComputers(&computer, 1);
        mChore->AddBlock(block);
        // Bound last, once the clips are in the catalog and the curve, map and computers are set.
        block->Bind();
        return block;
    }
    // Every bone swings about z over the clip's 61 keys; the root moves at the speed.
    void AddClip(const char* name, float phase, float speed)
    {
        AnimWrite::Clip clip;
        clip.name = name;
        for (int b = 0; b < kBones; ++b) {
            std::vector<double> times;
            std::vector<TQPair> keys;
            // Both ends are included: key 60 falls at exactly 2 seconds.
            for (int k = 0; k <= 60; ++k) {
                const float t = float(k) / 30.0f;
                const float a = 0.5f * std::sin(3.0f * t + 0.1f * float(b) + phase);
                TQPair key(Vec4(0.0f, 0.1f, 0.0f, 0.0f), PoseTest::TurnZ(b == 0 ? 0.0f : a));
                // The root does not turn, it only moves: at speed 4 its last key lies 8 units
                // along x.
                if (b == 0)
                    key.t = Vec4(speed * t, 0.0f, 0.0f, 0.0f);
                times.push_back(t);
                keys.push_back(key);
            }
            clip.tracks.push_back(PoseTest::RawTrack(mRig.crcs[size_t(b)], times, keys));
        }
        // Each clip is held by pointer, so the bytes given to the catalog stay put as the vector
        // grows.
        mClips.push_back(std::make_unique<ClipTest::LoadedClip>(AnimWrite::WriteBlock(clip)));
        const uint32_t crc = NameCrc(name);
        AssetCatalog::GetOrAddItem(crc, ASSET_TYPE_ANIMATION, 0, mClips.back()->BlockBytes(),
                                   uint32_t(mClips.back()->bytes.size() - 16));
        mClipCrcs.push_back(crc);
    }

    TempCatalogRoot mRoot;
    PoseTest::Rig mRig{PoseTest::Rig::Chain(kBones)};
    int32_t mKind = 0;
    Chore* mChore = nullptr;
    std::vector<std::unique_ptr<ClipTest::LoadedClip>> mClips;
    std::vector<uint32_t> mClipCrcs;
    std::vector<std::unique_ptr<PlaybackManager>> mManagers;
};

void Report(benchmark::State& state)
{
    // Elapsed time divided by iterations times 200: a frame of 2 ms reads as 10 microseconds.
    state.counters["per_character"] = benchmark::Counter(double(state.iterations()) * kCharacters,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlaybackFrame_Serial(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        scene.FrameSerial();
    Report(state);
}
BENCHMARK(BM_PlaybackFrame_Serial)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlaybackFrame_TaskLists(benchmark::State& state)
{
    QEL::CoreInitialisedForTest core;   // the scheduler's threads are made only once the shell has started
    // The scheduler must exist before the list is scheduled, and the inner scope ends the list and
    // the scene before it is destroyed.
    jov::Scheduler::Create(jov::Scheduler::kDefaultSlots);
    {
        Scene scene;
        jov::TaskList list(8192);
        jov::TaskBuilder words(1u << 20);
        list.Schedule();
        for (auto _ : state)
            scene.FrameWithTasks(list, words);
        list.Unschedule();
    }
    // Read while the scheduler still exists.
    const double threads = double(jov::Scheduler::ThreadCount());
    jov::Scheduler::Destroy();
    Report(state);
    state.counters["threads"] = threads;
}
// Wall time is needed here, since the main thread's CPU time leaves out work done on the
// scheduler's threads.
BENCHMARK(BM_PlaybackFrame_TaskLists)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
