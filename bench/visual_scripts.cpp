// One frame of the visual-script runtime with scripts parked on named
// messages: 100 events routed (none of them awaited, so every one scans
// every record) and the frame's step. Beside it the same frame with no
// scripts, the floor the waiting scripts are measured against.
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kEventsPerFrame = 100;
constexpr uint32_t kSetKey = 0x5E7u;

void RegisterOnce()
{
    static const bool registered = [] {
        RegisterEngineSchemas(EngineSchemaSteps{});
        return true;
    }();
    (void)registered;
}

// A script that waits for the named message for good.
McGuffinDef* WaitingScript(int index)
{
    const std::string xml = "<E><mName>bench</mName><mStart>w</mStart><mNodeList><E><mNodeName>w</mNodeName>"
                            "<mNodeType>Event</mNodeType><mTypeAttribs><ATTRIB_GROUP_MCGUFFIN_NODE_TYPE>"
                            "<mcguffin_node_type_event><mEvents><E><mEventType>Message</mEventType><mEventName>wait" +
                            std::to_string(index) +
                            "</mEventName></E></mEvents></mcguffin_node_type_event></ATTRIB_GROUP_MCGUFFIN_NODE_TYPE>"
                            "</mTypeAttribs></E></mNodeList></E>";
    const Def::DefTypeHandle type = Def::DefTypeFromName("DT_MCGUFFIN");
    auto* def = static_cast<McGuffinDef*>(Def::DefinitionNewBlock(type, false));
    if (def && !Def::DefXMLReadDefinitionText(def, type, "E", xml.c_str(), nullptr)) {
        Def::DefinitionFreeBlock(def, type, false);
        return nullptr;
    }
    return def;
}

void BM_RouteEventsToWaitingScripts(benchmark::State& state)
{
    RegisterOnce();
    const int scripts = int(state.range(0));
    Morvek::McGuffinSystem runtime;
    Morvek::gpMcGuffinSystem = &runtime;
    for (int i = 0; i < scripts; ++i) {
        runtime.CacheInlineDef(kSetKey, uint32_t(i), WaitingScript(i));
        if (runtime.StartScript(0, 0, Morvek::McGuffinRef{kSetKey, 1, uint32_t(i)}) < 0)
            state.SkipWithError("a script did not start");
    }
    runtime.Update(1.0f / 30.0f);  // every script parks on its message
    if (int(runtime.StringYieldCount()) != scripts)
        state.SkipWithError("the scripts are not waiting");
    uint32_t events[kEventsPerFrame];
    for (int e = 0; e < kEventsPerFrame; ++e)
        events[e] = NameCrc(("other" + std::to_string(e)).c_str());
    for (auto _ : state) {
        for (uint32_t crc : events)
            runtime.RouteEvent(crc, 1, 2);
        runtime.Update(1.0f / 30.0f);
    }
    benchmark::DoNotOptimize(runtime.StringYieldCount());
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    runtime.Reset();
    Morvek::gpMcGuffinSystem = nullptr;
}
BENCHMARK(BM_RouteEventsToWaitingScripts)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
