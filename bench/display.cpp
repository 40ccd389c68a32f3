// The per-frame submit of display components: 2,000 entities, each with a
// model instance of three render items, spread over ten visible sectors.
// "List" walks the manager's list on the main thread (a world without
// sectors); "Tasks" gathers the visible sectors' entities and runs the two
// submit tasks. "Steady" frames find nothing moved; "Moved" frames re-place
// every instance. Times are per frame.

#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenHooks.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace Morvek;

constexpr int kEntities = 2000;
constexpr int kItems = 3;
constexpr int kSectors = 10;

// Holds one benchmark's scene. Much of it is reached through process-wide tables and the global
// pointers set below, so only one World may exist at a time.
struct World {
    // Sized once and never grown, because model.meshes points straight into this vector's storage.
    std::vector<ModelMesh> meshes = std::vector<ModelMesh>(kItems);
    Model model;
    std::vector<std::unique_ptr<LocationComp>> locations;
    DisplayManager* manager = nullptr;
    MorvekGfx gfx;

    explicit World(bool sectors)
    {
        for (int m = 0; m < kItems; ++m) {
            meshes[size_t(m)].submeshNameCrc = uint32_t(100 + m);
            meshes[size_t(m)].flags = 0;
            meshes[size_t(m)].boundsCenter = VintraMath::Vec4(float(m), 0, 0, 1);
            meshes[size_t(m)].boundsExtents = VintraMath::Vec4(1, 1, 1, 0);
            meshes[size_t(m)].bonePalette = nullptr;
        }
        model.meshCount = kItems;
        model.meshes = meshes.data();
        model.skeleton = nullptr;
        // The benchmarks share one process, so each World resets the global tables before filling
        // them instead of inheriting the previous run's entries.
        ResetRenHooks();
        RenInitTable(false);
        InitRenderItemPool();
        ResetModelInstanceHeaders();
        ResetDisplayHooks();
        ResetSectors();
        SectorSystem& system = GetSectorSystem();
        for (int s = 0; s < kSectors; ++s)
            AppendSector()->visibleStamp = system.visitStamp;
        system.enabled = sectors ? 1 : 0;
        // Sets one low bit per sector: for ten sectors, (1 << 10) - 1 = 0x3FF. The shift needs
        // kSectors below 64.
        system.visibleMask[0] = (uint64_t(1) << kSectors) - 1;
        gpMorvekGfx = &gfx;
        manager = new DisplayManager;
        gpDisplayManager = manager;
        for (int e = 0; e < kEntities; ++e) {
            Ren* ren = RenCreate("entity", 0);
            // Each location has its own heap block, so the raw pointers taken below stay valid
            // when the vector grows.
            locations.push_back(std::make_unique<LocationComp>());
            LocationComp& location = *locations.back();
            // Lays the entities on a grid 100 wide and 20 deep: entity 1234 stands at x = 34, z =
            // 12.
            location.matrix.m[3][0] = float(e % 100);
            location.matrix.m[3][2] = float(e / 100);
            location.ren = ren;
            location.renID = ren->renID;
            // The sector is recorded twice, here as a mask bit and below in the sector's member
            // list, and both must use the same index. Entity 1234 goes to sector 4; each sector
            // gets 200 entities.
            location.sectors.sectors = SectorMask::Bit(e % kSectors);
            ren->location = &location;
            system.sectors[uint32_t(e % kSectors)].AddMember(ren->renID);
            DisplayComp* comp = manager->CreateComp(ren->renID, 0);
            comp->modelInstance = ModelInstance::Create(&model, 1, nullptr);
            ModelInstance::AllocateHeader(comp->modelInstance, 1);
            // Points at the location's own mask, so the location has to outlive the instance's use
            // of it.
            comp->modelInstance->sectorMembership = reinterpret_cast<const uint32_t*>(&location.sectors);
            ModelInstance::BuildRenderItems(comp->modelInstance, 0x1, nullptr);
            comp->alpha = 0.5f;
        }
        manager->SubmitAll();   // the first placements
    }
    ~World()
    {
        // Runs in the destructor body, before the members are destroyed, so the locations, model
        // and gfx still exist while the manager is torn down.
        delete manager;
        gpDisplayManager = nullptr;
        gpMorvekGfx = nullptr;
        RenDisposeTable();
        ResetSectors();
        ResetModelInstanceHeaders();
        InitRenderItemPool();
    }
    void MoveAll()
    {
        // Only the flag is set; the matrices keep their values, so Moved frames place every
        // instance where it already was.
        for (DisplayComp* c = manager->GetHead(); c; c = c->next)
            c->firstUpdate = 1;
    }
};

void Run(benchmark::State& state, bool sectors, bool moved)
{
    // Built before the loop, so setup and the first placements stay out of the timings.
    World world(sectors);
    for (auto _ : state) {
        // Gives each iteration a new frame id, so that it counts as a separate frame.
        world.gfx.NextFrameId();
        if (moved)
            world.MoveAll();
        world.manager->SubmitAll();
        benchmark::ClobberMemory();
    }
    // Both counters are fixed workload sizes, 2000 and 6000, not measured results.
    state.counters["entities"] = kEntities;
    state.counters["items"] = kEntities * kItems;
}

void BM_SubmitAll_List_Steady(benchmark::State& state) { Run(state, false, false); }
void BM_SubmitAll_Tasks_Steady(benchmark::State& state) { Run(state, true, false); }
void BM_SubmitAll_List_Moved(benchmark::State& state) { Run(state, false, true); }
void BM_SubmitAll_Tasks_Moved(benchmark::State& state) { Run(state, true, true); }

} // namespace

BENCHMARK(BM_SubmitAll_List_Steady)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SubmitAll_Tasks_Steady)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SubmitAll_List_Moved)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SubmitAll_Tasks_Moved)->Unit(benchmark::kMicrosecond);
