#include "ui_runtime/luabind/Performance.h"

#include <lauxlib.h>
#include <tolua++.h>

#include <initializer_list>

namespace Kivra {

namespace {

void SetStatNumber(lua_State* L, int table, const char* key, float value)
{
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_settable(L, table);
}

void FillCounterKeys(lua_State* L, int table, const SMemoryStatistics& statistics)
{
    for (int i = 0; i < 16; ++i)
        SetStatNumber(L, table, CPerformance::kCounterKeys[i], float(statistics.words[i]));
}

bool ValidManager(int manager, const CMemoryPoolManager* pools)
{
    return manager == 0 && pools;
}

int AbsoluteStatIndex(lua_State* L, int index)
{
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + 1 + index : index;
}

} // namespace

const char* const CPerformance::kCounterKeys[16] = {
    "CallsAlloc",       "CallsFree",        "CallsPeak",        "CallsCurrent",
    "GlobalCallsAlloc", "GlobalCallsFree",  "GlobalCallsPeak",  "GlobalCallsCurrent",
    "BytesAlloc",       "BytesFree",        "BytesPeak",        "BytesCurrent",
    "GlobalBytesAlloc", "GlobalBytesFree",  "GlobalBytesPeak",  "GlobalBytesCurrent",
};

CPerformance::SPoolStatisticsSnapshot::SPoolStatisticsSnapshot(const CMemoryPoolManager& manager, int pool)
{
    const CMemoryPool& source = manager.GetPool(pool);
    statistics = source.GetStatistics();
    overhead = manager.GetPoolData(pool).served.words[SMemoryStatistics::kLiveBytes];
    chunkSize = long(source.GetElementSize());
    chunkCount = long(source.GetElementCount());
    freeHoles = long(source.GetFreeListCount());
    freeTops = long(source.GetElementCount()) - long(source.GetUsedCount());
    freeChunks = freeHoles + freeTops;
}

CPerformance::SPoolMgrStatisticsSnapshot::SPoolMgrStatisticsSnapshot()
{
    for (int64_t& word : totals.words)
        word = 0;
    for (SPoolStatisticsSnapshot& pool : pools) {
        for (int64_t& word : pool.statistics.words)
            word = 0;
    }
}

CPerformance::SPoolMgrStatisticsSnapshot::SPoolMgrStatisticsSnapshot(const CMemoryPoolManager& manager)
    : totals(manager.GetPoolTotals()),
      heapOverflow(manager.GetOversizeStatistics().words[SMemoryStatistics::kLiveBytes])
{
    for (int i = 0; i < kPoolCount; ++i)
        pools[i] = SPoolStatisticsSnapshot(manager, i);
}

void CPerformance::FillPoolTable(lua_State* L, int table, const SPoolStatisticsSnapshot& snapshot)
{
    table = AbsoluteStatIndex(L, table);
    FillCounterKeys(L, table, snapshot.statistics);
    SetStatNumber(L, table, "ChunkOverhead", float(snapshot.overhead));
    SetStatNumber(L, table, "ChunkSize", float(snapshot.chunkSize));
    SetStatNumber(L, table, "ChunkCount", float(snapshot.chunkCount));
    SetStatNumber(L, table, "FreeHoles", float(snapshot.freeHoles));
    SetStatNumber(L, table, "FreeTops", float(snapshot.freeTops));
    SetStatNumber(L, table, "FreeChunks", float(snapshot.freeChunks));
}

void CPerformance::FillPoolMgrTable(lua_State* L, int table, const SPoolMgrStatisticsSnapshot& snapshot)
{
    table = AbsoluteStatIndex(L, table);
    FillCounterKeys(L, table, snapshot.totals);
    SetStatNumber(L, table, "HeapOverflow", float(snapshot.heapOverflow));
    for (int i = 0; i < kPoolCount; ++i) {
        lua_pushnumber(L, float(i));
        lua_newtable(L);
        FillPoolTable(L, lua_gettop(L), snapshot.pools[i]);
        lua_settable(L, table);
    }
    luaL_setn(L, table, kPoolCount);
}

void CPerformance::GetPoolStatistics(lua_State* L, int table, int manager, int pool, const CMemoryPoolManager* pools)
{
    if (!ValidManager(manager, pools) || pool < 0 || pool >= kPoolCount)
        return;
    FillPoolTable(L, table, SPoolStatisticsSnapshot(*pools, pool));
}

void CPerformance::GetPoolMgrStatistics(lua_State* L, int table, int manager, const CMemoryPoolManager* pools)
{
    if (!ValidManager(manager, pools))
        return;
    FillPoolMgrTable(L, table, SPoolMgrStatisticsSnapshot(*pools));
}

void CPerformance::GetHeapStatistics(lua_State* L, int table)
{
    const SMemoryStatistics copy = HeapStatistics();
    FillCounterKeys(L, AbsoluteStatIndex(L, table), copy);
}

void CPerformance::GetMiscStatistics(lua_State* L, int table)
{
    table = AbsoluteStatIndex(L, table);
    SMemoryReport report{};
    const int32_t presentationBytes = BuildMemoryReport(report, true, 1);
    SetStatNumber(L, table, "PeakHeapBytes", float(report.heapBytes));
    SetStatNumber(L, table, "PeakHeapCalls", float(report.heapCount));
    SetStatNumber(L, table, "TotalAllocBytes", float(report.allocationsBytes));
    SetStatNumber(L, table, "TotalAllocCalls", float(report.allocationsCount));
    SetStatNumber(L, table, "PresBytes", float(presentationBytes));
    SetStatNumber(L, table, "ManagerMem", float(report.allManagers.poolBytes));
    SetStatNumber(L, table, "ManagerHits", float(report.allManagers.count));
    SetStatNumber(L, table, "ManagerUsed", float(report.allManagers.usedPercent));
    SetStatNumber(L, table, "ManagerAlign", float(report.allManagers.fillPercent));
    SetStatNumber(L, table, "ManagerMiss", float(report.allManagers.misses));
    lua_pushstring(L, "Report");
    lua_pushstring(L, FormatMemoryReport());
    lua_settable(L, table);
}

// The snapshots first, so that filling the tables (which allocates) does not change what they show.
void CPerformance::GetAllStatistics(lua_State* L, int misc, int heap, int managers, const CMemoryPoolManager* pools)
{
    const SMemoryStatistics heapCopy = HeapStatistics();
    const SPoolMgrStatisticsSnapshot snapshot = pools ? SPoolMgrStatisticsSnapshot(*pools) : SPoolMgrStatisticsSnapshot();
    FillAllTables(L, misc, heap, managers, heapCopy, pools ? &snapshot : nullptr);
}

void CPerformance::FillAllTables(lua_State* L, int misc, int heap, int managers, const SMemoryStatistics& heapCopy,
                                 const SPoolMgrStatisticsSnapshot* snapshot)
{
    misc = AbsoluteStatIndex(L, misc);
    heap = AbsoluteStatIndex(L, heap);
    managers = AbsoluteStatIndex(L, managers);
    FillCounterKeys(L, heap, heapCopy);
    if (snapshot) {
        lua_pushnumber(L, 0);
        lua_newtable(L);
        FillPoolMgrTable(L, lua_gettop(L), *snapshot);
        lua_settable(L, managers);
    }
    GetMiscStatistics(L, misc);
}

void CPerformance::ResetPoolStatistics(int manager, int pool, CMemoryPoolManager* pools)
{
    if (ValidManager(manager, pools) && pool >= 0 && pool < kPoolCount)
        pools->ZeroPoolStatistics(pool);
}

void CPerformance::ResetPoolMgrStatistics(int manager, CMemoryPoolManager* pools)
{
    for (int pool = 0; pool < kPoolCount; ++pool)
        ResetPoolStatistics(manager, pool, pools);
}

void CPerformance::ResetHeapStatistics()
{
    HeapStatistics().Zero();
}

void CPerformance::ResetAllStatistics(CMemoryPoolManager* pools)
{
    ResetHeapStatistics();
    ResetPoolMgrStatistics(0, pools);
}

// ---- the module ------------------------------------------------------------------------

namespace {

CMemoryPoolManager* StatPools()
{
    return &CMemoryPoolManager::GetGlobalManager();
}

int StatInt(lua_State* L, int index)
{
    return int(tolua_tonumber(L, index, 0));
}

int LuaGetPoolMgrCount(lua_State* L)
{
    lua_pushnumber(L, CPerformance::kManagerCount);
    return 1;
}

int LuaGetPoolCount(lua_State* L)
{
    lua_pushnumber(L, CPerformance::kPoolCount);
    return 1;
}

// The snapshots hold records with destructors, and a table's "__newindex" may
// raise: the tables are filled in a protected call while the snapshots live
// outside it, and an error is raised again only once they are gone.
struct SStatAllData {
    const SMemoryStatistics* heap;
    const CPerformance::SPoolMgrStatisticsSnapshot* managers;   // null without a pool manager
};

int StatFillPool(lua_State* L)
{
    CPerformance::FillPoolTable(L, 2, *static_cast<const CPerformance::SPoolStatisticsSnapshot*>(lua_touserdata(L, 1)));
    return 0;
}

int StatFillManager(lua_State* L)
{
    CPerformance::FillPoolMgrTable(L, 2, *static_cast<const CPerformance::SPoolMgrStatisticsSnapshot*>(lua_touserdata(L, 1)));
    return 0;
}

int StatFillHeap(lua_State* L)
{
    FillCounterKeys(L, 2, *static_cast<const SMemoryStatistics*>(lua_touserdata(L, 1)));
    return 0;
}

int StatFillAll(lua_State* L)
{
    const SStatAllData* data = static_cast<const SStatAllData*>(lua_touserdata(L, 1));
    CPerformance::FillAllTables(L, 2, 3, 4, *data->heap, data->managers);
    return 0;
}

// Calls fill(data, the tables at the given indexes) protected; the status.
int StatProtectedFill(lua_State* L, lua_CFunction fill, const void* data, std::initializer_list<int> tables)
{
    lua_pushcfunction(L, fill);
    lua_pushlightuserdata(L, const_cast<void*>(data));
    for (const int table : tables)
        lua_pushvalue(L, table);
    return lua_pcall(L, int(tables.size()) + 1, 0, 0);
}

int LuaGetPoolStatistics(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const int manager = StatInt(L, 2), pool = StatInt(L, 3);
    int status = 0;
    if (manager == 0 && pool >= 0 && pool < CPerformance::kPoolCount) {
        const CPerformance::SPoolStatisticsSnapshot snapshot(*StatPools(), pool);
        status = StatProtectedFill(L, &StatFillPool, &snapshot, {1});
    }
    return status ? lua_error(L) : 0;
}

int LuaGetPoolMgrStatistics(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    int status = 0;
    if (StatInt(L, 2) == 0) {
        const CPerformance::SPoolMgrStatisticsSnapshot snapshot(*StatPools());
        status = StatProtectedFill(L, &StatFillManager, &snapshot, {1});
    }
    return status ? lua_error(L) : 0;
}

int LuaGetHeapStatistics(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    int status = 0;
    {
        const SMemoryStatistics copy = HeapStatistics();
        status = StatProtectedFill(L, &StatFillHeap, &copy, {1});
    }
    return status ? lua_error(L) : 0;
}

int LuaGetMiscStatistics(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    CPerformance::GetMiscStatistics(L, 1);   // nothing with a destructor is alive here
    return 0;
}

int LuaGetAllStatistics(lua_State* L)
{
    for (int i = 1; i <= 3; ++i)
        luaL_checktype(L, i, LUA_TTABLE);
    int status = 0;
    {
        const SMemoryStatistics heap = HeapStatistics();
        const CPerformance::SPoolMgrStatisticsSnapshot managers(*StatPools());
        const SStatAllData data{&heap, &managers};
        status = StatProtectedFill(L, &StatFillAll, &data, {1, 2, 3});
    }
    return status ? lua_error(L) : 0;
}

int LuaResetPoolStatistics(lua_State* L)
{
    CPerformance::ResetPoolStatistics(StatInt(L, 1), StatInt(L, 2), StatPools());
    return 0;
}

int LuaResetPoolMgrStatistics(lua_State* L)
{
    CPerformance::ResetPoolMgrStatistics(StatInt(L, 1), StatPools());
    return 0;
}

int LuaResetHeapStatistics(lua_State*)
{
    CPerformance::ResetHeapStatistics();
    return 0;
}

int LuaResetAllStatistics(lua_State*)
{
    CPerformance::ResetAllStatistics(StatPools());
    return 0;
}

} // namespace

void OpenPerformanceBinding(lua_State* L)
{
    static constexpr struct {
        const char* name;
        lua_CFunction function;
    } kFunctions[] = {
        {"getPoolMgrCount", &LuaGetPoolMgrCount},
        {"getPoolCount", &LuaGetPoolCount},
        {"getPoolStatistics", &LuaGetPoolStatistics},
        {"getPoolMgrStatistics", &LuaGetPoolMgrStatistics},
        {"getHeapStatistics", &LuaGetHeapStatistics},
        {"getMiscStatistics", &LuaGetMiscStatistics},
        {"getAllStatistics", &LuaGetAllStatistics},
        {"resetPoolStatistics", &LuaResetPoolStatistics},
        {"resetPoolMgrStatistics", &LuaResetPoolMgrStatistics},
        {"resetHeapStatistics", &LuaResetHeapStatistics},
        {"resetAllStatistics", &LuaResetAllStatistics},
    };
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "ak_performance", 0);
    tolua_beginmodule(L, "ak_performance");
    for (const auto& entry : kFunctions)
        tolua_function(L, entry.name, entry.function);
    tolua_endmodule(L);
    tolua_endmodule(L);
}

} // namespace Kivra
