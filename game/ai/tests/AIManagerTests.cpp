// The AI manager over AI components of real entities: who hears which
// perception event, the group table, radius queries, killing, recycling,
// the brains-disabled switch and the frame passes.

#include "game/ai/AIBrain.h"
#include "game/ai/AIManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/hooks/QuorvaneAnimWorld.h"
#include "game/powers/AbilityManager.h"
#include "game/schemas/GameSchemas.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenDraws.h"
#include "engine/entity/RenHooks.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Morvek;

namespace {

// Each test runs against its own AIManager, held by value in the fixture and published through
// gpAIManager, with a fresh Ren table, location manager and game manager. GoogleTest builds a new
// fixture object per test, so the name counter starts at zero again, but the global pointers
// outlive the object and have to be cleared by TearDown.
class AIManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterAIAttribSchema();
        RenInitTable(false);
        // The Ren table stands before the two managers whose components hang on Ren ids, and
        // TearDown undoes these steps in the opposite order.
        gpLocationManager = new LocationManager;
        gpGameManager = new GameManager;
        // Points at the fixture's member, so this global is set to null at the end and not deleted
        // like the two above.
        gpAIManager = &ai;
    }
    void TearDown() override
    {
        // The AIs go first, while the game manager, the location manager and the Ren table they
        // were made with still exist.
        ai.DestroyAll();
        gpAIManager = nullptr;
        delete gpGameManager;
        gpGameManager = nullptr;
        delete gpLocationManager;
        gpLocationManager = nullptr;
        RenDisposeTable();
    }
    // Builds one initialised AI and returns its id. The position and the boss attribute are
    // written before CreateAIComp and InitAIComp, so they are already in place when the component
    // and its brain are set up; the kill test relies on this when it checks the boss's brain type.
    RenID Make(const VintraMath::Vec4& at = VintraMath::Vec4(0, 0, 0, 1), bool boss = false)
    {
        // The counter is raised first, so the names run ai1, ai2 and so on and stay distinct
        // within a test.
        const std::string name = "ai" + std::to_string(++made);
        Ren* ren = RenCreate(name.c_str(), 0);
        gpLocationManager->GetOrCreateLocationComp(ren->renID);
        RenRecordSetPosition(ren, at);
        if (boss)
            RenAttribSetInt(ren->renID, kAIBossTypeAttrib, kAIBossTypeValue);
        ai.CreateAIComp(ren->renID, 0);
        ai.InitAIComp(ren->renID);
        return ren->renID;
    }
    // Dereferences the lookup unchecked: the id must belong to an AI that has not been destroyed
    // yet.
    AIComp& Comp(RenID ren) { return *ai.GetAIComp(ren); }
    // The perceived list is not emptied between broadcasts in these tests, so this is a running
    // total, not the number heard from the last event.
    int Heard(RenID ren) { return int(Comp(ren).perceived.size()); }

    AIManager ai;
    int made = 0;
};

TEST_F(AIManagerTest, PerceptionEventsReachTheirReceiversOnly)
{
    // a and b are joined by group 7 below, while the loner is never put in a group and so keeps
    // group 0.
    const RenID a = Make(), b = Make(), loner = Make();
    ai.SetAIGroup(7, a);
    ai.SetAIGroup(7, b);
    const VintraMath::Vec4 at(1, 2, 3, 1);

    ai.BroadcastPerceptionEvent(a, at, 0x12345678);   // not one of the four
    // List sizes cannot be negative, so a sum of 0 proves that all three heard nothing.
    EXPECT_EQ(Heard(a) + Heard(b) + Heard(loner), 0);

    for (uint32_t crc : {kPerceptionSelfLosesHealth, kPerceptionSelfSpotsEnemy, kPerceptionSelfDies})
        ai.BroadcastPerceptionEvent(a, at, crc);
    // The sender hears its own events along with its group: three broadcasts give 3 for a as well
    // as for b.
    EXPECT_EQ(Heard(a), 3);
    EXPECT_EQ(Heard(b), 3);
    EXPECT_EQ(Heard(loner), 0);
    // Entries are kept in the order of the broadcasts, so index 2 holds the third event. Its
    // source is the sender a, even in b's list.
    EXPECT_EQ(Comp(b).perceived[2].eventCrc, kPerceptionSelfDies);
    EXPECT_EQ(Comp(b).perceived[2].source, a);

    ai.BroadcastPerceptionEvent(loner, at, kPerceptionSelfDies);   // group 0 hears alone
    EXPECT_EQ(Heard(loner), 1);
    // Still 3 from the earlier broadcasts: the loner's event added nothing to group 7.
    EXPECT_EQ(Heard(a), 3);
}

TEST_F(AIManagerTest, WitnessesAreAtMost32AIsInTheWorldWithin25)
{
    std::vector<RenID> near;
    // The x positions are i % 20, so they run from 0 to 19 twice. All 40 AIs are inside the radius
    // of 25 around the origin, eight more than may hear.
    for (int i = 0; i < 40; ++i)
        near.push_back(Make(VintraMath::Vec4(float(i % 20), 0, 0, 1)));
    // Half a unit beyond the radius. The next AI is well within it at x = 1 but is taken out of
    // the world, so distance alone would not exclude it.
    const RenID far = Make(VintraMath::Vec4(25.5f, 0, 0, 1));
    const RenID outside = Make(VintraMath::Vec4(1, 0, 0, 1));
    RenRemoveFromWorld(RenGetRecord(outside));

    ai.BroadcastPerceptionEvent(near[0], VintraMath::Vec4(0, 0, 0, 1), kPerceptionWitnessVurorPowerUsage);
    int heard = 0;
    for (RenID r : near)
        heard += Heard(r);
    // Only the total is compared, which leaves open which 32 of the 40 hear the event.
    EXPECT_EQ(heard, kWitnessMaxAIs);
    EXPECT_EQ(Heard(far), 0);
    EXPECT_EQ(Heard(outside), 0);
}

TEST_F(AIManagerTest, GroupTableKeepsOneEntryPerAIAndDropsTheEntriesOfDestroyedAIs)
{
    const RenID a = Make();
    ai.SetAIGroup(3, a);
    // Joining the same group again must find the existing entry; a second one would use up the
    // table and count the AI twice.
    ai.SetAIGroup(3, a);
    EXPECT_EQ(ai.GroupEntryCount(), 1);
    ai.SetAIGroup(4, a);
    ASSERT_EQ(ai.GroupEntryCount(), 1);
    // The move from group 3 to group 4 rewrites entry 0 in place, so the count stays at 1.
    EXPECT_EQ(ai.GroupEntry(0).group, 4u);

    // 50 entries fill the table; an AI that joins then keeps its id without an entry.
    std::vector<RenID> members;
    // These 49 and the entry of a from above make exactly 50.
    for (int i = 0; i < 49; ++i) {
        members.push_back(Make());
        ai.SetAIGroup(9, members.back());
    }
    ASSERT_EQ(ai.GroupEntryCount(), kAIGroupTableSize);
    const RenID late = Make();
    ai.SetAIGroup(9, late);
    // The id on the component and the entry in the table are separate: a full table refuses the
    // entry but the id is still set.
    EXPECT_EQ(Comp(late).groupId, 9u);
    EXPECT_EQ(ai.GroupEntryCount(), kAIGroupTableSize);
    ai.BroadcastPerceptionEvent(late, VintraMath::Vec4(), kPerceptionSelfSpotsEnemy);   // the group hears, not it
    EXPECT_EQ(Heard(late), 0);
    EXPECT_EQ(Heard(members[0]), 1);
    // Now a listed member sends. The late AI has the same group id but hears nothing, since
    // receivers are found through the table.
    ai.BroadcastPerceptionEvent(members[0], VintraMath::Vec4(), kPerceptionSelfSpotsEnemy);
    EXPECT_EQ(Heard(late), 0);

    // Destroyed AIs give their slots back.
    for (int i = 0; i < 10; ++i)
        RenDestroy(members[size_t(i)]), ai.DestroyAIComp(members[size_t(i)]);
    // The loop destroys the Ren before its AI component, so a slot has to be freed even when the
    // Ren is already gone. 50 entries less 10 leaves 40, and the joiner below makes it 41, the
    // table size less 9.
    EXPECT_EQ(ai.GroupEntryCount(), kAIGroupTableSize - 10);
    const RenID joiner = Make();
    ai.SetAIGroup(9, joiner);
    EXPECT_EQ(ai.GroupEntryCount(), kAIGroupTableSize - 9);
}

TEST_F(AIManagerTest, KillAllSparesBossesUnlessAskedAndNeverTouchesPooledAIs)
{
    const RenID soldier = Make(), boss = Make(VintraMath::Vec4(), true), pooled = Make();
    RenGetRecord(pooled)->flags |= kRenFlagPooled;
    // All three start with health 10 of 10, so a later value at or below zero can only come from
    // the kill.
    for (RenID r : {soldier, boss, pooled}) {
        GameComp* game = gpGameManager->GetOrCreateGameComp(r);
        game->SetMaxHealth(10.0f);
        game->SetHealth(10.0f);
    }
    // Confirms that the attribute written in Make produced a boss brain; otherwise the sparing
    // below would prove nothing.
    EXPECT_EQ(Comp(boss).GetBrainType(), eBrainBossOverwrite);

    ai.KillAll(false);
    EXPECT_FALSE(gpGameManager->FindGameComp(soldier)->GetHealth() > 0.0f);
    EXPECT_GT(gpGameManager->FindGameComp(boss)->GetHealth(), 0.0f);
    // Asking for bosses too lifts the exemption for the boss but not the one for the pooled AI.
    ai.KillAll(true);
    EXPECT_FALSE(gpGameManager->FindGameComp(boss)->GetHealth() > 0.0f);
    EXPECT_GT(gpGameManager->FindGameComp(pooled)->GetHealth(), 0.0f);
}

// At namespace scope because the timer's callback is a lambda without captures, which cannot reach
// a local variable.
int gAbilityCalls = 0;

TEST_F(AIManagerTest, FramePassesSkipAZeroStepButReactRunsAnyway)
{
    const RenID a = Make();
    AbilityManager* abilities = AbilityManager::Get();
    ASSERT_NE(abilities, nullptr);
    // A running ability of the AI shows when the think pass ends with the abilities' pass.
    gAbilityCalls = 0;
    // A default key, used for both key arguments of the timer.
    const AbilityAssetKey none;
    // A result of 0 would mean that no timer runs, and the call counts below would then say
    // nothing about the think pass.
    ASSERT_NE(abilities->StartTimer(a, none, kNoFlagAttribute,
                                    [](RenID, AbilityAssetKey, AbilityData*) { ++gAbilityCalls; }, none, -1.0f,
                                    nullptr, nullptr),
              0u);

    ai.ThinkAll(0.0f);
    ai.MoveAll(0.0f);
    // This pass takes no time step, so there is no zero step to skip and one react is counted.
    ai.ReactAll();
    EXPECT_EQ(Comp(a).thinks, 0);
    EXPECT_EQ(Comp(a).moves, 0);
    EXPECT_EQ(Comp(a).reacts, 1);
    EXPECT_EQ(gAbilityCalls, 0);

    ai.ThinkAll(0.016f);
    ai.MoveAll(0.016f);
    EXPECT_EQ(Comp(a).thinks, 1);
    EXPECT_EQ(Comp(a).moves, 1);
    // One call although both ThinkAll and MoveAll ran, so the abilities advance once per frame and
    // not once per pass.
    EXPECT_EQ(gAbilityCalls, 1);

    RenGetRecord(a)->flags |= kRenFlagPooled;   // a pooled AI does not think
    ai.ThinkAll(0.016f);
    EXPECT_EQ(Comp(a).thinks, 1);

    ai.DestroyAll();   // dropping the AIs drops the running abilities
    EXPECT_EQ(abilities->Count(), 0);
}

TEST_F(AIManagerTest, BrainsDisabledSwitchReachesLaterAIsAndSurvivesDestroyAll)
{
    const RenID a = Make();
    ai.SetAllBrainsDisabled(true, true, true, true);
    // The exact mask is compared, so no further bit may be set by the switch.
    EXPECT_EQ(Comp(a).brainDisabled, kAIBrainOff | kAIMoveSetOff);
    // Made while the switch is on: the manager passes its stored state on to a new component.
    const RenID during = Make();
    EXPECT_EQ(Comp(during).brainDisabled, kAIBrainOff | kAIMoveSetOff);
    ai.DestroyAll();
    // The AIs are gone but the switch is the manager's own state, so it has to be turned off
    // explicitly before a new AI starts with a clear mask.
    EXPECT_TRUE(ai.AreAllBrainsDisabled());
    ai.SetAllBrainsDisabled(false, false, false, false);
    const RenID after = Make();
    EXPECT_EQ(Comp(after).brainDisabled, 0);
}

TEST_F(AIManagerTest, RecycleWaveInterruptAndCountsWalkEveryAI)
{
    const RenID a = Make(), b = Make(), c = Make();
    Comp(a).waveCrc = Comp(b).waveCrc = 0x55;
    Comp(a).active = true;
    RenGetRecord(b)->flags |= kRenFlagPooled;
    // The result is 3, the number of AIs walked, not the number recycled: a is in the wave and is
    // recycled, b is in it but pooled, and c was never given this wave.
    EXPECT_EQ(ai.RecycleWave(0x55), 3);
    EXPECT_EQ(Comp(a).recycles, 1);
    EXPECT_EQ(Comp(b).recycles, 0);
    EXPECT_FALSE(Comp(a).active);

    // b is still pooled from the step above, so the two brains start equal and differ only in that
    // flag.
    Comp(b).brain->priority = Comp(c).brain->priority = kAIBrainPickPriority;
    ai.InterruptAllBrains();
    EXPECT_EQ(Comp(c).brain->priority, kAIBrainResetPriority);   // the interrupt resets a brain in play
    EXPECT_EQ(Comp(b).brain->priority, kAIBrainPickPriority);    // a pooled AI's brain is left alone

    Comp(c).active = true;
    // Recycling cleared the active mark of a, which leaves c as the one active AI.
    EXPECT_EQ(ai.CountActiveAIComps(), 1);

    SortedCompPtrIterator<AIComp> it;
    int walked = 0;
    // The iterator holds the position between calls and a null result ends the walk. The pooled AI
    // is included, hence 3.
    for (AIComp* comp = ai.GetFirstAIComp(it); comp; comp = ai.GetNextAIComp(it))
        ++walked;
    EXPECT_EQ(walked, 3);
}

TEST_F(AIManagerTest, RadiusQueryAnswersNothingForAnEmptyRadiusAndCountsAsRens)
{
    const RenID a = Make(VintraMath::Vec4(1, 0, 0, 1));
    Make(VintraMath::Vec4(30, 0, 0, 1));
    RenID out[4] = {};
    // A radius of 0 and, in the next call, room for 0 results both answer 0, although an AI stands
    // at distance 1.
    EXPECT_EQ(ai.GetAIsInRadius(VintraMath::Vec4(0, 0, 0, 1), 0.0f, nullptr, out, 4), 0);
    EXPECT_EQ(ai.GetAIsInRadius(VintraMath::Vec4(0, 0, 0, 1), 5.0f, nullptr, out, 0), 0);
    // Asserted, not merely expected, because out[0] means something only when a result was
    // written. The AI at distance 30 stays out.
    ASSERT_EQ(ai.GetAIsInRadius(VintraMath::Vec4(0, 0, 0, 1), 5.0f, nullptr, out, 4), 1);
    EXPECT_EQ(out[0], a);
}

} // namespace

namespace {

// The look-at point the animation reads: it starts at the target's aim
// point, then follows a moving target a fifth of the way each think, at most
// 20 a second; a target behind the eyes makes it look 4 ahead of them.
TEST_F(AIManagerTest, TheLookAtPointFollowsTheTargetSmoothlyAndTheAnimationReadsIt)
{
    const RenID watcher = Make(VintraMath::Vec4(0, 0, 0, 1));   // facing +z
    const RenID target = Make(VintraMath::Vec4(0, 0, 10, 1));
    // The reference is taken once both AIs exist, and no further AI is made while it is in use.
    AIPerception& eyes = Comp(watcher).perception;
    const float dt = 1.0f / 30.0f;
    float now = 1.0f;
    eyes.UpdateLookAt(watcher, target, now, dt);
    VintraMath::Vec4 aim;
    RenGetAimPosition(RenGetRecord(target), aim, RenGetRecord(watcher), nullptr);
    EXPECT_FLOAT_EQ(eyes.GetLookAtPos().z, aim.z) << "the first look goes straight to it";
    VintraMath::Vec4 seen;
    ASSERT_TRUE(GameHooks::GetQuorvaneAnimWorld().GetAILookAtPos(watcher, seen));
    EXPECT_FLOAT_EQ(seen.z, aim.z);
    // A Ren without an AI component has no look-at point, and the query reports that by returning
    // false.
    EXPECT_FALSE(GameHooks::GetQuorvaneAnimWorld().GetAILookAtPos(RenCreate("plain", 0)->renID, seen));

    RenRecordSetPosition(RenGetRecord(target), VintraMath::Vec4(1, 0, 10, 1));
    eyes.UpdateLookAt(watcher, target, now += dt, dt);
    // The gap is 1, so a fifth is 0.2. That is below the limit of 20 / 30 = 0.667 for this step,
    // so the limit does not show yet.
    EXPECT_NEAR(eyes.GetLookAtPos().x, 0.2f, 1e-5f) << "a fifth of the way";
    RenRecordSetPosition(RenGetRecord(target), VintraMath::Vec4(30, 0, 10, 1));
    const float before = eyes.GetLookAtPos().x;
    eyes.UpdateLookAt(watcher, target, now += dt, dt);
    // A fifth of the remaining 29.8 would be 5.96, far above 0.667, so here the limit decides the
    // step.
    EXPECT_NEAR(eyes.GetLookAtPos().x - before, 20.0f * dt, 1e-4f) << "at most 20 a second";

    RenRecordSetPosition(RenGetRecord(target), VintraMath::Vec4(0, 0, -10, 1));
    // From z = 10 to z = 4 the point first moves at the limit and then closes a fifth of the rest
    // each step. About forty steps bring it within the tolerance, so 200 leave plenty of margin.
    for (int i = 0; i < 200; ++i)
        eyes.UpdateLookAt(watcher, target, now += dt, dt);
    EXPECT_NEAR(eyes.GetLookAtPos().x, 0.0f, 1e-3f);
    EXPECT_NEAR(eyes.GetLookAtPos().z, 4.0f, 1e-3f) << "behind the eyes: 4 ahead of them";
    eyes.UpdateLookAt(watcher, 0, now += dt, dt);
    EXPECT_NEAR(eyes.GetLookAtPos().z, 4.0f, 1e-3f) << "no target: the same";
}

// Each AI draws from a stream of its own: a third AI made before the second
// (which moves the second's handle), or more draws by the first, leave the
// second's sequence as it was, frames of thinking and all; and what a scope
// on the AI's entity draws (a blow it takes) is the AI's.
TEST_F(AIManagerTest, AnAIsDrawsStayItsOwnWhateverOtherAIsAreMadeOrDraw)
{
    QuorvaneServices& services = GetQuorvaneServices();
    // Both bindings are global, so they are copied before this test rebinds them and put back at
    // its end for the tests that follow.
    const auto savedRandom = services.random;
    const auto savedOwnDraws = GetRenHooks().ownDraws;
    services.random = VintraMath::RandomFloat;   // as the start-up binds it
    BindAIServices();
    struct Case {
        const char* what;
        bool third;        // a third AI, made before the second
        int extraDraws;    // more draws by the first in each frame
    };
    const Case cases[] = {{"two AIs", false, 0}, {"a third AI", true, 0}, {"more draws by the first", false, 3}};
    // Filled by the first case and compared with by the later ones, so the plain case of two AIs
    // has to stay first.
    std::vector<float> reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the same seed; without this the later cases would go on from
        // wherever the earlier ones left the generator.
        VintraMath::SetRandomSeed(VintraMath::kRandomSeedStart);
        std::vector<RenID> made;
        // Used in place of the fixture's Make, which numbers its names on: here an AI has the same
        // name in every case. The local list also hides the fixture's counter of the same name and
        // sets the x position from its size.
        const auto make = [&](const char* name) {
            Ren* ren = RenCreate(name, 0);
            gpLocationManager->GetOrCreateLocationComp(ren->renID);
            RenRecordSetPosition(ren, VintraMath::Vec4(float(made.size()), 0, 0, 1));
            ai.CreateAIComp(ren->renID, 0);
            ai.InitAIComp(ren->renID);
            made.push_back(ren->renID);
            return ren->renID;
        };
        const RenID first = make("first");
        if (c.third)
            make("third");
        const RenID second = make("second");
        for (int frame = 0; frame < 10; ++frame) {
            gEngineGameTime += 1.0f / 30.0f;
            ai.ThinkAll(1.0f / 30.0f);
            ai.MoveAll(1.0f / 30.0f);
            ai.ReactAll();
            // Lives until the end of the loop body, so the extra draws are taken from the first
            // AI's stream. Three per frame over ten frames make 30.
            const RenDrawsScope ownDraws(first);
            for (int i = 0; i < c.extraDraws; ++i)
                RandomDraw();
        }
        std::vector<float> seen;
        {
            // The inner block ends this scope before the comparison and the clean-up, so nothing
            // after it draws from the second AI's stream.
            const RenDrawsScope ownDraws(second);
            for (int i = 0; i < 8; ++i)
                seen.push_back(RandomDraw());
        }
        // The vectors compare equal only when all eight floats match exactly, so a single
        // displaced draw shows.
        if (reference.empty())
            reference = seen;
        else
            EXPECT_EQ(seen, reference);
        // Each case must begin without AIs left from the one before, since ThinkAll would run them
        // too and the names are used again.
        for (RenID ren : made) {
            ai.DestroyAIComp(ren);
            RenDestroy(ren);
        }
    }
    services.random = savedRandom;
    GetRenHooks().ownDraws = savedOwnDraws;
}

} // namespace
