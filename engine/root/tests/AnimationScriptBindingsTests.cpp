// The "animation" module over the program's own source: the flags and
// queries of an entity's animation component, chore-set files and the
// behaviour pools scripts size.

#include "engine/root/AnimationScriptBindings.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/entity/Ren.h"

#include <BehaviorData.h>

#include <gtest/gtest.h>

namespace {

using Morvek::RenID;

int32_t gPools[8] = {};
int gPoolCalls = 0;

class AnimationScriptBindingsTest : public ScriptHostTest {
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        Morvek::RenInitTable(false);
        Morvek::gpAnimationManager = &mAnimation;
        mActor = Morvek::RenCreate("actor", 0)->renID;
        mAnimation.CreateAnimationComp(mActor, 0);
        MorvekLua::AnimationScriptSource source;
        Morvek::BindAnimationScriptSource(source);
        MorvekLua::SetAnimationScriptSource(source);
        Morvek::AnimationCompServices& services = Morvek::GetAnimationCompServices();
        mSavedKit = services.startBehaviorKit;
        mSavedPools = services.applyBehaviorPools;
        services.startBehaviorKit = nullptr;
        services.applyBehaviorPools = [](const BehaviorData& data) {
            static const char* const kTypes[8] = {"MaleAverage", "FemaleAverage", "MaleBrute", "FemaleGorvath",
                                                  "Dwarf",       "Grahl",         "BigGrahl",  "Pellik"};
            for (int i = 0; i < 8; ++i)
                gPools[i] = data.poolSizes.GetPoolSize(NameCrc(kTypes[i]));
            ++gPoolCalls;
        };
        StartHostWithVectors();
        MorvekLua::lua_pushrenid(L(), mActor);
        lua_setglobal(L(), "actor");
        MorvekLua::lua_pushrenid(L(), Morvek::RenCreate("other", 0)->renID);
        lua_setglobal(L(), "other");
    }
    void TearDown() override
    {
        Morvek::AnimationCompServices& services = Morvek::GetAnimationCompServices();
        services.startBehaviorKit = mSavedKit;
        services.applyBehaviorPools = mSavedPools;
        MorvekLua::SetAnimationScriptSource({});
        mAnimation.DestroyAll();
        Morvek::gpAnimationManager = nullptr;
        Morvek::RenDisposeTable();
        ScriptHostTest::TearDown();
    }
    Morvek::AnimationComp* Comp() { return mAnimation.GetAnimationComp(mActor); }

    Morvek::AnimationManager mAnimation;
    RenID mActor = 0;
    bool (*mSavedKit)(void*) = nullptr;
    void (*mSavedPools)(const BehaviorData&) = nullptr;
};

TEST_F(AnimationScriptBindingsTest, TheComponentsScriptFlagsAndItsAnimationLengthAnswerForIt)
{
    ASSERT_NE(Comp(), nullptr);
    EXPECT_EQ(Eval("animation.DrawSkeleton(actor, true)"), "true");
    EXPECT_TRUE(Comp()->drawSkeleton);
    EXPECT_EQ(Eval("animation.SetDropFromHanging(actor, true)"), "true");
    EXPECT_TRUE(Comp()->dropFromHanging);
    EXPECT_EQ(Eval("animation.DrawSkeleton(actor, false)"), "true");
    EXPECT_FALSE(Comp()->drawSkeleton);
    EXPECT_EQ(Eval("animation.SetDropFromHanging(other, true)"), "false") << "no component";
    EXPECT_EQ(Eval("animation.GetCurrentAnimTotalTime(actor)"), "-1") << "nothing plays without a chore manager";
    EXPECT_EQ(Eval("animation.Parse('Missing/none.choreset.xml')"), "nil");
    EXPECT_EQ(Eval("animation.ReloadBehaviors(actor, 'none.behaviors')"), "true") << "no behaviour body: nothing reloads";
    ASSERT_TRUE(Run("animation.PrintBoneAtTime(actor, 'root', 'c', 'b', 0, 0.5, true)"));
    EXPECT_FALSE(TraceHas("Bone ")) << "no chore manager, no bone";
}

TEST_F(AnimationScriptBindingsTest, PoolSizesReachTheBehaviourPoolsByBodyType)
{
    gPoolCalls = 0;
    ASSERT_TRUE(Run("animation.SetBehaviorPoolSizes(1, 2, 3, 4, 5, 6, 7)"));
    EXPECT_EQ(gPoolCalls, 1);
    const int32_t expected[8] = {1, 2, 3, 4, 5, 6, 7, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(gPools[i], expected[i]) << i;
    Morvek::gpAnimationManager = nullptr;
    ASSERT_TRUE(Run("animation.SetBehaviorPoolSizes(1, 2, 3, 4, 5, 6, 7, 8)"));
    EXPECT_EQ(gPoolCalls, 1) << "no animation manager, no pools";
    Morvek::gpAnimationManager = &mAnimation;
}

} // namespace
