/*
 * Drives the Lua `animation` table with recording lambdas in place of the engine, then compares
 * what they were handed with what the script passed. The lambdas capture nothing, so they and the
 * tests meet in the file-level records gStart, gDetect and gBehavior. A test first sets the answer
 * a lambda is to give, then runs a script through Run, reads Lua globals back with Eval and checks
 * the record. SetUp clears the records and installs the resolver and the source before the host
 * starts, so no answer leaks from one test into the next.
 */
#include "JovTech/System/ScriptEngine/modules/AnimationScriptModule.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the installed source was asked and will answer.
struct StartRecord {
    Morvek::RenID ren = 0;
    uint32_t chore = 0;
    // Kept apart from `block` because a missing block is recorded as hash 0; only this flag tells
    // "no block given" from a block value of 0.
    bool hasBlock = false;
    uint32_t block = 0;
    bool flag = false;
    bool hasParams = false;
    MorvekLua::ScriptBlockParams params;
    // Returned as it stands by the startBlock lambda. Scripts see 1 as true plus the id, 0 as
    // false plus 0, and -1 as no result at all.
    int answer = 1;
};
StartRecord gStart;

// What the foot-plant detection was asked, by the entry point it came through.
struct DetectRecord {
    // Carried over by hand: the lambdas rebuild the whole record on every call and pass the old
    // count plus one.
    int calls = 0;
    const char* entry = "";
    Morvek::RenID ren = 0;
    // An animation request fills only `first` and leaves `second` at 0. The lambdas fill the
    // record by position, so the order of these fields has to match their brace lists.
    uint32_t first = 0, second = 0;  // chore and block, or the animation
    float height = 0, speed = 0, distance = 0;
};
DetectRecord gDetect;

// What a behaviour start was asked.
struct BehaviorRecord {
    Morvek::RenID ren = 0;
    uint32_t name = 0;
    bool driving = false;
    // One number drives two lambdas: hasComponent is true from 0 up, startBehavior only above 0.
    // So 1 means present and started, 0 present but not started, and -1 no component.
    int answer = 1;
};
BehaviorRecord gBehavior;

class AnimationModuleTest : public ScriptHostTest {
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        gStart = {};
        // Only 'swinger' resolves, to 0x10005; other names give 0. A test that finds 0x10005 in a
        // record therefore knows that the name went through this resolver.
        MorvekLua::SetRenNameResolver([](const char* name, uint32_t) -> Morvek::RenID {
            return std::string(name) == "swinger" ? 0x10005 : 0;
        });
        MorvekLua::AnimationScriptSource source;
        source.startBlock = [](Morvek::RenID ren, uint32_t chore, const uint32_t* block,
                               const MorvekLua::ScriptBlockParams* params, bool flag, int32_t* word) {
            gStart.ren = ren;
            gStart.hasParams = params != nullptr;
            // The parameters are copied out of the pointer, so the test can read them after the
            // call has returned. Without a pointer the record falls back to a default block, which
            // clears what an earlier call left.
            gStart.params = params ? *params : MorvekLua::ScriptBlockParams{};
            gStart.chore = chore;
            gStart.hasBlock = block != nullptr;
            gStart.block = block ? *block : 0;
            gStart.flag = flag;
            *word = 4242;
            return gStart.answer;
        };
        // The right-hand side is built before the assignment, so `gDetect.calls + 1` still reads
        // the old count.
        source.detectBlockFootplants = [](Morvek::RenID ren, uint32_t chore, uint32_t block, float h, float s, float d) {
            gDetect = {gDetect.calls + 1, "block", ren, chore, block, h, s, d};
        };
        source.detectAnimFootplants = [](Morvek::RenID ren, uint32_t anim, float h, float s, float d) {
            gDetect = {gDetect.calls + 1, "anim", ren, anim, 0, h, s, d};
        };
        source.hasComponent = [](Morvek::RenID) { return gBehavior.answer >= 0; };
        source.startBehavior = [](Morvek::RenID ren, uint32_t name, const MorvekLua::ScriptBehaviorOverrides*,
                                  bool driving, bool) {
            gBehavior.ren = ren, gBehavior.name = name, gBehavior.driving = driving;
            return gBehavior.answer > 0;
        };
        MorvekLua::SetAnimationScriptSource(source);
        gDetect = {};
        gBehavior = {};
        StartHost({});
    }
    void TearDown() override
    {
        // The source and the resolver are set through free functions and are not owned by the
        // fixture, so they are withdrawn here, before the base class takes the host down.
        MorvekLua::SetAnimationScriptSource({});
        MorvekLua::SetRenNameResolver(nullptr);
        gDetect = {};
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
        // `ok == nil` separates a call that returned nothing from one that returned false;
        // tostring alone would turn the missing value into the text "nil".
        ASSERT_TRUE(Run(std::string("local ok, id = ") + c.call +
                        "\nresult = ok == nil and 'none' or (tostring(ok) .. ' ' .. tostring(id))"));
        // The lambda writes 4242 whatever its answer, so the "false 0" case shows that the id is
        // not passed on when nothing started.
        EXPECT_EQ(Eval("result"), c.results);
        EXPECT_EQ(gStart.ren, 0x10005u);
        EXPECT_EQ(gStart.chore, NameCrc("swing"));
    }
    // The record holds the last call of the loop, the -1 case, which names no block.
    EXPECT_FALSE(gStart.hasBlock);
    gStart.answer = 1;
    ASSERT_TRUE(Run("animation.StartBlock('swinger', 'swing', 'loop', nil, true)"));
    EXPECT_TRUE(gStart.hasBlock);
    EXPECT_EQ(gStart.block, NameCrc("loop"));
    EXPECT_TRUE(gStart.flag);
}

TEST_F(AnimationModuleTest, StartBehaviorDrivesThePoseUnlessToldNotToAndReportsWhatStarted)
{
    struct Case {
        int answer;
        const char* call;
        const char* results;
        bool driving;
    };
    // Without a component the answer is false and the name is not read.
    for (Case c : {Case{1, "animation.StartBehavior('swinger', 'PlayDead_Plenk')", "true", true},
                   Case{0, "animation.StartBehavior('swinger', 'PlayDead_Plenk', nil, false)", "false", false},
                   Case{-1, "animation.StartBehavior('swinger', 'PlayDead_Plenk', nil, true)", "false", false}}) {
        SCOPED_TRACE(c.call);
        gBehavior.answer = c.answer;
        ASSERT_TRUE(Run(std::string("local ok = ") + c.call + "\nresult = ok == nil and 'none' or tostring(ok)"));
        EXPECT_EQ(Eval("result"), c.results);
        // In the -1 case startBehavior is never reached, so the record still holds the second
        // case's actor, name and driving flag. That is why `driving` is expected false although
        // the script passes true.
        EXPECT_EQ(gBehavior.ren, 0x10005u);
        EXPECT_EQ(gBehavior.name, NameCrc("PlayDead_Plenk"));
        EXPECT_EQ(gBehavior.driving, c.driving);
    }
    gBehavior.answer = 1;
    // A table is no behaviour name: the script fails instead of getting false.
    EXPECT_FALSE(Run("animation.StartBehavior('swinger', {})"));
}

TEST_F(AnimationModuleTest, StartBlockReadsAParameterTableByTheFirstGlobalItsMetatableIs)
{
    using P = MorvekLua::ScriptBlockParams;
    // _LungeAlias is a second global for the same table. The lunge case sets its metatable through
    // the alias and still gets kLunge, so the match is on the table's identity and not on the name
    // the script used.
    ASSERT_TRUE(Run("_AngleParams = {} _SpeedParams = {} _SpeedTurnAngleParams = {} _SmoothLocomoteParams = {}\n"
                    "_LungeParams = {} _StrafeParams = {}\n"
                    "_LungeAlias = _LungeParams"));
    struct Case {
        const char* table;
        P::Kind kind;
        std::vector<float> values;
    };
    // Values come in a fixed order per kind, and a field that is missing or not a number reads as
    // 0. {curvature = 0.5} gives {0, 0.5} because the slot before curvature is unset, and the text
    // 'x' in the strafe case gives {4, 0}. An unmatched metatable, no metatable, or a plain 7 all
    // count as no parameters, without an error.
    for (const Case& c : {Case{"setmetatable({speed = 2.5}, _SpeedParams)", P::kSpeed, {2.5f}},
                          Case{"setmetatable({angle = -1}, _AngleParams)", P::kAngle, {-1.0f}},
                          Case{"setmetatable({speed = 1, turnAngle = 2, targetDirX = 3, targetDirZ = 4}, _SpeedTurnAngleParams)",
                               P::kSpeedTurnAngle, {1, 2, 3, 4}},
                          Case{"setmetatable({curvature = 0.5}, _SmoothLocomoteParams)", P::kSmoothLocomote, {0, 0.5f}},
                          Case{"setmetatable({angle = 1, distance = 3}, _LungeAlias)", P::kLunge, {1, 3}},
                          Case{"setmetatable({speed = 4, relativeTravelDirection = 'x'}, _StrafeParams)", P::kStrafe, {4, 0}},
                          Case{"{speed = 2}", P::kNone, {}},
                          Case{"setmetatable({speed = 2}, {})", P::kNone, {}},
                          Case{"7", P::kNone, {}}}) {
        SCOPED_TRACE(c.table);
        ASSERT_TRUE(Run(std::string("animation.StartBlock('swinger', 'swing', 'loop', ") + c.table + ", false)"));
        EXPECT_EQ(gStart.hasParams, c.kind != P::kNone);
        EXPECT_EQ(gStart.params.kind, c.kind);
        // Fatal on purpose: the loop below indexes `values` by the expected size, so the counts
        // have to agree first.
        ASSERT_EQ(gStart.params.count, int(c.values.size()));
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_FLOAT_EQ(gStart.params.values[i], c.values[i]) << i;
    }
    // Without the globals no table names parameters.
    ASSERT_TRUE(Run("local t = setmetatable({speed = 2}, _SpeedParams) _SpeedParams = nil\n"
                    "animation.StartBlock('swinger', 'swing', 'loop', t)"));
    // `t` keeps its metatable after _SpeedParams is set to nil, but the lookup goes through the
    // globals as they are at the call, so nothing matches any more.
    EXPECT_FALSE(gStart.hasParams);
}

TEST_F(AnimationModuleTest, StartBlockRefusesAChoreThatIsNeitherANameNorAnId)
{
    EXPECT_FALSE(Run("animation.StartBlock('swinger', {})"));
    EXPECT_TRUE(TraceHas("string or int expected for chore name or id."));
}

TEST_F(AnimationModuleTest, FootplantDetectionTakesTheActorNamesAndThresholdsAndReturnsNothing)
{
    struct Case {
        const char* call;
        const char* entry;
        uint32_t first, second;
        float height, speed, distance;
    };
    Case const cases[] = {
        {"animation.DetectBlockFootplants('swinger', 'walk', 'loop', 0.05, 0.06, 0.01)", "block", NameCrc("walk"),
         NameCrc("loop"), 0.05f, 0.06f, 0.01f},
        {"animation.DetectAnimFootplants('swinger', 'walk_fwd', 0.02, 0.03, 0.004)", "anim", NameCrc("walk_fwd"), 0,
         0.02f, 0.03f, 0.004f},
        // Thresholds left out keep the detector's own.
        {"animation.DetectAnimFootplants('swinger', 'walk_fwd')", "anim", NameCrc("walk_fwd"), 0, 0.04f, 0.04f, 0.005f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.call);
        // Cleared per case so that the count of exactly one call below belongs to this case alone.
        gDetect = {};
        // select('#', ...) counts the returned values, so even a single nil would give 1. "0"
        // proves that the function returns nothing.
        ASSERT_TRUE(Run(std::string("result = select('#', ") + c.call + ")"));
        EXPECT_EQ(Eval("result"), "0");
        ASSERT_EQ(gDetect.calls, 1);
        EXPECT_STREQ(gDetect.entry, c.entry);
        EXPECT_EQ(gDetect.ren, 0x10005u);
        EXPECT_EQ(gDetect.first, c.first);
        EXPECT_EQ(gDetect.second, c.second);
        EXPECT_FLOAT_EQ(gDetect.height, c.height);
        EXPECT_FLOAT_EQ(gDetect.speed, c.speed);
        EXPECT_FLOAT_EQ(gDetect.distance, c.distance);
    }
}

TEST_F(AnimationModuleTest, FootplantDetectionRaisesABadArgumentErrorForAMissingName)
{
    for (const char* call : {"animation.DetectBlockFootplants('swinger', 'walk')",
                             "animation.DetectAnimFootplants('swinger')"}) {
        SCOPED_TRACE(call);
        gDetect = {};
        EXPECT_FALSE(Run(call));
        EXPECT_TRUE(TraceHas("bad argument"));
        // The count stays at 0 because the arguments are checked before the detector is called; a
        // half-read request never reaches it.
        EXPECT_EQ(gDetect.calls, 0);
    }
}

} // namespace
