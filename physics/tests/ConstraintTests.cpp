// Joints of the physics world: what each creator makes from its record, the
// operations of a made joint, and the world's adding and removing of them.
#include "physics/tests/PhysicsTestSupport.h"

#include "physics/MorvekPhysicsConstraint_Havok.h"

#include "hkpConstraintInstance.h"
#include "hkpGenericConstraintData.h"
#include "hkpJointConstraints.h"
#include "hkpSpringAction.h"
#include "hkpWorld.h"

namespace {

using MorvekPhysics::Vec3;

// Registered with the manager rather than with a world. The tests read its counts to show that a
// refused joint is not announced and a destroyed one is.
struct CountingListener : MorvekPhysicsConstraintListener {
    int created = 0, destroyed = 0;
    void ConstraintCreated(MorvekPhysicsConstraint_Base*) override { ++created; }
    void ConstraintDestroyed(MorvekPhysicsConstraint_Base*) override { ++destroyed; }
};

class ConstraintTest : public PhysicsFixture {
protected:
    // The base runs first because the manager is used straight after it; TearDown goes the
    // opposite way and takes the listener off while the manager is still there.
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        manager->AddConstraintListener(&listener);
    }
    void TearDown() override
    {
        manager->RemoveConstraintListener(&listener);
        PhysicsFixture::TearDown();
    }
    // Takes x before y, whereas Cube takes the height first and x last. Bodies are dynamic unless
    // a test asks otherwise.
    MorvekPhysicsEntity_Havok* BoxInWorld(float x, float y, hkpMotion::MotionType type = hkpMotion::MOTION_DYNAMIC)
    {
        MorvekPhysicsEntity_Havok* box = Cube(type, y, 0.5f, x);
        EXPECT_TRUE(world->AddEntity(box));
        return box;
    }
    // A null joint stays null through the cast, so one check on the result covers both a refused
    // creation and a joint of another class.
    static MorvekPhysicsConstraint_Havok* Havok(MorvekPhysicsConstraint_Base* c)
    {
        return dynamic_cast<MorvekPhysicsConstraint_Havok*>(c);
    }
    // Sixty steps make one second of simulated time.
    void Step(int steps)
    {
        for (int i = 0; i < steps; ++i)
            world->Step(1.0f / 60.0f, false);
    }

    CountingListener listener;
};

TEST_F(ConstraintTest, AnAlmostZeroHingeAxisMakesNothingAndTellsNoListener)
{
    MorvekPhysics::HingeConstraintInfo info;
    info.entityA = BoxInWorld(0, 5);
    // A length of 0.000001 counts as zero, while the 0.0001 tried next does not. The record is
    // otherwise the same, so the axis alone decides.
    info.axisA = {0.0f, 0.000001f, 0.0f};
    info.axisB = {0.0f, 1.0f, 0.0f};
    EXPECT_EQ(world->CreateHingeConstraint(info), nullptr);
    info.axisA = {0.0f, 0.0f, 0.0001f};  // small but past the zero test: normalised and made
    MorvekPhysicsConstraint_Base* hinge = world->CreateHingeConstraint(info);
    ASSERT_NE(hinge, nullptr);
    // One call for two attempts: the refused hinge was not announced.
    EXPECT_EQ(listener.created, 1);
    const auto* data = static_cast<const hkpHingeConstraintData*>(Havok(hinge)->GetKitInstance()->getData());
    // (0, 0, 0.0001) divided by its length gives (0, 0, 1), so the third component is 1.
    EXPECT_NEAR(data->m_axisA(2), 1.0f, 1e-6f);
}

TEST_F(ConstraintTest, BodiesOutsideThisWorldOrNoBodiesMakeNothing)
{
    MorvekPhysicsEntity_Havok* loose = Cube(hkpMotion::MOTION_DYNAMIC, 1);  // in no world
    MorvekPhysics::BallAndSocketConstraintInfo info;
    // Three refusals in turn: no body at all, a loose body as A, and a good A with a loose B. The
    // last shows that B is checked even when A would be enough for a joint with the world.
    EXPECT_EQ(world->CreateBallAndSocketConstraint(info), nullptr);
    info.entityA = loose;
    EXPECT_EQ(world->CreateBallAndSocketConstraint(info), nullptr);
    info.entityA = BoxInWorld(0, 1);
    info.entityB = loose;
    EXPECT_EQ(world->CreateBallAndSocketConstraint(info), nullptr);
    EXPECT_EQ(listener.created, 0);
    // A refusal must also leave nothing behind in the kit world.
    EXPECT_EQ(world->GetHavokWorld()->getNumConstraints(), 0);
}

TEST_F(ConstraintTest, AStiffSpringWithoutAHoldsBToTheWorldByPivotB)
{
    MorvekPhysicsEntity_Havok* b = BoxInWorld(0, 5);
    MorvekPhysics::StiffSpringConstraintInfo info;
    info.entityB = b;
    // With no entity A, the joint turns the sides round: b becomes its first body and brings
    // pivotB along, and pivotA becomes the fixed point on the world's side. Hence 0.5 is found in
    // the data's m_pivotA and 9 in its m_pivotB, and the second entity is null.
    info.pivotA = {9.0f, 9.0f, 9.0f};  // the world's side
    info.pivotB = {0.0f, 0.5f, 0.0f};
    info.restLength = 1.0f;
    auto* spring = Havok(world->CreateStiffSpringConstraint(info));
    ASSERT_NE(spring, nullptr);
    EXPECT_EQ(spring->GetEntityA(), b);
    EXPECT_EQ(spring->GetEntityB(), nullptr);
    EXPECT_EQ(spring->GetWorld(), world);
    const auto* data = static_cast<const hkpStiffSpringConstraintData*>(spring->GetKitInstance()->getData());
    EXPECT_EQ(data->m_pivotA(1), 0.5f);
    EXPECT_EQ(data->m_pivotB(0), 9.0f);
    EXPECT_EQ(data->getSpringLength(), 1.0f);
}

TEST_F(ConstraintTest, BreakThresholdAndStrengthChooseTheWrappers)
{
    struct Case {
        float breakThreshold, strength;
        int outerType, innerType;
    };
    // A threshold of -1 means no breaking, while 0 is a real threshold and adds the breakable
    // wrapper. A strength of 0.5 adds the malleable wrapper, and 1 does not. With both, as in the
    // last row, malleable is outside, breakable inside it and the ball and socket innermost. An
    // inner type of -1 marks a row whose inner type is not looked at.
    const Case cases[] = {
        {-1.0f, 1.0f, hkpConstraintData::CONSTRAINT_TYPE_BALLANDSOCKET, -1},
        {0.0f, 1.0f, hkpConstraintData::CONSTRAINT_TYPE_BREAKABLE, hkpConstraintData::CONSTRAINT_TYPE_BALLANDSOCKET},
        {-1.0f, 0.5f, hkpConstraintData::CONSTRAINT_TYPE_MALLEABLE, hkpConstraintData::CONSTRAINT_TYPE_BALLANDSOCKET},
        {2.0f, 0.5f, hkpConstraintData::CONSTRAINT_TYPE_MALLEABLE, hkpConstraintData::CONSTRAINT_TYPE_BREAKABLE},
    };
    MorvekPhysicsEntity_Havok* body = BoxInWorld(0, 5);
    for (const Case& c : cases) {
        MorvekPhysics::BallAndSocketConstraintInfo info;
        info.entityA = body;
        info.breakThreshold = c.breakThreshold;
        info.strength = c.strength;
        auto* joint = Havok(world->CreateBallAndSocketConstraint(info));
        ASSERT_NE(joint, nullptr);
        const hkpConstraintData* data = joint->GetKitInstance()->getData();
        EXPECT_EQ(data->getType(), c.outerType) << c.breakThreshold << " " << c.strength;
        if (c.outerType == hkpConstraintData::CONSTRAINT_TYPE_BREAKABLE) {
            const auto* breakable = static_cast<const hkpBreakableConstraintData*>(data);
            EXPECT_EQ(breakable->getThreshold(), c.breakThreshold);
            // The kit is told not to remove a broken joint, so the joint stays in the world and
            // IsBroken can still be asked.
            EXPECT_FALSE(breakable->getRemoveWhenBroken());
        }
        if (c.outerType == hkpConstraintData::CONSTRAINT_TYPE_MALLEABLE) {
            const auto* malleable = static_cast<const hkpMalleableConstraintData*>(data);
            EXPECT_EQ(malleable->getStrength(), c.strength);
            EXPECT_EQ(malleable->getWrappedConstraintData()->getType(), c.innerType);
        }
        EXPECT_FALSE(joint->IsBroken());
        // Each row deletes its joint, so the shared body holds a single joint at a time.
        delete joint;
    }
}

TEST_F(ConstraintTest, ABreakableJointUnderLoadBreaksAndStopsHolding)
{
    MorvekPhysicsEntity_Havok* weight = BoxInWorld(0, 5);
    weight->SetMass(50.0f);
    MorvekPhysics::BallAndSocketConstraintInfo info;
    info.entityA = weight;
    // The pivot half a unit above the body's centre at 5 starts at 5.5, exactly on the world pivot
    // below. The joint is therefore not stretched at the start, and the weight alone loads it.
    info.pivotA = {0.0f, 0.5f, 0.0f};
    info.pivotB = {0.0f, 5.5f, 0.0f};
    info.breakThreshold = 0.5f;
    MorvekPhysicsConstraint_Base* rope = world->CreateBallAndSocketConstraint(info);
    ASSERT_NE(rope, nullptr);
    Step(60);
    EXPECT_TRUE(rope->IsBroken());
    // While the joint holds, the centre hangs half a unit from the pivot at 5.5 and cannot sink
    // much below 5. A height under 3 shows that the joint let go and did not merely report a
    // break.
    EXPECT_LT(weight->GetRigidBody()->getPosition()(1), 3.0f);  // it fell
}

TEST_F(ConstraintTest, SolverPriorityContinuousIsForChainsOnly)
{
    MorvekPhysicsEntity_Havok* a = BoxInWorld(0, 5);
    MorvekPhysicsEntity_Havok* b = BoxInWorld(1, 5);
    MorvekPhysics::HingeConstraintInfo hingeInfo;
    hingeInfo.entityA = a, hingeInfo.entityB = b;
    hingeInfo.axisA = hingeInfo.axisB = {1, 0, 0};
    auto* hinge = Havok(world->CreateHingeConstraint(hingeInfo));
    // A chain takes one element per body, so these two elements make one link between a and b.
    std::vector<MorvekPhysics::PoweredChainConstraintInfoElement> links(2);
    links[0].entity = a, links[1].entity = b;
    auto* chain = Havok(world->CreatePoweredChain(links));
    ASSERT_TRUE(hinge && chain);
    // A refused priority must leave the old one in place, which is why the kit's value is read
    // back after the call. For the chain, 1 selects TOI, 0 selects PSI and 2 is refused.
    EXPECT_FALSE(hinge->SetSolverPriority(1));
    EXPECT_EQ(hinge->GetKitInstance()->getPriority(), hkpConstraintInstance::PRIORITY_PSI);
    EXPECT_TRUE(chain->SetSolverPriority(1));
    EXPECT_EQ(chain->GetKitInstance()->getPriority(), hkpConstraintInstance::PRIORITY_TOI);
    EXPECT_TRUE(chain->SetSolverPriority(0));
    EXPECT_EQ(chain->GetKitInstance()->getPriority(), hkpConstraintInstance::PRIORITY_PSI);
    EXPECT_FALSE(chain->SetSolverPriority(2));
    // The refused calls as well as the accepted ones must have released the world's lock.
    EXPECT_EQ(world->GetLockDepth(), 0);
}

TEST_F(ConstraintTest, AHingeMotorOpensTheLimitsAndSwitchingItOffKeepsBoth)
{
    MorvekPhysics::LimitedHingeConstraintInfo info;
    info.entityA = BoxInWorld(0, 5);
    info.axisA = info.axisB = {1, 0, 0};
    info.perpAxisA = info.perpAxisB = {0, 1, 0};
    info.minAngle = -0.5f, info.maxAngle = 0.5f;
    info.breakThreshold = 100.0f;  // the motor is found through the wrapper
    auto* hinge = Havok(world->CreateLimitedHingeConstraint(info));
    ASSERT_NE(hinge, nullptr);
    // The threshold puts a breakable wrapper around the hinge data, so it is unwrapped here. The
    // pointer stays valid for the later checks because the motor is set on this same data.
    const auto* data = static_cast<const hkpLimitedHingeConstraintData*>(
        static_cast<const hkpBreakableConstraintData*>(hinge->GetKitInstance()->getData())->getWrappedConstraintData());
    // The joint starts without a motor; the first SetHingeMotor call creates it.
    ASSERT_EQ(data->getMotor(), nullptr);

    EXPECT_TRUE(hinge->SetHingeMotor(true, 2.0f, 0.5f));
    const auto* motor = static_cast<const hkpVelocityConstraintMotor*>(data->getMotor());
    ASSERT_NE(motor, nullptr);
    EXPECT_EQ(motor->getType(), hkpConstraintMotor::TYPE_VELOCITY);
    EXPECT_EQ(motor->m_velocityTarget, 2.0f);
    EXPECT_EQ(motor->m_tau, 0.5f);
    // The caller passes no force, so this limit is supplied by SetHingeMotor.
    EXPECT_EQ(motor->m_maxForce, 1000000.0f);
    EXPECT_TRUE(hinge->GetKitInstance()->getRuntime()->m_motorActive);
    // The limits of -0.5 and 0.5 from the record are opened so far that they no longer stop the
    // motor.
    EXPECT_EQ(data->getMinAngularLimit(), -1e14f);
    EXPECT_EQ(data->getMaxAngularLimit(), 1e14f);

    // Switching off clears the active flag alone. The motor object stays and even takes the new
    // target of 3, and the limits stay open instead of returning to 0.5.
    EXPECT_TRUE(hinge->SetHingeMotor(false, 3.0f, 0.25f));
    EXPECT_EQ(data->getMotor(), motor);
    EXPECT_EQ(motor->m_velocityTarget, 3.0f);
    EXPECT_FALSE(hinge->GetKitInstance()->getRuntime()->m_motorActive);
    EXPECT_EQ(data->getMaxAngularLimit(), 1e14f);

    MorvekPhysics::BallAndSocketConstraintInfo ballInfo;
    ballInfo.entityA = info.entityA;
    MorvekPhysicsConstraint_Base* ball = world->CreateBallAndSocketConstraint(ballInfo);
    // A ball and socket has neither a hinge motor nor a target rotation, so both calls answer
    // false.
    EXPECT_FALSE(ball->SetHingeMotor(true, 1.0f, 1.0f));
    EXPECT_FALSE(ball->SetMotorTargetRotation(VintraMath::Quat()));
}

TEST_F(ConstraintTest, FindByNameIgnoresCaseAndNeverFindsAnUnnamedJoint)
{
    MorvekPhysics::BallAndSocketConstraintInfo info;
    info.entityA = BoxInWorld(0, 5);
    // There so that the empty and null searches below have an unnamed joint they could wrongly
    // match.
    auto* unnamed = Havok(world->CreateBallAndSocketConstraint(info));
    auto* door = Havok(world->CreateBallAndSocketConstraint(info));
    ASSERT_TRUE(unnamed && door);
    // The name is written to the kit instance, which is where the search must read it. The whole
    // name has to match: "door" does not find "DoorHinge".
    door->GetKitInstance()->setName("DoorHinge");
    EXPECT_EQ(MorvekPhysicsConstraint_Havok::FindByName("doorhinge"), door);
    EXPECT_EQ(MorvekPhysicsConstraint_Havok::FindByName("DOORHINGE"), door);
    EXPECT_EQ(MorvekPhysicsConstraint_Havok::FindByName("door"), nullptr);
    EXPECT_EQ(MorvekPhysicsConstraint_Havok::FindByName(""), nullptr);
    EXPECT_EQ(MorvekPhysicsConstraint_Havok::FindByName(nullptr), nullptr);
}

TEST_F(ConstraintTest, ChainsLinkTheirBodiesInOrder)
{
    // A chain of n bodies has n - 1 links, so a single body makes a valid chain with none, while
    // an empty list is refused.
    std::vector<MorvekPhysics::PoweredChainConstraintInfoElement> one(1);
    one[0].entity = BoxInWorld(0, 5);
    auto* single = Havok(world->CreatePoweredChain(one));
    ASSERT_NE(single, nullptr);
    const auto* instance = static_cast<const hkpConstraintChainInstance*>(single->GetKitInstance());
    EXPECT_EQ(instance->getChainedEntities().size(), 1u);
    EXPECT_EQ(static_cast<const hkpPoweredChainData*>(instance->getData())->getNumLinks(), 0);
    EXPECT_EQ(world->CreatePoweredChain({}), nullptr);

    std::vector<MorvekPhysics::PoweredChainConstraintInfoElement> limb(2);
    limb[0].entity = BoxInWorld(2, 5), limb[1].entity = BoxInWorld(3, 5);
    // The settings for a link come from its second body, so limb[1] describes link 0. Axis 1 has a
    // spring constant and gets a spring-damper motor; axis 0 has none and gets a position motor.
    limb[1].springConstant[1] = 50.0f;
    limb[1].springDamping[1] = 2.0f;
    limb[1].maxForce[0] = 10.0f, limb[1].maxForce[1] = 20.0f;
    auto* powered = Havok(world->CreatePoweredChain(limb));
    ASSERT_NE(powered, nullptr);
    const auto* poweredData = static_cast<const hkpPoweredChainData*>(powered->GetKitInstance()->getData());
    ASSERT_EQ(poweredData->getNumLinks(), 1);
    const auto* const* motors = poweredData->m_infos[0].m_motors;
    EXPECT_EQ(motors[0]->getType(), hkpConstraintMotor::TYPE_POSITION);
    EXPECT_EQ(motors[1]->getType(), hkpConstraintMotor::TYPE_SPRING_DAMPER);
    // The one maxForce in the record limits both directions: 10 becomes -10 to 10.
    EXPECT_EQ(static_cast<const hkpLimitedVurorConstraintMotor*>(motors[0])->m_minForce, -10.0f);
    EXPECT_EQ(static_cast<const hkpSpringDamperConstraintMotor*>(motors[1])->m_springConstant, 50.0f);
    EXPECT_EQ(static_cast<const hkpLimitedVurorConstraintMotor*>(motors[1])->m_maxForce, 20.0f);

    MorvekPhysics::ChainBallAndSocketConstraintInfo rope;
    rope.tau = 0.3f;
    // Bodies at x = 5, 6 and 7 with pivots half a unit to either side, so neighbours meet: 5 + 0.5
    // = 6 - 0.5. Three bodies give two links.
    for (int i = 0; i < 3; ++i)
        rope.elements.push_back({BoxInWorld(float(5 + i), 5), {0.5f, 0, 0}, {-0.5f, 0, 0}});
    auto* chain = Havok(world->CreateBallSocketChain(rope));
    ASSERT_NE(chain, nullptr);
    const auto* ropeData = static_cast<const hkpBallSocketChainData*>(chain->GetKitInstance()->getData());
    EXPECT_EQ(ropeData->getNumLinks(), 2);
    EXPECT_EQ(ropeData->m_tau, 0.3f);
    EXPECT_EQ(ropeData->m_damping, 1.0f);  // negative keeps the kit's
    EXPECT_EQ(chain->GetWorld(), world);
}

TEST_F(ConstraintTest, ASpringActionNeedsBothBodiesAndNamesThem)
{
    MorvekPhysics::SpringActionInfo info;
    info.entityA = BoxInWorld(0, 5);
    // Unlike the joints that may hold one body to the world, a spring action needs two, so this is
    // refused.
    EXPECT_EQ(world->CreateSpringAction(info), nullptr);
    info.entityB = BoxInWorld(2, 5);
    // Compression is switched off and extension is left at its default, so the checks below can
    // tell the two flags apart.
    info.restLength = 1.5f, info.strength = 30.0f, info.damping = 0.5f, info.onCompression = 0;
    auto* spring = Havok(world->CreateSpringAction(info));
    ASSERT_NE(spring, nullptr);
    EXPECT_EQ(spring->GetEntityA(), info.entityA);
    EXPECT_EQ(spring->GetEntityB(), info.entityB);
    // This object wraps a kit action instead of a constraint instance; it reports no name and
    // cannot be cloned.
    EXPECT_EQ(spring->GetName(), nullptr);
    EXPECT_EQ(spring->GetKitAction()->getRestLength(), 1.5f);
    EXPECT_FALSE(spring->GetKitAction()->getOnCompression());
    EXPECT_TRUE(spring->GetKitAction()->getOnExtension());
    EXPECT_EQ(spring->CloneForEntities(info.entityB, info.entityA), nullptr);
    delete spring;
    // Deleting a spring action reaches the constraint listeners just as deleting a joint does.
    EXPECT_EQ(listener.destroyed, 1);
}

TEST_F(ConstraintTest, AClonedJointHoldsTheNewBodiesInTheSameWorld)
{
    MorvekPhysics::HingeConstraintInfo info;
    info.entityA = BoxInWorld(0, 5);
    info.entityB = BoxInWorld(1, 5);
    info.axisA = info.axisB = {0, 0, 1};
    MorvekPhysicsConstraint_Base* hinge = world->CreateHingeConstraint(info);
    MorvekPhysicsEntity_Havok* c = BoxInWorld(4, 5);
    MorvekPhysicsEntity_Havok* d = BoxInWorld(5, 5);
    auto* copy = Havok(hinge->CloneForEntities(c, d));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetEntityA(), c);
    EXPECT_EQ(copy->GetEntityB(), d);
    EXPECT_EQ(copy->GetWorld(), world);
    // The clone has its own instance but shares the constraint data, so a change made in that data
    // through one hinge also affects the other.
    EXPECT_EQ(copy->GetKitInstance()->getData(), Havok(hinge)->GetKitInstance()->getData());
    // The clone is put in the world by the call itself, next to the first hinge.
    EXPECT_EQ(world->GetHavokWorld()->getNumConstraints(), 2);
    EXPECT_EQ(world->GetLockDepth(), 0);
}

TEST_F(ConstraintTest, TheWorldAddsAndRemovesAJointAndDestroyingItLeavesTheWorld)
{
    MorvekPhysicsEntity_Havok* a = BoxInWorld(0, 5);
    MorvekPhysics::BallAndSocketConstraintInfo info;
    info.entityA = a;
    auto* joint = Havok(world->CreateBallAndSocketConstraint(info));
    ASSERT_NE(joint, nullptr);
    hkpWorld* kit = world->GetHavokWorld();
    // Creating a joint also adds it to the world, which is why the explicit add that follows is
    // refused.
    EXPECT_EQ(kit->getNumConstraints(), 1);
    EXPECT_FALSE(world->AddConstraint(joint));  // already in
    // A removed joint still exists and belongs to no world, so it can be added again; a second
    // removal is refused.
    EXPECT_TRUE(world->RemoveConstraint(joint));
    EXPECT_EQ(kit->getNumConstraints(), 0);
    EXPECT_EQ(joint->GetWorld(), nullptr);
    EXPECT_FALSE(world->RemoveConstraint(joint));
    EXPECT_TRUE(world->AddConstraint(joint));
    EXPECT_EQ(kit->getNumConstraints(), 1);
    // Deleted while it is in the world, so the destructor has to take its instance out.
    delete joint;
    EXPECT_EQ(kit->getNumConstraints(), 0);
}

TEST_F(ConstraintTest, AJointMakesMaterialChangesHappenInPlace)
{
    MorvekPhysicsEntity_Havok* a = BoxInWorld(0, 5);
    MorvekPhysicsEntity_Havok* b = BoxInWorld(3, 5);
    EXPECT_FALSE(a->HasConstraints());
    MorvekPhysics::HingeConstraintInfo info;
    // No entity B: the hinge holds a to the world, and b stands by without a joint for comparison.
    info.entityA = a;
    info.axisA = info.axisB = {1, 0, 0};
    MorvekPhysicsConstraint_Base* hinge = world->CreateHingeConstraint(info);
    EXPECT_TRUE(a->HasConstraints());
    EXPECT_FALSE(b->HasConstraints());
    // In place the body keeps its kit world membership throughout: the joint stays in.
    EXPECT_TRUE(a->SetFriction(0.9f));
    EXPECT_EQ(world->GetHavokWorld()->getNumConstraints(), 1);
    // The count alone would not show that it is still this instance that belongs to the world.
    EXPECT_EQ(Havok(hinge)->GetKitInstance()->getOwner(), world->GetHavokWorld());
    delete hinge;
    EXPECT_FALSE(a->HasConstraints());
}

// A body's joints are counted in the kit's order, those an engine joint
// made only: a kit joint of its own, as a behaviour's body may hold, is
// passed over, and none is found outside a world.
TEST_F(ConstraintTest, ABodysJointsAreTheEngineJointsThatHoldItInOrder)
{
    MorvekPhysicsEntity_Havok* a = BoxInWorld(0, 5);
    MorvekPhysicsEntity_Havok* b = BoxInWorld(3, 5);
    MorvekPhysicsEntity_Havok* c = BoxInWorld(6, 5);
    MorvekPhysics::BallAndSocketConstraintInfo info;
    info.entityA = a;
    info.entityB = b;
    MorvekPhysicsConstraint_Base* ab = world->CreateBallAndSocketConstraint(info);
    // A joint made directly with the kit, with no engine joint behind it. The instance holds its
    // own reference to the data, so the one from new is dropped at once.
    auto* data = new hkpBallAndSocketConstraintData;
    auto* kitOnly = new hkpConstraintInstance(a->GetRigidBody(), c->GetRigidBody(), data);
    data->removeReference();
    ASSERT_NE(world->GetHavokWorld()->addConstraint(kitOnly), nullptr);
    // Here a is the second body, and the joint must still be found from it.
    info.entityA = c;
    info.entityB = a;
    MorvekPhysicsConstraint_Base* ca = world->CreateBallAndSocketConstraint(info);
    info.entityA = b;
    info.entityB = nullptr;
    MorvekPhysicsConstraint_Base* bWorld = world->CreateBallAndSocketConstraint(info);
    ASSERT_TRUE(ab && ca && bWorld);
    // In the kit's order a holds ab, the kit joint and ca. Passing over the kit joint must leave
    // no gap: index 1 on a gives ca. The joint between b and the world counts for b.
    const struct {
        MorvekPhysicsEntity_Havok* body;
        std::vector<MorvekPhysicsConstraint_Base*> joints;
    } rows[] = {{a, {ab, ca}}, {b, {ab, bWorld}}, {c, {ca}}};
    for (const auto& row : rows) {
        std::vector<MorvekPhysicsConstraint_Base*> found;
        // Ends at the first null, so a gap in the numbering would cut the list short and fail the
        // comparison.
        for (int k = 0; MorvekPhysicsConstraint_Base* joint = row.body->GetConstraint(k); ++k)
            found.push_back(joint);
        EXPECT_EQ(found, row.joints);
        EXPECT_EQ(row.body->GetConstraint(-1), nullptr);
    }
    // No engine joint owns this instance, so the test takes it out of the world and drops its own
    // reference.
    world->GetHavokWorld()->removeConstraint(kitOnly);
    kitOnly->removeReference();
    ASSERT_TRUE(world->RemoveEntity(c));
    EXPECT_EQ(c->GetConstraint(0), nullptr) << "out of the world";
}

TEST_F(ConstraintTest, RagdollPulleyAndGenericJointsTakeTheirRecords)
{
    MorvekPhysicsEntity_Havok* a = BoxInWorld(0, 5);
    MorvekPhysicsEntity_Havok* b = BoxInWorld(2, 5);
    MorvekPhysics::RagdollConstraintInfo ragdollInfo;
    ragdollInfo.entityA = a, ragdollInfo.entityB = b;
    // The twist minimum is set and the cone limit left alone, so the checks cover a value from the
    // record and a default.
    ragdollInfo.twistMin = -0.25f;
    auto* ragdoll = Havok(world->CreateRagdollConstraint(ragdollInfo));
    ASSERT_NE(ragdoll, nullptr);
    const auto* ragdollData = static_cast<const hkpRagdollConstraintData*>(ragdoll->GetKitInstance()->getData());
    EXPECT_EQ(ragdollData->getTwistMinAngularLimit(), -0.25f);
    EXPECT_EQ(ragdollData->getConeAngularLimit(), 1.5707964f);
    // (0, 0, 0, 2) has length 2 and becomes (0, 0, 0, 1), which is no rotation, so the target's
    // first diagonal element is 1.
    EXPECT_TRUE(ragdoll->SetMotorTargetRotation(VintraMath::Quat(0, 0, 0, 2)));  // normalised first
    EXPECT_NEAR(ragdollData->getTarget()(0, 0), 1.0f, 1e-6f);

    MorvekPhysics::PulleyConstraintInfo pulleyInfo;
    pulleyInfo.entityA = a;
    // A pulley needs two bodies, so a record with A alone is refused.
    EXPECT_EQ(world->CreatePulleyConstraint(pulleyInfo), nullptr);
    pulleyInfo.entityB = b;
    // All four points are in world space. The body pivot at 5.5 on a body centred at 5 becomes 0.5
    // in that body's own space.
    pulleyInfo.pivotA = {0, 5.5f, 0}, pulleyInfo.pivotB = {2, 5.5f, 0};
    pulleyInfo.pulleyPivotA = {0, 8, 0}, pulleyInfo.pulleyPivotB = {2, 8, 0};
    // Each side runs 8 - 5.5 = 2.5, or 5 together, so a length of 7 can come from the record alone
    // and not from the distances.
    pulleyInfo.ropeLength = 7.0f;
    auto* pulley = Havok(world->CreatePulleyConstraint(pulleyInfo));
    ASSERT_NE(pulley, nullptr);
    const auto* pulleyData = static_cast<const hkpPulleyConstraintData*>(pulley->GetKitInstance()->getData());
    EXPECT_EQ(pulleyData->getRopeLength(), 7.0f);
    EXPECT_NEAR(pulleyData->m_pivotA(1), 0.5f, 1e-5f);  // into A's space

    MorvekPhysics::GenericConstraintInfo genericInfo;
    genericInfo.entityA = a;
    genericInfo.linearAxes = {{{1, 0, 0}, 0, 7}, {{0, 1, 0}, 9, 8}};  // the second's frame is skipped
    genericInfo.commands = {{11, 0, 0, 0.5f, 0}, {1, 7, 0, 0, 0}, {12, 0, 0, 0, 0}, {4, 0, 0, 0, 0}, {99, 0, 0, 0, 0}};
    auto* generic = Havok(world->CreateGenericConstraint(genericInfo));
    ASSERT_NE(generic, nullptr);
    const auto* genericData = static_cast<const hkpGenericConstraintData*>(generic->GetKitInstance()->getData());
    // One of the two linear axes is left. The checks that follow find it constrained at the 0.5
    // given in the commands, and angular state 2 constrained at full strength.
    ASSERT_EQ(genericData->m_linearAxes.size(), 1u);
    EXPECT_TRUE(genericData->m_linearStates[0].constrained);
    EXPECT_EQ(genericData->m_linearStates[0].strength, 0.5f);
    EXPECT_TRUE(genericData->m_angularStates[2].constrained);
    EXPECT_EQ(genericData->m_angularStates[2].strength, 1.0f);
    EXPECT_TRUE(genericData->isValid());
}

TEST_F(ConstraintTest, ShutDownDestroysEveryJointLeft)
{
    MorvekPhysics::BallAndSocketConstraintInfo info;
    info.entityA = BoxInWorld(0, 5);
    // The returned pointers are dropped on purpose: the registry lists the joints, and DestroyAll
    // is static and needs no pointer from the caller.
    world->CreateBallAndSocketConstraint(info);
    world->CreateBallAndSocketConstraint(info);
    MorvekPhysicsConstraint_Havok::DestroyAll();
    // Each joint is announced to the listener as it goes, and both the registry and the kit world
    // end up empty.
    EXPECT_EQ(listener.destroyed, 2);
    EXPECT_TRUE(MorvekPhysicsRegistry::Get().constraints.empty());
    EXPECT_EQ(world->GetHavokWorld()->getNumConstraints(), 0);
}

} // namespace
