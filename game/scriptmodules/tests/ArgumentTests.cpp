// Every function of the game's tables fed nothing, nils, the wrong types,
// 10,000-character strings and real characters: each gives an argument
// error (or, for a body handle, "Invalid physics entity handle") or its
// neutral result, and never reads or writes out of bounds.
#include "game/scriptmodules/tests/GameScriptTestSupport.h"

#include <map>
#include <string>
#include <vector>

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

// Integer arguments at and past the limits of the integer each function
// narrows to: a number the integer does not hold (too large, too small,
// NaN, an infinity) raises the bad-argument error for that argument, before
// anything is narrowed or counted from it. Fractions are truncated, as the
// readers say, so they are not among the cases.
TEST_F(ArgumentTest, IntegerArgumentsPastTheirIntegersRangeRaiseTheBadArgumentError)
{
    StartHost();
    MakeAI("hero", VintraMath::Vec4(0, 0, 0, 1));
    ASSERT_NE(gpPlayerManager->GetOrCreateComp(MakeCharacter("pc", VintraMath::Vec4(-2, 0, 0, 1)), 0), nullptr);
    struct Row {
        const char* call;  // X stands for the argument
        int argument;
        const char* kind;  // the integer the argument is read into
    };
    const Row rows[] = {
        {"ai.SetMindState(hero, X)", 2, "int32"},
        {"ai.IsBrainReady(hero, X)", 2, "int32"},
        {"ai.CanInterrupt(hero, X)", 2, "int32"},
        {"ai.ExecuteAbility(hero, 'a', {aimDir = Vector(1, 0, 0), aimFlags = X})", 3, "int32"},
        {"ai.ReleaseBehaviorData(X)", 1, "int32"},
        {"ai.IsBlockCountEqual(hero, X)", 2, "int32"},
        {"ai.GetAllInRadius(Vector(0, 0, 0), 5, X)", 3, "int32"},
        {"ai.GetAllEnemiesInRadius(hero, 5, X)", 3, "int32"},
        {"ai.SetVurorBlockPercentage(hero, X, 50)", 2, "int32"},
        {"animation.StartAIAnimation(hero, X, 1)", 2, "uint32"},
        {"animation.StartAIAnimation(hero, 1, X)", 3, "uint32"},
        {"camera.EndScriptControl(X)", 1, "int32"},
        {"camera.TriggerCameraShakeCurve(Vector(0, 0, 0), 'a', X, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0)", 3, "int32"},
        {"camera.TriggerCameraShakeCurve(Vector(0, 0, 0), 'a', 0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, X)", 14, "int32"},
        {"game.DoDamage(hero, pc, 1, X)", 4, "uint16"},
        {"game.DoRadialDamage(Vector(0, 0, 0), 1, pc, 1, X)", 5, "int32"},
        {"game.GetMeleeWeaponCollisionBox(pc, X)", 2, "int32"},
        {"game.RewardVurorPoints(pc, X, 'r')", 2, "int32"},
        {"game.SetVurorRanks(X, 1)", 1, "int32"},
        {"game.SetVurorRanks(0, X)", 2, "int32"},
        {"game.EquipEmberbrandColorGem(0, X)", 2, "int32"},
        {"game.EquipEmberbrandPowerGem(0, X)", 2, "int32"},
        {"game.SetDifficulty(X)", 1, "int32"},
        {"game.GetNumUnlockPackages(X)", 1, "uint32"},
        {"game.GetUnlockPackageInfoList(0, X)", 2, "uint32"},
        {"game.UnlockPackageRank('g', X)", 2, "int32"},
        {"game.StartSinglePlayerGame(X, 0)", 1, "int32"},
        {"game.CommitSinglePlayerGameProgress(0, X)", 2, "int32"},
        {"game.SaveGameSetBits(0, X)", 2, "byte"},
        {"Mp.GetMPEncounterSpawns(pc, 'x', X)", 3, "int32"},
        {"Mp.EnableEncounterSpawnGroup(X)", 1, "int32"},
        {"Mp.DiscardEncounterCard(pc, X)", 2, "int32"},
        {"Mp.SetPlayerController(pc, X)", 2, "int32"},
        {"Mp.GetMpActorName(X)", 1, "int32"},
        {"Mp.FixupPlayerSpawn(pc, X)", 2, "int32"},
        {"nav.FindClosestNav(Vector(0, 0, 0), 5, 1, X)", 4, "uint32"},
        {"player.GetTutorialStatus(X, 1)", 1, "int32"},
        {"player.DisableAdvancedPowerIcon(pc, X, true)", 2, "byte"},
        {"player.IsLevelUnlocked(X)", 1, "uint32"},
        {"projectile.Launch(X, Vector(0, 0, 0), Vector(1, 0, 0), 1, 1)", 1, "int32"},
    };
    // Past each end of the range; a script number is a float, so the
    // number just below -2^31 is -2^31 - 256.
    const std::map<std::string, std::vector<const char*>> pastTheEnds = {
        {"int32", {"2^31", "2^32 + 2^9", "-2^31 - 256", "-2^40"}},
        {"uint32", {"2^32", "2^40", "-2^31 - 256"}},
        {"uint16", {"65536", "-1"}},
        {"byte", {"256", "-1"}},
    };
    for (const Row& row : rows) {
        std::vector<const char*> values = pastTheEnds.at(row.kind);
        values.insert(values.end(), {"0/0", "1/0", "-1/0"});
        for (const char* value : values) {
            std::string call = row.call;
            call.replace(call.find('X'), 1, std::string("(") + value + ")");
            const std::string error = Eval("select(2, pcall(function() " + call + " end))");
            EXPECT_NE(error.find("bad argument #" + std::to_string(row.argument)), std::string::npos)
                << call << " gave " << error;
        }
    }
}

} // namespace
