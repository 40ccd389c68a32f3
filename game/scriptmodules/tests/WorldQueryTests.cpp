// Scripts asking about and acting on the world around a character: the
// living AIs in a volume, ground at an offset (a real ray against a real
// body), getting up, the physical behaviours' recovery limits, the end of a
// driver animation, the skiff's debug spline and a finishing move's push bolt.
#include "game/scriptmodules/tests/GameScriptTestSupport.h"

#include "game/components/EventComp.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventManager.h"
#include "game/components/FinishingMoveManager.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/ProjectileManager.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "animation/gamelayer/SplineManager.h"
#include "engine/entity/LocationComp.h"
#include "game/powers/AbilityRef.h"
#include "physics/CollisionSystem.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"

#include "engine/world/tests/WorldTestSupport.h"

#include <string>
#include <vector>

using namespace GameScriptTest;
using namespace Morvek;

namespace {

class WorldQueryTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        StartHost();
    }
    void TearDown() override
    {
        WorldTest::UseCollisionWorld(nullptr);
        Fixture::TearDown();
    }
};

TEST_F(WorldQueryTest, OnlyLivingAIsInsideTheVolumeAreListed)
{
    const RenID inside = MakeAI("inside", VintraMath::Vec4(1, 0, 1, 1));
    MakeAI("outside", VintraMath::Vec4(6, 0, 0, 1));
    const RenID dead = MakeAI("dead", VintraMath::Vec4(-1, 0, 0, 1));
    gpGameManager->FindGameComp(dead)->health.SetValue(0.0f);
    MakeCharacter("bystander", VintraMath::Vec4(0, 0, 0, 1));   // inside, but no AI
    const RenID box = MakePlain("box", VintraMath::Vec4(0, 0, 0, 1));
    VolumeComp* volume = gpVolumeManager->GetOrCreateComp(box);
    volume->SetShapeType(kVolumeShapeBox);
    volume->SetExtents(VintraMath::Vec4(4, 4, 4, 0));
    MakePlain("empty");

    ASSERT_TRUE(Run("found = ai.GetAllInVolume(box)"));
    EXPECT_EQ(Eval("#found"), "1");
    EXPECT_EQ(Eval("found[1] == inside"), "true");
    (void)inside;
    EXPECT_EQ(Eval("#ai.GetAllInVolume(empty)"), "0");

    // The volume follows its owner.
    RenRecordSetPosition(RenGetRecord(box), VintraMath::Vec4(6, 0, 0, 1));
    ASSERT_TRUE(Run("found = ai.GetAllInVolume(box)"));
    EXPECT_EQ(Eval("#found"), "1");
    EXPECT_EQ(Eval("found[1] == outside"), "true");
}

// A 2 × 2 floor at x in [4, 6], z in [-1, 1], its top at 0; the Ren stands at the origin.
TEST_F(WorldQueryTest, GroundAtAnOffsetIsFoundByARayTurnedWithTheRensHeading)
{
    MorvekPhysicsEntity_Havok* floor = PhysicsFixture::Cube(hkpMotion::MOTION_FIXED, -1.0f, 1.0f, 5.0f);
    floor->SetTypeFlags(MorvekCollisionFlags::kStatic);
    ASSERT_TRUE(rig.world->AddEntity(floor));
    WorldTest::UseCollisionWorld(rig.world);
    const RenID hero = MakeAI("hero");
    struct Case {
        float heading;   // degrees about the vertical axis, 0 facing +z
        const char* offset;
        const char* ground;
    };
    const float kQuarter = 90.0f;
    const Case cases[] = {
        {kQuarter, "Vector(0, 0, 5)", "true"},    // facing +x: forward 5 is the floor
        {0.0f, "Vector(0, 0, 5)", "false"},       // facing +z: forward 5 is empty
        {0.0f, "Vector(5, 0, 0)", "true"},        // 5 to the right of +z is +x
        {kQuarter, "Vector(0, 2, 5)", "false"},   // 2 up: the ray stops 1 below, above the floor
        {kQuarter, "Vector(0, 0.5, 5)", "true"},
        {-kQuarter, "Vector(0, 0, -5)", "true"},  // facing -x, backward
    };
    for (const Case& c : cases) {
        RenRecordSetHeading(RenGetRecord(hero), VintraMath::Vec4(0, 1, 0, 0), c.heading);
        EXPECT_EQ(Eval(std::string("ai.CanMoveToOffset(hero, ") + c.offset + ")"), c.ground) << c.heading << " " << c.offset;
    }
    MakePlain("rock");
    EXPECT_EQ(Eval("ai.CanMoveToOffset(nil, Vector(0, 0, 0))"), "false");
}

TEST_F(WorldQueryTest, GettingUpIsWhatTheMoveSetReports)
{
    const RenID hero = MakeAI("hero");
    EXPECT_EQ(Eval("ai.IsGettingUp(hero)"), "false");
    WriteSignal(manager.GetMoveSetStateMachine(hero)->Layer(0).outSignals, kOut_GettingUp, true);
    EXPECT_EQ(Eval("ai.IsGettingUp(hero)"), "true");
    MakePlain("rock");
    EXPECT_EQ(Eval("ai.IsGettingUp(rock)"), "false");
    EXPECT_EQ(Eval("ai.IsRenProne(rock)"), "false");
}

TEST_F(WorldQueryTest, RecoveryLimitsReachTheAnimationComponentsStationaryTest)
{
    const RenID hero = MakeAI("hero");
    gpAnimationManager->CreateAnimationComp(hero, 0);
    AnimationComp* animation = gpAnimationManager->GetAnimationComp(hero);
    ASSERT_NE(animation, nullptr);
    animation->SetStationaryTimers(1.0f, 0.5f, 2.0f, false);
    ASSERT_TRUE(Run("ai.SetBehaviorRecoveryParameters(hero, 3.5, 0.25)"));
    EXPECT_FLOAT_EQ(animation->stationaryTime, 3.5f);
    EXPECT_FLOAT_EQ(animation->minAverageSpeed, 0.25f);
    EXPECT_FLOAT_EQ(animation->checkDelay, 0.0f);
    EXPECT_FALSE(Run("ai.SetBehaviorRecoveryParameters(hero, 3.5)"));   // both numbers are required
}

TEST_F(WorldQueryTest, StoppingADriverAnimationClearsItsAvoidanceExemption)
{
    const RenID driver = MakeAI("driver");
    MakePlain("skiff");
    EventComp* events = EventsOf(driver);
    ASSERT_NE(events, nullptr);
    events->mobilityFlags = kEventAvoidExempt | kEventJumping;
    ASSERT_TRUE(Run("animation.StopAIDriverAnimation(driver, skiff)"));
    EXPECT_EQ(events->mobilityFlags, kEventJumping);
}

// Without a renderer the lines go nowhere; the call still walks the spline.
TEST_F(WorldQueryTest, TheSkiffDebugDrawWalksTheSplineOfTheSecondRenAndChecksTheChore)
{
    SplineManager splines;
    gpSplineManager = &splines;
    MakeAI("skiff");
    const RenID rail = MakePlain("rail");
    SplineComp* path = splines.GetOrCreateComp(rail);
    ASSERT_NE(path, nullptr);
    path->InsertKnot(0, VintraMath::Vec4(0, 0, 0));
    path->InsertKnot(1, VintraMath::Vec4(5, 0, 0));
    EXPECT_TRUE(Run("animation.DebugSkiff(skiff, rail, 'Land', 'Touch', 'root')"));
    EXPECT_TRUE(Run("animation.DebugSkiff(skiff, nil, 'Land', 'Touch', 'root')"));
    EXPECT_FALSE(Run("animation.DebugSkiff(skiff, rail, {}, 'Touch', 'root')"));   // a chore must be a name or an id
    splines.DestroyAllComps();
    gpSplineManager = nullptr;
}

// Flight switches the AI's mover off its gravity step, from the script and
// for a driver on its vehicle.
TEST_F(WorldQueryTest, FlyingTakesTheMoverOffGravityAndLandingPutsItBack)
{
    MobilityManager mobility;
    gpMobilityManager = &mobility;
    const RenID hero = MakeAI("hero");
    MakePlain("skiff");
    MobilityComp* mover = mobility.GetOrCreateMobilityComp(hero);
    ASSERT_NE(mover, nullptr);
    const AIComp* ai = gpAIManager->GetAIComp(hero);
    struct Case {
        const char* call;
        bool flying;
    };
    const Case cases[] = {
        {"ai.SetIsFlying(hero, true)", true},
        {"ai.SetIsFlying(hero)", false},
        {"animation.StartAIDriverAnimation(hero, 'Drive', 'Sit', skiff, 'seat')", true},
        {"animation.StopAIDriverAnimation(hero, skiff)", false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Run(c.call)) << c.call;
        EXPECT_EQ(ai->IsFlying(), c.flying) << c.call;
        EXPECT_EQ(mover->applyGravity, !c.flying) << c.call;
    }
    mobility.DestroyAllComps();
    gpMobilityManager = nullptr;
}

// Records the launches it is asked for.
class LaunchRecorder : public ProjectileManager {
public:
    RenID Launch(int kind, const VintraMath::Vec4& start, const VintraMath::Vec4& direction, float speed, float time,
                 RenID owner, RenID target, const AbilityAssetKey& ability, RenID) override
    {
        launches.push_back({kind, start, direction, speed, time, owner, target, ability});
        return 0;
    }
    struct Entry {
        int kind;
        VintraMath::Vec4 start, direction;
        float speed, time;
        RenID owner, target;
        AbilityAssetKey ability;
    };
    std::vector<Entry> launches;
};

class FinishingBoltTest : public WorldQueryTest {
protected:
    void SetUp() override
    {
        WorldQueryTest::SetUp();
        gpProjectileManager = &projectiles;
        gpFinishingMoveManager = new FinishingMoveManager;   // the world's attachment manager is there already
    }
    void TearDown() override
    {
        delete gpFinishingMoveManager;
        gpFinishingMoveManager = nullptr;
        gpProjectileManager = nullptr;
        WorldQueryTest::TearDown();
    }
    // A locator Ren at the point, attached in place to the parent.
    void Locator(const char* name, RenID parent, const VintraMath::Vec4& at)
    {
        const RenID locator = MakePlain(name, at);
        ASSERT_TRUE(gpAttachmentManager->GetOrCreateComp(parent)->AttachRen(locator));
    }
    LaunchRecorder projectiles;
};

TEST_F(FinishingBoltTest, APushBoltFliesFromTheRensLocatorToItsPartnersLocator)
{
    const RenID hero = MakeCharacter("hero", VintraMath::Vec4(0, 0, 0, 1));
    const RenID victim = MakeCharacter("victim", VintraMath::Vec4(0, 0, 4, 1));
    const std::string call = "game.FinishingMoveProjectileEffect(hero, 'hand', 'chest', 12, 3)";
    ASSERT_TRUE(Run(call));   // no finishing-move component
    gpFinishingMoveManager->CreateFinishingMoveComp(hero);
    FinishingMoveComp* move = gpFinishingMoveManager->GetFinishingMoveComp(hero);
    ASSERT_NE(move, nullptr);
    ASSERT_TRUE(Run(call));   // no partner
    move->partner = victim;
    Locator("hand", hero, VintraMath::Vec4(0, 1, 1, 1));
    ASSERT_TRUE(Run("game.FinishingMoveProjectileEffect(hero, 'hand', 'nowhere', 12, 3)"));
    EXPECT_TRUE(projectiles.launches.empty());
    // Without both locators the numbers are never read.
    EXPECT_TRUE(Run("game.FinishingMoveProjectileEffect(hero, 'hand', 'nowhere')"));
    Locator("chest", victim, VintraMath::Vec4(0, 1, 4, 1));
    ASSERT_TRUE(Run(call));
    ASSERT_EQ(projectiles.launches.size(), 1u);
    const LaunchRecorder::Entry& bolt = projectiles.launches[0];
    EXPECT_EQ(bolt.kind, 2);
    EXPECT_FLOAT_EQ(bolt.start.z, 1.0f);
    EXPECT_NEAR(bolt.direction.x, 0.0f, 1e-6f);
    EXPECT_NEAR(bolt.direction.z, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(bolt.speed, 12.0f);
    EXPECT_FLOAT_EQ(bolt.time, 3.0f);
    EXPECT_EQ(bolt.owner, hero);
    EXPECT_EQ(bolt.target, victim);
    AbilityAssetKey push;
    AbilityRef::SetInGroup(push, AssetCatalog::AssetNameCrc("Plenk/runtime/abilities/VurorPowers/VurorPush.abilitygroup.xml", false),
                           "Vazid Push");
    EXPECT_TRUE(bolt.ability == push);
    EXPECT_FALSE(Run("game.FinishingMoveProjectileEffect(hero, 'hand', 'chest')"));   // now the speed is required

    // Locators in one place give no direction: nothing is launched.
    Locator("palm", hero, VintraMath::Vec4(0, 1, 4, 1));
    ASSERT_TRUE(Run("game.FinishingMoveProjectileEffect(hero, 'palm', 'chest', 12, 3)"));
    EXPECT_EQ(projectiles.launches.size(), 1u);
}


// The scripts hide what stands in a volume on the character's component and
// show it again; a character without one, or a Ren that is no volume, hides nothing.
TEST_F(FinishingBoltTest, ScriptsHideAndShowWhatTheFinishingMoveHides)
{
    const RenID hero = MakeCharacter("hero", VintraMath::Vec4(0, 0, 0, 1));
    const RenID crate = MakePlain("crate", VintraMath::Vec4(0, 0, 2, 1));
    ASSERT_TRUE(Run("game.FinishingMoveRestoreHiddenObjects(hero)"));   // no component
    gpFinishingMoveManager->CreateFinishingMoveComp(hero);
    FinishingMoveComp* move = gpFinishingMoveManager->GetFinishingMoveComp(hero);
    ASSERT_NE(move, nullptr);
    ASSERT_TRUE(Run("game.FinishingMoveHideObjectsInVolume(hero, crate)"));   // no volume there
    EXPECT_TRUE(move->hiddenObjects.empty());
    RenSetVisible(crate, false, true);
    move->hiddenObjects.push_back(crate);
    ASSERT_TRUE(Run("game.FinishingMoveRestoreHiddenObjects(hero)"));
    EXPECT_NE(RenGetRecord(crate)->flags & kRenFlagVisible, 0u);
    EXPECT_TRUE(move->hiddenObjects.empty());
}

} // namespace
