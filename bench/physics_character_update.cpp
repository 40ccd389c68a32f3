// 100 engine characters walking in circles across a room 40 m across with
// ledges of 0.3 and 0.6, ramps of 30 and 60 degrees and the game's collision
// filter; each may step up 0.4 and down 0.5. Each iteration is one Update of
// every character; the world's own step runs outside the timing. The
// µs-per-Update counter is the figure to compare (the library prints it with
// an "s" suffix; the figure is µs).

#include "physics/tests/CharacterRoom.h"

#include "physics/MorvekPhysicsManager_Havok.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 30.0f;

struct Room {
    std::vector<unsigned char> stack = std::vector<unsigned char>(1 << 22);
    std::unique_ptr<MorvekPhysicsManager_Havok> manager = std::make_unique<MorvekPhysicsManager_Havok>();
    MorvekPhysicsWorld_Havok* world = nullptr;
    std::vector<MorvekPhysicsCharacter_Havok*> walkers;

    Room()
    {
        manager->Init(stack.data(), stack.size(), false, nullptr, nullptr);
        world = new MorvekPhysicsWorld_Havok;
        world->InitDefault();
        CharacterRoom::Floor(*world);
        for (int i = 0; i < 4; ++i) {
            const float x = -16.0f + 8.0f * float(i);
            CharacterRoom::Box(*world, x, 0.15f, -8.0f, 2.0f, 0.15f, 2.0f);  // ledges 0.3 high
            CharacterRoom::Box(*world, x, 0.3f, 8.0f, 2.0f, 0.3f, 2.0f);     // and 0.6 high
            CharacterRoom::Ramp(*world, x + 4.0f, i % 2 ? 30.0f : 60.0f)->GetRigidBody()->setPosition(
                hkVector4(x + 4.0f, -0.5f, 0.0f));
        }
        for (int i = 0; i < 100; ++i) {
            MorvekPhysicsCharacter_Havok* c =
                CharacterRoom::Walker(*world, -18.0f + 3.6f * float(i % 10), 0.01f, -18.0f + 3.6f * float(i / 10));
            c->SetMaxStepUpHeight(0.4f);
            c->SetMaxStepDownHeight(0.5f);
            walkers.push_back(c);
        }
    }
    ~Room() { manager.reset(); }  // destroys the walkers, the room and the world
};

void BM_CharacterUpdates(benchmark::State& state)
{
    Room room;
    int step = 0;
    for (auto _ : state) {
        const float t = float(step) * kDt;
        for (size_t i = 0; i < room.walkers.size(); ++i) {
            MorvekPhysicsCharacter_Havok* c = room.walkers[i];
            const float phase = 0.3f * t + float(i);
            VintraMath::Vec4 v;
            c->GetLinearVelocity(v);
            const float fall = c->GetSupportInfo(nullptr, nullptr, nullptr, nullptr, nullptr) ? 0.0f : v.y - 9.8f * kDt;
            c->SetLinearVelocity(VintraMath::Vec4(3.0f * std::cos(phase), fall, 3.0f * std::sin(phase), 0.0f));
            c->Update(kDt, nullptr);
        }
        state.PauseTiming();
        room.world->Step(kDt, false);
        ++step;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(room.walkers.size()));
    state.counters["us_per_update"] = benchmark::Counter(static_cast<double>(room.walkers.size()) * 1e-6,
                                                         benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
}
BENCHMARK(BM_CharacterUpdates)->Unit(benchmark::kMillisecond);

} // namespace
