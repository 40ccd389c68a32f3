// Entities, name CRCs, vectors and matrices as scripts see them.
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <cstring>

namespace {

// Stands in for the engine's name lookup, with 0 meaning no answer. It knows names in folder 0
// only, so a lookup that passed another folder would make the 'hero' case fail.
Morvek::RenID ResolveTwoNames(const char* name, uint32_t folder)
{
    if (folder != 0)
        return 0;
    if (std::strcmp(name, "hero") == 0)
        return 0x00DD0003;
    return 0;  // "twins" names two Rens: no single answer
}

} // namespace

class ScriptValues : public ScriptHostTest {
protected:
    // The host starts without an "init" script, so the _Vector and _Matrix globals do not exist
    // until a test makes them.
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        StartHost({});
        MorvekLua::SetRenNameResolver(ResolveTwoNames);
    }
    void TearDown() override
    {
        // The base TearDown does not reset the resolver, so it is removed here and does not stay
        // set for other tests.
        MorvekLua::SetRenNameResolver(nullptr);
        ScriptHostTest::TearDown();
    }

    // ToRenID of the value of a Lua expression; the stack must come back as it was.
    Morvek::RenID RenIDOf(const std::string& expression)
    {
        EXPECT_EQ(luaL_dostring(L(), ("return " + expression).c_str()), 0) << expression;
        // Measured with the value already pushed, so the check covers ToRenID alone, including the
        // cases where it has to read a table's renID field.
        const int top = lua_gettop(L());
        const Morvek::RenID id = MorvekLua::ToRenID(L(), -1);
        EXPECT_EQ(lua_gettop(L()), top) << expression;
        lua_settop(L(), 0);
        return id;
    }
};

TEST_F(ScriptValues, ToRenIDReadsEveryKindOfValue)
{
    ASSERT_TRUE(Run("handle = str2renid('77')"));
    // A bare number is cut to an integer, so 5.9 gives 5, and is taken up to 2^24 - 1. In a
    // table's renID field a plain 77 gives 0, while a handle made by str2renid gives 77.
    // Everything unusable gives 0 without raising an error.
    const std::pair<const char*, Morvek::RenID> cases[] = {
        {"handle", 77},
        {"5.9", 5},
        {"16777215", 16777215},
        {"16777216", 0},                 // past what a script number holds exactly
        {"-3", 0},
        {"0/0", 0},
        {"'hero'", 0x00DD0003},
        {"'twins'", 0},
        {"''", 0},
        {"{ renID = handle }", 77},
        {"{ renID = 77 }", 0},
        {"{}", 0},
        {"nil", 0},
        {"true", 0},
        {"print", 0},
        {"newproxy()", 0},
    };
    for (const auto& [expression, id] : cases)
        EXPECT_EQ(RenIDOf(expression), id) << expression;
}

TEST_F(ScriptValues, RenIDZeroIsNil)
{
    MorvekLua::lua_pushrenid(L(), 0);
    EXPECT_TRUE(lua_isnil(L(), -1));
    EXPECT_EQ(MorvekLua::ToRenID(L(), -1), 0u);
    // An ID this large needs the light userdata: as a single-precision number 0xFFFF0001 would
    // round to 0xFFFF0000 and name something else.
    MorvekLua::lua_pushrenid(L(), 0xFFFF0001);
    EXPECT_EQ(lua_type(L(), -1), LUA_TLIGHTUSERDATA);
    EXPECT_EQ(MorvekLua::ToRenID(L(), -1), 0xFFFF0001u);
    lua_settop(L(), 0);

    lua_newtable(L());
    lua_pushstring(L(), "below");
    // The index -2 is meant as the caller sees the stack, with the table under "below". Once the
    // ID is pushed, -2 would be the string, so the function has to allow for its own push.
    MorvekLua::PushLuaRenID(L(), "owner", 0x00DD0009, -2);
    // Storing ID 0 stores nil, which in Lua leaves the field absent.
    MorvekLua::PushLuaRenID(L(), "target", 0, -2);
    ASSERT_EQ(lua_gettop(L()), 2);
    lua_getfield(L(), 1, "owner");
    EXPECT_EQ(MorvekLua::ToRenID(L(), -1), 0x00DD0009u);
    lua_getfield(L(), 1, "target");
    EXPECT_TRUE(lua_isnil(L(), -1));
    lua_settop(L(), 0);
}

TEST_F(ScriptValues, ToNameCrcTakesStringsAndCrcsOnly)
{
    // Start values that no case below expects, so each output proves that it was written.
    uint32_t crc = 99;
    const char* name = "unset";
    lua_pushstring(L(), "Grip");
    EXPECT_TRUE(MorvekLua::ToNameCrc(L(), -1, &crc, &name));
    // The CRC of "Grip" equals that of "grip", so case does not count, while the name comes back
    // in its original spelling.
    EXPECT_EQ(crc, NameCrc("grip"));
    EXPECT_STREQ(name, "Grip");
    lua_pushlightuserdata(L(), reinterpret_cast<void*>(uintptr_t(0xABCD)));
    EXPECT_TRUE(MorvekLua::ToNameCrc(L(), -1, &crc, &name));
    EXPECT_EQ(crc, 0xABCDu);
    EXPECT_EQ(name, nullptr);
    lua_pushnumber(L(), 12);
    EXPECT_FALSE(MorvekLua::ToNameCrc(L(), -1, &crc, &name));
    // A refused value still writes the output: the CRC becomes 0 rather than keeping 0xABCD from
    // the call before.
    EXPECT_EQ(crc, 0u);
    // Both outputs may be null when the caller wants just the answer.
    EXPECT_FALSE(MorvekLua::ToNameCrc(L(), -1, nullptr, nullptr));
    lua_settop(L(), 0);
}

TEST_F(ScriptValues, VectorsAndMatricesCarryTheirGlobalMetatables)
{
    const float v[4] = {1, 2, 3, 4};
    MorvekLua::PushVectorUserdata(L(), v);  // no "_Vector" global yet
    EXPECT_FALSE(MorvekLua::IsLuaVector(L(), -1));
    lua_pop(L(), 1);

    // Two separate empty tables are enough, since a vector and a matrix are told apart by which
    // table is their metatable, not by its contents.
    ASSERT_TRUE(Run("_Vector = {}; _Matrix = {}"));
    MorvekLua::PushVectorUserdata(L(), v);
    EXPECT_TRUE(MorvekLua::IsLuaVector(L(), -1));
    EXPECT_FALSE(MorvekLua::IsLuaMatrix(L(), -1));
    float out[4] = {};
    MorvekLua::LuaVectorConvert(out, L(), -1);
    EXPECT_EQ(std::memcmp(out, v, sizeof v), 0);
    // ToVector gives a pointer into the userdata's own memory, not a copy, so the 9 shows up when
    // the same value is converted again.
    MorvekLua::ToVector(L(), -1)[0] = 9;  // writes reach the script's vector
    MorvekLua::LuaVectorConvert(out, L(), -1);
    EXPECT_EQ(out[0], 9);

    float m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = float(i);
    MorvekLua::PushMatrixUserdata(L(), m);
    EXPECT_TRUE(MorvekLua::IsLuaMatrix(L(), -1));
    EXPECT_EQ(std::memcmp(MorvekLua::ToMatrix(L(), -1), m, sizeof m), 0);
    lua_settop(L(), 0);
}

namespace {

// Wraps the read in a C function so that it can run under lua_pcall. An error raised outside a
// protected call would reach Lua's panic handler and end the process.
int ReadVector(lua_State* L)
{
    MorvekLua::ToVector(L, 1);
    return 0;
}

int ReadMatrix(lua_State* L)
{
    MorvekLua::ToMatrix(L, 1);
    return 0;
}

} // namespace

TEST_F(ScriptValues, ReadingAnythingElseAsAVectorRaisesTheScriptError)
{
    ASSERT_TRUE(Run("_Vector = {}; _Matrix = {}; fake = setmetatable({}, _Vector)"));
    lua_getglobal(L(), "fake");
    // The test looks at the metatable alone, so it accepts this table, but ToVector must still
    // refuse it because there are no floats behind it.
    EXPECT_TRUE(MorvekLua::IsLuaVector(L(), -1));  // a table with the metatable passes the test
    lua_pop(L(), 1);
    const std::pair<lua_CFunction, const char*> readers[] = {
        {ReadVector, "Trying to get an invalid vector from lua."},
        {ReadMatrix, "Trying to get an invalid matrix from lua."},
    };
    for (const auto& [reader, message] : readers) {
        for (const char* value : {"fake", "3", "nil"}) {
            lua_pushcfunction(L(), reader);
            lua_getglobal(L(), value);
            // The strings are looked up as globals. No global is called "nil" or "3", so both give
            // nil, which is the wanted value for the first; for the second it is swapped for the
            // number 3.
            if (std::strcmp(value, "3") == 0) {
                lua_pop(L(), 1);
                lua_pushnumber(L(), 3);
            }
            ASSERT_NE(lua_pcall(L(), 1, 0, 0), 0) << value;
            EXPECT_STREQ(lua_tostring(L(), -1), message) << value;
            lua_settop(L(), 0);
        }
    }
}

namespace {

int CheckInteger(lua_State* L)
{
    lua_pushnumber(L, lua_Number(MorvekLua::CheckLuaInteger(L, 1)));
    return 1;
}

// The 7 is the default for an argument that is not a number, a value that no case in the table
// below expects.
int ToIntegerOrSeven(lua_State* L)
{
    lua_pushnumber(L, lua_Number(MorvekLua::ToLuaInteger(L, 1, 7)));
    return 1;
}

} // namespace

TEST_F(ScriptValues, IntegerArgumentsRefuseNaNInfinitiesAndNumbersPastTheIntegerRange)
{
    lua_register(L(), "checkinteger", CheckInteger);
    lua_register(L(), "tointeger", ToIntegerOrSeven);
    struct Case {
        const char* argument;
        const char* answer;  // null: refused with the bad-argument error
    } const cases[] = {
        {"3.75", "3"},
        {"-3.75", "-3"},
        {"65536", "65536"},
        {"-9.2233720e18", "-9.223372e+18"},  // -2^63, the smallest integer
        {"0/0", nullptr},
        {"1/0", nullptr},
        {"-1/0", nullptr},
        {"1e19", nullptr},
        {"9.2233720e18", nullptr},  // 2^63, one past the largest
    };
    // Both functions share one table of answers: a number that does not fit is refused by
    // tointeger too and never turned into its default of 7.
    for (const char* function : {"checkinteger", "tointeger"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(function) + "(" + c.argument + ")");
            const std::string chunk = std::string("return tostring(") + function + "(" + c.argument + "))";
            // If loading fails, || skips the call, as there is no function to run. The result is
            // just 0 or 1, not a Lua status code, so it can tell success from failure and no more.
            const int status = luaL_loadstring(L(), chunk.c_str()) || lua_pcall(L(), 0, 1, 0);
            if (c.answer) {
                ASSERT_EQ(status, 0) << lua_tostring(L(), -1);
                EXPECT_STREQ(lua_tostring(L(), -1), c.answer);
            } else {
                ASSERT_NE(status, 0);
                EXPECT_NE(std::strstr(lua_tostring(L(), -1), "bad argument #1"), nullptr) << lua_tostring(L(), -1);
            }
            // Removes the result or the error message, so each case starts from an empty stack.
            lua_settop(L(), 0);
        }
    // Anything but a number: the check raises, the other takes its default.
    ASSERT_TRUE(Run("assert(tointeger('x') == 7 and tointeger(nil) == 7 and not pcall(checkinteger, 'x'))"));
}
