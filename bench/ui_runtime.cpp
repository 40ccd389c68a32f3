#include "ui_runtime/kernel/ElementHub.h"
#include "ui_runtime/kernel/SceneGraphContext.h"

#include <atomic>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using namespace Kivra;

void BM_PoolAllocateFreePair(benchmark::State& state)
{
    CMemoryPoolManager& pools = CMemoryPoolManager::GetGlobalManager();
    const size_t size = size_t(state.range(0));
    for (auto _ : state) {
        void* block = pools.Allocate(size, "bench", __FILE__, "bench", __LINE__);
        benchmark::DoNotOptimize(block);
        pools.Free(block, size);
    }
}
BENCHMARK(BM_PoolAllocateFreePair)->Arg(8)->Arg(20)->Arg(280);

void BM_AttributeIdOf20ByteName(benchmark::State& state)
{
    char name[] = "globaltransformdirt1";
    for (auto _ : state) {
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(HashAttributeName(name));
    }
}
BENCHMARK(BM_AttributeIdOf20ByteName);

// A text element's "boxheight", its last slot: by index, and by name
// through the scan of the kind's sorted ids.
void BM_MapRead(benchmark::State& state, bool byName)
{
    CElementHub hub;
    CElement* text = hub.CreateElement(Attr::Kind::Text, nullptr, 1);
    text->SetFloatAttribute(Attr::Text::boxheight, 20.0f);
    const CAttributeMap& map = text->GetAttributeMap();
    AttributeId id = byName ? Attr::Text::boxheight : AttributeId(Slot::Text::boxheight);
    const float fallback = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(id);
        benchmark::DoNotOptimize(map.GetPtr<float>(id, &fallback));
    }
}
BENCHMARK_CAPTURE(BM_MapRead, BySlot, false);
BENCHMARK_CAPTURE(BM_MapRead, ByName, true);

} // namespace

// ---- a kernel frame ------------------------------------------------------------------

namespace {

// Every allocation while a frame runs: the game's hooks, the runtime's pools
// and the process heap.
std::atomic<long> gFrameHeapAllocations{0};

void* CountingRealloc(void* block, size_t size, const char* file, const char* function, int line)
{
    if (size)
        ++gFrameHeapAllocations;
    return Morvek::EngineKivraHeapHooks().realloc(block, size, file, function, line);
}
void* CountingAllocTagged(size_t size, const char* file, const char* function, int line)
{
    ++gFrameHeapAllocations;
    return Morvek::EngineKivraHeapHooks().allocTagged(size, file, function, line);
}
void CountingFree(void* block) { Morvek::EngineKivraHeapHooks().free(block); }
const Morvek::KivraHeapHooks kCountingHooks{CountingRealloc, CountingAllocTagged, CountingFree};

bool HandleNothing(CElement&, uintptr_t, int32_t) { return true; }
void VisitNothing(int32_t, CElement* element, uintptr_t user) { *reinterpret_cast<long*>(user) += element != nullptr; }

// A presentation of 2,000 elements: the root scene and 19 components are
// the 20 clocks (some looping), the rest nodes and texts below them; 200
// handlers, 10 of them for every update; a render step for nodes and texts.
void BM_KernelFrame(benchmark::State& state)
{
    const Morvek::KivraHeapHooks* previous = Morvek::SetKivraHeapHooks(&kCountingHooks);
    {
        CKernel kernel;
        CSceneGraphContext context(&kernel);
        CPresentation* p = kernel.CreatePresentation("bench");
        CElement* root = p->CreateElement("scene", nullptr);
        p->SetRootElement(root->GetElementID());
        std::vector<CElement*> clocks{root};
        for (int i = 0; i < 19; ++i) {
            CElement* component = p->CreateElement("component", nullptr);
            p->SetParent(component->GetElementID(), root->GetElementID());
            if (i % 2) {
                component->SetInt32Attribute(Slot::TimeContext::looptime, 1000 + 100 * i);
                component->SetInt32Attribute(Slot::TimeContext::playmode, i % 4);
            }
            clocks.push_back(component);
        }
        std::vector<CElement*> leaves;
        for (int i = 0; p->GetElements().size() < 2000; ++i) {
            CElement* parent = clocks[size_t(i) % clocks.size()];
            CElement* leaf = p->CreateElement(i % 5 == 0 ? "text" : "node", nullptr);
            p->SetParent(leaf->GetElementID(), parent->GetElementID());
            leaf->SetVectorAttribute(Slot::Node::position, SVector3Value{float(i), 0, 0, 0});
            leaves.push_back(leaf);
        }
        CHandleEventTriggers handler{&HandleNothing, 0, 0x3FFFFFFF};
        for (int i = 0; i < 200; ++i) {
            if (i < 10)
                p->GetEventRegistrar().RegisterHandler(kNoElement, "onUpdate", &handler, i);
            else
                p->GetEventRegistrar().RegisterHandler(leaves[size_t(i) * 7]->GetElementID(), i % 2 ? "click" : "focus",
                                                       &handler, i);
        }
        long visited = 0;
        CElementTraverseTriggers render{&VisitNothing, 0x7FFFFFFF, reinterpret_cast<uintptr_t>(&visited)};
        const uint32_t drawn[] = {Attr::Kind::Node, Attr::Kind::Text};
        kernel.GetElementTraverser().RegisterTraverse(1, drawn, 2, &render);
        kernel.SetPresentationActive(p, true);
        kernel.PushPresentation(p);

        CPresentation* const list[] = {p, nullptr};
        int32_t time = 0;
        for (int warm = 0; warm < 10; ++warm, time += 16) {
            kernel.Update(time, list);
            kernel.Render(list);
        }
        CMemoryPoolManager& pools = CMemoryPoolManager::GetGlobalManager();
        const int32_t poolBefore = pools.GetPoolTotals().Get(SMemoryStatistics::kAllocations, 1);
        gFrameHeapAllocations = 0;
        for (auto _ : state) {
            kernel.Update(time, list);
            kernel.Render(list);
            time += 16;
        }
        const double frames = double(state.iterations());
        const int32_t poolAfter = pools.GetPoolTotals().Get(SMemoryStatistics::kAllocations, 1);
        state.counters["pool_allocs_per_frame"] = double(poolAfter - poolBefore) / frames;
        state.counters["heap_allocs_per_frame"] = double(gFrameHeapAllocations.load()) / frames;
        state.counters["active"] = double(p->GetSceneGraph().GetActiveCount());
        state.counters["drawn_per_frame"] = double(visited) / (frames + 10);
    }
    Morvek::SetKivraHeapHooks(previous);
}
BENCHMARK(BM_KernelFrame)->Unit(benchmark::kMicrosecond);

} // namespace
