// The death reaction over the behaviour glue's stand-in, with the body's
// parts as boxes of a real physics world over a floor: which behaviour a hit
// starts, when the body is pushed, when it goes limp, and how it waits for a
// free start.
#include "game/reactions/ReactionPredicates.h"
#include "game/reactions/ReactionTable.h"

#include "game/behaviours/tests/BehaviorGlueFake.h"
#include "game/reactions/tests/ReactionTestDraws.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/base/EngineTime.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenHooks.h"
#include "game/components/SocialManager.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Morvek;
using BehaviorGlueFake::Running;

class ReactionDeathTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetRenHooks();
        RenInitTable(false);
        BehaviorGlueFake::Bind();
        mWorld = std::make_unique<MorvekPhysicsWorld_Havok>();
        ASSERT_TRUE(mWorld->InitDefault());
        CollisionSystem::Hooks hooks;
        // Lets collision results be traced from a body to the entity that owns it; a null body
        // gives a null record.
        hooks.renOfEntity = [](const MorvekPhysicsEntity_Base* e) { return e ? RenGetRecord(e->owner) : nullptr; };
        hooks.renOfHandle = [](uint32_t ren) { return RenGetRecord(ren); };
        CollisionSystem::SetHooks(hooks);
        CollisionSystem::SetWorld(mWorld.get());
        gpLocationManager = new LocationManager;
        gpAnimationManager = new AnimationManager;
        mOwner = RenCreate("dying", 0)->renID;
        gpLocationManager->GetOrCreateLocationComp(mOwner);  // facing +z
        gpAnimationManager->CreateAnimationComp(mOwner, 0);
        mComp = gpAnimationManager->GetAnimationComp(mOwner);
        ASSERT_NE(mComp, nullptr);
        mComp->choreManager = ChoreManager::Create(mOwner, "");
        mCharacter = std::make_unique<BehaviorSklMgr>();
        BehaviorGlueFake::Init(*mCharacter, NameCrc("MaleAverage"));
        BehaviorGlueFake::Get().freeBodies[NameCrc("MaleAverage")] = 1;
        mComp->behaviorCharacter = mCharacter.get();
        Box(0, -0.5f, 0, 20, 0.5f, 20, 0, 1.0f, nullptr, 0x1u);  // the floor, its top at 0
        mState.Reset(0.0f);
    }
    void TearDown() override
    {
        // The character belongs to the test, so the component lets go of it before the animation
        // manager is deleted.
        mComp->behaviorCharacter = nullptr;
        delete gpAnimationManager;
        gpAnimationManager = nullptr;
        delete gpLocationManager;
        gpLocationManager = nullptr;
        mCharacter.reset();
        // The bodies leave the world before their wrappers are freed, and both happen while the
        // world still exists.
        for (auto& body : mBodies)
            mWorld->RemoveEntity(body.get());
        mBodies.clear();
        mWorld.reset();
        CollisionSystem::SetWorld(nullptr);
        CollisionSystem::SetHooks(CollisionSystem::Hooks());
        BehaviorGlueFake::Unbind();
        RenDisposeTable();
        ResetRenHooks();
    }
    // The three sizes are half extents. Type flags of exactly 0x1 make a fixed body and anything
    // else a keyframed one. mBodies keeps ownership, and the returned pointer is good until
    // TearDown().
    MorvekPhysicsEntity_Havok* Box(float x, float y, float z, float hx, float hy, float hz, RenID owner, float mass,
                                   const hkVector4* velocity, uint32_t typeFlags)
    {
        hkpRigidBodyCinfo info;
        auto* shape = new hkpBoxShape(hkVector4(hx, hy, hz), 0.0f);
        info.m_shape = shape;
        info.m_position = hkVector4(x, y, z);
        info.m_mass = mass;
        info.m_motionType = typeFlags == 0x1u ? hkpMotion::MOTION_FIXED : hkpMotion::MOTION_KEYFRAMED;
        auto* body = new hkpRigidBody(info);
        // The rigid body holds its own reference to the shape, so dropping the one from new leaves
        // the body as the shape's only holder.
        shape->removeReference();
        mBodies.push_back(std::make_unique<MorvekPhysicsEntity_Havok>(nullptr, body));
        MorvekPhysicsEntity_Havok* entity = mBodies.back().get();
        entity->SetTypeFlags(typeFlags);
        entity->owner = owner;
        EXPECT_TRUE(mWorld->AddEntity(entity));
        if (velocity)
            body->setLinearVelocity(*velocity);
        return entity;
    }
    // A part of the body: a small keyframed box of the mass given at the point.
    MorvekPhysicsEntity_Havok* Part(const char* bone, float x, float y, float z, float mass,
                                    const hkVector4& velocity = hkVector4(0, 0, 0))
    {
        // Flag 0x4 takes the keyframed branch in Box(). Gravity does not pull a keyframed body, so
        // parts stay at the heights a test chose.
        MorvekPhysicsEntity_Havok* part = Box(x, y, z, 0.05f, 0.05f, 0.05f, mOwner, mass, &velocity, 0x4u);
        mCharacter->AddPart(NameCrc(bone), part);
        return part;
    }
    // A standing body: the spine upright from 0.9 to 1.3 above the floor, of the total mass given.
    void Standing(float mass, const hkVector4& chestVelocity = hkVector4(0, 0, 0))
    {
        // Each box carries half: 39.44 gives two of 19.72. The line from Spine[0] to Spine[3] runs
        // straight up, along the floor's normal, and only the upper box takes the chest velocity.
        Part("Spine[0]", 0, 0.9f, 0, mass / 2);
        Part("Spine[3]", 0, 1.3f, 0, mass / 2, chestVelocity);
    }
    ReactionDefData Hit(const char* bone, float dx, float dz) const
    {
        using Param = ReactionDefData::Param;
        ReactionDefData def;
        def.reaction = NameCrc("Death");
        Param part, direction;
        part.kind = Param::kPart, part.name = NameCrc("BodyPart"), part.part = NameCrc(bone);
        direction.kind = Param::kVector, direction.name = NameCrc("Vazid Direction");
        direction.v[0] = dx, direction.v[2] = dz;
        // The direction comes first, so def.params[0] is the vector; the push test relies on that
        // order when it adds an upward part.
        def.params = {direction, part};
        return def;
    }
    bool Run(ReactionExecutionState phase, const ReactionDefData* def = nullptr)
    {
        // The same mState goes into each call, so Enter, Update and Exit continue one another
        // until a test resets it.
        return ReactionDeath(phase, mOwner, &mState, def);
    }
    const Running* Find(uint32_t crc) const { return BehaviorGlueFake::FindRunning(mCharacter.get(), crc); }
    // A start is free this frame: a new frame whose first query finds no start counted.
    void FreshFrame()
    {
        ++gEngineFrameCount;
        // The answer is dropped on purpose. After a counted start, the next frame's first query
        // still says no, so this call uses up that refusal and the second increment opens a frame
        // with a clean count.
        ReactionCanStartBehavior();
        ++gEngineFrameCount;
    }

    std::unique_ptr<MorvekPhysicsWorld_Havok> mWorld;
    RenID mOwner = 0;
    // Owned by gpAnimationManager, so it is stale between TearDown() and the next SetUp().
    AnimationComp* mComp = nullptr;
    std::unique_ptr<BehaviorSklMgr> mCharacter;
    // Owns the floor as well as the parts; the character holds only raw pointers to its parts.
    std::vector<std::unique_ptr<MorvekPhysicsEntity_Havok>> mBodies;
    ReactionStateData mState;
};

// Hit side, body part and random draw together select the behaviour. From the front, lHand[0]
// gives a different behaviour for each draw, and from behind Spine[2] does too, while Neck[2] and
// rShoulder[0] share one.
TEST_F(ReactionDeathTest, AHitFromTheFrontOrBehindChoosesTheDeathBehaviour)
{
    // Facing +z: a push along −z comes from the front, along +z from behind.
    const struct {
        const char* bone;
        float dz;
        int draw;  // 0: the next random number is below 0.3, 1: above 0.7
        uint32_t behavior;
    } cases[] = {
        {"Spine[2]", -1.0f, 0, NameCrc("Death_Front_Stomach")},
        {"Neck[2]", -1.0f, 0, 0x7D68CABAu},
        {"rShoulder[0]", -1.0f, 1, 0x7D68CABAu},
        {"lHand[0]", -1.0f, 0, 0x0B39246Du},
        {"lHand[0]", -1.0f, 1, 0xE5374541u},
        {"Spine[2]", 1.0f, 0, 0x0BCC7A31u},  // never the stomach from behind
        {"Spine[2]", 1.0f, 1, 0xE5C21B1Du},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bone) + (c.dz < 0 ? " front" : " back") + " draw " + std::to_string(c.draw));
        // The framework has already run SetUp() once, so each row takes that down first. The
        // set-up of the last row is left for the framework's own TearDown().
        TearDown();  // a body no behaviour drives yet
        SetUp();
        // Seeded before Enter, so that the choice meets the intended random number whenever the
        // reaction draws it.
        SeedNextDraw(c.draw);
        FreshFrame();
        const ReactionDefData def = Hit(c.bone, 0.0f, c.dz);
        // Enter reports true even though nothing has started: waiting counts as the reaction still
        // running.
        EXPECT_TRUE(Run(ReactionExecutionState::Enter, &def));
        EXPECT_EQ(mState.mInts[0], 0);  // not driven yet: it waits for the update
        EXPECT_TRUE(Run(ReactionExecutionState::Update, &def));
        EXPECT_EQ(mState.mInts[0], 2);
        const Running* started = Find(c.behavior);
        ASSERT_NE(started, nullptr);
        EXPECT_EQ(BehaviorGlueFake::Get().running[mCharacter.get()].size(), 1u);  // no parts: no push
    }
}

// The rows change one thing at a time. Lowering the mass to 19, or raising the chest speed from
// 0.4 to 0.5, is enough to lose the push, while the death behaviour starts in each row.
TEST_F(ReactionDeathTest, AHeavyStillUprightBodyIsPushedAlongTheLevelHitDirection)
{
    const struct {
        const char* what;
        float mass;
        hkVector4 chest;
        bool pushed;
    } cases[] = {
        {"39.44 kg, still", 39.44f, hkVector4(0, 0, 0), true},
        {"19 kg", 19.0f, hkVector4(0, 0, 0), false},
        {"chest at 0.5", 39.44f, hkVector4(0.5f, 0, 0), false},
        {"chest at 0.4", 39.44f, hkVector4(0.4f, 0, 0), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Standing(c.mass, c.chest);
        // With a behaviour already driving the body, the death starts inside Enter, so this test
        // needs neither an Update nor FreshFrame().
        ASSERT_TRUE(mComp->StartBehavior(NameCrc("Stagger"), nullptr, true, true));  // driven already
        ASSERT_TRUE(mComp->IsBehaviorActiveAndDriving());
        // The level part (0.6, -0.8) has length 1, since 0.36 + 0.64 = 1. Dropping the upward 0.5
        // therefore leaves a unit vector, and the expected push equals the input.
        ReactionDefData def = Hit("Spine[2]", 0.6f, -0.8f);
        def.params[0].v[1] = 0.5f;  // an upward part, dropped from the push
        EXPECT_TRUE(Run(ReactionExecutionState::Enter, &def));
        EXPECT_EQ(mState.mInts[0], 2);  // driven: started at once
        EXPECT_NE(Find(NameCrc("Death_Front_Stomach")), nullptr);
        const Running* push = Find(NameCrc("ApplyVuror_Plenk"));
        // Checks both outcomes at once; rows without a push then skip the parameter checks, which
        // need the pointer.
        ASSERT_EQ(push != nullptr, c.pushed);
        if (!push)
            continue;
        float v[3];
        ASSERT_TRUE(push->params.GetVector(0, v));
        EXPECT_NEAR(v[0], 0.6f, 1e-5f);  // (39.44 + 1) / 40.44 = 1
        // Compared exactly, because the vertical part is removed and not merely made small.
        EXPECT_EQ(v[1], 0.0f);
        EXPECT_NEAR(v[2], -0.8f, 1e-5f);
        float f = 0;
        uint32_t part = 0;
        ASSERT_TRUE(push->params.GetParamA(0, f));
        EXPECT_FLOAT_EQ(f, 0.15f);
        ASSERT_TRUE(push->params.GetParamB(0, part));
        // The push acts on the top of the spine, although the hit named Spine[2].
        EXPECT_EQ(part, NameCrc("Spine[3]"));
    }
}

// Covers the posture test, the mass sum and the stopping of the legs on one lying body, then shows
// that a hit on it brings no push.
TEST_F(ReactionDeathTest, ALyingBodyIsNotPushedAndDivergingFeetStop)
{
    // Spine along x a hand above the floor: the floor's normal is square to it.
    Part("Spine[0]", 0, 0.2f, 0, 20);
    // The spine runs from (0, 0.2, 0) to (0.4, 0.2, 0), so its direction is (1, 0, 0). Against the
    // floor's normal (0, 1, 0) the dot product is 0, which is as far from upright as it can be.
    Part("Spine[3]", 0.4f, 0.2f, 0, 20);
    // The feet sit at z 0.2 and -0.2 and move at 2 and -2, so they draw apart at 4. The false
    // answer below is therefore not for want of movement.
    MorvekPhysicsEntity_Havok* left = Part("lFoot[0]", -0.8f, 0.1f, 0.2f, 1, hkVector4(0, 0, 2));
    MorvekPhysicsEntity_Havok* right = Part("rFoot[0]", -0.8f, 0.1f, -0.2f, 1, hkVector4(0, 0, -2));
    MorvekPhysicsEntity_Havok* knee = Part("lLowerLeg[0]", -0.5f, 0.1f, 0.2f, 1, hkVector4(1, 0, 0));
    EXPECT_FALSE(ReactionDeathIsUpright(mOwner));
    ASSERT_TRUE(mComp->StartBehavior(NameCrc("Stagger"), nullptr, true, true));
    // 20 + 20 + 1 + 1 + 1 is 43 for the five parts, and the function adds one.
    EXPECT_FLOAT_EQ(ReactionGetBodyMassPlusOne(mOwner), 44.0f);
    // Without support the feet are not asked about; the legs stop only while driven.
    EXPECT_FALSE(ReactionDeathFeetDiverging(mOwner));
    // Called after the check on the feet, because it clears the velocities which that check would
    // look at.
    ReactionDeathStopLegs(mOwner);
    for (MorvekPhysicsEntity_Havok* part : {left, right, knee}) {
        const VintraMath::Vec4 v = part->GetLinearVelocity();
        // A sum of squares equal to zero means that no axis kept any speed, so one comparison
        // covers all three.
        EXPECT_EQ(v.x * v.x + v.y * v.y + v.z * v.z, 0.0f);
    }
    const ReactionDefData def = Hit("Spine[2]", 0.0f, -1.0f);
    EXPECT_TRUE(Run(ReactionExecutionState::Enter, &def));
    // The body is heavier than the 39.44 that gets a push in the test above, and its spine is
    // still, so posture is what rules the push out here.
    EXPECT_EQ(Find(NameCrc("ApplyVuror_Plenk")), nullptr);
}

// Follows a death from the start to limpness and Exit. mElapsed is written by hand, so no real
// time has to pass.
TEST_F(ReactionDeathTest, PlaysDeadOnTheFirstUpdateAfterTwoSecondsWhileDriven)
{
    SocialManager social;
    gpSocialManager = &social;
    social.CreateSocialComp(mOwner, eTargetPriorityEnemy, 0, nullptr);
    social.GetSocialComp(mOwner)->socialFlags = eSocialFlagsEnemy;
    FreshFrame();
    const ReactionDefData def = Hit("Spine[2]", 0.0f, -1.0f);
    ASSERT_TRUE(Run(ReactionExecutionState::Enter, &def));
    // Enter alone leaves the flags as they were; the corpse flag arrives with the Update that
    // starts the behaviour.
    EXPECT_EQ(social.GetSocialComp(mOwner)->socialFlags, uint32_t(eSocialFlagsEnemy));
    ASSERT_TRUE(Run(ReactionExecutionState::Update, &def));
    ASSERT_EQ(mState.mInts[0], 2);
    EXPECT_EQ(social.GetSocialComp(mOwner)->socialFlags, uint32_t(eSocialFlagsEnemy | eSocialFlagsCorpse));  // a corpse now
    social.DestroyAll();
    // The manager is a local object, so the global is cleared once its checks are done, and the
    // later updates run without a social manager.
    gpSocialManager = nullptr;
    // The limit is exclusive: at exactly 2.0 nothing happens, and at 2.01 the body goes limp.
    mState.mElapsed = 2.0f;
    EXPECT_TRUE(Run(ReactionExecutionState::Update, &def));
    EXPECT_EQ(Find(NameCrc("PlayDead_Plenk")), nullptr);
    mState.mElapsed = 2.01f;
    EXPECT_TRUE(Run(ReactionExecutionState::Update, &def));
    const Running* limp = Find(NameCrc("PlayDead_Plenk"));
    ASSERT_NE(limp, nullptr);
    EXPECT_EQ(Find(NameCrc("Death_Front_Stomach")), nullptr);  // everything else stopped
    // Starts as true so that the false read back must have been written by GetFlagParam().
    bool flag = true;
    ASSERT_TRUE(limp->params.GetFlagParam(0, flag));
    EXPECT_FALSE(flag);
    // With the list emptied, a second PlayDead_Plenk would show up. None appears at 5.0, so the
    // reaction remembers that it has already gone limp.
    BehaviorGlueFake::Get().running.clear();
    mState.mElapsed = 5.0f;
    EXPECT_TRUE(Run(ReactionExecutionState::Update, &def));  // never ends by itself, limp once
    EXPECT_EQ(Find(NameCrc("PlayDead_Plenk")), nullptr);

    // Started by hand because the list was cleared above; Exit then has something to stop.
    ASSERT_TRUE(mComp->StartBehavior(NameCrc("PlayDead_Plenk"), nullptr, true, true));
    EXPECT_FALSE(Run(ReactionExecutionState::Exit, &def));
    EXPECT_EQ(Find(NameCrc("PlayDead_Plenk")), nullptr);
}

// Limits on starting come in two kinds: a start already counted this frame only delays the death,
// while having no body to drive ends it.
TEST_F(ReactionDeathTest, WaitsAFrameWhenAnotherReactionStartedThisFrameAndEndsWithoutABody)
{
    FreshFrame();
    ASSERT_TRUE(ReactionCanStartBehavior());
    // Only the count changes. No behaviour starts on this character, so what Find() returns below
    // comes from the death reaction alone.
    ReactionCountBehaviorStart();  // another reaction's start this frame
    const ReactionDefData def = Hit("Spine[2]", 0.0f, -1.0f);
    ASSERT_TRUE(Run(ReactionExecutionState::Enter, &def));
    EXPECT_TRUE(Run(ReactionExecutionState::Update, &def));
    EXPECT_EQ(mState.mInts[0], 0);
    EXPECT_EQ(Find(NameCrc("Death_Front_Stomach")), nullptr);
    ++gEngineFrameCount;  // the next frame's first query still answers no
    EXPECT_TRUE(Run(ReactionExecutionState::Update, &def));
    EXPECT_EQ(mState.mInts[0], 0);
    // The frame count has not moved since the refused update; the earlier query is what cleared
    // the way.
    EXPECT_TRUE(Run(ReactionExecutionState::Update, &def));  // its second yes
    EXPECT_EQ(mState.mInts[0], 2);
    EXPECT_NE(Find(NameCrc("Death_Front_Stomach")), nullptr);

    // With no body free, and out of the world, it ends.
    mState.Reset(0.0f);
    // Driving is stopped first, because a body still driven would let the reaction start at once.
    // The next two lines then take away the free body and mark the character inactive.
    mComp->StopPhysicalCharacter(false, false);
    BehaviorGlueFake::Get().freeBodies[NameCrc("MaleAverage")] = 0;
    mCharacter->active = false;
    EXPECT_FALSE(Run(ReactionExecutionState::Enter, &def));
    // Update refuses as well, so the reaction does not fall back to waiting when no body can be
    // had.
    EXPECT_FALSE(Run(ReactionExecutionState::Update, &def));
}

} // namespace
