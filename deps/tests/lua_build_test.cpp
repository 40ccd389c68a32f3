// The game's Lua build: float numbers, the 2048-slot stack limit and the
// dump entry with its strip and swap-byte-order flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

namespace {

struct LuaState {
    lua_State* L = luaL_newstate();
    LuaState() { luaL_openlibs(L); }
    ~LuaState() { lua_close(L); }
};

std::string RunForString(lua_State* L, const char* code)
{
    if (luaL_dostring(L, code) != 0) {
        std::string err = lua_tostring(L, -1);
        lua_pop(L, 1);
        return "error: " + err;
    }
    std::string out = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<not a string>";
    lua_settop(L, 0);
    return out;
}

int CollectBytes(lua_State*, const void* p, size_t size, void* ud)
{
    auto* out = static_cast<std::vector<unsigned char>*>(ud);
    const auto* bytes = static_cast<const unsigned char*>(p);
    out->insert(out->end(), bytes, bytes + size);
    return 0;
}

std::vector<unsigned char> DumpChunk(lua_State* L, const char* code, int strip, int swap)
{
    EXPECT_EQ(luaL_loadstring(L, code), 0);
    std::vector<unsigned char> bytes;
    EXPECT_EQ(lua_dump(L, CollectBytes, &bytes, strip, swap), 0);
    lua_pop(L, 1);
    return bytes;
}

const char* kChunk =
    "local function add(a, b)\n"
    "  local sum = a + b\n"
    "  return sum\n"
    "end\n"
    "return add(40, 2.5), 'text'\n";

} // namespace

TEST(LuaBuild, NumbersAreSinglePrecision)
{
    LuaState s;
    EXPECT_EQ(sizeof(lua_Number), sizeof(float));
    EXPECT_EQ(RunForString(s.L, "return tostring(16777217 == 16777216)"), "true");
    // 0.1 as a float is 0.100000001490116...; nine significant digits show it.
    EXPECT_EQ(RunForString(s.L, "return string.format('%.9g', 0.1)"), "0.100000001");
}

TEST(LuaBuild, NumberToIntegerIsAPlainCast)
{
    LuaState s;
    lua_pushnumber(s.L, 2.9f);
    EXPECT_EQ(lua_tointeger(s.L, -1), 2);
    lua_pushnumber(s.L, -2.9f);
    EXPECT_EQ(lua_tointeger(s.L, -1), -2); // truncation toward zero, not rounding
}

TEST(LuaBuild, CheckStackRefusesMoreThan2048Slots)
{
    LuaState s;
    lua_pushcfunction(s.L, [](lua_State* L) -> int {
        lua_pushboolean(L, lua_checkstack(L, 2000));
        lua_pushboolean(L, lua_checkstack(L, 2049));
        return 2;
    });
    ASSERT_EQ(lua_pcall(s.L, 0, 2, 0), 0);
    EXPECT_TRUE(lua_toboolean(s.L, -2)) << "a request under the limit is granted";
    EXPECT_FALSE(lua_toboolean(s.L, -1)) << "a request over the limit is refused";
}

TEST(LuaBuild, StrippedDumpIsSmallerAndStillRuns)
{
    LuaState s;
    const auto full = DumpChunk(s.L, kChunk, 0, 0);
    const auto stripped = DumpChunk(s.L, kChunk, 1, 0);
    ASSERT_FALSE(full.empty());
    EXPECT_LT(stripped.size(), full.size());

    for (const auto* chunk : {&full, &stripped}) {
        ASSERT_EQ(luaL_loadbuffer(s.L, reinterpret_cast<const char*>(chunk->data()), chunk->size(), "=dump"), 0)
            << lua_tostring(s.L, -1);
        ASSERT_EQ(lua_pcall(s.L, 0, 2, 0), 0);
        EXPECT_FLOAT_EQ(static_cast<float>(lua_tonumber(s.L, -2)), 42.5f);
        EXPECT_STREQ(lua_tostring(s.L, -1), "text");
        lua_settop(s.L, 0);
    }
}

TEST(LuaBuild, SwappedDumpReversesNumberAndSizeFields)
{
    LuaState s;
    const auto plain = DumpChunk(s.L, kChunk, 1, 0);
    const auto swapped = DumpChunk(s.L, kChunk, 1, 1);
    ASSERT_EQ(plain.size(), swapped.size());
    ASSERT_GE(plain.size(), 12u);

    // Header: same signature and sizes, opposite endianness flag.
    EXPECT_EQ(0, std::memcmp(plain.data(), swapped.data(), 6));
    EXPECT_NE(plain[6], swapped[6]);
    EXPECT_EQ(plain[11], swapped[11]);
    EXPECT_EQ(plain[10], sizeof(float));

    // First function: source string size (size_t), then two ints, four bytes.
    const size_t sizeT = plain[8];
    size_t at = 12;
    auto reversedAt = [&](size_t offset, size_t width) {
        for (size_t i = 0; i < width; ++i)
            if (plain[offset + i] != swapped[offset + width - 1 - i])
                return false;
        return true;
    };
    EXPECT_TRUE(reversedAt(at, sizeT)); // source size (0 when stripped)
    at += sizeT;
    EXPECT_TRUE(reversedAt(at, 4)); // linedefined
    at += 8 + 4;
    // The code size is non-zero, so reversing it changes the bytes.
    EXPECT_TRUE(reversedAt(at, 4));
    EXPECT_NE(0, std::memcmp(plain.data() + at, swapped.data() + at, 4));
    EXPECT_NE(plain, swapped);

    // The number constant 2.5 appears at the same place, bytes reversed.
    const float value = 2.5f;
    unsigned char native[4];
    std::memcpy(native, &value, 4);
    const unsigned char reversed[4] = {native[3], native[2], native[1], native[0]};
    const auto found = std::search(plain.begin(), plain.end(), native, native + 4);
    ASSERT_NE(found, plain.end());
    EXPECT_EQ(0, std::memcmp(swapped.data() + (found - plain.begin()), reversed, 4));

    // The stock loader rejects a chunk of the other byte order cleanly.
    EXPECT_NE(luaL_loadbuffer(s.L, reinterpret_cast<const char*>(swapped.data()), swapped.size(), "=swapped"), 0);
}
