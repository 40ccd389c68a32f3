#include "ui_runtime/kernel/ElementHub.h"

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
