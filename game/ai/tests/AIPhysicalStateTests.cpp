// The AI's physical states in the abilities' test world: what holds it up
// in the react step (over real bodies of the physics world), breaking out of
// a grip in the air by its attributes and the seeded rolls, the daze, the
// reactions to a blocked hit and the counters they pick, riders' names,
// riding signals, and riders mounting and dismounting.

#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIBehavior.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/SocialManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/ActionResource.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/AbilityRef.h"
#include "game/schemas/GameSchemas.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/entity/RenAttribs.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsManager.h"
#include "simulation/cloth/ClothServices.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

constexpr char kDazePath[] = "Plenk/Effects/daze.charctervfx.xml";

// The draws the air recovery's rolls take, in order; 0.5 once they run out.
std::vector<float>* gDraws = nullptr;
float NextDraw()
{
    if (!gDraws || gDraws->empty())
        return 0.5f;
    const float v = gDraws->front();
    gDraws->erase(gDraws->begin());
    return v;
}

class AIPhysicalStateTest : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        extraFiles = {{kDazePath, "<?xml version=\"1.0\"?>\n<CharcterVFX/>\n"}};
        AbilityWorld::SetUp();
        RegisterAIAttribSchema();
        BindAIServices();
    }
    void TearDown() override
    {
        for (auto& body : bodies)
            rig.world->RemoveEntity(body.get());
        bodies.clear();
        gDraws = nullptr;
        AbilityWorld::TearDown();
    }
    RenID MakeAI(const char* name, const Vec4& at = Vec4(0, 0, 0, 1))
    {
        const RenID id = Make(name, at, kCharacter | kAI);
        aiManager->InitAIComp(id);
        return id;
    }
    // A box of the world owned by nobody: fixed, or keyframed at the velocity.
    MorvekPhysicsEntity_Havok* Box(float y, float half, const hkVector4* velocity, uint32_t extraType = 0)
    {
        hkpRigidBodyCinfo info;
        auto* shape = new hkpBoxShape(hkVector4(half, 0.5f, half), 0.0f);
        info.m_shape = shape;
        info.m_position = hkVector4(0.0f, y, 0.0f);
        info.m_motionType = velocity ? hkpMotion::MOTION_KEYFRAMED : hkpMotion::MOTION_FIXED;
        auto* body = new hkpRigidBody(info);
        shape->removeReference();
        bodies.push_back(std::make_unique<MorvekPhysicsEntity_Havok>(nullptr, body));
        MorvekPhysicsEntity_Havok* entity = bodies.back().get();
        entity->SetTypeFlags((velocity ? MorvekCollisionFlags::kKeyframed : MorvekCollisionFlags::kStatic) | extraType);
        EXPECT_TRUE(rig.world->AddEntity(entity));
        if (velocity)
            body->setLinearVelocity(*velocity);
        return entity;
    }
    std::vector<std::unique_ptr<MorvekPhysicsEntity_Havok>> bodies;
};

TEST_F(AIPhysicalStateTest, FiveReactStepsWithoutSupportLoseTheFootingAndFourDoNot)
{
    const RenID ren = MakeAI("faller");
    AIComp& ai = *AI(ren);
    gpPhysicsManager->GetOrCreatePhysicsComp(ren);   // nothing below it
    SetIn(ren, kIn_Supported, true);
    for (int step = 1; step <= 5; ++step) {
        Advance(0.1f);
        ai.React();
        EXPECT_EQ(InSignalOf(ren, kIn_Supported), step < 5) << step;
        EXPECT_FALSE(ai.supported) << step;
    }
    // Flying it needs nothing below.
    ai.SetIsFlying(true);
    EXPECT_TRUE(InSignalOf(ren, kIn_Flying));
    Advance(0.1f);
    ai.React();
    EXPECT_TRUE(InSignalOf(ren, kIn_Supported));
    EXPECT_EQ(ai.unsupportedSteps, 0);
    ai.SetIsFlying(false);
    EXPECT_FALSE(InSignalOf(ren, kIn_Flying));
}

TEST_F(AIPhysicalStateTest, ASupportMovingFasterThanTheThresholdUnbalancesItEveryStep)
{
    struct Case {
        const char* what;
        float speed;          // along x, m/s
        uint32_t extraType;
        bool unbalanced;
    };
    const Case cases[] = {
        {"a fixed floor", 0.0f, 0, false},
        {"a slow platform", 1.5f, 0, false},   // 2.25 is below 3
        {"a fast platform", 2.0f, 0, true},    // 4 is above 3
        {"a fast sticky platform", 2.0f, MorvekCollisionFlags::kStickyNavigation, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RenID ren = MakeAI("rider", Vec4(0, 0.5f, 0, 1));
        AIComp& ai = *AI(ren);
        gpPhysicsManager->GetOrCreatePhysicsComp(ren);
        const hkVector4 velocity(c.speed, 0.0f, 0.0f);
        Box(0.0f, 2.0f, c.speed > 0.0f ? &velocity : nullptr, c.extraType);   // its top at 0.5
        for (int step = 0; step < 3; ++step) {
            SetIn(ren, kIn_LosingBalance, false);
            Advance(0.1f);
            ai.React();
            EXPECT_TRUE(ai.supported) << step;
            EXPECT_TRUE(InSignalOf(ren, kIn_Supported)) << step;
            EXPECT_EQ(InSignalOf(ren, kIn_LosingBalance), c.unbalanced) << step;
        }
        TearDown();
        SetUp();
    }
}

TEST_F(AIPhysicalStateTest, AirRecoveryFollowsItsAttributesAndRolls)
{
    struct Case {
        const char* what;
        float earliest, latest, rollEvery;
        int chance;
        std::vector<float> draws;   // the rolls' draws in order
        int recoversAtStep;         // -1 never (of 30 steps of 0.1 s)
    };
    const Case cases[] = {
        {"never with an earliest time of -1", -1.0f, 0.0f, 0.0f, 100, {}, -1},
        {"chance 100 on the first due roll", 0.5f, 100.0f, 0.3f, 100, {0.99f}, 5},
        // A draw of 0 rolls 0, which chance 0 matches; one of 0.5 rolls 50.
        {"chance 0 on a roll of 0", 0.5f, 100.0f, 0.3f, 0, {0.5f, 0.5f, 0.0f}, 11},
        {"chance 0 never before the latest time", 0.5f, 2.0f, 0.3f, 0, {}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RenID ren = MakeAI("gripped");
        AIComp& ai = *AI(ren);
        RenAttribSetFloat(ren, kAIEarliestRecoveryAttrib, c.earliest);
        RenAttribSetFloat(ren, kAILatestRecoveryAttrib, c.latest);
        RenAttribSetFloat(ren, kAIRecoveryRollAttrib, c.rollEvery);
        RenAttribSetInt(ren, kAIRecoveryChanceAttrib, c.chance);
        std::vector<float> draws = c.draws;
        gDraws = &draws;
        GetQuorvaneServices().random = &NextDraw;
        SetOut(ren, kOut_IsVurorGripped, true);
        int recovered = -1;
        for (int step = 0; step < 30 && recovered < 0; ++step) {
            ai.UpdateAirRecovery();
            if (InSignalOf(ren, kIn_VurorGripBreak))
                recovered = step;
            Advance(0.1f);
        }
        EXPECT_EQ(recovered, c.recoversAtStep);
        if (recovered >= 0) {
            EXPECT_EQ(ai.gripNoticedAt, -1.0f);
            ASSERT_NE(ai.brain, nullptr);
            EXPECT_EQ(ai.brain->events.front(), kAIGetGrippedBeginEvent);
            EXPECT_EQ(ai.brain->events.back(), kAIBreakOutFromGripEvent);
        }
        // Let go, the next grip starts over.
        SetOut(ren, kOut_IsVurorGripped, false);
        ai.airRecoveryRequested = true;
        ai.UpdateAirRecovery();
        EXPECT_EQ(ai.gripNoticedAt, -1.0f);
        EXPECT_FALSE(ai.airRecoveryRequested);
        TearDown();
        SetUp();
    }
}

TEST_F(AIPhysicalStateTest, ADazeNeedsLifeAndASecondOneOnlyRestartsTheCountdown)
{
    const RenID ren = MakeAI("dazed");
    AIComp& ai = *AI(ren);
    RenAttribSetFloat(ren, kAIDazeSecondsAttrib, 2.0f);
    RenAttribSetValue(ren, kAIDazeEffectAttrib, Def::DT_ASSET, Key(kDazePath));

    GameComp* game = gpGameManager->FindGameComp(ren);
    const float health = game->health.value;
    game->health.value = 0.0f;
    ai.StartDazed();
    EXPECT_EQ(ai.dazeEffect, 0u) << "a dead AI is not dazed";
    EXPECT_TRUE(vfx->boneEffects.empty());
    game->health.value = health;

    ai.StartDazed();
    ASSERT_EQ(vfx->boneEffects.size(), 1u);
    EXPECT_TRUE(vfx->boneEffects[0].attach);
    EXPECT_EQ(vfx->boneEffects[0].effectSet, Key(kDazePath));
    EXPECT_TRUE(InSignalOf(ren, kIn_AbsorbingElectric));
    EXPECT_TRUE(InSignalOf(ren, kIn_AbsorbingElectricPlayAnim));
    Advance(1.5f);
    ai.StartDazed();   // restarts the 2 s from here
    EXPECT_EQ(vfx->boneEffects.size(), 1u) << "no second effect";
    Advance(1.0f);
    ai.UpdateDaze();
    EXPECT_TRUE(InSignalOf(ren, kIn_AbsorbingElectric)) << "the restarted countdown runs";
    Advance(1.0f);
    ai.UpdateDaze();
    EXPECT_FALSE(InSignalOf(ren, kIn_AbsorbingElectric));
    ASSERT_EQ(vfx->boneEffects.size(), 2u);
    EXPECT_FALSE(vfx->boneEffects[1].attach);
    EXPECT_EQ(ai.dazeEffect, 0u);
}

TEST_F(AIPhysicalStateTest, ABlockedHitReachesOnlyABossBrain)
{
    for (const int type : {0, int(eBrainBoss), int(eBrainBossOverwrite)}) {
        SCOPED_TRACE(type);
        const RenID attacker = Make("attacker", Vec4(0, 0, 2, 1));
        const RenID ren = Make("blocker", Vec4(0, 0, 0, 1));
        if (type)
            RenAttribSetInt(ren, kAIBossTypeAttrib, type);
        aiManager->GetOrCreateAIComp(ren);
        aiManager->InitAIComp(ren);
        AIComp& ai = *AI(ren);
        ASSERT_NE(ai.brain, nullptr);
        GameDamage hit;
        hit.attacker = attacker;
        ai.brain->events.clear();
        ai.OnBlockedHit(hit, false);
        ai.OnBlockedHit(hit, true);
        if (type == eBrainBossOverwrite)
            EXPECT_EQ(ai.brain->events, (std::vector<uint32_t>{kAIBlockedAnAttackEvent, kAICounteredAnAttackEvent}));
        else
            EXPECT_TRUE(ai.brain->events.empty());
        TearDown();
        SetUp();
    }
}

// An untimed block: a melee blow shows the move set the blocked blade
// whatever the AI holds up; any other hit is paid for in energy (not when the
// meter is overdrawn) and marked done only while the AI blocks.
TEST_F(AIPhysicalStateTest, AnUntimedBlockShowsAMeleeBlowAndChargesOtherHitsWhileBlocking)
{
    struct Case {
        const char* name;
        bool melee;
        bool blocking;
        float energy;
        bool meleeBlock;
        bool blockDone;
        float energyAfter;
    };
    const Case cases[] = {
        {"blade, guard down", true, false, 10.0f, true, true, 10.0f},
        {"blade, blocking", true, true, 10.0f, true, true, 10.0f},
        {"bolt, blocking", false, true, 10.0f, false, true, 6.0f},
        {"bolt, blocking, energy overdrawn", false, true, -2.0f, false, true, -2.0f},
        {"bolt, guard down", false, false, 10.0f, false, false, 10.0f},
    };
    const RenID attacker = Make("attacker", Vec4(0, 0, 2, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RenID ren = MakeAI(c.name);
        AIComp& ai = *AI(ren);
        CharacterComp* character = CharacterOf(ren);
        ASSERT_NE(character, nullptr);
        character->energy.SetMax(20.0f);
        character->energy.minimum = -20.0f;
        character->energy.SetValue(c.energy);
        SetOut(ren, kOut_Blocking, c.blocking);
        GameDamage hit;
        hit.attacker = attacker;
        hit.amount = 4.0f;
        hit.typeWord |= kDamageBlocked | (c.melee ? kDamageMelee : 0u);
        ai.OnBlockedHit(hit, false);
        EXPECT_EQ(InSignalOf(ren, kIn_MeleeBlock), c.meleeBlock);
        EXPECT_EQ(InSignalOf(ren, kIn_BlockType_Light), c.blockDone);
        EXPECT_FLOAT_EQ(character->energy.GetValue(), c.energyAfter);
    }
}

TEST_F(AIPhysicalStateTest, CounterKindsTwoToSixPickTheirLinkedAbilities)
{
    const RenID attacker = Make("attacker", Vec4(0, 0, 2, 1));
    const RenID ren = MakeAI("counter");
    AIComp& ai = *AI(ren);
    const char* const linked[] = {"timed", "untimed", "drain", "chained", "followUp"};
    for (const char* name : linked)
        Def(name)->mBrain.behavior = eBehaviorAttack;
    Ability* current = Def("plain");
    for (int kind = 2; kind <= 6; ++kind)
        Def::AttribMapSetAsset(current->mAbilityAttribs, AICounterLinkName(kind), Key(AbilityPath(linked[kind - 2])));
    for (int kind = 2; kind <= 6; ++kind) {
        SCOPED_TRACE(kind);
        ai.currentAbility = AbilityKey("plain");   // the counter it started took its place
        ai.requestedAbility = AbilityAssetKey();
        ai.perception.SetTarget(ai, 0);
        ai.target = 0;
        GameDamage hit;
        hit.attacker = attacker;
        DamageCounterType(hit) = uint16_t(kind);
        ai.TryCounterAttack(hit);
        EXPECT_EQ(ai.requestedAbility, AbilityKey(linked[kind - 2]));
        EXPECT_EQ(ai.requestedPriority, kAICounterPriority);
        ASSERT_FALSE(ai.brain->events.empty());
        EXPECT_EQ(ai.brain->events.back(), kAICounterEvent);
        EXPECT_EQ(ai.target, attacker);
    }
    // A kind without a counter name, and a link whose ability has no behaviour, start nothing.
    ai.currentAbility = AbilityKey("plain");
    for (const int kind : {0, 7}) {
        ai.requestedAbility = AbilityAssetKey();
        GameDamage hit;
        DamageCounterType(hit) = uint16_t(kind);
        ai.TryCounterAttack(hit);
        EXPECT_TRUE(ai.requestedAbility.IsEmpty()) << kind;
    }
    Def("timed")->mBrain.behavior = 0;
    ai.requestedAbility = AbilityAssetKey();
    GameDamage hit;
    hit.attacker = attacker;
    DamageCounterType(hit) = 2;
    ai.TryCounterAttack(hit);
    EXPECT_TRUE(ai.requestedAbility.IsEmpty()) << "its damage is applied instead";
}

TEST_F(AIPhysicalStateTest, RiderNamesStayWithin63CharactersAndRidingSignalsStayInTheTable)
{
    EXPECT_EQ(MakeRiderName("Plenk/Actors\\Gunner.actor", "Walker_01"), "Gunner.actor_Rider_on_Walker_01");
    const std::string longMount(100, 'm');
    const std::string name = MakeRiderName("Plenk/Actors/Gunner", longMount.c_str());
    EXPECT_EQ(name.size(), 63u);
    EXPECT_EQ(name.rfind("Gunner_Rider_on_", 0), 0u);

    const RenID mount = MakeAI("mount");
    const RenID rider = MakeAI("rider");
    SetRidingSignal(mount, rider, kIn_RideVehicle, true);
    EXPECT_TRUE(InSignalOf(mount, kIn_RideVehicle));
    EXPECT_TRUE(InSignalOf(rider, kIn_RideVehicle));
    // A number past the table clears the one before and writes nothing.
    SetRidingSignal(mount, rider, kMoveSetInSignalCount + 40, true);
    EXPECT_FALSE(InSignalOf(mount, kIn_RideVehicle));
    EXPECT_EQ(AI(mount)->ridingSignal, 0);
    EXPECT_EQ(AI(rider)->ridingSignal, 0);
}

// A hit reaction the mount takes is raised on its rider as well, and only one
// it takes: a blocked hit or one that wants no reaction reaches neither, and
// an AI that rides nothing hears nothing of the mount's hits. The reaction
// reaches the rider whichever way the mount takes it: the damage step (and a
// dead mount's game component, which runs it) hands the damage on, the
// hit's reaction step (and the hit notice of a living mount's game
// component, which runs it) hands the reaction on.
TEST_F(AIPhysicalStateTest, AHitReactionOnAMountIsRaisedOnItsRider)
{
    const RenID mount = MakeAI("mount");
    const RenID rider = MakeAI("rider", Vec4(0, 2, 0, 1));
    const RenID walker = MakeAI("walker", Vec4(3, 0, 0, 1));
    AI(mount)->riders[0] = rider;
    GameQuorvaneComp* mountGame = GetGameQuorvaneComp(mount);
    ASSERT_NE(mountGame, nullptr);
    const auto takeAlive = [&](const GameDamage& hit) {
        mountGame->health.SetMax(100.0f);
        mountGame->health.SetValue(100.0f);
        mountGame->TakeDamage(hit, true);
    };
    const auto takeDead = [&](const GameDamage& hit) {
        mountGame->health.SetValue(0.0f);
        mountGame->TakeDamage(hit, true);
    };
    const struct Way {
        const char* what;
        std::function<void(const GameDamage&)> take;
    } ways[] = {
        {"the damage step", [&](const GameDamage& hit) { EventsOf(mount)->OnDamage(hit); }},
        {"the hit's reaction step", [&](const GameDamage& hit) { EventsOf(mount)->ApplyHitReaction(hit); }},
        {"a living mount's game component", takeAlive},
        {"a dead mount's game component", takeDead},
    };
    const struct Case {
        const char* what;
        uint32_t flags;
        bool reacts;
    } cases[] = {
        {"a hit that wants a reaction", kDamageWantsHitReaction, true},
        {"a blocked hit", kDamageWantsHitReaction | kDamageBlocked, false},
        {"a hit that wants none", 0u, false},
    };
    for (const Way& way : ways)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way.what) + ", " + c.what);
            for (const RenID ren : {mount, rider, walker})
                SetIn(ren, kIn_DamageType_Medium, false);
            GameDamage hit;
            hit.typeWord = kMedium | c.flags;
            hit.amount = 1.0f;
            way.take(hit);
            EXPECT_EQ(InSignalOf(mount, kIn_DamageType_Medium), c.reacts);
            EXPECT_EQ(InSignalOf(rider, kIn_DamageType_Medium), c.reacts);
            EXPECT_FALSE(InSignalOf(walker, kIn_DamageType_Medium));
        }
    AI(mount)->riders[0] = 0;
}

// A rider mounted on its seat flies, hangs there, follows its mount and hides
// its weapon; dismounted it walks and shows it again. Either way it controls
// its own eight locomotion resources. The mount's death, a rider's tear-down
// and a rider gone from the world each leave the slots empty.
TEST_F(AIPhysicalStateTest, RidersMountAndDismountWithTheirOwnResources)
{
    const RenID mount = MakeAI("mount");
    const RenID rider = MakeAI("rider", Vec4(0, 2, 0, 1));
    const uint32_t seat = NameCrc("seat");
    gpAttachmentManager->GetOrCreateComp(mount)->AddAttachPoint(seat, 0, nullptr, nullptr, true);
    SocialComp* mountSocial = social->GetOrCreateSocialComp(mount);
    SocialComp* riderSocial = social->GetOrCreateSocialComp(rider);
    AddAIActionResources(rider);
    ActionResourceList* resources = GetCharacterActionResources(rider);
    ASSERT_NE(resources, nullptr);
    const uint32_t ids[] = {kActionResourceDesiredSpeed, kActionResourceDestinationPoint, kActionResourceEngagedInCombat,
                            kActionResourceFacing2D,     kActionResourceHeading2D,        kActionResourceLocomotionLock,
                            kActionResourceMobilityType, kActionResourceRun};
    const auto ownResources = [&] {
        int own = 0;
        for (const uint32_t id : ids)
            own += resources->FindResource(id) && resources->FindResource(id)->sourceRen == rider ? 1 : 0;
        return own;
    };
    const RenID gun = Make("gun", Vec4(0, 2, 0, 1), kPlain);
    AIComp& r = *AI(rider);
    ASSERT_TRUE(r.weapons.AddEntry({gun, NameCrc("gun"), true, true}));
    ASSERT_TRUE(r.weapons.EquipWeapon(0));

    resources->SetSourceOfAll(mount);
    AI(mount)->SetRider(rider, true, 0, seat);
    EXPECT_EQ(AI(mount)->riders[0], rider);
    EXPECT_TRUE(AI(mount)->HasRiders());
    EXPECT_TRUE(r.IsFlying());
    EXPECT_EQ(gpAttachmentManager->GetParent(rider), mount);
    EXPECT_TRUE(InSignalOf(rider, kIn_RideVehicle));
    EXPECT_EQ(r.riddenAI, mount);
    EXPECT_EQ(riderSocial->secondOwner, mountSocial);
    EXPECT_EQ(RenGetRecord(gun)->flags & kRenFlagVisible, 0u) << "its weapon hides while it rides";
    EXPECT_EQ(ownResources(), 8);

    SetRidingSignal(mount, rider, kIn_RideVehicle + 1, true);
    resources->SetSourceOfAll(mount);
    AI(mount)->DismountRiders();
    EXPECT_EQ(AI(mount)->riders[0], 0u);
    EXPECT_FALSE(r.IsFlying());
    EXPECT_EQ(gpAttachmentManager->GetParent(rider), 0u);
    EXPECT_FALSE(InSignalOf(rider, kIn_RideVehicle));
    EXPECT_FALSE(InSignalOf(rider, kIn_RideVehicle + 1)) << "the riding signal it carried";
    EXPECT_EQ(r.ridingSignal, 0);
    EXPECT_EQ(r.riddenAI, 0u);
    EXPECT_EQ(riderSocial->secondOwner, nullptr);
    EXPECT_NE(RenGetRecord(gun)->flags & kRenFlagVisible, 0u);
    EXPECT_EQ(ownResources(), 8);

    // The mount's death dismounts.
    AI(mount)->SetRider(rider, true, 1, seat);
    AI(mount)->OnDeath();
    EXPECT_FALSE(AI(mount)->HasRiders());
    EXPECT_EQ(r.riddenAI, 0u);

    // A rider torn down leaves its slot; one gone from the world is let go.
    AI(mount)->SetRider(rider, true, 0, seat);
    aiManager->DestroyAIComp(rider);
    EXPECT_EQ(AI(mount)->riders[0], 0u);
    const RenID second = MakeAI("second", Vec4(0, 2, 0, 1));
    AI(mount)->SetRider(second, true, 1, seat);
    RenDestroy(second);
    AI(mount)->DismountRiders();
    EXPECT_FALSE(AI(mount)->HasRiders());
    // A mount whose rider attributes name nothing needs no riders.
    EXPECT_TRUE(AI(mount)->HasAllRiders());
}

// A weapon thrown from an AI's hand leaves its attach point and comes back
// to its equip bone, the weapon signal following; a weapon the set does not
// hold is refused, and so is a detach of what is not attached.
TEST_F(AIPhysicalStateTest, AThrownWeaponLeavesTheHandAndComesBackToItsEquipBone)
{
    const RenID ai = MakeAI("thrower");
    const uint32_t hand = NameCrc("rHand");
    gpAttachmentManager->GetOrCreateComp(ai)->AddAttachPoint(hand, 0, nullptr, nullptr, true);
    const RenID blade = Make("blade", Vec4(0, 1, 0, 1), kPlain);
    const RenID stranger = Make("stranger", Vec4(0, 1, 0, 1), kPlain);
    AIComp& a = *AI(ai);
    ASSERT_TRUE(a.weapons.AddEntry({blade, NameCrc("blade"), false, true}));
    a.weapons.entries[0].equipBone = hand;
    ASSERT_TRUE(a.AttachWeapon(blade));
    EXPECT_EQ(gpAttachmentManager->GetParent(blade), ai);
    EXPECT_TRUE(InSignalOf(ai, kIn_EmberbrandAvailable));

    EXPECT_TRUE(a.DetachWeapon(blade));
    EXPECT_EQ(gpAttachmentManager->GetParent(blade), 0u);
    EXPECT_FALSE(InSignalOf(ai, kIn_EmberbrandAvailable));

    EXPECT_FALSE(a.AttachWeapon(stranger)) << "not a weapon of its set";
    EXPECT_EQ(gpAttachmentManager->GetParent(stranger), 0u);
    EXPECT_TRUE(a.AttachWeapon(blade));
    EXPECT_EQ(gpAttachmentManager->GetParent(blade), ai);
    EXPECT_TRUE(InSignalOf(ai, kIn_EmberbrandAvailable));
}

// Each think takes the answers the abilities read from the AI's own state:
// a mount knows it carries a rider, and the rider measures from its mount.
TEST_F(AIPhysicalStateTest, TheThinkTellsTheAbilitiesOfTheRiderAndTheMount)
{
    const RenID mount = MakeAI("mount");
    const RenID rider = MakeAI("rider", Vec4(0, 2, 0, 1));
    const uint32_t seat = NameCrc("seat");
    gpAttachmentManager->GetOrCreateComp(mount)->AddAttachPoint(seat, 0, nullptr, nullptr, true);
    AI(mount)->RefreshAbilityAnswers();
    EXPECT_FALSE(AI(mount)->abilityAnswers.hasRider);
    AI(mount)->SetRider(rider, true, 0, seat);
    AI(mount)->RefreshAbilityAnswers();
    AI(rider)->RefreshAbilityAnswers();
    EXPECT_TRUE(AI(mount)->abilityAnswers.hasRider);
    EXPECT_EQ(AI(mount)->abilityAnswers.bodyRen, 0u);
    EXPECT_EQ(AI(rider)->abilityAnswers.bodyRen, mount);
    EXPECT_FALSE(AI(rider)->abilityAnswers.hasRider);
    AI(mount)->DismountRiders();
    AI(mount)->RefreshAbilityAnswers();
    AI(rider)->RefreshAbilityAnswers();
    EXPECT_FALSE(AI(mount)->abilityAnswers.hasRider);
    EXPECT_EQ(AI(rider)->abilityAnswers.bodyRen, 0u);
}

// A mount whose attributes name a rider and its seat spawns it at start-up,
// under a name of the rider's asset on the mount, and mounts it; a second
// start-up spawns no second rider.
TEST_F(AIPhysicalStateTest, AMountSpawnsTheRiderItsAttributesNameAndMountsIt)
{
    std::vector<std::string> names;
    engine.spawnActor = [&](const char* name, uint32_t, const Vec4& at) {
        names.push_back(name);
        const RenID id = MakeAI(("spawned" + std::to_string(names.size())).c_str(), at);
        return RenGetRecord(id);
    };
    const RenID mount = Make("mount", Vec4(1, 0, 2, 1), kCharacter | kAI);
    gpAttachmentManager->GetOrCreateComp(mount)->AddAttachPoint(NameCrc("saddle"), 0, nullptr, nullptr, true);
    RenAttribSetValue(mount, kAIRiderAssetAttribs[0], Def::DT_ASSET, Key("Plenk/Actors/gunner.actor.xml"));
    RenAttribSetString(mount, kAIRiderPointAttribs[0], "saddle");
    EXPECT_FALSE(AI(mount)->HasAllRiders());
    aiManager->InitAIComp(mount);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(names[0].find("_Rider_on_"), std::string::npos) << names[0];
    const RenID rider = AI(mount)->riders[0];
    ASSERT_NE(rider, 0u);
    EXPECT_EQ(AI(rider)->riddenAI, mount);
    EXPECT_TRUE(AI(rider)->IsFlying());
    EXPECT_EQ(gpAttachmentManager->GetAttachPoint(rider), NameCrc("saddle"));
    EXPECT_TRUE(AI(mount)->HasAllRiders());
    aiManager->InitAIComp(mount);
    EXPECT_EQ(names.size(), 1u);
    engine.spawnActor = nullptr;
}

} // namespace

// The cloth's floor under an AI is what its react step stood on: the
// support's normal while it stands, straight up when nothing holds it, and
// its grounded flag lasts as long as its footing signal does, four steps
// without support.
TEST_F(AIPhysicalStateTest, TheClothFloorUnderAnAIIsItsSupportForAsLongAsItKeepsItsFooting)
{
    const auto floorOf = [](RenID ren, uint8_t& grounded, Vec4& normal) {
        grounded = 7;
        normal = Vec4(9, 9, 9, 0);
        return GetClothServices().aiSupport && GetClothServices().aiSupport(ren, grounded, normal);
    };
    uint8_t grounded = 0;
    Vec4 normal;
    const RenID plain = Make("crate", Vec4(5, 0, 0, 1), kCharacter);
    EXPECT_FALSE(floorOf(plain, grounded, normal)) << "no AI, no answer";

    const RenID ren = MakeAI("stander", Vec4(0, 0.5f, 0, 1));
    AIComp& ai = *AI(ren);
    gpPhysicsManager->GetOrCreatePhysicsComp(ren);
    ASSERT_TRUE(floorOf(ren, grounded, normal));
    EXPECT_EQ(grounded, 0) << "before its first react step it stood on nothing";
    MorvekPhysicsEntity_Havok* floor = Box(0.0f, 2.0f, nullptr);   // its top at 0.5
    Advance(0.1f);
    ai.React();
    ASSERT_TRUE(floorOf(ren, grounded, normal));
    EXPECT_EQ(grounded, 1);
    EXPECT_NEAR(normal.x, 0.0f, 1e-4f);
    EXPECT_NEAR(normal.y, 1.0f, 1e-4f);
    EXPECT_NEAR(normal.z, 0.0f, 1e-4f);

    rig.world->RemoveEntity(floor);
    for (int step = 1; step <= 5; ++step) {
        Advance(0.1f);
        ai.React();
        ASSERT_TRUE(floorOf(ren, grounded, normal));
        EXPECT_EQ(grounded, step < 5 ? 1 : 0) << step;
        EXPECT_EQ(grounded != 0, InSignalOf(ren, kIn_Supported)) << step;
        EXPECT_NEAR(normal.y, 1.0f, 1e-4f) << "straight up without a support";
    }
}

// A dead AI brought back by its game component starts over: awake and in
// the world's play again (brain on, not suspended), its move set's signals
// and its events back at their defaults, its physical character ended.
TEST_F(AIPhysicalStateTest, AnAIsGameComponentReviveWakesItAndStartsItsStateOver)
{
    const RenID ren = MakeAI("revived");
    AIComp& ai = *AI(ren);
    ai.SetBrainDisabled(kAIBrainOff | kAIMoveSetOff);
    RenSetSuspended(ren, true);
    SetIn(ren, kIn_LosingBalance, true);
    ai.perception.Reset(0.0f);
    GameQuorvaneComp* game = GetGameQuorvaneComp(ren);
    ASSERT_NE(game, nullptr);
    game->Revive();
    EXPECT_EQ(ai.brainDisabled, 0);
    const Ren* record = RenGetRecord(ren);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->flags & kRenFlagSuspended, 0u);
    EXPECT_FALSE(InSignalOf(ren, kIn_LosingBalance)) << "the move set's signals start over";

    // An entity without an AI hears nothing of it.
    const RenID crate = Make("crate", Vec4(5, 0, 0, 1), kCharacter);
    RenSetSuspended(crate, true);
    GetGameQuorvaneComp(crate)->Revive();
    EXPECT_NE(RenGetRecord(crate)->flags & kRenFlagSuspended, 0u);
}
