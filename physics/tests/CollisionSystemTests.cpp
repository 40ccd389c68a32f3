// The collision system's immediate casts over a real world with a recording
// stand-in for destructible objects, the ignored-Ren lists, and the deferred
// query table answered once a frame.
#include "physics/CollisionSystem.h"
#include "physics/tests/PhysicsTestSupport.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace MorvekPhysics;
using Result = CollisionSystem::CollisionResult;
using Handle = CollisionSystem::QueryHandle;

namespace {

// Stand-in Ren records: a Ren handle is its slot number plus one, and the
// record is the address of a byte of this table.
char gRenRecords[1024];
// The pointers serve as identities to compare; the bytes behind them hold no Ren. Handle 2, for
// example, is slot 1 and so &gRenRecords[1].
Morvek::Ren* RenAt(uint32_t slot) { return reinterpret_cast<Morvek::Ren*>(&gRenRecords[slot]); }
uint32_t gLiveRens = 0;  // handles 1..gLiveRens are live

// Bodies carry the handle of their Ren through this table.
std::vector<std::pair<const MorvekPhysicsEntity_Base*, uint32_t>> gBodyRens;

// One destructible object: a wall across the x axis at `x`, hit by any
// segment that reaches it.
struct Destructible {
    bool present = false;
    float x = 0.0f;
    uint32_t renId = 0;
    // The counters and the last values seen tell a test whether the system asked about
    // destructibles at all, and with what input, even when nothing was hit.
    int rayCalls = 0;
    int shapeCalls = 0;
    uint32_t lastWord = 0;
    uint32_t lastObjectClasses = 0;
    float lastEndX = 0.0f;
} gDestructible;

// Attachments: each Ren's attached Rens.
std::vector<std::vector<uint32_t>> gAttached;

// The system reads the time through a pointer to this variable, so a test moves the clock by
// assigning to it.
float gGameTime = 0.0f;

bool DestructibleRay(const CastInput& input, uint32_t objectClasses, CollisionSystem::DestructibleHit& hit)
{
    // Recording comes before the miss test, so calls that hit nothing are counted too.
    ++gDestructible.rayCalls;
    gDestructible.lastWord = input.collisionWord;
    gDestructible.lastObjectClasses = objectClasses;
    gDestructible.lastEndX = input.to.x;
    // The comparison expects segments that run towards +x. With the object at 15 and a segment
    // already cut short at 9.5, 9.5 < 15 makes it a miss.
    if (!gDestructible.present || input.to.x < gDestructible.x || input.from.x > gDestructible.x)
        return false;
    hit.position = hit.contactPoint = VintraMath::Vec4(gDestructible.x, input.from.y, input.from.z, 1.0f);
    hit.normal = VintraMath::Vec4(-1.0f, 0.0f, 0.0f);
    hit.distance = gDestructible.x - input.from.x;
    hit.renId = gDestructible.renId;
    return true;
}

// Works through DestructibleRay with the radius left out, so one shape call raises both counters,
// sets the recorded object classes to 0 and reports the object at its plain x.
int DestructibleShape(const CastInput& input, CollisionSystem::DestructibleHit* hits, int capacity)
{
    ++gDestructible.shapeCalls;
    CollisionSystem::DestructibleHit hit;
    if (capacity < 1 || !DestructibleRay(input, 0, hit))
        return 0;
    hits[0] = hit;
    return 1;
}

Morvek::Ren* RenOfEntity(const MorvekPhysicsEntity_Base* entity)
{
    // A linear search by address; the stored handle is turned into a slot by taking one off. A
    // body without an entry, such as a wall made with Ren 0, yields null.
    for (const auto& [body, ren] : gBodyRens)
        if (body == entity)
            return RenAt(ren - 1);
    return nullptr;
}

// Handle 0 and handles above gLiveRens count as dead and give null, which is how the tests produce
// a stale Ren.
Morvek::Ren* RenOfHandle(uint32_t ren) { return ren >= 1 && ren <= gLiveRens ? RenAt(ren - 1) : nullptr; }
// A slot is checked against the table's size and not against gLiveRens, unlike a handle.
Morvek::Ren* RenOfSlot(uint32_t slot) { return slot < sizeof gRenRecords ? RenAt(slot) : nullptr; }

int AttachedRens(uint32_t ren, uint32_t* out, int capacity)
{
    // The table is indexed by the handle itself, not by handle minus one, so it needs one list
    // more than the highest handle in use. Handles past its end have no attachments.
    if (ren >= gAttached.size())
        return 0;
    int count = 0;
    for (uint32_t other : gAttached[ren])
        if (count < capacity)
            out[count++] = other;
    return count;
}

bool HasPhysics(uint32_t) { return true; }

class CollisionSystemTest : public PhysicsFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to run first, because it provides the world that the filter and the
        // collision system are attached to below.
        PhysicsFixture::SetUp();
        filter = new RenCollisionFilter;
        filter->Initialize();
        ASSERT_TRUE(world->AddCollisionFilter(filter));
        gDestructible = Destructible();
        gBodyRens.clear();
        gAttached.clear();
        gLiveRens = 0;
        gGameTime = 0.0f;
        CollisionSystem::Hooks hooks;
        hooks.renOfEntity = RenOfEntity;
        hooks.renOfHandle = RenOfHandle;
        hooks.renOfSlot = RenOfSlot;
        hooks.destructibleRay = DestructibleRay;
        hooks.destructibleShape = DestructibleShape;
        hooks.attachedRens = AttachedRens;
        hooks.hasPhysics = HasPhysics;
        hooks.gameTime = &gGameTime;
        CollisionSystem::SetHooks(hooks);
        CollisionSystem::SetWorld(world);
        // The query table belongs to the system and not to the fixture; queries left in it would
        // take slots, and several tests count on exact slot numbers.
        CollisionSystem::ResetDeferredQueries();
    }
    void TearDown() override
    {
        // Queries, world and hooks are let go before the base teardown, so the system keeps no
        // pointer to a world that is being taken down.
        CollisionSystem::ResetDeferredQueries();
        CollisionSystem::SetWorld(nullptr);
        CollisionSystem::SetHooks(CollisionSystem::Hooks());
        PhysicsFixture::TearDown();
    }

    // A fixed wall across the x axis, owned by the Ren given (0: none).
    MorvekPhysicsEntity_Havok* WallAt(float x, uint32_t ren = 0)
    {
        // The half size of 0.5 puts the near face half a unit before x: a wall at 10 stops a ray
        // from the origin at 9.5, and the centre of a sphere of radius 0.5 at 9.
        MorvekPhysicsEntity_Havok* wall = Cube(hkpMotion::MOTION_FIXED, 0.0f, 0.5f, x);
        wall->SetTypeFlags(MorvekCollisionFlags::kStatic);
        EXPECT_TRUE(world->AddEntity(wall));
        if (ren)
            gBodyRens.emplace_back(wall, ren);
        return wall;
    }

    static CastInput Segment(float x0, float x1, uint32_t word = MorvekCollisionFlags::kAllPhysical)
    {
        CastInput input;
        const float from[4] = {x0, 0.0f, 0.0f, 1.0f};
        const float to[4] = {x1, 0.0f, 0.0f, 1.0f};
        input.SetFromTo(from, to, "test");
        input.collisionWord = word;
        return input;
    }

    RenCollisionFilter* filter = nullptr;
};

constexpr uint32_t kAskRay = CollisionSystem::kDestructibleAsk1;  // turns into a destructible category
constexpr uint32_t kCategories = CollisionSystem::kDestructibleCategories;

// ---------------------------------------------------------------------------
// Immediate casts

TEST_F(CollisionSystemTest, RayCastClosestPrefersADestructibleInFrontOfTheWorldHit)
{
    struct Case {
        const char* what;
        bool destructible;
        float destructibleX;
        uint32_t word;
        float expectX;
        bool expectDestructible;
    };
    const Case cases[] = {
        {"destructible in front of the wall", true, 3.0f, MorvekCollisionFlags::kAllPhysical | kAskRay, 3.0f, true},
        {"wall in front of the destructible", true, 15.0f, MorvekCollisionFlags::kAllPhysical | kAskRay, 9.5f, false},
        {"destructibles not asked for", true, 3.0f, MorvekCollisionFlags::kAllPhysical & ~kCategories, 9.5f, false},
    };
    gLiveRens = 4;
    WallAt(10.0f, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh record for each case sets the call counters back to 0, which the exact counts
        // below rely on.
        gDestructible = Destructible();
        gDestructible.present = c.destructible;
        gDestructible.x = c.destructibleX;
        gDestructible.renId = 0x30003;  // slot 3 of generation 3
        Result out;
        ASSERT_TRUE(CollisionSystem::RayCastClosest(Segment(0.0f, 20.0f, c.word), out));
        EXPECT_NEAR(out.position.x, c.expectX, 0.02f);
        EXPECT_NEAR(out.distance, c.expectX, 0.02f);
        EXPECT_EQ(out.contactPoint.x, out.position.x);
        if (c.expectDestructible) {
            EXPECT_EQ(out.ren, RenAt(3));
            EXPECT_EQ(out.entity, nullptr);
        } else {
            EXPECT_EQ(out.ren, RenAt(1));
            EXPECT_NE(out.entity, nullptr);
        }
        if (c.word & kCategories || c.word & kAskRay) {
            // The destructible ray stops at the wall and asks for tetrahedra.
            EXPECT_EQ(gDestructible.rayCalls, 1);
            // The world is asked first and its hit becomes the end of the destructible segment.
            // That alone makes the object at 15 lose to the wall, with no comparison of distances
            // needed.
            EXPECT_NEAR(gDestructible.lastEndX, 9.5f, 0.02f);
            EXPECT_TRUE(gDestructible.lastWord & MorvekCollisionFlags::kDMMTetApprox);
            EXPECT_EQ(gDestructible.lastObjectClasses, CollisionSystem::kDestructibleRayObjectClass);
        } else {
            EXPECT_EQ(gDestructible.rayCalls, 0);
        }
    }
    gDestructible.present = false;
    Result untouched;
    // The odd distance is a marker: a cast that misses must leave the caller's result as it was.
    // The segment ends at 5, short of the wall's face at 9.5.
    untouched.distance = 42.0f;
    EXPECT_FALSE(CollisionSystem::RayCastClosest(Segment(0.0f, 5.0f), untouched));
    EXPECT_EQ(untouched.distance, 42.0f);
}

TEST_F(CollisionSystemTest, SweptCastsTakeTheWorldHitOnlyWithTheFlagAndRestoreTheirInput)
{
    WallAt(10.0f);
    gDestructible.present = true;
    gDestructible.x = 4.0f;
    for (const bool worldOnly : {true, false}) {
        SCOPED_TRACE(worldOnly ? "world hit only" : "destructibles too");
        CastInput input = Segment(0.0f, 20.0f, MorvekCollisionFlags::kAllPhysical | kAskRay);
        input.flags = worldOnly ? CastFlags::kWorldHitOnly : 0u;
        // The address is no real entity, so the sweep must put its own sphere in place before
        // anything looks at this field. Afterwards the field is null and does not get the caller's
        // value back.
        input.sweptEntity = reinterpret_cast<MorvekPhysicsEntity_Base*>(&gRenRecords[0]);  // replaced by the sphere
        Result out;
        ASSERT_TRUE(CollisionSystem::SphereCastClosest(input, 0.5f, out));
        EXPECT_NEAR(out.position.x, worldOnly ? 9.0f : 4.0f, 0.05f);
        EXPECT_NEAR(out.distance, out.position.x, 0.01f);
        EXPECT_EQ(input.sweptEntity, nullptr);
        EXPECT_EQ(input.from.x, 0.0f);
        EXPECT_EQ(input.to.x, 20.0f);
        EXPECT_EQ(input.collisionWord, MorvekCollisionFlags::kAllPhysical | kAskRay);
        if (!worldOnly) {
            // Sweeps ask for the exact tetrahedra where plain rays ask for the approximate ones.
            // The bit goes into the word during the cast and is out of the caller's input again by
            // now.
            EXPECT_TRUE(gDestructible.lastWord & MorvekCollisionFlags::kDMMTetExact);
        }
    }
    // The cast sphere waits outside the world: no ray finds it and a step
    // leaves it where it was.
    ASSERT_NE(CollisionSystem::GetCastSphere(), nullptr);
    world->Step(0.1f, false);
    Result none;
    // The segment ends before the wall and its word leaves out the destructible still standing at
    // 4, so the cast sphere is the one thing it could wrongly find.
    EXPECT_FALSE(CollisionSystem::RayCastClosest(Segment(-5.0f, 5.0f, MorvekCollisionFlags::kAllPhysical & ~kCategories), none));
}

// A sweep is a question put to the world: the world steps on after it bit
// for bit as it would have without it. Two worlds hold the same tumbling
// pile; the swept spheres (of new radii, through the pile, starting inside a
// box) go through one of them between its steps.
TEST_F(CollisionSystemTest, SphereSweepsBetweenStepsLeaveTheWorldToStepAsIfNoneHadBeenMade)
{
    auto* quiet = new MorvekPhysicsWorld_Havok;   // the manager destroys it
    ASSERT_TRUE(quiet->InitDefault());
    auto* quietFilter = new RenCollisionFilter;
    quietFilter->Initialize();
    ASSERT_TRUE(quiet->AddCollisionFilter(quietFilter));
    // Both piles come from the same function, so the two worlds start alike and any later
    // difference must come from the sweeps.
    const std::vector<MorvekPhysicsEntity_Havok*> swept = TumblingPile(world), still = TumblingPile(quiet);
    // Each call makes two sweeps, a closest one and an all-hits one with a radius half as large
    // again, and returns the second one's count.
    const auto cast = [](float x0, float y, float x1, float radius) {
        CastInput input = Segment(x0, x1);
        input.from.y = input.to.y = y;
        Result out;
        CollisionSystem::SphereCastClosest(input, radius, out);
        std::vector<Result> all(8);
        CastInput again = Segment(x0, x1);
        again.from.y = again.to.y = y;
        return CollisionSystem::SphereCastAll(again, radius * 1.5f, all.data(), unsigned(all.size()));
    };
    unsigned hits = 0;
    for (int step = 1; step <= 90; ++step) {
        // Sweeps are made after steps 2, 17, 32, 47, 62 and 77, just before the next step. The
        // first radius changes with step % 4, from 0.35 at step 3 to 0.3 at step 18, so the cast
        // sphere is resized between rounds.
        if (step % 15 == 3) {
            hits += cast(-4.0f, 0.6f, 4.0f, 0.2f + 0.05f * float(step % 4));   // through the pile's foot
            hits += cast(0.0f, 2.0f, 0.5f, 0.3f);                            // from inside a box
            hits += cast(-3.0f, 8.0f, 3.0f, 0.5f);                           // above it all
        }
        world->Step(1.0f / 60.0f, false);
        quiet->Step(1.0f / 60.0f, false);
        // The states are compared for equality without a tolerance. The check stops at the first
        // difference, since every later step would inherit it.
        ASSERT_EQ(BodyStates(swept), BodyStates(still)) << "the worlds part at step " << step;
    }
    // These two checks keep the comparison from passing on nothing: sweeps that met no body, or a
    // pile that never moved, would leave the worlds equal anyway.
    EXPECT_GT(hits, 0u) << "the sweeps met the pile";
    EXPECT_LT(swept.back()->GetRigidBody()->getPosition()(1), 4.0f) << "the pile tumbled";
}

TEST_F(CollisionSystemTest, RayCastAllAddsOneDestructibleHitOnlyWhileRoomIsLeft)
{
    gDestructible.present = true;
    gDestructible.x = 18.0f;
    // Walls at 4, 8 and 12 all stand before the destructible at 18. Three of them fill the
    // capacity of 3 and leave it no room; with two, it takes the third place.
    for (const int walls : {3, 2}) {
        SCOPED_TRACE(walls);
        MorvekPhysicsEntity_Havok* made[3] = {};
        for (int i = 0; i < walls; ++i)
            made[i] = WallAt(4.0f + 4.0f * float(i));
        Result out[4];
        CastInput input = Segment(0.0f, 20.0f, MorvekCollisionFlags::kAllPhysical | kAskRay);
        const unsigned count = CollisionSystem::RayCastAll(input, out, 3);
        EXPECT_EQ(count, 3u);
        EXPECT_EQ(out[2].entity == nullptr, walls == 2);  // the destructible hit comes last
        EXPECT_NEAR(out[0].distance, 3.5f, 0.02f);
        EXPECT_EQ(input.collisionWord, MorvekCollisionFlags::kAllPhysical | kAskRay);
        for (int i = 0; i < walls; ++i) {
            // The first round's walls must leave the world, or the second round would find them as
            // well and never have a free place. They are deleted after removal, not before.
            world->RemoveEntity(made[i]);
            delete made[i];
        }
    }
}

TEST_F(CollisionSystemTest, ShapeCastAllRefusesCapacitiesOfTheWholeBuffer)
{
    WallAt(10.0f);
    std::vector<Result> out(512);
    CastInput input = Segment(0.0f, 20.0f);
    EXPECT_EQ(CollisionSystem::SphereCastAll(input, 0.5f, out.data(), 512), 0u);
    // No shape call was recorded, so a capacity of 512 is refused before destructibles are asked.
    // One less is accepted and finds the wall.
    EXPECT_EQ(gDestructible.shapeCalls, 0);
    EXPECT_EQ(CollisionSystem::SphereCastAll(input, 0.5f, out.data(), 511), 1u);
    EXPECT_NEAR(out[0].position.x, 9.0f, 0.05f);
    EXPECT_EQ(input.sweptEntity, nullptr);
}

TEST_F(CollisionSystemTest, IgnoringRensFollowsAttachmentsEndsOnCyclesAndDropsPastTheListsSize)
{
    gLiveRens = 300;
    // Handles run from 1 to 300 and index this table directly, hence 301 lists.
    gAttached.assign(301, {});
    // The dead handle 0 is passed over, and 2 and 3 lead back to Rens already listed, so the walk
    // from 1 ends with 1, 2, 3 and no duplicates.
    gAttached[1] = {2, 0, 3};
    gAttached[2] = {1};
    gAttached[3] = {2, 1};
    CastInput input;
    CastInput::IgnoreRen(1, input, true);
    ASSERT_EQ(input.ignoredRenCount, 3);
    EXPECT_EQ(input.ignoredRens[0], 1u);
    EXPECT_EQ(input.ignoredRens[1], 2u);
    EXPECT_EQ(input.ignoredRens[2], 3u);

    CastInput full;
    // Handles go in by ascending number, so entry n holds n + 1. The list is full at 128, and the
    // 129th is dropped without disturbing the last entry.
    for (uint32_t ren = 1; ren <= 129; ++ren)
        CastInput::IgnoreRen(ren, full, false);
    EXPECT_EQ(full.ignoredRenCount, CastInput::kMaxIgnored);
    EXPECT_EQ(full.ignoredRens[CastInput::kMaxIgnored - 1], 128u);

    // A cycle beyond a full list still ends.
    gAttached[200] = {201};
    gAttached[201] = {200};
    // Neither Ren can be added to the full list, so a walk that knew its visited Rens by that list
    // alone would go round for ever.
    CastInput::IgnoreRen(200, full, true);
    EXPECT_EQ(full.ignoredRenCount, CastInput::kMaxIgnored);

    CastInput stale;
    CastInput::IgnoreRen(999, stale, false);
    EXPECT_EQ(stale.ignoredRenCount, 0);
}

// ---------------------------------------------------------------------------
// Deferred queries

TEST_F(CollisionSystemTest, AnAnswerIsFetchedOnceAfterProcessingAndNeverBefore)
{
    WallAt(10.0f);
    const Handle handle = CollisionSystem::QueueRayCast(Segment(0.0f, 20.0f), "probe");
    CollisionSystem::DeferredResult result;
    EXPECT_TRUE(CollisionSystem::IsQueryValid(&handle));
    EXPECT_FALSE(CollisionSystem::IsQueryDone(&handle));
    // A fetch that comes too early fails but leaves the query in place, so callers may keep asking
    // until the answer is there.
    EXPECT_FALSE(CollisionSystem::FetchQueryResult(&handle, CollisionSystem::kDeferredRay, &result));
    EXPECT_TRUE(CollisionSystem::IsQueryValid(&handle));

    // The frame's start is what answers the table; other tests call ProcessDeferredQueries
    // directly.
    CollisionSystem::Get()->BeginFrame();
    ASSERT_TRUE(CollisionSystem::FetchQueryResult(&handle, CollisionSystem::kDeferredRay, &result));
    EXPECT_TRUE(result.done);
    EXPECT_TRUE(result.hit);
    EXPECT_NEAR(result.closest.distance, 9.5f, 0.02f);
    EXPECT_FALSE(CollisionSystem::FetchQueryResult(&handle, CollisionSystem::kDeferredRay, &result));
    EXPECT_FALSE(CollisionSystem::IsQueryValid(&handle));

    // The successful fetch freed the slot, and the new query gets the same one. The generation
    // tells the two handles apart, so the old one can neither be valid nor cancel its successor.
    const Handle next = CollisionSystem::QueueRayCast(Segment(0.0f, 5.0f), "reuse");
    EXPECT_EQ(next.slot, handle.slot);
    EXPECT_FALSE(CollisionSystem::IsQueryValid(&handle));
    EXPECT_FALSE(CollisionSystem::CancelQuery(&handle));
    EXPECT_TRUE(CollisionSystem::IsQueryValid(&next));
    // A live generation with a slot far past the table must be refused for the slot alone.
    const Handle foreign{5000, next.generation};
    EXPECT_FALSE(CollisionSystem::IsQueryValid(&foreign));
}

TEST_F(CollisionSystemTest, AnUnfetchedAnswerIsGoneOnlyAfterATenthOfASecond)
{
    const Handle handle = CollisionSystem::QueueRayCast(Segment(0.0f, 5.0f), "late");
    CollisionSystem::ProcessDeferredQueries();
    // The answer was given at time 0. At exactly 0.1 it is still kept, and the limit has to be
    // passed, here by 0.11, before a processing pass drops it.
    gGameTime = 0.1f;
    CollisionSystem::ProcessDeferredQueries();
    EXPECT_TRUE(CollisionSystem::IsQueryDone(&handle));
    gGameTime = 0.11f;
    CollisionSystem::ProcessDeferredQueries();
    EXPECT_FALSE(CollisionSystem::IsQueryValid(&handle));
    EXPECT_EQ(CollisionSystem::PendingQueryCount(), 0);
}

TEST_F(CollisionSystemTest, AFullTableGivesTheLastSlotToTheNewQuery)
{
    std::vector<Handle> handles;
    for (int i = 0; i < CollisionSystem::kMaxDeferredQueries; ++i)
        handles.push_back(CollisionSystem::QueueRayCast(Segment(0.0f, 5.0f), "fill"));
    // An empty table hands out its 200 slots so that the last query gets slot 199, the one a
    // further query takes over. Its former handle goes stale while slot 198 is untouched.
    EXPECT_EQ(handles.back().slot, 199);
    const Handle extra = CollisionSystem::QueueRayCast(Segment(0.0f, 5.0f), "extra");
    EXPECT_EQ(extra.slot, 199);
    EXPECT_FALSE(CollisionSystem::IsQueryValid(&handles[199]));
    EXPECT_TRUE(CollisionSystem::IsQueryValid(&handles[198]));
    EXPECT_TRUE(CollisionSystem::IsQueryValid(&extra));
}

TEST_F(CollisionSystemTest, AChainThatLostAMemberReleasesTheRestAndIsNeverAnswered)
{
    for (const bool sphere : {true, false}) {
        SCOPED_TRACE(sphere ? "sphere chain" : "ray chain");
        CastInput inputs[3] = {Segment(0.0f, 20.0f), Segment(0.0f, 20.0f), Segment(0.0f, 20.0f)};
        const CastInput* inputOf[3] = {&inputs[0], &inputs[1], &inputs[2]};
        Handle handles[3];
        Handle* handleOf[3] = {&handles[0], &handles[1], &handles[2]};
        const float radius = 0.25f;
        const float* radii[3] = {&radius, &radius, &radius};
        ASSERT_TRUE(sphere ? CollisionSystem::QueueSphereCastChain(inputOf, radii, handleOf, 3, "chain")
                           : CollisionSystem::QueueRayCastChain(inputOf, handleOf, 3, "chain"));
        // Cancelling the middle member breaks the chain on both sides. The next pass releases the
        // first and last members without an answer, so callers see invalid handles and not half a
        // result.
        ASSERT_TRUE(CollisionSystem::CancelQuery(&handles[1]));
        CollisionSystem::ProcessDeferredQueries();
        EXPECT_FALSE(CollisionSystem::IsQueryValid(&handles[0]));
        EXPECT_FALSE(CollisionSystem::IsQueryValid(&handles[2]));
        EXPECT_EQ(CollisionSystem::PendingQueryCount(), 0);
    }
    EXPECT_FALSE(CollisionSystem::QueueRayCastChain(nullptr, nullptr, 0, "no handles"));
}

TEST_F(CollisionSystemTest, AQueryThatTookOverAChainMemberIsAnsweredAsItselfAndTheChainIsReleased)
{
    WallAt(10.0f);
    // This leaves three free slots, exactly enough for the chain, so its last member sits in slot
    // 199 and the next query pushes it out.
    for (int i = 0; i < CollisionSystem::kMaxDeferredQueries - 3; ++i)
        CollisionSystem::QueueRayCast(Segment(0.0f, 5.0f), "fill");
    CastInput inputs[3] = {Segment(0.0f, 1.0f), Segment(0.0f, 2.0f), Segment(0.0f, 3.0f)};
    const CastInput* inputOf[3] = {&inputs[0], &inputs[1], &inputs[2]};
    Handle handles[3];
    Handle* handleOf[3] = {&handles[0], &handles[1], &handles[2]};
    ASSERT_TRUE(CollisionSystem::QueueRayCastChain(inputOf, handleOf, 3, "chain"));
    EXPECT_EQ(handles[2].slot, 199);
    const Handle intruder = CollisionSystem::QueueRayCast(Segment(0.0f, 20.0f), "intruder");
    CollisionSystem::ProcessDeferredQueries();
    EXPECT_FALSE(CollisionSystem::IsQueryValid(&handles[0]));
    EXPECT_FALSE(CollisionSystem::IsQueryValid(&handles[1]));
    CollisionSystem::DeferredResult result;
    ASSERT_TRUE(CollisionSystem::FetchQueryResult(&intruder, CollisionSystem::kDeferredRay, &result));
    EXPECT_TRUE(result.hit);
    // The chain's segments end at 3 at most and would miss the wall, so a hit at 9.5 can come from
    // the intruder's own input and no other.
    EXPECT_NEAR(result.closest.distance, 9.5f, 0.02f);
}

TEST_F(CollisionSystemTest, ChainsAnswerAsSeparateQueriesWould)
{
    WallAt(10.0f);
    WallAt(-6.0f);
    // The third segment stops at 3, and even with its radius of 1 it reaches 4, short of the face
    // at 9.5; it is the miss that i != 2 expects. The second runs towards -x and meets the wall at
    // -6.
    CastInput inputs[4] = {Segment(0.0f, 20.0f), Segment(0.0f, -20.0f), Segment(0.0f, 3.0f), Segment(2.0f, 30.0f)};
    const float radii[4] = {0.5f, 0.25f, 1.0f, 0.75f};
    for (const bool sphere : {true, false}) {
        SCOPED_TRACE(sphere ? "sphere chain" : "ray chain");
        Handle chain[4], single[4];
        if (sphere) {
            // This form takes the inputs, radii and handles as plain arrays, where the ray chain
            // below takes arrays of pointers to them.
            ASSERT_TRUE(CollisionSystem::QueueSphereCastChain(inputs, radii, chain, 4, "chain"));
        } else {
            const CastInput* inputOf[4] = {&inputs[0], &inputs[1], &inputs[2], &inputs[3]};
            Handle* handleOf[4] = {&chain[0], &chain[1], &chain[2], &chain[3]};
            ASSERT_TRUE(CollisionSystem::QueueRayCastChain(inputOf, handleOf, 4, "chain"));
        }
        for (int i = 0; i < 4; ++i)
            single[i] = sphere ? CollisionSystem::QueueSphereCast(inputs[i], radii[i], "single")
                               : CollisionSystem::QueueRayCast(inputs[i], "single");
        CollisionSystem::ProcessDeferredQueries();
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            CollisionSystem::DeferredResult a, b;
            // Kind 0 fetches ray and sphere answers alike, so one loop serves both rounds.
            ASSERT_TRUE(CollisionSystem::FetchQueryResult(&chain[i], 0, &a));
            ASSERT_TRUE(CollisionSystem::FetchQueryResult(&single[i], 0, &b));
            EXPECT_EQ(a.hit, i != 2);
            EXPECT_EQ(a.hit, b.hit);
            EXPECT_FLOAT_EQ(a.closest.position.x, b.closest.position.x);
            EXPECT_FLOAT_EQ(a.closest.distance, b.closest.distance);
            EXPECT_EQ(a.closest.entity, b.closest.entity);
        }
    }
}

TEST_F(CollisionSystemTest, AnAllHitQueryWritesNoMoreThanItsCapacity)
{
    for (int i = 0; i < 6; ++i)
        WallAt(2.0f + 3.0f * float(i));
    Result out[6];
    // The buffer is longer than the capacity passed in, and the marker in the first place beyond
    // it shows whether the query wrote too far.
    out[4].distance = -1.0f;
    // The hits go straight into the caller's buffer when the query is processed, so that memory
    // has to live until then.
    const Handle rays = CollisionSystem::QueueRayCastAll(Segment(0.0f, 30.0f), out, 4, "all");
    CollisionSystem::ProcessDeferredQueries();
    CollisionSystem::DeferredResult result;
    ASSERT_TRUE(CollisionSystem::FetchQueryResult(&rays, CollisionSystem::kDeferredRay, &result));
    EXPECT_EQ(result.hitCount, 4);
    EXPECT_TRUE(result.hit);
    EXPECT_EQ(out[4].distance, -1.0f);
    // Walls stand at 2, 5, 8 and 11 and onwards; the fourth near face is at 11 - 0.5 = 10.5.
    EXPECT_NEAR(out[3].distance, 10.5f, 0.02f);

    const Handle spheres = CollisionSystem::QueueSphereCastAll(Segment(0.0f, 30.0f), 0.5f, out, 2, "all");
    CollisionSystem::ProcessDeferredQueries();
    ASSERT_TRUE(CollisionSystem::FetchQueryResult(&spheres, CollisionSystem::kDeferredSphere, &result));
    EXPECT_EQ(result.hitCount, 2);
}

TEST_F(CollisionSystemTest, WorkersQueueAndFetchWhileTheMainThreadProcesses)
{
    WallAt(10.0f);
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            // Four workers with 50 rounds each make the 200 answers awaited below. Each waits for
            // its answer before it queues again, so at most four slots are in use and none is
            // taken over.
            for (int round = 0; round < 50; ++round) {
                const Handle handle = CollisionSystem::QueueRayCast(Segment(0.0f, 20.0f), "worker");
                CollisionSystem::DeferredResult result;
                while (!stop && !CollisionSystem::FetchQueryResult(&handle, 0, &result))
                    std::this_thread::yield();
                if (result.done && result.hit)
                    ++answered;
            }
        });
    // The limit on passes turns a lost answer into a failed count instead of a test that never
    // ends.
    for (int passes = 0; answered < 200 && passes < 2000000; ++passes) {
        CollisionSystem::ProcessDeferredQueries();
        std::this_thread::yield();
    }
    // The flag has to be set before the joins, since a worker still waiting would otherwise spin
    // on an answer that no further pass will bring.
    stop = true;
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(answered, 200);
}

} // namespace
