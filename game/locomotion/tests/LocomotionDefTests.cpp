// Locomotion definitions read from ".locomotion.xml" files in a level pack:
// the start-up values of their fields, the failure asset for a missing one,
// context selection by name and the resolution of a context's values
// against the definition's defaults.

#include "game/locomotion/LocomotionDef.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "game/hooks/QuorvaneGame.h"
#include "tests/support/LocomotionWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using LocomotionWrite::Locomotion;
using Morvek::DefLocomotion;
using Morvek::LocomotionContext;

// Radians per degree, for stating expected values in the degrees the definitions use.
constexpr float kDeg = 0.017453292f;
// Used twice: Open writes a definition to this path, and the registered asset type is expected to
// name the same one.
const char kFailurePath[] = "Shared/Assets/FailureAssets/FailureAsset.locomotion.xml";

// The definition types are registered during set-up, before a test opens a pack. Each test then
// writes its definitions through Open and reads them back through a LocomotionDefHolder, so the
// XML reading, the catalog and the lookup functions are exercised together.
class LocomotionDefTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // The game's registration hook brings the locomotion schema.
        std::unique_ptr<Morvek::GameSpecificHooks> hooks(GameHooks::QuorvaneGame::Create());
        // The hooks object is gone when set-up ends; the registrations have to outlast it, since
        // the tests load definitions afterwards.
        hooks->RegisterGameDefTypes();
    }

    // Writes the definitions (name, file) and the failure asset, and opens the pack.
    void Open(const std::vector<std::pair<std::string, Locomotion>>& defs)
    {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& [name, def] : defs)
            files.emplace_back(LocomotionWrite::Path(name), LocomotionWrite::Write(def));
        Locomotion failure;
        // The single context named "Failure" is the mark by which a test tells that it was given
        // the fallback.
        failure.contexts = {{"Failure", {}}};
        files.emplace_back(kFailurePath, LocomotionWrite::Write(failure));
        OpenRoom(files);
    }
    // Built with the same path function Open uses for writing, so the key matches the file. A name
    // that was not written still yields a key, which is how the missing definition is asked for.
    static uint32_t KeyOf(const std::string& name) { return Key(LocomotionWrite::Path(name)); }
};

TEST_F(LocomotionDefTest, ADefinitionLoadsThroughTheCatalogWithItsStartUpValues)
{
    Locomotion empty;
    // One context without any field, so that everything read from it is a start-up value and not
    // something from the file.
    empty.contexts = {{"Nav", {}}};
    Open({{"sample", LocomotionWrite::NavAndCombat()}, {"empty", empty}});

    const DEF_ASSET* asset = FindDefAsset(NameCrc("ASSET_TYPE_LOCOMOTION"));
    ASSERT_NE(asset, nullptr);
    // Pins the hash to its literal value, so a change to the type's name or to the hash function
    // shows up here.
    EXPECT_EQ(NameCrc("ASSET_TYPE_LOCOMOTION"), 0x2EE7FBD6u);
    EXPECT_STREQ(asset->mAssetExtension, ".locomotion.xml");
    EXPECT_EQ(asset->mAssetFlags, 0x100u);   // flags 0, and preloadable once a pack opened
    EXPECT_STREQ(asset->mFailurePath, kFailurePath);
    EXPECT_EQ(asset->mDefType, Def::DefTypeFromName("DT_LOCOMOTION"));
    EXPECT_NE(Def::DefTypeFromName("DT_LOCOMOTION_CONTEXT"), 0u);

    Morvek::LocomotionDefHolder holder;
    ASSERT_TRUE(holder.Acquire(KeyOf("empty")));
    const DefLocomotion* def = holder.Get();
    ASSERT_NE(def, nullptr);
    // The definition's own fields start at 0 apart from the lean speed, while a context's speed
    // and turn blend start at -1, the mark for "not set, use the definition's".
    // mfMinYDistanceUseFlyNav below is a context field that starts at 0 instead.
    EXPECT_EQ(def->mfNormalNavLeanLerpSpeed, -1.0f);
    EXPECT_EQ(def->mfNormalNavMaxSpeed, 0.0f);
    EXPECT_EQ(def->mfCameraReorientDelay, 0.0f);
    EXPECT_STREQ(def->mJumpBackLandBlock, "");
    ASSERT_EQ(def->mContextCount, 1u);
    const LocomotionContext& c = def->mContextList[0];
    EXPECT_STREQ(c.mContextName, "Nav");
    EXPECT_EQ(c.mfNormalNavMaxSpeed, -1.0f);
    EXPECT_EQ(c.mfNormalNavTurnBlendFrame, -1.0f);
    EXPECT_EQ(c.mfMinYDistanceUseFlyNav, 0.0f);
    EXPECT_FALSE(c.mReenterCurrentStateOnContextSwitch);
    EXPECT_STREQ(c.mDirectSharpTurn90Block, "");
    // An empty name gives 0 rather than the hash of some text, so 0 can be read as "no animation".
    EXPECT_EQ(Morvek::LocomotionAnimCrc(c.mDirectNormalNavChore), 0u);

    // The holder is reused for a second definition, so the pointer has to be fetched again.
    ASSERT_TRUE(holder.Acquire(KeyOf("sample")));
    def = holder.Get();
    ASSERT_EQ(def->mContextCount, 2u);
    EXPECT_EQ(def->mfNormalNavMaxSpeed, 4.0f);
    EXPECT_STREQ(def->mJumpForwardLaunchChore, "Jump");
    const LocomotionContext* nav = Morvek::FindLocomotionContext(def, NameCrc("Nav"));
    ASSERT_NE(nav, nullptr);
    EXPECT_STREQ(nav->mDirectNormalNavIdleTurnBlock, "IdleTurn");
    EXPECT_TRUE(nav->mReenterCurrentStateOnContextSwitch);
    EXPECT_EQ(Morvek::LocomotionAnimCrc(nav->mDirectNormalNavChore), NameCrc("Locomotion"));
}

TEST_F(LocomotionDefTest, TheDefinitionStaysLockedWhileItIsHeld)
{
    Open({{"sample", LocomotionWrite::NavAndCombat()}});
    AssetCatalogItem* item = AssetCatalog::FindItem(KeyOf("sample"), NameCrc("ASSET_TYPE_LOCOMOTION"));
    ASSERT_NE(item, nullptr);
    {
        // The inner scope ends the holder's life while item stays in view, so the lock can be
        // watched both while held and after the destructor has run.
        Morvek::LocomotionDefHolder holder;
        ASSERT_TRUE(holder.Acquire(KeyOf("sample")));
        EXPECT_GT(item->mLockCount.load(), 0);
        // A refused unload is what the lock is for: the pointers a holder hands out stay usable
        // while it holds the definition.
        EXPECT_FALSE(AssetCatalog::UnloadAsset(item, false));
        EXPECT_NE(Morvek::FindLocomotionContext(holder.Get(), NameCrc("Combat")), nullptr);
    }
    EXPECT_EQ(item->mLockCount.load(), 0);
}

TEST_F(LocomotionDefTest, AMissingDefinitionGivesTheFailureAsset)
{
    Open({{"sample", LocomotionWrite::NavAndCombat()}});
    Morvek::LocomotionDefHolder holder;
    // Acquire succeeds for a missing definition too, so its result does not tell a caller that the
    // fallback was used; the contents do.
    ASSERT_TRUE(holder.Acquire(KeyOf("ghost")));
    ASSERT_NE(holder.Get(), nullptr);
    ASSERT_EQ(holder.Get()->mContextCount, 1u);
    EXPECT_STREQ(holder.Get()->mContextList[0].mContextName, "Failure");
}

TEST_F(LocomotionDefTest, ContextsAreFoundByNameAndTheFirstOfTwoSameNamedOnesWins)
{
    Locomotion twice;
    // Both contexts have the same name and differ in one value, so the speed shows which was
    // found: 1 for the first in file order, 2 for the second.
    twice.contexts = {{"Nav", {{"mfNormalNavMaxSpeed", "1"}}}, {"Nav", {{"mfNormalNavMaxSpeed", "2"}}}};
    Locomotion none;
    Open({{"twice", twice}, {"none", none}});
    Morvek::LocomotionDefHolder holder;
    ASSERT_TRUE(holder.Acquire(KeyOf("twice")));
    const LocomotionContext* nav = Morvek::FindLocomotionContext(holder.Get(), NameCrc("Nav"));
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->mfNormalNavMaxSpeed, 1.0f);
    EXPECT_EQ(Morvek::FindLocomotionContext(holder.Get(), NameCrc("Combat")), nullptr);

    // nav points into the definition held until now and is not used again once the holder moves
    // on.
    ASSERT_TRUE(holder.Acquire(KeyOf("none")));
    EXPECT_EQ(holder.Get()->mContextCount, 0u);
    EXPECT_EQ(Morvek::FindLocomotionContext(holder.Get(), NameCrc("Nav")), nullptr);
    // A null definition is answered like one without contexts, so a caller may pass on a holder's
    // result unchecked.
    EXPECT_EQ(Morvek::FindLocomotionContext(nullptr, NameCrc("Nav")), nullptr);
}

TEST_F(LocomotionDefTest, ContextValuesResolveAgainstTheDefaultsInTheActionsUnits)
{
    Open({{"sample", LocomotionWrite::NavAndCombat()}});
    Morvek::LocomotionDefHolder holder;
    ASSERT_TRUE(holder.Acquire(KeyOf("sample")));
    const DefLocomotion& def = *holder.Get();
    const Morvek::LocomotionContextValues nav = Morvek::ResolveLocomotionContext(def, *Morvek::FindLocomotionContext(&def, NameCrc("Nav")));
    // The test for "own value" is above -1, not above 0: -0.5 is negative and still counts as set.
    EXPECT_EQ(nav.speedFactorOld, -0.5f);              // above -1: the context's own
    EXPECT_EQ(nav.maxSpeed, 4.0f);                     // exactly -1: the default
    EXPECT_EQ(nav.speedFactorNew, 0.75f);
    EXPECT_FLOAT_EQ(nav.slowTurnMaxSpeed, 360.0f * kDeg);
    EXPECT_FLOAT_EQ(nav.idleTurnAngleTolerance, 45.0f * kDeg);
    EXPECT_FLOAT_EQ(nav.sharpTurn180AngleTolerance, 150.0f * kDeg);
    EXPECT_FLOAT_EQ(nav.idleTurnSpeed, 3.14159265f);   // radians per second either way
    // The same field has two units: taken as it is from the context, but converted from degrees
    // when it comes from the definition, as the Combat context shows below with 180 degrees
    // becoming 3.1416.
    EXPECT_FLOAT_EQ(nav.strafeSlowTurnMaxSpeed, 3.14f);  // a context's strafe limit is radians
    EXPECT_EQ(nav.leanLerpSpeed, -1.0f);

    const Morvek::LocomotionContextValues combat =
        Morvek::ResolveLocomotionContext(def, *Morvek::FindLocomotionContext(&def, NameCrc("Combat")));
    EXPECT_FLOAT_EQ(combat.strafeSlowTurnMaxSpeed, 180.0f * kDeg);  // the default's is degrees
    EXPECT_EQ(combat.speedFactorOld, 0.25f);

    struct Case {
        float context, fallback, expected;
    } const strafeLimits[] = {{0.0f, 0.0f, 1000.0f}, {-1.0f, 0.0f, 1000.0f}, {-1.0f, -90.0f, 1000.0f}, {2.0f, 0.0f, 2.0f}};
    for (const Case& c : strafeLimits) {
        // Plain zeroed structs are enough, since resolving needs neither the catalog nor a file;
        // the strafe limit is the only field set.
        DefLocomotion d{};
        LocomotionContext ctx{};
        d.mfStrafeNormalNavSlowTurnMaxSpeed = c.fallback;
        ctx.mfStrafeNormalNavSlowTurnMaxSpeed = c.context;
        EXPECT_FLOAT_EQ(Morvek::ResolveLocomotionContext(d, ctx).strafeSlowTurnMaxSpeed, c.expected) << c.context << " " << c.fallback;
    }
}

TEST_F(LocomotionDefTest, ManyContextsAndEmptyChoreNamesLoadClean)
{
    Locomotion many;
    for (int i = 0; i < 100; ++i)
        many.contexts.push_back({"Context" + std::to_string(i), {{"mDirectNormalNavChore", ""}, {"mDirectNormalNavBlock", ""}}});
    Open({{"many", many}});
    Morvek::LocomotionDefHolder holder;
    ASSERT_TRUE(holder.Acquire(KeyOf("many")));
    ASSERT_EQ(holder.Get()->mContextCount, 100u);
    const LocomotionContext* last = Morvek::FindLocomotionContext(holder.Get(), NameCrc("Context99"));
    // Comparing addresses shows that the lookup returns the entry inside the definition's own
    // list, not a copy, and that it reaches the very end of it.
    ASSERT_EQ(last, &holder.Get()->mContextList[99]);
    EXPECT_EQ(Morvek::LocomotionAnimCrc(last->mDirectNormalNavChore), 0u);
    EXPECT_EQ(Morvek::LocomotionAnimCrc(last->mDirectNormalNavBlock), 0u);
}

} // namespace
