// The "animation" module over the program's own source: the flags and
// queries of an entity's animation component, chore-set files, the
// behaviour pools scripts size, the test behaviours of a behaviour file,
// and chores, blocks and bones on a real chore manager.

#include "engine/root/AnimationScriptBindings.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"
#include "animation/core/BlockController.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/ChoreSetGroupParser.h"
#include "animation/core/ParamRegistry.h"
#include "animation/core/Params.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimDefCallbacks.h"
#include "animation/gamelayer/TestBehaviors.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"
#include "engine/root/AssetHandlers.h"
#include "engine/root/tests/EngineTestSupport.h"
#include "game/behaviours/BehaviorKit.h"
#include "tests/support/AnimWriter.h"
#include "tests/support/ChoreSetWriter.h"

#include "game/behaviours/BehaviorData.h"
#include "game/behaviours/BehaviorSklMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Morvek::RenID;

int32_t gPools[8] = {};
int gPoolCalls = 0;

constexpr char kChoreSet[] = "Plenk/Anims/actor.choreset.xml";
constexpr char kClip[] = "Plenk/Anims/beat.animations";
constexpr char kTrialFile[] = "Plenk/Tests/trial_behaviors.xml";
constexpr char kOtherFile[] = "Plenk/Tests/other_behaviors.xml";

// Three macro behaviours (indices 0, 1, 2 by their place in the file), and
// a second file with one.
constexpr char kTrialBehaviors[] = R"(<MacroBehaviors>
  <MacroBehavior name="Sway"><VurizizeBehavior Name="relax"/></MacroBehavior>
  <MacroBehavior name="Brace"><VurizizeBehavior Name="hold pose"/></MacroBehavior>
  <MacroBehavior name="Slump" drivesPosition="false"><VurizizeBehavior Name="relax"/></MacroBehavior>
</MacroBehaviors>)";
constexpr char kOtherBehaviors[] = R"(<MacroBehaviors>
  <MacroBehavior name="Stagger"><VurizizeBehavior Name="stagger"/></MacroBehavior>
</MacroBehaviors>)";

// What the behaviour glue was asked to start and stop, by record name.
std::vector<std::string> gStarted, gStopped;
int gStartsWithParams = 0;

// The actor's chores: "Idle" with an endless and a one-second block, and
// "Move" whose block takes speed parameters.
std::string ActorChoreSet()
{
    namespace W = ChoreSetWrite;
    return W::Write(W::ChoreSet({W::Chore("Idle", {W::Block("stand", {}, {W::AnimData(kClip)}),
                                                   W::Block("wave", {{"LoopCount", "1"}}, {W::AnimData(kClip)})}),
                                 W::Chore("Move", {W::Block("run", {{"Param", "Speed"}}, {W::AnimData(kClip)})})}));
}

class AnimationScriptBindingsTest : public ScriptHostTest {
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        EngineTest::RegisterEngineAssetTypes();
        RegisterChoreSetSchema();
        Morvek::RegisterGameAnimationDefCallbacks();
        // The block parameter kind the chore set names, as the game's
        // animation start-up registers it (the registry keeps it for the run).
        static Morvek::Animation::SpeedParams speed;
        Morvek::Animation::RegisterParams(Morvek::Animation::GetParamRegistry(), "SpeedParams", "Speed", &speed);
        Morvek::RenInitTable(false);
        Morvek::gpLocationManager = &mLocations;
        Morvek::gpAnimationManager = &mAnimation;
        mActor = Morvek::RenCreate("actor", 0)->renID;
        mAnimation.CreateAnimationComp(mActor, 0);
        MorvekLua::AnimationScriptSource source;
        Morvek::BindAnimationScriptSource(source);
        MorvekLua::SetAnimationScriptSource(source);
        Morvek::AnimationCompServices& services = Morvek::GetAnimationCompServices();
        mSavedServices = services;
        // The program's behaviour glue, with the kit's start, a body's
        // availability and the records' starts and stops recorded.
        BehaviorKit::BindServices();
        services.startBehaviorKit = nullptr;
        services.canActivateBehavior = [](const BehaviorCharacter&) { return true; };
        services.startMacroBehaviorRecord = [](BehaviorCharacter&, const BehaviorMacroRecord& record,
                                               Morvek::ChoreManager*, const BehaviorParams* params, uint32_t,
                                               uint32_t, uint32_t) {
            gStarted.push_back(static_cast<const BehaviorSklMgr::MacroBehavior&>(record).name);
            gStartsWithParams += params != nullptr;
            return true;
        };
        services.stopMacroBehaviorRecord = [](BehaviorCharacter&, const BehaviorMacroRecord& record) {
            gStopped.push_back(static_cast<const BehaviorSklMgr::MacroBehavior&>(record).name);
            return true;
        };
        services.deactivateBehavior = nullptr;
        gStarted.clear(), gStopped.clear(), gStartsWithParams = 0;
        services.applyBehaviorPools = [](const BehaviorData& data) {
            static const char* const kTypes[8] = {"MaleAverage", "FemaleAverage", "MaleBrute", "FemaleGorvath",
                                                  "Dwarf",       "Grahl",         "BigGrahl",  "Pellik"};
            for (int i = 0; i < 8; ++i)
                gPools[i] = data.poolSizes.GetPoolSize(NameCrc(kTypes[i]));
            ++gPoolCalls;
        };
        StartHostWithFiles();
        MorvekLua::lua_pushrenid(L(), mActor);
        lua_setglobal(L(), "actor");
        MorvekLua::lua_pushrenid(L(), Morvek::RenCreate("other", 0)->renID);
        lua_setglobal(L(), "other");
    }
    void TearDown() override
    {
        MorvekLua::SetAnimationScriptSource({});
        mAnimation.DestroyAll();
        Morvek::GetAnimationCompServices() = mSavedServices;
        Morvek::Animation::ChoreSet::DestroyAll(Morvek::Animation::ChoreSet::GetLoadedChoreSets());
        Morvek::ReloadTestBehaviors(nullptr);
        Morvek::gpAnimationManager = nullptr;
        mLocations.DestroyAllComps();
        Morvek::gpLocationManager = nullptr;
        Morvek::RenDisposeTable();
        ScriptHostTest::TearDown();
    }
    // The global pack: the init script (with the speed-parameter metatable
    // and a helper that lists every result of a call), the actor's chore set
    // and clip and two behaviour files; the engine's asset handlers read them.
    void StartHostWithFiles()
    {
        WritePack("gp", {Asset("Shared/Scripts/init.lua", ASSET_TYPE_SCRIPT,
                               "_Vector = _Vector or {}\n_Matrix = _Matrix or {}\n_SpeedParams = {}\n"
                               "function all(...)\n"
                               "  local t = {}\n"
                               "  for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end\n"
                               "  return table.concat(t, ' ')\n"
                               "end\n"),
                         Asset(kClip, ASSET_TYPE_ANIMATION, AnimWrite::StillRootClipFile("beat")),
                         Asset(kChoreSet, ASSET_TYPE_CHORE_SET, ActorChoreSet()),
                         Asset(kTrialFile, ASSET_TYPE_XML, kTrialBehaviors),
                         Asset(kOtherFile, ASSET_TYPE_XML, kOtherBehaviors)});
        StartHostOnGlobalPack();
        MorvekInstallAssetHandlers();
    }
    Morvek::AnimationComp* Comp() { return mAnimation.GetAnimationComp(mActor); }
    // The actor's own chore manager playing the chore set of the pack.
    Morvek::ChoreManager* GiveChoreSet()
    {
        if (!Morvek::Animation::LoadChoreSetsByName(kChoreSet))
            return nullptr;
        Comp()->choreManager = Morvek::ChoreManager::Create(mActor, "");
        return Comp()->choreManager->SetChoreSet(kChoreSet) ? Comp()->choreManager : nullptr;
    }

    Morvek::LocationManager mLocations;
    Morvek::AnimationManager mAnimation;
    RenID mActor = 0;
    Morvek::AnimationCompServices mSavedServices;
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

// The test behaviours of a behaviour file start and stop by their index on
// a character with a physical body, and on nothing else; a reload replaces
// the whole list.
TEST_F(AnimationScriptBindingsTest, TestBehavioursOfAFileStartAndStopByIndexOnAPhysicalCharacterOnly)
{
    ASSERT_NE(GiveChoreSet(), nullptr);
    Comp()->behaviorCharacter = new BehaviorSklMgr;   // the component's own, freed with it
    const RenID plain = Morvek::RenCreate("plain", 0)->renID;   // a component without a body
    mAnimation.CreateAnimationComp(plain, 0);
    MorvekLua::lua_pushrenid(L(), plain);
    lua_setglobal(L(), "plain");

    ASSERT_TRUE(Run(std::string("animation.ReloadTestBehaviors('") + kTrialFile + "')"));
    ASSERT_EQ(Morvek::GetTestBehaviorCount(), 3);
    struct Case {
        const char* call;
        std::vector<std::string> started, stopped;
    };
    const Case cases[] = {
        {"animation.StartTestBehavior(actor, 1)", {"Brace"}, {}},
        {"animation.StopTestBehavior(actor, 1)", {}, {"Brace"}},
        {"animation.StartTestBehavior(actor, 2) animation.StartTestBehavior(actor, 0)", {"Slump", "Sway"}, {}},
        {"animation.StartTestBehavior(actor, 3) animation.StartTestBehavior(actor, -1)", {}, {}},
        {"animation.StartTestBehavior(plain, 1) animation.StopTestBehavior(plain, 1)", {}, {}},
        {"animation.StartTestBehavior(other, 1) animation.StopTestBehavior(other, 1)", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        gStarted.clear(), gStopped.clear();
        ASSERT_TRUE(Run(c.call));
        EXPECT_EQ(gStarted, c.started);
        EXPECT_EQ(gStopped, c.stopped);
    }
    EXPECT_EQ(gStartsWithParams, 0) << "test behaviours start without parameters";
    EXPECT_TRUE(Comp()->choreManager->IsBehaviorDriving()) << "and drive the body";

    // Another file replaces the list; a missing one empties it.
    ASSERT_TRUE(Run(std::string("animation.ReloadTestBehaviors('") + kOtherFile + "')"));
    gStarted.clear();
    ASSERT_TRUE(Run("animation.StartTestBehavior(actor, 0) animation.StartTestBehavior(actor, 1)"));
    EXPECT_EQ(gStarted, std::vector<std::string>{"Stagger"});
    EXPECT_TRUE(Morvek::ReloadTestBehaviors(kTrialFile)) << "read again";
    EXPECT_EQ(Morvek::GetTestBehaviorCount(), 3);
    ASSERT_TRUE(Run("animation.ReloadTestBehaviors(string.rep('x', 10000))"));
    EXPECT_EQ(Morvek::GetTestBehaviorCount(), 0);
    EXPECT_TRUE(Morvek::ReloadTestBehaviors(kTrialFile));
    EXPECT_FALSE(Morvek::ReloadTestBehaviors("Plenk/Tests/none_behaviors.xml"));
    EXPECT_EQ(Morvek::GetTestBehaviorCount(), 0);
    gStarted.clear();
    ASSERT_TRUE(Run("animation.StartTestBehavior(actor, 0)"));
    EXPECT_TRUE(gStarted.empty());
}

// Chores, blocks and bones through the program's source on the actor's own
// chore manager.
TEST_F(AnimationScriptBindingsTest, ChoresBlocksAndBonesOnARealChoreManager)
{
    Morvek::ChoreManager* chores = GiveChoreSet();
    ASSERT_NE(chores, nullptr);

    // A chore the set lacks gives no results; one whose block does not start
    // gives false and 0.
    EXPECT_EQ(Eval("select('#', animation.StartBlock(actor, 'Missing', 'stand'))"), "0");
    EXPECT_EQ(Eval("all(animation.StartBlock(actor, 'Idle', 'nope'))"), "false 0");
    EXPECT_EQ(Eval("all(animation.StartBlock(actor, 'Idle', 'stand'))").substr(0, 5), "true ");

    // A speed table reaches a named block; without a block name it is not used.
    struct SpeedCase {
        const char* call;
        float speed;
    };
    const SpeedCase speedCases[] = {
        {"animation.StartBlock(actor, 'Move', 'run', setmetatable({speed = 2.5}, _SpeedParams))", 2.5f},
        {"animation.StartBlock(actor, 'Move', nil, setmetatable({speed = 2.5}, _SpeedParams))", 0.0f},
    };
    for (const SpeedCase& c : speedCases) {
        SCOPED_TRACE(c.call);
        chores->ClearNodes(true);   // a block that plays already does not start again
        ASSERT_TRUE(Run(std::string("ok, word = ") + c.call));
        ASSERT_EQ(Eval("ok"), "true");
        const Morvek::Animation::BlockController* controller = chores->GetNodeController(std::stoi(Eval("word")));
        ASSERT_NE(controller, nullptr);
        ASSERT_NE(controller->GetParams(), nullptr);
        EXPECT_EQ(controller->GetParams()->GetCount(), 1);
        EXPECT_FLOAT_EQ(controller->GetParams()->GetValue(0), c.speed);
    }

    // A chore is a name or a CRC; a number is refused with the module's text.
    EXPECT_EQ(Eval("animation.IsBlockPlaying(actor, 'Move', 'run')"), "true");
    EXPECT_EQ(Eval("animation.IsBlockPlaying(actor, animation.GetAllChoreCrcs(actor)[2])"), "true");
    EXPECT_EQ(Eval("animation.GetAllChoreNames(actor)[2]"), "Move");
    EXPECT_EQ(Eval("animation.IsBlockPlaying(actor, 'Idle', 'wave')"), "false");
    const std::string refused = Eval("select(2, pcall(animation.IsBlockPlaying, actor, 12))");
    EXPECT_NE(refused.find("bad argument #2"), std::string::npos) << refused;
    EXPECT_NE(refused.find("string or int expected for chore name or id."), std::string::npos) << refused;

    // Block names by index: the CRC below the count, a light userdata 0 at it.
    EXPECT_EQ(Eval("animation.GetChoreBlockCount(actor, 'Idle')"), "2");
    for (const int index : {1, 2, -1}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(Run("name = animation.GetChoreBlockNameByIndex(actor, 'Idle', " + std::to_string(index) + ")"));
        lua_getglobal(L(), "name");
        ASSERT_TRUE(lua_islightuserdata(L(), -1));
        EXPECT_EQ(uintptr_t(lua_touserdata(L(), -1)), index == 1 ? uintptr_t(NameCrc("wave")) : 0u);
        lua_pop(L(), 1);
    }

    // Freezing: without the flag on, with false off.
    ASSERT_TRUE(Run("animation.FreezeAnimation(actor)"));
    EXPECT_TRUE(chores->GetFreezeAnimation());
    EXPECT_EQ(Eval("animation.GetFreezeAnimation(actor)"), "true");
    ASSERT_TRUE(Run("animation.FreezeAnimation(actor, false)"));
    EXPECT_FALSE(chores->GetFreezeAnimation());

    // A new grab strength under the maximum: the stronger hand is held to the
    // maximum, the other takes the new strength.
    Comp()->maxGrabStrength = 1.0f;
    Comp()->grabStrength[0] = 0.5f, Comp()->grabStrength[1] = 3.0f;
    ASSERT_TRUE(Run("animation.SetGrabStrength(actor, 0.8)"));
    EXPECT_FLOAT_EQ(Comp()->maxGrabStrength, 1.0f);
    EXPECT_FLOAT_EQ(Comp()->grabStrength[0], 0.8f);
    EXPECT_FLOAT_EQ(Comp()->grabStrength[1], 1.0f);

    // A number names no bone: the bone matrix stays the identity and the
    // result is the actor's world matrix (turned a quarter about y, at 4, 5, 6).
    VintraMath::Mat44 world;
    world.m[0][0] = 0, world.m[0][2] = -1, world.m[2][0] = 1, world.m[2][2] = 0;
    world.m[3][0] = 4, world.m[3][1] = 5, world.m[3][2] = 6;
    mLocations.GetOrCreateLocationComp(mActor)->SetMatrix(world, false);
    ASSERT_TRUE(Run("m = animation.GetBoneMatWorld(actor, 7)"));
    lua_getglobal(L(), "m");
    const float* m = MorvekLua::ToMatrix(L(), -1);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m[i], world.m[i / 4][i % 4]) << i;
    lua_pop(L(), 1);
}

} // namespace
