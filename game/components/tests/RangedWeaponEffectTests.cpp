// Ranged weapons held by a character in a physics world, with abilities from
// the catalog: the aim line's looks, its length and what it meets, the beam
// while the owner fires one and its impact nodes, who may fire, and the
// projectile ability the AI's secondary timer chooses.

#include "game/ai/AIManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/RangedWeaponManager.h"
#include "game/powers/ProjectileManager.h"
#include "game/schemas/GameSchemas.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "fx/effects/VfxManager.h"
#include "physics/CollisionSystem.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace Morvek;
using VintraMath::Mat44;
using VintraMath::Vec4;

namespace {

// Checks the ranged weapon component both by direct calls and through the manager's frame. The
// fixture builds a gunner, a gun and the two Rens attached to it, and routes the AI's target, aim
// point and secondary timer to globals that a test can change between steps. Tests pin abilities
// from the catalog and write attributes into them before firing starts, because the component
// reads the same objects when it resolves their keys. Game time and frame time move only when a
// test sets them, after which ReactAll runs one frame. Results are read from the component's
// fields, the wanted effect hooks and the recorded launches.
constexpr uint32_t kLinkedAbilityA = 0x8FEB0980, kLinkedAbilityB = 0xF3EBB038, kLinkedAbilityC = 0xD7363DE3;

// State behind the AI services and FakeAI. SetUp puts it back before each test, so a value set in
// one test doesn't leak into the next.
std::set<RenID> gAIs;
Vec4 gAim(4, 0, 0, 1);
RenID gAimTarget = 0;
bool gSecondary = false;

class FakeAI : public AIManager {
public:
    bool HasAIComp(RenID ren) const override { return gAIs.count(ren) != 0; }
};

// Keeps the key of each launched ability in order and reports projectile 0, so the component is
// left with no projectile to follow.
class AbilityProjectiles : public ProjectileManager {
public:
    RenID Launch(int, const Vec4&, const Vec4&, float, float, RenID, RenID, const AbilityAssetKey& ability, RenID) override
    {
        abilities.push_back(ability.assetKey);
        return 0;
    }
    std::vector<uint32_t> abilities;
};

std::string Path(const char* name) { return std::string("Plenk/Abilities/") + name + ".ability.xml"; }

// The manager and the locks are members and outlive TearDown's body, so TearDown empties them by
// hand while the globals they were used with still exist.
class RangedEffectTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        RegisterRangedWeaponAttribSchema();
        std::vector<std::pair<std::string, std::string>> files;
        // Each ability holds only its name. A test that needs attributes writes them through Pin.
        for (const char* name : {"fire", "beam", "shot", "alt"})
            files.emplace_back(Path(name), std::string("<?xml version=\"1.0\"?>\n<Ability ver=\"1\"><strName>") + name +
                                               "</strName></Ability>\n");
        OpenRoom(files);
        MorvekResetEngineTime();
        gEngineFrameTime = 1.0f / 30.0f;
        ResetQuorvaneServices();
        gAIs.clear();
        gAim = Vec4(4, 0, 0, 1);
        gAimTarget = 0;
        gSecondary = false;
        QuorvaneServices& s = GetQuorvaneServices();
        s.random = [] { return 0.5f; };
        s.aiTarget = [](RenID) { return gAimTarget; };
        s.aiAimPoint = [](RenID) { return gAim; };
        s.aiSecondaryTimerRunning = [](RenID) { return gSecondary; };
        gpGameMessageMgr = new GameMessageMgr;
        gpGameManager = new GameManager;
        gpEventManager = new EventManager;
        gpAIManager = new FakeAI;
        gpProjectileManager = &projectiles;

        ASSERT_TRUE(physics.Init(physicsStack.data(), physicsStack.size(), false, nullptr, nullptr));
        world = new MorvekPhysicsWorld_Havok;
        ASSERT_TRUE(world->InitDefault());
        WorldTest::UseCollisionWorld(world);

        // The gunner at the origin holds the gun; the aim line's Ren and the
        // muzzle hang on the gun.
        gunner = MakeAt("gunner", Vec4(0, 0, 0, 1));
        // FakeAI answers from this set, so the gunner counts as an AI and its aim comes from the
        // aim point service.
        gAIs.insert(gunner);
        GameComp* game = gpGameManager->GetOrCreateGameComp(gunner);
        game->SetMaxHealth(10.0f);
        game->SetHealth(10.0f);
        gpEventManager->CreateEventComp(gunner);
        events = gpEventManager->GetEventComp(gunner);
        // Without this state OwnerCanFire refuses the gunner, so it is set for all tests and
        // cleared only where a refusal is wanted.
        events->SetState(EventComp::kState_MayFireRanged, true);
        gun = MakeAt("gun", Vec4(0, 0, 0, 1));
        AttachmentComp* attachments = gpAttachmentManager->GetOrCreateComp(gun);
        aimer = MakeAt("aimer", Vec4(0, 0, 0, 1));
        muzzle = MakeAt("muzzle", Vec4(0, 0, 0, 1));
        // The muzzle faces +x.
        Mat44 facing;
        // Rows are the axes: the z row becomes (1, 0, 0) and the x row (0, 0, -1), a quarter turn
        // about y that leaves the y row alone.
        facing.m[0][0] = 0, facing.m[0][2] = -1, facing.m[2][0] = 1, facing.m[2][2] = 0;
        RenRecordSetMatrix(RenGetRecord(muzzle), facing);
        // The weapon finds both Rens through the gun's attachments, by the names "aimer" and
        // "muzzle", so they must be attached before an ability starts or SetMuzzle is called.
        ASSERT_TRUE(attachments->AttachRen(aimer));
        ASSERT_TRUE(attachments->AttachRen(muzzle));
        comp = manager.CreateRangedWeaponComp(gun);
        comp->SetOwnerRen(gunner);
    }
    void TearDown() override
    {
        // The pins and the components go first, then the managers in the reverse order of their
        // creation, and the world fixture last.
        locks.clear();
        manager.DestroyAll();
        WorldTest::UseCollisionWorld(nullptr);
        gpProjectileManager = nullptr;
        delete gpAIManager;
        gpAIManager = nullptr;
        delete gpEventManager;
        gpEventManager = nullptr;
        delete gpGameManager;
        gpGameManager = nullptr;
        delete gpGameMessageMgr;
        gpGameMessageMgr = nullptr;
        ResetQuorvaneServices();
        MorvekResetEngineTime();
        WorldFixture::TearDown();
    }

    // The catalog's ability of that name, pinned for the test, to write its attributes.
    Ability* Pin(const char* name)
    {
        // The lock fills in def. The cast gives write access to the catalog's own object, so
        // whatever a test sets is seen by each later user of that ability.
        const Ability* def = nullptr;
        locks.emplace_back(Key(Path(name)), int(ASSET_TYPE_ABILITY), &def, kAutoLockNone);
        EXPECT_NE(def, nullptr) << name;
        return const_cast<Ability*>(def);
    }
    static AbilityAssetKey Ref(const char* name) { return AbilityAssetKey{Key(Path(name)), -1}; }
    static void Link(Ability* from, uint32_t slot, const char* to)
    {
        // A link is the other ability's path key stored as an integer attribute. The cast to
        // signed keeps the bits, so keys above 0x7FFFFFFF survive.
        Def::AttribMapSetInt(from->mAbilityAttribs, slot, int32_t(Key(Path(to))));
    }
    // A fixed wall of half extent 0.5 centred at (x, 0, 0).
    RenID Wall(float x)
    {
        const RenID wall = MakeAt("wall", Vec4(x, 0, 0, 1));
        MorvekPhysicsEntity_Havok* cube = PhysicsFixture::Cube(hkpMotion::MOTION_FIXED, 0.0f, 0.5f, x);
        cube->SetTypeFlags(MorvekCollisionFlags::kStatic);
        // A cast that meets the cube reports this owner, which is how aimHit can be compared with
        // the wall's Ren.
        cube->owner = wall;
        EXPECT_TRUE(world->AddEntity(cube));
        return wall;
    }
    // Asks whether the effect is wanted, not whether anything is drawn. A Ren without an effects
    // component simply counts as not running it.
    static bool Running(RenID ren, uint32_t effect)
    {
        const VfxComp* vfx = gpVfxManager->FindComp(ren);
        return vfx && vfx->IsHookWanted(effect);
    }

    AbilityProjectiles projectiles;
    // Declared before physics, which works in this buffer: members are destroyed in reverse order,
    // so the buffer outlasts it.
    std::vector<unsigned char> physicsStack = std::vector<unsigned char>(1 << 20);
    MorvekPhysicsManager_Havok physics;
    MorvekPhysicsWorld_Havok* world = nullptr;
    // A deque builds each lock in place and doesn't move the earlier ones when another is added.
    std::deque<AutoLockDefAsset> locks;
    RangedWeaponManager manager;
    RangedWeaponComp* comp = nullptr;
    EventComp* events = nullptr;
    RenID gunner = 0, gun = 0, aimer = 0, muzzle = 0;
};

const uint32_t kIdle = NameCrc("aim_idle"), kAiming = NameCrc("aim_aiming"), kFiring = NameCrc("aim_firing");
const uint32_t kBeam = NameCrc("beam_fx");

// An aiming ability whose line hangs on the gun's "aimer".
Ability* Aiming(Ability* fire)
{
    // Equal bounds make the delay exactly 1 whatever the random draw is. The longer AimDuration of
    // 2 is what a postponed shot has to wait instead.
    Def::AttribMapSetFloat(fire->mAbilityAttribs, NameCrc("FireDelayMin"), 1.0f);
    Def::AttribMapSetFloat(fire->mAbilityAttribs, NameCrc("FireDelayMax"), 1.0f);
    Def::AttribMapSetFloat(fire->mAbilityAttribs, NameCrc("AimDuration"), 2.0f);
    // Zero turns bursts off, so no shot count limits these tests.
    Def::AttribMapSetInt(fire->mAbilityAttribs, NameCrc("BurstCount"), 0);
    Def::AttribMapSetAsset(fire->mAbilityAttribs, NameCrc("AimEffectIdle"), kIdle);
    Def::AttribMapSetAsset(fire->mAbilityAttribs, NameCrc("AimEffectAiming"), kAiming);
    Def::AttribMapSetAsset(fire->mAbilityAttribs, NameCrc("AimEffectFiring"), kFiring);
    Def::AttribMapSetString(fire->mAbilityAttribs, NameCrc("AimLocator"), "aimer");
    return fire;
}

TEST_F(RangedEffectTest, TheAimLineRunsPastTheAimPointUntilItMeetsSomethingAndFacesAlongIt)
{
    Aiming(Pin("fire"));
    gAim = Vec4(-4, 0, 0, 1);   // nothing that way
    ASSERT_TRUE(comp->StartFiringAbility(Ref("fire")));
    EXPECT_EQ(comp->aimEffectRen, aimer);
    EXPECT_EQ(comp->aimEffectHost, gun);
    EXPECT_FLOAT_EQ(comp->aimDuration, 2.0f);
    EXPECT_TRUE(Running(aimer, kIdle));
    // The aim point is 4 away but the line ends 6 away, 2 beyond it. The effect's z scale carries
    // the same length, here 6.
    EXPECT_FLOAT_EQ(comp->aimPoint.x, -6.0f);
    EXPECT_EQ(comp->aimHit, 0u);
    EXPECT_FLOAT_EQ(gpVfxManager->FindComp(aimer)->GetHookScale(kIdle).z, 6.0f);
    const Mat44& turned = RenGetMatrix(aimer)->matrix;
    EXPECT_NEAR(turned.m[2][0], -1.0f, 1e-5f);   // its z axis along the line
    EXPECT_NEAR(turned.m[1][1], 1.0f, 1e-5f);    // upright

    const RenID wall = Wall(5.0f);
    gAim = Vec4(4, 0, 0, 1);
    // One update is enough to move the end without starting the ability again. The wall's near
    // face is at 5 - 0.5 = 4.5, beyond the aim point at 4 but within the line's reach.
    comp->UpdateAimVfx();
    EXPECT_EQ(comp->aimHit, wall);
    EXPECT_NEAR(comp->aimPoint.x, 4.5f, 1e-3f);
    EXPECT_NEAR(gpVfxManager->FindComp(aimer)->GetHookScale(kIdle).z, 4.5f, 1e-3f);
}

TEST_F(RangedEffectTest, TheAimLineTakesTheLookForTheTimeLeftAndStoppingForgetsIt)
{
    Aiming(Pin("fire"));
    ASSERT_TRUE(comp->StartFiringAbility(Ref("fire")));
    // With an aim duration of 2, 5 left is idle and 1.5 left is aiming, but a flash lead of 2
    // covers that 1.5 and gives firing. The last row repeats the first to show that the look also
    // goes back.
    const struct {
        float aimTimeLeft, flashLead;
        uint32_t look;
    } cases[] = {{5.0f, 0.0f, kIdle}, {1.5f, 0.0f, kAiming}, {1.5f, 2.0f, kFiring}, {5.0f, 0.0f, kIdle}};
    for (const auto& c : cases) {
        comp->aimTimer.Restart(gEngineGameTime, c.aimTimeLeft);
        comp->muzzleFlashLead = c.flashLead;
        comp->UpdateAimVfx();
        // Checks all three looks, so a change must stop the old one as well as start the new one.
        for (const uint32_t look : {kIdle, kAiming, kFiring})
            EXPECT_EQ(Running(aimer, look), look == c.look) << c.aimTimeLeft << " " << c.flashLead;
    }
    comp->StopAimVfx();
    for (const uint32_t look : {kIdle, kAiming, kFiring})
        EXPECT_FALSE(Running(aimer, look));
    // With the effect Ren forgotten, a later update has nothing to work on. The aim duration goes
    // back to 1000 so that the stopped ability's 2 doesn't linger.
    EXPECT_EQ(comp->aimEffectRen, 0u);
    EXPECT_FLOAT_EQ(comp->aimDuration, 1000.0f);
    comp->UpdateAimVfx();   // nothing left to show
    EXPECT_FALSE(Running(aimer, kIdle));
}

TEST_F(RangedEffectTest, AnAimLineOffTheTargetPostponesTheShotUntilItIsOn)
{
    Aiming(Pin("fire"));
    const RenID wall = Wall(5.0f);
    gAimTarget = 77;   // the line rests on the wall, not the target
    ASSERT_TRUE(comp->StartFiringAbility(Ref("fire")));
    ASSERT_EQ(comp->aimHit, wall);
    // Each frame off the target moves the expiry to now plus the aim duration of 2: 2.5, 3.5, 5
    // and 8. At 6 the expiry of 5 has already passed, yet the shot is put off again instead of
    // released.
    for (float t : {0.5f, 1.5f, 3.0f, 6.0f}) {
        gEngineGameTime = t;
        manager.ReactAll();
        EXPECT_EQ(comp->shotsReleased, 0) << t;
        EXPECT_FLOAT_EQ(comp->fireTimer.expiry, t + 2.0f);
    }
    // The last postponement left the expiry at 8. Being on target at 7 doesn't shorten the wait,
    // so the shot comes at 8 and ends both the ability and the line.
    gAimTarget = wall;
    gEngineGameTime = 7.0f;
    manager.ReactAll();
    EXPECT_EQ(comp->shotsReleased, 0);
    gEngineGameTime = 8.0f;
    manager.ReactAll();
    EXPECT_EQ(comp->shotsReleased, 1);
    EXPECT_TRUE(comp->firingAbility.IsEmpty());
    EXPECT_FALSE(Running(aimer, kIdle));
}

TEST_F(RangedEffectTest, OnlyALiveOwnerInTheWorldWhoseStateAllowsItFires)
{
    EXPECT_TRUE(RangedWeaponComp::OwnerCanFire(gunner));
    GameComp* game = gpGameManager->FindGameComp(gunner);
    // Each row after the first breaks one condition alone. The loop sets all three every time, so
    // a row doesn't depend on the one before.
    const struct {
        const char* what;
        float health;
        bool allowed, inWorld, canFire;
    } cases[] = {
        {"alive", 10.0f, true, true, true},
        {"dead", 0.0f, true, true, false},
        {"not allowed", 10.0f, false, true, false},
        {"out of the world", 10.0f, true, false, false},
    };
    for (const auto& c : cases) {
        game->SetHealth(c.health);
        events->SetState(EventComp::kState_MayFireRanged, c.allowed);
        if (c.inWorld)
            RenAddToWorld(RenGetRecord(gunner), Vec4(0, 0, 0, 1));
        else
            RenRemoveFromWorld(RenGetRecord(gunner));
        EXPECT_EQ(RangedWeaponComp::OwnerCanFire(gunner), c.canFire) << c.what;
    }
    EXPECT_FALSE(RangedWeaponComp::OwnerCanFire(gun));   // no game component
    EXPECT_FALSE(RangedWeaponComp::OwnerCanFire(0));

    // A firing owner that may no longer fire stops.
    RenAddToWorld(RenGetRecord(gunner), Vec4(0, 0, 0, 1));
    game->SetHealth(10.0f);
    Aiming(Pin("fire"));
    ASSERT_TRUE(comp->StartFiringAbility(Ref("fire")));
    events->SetState(EventComp::kState_MayFireRanged, false);
    // The frame must have a length, because a frame of no time does no work and would leave the
    // ability in place.
    gEngineFrameTime = 0.1f;
    manager.ReactAll();
    EXPECT_TRUE(comp->firingAbility.IsEmpty());
}

TEST_F(RangedEffectTest, TheBeamRunsWhileTheOwnerFiresOneGrowingAndPlacingItsImpactOnEachNodeInTurn)
{
    // The beam is an effect on the muzzle Ren, so the muzzle is chosen before firing starts.
    comp->SetMuzzle(NameCrc("muzzle"), true, 0);
    ASSERT_EQ(comp->muzzleRen, muzzle);
    Ability* fire = Aiming(Pin("fire"));
    Ability* beam = Pin("beam");
    // The firing ability has no beam of its own. Starting it follows this link and takes the
    // effect and length from the linked ability.
    Link(fire, kLinkedAbilityB, "beam");
    Def::AttribMapSetAsset(beam->mAbilityAttribs, NameCrc("BeamEffect"), kBeam);
    Def::AttribMapSetFloat(beam->mAbilityAttribs, NameCrc("BeamLength"), 10.0f);
    ASSERT_TRUE(comp->StartFiringAbility(Ref("fire")));
    ASSERT_EQ(comp->beam, kBeam);
    Wall(5.0f);

    gEngineFrameTime = 0.1f;
    manager.ReactAll();
    EXPECT_FALSE(Running(muzzle, kBeam));   // the owner fires no beam yet

    events->SetState(EventComp::kState_FiresBeam, true);
    gEngineFrameTime = 0.0f;
    manager.ReactAll();   // a frame of no time runs nothing
    EXPECT_FALSE(Running(muzzle, kBeam));
    gEngineFrameTime = 0.1f;
    manager.ReactAll();
    EXPECT_TRUE(Running(muzzle, kBeam));
    // Three times 0.1 is 0.3 of the 10 units still missing, so the first frame gives 3. The next
    // adds 0.3 of the remaining 7 and reaches 5.1.
    EXPECT_FLOAT_EQ(comp->currentBeamLength, 3.0f);
    const VfxComp* vfx = gpVfxManager->FindComp(muzzle);
    EXPECT_FLOAT_EQ(vfx->GetHookScale(kBeam).x, 3.0f);
    EXPECT_FLOAT_EQ(vfx->GetHookScale(kBeam).z, 3.0f);
    // The sphere meets the wall's face at 4.5 and the impact sits half a unit further along.
    const Mat44* impact = vfx->FindHookNodeMatrix(kBeam, RangedWeaponComp::kImpactNodes[0]);
    ASSERT_NE(impact, nullptr);
    // This is about 4.8, although the beam has grown only to 3: the impact's place doesn't depend
    // on the current length.
    EXPECT_NEAR(impact->m[3][0], 4.3f + 0.5f, 0.05f);
    EXPECT_FLOAT_EQ(impact->m[0][0], 1.2f);
    // The index names the node for the next frame. It is 2 after the second frame, wraps to 0
    // after the third and is 1 after the fourth.
    EXPECT_EQ(comp->impactNode, 1);
    manager.ReactAll();
    EXPECT_FLOAT_EQ(comp->currentBeamLength, 3.0f + 0.3f * 7.0f);
    EXPECT_NE(vfx->FindHookNodeMatrix(kBeam, RangedWeaponComp::kImpactNodes[1]), nullptr);
    manager.ReactAll();
    manager.ReactAll();
    EXPECT_EQ(comp->impactNode, 1);   // 0, 1, 2 and round again

    // Game time stands still here, so the delay of 1 hasn't run out and the owner's state alone
    // ends the beam.
    events->SetState(EventComp::kState_FiresBeam, false);
    manager.ReactAll();
    EXPECT_FALSE(Running(muzzle, kBeam));
    EXPECT_FALSE(comp->beamRunning);
}

TEST_F(RangedEffectTest, WhileTheSecondaryTimerRunsTheProjectilesThirdLinkedAbilityFlies)
{
    Ability* fire = Pin("fire");
    Ability* shot = Pin("shot");
    Pin("alt");
    // The chain is fire to shot to alt. The first link is read from the firing ability, the second
    // from the projectile's ability, and only while the secondary timer runs.
    Link(fire, kLinkedAbilityA, "shot");
    Link(shot, kLinkedAbilityC, "alt");
    comp->FireWithAbility(Ref("fire"), 0, Vec4(5, 0, 0, 1));
    gSecondary = true;
    comp->FireWithAbility(Ref("fire"), 0, Vec4(5, 0, 0, 1));
    EXPECT_EQ(projectiles.abilities, (std::vector<uint32_t>{Key(Path("shot")), Key(Path("alt"))}));
    // The component keeps the ability that flew last, after the switch, not the one it was first
    // led to.
    EXPECT_EQ(comp->projectileAbility.assetKey, Key(Path("alt")));
}

} // namespace
