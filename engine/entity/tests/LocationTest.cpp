/*
 * Checks what happens when an entity moves, teleports or leaves the world, and the queries built
 * on its position. Recorder functions bound to the location hooks append a number for each call to
 * one shared list, so a test can compare who was told, and in which order, with a plain vector.
 * Moves also queue an entry with the location manager, and the previous position catches up when
 * that queue is flushed. The remaining tests cover aiming, radius queries and the loaned result
 * blocks.
 */
#include "engine/entity/CompsInRadius.h"
#include "engine/entity/tests/LocationTestSupport.h"

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// Kept at file level because the recorders are plain functions with no object to hold the list. It
// outlives each test, so SetUp must clear it.
std::vector<int> gTold;

// The slot number is a template argument, giving each slot a function of its own that knows its
// place without capturing anything.
template <int N>
void RecordMoved(Ren*, const VintraMath::Mat44&, LocationComp*)
{
    gTold.push_back(N);
}

// The flag is folded into the number, so one entry shows both: flag 1 at step 3 records 103.
template <int N>
void RecordTeleport(Ren*, LocationComp*, int flag)
{
    gTold.push_back(100 * flag + N);
}

// The fold expression makes one assignment for each index, so the table stays fully bound if
// targets are added to the enum.
template <size_t... I>
void BindMovedRecorders(std::index_sequence<I...>)
{
    ((GetLocationHooks().moved[I] = &RecordMoved<int(I)>), ...);
}

template <size_t... I>
void BindTeleportRecorders(std::index_sequence<I...>)
{
    ((GetLocationHooks().teleported[I] = &RecordTeleport<int(I)>), ...);
}

class LocationTest : public LocationFixture {
protected:
    void SetUp() override
    {
        LocationFixture::SetUp();
        gTold.clear();
        BindMovedRecorders(std::make_index_sequence<size_t(LocationMovedTarget::Count)>());
    }
};

} // namespace

TEST_F(LocationTest, SettersIgnoreChangesBelowTheTolerance)
{
    Ren* ren = Place("a", 0, 0, 0);
    // Without a component bit nobody would be told of a move, and the empty list below would prove
    // nothing about the tolerance.
    ren->flags2 |= kRenHasGame;
    LocationComp* loc = ren->location;
    loc->SetPosition(Vec4(1e-11f, 1e-11f, 1e-11f));
    loc->SetMatrix(loc->matrix);
    loc->SetRotation(loc->matrix);
    loc->SetRotationEuler(0, 0, 0);
    EXPECT_TRUE(gTold.empty());
    loc->SetPosition(Vec4(1e-9f, 1e-9f, 1e-9f));
    EXPECT_EQ(gTold, (std::vector<int>{int(LocationMovedTarget::Game)}));
    EXPECT_EQ(loc->Position().x, 1e-9f);
    EXPECT_EQ(loc->Position().w, 1.0f);  // the fourth component is kept
}

TEST_F(LocationTest, MovedNotificationTellsPresentComponentsInOrder)
{
    Ren* ren = Place("a", 0, 0, 0);
    ren->flags2 = 0xFFFF;
    // The pointer just has to be non-null for physics to count as present; the recorder does not
    // look at it. It is set back to null at the end, before the fixture takes the entity down.
    ren->physics = reinterpret_cast<PhysicsComp*>(ren);
    ren->location->SetPosition(Vec4(1, 2, 3));
    std::vector<int> all;
    for (int i = 0; i < int(LocationMovedTarget::Count); ++i)
        all.push_back(i);
    EXPECT_EQ(gTold, all);
    EXPECT_EQ(LocationMovedTargetBit(LocationMovedTarget::DMMAffector), 0x0400u);

    gTold.clear();
    ren->flags2 = kRenHasPhysics | kRenHasAudio;
    // Both components are present, yet audio alone is told. The false holds for this one call:
    // notifyPhysics reads 1 afterwards.
    ren->location->SetPosition(Vec4(2, 2, 3), false);  // physics not told
    EXPECT_EQ(gTold, (std::vector<int>{int(LocationMovedTarget::Audio)}));
    EXPECT_EQ(ren->location->notifyPhysics, 1);
    ren->physics = nullptr;
}

namespace {

// A sector table of three, as the location hooks describe it.
int gSectorTable[3];
void* SectorOfIndex(int index) { return index >= 0 && index < 3 ? &gSectorTable[index] : nullptr; }

} // namespace

// Bits for which the table gives no sector are ignored both when answering and when counting. With
// 0b010 and bit 5 set, index 5 yields null, so sector 1 is the single one and the request for
// mobility is kept. With 0b101 two real sectors remain: the lowest is answered, but mobility is
// refused.
TEST_F(LocationTest, OnlySectorsTheTableHoldsCountForTheSingleSectorAndForMobility)
{
    struct Case {
        const char* name;
        uint64_t bits;
        bool table;        // the sector system is bound
        int sector;        // the sector answered, -1 for none
        bool mobile;       // a request to follow moves is kept
    };
    const Case cases[] = {
        {"one sector", 0b010, true, 1, true},
        {"one sector and a bit past the table's end", 0b010 | (uint64_t(1) << 5), true, 1, true},
        {"two sectors: the first", 0b101, true, 0, false},
        {"only bits past the table's end", uint64_t(1) << 7, true, -1, true},
        {"no sector system", 0b011, false, -1, true},
    };
    Ren* ren = Place("a", 5, 0, 0);
    LocationComp* location = ren->location;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetLocationHooks().sectorOfIndex = c.table ? &SectorOfIndex : nullptr;
        location->sectors.sectors = c.bits;
        // The mobile bit is cleared so that one case cannot pass on what the case before it left
        // set.
        location->sectors.flags = 0;
        EXPECT_EQ(location->GetSector(), c.sector < 0 ? nullptr : &gSectorTable[c.sector]);
        location->SetSectorMobile(true);
        EXPECT_EQ((location->sectors.flags & kSectorMaskMobile) != 0, c.mobile);
    }
    location->sectors.sectors = 0;
}

TEST_F(LocationTest, OnlyPositionAndMatrixChangesFollowTheSectors)
{
    static std::vector<std::pair<float, float>> follows;
    // The static list survives a repeated run of the test in the same process, so it is emptied
    // first.
    follows.clear();
    GetLocationHooks().sectorFollowMove = [](LocationComp*, const Vec4& from, const Vec4& to) {
        follows.emplace_back(from.x, to.x);
        return false;
    };
    Ren* ren = Place("a", 5, 0, 0);
    ren->location->SetRotationEulerDegrees(90, 0, 0);
    EXPECT_TRUE(follows.empty());
    EXPECT_NEAR(ren->location->GetHeadingDegrees(), 90.0f, 1e-3f);
    ren->location->SetPosition(Vec4(6, 0, 0));
    VintraMath::Mat44 m = ren->location->matrix;
    // Row 3 of the matrix holds the translation, so this changes x and leaves the rotation as it
    // was.
    m.m[3][0] = 7;
    ren->location->SetMatrix(m);
    // The second move starts at 5, not 6: the start point is the previous position, which stays
    // put until the queue is flushed.
    EXPECT_EQ(follows, (std::vector<std::pair<float, float>>{{5, 6}, {5, 7}}));  // from the start of the frame
}

TEST_F(LocationTest, LeavingTheWorldBoxTakesTheEntityOutAndTellsNobody)
{
    GetRenHooks().getWorldExtents = [](Vec4& e) { e = Vec4(100, 100, 100); };
    Ren* ren = Place("a", 0, 0, 0);
    ren->flags2 |= kRenHasGame;
    ren->location->SetPosition(Vec4(150, 0, 0));
    // With extents of 100, x = 150 lies outside. The position is still written, but the entity
    // leaves the world and the notification is dropped.
    EXPECT_EQ(ren->flags & kRenFlagInWorld, 0u);
    EXPECT_TRUE(gTold.empty());
    EXPECT_EQ(ren->location->Position().x, 150.0f);
    ren->location->SetPosition(Vec4(10, 0, 0));
    EXPECT_EQ(ren->flags & kRenFlagInWorld, 0u);  // coming back does not re-add it
    // Being told depends on where the new position lies, not on the in-world flag, which is still
    // clear here.
    EXPECT_EQ(gTold, (std::vector<int>{int(LocationMovedTarget::Game)}));
}

TEST_F(LocationTest, QueueFlushesWhenFullAndKeepsTheMoveThatOverflowed)
{
    Ren* ren = Place("a", 0, 0, 0);
    // Empties the queue of whatever placing the entity put there, so the counts below start at
    // zero.
    gpLocationManager->FlushPrevPositions();
    LocationComp* loc = ren->location;
    for (int i = 1; i <= 2500; ++i)
        loc->SetPosition(Vec4(float(i), 0, 0));
    // One component accounts for all 2500 entries, so repeated moves are not merged, and its
    // previous position has not changed yet.
    EXPECT_EQ(gpLocationManager->QueuedPrevPositions(), 2500u);
    EXPECT_EQ(loc->prevPosition.x, 0.0f);
    // The 2501st move finds the queue full. The flush copies the position already written, hence
    // 2501, and the move is then queued on its own, leaving one entry.
    loc->SetPosition(Vec4(2501, 0, 0));
    EXPECT_EQ(gpLocationManager->QueuedPrevPositions(), 1u);
    EXPECT_EQ(loc->prevPosition.x, 2501.0f);
    EXPECT_EQ(loc->queuedForPrev.load(), 1);
    loc->SetPosition(Vec4(2502, 0, 0));
    gpLocationManager->FlushPrevPositions();
    EXPECT_EQ(gpLocationManager->QueuedPrevPositions(), 0u);
    EXPECT_EQ(loc->prevPosition.x, 2502.0f);
    EXPECT_EQ(loc->queuedForPrev.load(), 0);
}

// Four threads push 4 × 200 × 20 = 16000 entries while a fifth keeps flushing. An entry may be
// flushed by any of them, but none may be dropped.
TEST_F(LocationTest, ConcurrentPushesAroundFlushesLoseNoEntry)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::vector<LocationComp*> comps;
    for (int i = 0; i < kThreads * kPerThread; ++i) {
        LocationComp* loc = Place("x", float(i), 0, 0)->location;
        loc->prevPosition = Vec4();
        comps.push_back(loc);
    }
    gpLocationManager->FlushPrevPositions();
    for (LocationComp* loc : comps)
        loc->prevPosition = Vec4(-1, 0, 0);
    std::atomic<bool> done{false};
    std::thread flusher([&] {
        while (!done.load())
            gpLocationManager->FlushPrevPositions();
    });
    std::vector<std::thread> pushers;
    for (int t = 0; t < kThreads; ++t) {
        pushers.emplace_back([&, t] {
            // Each thread has its own slice of components, thread 1 taking 200 to 399, so what the
            // threads contend for is the queue.
            for (int round = 0; round < 20; ++round)
                for (int i = 0; i < kPerThread; ++i)
                    gpLocationManager->QueuePrevPosition(comps[size_t(t * kPerThread + i)]);
        });
    }
    for (auto& p : pushers)
        p.join();
    // Set after the pushers are joined, so that flushing overlaps all of their work. One more
    // flush must follow the join, as entries may have arrived after the flusher's last pass.
    done = true;
    flusher.join();
    gpLocationManager->FlushPrevPositions();
    for (size_t i = 0; i < comps.size(); ++i) {
        EXPECT_EQ(comps[i]->queuedForPrev.load(), 0) << i;
        EXPECT_EQ(comps[i]->prevPosition.x, float(i)) << i;
    }
    EXPECT_EQ(gpLocationManager->QueuedPrevPositions(), 0u);
}

TEST_F(LocationTest, VelocityCoversOneFrameAndIsZeroForTinySteps)
{
    static float step;  // outlives the test: the hooks point at it
    // The move is (1, 2, 3) from the origin. A step of 0.0005 s would give 2000 units a second in
    // x, but such a step yields zero; at 0.5 s the result is 2 in x and 6 in z.
    step = 0.0005f;
    GetLocationHooks().frameTime = &step;
    Ren* ren = Place("a", 0, 0, 0);
    ren->location->SetPosition(Vec4(1, 2, 3));
    float v[3];
    RenRecordGetVelocity(ren, v);
    EXPECT_EQ(v[0], 0.0f);
    step = 0.5f;
    RenRecordGetVelocity(ren, v);
    EXPECT_EQ(v[0], 2.0f);
    EXPECT_EQ(v[2], 6.0f);
}

TEST_F(LocationTest, AimersWithinTenUnitsAimAtTheNearestAimPoint)
{
    Ren* target = Place("target", 0, 0, 0);
    Ren* low = Place("low", 0, 1, 0);
    Ren* high = Place("high", 0, 3, 0);
    // The fallback aim height. It lies between the two aim points at 1 and 3, so out.y alone tells
    // which of the three was used.
    target->location->aimOffset[1] = 2.0f;
    target->location->aimPoints = new RenID[kAimPointCount]{low->renID, high->renID, 0, 0, 0};
    Ren* near = Place("near", 9.9f, 0, 0);
    Vec4 out;
    RenID chosen = kNoRen;
    // From near, low is about 9.95 away and high about 10.34, so low wins. No aim point is held
    // yet.
    RenGetAimPosition(target, out, near, &chosen);
    EXPECT_EQ(chosen, low->renID);
    EXPECT_EQ(out.y, 1.0f);
    // At exactly 10 units the aimer is already outside, and the aim points are not considered. The
    // last argument may be null.
    Ren* far = Place("far", 10, 0, 0);
    RenGetAimPosition(target, out, far, nullptr);
    EXPECT_EQ(out.y, 2.0f);  // the aim offset
    chosen = high->renID;
    RenGetAimPosition(target, out, near, &chosen);  // a held aim point stays
    EXPECT_EQ(out.y, 3.0f);
    // The limit is not the straight distance, since low is about 9.95 away and passes with 2.
    // Height differences fit: from near, low is 1 up and high is 3. The held point, high, is given
    // up for low here.
    EXPECT_TRUE(RenGetAimPositionInRange(target, near, out, 2.0f, &chosen));
    EXPECT_EQ(chosen, low->renID);
    Ren* above = Place("above", 9.9f, 4, 0);
    EXPECT_TRUE(RenGetAimPositionInRange(target, above, out, 3.5f, &chosen));
    EXPECT_EQ(chosen, high->renID);
    EXPECT_FALSE(RenGetAimPositionInRange(target, near, out, 0.5f, &chosen));

    float distance = 0;
    Vec4 direction;
    EXPECT_TRUE(RenGetDirectionAndDist(far->renID, target->renID, &distance, &direction));
    // The distance runs to the target's aim position, 10 across and 2 up, hence the root of 100 +
    // 4. An entity paired with itself gives no direction, and the call returns false.
    EXPECT_NEAR(distance, std::sqrt(104.0f), 1e-4f);
    EXPECT_FALSE(RenGetDirectionAndDist(target->renID, target->renID, &distance, &direction));
}

TEST_F(LocationTest, TeleportReplacesSectorsFirstThenResetsInOrder)
{
    static std::vector<int>* told = &gTold;
    GetLocationHooks().sectorPlaceAtPoint = [](LocationComp*, const Vec4&) { told->push_back(-1); };
    BindTeleportRecorders(std::make_index_sequence<size_t(LocationTeleportStep::Count)>());
    GetLocationHooks().propagateSectorToAttached = [](Ren*) { told->push_back(-2); };
    Ren* ren = Place("a", 0, 0, 0);
    ren->flags2 |= kRenHasAttachment;
    ren->location->NotifyTeleported(1);
    // Sector placement (-1) comes first, then the steps in order. Handing the sector to attached
    // entities (-2) takes the place of step 6, so 106 does not appear.
    EXPECT_EQ(gTold, (std::vector<int>{-1, 100, 101, 102, 103, 104, 105, -2, 107, 108}));
}

TEST_F(LocationTest, DestroyingTheEntityReturnsItsLocation)
{
    static RenID removed = kNoRen;
    GetLocationHooks().sectorRemoveEntity = [](RenID h) { removed = h; };
    Ren* ren = Place("a", 0, 0, 0);
    const RenID h = ren->renID;
    EXPECT_EQ(gpLocationManager->Pool().UsedCount(), 1u);
    RenDestroy(h);
    EXPECT_EQ(removed, h);
    EXPECT_EQ(gpLocationManager->Pool().UsedCount(), 0u);
    EXPECT_EQ(RenGetPosition(h), nullptr);
    // Placing the entity may leave an entry behind that names a location already returned to the
    // pool.
    gpLocationManager->FlushPrevPositions();  // its queued handle is stale and skipped
}

TEST_F(LocationTest, RadiusQueryExcludesTheSphereItselfAndEntitiesOutOfTheWorld)
{
    Place("edge", 2, 0, 0);
    Ren* inside = Place("inside", 0, 1, 0);
    Ren* twin = Place("twin", 0, -1, 0);
    Ren* away = Place("away", 0, 0.5f, 0);
    RenRemoveFromWorld(away);
    CompsInRadius<LocationComp> result;
    // The test is strict: edge has a squared distance of 4 against a squared radius of 4 and stays
    // out. Entity away is nearest at 0.5 but has left the world, so inside and twin remain.
    EXPECT_EQ(gpLocationManager->GetInRadius(Vec4(0, 0, 0), 2.0f, nullptr, result, 10), 2);
    EXPECT_EQ(result.comps[0], inside->location);
    EXPECT_EQ(result.comps[1], twin->location);
    EXPECT_EQ(result.closestIndex, 0);  // an equal distance keeps the earlier result
    EXPECT_EQ(result.distSq[1].w, 1.0f);
    EXPECT_EQ(gpLocationManager->GetInRadius(Vec4(0, 0, 0), 2.0f, nullptr, result, 1), 1);
    // With a strict comparison a radius of zero can match nothing.
    EXPECT_EQ(gpLocationManager->GetInRadius(Vec4(0, 0, 0), 0.0f, nullptr, result, 10), 0);
    result.Reset(1.0f, Vec4(), 1000);
    // A larger limit is cut down to 256.
    EXPECT_EQ(result.maxResults, 256);
}

namespace {

// Carries no position of its own; the query has to find it through the owner's handle.
struct OwnedComp {
    RenID renID;
};

} // namespace

TEST_F(LocationTest, ListRadiusQueryKeepsListOrderNotTheNearest)
{
    SortedCompPtrList<OwnedComp> list;
    std::vector<OwnedComp> comps;
    comps.reserve(4);
    for (float x : {3.0f, 2.0f, 1.0f, 0.5f})
        comps.push_back(OwnedComp{Place("c", x, 0, 0)->renID});
    // The list stores addresses of vector elements, so they are taken after the vector has stopped
    // growing; a reallocation would leave the entries dangling.
    for (OwnedComp& c : comps)
        list.insert(&c);
    CompsInRadius<OwnedComp> result;
    // The entity at 3 is beyond 2.5, those at 2 and 1 fill the limit of two, and the nearest, at
    // 0.5, is not reached. Closest then means closest among the results kept: index 1.
    EXPECT_EQ(GetAllInRadiusLocal(SortedCompBegin(list), SortedCompEnd(list), Vec4(), 2.5f, result, 2), 2);
    EXPECT_EQ(result.comps[0], &comps[1]);
    EXPECT_EQ(result.comps[1], &comps[2]);
    EXPECT_EQ(result.closestIndex, 1);
    EXPECT_EQ(GetAllInRadiusLocal(SortedCompBegin(list), SortedCompEnd(list), Vec4(), 2.5f, result, 0), 0);
    // The extra radius stretches the reach to 3.1, which takes in the entity at 3; the plain add
    // still measures against 2.5 and refuses it.
    EXPECT_TRUE(result.AddCompUsingAdditionalRadius(&comps[0], 0.6f));
    EXPECT_FALSE(result.AddComp(&comps[0]));
}

// The record forms of the admit test and of the add answer as the location
// forms do, and the add keeps what it takes with its distance.
TEST_F(LocationTest, RecordFormsOfTheAdmitTestAndTheAddAnswerAsTheirLocation)
{
    Ren* away = Place("away", 0, 0.5f, 0);
    RenRemoveFromWorld(away);
    struct Case {
        const char* name;
        Ren* record;
        bool admitted;
    };
    const Case cases[] = {
        {"inside", Place("inside", 0, 1, 0), true},
        {"on the sphere", Place("edge", 2, 0, 0), false},
        {"beyond", Place("beyond", 0, 0, 3), false},
        {"out of the world", away, false},
        {"no record", nullptr, false},
    };
    CompsInRadius<LocationComp> result, byLocation;
    result.Reset(2.0f, Vec4(0, 0, 0), 10);
    // Two result sets, so that the record form and the location form each do their own adding and
    // neither sees the other's entries.
    byLocation.Reset(2.0f, Vec4(0, 0, 0), 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(result.AdmitsAt(static_cast<const Ren*>(c.record)), c.admitted);
        const LocationComp* location = c.record ? c.record->location : nullptr;
        // A null record has no location to test. The adds below still run with null and must
        // refuse it.
        if (c.record) {
            EXPECT_EQ(result.AdmitsAt(location), c.admitted);
        }
        EXPECT_EQ(result.AddCompAt(location, c.record), c.admitted);
        EXPECT_EQ(byLocation.AddComp(location, location), c.admitted);
    }
    // One case of the five is admitted, at (0, 1, 0), which gives a squared distance of 1.
    ASSERT_EQ(result.count, 1);
    EXPECT_EQ(result.comps[0], cases[0].record->location);
    EXPECT_FLOAT_EQ(result.distSq[0].x, 1.0f);
    EXPECT_EQ(result.closestIndex, 0);
}

TEST_F(LocationTest, LoanedSearchBlocksAreApartWhileHeldAndReusedAfter)
{
    // Outlives the loan it was taken from, so it is used for comparing addresses and not for
    // reading.
    const CompsInRadius<LocationComp>* first = nullptr;
    {
        const CompsInRadiusLoan<LocationComp> outer;
        first = &*outer;
        const CompsInRadiusLoan<LocationComp> inner;   // a search made inside another
        EXPECT_NE(&*inner, first);
    }
    // Two blocks were given back, and either may be handed out first. Holding both at once
    // guarantees that one of them is the earlier block if blocks are reused.
    const CompsInRadiusLoan<LocationComp> again;
    const CompsInRadiusLoan<LocationComp> second;
    EXPECT_TRUE(&*again == first || &*second == first);   // given back, not made again
    EXPECT_NE(&*again, &*second);
}
