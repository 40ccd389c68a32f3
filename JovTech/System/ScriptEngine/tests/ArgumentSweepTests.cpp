// Every function of the engine's tables fed nothing, nils, the wrong types,
// NaN, huge numbers and 10,000-character strings: each gives an argument
// error or its neutral result, never a crash nor an undefined conversion.
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

namespace {

class ArgumentSweep : public ScriptHostTest {};

TEST_F(ArgumentSweep, EveryFunctionRaisesAnArgumentErrorOrGivesItsNeutralResult)
{
    // Message senders reach a handler that does nothing.
    StartHostWithVectors({{"morvek", "function morvek.SendMsg() end function morvek.BroadcastMsg() end"}});
    const std::string script = R"(
        local big = string.rep('x', 10000)
        local v = math.Vector(1, 2, 3)
        local m = math.Matrix()
        local function fill(a) local t = {} for i = 1, 8 do t[i] = a end return t end
        local sets = {
            {}, fill(nil), fill(big), fill({}), fill(true), fill(false), fill(1.5), fill(-1), fill(1e9), fill(0/0),
            fill(1e30), fill(-1e30), fill(math.huge), fill(-math.huge), fill(4294967296), fill(v), fill(m),
            {m, v, 0/0}, {v, 1e30, 1e30}, {m, 'x', v}, {v, 'w', 0/0}, {v, math.huge}, {m, m},
            {1, 2, 3, 4, 5, 6, 7, 8}, {-5, 5}, {2^31, -2^31 - 1}, {big, v, m},
        }
        checked, bad = 0, {}
        for _, name in ipairs(SWEEP_MODULES) do
            local module = name == 'mathadditions' and math or _G[name]
            local names = {}
            for key in pairs(module['?'] or module) do
                if type(module[key]) == 'function' and (name ~= 'mathadditions' or string.find(key, '^%u')) then
                    table.insert(names, key)
                end
            end
            table.sort(names)
            for _, key in ipairs(names) do
                for _, args in ipairs(sets) do
                    local ok, err = pcall(module[key], unpack(args, 1, 8))
                    checked = checked + 1
                    err = tostring(err)
                    if not ok and not (string.find(err, 'bad argument', 1, true) or
                                       string.find(err, 'invalid vector', 1, true) or
                                       string.find(err, 'invalid matrix', 1, true)) then
                        table.insert(bad, name .. '.' .. key .. ': ' .. err)
                    end
                end
            end
        end
        bad = table.concat(bad, '\n')
    )";
    ASSERT_TRUE(Run("SWEEP_MODULES = {'bit', 'random', 'ren', 'messages', 'scripts', 'player', 'morvek'}"));
    ASSERT_TRUE(Run(script));
    EXPECT_EQ(Eval("bad"), "");
    EXPECT_GE(std::stoi(Eval("checked")), (7 + 8 + 40 + 3 + 11 + 2 + 78) * 27);   // bit, random, ren, messages, scripts, player, morvek
    // The cinematic module with no owners behind it.
    ASSERT_TRUE(Run("SWEEP_MODULES = {'edl'}"));
    ASSERT_TRUE(Run(script));
    EXPECT_EQ(Eval("bad"), "");
    EXPECT_GE(std::stoi(Eval("checked")), 124 * 27);
    // The additions to Lua's own math table are its capitalised names.
    ASSERT_TRUE(Run("SWEEP_MODULES = {'mathadditions'}"));
    ASSERT_TRUE(Run(script));
    EXPECT_EQ(Eval("bad"), "");
    EXPECT_EQ(lua_gettop(L()), 0);
}

} // namespace
