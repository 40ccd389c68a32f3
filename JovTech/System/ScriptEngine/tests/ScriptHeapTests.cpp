// The script state's allocator: its small-block cache hands each block out
// once, keeps to its limit, and its figures stay exact: Lua's count equals
// the bytes the state holds, and the engine allocator's live blocks from the
// heap are those bytes plus the cache's, until everything is given back.
#include "JovTech/System/ScriptEngine/ScriptHeap.h"
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <gtest/gtest.h>

#include <lualib.h>

#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace {

using MorvekLua::ScriptHeap;

// The engine allocator's live blocks on the script heap, by address.
struct LiveBlocks {
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::map<void*, size_t>& Blocks()
    {
        static std::map<void*, size_t> blocks;
        return blocks;
    }
    static void Made(void* block, size_t size, jov::GameHeapID heap, const char*)
    {
        if (heap != jov::HeapForCategory(19))
            return;
        std::lock_guard<std::mutex> hold(Lock());
        Blocks()[block] = size;
    }
    static void Freed(void* block)
    {
        std::lock_guard<std::mutex> hold(Lock());
        Blocks().erase(block);
    }
    static size_t Bytes()
    {
        std::lock_guard<std::mutex> hold(Lock());
        size_t total = 0;
        for (const auto& [block, size] : Blocks())
            total += size;
        return total;
    }
};

class ScriptHeapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LiveBlocks::Blocks().clear();
        jov::SetAllocObserver(&kObserver);
    }
    void TearDown() override
    {
        jov::SetAllocObserver(nullptr);
        LiveBlocks::Blocks().clear();
    }

    static size_t LuaCount(lua_State* L) { return size_t(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + size_t(lua_gc(L, LUA_GCCOUNTB, 0)); }

    static void ExpectExactFigures(const ScriptHeap& heap, lua_State* L, const char* when)
    {
        SCOPED_TRACE(when);
        EXPECT_EQ(heap.InUseBytes(), LuaCount(L));
        EXPECT_EQ(LiveBlocks::Bytes(), heap.InUseBytes() + heap.CachedBytes());
        EXPECT_LE(heap.CachedBytes(), heap.CacheLimit());
    }

    static constexpr jov::AllocObserver kObserver{&LiveBlocks::Made, &LiveBlocks::Freed};
};

TEST_F(ScriptHeapTest, FiguresStayExactThroughGarbageAndEverythingReturnsWhenTheStateCloses)
{
    auto heap = std::make_unique<ScriptHeap>();
    lua_State* L = heap->NewState();
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    ExpectExactFigures(*heap, L, "opened");

    // Tables of every size, strings and userdata made and dropped, a table
    // grown through its reallocations, then collected.
    const char* const kChurn =
        "kept = {} "
        "for i = 1, 3000 do "
        "  local t = {x = i, y = tostring(i), z = newproxy(false)} "
        "  if i % 10 == 0 then kept[#kept + 1] = t end "
        "end "
        "local grown = {} for i = 1, 500 do grown[i] = i end grown = nil "
        "collectgarbage()";
    ASSERT_EQ(luaL_dostring(L, kChurn), 0) << lua_tostring(L, -1);
    ExpectExactFigures(*heap, L, "after a collection");
    EXPECT_GT(heap->CachedBlocks(), 0u);

    // More garbage, served partly from the lists, in incremental steps.
    ASSERT_EQ(luaL_dostring(L, "for i = 1, 2000 do local t = {i, i} end kept = nil collectgarbage('step', 0)"), 0);
    ExpectExactFigures(*heap, L, "after a step");

    lua_close(L);
    EXPECT_EQ(heap->InUseBytes(), 0u);
    EXPECT_EQ(LiveBlocks::Bytes(), heap->CachedBytes()) << "only the cache holds blocks once the state is closed";
    heap.reset();
    EXPECT_TRUE(LiveBlocks::Blocks().empty()) << "the closed heap gave every block back";
}

TEST_F(ScriptHeapTest, EachBlockIsHandedOutOnceAndTheCacheKeepsToItsLimit)
{
    constexpr size_t kLimit = 1024;
    ScriptHeap heap(kLimit);
    std::set<void*> live;
    std::vector<void*> blocks;
    for (int i = 0; i < 100; ++i) {
        void* block = ScriptHeap::Allocate(&heap, nullptr, 0, 56);
        ASSERT_TRUE(live.insert(block).second);
        std::memset(block, 0xA5, 56);
        blocks.push_back(block);
    }
    EXPECT_EQ(heap.InUseBytes(), 100u * 56);

    // The first 18 frees fit the limit (18 × 56 = 1008 bytes); the rest go
    // straight back to the engine allocator.
    for (void* block : blocks) {
        ScriptHeap::Allocate(&heap, block, 56, 0);
        live.erase(block);
    }
    EXPECT_EQ(heap.CachedBlocks(), 18u);
    EXPECT_EQ(heap.CachedBytes(), 18u * 56);
    EXPECT_EQ(LiveBlocks::Blocks().size(), 18u);
    EXPECT_EQ(heap.InUseBytes(), 0u);

    // Taken again: the cached blocks first, each once, then fresh ones; a
    // cached block serves only its own size.
    std::set<void*> cached;
    for (const auto& [block, size] : LiveBlocks::Blocks())
        cached.insert(block);
    void* other = ScriptHeap::Allocate(&heap, nullptr, 0, 48);
    EXPECT_EQ(cached.count(other), 0u);
    for (int i = 0; i < 20; ++i) {
        void* block = ScriptHeap::Allocate(&heap, nullptr, 0, 56);
        ASSERT_TRUE(live.insert(block).second) << "block " << i << " handed out twice";
        EXPECT_EQ(cached.count(block), i < 18 ? 1u : 0u) << "block " << i;
    }
    EXPECT_EQ(heap.CachedBlocks(), 0u);
    EXPECT_EQ(heap.InUseBytes(), 20u * 56 + 48);

    // Resizes across the cached sizes and past them keep the contents and
    // the figures: 56 → 72 (cached to cached), 72 → 600 (to an engine-only
    // size), 600 → 900 (engine realloc), 900 → 40 (back to a cached size).
    void* block = *live.begin();
    live.erase(block);
    for (int i = 0; i < 56; ++i)
        static_cast<unsigned char*>(block)[i] = static_cast<unsigned char>(i);
    const size_t sizes[] = {56, 72, 600, 900, 40};
    for (size_t step = 1; step < std::size(sizes); ++step) {
        block = ScriptHeap::Allocate(&heap, block, sizes[step - 1], sizes[step]);
        ASSERT_NE(block, nullptr);
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(static_cast<unsigned char*>(block)[i], i) << "after the resize to " << sizes[step];
    }
    EXPECT_EQ(heap.InUseBytes(), 19u * 56 + 48 + 40);
    EXPECT_EQ(LiveBlocks::Bytes(), heap.InUseBytes() + heap.CachedBytes());

    for (void* b : live)
        ScriptHeap::Allocate(&heap, b, 56, 0);
    ScriptHeap::Allocate(&heap, block, 40, 0);
    ScriptHeap::Allocate(&heap, other, 48, 0);
    EXPECT_EQ(heap.InUseBytes(), 0u);
    EXPECT_EQ(LiveBlocks::Bytes(), heap.CachedBytes());
    heap.ReleaseCache();
    EXPECT_TRUE(LiveBlocks::Blocks().empty());
}

} // namespace

// The host's own state runs over a heap, also while collection jobs run.
TEST_F(ScriptHostTest, TheHostStateCountsExactlyThroughItsHeap)
{
    StartHost({});
    const MorvekLua::ScriptHeap* heap = MorvekLua::GetHeap();
    ASSERT_NE(heap, nullptr);
    lua_State* L = MorvekLua::GetState();
    ASSERT_TRUE(Run("local t = {} for i = 1, 1000 do t[i] = {tostring(i)} end t = nil collectgarbage()"));
    {
        MorvekLua::StateLock lock("test");
        EXPECT_EQ(heap->InUseBytes(),
                  size_t(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + size_t(lua_gc(L, LUA_GCCOUNTB, 0)));
        EXPECT_GT(heap->CachedBlocks(), 0u);
    }
    MorvekLua::Shutdown();
    EXPECT_EQ(MorvekLua::GetHeap(), nullptr);
}
