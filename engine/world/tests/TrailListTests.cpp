// Trail chains configured from trail-list definitions: segment counts from
// resolution and duration, chains that grow and shrink, clamped colours.
#include "engine/world/TrailLists.h"
#include "engine/world/tests/WorldTestSupport.h"

#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "fx/effects/EffectSystems.h"
#include "fx/effects/TrailEffect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds trail-list definitions from XML text and checks the chain of trails that
// ConfigureTrailChain makes of them. List wraps the field strings from Trail in a trail list,
// parses it and returns the parsed data, while the fixture keeps the record behind it. Each test
// acquires a first trail from the shared TrailEffectManager, configures it with that data and
// reads the results along the next pointers. The records are deleted in TearDown, so the data List
// returned stays valid for the whole test body.
class TrailListTest : public ::testing::Test {
protected:
    void SetUp() override { WorldTest::RegisterSchemas(); }
    void TearDown() override
    {
        for (Def::Definition* record : records)
            Def::DefinitionDelete(record);
    }
    // A trail list of trails given as (duration, resolution, extra fields).
    const void* List(const std::vector<std::string>& trails)
    {
        std::string xml = "<trailList><mTrailList>";
        for (const std::string& t : trails)
            xml += "<E>" + t + "</E>";
        xml += "</mTrailList></trailList>";
        Def::Definition* record = nullptr;
        Def::DefAssetNames names;
        Def::DefXMLReadFile(&record, Def::DefTypeFromName("DT_TRAILLST"), "list.xml", &names, xml.c_str(), xml.size(), true);
        // An EXPECT, since the ASSERT macros return without a value and cannot be used in a
        // function that returns one; the null return below ends the failed case instead.
        EXPECT_NE(record, nullptr) << xml;
        if (!record)
            return nullptr;
        // Stored only after the null check, so TearDown never deletes a null record.
        records.push_back(record);
        return record->mData;
    }
    static std::string Trail(float duration, int resolution)
    {
        return "<mDuration>" + std::to_string(duration) + "</mDuration><mResolution>" + std::to_string(resolution) +
               "</mResolution>";
    }
    static int Length(const TrailEffect* first)
    {
        int n = 0;
        for (; first; first = first->next)
            ++n;
        return n;
    }
    std::vector<Def::Definition*> records;
};

TEST_F(TrailListTest, SegmentsFollowResolutionTimesDurationWithinTheirBoundsAndTheChainGrows)
{
    TrailEffect* first = TrailEffectManager::Instance().AcquireTrail(7);
    // Duration times resolution gives 0.5 * 8 = 4 segments, 40 * 8 = 320 held to 247, and 0.1 * 8
    // = 0.8 raised to 2.
    Morvek::ConfigureTrailChain(first, List({Trail(0.5f, 8), Trail(40.0f, 8), Trail(0.1f, 8)}), 0x1234);
    // Stops the test on a shorter chain, as the lines below follow next twice.
    ASSERT_EQ(Length(first), 3);
    EXPECT_EQ(first->segmentCount, 4);
    EXPECT_EQ(first->next->segmentCount, 247);
    EXPECT_EQ(first->next->next->segmentCount, 2);
    EXPECT_EQ(first->next->next->workingSegmentCount, 2);
    EXPECT_EQ(first->next->leader, first);
    EXPECT_EQ(first->next->next->leader, first);
    EXPECT_EQ(first->next->owner, 7u);
    EXPECT_EQ(first->trailListKey, 0x1234u);

    // Both are saved before the list shrinks to one trail, which cuts them off from first.
    TrailEffect* second = first->next;
    TrailEffect* third = second->next;
    Morvek::ConfigureTrailChain(first, List({Trail(0.5f, 8)}), 0x1234);
    EXPECT_EQ(Length(first), 1);
    EXPECT_EQ(TrailEffectManager::Instance().FreeListHead(), third);  // pushed in chain order
    EXPECT_EQ(third->nextFree, second);
    // Acquiring takes the head of the free list, so the trail released last comes back first.
    EXPECT_EQ(TrailEffectManager::Instance().AcquireTrail(1), third);
    EXPECT_EQ(TrailEffectManager::Instance().AcquireTrail(1), second);
}

TEST_F(TrailListTest, ColoursAreClampedAndTheResolutionIsCapped)
{
    TrailEffect* first = TrailEffectManager::Instance().AcquireTrail(1);
    const std::string colours = "<mColor_curve><E><value><E>1.7 -0.2 0.5 1</E></value><time>0.25</time></E></mColor_curve>";
    // The resolution of 100 is held to 32 before the segments are counted: 1.0 * 32 = 32.
    Morvek::ConfigureTrailChain(first, List({Trail(1.0f, 100) + colours}), 1);
    EXPECT_EQ(first->resolution, 32);
    // last is the index of the final key, so 0 means one key.
    ASSERT_EQ(first->colourCurve.last, 0);
    float c[4];
    VintraMath::V4StoreUA(c, first->colourCurve.keys[0].value);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(c[1], 0.0f);
    EXPECT_EQ(c[2], 0.5f);
    EXPECT_EQ(first->colourCurve.keys[0].time, 0.25f);
    EXPECT_EQ(first->segmentCount, 32);
}

// A duration of 0 or below leaves the point count the resolution gave; a
// positive one sets it (and the base count a switch-off returns to).
TEST_F(TrailListTest, ADurationOfZeroOrBelowKeepsThePointCount)
{
    const struct {
        float duration;
        int points;
    } cases[] = {
        {0.0f, 16},    // the count the resolution of 8 kept: 16 per 8
        {-1.0f, 16},
        {0.5f, 4},
        {1.0f, 8},
    };
    for (const auto& c : cases) {
        TrailEffect* first = TrailEffectManager::Instance().AcquireTrail(7);
        Morvek::ConfigureTrailChain(first, List({Trail(c.duration, 8)}), 0x1234);
        EXPECT_EQ(first->segmentCount, c.points) << "duration " << c.duration;
        EXPECT_EQ(first->workingSegmentCount, c.points) << "duration " << c.duration;
        TrailEffectManager::Instance().ReleaseTrail(first);
    }
}

} // namespace
