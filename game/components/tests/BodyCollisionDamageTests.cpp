// Damage from bodies that strike a character: the speed rule, the bone
// groups (built in and from ".bodyCollisionDamage.xml" definitions), the
// draining cap, the character's factor, bodies that follow the animation,
// and the listener a character's game component binds to its physics.

#include "game/components/CharacterDamageCollisionListener.h"
#include "game/components/tests/GameManagersRig.h"

#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/player/PlayerManager.h"
#include "game/schemas/GameSchemas.h"

#include "animation/gamelayer/AnimationManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/PhysicsTestSupport.h"
#include "simulation/destruction/DMMComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Morvek;
using namespace MorvekCollisionFlags;

namespace {

// Throws bodies at a made-up character at chosen speeds and checks how much damage comes out, what
// type it gets and who is credited. A test opens a room with its definition files, builds a
// victim, whose binding creates the listener and loads a table if one lies at the default path,
// and then sends hits straight into that listener or through the physics contact callback. A hit
// only queues its damage; health changes when the game manager applies the queue. The engine's
// game clock is shared state too: the damage cap drains by it, so hits without a clock step
// between them share one allowance.
const char kDefaultPath[] = "Plenk/Assets/BodyDamage/default.bodyCollisionDamage.xml";

// The multipliers scale the striker's speed-table amount for hits on these bones. With medium 0.4,
// a hit in the band worth 50 deals 20.
struct Group {
    std::vector<std::string> bones;
    float low = 1.0f, medium = 1.0f, high = 1.0f;
};

// Builds the text of one definition file. The defaults leave damage uncapped: a negative cap means
// no limit, which the brute definition shows by letting 100 through where a cap of 30 had just
// been used up.
std::string DamageFile(const std::vector<Group>& groups, float cap = -1.0f, float drain = 0.0f)
{
    std::string xml = "<BodyCollisionDamage><CollisionGroups>";
    for (const Group& g : groups) {
        xml += "<CollisionGroupDef><LowSpeedDamageMultiplier>" + std::to_string(g.low) + "</LowSpeedDamageMultiplier>";
        xml += "<MediumSpeedDamageMultiplier>" + std::to_string(g.medium) + "</MediumSpeedDamageMultiplier>";
        xml += "<HighSpeedDamageMultiplier>" + std::to_string(g.high) + "</HighSpeedDamageMultiplier><Bones>";
        for (const std::string& bone : g.bones)
            xml += "<E>" + bone + "</E>";
        xml += "</Bones></CollisionGroupDef>";
    }
    // The cap and its drain rate belong to the whole definition, not to a group, so hits on
    // different bones draw on the same allowance.
    xml += "</CollisionGroups><damageCap>" + std::to_string(cap) + "</damageCap><damageCapDrainRate>" + std::to_string(drain) +
           "</damageCapDrainRate></BodyCollisionDamage>";
    return xml;
}

// Holds the managers and the physics world for one test. Open the room before making a victim,
// because the binding looks for the default definition at that moment and a file added later would
// need an explicit load.
class BodyDamageTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // The schema must be known before a definition is read, and the first read happens as soon
        // as a victim is bound.
        RegisterBodyCollisionDamageSchema();
        rig.Start();
        // Valid only after the rig has started, and of no use once it has stopped; the rig owns
        // it.
        world = rig.world;
    }
    void TearDown() override
    {
        rig.Stop();
        WorldFixture::TearDown();
    }

    // A character with health 1000, a physics character, an animation, game
    // and character component, bound as actor load binds them.
    RenID Victim(const char* name)
    {
        Ren* ren = RenCreate(name, 0);
        const RenID id = ren->renID;
        LocationComp* place = gpLocationManager->GetOrCreateLocationComp(id);
        // The physics character has to exist before the cross-component step below. That step
        // binds the damage listener, and an entity without a physics character gets none.
        gpPhysicsManager->GetOrCreatePhysicsComp(id)->CreateCharacter(place->matrix);
        gpAnimationManager->CreateAnimationComp(id, 0);
        gpGameManager->GetOrCreateGameComp(id);
        gpCharacterManager->CreateCharacterComp(id);
        gpGameManager->InitCrossComp(id);
        gpCharacterManager->InitCharacterComp(id);
        GetGameQuorvaneComp(id)->SetMaxHealth(1000.0f);
        // Refilling after the new maximum is set makes the victim start at 1000, the figure the
        // health checks subtract from.
        GetGameQuorvaneComp(id)->RefillHealth();
        return id;
    }
    // A body of a new entity; a dynamic one has the speed table 100, 8, 1.0, 7, 0.5, 6, 0.25.
    MorvekPhysicsEntity_Havok* Striker(const char* name, hkpMotion::MotionType motion = hkpMotion::MOTION_DYNAMIC,
                                       uint32_t extraType = 0)
    {
        const RenID id = RenCreate(name, 0)->renID;
        PhysicsComp* physics = gpPhysicsManager->GetOrCreatePhysicsComp(id);
        // A default-made table gives the values 100, 8, 1.0, 7, 0.5, 6, 0.25: full damage above
        // speed 8, half above 7, a quarter above 6.
        physics->collisionDamage = std::make_unique<CollisionDamageParams>();
        MorvekPhysicsEntity_Havok* body = PhysicsFixture::Cube(motion, 5.0f);
        // Adds to the flags the cube already has, so the kind that came with its motion type
        // survives beside the extra one.
        body->SetTypeFlags(body->GetTypeFlags() | extraType);
        // The owner is how a hit is traced back to an entity: it picks the speed table, becomes
        // the source of the damage, and marks a character's own parts.
        body->owner = id;
        // An EXPECT, since the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(world->AddEntity(body));
        return body;
    }
    // Returns the amount dealt after the bone multiplier, the character's factor and the cap, not
    // the raw speed-table amount. Position and normal are fixed because the callers check only
    // amounts and damage records. Leaving out the struck body means only the striker can be found
    // to follow an animation.
    static float Hit(CharacterDamageCollisionListener& listener, MorvekPhysicsEntity_Base* striker, float speed, const char* bone,
                     MorvekPhysicsEntity_Base* struck = nullptr)
    {
        MorvekPhysics::CollisionData contact;
        return listener.ComputeAndApplyDamage(striker, struck, speed, contact, VintraMath::Vec4(0, 1, 0, 0),
                                              VintraMath::Vec4(1, 0, 0, 0), NameCrc(bone));
    }
    // Not a plain getter: it first applies everything queued. Some tests call it only for that, to
    // bring the last damage record up to date before reading it.
    static float Health(RenID ren)
    {
        gpGameManager->ApplyPendingDamage();
        return GetGameQuorvaneComp(ren)->GetHealth();
    }

    GameTest::GameManagersRig rig;
    MorvekPhysicsWorld_Havok* world = nullptr;
};

// The comparisons are strict, so a speed equal to a limit falls into the band below. 7.0 is not
// above 7 and earns 100 * 0.25 = 25, and 6.0 is not above 6 and is refused.
TEST(BodyDamageSpeedRule, TheBandsAreStrictAndTheSlowestHitDoesNothing)
{
    const CollisionDamageParams table;   // 100, 8, 1.0, 7, 0.5, 6, 0.25
    struct Case {
        float speed;
        bool ok;
        float amount;
    } const cases[] = {{6.0f, false, 0.0f}, {6.5f, true, 25.0f}, {7.0f, true, 25.0f}, {7.5f, true, 50.0f}, {9.0f, true, 100.0f}};
    for (const Case& c : cases) {
        // Starts at a value no band can give, so an amount that was never written cannot pass for
        // a right one.
        float amount = -1.0f;
        EXPECT_EQ(CharacterDamageCollisionListener::CollisionDamageForSpeed(amount, table, c.speed), c.ok) << c.speed;
        // After a refusal only the return value counts; the amount is left unchecked.
        if (c.ok) {
            EXPECT_EQ(amount, c.amount) << c.speed;
        }
    }
}

TEST_F(BodyDamageTest, WithoutAnyFileTheBuiltInGroupsDecideByBone)
{
    // The only definition lies at another path and holds no groups, so the binding finds nothing
    // at the default one and the built-in groups stay in force.
    OpenRoom({{"Plenk/Assets/BodyDamage/other.bodyCollisionDamage.xml", DamageFile({})}});
    const RenID guard = Victim("guard");
    GameQuorvaneComp& game = *GetGameQuorvaneComp(guard);
    ASSERT_NE(game.bodyDamageListener, nullptr);
    CharacterDamageCollisionListener& listener = *game.bodyDamageListener;
    ASSERT_EQ(listener.LoadDamageTable(0), 0);   // nothing to load: the built-in table stays
    EXPECT_EQ(listener.Groups().size(), 4u);
    MorvekPhysicsEntity_Havok* crate = Striker("crate");
    struct Case {
        const char* bone;
        float speed, amount;
    } const cases[] = {{"Neck[0]", 9.0f, 100.0f}, {"lHand[0]", 9.0f, 50.0f}, {"Spine[2]", 7.5f, 37.5f},
                       {"Tail[3]", 6.5f, 12.5f},  {"Unlisted[0]", 9.0f, 0.0f}, {"Neck[0]", 6.0f, 0.0f}};
    float expected = 1000.0f;
    // Amount is speed band times group multiplier: Spine[2] at 7.5 gives 50 * 0.75 = 37.5, and
    // Tail[3] at 6.5 gives 25 * 0.5 = 12.5. A bone in no group takes nothing, however fast the
    // hit. The six hits add up to 200 with no clock step between them, so the health expected at
    // the end is 800.
    for (const Case& c : cases) {
        EXPECT_EQ(Hit(listener, crate, c.speed, c.bone), c.amount) << c.bone;
        expected -= c.amount;
    }
    // The struck character's game component applies what was queued.
    EXPECT_FLOAT_EQ(Health(guard), expected);
    EXPECT_EQ(game.LastDamage().DamageType(), kDamageCollisionDynamic);
    EXPECT_EQ(game.LastDamage().source, crate->owner);
    EXPECT_EQ(game.LastDamage().attacker, crate->owner);   // nobody attacked the guard before
}

TEST_F(BodyDamageTest, ADefinitionReplacesTheGroupsAndItsCapDrainsBetweenHits)
{
    // The hand group has three different multipliers, so a mix-up between the speed bands would
    // change the result. The cap of 30 drains by 10 for each second of game time.
    OpenRoom({{kDefaultPath, DamageFile({{{"Neck[0]"}, 1.0f, 1.0f, 1.0f}, {{"lHand[0]", "rHand[0]"}, 0.2f, 0.4f, 0.6f}}, 30.0f, 10.0f)},
              {"Plenk/Assets/BodyDamage/brute.bodyCollisionDamage.xml", DamageFile({{{"Hips[0]"}}})}});
    const RenID guard = Victim("guard");
    CharacterDamageCollisionListener& listener = *GetGameQuorvaneComp(guard)->bodyDamageListener;
    ASSERT_EQ(listener.Groups().size(), 2u);   // the binding loaded the default file
    EXPECT_EQ(listener.DamageCap(), 30.0f);
    MorvekPhysicsEntity_Havok* crate = Striker("crate");
    // The raw amount is 100 * 0.6 = 60, and the cap lets 30 of it through.
    EXPECT_FLOAT_EQ(Hit(listener, crate, 9.0f, "rHand[0]"), 60.0f * 0.5f);   // capped at 30 at once
    // Ten seconds could drain 100, but only 30 had gathered and the total stops at 0. Below zero
    // it would leave extra room for later hits.
    gEngineGameTime += 10.0f;                                               // drained back to 0
    EXPECT_EQ(Hit(listener, crate, 6.5f, "Neck[0]"), 25.0f);
    gEngineGameTime += 1.0f;                                                // 25 drains to 15
    // The hit asks for 25, but 15 of the 30 are still taken, so it is cut to the 15 that remain
    // rather than refused.
    EXPECT_EQ(Hit(listener, crate, 6.5f, "Neck[0]"), 15.0f);
    EXPECT_EQ(listener.AccumulatedDamage(), 30.0f);
    EXPECT_EQ(Hit(listener, crate, 9.0f, "Neck[0]"), 0.0f);                 // no time passed: nothing left
    EXPECT_EQ(Hit(listener, crate, 9.0f, "Spine[0]"), 0.0f);                // not in the file's groups

    // Another definition by key; a missing one keeps the table it has.
    EXPECT_EQ(listener.LoadDamageTable(Key("Plenk/Assets/BodyDamage/brute.bodyCollisionDamage.xml")), 1);
    EXPECT_EQ(listener.DamageCap(), -1.0f);
    // The 30 gathered under the old table does not hold this hit back, since the new one has no
    // cap.
    EXPECT_EQ(Hit(listener, crate, 9.0f, "Hips[0]"), 100.0f);
    EXPECT_EQ(listener.LoadDamageTable(Key("Plenk/Assets/BodyDamage/ghost.bodyCollisionDamage.xml")), 0);
    EXPECT_EQ(listener.Groups().size(), 1u);
}

// Covers both ends of the bone list's size: an empty group must keep its place in the table, and a
// long list must load whole.
TEST_F(BodyDamageTest, GroupsOfNoBonesAndOfManyBonesLoad)
{
    std::vector<std::string> many;
    for (int i = 0; i < 500; ++i)
        many.push_back("Bone[" + std::to_string(i) + "]");
    OpenRoom({{kDefaultPath, DamageFile({{{}}, {many, 0.5f, 0.5f, 0.5f}})}});
    const RenID guard = Victim("guard");
    CharacterDamageCollisionListener& listener = *GetGameQuorvaneComp(guard)->bodyDamageListener;
    ASSERT_EQ(listener.Groups().size(), 2u);
    EXPECT_TRUE(listener.Groups()[0].bones.empty());
    EXPECT_EQ(listener.Groups()[1].bones.size(), 500u);
    // The last bone of the 500 is struck, which fails if the list was cut short: 100 * 0.5 = 50.
    EXPECT_EQ(Hit(listener, Striker("crate"), 9.0f, "Bone[499]"), 50.0f);
}

TEST_F(BodyDamageTest, OwnBodiesAnimatedBodiesAndTheCharactersFactor)
{
    OpenRoom({{"Plenk/Assets/BodyDamage/other.bodyCollisionDamage.xml", DamageFile({})}});
    const RenID guard = Victim("guard");
    CharacterDamageCollisionListener& listener = *GetGameQuorvaneComp(guard)->bodyDamageListener;
    ASSERT_FALSE(listener.DamagesWhenAnimated());

    // Its own body part never hurts it.
    MorvekPhysicsEntity_Havok* own = PhysicsFixture::Cube(hkpMotion::MOTION_DYNAMIC, 2.0f);
    // Sharing the victim's entity is what makes this body its own part; otherwise the hit would
    // deal 100.
    own->owner = guard;
    ASSERT_TRUE(world->AddEntity(own));
    EXPECT_EQ(Hit(listener, own, 9.0f, "Neck[0]"), 0.0f);

    // A body following an animation, striking or struck, hurts only when asked.
    MorvekPhysicsEntity_Havok* fist = Striker("fist", hkpMotion::MOTION_KEYFRAMED, kKeyframedBodyPart);
    // The crate follows no animation, so in the hits on the limb it is the struck body alone that
    // stops the damage.
    MorvekPhysicsEntity_Havok* crate = Striker("crate");
    MorvekPhysicsEntity_Havok* limb = PhysicsFixture::Cube(hkpMotion::MOTION_KEYFRAMED, 3.0f, 0.5f, 4.0f);
    limb->SetTypeFlags(limb->GetTypeFlags() | kKeyframedBodyPart);
    ASSERT_TRUE(world->AddEntity(limb));
    EXPECT_EQ(Hit(listener, fist, 9.0f, "Neck[0]"), 0.0f);
    EXPECT_EQ(Hit(listener, crate, 9.0f, "Neck[0]", limb), 0.0f);
    // The AI's direct call deals the damage and leaves the switch as it was.
    MorvekPhysics::CollisionData contact;
    // The same fist dealt nothing through the ordinary call above. The check after this one
    // matters because a switch left on would let later animated contacts hurt as well.
    EXPECT_EQ(listener.ComputeAndApplyAnimatedDamage(fist, nullptr, 9.0f, contact, VintraMath::Vec4(0, 1, 0, 0),
                                                     VintraMath::Vec4(), NameCrc("Neck[0]")),
              100.0f);
    EXPECT_FALSE(listener.DamagesWhenAnimated());
    listener.SetDamageWhenAnimated(true);
    EXPECT_EQ(Hit(listener, crate, 9.0f, "Neck[0]", limb), 100.0f);

    // Powers raise the victim's factor; a disabled listener does nothing.
    FindCharacterComp(guard)->bodyCollisionFactor = 2.0f;
    // The factor multiplies on top of the bone group: 100 * 0.5 for the hand, times 2, is 100.
    EXPECT_EQ(Hit(listener, crate, 9.0f, "lHand[0]"), 100.0f);
    listener.SetEnabled(false);
    EXPECT_EQ(Hit(listener, crate, 9.0f, "Neck[0]"), 0.0f);
}

// Type, source and attacker are settled separately: the type comes from what the striker is, the
// source is the striker itself, and the attacker may be someone else.
TEST_F(BodyDamageTest, TheStrikerDecidesTheDamageTypeAndAnEarlierAttackerTakesTheCredit)
{
    OpenRoom({{"Plenk/Assets/BodyDamage/other.bodyCollisionDamage.xml", DamageFile({})}});
    const RenID guard = Victim("guard");
    GameQuorvaneComp& game = *GetGameQuorvaneComp(guard);
    CharacterDamageCollisionListener& listener = *game.bodyDamageListener;
    MorvekPhysicsEntity_Havok* pillar = Striker("pillar", hkpMotion::MOTION_FIXED);
    EXPECT_EQ(Hit(listener, pillar, 9.0f, "Hips[0]"), 75.0f);
    Health(guard);
    EXPECT_EQ(game.LastDamage().DamageType(), kDamageCollisionStatic);

    // A player flung at the guard by someone the guard's social record remembers.
    static RenID gripper = 0;
    gripper = RenCreate("gripper", 0)->renID;
    GetQuorvaneServices().lastAttacker = [](RenID) { return gripper; };
    MorvekPhysicsEntity_Havok* player = Striker("player");
    // Having a player component is what turns this dynamic body's hit into character damage; the
    // crate, without one, deals the dynamic type.
    gpPlayerManager->GetOrCreateComp(player->owner, 0);
    EXPECT_EQ(Hit(listener, player, 6.5f, "Neck[0]"), 25.0f);
    EXPECT_EQ(game.GetHealth(), 925.0f);   // queued, not yet applied
    Health(guard);
    EXPECT_EQ(game.LastDamage().DamageType(), kDamageCollisionCharacter);
    EXPECT_EQ(game.LastDamage().attacker, gripper);
    EXPECT_EQ(game.LastDamage().source, player->owner);
}

// A piece of a destructible object strikes with its object's speed table
// and deals destructible collision damage; an entity with a physics
// component keeps its component's table and its body's kind.
TEST_F(BodyDamageTest, ADestructibleObjectsPieceStrikesWithItsObjectsTable)
{
    OpenRoom({{"Plenk/Assets/BodyDamage/other.bodyCollisionDamage.xml", DamageFile({})}});
    const RenID guard = Victim("guard");
    GameQuorvaneComp& game = *GetGameQuorvaneComp(guard);
    CharacterDamageCollisionListener& listener = *game.bodyDamageListener;

    const RenID wall = RenCreate("wall", 0)->renID;
    CollisionDamageParams hard;
    // Only the top amount differs from the default table. The speed limits and shares stay, so 7.5
    // gives 40 * 0.5 = 20 and a hand at 9.0 gives 40 * 0.5 = 20.
    hard.maxDamage = 40.0f;
    DMMComp object(wall);
    object.mCollisionDamage = &hard;
    ASSERT_TRUE(SetDMMComp(wall, &object));
    MorvekPhysicsEntity_Havok* piece = PhysicsFixture::Cube(hkpMotion::MOTION_DYNAMIC, 5.0f);
    piece->SetTypeFlags(kDMMTetExact);   // a piece of the simulation: neither fixed, dynamic nor keyframed
    piece->owner = wall;
    ASSERT_TRUE(world->AddEntity(piece));

    struct Case {
        float speed;
        const char* bone;
        float amount;
    } const cases[] = {{9.0f, "Neck[0]", 40.0f}, {7.5f, "Neck[0]", 20.0f}, {9.0f, "lHand[0]", 20.0f}, {6.0f, "Neck[0]", 0.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(Hit(listener, piece, c.speed, c.bone), c.amount) << c.speed << " " << c.bone;
        if (c.amount > 0.0f) {
            // Applied inside the loop so that the record read next belongs to this hit and not to
            // an earlier one.
            Health(guard);
            EXPECT_EQ(game.LastDamage().DamageType(), kDamageCollisionDestructible);
            EXPECT_EQ(game.LastDamage().source, wall);
        }
    }

    // With a physics component the component's table and the body decide.
    PhysicsComp* physics = gpPhysicsManager->GetOrCreatePhysicsComp(wall);
    physics->collisionDamage = std::make_unique<CollisionDamageParams>();
    piece->SetTypeFlags(kDynamic);
    // 100 instead of 40 shows that the component's table is taken although the destructible object
    // is still registered.
    EXPECT_EQ(Hit(listener, piece, 9.0f, "Neck[0]"), 100.0f);
    Health(guard);
    EXPECT_EQ(game.LastDamage().DamageType(), kDamageCollisionDynamic);
    // The object lives on this test's stack, so it must be unregistered before it goes out of
    // scope, or the entity would keep a dangling pointer.
    SetDMMComp(wall, nullptr);
}

// Goes the whole way from the physics contact to the health, where the other tests call the
// listener directly.
TEST_F(BodyDamageTest, TheBoundListenerHearsTheCharactersBodiesUntilDeathAndAgainAfterRevival)
{
    OpenRoom({{"Plenk/Assets/BodyDamage/other.bodyCollisionDamage.xml", DamageFile({})}});
    const RenID guard = Victim("guard");
    GameQuorvaneComp& game = *GetGameQuorvaneComp(guard);
    PhysicsComp* physics = gpPhysicsManager->FindPhysicsComp(guard);
    ASSERT_EQ(physics->collisionListeners.size(), 1u);
    RenCollisionListener* contacts = physics->collisionListeners[0];
    MorvekPhysicsEntity_Havok* crate = Striker("crate");

    // The world reports the contact through the bone body's key.
    MorvekPhysics::CollisionData contact;
    contact.otherEntity = crate;
    contact.speed = 9.0f;
    contact.position[1] = 1.5f;
    // Deliberately not of unit length: the damage record must hold it normalised, as 1.
    contact.normal[0] = 2.0f;
    MorvekPhysics::CollisionResult result;
    contacts->ContactCallback(contact, result, NameCrc("lHand[0]"));
    // A think pass of no duration is enough to apply the queue: 100 * 0.5 for the hand leaves 950.
    gpGameManager->ThinkAll(0.0f);
    EXPECT_EQ(game.GetHealth(), 950.0f);
    EXPECT_EQ(game.LastDamage().hit.position.y, 1.5f);
    EXPECT_EQ(game.LastDamage().hit.normal.x, 1.0f);
    EXPECT_EQ(game.LastDamage().hit.entity, crate->owner);
    // The capsule's contacts come with key 0 and hurt nobody.
    contacts->ContactCallback(contact, result, 0);
    // The think pass emptied the queue, so a count of 0 means this contact added nothing.
    EXPECT_EQ(gpGameManager->PendingDamageCount(), 0);

    game.NotifyDeath(0);
    EXPECT_FALSE(game.bodyDamageListener->IsEnabled());
    game.Revive();
    EXPECT_TRUE(game.bodyDamageListener->IsEnabled());
    // Death and revival only switch the listener; the contact listener registered at binding stays
    // the same one.
    EXPECT_EQ(game.bodyDamageListener->ContactListener(), contacts);

    // The physics component may go first: it takes the contact listener with it.
    gpPhysicsManager->DestroyComp(guard);
    // The pointer must be cleared here, because the game component is destroyed next and must not
    // reach for a listener that is already gone.
    EXPECT_EQ(game.bodyDamageListener->ContactListener(), nullptr);
    gpGameManager->DestroyGameComp(guard);

    // Without a physics character a game component binds no listener.
    const RenID prop = RenCreate("prop", 0)->renID;
    gpGameManager->GetOrCreateGameComp(prop);
    gpGameManager->InitCrossComp(prop);
    EXPECT_EQ(GetGameQuorvaneComp(prop)->bodyDamageListener, nullptr);
}

} // namespace
