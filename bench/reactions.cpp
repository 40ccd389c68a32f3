// One frame of 500 characters' reaction micro states over the behaviour
// glue's recording stand-in: a quarter each dying, knocked down, getting up
// and falling back with no body free. Each character has an animation
// component with a chore manager and two spine parts, keyframed boxes of a
// physics world over a floor, so the reactions' probe rays and body queries
// run for real. A reaction that finishes is entered again at once, so the
// crowd's mix stays the same from frame to frame.

#include "bench/BenchReactionWorld.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kCharacters = 500;
const char* const kTypes[4] = {"Death", "Knockdown", "GetUp", "NoAgentsLeft"};

struct Crowd {
    Crowd() : room(kCharacters)
    {
        const hkVector4 still(0, 0, 0);
        room.AddBox(hkVector4(0, -0.5f, 0), hkVector4(60.0f, 0.5f, 60.0f), true, still, 0);
        for (int i = 0; i < kCharacters; ++i) {
            const float x = float(i % 25) * 2.0f - 25.0f, z = float(i / 25) * 2.0f - 20.0f;
            const Morvek::RenID ren = room.AddCharacter("reacting");
            for (const auto& [bone, y] : {std::pair{"Spine[0]", 0.9f}, std::pair{"Spine[3]", 1.3f}})
                room.AddPart(ren, bone, hkVector4(x, y, z), hkVector4(0.05f, 0.05f, 0.05f), still);
            room.StartReaction(ren, kTypes[i % 4]);
        }
    }
    void Frame() { room.UpdateReactions(); }

    bench_support::ReactionWorld room;
};

void BM_ReactionMicroStates500(benchmark::State& state)
{
    gEngineFrameTime = 1.0f / 30.0f;
    Crowd crowd;
    for (int i = 0; i < 10; ++i)
        crowd.Frame();  // past the first starts
    for (auto _ : state)
        crowd.Frame();
    state.SetItemsProcessed(state.iterations() * kCharacters);
    gEngineFrameTime = 0.0f;
}
BENCHMARK(BM_ReactionMicroStates500)->Unit(benchmark::kMicrosecond);

} // namespace

