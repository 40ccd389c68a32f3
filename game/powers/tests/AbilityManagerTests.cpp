// The running abilities' timer slots: claiming, expiry, the continuous cost,
// follow-ups, forced stops, searches, the hit list, and callbacks that start,
// end and stop slots while a pass runs.
#include "game/powers/tests/GameTestWorld.h"

#include "engine/base/EngineTime.h"
#include "engine/entity/RenAttribs.h"
#include "game/ai/AIComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityManager.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace Morvek;
using GameTestWorld::AbilityWorld;

// A snapshot of one callback call, copied out because the slot's data changes on the next pass and
// goes away with the slot. Phase 0 is a slot's first call, 1 a call in between and 2 the final
// one.
struct Call {
    RenID owner;
    uint32_t serial;
    int phase;
    float chargeTime;
    RenID target;
};
// The callbacks receive no test object, so they reach the running test's lists through these
// pointers. Record and RecordInterrupt use them unchecked and may only run between the fixture's
// SetUp and TearDown.
std::vector<Call>* gCalls = nullptr;
std::vector<Call>* gInterrupts = nullptr;

void Record(RenID owner, AbilityAssetKey, AbilityData* data)
{
    // The serial comes from the data, not from the slot. A slot started with null data carries -1
    // there, which the cast turns into 4294967295, so its calls could not be matched to the serial
    // StartTimer returned.
    gCalls->push_back({owner, uint32_t(data->timerSerial), data->phase, data->chargeTime, data->target});
}
void RecordInterrupt(RenID owner, AbilityAssetKey, AbilityData* data)
{
    gInterrupts->push_back({owner, uint32_t(data->timerSerial), data->phase, data->chargeTime, data->target});
}

// Any registered boolean attribute serves as a slot's flag attribute.
const uint32_t kFlag = NameCrc("Play_Vuror_Block_VFX_At_Root");

// Gives each test two owners, the manager and two separate lists: update calls land in calls,
// interrupt calls in interrupts. Keeping them apart lets a test tell a forced stop from a normal
// end.
class AbilitySlotTest : public AbilityWorld {
protected:
    void SetUp() override
    {
        AbilityWorld::SetUp();
        gCalls = &calls;
        gInterrupts = &interrupts;
        owner = Make("owner", VintraMath::Vec4(0, 0, 0, 1));
        other = Make("other", VintraMath::Vec4(5, 0, 0, 1));
        abilities = AbilityManager::Get();
    }
    void TearDown() override
    {
        // The lists are members and die with the fixture, so the globals must not keep pointing at
        // them.
        gCalls = nullptr;
        gInterrupts = nullptr;
        AbilityWorld::TearDown();
    }
    // Starts a slot whose calls are recorded unless another callback is given, and returns its
    // serial, or 0 if the table is full. Data is always passed so that the slot's copy is stamped
    // with its serial, which PhasesOf depends on.
    uint32_t Start(RenID who, float duration, AbilityTimerCallback update = Record, AbilityAssetKey ability = {},
                   uint32_t flag = kNoFlagAttribute, AbilityAssetKey followUp = {},
                   AbilityTimerCallback interrupt = RecordInterrupt)
    {
        // A local is enough here, because the slot copies the record and keeps no pointer to it.
        AbilityData data;
        return abilities->StartTimer(who, ability, flag, update, followUp, duration, &data, interrupt);
    }
    // Filters by serial because several slots may be called in one pass. The phases come back in
    // call order; a slot that was never called gives an empty list.
    std::vector<int> PhasesOf(uint32_t serial) const
    {
        std::vector<int> phases;
        for (const Call& c : calls)
            if (c.serial == serial)
                phases.push_back(c.phase);
        return phases;
    }

    std::vector<Call> calls, interrupts;
    RenID owner = 0, other = 0;
    AbilityManager* abilities = nullptr;
};

TEST_F(AbilitySlotTest, TheTableHoldsTwoHundredFiftySlotsAndRefusesTheNextUnchanged)
{
    for (int i = 0; i < AbilityManager::kMaxSlots; ++i)
        ASSERT_NE(Start(owner, 1.0f), 0u) << i;
    // Taken by value, so that the comparison below is against the state before the refused start
    // and not against whatever the slot holds by then.
    const AbilityTimer last = abilities->Slot(AbilityManager::kMaxSlots - 1);
    // Owner, ability, flag and duration all differ from those of the slots already there, so a
    // start that overwrote the last slot would show up.
    EXPECT_EQ(abilities->StartTimer(other, AbilityKey("timed"), kFlag, Record, {}, 5.0f, nullptr, nullptr), 0u);
    EXPECT_EQ(abilities->Count(), AbilityManager::kMaxSlots);
    EXPECT_EQ(abilities->FindTimer(other, AbilityKey("timed"), true), nullptr);
    EXPECT_EQ(abilities->Slot(AbilityManager::kMaxSlots - 1).serial, last.serial);
    EXPECT_EQ(abilities->Slot(AbilityManager::kMaxSlots - 1).owner, owner);
}

TEST_F(AbilitySlotTest, ASlotTakesACopyOfTheDataWithItsOwnSerialAndFreshCounters)
{
    AbilityData data;
    data.target = other;
    // The charge time, the second value and the phase are set to non-zero values on purpose: the
    // slot must reset them to 0, while the target and the first value must come through.
    data.chargeTime = 3.0f;
    data.values[0] = 7.0f;
    data.values[1] = 8.0f;
    data.phase = 5;
    const uint32_t serial = abilities->StartTimer(owner, AbilityKey("timed"), kNoFlagAttribute, Record, {}, 1.0f,
                                                  &data, nullptr);
    data.target = 0;   // the caller's record is not referenced
    const AbilityTimer* slot = abilities->FindTimerBySerial(serial);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->data.target, other);
    EXPECT_EQ(slot->data.chargeTime, 0.0f);
    EXPECT_EQ(slot->data.values[0], 7.0f);
    EXPECT_EQ(slot->data.values[1], 0.0f);
    EXPECT_EQ(slot->data.phase, 0);
    EXPECT_EQ(slot->data.timerSerial, int32_t(serial));
    // With null data the slot still gets a valid serial, but its data keeps -1. A callback that
    // wants to end its own slot through data->timerSerial therefore needs a start with data.
    const uint32_t bare = abilities->StartTimer(owner, AbilityKey("timed"), kNoFlagAttribute, Record, {}, 1.0f,
                                                nullptr, nullptr);
    EXPECT_EQ(abilities->FindTimerBySerial(bare)->data.timerSerial, -1);
}

TEST_F(AbilitySlotTest, DurationsDecideWhenTheFinalCallComes)
{
    struct Case {
        const char* name;
        float duration;
        float step;
        int frames;
        std::vector<int> phases;   // every call, in order
        bool live;
    } const cases[] = {
        {"zero: first and final call in one pass", 0.0f, 0.1f, 1, {0, 2}, false},
        {"zero: nothing after the pass it ended in", 0.0f, 0.1f, 3, {0, 2}, false},
        {"one second at a quarter a frame", 1.0f, 0.25f, 6, {0, 1, 1, 2}, false},
        {"untimed never expires", -1.0f, 10.0f, 5, {0, 1, 1, 1, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        // The untimed case leaves its slot running, so the table is emptied before each case
        // rather than relying on slots having expired.
        abilities->Clear();
        const uint32_t serial = Start(owner, c.duration);
        Step(c.step, c.frames);
        EXPECT_EQ(PhasesOf(serial), c.phases);
        EXPECT_EQ(abilities->FindTimerBySerial(serial) != nullptr, c.live);
    }
}

// Whether a slot expires hangs on its untimed mark and not on its end time. After the change the
// end lies 0.5 s ahead, yet the slot outlives three steps of one second.
TEST_F(AbilitySlotTest, SettingTheDurationOfAnUntimedSlotMovesOnlyItsEnd)
{
    const uint32_t serial = Start(owner, -1.0f, Record, AbilityKey("untimed"));
    // Moves the clock away from the start time, which shows that the new duration counts from now:
    // the end is 2.5 s after the start, not 0.5 s.
    Advance(2.0f);
    ASSERT_TRUE(abilities->SetTimerDuration(owner, AbilityKey("untimed"), 0.5f));
    const AbilityTimer* slot = abilities->FindTimerBySerial(serial);
    EXPECT_EQ(slot->endTime, gEngineGameTime + 0.5f);
    EXPECT_EQ(slot->pausedAt, -1.0f);
    EXPECT_TRUE(slot->untimed);
    Step(1.0f, 3);
    EXPECT_NE(abilities->FindTimerBySerial(serial), nullptr);
    // The other Ren has no slot of this ability, so there is nothing to change and the answer is
    // false.
    EXPECT_FALSE(abilities->SetTimerDuration(other, AbilityKey("untimed"), 0.5f));
}

// The cost is per second: 10 over a pass of 0.5 s takes 5. The meter is tested before the drain,
// so a refusing owner at 3 goes to -2 and still lives through that pass, while one at -1 is ended
// and pays nothing.
TEST_F(AbilitySlotTest, AContinuousCostEndsARefusingOwnerBelowZeroAndDrainsAnyOther)
{
    Ability* drain = Def("drain");
    SetBool(drain, kAbilityContinuousCostAttrib, true);
    SetFloat(drain, kAbilityVurorCostAttrib, 10.0f);
    struct Case {
        const char* name;
        bool refuse;
        float energy;
        bool liveAfterOnePass;
        float energyAfter;   // after one pass of 0.5 s
    } const cases[] = {
        {"refusing, meter below zero", true, -1.0f, false, -1.0f},
        {"refusing, meter above zero", true, 3.0f, true, -2.0f},
        {"not refusing, meter below zero", false, -1.0f, true, -6.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        abilities->Clear();
        // The refusal belongs to the ability's definition, which all cases share, so each case has
        // to set it both ways.
        SetBool(drain, kAbilityRefuseCostAttrib, c.refuse);
        SetEnergy(owner, c.energy);
        const uint32_t serial = Start(owner, -1.0f, Record, AbilityKey("drain"));
        Step(0.5f);
        EXPECT_EQ(abilities->FindTimerBySerial(serial) != nullptr, c.liveAfterOnePass);
        EXPECT_FLOAT_EQ(Energy(owner), c.energyAfter);
        if (!c.liveAfterOnePass) {
            // The slot is ended in the very pass that first calls it, so it gets its first and
            // final call with none in between.
            EXPECT_EQ(PhasesOf(serial), (std::vector<int>{0, 2}));
        }
    }
    // A non-refusing owner never ends for lack of energy.
    Step(0.5f, 4);
    // This goes on with the slot of the last case, which therefore has to stay the non-refusing
    // one: from -6, four passes at 5 each lead to -26.
    EXPECT_NE(abilities->FindTimer(owner, AbilityKey("drain"), true), nullptr);
    EXPECT_FLOAT_EQ(Energy(owner), -26.0f);
}

// The follow-up's start routine claims a slot of its own and records what it was given.
std::vector<Call>* gFollowUps = nullptr;
// Serial 0 and phase -1 mark the entry as a start and not a timer call. The data it was given is
// handed on to the new slot, and the answer tells whether a slot was free.
bool StartFollowUp(RenID user, AbilityAssetKey ability, AbilityData* data)
{
    gFollowUps->push_back({user, 0, -1, data->chargeTime, data->target});
    return AbilityManager::Get()->StartTimer(user, ability, kNoFlagAttribute, Record, {}, 5.0f, data, nullptr) != 0;
}

TEST_F(AbilitySlotTest, AFollowUpStartsBeforeTheFinalCallAndRunsInTheSamePass)
{
    std::vector<Call> followUps;
    gFollowUps = &followUps;
    // The definition's function picks the start routine, so the follow-up reaches StartFollowUp
    // only with both this value and the registration below in place.
    Def("followUp")->mExecution.funcAbility = ABILITYFUNC_AWARD_XP;
    ASSERT_TRUE(RegisterAbilityStart(ABILITYFUNC_AWARD_XP, StartFollowUp));
    AbilityData data;
    data.target = other;
    const uint32_t first = abilities->StartTimer(owner, AbilityKey("timed"), kNoFlagAttribute, Record,
                                                 AbilityKey("followUp"), 1.0f, &data, nullptr);
    Step(0.25f, 3);
    EXPECT_TRUE(followUps.empty());
    // Drops the first slot's three earlier calls, so that only those of the ending pass are
    // counted.
    calls.clear();
    Step(0.25f);   // 1.0 s: the slot ends
    ASSERT_EQ(followUps.size(), 1u);
    // The follow-up is told the one second of the slot before it as its charge time, but not its
    // target: the first slot had one, and the follow-up receives 0.
    EXPECT_FLOAT_EQ(followUps[0].chargeTime, 1.0f);
    EXPECT_EQ(followUps[0].target, 0u);
    // The follow-up's slot got its first call in the same pass, after the final call of the first.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].serial, first);
    EXPECT_EQ(calls[0].phase, 2);
    EXPECT_NE(calls[1].serial, first);
    EXPECT_EQ(calls[1].phase, 0);
    EXPECT_NE(abilities->FindTimer(owner, AbilityKey("followUp"), true), nullptr);
    gFollowUps = nullptr;
}

// Two like slots are cut short in the two possible ways. StopAbilitiesOfRen calls only the
// interrupt and clears the flag; EndTimerBySerial makes the final update call and leaves the flag
// set. Neither starts the follow-up, which a slot running out its time does.
TEST_F(AbilitySlotTest, AForcedStopCallsInterruptsOnlyAndClearsFlagsWhileAnEndCallsTheUpdateAndKeepsThem)
{
    std::vector<Call> followUps;
    gFollowUps = &followUps;
    Def("followUp")->mExecution.funcAbility = ABILITYFUNC_AWARD_XP;
    ASSERT_TRUE(RegisterAbilityStart(ABILITYFUNC_AWARD_XP, StartFollowUp));
    const uint32_t stopped = Start(owner, 5.0f, Record, AbilityKey("timed"), kFlag, AbilityKey("followUp"));
    const uint32_t ended = Start(other, 5.0f, Record, AbilityKey("timed"), kFlag, AbilityKey("followUp"));
    // One pass has to run first, so that both flags are seen to be up before either way of
    // stopping is tried.
    Step(0.1f);
    ASSERT_TRUE(RenAttribGetBoolean(owner, kFlag));
    ASSERT_TRUE(RenAttribGetBoolean(other, kFlag));
    calls.clear();

    abilities->StopAbilitiesOfRen(owner);
    EXPECT_TRUE(calls.empty()) << "no update call";
    ASSERT_EQ(interrupts.size(), 1u);
    EXPECT_EQ(interrupts[0].serial, stopped);
    EXPECT_EQ(interrupts[0].phase, 2);
    EXPECT_FALSE(RenAttribGetBoolean(owner, kFlag));
    EXPECT_EQ(abilities->FindTimerBySerial(stopped), nullptr);

    // The final call is made inside this function, without waiting for the next pass.
    abilities->EndTimerBySerial(ended);
    EXPECT_EQ(PhasesOf(ended), (std::vector<int>{2}));
    EXPECT_EQ(interrupts.size(), 1u);
    EXPECT_TRUE(RenAttribGetBoolean(other, kFlag));
    EXPECT_EQ(abilities->FindTimerBySerial(ended), nullptr);
    EXPECT_TRUE(followUps.empty()) << "neither starts the follow-up";
    gFollowUps = nullptr;
}

TEST_F(AbilitySlotTest, AForcedStopReachesTheSlotsOfTheRensMeleeWeapons)
{
    const RenID ai = Make("swordsman", VintraMath::Vec4(0, 0, 9, 1), kCharacter | kAI);
    // Static because the lambda below captures nothing and could not otherwise read it.
    static RenID sword = 0;
    sword = Make("sword", VintraMath::Vec4(0, 1, 9, 1), kPlain);
    weapons->CreateMeleeWeaponComp(sword, false);
    // Only weapon slot 0 answers with the sword; the others answer 0, meaning no weapon.
    GetQuorvaneServices().aiMeleeWeapon = [](RenID, int slot) { return slot == 0 ? sword : RenID(0); };
    const uint32_t blade = Start(sword, 5.0f);
    const uint32_t kept = Start(other, 5.0f);
    abilities->StopAbilitiesOfRen(ai);
    EXPECT_EQ(abilities->FindTimerBySerial(blade), nullptr);
    EXPECT_NE(abilities->FindTimerBySerial(kept), nullptr);
    ASSERT_EQ(interrupts.size(), 1u);
    // The interrupt is given the sword, the slot's own owner, and not the Ren that was stopped.
    EXPECT_EQ(interrupts[0].owner, sword);
}

TEST_F(AbilitySlotTest, SearchesFindLiveSlotsFirstOrLastAndAnswerMinusOneWithoutOne)
{
    const uint32_t a = Start(owner, 5.0f, Record, AbilityKey("timed"));
    Start(other, 5.0f, Record, AbilityKey("timed"));
    const uint32_t c = Start(owner, 5.0f, Record, AbilityKey("timed"));
    Start(owner, 5.0f, Record, AbilityKey("other"));
    EXPECT_EQ(abilities->FindTimer(owner, AbilityKey("timed"), true)->serial, a);
    EXPECT_EQ(abilities->FindTimer(owner, AbilityKey("timed"), false)->serial, c);
    // The search by callback ignores the ability, so the last match is the fourth slot and not the
    // last "timed" one.
    EXPECT_EQ(abilities->FindTimerByCallback(owner, Record, false)->ability, AbilityKey("other"));
    EXPECT_EQ(abilities->FindTimer(owner, GroupKey(0), true), nullptr);
    Advance(0.75f);
    EXPECT_FLOAT_EQ(abilities->GetTimerElapsed(owner, AbilityKey("timed")), 0.75f);
    EXPECT_FLOAT_EQ(abilities->GetTimerElapsedBySerial(c), 0.75f);
    // The answer for no slot is -1, because 0 is a real elapsed time for a slot just started.
    EXPECT_EQ(abilities->GetTimerElapsed(owner, AbilityKey("plain")), -1.0f);
    EXPECT_EQ(abilities->GetTimerElapsedBySerial(0), -1.0f);
    // Ends every slot of this owner and ability, here the first and the third, and leaves the
    // other Ren's slot of the same ability alone.
    abilities->EndTimers(owner, AbilityKey("timed"));
    EXPECT_EQ(abilities->FindTimer(owner, AbilityKey("timed"), true), nullptr);
    EXPECT_NE(abilities->FindTimer(other, AbilityKey("timed"), true), nullptr);
    EXPECT_EQ(abilities->GetTimerElapsedBySerial(a), -1.0f) << "an ended slot is skipped";
}

TEST_F(AbilitySlotTest, AnOwnerLeavingTheWorldEndsItsSlotsThroughTheNormalEnd)
{
    const uint32_t serial = Start(owner, -1.0f, Record, {}, kFlag);
    Step(0.1f);
    // Only the in-world flag is taken away, while the record stays. The slot is untimed, so
    // nothing but this can end it.
    RenGetRecord(owner)->flags &= ~kRenFlagInWorld;
    Step(0.1f);
    EXPECT_EQ(PhasesOf(serial), (std::vector<int>{0, 2}));
    // This end clears the flag attribute, unlike EndTimerBySerial, which leaves it set.
    EXPECT_FALSE(RenAttribGetBoolean(owner, kFlag));
    EXPECT_EQ(abilities->Count(), 0);
}

TEST(AbilityHitList, TheTwentyFirstHitStartsAgainAtTheFrontAndOlderEntriesStay)
{
    AbilityData data;
    for (RenID ren = 1; ren <= 20; ++ren)
        data.AddHitRen(ren);
    EXPECT_EQ(data.hitRenCount, 20u);
    data.AddHitRen(99);
    EXPECT_EQ(data.hitRenCount, 1u);
    // The list holds 20 entries. The next hit overwrites entry 0 and sets the count back to 1, so
    // Ren 1 is forgotten. HasHitRen must look at all entries and not just the counted ones, or
    // Rens 2 to 20 would be lost too.
    EXPECT_EQ(data.hitRens[0], 99u);
    for (RenID ren = 2; ren <= 20; ++ren)
        EXPECT_TRUE(data.HasHitRen(ren)) << ren;
    EXPECT_FALSE(data.HasHitRen(1));
    // Clearing has to wipe the entries as well as the count, since the search does not stop at the
    // count.
    data.ClearHitRens();
    EXPECT_FALSE(data.HasHitRen(99));
    EXPECT_EQ(data.hitRenCount, 0u);
}

TEST(AbilityDataCopy, ACopyOfAnUnsetHitLocationGetsTheDefaultOneAndASetOneIsKept)
{
    AbilityData data;
    data.hitLocation.position = VintraMath::Vec4(1, 2, 3, 1);
    data.hitLocation.entity = 7;
    data.hitLocation.normal = VintraMath::Vec4(1, 0, 0, 0);
    data.hitLocation.part = 4;
    // This goes through the copy constructor and the later case through assignment; both must
    // follow the same rule. An unset location is replaced by the default as a whole, even though
    // its fields had been filled in.
    const AbilityData unset = data;
    EXPECT_EQ(unset.hitLocation.entity, 0u);
    EXPECT_EQ(unset.hitLocation.position.x, 0.0f);
    EXPECT_EQ(unset.hitLocation.direction.y, 1.0f);
    EXPECT_EQ(unset.hitLocation.normal.y, -1.0f);
    EXPECT_EQ(unset.hitLocation.part, 0u);
    data.hitLocation.set = true;
    AbilityData set;
    set = data;
    EXPECT_EQ(set.hitLocation.entity, 7u);
    EXPECT_EQ(set.hitLocation.position.z, 3.0f);
    EXPECT_EQ(set.hitLocation.normal.x, 1.0f);
    EXPECT_EQ(set.hitLocation.part, 4u);
}

// Callbacks that start, end and stop slots while the pass runs: the slot
// under a running callback never moves, no slot is skipped or run twice.
struct Reentry {
    RenID self = 0, victim = 0;
    std::vector<uint32_t> visits;
};
Reentry* gReentry = nullptr;

void Quiet(RenID, AbilityAssetKey, AbilityData* data)
{
    // Final calls are left out, so a slot adds at most one visit per pass.
    if (data->phase != 2)
        gReentry->visits.push_back(uint32_t(data->timerSerial));
}

// Adds five slots at the end of the table on each call but the final one. They last 5 s, so none
// expires during the test's two short passes.
void Spawner(RenID owner, AbilityAssetKey, AbilityData* data)
{
    if (data->phase == 2)
        return;
    gReentry->visits.push_back(uint32_t(data->timerSerial));
    AbilityData fresh;
    for (int i = 0; i < 5; ++i)
        AbilityManager::Get()->StartTimer(owner, {}, kNoFlagAttribute, Quiet, {}, 5.0f, &fresh, nullptr);
}

void SelfEnder(RenID, AbilityAssetKey, AbilityData* data)
{
    // Ending the slot below calls this function again at once with phase 2. Without this return
    // the nested call would count as a second visit.
    if (data->phase == 2)
        return;
    gReentry->visits.push_back(uint32_t(data->timerSerial));
    AbilityManager::Get()->EndTimerBySerial(uint32_t(data->timerSerial));
}

void Stopper(RenID owner, AbilityAssetKey, AbilityData* data)
{
    if (data->phase == 2)
        return;
    // Noted before the stops, because the second one takes away the slot this callback is running
    // in.
    gReentry->visits.push_back(uint32_t(data->timerSerial));
    AbilityManager::Get()->StopAbilitiesOfRen(gReentry->victim);
    AbilityManager::Get()->StopAbilitiesOfRen(owner);
}

// Seven slots are started and five are added mid-pass. The ender removes itself, and the stopper
// removes both slots of each of two Rens, which leaves 12 - 1 - 4 = 7. Ten visits are expected:
// five original slots reached in order, then the five new ones.
TEST_F(AbilitySlotTest, CallbacksThatStartEndAndStopSlotsMidPassVisitEachLiveSlotOnce)
{
    Reentry reentry;
    gReentry = &reentry;
    const RenID busy = Make("busy", VintraMath::Vec4(1, 0, 1, 1));
    reentry.victim = other;
    auto start = [&](RenID who, AbilityTimerCallback cb) {
        AbilityData data;
        const uint32_t s = abilities->StartTimer(who, {}, kNoFlagAttribute, cb, {}, 5.0f, &data, nullptr);
        return s;
    };
    const uint32_t before = start(other, Quiet);         // runs, then the stopper stops it
    const uint32_t spawner = start(busy, Spawner);
    const uint32_t ender = start(busy, SelfEnder);
    const uint32_t stopper = start(owner, Stopper);
    const uint32_t victimLate = start(other, Quiet);     // stopped before its turn
    const uint32_t ownLate = start(owner, Quiet);        // stopped before its turn
    const uint32_t after = start(busy, Quiet);
    Step(0.1f);
    // Slots in order: each live one once; the five spawned slots at the end.
    std::vector<uint32_t> order = {before, spawner, ender, stopper, after};
    ASSERT_GE(reentry.visits.size(), order.size() + 5);
    EXPECT_EQ(std::vector<uint32_t>(reentry.visits.begin(), reentry.visits.begin() + 5), order);
    EXPECT_EQ(reentry.visits.size(), order.size() + 5);
    for (uint32_t s : {victimLate, ownLate})
        EXPECT_EQ(std::count(reentry.visits.begin(), reentry.visits.end(), s), 0) << s;
    // Sorting a copy puts equal serials side by side, where adjacent_find can see them.
    std::vector<uint32_t> sorted = reentry.visits;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "no slot ran twice";
    // After the pass: the spawner's five, itself and the quiet one of the busy Ren remain.
    EXPECT_EQ(abilities->LiveCount(), abilities->Count());
    EXPECT_EQ(abilities->Count(), 7);
    reentry.visits.clear();
    Step(0.1f);
    EXPECT_EQ(reentry.visits.size(), 7u + 5u) << "the spawner starts five more, visited in the same pass";
    gReentry = nullptr;
}

} // namespace
