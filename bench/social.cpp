// Radius queries of the social system over a full pool of 850 members spread
// over a 200 m square in four factions: the grid query that targeting asks,
// keeping the enemies of the asker, and the plain relation query over the
// whole list for comparison. Each iteration is one query of 15 m.

#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"
#include "engine/base/EngineTime.h"
#include "game/components/SocialManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace Morvek;

constexpr int kMembers = int(kSocialPoolSize);
constexpr float kSide = 200.0f;
constexpr float kRadius = 15.0f;

struct Crowd {
    Crowd()
    {
        RenInitTable(false);
        MorvekResetEngineTime();
        gpLocationManager = new LocationManager;
        gpSocialManager = new SocialManager;
        const char* const factions[] = {"Player", "Rebels", "Guards", "Beasts"};
        for (int i = 0; i < kMembers; ++i) {
            Ren* ren = RenCreate(("m" + std::to_string(i)).c_str(), 0);
            gpLocationManager->GetOrCreateLocationComp(ren->renID);
            // A scattered but repeatable layout.
            const float x = float((i * 7919) % 2000) * 0.1f, z = float((i * 104729) % 2000) * 0.1f;
            RenRecordSetPosition(ren, VintraMath::Vec4(x, 0.0f, z, 1.0f));
            const char* faction = factions[i % 4];
            gpSocialManager->CreateSocialComp(ren->renID, eTargetPriorityEnemy, NameCrc(faction), faction);
            gpSocialManager->GetSocialComp(ren->renID)->socialFlags = eSocialFlagsEnemy;
            members.push_back(ren->renID);
        }
        gpSocialManager->SetWorldBounds(VintraMath::Vec4(-50, -50, -50, 1), VintraMath::Vec4(kSide + 50, 50, kSide + 50, 1));
    }
    ~Crowd()
    {
        delete gpSocialManager;
        gpSocialManager = nullptr;
        delete gpLocationManager;
        gpLocationManager = nullptr;
        RenDisposeTable();
    }
    std::vector<RenID> members;
};

void BM_SocialEnemiesInGridRadius850(benchmark::State& state)
{
    Crowd crowd;
    CompsInRadius<SocialComp> found;
    size_t q = 0;
    int kept = 0;
    for (auto _ : state) {
        const RenID asker = crowd.members[q++ % crowd.members.size()];
        const VintraMath::Vec4 centre = *RenGetPosition(asker);
        const int n = gpSocialManager->GetSocialCompsInGridRadius(centre, kRadius, found, kCompsInRadiusMax);
        for (int i = 0; i < n; ++i)
            kept += gpSocialManager->GetRelation(asker, found.comps[i]->renID) == kRelationEnemies;
        benchmark::DoNotOptimize(kept);
    }
}
BENCHMARK(BM_SocialEnemiesInGridRadius850)->Unit(benchmark::kMicrosecond);

void BM_SocialRelationQueryOverTheList850(benchmark::State& state)
{
    Crowd crowd;
    CompsInRadius<SocialComp> found;
    size_t q = 0;
    for (auto _ : state) {
        const RenID asker = crowd.members[q++ % crowd.members.size()];
        benchmark::DoNotOptimize(gpSocialManager->GetSocialCompsInRadiusByRelation(
            *RenGetPosition(asker), asker, kRadius, kRelationEnemies, found, kCompsInRadiusMax));
    }
}
BENCHMARK(BM_SocialRelationQueryOverTheList850)->Unit(benchmark::kMicrosecond);

} // namespace
