// Every function of the game's tables fed nothing, nils, the wrong types,
// 10,000-character strings and real characters: each gives an argument
// error (or, for a body handle, "Invalid physics entity handle") or its
// neutral result, and never reads or writes out of bounds.
#include "game/scriptmodules/tests/GameScriptTestSupport.h"

using namespace GameScriptTest;
using namespace Morvek;

namespace {

class ArgumentTest : public Fixture {};

TEST_F(ArgumentTest, EveryFunctionRaisesAnArgumentErrorOrGivesItsNeutralResult)
{
    StartHost();
    MakeAI("hero", VintraMath::Vec4(0, 0, 0, 1));
    MakeAI("other", VintraMath::Vec4(2, 0, 1, 1));
    // The first player's controller, so that the functions that read it run too.
    ASSERT_NE(gpPlayerManager->GetOrCreateComp(MakeCharacter("pc", VintraMath::Vec4(-2, 0, 0, 1)), 0), nullptr);
    const std::string script = R"(
        local big = string.rep('x', 10000)
        local v = Vector(1, 2, 3)
        local function fill(a) local t = {} for i = 1, 14 do t[i] = a end return t end
        local sets = {
            {}, fill(nil), fill(big), fill({}), fill(true), fill(false), fill(1.5), fill(-1), fill(1e9), fill(0/0),
            fill(v), fill(hero), fill(pc), {pc, big, 1, 2}, {pc, 0/0, 0/0},
            {hero, other, big, big, big, big, big, big}, {hero, other, 1, 2, 3, 4, 5, 6, 7, 8},
            {hero, v, v, v, 1, 2}, {hero, {targetID = other, aimDir = v}}, {big, {{big, big}, {'a', big}, 5}},
        }
        checked, bad = 0, {}
        for _, m in ipairs({'ai', 'animation', 'camera', 'game', 'Mp', 'nav', 'player', 'projectile', 'mobility', 'physics', 'volume'}) do
            local names = {}
            for name in pairs(_G[m]['?']) do table.insert(names, name) end
            table.sort(names)
            for _, name in ipairs(names) do
                local f = _G[m][name]
                if type(f) == 'function' and name ~= 'ExportAnimationManifest' then
                    for _, args in ipairs(sets) do
                        local ok, err = pcall(f, unpack(args, 1, 14))
                        checked = checked + 1
                        err = tostring(err)
                        if not ok and not (string.find(err, 'bad argument', 1, true) or
                                           string.find(err, 'invalid vector', 1, true) or
                                           string.find(err, 'invalid matrix', 1, true) or
                                           err == 'Invalid physics entity handle') then
                            table.insert(bad, m .. '.' .. name .. ': ' .. err)
                        end
                    end
                end
            end
        end
        bad = table.concat(bad, '\n')
    )";
    ASSERT_TRUE(Run(script));
    EXPECT_EQ(Eval("bad"), "");
    EXPECT_GT(std::stoi(Eval("checked")), 20 * 280);
}

} // namespace
