// Reading a definition from its XML text, at 100 KB, 400 KB and 1.6 MB: a
// visual script of as many nodes as the size asks, one element a line as the
// tools write them. The read's cost should grow with the text, not faster.
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void RegisterOnce()
{
    static const bool registered = [] {
        RegisterEngineSchemas(EngineSchemaSteps{});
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

} // namespace
