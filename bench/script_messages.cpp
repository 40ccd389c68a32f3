// 10,000 named messages per iteration through MorvekLua::SendMsg and
// MorvekLua::BroadcastMsg into script handlers that return at once, routed
// to a visual-script system with 100 records waiting on other events;
// beside them, 10,000 bare protected calls of the same handler, the floor
// the senders are measured against.
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kMessagesPerIteration = 10000;

// Visual-script records waiting for named events; a routed event is matched
// against each of them.
class WaitingRecords : public Morvek::McGuffinSystem {
public:
    explicit WaitingRecords(int count)
    {
        for (int i = 0; i < count; ++i)
            mWaiting.push_back({0x10000u + uint32_t(i), Morvek::RenID(i + 1)});
    }
    void RouteEvent(uint32_t eventCrc, Morvek::RenID, Morvek::RenID receiver) override
    {
        for (const Record& record : mWaiting)
            if (record.eventCrc == eventCrc && (receiver == 0 || record.owner == receiver))
                ++mHeard;
    }
    uint64_t Heard() const { return mHeard; }

private:
    struct Record {
        uint32_t eventCrc;
        Morvek::RenID owner;
    };
    std::vector<Record> mWaiting;
    uint64_t mHeard = 0;
};

// The host started once, with handlers that return at once.
struct Host {
    Host()
    {
        MorvekLua::Init();
        MorvekLua::RunScript("morvek = morvek or {}\n"
                             "function morvek.SendMsg(message, target) end\n"
                             "function morvek.BroadcastMsg(message) end\n",
                             "bench");
    }
};

void StartHost()
{
    static Host host;
}

void BM_SendMsg(benchmark::State& state)
{
    StartHost();
    WaitingRecords records(100);
    Morvek::gpMcGuffinSystem = &records;
    for (auto _ : state)
        for (int i = 0; i < kMessagesPerIteration; ++i)
            MorvekLua::SendMsg("Open", 7, 9, 0.0f);
    Morvek::gpMcGuffinSystem = nullptr;
    benchmark::DoNotOptimize(records.Heard());
    state.SetItemsProcessed(state.iterations() * kMessagesPerIteration);
}
BENCHMARK(BM_SendMsg)->Unit(benchmark::kMillisecond);

void BM_BroadcastMsg(benchmark::State& state)
{
    StartHost();
    WaitingRecords records(100);
    Morvek::gpMcGuffinSystem = &records;
    for (auto _ : state)
        for (int i = 0; i < kMessagesPerIteration; ++i)
            MorvekLua::BroadcastMsg("PostLoadWorld", 7, 0.0f);
    Morvek::gpMcGuffinSystem = nullptr;
    benchmark::DoNotOptimize(records.Heard());
    state.SetItemsProcessed(state.iterations() * kMessagesPerIteration);
}
BENCHMARK(BM_BroadcastMsg)->Unit(benchmark::kMillisecond);

// The same handler found and called with no arguments, under the lock.
void BM_BarePCall(benchmark::State& state)
{
    StartHost();
    lua_State* L = MorvekLua::GetState();
    for (auto _ : state) {
        MorvekLua::StateLock lock("bench");
        for (int i = 0; i < kMessagesPerIteration; ++i) {
            MorvekLua::PushModuleField(L, "morvek", "SendMsg");
            MorvekLua::PCall(L, 0, 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMessagesPerIteration);
}
BENCHMARK(BM_BarePCall)->Unit(benchmark::kMillisecond);

} // namespace
