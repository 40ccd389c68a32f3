// The throw-target search over the AIs and social Rens around a thrown
// object, and each grip slot's automatic choice following the stick.

#include "game/powers/tests/GripTestSupport.h"

#include "game/camera/GameCamera.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/player/PlayerManager.h"
#include "game/schemas/GameSchemas.h"

#include "engine/root/EngineStartupOptions.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/root/MorvekEngine.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>

namespace {

using Morvek::RenID;

using GripTestSupport::GripTargetTest;
using Morvek::GameQuorvaneComp;
using Morvek::VurorGripThrowSearch;

constexpr float kDeg = 0.017453292f;

// A unit direction in the ground plane, the angle turned from +z toward +x.
VintraMath::Vec4 Heading(float degrees)
{
    return VintraMath::Vec4(std::sin(degrees * kDeg), 0.0f, std::cos(degrees * kDeg), 0.0f);
}

class ThrowTargetTest : public GripTargetTest {
protected:
    void SetUp() override
    {
        GripTargetTest::SetUp();
        object = Make("object", VintraMath::Vec4(0, 1, 0, 1));
    }
    // A Ren at the distance along the heading from the object, in the grid.
    RenID Place(const char* name, float degrees, float distance, float weight = 1.0f)
    {
        const VintraMath::Vec4 h = Heading(degrees);
        const RenID ren = Make(name, VintraMath::Vec4(h.x * distance, 1.0f, h.z * distance, 1));
        social.Add(social.grid, ren, weight);
        return ren;
    }
    RenID Find(const VintraMath::Vec4& direction, float range = 20.0f, float cone = -1.0f, float h = 30 * kDeg,
               float v = 30 * kDeg)
    {
        return GameQuorvaneComp::FindThrowTarget(owner, object, &direction.x, range, cone, h, v);
    }
    RenID object = 0;
};

TEST_F(ThrowTargetTest, NoDirectionOrNoLiveOriginFindsNothingWithoutAsking)
{
    Place("enemy", 0, 5);
    const float zero[3] = {};
    EXPECT_EQ(GameQuorvaneComp::FindThrowTarget(owner, object, zero, 20.0f, -1.0f, 0.5f, 0.5f), 0u);
    const RenID gone = Make("gone");
    Morvek::RenDestroy(gone);
    const VintraMath::Vec4 ahead = Heading(0);
    EXPECT_EQ(GameQuorvaneComp::FindThrowTarget(owner, gone, &ahead.x, 20.0f, -1.0f, 0.5f, 0.5f), 0u);
    EXPECT_EQ(GameQuorvaneComp::FindThrowTarget(owner, 0, &ahead.x, 20.0f, -1.0f, 0.5f, 0.5f), 0u);
    EXPECT_EQ(social.queries, 0);
    EXPECT_EQ(ai.queries, 0);
    EXPECT_NE(Find(ahead), 0u);
    EXPECT_EQ(ai.queries, 1);
    EXPECT_EQ(social.queries, 2);
}

TEST_F(ThrowTargetTest, TheConeOrThePyramidBoundsTheChoice)
{
    const RenID aside = Place("aside", 20, 5);
    struct Case {
        const char* what;
        float cone, horizontal, vertical;
        bool found;
    };
    const Case cases[] = {
        {"cone of 10 degrees", 10 * kDeg, -1, -1, false},
        {"cone of 30 degrees", 30 * kDeg, -1, -1, true},
        {"pyramid of 30 by 5 degrees", -1, 30 * kDeg, 5 * kDeg, true},
        {"pyramid of 10 by 30 degrees", -1, 10 * kDeg, 30 * kDeg, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Find(Heading(0), 20.0f, c.cone, c.horizontal, c.vertical), c.found ? aside : 0u) << c.what;
    // Beyond the range grown by the candidate's own radius: nothing.
    EXPECT_EQ(Find(Heading(20), 4.0f), 0u);
    social.grid.back().targetRadius = 1.5f;
    EXPECT_EQ(Find(Heading(20), 4.0f), aside);
}

TEST_F(ThrowTargetTest, TheBestScoreWinsAndSomeRensAreNeverChosen)
{
    const RenID central = Place("central", 2, 10);
    const RenID near = Place("near", 10, 2);
    // Nearer and a little off the throw beats farther and on it, by the default weights.
    EXPECT_EQ(Find(Heading(0)), near);
    Morvek::GetQuorvaneServices().targetPrefs.autoTargetDistInfluence = 0.0f;
    EXPECT_EQ(Find(Heading(0)), central);
    Morvek::GetQuorvaneServices().targetPrefs.autoTargetDistInfluence = 1.0f;

    // Untargetable, the thrower, the thrown object, what the grip holds: skipped.
    social.grid.back().targetPriorityWeight = 0.0f;   // "near"
    EXPECT_EQ(Find(Heading(0)), central);
    grip->FindOrAllocateSlot(central, false);
    EXPECT_EQ(Find(Heading(0)), 0u);
    social.Add(social.grid, object);
    const VintraMath::Vec4 ownerAt(0, 1, 6, 1);
    Morvek::RenRecordSetPosition(Morvek::RenGetRecord(owner), ownerAt);
    social.Add(social.grid, owner);
    EXPECT_EQ(Find(Heading(0)), 0u);
}

TEST_F(ThrowTargetTest, AnAIIsScoredThroughItsAIOnlyAndBeforeOtherRens)
{
    // Equal scores: the AI, visited first, wins over the listed Ren.
    const RenID listed = Make("listed", VintraMath::Vec4(-2, 1, 8, 1));
    social.Add(social.listed, listed);
    const RenID enemy = Make("enemy", VintraMath::Vec4(2, 1, 8, 1));
    ai.ais.push_back(enemy);
    social.Add(social.ofAIs, enemy);
    EXPECT_EQ(Find(Heading(0)), enemy);

    // The AI's grid entry is passed over: an AI untargetable through its AI is not chosen through the grid.
    social.ofAIs.back().targetPriorityWeight = 0.0f;
    social.Add(social.grid, enemy);
    social.listed.clear();
    EXPECT_EQ(Find(Heading(0)), 0u);
}

// The slot's choice, frame by frame, with the object at the origin and the
// current choice straight ahead (+z); the current choice itself is never a
// candidate here (untargetable), so only the rules keep it.
class AutoTargetTest : public ThrowTargetTest {
protected:
    void SetUp() override
    {
        ThrowTargetTest::SetUp();
        choice = Place("choice", 0, 10, 0.0f);
        slot = grip->FindOrAllocateSlot(object, true);
        grip->slots[slot].autoTarget = choice;
    }
    RenID Choose(float stickDegrees, float timer)
    {
        grip->slots[slot].retargetTimer = timer;
        grip->RecordInputDirection(Heading(stickDegrees));
        grip->ChooseThrowTarget(slot, search);
        return grip->slots[slot].autoTarget;
    }
    VurorGripThrowSearch search{20.0f, 30 * kDeg, 30 * kDeg};
    RenID choice = 0;
    int slot = -1;
};

TEST_F(AutoTargetTest, TheStickKeepsOrDropsTheChoiceByItsAngle)
{
    struct Case {
        const char* what;
        float stick, timer;
        bool kept;
    };
    const Case cases[] = {
        {"within 5 degrees", 3, 0.0f, true},
        {"at 20 degrees, the timer running", 20, 0.5f, true},
        {"at 20 degrees, the timer out", 20, 0.0f, false},
        {"at 50 degrees, the timer running", 50, 0.5f, false},
    };
    for (const Case& c : cases) {
        grip->slots[slot].autoTarget = choice;
        EXPECT_EQ(Choose(c.stick, c.timer), c.kept ? choice : 0u) << c.what;
    }
    // A kept choice holds for a moment.
    grip->slots[slot].autoTarget = choice;
    Choose(3, 0.0f);
    EXPECT_FLOAT_EQ(grip->slots[slot].retargetTimer, 0.001f);
}

TEST_F(AutoTargetTest, ACandidateReplacesTheChoiceByItsAngleFromIt)
{
    const RenID close = Place("close", 3, 10);      // 3 degrees from the choice, seen from the object
    const RenID apart = Place("apart", 40, 10);
    const RenID across = Place("across", 95, 10);
    social.grid[1].targetPriorityWeight = social.grid[2].targetPriorityWeight = social.grid[3].targetPriorityWeight = 0.0f;

    social.grid[1].targetPriorityWeight = 1.0f;   // only "close" is found
    EXPECT_EQ(Choose(3, 0.0f), choice);
    social.grid[1].targetPriorityWeight = 0.0f;

    social.grid[2].targetPriorityWeight = 1.0f;   // only "apart"
    EXPECT_EQ(Choose(40, 0.5f), choice);
    EXPECT_EQ(Choose(40, 0.0f), apart);
    social.grid[2].targetPriorityWeight = 0.0f;

    grip->slots[slot].autoTarget = choice;
    social.grid[3].targetPriorityWeight = 1.0f;   // only "across": at once, whatever the timer
    EXPECT_EQ(Choose(95, 0.5f), across);
    EXPECT_EQ(grip->slots[slot].retargetTimer, 0.0f);
    (void)close;
}

// A throw ability loaded from the catalog links the search entry that gives
// the cone and range; their tags are known by CRC alone and must be
// registered for the abilities' attribute maps to keep them.
class ThrowSearchAssetTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        Morvek::RegisterGripAbilityAttribSchema();
        std::vector<std::pair<std::string, std::string>> files;
        for (const char* name : {"throw", "search"})
            files.emplace_back(Path(name), std::string("<?xml version=\"1.0\"?>\n<Ability ver=\"1\"><strName>") + name +
                                               "</strName></Ability>\n");
        OpenRoom(files);
        Morvek::gpGameMessageMgr = new Morvek::GameMessageMgr;
        Morvek::gpVurorGripManager = new Morvek::VurorGripManager;
        owner = MakeAt("gripper", VintraMath::Vec4(0, 0, 0, 1));
        grip = Morvek::gpVurorGripManager->CreateVurorGripComp(owner);
        Morvek::gpVurorGripManager->InitVurorGripComp(owner);
    }
    void TearDown() override
    {
        locks.clear();
        delete Morvek::gpVurorGripManager;
        Morvek::gpVurorGripManager = nullptr;
        delete Morvek::gpGameMessageMgr;
        Morvek::gpGameMessageMgr = nullptr;
        WorldFixture::TearDown();
    }
    static std::string Path(const char* name) { return std::string("Plenk/Abilities/") + name + ".ability.xml"; }
    Ability* Pin(const char* name)
    {
        const Ability* def = nullptr;
        locks.emplace_back(Key(Path(name)), int(ASSET_TYPE_ABILITY), &def, kAutoLockNone);
        EXPECT_NE(def, nullptr) << name;
        return const_cast<Ability*>(def);
    }

    RenID owner = 0;
    Morvek::VurorGripComp* grip = nullptr;
    std::deque<AutoLockDefAsset> locks;
};

TEST_F(ThrowSearchAssetTest, TheThrowAbilitysSearchEntryGivesTheConeAndRange)
{
    Ability* throwDef = Pin("throw");
    Ability* searchDef = Pin("search");
    ASSERT_TRUE(throwDef && searchDef);
    Def::AttribMapSetInt(throwDef->mAbilityAttribs, Morvek::kGripSearchGroupAttrib, int32_t(Key(Path("search"))));
    Def::AttribMap& search = searchDef->mAbilityAttribs;
    Def::AttribMapSetFloat(search, Morvek::kGripSearchHorizontalAttrib, 30.0f);
    Def::AttribMapSetFloat(search, Morvek::kGripSearchVerticalAttrib, 20.0f);
    Def::AttribMapSetFloat(search, Morvek::kGripSearchCloseHorizontalAttrib, 60.0f);
    Def::AttribMapSetFloat(search, Morvek::kGripSearchCloseVerticalAttrib, 50.0f);
    Def::AttribMapSetFloat(search, Morvek::kGripSearchRangeAttrib, 15.0f);

    const RenID held = MakeAt("held", VintraMath::Vec4(0, 1, 0, 1));
    const int slot = grip->FindOrAllocateSlot(held, true);
    ASSERT_GE(slot, 0);
    VurorGripThrowSearch out;
    EXPECT_FALSE(grip->ReadThrowSearch(slot, out)) << "no throw ability";
    grip->slots[slot].throwAbility = Key(Path("throw"));
    ASSERT_TRUE(grip->ReadThrowSearch(slot, out));
    // An AI's grip reads the far cone whatever the camera does.
    EXPECT_NEAR(out.horizontalAngle, 30 * kDeg, 1e-6f);
    EXPECT_NEAR(out.verticalAngle, 20 * kDeg, 1e-6f);
    EXPECT_EQ(out.range, 15.0f);

    // The player's grip reads the close cone while the engine's game camera
    // is in one of its two close modes.
    MorvekEngine* engine = gpMorvekEngine;   // the world fixture's
    ASSERT_NE(engine, nullptr);
    engine->cameras.Create(Morvek::EngineStartupOptions{});
    Morvek::PlayerManager players;
    Morvek::gpPlayerManager = &players;
    players.GetOrCreateComp(owner, 0);
    struct Case {
        int mode;
        float horizontal, vertical;
    } const modes[] = {{28, 60, 50}, {25, 60, 50}, {26, 30, 20}, {Morvek::GameCamera::kFly, 30, 20}};
    for (const Case& c : modes) {
        engine->GetActiveCamera()->SetModeType(c.mode);
        ASSERT_TRUE(grip->ReadThrowSearch(slot, out));
        EXPECT_NEAR(out.horizontalAngle, c.horizontal * kDeg, 1e-6f) << c.mode;
        EXPECT_NEAR(out.verticalAngle, c.vertical * kDeg, 1e-6f) << c.mode;
    }
    players.DestroyAll();
    Morvek::gpPlayerManager = nullptr;
    engine->cameras.Destroy();

    // A link to an ability the catalog lacks reads nothing.
    Def::AttribMapSetInt(throwDef->mAbilityAttribs, Morvek::kGripSearchGroupAttrib, int32_t(Key(Path("missing"))));
    EXPECT_FALSE(grip->ReadThrowSearch(slot, out));
}

} // namespace
