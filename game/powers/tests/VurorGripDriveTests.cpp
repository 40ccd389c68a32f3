// Gripped bodies under real physics, stepped at the game's fixed 30th of a
// second: crates of 10 and 200 kg on a floor are lifted, held, capped,
// steered beside their leader, thrown at targets and guided in free flight;
// the grip's markers and sounds follow the held crate, and a crate that
// breaks hands its slot to its replacement.

#include "game/behaviours/BehaviorSklMgr.h"
#include "game/powers/tests/GripTestSupport.h"
#include "game/powers/tests/RecordingDestructibles.h"

#include "game/components/AudioManager.h"
#include "game/components/BreakableComp.h"
#include "game/components/BreakableManager.h"
#include "game/player/PlayerManager.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "fx/effects/VfxManager.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"

#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/CharacterRoom.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Morvek::RenID;
using Morvek::gpVurorGripManager;

using GripTestSupport::GripTargetTest;
using Morvek::VurorGripComp;
using Morvek::PhysicsComp;
using Morvek::VurorGripDriveRequest;
using Morvek::VurorGripParams;
using Morvek::VurorGripThrowRequest;

constexpr float kStep = 1.0f / 30.0f;
constexpr uint32_t kPullFactorAttrib = 0x34afea8e;
constexpr uint32_t kThrowPercentAttrib = 0xb9b3d387;

class GripBodyTest : public GripTargetTest {
protected:
    void SetUp() override
    {
        GripTargetTest::SetUp();
        kit = std::make_unique<MorvekPhysicsManager_Havok>();
        stack.resize(1 << 20);
        ASSERT_TRUE(kit->Init(stack.data(), stack.size(), false, nullptr, nullptr));
        world = new MorvekPhysicsWorld_Havok;
        ASSERT_TRUE(world->InitDefault());
        CharacterRoom::Floor(*world);
        comps = std::make_unique<Morvek::PhysicsManager>();
        Morvek::gpPhysicsManager = comps.get();
        CollisionSystem::SetWorld(world);
    }
    void TearDown() override
    {
        CollisionSystem::SetWorld(nullptr);
        comps.reset();
        Morvek::gpPhysicsManager = nullptr;
        kit.reset();   // the world and its bodies go with it
        GripTargetTest::TearDown();
    }

    // A crate of the mass, one unit on a side, whose pull factor is its mass.
    PhysicsComp* Crate(const char* name, float mass, const VintraMath::Vec4& at)
    {
        const RenID id = Make(name, at);
        PhysicsComp* comp = comps->GetOrCreatePhysicsComp(id);
        MorvekPhysicsEntity_Havok* body =
            CharacterRoom::Box(*world, at.x, at.y, at.z, 0.5f, 0.5f, 0.5f, 0.0f, hkpMotion::MOTION_DYNAMIC);
        body->SetTypeFlags(MorvekCollisionFlags::kDynamic);
        body->SetMass(mass);
        body->owner = id;
        body->SetCollisionTypeCountData(comp->typeCounts);
        comp->bodies.push_back({body, 1u, -1, 1});
        comp->Activate();
        Morvek::RenAttribSetFloat(id, kPullFactorAttrib, mass);
        Morvek::RenAttribSetInt(id, kThrowPercentAttrib, 100);
        return comp;
    }
    // Frames of the game: the grip thinks, the world steps, the entities follow their bodies.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            Think(1, kStep);
            world->Step(kStep, false);
            comps->UpdateAll(kStep);
        }
    }
    // The crate gripped and held, its slot.
    int Hold(const PhysicsComp* crate)
    {
        const int slot = grip->FindOrAllocateSlot(crate->renID, true);
        grip->StartGrip(slot, kLift);
        grip->HoldSlot(slot);
        return slot;
    }
    // A throw along the direction at the speed.
    static VurorGripThrowRequest Throw(const VintraMath::Vec4& direction, float speed)
    {
        VurorGripThrowRequest request;
        request.useGivenDirection = true;
        request.direction = direction;
        request.speed = speed;
        return request;
    }
    static VintraMath::Vec4 At(const PhysicsComp* comp) { return *Morvek::RenGetPosition(comp->renID); }
    void SetGravity(float y)
    {
        const float g[3] = {0.0f, y, 0.0f};
        world->SetGravity(g);
    }

    std::vector<unsigned char> stack;
    std::unique_ptr<MorvekPhysicsManager_Havok> kit;
    MorvekPhysicsWorld_Havok* world = nullptr;
    std::unique_ptr<Morvek::PhysicsManager> comps;
};

// liftHeight, liftMaxTime, liftVuror, -, counter scaler, linear damping,
// angular damping, then the caps taken crosswise (angular, linear).
constexpr float kCrateLift[9] = {2.0f, 10.0f, 20.0f, 0.0f, 1.0f, 1.0f, 1.0f, 4.0f, 4.0f};

TEST_F(GripBodyTest, ALiftedCrateReachesItsHoldAndSettlesThere)
{
    for (const float mass : {10.0f, 200.0f}) {
        SCOPED_TRACE(mass);
        PhysicsComp* crate = Crate("crate", mass, VintraMath::Vec4(0, 0.5f, 3, 1));
        Frames(10);   // resting on the floor
        const int slot = grip->FindOrAllocateSlot(crate->renID, true);
        VurorGripParams& s = grip->slots[slot];
        s.holdLinearDamping = 20.0f;
        s.holdAngularDamping = 20.0f;
        s.holdMaxLinearVelocity = 4.0f;
        s.holdMaxAngularVelocity = 4.0f;
        grip->StartGrip(slot, kCrateLift);
        const float targetHeight = At(crate).y + 2.0f;

        int frames = 0;
        while (s.state != VurorGripParams::kHolding && frames < 150) {
            Frames(1);
            ++frames;
        }
        ASSERT_EQ(s.state, VurorGripParams::kHolding);
        EXPECT_LT(frames, 60);   // by its nearness, long before liftMaxTime
        EXPECT_NEAR(s.liftTarget[1], targetHeight, 1e-4f);
        EXPECT_LT(std::fabs(At(crate).y - targetHeight), 0.5f + 4.0f * kStep);

        Frames(30);
        EXPECT_TRUE(grip->settled);
        const float settledAt = At(crate).y;
        EXPECT_NEAR(settledAt, targetHeight, 1.0f);
        Frames(60);   // gravity stays cancelled: the crate floats where it came to rest
        EXPECT_NEAR(At(crate).y, settledAt, 0.05f);
        EXPECT_EQ(s.state, VurorGripParams::kHolding);

        grip->ReleaseSlot(slot);
        Frames(45);
        EXPECT_LT(At(crate).y, 0.6f);   // back on the floor
        EXPECT_EQ(s.ren, 0u);
        comps->DestroyComp(crate->renID);
    }
}

// A lifted crate that is a destructible object taking the grip's forces
// passes the anti-gravity and the pull on to it; one that does not take them
// gets neither.
TEST_F(GripBodyTest, ADestructibleCrateTakesTheDrivesAntiGravityAndPull)
{
    SetGravity(-9.8f);
    PhysicsComp* reacting = Crate("reacting", 10.0f, VintraMath::Vec4(0, 0.5f, 3, 1));
    PhysicsComp* plain = Crate("plain", 10.0f, VintraMath::Vec4(3, 0.5f, 3, 1));
    GripTestSupport::RecordingObject takesForces(reacting->renID), ignoresThem(plain->renID);
    takesForces.mFlags = Morvek::kDMMReactsToGrip;
    ASSERT_TRUE(Morvek::SetDMMComp(reacting->renID, &takesForces));
    ASSERT_TRUE(Morvek::SetDMMComp(plain->renID, &ignoresThem));
    for (PhysicsComp* crate : {reacting, plain})
        grip->StartGrip(grip->FindOrAllocateSlot(crate->renID, true), kCrateLift);
    Think(1, kStep);   // lifting toward two units above
    ASSERT_EQ(takesForces.antiGravity.size(), 1u);
    EXPECT_FLOAT_EQ(takesForces.antiGravity[0].x, 9.8f);
    EXPECT_FLOAT_EQ(takesForces.antiGravity[0].y, 9.8f);
    ASSERT_EQ(takesForces.gripForces.size(), 1u);
    EXPECT_GT(takesForces.gripForces[0].y, 0.0f);   // up toward the hold
    EXPECT_TRUE(ignoresThem.antiGravity.empty());
    EXPECT_TRUE(ignoresThem.gripForces.empty());
    Morvek::SetDMMComp(reacting->renID, nullptr);
    Morvek::SetDMMComp(plain->renID, nullptr);
}

// A frozen character's physical parts stop where they are; bodies that are
// no part of it fly on.
TEST_F(GripBodyTest, AFrozenCharactersPhysicalPartsStop)
{
    SetGravity(0.0f);
    Morvek::AnimationManager animations;
    Morvek::gpAnimationManager = &animations;
    const RenID victim = MakeCharacter("victim", true);
    animations.CreateAnimationComp(victim, 0);
    Morvek::AnimationComp* animation = animations.GetAnimationComp(victim);
    ASSERT_NE(animation, nullptr);
    animation->behaviorCharacter = new BehaviorSklMgr;   // the component deletes it
    auto part = [&](float x) {
        MorvekPhysicsEntity_Havok* body =
            CharacterRoom::Box(*world, x, 2.0f, 3.0f, 0.1f, 0.1f, 0.1f, 0.0f, hkpMotion::MOTION_DYNAMIC);
        body->GetRigidBody()->setLinearVelocity(hkVector4(1.0f, 0.5f, 2.0f));
        return body;
    };
    MorvekPhysicsEntity_Havok* spine = part(0.0f);
    MorvekPhysicsEntity_Havok* head = part(0.5f);
    MorvekPhysicsEntity_Havok* loose = part(5.0f);
    BehaviorSklMgr::Of(animation->behaviorCharacter)->AddPart(NameCrc("Spine[0]"), spine);
    BehaviorSklMgr::Of(animation->behaviorCharacter)->AddPart(NameCrc("Neck[0]"), head);

    const int slot = Grab(victim);
    grip->HoldSlot(slot);
    Think(1, kStep);
    EXPECT_FLOAT_EQ(spine->GetRigidBody()->getLinearVelocity()(2), 2.0f);   // held, not frozen: left alone
    grip->ChangeSlotState(slot, VurorGripParams::kFrozen);
    Think(1, kStep);
    EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kFrozen);
    for (MorvekPhysicsEntity_Havok* stopped : {spine, head})
        EXPECT_EQ(stopped->GetRigidBody()->getLinearVelocity().length3(), 0.0f);
    EXPECT_FLOAT_EQ(loose->GetRigidBody()->getLinearVelocity()(2), 2.0f);
    grip->slots[slot].Invalidate();
    Morvek::gpAnimationManager = nullptr;
}

// One drive of a moving crate: the speed is capped, each axis decays toward
// zero and never past it, and a crate left at rest settles.
TEST_F(GripBodyTest, TheDriveCapsSpeedsAndDecaysEachAxisWithoutReversingIt)
{
    struct Case {
        VintraMath::Vec4 velocity;
        float maxLinearSpeed;
        float decay[3];   // per second
        VintraMath::Vec4 expected;
        bool settles;
    };
    const Case cases[] = {
        {{10, 0, 0, 0}, 4.0f, {0, 0, 0}, {4, 0, 0, 0}, false},
        {{0, 6, 8, 0}, 5.0f, {0, 0, 0}, {0, 3, 4, 0}, false},
        {{3, -0.5f, 0, 0}, 10.0f, {0, 30, 0}, {3, 0, 0, 0}, false},    // 1 off -0.5: 0, not +0.5
        {{2, -2, 0, 0}, 10.0f, {15, 15, 0}, {1.5f, -1.5f, 0, 0}, false},
        {{0.2f, 0, 0, 0}, 10.0f, {30, 30, 30}, {0, 0, 0, 0}, true},
    };
    PhysicsComp* crate = Crate("crate", 10.0f, VintraMath::Vec4(0, 3, 0, 1));
    gEngineFrameTime = kStep;
    for (const Case& c : cases) {
        grip->settled = false;
        crate->SetVelocity(c.velocity, 1.0f);
        VurorGripDriveRequest m;
        m.maxLinearSpeed = c.maxLinearSpeed;
        m.maxAngularSpeed = 1.0f;
        for (int i = 0; i < 3; ++i)
            m.axisDecay[i] = c.decay[i];
        grip->DriveGrippedObject(*crate, m);
        // The anti-gravity push has been added on top of the set velocity.
        const VintraMath::Vec4 v = crate->GetVelocity();
        EXPECT_NEAR(v.x, c.expected.x, 1e-4f) << c.velocity.x;
        EXPECT_NEAR(v.y - 9.8f * kStep, c.expected.y, 0.05f) << c.velocity.y;
        EXPECT_NEAR(v.z, c.expected.z, 1e-4f) << c.velocity.z;
        EXPECT_EQ(grip->settled, c.settles);
    }
    // Settled: the velocity is no longer touched.
    crate->SetVelocity(VintraMath::Vec4(10, 0, 0, 0), 1.0f);
    VurorGripDriveRequest m;
    m.maxLinearSpeed = 1.0f;
    grip->DriveGrippedObject(*crate, m);
    EXPECT_NEAR(crate->GetVelocity().x, 10.0f, 1e-4f);
}

TEST_F(GripBodyTest, AFollowerCloseToItsLeaderIsNotDrivenWhileMoving)
{
    SetGravity(0.0f);
    PhysicsComp* leader = Crate("leader", 10.0f, VintraMath::Vec4(0, 3, 4, 1));
    PhysicsComp* near = Crate("near", 10.0f, VintraMath::Vec4(1.2f, 3, 4, 1));    // inside 1.5 radii (1.3)
    PhysicsComp* far = Crate("far", 10.0f, VintraMath::Vec4(-4.0f, 3, 4, 1));
    const int lead = grip->FindOrAllocateSlot(leader->renID, true);
    const int a = grip->FindOrAllocateSlot(near->renID, false);
    const int b = grip->FindOrAllocateSlot(far->renID, false);
    const float offset[3] = {1, 0, 0};
    ASSERT_TRUE(grip->LinkSlots(lead, a, offset));
    ASSERT_TRUE(grip->LinkSlots(lead, b, offset));
    grip->slots[lead].translateVuror = 5.0f;
    grip->slots[lead].translateMaxLinearVelocity = 3.0f;
    grip->StartGrip(lead, kCrateLift);
    grip->HoldSlot(lead);
    grip->MoveGrippedObject(lead, VintraMath::Vec4(2, 2, 2), VintraMath::Vec4(0, 0, 1));
    ASSERT_EQ(grip->slots[a].state, VurorGripParams::kMoving);
    ASSERT_EQ(grip->slots[b].state, VurorGripParams::kMoving);

    near->SetVelocity(VintraMath::Vec4(0, 0, 0.5f, 0), 1.0f);
    far->SetVelocity(VintraMath::Vec4(0, 0, 0.5f, 0), 1.0f);
    Think(1, kStep);
    EXPECT_FLOAT_EQ(near->GetVelocity().z, 0.5f);   // left alone
    const VintraMath::Vec4 pulled = far->GetVelocity();
    EXPECT_GT(pulled.x, 0.0f);                       // toward the leader
    EXPECT_LE(VintraMath::Vec3Mag(pulled), 3.0f + 0.5f);
}

TEST_F(GripBodyTest, ACrateThrownAtATargetIsPulledAlongAndDropsWithinReach)
{
    SetGravity(0.0f);
    PhysicsComp* crate = Crate("crate", 10.0f, VintraMath::Vec4(0, 3, 0, 1));
    PhysicsComp* target = Crate("target", 10.0f, VintraMath::Vec4(0, 3, 12, 1));
    const int slot = Hold(crate);
    VurorGripThrowRequest request = Throw(VintraMath::Vec4(0, 0, 1), 20.0f);
    request.maxFlightTime = 5.0f;
    request.target = target->renID;
    grip->ThrowSlot(slot, request);
    ASSERT_EQ(grip->slots[slot].state, VurorGripParams::kThrownAtTargetFirstFrame);

    Frames(1);
    EXPECT_GT(crate->GetVelocity().z, 0.0f);   // pulled toward the target
    int frames = 1;
    while (grip->slots[slot].ren != 0 && frames < 150) {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(grip->slots[slot].ren, 0u);
    EXPECT_LT(frames, 150);

    // Within three units and out of reach: no pull, the crate keeps its velocity.
    PhysicsComp* close = Crate("close", 10.0f, VintraMath::Vec4(20, 3, 0, 1));
    PhysicsComp* mark = Crate("mark", 10.0f, VintraMath::Vec4(20, 3, 2.5f, 1));
    const int second = Hold(close);
    request.target = mark->renID;
    grip->ThrowSlot(second, request);
    close->SetVelocity(VintraMath::Vec4(0, 0.25f, 0, 0), 1.0f);
    Think(1, kStep);
    EXPECT_EQ(grip->slots[second].state, VurorGripParams::kThrownAtTargetFirstFrame);
    EXPECT_FLOAT_EQ(close->GetVelocity().y, 0.25f);
    EXPECT_FLOAT_EQ(close->GetVelocity().z, 0.0f);

    // Closer than the two radii together: dropped.
    Morvek::RenRecordSetPosition(Morvek::RenGetRecord(mark->renID), VintraMath::Vec4(20, 3, 1.2f, 1));
    Think(1, kStep);
    EXPECT_EQ(grip->slots[second].state, VurorGripParams::kDropped);
}

// A crate thrown with no target flies on, pushed along the throw: unchecked
// for the first quarter of its guidance time, then only while it keeps its
// course within 15 degrees and three quarters of the speed the push gave it.
TEST_F(GripBodyTest, GuidanceHoldsWhileTheThrownCrateKeepsItsCourseAndSpeed)
{
    SetGravity(0.0f);
    struct Case {
        const char* what;
        float turnDegrees;   // of the velocity, after the unchecked time
        float speedShare;    // of the velocity kept
        bool keeps;
    };
    const Case cases[] = {
        {"on course", 0.0f, 1.0f, true},
        {"hit 20 degrees aside", 20.0f, 1.0f, false},
        {"slowed to two thirds", 0.0f, 0.66f, false},
        {"turned 10 degrees", 10.0f, 1.0f, true},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsComp* crate = Crate("thrown", 10.0f, VintraMath::Vec4(x, 3, 0, 1));
        x += 10.0f;
        const int slot = Hold(crate);
        VurorGripThrowRequest request = Throw(VintraMath::Vec4(0, 0, 1), 12.0f);
        request.guidanceTime = 2.0f;
        grip->ThrowSlot(slot, request);
        Frames(1);
        ASSERT_EQ(grip->guidance.ren[slot], crate->renID);
        EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kEnded);

        // Stopped dead inside the unchecked half second: the push goes on.
        crate->SetVelocity(VintraMath::Vec4(0, 0, 0, 0), 1.0f);
        Frames(10);
        EXPECT_EQ(grip->guidance.ren[slot], crate->renID);
        Frames(10);   // past the half second, now checked
        ASSERT_EQ(grip->guidance.ren[slot], crate->renID);

        const VintraMath::Vec4 v = crate->GetVelocity();
        const float a = c.turnDegrees * 0.017453292f;
        crate->SetVelocity(VintraMath::Vec4(std::sin(a) * v.z * c.speedShare, 0, std::cos(a) * v.z * c.speedShare, 0),
                           1.0f);
        Frames(1);
        EXPECT_EQ(grip->guidance.ren[slot] != 0, c.keeps);
        const float speed = VintraMath::Vec3Mag(crate->GetVelocity());
        Frames(40);   // the two seconds run out
        EXPECT_EQ(grip->guidance.ren[slot], 0u);
        if (c.keeps) {
            EXPECT_GT(VintraMath::Vec3Mag(crate->GetVelocity()), speed);
        }
    }
}

TEST_F(GripBodyTest, AThrowFromTheSameSlotReplacesItsGuidanceAndAGoneCrateIsForgotten)
{
    SetGravity(0.0f);
    PhysicsComp* first = Crate("first", 10.0f, VintraMath::Vec4(0, 3, 0, 1));
    PhysicsComp* second = Crate("second", 10.0f, VintraMath::Vec4(5, 3, 0, 1));
    PhysicsComp* other = Crate("other", 10.0f, VintraMath::Vec4(10, 3, 0, 1));
    VurorGripThrowRequest request = Throw(VintraMath::Vec4(1, 0, 0), 10.0f);
    request.guidanceTime = 3.0f;
    auto toss = [&](PhysicsComp* crate) {
        const int slot = Hold(crate);
        grip->ThrowSlot(slot, request);
        return slot;
    };
    const int a = toss(first);
    Frames(2);   // launched, and the slot freed
    const int again = toss(second);
    const int b = toss(other);
    EXPECT_EQ(again, a);
    Frames(1);
    EXPECT_EQ(grip->guidance.ren[a], second->renID);   // the newer flight replaced the older
    EXPECT_EQ(grip->guidance.ren[b], other->renID);
    gpVurorGripManager->ForgetGuidedRen(other->renID);
    EXPECT_EQ(grip->guidance.ren[b], 0u);
    EXPECT_EQ(grip->guidance.ren[a], second->renID);
}

// The automatic choice looks for a clear line from the held object: a
// candidate behind a static wall is not taken.
TEST_F(GripBodyTest, ACandidateBehindAWallIsNotChosen)
{
    PhysicsComp* crate = Crate("crate", 10.0f, VintraMath::Vec4(0, 3, 0, 1));
    const int slot = Hold(crate);
    const RenID hidden = Make("hidden", VintraMath::Vec4(0, 3, 10, 1));
    const RenID open = Make("open", VintraMath::Vec4(8, 3, 6, 1));
    social.Add(social.grid, hidden);
    social.Add(social.grid, open);
    CharacterRoom::Box(*world, 0, 3, 5, 2, 2, 0.25f);   // a wall across the way to "hidden"
    const Morvek::VurorGripThrowSearch search{20.0f, 30.0f * 0.017453292f, 30.0f * 0.017453292f};

    grip->RecordInputDirection(VintraMath::Vec4(0, 0, 1));
    grip->ChooseThrowTarget(slot, search);
    EXPECT_EQ(grip->slots[slot].autoTarget, 0u);
    grip->RecordInputDirection(VintraMath::Vec4(0.8f, 0, 0.6f));
    grip->ChooseThrowTarget(slot, search);
    EXPECT_EQ(grip->slots[slot].autoTarget, open);
}

// A charged crate hears its contacts; five listeners to a grip, each freed by
// its reset.
TEST_F(GripBodyTest, AChargedCrateRecordsWhereItHitsUnlessItsGripperIsHoldingIt)
{
    Morvek::ElectricChargedCollisionListener* taken[VurorGripComp::kChargedListenerCount];
    for (auto*& listener : taken) {
        listener = grip->AllocateChargedListener();
        ASSERT_NE(listener, nullptr);
    }
    EXPECT_EQ(grip->AllocateChargedListener(), nullptr);
    taken[1]->Reset();
    EXPECT_EQ(grip->AllocateChargedListener(), taken[1]);

    Crate("below", 10.0f, VintraMath::Vec4(0, 0.5f, 0, 1));
    PhysicsComp* charged = Crate("charged", 10.0f, VintraMath::Vec4(0, 2.5f, 0, 1));
    Morvek::ElectricChargedCollisionListener& listener = *taken[0];
    listener.gripper = owner;
    ASSERT_TRUE(charged->AddCollisionListener(&listener));
    Frames(30);   // it falls onto the crate below
    EXPECT_TRUE(listener.hit);
    EXPECT_NEAR(listener.contactPoint[1], 1.0f, 0.2f);

    // Held in the gripper's current slot while the gripper holds: its own contacts do not count.
    listener.hit = false;
    grip->currentSlot = grip->FindOrAllocateSlot(charged->renID, true);
    grip->ownerEvents->SetEvent(Morvek::kIn_GripAtkHolding, true, Morvek::EventComp::kHeld);
    MorvekPhysics::CollisionData contact;
    contact.position[1] = 7.0f;
    MorvekPhysics::CollisionResult result;
    listener.ContactCallback(contact, result, 1);
    EXPECT_FALSE(listener.hit);
    grip->ownerEvents->SetEvent(Morvek::kIn_GripAtkHolding, false, Morvek::EventComp::kHeld);
    listener.ContactCallback(contact, result, 1);
    EXPECT_TRUE(listener.hit);
    EXPECT_EQ(listener.contactPoint[1], 7.0f);
    EXPECT_TRUE(charged->RemoveCollisionListener(&listener));
    listener.hit = false;
    listener.ContactCallback(contact, result, 1);   // bound to nothing: deaf
    EXPECT_FALSE(listener.hit);
}

// A player's throw is scaled by the player's throw scale for the object's mass.
TEST_F(GripBodyTest, APlayersFreeThrowIsScaledForTheObjectsMass)
{
    SetGravity(0.0f);
    Morvek::PlayerManager players;
    Morvek::gpPlayerManager = &players;
    players.GetOrCreateComp(owner, 0);
    Morvek::GetQuorvaneServices().playerThrowSpeedScale = [](RenID, RenID, float mass) { return mass / 5.0f; };
    PhysicsComp* crate = Crate("crate", 10.0f, VintraMath::Vec4(0, 3, 0, 1));
    const int slot = Hold(crate);
    VurorGripThrowRequest request = Throw(VintraMath::Vec4(1, 0, 0), 10.0f);
    request.guidanceTime = 1.0f;
    grip->ThrowSlot(slot, request);
    Think(1, kStep);
    EXPECT_FLOAT_EQ(grip->guidance.impulse[slot], 10.0f * 10.0f * 2.0f);
    players.DestroyAll();
    Morvek::gpPlayerManager = nullptr;
}

// Records the cues played at positions and stopped on entities.
class MarkerCues : public Morvek::AudioManager {
public:
    bool PlayCueAtPosition(uint32_t cue, const VintraMath::Vec4& at, float) override
    {
        played.emplace_back(cue, at);
        return true;
    }
    bool StopCueOnRen(uint32_t cue, RenID ren) override
    {
        stopped.emplace_back(cue, ren);
        return true;
    }
    std::vector<std::pair<uint32_t, VintraMath::Vec4>> played;
    std::vector<std::pair<uint32_t, RenID>> stopped;
};

TEST_F(GripBodyTest, TheMarkersStandAtTheHeldCrateItsGroundAndItsTargetAndGoWhenNothingIsHeld)
{
    MarkerCues audio;
    Morvek::gpAudioManager = &audio;
    const uint32_t groundFx = NameCrc("ground.vfx"), enemyFx = NameCrc("enemy.vfx"), handFx = NameCrc("hand.vfx");
    const uint32_t targetFx = NameCrc("target.vfx"), moveCue = NameCrc("grip_move.cue");
    Morvek::RenAttribSetInt(owner, NameCrc("VurorGrip_Ground_VFX"), int32_t(groundFx));
    Morvek::RenAttribSetInt(owner, NameCrc("VurorGrip_Enemy_VFX"), int32_t(enemyFx));
    Morvek::RenAttribSetInt(owner, NameCrc("VurorGrip_Hand_VFX"), int32_t(handFx));
    Morvek::RenAttribSetString(owner, NameCrc("VurorGrip_Hand_Locator"), "hand");
    const RenID hand = Make("hand", VintraMath::Vec4(0, 1.5f, 0, 1));
    ASSERT_TRUE(Morvek::gpAttachmentManager->GetOrCreateComp(owner)->AttachRen(hand));
    Morvek::gpVfxManager->GetOrCreateComp(hand)->SetMainEffect(targetFx, VintraMath::Vec4(1, 1, 1, 1), false);
    grip->Init();
    ASSERT_TRUE(Morvek::RenIsValid(grip->groundEffect));
    ASSERT_TRUE(Morvek::RenIsValid(grip->enemyEffect));
    const RenID ground = grip->groundEffect, enemy = grip->enemyEffect;
    grip->Init();   // again: the same markers
    EXPECT_EQ(grip->groundEffect, ground);
    Morvek::VfxComp* groundVfx = Morvek::gpVfxManager->FindComp(ground);
    Morvek::VfxComp* enemyVfx = Morvek::gpVfxManager->FindComp(enemy);
    Morvek::VfxComp* handVfx = Morvek::gpVfxManager->FindComp(hand);
    EXPECT_EQ(groundVfx->mainEffect, groundFx);
    EXPECT_FALSE(groundVfx->FindActiveHook());

    PhysicsComp* crate = Crate("crate", 10.0f, VintraMath::Vec4(1, 3, 3, 1));
    Morvek::RenAttribSetInt(crate->renID, NameCrc("audio_event_vurorgrip_on_Move"), int32_t(moveCue));
    const RenID target = Make("target", VintraMath::Vec4(5, 1, 5, 1));
    grip->currentSlot = grip->FindOrAllocateSlot(crate->renID, true);
    grip->StartGrip(grip->currentSlot, kCrateLift);
    grip->slots[grip->currentSlot].autoTarget = target;
    Think(1, kStep);

    // The ground under the crate is the floor's top.
    EXPECT_NEAR(grip->groundHeight, 0.0f, 1e-3f);
    const VintraMath::Vec4 groundAt = *Morvek::RenGetPosition(ground);
    EXPECT_FLOAT_EQ(groundAt.x, 1.0f);
    EXPECT_NEAR(groundAt.y, 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(groundAt.z, 3.0f);
    EXPECT_TRUE(groundVfx->IsHookWanted(groundFx));
    EXPECT_TRUE(handVfx->IsHookWanted(handFx));
    EXPECT_TRUE(enemyVfx->IsHookWanted(enemyFx));
    EXPECT_FLOAT_EQ(Morvek::RenGetPosition(enemy)->y, 3.0f);
    ASSERT_EQ(audio.played.size(), 1u);
    EXPECT_EQ(audio.played[0].first, AssetCatalog::AssetNameCrc("frc_grip_st_01", false));
    // The hand locator marks the throw target.
    EXPECT_TRUE(handVfx->IsHookWanted(targetFx));
    EXPECT_FLOAT_EQ(Morvek::RenGetPosition(hand)->x, 5.0f);
    ASSERT_EQ(audio.MovingRenSounds().size(), 1u);

    Think(3, kStep);   // lifting: the start cue is not played again
    EXPECT_EQ(audio.played.size(), 1u);

    grip->ReleaseSlot(grip->currentSlot);
    Think(3, kStep);
    EXPECT_FALSE(groundVfx->IsHookWanted(groundFx));
    EXPECT_FALSE(enemyVfx->IsHookWanted(enemyFx));
    EXPECT_FALSE(handVfx->IsHookWanted(handFx));
    EXPECT_FALSE(handVfx->IsHookWanted(targetFx));
    ASSERT_EQ(audio.stopped.size(), 1u);
    EXPECT_EQ(audio.stopped[0].first, AssetCatalog::AssetNameCrc("frc_grip_lp_01", false));
    EXPECT_EQ(audio.stopped[0].second, enemy);

    Morvek::gpAudioManager = nullptr;
    gpVurorGripManager->DestroyAllComps();   // the markers go with the grip
    EXPECT_FALSE(Morvek::RenIsValid(ground));
    EXPECT_FALSE(Morvek::RenIsValid(enemy));
}

TEST_F(GripBodyTest, ACrateThatBreaksHandsItsSlotToItsReplacementAndOneWithoutIsLetGo)
{
    Morvek::BreakableManager breakables;
    Morvek::gpBreakableManager = &breakables;
    PhysicsComp* crate = Crate("crate", 10.0f, VintraMath::Vec4(0, 3, 3, 1));
    PhysicsComp* plain = Crate("plain", 10.0f, VintraMath::Vec4(3, 3, 3, 1));
    PhysicsComp* shards = Crate("shards", 10.0f, VintraMath::Vec4(0, 3, 3, 1));
    breakables.CreateBreakableComp(crate->renID, Morvek::BreakableSettings{});
    breakables.GetBreakableComp(crate->renID)->replacementPiece = shards->renID;
    const int other = Hold(plain);
    const int slot = Hold(crate);   // the focus
    Frames(2);
    Morvek::RenRemoveFromWorld(Morvek::RenGetRecord(crate->renID));
    Morvek::RenRemoveFromWorld(Morvek::RenGetRecord(plain->renID));
    Frames(1);
    EXPECT_EQ(grip->slots[slot].ren, shards->renID);
    EXPECT_EQ(grip->focus, shards->renID);
    EXPECT_EQ(grip->slots[slot].state, int(VurorGripParams::kHolding));
    EXPECT_EQ(grip->slots[other].ren, 0u);   // let go and freed
    Morvek::gpBreakableManager = nullptr;
}

} // namespace
