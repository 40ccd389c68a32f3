// Activation streaming: the budgeted trades by distance to the player and
// to what it gripped, the load-group window, and when streaming is skipped.
#include "simulation/destruction/tests/DMMFrameTestSupport.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace DMMTest {
namespace {

using Morvek::DMMComp;
using VintraMath::Vec4;

class DMMStreamingTest : public DMMFrameFixture {
protected:
    void SetUp() override
    {
        DMMFrameFixture::SetUp();
        Current() = this;
        Morvek::DMMServices& s = Morvek::GetDMMServices();
        s.playerRen = [] { return Current()->player; };
        s.heldGripRen = [] { return Current()->gripped; };
        player = Placed("player", Vec4(0, 0.5f, 0.5f, 1));
    }
    void TearDown() override
    {
        Morvek::ResetSectors();
        AssetCatalog::SetLoadGroupNames(AssetCatalog::State(), nullptr, 0);
        Current() = nullptr;
        DMMFrameFixture::TearDown();
    }
    static DMMStreamingTest*& Current()
    {
        static DMMStreamingTest* current = nullptr;
        return current;
    }
    Morvek::RenID Placed(const char* name, const Vec4& at)
    {
        Morvek::Ren* ren = Morvek::RenCreate(name, 0);
        auto location = std::make_unique<Morvek::LocationComp>();
        location->matrix.m[3][0] = at.x, location->matrix.m[3][1] = at.y, location->matrix.m[3][2] = at.z;
        ren->location = location.get();
        mLocations.push_back(std::move(location));
        return ren->renID;
    }
    // A cube whose box starts at x (or at (x, y)), its squared distance from the player dx² + dy².
    DMMComp* At(const std::string& name, float x, bool active, float y = 0.0f)
    {
        DMMComp* comp = Cube(name.c_str(), x, active);
        if (comp)
            comp->mWorldBox = VintraMath::BoundingBox(Vec4(x, 0.5f + y, 0.5f, 0), Vec4(x + 1, 1.5f + y, 1.5f, 0));
        return comp;
    }
    static bool Active(const DMMComp* comp) { return comp->HasFlags(Morvek::kDMMActivated); }

    Morvek::RenID player = Morvek::kNoRen;
    Morvek::RenID gripped = Morvek::kNoRen;
};

TEST_F(DMMStreamingTest, WithFiftyAwakeANearerObjectWaitsForTheFarthestToSleepInAnEarlierFrame)
{
    std::vector<DMMComp*> awake;
    for (int i = 0; i < 50; ++i)
        awake.push_back(At("awake" + std::to_string(i), float(20 + i % 10), true));
    DMMComp* farthest = At("farthest", 45.0f, true);
    awake.push_back(farthest);
    awake.front()->mFlags2 |= Morvek::kDMM2ScriptActivated;   // pinned: counted out of the budget
    DMMComp* pinnedFar = At("pinned", 48.0f, true);
    pinnedFar->mFlags2 |= Morvek::kDMM2ScriptActivated;
    DMMComp* nearer = At("nearer", 5.0f, false);
    ASSERT_EQ(Manager().mActiveBreakables.size(), 52u);   // 50 in the budget

    Manager().StreamWithBudget();
    EXPECT_FALSE(Active(farthest)) << "the farthest goes first";
    EXPECT_TRUE(Active(pinnedFar)) << "a pinned object is never chosen";
    EXPECT_FALSE(Active(nearer)) << "not in the same frame";
    Manager().StreamWithBudget();
    EXPECT_TRUE(Active(nearer));
    EXPECT_EQ(Manager().mActiveBreakables.size(), 52u);
}

TEST_F(DMMStreamingTest, DistanceLimitsOfTheTrade)
{
    struct Case {
        const char* what;
        float nearX, nearY;   // the sleeping one
        float farX, farY;     // the awake one; farX < 0 for none
        bool roomy;           // else the sleeper's activation cannot be afforded
        bool nearWakes, farSleeps;
    };
    const float justUnder80 = std::sqrt(79.99f);
    const Case cases[] = {
        {"asleep at exactly 2500 stays asleep", 50, 0, -1, 0, true, false, false},
        {"asleep at 2401 wakes", 49, 0, -1, 0, true, true, false},
        {"awake at exactly 2500 counts as far", 10, 0, 50, 0, true, true, true},
        {"awake at 2401 within the budget stays", 10, 0, 49, 0, true, true, false},
        {"20 apart: no trade", 8, 4, 10, 0, false, false, false},
        {"20.01 apart: traded", justUnder80, 0, 10, 0, false, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Manager().DestroyAllComps();
        DMMComp* sleeper = At("sleeper" + std::to_string(n), c.nearX, false, c.nearY);
        DMMComp* awake = c.farX >= 0 ? At("awake" + std::to_string(n), c.farX, true, c.farY) : nullptr;
        ++n;
        if (!c.roomy)
            sleeper->mActivationSize = uint32_t(Morvek::kDMMActivationHeapSize);
        Manager().StreamWithBudget();
        EXPECT_EQ(Active(sleeper), c.nearWakes);
        if (awake) {
            EXPECT_EQ(!Active(awake), c.farSleeps);
        }
    }
}

TEST_F(DMMStreamingTest, AReleasedGripKeepsItsObjectAsAFocusForTwoAndAHalfSeconds)
{
    log.frameTime = 0.5f;
    gripped = Placed("gripped", Vec4(200, 0.5f, 0.5f, 1));
    DMMComp* first = At("first", 200.0f, false);
    Manager().StreamWithBudget();
    EXPECT_TRUE(Active(first)) << "next to the gripped object, far from the player";
    gripped = Morvek::kNoRen;
    // Four more half-second frames still measure from where the object was.
    for (int frame = 1; frame <= 5; ++frame) {
        SCOPED_TRACE(frame);
        DMMComp* next = At("next" + std::to_string(frame), 201.0f, false);
        Manager().StreamWithBudget();
        EXPECT_EQ(Active(next), frame <= 4);
    }
}

// Objects bound to sectors wake when the player's sectors take them in, not
// by distance; a world of at most two sectors takes everything in at first.
TEST_F(DMMStreamingTest, SectorBoundObjectsWakeWithThePlayersSectors)
{
    for (uint32_t sectorCount : {3u, 2u}) {
        SCOPED_TRACE(sectorCount);
        mManager.reset();   // the flag is worked out once per manager: each row starts a fresh one
        Use(std::make_unique<Morvek::DMMManager>(true, 0u, true));
        Manager().mSectorObjectCount = sectorCount;   // as many sectors as the world has, none with scenery
        const auto bound = [&](const std::string& name, uint64_t sectors) {
            DMMComp* comp = At(name + std::to_string(sectorCount), 3.0f, false);
            comp->mFlags |= Morvek::kDMMSectorBound;
            Morvek::RenGetRecord(comp->mRenID)->location->sectors.sectors = sectors;
            return comp;
        };
        DMMComp* here = bound("here", 0b001);
        DMMComp* there = bound("there", 0b100);
        uint64_t& playerSectors = Morvek::RenGetRecord(player)->location->sectors.sectors;
        playerSectors = 0b001;
        Manager().StreamWithBudget();
        EXPECT_TRUE(Active(here));
        EXPECT_EQ(Active(there), sectorCount <= 2) << "near, but bound to another sector";
        EXPECT_EQ(Manager().mPlayerSectors, 0b001u);
        Manager().StreamWithBudget();
        EXPECT_EQ(Active(there), sectorCount <= 2) << "only a change of sectors looks again";
        playerSectors = 0b100;
        Manager().StreamWithBudget();
        EXPECT_TRUE(Active(there));
        EXPECT_EQ(Manager().mPlayerSectors, 0b100u);
        Manager().mSectorObjectCount = 0;
        playerSectors = 0;
    }
}

TEST_F(DMMStreamingTest, TheLoadGroupWindowFollowsTheLowestVisibleGroup)
{
    Use(std::make_unique<Morvek::DMMManager>(true, 0u, false));
    const char* names[] = {"g0", "g1", "g2", "g3", "g4"};
    AssetCatalog::SetLoadGroupNames(AssetCatalog::State(), names, 5);
    std::vector<DMMComp*> inGroup;
    for (int g = 0; g < 5; ++g) {
        Morvek::Sector* sector = Morvek::AppendSector();
        ASSERT_NE(sector, nullptr);
        sector->loadGroup = g;
        DMMComp* comp = At("group" + std::to_string(g), float(3 * g), false);
        Morvek::RenGetRecord(comp->mRenID)->location->sectors.sectors = uint64_t(1) << g;
        inGroup.push_back(comp);
    }
    DMMComp* unsectored = At("unsectored", 30.0f, false);
    const auto groups = [&] {
        std::string s;
        for (DMMComp* comp : inGroup)
            s += Active(comp) ? '1' : '0';
        return s;
    };
    struct Step {
        uint64_t visible;   // sectors seen this frame
        const char* active; // groups 0..4 afterwards
        int window;
    };
    const Step steps[] = {
        {0b00010, "11100", 1},   // first window: g - 1 .. g + 1
        {0b00100, "01110", 2},   // up one: only group 0 sleeps, up to group 3 wakes
        {0b10100, "01110", 2},   // the lowest visible group counts
        {0b00010, "11100", 1},   // down one: group 0 wakes again, only group 3 sleeps
        {0b10000, "00011", 4},   // a jump of three: the old window goes, the new one comes
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.visible);
        log.visible = s.visible;
        Manager().StreamByLoadGroup();
        EXPECT_EQ(groups(), s.active);
        EXPECT_EQ(Manager().mStreamGroup, s.window);
        EXPECT_TRUE(Active(unsectored)) << "an object in no sector is always woken";
    }
}

TEST_F(DMMStreamingTest, CinematicsAndAStoppedClockSkipStreaming)
{
    struct Case {
        const char* what;
        bool paused;
        float dt;
        bool streams;
    };
    const Case cases[] = {
        {"a cinematic", true, 1.0f / 30.0f, false},
        {"a frame below 1e-5 s", false, 0.9e-5f, false},
        {"a frame of 1e-5 s", false, 1e-5f, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DMMComp* sleeper = At("sleeper" + std::to_string(n++), 5.0f, false);
        Manager().mStreamingPaused = c.paused;
        log.frameTime = c.dt;
        Manager().Think();
        EXPECT_EQ(Active(sleeper), c.streams);
        Manager().DestroyAllComps();
    }
}

} // namespace
} // namespace DMMTest
