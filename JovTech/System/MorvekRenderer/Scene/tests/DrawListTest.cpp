// The render-item pool, the sort task's nine lists and the list orderings.
#include "JovTech/System/MorvekRenderer/Scene/DrawListSort.h"
#include "JovTech/System/MorvekRenderer/MatSys/Mattrib.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawLists.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Morvek {
namespace {

// The item pool, the submitted list, the sort camera and the sweep switch are global state, so
// each test starts from a fresh pool, a known camera and sweeping off. Tests that need sweeping
// turn it on themselves.
class DrawListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitRenderItemPool();
        DrawListSort::SetSortCamera(VintraMath::Mat44(), VintraMath::Mat44());  // depth = world z, camera at 0
        DrawListSort::SetSweepEnabled(false);
    }
    void TearDown() override
    {
        // The submitted list refers to headers that belong to the pool, so it is emptied before
        // the pool is set up again.
        ClearSubmittedList();
        DrawListSort::SetSweepEnabled(false);
        InitRenderItemPool();
    }

    // A header at (x, y, z) with the given list flags and bias.
    static RenderItemHeader* Header(uint32_t flags, float x, float y, float z, float bias = 0.0f)
    {
        RenderItem* item = AllocRenderItem(flags);
        EXPECT_NE(item, nullptr);
        RenderItemHeader* h = item->header;
        h->world.m[3][0] = x;
        h->world.m[3][1] = y;
        h->world.m[3][2] = z;
        h->sortBias = bias;
        return h;
    }

    static std::vector<RenderItemHeader*> List(uint32_t list)
    {
        const LatchedDrawList l = LatchDrawList(list);
        return l.count > 0 ? std::vector<RenderItemHeader*>(l.headers, l.headers + l.count) : std::vector<RenderItemHeader*>{};
    }

    static void Run()
    {
        const float camera[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        RunSortTask(camera);
    }
};

TEST_F(DrawListTest, PoolHandsOutLowestFreeIndexAndPairsItemsWithHeaders)
{
    RenderItem* a = AllocRenderItem(0x11);
    RenderItem* b = AllocRenderItem(0);
    RenderItem* c = AllocRenderItem(0);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->PoolIndex(), 0u);
    EXPECT_EQ(b->PoolIndex(), 1u);
    EXPECT_EQ(c->PoolIndex(), 2u);
    EXPECT_EQ(a->header, GetRenderItemHeader(0));
    EXPECT_EQ(a->header->renderItem, a);
    EXPECT_EQ(a->header->flags, 0x11u);
    EXPECT_EQ(a->header->lightGroupMask[0], 0xFFFFFFFFu);
    EXPECT_EQ(a->header->lightGroupMask[1], 0xFFFFFFFFu);
    EXPECT_LT(a->serial, b->serial);

    FreeRenderItem(b);
    FreeRenderItem(b);  // a second free of the same item changes nothing
    FreeRenderItem(a);
    RenderItemPoolStats stats = GetRenderItemPoolStats();
    // Three items were taken and two given back, so one is live. The repeated free of b must not
    // lower this count again, while the peak and the high-water mark stay at 3.
    EXPECT_EQ(stats.live, 1u);
    EXPECT_EQ(stats.peakLive, 3u);
    EXPECT_EQ(stats.highWater, 3u);
    EXPECT_EQ(stats.freeCount, kRenderItemPoolSize - 1);
    // Indices 0 and 1 are free again but c still holds 2, so the next three allocations give 0, 1
    // and 3.
    EXPECT_EQ(AllocRenderItem(0)->PoolIndex(), 0u);
    EXPECT_EQ(AllocRenderItem(0)->PoolIndex(), 1u);
    EXPECT_EQ(AllocRenderItem(0)->PoolIndex(), 3u);
}

// A patch is found again by the nameCrc of its Mattrib: adding a second value under the same name
// overwrites the first node's bytes and returns the same pointer, so the item's patch list stays
// one node long.
TEST_F(DrawListTest, PropertyPatchesAreKeyedByNameAndFreedWithTheItem)
{
    Mattrib tint;
    tint.nameCrc = 0x1234;
    float value = 2.0f;
    tint.value = &value;
    RenderItem* item = AllocRenderItem(0);
    const float first[4] = {1, 2, 3, 4};
    const float second[4] = {5, 6, 7, 8};
    PropertyPatch* a = item->AddMaterialPropertyPatch(&tint, first, sizeof first, "Tint");
    PropertyPatch* b = item->AddMaterialPropertyPatch(&tint, second, sizeof second, "Tint");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);   // refreshed, not added
    EXPECT_EQ(item->patches, a);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(a->mattribValue, &value);
    EXPECT_EQ(std::memcmp(a->value, second, sizeof second), 0);
    unsigned char tooBig[PropertyPatch::kValueBytes + 1] = {};
    Mattrib other;
    other.nameCrc = 0x99;
    EXPECT_EQ(item->AddMaterialPropertyPatch(&other, tooBig, sizeof tooBig, "Big"), nullptr);
    FreeRenderItem(item);   // frees the patch (checked under the sanitizers)
    EXPECT_EQ(item->patches, nullptr);
    tint.value = nullptr;   // not owned
}

TEST_F(DrawListTest, ExhaustedPoolGivesNull)
{
    // After this loop no slot is left, so freeing slot 40000 leaves exactly one choice for the
    // next allocation. That shows a slot in the middle of a full pool is found again.
    for (uint32_t i = 0; i < kRenderItemPoolSize; ++i)
        ASSERT_NE(AllocRenderItem(0), nullptr);
    EXPECT_EQ(AllocRenderItem(0), nullptr);
    FreeRenderItem(GetRenderItem(40000));
    RenderItem* again = AllocRenderItem(0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->PoolIndex(), 40000u);
}

// A header joins a list when its flags and the list's mask share at least one bit. For example
// 0x11 holds 0x1, the mask of lists 3 and 4, and 0x10, which is part of mask 0x12 of list 5. The
// flag 0x800000 is in no mask, so that header is accepted on submission and lands nowhere.
TEST_F(DrawListTest, HeadersEnterEveryListTheirFlagsShare)
{
    struct Case {
        uint32_t flags;
        std::vector<uint32_t> lists;
    };
    const Case cases[] = {
        {0x11, {3, 4, 5}},
        {0x1, {3, 4}},
        {0x2, {5}},
        {0x20000, {0}},
        {0x8 | 0x40, {1, 2}},
        {0x100, {6}},
        {0x200, {7}},
        {0x400000, {8}},
        {0x800000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ClearSubmittedList();
        RenderItemHeader* h = Header(c.flags, 0, 0, 1);
        ASSERT_TRUE(SubmitRenderItemHeader(h));
        Run();
        for (uint32_t l = 0; l < kDrawListCount; ++l) {
            const bool expected = std::find(c.lists.begin(), c.lists.end(), l) != c.lists.end();
            EXPECT_EQ(LatchDrawList(l).count, expected ? 1 : 0) << "list " << l;
            EXPECT_EQ(GetLatchedCount(l), expected ? 1 : 0);
        }
    }
}

// Both headers go to list 5 alone. Their keys are 5 - 2 = 3 and 1 - 2 = -1, and the second must
// stay negative: a clamp at zero would make all headers whose bias exceeds their distance tie with
// one another.
TEST_F(DrawListTest, FarToNearKeyIsDistanceMinusBiasWithoutClampingTheDifference)
{
    ASSERT_TRUE(SubmitRenderItemHeader(Header(0x10, 3, 4, 0, 2.0f)));   // distance 5
    ASSERT_TRUE(SubmitRenderItemHeader(Header(0x10, 0, 1, 0, 2.0f)));   // distance 1
    Run();
    ASSERT_EQ(LatchDrawList(5).count, 2);
    EXPECT_FLOAT_EQ(GetDrawListKey(5, 0), 3.0f);
    EXPECT_FLOAT_EQ(GetDrawListKey(5, 1), -1.0f);
}

TEST_F(DrawListTest, AHeaderInSeveralListsKeepsEachListsKey)
{
    RenderItemHeader* h = Header(0x1 | 0x10, 0, 6, 8, 3.0f);   // distance 10, bias 3
    h->sortKey = 42.0f;
    ASSERT_TRUE(SubmitRenderItemHeader(h));
    Run();
    EXPECT_FLOAT_EQ(GetDrawListKey(3, 0), 10.0f);   // near to far: the distance
    EXPECT_FLOAT_EQ(GetDrawListKey(4, 0), 42.0f);   // sort key
    EXPECT_FLOAT_EQ(GetDrawListKey(5, 0), 7.0f);    // far to near, bias factor 1: 10 - 1 x 3
}

// The local centre (1, 0, 0) turns into (0, 3, 0) and moves by (4, 0, 0), giving (4, 3, 0) at
// distance 5. Measuring to the header's origin would give 4.
TEST_F(DrawListTest, DistanceIsToTheWorldSpaceBoundCentre)
{
    RenderItemHeader* h = Header(0x1, 0, 0, 0);
    h->boundCentre = VintraMath::Vec4(1, 0, 0, 1);
    h->world.m[0][0] = 0;   // local x becomes world y
    h->world.m[0][1] = 3;
    h->world.m[3][0] = 4;
    ASSERT_TRUE(SubmitRenderItemHeader(h));
    Run();
    ASSERT_EQ(LatchDrawList(3).count, 1);
    EXPECT_FLOAT_EQ(GetDrawListKey(3, 0), 5.0f);
}

TEST_F(DrawListTest, EmptyFrameLeavesEveryCountZero)
{
    Run();
    for (uint32_t l = 0; l < kDrawListCount; ++l)
        EXPECT_EQ(LatchDrawList(l).count, 0) << "list " << l;
}

// List 7 has room for 64 entries and keeps submission order. Each of the 70 headers is nearer than
// the one before, so the six dropped are the nearest: a full list does not choose by distance, and
// submitting still succeeds.
TEST_F(DrawListTest, FullListKeepsItsFirstEntriesInSubmissionOrder)
{
    std::vector<RenderItemHeader*> submitted;
    for (int i = 0; i < 70; ++i) {
        submitted.push_back(Header(0x200, 0, 0, float(70 - i)));
        ASSERT_TRUE(SubmitRenderItemHeader(submitted.back()));
    }
    Run();
    EXPECT_EQ(List(7), std::vector<RenderItemHeader*>(submitted.begin(), submitted.begin() + 64));
}

TEST_F(DrawListTest, ListsAreOrderedByTheirKind)
{
    // These flags put each header in lists 0, 3, 4 and 5 at once. The sort keys run against the
    // depths, and the submission order matches neither, so a list left unsorted shows up.
    RenderItemHeader* near = Header(0x1 | 0x10 | 0x20000, 0, 0, 1);
    RenderItemHeader* far = Header(0x1 | 0x10 | 0x20000, 0, 0, 9);
    RenderItemHeader* middle = Header(0x1 | 0x10 | 0x20000, 0, 0, 5);
    near->sortKey = 3.0f;
    far->sortKey = 1.0f;
    middle->sortKey = 2.0f;
    for (RenderItemHeader* h : {near, far, middle})
        ASSERT_TRUE(SubmitRenderItemHeader(h));
    Run();
    EXPECT_EQ(List(0), (std::vector<RenderItemHeader*>{near, far, middle}));   // submission
    EXPECT_EQ(List(3), (std::vector<RenderItemHeader*>{near, middle, far}));   // near to far
    EXPECT_EQ(List(4), (std::vector<RenderItemHeader*>{far, middle, near}));   // sort key
    EXPECT_EQ(List(5), (std::vector<RenderItemHeader*>{far, middle, near}));   // far to near
}

TEST_F(DrawListTest, ParameterBlockDescribesTheNineLists)
{
    const float camera[4] = {1, 2, 3, 1};
    ASSERT_TRUE(SubmitRenderItemHeader(Header(0x1, 0, 0, 0)));
    const uint32_t faults = jov::Task::FaultCount();
    RunSortTask(camera);
    EXPECT_EQ(jov::Task::FaultCount(), faults);   // the task's buffers fit its local store
    const SortTaskParams& p = GetLastSortTaskParams();
    EXPECT_EQ(p.listCount, 9u);
    EXPECT_EQ(p.submittedCount, 1u);
    const uint32_t masks[] = {0x20000, 0x8, 0x40, 0x1, 0x1, 0x12, 0x100, 0x200, 0x61FC00};
    const uint32_t capacities[] = {2048, 2048, 1024, 4096, 4096, 2048, 1024, 64, 1024};
    // Kind 0 keeps submission order, 1 sorts near to far, 2 far to near and 3 by sort key. Only
    // kind 2 takes the bias into its key, hence a factor of 1 for lists 2 and 5 and 0 for the
    // others.
    const uint32_t kinds[] = {0, 3, 2, 1, 3, 2, 1, 0, 0};
    for (uint32_t l = 0; l < kDrawListCount; ++l) {
        EXPECT_EQ(p.masks[l], masks[l]);
        EXPECT_EQ(p.capacities[l], capacities[l]);
        EXPECT_EQ(p.kinds[l], kinds[l]);
        EXPECT_EQ(p.spare[l], -1);
        EXPECT_EQ(p.biasFactors[l], kinds[l] == 2 ? 1.0f : 0.0f);
    }
    EXPECT_EQ(p.cameraPosition[2], 3.0f);
    EXPECT_EQ(SortTask::Runtime::GetNameCrc(), NameCrc("SortTask"));
}

// Submitting one header repeatedly is enough to fill the list, since duplicates are not merged and
// each takes a slot. The call past the limit returns false and leaves the count as it was.
TEST_F(DrawListTest, SubmittedListHoldsAtMostOneFrameOfHeaders)
{
    RenderItemHeader* h = Header(0x1, 0, 0, 0);
    for (uint32_t i = 0; i < kDrawListSlots; ++i)
        ASSERT_TRUE(SubmitRenderItemHeader(h));
    EXPECT_FALSE(SubmitRenderItemHeader(h));
    EXPECT_EQ(GetSubmittedCount(), kDrawListSlots);
}

// --- orderings of the pass lists ----------------------------------------------

using Headers = std::vector<RenderItemHeader*>;

// Sorts a copy, because DrawListSort::Sort reorders the range in place. Callers can therefore sort
// the same list under two kinds and compare the results.
Headers Sorted(Headers list, int kind)
{
    DrawListSort::Sort(list.data(), list.data() + list.size(), kind);
    return list;
}

// A header whose depth range along z is [centre - half, centre + half].
RenderItemHeader* Slab(float centre, float half, float bias = 0.0f)
{
    RenderItem* item = AllocRenderItem(0x10);
    item->header->world.m[3][2] = centre;
    item->header->halfExtents = VintraMath::Vec4(0, 0, half, 0);
    item->header->sortBias = bias;
    return item->header;
}

TEST_F(DrawListTest, SceneOrderPutsDecalsFirstThenNearToFar)
{
    RenderItemHeader* decal = Header(0x800000, 0, 0, 100);
    RenderItemHeader* near = Header(0x1, 0, 0, 1);
    RenderItemHeader* far = Header(0x1, 0, 0, 10);
    EXPECT_EQ(Sorted({far, near, decal}, DrawListSort::kScene), (Headers{decal, near, far}));
}

// Bias is compared first, so the header with bias 2 leads despite its depth of 50. The three with
// bias 1 follow the scene rule, decal first and then near to far.
TEST_F(DrawListTest, LayeredOrderPutsHigherBiasFirstWhateverDecalOrDepth)
{
    RenderItemHeader* high = Header(0x1, 0, 0, 50, 2.0f);
    RenderItemHeader* lowDecal = Header(0x800000, 0, 0, 1, 1.0f);
    RenderItemHeader* lowNear = Header(0x1, 0, 0, 2, 1.0f);
    RenderItemHeader* lowFar = Header(0x1, 0, 0, 3, 1.0f);
    const Headers expected{high, lowDecal, lowNear, lowFar};
    EXPECT_EQ(Sorted({lowFar, lowNear, lowDecal, high}, DrawListSort::kLayered), expected);
    EXPECT_EQ(Sorted({lowFar, lowNear, lowDecal, high}, DrawListSort::kSweep), expected);  // sweep switch off
}

TEST_F(DrawListTest, CreationOrderFollowsAllocationSerials)
{
    RenderItemHeader* a = Header(0x1, 0, 0, 3);
    RenderItemHeader* b = Header(0x1, 0, 0, 2);
    RenderItemHeader* c = Header(0x1, 0, 0, 1);
    EXPECT_EQ(Sorted({c, a, b}, DrawListSort::kCreation), (Headers{a, b, c}));
}

TEST_F(DrawListTest, SweepOffMatchesLayeredOrderOnAMixedList)
{
    Headers list;
    // Since 37 and 101 share no factor, the 50 depths all differ, so no two headers tie on depth.
    // The comparison therefore does not hang on how either sort breaks ties.
    for (int i = 0; i < 50; ++i)
        list.push_back(Header((i % 5 == 0) ? 0x800000 : 0x1, float(i % 7), 0, float((i * 37) % 101), float(i % 3)));
    EXPECT_EQ(Sorted(list, DrawListSort::kSweep), Sorted(list, DrawListSort::kLayered));
}

TEST_F(DrawListTest, SweepSeparatesRangesThatOnlyTouch)
{
    DrawListSort::SetSweepEnabled(true);
    // The first range ends at depth 2, where the second begins. A shared end point does not count
    // as overlap, so the two are ordered near to far.
    RenderItemHeader* first = Slab(1.5f, 0.5f);   // [1, 2]
    RenderItemHeader* second = Slab(2.5f, 0.5f);  // [2, 3]
    const DrawListSort::SweepRecord r = DrawListSort::MakeSweepRecord(first);
    EXPECT_FLOAT_EQ(r.nearDepth, 1.0f);
    EXPECT_FLOAT_EQ(r.farDepth, 2.0f);
    EXPECT_EQ(Sorted({second, first}, DrawListSort::kSweep), (Headers{first, second}));
}

// All three ranges overlap, so depth alone cannot order them. The record that ends last, [3, 6],
// goes to the back, and the plane sides decide between the other two: reversing the z axis of b
// swaps it with a.
TEST_F(DrawListTest, SweepOrdersAnOverlapGroupByPlaneSideWithTheLastEndingLast)
{
    DrawListSort::SetSweepEnabled(true);
    struct Case {
        bool flipSecond;   // second record faces away from the camera
        bool secondFirst;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.flipSecond);
        RenderItemHeader* a = Slab(2.5f, 1.5f);   // [1, 4]
        RenderItemHeader* b = Slab(3.5f, 1.5f);   // [2, 5]
        RenderItemHeader* last = Slab(4.5f, 1.5f);  // [3, 6]
        if (c.flipSecond)
            b->world.m[2][2] = -1.0f;
        const Headers expected = c.secondFirst ? Headers{b, a, last} : Headers{a, b, last};
        EXPECT_EQ(Sorted({last, b, a}, DrawListSort::kSweep), expected);
    }
}

// Bias still comes first, which puts the record at depth 90 in front. Within the bias 0 run the
// huge record leads although it is at depth 500, and the ordinary ones follow at 2 and 5.
TEST_F(DrawListTest, SweepLayersByBiasAndPutsHugeRecordsFirstInTheirRun)
{
    DrawListSort::SetSweepEnabled(true);
    RenderItemHeader* high = Slab(90.0f, 0.5f, 1.0f);
    RenderItemHeader* plain = Slab(2.0f, 0.5f);
    RenderItemHeader* huge = Slab(500.0f, 0.5f);
    huge->halfExtents = VintraMath::Vec4(3000, 3000, 3000, 0);   // half-diagonal about 5,196
    RenderItemHeader* plainFar = Slab(5.0f, 0.5f);
    EXPECT_TRUE(DrawListSort::MakeSweepRecord(huge).huge);
    EXPECT_FALSE(DrawListSort::MakeSweepRecord(plain).huge);
    EXPECT_EQ(Sorted({plainFar, plain, huge, high}, DrawListSort::kSweep), (Headers{high, huge, plain, plainFar}));
}

TEST_F(DrawListTest, SweepRecordNormalIsTheWorldZAxis)
{
    RenderItemHeader* scaled = Slab(1.0f, 0.5f);
    scaled->world.m[2][2] = 4.0f;
    EXPECT_FLOAT_EQ(DrawListSort::MakeSweepRecord(scaled).normal.z, 1.0f);
    RenderItemHeader* flat = Slab(1.0f, 0.5f);
    // A z axis of zero length cannot be normalised without dividing by zero, so the record falls
    // back to (0, 0, 1).
    flat->world.m[2][2] = 0.0f;
    const DrawListSort::SweepRecord r = DrawListSort::MakeSweepRecord(flat);
    EXPECT_EQ(r.normal.x, 0.0f);
    EXPECT_EQ(r.normal.y, 0.0f);
    EXPECT_EQ(r.normal.z, 1.0f);
}

TEST_F(DrawListTest, SortCameraFollowsTheViewMatrices)
{
    VintraMath::Mat44 worldToView;
    // View depth becomes 10 - z, so z = 4 gives 6. The headers at z = 9 and z = 1 get depths 1 and
    // 9, which reverses the order the fixture's own camera would give them.
    worldToView.m[2][2] = -1.0f;     // looking down -z
    worldToView.m[3][2] = 10.0f;
    VintraMath::Mat44 cameraToWorld;
    cameraToWorld.m[3][2] = 10.0f;
    DrawListSort::SetSortCamera(worldToView, cameraToWorld);
    EXPECT_FLOAT_EQ(DrawListSort::Depth(VintraMath::Vec4(0, 0, 4, 1)), 6.0f);
    RenderItemHeader* a = Header(0x1, 0, 0, 9);
    RenderItemHeader* b = Header(0x1, 0, 0, 1);
    EXPECT_EQ(Sorted({b, a}, DrawListSort::kScene), (Headers{a, b}));
}

} // namespace
} // namespace Morvek
