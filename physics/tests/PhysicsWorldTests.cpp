// The physics world over the kit: stepping, contact delivery before queued
// impulses, its listener and filter lists and the adding of bodies.
#include "physics/tests/PhysicsTestSupport.h"

#include "hkpWorld.h"

#include <chrono>
#include <thread>

namespace {

// Records the contacts it hears and how many impulses were waiting then.
struct RecordingListener : MorvekCollisionListener {
    // Must be set before the listener is added and a step runs, because ContactCallback uses it
    // without a null check.
    MorvekPhysicsWorld_Havok* world = nullptr;
    int contacts = 0;
    // Starts at -1, a value no queue count can have, so a listener that was never called differs
    // from one that found the queue empty.
    int impulsesWaiting = -1;
    void ContactCallback(const MorvekPhysics::CollisionData& data) override
    {
        ++contacts;
        // Each contact overwrites the count, so after a step it tells how many impulses still
        // waited at the last contact heard.
        impulsesWaiting = world->GetQueuedImpulseCount();
        EXPECT_NE(data.ownEntity, nullptr);
        EXPECT_NE(data.otherEntity, nullptr);
    }
};

// A falling box resting on a fixed one: every step reports their contact.
class PhysicsWorldContacts : public PhysicsFixture {
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        ground = Cube(hkpMotion::MOTION_FIXED, -5.0f, 5.0f);
        // The ground's centre is at y = -5 with a half-size of 5, so its top is at 0. The box has
        // a half-size of 0.5 and its bottom is at 0.45 - 0.5 = -0.05. The two overlap from the
        // start, and the first step already has a contact to report.
        box = Cube(hkpMotion::MOTION_DYNAMIC, 0.45f);
        ASSERT_TRUE(world->AddEntity(ground));
        ASSERT_TRUE(world->AddEntity(box));
        // A dynamic body joins its world asleep, so it is woken here for the steps to move it and
        // report its contact.
        box->GetRigidBody()->activate();
    }
    MorvekPhysicsEntity_Havok* ground = nullptr;
    MorvekPhysicsEntity_Havok* box = nullptr;
};

float SpeedX(const MorvekPhysicsEntity_Havok* entity)
{
    return entity->GetRigidBody()->getLinearVelocity()(0);
}

TEST_F(PhysicsWorldContacts, AStepOfZeroKeepsImpulsesAndANegativeStepOnlyAppliesThem)
{
    const float x = box->GetRigidBody()->getPosition()(0);
    // The speed of 2 expected below comes from the x part alone; the 99 in the fourth component
    // must not show in it.
    world->QueueImpulse(box->GetRigidBody(), hkVector4(2.0f, 0.0f, 0.0f, 99.0f));
    // A step of zero is recorded in the step info but leaves the queue as it is, so the impulse is
    // still there for a later call.
    world->Step(0.0f, true);
    EXPECT_EQ(world->GetQueuedImpulseCount(), 1);
    EXPECT_EQ(SpeedX(box), 0.0f);
    EXPECT_EQ(world->GetStepInfo().step, 0.0f);

    // A negative step empties the queue into the bodies without simulating, so the speed changes
    // while the position stays exactly equal to the saved one.
    world->Step(-1.0f / 60.0f, true);
    EXPECT_EQ(world->GetQueuedImpulseCount(), 0);
    EXPECT_NEAR(SpeedX(box), 2.0f, 1e-4f);                              // mass 1
    EXPECT_EQ(box->GetRigidBody()->getPosition()(0), x);             // the world did not move
    EXPECT_EQ(world->GetQueuedContactEventCount(), 0u);
}

TEST_F(PhysicsWorldContacts, ImpulsesBeyondTheQueueAreDroppedAndTheRestFollowTheContacts)
{
    RecordingListener listener;
    listener.world = world;
    ASSERT_TRUE(world->AddCollisionListener(&listener));
    // One impulse more than the queue holds. The call for the surplus one returns true as well, so
    // only the count shows that it was dropped.
    for (int i = 0; i < MorvekPhysicsWorld_Havok::kMaxImpulses + 1; ++i)
        EXPECT_TRUE(world->QueueImpulse(box->GetRigidBody(), hkVector4(0.01f, 0.0f, 0.0f)));
    EXPECT_EQ(world->GetQueuedImpulseCount(), MorvekPhysicsWorld_Havok::kMaxImpulses);

    world->Step(1.0f / 60.0f, true);
    EXPECT_GT(listener.contacts, 0);
    EXPECT_EQ(listener.impulsesWaiting, MorvekPhysicsWorld_Havok::kMaxImpulses);  // not yet applied
    EXPECT_EQ(world->GetQueuedImpulseCount(), 0);
    EXPECT_EQ(world->GetQueuedContactEventCount(), 0u);
    // 256 of 0.01 on a mass of 1, then no step has yet run friction against it.
    EXPECT_NEAR(SpeedX(box), 2.56f, 0.02f);
    EXPECT_TRUE(world->RemoveCollisionListener(&listener));
}

TEST_F(PhysicsWorldContacts, ARemovedListenerHearsNothingMore)
{
    RecordingListener listener;
    listener.world = world;
    ASSERT_TRUE(world->AddCollisionListener(&listener));
    EXPECT_TRUE(world->RemoveCollisionListener(&listener));
    EXPECT_FALSE(world->RemoveCollisionListener(&listener));
    // The bodies still overlap, and the same step gives contacts in the test above, so a count of
    // zero here comes from the removal.
    world->Step(1.0f / 60.0f, true);
    EXPECT_EQ(listener.contacts, 0);
}

TEST_F(PhysicsFixture, TheThirtySecondListenerIsRefusedAndRemovalKeepsOrder)
{
    std::vector<std::unique_ptr<MorvekCollisionListener>> listeners;
    for (int i = 0; i < 32; ++i)
        listeners.push_back(std::make_unique<MorvekCollisionListener>());
    for (int i = 0; i < 31; ++i)
        EXPECT_TRUE(world->AddCollisionListener(listeners[size_t(i)].get())) << i;
    EXPECT_FALSE(world->AddCollisionListener(listeners[31].get()));
    // A refused listener is not tied to the world either: its own world pointer stays null.
    EXPECT_EQ(listeners[31]->GetWorld(), nullptr);
    EXPECT_FALSE(world->AddCollisionListener(listeners[0].get()));  // already in
    EXPECT_EQ(world->GetListenerCount(), 31u);

    EXPECT_TRUE(world->RemoveCollisionListener(listeners[2].get()));
    EXPECT_EQ(world->GetListenerCount(), 30u);
    // Removal closes the gap instead of moving the last entry into it: indices 0 and 1 keep their
    // listeners, index 2 now gives the former 3, and index 29 the former 30.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(world->GetListener(i), listeners[size_t(i < 2 ? i : i + 1)].get()) << i;
    // An index just past the last listener gives null.
    EXPECT_EQ(world->GetListener(30), nullptr);
    // The removal made room for one, so the listener refused before is now taken, and at the end
    // of the list.
    EXPECT_TRUE(world->AddCollisionListener(listeners[31].get()));
    EXPECT_EQ(world->GetListener(30), listeners[31].get());
    listeners.clear();  // each leaves the world as it goes
    EXPECT_EQ(world->GetListenerCount(), 0u);
}

TEST_F(PhysicsFixture, ADynamicBodyStartsAsleepAndAKeyframedOneAwake)
{
    struct Case {
        hkpMotion::MotionType type;
        // The active flag expected right after the body has joined the world.
        bool active;
    };
    for (const Case& c : {Case{hkpMotion::MOTION_DYNAMIC, false}, Case{hkpMotion::MOTION_KEYFRAMED, true}}) {
        SCOPED_TRACE(int(c.type));
        MorvekPhysicsEntity_Havok* entity = Cube(c.type, 10.0f);
        EXPECT_TRUE(world->AddEntity(entity));
        EXPECT_EQ(entity->GetWorld(), world);
        EXPECT_EQ(entity->HasActiveFlag(), c.active);
        EXPECT_TRUE(entity->HasChanged());

        // Cleared so that the refused second add can be seen not to set it again.
        entity->SetChanged(false);
        EXPECT_FALSE(world->AddEntity(entity));  // already in: flags untouched
        EXPECT_FALSE(entity->HasChanged());
        EXPECT_TRUE(world->RemoveEntity(entity));
        // Leaving the world clears the flag for the keyframed body too, which was awake until
        // then.
        EXPECT_FALSE(entity->HasActiveFlag());
        EXPECT_EQ(entity->GetWorld(), nullptr);
        EXPECT_FALSE(world->RemoveEntity(entity));
        delete entity;
    }
}

TEST_F(PhysicsFixture, ABatchWithOneBodyAlreadyPresentAddsNone)
{
    MorvekPhysicsEntity_Havok* batch[3] = {Cube(hkpMotion::MOTION_FIXED, 0.0f, 0.5f, 0.0f),
                                           Cube(hkpMotion::MOTION_FIXED, 0.0f, 0.5f, 3.0f),
                                           Cube(hkpMotion::MOTION_FIXED, 0.0f, 0.5f, 6.0f)};
    // Only the middle body is in, so the batch has a free body on either side of it; both must
    // stay out when the call fails.
    ASSERT_TRUE(world->AddEntity(batch[1]));
    EXPECT_FALSE(world->AddEntityBatch(batch, 3));
    EXPECT_EQ(batch[0]->GetWorld(), nullptr);
    EXPECT_EQ(batch[2]->GetWorld(), nullptr);
    EXPECT_EQ(world->GetHavokWorld()->getNumEntities(), 1);

    ASSERT_TRUE(world->RemoveEntity(batch[1]));
    EXPECT_TRUE(world->AddEntityBatch(batch, 3));
    EXPECT_EQ(world->GetHavokWorld()->getNumEntities(), 3);
    for (MorvekPhysicsEntity_Havok* entity : batch)
        EXPECT_EQ(entity->GetWorld(), world);
    // A count of zero is refused and removes nothing, as the full removal on the next line still
    // succeeds.
    EXPECT_FALSE(world->RemoveEntityBatch(batch, 0));
    EXPECT_TRUE(world->RemoveEntityBatch(batch, 3));
    EXPECT_EQ(world->GetHavokWorld()->getNumEntities(), 0);
    EXPECT_FALSE(world->RemoveEntityBatch(batch, 3));  // none is in any more
}

TEST_F(PhysicsFixture, SettingTheGravityWakesSleepingBodies)
{
    MorvekPhysicsEntity_Havok* box = Cube(hkpMotion::MOTION_DYNAMIC, 10.0f);
    ASSERT_TRUE(world->AddEntity(box));
    box->GetRigidBody()->requestDeactivation();
    ASSERT_FALSE(box->GetRigidBody()->isActive());
    const float gravity[3] = {0.0f, -20.0f, 0.0f};
    // A sleeping body is not simulated, so it would hang where it is under the new gravity if the
    // change did not wake it.
    world->SetGravity(gravity);
    EXPECT_TRUE(box->GetRigidBody()->isActive());
    float read[3];
    world->GetGravity(read);
    EXPECT_EQ(read[1], -20.0f);
}

TEST_F(PhysicsFixture, ANewFilterIsAskedFirstAndARemovedOneNotAtAll)
{
    auto* first = new RenCollisionFilter;
    auto* second = new RenCollisionFilter;
    EXPECT_FALSE(world->AddCollisionFilter(first));  // no kit filter before Initialize
    first->Initialize();
    second->Initialize();
    EXPECT_TRUE(world->AddCollisionFilter(first));
    EXPECT_TRUE(world->AddCollisionFilter(second));
    EXPECT_FALSE(world->AddCollisionFilter(second));
    // The newest filter stands at the front, and the refused second add neither repeats it nor
    // changes the order.
    EXPECT_EQ(world->GetCollisionFilters(), (std::vector<MorvekPhysicsCollisionFilter_Havok*>{second, first}));
    delete second;  // leaves the world
    EXPECT_EQ(world->GetCollisionFilters(), (std::vector<MorvekPhysicsCollisionFilter_Havok*>{first}));
    EXPECT_TRUE(world->RemoveCollisionFilter(first));
    EXPECT_FALSE(world->RemoveCollisionFilter(first));
    EXPECT_TRUE(world->GetCollisionFilters().empty());
    delete first;
}

TEST_F(PhysicsFixture, TheWorldIsBuiltWithTheEngineSettingsAndFoundByItsKitWorld)
{
    float extents[4];
    world->GetV4WorldExtents(extents);
    for (float e : extents)
        EXPECT_EQ(e, 10000.0f);
    float gravity[3];
    world->GetGravity(gravity);
    EXPECT_FLOAT_EQ(gravity[1], -9.8f);
    EXPECT_EQ(MorvekPhysicsWorld_Havok::FindWorld(world->GetHavokWorld()), world);
    EXPECT_FALSE(world->Create(false, false, 1));  // once
    EXPECT_FALSE(world->SetWorkerMemory(stack.data(), stack.size()));

    // Each call starts where the last one ended: the end time goes to 0.5, stays there for the
    // zero step, then reaches 0.75. The inverse of the last step is 1 / 0.25 = 4.
    world->SetTimeStep(0.5f);
    world->SetTimeStep(0.0f);
    world->SetTimeStep(0.25f);
    EXPECT_EQ(world->GetStepInfo().startTime, 0.5f);
    EXPECT_EQ(world->GetStepInfo().endTime, 0.75f);
    EXPECT_EQ(world->GetStepInfo().inverseStep, 4.0f);

    world->Lock();
    world->Lock();  // the lock may be taken again on the same thread
    // The depth counts nested locks, so each Lock needs its own Unlock before it is back at zero.
    EXPECT_EQ(MorvekPhysicsWorld_Havok::GetLockDepth(), 2);
    world->Unlock();
    world->Unlock();
    EXPECT_EQ(MorvekPhysicsWorld_Havok::GetLockDepth(), 0);
}

} // namespace

namespace {

TEST_F(PhysicsFixture, ATwoThreadWorldStepsWithWorkersOfItsOwnAndEndsThemWithTheWorld)
{
    auto* twoThreads = new MorvekPhysicsWorld_Havok;
    ASSERT_TRUE(twoThreads->Create(false, true, 2));
    // The workers take their kit thread memory as they start.
    for (int i = 0; i < 2000 && twoThreads->GetWorkerThreadCount() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The wait gives up after 2000 sleeps, so a worker that never starts fails the test here
    // instead of hanging it.
    EXPECT_EQ(twoThreads->GetWorkerThreadCount(), 2);
    std::vector<unsigned char> workerMemory(4096);
    EXPECT_TRUE(twoThreads->SetWorkerMemory(workerMemory.data(), workerMemory.size()));
    EXPECT_FALSE(world->SetWorkerMemory(workerMemory.data(), workerMemory.size()));  // single-threaded
    EXPECT_EQ(world->GetWorkerThreadCount(), 0);

    // Both worlds drop a box alike.
    MorvekPhysicsEntity_Havok* boxes[2] = {Cube(hkpMotion::MOTION_DYNAMIC, 2.0f), Cube(hkpMotion::MOTION_DYNAMIC, 2.0f)};
    ASSERT_TRUE(world->AddEntity(boxes[0]));
    ASSERT_TRUE(twoThreads->AddEntity(boxes[1]));
    for (MorvekPhysicsEntity_Havok* box : boxes)
        box->GetRigidBody()->activate();
    for (int i = 0; i < 30; ++i) {
        world->Step(1.0f / 60.0f, true);
        twoThreads->Step(1.0f / 60.0f, true);
    }
    // Without this check, the equality below would also hold for two boxes that never moved.
    EXPECT_LT(boxes[1]->GetRigidBody()->getPosition()(1), 2.0f);
    // Compared exactly, with no tolerance: stepping with workers must give the very same fall as
    // stepping without them.
    EXPECT_EQ(boxes[1]->GetRigidBody()->getPosition()(1), boxes[0]->GetRigidBody()->getPosition()(1));
    delete twoThreads;  // joins its workers
    // The entity outlives its world, which only clears the entity's pointer to it.
    EXPECT_EQ(boxes[1]->GetWorld(), nullptr);
}

} // namespace
