// "tweaks" over a list of values of the test's own: the tables and their
// two methods, the notify after each write, and tables rewritten by scripts.
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include "JovTech/System/ScriptEngine/modules/TweaksScriptModule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

struct Values {
    uint8_t flag = 1;
    float number = -3.0f;
    int32_t count = 4;
    float vector[4] = {1, 2, 3, 4};
};
Values gValues;
int gNotifies = 0;
bool gOwnerGone = false;

void Notify()
{
    ++gNotifies;
}

const MorvekLua::TweakRecord kTweaks[] = {
    {'b', "HDR-Enabled", [] () -> void* { return &gValues.flag; }, 0, 1, 1, true, Notify},
    {'f', "Exposure", [] () -> void* { return &gValues.number; }, -100, 100, 0.1f, true, Notify},
    {'i', "Anisotropic Filter", [] () -> void* { return &gValues.count; }, 0, 16, 1, true, Notify},
    {'v', "MotionBlur-DeformScale", [] () -> void* { return gValues.vector; }, 0, 0, 0, false, Notify},
    {'f', "NearClip", [] () -> void* { return gOwnerGone ? nullptr : &gValues.number; }, 0, 200, 0.1f, true, nullptr},
};

class TweakModuleTest : public ScriptHostTest {
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        gValues = {};
        gNotifies = 0;
        gOwnerGone = false;
        MorvekLua::SetTweakRecords(kTweaks);
        StartHostWithVectors();
        ASSERT_TRUE(Run("_Vector.__index = function(v, k) return math.VectorGet(v, k) end"));
    }
    void TearDown() override
    {
        MorvekLua::SetTweakRecords({});
        ScriptHostTest::TearDown();
    }
};

TEST_F(TweakModuleTest, EachTweakIsATableOfItsTypeIndexAndRange)
{
    EXPECT_EQ(Eval("tweaks['HDR-Enabled'].index"), "1");
    EXPECT_EQ(Eval("tweaks.NearClip.index"), "5");
    EXPECT_EQ(Eval("tweaks.Exposure.type .. tweaks.Exposure.min .. '/' .. tweaks.Exposure.max .. '/' .. "
                   "tweaks.Exposure.inc .. tostring(tweaks.Exposure.wrap)"),
              "f-100/100/0.1true");
    EXPECT_EQ(Eval("getmetatable(tweaks.Exposure) == _Tweak and _Tweak.__index == _Tweak"), "true");
    EXPECT_EQ(Eval("tweaks.Exposure.address == nil and tweaks.Exposure.notify == nil"), "true")
        << "where the value lives stays on the C side";
    EXPECT_EQ(Eval("tweaks['?']['HDR-Enabled'] .. '|' .. tweaks['?'].Exposure .. '|' .. "
                   "tweaks['?']['Anisotropic Filter'] .. '|' .. tweaks['?']['MotionBlur-DeformScale']"),
              "true/false Field|Number Field|Integer Field|Vec4() Field");
}

TEST_F(TweakModuleTest, GetAndSetReadAndWriteTheValueByTypeAndNotifyOnce)
{
    struct Case {
        const char* script;
        const char* read;   // the Get afterwards
    };
    const Case cases[] = {
        {"tweaks.Exposure:Set(200)", "200"},   // the range is not enforced
        {"tweaks.Exposure:Set('x')", "0"},     // lenient
        {"tweaks['HDR-Enabled']:Set(nil)", "false"},
        {"tweaks['HDR-Enabled']:Set(0)", "true"},   // any value but nil and false is true
        {"tweaks['Anisotropic Filter']:Set(8.7)", "8"},
        {"tweaks['Anisotropic Filter']:Set(0/0)", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const int before = gNotifies;
        ASSERT_TRUE(Run(c.script));
        EXPECT_EQ(gNotifies, before + 1) << "each write re-derives once";
        const std::string name = std::string(c.script).substr(0, std::strchr(c.script, ':') - c.script);
        EXPECT_EQ(Eval(name + ":Get()"), c.read);
    }
    EXPECT_EQ(Eval("select('#', tweaks.Exposure:Set(1))"), "0") << "the notify pushes nothing";
    ASSERT_TRUE(Run("tweaks['Anisotropic Filter']:Set(1e30)"));
    EXPECT_EQ(gValues.count, INT32_MAX) << "out of range stops at the end";
    ASSERT_TRUE(Run("tweaks['Anisotropic Filter']:Set(-1e30)"));
    EXPECT_EQ(gValues.count, INT32_MIN);

    // Vectors read as a "_Vector" and are not written.
    ASSERT_TRUE(Run("tweaks['MotionBlur-DeformScale']:Set(math.Vector(9, 9, 9))"));
    EXPECT_EQ(Eval("tweaks['MotionBlur-DeformScale']:Get().z"), "3");
    EXPECT_EQ(gValues.vector[0], 1.0f);

    // An owner that is gone reads nil and takes no write.
    gOwnerGone = true;
    EXPECT_EQ(Eval("tweaks.NearClip:Get()"), "nil");
    gValues.number = 5.0f;
    EXPECT_TRUE(Run("tweaks.NearClip:Set(7)"));
    EXPECT_EQ(gValues.number, 5.0f);
}

TEST_F(TweakModuleTest, ARewrittenTableStillReachesOnlyItsOwnValue)
{
    // A table whose fields a script replaced, one that merely shares the
    // metatable, and method calls on other values.
    ASSERT_TRUE(Run("local t = tweaks.Exposure t.index = 3 t.type = 'v' t.address = 12345 t:Set(42)"));
    EXPECT_EQ(gValues.number, 42.0f);
    EXPECT_EQ(gValues.count, 4);
    ASSERT_TRUE(Run("fake = setmetatable({type = 'f', index = 2}, _Tweak) fake:Set(99)"));
    EXPECT_EQ(gValues.number, 42.0f);
    EXPECT_EQ(Eval("fake:Get()"), "nil");
    const int before = gNotifies;
    EXPECT_TRUE(Run("_Tweak.Set(nil, 1) _Tweak.Set(5, 1) _Tweak.Get('x') _Tweak.Get()"));
    EXPECT_EQ(gNotifies, before) << "nothing that is not a tweak runs its notify";
    EXPECT_EQ(Eval("_Tweak.Get(1e30)"), "nil");
}

// Get and Set of every tweak, and the methods called on other values, fed
// nothing, nils, the wrong types, NaN, huge numbers and long strings: an
// argument error or nothing, never a crash nor an undefined conversion.
TEST_F(TweakModuleTest, BadArgumentsGiveAnErrorOrNothing)
{
    ASSERT_TRUE(Run(R"(
        local big = string.rep('x', 10000)
        local values = {nil, big, {}, true, false, 1.5, -1, 1e9, 0/0, 1e30, -1e30, math.huge, -math.huge,
                        4294967296, 2^31, -2^31 - 1, math.Vector(1, 2, 3), math.Matrix()}
        local selves = {false, 0, 61, -1, 0/0, 1e30, big, {}, {index = 2}, {index = 1e30}}
        for _, t in pairs(tweaks) do if type(t) == 'table' and t.index then table.insert(selves, t) end end
        checked, bad = 0, {}
        for _, self in ipairs(selves) do
            for _, method in ipairs({_Tweak.Get, _Tweak.Set}) do
                for i = 0, #values do
                    local ok, err = pcall(method, self, values[i])
                    checked = checked + 1
                    if not ok and not string.find(tostring(err), 'bad argument', 1, true) and
                       not string.find(tostring(err), 'invalid vector', 1, true) then
                        table.insert(bad, tostring(err))
                    end
                end
            end
        end
        bad = table.concat(bad, '\n')
    )"));
    EXPECT_EQ(Eval("bad"), "");
    EXPECT_GE(std::stoi(Eval("checked")), 15 * 2 * 19);
}

} // namespace
