// AI sites: groups by purpose, the closest site by where its entity stands
// now, random sites and the seed, and long group names.

#include "game/components/SiteManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/world/tests/WorldTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// The manager under test is a member, so every test gets a fresh one. Its components are destroyed
// before the world fixture is torn down, and the random seed, which is global, goes back to its
// starting value so that draws here do not affect other tests.
class SiteTest : public WorldTest::WorldFixture {
protected:
    void TearDown() override
    {
        sites.DestroyAllComps();
        VintraMath::SetRandomSeed(VintraMath::kRandomSeedStart);
        WorldFixture::TearDown();
    }
    SiteManager sites;
};

TEST_F(SiteTest, TheClosestSiteIsRankedByWhereItsEntityStandsNowAndTheFirstMadeWinsATie)
{
    const RenID a = MakeAt("a", Vec4(2, 0, 0, 1));
    const RenID b = MakeAt("b", Vec4(-2, 0, 0, 1));
    const RenID c = MakeAt("c", Vec4(0, 0, 9, 1));
    for (RenID r : {a, b, c})
        ASSERT_NE(sites.GetOrCreateSiteComp(r, "Guard"), nullptr);
    const uint32_t guard = NameCrc("Guard");
    // Sites at x = 2 and x = -2 are equally far from the origin; a wins because it was made first.
    EXPECT_EQ(sites.GetClosestSite(guard, Vec4(0, 0, 0, 1))->renID, a);   // a and b both 2 away

    // c was made far away; it now stands at the origin.
    RenRecordSetPosition(RenGetRecord(c), Vec4(0, 0, 0.5f, 1));
    EXPECT_EQ(sites.GetClosestSite(guard, Vec4(0, 0, 0, 1))->renID, c);
    EXPECT_EQ(sites.FindComp(c)->position.z, 9.0f);   // the stored place is kept

    // A purpose that no site uses gives null from all three lookups, so callers have to check.
    EXPECT_EQ(sites.GetClosestSite(NameCrc("Nobody"), Vec4(0, 0, 0, 1)), nullptr);
    EXPECT_EQ(sites.GetRandomSite(NameCrc("Nobody")), nullptr);
    EXPECT_EQ(sites.GetSiteGroup(NameCrc("Nobody")), nullptr);
    ASSERT_NE(sites.GetSiteGroup(guard), nullptr);
    EXPECT_EQ(sites.GetSiteGroup(guard)->size(), 3u);
}

TEST_F(SiteTest, ASecondCreateReturnsTheFirstSiteInItsOwnGroup)
{
    const RenID a = MakeAt("a", Vec4(0, 0, 0, 1));
    SiteComp* first = sites.GetOrCreateSiteComp(a, "Guard");
    // An entity has at most one site. The second purpose is ignored: no "Snipe" group comes into
    // being and the site keeps its name and CRC.
    EXPECT_EQ(sites.GetOrCreateSiteComp(a, "Snipe"), first);
    EXPECT_STREQ(first->purpose, "Guard");
    EXPECT_EQ(first->purposeCrc, NameCrc("Guard"));
    EXPECT_EQ(sites.GetSiteGroup(NameCrc("Snipe")), nullptr);
    EXPECT_EQ(sites.GetOrCreateSiteComp(kNoRen, "Guard"), nullptr);
}

TEST_F(SiteTest, RandomSitesStepTheGlobalSeedOnceEvenForAOneSiteGroup)
{
    const RenID only = MakeAt("only", Vec4(0, 0, 0, 1));
    sites.GetOrCreateSiteComp(only, "Lonely");
    VintraMath::SetRandomSeed(1234);
    EXPECT_EQ(sites.GetRandomSite(NameCrc("Lonely"))->renID, only);
    // One choice still costs one draw. From 1234 the seed becomes 2054023850 + 1013904223 =
    // 3067928073, so skipping the draw for a single site would shift every later random number.
    EXPECT_EQ(VintraMath::GetRandomSeed(), 1234u * 1664525u + 1013904223u);

    // Over a group of three the draw picks the index the seed gives.
    RenID ids[3];
    for (int i = 0; i < 3; ++i) {
        ids[i] = MakeAt(("s" + std::to_string(i)).c_str(), Vec4(float(i), 0, 0, 1));
        sites.GetOrCreateSiteComp(ids[i], "Three");
    }
    for (uint32_t seed : {1u, 77u, 0xDEADBEEFu, 123456789u}) {
        VintraMath::SetRandomSeed(seed);
        const float f = VintraMath::RandomFloat();
        // The small subtraction keeps the top of the range inside the group: a draw of 1.0 gives
        // 2.999999, index 2, and 0.5 gives 1. A draw of 0 goes slightly negative, and max holds it
        // at 0.
        const int expected = std::max(0, int(f * 3.0f - 0.000001f));
        // The draw above moved the seed, so it is set again to make GetRandomSite see the same
        // number.
        VintraMath::SetRandomSeed(seed);
        EXPECT_EQ(sites.GetRandomSite(NameCrc("Three"))->renID, ids[expected]) << seed;
    }
}

TEST_F(SiteTest, AGroupNameLongerThanItsFieldIsCut)
{
    const std::string longName(300, 'q');
    SiteComp* site = sites.GetOrCreateSiteComp(MakeAt("a", Vec4(0, 0, 0, 1)), longName.c_str());
    ASSERT_NE(site, nullptr);
    // One character of the field is kept for the terminating zero. The CRC is taken from the uncut
    // name, so hashing the stored purpose would not find this group.
    EXPECT_EQ(std::strlen(site->purpose), SiteGroup::kNameSize - 1);
    EXPECT_EQ(site->purposeCrc, NameCrc(longName.c_str()));   // found by the whole name's CRC
    EXPECT_EQ(sites.GetRandomSite(NameCrc(longName.c_str())), site);
}

} // namespace
