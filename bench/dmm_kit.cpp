// Fifty columns of twenty unit cubes (a hundred tets each) standing side by
// side on anchored bases, ten of them awake and pushed at the top every
// step, the rest asleep; each iteration is one step of 1/30 s with the
// engine's 4 MiB scratch on the kit's own (inline) worker hooks. allocs is
// the kit's allocations per step through its memory hooks.
//
// And the training room's pillar on the floor, with the engine's worker
// pool behind the kit's worker hooks: argument 0 is the rubble of the
// broken pillar, one object of 48 loose cubes 0.3 across (240 tets, 48
// islands), argument 1 the pillar standing whole on its anchored base
// (0.6 x 1.8 x 0.6 in cubes of 0.3, 120 tets, one island), on a fixed floor
// box of five tets 12 x 1 x 10, nudged every step so that it stays awake.
// CPU is the calling thread's; contacts is the contacts reported per step.
#include "sdk/dmm/tests/KitMeshes.h"

#include "JovTech/Core/LibJOV/JOVMultiproc.h"
#include "platform/win32/ShellSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kObjects = 50;
constexpr int kAwake = 10;
constexpr int kCubes = 20;
constexpr float kStep = 1.0f / 30.0f;
constexpr float kSpacing = 3.0f;

int g_allocations = 0;

void* CountingMalloc(size_t size, size_t alignment, const char*)
{
    ++g_allocations;
    return std::aligned_alloc(alignment < 16 ? 16 : alignment, (size + 15) / 16 * 16);
}

// Twenty cubes stacked along y; node (x, level, z) is x + 2z + 4 level.
dmmtest::Mesh TallColumn(float x, float z)
{
    dmmtest::Mesh mesh;
    for (int level = 0; level <= kCubes; ++level)
        for (int k = 0; k < 2; ++k)
            for (int i = 0; i < 2; ++i)
                mesh.positions.insert(mesh.positions.end(), {x + float(i), float(level), z + float(k)});
    for (int c = 0; c < kCubes; ++c) {
        int32_t corner[8];
        for (int k = 0; k < 8; ++k)
            corner[k] = (k & 1) + 2 * ((k >> 2) & 1) + 4 * (c + ((k >> 1) & 1));
        dmmtest::AppendCubeTets(mesh, corner, c % 2 == 1);
    }
    return mesh;
}

void BM_DmmStepFiftyObjectsTenAwake(benchmark::State& state)
{
    Pixelux::DMM* kit = dmmtest::Kit();
    kit->SetMalloc(CountingMalloc);
    Pixelux::Scene* scene = kit->CreateScene();
    scene->SetGravity(Pixelux::Vector{0.0f, -9.8f, 0.0f, 0.0f});
    scene->ReserveCapacity(1000, 2000, 20, 50);
    Pixelux::Material* material = scene->CreateMaterial();
    material->Set(Pixelux::kYoungsModulus, 20000.0f);
    material->Set(Pixelux::kPoissonsRatio, 0.3f);
    material->Set(Pixelux::kRaleighDamp, 3.0f);
    scene->SetDefaultMaterial(material);
    std::vector<Pixelux::Object*> awake;
    for (int i = 0; i < kObjects; ++i) {
        Pixelux::Object* o = dmmtest::Build(scene, TallColumn(float(i % 10) * kSpacing, float(i / 10) * kSpacing));
        o->SetGroupBits(1);
        o->SetCollideBits(0x1f);
        for (Pixelux::Node* n = o->BeginNodes(); n != o->EndNodes(); ++n)
            if (n->GetPos().y <= 0.0f)
                n->SetNodeState(Pixelux::kNodeAnchored);
        if (i % (kObjects / kAwake) == 0)
            awake.push_back(o);
        else
            o->SetObjectState(Pixelux::kObjectAsleep);
    }
    std::vector<Pixelux::Vector> buffer(0x400000 / sizeof(Pixelux::Vector));
    int stepsRun = 0;
    int allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const float side = (stepsRun / 15) % 2 ? -2.0f : 2.0f;
        for (Pixelux::Object* o : awake) {
            Pixelux::Node* top = o->BeginNodes() + 4 * kCubes;
            o->AddVurorToNodes(top, top + 4, Pixelux::Vector{side, 0.0f, side, 0.0f});
        }
        g_allocations = 0;
        state.ResumeTiming();
        scene->Step(kStep, buffer.data(), buffer.size() * sizeof(Pixelux::Vector));
        allocations += g_allocations;
        ++stepsRun;
    }
    int summaries = 0;
    scene->GetContacts(&summaries);
    int stillAwake = 0;
    for (Pixelux::Object* const* o = scene->BeginObjects(); o != scene->EndObjects(); ++o)
        stillAwake += ((*o)->GetObjectState() & Pixelux::kObjectAsleep) ? 0 : 1;
    state.counters["awake"] = benchmark::Counter(double(stillAwake));
    state.counters["allocs"] = benchmark::Counter(double(allocations) / double(stepsRun ? stepsRun : 1));
    state.counters["summaries"] = benchmark::Counter(double(summaries));
    kit->DestroyScene(scene);
    kit->SetMalloc(nullptr);
}
BENCHMARK(BM_DmmStepFiftyObjectsTenAwake)->Unit(benchmark::kMillisecond)->Iterations(300)->Repetitions(3);

constexpr int kRubbleColumns = 8;
constexpr int kRubbleRows = 6;
constexpr float kRubbleSize = 0.3f;

dmmtest::Mesh Rubble()
{
    dmmtest::Mesh mesh;
    for (int r = 0; r < kRubbleRows; ++r)
        for (int c = 0; c < kRubbleColumns; ++c) {
            const int32_t first = int32_t(mesh.NodeCount());
            int32_t corner[8];
            for (int k = 0; k < 8; ++k) {
                mesh.positions.insert(mesh.positions.end(),
                                      {-1.6f + 0.4f * float(c) + kRubbleSize * float(k & 1),
                                       kRubbleSize * float((k >> 1) & 1),
                                       -1.2f + 0.4f * float(r) + kRubbleSize * float((k >> 2) & 1)});
                corner[k] = first + k;
            }
            dmmtest::AppendCubeTets(mesh, corner, (r + c) % 2 == 1);
        }
    return mesh;
}

// The pillar before it breaks: 0.6 x 1.8 x 0.6 in cubes of 0.3 (120 tets).
dmmtest::Mesh Pillar()
{
    dmmtest::Mesh mesh;
    for (int y = 0; y <= 6; ++y)
        for (int z = 0; z <= 2; ++z)
            for (int x = 0; x <= 2; ++x)
                mesh.positions.insert(mesh.positions.end(), {0.3f * float(x), 0.3f * float(y), 0.3f * float(z)});
    for (int y = 0; y < 6; ++y)
        for (int z = 0; z < 2; ++z)
            for (int x = 0; x < 2; ++x) {
                int32_t corner[8];
                for (int k = 0; k < 8; ++k)
                    corner[k] = (x + (k & 1)) + 3 * (z + ((k >> 2) & 1)) + 9 * (y + ((k >> 1) & 1));
                dmmtest::AppendCubeTets(mesh, corner, (x + y + z) % 2 == 1);
            }
    return mesh;
}

dmmtest::Mesh FloorBox()
{
    dmmtest::Mesh mesh = dmmtest::Cube();
    for (size_t i = 0; i < mesh.positions.size(); i += 3) {
        mesh.positions[i] = mesh.positions[i] * 12.0f - 6.0f;
        mesh.positions[i + 1] -= 1.0f;
        mesh.positions[i + 2] = mesh.positions[i + 2] * 10.0f - 5.0f;
    }
    return mesh;
}

uint32_t PoolCall(Pixelux::JobFunction job, void* user, uintptr_t data)
{
    return JOVMultiprocCall(job, user, data, 0x444D4D53u);
}

void BM_DmmStepPillarOnFloor(benchmark::State& state)
{
    QEL::SetCoreInitialised(true);  // the pool's threads start only once the shell's core is up
    JOVMultiprocInit(nullptr, nullptr);
    JOVMultiprocSetEnabled(true);
    Pixelux::DMM* kit = dmmtest::Kit();
    kit->SetMultiProcCall(PoolCall);
    kit->SetMultiProcNewGroup(JOVMultiprocNewGroup);
    kit->SetMultiProcWaitUntilGroupFinished(JOVMultiprocWaitUntilGroupFinished);
    Pixelux::Scene* scene = kit->CreateScene();
    scene->SetGravity(Pixelux::Vector{0.0f, -9.8f, 0.0f, 0.0f});
    scene->ReserveCapacity(1000, 2000, 20, 50);
    Pixelux::Material* stone = scene->CreateMaterial();
    stone->Set(Pixelux::kDensity, 2000.0f);
    stone->Set(Pixelux::kYoungsModulus, 200000.0f);
    stone->Set(Pixelux::kPoissonsRatio, 0.25f);
    scene->SetDefaultMaterial(stone);
    Pixelux::Object* floor = dmmtest::Build(scene, FloorBox());
    floor->SetCollideBits(0x1f);
    floor->SetNodeStates(floor->BeginNodes(), floor->EndNodes(), Pixelux::kNodeAnchored);
    Pixelux::Object* rubble = dmmtest::Build(scene, state.range(0) ? Pillar() : Rubble());
    if (state.range(0))
        for (Pixelux::Node* n = rubble->BeginNodes(); n != rubble->EndNodes(); ++n)
            if (n->GetPos().y < 0.1f)
                n->SetNodeState(Pixelux::kNodeAnchored);
    rubble->SetGroupBits(2);
    rubble->SetCollideBits(0x20);
    std::vector<Pixelux::Vector> buffer(0x400000 / sizeof(Pixelux::Vector));
    int stepsRun = 0;
    int contacts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const float side = (stepsRun / 15) % 2 ? -0.5f : 0.5f;
        for (uint32_t n = 0; n < rubble->GetNumNodes(); n += 8 * 7)  // a corner of every seventh cube
            rubble->AddVurorToNodes(rubble->BeginNodes() + n, rubble->BeginNodes() + n + 1,
                                    Pixelux::Vector{side, 0.0f, side, 0.0f});
        state.ResumeTiming();
        scene->Step(kStep, buffer.data(), buffer.size() * sizeof(Pixelux::Vector));
        int reported = 0;
        scene->GetFullReport(&reported);
        contacts += reported;
        ++stepsRun;
    }
    state.counters["contacts"] = benchmark::Counter(double(contacts) / double(stepsRun ? stepsRun : 1));
    state.counters["islands"] = benchmark::Counter(double(rubble->GetNumIslands()));
    kit->DestroyScene(scene);
    kit->SetMultiProcCall(nullptr);
    kit->SetMultiProcNewGroup(nullptr);
    kit->SetMultiProcWaitUntilGroupFinished(nullptr);
}
BENCHMARK(BM_DmmStepPillarOnFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(300)->Repetitions(3);

}  // namespace
