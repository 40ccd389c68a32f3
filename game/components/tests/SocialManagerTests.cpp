// The social system over components of real entities: recent attackers and
// radial damage's credit, factions and relations, extended ranges and the
// grid, and projectiles standing with their shooters.

#include "game/components/QuorvaneServices.h"
#include "game/components/SocialManager.h"
#include "game/schemas/CampaignSchema.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "physics/CollisionListeners.h"
#include "physics/tests/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace Morvek;

namespace {

// Each test starts with a fresh entity table, clock, service table and hooks, since all of these
// are global. The social manager is installed before its services are bound, and in TearDown the
// managers go before the entity table is disposed of.
class SocialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RenInitTable(false);
        MorvekResetEngineTime();
        ResetQuorvaneServices();
        ResetGameCompHooks();
        gpLocationManager = new LocationManager;
        social = new SocialManager;
        gpSocialManager = social;
        BindSocialServices();
    }
    void TearDown() override
    {
        // The collision listener's handoff is static and outlives the manager, so it is cleared
        // before the manager is deleted.
        AttackerCollisionListener::SetHandoff(nullptr);
        delete social;
        gpSocialManager = nullptr;
        delete gpLocationManager;
        gpLocationManager = nullptr;
        ResetQuorvaneServices();
        ResetGameCompHooks();
        MorvekResetEngineTime();
        RenDisposeTable();
    }
    // Makes an entity with a location and an initialised social component. The position is set
    // before the social component exists, and the counter gives each entity its own name.
    RenID Make(const VintraMath::Vec4& at = VintraMath::Vec4(0, 0, 0, 1), const char* faction = nullptr,
               uint32_t flags = eSocialFlagsEnemy)
    {
        const std::string name = "ren" + std::to_string(++made);
        Ren* ren = RenCreate(name.c_str(), 0);
        gpLocationManager->GetOrCreateLocationComp(ren->renID);
        RenRecordSetPosition(ren, at);
        social->CreateSocialComp(ren->renID, eTargetPriorityEnemy, faction ? NameCrc(faction) : 0, faction);
        social->InitSocialComp(ren->renID);
        // Written after InitSocialComp so that the flags asked for are the ones in force, whatever
        // the initialisation chose.
        social->GetSocialComp(ren->renID)->socialFlags = flags;
        return ren->renID;
    }
    // Dereferences without a check, so it may be used only for an entity whose social component
    // still exists.
    SocialComp& Comp(RenID ren) { return *social->GetSocialComp(ren); }

    SocialManager* social = nullptr;
    int made = 0;
};

TEST_F(SocialTest, AnAttackIsRecentForUnderFourSeconds)
{
    const RenID victim = Make(), attacker = Make();
    gEngineGameTime = 10.0f;
    Comp(victim).SetLastAttacker(attacker, 3);
    // 3.9 seconds after the attack it still counts; at 14.0 exactly four have passed and the
    // answer is 0, so the limit itself is excluded.
    gEngineGameTime = 13.9f;
    EXPECT_EQ(SocialGetRecentAttackerOf(victim), attacker);
    gEngineGameTime = 14.0f;
    EXPECT_EQ(SocialGetRecentAttackerOf(victim), 0u);

    // A kind of 0 keeps the last one given.
    Comp(victim).SetLastAttacker(attacker, 0x10000);
    EXPECT_EQ(Comp(victim).attackKind, 3);
}

TEST_F(SocialTest, RadialDamageIsCreditedToTheSourcesRecentAttacker)
{
    // The fixture knows nothing of this manager, so the test deletes it and clears the global
    // itself.
    gpGameManager = new GameManager;
    // The blast has radius 5 around the origin: the victim at 1 is inside it, the thrower at 50
    // well outside.
    const RenID barrel = Make(), thrower = Make(VintraMath::Vec4(50, 0, 0, 1)), victim = Make(VintraMath::Vec4(1, 0, 0, 1));
    GameComp* hurt = gpGameManager->GetOrCreateGameComp(victim);
    hurt->SetMaxHealth(100.0f);
    hurt->SetHealth(100.0f);
    gEngineGameTime = 5.0f;
    Comp(barrel).SetLastAttacker(thrower, 0);
    gEngineGameTime = 6.0f;
    gpGameManager->DoRadialDamage(VintraMath::Vec4(0, 0, 0, 1), 5.0f, barrel, 10.0f, 0, true);
    // The attack on the barrel is one second old, so its attacker gets the credit, while the
    // source remains the barrel.
    EXPECT_EQ(hurt->LastDamage().attacker, thrower);
    EXPECT_EQ(hurt->LastDamage().source, barrel);

    // Now 15 seconds lie between the attack and the blast, past the four-second limit.
    gEngineGameTime = 20.0f;   // long ago: the barrel itself
    gpGameManager->DoRadialDamage(VintraMath::Vec4(0, 0, 0, 1), 5.0f, barrel, 10.0f, 0, true);
    EXPECT_EQ(hurt->LastDamage().attacker, barrel);
    delete gpGameManager;
    gpGameManager = nullptr;
}

TEST_F(SocialTest, FactionlessRensRelateAsFactionZeroButDamageScalesOnlyBetweenFactions)
{
    // Faction 0 is the player's: enemies of everyone else.
    const RenID player = Make(VintraMath::Vec4(), "Player"), loner = Make(), rebel = Make(VintraMath::Vec4(), "Rebels");
    EXPECT_EQ(Comp(player).faction, 0);
    // The loner's own faction stays -1. Only the relation lookup reads it as 0, which makes it an
    // ally of the player and an enemy of the rebels.
    EXPECT_EQ(Comp(loner).faction, -1);
    EXPECT_EQ(social->GetRelation(loner, player), kRelationAllies);   // row 0, column 0
    EXPECT_EQ(social->GetRelation(loner, rebel), kRelationEnemies);
    EXPECT_EQ(social->GetRelation(rebel, player), kRelationEnemies);

    // The first name is the row and the second the column, matching the argument order of
    // factionDamageFactor below.
    social->SetFactionDamageMultiplier(NameCrc("Rebels"), NameCrc("Player"), 2.0f);
    const QuorvaneServices& services = GetQuorvaneServices();
    EXPECT_FLOAT_EQ(services.factionDamageFactor(services.faction(rebel), services.faction(player)), 2.0f);
    EXPECT_EQ(services.faction(loner), -1);   // the damage path scales only with two factions

    // Corpses and objects stand with nobody.
    Comp(player).socialFlags |= eSocialFlagsCorpse;
    EXPECT_EQ(social->GetRelation(rebel, player), kRelationNeutral);
}

TEST_F(SocialTest, SixteenFactionsAtMostAndUnknownNamesChangeNothing)
{
    // GetFactionIndex registers an unknown name at the next free index. Index 0 is already the
    // player's, so the loop starts at 1 and fills the table.
    for (int i = 1; i < kMaxFactions; ++i)
        EXPECT_EQ(social->GetFactionIndex(NameCrc(("f" + std::to_string(i)).c_str())), i);
    EXPECT_EQ(social->GetFactionIndex(NameCrc("seventeenth")), -1);
    EXPECT_EQ(social->FindFactionIndex(NameCrc("seventeenth")), -1);
    // A full table refuses new names but still answers for the ones it holds.
    EXPECT_EQ(social->GetFactionIndex(NameCrc("f3")), 3);

    const RenID a = Make(VintraMath::Vec4(), "f1"), b = Make(VintraMath::Vec4(), "f2");
    EXPECT_EQ(social->GetRelation(a, b), kRelationNeutral);
    // One of the two names is unknown, so the whole call is dropped and the pair stays neutral.
    social->SetFactionState(NameCrc("f1"), NameCrc("seventeenth"), kRelationEnemies);
    EXPECT_EQ(social->GetRelation(a, b), kRelationNeutral);
    social->SetFactionState(NameCrc("f1"), NameCrc("f2"), kRelationEnemies);
    // Set as f1 towards f2 but read from b to a, which shows that a relation is stored in both
    // directions.
    EXPECT_EQ(social->GetRelation(b, a), kRelationEnemies);
    social->SetAllAsEnemies();
    // Making all factions enemies leaves a faction allied with itself.
    EXPECT_EQ(social->GetRelation(a, a), kRelationAllies);

    social->DestroyAll();   // the factions start over
    EXPECT_EQ(social->FindFactionIndex(NameCrc("f1")), -1);
}

TEST_F(SocialTest, ExtendedRangeIsCappedAndReachesGridQueries)
{
    // 320 metres at 10 per cell make 32 cells along each side.
    social->SetWorldBounds(VintraMath::Vec4(0, -50, 0, 1), VintraMath::Vec4(320, 50, 320, 1));   // 10 m cells
    const RenID wide = Make(VintraMath::Vec4(145, 0, 100, 1));
    const RenID plain = Make(VintraMath::Vec4(108, 0, 100, 1));
    // Asks for more range than is allowed, so the stored radius is the cap and not 50.
    social->SetupTargeting(wide, eTargetPriorityEnemy, 50.0f, 0, nullptr);
    EXPECT_FLOAT_EQ(Comp(wide).targetRadius, kMaxExtendedTargetableRange);

    CompsInRadius<SocialComp> found;
    // The wide one is 45 from the centre, 35 beyond the query's radius of 10, and is found because
    // the grid query adds the target's own range. The other is 8 away and needs no help.
    ASSERT_EQ(social->GetSocialCompsInGridRadius(VintraMath::Vec4(100, 0, 100, 1), 10.0f, found, 10), 2);
    // Out of reach of a plain query.
    EXPECT_EQ(social->GetSocialCompsInRadius(VintraMath::Vec4(100, 0, 100, 1), 10.0f, found, 10), 1);
    EXPECT_EQ(found.comps[0]->renID, plain);

    // Moving carries a component from cell to cell; the grid finds it where it went.
    RenRecordSetPosition(RenGetRecord(plain), VintraMath::Vec4(300, 0, 300, 1));
    // 300 / 10 is cell 30. The cell is updated by the move itself, with no think in between.
    EXPECT_EQ(Comp(plain).cellX, 30);
    EXPECT_EQ(social->GetSocialCompsInGridRadius(VintraMath::Vec4(300, 0, 300, 1), 5.0f, found, 10), 1);
    EXPECT_EQ(found.comps[0]->renID, plain);
    // The old place now answers with the wide component alone, so the mover was taken out of its
    // former cell.
    EXPECT_EQ(social->GetSocialCompsInGridRadius(VintraMath::Vec4(100, 0, 100, 1), 10.0f, found, 10), 1);
}

TEST_F(SocialTest, WithoutBoundsTheGridIsUnusedButListsStillAnswer)
{
    social->InitPostWorldLoad();   // no sectors
    EXPECT_FALSE(social->IsGridValid());
    Make(VintraMath::Vec4(1, 0, 0, 1));
    CompsInRadius<SocialComp> found;
    // Without a grid this query answers 0 and does not fall back on the lists, so a caller that
    // needs an answer has to check IsGridValid or use the plain query.
    EXPECT_EQ(social->GetSocialCompsInGridRadius(VintraMath::Vec4(), 5.0f, found, 10), 0);
    EXPECT_EQ(social->GetSocialCompsInRadius(VintraMath::Vec4(), 5.0f, found, 10), 1);
}

TEST_F(SocialTest, ProjectilesAndWeaponsStandWithTheirShootersAndWielders)
{
    // Static so that the lambda below can read it without a capture.
    static RenID shooterRen = 0;
    const RenID shooter = Make(VintraMath::Vec4(), "Rebels"), player = Make(VintraMath::Vec4(), "Player");
    shooterRen = shooter;
    // From here on, any entity asked about has the shooter as its owner. The shooter and the
    // player are therefore made earlier, and the bolt later so that it picks the link up as it is
    // made.
    GetQuorvaneServices().projectileOwner = [](RenID) { return shooterRen; };
    const RenID bolt = Make();
    EXPECT_TRUE(Comp(bolt).projectile);
    // The bolt has no faction of its own and would count as the player's ally; the hostility comes
    // from its shooter.
    EXPECT_EQ(social->GetRelation(bolt, player), kRelationEnemies);
    EXPECT_EQ(Comp(bolt).GetIdentity(), nullptr);
    EXPECT_EQ(Comp(bolt).GetEffectiveSocialComp(), &Comp(shooter));

    // A destroyed shooter leaves no dangling link behind.
    social->DestroySocialComp(shooter);
    // Cleared so that asking for the owner again cannot return the destroyed shooter. With no
    // shooter, the bolt stands for itself.
    shooterRen = 0;
    EXPECT_EQ(Comp(bolt).GetEffectiveSocialComp(), &Comp(bolt));
}

TEST_F(SocialTest, RelationQueryFindsOnlyTheWantedStanding)
{
    const RenID player = Make(VintraMath::Vec4(), "Player");
    const RenID rebel = Make(VintraMath::Vec4(2, 0, 0, 1), "Rebels");
    // A rebel by faction and closer than the other, but the object flag makes it neutral, so it
    // must be missing from the enemies.
    const RenID crate = Make(VintraMath::Vec4(1, 0, 0, 1), "Rebels", eSocialFlagsObject);
    CompsInRadius<SocialComp> found;
    ASSERT_EQ(social->GetSocialCompsInRadiusByRelation(VintraMath::Vec4(), player, 10.0f, kRelationEnemies, found, 10), 1);
    EXPECT_EQ(found.comps[0]->renID, rebel);
    ASSERT_EQ(social->GetSocialCompsInRadiusByRelation(VintraMath::Vec4(), player, 10.0f, kRelationNeutral, found, 10), 1);
    EXPECT_EQ(found.comps[0]->renID, crate);
}

TEST_F(SocialTest, TargetPrioritiesTakeTheirWeightsFromTheGamesPreferences)
{
    // Starts from a copy of the current preferences, so the fields not set here keep their values.
    Morvek::PlenkPrefsDef prefs = *GetGamePrefs();
    prefs.mfTargetPriorityEnemyWeight = 0.7f;
    prefs.mfAutoTargetPriorityEnemyWeightOffset = 0.2f;
    prefs.mfTargetPriorityPropMedWeight = 0.3f;
    SetLoadedGamePrefs(&prefs);
    SocialComp& c = Comp(Make());
    // (priority, weight, offset)
    struct Row {
        uint32_t priority;
        float weight, offset;
    };
    // Plain props share the medium prop weight, and only the enemy priority has an offset here.
    // None and the out-of-range Count both give 0.
    for (const Row& row : {Row{eTargetPriorityEnemy, 0.7f, 0.2f}, Row{eTargetPriorityProp, 0.3f, 0.0f},
                           Row{eTargetPriorityPropMedPriority, 0.3f, 0.0f}, Row{eTargetPriorityDead, 0.05f, 0.0f},
                           Row{eTargetPriorityNone, 0.0f, 0.0f}, Row{eTargetPriorityCount, 0.0f, 0.0f}}) {
        // Without this, the 0.2 left by the enemy row could show up in the rows after it.
        c.autoTargetWeightOffset = 0.0f;
        c.ApplyTargetPriorityWeights(row.priority);
        EXPECT_FLOAT_EQ(c.targetPriorityWeight, row.weight) << row.priority;
        EXPECT_FLOAT_EQ(c.autoTargetWeightOffset, row.offset) << row.priority;
    }
    // The preferences are global, so they are unloaded again for the tests that follow.
    SetLoadedGamePrefs(nullptr);
}

TEST_F(SocialTest, AnAttackerIsPassedOnOnlyWhenLaterAndDifferent)
{
    const RenID a = Make(), b = Make(), x = Make(), y = Make();
    gEngineGameTime = 1.0f;
    Comp(a).SetLastAttacker(x, 1);
    gEngineGameTime = 2.0f;
    Comp(b).SetLastAttacker(y, 2);
    // The later attack wins whichever side the call is made on: b was hit at 2 and a at 1, so a
    // takes over y together with the attack kind.
    Comp(a).PassOnRecentAttacker(Comp(b));
    EXPECT_EQ(Comp(a).lastAttacker, y);
    EXPECT_EQ(Comp(a).attackKind, 2);
    EXPECT_EQ(SocialGetTheMostRecentAttackerOf(a, b), y);
    // The clock moves on so that a renewed time stamp would show as 3 and not 2.
    gEngineGameTime = 3.0f;
    Comp(b).PassOnRecentAttacker(Comp(a));   // the same attacker: nothing changes
    EXPECT_FLOAT_EQ(Comp(b).lastAttackTime, 2.0f);
}

// The social services the plug-in binds at start-up reach the physics
// contacts: a struck body that lands on another hands its attacker on
// through the listener the engine's physics start-up adds to the world.
TEST_F(SocialTest, ABodyKnockedIntoAnotherHandsItsAttackerOn)
{
    const RenID struck = Make(), bystander = Make(), attacker = Make();
    gEngineGameTime = 1.0f;
    Comp(struck).SetLastAttacker(attacker, 1);
    // Half a second after the attack. The clock stands still while the physics steps, so the
    // attack remains recent throughout.
    gEngineGameTime = 1.5f;

    // The struck cube is driven down into the resting one.
    MorvekPhysicsManager_Havok manager;   // its shut-down destroys the world, the bodies and the listener
    std::vector<unsigned char> stack(1 << 20);
    ASSERT_TRUE(manager.Init(stack.data(), stack.size(), false, nullptr, nullptr));
    auto* world = new MorvekPhysicsWorld_Havok;
    ASSERT_TRUE(world->InitDefault());
    MorvekPhysicsEntity_Havok* falling = PhysicsFixture::Cube(hkpMotion::MOTION_DYNAMIC, 0.95f);
    MorvekPhysicsEntity_Havok* floor = PhysicsFixture::Cube(hkpMotion::MOTION_FIXED, 0.0f);
    // The owner ties a body to its entity; through it a contact between bodies can be turned into
    // a handoff between social components.
    falling->owner = struck;
    floor->owner = bystander;
    ASSERT_TRUE(world->AddEntity(falling));
    ASSERT_TRUE(world->AddEntity(floor));
    falling->GetRigidBody()->setLinearVelocity(hkVector4(0.0f, -3.0f, 0.0f));   // knocked down onto the other
    auto* listener = new AttackerCollisionListener;
    listener->Init();
    ASSERT_TRUE(world->AddCollisionListener(listener));
    EXPECT_EQ(Comp(bystander).GetRecentAttacker(), 0u);
    // At most 90 steps of 1/60 second, 1.5 seconds of simulation. At 3 units per second the cube
    // falls about 0.05 per step, and the loop ends as soon as the attacker has been handed on.
    for (int step = 0; step < 90 && Comp(bystander).GetRecentAttacker() == 0; ++step)
        world->Step(1.0f / 60.0f, true);
    EXPECT_EQ(Comp(bystander).GetRecentAttacker(), attacker);
    EXPECT_EQ(Comp(struck).GetRecentAttacker(), attacker) << "the struck one keeps its own";
}

} // namespace
