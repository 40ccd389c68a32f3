// One frame of 50 flung characters' airborne reactions over the behaviour
// glue's recording stand-in, in a room of 100 boxes: each character's trunk,
// upper spine and hands are moving boxes of a real physics world, so the
// reaction's probe rays (the height above the ground, the time to the next
// impact, the hands' ledge search every quarter second) are cast for real
// against the floor and the boxes around. The parts fly along falling paths
// and start over once down; a reaction that ends (landed, struck, hanging
// on) is entered again at once, so the crowd stays in the air.

#include "bench/BenchReactionWorld.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kCharacters = 50;
constexpr int kBoxes = 100;

struct Flung {
    Flung() : room(kCharacters)
    {
        const hkVector4 still(0, 0, 0);
        room.AddBox(hkVector4(0, -0.5f, 0), hkVector4(40, 0.5f, 40), true, still, 0);
        // The room's boxes: a grid of crates, half a metre to two metres high.
        for (int i = 0; i < kBoxes; ++i) {
            const float x = float(i % 10) * 3.0f - 15.0f, z = float(i / 10) * 3.0f - 15.0f, h = 0.25f + 0.75f * float(i % 3) * 0.5f;
            room.AddBox(hkVector4(x + 1.5f, h, z + 1.5f), hkVector4(0.5f, h, 0.5f), true, still, 0);
        }
        for (int i = 0; i < kCharacters; ++i) {
            const float x = float(i % 10) * 3.0f - 15.0f, z = float(i / 10) * 6.0f - 15.0f, y = 1.0f + float(i % 4) * 0.6f;
            // flung across the room, some rising, some falling
            const hkVector4 velocity(4.0f + float(i % 3), float(i % 5) - 2.5f, float(i % 7) * 0.5f - 1.5f);
            const Morvek::RenID ren = room.AddCharacter("flung");
            struct Part {
                const char* bone;
                float dx, dy;
            };
            for (const Part& p : {Part{"Spine[0]", 0, 0}, Part{"spine[3]", 0, 0.4f}, Part{"lHand[0]", 0.3f, 0.2f},
                                  Part{"rHand[0]", -0.3f, 0.2f}}) {
                const hkVector4 at(x + p.dx, y + p.dy, z);
                flying.push_back({room.AddPart(ren, p.bone, at, hkVector4(0.08f, 0.08f, 0.08f), velocity), at, velocity});
            }
            room.StartReaction(ren, "Airborne");
        }
    }
    // The parts move along their paths (falling under gravity) and start
    // over once a trunk is down or across the room, so each reaction flies,
    // braces and strikes in turn; the world itself is not stepped.
    void Move()
    {
        for (size_t i = 0; i < flying.size(); i += 4) {
            const bool over = flying[i].body->getPosition()(1) < 0.3f || flying[i].body->getPosition()(0) > 20.0f;
            for (size_t k = i; k < i + 4; ++k) {
                Path& p = flying[k];
                if (over) {
                    p.body->setPosition(p.start);
                    p.body->setLinearVelocity(p.launch);
                    continue;
                }
                hkVector4 v = p.body->getLinearVelocity();
                v(1) -= 9.8f * gEngineFrameTime;
                hkVector4 at = p.body->getPosition();
                at.setAddMul4(at, v, gEngineFrameTime);
                p.body->setPosition(at);
                p.body->setLinearVelocity(v);
            }
        }
    }
    void Frame()
    {
        Move();
        room.UpdateReactions();
    }

    bench_support::ReactionWorld room;
    struct Path {
        hkpRigidBody* body;
        hkVector4 start, launch;
    };
    std::vector<Path> flying;  // four parts a character, trunk first
};

void BM_AirborneReactions50(benchmark::State& state)
{
    gEngineFrameTime = 1.0f / 30.0f;
    Flung crowd;
    for (int i = 0; i < 10; ++i)
        crowd.Frame();  // past the first starts
    const size_t before = BehaviorGlueFake::Get().starts.size();
    for (auto _ : state)
        crowd.Frame();
    state.SetItemsProcessed(state.iterations() * kCharacters);
    // the behaviours the reactions start a frame: they fly, brace and land in turn
    state.counters["starts/frame"] =
        double(BehaviorGlueFake::Get().starts.size() - before) / double(std::max<int64_t>(state.iterations(), 1));
    gEngineFrameTime = 0.0f;
}
BENCHMARK(BM_AirborneReactions50)->Unit(benchmark::kMicrosecond);

} // namespace
