// Reading a definition from its XML text, at 100 KB, 400 KB and 1.6 MB: a
// visual script of as many nodes as the size asks, one element a line as the
// tools write them. The read's cost should grow with the text, not faster.
// Then folding such a script into one blob (the cook's step), whose distinct
// texts grow with it; then an attribute map's lookup by tag in maps of 4 to
// 64 entries.
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefFold.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void RegisterOnce()
{
    static const bool registered = [] {
        RegisterEngineSchemas(EngineSchemaSteps{});
        RegisterBuiltinAssetTypes();
        SetBuiltinAssetDefinitionType(ASSET_TYPE_MCGUFFIN, Def::DefTypeFromName("DT_MCGUFFIN"));
        return true;
    }();
    (void)registered;
}

// A script of event nodes, each waiting for a message of its own, of at least bytes of text.
std::string ScriptText(size_t bytes)
{
    std::string text = "<E>\n  <mName>bench</mName>\n  <mStart>n0</mStart>\n  <mNodeList>\n";
    for (int node = 0; text.size() < bytes; ++node) {
        const std::string n = std::to_string(node);
        text += "    <E>\n      <mNodeName>n" + n +
                "</mNodeName>\n      <mNodeType>Event</mNodeType>\n      <mTypeAttribs>\n"
                "        <ATTRIB_GROUP_MCGUFFIN_NODE_TYPE>\n          <mcguffin_node_type_event>\n"
                "            <mEvents>\n              <E>\n                <mEventType>Message</mEventType>\n"
                "                <mEventName>wait" +
                n +
                "</mEventName>\n              </E>\n            </mEvents>\n          </mcguffin_node_type_event>\n"
                "        </ATTRIB_GROUP_MCGUFFIN_NODE_TYPE>\n      </mTypeAttribs>\n    </E>\n";
    }
    return text + "  </mNodeList>\n</E>\n";
}

void BM_ReadDefinitionText(benchmark::State& state)
{
    RegisterOnce();
    const std::string text = ScriptText(size_t(state.range(0)) * 1024);
    const Def::DefTypeHandle type = Def::DefTypeFromName("DT_MCGUFFIN");
    for (auto _ : state) {
        void* block = Def::DefinitionNewBlock(type, false);
        if (!block || !Def::DefXMLReadDefinitionText(block, type, "E", text.c_str(), nullptr))
            state.SkipWithError("the script did not read");
        benchmark::DoNotOptimize(block);
        if (block)
            Def::DefinitionFreeBlock(block, type, false);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadDefinitionText)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond)->UseRealTime();

// The script of the size folded whole: every node's name and message are
// texts of their own, so the distinct texts grow with the size. The fold's
// cost should grow with the definition, not faster.
void BM_FoldDefinition(benchmark::State& state)
{
    RegisterOnce();
    // The script as a file holds it: its root element names the definition.
    std::string text = ScriptText(size_t(state.range(0)) * 1024);
    text = "<McGuffinDef>" + text.substr(3, text.size() - 3 - 5) + "</McGuffinDef>\n";
    Def::Definition* record = Def::ConvertXmlTextToDefinition(text.c_str(), Def::DefTypeFromName("DT_MCGUFFIN"));
    if (!record) {
        state.SkipWithError("the script did not read");
        return;
    }
    std::vector<uint8_t> blob;
    for (auto _ : state) {
        if (!Def::DefFoldDefinition(record, ASSET_TYPE_MCGUFFIN, blob))
            state.SkipWithError("the script did not fold");
        benchmark::DoNotOptimize(blob.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["blob_bytes"] = double(blob.size());
    // The blob's FNV-1a hash: a change of the fold's speed leaves its bytes as they were.
    uint32_t hash = 2166136261u;
    for (const uint8_t byte : blob)
        hash = (hash ^ byte) * 16777619u;
    state.counters["blob_fnv"] = double(hash);
}
BENCHMARK(BM_FoldDefinition)->Arg(100)->Arg(400)->Arg(1600)->Arg(6400)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every stored tag looked up once and as many absent tags (which read as
// their defaults); ns per lookup.
void BM_AttribMapFind(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::vector<Def::AttribTagValuePair> entries(static_cast<size_t>(count));
    std::vector<uint32_t> asked;
    for (int i = 0; i < count; ++i) {
        entries[size_t(i)] = Def::AttribTagValuePair{0x9E3779B9u * uint32_t(i + 1), 0, Def::DefValue(i)};
        asked.push_back(entries[size_t(i)].mTag);
        asked.push_back(0x85EBCA6Bu * uint32_t(i + 1));
    }
    Def::AttribMap map{count, entries.data()};
    for (auto _ : state)
        for (const uint32_t tag : asked)
            benchmark::DoNotOptimize(Def::AttribMapFind(map, tag));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(asked.size()));
    state.counters["ns_per_lookup"] =
        benchmark::Counter(double(asked.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AttribMapFind)->Arg(4)->Arg(16)->Arg(64);

} // namespace
