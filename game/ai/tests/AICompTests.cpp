// The AI component in the abilities' test world: when a far AI sleeps or
// goes back to its spawner, what counts as an object flying at it, deadly
// falls, the weapon set's slots, the counter chance, the thrown-distance
// report and the AI's move set in its think.

#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/player/PlayerManager.h"
#include "game/schemas/GameSchemas.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/base/MessageComp.h"
#include "game/components/SocialManager.h"
#include "game/powers/AbilityManager.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// The award hook below captures nothing, so it finds the running fixture's list through this
// pointer. It is set in SetUp and null again after TearDown.
std::vector<std::pair<uint32_t, int>>* gAwards = nullptr;

// Fixture for the tests that need a live world. Tests that walk a table call TearDown and SetUp
// themselves between cases, so both must leave nothing behind and must stand being run many times
// in one test.
class AICompTest : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        AbilityWorld::SetUp();
        RegisterAIAttribSchema();
        gAwards = &awards;
        // Stands in for the game's award service and keeps event and count in call order; the
        // third argument is dropped. The count is stored as an int, so a count above the int range
        // has to be cast back to unsigned before it is compared.
        GetQuorvaneServices().checkAwards = [](uint32_t event, int count, int32_t) { gAwards->push_back({event, count}); };
    }
    void TearDown() override
    {
        // The hook goes before the pointer it dereferences, so an award raised during the rest of
        // the teardown cannot reach a null list.
        GetQuorvaneServices().checkAwards = nullptr;
        gAwards = nullptr;
        // The sectors and the visible mask are set by ThreeSectors. Left in place, they would
        // decide the sleep test of the next case, which may want no extra sectors at all.
        GetSectorSystem().visibleMask[0] = 0;
        ResetSectors();
        AbilityWorld::TearDown();
    }
    RenID MakeAI(const char* name, const Vec4& at)
    {
        const RenID id = Make(name, at, kCharacter | kAI);
        // The start-up runs here, before the caller can set an attribute. A test of what start-up
        // reads must use Make, set its attributes and then call InitAIComp itself.
        aiManager->InitAIComp(id);
        return id;
    }
    // Three sectors; the AI stands in sector 1 and sector 2 (or 1) is visible.
    void ThreeSectors(RenID ai, bool aiSectorVisible)
    {
        // Cases that skip this helper run without the extra sectors, which is itself a case: the
        // sector rule then does not put a far AI to sleep.
        for (int i = 0; i < 3; ++i)
            AppendSector();
        RenGetRecord(ai)->location->sectors.sectors = SectorMask::Bit(1);
        // One bit per sector. Only one bit is set, so making sector 2 visible also hides the AI in
        // sector 1.
        GetSectorSystem().visibleMask[0] = SectorMask::Bit(aiSectorVisible ? 1 : 2);
    }
    // One frame: the clock, then the AIs' think and the abilities' update.
    void Frame(float dt)
    {
        // The clock moves first, so whatever expires by time is already due when the AIs think.
        // The move pass is not part of this frame; tests of it call MoveAll.
        Advance(dt);
        aiManager->ThinkAll(dt);
    }
    static bool Flag(RenID ren, uint32_t flag) { return (RenGetRecord(ren)->flags & flag) != 0; }
    // Belongs to the fixture object, not to the world, so the in-test TearDown and SetUp pairs do
    // not empty it.
    std::vector<std::pair<uint32_t, int>> awards;
};

// Runs one frame per row and compares three outcomes: left alone, suspended in place, or recycled,
// which also suspends it and takes it out of the world.
TEST_F(AICompTest, FarAIsSleepOrGoBackToTheirSpawner)
{
    struct Case {
        const char* what;
        // The sector and visibility switches work together: aiSectorVisible counts only with
        // sectors, and spawnerVisible only with a spawner as well.
        bool parked, sectors, aiSectorVisible, spawner, spawnerVisible;
        float playerAt;   // 0: no player
        bool dead, sleepFar;
        // outOfWorld is also true for the parked row, where the test itself took the AI out;
        // recycled stays false there because the think did nothing.
        bool suspended, recycled, outOfWorld;
    };
    // With the player at 200 the AI is far, at 50 it is near. The sleep-far rows need no sectors
    // and turn at 100: 150 suspends the AI, 80 leaves it awake.
    const Case cases[] = {
        {"parked: nothing, not even activation", true, true, false, false, false, 200, false, false, false, false, true},
        {"one sector keeps it awake", false, false, false, false, false, 200, false, false, false, false, false},
        {"its sector is visible", false, true, true, false, false, 200, false, false, false, false, false},
        {"its spawner's sector is visible", false, true, false, true, true, 200, false, false, false, false, false},
        {"the player is near", false, true, false, false, false, 50, false, false, false, false, false},
        {"far without spawner: suspended", false, true, false, false, false, 200, false, false, true, false, false},
        {"far with spawner: recycled", false, true, false, true, false, 200, false, false, true, true, true},
        {"far and dead: recycled", false, true, false, false, false, 200, true, false, true, true, true},
        {"sleep-far switch beyond 100", false, false, false, false, false, 150, false, true, true, false, false},
        {"sleep-far switch within 100", false, false, false, false, false, 80, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RenID ai = MakeAI("walker", Vec4(0, 0, 0, 1));
        AIComp* comp = AI(ai);
        if (c.playerAt > 0)
            Make("hero", Vec4(c.playerAt, 0, 0, 1), kCharacter | kPlayer);
        if (c.sectors)
            ThreeSectors(ai, c.aiSectorVisible);
        if (c.spawner) {
            const RenID spawner = MakeAt("spawner", Vec4(300, 0, 0, 1));
            // The spawner rows hide the AI's sector, so sector 2 is the visible one. Bit 2 puts
            // the spawner in view and keeps the AI awake; bit 1 puts it in the hidden sector with
            // the AI.
            if (c.sectors)
                RenGetRecord(spawner)->location->sectors.sectors = SectorMask::Bit(c.spawnerVisible ? 2 : 1);
            comp->spawner = spawner;
        }
        if (c.parked) {
            // Both steps are needed to look parked: the pooled flag and the removal from the
            // world. The suspended flag is left down on purpose, so the check below shows that the
            // think did not touch it.
            RenGetRecord(ai)->flags |= kRenFlagPooled;
            RenRemoveFromWorld(RenGetRecord(ai));
        }
        if (c.dead)
            gpGameManager->FindGameComp(ai)->SetHealth(0.0f);
        aiManager->option = c.sleepFar;
        Frame(0.1f);

        EXPECT_EQ(Flag(ai, kRenFlagSuspended), c.suspended);
        EXPECT_EQ(comp->recycles, c.recycled ? 1 : 0);
        EXPECT_EQ(!Flag(ai, kRenFlagInWorld), c.outOfWorld);
        // Recycling does more than suspend: it hides the AI, switches off both brain and move set,
        // and forgets the spawner, so a later life has to be given one again.
        if (c.recycled) {
            EXPECT_FALSE(Flag(ai, kRenFlagVisible));
            EXPECT_EQ(comp->brainDisabled, kAIBrainOff | kAIMoveSetOff);
            EXPECT_EQ(comp->spawner, 0u);
        }
        // The switch is put back before the world goes, so a sleep-far row cannot affect the row
        // after it.
        aiManager->option = false;
        // A new world for each row keeps a second walker or hero from joining the first. The test
        // framework tears down once more after the body, so the loop must end with a SetUp.
        TearDown();
        SetUp();
    }
}

// What the owner sees when it hears that it was recycled.
struct RecycleNotice {
    // A counter rather than a flag, so that a notice sent twice fails as well as one never sent.
    int heard = 0;
    // The defaults are the opposite of what the test expects, so a handler that never ran cannot
    // pass. The same holds for the -1 below, since the expected value is 0.
    bool inWorld = false, abilityLive = false;
    int brainDisabled = -1;
    // The AI and the ability serial are filled in by the test before the notice; the other fields
    // are written by the handler.
    RenID ai = 0;
    uint32_t ability = 0;
};
// The message handler has no captures either and reaches the current case's notice through this
// pointer.
RecycleNotice* gNotice = nullptr;

TEST_F(AICompTest, RecyclingTellsTheOwnerFirstAndReleasesTheSpawnOnlyWhileAlive)
{
    for (const bool dead : {false, true}) {
        SCOPED_TRACE(dead ? "dead" : "alive");
        const RenID ai = MakeAI("recycled", Vec4(0, 0, 0, 1));
        AIComp* comp = AI(ai);
        RecycleNotice notice;
        notice.ai = ai;
        gNotice = &notice;
        // A running ability of the AI: the spawn release stops it.
        notice.ability = AbilityManager::Get()->StartTimer(ai, AbilityKey("untimed"), 0, nullptr, AbilityAssetKey(),
                                                          -1.0f, nullptr, nullptr);
        // A zero serial would mean that no ability runs, and the later lookups by serial would
        // then prove nothing.
        ASSERT_NE(notice.ability, 0u);
        gpGameMessageMgr->GetOrCreateMessageComp(ai)->RegisterHandler(
            MsgNotifyAIRecycled::Type(), [](const GameMessage&, RenID, RenID) {
                // The state is read inside the handler, at the moment of the notice. Read after
                // Recycle returned, it would show the end state and hide the order of the steps.
                ++gNotice->heard;
                gNotice->inWorld = (RenGetRecord(gNotice->ai)->flags & kRenFlagInWorld) != 0;
                gNotice->abilityLive = AbilityManager::Get()->FindTimerBySerial(gNotice->ability) != nullptr;
                gNotice->brainDisabled = gpAIManager->GetAIComp(gNotice->ai)->brainDisabled;
                return true;
            });
        if (dead)
            gpGameManager->FindGameComp(ai)->SetHealth(0.0f);
        // Called directly instead of through a far-away frame, so nothing but the recycling itself
        // can change the state under test.
        comp->Recycle();

        // The notice comes before anything changes.
        EXPECT_EQ(notice.heard, 1);
        EXPECT_TRUE(notice.inWorld);
        EXPECT_TRUE(notice.abilityLive);
        EXPECT_EQ(notice.brainDisabled, 0);
        // A dead AI's release came with its death: its abilities are not stopped again.
        EXPECT_EQ(AbilityManager::Get()->FindTimerBySerial(notice.ability) != nullptr, dead);
        EXPECT_EQ(comp->brainDisabled, kAIBrainOff | kAIMoveSetOff);
        EXPECT_FALSE(Flag(ai, kRenFlagInWorld));
        EXPECT_FALSE(Flag(ai, kRenFlagVisible));
        EXPECT_TRUE(Flag(ai, kRenFlagSuspended));
        // The notice is a local of this loop pass, so the pointer must not outlive it.
        gNotice = nullptr;
        TearDown();
        SetUp();
    }
}

TEST_F(AICompTest, FriendsWithin25HorizontallyAreAlertedAndAnAllyAnswersOneLiftPerLife)
{
    // Like MakeAI but with the social kind, which gives the AI the standing that the friend check
    // asks for. The stranger below is made without it and stays calm at only 5 away.
    const auto Social = [this](const char* name, const Vec4& at) {
        const RenID id = Make(name, at, kCharacter | kAI | kSocial);
        aiManager->InitAIComp(id);
        return id;
    };
    // The foe stands 40 from the first AI, outside the alert range, and the alarm still spreads:
    // the 25 is measured from the AI that raises it, not from its enemy.
    const RenID foe = Make("foe", Vec4(0, 0, 40, 1));
    const RenID first = Social("first", Vec4(0, 0, 0, 1));
    const RenID above = Social("above", Vec4(20, 30, 0, 1));   // 36 away, 20 horizontally
    const RenID far = Social("far", Vec4(26, 0, 0, 1));
    const RenID stranger = MakeAI("stranger", Vec4(5, 0, 0, 1));   // no standing: not a friend
    AIComp::AlertFriendsNearby(first, foe);
    EXPECT_TRUE(AI(first)->perception.IsAlerted());
    EXPECT_TRUE(AI(above)->perception.IsAlerted());
    EXPECT_FALSE(AI(far)->perception.IsAlerted());
    EXPECT_FALSE(AI(stranger)->perception.IsAlerted());

    // A lift: the AIs within 30 that have an ally-alert ability answer once
    // per life, starting it at their own pick's priority when in its reach.
    Def("timed")->mInitiateCheck.fMaxRange = 10.0f;
    // Placed at 100, well over 30 from the first group, so none of those AIs takes part in the
    // lift.
    const RenID lifted = MakeAI("lifted", Vec4(100, 0, 0, 1));
    const auto Ally = [&](const char* name, float x) {
        const RenID id = MakeAI(name, Vec4(x, 0, 0, 1));
        // Set after the AI's start-up, so this ability has to be looked up later than that. The
        // asset key alone is stored, yet the brain ends up with the full ability key.
        RenAttribSetValue(id, kAIAllyAlertAbilityAttrib, Def::DT_ASSET, AbilityKey("timed").assetKey);
        return AI(id);
    };
    // Distances from the lifted AI at 100: 5 is inside both the alert range of 30 and the
    // ability's reach of 10, 20 is inside the range only, and 35 is outside both.
    AIComp* near = Ally("near", 105);
    AIComp* outOfReach = Ally("out of reach", 120);
    AIComp* beyond = Ally("beyond", 135);
    AIComp::AlertAlliesAround(lifted);
    EXPECT_EQ(near->target, lifted);
    EXPECT_EQ(near->brain->priority, kAIOwnPickPriority);
    EXPECT_EQ(near->currentAbility, AbilityKey("timed"));
    EXPECT_TRUE(outOfReach->allyAlerted);   // its answer is spent though the lift was out of reach
    EXPECT_EQ(outOfReach->brain->priority, kAIBrainResetPriority);
    EXPECT_FALSE(beyond->allyAlerted);

    // Drops the running answer, so the priority falls back to its reset value. If the second alert
    // started an answer again, the priority would rise and show it.
    near->brain->InterruptBrain();
    // Now 4 away and in reach. It still does not answer, which shows that the first alert used up
    // its one answer and that reach was not what held it back.
    RenRecordSetPosition(RenGetRecord(outOfReach->renID), Vec4(104, 0, 0, 1));
    AIComp::AlertAlliesAround(lifted);
    EXPECT_EQ(near->brain->priority, kAIBrainResetPriority);
    EXPECT_EQ(outOfReach->brain->priority, kAIBrainResetPriority);
    EXPECT_EQ(outOfReach->target, 0u);
    near->Reset();   // a new life answers again
    AIComp::AlertAlliesAround(lifted);
    EXPECT_EQ(near->brain->priority, kAIOwnPickPriority);
}

// Tests the plain motion function on hand-made numbers, so it needs no world, no physics body and
// no fixture.
TEST(AIIncomingMotion, OnlyObjectsFlyingAtTheAIAreIncoming)
{
    // The AI is a box 1 wide and 2 high standing on the ground and facing +z. Objects at positive
    // z are in front of it, those at negative z behind.
    const Vec4 centre(0, 1, 0, 1), forward(0, 0, 1, 0), boxMin(-0.5f, 0, -0.5f, 1), boxMax(0.5f, 2, 0.5f, 1);
    const float dt = 0.1f;
    struct Case {
        const char* what;
        Vec4 position, direction;
        float speed;
        bool hasPhysics, explosive, atRest, challenged;
        bool incoming;
        // -1 means no signal. It is separate from incoming: an object from behind, or one in front
        // of an AI that is not challenged, is incoming and still raises nothing.
        int signal;
    };
    // At 20 per second and 0.1 per frame, an object 1.5 away covers 2 in one frame, so it hits
    // within two frames and costs the AI its balance. At 10 per second from 8 away it needs about
    // 0.75 seconds, which leaves time for the challenge signal. The passing one runs along x = 5,
    // far outside the half-width of 0.5.
    const Case cases[] = {
        {"moving away", {0, 1, 5, 1}, {0, 0, 1, 0}, 20, true, false, false, true, false, -1},
        {"below 4.25", {0, 1, 5, 1}, {0, 0, -1, 0}, 4.2f, true, false, false, true, false, -1},
        {"a breakable body at 4.2", {0, 2, 5, 1}, {0, 0, -1, 0}, 4.2f, false, false, false, true, true, kIn_Challenge},
        {"a breakable body below 2.0", {0, 1, 5, 1}, {0, 0, -1, 0}, 1.9f, false, false, false, true, false, -1},
        {"an explosive at rest", {0, 1, 1.5f, 1}, {0, 0, -1, 0}, 0.0f, true, true, true, false, true, kIn_LosingBalance},
        {"an explosive in flight", {0, 1, 5, 1}, {0, 0, -1, 0}, 20, true, true, false, true, false, -1},
        {"impact within two frames", {0, 1, 1.5f, 1}, {0, 0, -1, 0}, 20, true, false, false, true, true, kIn_LosingBalance},
        {"a later one in front", {0, 2, 8, 1}, {0, 0, -1, 0}, 10, true, false, false, true, true, kIn_Challenge},
        {"a later one in front, not challenged", {0, 2, 8, 1}, {0, 0, -1, 0}, 10, true, false, false, false, true, -1},
        {"a later one from behind", {0, 2, -8, 1}, {0, 0, 1, 0}, 10, true, false, false, true, true, -1},
        {"passing by", {5, 1, 8, 1}, {0, 0, -1, 0}, 10, true, false, false, true, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AIIncomingMotion m;
        m.position = c.position;
        m.direction = c.direction;
        m.speed = c.speed;
        m.radius = 0.2f;
        m.hasPhysics = c.hasPhysics;
        m.explosive = c.explosive;
        m.atRest = c.atRest;
        m.gripped = true;
        // The threshold depends on the body: one with physics must be faster than a breakable one
        // without. That is why 4.2 is too slow in one row and fast enough in another.
        const float threshold = c.hasPhysics ? kAIIncomingSpeed : kAIIncomingSpeedBreakable;
        const AIIncomingResult r = TestIncomingMotion(m, centre, forward, boxMin, boxMax, threshold, dt, c.challenged,
                                                      3.4028235e38f);
        EXPECT_EQ(r.incoming, c.incoming);
        EXPECT_EQ(r.signal, c.signal);
    }
}

TEST_F(AICompTest, OwnProjectilesAreRememberedHalfASecondAndNeverIncoming)
{
    const RenID ai = MakeAI("thrower", Vec4(0, 0, 0, 1));
    AIComp* comp = AI(ai);
    std::vector<RenID> shots;
    // Fills every place in the list. One more is then refused and not remembered; it does not push
    // out an older shot.
    for (int i = 0; i < kAIRecentProjectiles; ++i) {
        shots.push_back(MakeAt(("shot" + std::to_string(i)).c_str(), Vec4(0, 1, 1, 1)));
        EXPECT_TRUE(comp->AddRecentProjectile(shots.back()));
    }
    const RenID eleventh = MakeAt("eleventh", Vec4(0, 1, 1, 1));
    EXPECT_FALSE(comp->AddRecentProjectile(eleventh));
    EXPECT_FALSE(comp->IsRecentProjectile(eleventh));
    // The shot is refused because the AI remembers it as its own; the next line checks the AI's
    // own record.
    EXPECT_FALSE(comp->TestIncomingObject(*RenGetRecord(shots[0]), Vec4(0, 1, 0, 1)));
    EXPECT_FALSE(comp->TestIncomingObject(*RenGetRecord(ai), Vec4(0, 1, 0, 1)));   // never itself

    // After 0.3 seconds the shots are still remembered, after 0.6 they are past the half second
    // and their places are free, so the refused one now fits.
    Frame(0.3f);
    EXPECT_TRUE(comp->IsRecentProjectile(shots[0]));
    Frame(0.3f);
    EXPECT_FALSE(comp->IsRecentProjectile(shots[0]));
    EXPECT_TRUE(comp->AddRecentProjectile(eleventh));
    // An entry taken again is forgotten again after its half second.
    Frame(0.3f);
    EXPECT_TRUE(comp->IsRecentProjectile(eleventh));
    Frame(0.3f);
    EXPECT_FALSE(comp->IsRecentProjectile(eleventh));
}

// Each row thinks once on the ground, once in the air, and once after the drop. A kill needs all
// three: an airborne, out-of-control or dead signal, a countdown that ran out, and a drop beyond
// the fall height.
TEST_F(AICompTest, AFallKillsOnlyAfterTheCountdownWhileAirborneOutOfControlOrDead)
{
    struct Case {
        const char* what;
        int signal;        // -1: on the ground
        float waited;      // seconds in the air before the drop
        float drop;
        bool killed;
    };
    const Case cases[] = {
        {"on the ground", -1, 2.0f, 30, false},
        {"airborne, countdown running", kOut_Airborne, 0.2f, 30, false},
        {"airborne, countdown out", kOut_Airborne, 2.0f, 30, true},
        {"out of control", kOut_OutOfControl, 2.0f, 30, true},
        {"dead", kOut_Dead, 2.0f, 30, true},
        {"airborne, a short drop", kOut_Airborne, 2.0f, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at 50 so that the longest drop of 30 still ends above zero.
        const RenID ai = MakeAI("faller", Vec4(0, 50, 0, 1));
        RenAttribSetFloat(ai, kAIFallDelayAttrib, 1.0f);
        RenAttribSetFloat(ai, kAIFallHeightAttrib, 10.0f);
        AIComp* comp = AI(ai);
        // The attributes were set after the AI's start-up, so the component's own countdown is
        // given the same one second by hand.
        comp->fallDelay = 1.0f;
        Frame(0.1f);   // grounded: the countdown starts
        if (c.signal >= 0)
            SetOut(ai, c.signal, true);
        // With a delay of 1 second, 0.2 leaves most of the countdown, while 2.0 runs it out.
        Frame(c.waited);
        RenRecordSetPosition(RenGetRecord(ai), Vec4(0, 50 - c.drop, 0, 1));
        // Raised again for the second airborne think, so the result does not rest on the signal
        // outlasting the first one.
        if (c.signal >= 0)
            SetOut(ai, c.signal, true);
        // The fall height is 10: a drop of 30 exceeds it and kills, a drop of 3 does not, even
        // with the countdown over.
        Frame(0.1f);
        // A deadly fall kills; the dead AI goes back at once (its data give its corpse no time).
        EXPECT_EQ(gpGameManager->FindGameComp(ai)->GetHealth() <= 0.0f, c.killed);
        EXPECT_EQ(comp->recycles, c.killed ? 1 : 0);
        TearDown();
        SetUp();
    }
}

TEST(AIWeaponSet, SlotsOutsideTheMapGiveNoWeaponAndNextSlotWraps)
{
    AIComp::WeaponSet set;
    // The third value makes the first entry ranged and the second melee.
    set.entries[0] = {101, 0xAAAA, true, true};
    set.entries[1] = {102, 0xBBBB, false, true};
    set.entryCount = 2;
    // The map leads from a slot to an index into the entries. Slot 2 is left unmapped on purpose,
    // so that stepping through the slots has a gap to skip.
    set.slotMap[1] = 0;
    set.slotMap[3] = 1;
    // The entry's kind has to match the question: slot 1 holds a ranged weapon, so asking it for a
    // melee one gives 0, and slot 3 the other way round.
    EXPECT_EQ(set.GetRangedWeapon(1), 101u);
    EXPECT_EQ(set.GetMeleeWeapon(1), 0u);
    EXPECT_EQ(set.GetMeleeWeapon(3), 102u);
    EXPECT_EQ(set.GetRangedWeapon(3), 0u);
    // Below, unmapped and above the map: each must give 0 instead of an index outside the arrays.
    for (int slot : {-1, 0, 6, 1000}) {
        EXPECT_EQ(set.GetRangedWeapon(slot), 0u) << slot;
        EXPECT_EQ(set.GetMeleeWeapon(slot), 0u) << slot;
    }
    EXPECT_TRUE(set.HasMeleeWeapon());
    EXPECT_TRUE(set.HasRangedWeapon());
    EXPECT_EQ(set.GetFirstRangedWeaponName(), 0xAAAAu);
    // Steps from 0 to 1, over the empty slot 2 to 3, then back to 0.
    set.NextSlot();
    EXPECT_EQ(set.currentSlot, 1);
    set.NextSlot();
    EXPECT_EQ(set.currentSlot, 3);
    set.NextSlot();
    EXPECT_EQ(set.currentSlot, 0);   // none above the last used one
}

TEST_F(AICompTest, TheCounterChanceStartsTheCounterAbilityAtPriority30000)
{
    struct Case {
        const char* what;
        float chance, reach;
        bool canBlock;
        bool counters;
    };
    // The attacker stands 3 away, so a reach of 10 covers it and a reach of 1 does not. Chances of
    // exactly 1 and 0 keep luck out of the result.
    const Case cases[] = {
        {"a sure chance in reach", 1.0f, 10.0f, true, true},
        {"no chance", 0.0f, 10.0f, true, false},
        {"the attacker out of reach", 1.0f, 1.0f, true, false},
        {"it cannot block now", 1.0f, 10.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RenID ai = MakeAI("guard", Vec4(0, 0, 0, 1));
        const RenID attacker = Make("attacker", Vec4(3, 0, 0, 1));
        RenAttribSetValue(ai, kAICounterAssetAttrib, Def::DT_ASSET, GroupKey(0).assetKey);
        // Asset and entry name together pick the ability: the entry named Second in this group is
        // the one expected below as GroupKey(1).
        RenAttribSetString(ai, kAICounterEntryAttrib, "Second");
        RenAttribSetFloat(ai, kAICounterChanceAttrib, c.chance);
        RenAttribSetFloat(ai, kAICounterReachAttrib, c.reach);
        SetOut(ai, kOut_CanMeleeBlock, c.canBlock);
        AIComp* comp = AI(ai);
        // No frame runs after this call, so the request, the signal, the target and the brain's
        // new ability must all be in place when it returns.
        comp->OnAttackedBy(attacker);
        EXPECT_EQ(comp->requestedPriority, c.counters ? kAICounterPriority : 0);
        EXPECT_EQ(InSignalOf(ai, kIn_CounterAbilitySet), c.counters);
        // The move set sees the counter for that frame only: held on, it
        // would send every later guard into the counter again.
        if (MoveSetComp* moveSet = manager.GetMoveSetStateMachine(ai))
            moveSet->Layer(0).ApplyLayerSignalMasks(true);
        EXPECT_FALSE(InSignalOf(ai, kIn_CounterAbilitySet)) << "down at the frame's end";
        EXPECT_EQ(comp->target, c.counters ? attacker : 0u);
        // The brain runs the counter at once, at its priority.
        ASSERT_NE(comp->brain, nullptr);
        // Without a counter the request stays 0, but the brain's priority is its reset value,
        // which is why the two checks expect different numbers.
        EXPECT_EQ(comp->brain->priority, c.counters ? kAICounterPriority : kAIBrainResetPriority);
        if (c.counters) {
            EXPECT_EQ(comp->requestedAbility, GroupKey(1));
            EXPECT_EQ(comp->currentAbility, GroupKey(1));
        }
        TearDown();
        SetUp();
    }
}

TEST_F(AICompTest, TheThrownDistanceIsReportedOnceAndSaturates)
{
    const RenID ai = MakeAI("thrown", Vec4(0, 0, 0, 1));
    AIComp* comp = AI(ai);
    comp->StartThrownDistance(7);
    // Moved 12.5 from the start, reported as the whole number 12.
    RenRecordSetPosition(RenGetRecord(ai), Vec4(12.5f, 0, 0, 1));
    comp->ReportThrownDistance();
    comp->ReportThrownDistance();   // tracking stopped
    comp->StartThrownDistance(7);
    // 1e10 is beyond what 32 unsigned bits can hold, so the count must stop at the maximum,
    // 4294967295, and not wrap to a small number.
    RenRecordSetPosition(RenGetRecord(ai), Vec4(1e10f, 0, 0, 1));
    comp->ReportThrownDistance();
    // Three reports were asked for and two arrived: the repeated one had no start before it.
    ASSERT_EQ(awards.size(), 2u);
    EXPECT_EQ(awards[0].first, kAIThrownDistanceEvent);
    EXPECT_EQ(awards[0].second, 12);
    EXPECT_EQ(uint32_t(awards[1].second), 4294967295u);
}

TEST_F(AICompTest, AnAIRunsItsMoveSetOncePerThinkUnlessItsMoveSetIsOff)
{
    const RenID ai = MakeAI("mover", Vec4(0, 0, 0, 1));
    for (const bool off : {false, true}) {
        SCOPED_TRACE(off ? "move set off" : "move set on");
        AI(ai)->SetBrainDisabled(off ? kAIMoveSetOff : 0);
        // The signal is a probe. A move set that runs clears it with its end-of-frame masks, so
        // finding it still up means that the move set did not run.
        EventsOf(ai)->SetEvent(kIn_Challenge, true, EventComp::kOneFrame);
        aiManager->ThinkAll(0.1f);
        // The end-of-frame masks clear a one-frame signal.
        EXPECT_EQ(InSignalOf(ai, kIn_Challenge), off);
    }
}

// The move pass: the physics character has no step height while the move
// set disables it, and the actor's own height otherwise.
TEST_F(AICompTest, TheMovePassTakesTheStepHeightsAwayWhileTheMoveSetDisablesThem)
{
    const RenID ai = Make("stepper", Vec4(0, 0, 0, 1));
    RenAttribSetFloat(ai, kAIMaxStepUpAttrib, 0.4f);
    RenAttribSetFloat(ai, kAIMaxStepDownAttrib, 0.6f);
    // The physics component comes before the AI's start-up, and the check below makes sure it
    // really has a character; the step heights are read back from it.
    PhysicsComp* physics = gpPhysicsManager->GetOrCreatePhysicsComp(ai);
    aiManager->GetOrCreateAIComp(ai);
    aiManager->InitAIComp(ai);
    ASSERT_TRUE(physics->HasCharacter());
    struct Step {
        bool downOff, upOff;
        float down, up;
    };
    // A height of -1 stands for disabled. The two directions are switched separately, and the last
    // step repeats the first to show that the actor's own heights come back once the signals drop.
    for (const Step& s : {Step{false, false, 0.6f, 0.4f}, Step{true, false, -1.0f, 0.4f}, Step{true, true, -1.0f, -1.0f},
                          Step{false, false, 0.6f, 0.4f}}) {
        SetOut(ai, kOut_DisableStepDownHeight, s.downOff);
        SetOut(ai, kOut_DisableStepUpHeight, s.upOff);
        aiManager->MoveAll(0.1f);
        EXPECT_FLOAT_EQ(physics->GetMaxStepDownHeight(), s.down);
        EXPECT_FLOAT_EQ(physics->GetMaxStepUpHeight(), s.up);
    }
    // A disabled brain leaves the character as it is.
    SetOut(ai, kOut_DisableStepDownHeight, true);
    // The step-down signal is up here, yet the height stays at the 0.6 of the last step: the move
    // pass skips an AI whose brain is off.
    AI(ai)->SetBrainDisabled(kAIBrainOff);
    aiManager->MoveAll(0.1f);
    EXPECT_FLOAT_EQ(physics->GetMaxStepDownHeight(), 0.6f);
}

// What its data gives an AI at its start-up: each switch raises its
// in-signal, the named no-hit-reaction window stays open (so a hit of that
// kind or weaker raises no reaction) until it is recycled, and the shield
// switch gives it a shield measured from its physics bounds, which its
// recycling empties.
TEST_F(AICompTest, TheStartUpSwitchesRaiseTheirSignalsTheNamedWindowStaysOpenAndTheShieldIsMade)
{
    struct Switch {
        uint32_t attrib;
        int signal;
    } const switches[] = {{0x3A117BED, kIn_Spawned},
                          {0xE9B6797A, kIn_NoElectricCollapse},
                          {0x83B9CE0E, kIn_CanAbsorbElectric},
                          {0x76B89177, kIn_NoVurizizeAfterKnockdown}};
    // One switch at a time, checked against all four signals, so a switch that also raised a
    // neighbour's signal would fail.
    for (const Switch& on : switches) {
        SCOPED_TRACE(on.signal);
        const RenID ai = Make("switched", Vec4(0, 0, 0, 1), kCharacter | kAI);
        // Set before InitAIComp, which reads it; set afterwards, it would miss the start-up.
        RenAttribSetBoolean(ai, on.attrib, true);
        aiManager->InitAIComp(ai);
        for (const Switch& s : switches)
            EXPECT_EQ(InSignalOf(ai, s.signal), s.signal == on.signal);
        TearDown();
        SetUp();
    }
    struct Window {
        const char* name;
        int window;
        // The light window, for example, has 3: levels 1 and 2 are refused, 3 and 4 play. With 5
        // none of the tested levels plays, and with 1 all of them do.
        int weakestAllowed;   // the hit-reaction level from which reactions play again
    } const windows[] = {{"NoHitReactToFlinchDamage", kWindow_NoHitReactToFlinchDamage, 2},
                         {"NoHitReactToLightDamage", kWindow_NoHitReactToLightDamage, 3},
                         {"NoHitReactToMediumDamage", kWindow_NoHitReactToMediumDamage, 4},
                         {"NoHitReactToHeavyDamage", kWindow_NoHitReactToHeavyDamage, 5},
                         {"NoHitReactInvalid", -1, 1}};
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        const RenID ai = Make("unmoved", Vec4(0, 0, 0, 1), kCharacter | kAI);
        // The attribute holds the checksum of the window's name, stored as a signed integer. The
        // name that matches no window must open none and leave every reaction allowed.
        RenAttribSetInt(ai, 0xF3A0AEC8, int32_t(NameCrc(w.name)));
        aiManager->InitAIComp(ai);
        for (const int window : {kWindow_NoHitReactToFlinchDamage, kWindow_NoHitReactToLightDamage,
                                 kWindow_NoHitReactToMediumDamage, kWindow_NoHitReactToHeavyDamage})
            EXPECT_EQ(EventsOf(ai)->WindowCount(window), window == w.window ? 1 : 0);
        for (int level = 1; level <= 4; ++level)
            EXPECT_EQ(EventsOf(ai)->IsHitReactionAllowed(level), level >= w.weakestAllowed) << "level " << level;
        // Recycled and started again, it holds the window once.
        AI(ai)->Recycle();
        // Recycling has to close what start-up opened. Otherwise the count would grow by one with
        // each life, and closing it once would no longer end the window.
        if (w.window >= 0) {
            EXPECT_EQ(EventsOf(ai)->WindowCount(w.window), 0) << "closed for its next life";
            aiManager->InitAIComp(ai);
            EXPECT_EQ(EventsOf(ai)->WindowCount(w.window), 1);
        }
        TearDown();
        SetUp();
    }
    const RenID plain = MakeAI("plain", Vec4(0, 0, 0, 1));
    EXPECT_EQ(AI(plain)->shield, nullptr);
    const RenID shielded = Make("shielded", Vec4(3, 0, 0, 1), kCharacter | kAI);
    RenAttribSetBoolean(shielded, 0xC18CC8EE, true);
    // The shield takes its size from the physics bounds, so the body must exist before the
    // start-up runs.
    gpPhysicsManager->GetOrCreatePhysicsComp(shielded);
    aiManager->InitAIComp(shielded);
    ASSERT_NE(AI(shielded)->shield, nullptr) << "measured from the physical character's bounds";
    // One move pass with the shield in place, before the recycling empties it.
    aiManager->MoveAll(0.1f);
    AI(shielded)->Recycle();
    EXPECT_NE(AI(shielded)->shield, nullptr) << "emptied, kept for its next life";
}

TEST_F(AICompTest, AStartUpSignalOutsideTheTableIsIgnored)
{
    // Two numbers outside the table and one real signal. The real one shows that the attribute is
    // read at all, so the silence of the other two means something.
    for (const int signal : {700, -5, int(kIn_Challenge)}) {
        SCOPED_TRACE(signal);
        const RenID ai = Make("signalled", Vec4(0, 0, 0, 1), kCharacter | kAI);
        RenAttribSetInt(ai, kAIStartSignalAttrib, signal);
        aiManager->InitAIComp(ai);
        EXPECT_EQ(InSignalOf(ai, kIn_Challenge), signal == kIn_Challenge);
        TearDown();
        SetUp();
    }
}

} // namespace
