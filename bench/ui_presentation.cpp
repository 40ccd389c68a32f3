// Importing a presentation file of 5,000 elements: a scene, 49 components
// and nodes, texts and models below them, each with a name, transforms,
// opacities, a text of up to 1,023 bytes on the texts, references to later
// elements and a hierarchy of three levels. Reports the milliseconds per
// import, the buffer refills (16 KiB each) and the allocations per element.
#include "JovTech/System/UI/Alloc/KivraAlloc.h"
#include "tests/support/BgfWriter.h"
#include "ui_runtime/framework/BGFDeserializer.h"

#include <atomic>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

namespace {

using namespace Kivra;
using BgfWrite::Attribute;

std::atomic<long> gImportHeapAllocations{0};

void* ImportCountingRealloc(void* block, size_t size, const char* file, const char* function, int line)
{
    if (size)
        ++gImportHeapAllocations;
    return Morvek::EngineKivraHeapHooks().realloc(block, size, file, function, line);
}
void* ImportCountingAllocTagged(size_t size, const char* file, const char* function, int line)
{
    ++gImportHeapAllocations;
    return Morvek::EngineKivraHeapHooks().allocTagged(size, file, function, line);
}
void ImportCountingFree(void* block) { Morvek::EngineKivraHeapHooks().free(block); }
const Morvek::KivraHeapHooks kImportCountingHooks{ImportCountingRealloc, ImportCountingAllocTagged, ImportCountingFree};

constexpr uint32_t kElements = 5000;

std::string WriteBenchPresentation()
{
    BgfWrite::Document d;
    const uint32_t name = HashAttributeName("name"), position = HashAttributeName("position"),
                   opacity = HashAttributeName("opacity"), text = HashAttributeName("textstring"),
                   materials = HashAttributeName("materials");
    d.root = {1, {}};
    d.elements.push_back({1, Attr::Kind::Scene, {Attribute::Text(name, "root")}});
    for (uint64_t c = 0; c < 49; ++c) {
        const uint64_t id = 2 + c;
        d.elements.push_back({id, Attr::Kind::Component, {Attribute::Text(name, "component" + std::to_string(c))}});
        d.root.children.push_back({id, {}});
    }
    for (uint64_t id = 51; id <= kElements; ++id) {
        BgfWrite::Element e{id, id % 3 == 0 ? Attr::Kind::Text : id % 3 == 1 ? Attr::Kind::Model : Attr::Kind::Node,
                            {Attribute::Text(name, "element" + std::to_string(id)),
                             Attribute::Vector(position, float(id), 2, 3), Attribute::Float(opacity, 50)}};
        if (id % 3 == 0)
            e.attributes.push_back(Attribute::Text(text, std::string(40 + id % 983, 'x')));
        if (id % 3 == 1)
            e.attributes.push_back(Attribute::Refs(materials, {id + 1, id + 2}));
        d.elements.push_back(std::move(e));
        d.root.children[(id - 51) % 49].children.push_back({id, {}});
    }
    const std::string path = (std::filesystem::temp_directory_path() / "bench_ui_presentation.bgf").string();
    BgfWrite::SaveFile(path, BgfWrite::Write(d));
    return path;
}

void BM_ImportPresentation(benchmark::State& state)
{
    const std::string path = WriteBenchPresentation();
    const Morvek::KivraHeapHooks* previous = Morvek::SetKivraHeapHooks(&kImportCountingHooks);
    {
        CKernel kernel;
        CBGFDeserializer reader(&kernel);
        CMemoryPoolManager& pools = CMemoryPoolManager::GetGlobalManager();
        long poolAllocations = 0;
        gImportHeapAllocations = 0;
        bool ok = true;
        for (auto _ : state) {
            CPresentation* p = kernel.CreatePresentation("bench");
            const int32_t before = pools.GetPoolTotals().Get(SMemoryStatistics::kAllocations, 1);
            ok = reader.Import(path.c_str(), p) && ok;
            poolAllocations += pools.GetPoolTotals().Get(SMemoryStatistics::kAllocations, 1) - before;
            state.PauseTiming();
            kernel.DestroyPresentation(p);
            state.ResumeTiming();
        }
        const double imports = double(state.iterations());
        const double bytes = double(std::filesystem::file_size(path));
        state.counters["file_bytes"] = bytes;
        state.counters["refills_16k"] = double(uint64_t(bytes) / 0x4000 + 1);
        state.counters["pool_allocs_per_element"] = double(poolAllocations) / imports / kElements;
        state.counters["heap_allocs_per_import"] = double(gImportHeapAllocations.load()) / imports;
        if (!ok)
            state.SkipWithError(reader.GetErrorString());
    }
    Morvek::SetKivraHeapHooks(previous);
    std::filesystem::remove(path);
}
BENCHMARK(BM_ImportPresentation)->Unit(benchmark::kMillisecond);

} // namespace
