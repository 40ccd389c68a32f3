// The climbable edge system: adding and refusing edges, the full pool, the
// filters and ordering of FindEdges, edges following their entity through the
// recompute queue, and ids from outside checked before use.
#include "simulation/destruction/EdgeSystemManager.h"

#include "engine/entity/LocationManager.h"
#include "engine/entity/tests/LocationTestSupport.h"

#include "JovTech/Core/LibJOV/defs/DefUserData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Morvek::EdgeSystemComp;
using Morvek::EdgeSystemManager;
using VintraMath::Mat44;
using VintraMath::Vec4;

// Each test gets a fresh manager, published through the global pointer, and a location hook that
// turns entity moves into queued recomputes. Tests add edges either directly in world space or
// through a component in its entity's space, then read them back by id or through FindEdges. A
// moved component keeps its old world points until ThinkAll drains the queue, so tests that move
// an entity call ThinkAll before they check positions. The edge pool, the search tree and the
// queue all belong to the one manager, so their counts are checked together after removals and
// refusals.
class EdgeSystemTest : public LocationFixture {
protected:
    void SetUp() override
    {
        LocationFixture::SetUp();
        manager = std::make_unique<EdgeSystemManager>();
        Morvek::gpEdgeSystemManager = manager.get();
        // The lambda captures nothing and finds the manager through the global, which is set just
        // before. It hands on the matrix from before the move, since the edges still stand where
        // that matrix put them. Entities without an edge component are passed over.
        Morvek::GetLocationHooks().moved[size_t(Morvek::LocationMovedTarget::EdgeSystem)] =
            [](Morvek::Ren* ren, const Mat44& old, Morvek::LocationComp*) {
                if (EdgeSystemComp* comp = Morvek::gpEdgeSystemManager->GetEdgeSystemComp(ren->renID))
                    comp->QueueRecompute(old);
            };
    }
    void TearDown() override
    {
        // The global still holds the address while the manager is destroyed, and is cleared before
        // the base fixture goes down.
        manager.reset();
        Morvek::gpEdgeSystemManager = nullptr;
        LocationFixture::TearDown();
    }

    // The default matrix leaves the points as given, so tests write world coordinates. Returns the
    // new edge's id, or -1 when the edge is refused.
    int Add(const Vec4& a, const Vec4& b, uint32_t flags = 0x1, Morvek::RenID owner = 1)
    {
        return manager->AddEdge(owner, Mat44(), a, b, flags, 0);
    }
    // The result keeps the order FindEdges wrote, so comparing vectors also checks the sorting.
    // The buffer has at least one element even for a maxCount of 0, and the -7 fill is no valid
    // id, so a slot that was counted but not written shows up.
    std::vector<int> Find(const Vec4& point, float radius, uint32_t flags = 0, uint32_t maxCount = 128)
    {
        std::vector<int> ids(std::max(maxCount, 1u), -7);
        ids.resize(manager->FindEdges(ids.data(), maxCount, point, radius, flags, nullptr));
        return ids;
    }

    std::unique_ptr<EdgeSystemManager> manager;
};

void ExpectPoint(const Vec4& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST_F(EdgeSystemTest, NearlyEqualPointsMakeNoEdgeAndAVerticalEdgeIsAPointOnTheGround)
{
    // The first pair is about 0.0000156 apart, yet each axis differs by only 0.000009: it would
    // pass as an edge if its length were measured against 0.00001. The last pair differs in height
    // alone and still counts as an edge.
    struct Case {
        Vec4 a, b;
        bool made;
    } const cases[] = {
        {{0, 0, 0}, {0.000009f, -0.000009f, 0.000009f}, false},
        {{5, 5, 5}, {5, 5, 5}, false},
        {{0, 0, 0}, {0.00002f, 0, 0}, true},
        {{3, 0, 4}, {3, 2, 4}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Add(c.a, c.b) >= 0, c.made) << c.a.x << "," << c.b.x;
    EXPECT_EQ(manager->EdgeCount(), 2u);

    // The rectangle is laid out as min x, min z, max x, max z. Height is dropped, so this edge
    // shrinks to the point (7, 1), and the search must still find it from 0.5 away.
    const int vertical = Add({7, 0, 1}, {7, 3, 1});
    float rect[4];
    manager->GetEdge(vertical)->GetRect(rect);
    EXPECT_EQ(rect[0], 7.0f);
    EXPECT_EQ(rect[2], 7.0f);
    EXPECT_EQ(rect[1], 1.0f);
    EXPECT_EQ(rect[3], 1.0f);
    EXPECT_EQ(Find({7, 1.5f, 1.5f}, 1.0f), std::vector<int>{vertical});

    Morvek::Ren* ren = Morvek::RenCreate("ledge", 0);
    EdgeSystemComp* comp = manager->GetOrCreateComp(ren->renID);
    // A refused edge must not use up the component's index 0 either.
    EXPECT_FALSE(comp->AddEdge(0, {1, 1, 1}, {1, 1, 1}, 0x4));
    EXPECT_EQ(comp->GetEdgeCount(), 0);
}

TEST_F(EdgeSystemTest, AFullPoolRefusesTheNextEdgeAndReusesTheLastFreedSlot)
{
    // Along x in order: every split leaves a leaf at the minimum fill behind.
    for (uint32_t i = 0; i < Morvek::kEdgePoolSize; ++i)
        ASSERT_EQ(Add({float(i), 0, 0}, {float(i) + 0.5f, 0, 0}), int(i));
    EXPECT_EQ(Add({-5, 0, 0}, {-4, 0, 0}), -1);
    EXPECT_EQ(manager->EdgeCount(), Morvek::kEdgePoolSize);
    // A full edge pool must fit in the tree's node pool even with leaves this sparsely filled, or
    // insertion would fail before the edges ran out.
    EXPECT_LE(manager->Tree().NodesInUse(), Morvek::kEdgeTreeNodes);
    const float all[2] = {-1e6f, -1e6f}, allMax[2] = {1e6f, 1e6f};
    EXPECT_EQ(manager->Tree().Search(all, allMax, nullptr), int(Morvek::kEdgePoolSize));
    EXPECT_EQ(Find({4000.25f, 0, 0}, 0.1f), std::vector<int>{4000});

    // Slots come back last freed first: 100 is freed before 2000, so the next two edges get 2000
    // and then 100, and a third is refused again.
    manager->RemoveEdge(100);
    manager->RemoveEdge(2000);
    EXPECT_TRUE(Find({2000.25f, 0, 0}, 0.1f).empty());
    EXPECT_EQ(Add({-5, 0, 0}, {-4, 0, 0}), 2000);
    EXPECT_EQ(Add({-9, 0, 0}, {-8, 0, 0}), 100);
    EXPECT_EQ(Add({-12, 0, 0}, {-11, 0, 0}), -1);
    EXPECT_EQ(Find({-4.5f, 0, 0}, 0.1f), std::vector<int>{2000});
    EXPECT_EQ(manager->Tree().Search(all, allMax, nullptr), int(Morvek::kEdgePoolSize));

    manager->UnloadAll();
    EXPECT_EQ(manager->EdgeCount(), 0u);
    // An empty tree still holds one node, its root.
    EXPECT_EQ(manager->Tree().NodesInUse(), 1u);
    EXPECT_EQ(manager->Tree().Root()->count, 0);
}

TEST_F(EdgeSystemTest, FlagsEnabledBitAndThreeDimensionalDistanceDecideWhatIsFound)
{
    const int basic = Add({0, 0, 0}, {1, 0, 0}, 0x1);
    const int climb = Add({0, 0, 0.1f}, {1, 0, 0.1f}, 0x4);
    const int both = Add({0, 0, 0.2f}, {1, 0, 0.2f}, 0x5);
    const int more = Add({0, 0, 0.3f}, {1, 0, 0.3f}, 0xD);
    const int high = Add({0, 10, 0}, {1, 10, 0}, 0x5);
    const int rim = Add({0, 2, -0.5f}, {1, 2, -0.5f}, 0x5);  // 2.06 away from the query point
    // Lies exactly 2 from the query point used below, so it is outside the radius of 1 in the
    // table but is the third hit at radius 2.
    Add({0, 2, 0}, {1, 2, 0}, 0x5 | 0x40000000 | 0x80000000);  // stray high bits are not edge types
    struct Case {
        uint32_t required;
        std::vector<int> found;
    } const cases[] = {
        {0x0, {basic, climb, both, more}},
        {0x5, {both, more}},
        {0x8, {more}},
        {0x2, {}},
    };
    // An edge must carry all the required bits, not just one: 0x5 passes 0x5 and 0xD but neither
    // 0x1 nor 0x4. Zero requires nothing. The expected lists run by distance: 0, 0.1, 0.2, 0.3.
    const Vec4 at(0.5f, 0, 0);
    for (const Case& c : cases) {
        std::vector<int> found = Find(at, 1.0f, c.required);
        EXPECT_EQ(found, c.found) << std::hex << c.required;
    }
    // The query square holds the high edges; only the one exactly at the radius passes.
    const std::vector<int> near2 = Find(at, 2.0f, 0x5);
    EXPECT_EQ(std::count(near2.begin(), near2.end(), high), 0);
    EXPECT_EQ(std::count(near2.begin(), near2.end(), rim), 0);
    EXPECT_EQ(near2.size(), 3u);

    // Disabling hides the edge from searches without removing it, so it returns under the same id.
    manager->GetEdge(both)->SetEnabled(false);
    EXPECT_EQ(Find(at, 1.0f, 0x5), std::vector<int>{more});
    manager->GetEdge(both)->SetEnabled(true);
    EXPECT_EQ(Find(at, 1.0f, 0x5), (std::vector<int>{both, more}));
}

TEST_F(EdgeSystemTest, ResultsComeNearestFirstAndAFullListTakesOnlyNearerEdges)
{
    const int far = Add({-1, 0, 3}, {1, 0, 3});
    const int first = Add({-1, 0, 1}, {1, 0, 1});
    const int twin = Add({-1, 0, -1}, {1, 0, -1});  // as near as first
    const int middle = Add({-1, 0, 2}, {1, 0, 2});
    const Vec4 origin(0, 0, 0);
    // While there is room a later edge at the same distance goes before.
    EXPECT_EQ(Find(origin, 5.0f), (std::vector<int>{twin, first, middle, far}));
    // With room for one, far is taken, first replaces it at distance 1, and twin, equally near,
    // does not displace first. With room for three, twin still goes in before first, and middle
    // then pushes out far.
    EXPECT_EQ(Find(origin, 5.0f, 0, 1), std::vector<int>{first}) << "a full list keeps the first of equals";
    EXPECT_EQ(Find(origin, 5.0f, 0, 3), (std::vector<int>{twin, first, middle}));

    Vec4 closest;
    EXPECT_FLOAT_EQ(manager->DistanceToEdge(middle, {0.5f, 0, 0}, &closest), 2.0f);
    ExpectPoint(closest, 0.5f, 0, 2);
    // x = 4 lies beyond the end at x = 1, so the closest point is clamped to that end instead of
    // lying on the extended line.
    EXPECT_FLOAT_EQ(manager->DistanceToEdge(middle, {4, 0, 2}, &closest), 3.0f);
    ExpectPoint(closest, 1, 0, 2);
}

TEST_F(EdgeSystemTest, ComponentEdgesFollowTheirEntityOnceAFrame)
{
    Morvek::Ren* ren = Place("ledge", 10, 0, 0);
    EdgeSystemComp* comp = manager->GetOrCreateComp(ren->renID);
    EXPECT_NE(ren->flags2 & Morvek::kRenHasEdgeSystem, 0u);
    // Points are given relative to the entity: with the ledge at x = 10, a start of 1 reads as 11
    // in the world.
    ASSERT_TRUE(comp->AddEdge(0, {1, 0, 0}, {2, 0, 0}, 0x4));
    ASSERT_TRUE(comp->AddEdge(1, {0, 1, 0}, {0, 1, 3}, 0x8));
    EXPECT_EQ(manager->StoreCompMatrix(ren->renID), comp);
    ExpectPoint(comp->GetEdge(0)->GetStartPoint(), 11, 0, 0);
    EXPECT_EQ(comp->GetEdge(0)->GetOwner(), ren->renID);

    // A quarter turn about y (x goes to -z), then a step: both in one frame.
    Morvek::LocationComp* location = Morvek::gpLocationManager->GetLocationCompMatrix(ren->renID);
    // Three rows of four, each the image of one axis: x goes to -z and z goes to x. The start (1,
    // 0, 0) turns to (0, 0, -1), and the step to (20, 0, 5) brings it to (20, 0, 4).
    const float turn[12] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
    location->SetRotation(turn, true);
    location->SetPosition({20, 0, 5}, true);
    // Two moves make one queue entry, which has to keep the matrix from before the first. The
    // second move's old matrix already contains the turn, so using it would only shift the start
    // point, to (21, 0, 5).
    EXPECT_EQ(manager->QueuedCount(), 1u);
    ExpectPoint(comp->GetEdge(0)->GetStartPoint(), 11, 0, 0);  // nothing moves before the think pass

    manager->ThinkAll();
    EXPECT_EQ(manager->QueuedCount(), 0u);
    EXPECT_FALSE(comp->queued);
    ExpectPoint(comp->GetEdge(0)->GetStartPoint(), 20, 0, 4);
    ExpectPoint(comp->GetEdge(0)->GetEndPoint(), 20, 0, 3);
    ExpectPoint(comp->GetEdge(1)->GetEndPoint(), 23, 1, 5);
    // The search tree has to follow as well: the old place is empty and the new one answers with
    // the same edge.
    EXPECT_TRUE(Find({11.5f, 0, 0}, 0.5f).empty());
    EXPECT_EQ(Find({20, 0, 3.5f}, 0.2f), std::vector<int>{comp->GetEdgeId(0)});

    // The next frame's move starts from where the last one left the edges.
    location->SetPosition({20, 0, 15}, true);
    manager->ThinkAll();
    ExpectPoint(comp->GetEdge(0)->GetStartPoint(), 20, 0, 14);
}

TEST_F(EdgeSystemTest, ADestroyedComponentLeavesTheQueueAndTakesItsEdges)
{
    Morvek::Ren* moved = Place("moved", 0, 0, 0);
    Morvek::Ren* kept = Place("kept", 0, 0, 0);
    for (Morvek::Ren* ren : {moved, kept}) {
        EdgeSystemComp* comp = manager->GetOrCreateComp(ren->renID);
        ASSERT_TRUE(comp->AddEdge(0, {0, 0, 0}, {1, 0, 0}, 0x4));
        manager->InitComp(ren->renID);
    }
    Morvek::gpLocationManager->GetLocationCompMatrix(moved->renID)->SetPosition({5, 0, 0}, true);
    Morvek::gpLocationManager->GetLocationCompMatrix(kept->renID)->SetPosition({0, 0, 5}, true);
    EXPECT_EQ(manager->QueuedCount(), 2u);
    // Destroyed while still queued: its entry has to go too, or ThinkAll would reach a component
    // that no longer exists.
    manager->DestroyComp(moved->renID);
    EXPECT_EQ(manager->GetEdgeSystemComp(moved->renID), nullptr);
    EXPECT_EQ(manager->QueuedCount(), 1u);
    EXPECT_EQ(manager->EdgeCount(), 1u);
    manager->ThinkAll();
    ExpectPoint(manager->GetEdgeSystemComp(kept->renID)->GetEdge(0)->GetStartPoint(), 0, 0, 5);
    EXPECT_TRUE(Find({0.5f, 0, 0}, 1.0f).empty());
    manager->DestroyComp(moved->renID);  // no component: nothing
    EXPECT_EQ(manager->CompCount(), 1u);
}

TEST_F(EdgeSystemTest, IdsAndCountsFromOutsideAreCheckedBeforeUse)
{
    for (int i = 0; i < 200; ++i)
        Add({float(i) * 0.001f, 0, 0}, {float(i) * 0.001f, 0, 1});
    manager->RemoveEdge(5);
    // Covers a negative id, the slot just freed, one not yet handed out, and values far past the
    // end. Removing 5 a second time must change nothing, which the count of 199 confirms.
    for (const int id : {-1, 5, 200, 8191, 8192, 0x10000000, 0x7FFFFFFF}) {
        EXPECT_EQ(manager->GetEdge(id), nullptr) << id;
        // A negative distance is the answer for an id with no edge.
        EXPECT_LT(manager->DistanceToEdge(id, {0, 0, 0}, nullptr), 0.0f) << id;
        manager->RemoveEdge(id);
        manager->TransformEdge(id, Mat44());
    }
    EXPECT_EQ(manager->EdgeCount(), 199u);

    // All 199 remaining edges are in range and the caller allows 1000, but the manager's own limit
    // caps the list.
    const std::vector<int> found = Find({0, 0, 0.5f}, 2.0f, 0, 1000);
    ASSERT_EQ(found.size(), size_t(Morvek::kMaxFoundEdges));
    float last = 0.0f;
    for (const int id : found) {
        const float d = manager->DistanceToEdge(id, {0, 0, 0.5f}, nullptr);
        EXPECT_GE(d, last);
        last = d;
    }

    Morvek::Ren* ren = Morvek::RenCreate("owner", 0);
    EdgeSystemComp* comp = manager->GetOrCreateComp(ren->renID);
    ASSERT_TRUE(comp->AddEdge(0, {0, 0, 0}, {1, 0, 0}, 0x4));
    EXPECT_NE(comp->GetEdge(0), nullptr);
    EXPECT_EQ(comp->GetEdge(-1), nullptr);
    EXPECT_EQ(comp->GetEdge(1), nullptr);
    EXPECT_EQ(comp->GetEdgeId(1), -1);
    EXPECT_EQ(manager->GetOrCreateComp(0), nullptr);
}

TEST_F(EdgeSystemTest, TheMarkerFlagTextSetsTheSchemasEdgeFlags)
{
    // The schema is linked through a static call and outlives the fixture, so the flag keeps a
    // repeated run in the same process from linking it again.
    static bool linked = false;
    if (!linked) {
        const char schema[] = R"(<DefUserDataSchema name="EdgeFlags">
  <Data name="BasicEdge" type="DT_BOOL" value="0"/>
  <Data name="Climbable" type="DT_BOOL" value="0"/>
  <Data name="Hangable" type="DT_BOOL" value="0"/>
  <Data name="Ladder" type="DT_BOOL" value="0"/>
  <Data name="DeathFall" type="DT_BOOL" value="0"/>
  <Data name="Player" type="DT_BOOL" value="0"/>
</DefUserDataSchema>)";
        Def::DynamicDefUserData::Link(Def::ParseUserDataSchemas("EdgeFlags.schema.xml", schema));
        linked = true;
    }
    // Entries may be split by commas or spaces, and both 1 and true set a flag. Empty and null
    // text give no flags.
    struct Case {
        const char* text;
        uint32_t flags;
    } const cases[] = {
        {"Climbable=1,Hangable=1", 0xC},
        {"Ladder=true Player=1 Climbable=0", 0x800200},
        {"DeathFall=1,Stairs=1", 0x80000},  // a flag the schema lacks counts as unset
        {"", 0},
        {nullptr, 0},
    };
    // Streaming a null char pointer is undefined, so the failure message substitutes a word for
    // it.
    for (const Case& c : cases)
        EXPECT_EQ(EdgeSystemManager::GetEdgeFlagsFromSchema(c.text), c.flags) << (c.text ? c.text : "null");
}

} // namespace
