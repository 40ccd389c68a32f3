// The rest of the "animation" module over a recording source: physical
// behaviours and their override tables, chores and blocks, bones and the
// debugging switches, on entities of the entity table.
#include "JovTech/System/ScriptEngine/modules/AnimationScriptModule.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "engine/entity/Ren.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using MorvekLua::AnimDebugSwitch;
using MorvekLua::ScriptBehaviorOverrides;

// Holds what the animation module passes to the fake source, together with the values the fake
// source hands back. The tests set a field, run script text, then compare fields, so a result can
// be traced to the call that reached the source.
struct AnimRecord {
    Morvek::RenID actor = 0;           // the entity with a component
    std::vector<std::string> calls;   // the operations, in order
    bool debugEnabled = false;
    // No case expects -1, so a first debug call that never reached the source would show up as a
    // mismatch.
    int32_t debugLevel = -1;
    int32_t pools[8] = {};
    int poolCalls = 0;
    float threshold = 0.0f;
    bool listener = false;
    bool hasOverrides = false;
    ScriptBehaviorOverrides overrides;
    bool driving = false, handOver = false;
    bool frozen = false;
    float grab = 0.0f;
    int32_t modes[4] = {};
    // Each group of four is a row: three axes, then the position in elements 12 to 14, here (5, 6,
    // 7). The axes are the identity, so carrying a bone into the world only adds this position.
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    float bone[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};   // turned a quarter about z, at (1, 2, 3)
};
// The source's lambdas capture nothing and reach the running test's record through this pointer.
// It is set only between SetUp and TearDown, and the lambdas that use it do so without a null
// test.
AnimRecord* gAnim = nullptr;

// Only the one actor has a component. Most lambdas below ignore their entity argument and would
// answer for any entity, so a neutral result for "other" shows that the module asked this function
// first.
bool Actor(Morvek::RenID ren) { return ren == gAnim->actor; }

class AnimationBehaviorTest : public ScriptHostTest {
protected:
    // The test framework builds a new fixture for each test, so every test starts from the
    // defaults above.
    AnimRecord record;

    void SetUp() override
    {
        ScriptHostTest::SetUp();
        Morvek::RenInitTable(false);
        gAnim = &record;
        record.actor = Morvek::RenCreate("actor", 0)->renID;
        MorvekLua::AnimationScriptSource s;
        s.hasComponent = Actor;
        // The overrides are copied because the pointer is only known to be good during the call,
        // while the tests look at them afterwards. A null pointer leaves the earlier copy in
        // place, so hasOverrides has to be checked before overrides is read.
        s.startBehavior = [](Morvek::RenID, uint32_t, const ScriptBehaviorOverrides* o, bool driving, bool handOver) {
            gAnim->hasOverrides = o != nullptr;
            if (o)
                gAnim->overrides = *o;
            gAnim->driving = driving, gAnim->handOver = handOver;
            return true;
        };
        s.addBehaviorListener = [](Morvek::RenID, float threshold) {
            gAnim->threshold = threshold;
            gAnim->listener = true;
            return true;
        };
        // Answers with the state before the call, so a second removal in a row gives false. The
        // listener is one flag and not a count: several adds are undone by one removal.
        s.removeBehaviorListener = [](Morvek::RenID) {
            const bool had = gAnim->listener;
            gAnim->listener = false;
            return had;
        };
        s.setBehaviorDebug = [](bool enabled, int32_t level) { gAnim->debugEnabled = enabled, gAnim->debugLevel = level; };
        s.setBehaviorPoolSizes = [](const int32_t sizes[8]) {
            // The size is taken from the destination array. The parameter sizes is really a
            // pointer, and its sizeof would cover only part of the eight integers.
            std::memcpy(gAnim->pools, sizes, sizeof gAnim->pools);
            ++gAnim->poolCalls;
        };
        // Only "getup" is a known chore: it gives 1, anything else -2. The cases further down
        // expect the script function to turn 1 into false and -2 into true, with a log line about
        // the missing chore.
        s.beginGetup = [](Morvek::RenID, int32_t, uint32_t chore, bool, uint32_t, float) {
            return chore == NameCrc("getup") ? 1 : -2;
        };
        s.choreBlockCount = [](Morvek::RenID, uint32_t chore) { return chore == NameCrc("idle") ? 2 : 0; };
        // Gives "once" for every index but 0, even -1 or 2. The tests expect a zero CRC for those
        // two, so the module has to hold the index against choreBlockCount and not rely on this
        // answer.
        s.choreBlockName = [](Morvek::RenID, uint32_t, int32_t index) { return index == 0 ? NameCrc("loop") : NameCrc("once"); };
        // A null block asks whether the chore plays at all; otherwise the block must match as
        // well. For "idle", null and "loop" give true and "once" gives false.
        s.isBlockPlaying = [](Morvek::RenID, uint32_t chore, const uint32_t* block) {
            return chore == NameCrc("idle") && (!block || *block == NameCrc("loop"));
        };
        // The order matters: the tests expect "walk" as entry 2 of the script table, and they take
        // their CRCs from entries 1 to 3.
        s.chores = [](Morvek::RenID, std::vector<MorvekLua::ScriptChore>* out) {
            *out = {{"idle", NameCrc("idle")}, {"walk", NameCrc("walk")}, {"getup", NameCrc("getup")}};
            return true;
        };
        s.setChoreSet = [](Morvek::RenID, const char*) { return true; };
        s.choreSetName = [](Morvek::RenID) -> const char* { return "hero"; };
        s.freezeAnimation = [](Morvek::RenID, bool frozen) { gAnim->frozen = frozen; };
        s.isAnimationFrozen = [](Morvek::RenID) { return gAnim->frozen; };
        s.setGrabStrength = [](Morvek::RenID, float strength) { gAnim->grab = strength; };
        // A bone can be asked for by name or by CRC. The name may be null, so it is tested before
        // a std::string is made from it. An unknown bone gives false and leaves out untouched; 64
        // is the byte size of sixteen floats.
        s.boneModelMatrix = [](Morvek::RenID, const char* name, uint32_t crc, float out[16]) {
            if ((name && std::string(name) == "hand") || crc == NameCrc("hand")) {
                std::memcpy(out, gAnim->bone, 64);
                return true;
            }
            return false;
        };
        s.worldMatrix = [](Morvek::RenID, float out[16]) { return std::memcpy(out, gAnim->world, 64), true; };
        // Three results: 1 with the translation filled in, 0 for an unknown animation, and -1 for
        // one that exists without a root node. Scripts get nil for both 0 and -1, and only the log
        // line tells them apart.
        s.animTranslation = [](uint32_t animation, float out[3]) {
            if (animation == NameCrc("still"))
                return -1;
            if (animation != NameCrc("walk"))
                return 0;
            out[0] = 0, out[1] = 0, out[2] = 2.5f;
            return 1;
        };
        // The mode is stored under the switch's enum value, so these values must stay within the
        // four entries of modes.
        s.debugSwitch = [](Morvek::RenID, AnimDebugSwitch which, int32_t) { return gAnim->modes[int(which)]; };
        s.setDebugSwitch = [](Morvek::RenID, AnimDebugSwitch which, int32_t, int32_t mode) {
            gAnim->modes[int(which)] = mode;
        };
        MorvekLua::SetAnimationScriptSource(s);
        StartHostWithVectors();
        // The __index function lets test scripts write v.x on a vector. _ParameterOverrideData is
        // the metatable that marks a table as behaviour overrides. If this chunk fails, the
        // assertion leaves SetUp at once and the test body is not run.
        ASSERT_TRUE(Run("_Vector.__index = function(v, k) return math.VectorGet(v, k) end\n"
                        "_ParameterOverrideData = {}"));
        MorvekLua::lua_pushrenid(L(), record.actor);
        lua_setglobal(L(), "actor");
        // A live entity without a component, for the cases where the handle is good but the
        // animation call has nothing to work on.
        Morvek::Ren* other = Morvek::RenCreate("other", 0);
        MorvekLua::lua_pushrenid(L(), other->renID);
        lua_setglobal(L(), "other");
    }
    void TearDown() override
    {
        // The source is replaced by an empty one before gAnim is cleared, because its lambdas
        // would otherwise dereference a null pointer if anything still called them.
        MorvekLua::SetAnimationScriptSource({});
        gAnim = nullptr;
        Morvek::RenDisposeTable();
        ScriptHostTest::TearDown();
    }
};

TEST_F(AnimationBehaviorTest, ListenersTakeTheThresholdAndRemoveAnswersWhetherOneWasAttached)
{
    EXPECT_EQ(Eval("animation.AddBehaviorListener(actor, 2.5)"), "true");
    EXPECT_FLOAT_EQ(record.threshold, 2.5f);
    EXPECT_EQ(Eval("animation.AddBehaviorListener(actor)"), "true");
    EXPECT_FLOAT_EQ(record.threshold, -1.0f) << "no threshold: no collision messages";
    // In Lua 0/0 is NaN. It must be read like a missing threshold and come out as -1, not be
    // stored as NaN.
    EXPECT_EQ(Eval("animation.AddBehaviorListener(actor, 0/0)"), "true");
    EXPECT_FLOAT_EQ(record.threshold, -1.0f);
    EXPECT_EQ(Eval("animation.RemoveBehaviorListener(actor)"), "true");
    EXPECT_EQ(Eval("animation.RemoveBehaviorListener(actor)"), "false");
    EXPECT_EQ(Eval("animation.AddBehaviorListener(other, 1)"), "false") << "no component";
}

TEST_F(AnimationBehaviorTest, DebugLevelsAndPoolSizesAreReadAsTheirIntegers)
{
    struct Case {
        const char* call;
        bool enabled;
        int32_t level;
    };
    // When enabled, the level ends up between 1 and 3: 0, a missing value, NaN and 1e30 give 1,
    // while 7 and also -1 give 3. When disabled the level is 0, even though 2 was passed.
    for (Case c : {Case{"animation.DebugBehaviors(true, 0)", true, 1}, Case{"animation.DebugBehaviors(true, 7)", true, 3},
                   Case{"animation.DebugBehaviors(true, -1)", true, 3}, Case{"animation.DebugBehaviors(false, 2)", false, 0},
                   Case{"animation.DebugBehaviors(true)", true, 1}, Case{"animation.DebugBehaviors(true, 2)", true, 2},
                   Case{"animation.DebugBehaviors(true, 0/0)", true, 1}, Case{"animation.DebugBehaviors(true, 1e30)", true, 1}}) {
        SCOPED_TRACE(c.call);
        ASSERT_TRUE(Run(c.call));
        EXPECT_EQ(record.debugEnabled, c.enabled);
        EXPECT_EQ(record.debugLevel, c.level);
    }
    ASSERT_TRUE(Run("animation.SetBehaviorPoolSizes(1, 2, 3, 4, 5, 6, 7)"));
    EXPECT_EQ(record.poolCalls, 1);
    // Seven arguments were given for eight pools, so the last one reads 0.
    EXPECT_EQ(std::vector<int32_t>(record.pools, record.pools + 8), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 0}));
    ASSERT_TRUE(Run("animation.SetBehaviorPoolSizes(1e30, 0/0, 2.9, 'x', -4, 8, 9, 10, 11)"));
    // Values that are no number or do not fit 32 bits read 0, 2.9 is cut to 2, and -4 passes
    // through unchanged. The ninth argument, 11, is dropped.
    EXPECT_EQ(std::vector<int32_t>(record.pools, record.pools + 8), (std::vector<int32_t>{0, 0, 2, 0, -4, 8, 9, 10}));
}

TEST_F(AnimationBehaviorTest, StartBehaviorReadsTheOverrideTableAndPassesNoScriptPointers)
{
    ASSERT_TRUE(Run("animation.StartBehavior(actor, 'Stagger')"));
    EXPECT_FALSE(record.hasOverrides);
    // Both flags were left out of the call, so this shows that they default to true. The next call
    // passes false for both.
    EXPECT_TRUE(record.driving);
    EXPECT_TRUE(record.handOver);
    // Each slot number is used by one kind only, so present[n] tells which sub-table filled the
    // slot, and 0 means that its value was refused.
    ASSERT_TRUE(Run("local o = setmetatable({floats = {[0] = 1.5, [23] = 2, [24] = 9}, ints = {[1] = 7},\n"
                    "  parts = {[2] = 'Head'}, bools = {[3] = true}, chars = {[4] = 'Spine'},\n"
                    "  physicsEntities = {[5] = actor, [6] = other, [7] = 12, [8] = math.Vector(1, 2, 3)},\n"
                    "  vectors = {[9] = math.Vector(1, 2, 3), [10] = 4},\n"
                    "  dynamicVectors = {[11] = math.Vector(4, 5, 6), [12] = actor},\n"
                    "  dynamicFloats = {[13] = 0.25, [14] = actor}, momentumMultiplier = 3}, _ParameterOverrideData)\n"
                    "animation.StartBehavior(actor, 'Stagger', o, false, false)"));
    ASSERT_TRUE(record.hasOverrides);
    EXPECT_FALSE(record.driving);
    EXPECT_FALSE(record.handOver);
    const ScriptBehaviorOverrides& o = record.overrides;
    using O = ScriptBehaviorOverrides;
    EXPECT_EQ(o.present[0], O::kFloat);
    EXPECT_FLOAT_EQ(o.floats[0], 1.5f);
    EXPECT_FLOAT_EQ(o.floats[23], 2.0f);
    EXPECT_EQ(o.present[1], O::kInt);
    EXPECT_EQ(o.ints[1], 7);
    // An entry of parts arrives as the CRC of its name, while an entry of chars keeps its text.
    EXPECT_EQ(o.parts[2], NameCrc("Head"));
    EXPECT_TRUE(o.bools[3]);
    EXPECT_EQ(o.names[4], "Spine");
    // Only live entities become physics bodies; a number or a vector is no body.
    EXPECT_EQ(o.present[5], O::kEntity);
    EXPECT_EQ(o.entities[5], record.actor);
    EXPECT_EQ(o.present[6], O::kEntity);
    EXPECT_EQ(o.present[7], 0);
    EXPECT_EQ(o.present[8], 0);
    EXPECT_EQ(o.present[9], O::kVector);
    EXPECT_FLOAT_EQ(o.vectors[9][2], 3.0f);
    EXPECT_EQ(o.present[10], 0);
    EXPECT_EQ(o.present[11], O::kDynamicVector);
    EXPECT_FLOAT_EQ(o.dynamicVectors[11][1], 5.0f);
    EXPECT_EQ(o.present[12], 0) << "an entity is no vector";
    EXPECT_EQ(o.present[13], O::kDynamicFloat);
    EXPECT_FLOAT_EQ(o.dynamicFloats[13], 0.25f);
    EXPECT_EQ(o.present[14], 0) << "an entity is no number";
    // The script field momentumMultiplier arrives as scale, with hasScale telling that it was
    // given.
    EXPECT_TRUE(o.hasScale);
    EXPECT_FLOAT_EQ(o.scale, 3.0f);
    // A table of another metatable is no override table.
    ASSERT_TRUE(Run("animation.StartBehavior(actor, 'Stagger', {floats = {[0] = 1}})"));
    // The call before left this flag true, so false here proves that the source was called again,
    // this time with a null pointer.
    EXPECT_FALSE(record.hasOverrides);
    EXPECT_FALSE(Run("animation.StartBehavior(actor)")) << "the name is read once a component exists";
    // The name is missing here too, but no error is raised: without a component the function
    // returns false before it reads the name.
    EXPECT_EQ(Eval("animation.StartBehavior(other)"), "false");
}

TEST_F(AnimationBehaviorTest, ChoresBlocksAndFreezingAnswerForTheEntitysComponent)
{
    struct Case {
        const char* expression;
        const char* value;
    };
    // The expressions are plain text until the loop evaluates them, so they can use the script
    // function crc, which is defined only after this array. In "3walk", 3 is the length of the
    // name table and "walk" its second entry.
    const Case cases[] = {
        {"animation.GetChoreBlockCount(actor, 'idle')", "2"},
        {"animation.GetChoreBlockCount(other, 'idle')", "0"},
        {"animation.GetChoreBlockNameByIndex(actor, 'idle', 0) == crc('loop')", "true"},
        {"animation.GetChoreBlockNameByIndex(actor, 'idle', 2) == crc(0)", "true"},
        {"type(animation.GetChoreBlockNameByIndex(actor, 'idle', 2))", "userdata"},
        {"animation.GetChoreBlockNameByIndex(actor, 'idle', -1) == crc(0)", "true"},
        {"animation.IsBlockPlaying(actor, 'idle')", "true"},
        {"animation.IsBlockPlaying(actor, 'idle', 'once')", "false"},
        {"animation.IsBlockPlaying(actor, crc('idle'), 'loop')", "true"},
        {"animation.IsBlockPlaying(other, 'idle')", "false"},
        {"#animation.GetAllChoreNames(actor) .. animation.GetAllChoreNames(actor)[2]", "3walk"},
        {"animation.GetAllChoreCrcs(actor)[1] == crc('idle')", "true"},
        {"animation.GetNumChores(actor)", "3"},
        {"animation.GetNumChores(other)", "0"},
        {"animation.SetChoreSet(actor, 'hero')", "1"},
        {"animation.SetChoreSet(12, 'hero')", "nil"},
        {"animation.GetChoreSet(actor)", "hero"},
        {"animation.GetChoreSet(12)", "nil"},
        {"animation.BeginGetup(other, 1, crc('getup'), false, crc('x'), 0.5)", "true"},
        {"animation.BeginGetup(actor, 1, crc('getup'), false, crc('x'), 0.5)", "false"},
        {"animation.BeginGetup(actor, 1, crc('gone'), false, crc('x'), 0.5)", "true"},
        {"animation.eGetupPos.kSlidingBack", "7"},
        {"animation.GetAnimTranslations('walk').z", "2.5"},
        {"animation.GetAnimTranslations('still')", "nil"},
        {"animation.GetAnimTranslations('none')", "nil"},
    };
    // Light-userdata CRCs come from the chores' own table.
    ASSERT_TRUE(Run("local t = animation.GetAllChoreCrcs(actor) local names = {idle = t[1], walk = t[2], getup = t[3]}\n"
                    "local zero = animation.GetChoreBlockNameByIndex(actor, 'idle', 9)\n"
                    "local loop = animation.GetChoreBlockNameByIndex(actor, 'idle', 0)\n"
                    "crc = function(x) if x == 0 then return zero elseif x == 'loop' then return loop end return names[x] or zero end"));
    // The sink has to be in place before the loop, since the three messages checked after it are
    // logged by cases within it.
    MorvekLua::SetLogSink(CaptureTrace);
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    EXPECT_TRUE(TraceHas("BeginGetup failed requested missing chore"));
    EXPECT_TRUE(TraceHas("Anim still has no root node"));
    EXPECT_TRUE(TraceHas("No animation of name none found"));

    // A plain number is refused as a chore and raises an error, although a CRC held as light
    // userdata is accepted in the cases above.
    EXPECT_FALSE(Run("animation.IsBlockPlaying(actor, 12)"));
    EXPECT_TRUE(TraceHas("string or int expected for chore name or id."));
    EXPECT_FALSE(Run("animation.IsBlockPlaying(other, {})")) << "the chore is checked before the entity";

    // Without a second argument the call freezes; thawing needs an explicit false.
    ASSERT_TRUE(Run("animation.FreezeAnimation(actor)"));
    EXPECT_TRUE(record.frozen);
    EXPECT_EQ(Eval("animation.GetFreezeAnimation(actor)"), "true");
    ASSERT_TRUE(Run("animation.FreezeAnimation(actor, false)"));
    EXPECT_FALSE(record.frozen);
    ASSERT_TRUE(Run("animation.SetGrabStrength(actor, 0.8)"));
    EXPECT_FLOAT_EQ(record.grab, 0.8f);
}

TEST_F(AnimationBehaviorTest, BonesAreCarriedIntoTheWorldByTheEntitysMatrix)
{
    // The world matrix places the entity at (5, 6, 7) unturned.
    ASSERT_TRUE(Run("l = animation.GetBonePosLocal(actor, 'hand') w = animation.GetBonePosWorld(actor, 'hand')\n"
                    "n = animation.GetBonePosLocal(actor, 'tail') o = animation.GetBonePosWorld(other, 'hand')"));
    EXPECT_EQ(Eval("l.x .. ',' .. l.y .. ',' .. l.z"), "1,2,3");
    // The bone's (1, 2, 3) plus the entity's (5, 6, 7) gives (6, 8, 10), with w 1 as for any
    // point.
    EXPECT_EQ(Eval("w.x .. ',' .. w.y .. ',' .. w.z .. ',' .. w.w"), "6,8,10,1");
    // An unknown bone gives zero in all four parts. The w of 0 sets this apart from a real bone at
    // the origin, which would have w 1.
    EXPECT_EQ(Eval("n.x .. ',' .. n.y .. ',' .. n.z .. ',' .. n.w"), "0,0,0,0");
    EXPECT_EQ(Eval("o.x .. ',' .. o.w"), "0,0");
    // A number names no bone: the result is the entity's world matrix.
    ASSERT_TRUE(Run("m = animation.GetBoneMatWorld(actor, 7)\nb = animation.GetBoneMatWorld(actor, 'hand')"));
    EXPECT_EQ(Eval("math.MatrixGet(m, 'tee').x .. ',' .. math.MatrixGet(m, 'tee').z"), "5,7");
    EXPECT_EQ(Eval("math.MatrixGet(b, 'tee').x .. ',' .. math.MatrixGet(b, 'tee').y"), "6,8");
    // The bone's x axis is (0, 1, 0). The entity is unturned, so y stays 1; it would be 0 if only
    // the position had been carried over.
    EXPECT_EQ(Eval("math.MatrixGet(b, 'x').y"), "1") << "the bone's turn is kept";
}

TEST_F(AnimationBehaviorTest, DebugSwitchesToggleOrTakeAModeInRange)
{
    struct Case {
        const char* call;
        AnimDebugSwitch which;
        int32_t before, after;
    };
    using D = AnimDebugSwitch;
    // The two numbers are the mode before and after the call. Without a mode the constraint
    // switches toggle: debugging goes 2 to 0 and 0 to 1, enforcement 0 to 2. Mode 5 is out of
    // range and leaves 2 alone. Tracks and tree share kDisplay: from 1, the track call turns it
    // off, while the tree call moves it to 2.
    for (Case c : {Case{"animation.DebugAnimConstraints(actor)", D::kConstraintDebug, 2, 0},
                   Case{"animation.DebugAnimConstraints(actor)", D::kConstraintDebug, 0, 1},
                   Case{"animation.DebugAnimConstraints(actor, 5)", D::kConstraintDebug, 2, 2},
                   Case{"animation.DebugAnimConstraints(actor, 0/0)", D::kConstraintDebug, 1, 0},
                   Case{"animation.DebugConstraintEnforcement(actor)", D::kConstraintEnforcement, 0, 2},
                   Case{"animation.DebugConstraintEnforcement(actor)", D::kConstraintEnforcement, 1, 0},
                   Case{"animation.DebugAnimTracks(actor, 0)", D::kDisplay, 0, 1},
                   Case{"animation.DebugAnimTracks(actor, 0, true)", D::kDisplay, 1, 0},
                   Case{"animation.DebugAnimTree(actor, 0, true)", D::kDisplay, 1, 2},
                   Case{"animation.DebugAnimTreeLog(actor)", D::kTreeLog, 1, 1},
                   Case{"animation.DebugAnimTreeLog(actor, true)", D::kTreeLog, 1, 0}}) {
        SCOPED_TRACE(c.call);
        // The starting mode is written straight into the record, so no case depends on the one
        // before it.
        record.modes[int(c.which)] = c.before;
        EXPECT_EQ(Eval(c.call), "true");
        EXPECT_EQ(record.modes[int(c.which)], c.after);
    }
    EXPECT_EQ(Eval("animation.DebugAnimConstraints(other)"), "false");
}

// Calls every function of the module with fifteen argument lists: wrong types, NaN, huge numbers,
// very long strings, and entities with and without a component. A function may return or raise one
// of two known kinds of error; any other error is collected with the function's name.
TEST_F(AnimationBehaviorTest, EveryFunctionRaisesAnArgumentErrorOrGivesItsNeutralResult)
{
    ASSERT_TRUE(Run(R"(
        local big = string.rep('x', 10000)
        local v = math.Vector(1, 2, 3)
        local function fill(a) local t = {} for i = 1, 8 do t[i] = a end return t end
        local sets = {{}, fill(nil), fill(big), fill({}), fill(true), fill(0/0), fill(1e30), fill(-1e30), fill(v),
                      fill(actor), fill(other), {actor, big, big, big}, {actor, 'idle', 1e30, 0/0}, {actor, 12, v},
                      {actor, big, setmetatable({}, _ParameterOverrideData), 1e30}}
        checked, bad = 0, {}
        for name, f in pairs(animation) do
            if type(f) == 'function' then
                for _, args in ipairs(sets) do
                    local ok, err = pcall(f, unpack(args, 1, 8))
                    checked = checked + 1
                    err = tostring(err)
                    if not ok and not (string.find(err, 'bad argument', 1, true) or string.find(err, 'invalid vector', 1, true)) then
                        table.insert(bad, name .. ': ' .. err)
                    end
                end
            end
        end
        bad = table.concat(bad, '\n')
    )"));
    EXPECT_EQ(Eval("bad"), "");
    // Guards against an empty pass: had the loop found no functions, bad would be empty too.
    // Fifteen lists for at least 59 functions make 885 calls, so this fails if functions go
    // missing from the module.
    EXPECT_GE(std::stoi(Eval("checked")), 59 * 15);
}

} // namespace
