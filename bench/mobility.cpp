// One frame of 100 AI movers on a 20 × 20 grid of Nav Points 3 apart: each
// follows a path to the far side of the grid, crossing the others' paths, so
// local avoidance finds movers ahead. The frame is the mobility think pass
// (behaviours, path following, avoidance) and a stand-in for the AI
// locomotion that walks each Ren along its steering cursor. A mover that
// arrives is sent back across.

#include "bench/NavGridBench.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "game/ai/AIManager.h"
#include "game/components/EventManager.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/PathFinder.h"
#include "game/schemas/GameSchemas.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using VintraMath::Vec4;

constexpr int kSide = 20;
constexpr float kSpacing = 3.0f;
constexpr int kMovers = 100;
constexpr float kFrame = 1.0f / 30.0f;

struct Crowd {
    std::vector<Morvek::RenID> movers;
    std::vector<Vec4> goals[2];   // each mover walks between its two goals
    std::vector<int> trips = std::vector<int>(kMovers, 0);

    Crowd()
    {
        Morvek::RegisterAIAttribSchema();
        Morvek::RenInitTable(false);
        Morvek::gpLocationManager = new Morvek::LocationManager;
        Morvek::gpGameManager = new Morvek::GameManager;
        Morvek::gpAIManager = new Morvek::AIManager;
        Morvek::gpEventManager = new Morvek::EventManager;
        Morvek::gpMobilityManager = new Morvek::MobilityManager;
        Morvek::gpPathFinder = new Morvek::PathFinder;
        static NavGridBench grid("m", kSide, kSpacing, 2.0f);

        // Fifty movers in lanes on the west side walking east and fifty on
        // the south side walking north: the two streams cross.
        const float far = (kSide - 1) * kSpacing;
        for (int i = 0; i < kMovers; ++i) {
            const float lane = 1.5f + float(i / 2 % 50) * (far - 3.0f) / 50.0f;
            const bool east = i % 2 == 0;
            const Vec4 start = east ? Vec4(0.5f, 0.0f, lane) : Vec4(lane, 0.0f, 0.5f);
            const Vec4 goal = east ? Vec4(far - 0.5f, 0.0f, lane) : Vec4(lane, 0.0f, far - 0.5f);
            Morvek::Ren* ren = Morvek::RenCreate(("mover" + std::to_string(i)).c_str(), 0);
            Morvek::gpLocationManager->GetOrCreateLocationComp(ren->renID);
            Morvek::RenRecordSetPosition(ren, Vec4(start.x, start.y, start.z, 1.0f));
            Morvek::gpAIManager->CreateAIComp(ren->renID, 0);
            Morvek::gpAIManager->InitAIComp(ren->renID);
            Morvek::gpEventManager->CreateEventComp(ren->renID);
            Morvek::gpMobilityManager->CreateMobilityComp(ren->renID);
            Morvek::gpMobilityManager->InitMobilityComp(ren->renID);
            movers.push_back(ren->renID);
            goals[0].push_back(goal);
            goals[1].push_back(start);
        }
        for (int i = 0; i < kMovers; ++i)
            Send(i, 0);
    }

    void Send(int i, int which)
    {
        Morvek::MobilityComp* m = Morvek::FindMobilityComp(movers[size_t(i)]);
        m->RequestPathToPosition(goals[which][size_t(i)], 0.0f, Morvek::MobilityRequestParams());
    }

    // The think pass, then every mover walks along its cursor; one that has
    // stopped turns back.
    void Frame()
    {
        gEngineFrameTime = kFrame;
        gEngineGameTime += kFrame;
        Morvek::gpMobilityManager->ThinkAll();
        for (int i = 0; i < kMovers; ++i) {
            Morvek::MobilityComp* m = Morvek::FindMobilityComp(movers[size_t(i)]);
            Morvek::Ren* ren = Morvek::RenGetRecord(movers[size_t(i)]);
            const Vec4 at = *Morvek::RenRecordGetPosition(ren);
            const Vec4& v = m->cursor.velocity;
            Morvek::RenRecordSetPosition(ren, Vec4(at.x + v.x * kFrame, at.y, at.z + v.z * kFrame, 1.0f));
            if (!m->HasRequest())
                Send(i, int(++trips[size_t(i)] % 2));
        }
    }
};

void BM_HundredMoversFrame(benchmark::State& state)
{
    static Crowd crowd;
    for (int warm = 0; warm < 30; ++warm)
        crowd.Frame();
    int avoiding = 0, frames = 0;
    for (auto _ : state) {
        crowd.Frame();
        ++frames;
        for (Morvek::RenID ren : crowd.movers)
            avoiding += Morvek::FindMobilityComp(ren)->avoidMode != 0 ? 1 : 0;
    }
    state.counters["avoiding_per_frame"] = frames > 0 ? double(avoiding) / frames : 0.0;
}
BENCHMARK(BM_HundredMoversFrame)->Unit(benchmark::kMicrosecond);

} // namespace
