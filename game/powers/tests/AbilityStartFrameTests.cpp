// What every ability start shares: the rumble after each execution and the
// vulnerable time; and the thrown-object pools of the pick-up powers.
#include "game/powers/tests/GameTestWorld.h"

#include "engine/base/EngineTime.h"
#include "engine/entity/LocationComp.h"
#include "game/components/EventManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityStartFrame.h"
#include "game/powers/ThrownObjectPool.h"
#include "game/player/PlayerManager.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace Morvek;
using GameTestWorld::AbilityWorld;
using VintraMath::Vec4;

// Answers true and does nothing else, so that whatever follows an execution in these tests comes
// from the shared steps and not from the ability.
bool StartNothing(RenID, AbilityAssetKey, AbilityData*) { return true; }

// Prepares one ability whose start succeeds without effect. Each test then sets only the
// attributes it is about on that definition.
class AbilityStartFrameTest : public AbilityWorld {
protected:
    void SetUp() override
    {
        AbilityWorld::SetUp();
        RegisterAIBehaviorAttribSchema();
        RegisterAbilityRumble();
        plain = Def("plain");
        plain->mExecution.funcAbility = ABILITYFUNC_HEAL;
        RegisterAbilityStart(ABILITYFUNC_HEAL, StartNothing);
    }
    void TearDown() override
    {
        // The after-execution hook is not part of the fixture and would carry over into later
        // tests if it were left in place.
        SetAbilityAfterExecution(nullptr);
        AbilityWorld::TearDown();
    }
    Ability* plain = nullptr;
};

// A rumble needs a player as the user and a strength above 0. The duration is set in every case,
// which shows that a duration alone is not enough.
TEST_F(AbilityStartFrameTest, OnlyAPlayersExecutionWithARumbleStrengthRumblesItsControllerAfterEveryStart)
{
    const RenID player = Make("player", Vec4(0, 0, 0, 1), kCharacter | kPlayer);
    const RenID ai = Make("ai", Vec4(2, 0, 0, 1), kCharacter | kAI);
    struct Case {
        const char* name;
        bool setStrength;
        float strength;
        RenID* user;
        bool rumbles;
    };
    // The cases point at their user through a non-const pointer, so the constant ids are copied
    // into variables first.
    RenID playerUser = player, aiUser = ai;
    const Case cases[] = {
        {"no rumble attribute", false, 0.0f, &playerUser, false},
        {"strength 0", true, 0.0f, &playerUser, false},
        {"a negative strength", true, -1.0f, &playerUser, false},
        {"an AI user", true, 0.7f, &aiUser, false},
        {"a player", true, 0.7f, &playerUser, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.rumbles.clear();
        // The definition is shared by all cases. The strength is removed first, so that the case
        // without the attribute really has none.
        Def::AttribMapRemove(plain->mAbilityAttribs, kAbilityRumbleStrengthAttrib);
        if (c.setStrength)
            SetFloat(plain, kAbilityRumbleStrengthAttrib, c.strength);
        SetFloat(plain, kAbilityRumbleDurationAttrib, 0.25f);
        AbilityData data;
        EXPECT_TRUE(ExecuteAbility(*c.user, AbilityKey("plain"), &data));
        // Has to be an ASSERT, since the checks below index the first rumble.
        ASSERT_EQ(engine.rumbles.size(), c.rumbles ? 1u : 0u);
        if (c.rumbles) {
            EXPECT_EQ(engine.rumbles[0].ren, player);
            EXPECT_EQ(engine.rumbles[0].motor, 2);
            EXPECT_FLOAT_EQ(engine.rumbles[0].strength, 0.7f);
            EXPECT_FLOAT_EQ(engine.rumbles[0].duration, 0.25f);
        }
    }
    // A function nobody starts still rumbles, and answers false.
    engine.rumbles.clear();
    // No start routine is registered for this function in the fixture. The strength of 0.7 is
    // still there from the last case, so the rumble shows that the shared step runs even when the
    // execution answers false.
    plain->mExecution.funcAbility = ABILITYFUNC_TEXT;
    AbilityData data;
    EXPECT_FALSE(ExecuteAbility(player, AbilityKey("plain"), &data));
    EXPECT_EQ(engine.rumbles.size(), 1u);
}

TEST_F(AbilityStartFrameTest, AVulnerableTimeHoldsTheEventForItsLengthAndNoLengthStartsNothing)
{
    const RenID ren = Make("ren", Vec4(0, 0, 0, 1), kCharacter | kAI);
    const uint32_t vulnerable = NameCrc("ability_vulnerable_time");
    AbilityManager* manager = AbilityManager::Get();
    ASSERT_NE(manager, nullptr);

    // This tiny length is not 0 but still counts as none: no timer and no event, though the start
    // answers true.
    SetFloat(plain, vulnerable, 1.1920929e-7f);
    AbilityData data;
    EXPECT_TRUE(StartAbilityVulnerableTime(ren, AbilityKey("plain"), &data));
    EXPECT_EQ(manager->LiveCount(), 0) << "no timer";
    EXPECT_FALSE(InSignalOf(ren, kIn_IsVulnerable));

    SetFloat(plain, vulnerable, 0.5f);
    EXPECT_TRUE(StartAbilityVulnerableTime(ren, AbilityKey("plain"), &data));
    EXPECT_EQ(manager->LiveCount(), 1);
    EXPECT_TRUE(InSignalOf(ren, kIn_IsVulnerable));
    // Three steps reach about 0.3 s and the next three about 0.6 s. Both stay clear of 0.5 s,
    // where rounding in the sums of 0.1 could tip the result either way.
    Step(0.1f, 3);
    EXPECT_TRUE(InSignalOf(ren, kIn_IsVulnerable)) << "still within its length";
    Step(0.1f, 3);
    EXPECT_FALSE(InSignalOf(ren, kIn_IsVulnerable)) << "cleared on the timer's final call";
    EXPECT_EQ(manager->LiveCount(), 0);
}

// The vulnerable event goes up only with the timer that takes it down: with
// the timer table full nothing is raised, and ten seconds on it is still down.
TEST_F(AbilityStartFrameTest, AFullTimerTableRaisesNoVulnerableEvent)
{
    const RenID ren = Make("ren", Vec4(0, 0, 0, 1), kCharacter | kAI);
    const RenID holder = Make("holder", Vec4(5, 0, 0, 1), kPlain);
    SetFloat(plain, NameCrc("ability_vulnerable_time"), 0.5f);
    AbilityManager* manager = AbilityManager::Get();
    const struct {
        int free;
        bool raised;
    } cases[] = {{0, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.free);
        manager->Clear();
        // Fills the table for another owner and leaves the given number of slots free, so that the
        // two cases differ by a single slot.
        FillTimers(holder, c.free);
        AbilityData data;
        // The start answers true even when no slot was free, so its answer does not tell whether
        // the event was raised.
        EXPECT_TRUE(StartAbilityVulnerableTime(ren, AbilityKey("plain"), &data));
        EXPECT_EQ(InSignalOf(ren, kIn_IsVulnerable), c.raised);
        EXPECT_EQ(manager->FindTimer(ren, AbilityKey("plain"), true) != nullptr, c.raised);
        // Twenty steps of 0.5 s make ten seconds, far more than the half second an event that was
        // raised should last.
        Step(0.5f, 20);
        EXPECT_FALSE(InSignalOf(ren, kIn_IsVulnerable)) << "down after its half second, or never raised";
    }
    manager->Clear();
}

// Thrown-object pools. The visibility answer is the test's: what lies at
// positive x is seen.
class ThrownObjectPoolTest : public AbilityWorld {
protected:
    void SetUp() override
    {
        AbilityWorld::SetUp();
        // The pools are reached through a global function and outlast a test, so they are emptied
        // both before and after each one.
        ThrownObjectPools().clear();
        SetThrownObjectVisibility([](const Vec4& centre, float) { return centre.x > 0.0f; });
    }
    void TearDown() override
    {
        // Null puts the game camera's own view back as the answer.
        SetThrownObjectVisibility(nullptr);
        ThrownObjectPools().clear();
        AbilityWorld::TearDown();
    }
    // The x given here decides whether the rock counts as seen under the fixture's rule.
    RenID Rock(const char* name, float x) { return Make(name, Vec4(x, 0, 10, 1), kPlain); }
};

// With room for three, the pool holds two rocks stored at the same time and one stored half a
// second later. MakeRoom destroys one so that another can be added: of the two equally old, the
// first stored. After the fourth is added, the second is the oldest and goes next.
TEST_F(ThrownObjectPoolTest, AFullPoolDestroysItsOldestObjectTheFirstStoredAmongEqualTimes)
{
    ThrownObjectPool& pool = ThrownObjectPools()[NameCrc("rock")];
    EXPECT_EQ(pool.capacity, 1) << "a new pool";
    pool.RaiseCapacity(3);
    pool.RaiseCapacity(2);
    EXPECT_EQ(pool.capacity, 3) << "never lowered";
    const RenID first = Rock("first", 1), second = Rock("second", 2), third = Rock("third", 3);
    pool.Add(first);
    pool.Add(second);   // the same time as the first
    Advance(0.5f);
    pool.Add(third);
    pool.MakeRoom();
    EXPECT_FALSE(RenIsValid(first)) << "the first stored of the two oldest";
    EXPECT_TRUE(RenIsValid(second));
    ASSERT_EQ(pool.count, 2);
    pool.Add(Rock("fourth", 4));
    pool.MakeRoom();
    EXPECT_FALSE(RenIsValid(second));
    EXPECT_TRUE(RenIsValid(third));
    EXPECT_EQ(pool.count, 2);
    // A request for 40 is cut to 15, the most a pool can hold.
    pool.RaiseCapacity(40);
    EXPECT_EQ(pool.capacity, 15);
}

TEST_F(ThrownObjectPoolTest, ASweepDropsOldObjectsNoPlayerSeesAndErasesPoolsItEmpties)
{
    const RenID player = Make("player", Vec4(0, 0, 0, 1), kCharacter | kPlayer);
    ThrownObjectPool& rocks = ThrownObjectPools()[NameCrc("rock")];
    rocks.RaiseCapacity(5);
    const RenID seen = Rock("seen", 1), unseen = Rock("unseen", -1);
    rocks.Add(seen);
    rocks.Add(unseen);
    ThrownObjectPool& logs = ThrownObjectPools()[NameCrc("log")];
    const RenID gone = Rock("gone", 1);
    logs.Add(gone);
    RenDestroy(gone);   // destroyed elsewhere: its entry stays until the sweep
    Advance(1.0f);
    const RenID young = Rock("young", -2);
    rocks.Add(young);
    Advance(5.0f);      // 6 s for the first two, exactly 5 s for the young one
    // An object goes only if it is both older than 5 s and out of sight. At 6 s the seen rock
    // stays and the unseen one is destroyed; the young one is unseen too, but at exactly 5 s it is
    // kept.
    SweepThrownObjectPools();
    EXPECT_TRUE(RenIsValid(seen));
    EXPECT_FALSE(RenIsValid(unseen));
    EXPECT_TRUE(RenIsValid(young)) << "exactly 5 s is not old";
    EXPECT_EQ(rocks.count, 2);
    EXPECT_EQ(ThrownObjectPools().count(NameCrc("log")), 0u) << "an emptied pool is erased";

    // Without a player nothing sees anything: every old object goes, and its pool with them.
    gpPlayerManager->DestroyComp(player);
    // Takes the young rock from 5 s to 5.1 s, just past the limit; without this step it would
    // survive the sweep.
    Advance(0.1f);
    SweepThrownObjectPools();
    EXPECT_FALSE(RenIsValid(seen));
    EXPECT_FALSE(RenIsValid(young));
    // The rock pool has been erased as well, so the reference rocks must not be used from here on.
    EXPECT_TRUE(ThrownObjectPools().empty());
}

// The eye stands at height 1 and looks along positive z. The test takes a sphere and not just its
// centre: at x 9 a radius of 4 reaches in to x 5 and is seen, while at x 40 a radius of 0.5 stays
// outside.
TEST_F(ThrownObjectPoolTest, TheGameCamerasViewSeesWhatLiesAheadOfItAndNothingBehind)
{
    // Removes the fixture's rule based on x, so that the camera set up below decides.
    SetThrownObjectVisibility(nullptr);
    camera.SetEye(Vec4(0, 1, 0, 1));
    camera.SetTarget(Vec4(0, 1, 10, 1));
    struct Case {
        const char* name;
        Vec4 centre;
        float radius;
        bool seen;
    };
    const Case cases[] = {
        {"ahead", Vec4(0, 1, 10, 1), 0.5f, true},
        {"behind", Vec4(0, 1, -10, 1), 0.5f, false},
        {"far to the side", Vec4(40, 1, 10, 1), 0.5f, false},
        {"beside the view, its sphere reaching in", Vec4(9, 1, 10, 1), 4.0f, true},
        {"beyond the far plane", Vec4(0, 1, 1200, 1), 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ThrownObjectIsSeen(c.centre, c.radius), c.seen);
    }
}

} // namespace
