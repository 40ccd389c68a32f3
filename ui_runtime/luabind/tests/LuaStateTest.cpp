// A presentation's Lua state: the host print, calls with results and
// errors, references, chunk loading and where the memory comes from.
#include "ui_runtime/luabind/LuaState.h"

#include "ui_runtime/kernel/tests/CountingHeap.h"

#include <lauxlib.h>
#include <tolua++.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kivra::CLuaFunction;
using Kivra::CLuaObject;
using Kivra::CLuaState;
using Kivra::SLuaVariant;

// The tests here drive the state directly, with this bridge standing in as the host that receives
// printed text. The fixture compiles a chunk, calls it and leaves its results on the Lua stack, so
// most tests compare the stack height before and after to show who has to pop what. The last tests
// create their own states, to measure memory and to look a state up from its interpreter.
struct PrintRecorder : CLuaState::IBridge {
    std::vector<std::string> texts;
    void OnPrint(const Kivra::AK_STRING& text) override { texts.emplace_back(text.c_str()); }
};

// Holds one state and the function of the chunk that was run. Run replaces the function without
// deleting the one before, so a test should call it only once.
class LuaStateTest : public testing::Test {
protected:
    // Runs a chunk and keeps its function; the results stay on the stack.
    int Run(const char* text, const Kivra::TLuaVariantVector& arguments = {})
    {
        function = state.Parse("test", text, 0);
        EXPECT_NE(function, nullptr) << state.GetLoadError();
        // The same -1 that a failed call gives, so a test sees a failure in either case.
        return function ? function->Call(arguments) : -1;
    }
    // The body of the destructor runs before the members are destroyed, so the function lets go of
    // its reference while the interpreter is still open.
    ~LuaStateTest() override { Kivra::PoolDelete(function); }

    // Declared before the state, which is given its address: members are destroyed in reverse
    // order, so the recorder outlives the state.
    PrintRecorder printed;
    CLuaState state{&printed, 0x1F};
    CLuaFunction* function = nullptr;
};

TEST_F(LuaStateTest, PrintJoinsItsArgumentsByTabsWithoutALineEnd)
{
    ASSERT_EQ(Run("print(1, 'x', nil)"), 0);
    ASSERT_EQ(printed.texts.size(), 1u);
    EXPECT_EQ(printed.texts[0], "1\tx\tnil");
    // With no results left over, only the traceback handler remains, and it is the top entry.
    EXPECT_EQ(state.GetTop(), state.GetTracebackIndex());
}

TEST_F(LuaStateTest, PrintOfAValueWithoutATextRaisesInTheScript)
{
    EXPECT_EQ(Run("print(setmetatable({}, {__tostring = function() return 5 end}))"), -1);
    EXPECT_NE(std::string(function->GetErrorText()).find("`tostring' must return a string to `print'"), std::string::npos);
    EXPECT_TRUE(printed.texts.empty());
}

TEST_F(LuaStateTest, ACallKeepsFourResultsAndLeavesAllOnTheStack)
{
    const int top = state.GetTop();
    // The call reports all six results, though only the first four are kept as variants.
    ASSERT_EQ(Run("return 1, 'two', true, 4, 5, 6"), 6);
    EXPECT_EQ(function->GetResultCount(), 6);
    EXPECT_EQ(state.GetTop(), top + 6);
    const Kivra::TLuaVariantVector& results = function->GetResults();
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].type, LUA_TNUMBER);
    EXPECT_EQ(results[0].value.number, 1.0f);
    EXPECT_STREQ(results[1].value.string, "two");
    EXPECT_EQ(results[2].value.boolean, 1);
    // The index is an absolute stack position: the fourth result lies four above the height before
    // the call.
    EXPECT_EQ(results[3].index, top + 4);
    // Results stay on the stack until the caller takes them off, those beyond the fourth included.
    state.Pop(6);
}

TEST_F(LuaStateTest, AnArgumentVectorReachesTheChunkInOrder)
{
    ASSERT_EQ(Run("local a, b = ...; return a .. b", {SLuaVariant::String("x"), SLuaVariant::Number(2)}), 1);
    EXPECT_STREQ(function->GetResults()[0].value.string, "x2");
    state.Pop(1);
}

TEST_F(LuaStateTest, AnErrorGivesTheMessageAndATracebackAndLeavesTheStack)
{
    const int top = state.GetTop();
    EXPECT_EQ(Run("local function inner() error('broken') end\ninner()"), -1);
    const std::string text = function->GetErrorText();
    EXPECT_EQ(text.rfind("[string \"test\"]:1: broken\nstack traceback:\n\t[C]: in function `error'", 0), 0u) << text;
    EXPECT_NE(text.find("in function `inner'"), std::string::npos) << text;
    EXPECT_NE(text.find("in main chunk"), std::string::npos) << text;
    EXPECT_NE(function->GetStatus(), 0);
    EXPECT_EQ(state.GetTop(), top);
}

TEST_F(LuaStateTest, ADeepTracebackSkipsToItsLastTenLevels)
{
    // The recursive call is not returned, so it is no tail call and every level keeps its frame:
    // 41 calls of r, error and the main chunk make 43, far more than the 21 that are printed.
    EXPECT_EQ(Run("local function r(n) if n == 0 then error('deep') end r(n - 1) end r(40)"), -1);
    const std::string text = function->GetErrorText();
    EXPECT_NE(text.find("\n\t..."), std::string::npos);
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    EXPECT_EQ(lines, 1u + 11u + 1u + 10u) << text;   // after the message, 11 levels, "...", the last 10
}

TEST_F(LuaStateTest, ACopiedReferenceOutlivesTheReleaseOfTheFirst)
{
    lua_State* L = state.GetInterpreter();
    lua_pushstring(L, "kept");
    // Takes a reference to the value but leaves it on the stack, so the pop below is still needed.
    CLuaObject first(&state, -1);
    state.Pop(1);
    CLuaObject second(first);
    first.Release();
    // With the first reference released, only the second keeps the string alive through this full
    // collection.
    lua_gc(L, LUA_GCCOLLECT, 0);
    second.Push();
    EXPECT_STREQ(lua_tostring(L, -1), "kept");
    second.Remove();
    // A released object still pushes exactly one value, nil, so pushes and removals stay paired.
    first.Push();
    EXPECT_TRUE(lua_isnil(L, -1));
    first.Remove();
    EXPECT_TRUE(second.Equals(CLuaObject(second)));
}

TEST_F(LuaStateTest, ASyntaxErrorGivesNullAndALoadErrorNamingTheChunk)
{
    EXPECT_EQ(state.Parse("broken chunk", "x = = 1", 0), nullptr);
    EXPECT_NE(std::string(state.GetLoadError()).find("broken chunk"), std::string::npos) << state.GetLoadError();
    EXPECT_EQ(state.Parse("compiled", "\033Lua\x51", 5), nullptr);   // precompiled chunks are refused
    EXPECT_NE(std::string(state.GetLoadError()).find("precompiled"), std::string::npos);
    // The first eight characters are "return 1", so the rest never reaches the compiler.
    CLuaFunction* good = state.Parse("good", "return 1 + 1 --", 8);   // the length cuts the text
    ASSERT_NE(good, nullptr);
    // A successful load clears the message of the failed one before it.
    EXPECT_STREQ(state.GetLoadError(), "");
    Kivra::PoolDelete(good);
}

TEST_F(LuaStateTest, TablesTakeFieldsAndAnArraySize)
{
    CLuaObject table = state.NewTable();
    // Measured after the table is made, so the later checks show that setting fields and the array
    // size leaves nothing behind.
    const int top = state.GetTop();
    table.SetNumber("CallsAlloc", 3);
    table.SetField(SLuaVariant::Number(1), SLuaVariant::String("one"));
    table.SetArraySize(9);
    EXPECT_EQ(state.GetTop(), top);
    SLuaVariant value;
    // A field that is found is also left on the stack and has to be popped; a missing one leaves
    // nothing there.
    ASSERT_TRUE(table.GetField(SLuaVariant::String("CallsAlloc"), value));
    EXPECT_EQ(value.value.number, 3.0f);
    state.Pop(1);
    EXPECT_FALSE(table.GetField(SLuaVariant::String("missing"), value));
    EXPECT_EQ(state.GetTop(), top);
    table.Push();
    lua_setglobal(state.GetInterpreter(), "t");
}

TEST_F(LuaStateTest, StackGuardsPushOneValueAndTakeItOffAgain)
{
    lua_State* L = state.GetInterpreter();
    CLuaObject text(&state);
    lua_pushstring(L, "kept");
    text.Store(-1);
    state.Pop(1);
    const int top = state.GetTop();
    // Builds a guard, notes the type of the value it pushed and lets it go out of scope. The guard
    // has to sit just above the old top, and afterwards only the nil pushed over it may remain,
    // moved down to the same place.
    const auto typeOfGuarded = [&](auto&& makeGuard) {
        int type = LUA_TNONE;
        {
            Kivra::CLuaStackGuard guard = makeGuard();
            EXPECT_EQ(guard.GetIndex(), top + 1);
            type = lua_type(L, guard.GetIndex());
            lua_pushnil(L);   // something above it: the guard removes its own value, not the top
        }
        EXPECT_EQ(state.GetTop(), top + 1);
        EXPECT_TRUE(lua_isnil(L, -1));
        state.Pop(1);
        return type;
    };
    // Each call picks another constructor by the type of its argument, so the Lua type shows that,
    // say, a text isn't taken for a boolean.
    EXPECT_EQ(typeOfGuarded([&] { return Kivra::CLuaStackGuard(&state, "text"); }), LUA_TSTRING);
    EXPECT_EQ(typeOfGuarded([&] { return Kivra::CLuaStackGuard(&state, text); }), LUA_TSTRING);
    EXPECT_EQ(typeOfGuarded([&] { return Kivra::CLuaStackGuard(&state, 2.5f); }), LUA_TNUMBER);
    EXPECT_EQ(typeOfGuarded([&] { return Kivra::CLuaStackGuard(&state, -3); }), LUA_TNUMBER);
    EXPECT_EQ(typeOfGuarded([&] { return Kivra::CLuaStackGuard(&state, 7u); }), LUA_TNUMBER);
    EXPECT_EQ(typeOfGuarded([&] { return Kivra::CLuaStackGuard(&state, true); }), LUA_TBOOLEAN);
    EXPECT_EQ(typeOfGuarded([&] { return Kivra::CLuaStackGuard(&state, nullptr); }), LUA_TNIL);
    {
        // With false as the last argument the guard leaves its value behind, and the caller has to
        // pop it.
        Kivra::CLuaStackGuard kept(&state, "stays", false);
    }
    EXPECT_STREQ(lua_tostring(L, -1), "stays");
    state.Pop(1);
    EXPECT_EQ(state.GetTop(), top);
}

TEST_F(LuaStateTest, GlobalsAndBoundObjectsGoThroughVariants)
{
    state.SetGlobal("answer", SLuaVariant::Number(42));
    state.SetGlobal("flag", SLuaVariant::Boolean(true));
    ASSERT_EQ(Run("return answer, flag"), 2);
    EXPECT_EQ(function->GetResults()[0].value.number, 42.0f);
    EXPECT_EQ(function->GetResults()[1].value.boolean, 1);
    state.Pop(2);
    lua_State* L = state.GetInterpreter();
    // The type name has to be registered before an object can be pushed under it.
    tolua_usertype(L, "Thing");
    int thing = 0;
    state.PushUserType(&thing, "Thing");
    // The address that went in must come out again; the integer itself is never read.
    EXPECT_EQ(state.IsUserType(-1, "Thing"), &thing);
    EXPECT_EQ(state.IsUserType(-1, "Other"), nullptr);
    lua_pushnil(L);
    EXPECT_EQ(state.IsUserType(-1, "Thing"), nullptr);   // nil passes the check but is no object
    state.Pop(2);
}

TEST(LuaStateMemory, EveryBlockComesFromThePoolsAndGoesBackWhenTheStateCloses)
{
    Kivra::CMemoryPoolManager& pools = Kivra::CMemoryPoolManager::GetGlobalManager();
    // A block may come from a pool, from the oversize path or from what a pool has spilled, so all
    // three are summed; leaving one out could hide a block that was not returned.
    const auto liveBytes = [&pools] {
        long bytes = pools.GetPoolTotals().Get(Kivra::SMemoryStatistics::kLiveBytes, 1) +
                     pools.GetOversizeStatistics().Get(Kivra::SMemoryStatistics::kLiveBytes, 1);
        for (int i = 0; i < Kivra::CMemoryPoolManager::kPoolCount; ++i)
            bytes += pools.GetPoolData(i).spilled.Get(Kivra::SMemoryStatistics::kLiveBytes, 1);
        return bytes;
    };
    KivraTest::CountingHeap heap;
    const long before = liveBytes();
    const long blocksBefore = heap.liveBlocks;
    {
        // The scope closes the state before the final comparison, and the chunk is deleted inside
        // it, while its interpreter is still open.
        CLuaState state(nullptr, 0x1F);
        CLuaFunction* chunk = state.Parse("grow", "local t = {} for i = 1, 2000 do t[i] = tostring(i) end return t", 0);
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(chunk->Call({}), 1);
        // Two thousand strings and the table that holds them need more than 20000 bytes, which
        // proves that the state allocates through the pools at all.
        EXPECT_GT(liveBytes(), before + 20000);
        state.Pop(1);
        Kivra::PoolDelete(chunk);
    }
    EXPECT_EQ(liveBytes(), before);
    // The heap beneath the pools must be back at its count too, so the pools may not hold on to
    // blocks they fetched for the state.
    EXPECT_EQ(heap.liveBlocks, blocksBefore);
}

TEST(LuaStateRegistry, TheStateIsFoundFromItsInterpreter)
{
    CLuaState state(nullptr, 0x01);
    EXPECT_EQ(CLuaState::FromInterpreter(state.GetInterpreter()), &state);
    // An interpreter created without a CLuaState has no owner to find, so the lookup gives null,
    // and it has to be closed by hand.
    lua_State* bare = luaL_newstate();
    EXPECT_EQ(CLuaState::FromInterpreter(bare), nullptr);
    lua_close(bare);
}

} // namespace
