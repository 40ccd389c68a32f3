// Visual-effect components: hook scales and emitter-node matrices, starting
// and stopping hooks on a Ren, and effect Rens made for effects alone.
#include "fx/effects/VfxManager.h"

#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace Morvek;
using VintraMath::Mat44;
using VintraMath::Vec4;

namespace {

// Exercises effect components first by themselves and then through their manager. A hook is
// addressed by its effect's id, with 0 standing for the main effect, and keeps its scale, node
// matrices and offset between calls. The first tests build a component on the stack and read back
// what it kept; later ones let the manager create Rens and look their components up by id. The
// last fixture adds a small sector table and checks how a Ren's sector bits become a lighting
// group mask. No frame is run, so a started hook here is one that is wanted.
constexpr uint32_t kGlow = 0x1111, kBeam = 0x2222;

class VfxCompTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RenInitTable(false);
        gpLocationManager = new LocationManager;
        gpVfxManager = &manager;
    }
    void TearDown() override
    {
        manager.DestroyAllComps();
        gpVfxManager = nullptr;
        RenDestroyAll(false);
        delete gpLocationManager;
        gpLocationManager = nullptr;
        RenDisposeTable();
    }
    VfxManager manager;
};

// Scales are checked through the getter, so what counts is the value kept and not the one passed
// in. Zero, negative and tiny positive components all end at the minimum: (-5, 0.00005, 1) is kept
// as (min, min, 1).
TEST_F(VfxCompTest, HookScalesAreRaisedToTheirMinimumAndZeroScalesTheMainEffect)
{
    VfxComp comp(1);
    comp.SetMainEffect(kGlow, Vec4(1, 1, 1, 1), false);
    const struct {
        Vec4 asked, kept;
    } cases[] = {
        {Vec4(2, 3, 4, 0), Vec4(2, 3, 4, 0)},
        {Vec4(0, 1, 0, 0), Vec4(VfxComp::kMinHookScale, 1, VfxComp::kMinHookScale, 0)},
        {Vec4(-5, 0.00005f, 1, 0), Vec4(VfxComp::kMinHookScale, VfxComp::kMinHookScale, 1, 0)},
    };
    for (const auto& c : cases) {
        comp.SetHookScale(c.asked, kBeam);
        const Vec4 kept = comp.GetHookScale(kBeam);
        EXPECT_FLOAT_EQ(kept.x, c.kept.x);
        EXPECT_FLOAT_EQ(kept.y, c.kept.y);
        EXPECT_FLOAT_EQ(kept.z, c.kept.z);
    }
    EXPECT_FLOAT_EQ(comp.GetHookScale(0x9999).z, 1.0f);   // never scaled

    // Id 0 reaches the main effect, so the new z shows both under kGlow and in mainScale. The w
    // passed is 0, yet mainScale.w stays at the 1 given by SetMainEffect.
    comp.SetHookScale(Vec4(1, 1, 7, 0), 0);
    EXPECT_FLOAT_EQ(comp.GetHookScale(kGlow).z, 7.0f);
    EXPECT_FLOAT_EQ(comp.mainScale.z, 7.0f);
    EXPECT_FLOAT_EQ(comp.mainScale.w, 1.0f);
}

// A hook's scale, offset or node matrix given with a NaN or infinite value
// keeps the one it had, said once with the owner.
TEST_F(VfxCompTest, NonFiniteHookValuesKeepTheLastGoodOnes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    VfxComp comp(5);
    // The hook has to be started first, because matrices set on a hook that was never started are
    // dropped and the lookups below would find nothing.
    comp.StartHook(kBeam);
    Mat44 good;
    good.m[3][0] = 5.0f;
    comp.SetHookNodeMatrix(good, kBeam, 0xA);
    comp.SetHookOffsetMatrix(good, kBeam);
    comp.SetHookScale(Vec4(2, 3, 4, 0), kBeam);
    const struct {
        const char* name;
        int row, column;
        float value;
    } cases[] = {{"NaN translation", 3, 0, nan}, {"infinite rotation", 0, 1, inf}, {"minus infinity", 2, 2, -inf}};
    // The capture spans every bad call below, so a message repeated for a later value would show
    // up in the log.
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mat44 bad = good;
        bad.m[c.row][c.column] = c.value;
        comp.SetHookNodeMatrix(bad, kBeam, 0xA);
        comp.SetHookOffsetMatrix(bad, kBeam);
        Vec4 scale(2, 3, 4, 0);
        // The column also picks the scale component, so x, y and z each get one bad value in turn.
        // In the last case z is minus infinity and must stay 4; treating it as an ordinary low
        // number would raise it to the minimum instead.
        scale[c.column] = c.value;
        comp.SetHookScale(scale, kBeam);
        ASSERT_NE(comp.FindHookNodeMatrix(kBeam, 0xA), nullptr);
        ASSERT_NE(comp.FindHookOffsetMatrix(kBeam), nullptr);
        // Comparing bytes shows that the whole matrix was left alone, not just the element that
        // was bad.
        EXPECT_EQ(std::memcmp(comp.FindHookNodeMatrix(kBeam, 0xA), &good, sizeof good), 0);
        EXPECT_EQ(std::memcmp(comp.FindHookOffsetMatrix(kBeam), &good, sizeof good), 0);
        const Vec4 kept = comp.GetHookScale(kBeam);
        EXPECT_EQ(kept.x, 2.0f);
        EXPECT_EQ(kept.y, 3.0f);
        EXPECT_EQ(kept.z, 4.0f);
    }
    // A first node matrix that is bad starts from the identity.
    Mat44 bad;
    // Node 0xB has no earlier matrix to fall back on, unlike 0xA above, so this covers the case
    // with no last good value.
    bad.m[3][1] = nan;
    comp.SetHookNodeMatrix(bad, kBeam, 0xB);
    ASSERT_NE(comp.FindHookNodeMatrix(kBeam, 0xB), nullptr);
    const Mat44 identity;
    EXPECT_EQ(std::memcmp(comp.FindHookNodeMatrix(kBeam, 0xB), &identity, sizeof identity), 0);
    // Ten bad calls were made, three setters in each of three cases and one more for the new node,
    // and exactly one line may come out.
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "effect: entity 5 was given a NaN or infinite value; the last good value is kept\n");
}

// Node matrices are stored per hook and node, so a lookup for another node of the same hook finds
// nothing. Stopping and killing both drop them, and a matrix has to be set again after the next
// start.
TEST_F(VfxCompTest, NodeMatricesReachOnlyARunningHookAndGoWithItsEffect)
{
    VfxComp comp(1);
    Mat44 m;
    m.m[3][0] = 5.0f;
    comp.SetHookNodeMatrix(m, kBeam, 0xA);
    EXPECT_EQ(comp.FindHookNodeMatrix(kBeam, 0xA), nullptr);   // nothing runs yet

    comp.StartHook(kBeam);
    comp.SetHookNodeMatrix(m, kBeam, 0xA);
    ASSERT_NE(comp.FindHookNodeMatrix(kBeam, 0xA), nullptr);
    EXPECT_FLOAT_EQ(comp.FindHookNodeMatrix(kBeam, 0xA)->m[3][0], 5.0f);
    EXPECT_EQ(comp.FindHookNodeMatrix(kBeam, 0xB), nullptr);

    comp.StopHook(kBeam);
    EXPECT_EQ(comp.FindHookNodeMatrix(kBeam, 0xA), nullptr);
    comp.StartHook(kBeam);
    comp.SetHookNodeMatrix(m, kBeam, 0xA);
    comp.KillHook(kBeam);
    EXPECT_EQ(comp.FindHookNodeMatrix(kBeam, 0xA), nullptr);
}

TEST_F(VfxCompTest, OffsetMatricesReachAWantedOrRunningHookAndGoWhenItsEffectIsLetGo)
{
    VfxComp comp(1);
    Mat44 m;
    m.m[3][2] = -0.25f;
    comp.SetHookOffsetMatrix(m, kBeam);
    EXPECT_EQ(comp.FindHookOffsetMatrix(kBeam), nullptr);   // nothing runs yet

    comp.StartHook(kBeam);
    comp.SetHookOffsetMatrix(m, kBeam);
    ASSERT_NE(comp.FindHookOffsetMatrix(kBeam), nullptr);
    EXPECT_FLOAT_EQ(comp.FindHookOffsetMatrix(kBeam)->m[3][2], -0.25f);
    EXPECT_EQ(comp.FindHookOffsetMatrix(kGlow), nullptr);

    for (const bool kill : {false, true}) {
        // The first pass starts a hook that is already wanted; the second starts it again after
        // the stop, which shows that a stopped hook accepts a new offset.
        comp.StartHook(kBeam);
        comp.SetHookOffsetMatrix(m, kBeam);
        if (kill)
            comp.KillHook(kBeam);
        else
            comp.StopHook(kBeam);   // the hook lets its effect die out alone
        EXPECT_EQ(comp.FindHookOffsetMatrix(kBeam), nullptr) << kill;
    }
}

// Starts are not counted: the second one finds the hook already there, so a single stop is enough
// to end the request.
TEST_F(VfxCompTest, AHookStartedTwiceEndsWithOneStop)
{
    VfxComp comp(1);
    comp.StartHook(kGlow);
    comp.StartHook(kGlow);
    EXPECT_TRUE(comp.IsHookWanted(kGlow));
    EXPECT_EQ(comp.hooks.size(), 2u);   // the main hook and one for the glow
    comp.StopHook(kGlow);
    EXPECT_FALSE(comp.IsHookWanted(kGlow));
}

TEST_F(VfxCompTest, AnEffectRenHasALocationAndItsEffectWaitsToBeStarted)
{
    // Spawning records the effect as the main one but leaves it switched off, so no hook is active
    // until something starts it.
    const RenID ren = manager.SpawnEffectRen(kGlow);
    ASSERT_NE(ren, 0u);
    ASSERT_NE(RenGetRecord(ren), nullptr);
    EXPECT_NE(RenGetRecord(ren)->location, nullptr);
    VfxComp* comp = manager.FindComp(ren);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->mainEffect, kGlow);
    EXPECT_FALSE(comp->mainOn);
    EXPECT_FALSE(comp->FindActiveHook());

    const RenID bare = manager.SpawnEffectRen(0);
    ASSERT_NE(bare, 0u);
    EXPECT_NE(bare, ren);
    EXPECT_EQ(manager.FindComp(bare)->mainEffect, 0u);

    EXPECT_TRUE(manager.StartEffectOnRen(kBeam, ren));
    EXPECT_TRUE(comp->IsHookWanted(kBeam));
    EXPECT_TRUE(manager.StopEffectOnRen(kBeam, ren));
    EXPECT_FALSE(comp->IsHookWanted(kBeam));

    // A destroyed Ren's id, the id 0 and a living Ren without an effect component are all answered
    // with false, so callers may pass ids that have gone stale.
    RenDestroy(bare);
    EXPECT_FALSE(manager.StartEffectOnRen(kBeam, bare));   // gone
    EXPECT_FALSE(manager.StartEffectOnRen(kBeam, 0));
    const Ren* plain = RenCreate("plain", 0);
    EXPECT_FALSE(manager.StopEffectOnRen(kBeam, plain->renID));   // no component
}

} // namespace

namespace {

// Four sectors: groups 3 and 5, one flagged for all groups, one without a number.
class SectorLightingGroups : public VfxCompTest {
protected:
    // Sector i gets index i, so bit i of a location's mask stands for row i of this table. A group
    // of -1 means that the sector has no number.
    void SetUp() override
    {
        VfxCompTest::SetUp();
        ResetSectors();
        const struct {
            bool all;
            int32_t group;
        } sectors[] = {{false, 3}, {false, 5}, {true, -1}, {false, -1}};
        for (int i = 0; i < 4; ++i) {
            Sector* sector = AppendSector();
            ASSERT_NE(sector, nullptr);
            sector->index = i;
            sector->allLightingGroups = sectors[i].all;
            sector->lightingGroup = sectors[i].group;
        }
    }
    void TearDown() override
    {
        // The masks were written by hand in In(), so they are cleared by hand while the location
        // components still exist, before the base class destroys them and before the sector table
        // is reset.
        for (RenID ren : placed)
            if (LocationComp* location = gpLocationManager->GetLocationCompMatrix(ren))
                location->sectors.sectors = 0;
        VfxCompTest::TearDown();
        ResetSectors();
    }
    // Writes the sector mask straight into the location, so a test can choose any combination of
    // bits, even ones past the table, without placing the Ren in space.
    RenID In(uint64_t sectors)
    {
        const RenID ren = RenCreate("lit", 0)->renID;
        gpLocationManager->GetOrCreateLocationComp(ren)->sectors.sectors = sectors;
        placed.push_back(ren);
        return ren;
    }
    std::vector<RenID> placed;
};

TEST_F(SectorLightingGroups, TheSectorsAnEffectIsInGiveItsGroupsOrLeaveThemUndetermined)
{
    const struct {
        const char* name;
        uint64_t sectors;
        uint32_t groups;
        bool undetermined;
    } rows[] = {
        {"groups 3 and 5", 0x3, 0x28, false},
        {"one flagged for all", 0x6, 0xFFFFFFFF, true},
        {"none numbered", 0x8, 0xFFFFFFFF, true},
        {"no sectors", 0x0, 0xFFFFFFFF, true},
        {"bits past the table count for nothing", 0x1 | (uint64_t(1) << 10), 0x8, false},
    };
    for (const auto& row : rows) {
        const VfxComp* comp = manager.GetOrCreateComp(In(row.sectors));
        // Starts as the opposite of what is expected, so a call that left the flag unwritten would
        // fail in every row.
        bool undetermined = !row.undetermined;
        EXPECT_EQ(comp->GetSectorLightingGroups(undetermined), row.groups) << row.name;
        EXPECT_EQ(undetermined, row.undetermined) << row.name;
    }
    const RenID unplaced = RenCreate("unplaced", 0)->renID;
    bool undetermined = false;
    EXPECT_EQ(manager.GetOrCreateComp(unplaced)->GetSectorLightingGroups(undetermined), 0xFFFFFFFFu);
    EXPECT_TRUE(undetermined) << "no location";

    // After a load only the determined ones take their sectors' groups.
    VfxComp* determined = manager.GetOrCreateComp(In(0x2));
    VfxComp* kept = manager.GetOrCreateComp(In(0x4));
    determined->lightingGroupMask = kept->lightingGroupMask = 0x7;   // what population gave
    manager.ApplySectorLightingGroups();
    EXPECT_EQ(determined->lightingGroupMask, 0x20u);
    EXPECT_EQ(kept->lightingGroupMask, 0x7u);
}

} // namespace
