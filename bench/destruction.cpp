// The destructible-object spatial index as a frame uses it: three hundred
// objects of 1 to 6 units scattered over 700 x 700, each nudged a little
// every frame (so the insertion sort has work), one re-sort, then a thousand
// queries with boxes of 2 to 12 units walked to their end. One iteration is
// one frame; "owners" is the mean number of owners a query returns.
//
// The destruction frame: twenty awake objects of two hundred tets (columns
// of forty unit cubes falling free, pushed at the top, so that every tet moves)
// stepped in the 4 MiB load buffer, thought, and their tet textures written
// and uploaded on a device; one iteration is one frame. "allocs" counts the
// engine allocator's blocks a frame (the kit's own go through its hooks).
//
// Casts against destructible material: a thousand ray casts and two hundred
// sphere sweeps a frame over a hundred objects of two hundred tets.
//
// Proxies: 512 tet proxies keyed onto moving tets and handed to the physics
// world in one batch, and eight characters' seven-bone puppets driven from
// their bones' bodies; one iteration is one frame ("allocs" as above).
//
// Shields: twenty-four characters walking to and fro on a hundred slabs of
// two hundred tets, each shield querying its box, keeping its sixteen
// nearest tets and handing its bodies to the physics world; one iteration
// is one frame, "slots" the mean number of tets a shield mirrors.
//
// Streaming: the budgeted pass over three hundred sleeping and awake
// breakables while the player walks through them, one trade a frame at most.
#include "simulation/destruction/DMMComp.h"
#include "simulation/destruction/DMMRayCast.h"
#include "simulation/destruction/DMMSweptShape.h"
#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/DMMServices.h"
#include "simulation/destruction/DMMShield.h"
#include "simulation/destruction/DMMSpatialIndex.h"
#include "simulation/destruction/DMMTetProxy.h"

#include "bench/BenchMorvekDevice.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/CollisionSystem.h"
#include "physics/PhysicsComp.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "sdk/dmm/tests/KitMeshes.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"

#include "DMMScene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kObjects = 300;
constexpr int kQueries = 1000;
constexpr float kArea = 700.0f;

// A small fixed generator: the benchmark is the same every run.
struct BenchRandom {
    uint32_t seed = 12345;
    float Next()
    {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    }
};

void BM_DMMBoxQueriesPerFrame(benchmark::State& state)
{
    BenchRandom random;
    std::vector<std::unique_ptr<Morvek::DMMComp>> objects;
    for (int i = 0; i < kObjects; ++i) {
        auto comp = std::make_unique<Morvek::DMMComp>(Morvek::kNoRen);
        const float x = random.Next() * kArea, z = random.Next() * kArea, size = 1.0f + 5.0f * random.Next();
        comp->mWorldBox = VintraMath::BoundingBox({x, 0, z, 0}, {x + size, size, z + size, 0});
        comp->ResetSortNodes();
        Morvek::DMMInsertIntoSpatialIndex(comp.get());
        comp->mFlags |= Morvek::kDMMInSpatialIndex;
        objects.push_back(std::move(comp));
    }
    std::vector<VintraMath::BoundingBox> boxes;
    for (int q = 0; q < kQueries; ++q) {
        const float x = random.Next() * kArea, z = random.Next() * kArea, size = 2.0f + 10.0f * random.Next();
        boxes.emplace_back(VintraMath::Vec4{x, 0, z, 0}, VintraMath::Vec4{x + size, size, z + size, 0});
    }
    Morvek::DMMResortSpatialIndex();
    int64_t owners = 0;
    int frame = 0;
    for (auto _ : state) {
        // A tenth of them move a little, each back and forth on its turns
        // (every tenth frame), so the scene is the same however many frames
        // run: a step one way every frame would carry them all off in one
        // direction, and the figures would follow the iteration count.
        for (int i = frame % 10; i < kObjects; i += 10) {
            Morvek::DMMComp& c = *objects[size_t(i)];
            const float dx = ((frame / 10) & 1) ? 0.3f : -0.3f;
            c.mWorldBox.min.x += dx;
            c.mWorldBox.max.x += dx;
            c.RefreshSortKeys();
        }
        Morvek::DMMResortSpatialIndex();
        for (const VintraMath::BoundingBox& box : boxes) {
            Morvek::DMMCollisionIterator it(box);
            while (Morvek::DMMAxisSortNode* node = it.Next()) {
                benchmark::DoNotOptimize(node->owner);
                ++owners;
            }
        }
        ++frame;
    }
    state.counters["owners"] = benchmark::Counter(double(owners) / double(kQueries) / double(state.iterations()));
    objects.clear();
    Morvek::DMMClearSpatialIndex();
}
BENCHMARK(BM_DMMBoxQueriesPerFrame)->Unit(benchmark::kMillisecond);

constexpr int kFrameObjects = 20;
constexpr int kColumnCubes = 40;   // 200 tets

int gEngineAllocations = 0;
void CountEngineAllocation(void*, size_t, uint32_t, const char*) { ++gEngineAllocations; }
void IgnoreEngineFree(void*) {}
constexpr jov::AllocObserver kCountingObserver{&CountEngineAllocation, &IgnoreEngineFree};

dmmtest::Mesh FrameColumn(float x, float z)
{
    dmmtest::Mesh mesh;
    for (int level = 0; level <= kColumnCubes; ++level)
        for (int k = 0; k < 2; ++k)
            for (int i = 0; i < 2; ++i)
                mesh.positions.insert(mesh.positions.end(), {x + float(i), float(level), z + float(k)});
    for (int c = 0; c < kColumnCubes; ++c) {
        int32_t corner[8];
        for (int k = 0; k < 8; ++k)
            corner[k] = (k & 1) + 2 * ((k >> 2) & 1) + 4 * (c + ((k >> 1) & 1));
        dmmtest::AppendCubeTets(mesh, corner, c % 2 == 1);
    }
    return mesh;
}

// Argument 1 times the kit step alone, for the share the frame's own work adds.
void BM_DMMFrameTwentyAwakeObjects(benchmark::State& state)
{
    const bool kitStepOnly = state.range(0) != 0;
    Morvek::Device* device = bench_support::CreateBenchMorvekDevice();
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    Morvek::DMMServices savedServices = Morvek::GetDMMServices();
    Morvek::GetDMMServices().frameTime = [] { return 1.0f / 30.0f; };
    auto manager = std::make_unique<Morvek::DMMManager>(true, 0u, false);
    Morvek::gpDMMManager = manager.get();
    manager->mKit = dmmtest::Kit();
    manager->mScene = manager->mKit->CreateScene();
    Pixelux::Scene* scene = manager->mScene;
    scene->SetGravity(Pixelux::Vector{0.0f, -9.8f, 0.0f, 0.0f});
    scene->ReserveCapacity(1000, 2000, 20, 50);
    Pixelux::Material* material = scene->CreateMaterial();
    material->Set(Pixelux::kYoungsModulus, 20000.0f);
    material->Set(Pixelux::kPoissonsRatio, 0.3f);
    scene->SetDefaultMaterial(material);

    std::vector<std::unique_ptr<Morvek::DMMComp>> comps;
    for (int i = 0; i < kFrameObjects; ++i) {
        auto comp = std::make_unique<Morvek::DMMComp>(Morvek::RenID(1000 + i));  // no entity behind it
        Pixelux::Object* o = dmmtest::Build(scene, FrameColumn(float(i % 5) * 3.0f, float(i / 5) * 3.0f));
        o->SetUserData(comp.get());
        comp->mObject = o;
        comp->ReadObjectData();
        const uint32_t rows = (comp->mTetCount + 7) / 8;
        for (Morvek::TextureResource*& texture : comp->mTetTextures)
            texture = Morvek::TextureResource::Create(32, int(rows), D3DFMT_A32B32G32R32F);
        const size_t bytes = size_t(comp->mTetCount) * 64;
        comp->mWorldTets = static_cast<float*>(jov_alloc(16, bytes, 7, "bench tet buffer", __FILE__, __LINE__));
        std::memset(comp->mWorldTets, 0, bytes);
        comp->NumberTets();
        comp->mFlags |= Morvek::kDMMFullRefresh;
        comp->ActivateTetTexture();
        comp->mFlags |= Morvek::kDMMActivated;
        manager->mActiveBreakables.insert(comp.get());
        Morvek::DMMInsertIntoSpatialIndex(comp.get());
        comps.push_back(std::move(comp));
    }
    void* buffer = jov_alloc(16, 0x400000, 7, "bench load buffer", __FILE__, __LINE__);
    int frames = 0;
    int allocations = 0;
    uint64_t moving = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const float side = (frames / 15) % 2 ? -2.0f : 2.0f;
        for (const auto& comp : comps) {
            Pixelux::Object* o = comp->mObject;
            Pixelux::Node* top = o->BeginNodes() + 4 * kColumnCubes;
            o->AddVurorToNodes(top, top + 4, Pixelux::Vector{side, 0.0f, side, 0.0f});
        }
        gEngineAllocations = 0;
        jov::SetAllocObserver(&kCountingObserver);
        state.ResumeTiming();
        manager->Step(1.0f / 30.0f, buffer, 0x400000);
        if (!kitStepOnly) {
            manager->Think();
            for (const auto& comp : comps) {
                moving += comp->mMovingTetCount;
                comp->UpdateTetTexture();
            }
        }
        state.PauseTiming();
        jov::SetAllocObserver(nullptr);
        allocations += gEngineAllocations;
        ++frames;
        state.ResumeTiming();
    }
    state.counters["allocs"] = benchmark::Counter(double(allocations) / double(frames ? frames : 1));
    state.counters["moving"] = benchmark::Counter(double(moving) / double(frames ? frames : 1));
    jov_free(buffer);
    comps.clear();
    manager->mKit->DestroyScene(scene);
    manager->mScene = nullptr;
    manager.reset();
    Morvek::GetDMMServices() = savedServices;
    Morvek::DMMClearSpatialIndex();
    device->Shutdown();
}
BENCHMARK(BM_DMMFrameTwentyAwakeObjects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(150);

// Casts against destructible material as a frame of gameplay asks them: a
// hundred objects of two hundred tets (rows of small tets in 10 x 10 boxes
// spread over 400 x 400), a thousand face-level ray casts of 20 units and two
// hundred sphere sweeps of 10 units with a radius of 0.5. One iteration is
// one frame; "hits" is the share of casts that hit something.
constexpr int kCastObjects = 100;
constexpr int kCastTets = 200;
constexpr int kRays = 1000;
constexpr int kSweeps = 200;

void BM_DMMCastsPerFrame(benchmark::State& state)
{
    BenchRandom random;
    MorvekPhysicsManager_Havok physics;
    std::vector<unsigned char> stack(1 << 20);
    physics.Init(stack.data(), stack.size(), false, nullptr, nullptr);
    auto* world = new MorvekPhysicsWorld_Havok;
    world->InitDefault();
    MorvekPhysics::SphereShapeDesc ballShape;
    ballShape.radius = 0.5f;
    MorvekPhysicsEntity_Base* ball = world->CreateSphereBody(false, ballShape, VintraMath::Vec4(0, 0, 0, 1));

    Morvek::ModelDMMData mesh;
    float restPositions[3] = {};
    mesh.tetVertices = restPositions;   // only looked at for being there
    std::vector<std::unique_ptr<Morvek::DMMComp>> objects;
    for (int i = 0; i < kCastObjects; ++i) {
        auto comp = std::make_unique<Morvek::DMMComp>(Morvek::kNoRen);
        const float x = random.Next() * 400.0f, z = random.Next() * 400.0f;
        comp->mTetCount = kCastTets;
        comp->mWorldTets = static_cast<float*>(jov_alloc(16, kCastTets * 16 * sizeof(float), 7, "bench", "", 0));
        for (int t = 0; t < kCastTets; ++t) {
            float* r = comp->mWorldTets + t * 16;
            const float bx = x + float(t % 10), by = float(t / 10 % 10), bz = z + float(t / 100) * 5.0f;
            const float corners[4][3] = {{bx, by, bz}, {bx + 1, by, bz}, {bx, by + 1, bz}, {bx, by, bz + 1}};
            for (int k = 0; k < 4; ++k) {
                r[k] = corners[k][0];
                r[4 + k] = corners[k][1];
                r[8 + k] = corners[k][2];
            }
        }
        comp->mMeshData = &mesh;
        comp->mCollisionMask = 0x9;
        comp->mFlags |= Morvek::kDMMInView;
        comp->mWorldBox = VintraMath::BoundingBox({x, 0, z, 0}, {x + 10, 10, z + 10, 0});
        comp->ResetSortNodes();
        Morvek::DMMInsertIntoSpatialIndex(comp.get());
        comp->mFlags |= Morvek::kDMMInSpatialIndex;
        objects.push_back(std::move(comp));
    }
    Morvek::DMMResortSpatialIndex();
    std::vector<MorvekPhysics::CastInput> rays(kRays), sweeps(kSweeps);
    auto segment = [&](MorvekPhysics::CastInput& in, float length, uint32_t word) {
        const float x = random.Next() * 400.0f, y = random.Next() * 10.0f, z = random.Next() * 400.0f;
        const float a = random.Next() * 6.2831853f;
        in.from = VintraMath::Vec4(x, y, z, 1);
        in.to = VintraMath::Vec4(x + std::cos(a) * length, y, z + std::sin(a) * length, 1);
        in.collisionWord = word;
    };
    for (auto& in : rays)
        segment(in, 20.0f, Morvek::kDMMCastTetFaces);
    for (auto& in : sweeps) {
        segment(in, 10.0f, Morvek::kDMMCastEllipsoid);
        in.sweptEntity = ball;
    }
    int64_t hits = 0;
    for (auto _ : state) {
        for (const auto& in : rays) {
            VintraMath::Vec4 p, n;
            float d = 0.0f;
            hits += Morvek::DMMCastRay(nullptr, in, &p, &n, &d, nullptr, 8) ? 1 : 0;
        }
        for (const auto& in : sweeps) {
            MorvekPhysics::CastHit hit;
            Morvek::Ren* owner = nullptr;
            uint32_t count = 0;
            hits += Morvek::DMMCastSweptShape(nullptr, in, &hit, &owner, 1, &count) ? 1 : 0;
        }
    }
    state.counters["hits"] = benchmark::Counter(double(hits) / double(kRays + kSweeps) / double(state.iterations()));
    for (auto& comp : objects)
        comp->mMeshData = nullptr;
    objects.clear();
    Morvek::DMMClearSpatialIndex();
}
BENCHMARK(BM_DMMCastsPerFrame)->Unit(benchmark::kMillisecond);

} // namespace

constexpr uint32_t kBenchTetProxies = 512;
constexpr int kBenchCharacters = 8;

void BM_DMMProxiesPerFrame(benchmark::State& state)
{
    MorvekPhysicsManager_Havok physics;
    std::vector<unsigned char> stack(1 << 20);
    physics.Init(stack.data(), stack.size(), false, nullptr, nullptr);
    auto* world = new MorvekPhysicsWorld_Havok;
    world->InitDefault();
    CollisionSystem::SetWorld(world);
    Morvek::DMMServices savedServices = Morvek::GetDMMServices();
    Morvek::GetDMMServices().frameTime = [] { return 1.0f / 30.0f; };
    auto manager = std::make_unique<Morvek::DMMManager>(true, 0u, false);
    Morvek::gpDMMManager = manager.get();
    manager->CreateTetProxies(int(kBenchTetProxies));

    // One object of 512 tets that can still fracture (no tet is interior).
    auto tets = std::make_unique<Morvek::DMMComp>(Morvek::kNoRen);
    tets->mTetCount = kBenchTetProxies;
    tets->mMaxNodes = 1;
    tets->mWorldTets = static_cast<float*>(jov_alloc(16, kBenchTetProxies * 64, 7, "bench", "", 0));
    const auto writeTets = [&](float shift) {
        for (uint32_t t = 0; t < kBenchTetProxies; ++t) {
            float* r = tets->mWorldTets + t * 16;
            const float bx = float(t % 16) + shift, by = float(t / 16 % 16), bz = float(t / 256) * 2.0f;
            const float corners[4][3] = {{bx, by, bz}, {bx + 1, by, bz}, {bx, by + 1, bz}, {bx, by, bz + 1}};
            for (int k = 0; k < 4; ++k)
                r[k] = corners[k][0], r[4 + k] = corners[k][1], r[8 + k] = corners[k][2];
        }
    };
    writeTets(0.0f);
    tets->mTetProxySet.Create(tets.get());
    tets->mTetProxySet.Build();

    // Eight puppets of 21 nodes, their bones' bodies a little apart.
    manager->mKit = dmmtest::Kit();
    manager->mScene = manager->mKit->CreateScene();
    Pixelux::Scene* scene = manager->mScene;
    scene->ReserveCapacity(400, 200, 20, 50);
    scene->SetDefaultMaterial(scene->CreateMaterial());
    static const char* const kBones[Morvek::kDMMPuppetBoneCount] = {"hips[0]", "spine[3]", "neck[2]", "lHand[0]",
                                                                    "rHand[0]", "lFoot[0]", "rFoot[0]"};
    static const float kAt[Morvek::kDMMPuppetBoneCount][3] = {{0, 1, 0},       {0, 1.5f, 0},     {0, 2, 0},
                                                              {-0.6f, 1.4f, 0.1f}, {0.6f, 1.4f, 0.1f},
                                                              {-0.2f, 0.2f, 0.2f}, {0.2f, 0.2f, -0.2f}};
    std::vector<std::unique_ptr<Morvek::PhysicsComp>> bodies;
    std::vector<std::unique_ptr<Morvek::DMMComp>> puppets;
    std::vector<std::vector<MorvekPhysicsEntity_Base*>> bones(kBenchCharacters);
    for (int c = 0; c < kBenchCharacters; ++c) {
        auto body = std::make_unique<Morvek::PhysicsComp>(0u, nullptr);
        uint32_t crcs[Morvek::kDMMPuppetBoneCount];
        for (int b = 0; b < Morvek::kDMMPuppetBoneCount; ++b) {
            MorvekPhysics::BoxShapeDesc box;
            box.halfExtents = {0.1f, 0.1f, 0.1f};
            MorvekPhysicsEntity_Base* e =
                world->CreateBoxBody(false, box, VintraMath::Vec4(kAt[b][0] + float(c) * 3.0f, kAt[b][1], kAt[b][2], 1));
            crcs[b] = NameCrc(kBones[b]);
            body->bodies.push_back({e, crcs[b], -1, 1});
            bones[size_t(c)].push_back(e);
        }
        auto puppet = std::make_unique<Morvek::DMMComp>(Morvek::kNoRen);
        puppet->mObject = scene->CreateObject(21, 10);
        puppet->BuildPuppet(body.get(), Morvek::kDMMPuppetBoneCount, crcs);
        puppet->mFlags |= Morvek::kDMMReactsToGrip | Morvek::kDMMCharacterProxy;
        puppet->ReadObjectData();
        bodies.push_back(std::move(body));
        puppets.push_back(std::move(puppet));
    }

    int frames = 0, allocations = 0;
    jov::SetAllocObserver(&kCountingObserver);
    for (auto _ : state) {
        writeTets(0.01f * float(frames % 2));  // every tet moves each frame
        tets->mTetProxySet.MarkSyncNeeded();
        tets->mTetProxySet.Sync();
        for (int c = 0; c < kBenchCharacters; ++c)
            puppets[size_t(c)]->DrivePuppet(Morvek::kDMMPuppetBoneCount, bones[size_t(c)].data(), 1.0f / 30.0f);
        ++frames;
    }
    allocations = gEngineAllocations;
    jov::SetAllocObserver(nullptr);
    gEngineAllocations = 0;
    state.counters["allocs"] = frames ? double(allocations) / frames : 0.0;

    tets->mTetProxySet.Destroy();
    jov_free(tets->mWorldTets);
    tets->mWorldTets = nullptr;
    for (auto& puppet : puppets) {
        scene->DestroyObject(puppet->mObject);
        puppet->mObject = nullptr;
    }
    puppets.clear();
    tets.reset();
    manager->ReleaseTetProxies();
    manager->mKit->DestroyScene(manager->mScene);
    manager->mScene = nullptr;
    manager.reset();
    bodies.clear();
    Morvek::GetDMMServices() = savedServices;
    CollisionSystem::SetWorld(nullptr);
}
BENCHMARK(BM_DMMProxiesPerFrame)->Unit(benchmark::kMillisecond);


// Slabs of unit cubes, nx by nz, one layer, with their lowest corner at (x, 0, z).
dmmtest::Mesh BenchSlab(int nx, int nz, float x, float z)
{
    dmmtest::Mesh mesh;
    const auto node = [&](int i, int level, int k) { return int32_t((level * (nz + 1) + k) * (nx + 1) + i); };
    for (int level = 0; level < 2; ++level)
        for (int k = 0; k <= nz; ++k)
            for (int i = 0; i <= nx; ++i)
                mesh.positions.insert(mesh.positions.end(), {x + float(i), float(level), z + float(k)});
    for (int k = 0; k < nz; ++k)
        for (int i = 0; i < nx; ++i) {
            int32_t corner[8];
            for (int c = 0; c < 8; ++c)
                corner[c] = node(i + (c & 1), (c >> 1) & 1, k + ((c >> 2) & 1));
            dmmtest::AppendCubeTets(mesh, corner, (i + k) % 2 == 1);
        }
    return mesh;
}

// The destructible objects of the shield and streaming benchmarks: kit
// objects of the slabs' meshes, each bound to an entity of the table, with
// world tets and filed in the spatial index.
struct BenchSlabWorld {
    MorvekPhysicsManager_Havok physics;
    std::vector<unsigned char> stack = std::vector<unsigned char>(1 << 20);
    MorvekPhysicsWorld_Havok* world = nullptr;
    Morvek::DMMServices savedServices = Morvek::GetDMMServices();
    std::unique_ptr<Morvek::DMMManager> manager;
    Morvek::ModelDMMData meshData;
    float restPositions[3] = {};
    std::vector<std::unique_ptr<Morvek::DMMComp>> objects;
    std::vector<std::unique_ptr<Morvek::LocationComp>> locations;

    explicit BenchSlabWorld(bool activationHeap)
    {
        physics.Init(stack.data(), stack.size(), false, nullptr, nullptr);
        world = new MorvekPhysicsWorld_Havok;
        world->InitDefault();
        CollisionSystem::SetWorld(world);
        Morvek::RenInitTable(false);
        manager = std::make_unique<Morvek::DMMManager>(true, 0u, activationHeap);
        Morvek::gpDMMManager = manager.get();
        manager->mKit = dmmtest::Kit();
        manager->mScene = manager->mKit->CreateScene();
        manager->mScene->ReserveCapacity(80000, 80000, 400, 50);
        manager->mScene->SetDefaultMaterial(manager->mScene->CreateMaterial());
        meshData.tetVertices = restPositions;   // only looked at for being there
    }
    ~BenchSlabWorld()
    {
        for (auto& comp : objects) {
            comp->mMeshData = nullptr;
            manager->mScene->DestroyObject(comp->mObject);
            comp->mObject = nullptr;
            jov_free(comp->mWorldTets);
            comp->mWorldTets = nullptr;
        }
        objects.clear();
        Morvek::DMMClearSpatialIndex();
        manager->mBreakableComps.clear();
        manager->mActiveBreakables.clear();
        manager->mDirtyBreakables.clear();
        manager->mKit->DestroyScene(manager->mScene);
        manager->mScene = nullptr;
        manager.reset();
        Morvek::gpDMMManager = nullptr;
        Morvek::RenDisposeTable();
        locations.clear();
        Morvek::GetDMMServices() = savedServices;
        CollisionSystem::SetWorld(nullptr);
    }
    Morvek::RenID Placed(const char* name, float x, float y, float z)
    {
        Morvek::Ren* ren = Morvek::RenCreate(name, 0);
        auto location = std::make_unique<Morvek::LocationComp>();
        location->matrix.m[3][0] = x, location->matrix.m[3][1] = y, location->matrix.m[3][2] = z;
        ren->location = location.get();
        locations.push_back(std::move(location));
        return ren->renID;
    }
    // Shield queries need the world tets and the index; streaming wakes and
    // files its objects itself.
    Morvek::DMMComp* AddSlab(int nx, int nz, float x, float z, bool forQueries)
    {
        const dmmtest::Mesh mesh = BenchSlab(nx, nz, x, z);
        auto comp = std::make_unique<Morvek::DMMComp>(Placed("slab", x, 0.0f, z));
        comp->mObject = dmmtest::Build(manager->mScene, mesh);
        comp->mNodeCount = comp->mNodeCountSeen = comp->mMaxNodes = mesh.NodeCount();
        comp->mTetCount = mesh.TetCount();
        comp->mWorldBox = VintraMath::BoundingBox({x, 0, z, 0}, {x + float(nx), 1, z + float(nz), 0});
        manager->mBreakableComps.insert(comp.get());
        objects.push_back(std::move(comp));
        Morvek::DMMComp* added = objects.back().get();
        if (forQueries)
            FileForQueries(added, mesh);
        return added;
    }
    void FileForQueries(Morvek::DMMComp* comp, const dmmtest::Mesh& mesh)
    {
        comp->mWorldTets = static_cast<float*>(jov_alloc(16, size_t(comp->mTetCount) * 64, 7, "bench", "", 0));
        for (uint32_t t = 0; t < comp->mTetCount; ++t)
            for (int k = 0; k < 4; ++k) {
                const float* p = &mesh.positions[size_t(mesh.indices[4 * t + uint32_t(k)]) * 3];
                float* r = comp->mWorldTets + t * 16;
                r[k] = p[0], r[4 + k] = p[1], r[8 + k] = p[2];
            }
        comp->mMeshData = &meshData;
        comp->mCollisionMask = 0x9;
        comp->mFlags |= Morvek::kDMMInView;
        comp->ResetSortNodes();
        Morvek::DMMInsertIntoSpatialIndex(comp);
        comp->mFlags |= Morvek::kDMMInSpatialIndex;
    }
};

uint32_t gBenchFrame = 0;
float gBenchWalk = 0.0f;

constexpr int kShieldObjects = 100;
constexpr int kShieldCharacters = 24;

void BM_DMMShieldsPerFrame(benchmark::State& state)
{
    BenchSlabWorld slabs(false);
    Morvek::DMMServices& services = Morvek::GetDMMServices();
    services.frameTime = [] { return 1.0f / 30.0f; };
    services.frameCounter = [] { return gBenchFrame; };
    services.characterMotion = [](Morvek::RenID, VintraMath::Vec4& out) {
        out = VintraMath::Vec4(gBenchWalk, 0, 0, 0);
        return true;
    };
    for (int i = 0; i < kShieldObjects; ++i)
        slabs.AddSlab(5, 8, float(i % 10) * 12.0f, float(i / 10) * 12.0f, true);   // 200 tets each
    Morvek::DMMResortSpatialIndex();
    std::vector<std::unique_ptr<Morvek::DMMShield>> shields;
    std::vector<Morvek::LocationComp*> walkers;
    for (int c = 0; c < kShieldCharacters; ++c) {
        const int slab = c * 4;
        const Morvek::RenID ren =
            slabs.Placed("walker", float(slab % 10) * 12.0f + 2.5f, 1.0f, float(slab / 10) * 12.0f + 4.0f);
        shields.emplace_back(new Morvek::DMMShield);
        shields.back()->Configure(1.8f, 0.6f, 0.9f, 3.6f, 0.3f, 0.5f, 1.0f, ren);
        walkers.push_back(Morvek::RenGetRecord(ren)->location);
    }
    int64_t slots = 0;
    int frames = 0;
    for (auto _ : state) {
        gBenchWalk = (frames / 30) % 2 ? -3.0f : 3.0f;   // a second one way, a second back
        ++gBenchFrame;
        for (int c = 0; c < kShieldCharacters; ++c) {
            VintraMath::Mat44& m = walkers[size_t(c)]->matrix;
            m.m[3][0] += gBenchWalk / 30.0f;
            shields[size_t(c)]->DragObjects(VintraMath::Vec4(m.m[3][0], m.m[3][1], m.m[3][2], 1.0f));
            slots += shields[size_t(c)]->SlotCount();
        }
        ++frames;
    }
    state.counters["slots"] = frames ? double(slots) / double(frames) / kShieldCharacters : 0.0;
    shields.clear();
}
BENCHMARK(BM_DMMShieldsPerFrame)->Unit(benchmark::kMillisecond);

constexpr int kStreamObjects = 300;
Morvek::RenID gBenchPlayer = Morvek::kNoRen;

void BM_DMMStreamingPass(benchmark::State& state)
{
    // The budgeted pass called directly; the kit object here has no hooks of
    // ours, so its wakes stay on the plain heap (the heap test finds room).
    BenchSlabWorld slabs(false);
    Morvek::DMMServices& services = Morvek::GetDMMServices();
    services.frameTime = [] { return 1.0f / 30.0f; };
    services.playerRen = [] { return gBenchPlayer; };
    BenchRandom random;
    for (int i = 0; i < kStreamObjects; ++i) {
        Morvek::DMMComp* comp = slabs.AddSlab(1, 1, random.Next() * 300.0f, random.Next() * 300.0f, false);
        if (i % 5 == 0)
            comp->EnableObject();
    }
    Morvek::DMMResortSpatialIndex();
    gBenchPlayer = slabs.Placed("player", 0.0f, 0.0f, 150.0f);
    VintraMath::Mat44& at = Morvek::RenGetRecord(gBenchPlayer)->location->matrix;
    int frames = 0;
    for (auto _ : state) {
        at.m[3][0] = float(frames % 600) * 0.5f;   // across the field in twenty seconds
        slabs.manager->StreamWithBudget();
        ++frames;
    }
    state.counters["active"] = double(slabs.manager->mActiveBreakables.size());
    for (auto& comp : slabs.objects)
        comp->DisableObject();
    gBenchPlayer = Morvek::kNoRen;
}
BENCHMARK(BM_DMMStreamingPass)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
