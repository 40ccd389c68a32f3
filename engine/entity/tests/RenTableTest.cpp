/*
 * Exercises the entity table through real creations and destructions, with hooks replaced by small
 * recorders where the order or number of calls matters. Handles are compared as whole numbers, so
 * the tests pin their layout: generation in the upper 16 bits, slot in the lower 16. The fixture
 * gives each test a new table and default hooks, which is why the expected generations start from
 * the same value every time. The recorders share two file-level vectors that the tests using them
 * must clear first.
 */
#include "engine/entity/tests/RenTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <string>
#include <utility>
#include <vector>

using namespace Morvek;

namespace {

// Step numbers in the order the recorders were called. It outlives a test, so each test that reads
// it clears it before binding anything.
std::vector<int> gOrder;
std::vector<RenID> gSeen;

// A step receives just the handle and cannot tell which step it is, so the number is built into
// the function: every N gives a separate function with its own address.
template <int N>
void RecordDestroy(RenID h)
{
    gOrder.push_back(N);
    gSeen.push_back(h);
}

// Packs the step and the flag into one number: step 3 records 1003 when retain is true and 3 when
// it is false, so one comparison checks both.
template <int N>
void RecordDestroyAll(bool retain)
{
    gOrder.push_back(retain ? 1000 + N : N);
}

// The fold over the comma operator makes one call for each index, so a step added before Count is
// bound with no change here.
template <size_t... I>
void BindDestroyRecorders(std::index_sequence<I...>)
{
    (SetRenDestroyStep(RenDestroyStep(I), &RecordDestroy<int(I)>), ...);
}

template <size_t... I>
void BindDestroyAllRecorders(std::index_sequence<I...>)
{
    (SetRenDestroyAllStep(RenDestroyAllStep(I), &RecordDestroyAll<int(I)>), ...);
}

// Gives n consecutive numbers from base: Iota(3, 1000) is 1000, 1001, 1002.
std::vector<int> Iota(int n, int base = 0)
{
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        v.push_back(base + i);
    return v;
}

} // namespace

class RenTableTest : public RenTableFixture {};

// The generation belongs to the table and not to the slot: the second entity gets 0xDD0A in slot
// 1, although that slot was not used before.
TEST_F(RenTableTest, FirstHandlesCarryTheTableGenerationAndAscendingSlots)
{
    const Ren* a = RenCreate("a", 0);
    const Ren* b = RenCreate("b", 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->renID, 0xDD090000u);
    EXPECT_EQ(b->renID, 0xDD0A0001u);
    EXPECT_EQ(a->flags, 0xEu);
    EXPECT_EQ(a->flags2, 0u);
    EXPECT_EQ(RenGetRecord(a->renID), a);
    EXPECT_EQ(RenLiveCount(), 2);
}

TEST_F(RenTableTest, ReusedSlotTakesTheNextGenerationAndTheOldHandleFindsNothing)
{
    const RenID first = RenCreate("a", 0)->renID;
    RenDestroy(first);
    EXPECT_EQ(RenGetRecord(first), nullptr);
    const RenID second = RenCreate("b", 0)->renID;
    EXPECT_EQ(second & 0xFFFF, first & 0xFFFF);
    // Destroying does not advance the generation. One creation lies between the two handles, so
    // they differ by exactly one.
    EXPECT_EQ(second >> 16, (first >> 16) + 1);
    EXPECT_EQ(RenGetRecord(first), nullptr);
    EXPECT_EQ(RenGetNameCrc(first), 0u);
    EXPECT_STREQ(RenGetActorName(first), "(undefined ren)");
    EXPECT_STREQ(RenGetActorName(second), "(no actor)");
}

TEST_F(RenTableTest, FreedSlotsAreReusedLastFreedFirst)
{
    const RenID a = RenCreate("a", 0)->renID;
    const RenID b = RenCreate("b", 0)->renID;
    RenCreate("c", 0);
    RenDestroy(a);
    RenDestroy(b);
    // Slots 0 and 1 were freed in that order, so 1 comes back first, then 0. With none left to
    // reuse, the last creation takes slot 3, the first one not yet used.
    EXPECT_EQ(RenCreate("d", 0)->renID & 0xFFFF, 1u);
    EXPECT_EQ(RenCreate("e", 0)->renID & 0xFFFF, 0u);
    EXPECT_EQ(RenCreate("f", 0)->renID & 0xFFFF, 3u);
}

TEST_F(RenTableTest, GenerationAfter0xFFFEWrapsToOne)
{
    // Setting the counter directly reaches the wrap at once. The generation after 0xFFFE is 1, so
    // both 0xFFFF and 0 are passed over.
    GetRenTable().generation = 0xFFFE;
    EXPECT_EQ(RenCreate("a", 0)->renID >> 16, 0xFFFEu);
    EXPECT_EQ(RenCreate("b", 0)->renID >> 16, 1u);
    EXPECT_EQ(RenCreate("c", 0)->renID >> 16, 2u);
}

TEST_F(RenTableTest, StaleHandleDestroysAndMarksNothing)
{
    const RenID stale = RenCreate("a", 0)->renID;
    RenDestroy(stale);
    // The new entity takes the slot the stale handle names, so the generation alone tells them
    // apart. Its flags must still be 0xE after all the calls below.
    Ren* live = RenCreate("b", 0);
    RenDestroy(stale);
    RenDestroyDeferred(stale);
    RenSetVisible(stale, false, false);
    RenSetSuspended(stale, true);
    EXPECT_EQ(RenGetRecord(live->renID), live);
    EXPECT_EQ(live->flags, 0xEu);
    EXPECT_EQ(RenMarkedCount(), 0);
    RenDestroy(0);
    RenDestroyDeferred(0);
    EXPECT_EQ(RenLiveCount(), 1);
}

TEST_F(RenTableTest, DeferredDestructionCountsEachEntityOnceAndRunsAtTheEndOfTheFrame)
{
    const RenID a = RenCreate("a", 0)->renID;
    const RenID b = RenCreate("b", 0)->renID;
    const RenID c = RenCreate("c", 0)->renID;
    // Marking the same entity twice counts once, so a and c make two. All three stay in the table
    // until they are destroyed.
    RenDestroyDeferred(a);
    RenDestroyDeferred(a);
    RenDestroyDeferred(c);
    EXPECT_EQ(RenMarkedCount(), 2);
    RenDestroy(c);  // at once: also off the count
    EXPECT_EQ(RenMarkedCount(), 1);
    MorvekDestroyMarkedRens();
    EXPECT_EQ(RenMarkedCount(), 0);
    EXPECT_EQ(RenGetRecord(a), nullptr);
    EXPECT_NE(RenGetRecord(b), nullptr);
}

TEST_F(RenTableTest, NamesAreCutTo63CharactersAndUnnamedEntitiesNamedAfterTheirHandle)
{
    const std::string longName(70, 'q');
    EXPECT_EQ(RenCreate(longName.c_str(), 0)->nameCrc, NameCrc(longName.substr(0, 63).c_str()));
    for (const char* name : {static_cast<const char*>(nullptr), ""}) {
        const Ren* ren = RenCreate(name, 0);
        char expected[32];
        // The handle is written as eight lower-case hex digits. The entity with the null name is
        // the second one created here, so its name is RenID_0xdd0a0001.
        std::snprintf(expected, sizeof(expected), "RenID_0x%08x", ren->renID);
        EXPECT_EQ(ren->nameCrc, NameCrc(expected));
    }
}

TEST_F(RenTableTest, FullPathKeyIsTheCrcOfFolderSlashName)
{
    const Ren* ren = RenCreate("crate", NameCrc("level/props"));
    EXPECT_EQ(ren->pathKey, NameCrc("level/props"));
    EXPECT_EQ(ren->fullPathKey, NameCrc("level/props/crate"));
    // With a path key of 0 the slash is still hashed, so the key is that of "/crate" and not of
    // "crate".
    EXPECT_EQ(RenCreate("crate", 0)->fullPathKey, NameCrcN("crate", 5, NameCrcN("/", 1, 0)));
}

TEST_F(RenTableTest, FullTableRefusesCreationAndReportsIt)
{
    // The fixture's table has to go before one with just three records can take its place.
    // TearDown then disposes of the small one.
    RenDisposeTable();
    RenTable& table = GetRenTable();
    DataArrayInitialize(table, 3, "ren", 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(RenCreate("x", 0), nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RenCreate("overflow", 0), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("entity table"), std::string::npos);
    EXPECT_EQ(RenLiveCount(), 3);
    RenDestroy(table.records[1].renID);
    EXPECT_NE(RenCreate("fits again", 0), nullptr);
}

TEST_F(RenTableTest, DestroyAsksEveryManagerInItsFixedOrder)
{
    gOrder.clear();
    gSeen.clear();
    BindDestroyRecorders(std::make_index_sequence<size_t(RenDestroyStep::Count)>());
    const RenID h = RenCreate("a", 0)->renID;
    RenDestroy(h);
    EXPECT_EQ(gOrder, Iota(int(RenDestroyStep::Count)));
    EXPECT_EQ(gOrder.size(), 41u);
    // Pinning two named steps to their numbers catches a step inserted or moved ahead of them,
    // which the comparison with Iota cannot see.
    EXPECT_EQ(gOrder[size_t(RenDestroyStep::LocationManager)], 11);
    EXPECT_EQ(gOrder[size_t(RenDestroyStep::GameHooksDestroyComp)], 20);
    for (RenID seen : gSeen)
        EXPECT_EQ(seen, h);
    EXPECT_EQ(RenGetRecord(h), nullptr);
}

TEST_F(RenTableTest, DestroyAllEmptiesEveryManagerInOrderThenTheGameThenEveryEntity)
{
    gOrder.clear();
    BindDestroyAllRecorders(std::make_index_sequence<size_t(RenDestroyAllStep::Count)>());
    // The game's hook records -1, which no step can produce, so its place after the last manager
    // shows in the same list.
    GetRenHooks().gameDestroyAllRens = [] { gOrder.push_back(-1); };
    for (int i = 0; i < 5; ++i)
        RenCreate("x", 0);
    RenDestroyDeferred(GetRenTable().records[2].renID);
    RenDestroyAll(true);
    std::vector<int> expected = Iota(int(RenDestroyAllStep::Count), 1000);
    expected.push_back(-1);
    EXPECT_EQ(gOrder, expected);
    EXPECT_EQ(gOrder.size(), 42u);
    EXPECT_EQ(RenLiveCount(), 0);
    EXPECT_EQ(RenMarkedCount(), 0);
    EXPECT_EQ(GetRenTable().count, 0u);
    // The generation counter runs on: no old handle can come back.
    EXPECT_EQ(RenCreate("y", 0)->renID, 0xDD0E0000u);
}

TEST_F(RenTableTest, WorldPresenceChangesOnlyOnceEachWay)
{
    // Static, so that lambdas without a capture can reach them. They keep their values if the test
    // runs again in one process, hence the reset.
    static int physicsAdds = 0, physicsRemovals = 0;
    physicsAdds = physicsRemovals = 0;
    GetRenHooks().addPhysicsToWorld = [](Ren*, const VintraMath::Vec4&) { ++physicsAdds; };
    GetRenHooks().removePhysicsFromWorld = [](Ren*) { ++physicsRemovals; };
    Ren* ren = RenCreate("a", 0);
    ren->physics = reinterpret_cast<PhysicsComp*>(ren);  // any non-null body
    // A new entity already counts as being in the world, so this add must not reach the physics
    // hook.
    RenAddToWorld(ren, VintraMath::Vec4());
    EXPECT_EQ(physicsAdds, 0);
    RenRemoveFromWorld(ren);
    RenRemoveFromWorld(ren);
    EXPECT_EQ(physicsRemovals, 1);
    EXPECT_EQ(ren->flags & kRenFlagInWorld, 0u);
    RenAddToWorld(ren, VintraMath::Vec4());
    RenAddToWorld(ren, VintraMath::Vec4());
    EXPECT_EQ(physicsAdds, 1);
    EXPECT_NE(ren->flags & kRenFlagInWorld, 0u);
    // The pointer does not lead to a real component, so it is cleared before the fixture disposes
    // of the table.
    ren->physics = nullptr;
}

TEST_F(RenTableTest, FlagSettersTouchOnlyTheirBits)
{
    Ren* ren = RenCreate("a", 0);
    RenSetSuspended(ren->renID, true);
    EXPECT_EQ(ren->flags, 0xEu | kRenFlagSuspended);
    RenRecordSetSuspended(ren, false);
    RenRecordSetPlacementByte(ren, 0xA5);
    EXPECT_EQ(RenRecordSetGroupMember(ren, true), ren);
    // The placement byte fills the top eight bits (0xA5000000), group membership adds 0x1000 and
    // the initial 0xE is untouched. Hiding the entity then clears bit 0x2, which turns the final E
    // into C.
    EXPECT_EQ(ren->flags, 0xA500100Eu);
    RenSetVisible(ren->renID, false, true);
    EXPECT_EQ(ren->flags, 0xA500100Cu);
}

TEST_F(RenTableTest, CreatedHookSeesEveryNewEntity)
{
    static std::vector<RenID> created;
    created.clear();
    SetRenCreatedHook([](RenID h) { created.push_back(h); });
    const RenID a = RenCreate("a", 0)->renID;
    const RenID b = RenCreate("b", 0)->renID;
    EXPECT_EQ(created, (std::vector<RenID>{a, b}));
    EXPECT_NE(GetRenCreatedHook(), nullptr);
}

// A height extent of 100 is reported back as 25, the depth allowed below zero. The limits
// themselves lie outside, as y = -25 and x = 100 show, and there is no limit upwards.
TEST_F(RenTableTest, WorldBoxIsTheReportedExtentWithAQuarterBelow)
{
    GetRenHooks().getWorldExtents = [](VintraMath::Vec4& e) { e = VintraMath::Vec4(100.0f, 100.0f, 100.0f); };
    VintraMath::Vec4 extents;
    EXPECT_TRUE(RenIsInsideWorldBox(VintraMath::Vec4(99.0f, -24.0f, -99.0f), extents));
    EXPECT_EQ(extents.x, 100.0f);
    EXPECT_EQ(extents.y, 25.0f);
    EXPECT_EQ(extents.z, 100.0f);
    EXPECT_FALSE(RenIsInsideWorldBox(VintraMath::Vec4(0.0f, -25.0f, 0.0f), extents));
    EXPECT_FALSE(RenIsInsideWorldBox(VintraMath::Vec4(100.0f, 0.0f, 0.0f), extents));
    EXPECT_TRUE(RenIsInsideWorldBox(VintraMath::Vec4(0.0f, 1e6f, 0.0f), extents));
}

TEST_F(RenTableTest, PhysicsEntitiesAndCollisionResultsLeadToLiveEntitiesOnly)
{
    struct Body {
        int kind;
        RenID ren;
    };
    struct Result {
        const Body* hit[2];
    };
    GetRenHooks().physicsEntityRen = [](const void* e) { return static_cast<const Body*>(e)->ren; };
    GetRenHooks().collisionHitObject = [](const void* r, int which) -> const void* {
        return static_cast<const Result*>(r)->hit[which];
    };
    Ren* ren = RenCreate("crate", 0);
    const Body body{1, ren->renID};
    EXPECT_EQ(RenFromPhysicsEntity(&body), ren);
    EXPECT_EQ(GetRenFromPhysicsEntity(nullptr), nullptr);
    // The first hit object is null, so the lookup has to go on to the second one.
    const Result second{{nullptr, &body}};
    EXPECT_EQ(RenRecordFromCollisionResult(&second), ren);
    RenDestroy(ren->renID);
    // The body still holds the old handle. The lookup must go through the table, where the
    // destroyed entity is no longer found.
    EXPECT_EQ(RenRecordFromCollisionResult(&second), nullptr);
}
