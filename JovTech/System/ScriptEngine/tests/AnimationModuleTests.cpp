#include "JovTech/System/ScriptEngine/modules/AnimationScriptModule.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What the installed source was asked and will answer.
struct StartRecord {
    Morvek::RenID ren = 0;
    uint32_t chore = 0;
    bool hasBlock = false;
    uint32_t block = 0;
    bool flag = false;
    int answer = 1;
};
StartRecord gStart;

class AnimationModuleTest : public ScriptHostTest {
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        gStart = {};
        MorvekLua::SetRenNameResolver([](const char* name, uint32_t) -> Morvek::RenID {
            return std::string(name) == "swinger" ? 0x10005 : 0;
        });
        MorvekLua::AnimationScriptSource source;
        source.startBlock = [](Morvek::RenID ren, uint32_t chore, const uint32_t* block, bool flag, int32_t* word) {
            gStart.ren = ren;
            gStart.chore = chore;
            gStart.hasBlock = block != nullptr;
            gStart.block = block ? *block : 0;
            gStart.flag = flag;
            *word = 4242;
            return gStart.answer;
        };
        MorvekLua::SetAnimationScriptSource(source);
        StartHost({});
    }
    void TearDown() override
    {
        MorvekLua::SetAnimationScriptSource({});
        MorvekLua::SetRenNameResolver(nullptr);
        ScriptHostTest::TearDown();
    }
};

TEST_F(AnimationModuleTest, StartBlockNamesTheActorAndChoreAndReportsWhatStarted)
{
    struct Case {
        int answer;
        const char* call;
        const char* results;
    };
    for (Case c : {Case{1, "animation.StartBlock('swinger', 'swing', 'loop', nil, true)", "true 4242"},
                   Case{0, "animation.StartBlock('swinger', 'swing')", "false 0"},
                   Case{-1, "animation.StartBlock('swinger', 'swing')", "none"}}) {
        SCOPED_TRACE(c.call);
        gStart.answer = c.answer;
        ASSERT_TRUE(Run(std::string("local ok, id = ") + c.call +
                        "\nresult = ok == nil and 'none' or (tostring(ok) .. ' ' .. tostring(id))"));
        EXPECT_EQ(Eval("result"), c.results);
        EXPECT_EQ(gStart.ren, 0x10005u);
        EXPECT_EQ(gStart.chore, NameCrc("swing"));
    }
    EXPECT_FALSE(gStart.hasBlock);
    gStart.answer = 1;
    ASSERT_TRUE(Run("animation.StartBlock('swinger', 'swing', 'loop', nil, true)"));
    EXPECT_TRUE(gStart.hasBlock);
    EXPECT_EQ(gStart.block, NameCrc("loop"));
    EXPECT_TRUE(gStart.flag);
}

TEST_F(AnimationModuleTest, StartBlockRefusesAChoreThatIsNeitherANameNorAnId)
{
    EXPECT_FALSE(Run("animation.StartBlock('swinger', {})"));
    EXPECT_TRUE(TraceHas("string or int expected for chore name or id."));
}

} // namespace
