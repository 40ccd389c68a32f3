#include "engine/entity/PhantomPool.h"
#include "engine/entity/tests/LocationTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <string>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// Test sectors: the placement's x picks the sector (0–9 A, 10–19 B, 20– C).
struct TestSector {
    bool visible;
};
TestSector gSectors[3];

class PhantomPoolTest : public LocationFixture {
protected:
    void SetUp() override
    {
        LocationFixture::SetUp();
        PhantomPoolReset();
        GetLocationHooks().sectorAtPoint = [](const Vec4& p) -> void* { return &gSectors[std::min(int(p.x) / 10, 2)]; };
        GetLocationHooks().sectorIsVisible = [](const void* s) { return static_cast<const TestSector*>(s)->visible; };
        static std::vector<RenID>* teleported = &mTeleported;
        teleported->clear();
        GetLocationHooks().teleported[size_t(LocationTeleportStep::VolumeEvents)] = [](Ren* ren, LocationComp*, int flag) {
            if (flag == 1)
                teleported->push_back(ren->renID);
        };
    }
    void TearDown() override
    {
        PhantomPoolReset();
        LocationFixture::TearDown();
    }
    // World population's use of a pool for one placement at x.
    RenID Populate(uint32_t key, int maxCount, float x)
    {
        PhantomPoolRegister(key, "crowd", maxCount);
        VintraMath::Mat44 m;
        m.m[3][0] = x;
        const float scale[3] = {1, 1, 1};
        RenPhantom* phantom = PhantomPoolAddPhantom(m, "placement", key, kNoRen, scale);
        if (phantom == nullptr || PhantomPoolRenCount(key) >= PhantomPoolMaxCount(key))
            return kNoRen;
        Ren* ren = Place("extra", x, 0, 0);
        phantom->renID = ren->renID;
        PhantomPoolAddRen(ren->renID, key);
        return ren->renID;
    }
    static std::vector<RenID> Standing(uint32_t key)
    {
        std::vector<RenID> out;
        for (const RenPhantom* p : PhantomPoolFind(key)->phantoms)
            out.push_back(p->renID);
        return out;
    }

    static inline std::vector<RenID> mTeleported;
};

} // namespace

TEST_F(PhantomPoolTest, EntitiesMoveFromHiddenPlacementsToVisibleOnesInOneFrame)
{
    gSectors[0].visible = true;
    gSectors[1].visible = false;
    gSectors[2].visible = false;
    std::vector<RenID> made;
    for (float x : {1.0f, 2.0f, 11.0f, 12.0f, 21.0f})
        made.push_back(Populate(7, 2, x));
    EXPECT_EQ(PhantomPoolRenCount(7), 2);
    const RenID a = made[0], b = made[1];
    ASSERT_NE(a, kNoRen);
    ASSERT_NE(b, kNoRen);
    EXPECT_EQ(made[2], kNoRen);

    PhantomPoolUpdate();  // the occupied sector is visible: nothing moves
    EXPECT_EQ(Standing(7), (std::vector<RenID>{a, b, 0, 0, 0}));

    gSectors[0].visible = false;  // the player turns
    gSectors[1].visible = true;
    PhantomPoolUpdate();
    EXPECT_EQ(Standing(7), (std::vector<RenID>{0, 0, a, b, 0}));
    EXPECT_EQ(RenGetPosition(a)->x, 11.0f);
    EXPECT_EQ(RenGetPosition(b)->x, 12.0f);
    EXPECT_EQ(mTeleported, (std::vector<RenID>{a, b}));
}

TEST_F(PhantomPoolTest, NothingMovesWithoutAnEmptyVisiblePlacement)
{
    gSectors[0].visible = false;
    gSectors[1].visible = false;
    gSectors[2].visible = true;
    const RenID a = Populate(3, 1, 1.0f);
    Populate(3, 1, 2.0f);
    PhantomPoolUpdate();
    EXPECT_EQ(Standing(3), (std::vector<RenID>{a, 0}));
    EXPECT_TRUE(mTeleported.empty());
}

TEST_F(PhantomPoolTest, AStaleHandleIsPassedOnWithoutMovingAnything)
{
    gSectors[0].visible = false;
    gSectors[1].visible = true;
    const RenID a = Populate(4, 1, 1.0f);
    Populate(4, 1, 11.0f);
    RenDestroy(a);
    PhantomPoolUpdate();
    EXPECT_EQ(Standing(4), (std::vector<RenID>{0, a}));
    EXPECT_TRUE(mTeleported.empty());
    EXPECT_EQ(PhantomPoolRenCount(4), 1);  // a destroyed entity still counts until unload
}

TEST_F(PhantomPoolTest, ScalesOutsideThePoolsRangeGetNoPhantom)
{
    PhantomPoolRegister(5, "crowd", 3);
    VintraMath::Mat44 m;
    const float small[3] = {0.05f, 1, 1}, large[3] = {1, 1, 12}, edge[3] = {0.1f, 10, 1};
    EXPECT_EQ(PhantomPoolAddPhantom(m, "p", 5, 0, small), nullptr);
    EXPECT_EQ(PhantomPoolAddPhantom(m, "p", 5, 0, large), nullptr);
    const RenPhantom* kept = PhantomPoolAddPhantom(m, "p", 5, 0, edge);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->nameCrc, NameCrc("p"));
    EXPECT_EQ(kept->poolKey, 5u);
    EXPECT_EQ(PhantomPoolAddPhantom(m, "p", 6, 0, edge), nullptr);  // no such pool
}

TEST_F(PhantomPoolTest, RegistrationWithoutACountOnlyReportsAndClearKeepsThePools)
{
    EXPECT_FALSE(PhantomPoolRegister(9, "none", 0));
    EXPECT_EQ(PhantomPoolFind(9), nullptr);
    EXPECT_TRUE(PhantomPoolRegister(9, "crowd", 4));
    EXPECT_TRUE(PhantomPoolRegister(9, "ignored", 0));
    EXPECT_STREQ(PhantomPoolFind(9)->name, "crowd");
    const std::string longName(300, 'n');
    EXPECT_TRUE(PhantomPoolRegister(9, longName.c_str(), 6));
    EXPECT_EQ(std::string(PhantomPoolFind(9)->name), longName.substr(0, 255));
    EXPECT_EQ(PhantomPoolMaxCount(9), 6);
    Populate(9, 6, 1.0f);
    PhantomPoolClear();
    ASSERT_NE(PhantomPoolFind(9), nullptr);
    EXPECT_TRUE(PhantomPoolFind(9)->phantoms.empty());
    EXPECT_EQ(PhantomPoolRenCount(9), 0);
    EXPECT_EQ(PhantomPoolMaxCount(9), 6);
    EXPECT_EQ(PhantomPoolRenCount(1234), 0);
}
