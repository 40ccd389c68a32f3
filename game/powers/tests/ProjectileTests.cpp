// The pooled projectiles in the abilities' test world: the launch and its
// pools, braking and homing, a bolt's deferred sweep against real bodies,
// the end of flight and the travel after it, the endings by kind, the
// manager's registrations, groups and radius query, and what happens when
// Rens go while projectiles fly.
#include "game/powers/tests/GameTestWorld.h"

#include "fx/effects/EffectSystems.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenFind.h"
#include "engine/entity/RenHooks.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "game/ai/AIComp.h"
#include "game/components/AudioManager.h"
#include "game/components/EventManager.h"
#include "game/components/RangedWeaponManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/ProjectileManager.h"
#include "game/components/SocialManager.h"
#include "game/powers/ProjectileComp.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"
#include "fx/lightning/LightningBolt.h"
#include "fx/lightning/LightningSystem.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/MoveSetSignals.h"
#include "engine/base/GameComp.h"
#include "engine/entity/RenAttribs.h"
#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"
#include "JovTech/Core/LibJOV/assets/LevelPackFormat.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/math/DerivedRotations.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/math/Trig.h"
#include "physics/CollisionListeners.h"
#include "game/player/AutoBlocker.h"
#include "game/player/PlayerDravn.h"
#include "game/schemas/GameSchemas.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/CharacterRoom.h"
#include "simulation/destruction/DMMManager.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include "game/components/CharacterComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/powers/ProjectileMath.h"
#include "engine/base/GameDamage.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <cmath>
#include <memory>
#include <vector>

using namespace Morvek;
using namespace GameTestWorld;
using VintraMath::Vec4;

namespace {

struct Executed {
    RenID user;
    RenID target;
    AbilityHitLocation hit;
    Vec4 position;
};
std::vector<Executed>* gExecuted = nullptr;

bool RecordExecution(RenID user, AbilityAssetKey, AbilityData* data)
{
    gExecuted->push_back({user, data->target, data->hitLocation, data->position});
    return true;
}

class ProjectileTest : public AbilityWorld {
protected:
    void SetUp() override
    {
        AbilityWorld::SetUp();
        RegisterProjectileAttribSchema();
        RegisterRangedWeaponAttribSchema();
        gExecuted = &executed;
        WorldTest::UseCollisionWorld(rig.world);
        attachments = gpAttachmentManager;  // the world's own
        events = new EventManager;
        gpEventManager = events;
        projectiles = new ProjectileManager;
        gpProjectileManager = projectiles;
        projectiles->PostLoadWorld();
        SetRenDestroyStep(RenDestroyStep::ProjectileManager, [](RenID ren) {
            if (gpProjectileManager)
                gpProjectileManager->DestroyComp(ren);
        });
        bolt = Def("plain");
        bolt->mExecution.funcAbility = ABILITYFUNC_HEAL;
        other = Def("other");
        other->mExecution.funcAbility = ABILITYFUNC_HEAL;
        RegisterAbilityStart(ABILITYFUNC_HEAL, RecordExecution);
        shooter = Make("shooter", Vec4(0, 0, 0, 1));
        Advance(0.0f);
    }
    void TearDown() override
    {
        CollisionSystem::ResetDeferredQueries();
        SetRenDestroyStep(RenDestroyStep::ProjectileManager, nullptr);
        gpProjectileManager = nullptr;
        delete projectiles;
        gpEventManager = nullptr;
        delete events;
        WorldTest::UseCollisionWorld(nullptr);
        gExecuted = nullptr;
        AbilityWorld::TearDown();
    }

    RenID Fire(int type, const Vec4& from = Vec4(0, 1, 0, 1), const Vec4& dir = Vec4(0, 0, 1), float speed = 10.0f,
               float life = 1.0f, RenID target = 0, const char* ability = "plain")
    {
        return projectiles->Launch(type, from, dir, speed, life, shooter, target, AbilityKey(ability), 0);
    }
    ProjectileComp* Comp(RenID ren) { return projectiles->FindComp(ren); }
    // Gives an AI a ranged weapon of its own, made at `at`, in its current slot.
    RenID ArmWithRangedWeapon(RangedWeaponManager& ranged, RenID ai, const Vec4& at)
    {
        const RenID gun = MakeAt("gun", at);
        ranged.CreateRangedWeaponComp(gun);
        AIComp::WeaponSet& weapons = AI(ai)->weapons;
        weapons.entries[0] = {gun, 0, true, true};
        weapons.entryCount = 1;
        weapons.slotMap[0] = 0;
        weapons.currentSlot = 0;
        return gun;
    }
    // One frame of the engine: the think pass, the move pass (each Ren's
    // previous position kept first, as the entity update does), then the
    // collision system answers the queued sweeps.
    void Frame(float dt = 0.1f)
    {
        Advance(dt);
        projectiles->ThinkAll(dt);
        for (int i = 0; i < ProjectileManager::kBoltPool; ++i)
            if (ProjectileComp* p = projectiles->BoltSlot(i))
                if (LocationComp* location = RenGetMatrix(p->mRenID))
                    location->UpdatePrevPosition();
        projectiles->MoveAll(dt);
        CollisionSystem::ProcessDeferredQueries();
    }
    Vec4 At(RenID ren) { return *RenGetPosition(ren); }
    bool InWorld(RenID ren) { return (RenGetRecord(ren)->flags & kRenFlagInWorld) != 0; }
    // A fixed box of the Ren, a game component on it unless asked otherwise.
    RenID Wall(const char* name, const Vec4& centre, float half, bool withGame = true)
    {
        const RenID ren = MakeAt(name, centre);
        if (withGame)
            gpGameManager->GetOrCreateGameComp(ren);
        MorvekPhysicsEntity_Havok* body = CharacterRoom::Box(*rig.world, centre.x, centre.y, centre.z, half, half, half);
        body->owner = ren;
        return ren;
    }

    std::vector<Executed> executed;
    AttachmentManager* attachments = nullptr;
    EventManager* events = nullptr;
    ProjectileManager* projectiles = nullptr;
    Ability* bolt = nullptr;
    Ability* other = nullptr;
    RenID shooter = 0;
};

// The launch.

TEST_F(ProjectileTest, TheWorldLoadMakesTheThreePoolsOfNamedRens)
{
    EXPECT_EQ(projectiles->ComponentCount(), 140u);
    EXPECT_EQ(projectiles->BoltSlot(0)->mRenID, RenFindIdByNameAndPath(NameCrc("Projectile_0"), 0));
    EXPECT_EQ(projectiles->BoltSlot(99)->mPoolIndex, 99);
    EXPECT_EQ(projectiles->GrenadeSlot(19)->mRenID, RenFindIdByNameAndPath(NameCrc("Grenade_19"), 0));
    EXPECT_EQ(projectiles->LightningSlot(3)->mRenID, RenFindIdByNameAndPath(NameCrc("Lightning_3"), 0));
    EXPECT_FALSE(projectiles->BoltSlot(5)->mFlags & kProjectileSecondaryPool);
    EXPECT_TRUE(projectiles->GrenadeSlot(5)->mFlags & kProjectileSecondaryPool);
    EXPECT_NE(projectiles->LightningSlot(0)->mLightning, nullptr);
    EXPECT_EQ(projectiles->BoltSlot(0)->mType, PROJECTILE_TYPE_NONE);
    EXPECT_FALSE(InWorld(projectiles->BoltSlot(0)->mRenID)) << "an idle projectile waits out of the world";
}

TEST_F(ProjectileTest, LaunchesAsATable)
{
    EXPECT_EQ(Fire(-1), 0u);
    EXPECT_EQ(Fire(19), 0u);
    EXPECT_TRUE(projectiles->LaunchFailedWarned());

    // The none key: nothing flies and the Ren is out of the world again.
    EXPECT_EQ(projectiles->Launch(PROJECTILE_TYPE_PULSE, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 10, 1, shooter, 0,
                                  AbilityAssetKey(), 0), 0u);
    EXPECT_FALSE(InWorld(projectiles->BoltSlot(0)->mRenID));

    // A model actor nobody registered fails; key 0 flies without a model.
    SetInt(bolt, ProjectileAttrib::kModelActor, int(Key("Plenk/Actors/missing.actor.xml")));
    EXPECT_EQ(Fire(PROJECTILE_TYPE_PULSE), 0u);
    SetInt(bolt, ProjectileAttrib::kModelActor, 0);
    const RenID first = Fire(PROJECTILE_TYPE_PULSE);
    ASSERT_EQ(first, projectiles->BoltSlot(0)->mRenID);
    EXPECT_TRUE(InWorld(first));
    EXPECT_EQ(Comp(first)->mModelRen, 0u);
    EXPECT_EQ(Comp(first)->mFlags & (kProjectileLaunched | kProjectileActive), kProjectileLaunched | kProjectileActive);

    // Kinds map onto their pools.
    EXPECT_EQ(Fire(PROJECTILE_TYPE_GRENADE), projectiles->GrenadeSlot(0)->mRenID);
    EXPECT_EQ(Fire(PROJECTILE_TYPE_LIGHTNING_SHIELD_ARC), projectiles->LightningSlot(0)->mRenID);
    EXPECT_EQ(Fire(PROJECTILE_TYPE_VURORCORRUPTION), projectiles->BoltSlot(1)->mRenID);
}

TEST_F(ProjectileTest, TheHundredAndFirstBoltTakesOverTheOldestAndAPushFindsNone)
{
    for (int i = 0; i < 100; ++i)
        ASSERT_NE(Fire(PROJECTILE_TYPE_PULSE, Vec4(0, 50, float(i), 1), Vec4(1, 0, 0), 1.0f, 10.0f), 0u);
    // Slots 7 and 9 have flown longest, alike: the lower index goes.
    projectiles->BoltSlot(7)->mTimeLeft = 2.0f;
    projectiles->BoltSlot(9)->mTimeLeft = 2.0f;
    EXPECT_FALSE(projectiles->BoltPoolFullWarned());
    EXPECT_EQ(Fire(PROJECTILE_TYPE_VURORPUSH), 0u) << "no take-over for other kinds";
    const RenID taken = Fire(PROJECTILE_TYPE_PULSE);
    EXPECT_EQ(taken, projectiles->BoltSlot(7)->mRenID);
    EXPECT_TRUE(projectiles->BoltPoolFullWarned());
    EXPECT_FLOAT_EQ(projectiles->BoltSlot(7)->mTimeLeft, 1.0f);
    EXPECT_FLOAT_EQ(projectiles->BoltSlot(9)->mTimeLeft, 2.0f);
}

TEST_F(ProjectileTest, ASlotWhoseHookEffectStillRunsIsNotHandedOut)
{
    ProjectileComp* slot0 = projectiles->BoltSlot(0);
    ASSERT_NE(slot0->mVfxComp, nullptr);
    slot0->mVfxComp->StartHook(0x1234);
    GetVisualEffectMgr()->effectFactory = [](uint32_t) { return new Morvek::fx::Effect; };
    gpVfxManager->UpdateAll();   // the hook starts its effect
    GetVisualEffectMgr()->effectFactory = nullptr;
    EXPECT_EQ(Fire(PROJECTILE_TYPE_PULSE), projectiles->BoltSlot(1)->mRenID);
    slot0->mVfxComp->KillHook(0x1234);
    EXPECT_EQ(Fire(PROJECTILE_TYPE_PULSE), slot0->mRenID);
    GetVisualEffectMgr()->DestroyAllEffects();
}

TEST_F(ProjectileTest, OnlyThePushRunsNoHitTestAtLaunchAndBeamsLastUntilStopped)
{
    // An instant hit answers its test without one; a pulse queues its first sweep at once.
    const RenID pulse = Fire(PROJECTILE_TYPE_PULSE);
    EXPECT_TRUE(CollisionSystem::IsQueryValid(&Comp(pulse)->mSweepQuery));
    const RenID push = Fire(PROJECTILE_TYPE_VURORPUSH);
    EXPECT_EQ(Comp(push)->mLaunchCount, 1);
    EXPECT_FALSE(CollisionSystem::IsQueryValid(&Comp(push)->mSweepQuery));
    for (int type : {PROJECTILE_TYPE_CONTINUOUS_BEAM, PROJECTILE_TYPE_LEACH}) {
        const RenID beam = Fire(type, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 10.0f, 2.0f);
        ASSERT_NE(beam, 0u);
        EXPECT_FLOAT_EQ(Comp(beam)->mTimeLeft, 9999.0f);
        EXPECT_FLOAT_EQ(Comp(beam)->mLifetime, 9999.0f);
    }
}

TEST_F(ProjectileTest, ABeamOfAnAIIsTheRunningBeamOfItsCurrentRangedWeapon)
{
    RangedWeaponManager ranged;
    gpRangedWeaponManager = &ranged;
    const RenID gunner = Make("gunner", Vec4(0, 0, 0, 1), kCharacter | kAI);
    const RenID gun = ArmWithRangedWeapon(ranged, gunner, Vec4(0, 1, 0, 1));
    const RenID beam = projectiles->Launch(PROJECTILE_TYPE_CONTINUOUS_BEAM, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 0.0f,
                                           3.0f, gunner, 0, AbilityKey("plain"), gun);
    ASSERT_NE(beam, 0u);
    EXPECT_EQ(ranged.GetRangedWeaponComp(gun)->projectile, beam);
    EXPECT_FLOAT_EQ(Comp(beam)->mTimeLeft, 9999.0f);
    gpRangedWeaponManager = nullptr;
}

// A beam of an AI rides its ranged weapon: with the fire-frame switch it
// leaves along the weapon's own frame and keeps to it as the weapon moves;
// without it, it starts from the launch and each frame points from the
// weapon toward the AI's aim point. A beam of a shooter without an AI keeps
// the launch's place and direction.
TEST_F(ProjectileTest, ABeamFollowsItsAIsWeaponFrameOrAimsFromItAtTheAimPoint)
{
    RangedWeaponManager ranged;
    gpRangedWeaponManager = &ranged;
    const RenID gunner = Make("gunner", Vec4(0, 0, 0, 1), kCharacter | kAI);
    const RenID gun = ArmWithRangedWeapon(ranged, gunner, Vec4(2, 1.5f, 0, 1));
    const auto face = [](RenID ren, const Vec4& at, const Vec4& along) {
        VintraMath::Mat44 m;
        VintraMath::Mat44FromDirection(&m, &along);
        m.m[3][0] = at.x, m.m[3][1] = at.y, m.m[3][2] = at.z, m.m[3][3] = 1.0f;
        RenGetMatrix(ren)->SetMatrix(m);
    };
    face(gun, Vec4(2, 1.5f, 0, 1), Vec4(1, 0, 0, 0));
    const RenID aimed = Make("aimed", Vec4(2, 1.5f, 6, 1));
    AIComp::AimRecord& aim = AI(gunner)->aim;
    aim.aimRen = aimed;
    aim.point = Vec4(2, 1.5f, 6, 1);
    aim.offset = Vec4(0, 0, 0, 0);
    const auto forward = [&](RenID ren) {
        const LocationComp* location = RenGetMatrix(ren);
        return Vec4(location->matrix.m[2][0], location->matrix.m[2][1], location->matrix.m[2][2], 0);
    };
    struct Case {
        const char* name;
        bool keepsFrame;
        RenID owner;
        Vec4 placed, placedForward, flownForward;   // at launch, and after a frame
    };
    const Case cases[] = {
        {"the weapon's frame", true, gunner, Vec4(2, 1.5f, 0, 1), Vec4(1, 0, 0, 0), Vec4(1, 0, 0, 0)},
        {"aimed from the weapon", false, gunner, Vec4(0, 1, 0, 1), Vec4(0, 1, 0, 0), Vec4(0, 0, 1, 0)},
        {"no AI", true, shooter, Vec4(0, 1, 0, 1), Vec4(0, 1, 0, 0), Vec4(0, 1, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetBool(bolt, ProjectileAttrib::kBeamKeepsFireMatrix, c.keepsFrame);
        const RenID beam = projectiles->Launch(PROJECTILE_TYPE_CONTINUOUS_BEAM, Vec4(0, 1, 0, 1), Vec4(0, 1, 0), 0.0f,
                                               3.0f, c.owner, 0, AbilityKey("plain"), gun);
        ASSERT_NE(beam, 0u);
        const auto near = [](const Vec4& a, const Vec4& b) {
            return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
        };
        EXPECT_TRUE(near(At(beam), c.placed)) << At(beam).x << " " << At(beam).y << " " << At(beam).z;
        EXPECT_TRUE(near(Comp(beam)->mDirection, c.placedForward));
        Frame(0.1f);
        EXPECT_TRUE(near(forward(beam), c.flownForward));
        if (c.owner == gunner) {
            EXPECT_TRUE(near(At(beam), Vec4(2, 1.5f, 0, 1))) << "on the weapon";
            face(gun, Vec4(2, 2.5f, -1, 1), Vec4(1, 0, 0, 0));
            Frame(0.1f);
            EXPECT_TRUE(near(At(beam), Vec4(2, 2.5f, -1, 1))) << "it follows the weapon";
            face(gun, Vec4(2, 1.5f, 0, 1), Vec4(1, 0, 0, 0));
        }
        projectiles->Deactivate(beam);
    }
    SetBool(bolt, ProjectileAttrib::kBeamKeepsFireMatrix, false);
    gpRangedWeaponManager = nullptr;
}

// A lurker of an AI waits where the AI's target stood when the target's
// state timer last started, and stays there; without an AI, a target or
// the target's character it stays where it was launched.
TEST_F(ProjectileTest, ALurkerWaitsWhereItsAIsTargetStoodWhenItsStateTimerStarted)
{
    const RenID hunter = Make("hunter", Vec4(0, 0, 0, 1), kCharacter | kAI);
    const RenID prey = Make("prey", Vec4(3, 0, 4, 1), kCharacter);
    const RenID prop = Make("prop", Vec4(-3, 0, 4, 1), kPlain);
    CharacterOf(prey)->TrackStateTimer(2.0f, true);
    RenGetMatrix(prey)->SetPosition(Vec4(6, 0, 8, 1));   // it has moved on since
    struct Case {
        const char* name;
        RenID owner, target;
        Vec4 at;
    };
    const Case cases[] = {
        {"the target's state-timer place", hunter, prey, Vec4(3, 0, 4, 1)},
        {"a target without character", hunter, prop, Vec4(0, 50, 0, 1)},
        {"no target", hunter, 0, Vec4(0, 50, 0, 1)},
        {"an owner without AI", shooter, prey, Vec4(0, 50, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AI(hunter)->target = c.target;
        const RenID lurker = projectiles->Launch(PROJECTILE_TYPE_LURKER, Vec4(0, 50, 0, 1), Vec4(0, 0, 1), 5.0f, 3.0f,
                                                 c.owner, 0, AbilityKey("plain"), 0);
        ASSERT_NE(lurker, 0u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(At(lurker).x, c.at.x, 1e-4f);
            EXPECT_NEAR(At(lurker).y, c.at.y, 1e-4f);
            EXPECT_NEAR(At(lurker).z, c.at.z, 1e-4f);
            Frame(0.1f);
        }
        projectiles->Deactivate(lurker);
    }
}

// A maelstrom drifts along its flight and, while its owner holds the pulse
// event (167), sets off its linked ability D around itself at D's interval:
// each Ren within D's area radius takes it from the owner. Without the event
// or without a linked ability it only drifts.
TEST_F(ProjectileTest, AMaelstromPulsesItsLinkedAbilityAroundItselfWhileItsOwnerHoldsThePulseEvent)
{
    constexpr uint32_t kLinkedD = 0xA5DE7002;
    RegisterGripAbilityAttribSchema();   // the pulse interval's tag
    events->CreateEventComp(shooter);     // whose signals hold the pulse event
    events->InitEventComp(shooter);
    SetFloat(other, ProjectileAttrib::kMaelstromPulseInterval, 0.25f);
    SetFloat(other, kAbilityAreaRadiusAttrib, 3.0f);
    const RenID near = Make("near", Vec4(22, 1, 0, 1), kCharacter);
    Make("far", Vec4(32, 1, 0, 1), kCharacter);   // the shooter stands far off too, at the origin
    struct Case {
        const char* name;
        bool event, linked;
        size_t pulses;   // executions on the near Ren in six frames of 0.1 s
    };
    const Case cases[] = {
        {"the event held", true, true, 2},
        {"no event", false, true, 0},
        {"no linked ability", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetIn(shooter, 167, c.event);
        SetInt(bolt, kLinkedD, c.linked ? int(Key(AbilityPath("other"))) : 0);
        const RenID ren = Fire(PROJECTILE_TYPE_MAELSTROM, Vec4(20, 1, 0, 1), Vec4(0, 0, 1), 1.0f, 5.0f);
        ASSERT_NE(ren, 0u);
        executed.clear();
        for (int i = 0; i < 6; ++i)
            Frame(0.1f);
        size_t onNear = 0;
        for (const Executed& e : executed) {
            EXPECT_EQ(e.user, shooter) << "the owner pulses";
            EXPECT_EQ(e.target, near) << "only what lies within the radius";
            onNear += e.target == near ? 1 : 0;
        }
        EXPECT_EQ(onNear, c.pulses);
        EXPECT_NEAR(At(ren).z, 0.6f, 1e-4f) << "it drifts at its speed";
        projectiles->Deactivate(ren);
    }
    SetIn(shooter, 167, false);
    SetInt(bolt, kLinkedD, 0);
}

TEST_F(ProjectileTest, TheOwnerAndItsAttachmentsFillAtMostEightIgnoreEntries)
{
    AttachmentComp* held = attachments->GetOrCreateComp(shooter);
    ASSERT_NE(held, nullptr);
    const RenID pulse = Fire(PROJECTILE_TYPE_PULSE);
    EXPECT_EQ(Comp(pulse)->mIgnoreRens[0], shooter);
    EXPECT_EQ(Comp(pulse)->mIgnoreRens[1], pulse);
    EXPECT_EQ(Comp(pulse)->mIgnoreRens[2], 0u);
    for (int i = 0; i < 10; ++i)
        projectiles->AddIgnoredRen(pulse, 1000u + i);
    EXPECT_EQ(Comp(pulse)->mIgnoreRens[7], 1005u) << "the eighth entry is the last";
}

// Flight.

TEST_F(ProjectileTest, BrakingHoldsTheSpeedThenFallsLinearlyToRest)
{
    SetFloat(bolt, ProjectileAttrib::kBrakeDistance, 10.0f);
    const RenID ren = Fire(PROJECTILE_TYPE_VURORCORRUPTION, Vec4(0, 50, 0, 1), Vec4(0, 0, 1), 20.0f, 1.0f);
    ProjectileComp* p = Comp(ren);
    EXPECT_FLOAT_EQ(p->mTimeLeft, 1.5f);
    EXPECT_FLOAT_EQ(p->mLifetime, 1.5f);
    EXPECT_FLOAT_EQ(p->mBrakeTime, 1.0f);
    EXPECT_FLOAT_EQ(p->mBrakeDecel, 20.0f);
    struct Sample {
        float elapsed, speed;
    };
    for (const Sample s : {Sample{0.25f, 20.0f}, Sample{0.5f, 20.0f}, Sample{0.75f, 15.0f}, Sample{1.0f, 10.0f},
                           Sample{1.25f, 5.0f}}) {
        p->mTimeLeft = 1.5f - s.elapsed;
        p->Move();
        EXPECT_NEAR(p->mSpeed, s.speed, 1e-4f) << s.elapsed;
    }
    // No speed, no braking: the flight keeps the time it was given.
    const RenID still = Fire(PROJECTILE_TYPE_VURORCORRUPTION, Vec4(0, 50, 0, 1), Vec4(0, 0, 1), 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(Comp(still)->mTimeLeft, 1.0f);
    EXPECT_FLOAT_EQ(Comp(still)->mBrakeTime, 0.0f);
}

TEST_F(ProjectileTest, HomingSnapsTurnsByItsBudgetAndTakesTheHalfwayWayRound)
{
    const RenID target = Make("target", Vec4(0, 50, 10, 1), kPlain);
    SetFloat(bolt, ProjectileAttrib::kHomingRate, 900.0f);
    const RenID ren = Fire(PROJECTILE_TYPE_VURORCORRUPTION, Vec4(0, 50, 0, 1), Vec4(1, 0, 0), 10.0f, 5.0f, target);
    ProjectileComp* p = Comp(ren);
    Vec4 aim;
    RenGetAimPosition(RenGetRecord(target), aim, nullptr, nullptr);
    const float len = std::sqrt((aim.x) * aim.x + (aim.y - 50) * (aim.y - 50) + aim.z * aim.z);
    Advance(0.1f);   // a budget of 90 degrees against 90 or less
    p->UpdateHoming();
    EXPECT_NEAR(p->mDirection.z, aim.z / len, 1e-4f) << "snapped";

    // A budget of 10 degrees toward a target 150 degrees off turns toward the halfway vector.
    p->mHomingRate = 100.0f;
    const float a = 150.0f * 3.14159265f / 180.0f;
    const Vec4 w(std::sin(a), 0, std::cos(a));   // the target's direction from the bolt
    RenRecordSetPosition(RenGetRecord(target), Vec4(p->Position().x + 1000 * w.x, 0, p->Position().z + 1000 * w.z, 1));
    p->SetDirection(Vec4(0, 0, 1));
    RenGetAimPosition(RenGetRecord(target), aim, nullptr, nullptr);
    p->UpdateHoming();
    const float turned = std::atan2(p->mDirection.x, p->mDirection.z) * 57.29578f;
    EXPECT_GT(turned, 0.0f);
    EXPECT_LT(turned, 10.0f + 1e-3f) << "at most the budget, toward the side of the target";

    // Flat homing: the direction may climb, the velocity does not.
    p->mFlags |= kProjectileFlatHoming;
    p->mHomingRate = 9000.0f;
    RenRecordSetPosition(RenGetRecord(target), Vec4(0, 80, 30, 1));
    p->UpdateHoming();
    EXPECT_GT(p->mDirection.y, 0.1f);
    EXPECT_EQ(p->mVelocity.y, 0.0f);

    // A target that is gone is not chased.
    const Vec4 before = p->mDirection;
    RenDestroy(target);
    p->UpdateHoming();
    EXPECT_EQ(p->mDirection.x, before.x);
    EXPECT_EQ(p->mDirection.z, before.z);
}

TEST_F(ProjectileTest, AFlightWhoseTimeRunsOutMidFrameIsPulledBackByTheOvershoot)
{
    const RenID ren = Fire(PROJECTILE_TYPE_VURORCORRUPTION, Vec4(0, 50, 0, 1), Vec4(0, 0, 1), 10.0f, 0.25f);
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_NEAR(At(ren).z, 2.0f, 1e-4f);
    executed.clear();
    Advance(0.1f);   // 0.05 s of flight are left: 0.05 over
    Comp(ren)->Think();
    EXPECT_EQ(Comp(ren)->mType, PROJECTILE_TYPE_NONE) << "ended and idle";
    // The corruption's ending ran at the pulled-back point: one more step of 1.0, back 0.5.
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0].user, shooter);
    EXPECT_NEAR(executed[0].position.z, 2.5f, 1e-4f);
}

TEST_F(ProjectileTest, ARedirectedBoltDropsItsSweepAndQueuesTheNextFromItsNewPlace)
{
    const RenID ren = Fire(PROJECTILE_TYPE_PULSE, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 10.0f, 2.0f);
    ProjectileComp* p = Comp(ren);
    Frame(0.1f);
    const CollisionSystem::QueryHandle before = p->mSweepQuery;
    ASSERT_TRUE(CollisionSystem::IsQueryValid(&before));
    const RenID deflector = Make("deflector", Vec4(0, 0, 3, 1), kPlain);
    EXPECT_FALSE(p->Redirect(Vec4(0, 1, 3, 1), Vec4(0, 0, -2), deflector)) << "nothing came back yet";
    EXPECT_FALSE(CollisionSystem::IsQueryValid(&before)) << "the old sweep is cancelled";
    EXPECT_TRUE(CollisionSystem::IsQueryValid(&p->mSweepQuery));
    EXPECT_EQ(p->mOwner, deflector);
    EXPECT_NEAR(p->mDirection.z, -1.0f, 1e-6f);
    EXPECT_NEAR(p->mSweepStart.z, 3.0f, 1e-6f);
    EXPECT_NEAR(p->mSweepEnd.z, 2.0f, 1e-5f) << "the next sweep runs a frame's flight back";
}

// A player's block of a lightning counter sends a reflectable bolt back: it
// flies from where it is toward its shooter's aim position with the player as
// its owner, once; a bolt that is not reflectable flies on.
TEST_F(ProjectileTest, APlayersLightningCounterSendsAReflectableBoltBackAtItsShooterOnce)
{
    BindAbilityServices();
    SetBool(other, ProjectileAttrib::kReflectable, true);
    const RenID player = Make("blocker", Vec4(0, 0, 4, 1), kCharacter | kPlayer);
    const auto counter = [&](RenID projectile) {
        GameDamage damage;
        damage.attacker = shooter;
        damage.source = projectile;
        DamageCounterType(damage) = kCounterLightning;
        CharacterOf(player)->BlockCounter(player, shooter, damage);
    };
    const RenID plain = Fire(PROJECTILE_TYPE_PULSE, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 10.0f, 2.0f);
    const RenID reflectable = Fire(PROJECTILE_TYPE_PULSE, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 10.0f, 2.0f, 0, "other");
    Frame(0.1f);
    counter(plain);
    EXPECT_EQ(Comp(plain)->mOwner, shooter);
    EXPECT_GT(Comp(plain)->mDirection.z, 0.99f) << "flies on";
    Frame(0.1f);
    const Vec4 at = Comp(reflectable)->Position();
    counter(reflectable);
    ProjectileComp* back = Comp(reflectable);
    EXPECT_EQ(back->mOwner, player);
    Vec4 aim;
    RenGetAimPosition(RenGetRecord(shooter), aim, nullptr, nullptr);
    using namespace ProjectileMath;
    const Vec4 toShooter = NormalisedOr(Sub(aim, at), Vec4(0, 0, -1));
    EXPECT_NEAR(Dot(back->mDirection, toShooter), 1.0f, 1e-4f) << "toward the shooter's aim position";
    EXPECT_FALSE(back->mFlags & kProjectileReflectable);
    const Vec4 once = back->mDirection;
    counter(reflectable);
    EXPECT_EQ(back->mOwner, player) << "sent back once";
    EXPECT_NEAR(Dot(back->mDirection, once), 1.0f, 1e-6f);
}

// Within the snap distance the bolt turns onto its target at once, whatever its budget; beyond it the budget holds.
TEST_F(ProjectileTest, ATargetWithinTheSnapDistanceIsFacedAtOnceOutsideItTheTurnIsBudgeted)
{
    SetFloat(bolt, ProjectileAttrib::kHomingRate, 10.0f);   // one degree in a frame of 0.1 s
    SetFloat(bolt, ProjectileAttrib::kHomingSnapDistSq, 4.0f);
    const RenID target = Make("target", Vec4(0, 50, 0, 1), kPlain);
    struct Case {
        float distance;
        bool snaps;
    };
    for (const Case c : {Case{1.5f, true}, Case{2.5f, false}}) {
        SCOPED_TRACE(c.distance);
        const RenID ren = Fire(PROJECTILE_TYPE_VURORCORRUPTION, Vec4(0, 50, 0, 1), Vec4(0, 0, 1), 10.0f, 5.0f, target);
        ProjectileComp* p = Comp(ren);
        Vec4 aim;
        RenGetAimPosition(RenGetRecord(target), aim, nullptr, nullptr);
        // The target's aim point placed square to the bolt's path, at the distance.
        RenRecordSetPosition(RenGetRecord(target), Vec4(c.distance, 50 - (aim.y - 50), 0, 1));
        RenGetAimPosition(RenGetRecord(target), aim, nullptr, nullptr);
        ASSERT_NEAR(aim.x, c.distance, 1e-4f);
        ASSERT_NEAR(aim.y, 50.0f, 1e-4f);
        Advance(0.1f);
        p->UpdateHoming();
        const float turned = std::atan2(p->mDirection.x, p->mDirection.z) * 57.29578f;
        // A budgeted turn moves the direction a budget's share of the way to the target's: 1/90 of it here.
        const float budgeted = std::atan2(1.0f / 90.0f, 1.0f - 1.0f / 90.0f) * 57.29578f;
        EXPECT_NEAR(turned, c.snaps ? 90.0f : budgeted, 1e-3f);
        projectiles->Deactivate(ren);
    }
}

// At the end of flight only the expanding sphere and the two lightning arcs keep their place; every other kind
// steps back along its direction by the overshoot.
TEST_F(ProjectileTest, TheStepBackOfAnOvershotEndSparesTheSphereAndTheLightningArcs)
{
    const RenID target = Make("target", Vec4(0, 50, 30, 1), kPlain);
    gEngineFrameTime = 0.0f;   // the kinds' own motion stays put
    for (int kind = PROJECTILE_TYPE_PULSE; kind <= PROJECTILE_TYPE_LIGHTNING_SHIELD_ARC; ++kind) {
        SCOPED_TRACE(kind);
        // A grenade without a model is not placed: it has no speed to step back by.
        const bool spared = kind == PROJECTILE_TYPE_EXPANDINGSPHERE || kind == PROJECTILE_TYPE_LIGHTNING_ARC ||
                            kind == PROJECTILE_TYPE_LIGHTNING_SHIELD_ARC || kind == PROJECTILE_TYPE_GRENADE;
        const RenID ren = Fire(kind, Vec4(0, 50, 0, 1), Vec4(0, 0, 1), 10.0f, 5.0f, target);
        ASSERT_NE(ren, 0u);
        ProjectileComp* p = Comp(ren);
        const Vec4 before = At(ren);
        const float expected = spared ? 0.0f : -0.05f * p->mSpeed * p->mDirection.z;
        if (!spared) {
            ASSERT_GT(std::fabs(expected), 1e-3f) << "a speed and direction to step back by";
        }
        p->StepBack(-0.05f);
        EXPECT_NEAR(At(ren).z - before.z, expected, 1e-4f);
        projectiles->Deactivate(ren);
    }
}

// Hit tests.

TEST_F(ProjectileTest, ABoltHitsWhatItsSweepFindsAFrameLaterAndAppliesItsAbilityOnce)
{
    const RenID wall = Wall("wall", Vec4(0, 1, 5, 1), 0.5f);
    const RenID ren = Fire(PROJECTILE_TYPE_PULSE, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 20.0f, 2.0f);
    ProjectileComp* p = Comp(ren);
    CollisionSystem::ProcessDeferredQueries();   // the launch's sweep, 0 to 0 (no frame time yet)
    Frame(0.1f);
    EXPECT_NEAR(p->mSweepEnd.z, 2.0f, 1e-4f) << "the next sweep is queued ahead";
    Frame(0.1f);
    EXPECT_NEAR(At(ren).z, 2.0f, 1e-4f) << "the bolt stands where its last answered sweep ended";
    EXPECT_TRUE(executed.empty());
    Frame(0.1f);
    Frame(0.1f);
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0].user, ren) << "executed by the projectile itself";
    EXPECT_EQ(executed[0].target, wall);
    EXPECT_TRUE(executed[0].hit.set);
    EXPECT_NEAR(executed[0].hit.position.z, 4.5f, 1e-3f);
    EXPECT_NEAR(executed[0].hit.normal.z, -1.0f, 1e-3f);
    EXPECT_EQ(p->mType, PROJECTILE_TYPE_NONE) << "a hit ends the bolt and frees its slot";
    for (int i = 0; i < 5; ++i)
        Frame(0.1f);
    EXPECT_EQ(executed.size(), 1u);
}

// The casts the world was asked, as the collision system's trace shows them.
struct TracedCast {
    std::string tag;
    uint32_t typeWord, collisionWord;
    std::vector<uint32_t> ignored;
};
std::vector<TracedCast>* gTracedCasts = nullptr;

void TraceCast(const MorvekPhysics::CastInput& input)
{
    if (gTracedCasts)
        gTracedCasts->push_back({input.tag ? input.tag : "", input.typeWord, input.collisionWord,
                                 std::vector<uint32_t>(input.ignoredRens, input.ignoredRens + input.ignoredRenCount)});
}

// Each kind's hit test asks the world with its own tag, the body types of every
// physical kind but the character proxies' own (0x11BF) and its own filter word, and
// leaves its owner out.
TEST_F(ProjectileTest, EachHitTestCastsWithTheTagMaskAndFilterWordOfItsKind)
{
    attachments->GetOrCreateComp(shooter);   // an owner without one leaves the bolt's ignore list empty
    std::vector<TracedCast> traced;
    gTracedCasts = &traced;
    CollisionSystem::SetCastTrace(TraceCast);
    SetFloat(bolt, ProjectileAttrib::kHitTestRadius, 0.3f);
    SetFloat(bolt, ProjectileAttrib::kBeamLength, 4.0f);
    struct Case {
        int kind;
        float sweepRadius;
        const char* tag;
        uint32_t filter;
    };
    const Case cases[] = {
        {PROJECTILE_TYPE_PULSE, 0.0f, "PulseCollisionCheck", 0x10000 | 0x800},
        {PROJECTILE_TYPE_PULSE, 0.2f, "PulseCollisionCheck", 0x10000 | 0x400000},
        {PROJECTILE_TYPE_PROJECTILE_DROP, 0.0f, "CheckForHitWithPhysicalObjectFromPreviousLocation", 0x11BF},
        {PROJECTILE_TYPE_VURORPUSH_BB, 0.0f, "CheckForHitWithPhysicalObjectFromPreviousLocation", 0x11BF},
        {PROJECTILE_TYPE_VURORCORRUPTION, 0.0f, "CheckForHitVurorCorruption", 0x8000B1},
        {PROJECTILE_TYPE_MAELSTROM, 0.0f, "CheckForHitMaelstrom", 0x8000B1},
        {PROJECTILE_TYPE_DASH_LIGHTNING, 0.0f, "CheckForHitDashLightning", 0xB6},
        {PROJECTILE_TYPE_CONTINUOUS_BEAM, 0.2f, "CheckForHitContinuousBeam", 0x810000},
        {PROJECTILE_TYPE_VURORPUSH, 0.0f, "DeferVurorOcclusionNodeRayCasts", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag + std::string(" of kind ") + std::to_string(c.kind));
        SetFloat(bolt, ProjectileAttrib::kSweepRadius, c.sweepRadius);
        traced.clear();
        const RenID ren = Fire(c.kind, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 10.0f, 2.0f);
        ASSERT_NE(ren, 0u);
        Frame(0.1f);
        Frame(0.1f);
        int seen = 0;
        for (const TracedCast& t : traced) {
            if (t.tag != c.tag)
                continue;
            ++seen;
            EXPECT_EQ(t.typeWord, 0x11BFu);
            EXPECT_EQ(t.collisionWord, c.filter);
            if (c.kind != PROJECTILE_TYPE_VURORPUSH) {
                EXPECT_NE(std::find(t.ignored.begin(), t.ignored.end(), shooter), t.ignored.end()) << "the owner";
            }
        }
        EXPECT_GT(seen, 0) << "the test cast";
        projectiles->Deactivate(ren);
    }
    CollisionSystem::SetCastTrace(nullptr);
    gTracedCasts = nullptr;
}

TEST_F(ProjectileTest, ARicochetMirrorsOffAWallWithoutGameComponentUntilNoneAreLeft)
{
    Wall("wall", Vec4(0, 1, 5, 1), 0.5f, false);
    SetBool(bolt, ProjectileAttrib::kRicochets, true);
    SetInt(bolt, ProjectileAttrib::kRicochetCount, 1);
    const RenID ren = Fire(PROJECTILE_TYPE_PULSE, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 20.0f, 5.0f);
    ProjectileComp* p = Comp(ren);
    for (int i = 0; i < 6 && p->mRicochetsLeft == 1; ++i)
        Frame(0.1f);
    EXPECT_EQ(p->mRicochetsLeft, 0);
    EXPECT_NEAR(p->mDirection.z, -1.0f, 1e-4f);
    EXPECT_EQ(p->mType, PROJECTILE_TYPE_PULSE) << "it flies on";
    EXPECT_TRUE(executed.empty());
}

// Records the cues played at places.
class PlacedCues : public AudioManager {
public:
    bool PlayCueAtPosition(uint32_t cue, const Vec4& at, float) override
    {
        played.push_back({cue, at});
        return true;
    }
    std::vector<std::pair<uint32_t, Vec4>> played;
};

// A bolt plays its fly-by cue once, where it flies, and only while the
// player is ahead of it and inside the cue's radius.
TEST_F(ProjectileTest, TheFlyByCuePlaysOnceOnlyWithThePlayerAheadInsideItsRadius)
{
    PlacedCues audio;
    AudioManager* const saved = gpAudioManager;
    gpAudioManager = &audio;
    constexpr uint32_t kCue = 0xF1B7u;
    SetInt(bolt, ProjectileAttrib::kFlyByCue, int(kCue));
    SetFloat(bolt, ProjectileAttrib::kFlyByRadius, 3.0f);
    const RenID player = Make("player", Vec4(0, 0, 0, 1), kPlayer);
    ASSERT_EQ(gpPlayerManager->GetPlayerRen(0), player);
    const struct {
        const char* what;
        Vec4 player;
        size_t cues;
    } cases[] = {
        {"ahead, inside", Vec4(1.5f, 1, 2.5f, 1), 1},
        {"behind, inside", Vec4(1.5f, 1, -1.5f, 1), 0},
        {"ahead, never inside", Vec4(4, 1, 20, 1), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        audio.played.clear();
        RenRecordSetPosition(RenGetRecord(player), c.player);
        const RenID ren = Fire(PROJECTILE_TYPE_PULSE, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 10.0f, 1.0f);
        ASSERT_NE(ren, 0u);
        CollisionSystem::ProcessDeferredQueries();
        for (int i = 0; i < 12; ++i)
            Frame(0.1f);
        ASSERT_EQ(audio.played.size(), c.cues);
        if (c.cues == 1) {
            EXPECT_EQ(audio.played[0].first, kCue);
            EXPECT_LT(audio.played[0].second.z, c.player.z) << "played from the bolt, still short of the player";
        }
    }
    gpAudioManager = saved;
}

TEST_F(ProjectileTest, SuspendedTestsAnswerTrueAndATravelAfterTheEndFliesOnThenEnds)
{
    SetFloat(bolt, ProjectileAttrib::kTravelDistance, 6.0f);
    const RenID ren = Fire(PROJECTILE_TYPE_VURORCORRUPTION, Vec4(0, 50, 0, 1), Vec4(0, 0, 1), 12.0f, 0.25f);
    ProjectileComp* p = Comp(ren);
    Frame(0.125f);
    Frame(0.125f);   // the time runs out: 6 more at 12 a second
    EXPECT_EQ(p->mType, PROJECTILE_TYPE_VURORCORRUPTION);
    EXPECT_FLOAT_EQ(p->mTimeLeft, 0.5f);
    EXPECT_TRUE(p->mFlags & kProjectileTestsSuspended);
    EXPECT_TRUE(p->CheckForHit());
    for (int i = 0; i < 3; ++i)
        Frame(0.125f);
    EXPECT_EQ(p->mType, PROJECTILE_TYPE_VURORCORRUPTION);
    Frame(0.125f);
    EXPECT_EQ(p->mType, PROJECTILE_TYPE_NONE);
}

TEST_F(ProjectileTest, AGrenadeFuseAfterContactShortensTheFlightOnce)
{
    SetFloat(bolt, ProjectileAttrib::kGrenadeFuseAfterContact, 2.0f);
    const RenID ren = Fire(PROJECTILE_TYPE_GRENADE, Vec4(0, 50, 0, 1), Vec4(0, 0, 1), 0.0f, 5.1f);
    ProjectileComp* p = Comp(ren);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(p->mTimeLeft, 5.0f);
    p->mCollisionListener.contact = 1;
    Frame(0.1f);
    EXPECT_FLOAT_EQ(p->mTimeLeft, 2.0f);
    Frame(0.5f);
    EXPECT_FLOAT_EQ(p->mTimeLeft, 1.5f) << "later touches do not lengthen the fuse";
    executed.clear();
    Frame(1.5f);
    EXPECT_EQ(p->mType, PROJECTILE_TYPE_NONE);
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0].user, ren) << "the grenade explodes from its own Ren";
}

TEST_F(ProjectileTest, ADashLightningHitsEachRenOnceAndItsGroupHitsThemNoMore)
{
    SetFloat(bolt, ProjectileAttrib::kHitTestRadius, 0.3f);
    const RenID a = Wall("a", Vec4(0, 1, 2, 1), 0.2f), b = Wall("b", Vec4(0, 1, 4, 1), 0.2f),
                c = Wall("c", Vec4(0, 1, 6, 1), 0.2f);
    ProjectileGroup* group = projectiles->GetFreeGroup();
    ASSERT_NE(group, nullptr);
    const RenID first = Fire(PROJECTILE_TYPE_DASH_LIGHTNING, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 10.0f, 1.0f);
    const RenID second = Fire(PROJECTILE_TYPE_DASH_LIGHTNING, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 10.0f, 1.0f);
    projectiles->AddToGroup(group, first);
    projectiles->AddToGroup(group, second);
    for (int i = 0; i < 9; ++i)
        Frame(0.1f);
    std::vector<RenID> hit;
    for (const Executed& e : executed) {
        EXPECT_EQ(e.user, shooter) << "the owner executes a lightning's hit";
        hit.push_back(e.target);
    }
    EXPECT_EQ(hit, (std::vector<RenID>{a, b, c}));
    // The last one out of the group forgets its hits.
    projectiles->Deactivate(first);
    EXPECT_TRUE(group->HasHitRen(a));
    projectiles->Deactivate(second);
    EXPECT_FALSE(group->HasHitRen(a));
    EXPECT_EQ(projectiles->GetFreeGroup(), group);
}

TEST_F(ProjectileTest, ABeamOfNoGrowTimeReachesFullLengthAtOnceAndItsContactEffectFollowsTheTouch)
{
    SetFloat(bolt, ProjectileAttrib::kBeamLength, 8.0f);
    SetFloat(bolt, ProjectileAttrib::kSweepRadius, 0.1f);
    SetInt(bolt, ProjectileAttrib::kHitEffect, 0x777);
    const RenID wall = Wall("wall", Vec4(0, 1, 5, 1), 0.5f);
    const RenID ren = Fire(PROJECTILE_TYPE_CONTINUOUS_BEAM, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 0.0f, 1.0f);
    ProjectileComp* p = Comp(ren);
    ASSERT_EQ(executed.size(), 1u) << "the launch's test touches the wall";
    EXPECT_EQ(executed[0].target, wall);
    EXPECT_TRUE(p->mFlags & kProjectileContactEffectOn);
    SetFloat(bolt, ProjectileAttrib::kBeamLength, 3.0f);
    Frame(0.1f);
    EXPECT_FALSE(p->mFlags & kProjectileContactEffectOn) << "it stopped touching";
    EXPECT_NEAR(At(p->mContactPointVFXRenID).z, 3.0f, 1e-3f);
}

// Deactivation by kind.

TEST_F(ProjectileTest, EndingsByKind)
{
    // An idle component is only reset.
    ProjectileComp* idle = projectiles->BoltSlot(50);
    idle->Deactivate();
    EXPECT_TRUE(executed.empty());

    // A drop pushes its target within its bounds; a zero direction pushes straight down.
    const RenID target = Make("target", Vec4(0, 0, 5, 1), kPlain);
    SetFloat(bolt, ProjectileAttrib::kDropPushStrengthMin, 2.0f);
    SetFloat(bolt, ProjectileAttrib::kDropPushStrengthMax, 4.0f);
    const uint32_t seedBefore = seed;
    RenID drop = Fire(PROJECTILE_TYPE_PROJECTILE_DROP, Vec4(0, 50, 0, 1), Vec4(0, 0, 1), 1.0f, 1.0f, target);
    projectiles->Deactivate(drop);
    EXPECT_NE(seed, seedBefore) << "one draw of the shared generator";

    // A maelstrom whose target is gone applies no damage but still executes linked A.
    SetInt(bolt, 0x8FEB0980, int(Key(AbilityPath("other"))));
    const RenID doomed = Make("doomed", Vec4(0, 0, 5, 1), kPlain);
    const RenID maelstrom = Fire(PROJECTILE_TYPE_MAELSTROM, Vec4(0, 50, 0, 1), Vec4(0, 0, 1), 1.0f, 1.0f, doomed);
    RenDestroy(doomed);
    executed.clear();
    projectiles->Deactivate(maelstrom);
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0].user, shooter);
    EXPECT_EQ(executed[0].target, doomed);

    // A lurker whose owner has no AI does nothing.
    executed.clear();
    projectiles->Deactivate(Fire(PROJECTILE_TYPE_LURKER, Vec4(0, 50, 0, 1), Vec4(0, 0, 1), 1.0f, 1.0f));
    EXPECT_TRUE(executed.empty());

    // Counter lightning sets state 84 and clears 255 on its target.
    events->CreateEventComp(target);
    events->InitEventComp(target);
    EventComp* targetEvents = events->GetEventComp(target);
    ASSERT_NE(targetEvents, nullptr);
    targetEvents->SetState(255, true);
    projectiles->Deactivate(Fire(PROJECTILE_TYPE_COUNTER_LIGHTNING, Vec4(0, 50, 0, 1), Vec4(0, 0, 1), 1.0f, 1.0f, target));
    EXPECT_TRUE(targetEvents->TestState(84));
    EXPECT_FALSE(targetEvents->TestState(255));

    // An instant hit executes from the projectile on its target.
    executed.clear();
    const RenID instant = Fire(PROJECTILE_TYPE_INSTANT_HIT, Vec4(0, 50, 0, 1), Vec4(0, 0, 1), 1.0f, 1.0f, target);
    EXPECT_TRUE(projectiles->Deactivate(instant));
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0].user, instant);
    EXPECT_EQ(executed[0].target, target);
    EXPECT_FALSE(projectiles->Deactivate(target)) << "not a projectile";

    EXPECT_EQ(GetAttachedProjectile(target), nullptr) << "no attachments";
}

// A dropped object's push on a rigid target of mass 100: the impulse is the strength times 400 along the
// direction, so the velocity it leaves is 4 times the strength.
TEST_F(ProjectileTest, ADropPushesItsTargetWithAStrengthBetweenItsBoundsStraightDownWithoutADirection)
{
    const RenID target = Make("target", Vec4(5, 3, 5, 1), kPlain);
    PhysicsComp* comp = gpPhysicsManager->GetOrCreatePhysicsComp(target);
    CharacterRoom::DynamicBodyOf(*rig.world, *comp, target, 5.0f, 3.0f, 5.0f, 0.5f, 100.0f);
    struct Case {
        const char* name;
        Vec4 given, expected;   // the configured direction, the unit direction of the push
        float low, high;
    };
    const Case cases[] = {{"no direction", Vec4(0, 0, 0), Vec4(0, -1, 0), 2.0f, 4.0f},
                          {"along +z", Vec4(0, 0, 3), Vec4(0, 0, 1), 2.0f, 4.0f},
                          {"one strength", Vec4(0, 0, 0), Vec4(0, -1, 0), 3.0f, 3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFloat(bolt, ProjectileAttrib::kDropPushDirX, c.given.x);
        SetFloat(bolt, ProjectileAttrib::kDropPushDirY, c.given.y);
        SetFloat(bolt, ProjectileAttrib::kDropPushDirZ, c.given.z);
        SetFloat(bolt, ProjectileAttrib::kDropPushStrengthMin, c.low);
        SetFloat(bolt, ProjectileAttrib::kDropPushStrengthMax, c.high);
        float lowest = 1e9f, highest = -1e9f;
        for (int i = 0; i < 12; ++i) {
            const Vec4 before = comp->GetVelocity();
            projectiles->Deactivate(Fire(PROJECTILE_TYPE_PROJECTILE_DROP, Vec4(0, 50, 0, 1), Vec4(0, 0, 1), 1.0f, 1.0f, target));
            const Vec4 after = comp->GetVelocity();
            const Vec4 dv(after.x - before.x, after.y - before.y, after.z - before.z);
            const float strength = (dv.x * c.expected.x + dv.y * c.expected.y + dv.z * c.expected.z) / 4.0f;
            EXPECT_NEAR(dv.x, strength * 4.0f * c.expected.x, 1e-3f);
            EXPECT_NEAR(dv.y, strength * 4.0f * c.expected.y, 1e-3f);
            EXPECT_NEAR(dv.z, strength * 4.0f * c.expected.z, 1e-3f);
            lowest = std::min(lowest, strength);
            highest = std::max(highest, strength);
        }
        EXPECT_GE(lowest, c.low - 1e-3f);
        EXPECT_LE(highest, c.high + 1e-3f);
        if (c.high > c.low) {
            EXPECT_GT(highest - lowest, 0.25f * (c.high - c.low)) << "drawn anew at each ending";
        }
    }
}

TEST_F(ProjectileTest, AGripPushEndsWithItsFollowUpOnlyWhileItsOwnerStillGripsTheTarget)
{
    VurorGripManager grips;
    gpVurorGripManager = &grips;
    VurorGripComp* grip = grips.CreateVurorGripComp(shooter);
    grips.InitVurorGripComp(shooter);
    RegisterGripAbilityAttribSchema();
    SetInt(bolt, 0xBA60A098, int(Key(AbilityPath("other"))));   // linked H
    const RenID target = Make("target", Vec4(0, 0, 5, 1), kPlain);
    const RenID someone = Make("someone", Vec4(2, 0, 5, 1), kPlain);
    enum class Grip { kHeld, kEnded, kFreed, kOther, kNone };
    struct Case {
        const char* name;
        Grip grip;
        bool followUp;
    };
    const Case cases[] = {{"held", Grip::kHeld, true},
                          {"released and ended", Grip::kEnded, false},
                          {"slot freed", Grip::kFreed, false},
                          {"another Ren held", Grip::kOther, false},
                          {"no target", Grip::kNone, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (VurorGripParams& slot : grip->slots)
            slot.Invalidate();
        const int slot = grip->FindOrAllocateSlot(c.grip == Grip::kOther ? someone : target, true);
        ASSERT_GE(slot, 0);
        grip->HoldSlot(slot);
        if (c.grip == Grip::kEnded)
            grip->slots[slot].state = VurorGripParams::kEnded;
        if (c.grip == Grip::kFreed)
            grip->slots[slot].Invalidate();
        const RenID push = Fire(PROJECTILE_TYPE_VURORGRIPPUSH, Vec4(0, 50, 0, 1), Vec4(0, 0, 1), 1.0f, 1.0f,
                                c.grip == Grip::kNone ? 0 : target);
        ASSERT_NE(push, 0u);
        executed.clear();
        projectiles->Deactivate(push);
        ASSERT_EQ(executed.size(), c.followUp ? 1u : 0u);
        if (c.followUp) {
            EXPECT_EQ(executed[0].user, shooter) << "the follow-up runs from the owner";
            EXPECT_EQ(executed[0].target, 0u) << "with default data";
        }
    }
    gpVurorGripManager = nullptr;
}

TEST_F(ProjectileTest, AModelFindsTheProjectileAttachedToItButAnotherCarrierDoesNot)
{
    const RenID model = MakeAt("model", Vec4(0, 50, 0, 1));
    const RenID carrier = MakeAt("carrier", Vec4(3, 50, 0, 1));
    const RenID ren = Fire(PROJECTILE_TYPE_PULSE, Vec4(0, 50, 0, 1), Vec4(0, 0, 1), 0.0f, 5.0f);
    const RenID second = Fire(PROJECTILE_TYPE_PULSE, Vec4(0, 50, 0, 1), Vec4(0, 0, 1), 0.0f, 5.0f);
    attachments->GetOrCreateComp(model);
    EXPECT_EQ(GetAttachedProjectile(model), nullptr) << "an attachment component with nothing attached";
    Comp(ren)->mModelRen = model;   // as a launch with a pooled model actor leaves it
    Comp(second)->mModelRen = model;
    attachments->AttachRen(carrier, second);   // carried by another Ren than its model
    EXPECT_EQ(GetAttachedProjectile(carrier), nullptr);
    attachments->AttachRen(model, ren);
    EXPECT_EQ(GetAttachedProjectile(model), Comp(ren));
    EXPECT_EQ(GetAttachedProjectile(0), nullptr);
}

// The manager.

// A cargo-data build writes, when the pool actors are made, the number of model keys,
// the keys and their grenade flags, in that order; any other build writes nothing.
TEST_F(ProjectileTest, ACargoDataBuildRecordsTheModelKeysOfThePoolsInThreeBlobsInOrder)
{
    AssetCatalogState* state = AssetCatalog::State();
    ASSERT_NE(state, nullptr);
    const bool wasRecording = state->cargoRecording;
    const std::vector<uint8_t> savedLead = state->cargoLead;
    state->cargoRecording = true;
    state->cargoLead.clear();
    // The world goes (and its registrations with it); the next load's abilities register two models.
    auto reload = [&] {
        projectiles->DestroyAllComps();
        projectiles->RegisterActorAsset(0x4242, true, nullptr);
        projectiles->RegisterActorAsset(0x5151, false, nullptr);
        projectiles->PostLoadWorld();
    };
    reload();
    EXPECT_TRUE(state->cargoLead.empty()) << "not a cargo-data build";

    engine.cargoBuild = true;
    reload();
    struct Blob {
        uint32_t name;
        std::vector<uint32_t> words;
    };
    std::vector<Blob> blobs;
    for (size_t at = 0; at + 16 <= state->cargoLead.size();) {
        uint32_t head[2];
        std::memcpy(head, &state->cargoLead[at], sizeof head);
        Blob blob{head[0], std::vector<uint32_t>(head[1] / 4)};
        std::memcpy(blob.words.data(), &state->cargoLead[at + 16], blob.words.size() * 4);
        blobs.push_back(blob);
        at += LevelPackBlobSpan(head[1]);
    }
    ASSERT_EQ(blobs.size(), 3u);
    EXPECT_EQ(blobs[0].name, NameCrc("ProjectileManagerCountCargoDataID"));
    EXPECT_EQ(blobs[0].words, std::vector<uint32_t>{2u});
    EXPECT_EQ(blobs[1].name, NameCrc("ProjectileManagerAssetKeysCargoDataID"));
    EXPECT_EQ(blobs[1].words, (std::vector<uint32_t>{0x4242u, 0x5151u}));
    EXPECT_EQ(blobs[2].name, NameCrc("ProjectileManagerIsGrenadeCargoDataID"));
    ASSERT_EQ(blobs[2].words.size(), 2u);
    EXPECT_NE(blobs[2].words[0], 0u);
    EXPECT_EQ(blobs[2].words[1], 0u);
    engine.cargoBuild = false;
    state->cargoLead = savedLead;
    state->cargoRecording = wasRecording;
}

TEST_F(ProjectileTest, RegistrationsGroupsAndTheRadiusQuery)
{
    for (int i = 0; i < 21; ++i)
        projectiles->RegisterActorAsset(100u + i, true, nullptr);
    projectiles->RegisterActorAsset(100u, true, nullptr);
    EXPECT_EQ(projectiles->RegisteredCount(), 20);
    EXPECT_EQ(projectiles->RegisteredKey(19), 119u);

    ProjectileManager fresh;
    fresh.PrepareAbility(bolt);
    EXPECT_EQ(fresh.RegisteredCount(), 0) << "nothing without the grenade-model flag";
    SetBool(bolt, ProjectileAttrib::kGrenadeModel, true);
    SetInt(bolt, 0x8FEB0980, int(Key(AbilityPath("other"))));
    SetInt(other, ProjectileAttrib::kModelActor, 0x4242);
    fresh.PrepareAbility(bolt);
    EXPECT_EQ(fresh.RegisteredCount(), 1);
    EXPECT_EQ(fresh.RegisteredKey(0), 0x4242u);
    SetBool(bolt, ProjectileAttrib::kGrenadeModel, false);

    const RenID near = Fire(PROJECTILE_TYPE_VURORCORRUPTION, Vec4(0, 50, 0, 1), Vec4(0, 0, 1), 0.0f, 5.0f);
    Fire(PROJECTILE_TYPE_VURORCORRUPTION, Vec4(30, 50, 0, 1), Vec4(0, 0, 1), 0.0f, 5.0f);
    auto found = std::make_unique<CompsInRadius<ProjectileComp>>();
    EXPECT_EQ(projectiles->GetProjectilesInRadius(Vec4(0, 50, 0, 1), 0.0f, *found, 10), 0);
    EXPECT_EQ(found->count, 0);
    EXPECT_EQ(projectiles->GetProjectilesInRadius(Vec4(0, 50, 0, 1), 5.0f, *found, 0), 0);
    ASSERT_EQ(projectiles->GetProjectilesInRadius(Vec4(0, 50, 0, 1), 5.0f, *found, 10), 1);
    EXPECT_EQ(found->comps[0]->mRenID, near);

    // A paused frame does nothing; a frame time that is not a number still runs.
    const float left = Comp(near)->mTimeLeft;
    projectiles->ThinkAll(0.0f);
    EXPECT_EQ(Comp(near)->mTimeLeft, left);
    gEngineFrameTime = 0.5f;
    projectiles->ThinkAll(std::nanf(""));
    EXPECT_FLOAT_EQ(Comp(near)->mTimeLeft, left - 0.5f);
}

TEST_F(ProjectileTest, ThePlayersBlockerSeesALaunchedBolt)
{
    ResetAutoBlockerServices();
    BindProjectileServices();
    SetBool(bolt, ProjectileAttrib::kBlockable, true);
    const RenID pulse = Fire(PROJECTILE_TYPE_PULSE, Vec4(0, 1, 2, 1), Vec4(0, 0, -1), 15.0f, 2.0f);
    Fire(PROJECTILE_TYPE_PULSE, Vec4(0, 1, 40, 1), Vec4(0, 0, -1), 15.0f, 2.0f);   // out of reach
    CollisionSystem::ProcessDeferredQueries();
    Frame(0.1f);
    Frame(0.1f);
    AutoBlockerBolt seen[4];
    ASSERT_EQ(GetAutoBlockerServices().gatherBolts(Vec4(0, 1, 0, 1), 10.0f, seen, 4), 1);
    EXPECT_EQ(seen[0].ren, pulse);
    EXPECT_EQ(seen[0].shooter, shooter);
    EXPECT_EQ(seen[0].kind, kProjectileTypePulse);
    EXPECT_TRUE(seen[0].blockable && seen[0].active);
    EXPECT_FLOAT_EQ(seen[0].speed, 15.0f);
    EXPECT_NEAR(seen[0].position.z, 0.5f, 1e-4f);
    ResetAutoBlockerServices();
}

// A blockable bolt that reaches a wall within the reach of a player other
// than its shooter, who blocks, is deflected by that player: its hit is
// dropped with its sweep and it flies on as the player's. The player's own
// bolts, unblockable ones, bolts while it does not block and bolts that
// strike out of its reach hit: a block far away stops nothing.
TEST_F(ProjectileTest, ABlockingPlayerDeflectsABlockableBoltThatReachesIt)
{
    Wall("wall", Vec4(0, 1, 5, 1), 0.5f);
    const RenID player = Make("player", Vec4(0, 0, 4, 1), kCharacter | kPlayer);
    PlayerDravn* dravn = GetPlayerDravn(player);
    ASSERT_NE(dravn, nullptr);
    // The player reads its signals through its character's events.
    events->CreateEventComp(player);
    events->InitEventComp(player);
    CharacterOf(player)->eventComp = events->GetEventComp(player);
    dravn->mCharacter = CharacterOf(player);
    struct Case {
        const char* name;
        bool blockable, blocking, playerShoots;
        float reachZ;   // where the player's reach is along the bolt's path
        bool hits;
    };
    const Case cases[] = {
        {"blockable, the player blocks at the wall", true, true, false, 4.2f, false},
        {"blockable, no block", true, false, false, 4.2f, true},
        {"not blockable, the player blocks", false, true, false, 4.2f, true},
        {"the blocking player's own bolt", true, true, true, 4.2f, true},
        {"blockable, the player blocks out of reach", true, true, false, -8.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        executed.clear();
        SetIn(player, kIn_VurorGripped, c.blocking);
        SetIn(player, kIn_BlockHolding, c.blocking);
        SetOut(player, kOut_CanBlockProjectile, c.blocking);
        ASSERT_EQ(dravn->IsBlocking(), c.blocking);
        AutoBlocker& blocker = dravn->mAutoBlocker;
        blocker.reachBase.t = Vec4(0, 1, c.reachZ, 1);
        blocker.frameTime = 0.1f;
        blocker.meter = 0.0f;
        blocker.thresholdBase = 1e6f;
        SetBool(bolt, ProjectileAttrib::kBlockable, c.blockable);
        const RenID ren = projectiles->Launch(PROJECTILE_TYPE_PULSE, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 20.0f, 2.0f,
                                              c.playerShoots ? player : shooter, 0, AbilityKey("plain"), 0);
        ASSERT_NE(ren, 0u);
        ProjectileComp* p = Comp(ren);
        CollisionSystem::ProcessDeferredQueries();
        for (int i = 0; i < 6; ++i)
            Frame(0.1f);
        EXPECT_EQ(executed.size(), c.hits ? 1u : 0u);
        if (!c.hits) {
            EXPECT_EQ(p->mOwner, player) << "the deflected bolt is the player's";
            EXPECT_LT(p->mDirection.z, 0.0f) << "and flies back from the wall";
        }
        projectiles->Deactivate(ren);
    }
    SetIn(player, kIn_VurorGripped, false);
    SetIn(player, kIn_BlockHolding, false);
}

// A fresh execution record under the names the powers use: no Rens, no
// timer (serial -1), the forward direction, run-out phase timers, the
// default hit location unset, rank -1, damage applied, an empty hit list.
// Initialising it again keeps the scratch words after the first.
TEST(AbilityDataRecord, AFreshRecordHoldsItsInitialValuesAndInitialisingKeepsTheScratchWords)
{
    AbilityData data;
    EXPECT_EQ(data.target, 0u);
    EXPECT_EQ(data.secondaryTarget, 0u);
    EXPECT_EQ(data.chargeTime, 0.0f);
    EXPECT_EQ(data.timerSerial, -1);
    EXPECT_EQ(data.direction.z, 1.0f);
    EXPECT_EQ(data.direction.x + data.direction.y, 0.0f);
    EXPECT_EQ(data.position.x + data.position.y + data.position.z, 0.0f);
    for (const AbilityGameTimer* timer : {&data.timerA, &data.timerB}) {
        EXPECT_LE(timer->endTime, gEngineGameTime) << "run out";
        EXPECT_LT(timer->pausedAt, 0.0f);
    }
    EXPECT_EQ(data.linkedRen, 0u);
    EXPECT_EQ(data.values[0] + data.values[1] + data.values[2], 0.0f);
    EXPECT_EQ(data.effectRen, 0u);
    EXPECT_EQ(data.phase, 0);
    EXPECT_FALSE(data.hitLocation.set);
    EXPECT_EQ(data.hitLocation.direction.y, 1.0f);
    EXPECT_EQ(data.hitLocation.normal.y, -1.0f);
    EXPECT_EQ(data.rank, -1);
    EXPECT_TRUE(data.applyDamageFlag);
    EXPECT_FALSE(data.pushFlag);
    EXPECT_EQ(data.hitRenCount, 0u);
    EXPECT_EQ(data.damageScale, 0.0f);

    data.target = 7;
    data.rank = 3;
    for (int i = 0; i < AbilityData::kLightningWords; ++i)
        data.lightningHandle[i] = uint32_t(100 + i);
    data.Initialize();
    EXPECT_EQ(data.target, 0u);
    EXPECT_EQ(data.rank, -1);
    EXPECT_EQ(data.lightningHandle[0], 0u) << "the first word is the record's own float";
    for (int i = 1; i < AbilityData::kLightningWords; ++i)
        EXPECT_EQ(data.lightningHandle[i], uint32_t(100 + i)) << i;
}

// The push message a hit sends: a copy (as the message manager queues it)
// keeps its kind, its class's name and its group; the name's CRC is taken
// once and kept in the class's record.
TEST(ProjectileMessages, ACopiedPushMessageKeepsItsKindNameAndGroup)
{
    const MsgNotifyVurorPush message(NameCrc("Repulse"));
    std::unique_ptr<GameMessage> copy(message.Clone());
    ASSERT_NE(dynamic_cast<MsgNotifyVurorPush*>(copy.get()), nullptr);
    EXPECT_EQ(static_cast<MsgNotifyVurorPush*>(copy.get())->Get().type, NameCrc("Repulse"));
    EXPECT_EQ(copy->nameCrc, NameCrc("MsgNotifyVurorPush"));
    EXPECT_EQ(copy->groupCrc, MessageGroupCrc(MessageGroup::Vurizize));
    EXPECT_EQ(MsgNotifyVurorPush::TypeName().crc, NameCrc("MsgNotifyVurorPush")) << "kept after the first use";
}

// Lifetimes.

TEST_F(ProjectileTest, RensThatGoWhileProjectilesFlyLeaveNothingDangling)
{
    const RenID target = Make("target", Vec4(0, 1, 20, 1), kPlain);
    SetFloat(bolt, ProjectileAttrib::kHomingRate, 90.0f);
    const RenID homing = Fire(PROJECTILE_TYPE_PULSE, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 10.0f, 2.0f, target);
    const RenID doomed = Fire(PROJECTILE_TYPE_PULSE, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 10.0f, 2.0f);
    Frame(0.1f);
    RenDestroy(target);
    RenDestroy(shooter);
    RenDestroy(doomed);   // its sweep is still queued
    EXPECT_EQ(projectiles->FindComp(doomed), nullptr);
    for (int i = 0; i < 3; ++i)
        Frame(0.1f);
    EXPECT_EQ(Comp(homing)->mType, PROJECTILE_TYPE_PULSE);

    // The world unloads with a bolt in flight; a launch before the next load fires nothing.
    projectiles->DestroyAllComps();
    EXPECT_EQ(Fire(PROJECTILE_TYPE_PULSE), 0u);
    EXPECT_EQ(projectiles->GetFreeGroup(), nullptr);
    Frame(0.1f);
    projectiles->PostLoadWorld();
    EXPECT_NE(Fire(PROJECTILE_TYPE_PULSE), 0u);
}


// Lightning projectiles: a room's arc definition in the catalog, the
// characters of the room enemies of each other.
class LightningProjectileTest : public ProjectileTest {
protected:
    void SetUp() override
    {
        ProjectileTest::SetUp();
        RegisterLightningAttribSchema();
        AddAsset(fx::StringToLightningDefName(fx::Lightning::kLibraryList), ASSET_TYPE_LIGHTNINGVFX_DEFINITION, "arc\n");
        AddAsset(NameCrc("arc.xml"), ASSET_TYPE_XML, "");
        AddAsset(NameCrc("arc.s1.xml"), ASSET_TYPE_XML, "<parameter name=\"mEnabled\" type=\"BOOL\" value=\"1\"/>\n");
        fx::Lightning::Shutdown();
        fx::Lightning::DefaultSparkEffectKey() = 0;
        LightningSystemInitialize();
        savedRelation = GetQuorvaneServices().relation;
        GetQuorvaneServices().relation = [](RenID from, RenID to) { return from == to ? 2 : 4; };
        SetFloat(bolt, kDamageAmount, 5.0f);
    }
    void TearDown() override
    {
        GetQuorvaneServices().relation = savedRelation;
        projectiles->DestroyAllComps();   // every record lets go of its spark first
        fx::Lightning::Shutdown();
        fx::Lightning::DefaultSparkEffectKey() = 0;
        for (const auto& [key, type] : files) {
            if (AssetCatalogItem* item = AssetCatalog::FindAsset(key, type, false)) {
                jov_free(item->mData);
                item->mData = nullptr;
            }
            AssetCatalog::RemoveItem(key, type);
        }
        ProjectileTest::TearDown();
    }
    void AddAsset(uint32_t key, uint32_t type, const std::string& text)
    {
        auto* bytes = static_cast<char*>(jov_alloc(16, text.size() + 1, 14, "test", __FILE__, __LINE__));
        std::memcpy(bytes, text.data(), text.size());
        ASSERT_NE(AssetCatalog::GetOrAddItem(key, type, 0, bytes, uint32_t(text.size())), nullptr);
        files.emplace_back(key, type);
    }
    // A character with full health of 100.
    RenID Victim(const char* name, const Vec4& at)
    {
        const RenID ren = Make(name, at, kCharacter);
        GameComp* game = gpGameManager->FindGameComp(ren);
        game->SetMaxHealth(100.0f);
        game->RefillHealth();
        return ren;
    }
    float Health(RenID ren) { return gpGameManager->FindGameComp(ren)->GetHealth(); }
    RenID Arc(RenID target = 0, float life = 5.0f)
    {
        return Fire(PROJECTILE_TYPE_LIGHTNING_ARC, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 10.0f, life, target);
    }

    static constexpr uint32_t kDamageAmount = 0x0DEBCA98;
    static constexpr uint32_t kHeld = 0xD050FF1C;
    static constexpr uint32_t kBoneList = 0x97393FCB;
    static constexpr uint32_t kExtraTargets = 0x339368EF;
    std::vector<std::pair<uint32_t, uint32_t>> files;
    int (*savedRelation)(RenID, RenID) = nullptr;
};

TEST_F(LightningProjectileTest, AnArcAtATargetHitsItOnceAndDrawsOneSparkFromItsOriginToTheTargetUntilItEnds)
{
    const RenID target = Victim("target", Vec4(0, 0, 5, 1));
    const RenID ren = Arc(target, 0.5f);
    ASSERT_NE(ren, 0u);
    ProjectileComp::LightningEffectInfo* info = Comp(ren)->mLightning;
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->count, 1u) << "the placement does not add the launch target a second time";
    EXPECT_EQ(info->targets[0].target, target);
    EXPECT_NE(info->targets[0].bone, 0u) << "a random body bone";
    const float hit = Health(target);
    EXPECT_LT(hit, 100.0f);
    EXPECT_EQ(gpGameManager->FindGameComp(target)->LastDamage().source, ren) << "the hit came through the arc";

    fx::Lightning::SparkEffect* spark = info->spark;
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(spark->targetsInUse, 2) << "the source's marker and the target's";
    for (int i = 0; i < 3; ++i)
        Frame(0.1f);
    EXPECT_FLOAT_EQ(Health(target), hit) << "hit once";
    EXPECT_EQ(info->count, 1u);
    EXPECT_NEAR(At(ren).z, 0.0f, 1e-5f) << "an arc does not fly";
    EXPECT_NEAR(info->markerPoints[0][1], 1.0f, 1e-5f) << "not cast from a hand: the origin";
    EXPECT_NEAR(info->markerPoints[1][2], 5.0f, 0.5f) << "the target's marker at the target";

    for (int i = 0; i < 4 && (Comp(ren)->mFlags & kProjectileActive); ++i)
        Frame(0.1f);
    EXPECT_FALSE(Comp(ren)->mFlags & kProjectileActive);
    EXPECT_EQ(info->spark, nullptr);
    EXPECT_EQ(info->count, 0u);
    EXPECT_GT(spark->age, 1e30f) << "the spark was told to end";
}

TEST_F(LightningProjectileTest, APointTargetDrawsInTheTwoNearestEnemiesInOneFrameAndTheThirdInTheNext)
{
    const Vec4 point(10, 0, 10, 1);
    const RenID nearest = Victim("nearest", Vec4(11, 0, 10, 1));
    const RenID second = Victim("second", Vec4(10, 0, 12, 1));
    const RenID third = Victim("third", Vec4(12.5f, 0, 10, 1));
    const RenID far = Victim("far", Vec4(10, 0, 14, 1));
    const RenID ren = Arc();
    projectiles->AddLightningEndPoint(ren, point);
    ProjectileComp::LightningEffectInfo* info = Comp(ren)->mLightning;
    ASSERT_EQ(info->count, 1u);
    EXPECT_EQ(info->targets[0].target, 0u);

    Frame(0.1f);
    ASSERT_EQ(info->count, 3u);
    EXPECT_EQ(info->targets[1].target, nearest);
    EXPECT_EQ(info->targets[2].target, second);
    EXPECT_LT(Health(nearest), 100.0f);
    Frame(0.1f);
    ASSERT_EQ(info->count, 4u);
    EXPECT_EQ(info->targets[3].target, third);
    Frame(0.1f);
    EXPECT_EQ(info->count, 4u) << "nobody else within 3";
    EXPECT_FLOAT_EQ(Health(far), 100.0f);

    // A target destroyed while drawn is no longer followed, and nothing reads it.
    RenDestroy(second);
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(info->count, 4u);
}

TEST_F(LightningProjectileTest, TheFortyFirstTargetIsRefusedAndTargetsBeyondTheTwentyThirdHaveNoMarker)
{
    const RenID ren = Arc();
    ProjectileComp::LightningEffectInfo* info = Comp(ren)->mLightning;
    for (int i = 0; i < 40; ++i) {
        ProjectileComp::LightningEffectTargetInfo* entry =
            ProjectileComp::LightningEffectInfo::AddPointTarget(info, Vec4(float(i), 100, 0, 1));
        EXPECT_EQ(entry != nullptr, i < 23) << i;
    }
    EXPECT_EQ(info->count, 40u);
    EXPECT_EQ(info->targets[22].marker, 23);
    EXPECT_EQ(info->targets[23].marker, -1);
    EXPECT_EQ(ProjectileComp::LightningEffectInfo::AddPointTarget(info, Vec4(0, 100, 0, 1)), nullptr);
    EXPECT_FALSE(Comp(ren)->AddLightningTarget(shooter, 0));
    EXPECT_EQ(info->count, 40u);
    EXPECT_EQ(info->spark->targetsInUse, 24);
}

TEST_F(LightningProjectileTest, LightningFromBonesEndsAtTheBoneOfItsPlaceInTheSourcesList)
{
    BonePartNameDef bones[2] = {{const_cast<char*>("lArm")}, {const_cast<char*>("")}};
    VurorLightningPartListDef list{};
    list.mBoneNamesCount = 2;
    list.mBoneNames = bones;
    const RenID caster = Victim("caster", Vec4(0, 0, 2, 1));
    const RenID drained = Victim("drained", Vec4(0, 0, 6, 1));
    Def::AttribMapSetValueShallow(RenGetRecord(caster)->attribs, 0, kBoneList, Def::DefPtrValue(&list), true);
    const uint32_t definitions[3] = {0, 0, 0};
    gpVfxManager->StartLightningFromBones(caster, caster, drained, definitions, true, "LEACH");
    std::vector<std::pair<int32_t, uint32_t>> ends;
    for (const VfxManager::LightningSlot& slot : gpVfxManager->LightningSlots())
        if (slot.active && slot.target == drained && slot.nodeCount == 2)
            ends.push_back({slot.nodes[1].kind, slot.nodes[1].bone});
    using Node = VfxManager::LightningNode;
    EXPECT_EQ(ends, (std::vector<std::pair<int32_t, uint32_t>>{
                        {Node::kBone, NameCrc("lArm")}, {Node::kAim, 0u}, {Node::kAim, 0u}}))
        << "an unnamed entry and one past the list end at the aim point";
    gpVfxManager->StopLightningBetween(caster, drained);
}

// A drain's arcs: one link for each spark effect its ability lists, from
// the AI's current weapon to the drained Ren's aim point, lasting until the
// flight ends; a drain whose ability lists none, or a shooter without an AI,
// draws from no weapon.
TEST_F(LightningProjectileTest, ADrainsArcsRunFromItsAIsWeaponToTheDrainedUntilItsFlightEnds)
{
    RegisterAbilityAttribSchema();   // the spark list
    RangedWeaponManager ranged;
    gpRangedWeaponManager = &ranged;
    VFXAssetDef sparks[2] = {};   // the default spark effect, twice
    VFXListDef list{2, sparks};
    Ability* drain = Def("other");
    Def::AttribMapSetValueShallow(drain->mAbilityAttribs, 0, ProjectileAttrib::kLeachSparks, Def::DefPtrValue(&list),
                                  true);
    const RenID gunner = Make("gunner", Vec4(0, 0, 0, 1), kCharacter | kAI);
    const RenID gun = ArmWithRangedWeapon(ranged, gunner, Vec4(0, 1, 0, 1));
    const RenID drained = Make("drained", Vec4(0, 0, 5, 1));
    const auto arcs = [&](RenID owner) {
        std::vector<std::pair<RenID, int32_t>> out;   // each link's first node and its end's kind
        for (const VfxManager::LightningSlot& slot : gpVfxManager->LightningSlots())
            if (slot.active && slot.source == owner && slot.target == drained && slot.nodeCount == 2 &&
                slot.nodes[1].ren == drained)
                out.push_back({slot.nodes[0].ren, slot.nodes[1].kind});
        return out;
    };
    using Node = VfxManager::LightningNode;
    const RenID leach = projectiles->Launch(PROJECTILE_TYPE_LEACH, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 0.0f, 3.0f, gunner,
                                            drained, AbilityKey("other"), gun);
    ASSERT_NE(leach, 0u);
    EXPECT_EQ(arcs(gunner), (std::vector<std::pair<RenID, int32_t>>{{gun, Node::kAim}, {gun, Node::kAim}}));
    Comp(leach)->Deactivate();
    EXPECT_TRUE(arcs(gunner).empty()) << "the flight's end stops them";

    const RenID plain = projectiles->Launch(PROJECTILE_TYPE_LEACH, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 0.0f, 3.0f,
                                            gunner, drained, AbilityKey("plain"), gun);
    ASSERT_NE(plain, 0u);
    EXPECT_TRUE(arcs(gunner).empty()) << "an ability that lists no sparks";
    Comp(plain)->Deactivate();

    const RenID bare = projectiles->Launch(PROJECTILE_TYPE_LEACH, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 0.0f, 3.0f, shooter,
                                           drained, AbilityKey("other"), 0);
    ASSERT_NE(bare, 0u);
    int links = 0;
    for (const VfxManager::LightningSlot& slot : gpVfxManager->LightningSlots())
        if (slot.active && slot.source == shooter && slot.target == drained) {
            ++links;
            EXPECT_NE(slot.nodes[0].ren, gun) << "no weapon without an AI";
        }
    EXPECT_EQ(links, 2);
    Comp(bare)->Deactivate();
    gpRangedWeaponManager = nullptr;
}

TEST_F(LightningProjectileTest, ALeapHitsTheRenThenGivesItsBonesInTurnFromASeededStartAndTheRestToRandomBones)
{
    BonePartNameDef bones[3] = {{const_cast<char*>("lArm")}, {const_cast<char*>("rArm")}, {const_cast<char*>("head")}};
    VurorLightningPartListDef list{};
    list.mBoneNamesCount = 3;
    list.mBoneNames = bones;
    const uint32_t names[3] = {NameCrc("lArm"), NameCrc("rArm"), NameCrc("head")};
    struct Case {
        const char* name;
        uint32_t count;    // the list's count
        const char* cut;   // the name of the third entry
        int cycled;        // the bones of the list the five extra targets take in turn
        uint32_t targets;  // the Ren, the five, then one random bone for each the list is short of five
    };
    const Case cases[] = {
        {"a list of three", 3, "head", 3, 8},
        {"an entry without a name ends the list", 3, "", 2, 9},
        {"no list", 0, "head", 0, 6},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bones[2].mBoneName = const_cast<char*>(c.cut);
        list.mBoneNamesCount = c.count;
        const std::string name = "leaper" + std::to_string(run++);
        const RenID ren = Victim(name.c_str(), Vec4(0, 0, 5, 1));
        if (c.count)
            Def::AttribMapSetValueShallow(RenGetRecord(ren)->attribs, 0, kBoneList, Def::DefPtrValue(&list), true);
        RenAttribSetInt(ren, kExtraTargets, 5);
        std::vector<uint32_t> first;
        std::vector<float> drops;
        for (int pass = 0; pass < 2; ++pass) {
            VintraMath::SetRandomSeed(777);
            const float before = Health(ren);
            const RenID arc = Arc();
            ASSERT_TRUE(projectiles->AddLeapTarget(arc, ren)) << "the Ren itself is hit";
            ProjectileComp::LightningEffectInfo* info = Comp(arc)->mLightning;
            ASSERT_EQ(info->count, c.targets);
            std::vector<uint32_t> got;
            for (uint32_t i = 0; i < info->count; ++i) {
                EXPECT_EQ(info->targets[i].target, ren);
                EXPECT_NE(info->targets[i].bone, 0u);
                got.push_back(info->targets[i].bone);
            }
            if (c.cycled > 0) {
                int start = -1;
                for (int k = 0; k < c.cycled; ++k)
                    if (got[1] == names[k])
                        start = k;
                ASSERT_GE(start, 0) << "the first extra bone is one of the list";
                for (int k = 0; k < 5; ++k)
                    EXPECT_EQ(got[1 + k], names[(start + k) % c.cycled]) << k;
            }
            drops.push_back(before - Health(ren));
            if (pass == 0)
                first = got;
            else
                EXPECT_EQ(got, first) << "the same seed gives the same bones";
            projectiles->Deactivate(arc);
        }
        EXPECT_GT(drops[0], 0.0f);
        EXPECT_FLOAT_EQ(drops[1], drops[0]) << "one hit a leap: the extra targets only draw";
    }
    EXPECT_FALSE(projectiles->AddLeapTarget(shooter, shooter)) << "not a lightning projectile";
}

TEST_F(LightningProjectileTest, ABlockerBecomesTheSingleTargetOfTheLightningWithoutAHit)
{
    const RenID a = Victim("a", Vec4(0, 0, 5, 1));
    const RenID b = Victim("b", Vec4(2, 0, 5, 1));
    const RenID blocker = Victim("blocker", Vec4(-2, 0, 5, 1));
    const RenID ren = Arc(a);
    ProjectileComp::LightningEffectInfo* info = Comp(ren)->mLightning;
    Comp(ren)->AddLightningTarget(b, 0);
    ASSERT_EQ(info->count, 2u);
    fx::Lightning::SparkEffect* before = info->spark;
    ProjectileComp::LightningEffectTargetInfo* entry =
        ProjectileComp::LightningEffectInfo::ResetTargets(info, shooter, blocker, 0);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(info->count, 1u);
    EXPECT_EQ(info->targets[0].target, blocker);
    EXPECT_FLOAT_EQ(Health(blocker), 100.0f) << "no hit";
    EXPECT_FLOAT_EQ(Health(b), 100.0f) << "added without a hit";
    EXPECT_GT(before->age, 1e30f) << "the old markers let go";
    ASSERT_NE(info->spark, nullptr);
    EXPECT_EQ(info->spark->targetsInUse, 2);

    // A counter lightning of the one the arc hit, aimed back at the arc's
    // owner, pulls the arc onto itself and keeps it alive.
    const RenID enemy = shooter;
    const RenID struck = Victim("struck", Vec4(0, 0, 8, 1));
    const RenID enemyArc = Arc(struck, 0.5f);
    ASSERT_EQ(gpGameManager->FindGameComp(struck)->LastDamage().source, enemyArc);
    shooter = struck;
    const RenID counter = Fire(PROJECTILE_TYPE_COUNTER_LIGHTNING, Vec4(0, 1, 8, 1), Vec4(0, 0, -1), 10.0f, 1.0f, enemy);
    ASSERT_NE(counter, 0u);
    ProjectileComp::LightningEffectInfo* pulled = Comp(enemyArc)->mLightning;
    ASSERT_EQ(pulled->count, 1u);
    EXPECT_EQ(pulled->targets[0].target, counter);
    EXPECT_FLOAT_EQ(Comp(enemyArc)->mLifetime, 9999.0f);
}

TEST_F(LightningProjectileTest, HeldLightningLastsWhileItsCasterChannelsAndEndsTheFrameAfter)
{
    SetBool(bolt, kHeld, true);
    const RenID caster = Make("caster", Vec4(0, 0, 0, 1), kCharacter);
    events->CreateEventComp(caster);
    events->InitEventComp(caster);
    shooter = caster;
    SetIn(caster, kIn_LightningEnemyProjectile, true);
    SetOut(caster, kOut_SustainedVurorPower, true);
    const RenID ren = Arc(0, 0.2f);
    for (int i = 0; i < 10; ++i)
        Frame(0.1f);
    ASSERT_TRUE(Comp(ren)->mFlags & kProjectileActive);
    EXPECT_FLOAT_EQ(Comp(ren)->mTimeLeft, 9999.0f);
    ASSERT_NE(Comp(ren)->mLightning->spark, nullptr);

    SetOut(caster, kOut_SustainedVurorPower, false);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(Comp(ren)->mTimeLeft, 0.0f);
    EXPECT_FALSE(InSignalOf(caster, kIn_LightningEnemyProjectile));
    EXPECT_EQ(Comp(ren)->mLightning->spark, nullptr);
    Frame(0.1f);
    EXPECT_FALSE(Comp(ren)->mFlags & kProjectileActive);

    // Without held lightning a set event is only cleared.
    SetBool(bolt, kHeld, false);
    SetIn(caster, kIn_LightningEnemyProjectile, true);
    const RenID plain = Arc(0, 0.2f);
    Frame(0.1f);
    EXPECT_FALSE(InSignalOf(caster, kIn_LightningEnemyProjectile));
    EXPECT_LT(Comp(plain)->mTimeLeft, 0.2f);
}


// A drop flies at its target, never climbing while it is far above it, and
// dives once it is within its turn-down distance, or, without a target,
// once its turn-down time has passed; a dive no longer times out.
TEST_F(ProjectileTest, ADropAboveItsTargetNeverClimbsAndDivesOnceCloseOrLate)
{
    SetFloat(bolt, ProjectileAttrib::kDropClimbLimit, 1.0f);
    SetFloat(bolt, ProjectileAttrib::kDropTurnDownDistance, 2.0f);
    SetFloat(bolt, ProjectileAttrib::kDropTurnDownTime, 0.3f);
    const RenID target = Make("target", Vec4(0, 0, 10, 1), kPlain);
    const RenID ren = Fire(PROJECTILE_TYPE_PROJECTILE_DROP, Vec4(0, 5, 0, 1), Vec4(0, 0.5f, 1), 5.0f, 3.0f, target);
    ProjectileComp* p = Comp(ren);
    float lastY = At(ren).y;
    bool dived = false;
    for (int i = 0; i < 30 && !dived; ++i) {
        Frame(0.1f);
        EXPECT_LE(At(ren).y, lastY + 1e-5f) << "no climbing at frame " << i;
        lastY = At(ren).y;
        dived = p->mLifetime > 999.0f;
    }
    ASSERT_TRUE(dived) << "it came within the turn-down distance";
    EXPECT_LT(std::hypot(At(ren).x, At(ren).z - 10.0f), 2.0f + 0.5f);
    EXPECT_LT(p->mDirection.y, 0.0f) << "heading down";
    Frame(0.1f);
    EXPECT_GT(p->mTimeLeft, 990.0f) << "a dive does not time out";
    projectiles->Deactivate(ren);

    // Without a target it flies straight until its turn-down time has passed, then dives.
    const RenID free = Fire(PROJECTILE_TYPE_PROJECTILE_DROP, Vec4(0, 5, 0, 1), Vec4(0, 0, 1), 5.0f, 3.0f);
    ProjectileComp* q = Comp(free);
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_NEAR(q->mDirection.y, 0.0f, 1e-5f) << "before its turn-down time";
    for (int i = 0; i < 3; ++i)
        Frame(0.1f);
    EXPECT_LT(q->mDirection.y, 0.0f) << "after it";
    EXPECT_GT(q->mLifetime, 999.0f);
}

// Grenades: the arc's arithmetic, and a grenade whose pooled model is a
// small dynamic box flying over a floor.
TEST(ProjectileArcTest, TheLowerArcReachesTheAimPointAndAnAimBeyondReachGivesTheSteepestThrow)
{
    struct Case {
        const char* name;
        Vec4 start, aim;
        float v;
        float elevation;   // radians above the horizontal
    };
    const float pi = 3.1415927f;
    const Case cases[] = {
        {"speed 10, 5 away", Vec4(0, 1, 0, 1), Vec4(5, 1, 0, 1), 10.0f, -0.5f * VintraMath::ArcSin(-0.49f)},
        {"speed 10, 8 away along z", Vec4(2, 0, 3, 1), Vec4(2, 0, 11, 1), 10.0f, -0.5f * VintraMath::ArcSin(-0.784f)},
        {"beyond reach", Vec4(0, 0, 0, 1), Vec4(30, 0, 0, 1), 5.0f, pi / 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectileArc arc;
        arc.Init(c.start, c.aim, c.v, 2.0f);
        const Vec4 v = arc.launchVelocity;
        const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        EXPECT_NEAR(speed, c.v, 1e-4f);
        EXPECT_NEAR(std::asin(v.y / speed), c.elevation, 2e-3f) << "tilted upward";
        Vec4 at, direction;
        arc.Evaluate(0.0f, at, direction);
        EXPECT_NEAR(at.x, c.start.x, 1e-6f);
        EXPECT_NEAR(at.y, c.start.y, 1e-6f);
        EXPECT_NEAR(at.z, c.start.z, 1e-6f);
        EXPECT_GT(direction.y, 0.0f) << "rising at the start";
        EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z));
        const float flat = std::hypot(v.x, v.z);
        const float reach = std::hypot(c.aim.x - c.start.x, c.aim.z - c.start.z);
        const float t = reach / flat;   // when it is above the aim point
        arc.Evaluate(t, at, direction);
        if (c.elevation < pi / 4.0f - 1e-3f) {
            EXPECT_NEAR(at.x, c.aim.x, 2e-2f);
            EXPECT_NEAR(at.y, c.aim.y, 2e-2f) << "it comes down on the aim point";
            EXPECT_NEAR(at.z, c.aim.z, 2e-2f);
        } else {
            EXPECT_LT(at.y, c.aim.y) << "out of reach it falls short";
        }
        // The spin turns about the aim frame's side axis, horizontal and across the throw.
        EXPECT_NEAR(arc.angularVelocity.y, 0.0f, 1e-5f);
        EXPECT_NEAR(arc.angularVelocity.x * (c.aim.x - c.start.x) + arc.angularVelocity.z * (c.aim.z - c.start.z), 0.0f,
                    1e-4f);
    }
}

class GrenadeTest : public ProjectileTest {
protected:
    static constexpr uint32_t kModelKey = 0x6E0DE1;
    void SetUp() override
    {
        ProjectileTest::SetUp();
        CharacterRoom::Floor(*rig.world);
        engine.spawnActor = [this](const char* name, uint32_t, const Vec4&) {
            const RenID ren = MakeAt(name, Vec4(0, -20, 0, 1));
            PhysicsComp* comp = gpPhysicsManager->GetOrCreatePhysicsComp(ren);
            CharacterRoom::DynamicBodyOf(*rig.world, *comp, ren, 0.0f, -20.0f, 0.0f, 0.15f, 1.0f);
            return RenGetRecord(ren);
        };
        projectiles->DestroyAllComps();
        projectiles->RegisterActorAsset(kModelKey, true, nullptr);
        projectiles->PostLoadWorld();
        SetInt(bolt, ProjectileAttrib::kModelActor, int(kModelKey));
        SetFloat(bolt, ProjectileAttrib::kGrenadeLaunchSpeed, 10.0f);
        SetFloat(bolt, ProjectileAttrib::kGrenadeLongestThrow, 6.0f);
        SetFloat(bolt, ProjectileAttrib::kGrenadeMaxLinearSpeed, 2.0f);
        SetFloat(bolt, ProjectileAttrib::kGrenadeMaxAngularSpeed, 3.0f);
    }
    void TearDown() override
    {
        engine.spawnActor = nullptr;
        ProjectileTest::TearDown();
    }
    // A frame with the physics: think, move, step the world, the entities follow their bodies.
    void PhysicsFrame(float dt = 1.0f / 30.0f)
    {
        Frame(dt);
        rig.world->Step(dt, false);
        gpPhysicsManager->UpdateAll(dt);
    }
    RenID Throw(const Vec4& from, const Vec4& toward, float speed = 1.0f)
    {
        return Fire(PROJECTILE_TYPE_GRENADE, from, Vec4(toward.x - from.x, toward.y - from.y, toward.z - from.z),
                    speed, 4.0f);
    }
};

TEST_F(GrenadeTest, AGrenadeFliesItsArcToTheAimPointWithItsModelAndSettlesBesideIt)
{
    const Vec4 from(0, 1.5f, 0, 1), aim(4, 1.5f, 0, 1);
    const RenID ren = Throw(from, aim);
    ASSERT_NE(ren, 0u);
    ProjectileComp* p = Comp(ren);
    const RenID model = p->mModelRen;
    ASSERT_NE(model, 0u);
    EXPECT_NEAR(At(model).x, from.x, 1e-3f);
    EXPECT_NEAR(At(model).y, from.y, 1e-3f) << "the model starts at the launch point";
    float highest = from.y;
    for (int i = 0; i < 45 && !p->HasContact(); ++i) {
        PhysicsFrame();
        highest = std::max(highest, At(model).y);
    }
    EXPECT_GT(highest, from.y + 0.05f) << "it rises first";
    ASSERT_TRUE(p->HasContact()) << "it came down on the floor";
    // Where the arc itself comes down to the box's half height over the floor.
    Vec4 landing = from, direction;
    for (float t = 0.0f; landing.y > 0.15f; t += 0.001f)
        p->mArc.Evaluate(t, landing, direction);
    EXPECT_NEAR(At(model).x, landing.x, 0.5f) << "where the arc meets the floor, past the aim point's height";
    EXPECT_GT(landing.x, aim.x);
    EXPECT_NEAR(At(model).z, aim.z, 0.1f);
    EXPECT_EQ(GetAttachedProjectile(model), p) << "the projectile rides on its model";
    for (int i = 0; i < 90; ++i)
        PhysicsFrame();
    EXPECT_LT(At(model).y, 0.5f) << "from the first touch the physics moves it, onto the floor";
    EXPECT_LT(gpPhysicsManager->FindPhysicsComp(model)->GetVelocity().y, 0.5f);
}

TEST_F(GrenadeTest, ALongThrowIsCutToTheLongestAndNoSpeedDropsStraightDown)
{
    const Vec4 from(0, 1.5f, 0, 1);
    struct Case {
        const char* name;
        Vec4 toward;
        float speed;
        Vec4 aim;   // where the arc is aimed
    };
    const Case cases[] = {
        {"12 away, cut to 6", Vec4(12, 1.5f, 0, 1), 1.0f, Vec4(6, 1.5f, 0, 1)},
        {"speed 0", Vec4(12, 1.5f, 0, 1), 0.0f, Vec4(0, 0.5f, 0, 1)},
        {"no distance", from, 1.0f, Vec4(0, 0.5f, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RenID ren = Throw(from, c.toward, c.speed);
        ProjectileArc expected;
        expected.Init(from, c.aim, 10.0f, 0.0f);
        const ProjectileArc& arc = Comp(ren)->mArc;
        EXPECT_NEAR(arc.launchVelocity.x, expected.launchVelocity.x, 1e-4f);
        EXPECT_NEAR(arc.launchVelocity.y, expected.launchVelocity.y, 1e-4f);
        EXPECT_NEAR(arc.launchVelocity.z, expected.launchVelocity.z, 1e-4f);
        EXPECT_FALSE(std::isnan(arc.launchVelocity.x));
        projectiles->Deactivate(ren);
    }
}

TEST_F(GrenadeTest, ContactsClampTheSpeedsExceptWithTheOwnerItsWeaponOrTheProjectile)
{
    const RenID ren = Throw(Vec4(0, 3, 0, 1), Vec4(4, 0, 0, 1));
    ProjectileComp* p = Comp(ren);
    PhysicsComp* model = gpPhysicsManager->FindPhysicsComp(p->mModelRen);
    ASSERT_NE(model, nullptr);
    const RenID stranger = Wall("stranger", Vec4(10, 10, 10, 1), 0.5f);
    MorvekPhysicsEntity_Havok* strangerBody = CharacterRoom::Box(*rig.world, 10, 12, 10, 0.5f, 0.5f, 0.5f);
    strangerBody->owner = stranger;
    MorvekPhysicsEntity_Havok* ownerBody = CharacterRoom::Box(*rig.world, -10, 12, 10, 0.5f, 0.5f, 0.5f);
    ownerBody->owner = shooter;
    MorvekPhysicsEntity_Havok* projectileBody = CharacterRoom::Box(*rig.world, -10, 14, 10, 0.5f, 0.5f, 0.5f);
    projectileBody->owner = ren;
    struct Case {
        const char* name;
        MorvekPhysicsEntity_Havok* other;
        bool clamps;
    };
    MorvekPhysicsEntity_Havok* levelBody = CharacterRoom::Box(*rig.world, 10, 16, 10, 0.5f, 0.5f, 0.5f);
    const Case cases[] = {{"the owner", ownerBody, false}, {"the projectile", projectileBody, false},
                          {"a stranger's wall", strangerBody, true},
                          {"a body of the level, thrown without a weapon", levelBody, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->SetVelocity(Vec4(6, 8, 0, 0), 1.0f);
        p->mCollisionListener.contact = 0;
        MorvekPhysics::CollisionData data;
        data.otherEntity = c.other;
        MorvekPhysics::CollisionResult result;
        p->mCollisionListener.ContactCallback(data, result, 0);
        const Vec4 v = model->GetVelocity();
        EXPECT_EQ(p->mCollisionListener.contact != 0, c.clamps);
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), c.clamps ? 2.0f : 10.0f, 1e-3f);
        if (c.clamps) {
            EXPECT_NEAR(v.x / v.y, 0.75f, 1e-3f) << "the direction kept";
        }
    }
    EXPECT_FALSE(p->mCollisionListener.bodyContact) << "a wall is no character's part";
}

TEST_F(GrenadeTest, AfterASecondTheOwnerCanBeHitAndAModelDestroyedMidArcLeavesNothingBehind)
{
    const RenID ren = Throw(Vec4(0, 3, 0, 1), Vec4(4, 0, 0, 1));
    ProjectileComp* p = Comp(ren);
    PhysicsComp* model = gpPhysicsManager->FindPhysicsComp(p->mModelRen);
    ASSERT_FALSE(model->IsCollisionWithRenAllowed(shooter, 3));
    for (int i = 0; i < 25; ++i)
        PhysicsFrame();
    EXPECT_FALSE(model->IsCollisionWithRenAllowed(shooter, 3)) << "within the first second";
    for (int i = 0; i < 10; ++i)
        PhysicsFrame();
    EXPECT_TRUE(model->IsCollisionWithRenAllowed(shooter, 3));

    const RenID second = Throw(Vec4(0, 3, 2, 1), Vec4(4, 0, 2, 1));
    PhysicsFrame();
    RenDestroy(Comp(second)->mModelRen);
    for (int i = 0; i < 5; ++i)
        PhysicsFrame();
    projectiles->Deactivate(second);
}

// An AI's grenade leaves from the frame its ranged weapon fires from; one
// whose ability turns the model, or one of a shooter without an AI, takes
// the frame along its throw at the launch point.
TEST_F(GrenadeTest, AnAIsGrenadeLeavesFromItsWeaponsFrameUnlessTheModelIsTurned)
{
    RangedWeaponManager ranged;
    gpRangedWeaponManager = &ranged;
    const RenID thrower = Make("thrower", Vec4(0, 0, 5, 1), kCharacter | kAI);
    const RenID gun = ArmWithRangedWeapon(ranged, thrower, Vec4(0.5f, 1.2f, 5, 1));
    VintraMath::Mat44 gunFrame;
    const Vec4 gunForward(-1, 0, 0, 0);
    VintraMath::Mat44FromDirection(&gunFrame, &gunForward);
    gunFrame.m[3][0] = 0.5f, gunFrame.m[3][1] = 1.2f, gunFrame.m[3][2] = 5.0f, gunFrame.m[3][3] = 1.0f;
    RenGetMatrix(gun)->SetMatrix(gunFrame);
    struct Case {
        const char* name;
        RenID owner;
        bool turned;
        Vec4 at, forward;   // the model's place and forward axis at launch
    };
    const Case cases[] = {
        {"an AI's", thrower, false, Vec4(0.5f, 1.2f, 5, 1), gunForward},
        {"an AI's, turned", thrower, true, Vec4(0, 1.5f, 5, 1), Vec4(0, -1, 0, 0)},
        {"no AI", shooter, false, Vec4(0, 1.5f, 5, 1), Vec4(0, 0, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetBool(bolt, ProjectileAttrib::kGrenadeTurned, c.turned);
        const RenID ren = projectiles->Launch(PROJECTILE_TYPE_GRENADE, Vec4(0, 1.5f, 5, 1), Vec4(0, 0, 4, 0), 1.0f, 4.0f,
                                              c.owner, 0, AbilityKey("plain"), 0);
        ASSERT_NE(ren, 0u);
        const LocationComp* model = RenGetMatrix(Comp(ren)->mModelRen);
        ASSERT_NE(model, nullptr);
        EXPECT_NEAR(model->matrix.m[3][0], c.at.x, 1e-4f);
        EXPECT_NEAR(model->matrix.m[3][1], c.at.y, 1e-4f);
        EXPECT_NEAR(model->matrix.m[3][2], c.at.z, 1e-4f);
        EXPECT_NEAR(model->matrix.m[2][0], c.forward.x, 1e-4f);
        EXPECT_NEAR(model->matrix.m[2][1], c.forward.y, 1e-4f);
        EXPECT_NEAR(model->matrix.m[2][2], c.forward.z, 1e-4f);
        projectiles->Deactivate(ren);
    }
    SetBool(bolt, ProjectileAttrib::kGrenadeTurned, false);
    gpRangedWeaponManager = nullptr;
}

// A script ends a grenade in flight: it explodes from its own Ren, its
// listener leaves the model and the model leaves the world.
TEST_F(GrenadeTest, AGrenadeEndedByAScriptExplodesFromItsOwnRenAndLeavesItsModel)
{
    const RenID ren = Throw(Vec4(0, 3, 0, 1), Vec4(4, 0, 0, 1));
    ProjectileComp* p = Comp(ren);
    const RenID model = p->mModelRen;
    PhysicsComp* physics = gpPhysicsManager->FindPhysicsComp(model);
    ASSERT_NE(physics, nullptr);
    for (int i = 0; i < 5; ++i)
        PhysicsFrame();
    ASSERT_EQ(p->mCollisionListener.GetOwner(), physics) << "bound while it flies";
    executed.clear();
    EXPECT_TRUE(projectiles->Deactivate(ren));
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0].user, ren) << "the grenade explodes from its own Ren";
    EXPECT_EQ(p->mCollisionListener.GetOwner(), nullptr);
    EXPECT_FALSE(physics->RemoveCollisionListener(&p->mCollisionListener)) << "no longer bound to the model";
    EXPECT_FALSE(InWorld(model));
    EXPECT_EQ(p->mType, PROJECTILE_TYPE_NONE);
}

// Abilities load when first used, after the world made its pool actors: a
// grenade model registered then gets its twenty hidden actors at once,
// named by pool index and the actor's file, and its grenade flies with one.
// A second registration of the key makes none, and between a world's unload
// and the next load a registration waits for the load.
TEST_F(GrenadeTest, AModelRegisteredWhileTheWorldIsLoadedGetsItsTwentyHiddenActorsAtOnce)
{
    constexpr uint32_t kLateKey = 0x1A7E;
    ASSERT_NE(AssetCatalog::AddItem(kLateKey, ASSET_TYPE_ACTOR, 0, "Plenk/Actors/late.actor.xml", nullptr, nullptr),
              nullptr);
    std::vector<std::string> spawned;
    const auto made = engine.spawnActor;
    engine.spawnActor = [&](const char* name, uint32_t key, const Vec4& at) {
        spawned.push_back(name);
        return made(name, key, at);
    };
    ASSERT_EQ(projectiles->ActorLists().size(), 1u) << "the fixture's model, made at the load";
    projectiles->RegisterActorAsset(kLateKey, true, nullptr);
    ASSERT_EQ(spawned.size(), size_t(ProjectileManager::kGrenadeActors));
    EXPECT_EQ(spawned[0], "GrenadePoolActor_0_late.actor.xml");
    EXPECT_EQ(spawned[19], "GrenadePoolActor_19_late.actor.xml");
    for (int i = 0; i < ProjectileManager::kGrenadeActors; ++i) {
        const RenID actor = projectiles->FindPoolActor(kLateKey, i);
        ASSERT_NE(actor, 0u) << i;
        EXPECT_FALSE(InWorld(actor)) << i;
    }
    projectiles->RegisterActorAsset(kLateKey, true, nullptr);
    EXPECT_EQ(spawned.size(), size_t(ProjectileManager::kGrenadeActors)) << "a key is registered once";
    EXPECT_EQ(projectiles->ActorLists().size(), 2u);

    SetInt(bolt, ProjectileAttrib::kModelActor, int(kLateKey));
    const Vec4 from(0, 1.5f, 0, 1);
    const RenID ren = Throw(from, Vec4(4, 1.5f, 0, 1));
    ASSERT_NE(ren, 0u) << "the late model is there to throw";
    const RenID model = Comp(ren)->mModelRen;
    EXPECT_EQ(model, projectiles->FindPoolActor(kLateKey, Comp(ren)->mPoolIndex));
    EXPECT_TRUE(InWorld(model));
    for (int i = 0; i < 10; ++i)
        PhysicsFrame();
    EXPECT_GT(At(model).x, from.x + 0.5f) << "it flies its arc";
    projectiles->Deactivate(ren);

    projectiles->DestroyAllComps();
    spawned.clear();
    projectiles->RegisterActorAsset(kLateKey, true, nullptr);
    EXPECT_TRUE(spawned.empty()) << "no world, no actors";
    projectiles->PostLoadWorld();
    EXPECT_EQ(spawned.size(), size_t(ProjectileManager::kGrenadeActors)) << "made once, at the next load";
    AssetCatalog::RemoveItem(kLateKey, ASSET_TYPE_ACTOR);
}

// --- the waves ---------------------------------------------------------------------

// Push waves and spheres of "plain", whose first linked ability "other" is what each Ren reached takes.
class WaveTest : public ProjectileTest {
protected:
    void SetUp() override
    {
        RegisterPushPowerAttribSchema();
        ProjectileTest::SetUp();
        CharacterRoom::Floor(*rig.world);   // and the game's collision filter: body types decide what rays meet
        SetInt(bolt, 0x8FEB0980, int(Key(AbilityPath("other"))));
        SetFloat(bolt, kWidthStart, 0.5f);
        SetFloat(bolt, kWidthEnd, 0.5f);
        bolt->mInitiateCheck.fMaxRange = 10.0f;
        vfx->triggered.clear();
    }
    // A loose dynamic crate of the Ren, with a game component.
    RenID Crate(const char* name, const Vec4& at)
    {
        const RenID ren = Make(name, at, kPlain);
        CharacterRoom::DynamicBodyOf(*rig.world, *gpPhysicsManager->GetOrCreatePhysicsComp(ren), ren, at.x, at.y, at.z,
                                     0.25f, 1.0f);
        return ren;
    }
    std::vector<RenID> Reached() const
    {
        std::vector<RenID> out;
        for (const Executed& e : executed)
            out.push_back(e.target);
        return out;
    }
    static constexpr uint32_t kWidthStart = 0x84B12DEA, kWidthEnd = 0x62D1820B, kStopAtTarget = 0x0C0A605E,
                              kEndEffectOnBlock = 0xA5404E47, kBlockedCue = 0x4BDAA000, kHitEffect = 0x4D1162EB,
                              kCharged = 0xA0586404;
};

TEST_F(WaveTest, AWaveMeetingAWallSquarelyPlaysItsEndAndStopsThereWithoutPushingThroughIt)
{
    PlacedCues audio;
    AudioManager* const saved = gpAudioManager;
    gpAudioManager = &audio;
    SetBool(bolt, kEndEffectOnBlock, true);
    SetInt(bolt, kHitEffect, 0xE1);
    SetInt(bolt, kBlockedCue, 0xC1);
    Wall("wall", Vec4(0, 1, 3.5f, 1), 1.5f);
    const RenID behind = Crate("behind", Vec4(0, 1, 6, 1));
    const RenID wave = Fire(PROJECTILE_TYPE_VURORPUSH, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 10.0f, 1.0f);
    ProjectileComp* comp = Comp(wave);
    for (int i = 0; i < 10 && (comp->mFlags & kProjectileActive); ++i)
        Frame(0.1f);
    for (int node = 0; node < ProjectileComp::kOcclusionNodes; ++node)
        EXPECT_EQ(comp->mNodePending[node], 0) << "node " << node << " hit the wall";
    EXPECT_FALSE(comp->mFlags & kProjectileActive) << "the wave ended";
    EXPECT_LT(At(wave).z, 3.5f) << "at the wall";
    EXPECT_TRUE(Reached().empty()) << "nothing behind the wall is pushed";
    EXPECT_NE(behind, 0u);
    ASSERT_EQ(audio.played.size(), 1u);
    EXPECT_EQ(audio.played[0].first, 0xC1u);
    ASSERT_FALSE(vfx->triggered.empty());
    EXPECT_EQ(vfx->triggered.back().effect, 0xE1u);
    gpAudioManager = saved;
}

TEST_F(WaveTest, EachRenAheadIsReachedOnceAndAGroupOfWavesReachesItOnceForAll)
{
    const RenID near = Crate("near", Vec4(0, 1, 3, 1)), far = Crate("far", Vec4(0.3f, 1, 6, 1));
    ProjectileGroup* group = projectiles->GetFreeGroup();
    ASSERT_NE(group, nullptr);
    const RenID first = Fire(PROJECTILE_TYPE_VURORPUSH, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 10.0f, 1.0f);
    const RenID second = Fire(PROJECTILE_TYPE_VURORPUSH, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 10.0f, 1.0f);
    projectiles->AddToGroup(group, first);
    projectiles->AddToGroup(group, second);
    for (int i = 0; i < 10; ++i)
        Frame(0.1f);
    EXPECT_EQ(Reached(), (std::vector<RenID>{near, far}));
    for (const Executed& e : executed)
        EXPECT_EQ(e.user, shooter) << "the owner executes the wave's ability";
}

TEST_F(WaveTest, AWaveThatStopsAtItsTargetEndsThereAndAChargedOneTellsABodilessTargetOnly)
{
    SetBool(bolt, kStopAtTarget, true);
    const RenID target = Crate("target", Vec4(0, 1, 3, 1)), past = Crate("past", Vec4(0, 1, 6, 1));
    const RenID wave = Fire(PROJECTILE_TYPE_VURORPUSH, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 10.0f, 1.0f, target);
    for (int i = 0; i < 6; ++i)
        Frame(0.1f);
    EXPECT_EQ(Reached(), std::vector<RenID>{target}) << "not past it";
    EXPECT_NE(past, 0u);
    EXPECT_FALSE(Comp(wave)->mFlags & kProjectileActive) << "ended well before its time";

    // A target whose physics component has no bodies hears of the push and takes no ability.
    executed.clear();
    SetBool(bolt, kCharged, true);
    const RenID ghost = MakeAt("ghost", Vec4(3, 1, 3, 1));
    gpGameManager->GetOrCreateGameComp(ghost);
    gpPhysicsManager->GetOrCreatePhysicsComp(ghost);
    ProjectileComp* comp = Comp(Fire(PROJECTILE_TYPE_VURORPUSH, Vec4(3, 1, 0, 1), Vec4(0, 0, 1), 10.0f, 1.0f, ghost));
    GameDamage hit;
    hit.InitHitInfo(Vec4(3, 1, 3, 1), Vec4(0, 0, 1, 0), ghost, Vec4(0, 0, -1, 0), nullptr);
    EXPECT_TRUE(comp->ApplyPushToRen(hit, bolt));
    EXPECT_TRUE(executed.empty());
}

TEST_F(WaveTest, ARenIsPushedWhenTwoOfItsThreeNearestNodesStillSeeItButNotOne)
{
    ProjectileComp* comp = Comp(Fire(PROJECTILE_TYPE_VURORPUSH, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 10.0f, 1.0f));
    for (int i = 0; i < ProjectileComp::kOcclusionNodes; ++i)
        comp->mOcclusionNodes[i] = Vec4(float(i), 1, 0, 1);
    struct Case {
        int blocked[2];
        float coverage;
    };
    // Beside x = 1 the scan in node order keeps 0, then 1 as nearer: nodes 1, 0 and 0 count (a farther
    // node after a nearer one never enters).
    const Case cases[] = {{{-1, -1}, 1.0f}, {{1, -1}, 2.0f / 3.0f}, {{1, 2}, 2.0f / 3.0f}, {{0, -1}, 1.0f / 3.0f},
                          {{5, 6}, 1.0f}};
    for (const Case& c : cases) {
        for (uint8_t& pending : comp->mNodePending)
            pending = 1;
        for (const int b : c.blocked)
            if (b >= 0)
                comp->mNodePending[b] = 0;
        EXPECT_NEAR(comp->GetNodeCoverage(Vec4(1.1f, 1, 0, 1)), c.coverage, 1e-5f) << c.blocked[0] << c.blocked[1];
    }
    // A Ren of coverage 1/3 is passed over, one of 2/3 pushed.
    const RenID crate = Crate("crate", Vec4(1.1f, 1, 0.5f, 1));
    GameDamage hit;
    hit.InitHitInfo(Vec4(1.1f, 1, 0.5f, 1), Vec4(0, 0, 1, 0), crate, Vec4(0, 0, -1, 0), nullptr);
    for (uint8_t& pending : comp->mNodePending)
        pending = 1;
    comp->mNodePending[0] = 0;
    comp->ApplyPushToRen(hit, bolt);
    EXPECT_TRUE(executed.empty()) << "one node of three sees it";
    comp->mNodePending[0] = 1;
    comp->mNodePending[1] = 0;
    comp->ApplyPushToRen(hit, bolt);
    EXPECT_EQ(Reached(), std::vector<RenID>{crate});
}

TEST_F(WaveTest, TheNodeRaysStandAtFortyFiveDegreeStepsAroundTheWavesPath)
{
    ProjectileComp* comp = Comp(Fire(PROJECTILE_TYPE_VURORPUSH, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 10.0f, 1.0f));
    comp->DeferVurorOcclusionNodeRayCasts(Vec4(0, 1, 0, 1), Vec4(0, 1, 2, 1), 0.5f, 0.5f);
    EXPECT_NEAR(comp->mOcclusionNodes[0].z, 0.0f, 1e-6f);
    for (int k = 1; k <= 8; ++k) {
        const Vec4& node = comp->mOcclusionNodes[k];
        const float angle = std::atan2(node.y - 1.0f, node.x);
        EXPECT_NEAR(std::hypot(node.x, node.y - 1.0f), 0.5f, 1e-5f) << k;
        const float step = std::remainder(angle - std::atan2(comp->mOcclusionNodes[8].y - 1.0f,
                                                               comp->mOcclusionNodes[8].x),
                                          6.2831853f);
        EXPECT_NEAR(std::fabs(std::remainder(step, 0.78539816f)), 0.0f, 1e-4f) << k;
        EXPECT_TRUE(CollisionSystem::IsQueryValid(&comp->mNodeQueries[k]));
    }
    const float turn = std::remainder(std::atan2(comp->mOcclusionNodes[1].y - 1.0f, comp->mOcclusionNodes[1].x) -
                                          std::atan2(comp->mOcclusionNodes[8].y - 1.0f, comp->mOcclusionNodes[8].x),
                                      6.2831853f);
    EXPECT_NEAR(std::fabs(turn), 0.78539816f, 1e-4f) << "one step from the last node to the first";
}

// The destruction in the place of the simulation: each cone impact is kept and
// uses up the strength it is set to use.
class BudgetDestruction : public DMMManager {
public:
    struct Cone {
        float strength;
        Vec4 apex;
        float halfAngle, outer, inner;
        int32_t pushId;
        bool grouped, charged;
    };
    float DMMApplyConeImpact(float strength, const float[3], const float apex[3], float halfAngle, float outer,
                             float inner, int32_t pushId, bool, bool, bool grouped, bool charged, bool,
                             RenID) override
    {
        cones.push_back({strength, Vec4(apex[0], apex[1], apex[2], 1), halfAngle, outer, inner, pushId, grouped,
                         charged});
        return use;
    }
    std::vector<Cone> cones;
    float use = 4.0f;
};

// The wave's cone impact reaches from 3 behind its start to 8 past where it stands,
// its near edge 5 short of that but never under 3; the budget given to each impact is
// what the impacts before it left, and a spent budget makes no more impacts.
TEST_F(WaveTest, EachConeImpactOfAWaveSpendsItsBudgetUntilNoneIsLeft)
{
    BudgetDestruction destruction;
    DMMManager* const saved = gpDMMManager;
    gpDMMManager = &destruction;
    SetFloat(other, ProjectileAttrib::kDestructionBudget, 10.0f);
    SetFloat(bolt, 0x51B258DE, 2.0f);   // the cone's half size, at launch and at the end
    SetFloat(bolt, 0xB7D2F73F, 2.0f);
    SetBool(bolt, kCharged, true);
    const RenID wave = Fire(PROJECTILE_TYPE_VURORPUSH, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 10.0f, 1.0f);
    ProjectileComp* comp = Comp(wave);
    ASSERT_FLOAT_EQ(comp->mDestructionBudget, 10.0f) << "from the linked ability";
    std::vector<float> reach;
    for (int i = 0; i < 5; ++i) {
        reach.push_back(At(wave).z + 8.0f);
        Frame(0.1f);
    }
    ASSERT_EQ(destruction.cones.size(), 3u) << "10, 6 and 2 left, then nothing";
    const float strengths[3] = {10.0f, 6.0f, 2.0f};
    for (size_t i = 0; i < destruction.cones.size(); ++i) {
        SCOPED_TRACE(i);
        const BudgetDestruction::Cone& c = destruction.cones[i];
        EXPECT_FLOAT_EQ(c.strength, strengths[i]);
        EXPECT_NEAR(c.apex.z, -3.0f, 1e-5f);
        EXPECT_NEAR(c.apex.y, 1.0f, 1e-5f);
        EXPECT_NEAR(c.outer, reach[i], 1e-4f);
        EXPECT_NEAR(c.inner, std::max(3.0f, reach[i] - 5.0f), 1e-4f);
        EXPECT_NEAR(c.halfAngle, std::atan(2.0f / reach[i]), 1e-5f);
        EXPECT_EQ(c.pushId, comp->mLaunchCount);
        EXPECT_TRUE(c.charged);
        EXPECT_FALSE(c.grouped);
    }
    EXPECT_FLOAT_EQ(comp->mDestructionBudget, 0.0f) << "never below 0";

    // An impact that uses nothing leaves the budget whole for the next.
    destruction.cones.clear();
    destruction.use = 0.0f;
    ProjectileComp* whole = Comp(Fire(PROJECTILE_TYPE_VURORPUSH, Vec4(5, 1, 0, 1), Vec4(0, 0, 1), 10.0f, 1.0f));
    ProjectileGroup* group = projectiles->GetFreeGroup();
    ASSERT_NE(group, nullptr);
    projectiles->AddToGroup(group, whole->mRenID);
    Frame(0.1f);
    Frame(0.1f);
    ASSERT_EQ(destruction.cones.size(), 2u);
    EXPECT_FLOAT_EQ(destruction.cones[1].strength, 10.0f);
    EXPECT_TRUE(destruction.cones[1].grouped) << "a wave of a group says so";
    gpDMMManager = saved;
}

TEST_F(WaveTest, ASpherePassesOverALooseWeaponAppliesToTheRestOnceAndNoRadiusGoesStraightToDestruction)
{
    RangedWeaponManager ranged;
    gpRangedWeaponManager = &ranged;
    const RenID gun = Crate("gun", Vec4(2, 1, 0, 1)), crate = Crate("crate", Vec4(-2, 1, 0, 1));
    ranged.CreateRangedWeaponComp(gun);
    social->GetOrCreateSocialComp(gun);
    social->GetOrCreateSocialComp(crate);
    const RenID sphere = Fire(PROJECTILE_TYPE_EXPANDINGSPHERE, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 5.0f, 1.0f);
    ProjectileComp* comp = Comp(sphere);
    for (int i = 0; i < 4; ++i)
        Frame(0.1f);
    EXPECT_EQ(Reached(), std::vector<RenID>{crate});
    EXPECT_EQ(comp->mSpherePhase, 2);

    executed.clear();
    ProjectileComp* none = Comp(Fire(PROJECTILE_TYPE_EXPANDINGSPHERE, Vec4(0, 1, 0, 1), Vec4(0, 0, 1), 0.0f, 1.0f));
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(none->mSpherePhase, 2);
    EXPECT_TRUE(executed.empty());
    gpRangedWeaponManager = nullptr;
}

} // namespace
