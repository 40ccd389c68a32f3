// The destructible-object spatial index: objects given by their world boxes,
// enabled into the index, re-sorted and found by box queries.
#include "simulation/destruction/DMMComp.h"
#include "simulation/destruction/DMMSpatialIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace {

using Morvek::DMMComp;

// The index is global state reached through free functions, so what one test adds would still be
// there for the next. The fixture owns the components and hands out raw pointers; TearDown
// destroys them and then clears the index.
class DMMSpatialIndexTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        objects.clear();   // each leaves the index
        Morvek::DMMClearSpatialIndex();
    }
    // An enabled object whose box runs from (x0, 0, z0) to (x1, 1, z1).
    DMMComp* Add(float x0, float x1, float z0 = 0.0f, float z1 = 1.0f)
    {
        // No entity stands behind the component: these tests work with nothing but its world box,
        // sort nodes and flags.
        auto comp = std::make_unique<DMMComp>(Morvek::kNoRen);
        comp->mWorldBox = VintraMath::BoundingBox({x0, 0, z0, 0}, {x1, 1, z1, 0});
        comp->ResetSortNodes();
        Morvek::DMMInsertIntoSpatialIndex(comp.get());
        comp->mFlags |= Morvek::kDMMInSpatialIndex;
        // The vector owns heap objects, so the pointer returned stays valid when later calls make
        // the vector grow. It ends with the object's reset or with objects.clear().
        objects.push_back(std::move(comp));
        return objects.back().get();
    }
    static std::set<DMMComp*> Query(float x0, float x1, float z0 = 0.0f, float z1 = 1.0f)
    {
        // The set folds repeated nodes of one owner together, so a test can tell whether an object
        // came back, but not how often or in what order.
        std::set<DMMComp*> found;
        Morvek::DMMCollisionIterator it(VintraMath::BoundingBox({x0, 0, z0, 0}, {x1, 1, z1, 0}));
        while (Morvek::DMMAxisSortNode* node = it.Next())
            found.insert(node->owner);
        return found;
    }
    std::vector<std::unique_ptr<DMMComp>> objects;
};

TEST_F(DMMSpatialIndexTest, NewlyEnabledObjectsAreFoundOnlyAfterTheNextResort)
{
    for (int i = 0; i < 5; ++i)
        Add(float(i) * 10.0f, float(i) * 10.0f + 1.0f);
    Morvek::DMMResortSpatialIndex();
    EXPECT_EQ(Query(20.0f, 21.0f).count(objects[2].get()), 1u);
    DMMComp* fresh = Add(500.0f, 501.0f);
    EXPECT_EQ(Query(500.0f, 501.0f).count(fresh), 0u) << "it sits at the front of the lists";
    Morvek::DMMResortSpatialIndex();
    EXPECT_EQ(Query(500.0f, 501.0f).count(fresh), 1u);
    // This rules out that the new object is simply handed to each query, whatever its box.
    EXPECT_EQ(Query(20.0f, 21.0f).count(fresh), 0u);
    // The empty pointer stays in its slot, so the other objects keep their indices. A node still
    // linked without an owner would put a null into the next query's set.
    objects[2].reset();   // leaves the index
    EXPECT_EQ(Query(20.0f, 21.0f).count(nullptr), 0u);
    EXPECT_EQ(Query(500.0f, 501.0f).count(fresh), 1u);
}

TEST_F(DMMSpatialIndexTest, ANarrowQueryStartsTwentySixUnitsEarly)
{
    for (int i = 0; i < 20; ++i)
        Add(float(i) * 10.0f, float(i) * 10.0f + 1.0f);
    Morvek::DMMResortSpatialIndex();
    const std::set<DMMComp*> narrow = Query(100.0f, 101.0f);
    // The query starts at 100 - 26 = 74, so the box from 80 to 81 comes back although it does not
    // touch 100 to 101. The box at 0 lies well before 74.
    EXPECT_EQ(narrow.count(objects[8].get()), 1u) << "the object at 80 lies within 26 of a narrow box";
    EXPECT_EQ(narrow.count(objects[10].get()), 1u);
    EXPECT_EQ(narrow.count(objects[0].get()), 0u);
    const std::set<DMMComp*> wide = Query(100.0f, 140.0f);
    EXPECT_EQ(wide.count(objects[12].get()), 1u);
    EXPECT_EQ(wide.count(objects[0].get()), 0u);
}

TEST_F(DMMSpatialIndexTest, ALongObjectIsReturnedByEveryQueryAndOnly127AreKept)
{
    for (int i = 0; i < 40; ++i)
        Add(float(i) * 100.0f, float(i) * 100.0f + 1.0f);
    // Forty boxes of length 1 start at 0, 100, up to 3900, while z is the same for all of them, so
    // x is the sorted axis and the wall of length 1000 is the one large object.
    DMMComp* wall = Add(0.0f, 1000.0f);
    Morvek::DMMResortSpatialIndex();
    EXPECT_EQ(Morvek::DMMSpatialIndex().axis, 0);
    EXPECT_EQ(Morvek::DMMSpatialIndex().largeCount, 1);
    // The wall ends at 1000, so 2900 units lie between it and this query; it is found because it
    // is large, not because it is near.
    EXPECT_EQ(Query(3900.0f, 3901.0f).count(wall), 1u) << "far from its box";
    EXPECT_EQ(Query(3900.0f, 3901.0f).count(objects[39].get()), 1u);

    objects.clear();
    Morvek::DMMClearSpatialIndex();
    // All 200 boxes are 5000 long and compete for the large list: 127 get a place and 73 do not.
    for (int i = 0; i < 200; ++i)
        Add(float(i), float(i) + 5000.0f);
    Morvek::DMMResortSpatialIndex();
    EXPECT_EQ(Morvek::DMMSpatialIndex().largeCount, 127) << "the 128th and later are dropped";
}

TEST_F(DMMSpatialIndexTest, TheLargerSpreadChoosesTheAxisAndEqualKeysKeepTheOldMarkers)
{
    // The boxes share one x range, while their z starts run from 0 to 350, so only z can tell them
    // apart.
    for (int i = 0; i < 8; ++i)
        Add(0.0f, 1.0f, float(i) * 50.0f, float(i) * 50.0f + 1.0f);
    Morvek::DMMResortSpatialIndex();
    EXPECT_EQ(Morvek::DMMSpatialIndex().axis, 1) << "spread along z";
    EXPECT_EQ(Query(0.0f, 1.0f, 200.0f, 201.0f).count(objects[4].get()), 1u);
    const int markers = Morvek::DMMSpatialIndex().markerCount;
    // The node's address is kept to show after the second resort whether the markers were rebuilt
    // or left alone.
    const Morvek::DMMAxisSortNode* first = Morvek::DMMSpatialIndex().markers[1].node;
    for (auto& comp : objects) {
        // Each box shrinks to the same point in x and z, so the keys are equal on both axes and
        // there is no spread left to choose an axis by.
        comp->mWorldBox = VintraMath::BoundingBox({3, 0, 3, 0}, {3, 1, 3, 0});
        comp->RefreshSortKeys();
    }
    Morvek::DMMResortSpatialIndex();
    EXPECT_EQ(Morvek::DMMSpatialIndex().markerCount, markers);
    EXPECT_EQ(Morvek::DMMSpatialIndex().markers[1].node, first);
    EXPECT_EQ(Morvek::DMMSpatialIndex().largeCount, 0);
    EXPECT_EQ(Morvek::DMMSpatialIndex().axis, 1) << "the kept markers' axis stays with them";
    // A query of zero width at that point must still return all eight objects, so touching counts
    // as a hit.
    EXPECT_EQ(Query(3.0f, 3.0f, 3.0f, 3.0f).size(), objects.size());
    objects.clear();  // each removal walks the kept links
}

} // namespace
