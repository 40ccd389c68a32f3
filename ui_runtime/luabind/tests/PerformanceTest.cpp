// The statistics module of a presentation's state: pool, manager, heap and
// report tables filled key by key, the manager and pool numbers that exist,
// and the resets.
#include "ui_runtime/luabind/Performance.h"
#include "ui_runtime/luabind/tests/LuaContextFixture.h"

namespace {

using namespace Kivra;

// The chunks run in the Lua context that the fixture owns, and the expected texts rely on all
// results of a chunk being joined without a separator.
class PerformanceModule : public KivraTest::LuaContextTest {
public:
    // Runs the chunk and gives its first result as a text.
    std::string Text(const char* chunk)
    {
        // EXPECT_TRUE does not end the test, so after a failed run the error text is returned and
        // the caller's comparison normally fails as well.
        EXPECT_TRUE(context.RunScript("stats", chunk)) << context.GetResultText();
        return context.GetResultText();
    }
};

TEST_F(PerformanceModule, ThereIsOneManagerOfNinePools)
{
    // The text is the manager count 1 directly followed by the pool count 9, not the number
    // nineteen.
    EXPECT_EQ(Text("return ak_performance.getPoolMgrCount(), ak_performance.getPoolCount()"), "19");
}

TEST_F(PerformanceModule, AManagerOrPoolThatDoesNotExistLeavesTheTableAlone)
{
    // Manager 0 is the only valid one and its pools run from 0 to 8, so the cases are one past the
    // last pool, a missing manager, and a negative pool.
    for (const char* call : {"ak_performance.getPoolStatistics(t, 0, 9)", "ak_performance.getPoolStatistics(t, 1, 0)",
                             "ak_performance.getPoolStatistics(t, 0, -1)", "ak_performance.getPoolMgrStatistics(t, 1)"}) {
        // The table is a global so that the call text can name it. Counting its keys gives 1 for
        // the lone "mine"; a single field written by the call would already make it 2.
        const std::string chunk = std::string("t = {mine = 1} ") + call + " local n = 0 for k in pairs(t) do n = n + 1 end return n";
        EXPECT_EQ(Text(chunk.c_str()), "1") << call;
    }
}

TEST_F(PerformanceModule, APoolTableHoldsItsCountersAndItsChunks)
{
    // The sum is compared inside Lua and passed through tostring because the .. operator does not
    // accept booleans.
    EXPECT_EQ(Text("local t = {} ak_performance.getPoolStatistics(t, 0, 0) "
                   "return t.ChunkSize .. ' ' .. t.ChunkCount .. ' ' .. tostring(t.FreeChunks == t.FreeHoles + t.FreeTops)"),
              "8 1201 true");
    const CMemoryPool& pool = CMemoryPoolManager::GetGlobalManager().GetPool(7);
    // Running the chunk can raise this counter, so an exact match is impossible. One reading
    // before and one after the run bracket the value Lua saw, and both are cast to float to round
    // the way the parsed text does.
    const int32_t before = pool.GetStatistics().words[4];   // the chunk itself takes blocks of this pool
    const float seen = std::stof(Text("local t = {} ak_performance.getPoolStatistics(t, 0, 7) return t.GlobalCallsAlloc"));
    EXPECT_GE(seen, float(before));
    EXPECT_LE(seen, float(pool.GetStatistics().words[4]));
}

TEST_F(PerformanceModule, AManagerTableHoldsNinePoolTablesAndArraySizeNine)
{
    // Counting consecutive keys from 1 over the entries 0 to 8 would end at 8, so the expected 9
    // checks the array size separately from the nine entries.
    EXPECT_EQ(Text("local t = {} ak_performance.getPoolMgrStatistics(t, 0) local kinds = '' "
                   "for i = 0, 8 do kinds = kinds .. type(t[i]) .. ',' end "
                   "return table.getn(t) .. ' ' .. t[8].ChunkSize .. ' ' .. type(t.HeapOverflow) .. ' ' .. kinds"),
              "9 280 number table,table,table,table,table,table,table,table,table,");
}

TEST_F(PerformanceModule, AfterTheResetsTheHeapCountersAreZeroUntilTheNextAllocation)
{
    // The table has every key already, so filling it allocates nothing.
    std::string chunk = "h = {";
    // Each key starts at -1, so a counter the call failed to write stays visible in the sum.
    for (const char* key : CPerformance::kCounterKeys)
        chunk += std::string(key) + " = -1, ";
    // The absolute values keep a leftover -1 from cancelling against a positive counter: one
    // unwritten key gives 1, not 0. The loop may allocate freely, since the figures are already
    // copied into h.
    chunk += "} ak_performance.resetAllStatistics() ak_performance.getHeapStatistics(h) "
             "local sum = 0 for k, v in pairs(h) do sum = sum + math.abs(v) end return sum";
    EXPECT_EQ(Text(chunk.c_str()), "0");
    const CMemoryPool& pool = CMemoryPoolManager::GetGlobalManager().GetPool(3);
    EXPECT_EQ(Text("local t = {} ak_performance.resetPoolStatistics(0, 3) ak_performance.getPoolStatistics(t, 0, 3) "
                   "return t.ChunkCount"),
              std::to_string(pool.GetElementCount()));   // the reset leaves the elements alone
}

TEST_F(PerformanceModule, ATableThatRefusesAFieldFailsTheCallAndLeavesNoRecordBehind)
{
    // The baseline is read before the four failing calls, so a record left behind by any of them
    // would show in the final comparison.
    const int32_t overhead = SMemoryStatistics::TrackingOverhead();
    for (const char* call : {"ak_performance.getPoolStatistics(t, 0, 2)", "ak_performance.getPoolMgrStatistics(t, 0)",
                             "ak_performance.getHeapStatistics(t)", "ak_performance.getAllStatistics({}, t, {})"}) {
        // __newindex runs only for absent keys; t is empty, so the first ordinary field write
        // raises the error in the middle of filling.
        const std::string chunk = std::string("t = setmetatable({}, {__newindex = function() error('refused') end}) ") + call;
        EXPECT_FALSE(context.RunScript("refuse", chunk.c_str())) << call;
        EXPECT_NE(std::string(context.GetResultText()).find("refused"), std::string::npos) << context.GetResultText();
    }
    EXPECT_EQ(SMemoryStatistics::TrackingOverhead(), overhead);   // every snapshot record was destroyed
}

TEST_F(PerformanceModule, TheMiscTableHoldsTheReportFigures)
{
    EXPECT_EQ(Text("local t = {} ak_performance.getMiscStatistics(t) "
                   "return type(t.PeakHeapBytes), type(t.PresBytes), type(t.ManagerMiss), type(t.Report)"),
              "numbernumbernumberstring");
}

TEST_F(PerformanceModule, AllStatisticsWithoutAPoolManagerLeaveTheManagerTableAlone)
{
    lua_State* S = L();
    for (int i = 0; i < 3; ++i)
        lua_newtable(S);
    // Absolute indices stay valid while the lines below push further values; negative ones would
    // shift.
    const int misc = lua_gettop(S) - 2, heap = misc + 1, managers = misc + 2;
    CPerformance::GetAllStatistics(S, misc, heap, managers, nullptr);
    lua_getfield(S, heap, "CallsAlloc");
    EXPECT_TRUE(lua_isnumber(S, -1));
    lua_getfield(S, misc, "Report");
    EXPECT_TRUE(lua_isstring(S, -1));
    // A nil key starts the traversal. lua_next pops it and pushes nothing when it returns 0, which
    // leaves three tables and two fields, the five values popped below.
    lua_pushnil(S);
    EXPECT_EQ(lua_next(S, managers), 0);   // still empty
    lua_pop(S, 5);
    EXPECT_EQ(Text("local m = {} ak_performance.getAllStatistics({}, {}, m) return type(m[0]), table.getn(m[0])"), "table9");
}

} // namespace
