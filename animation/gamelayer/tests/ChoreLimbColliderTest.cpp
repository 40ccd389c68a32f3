// The limb collider over a real physics world: limb boxes read from the
// shapes of the bodies on the bones, the six rays and their planes, and a
// sunk foot pushed back onto the ground with the leg bent to reach it.
#include "animation/gamelayer/ChoreLimbCollider.h"

#include "animation/core/IKSolver.h"
#include "animation/core/Skeleton.h"
#include "animation/core/VecOps.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/tests/PhysicalWorldSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Morvek::Animation::VecOps;
using Morvek::ChoreLimbCollider;
using Morvek::RenID;
using PhysicalWorldSupport::World;

// A leg: hips, thigh, knee, foot and toe, each below the one before; with
// extra bones "b5", "b6", ... below the toe.
struct Leg {
    // Bone i has parent i - 1, so the root gets -1 and the bones form one chain. Five bones are
    // named; Leg(8) adds "b5" to "b12", 13 bones in all. The skeleton is built last because it is
    // given the vectors' data pointers, which a later push_back could move.
    explicit Leg(int extra = 0)
    {
        std::vector<std::string> const names = {"Hips[0]", "lThigh[0]", "lKnee[0]", "lFoot[0]", "lToe[0]"};
        for (int i = 0; i < int(names.size()) + extra; ++i) {
            std::string const name = i < int(names.size()) ? names[size_t(i)] : "b" + std::to_string(i);
            crcs.push_back(NameCrc(name.c_str()));
            parents.push_back(i - 1);
            bind.push_back(TQPair());
        }
        skeleton = std::make_unique<Morvek::Animation::Skeleton>(parents.data(), crcs.data(), bind.data(),
                                                                 int(crcs.size()), nullptr, nullptr, nullptr, nullptr,
                                                                 0, nullptr);
    }
    std::vector<uint32_t> crcs;
    std::vector<int> parents;
    std::vector<TQPair> bind;
    std::unique_ptr<Morvek::Animation::Skeleton> skeleton;
};

// The arguments are half extents, so 0.05 makes a side of 0.1. The convex radius is 0 to keep the
// corners exactly at those extents.
hkpShape* BoxShape(float hx, float hy, float hz) { return new hkpBoxShape(hkVector4(hx, hy, hz), 0.0f); }

class ChoreLimbColliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mWorld.Init());
        mOwner = mWorld.Entity("hero", Vec4());
    }
    void TearDown() override
    {
        // The chore manager goes before the world, since its limb collider was set up from bodies
        // of that world.
        mChores.reset();
        mWorld.Shutdown();
    }
    // The foot (bone 3) as a box 0.1 wide, 0.1 high and 0.2 long; the toe's
    // body below it.
    void FootBodies()
    {
        Morvek::PhysicsComp* comp = mWorld.GiveBodies(mOwner);
        World::BoneBody(comp, 3, BoxShape(0.05f, 0.05f, 0.1f));
        World::BoneBody(comp, 4, BoxShape(0.04f, 0.02f, 0.03f));
    }
    // Sets up bone 3 as the one limb. FootBodies or a BoneBody call has to come first, because
    // Setup reads the shapes of the bodies present at that moment; without a body on the foot the
    // collider comes back not set up.
    ChoreLimbCollider SetUpFoot(Leg const& leg, MorvekPhysicsEntity_Base* skipped = nullptr)
    {
        ChoreLimbCollider collider(mOwner);
        int const foot = 3;
        collider.Setup(mOwner, leg.skeleton.get(), 0, &foot, 1, nullptr, skipped);
        return collider;
    }

    World mWorld;
    RenID mOwner = 0;
    std::unique_ptr<Morvek::ChoreManager> mChores;
};

// Bones 1 to 12 all carry a box, so the nine requested limbs have their shapes and the count alone
// can cause the refusal. Nine limbs are not cut down to eight: the limb count is then 0.
TEST_F(ChoreLimbColliderTest, EightLimbsAreAcceptedAndNineRefused)
{
    Leg leg(8);   // bones 0 to 12
    Morvek::PhysicsComp* comp = mWorld.GiveBodies(mOwner);
    for (int bone = 1; bone < 13; ++bone)
        World::BoneBody(comp, bone, BoxShape(0.1f, 0.1f, 0.1f));
    int const bones[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int count : {8, 9}) {
        SCOPED_TRACE(count);
        ChoreLimbCollider collider(mOwner);
        collider.Setup(mOwner, leg.skeleton.get(), 0, bones, count, nullptr, nullptr);
        EXPECT_EQ(collider.IsSetUp(), count == 8);
        EXPECT_EQ(collider.GetLimbCount(), count == 8 ? 8 : 0);
    }
}

TEST_F(ChoreLimbColliderTest, ASetUpWithoutABodyOrShapeForEveryLimbCorrectsNothing)
{
    Leg leg;
    struct Case {
        const char* what;
        bool physics;
        hkpShape* (*shape)();
    };
    Case const cases[] = {
        {"no physics component", false, nullptr},
        {"no body on the foot", true, nullptr},
        {"a cylinder", true, [] { return static_cast<hkpShape*>(new hkpCylinderShape(hkVector4(0, 0, -0.1f), hkVector4(0, 0, 0.1f), 0.05f)); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp has already started a world, and an earlier case may have left a body on the foot.
        // A new world and a new owner keep the cases apart.
        mWorld.Shutdown();
        ASSERT_TRUE(mWorld.Init());
        mOwner = mWorld.Entity("hero", Vec4());
        if (c.physics) {
            Morvek::PhysicsComp* comp = mWorld.GiveBodies(mOwner);
            if (c.shape)
                World::BoneBody(comp, 3, c.shape());
        }
        ChoreLimbCollider collider = SetUpFoot(leg);
        EXPECT_FALSE(collider.IsSetUp());
        EXPECT_EQ(collider.GetLimbCount(), 0);
        TQPair chain[4];
        // A collider that is not set up has to return before it needs the solver, which is null
        // here.
        EXPECT_FALSE(collider.CorrectLimbByBoneCrc(NameCrc("lFoot[0]"), chain, 3, Vec4(), nullptr));
    }
}

TEST_F(ChoreLimbColliderTest, LimbBoxesFollowTheBodyShapesAndACapsulesBoxLeavesOutItsCaps)
{
    Leg leg;
    struct Case {
        const char* what;
        hkpShape* shape;
        // The capsule's axis runs from z = -0.3 to 0.3 with a radius of 0.1. Its box ends at 0.3,
        // not at 0.4, while x and y still take the radius. The placed box has a half height of
        // 0.05 and is moved up by 0.2, so it spans y = 0.15 to 0.25.
        Vec4 low, high;   // the corners' extremes in the body's frame
    };
    hkTransform moved(hkQuaternion(0, 0, 0, 1), hkVector4(0, 0.2f, 0));
    auto* inner = new hkpBoxShape(hkVector4(0.05f, 0.05f, 0.1f), 0.0f);
    hkpShape* placed = new hkpConvexTransformShape(inner, moved);
    // The transform shape holds a reference of its own to the inner box, so the one from new is
    // given up here.
    inner->removeReference();
    Case const cases[] = {
        {"box", BoxShape(0.05f, 0.06f, 0.1f), Vec4(-0.05f, -0.06f, -0.1f), Vec4(0.05f, 0.06f, 0.1f)},
        {"sphere", new hkpSphereShape(0.07f), Vec4(-0.07f, -0.07f, -0.07f), Vec4(0.07f, 0.07f, 0.07f)},
        {"capsule", new hkpCapsuleShape(hkVector4(0, 0, 0.3f), hkVector4(0, 0, -0.3f), 0.1f), Vec4(-0.1f, -0.1f, -0.3f),
         Vec4(0.1f, 0.1f, 0.3f)},
        {"placed box", placed, Vec4(-0.05f, 0.15f, -0.1f), Vec4(0.05f, 0.25f, 0.1f)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        mWorld.Shutdown();
        ASSERT_TRUE(mWorld.Init());
        mOwner = mWorld.Entity("hero", Vec4());
        World::BoneBody(mWorld.GiveBodies(mOwner), 3, c.shape);
        ChoreLimbCollider collider = SetUpFoot(leg);
        ASSERT_TRUE(collider.IsSetUp());
        ChoreLimbCollider::Limb const& limb = collider.GetLimb(0);
        ASSERT_EQ(limb.ownCornerCount, 8);
        EXPECT_EQ(limb.descendantCornerCount, 0);
        EXPECT_EQ(limb.boneCrc, NameCrc("lFoot[0]"));
        // The extremes start far outside the shapes' sizes, so the first corner replaces both and
        // the eight corners alone decide the result.
        Vec4 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
        for (Vec4 const& p : limb.ownCorners) {
            low = Vec4(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = Vec4(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR((&low.x)[k], (&c.low.x)[k], 1e-5f) << k;
            EXPECT_NEAR((&high.x)[k], (&c.high.x)[k], 1e-5f) << k;
        }
        // Corner 0 takes +x, +y, +z; corner 7 −x, −y, −z.
        EXPECT_NEAR(limb.ownCorners[0].x, c.high.x, 1e-5f);
        EXPECT_NEAR(limb.ownCorners[7].y, c.low.y, 1e-5f);
        EXPECT_NEAR(limb.centre.y, 0.5f * (c.low.y + c.high.y), 1e-5f);
    }
}

// "First" means first in the order the bodies were added, not nearest in the skeleton. Bone 5 is
// added before the toe, so its 0.01 box is taken although the toe, bone 4, lies directly below the
// foot. The thigh side doesn't count: bone 2 is an ancestor.
TEST_F(ChoreLimbColliderTest, TheFirstBodyBelowTheLimbGivesItsSecondBox)
{
    Leg leg(1);   // "b5" hangs below the toe
    Morvek::PhysicsComp* comp = mWorld.GiveBodies(mOwner);
    World::BoneBody(comp, 5, BoxShape(0.01f, 0.01f, 0.01f));
    World::BoneBody(comp, 3, BoxShape(0.05f, 0.05f, 0.1f));
    World::BoneBody(comp, 4, BoxShape(0.04f, 0.02f, 0.03f));
    World::BoneBody(comp, 2, BoxShape(0.3f, 0.3f, 0.3f));   // above the foot: never its second box
    ChoreLimbCollider collider = SetUpFoot(leg);
    ASSERT_TRUE(collider.IsSetUp());
    ChoreLimbCollider::Limb const& limb = collider.GetLimb(0);
    EXPECT_EQ(limb.descendantBone, 5);
    EXPECT_EQ(limb.descendantCornerCount, 8);
    EXPECT_NEAR(limb.descendantCorners[0].x, 0.01f, 1e-6f);
}

// The box has its centre at x = 0.8 and a half extent of 0.5, so its near face is at 0.3. It
// stands on the +x side alone, which is why at most one of the six rays can give a plane. The
// skipped body is keyframed, a kind the rays do see, so its absence comes from the skipping.
TEST_F(ChoreLimbColliderTest, RaysSkipOnlyTheSkippedBodyAndSeeStaticAndKeyframedBodiesOnly)
{
    Leg leg;
    FootBodies();
    // Walls 0.3 from the limb's centre along +x of each kind.
    struct Case {
        const char* what;
        bool ownedByOwner;
        PhysicalWorldSupport::Motion motion;
        bool skipped;
        bool seen;
    };
    for (Case c : {Case{"another's static wall", false, PhysicalWorldSupport::kMotionFixed, false, true},
                   Case{"the character's own wall", true, PhysicalWorldSupport::kMotionFixed, false, true},
                   Case{"the skipped body", true, PhysicalWorldSupport::kMotionKeyframed, true, false},
                   Case{"a keyframed wall", false, PhysicalWorldSupport::kMotionKeyframed, false, true},
                   Case{"a dynamic body", false, PhysicalWorldSupport::kMotionDynamicOnly, false, false}}) {
        SCOPED_TRACE(c.what);
        mWorld.ClearBodies();
        RenID const owner = c.ownedByOwner ? mOwner : mWorld.Entity("wall", Vec4());
        MorvekPhysicsEntity_Havok* wall = mWorld.Box(owner, Vec4(0.8f, 0, 0), Vec4(0.5f, 2, 2), 0.0f, c.motion);
        ChoreLimbCollider collider = SetUpFoot(leg, c.skipped ? wall : nullptr);
        ASSERT_TRUE(collider.IsSetUp());
        collider.GetCollisionPlanes(Vec4(0, 0, 0), Vec4(-1, 0, 0));
        ASSERT_EQ(collider.GetPlaneCount(), c.seen ? 1 : 0);
        if (c.seen) {
            EXPECT_NEAR(collider.GetPlanePoint(0).x, 0.3f, 1e-5f);
            EXPECT_NEAR(collider.GetPlaneNormal(0).x, -1.0f, 1e-5f);   // faces the hips
        }
    }
}

// The ground's top is at y = 0 and the limb's centre 0.2 above it, so the downward ray gives the
// one plane in both runs. Hips at y = -1 turn the normal downward although the ray hit the top
// face: the side of the hips decides, not the side that was hit.
TEST_F(ChoreLimbColliderTest, APlaneIsTurnedToFaceTheHips)
{
    Leg leg;
    FootBodies();
    mWorld.Box(mWorld.Entity("ground", Vec4()), Vec4(0, -0.5f, 0), Vec4(5, 0.5f, 5));
    ChoreLimbCollider collider = SetUpFoot(leg);
    for (float hipsY : {1.0f, -1.0f}) {
        collider.GetCollisionPlanes(Vec4(0, 0.2f, 0), Vec4(0, hipsY, 0));
        ASSERT_EQ(collider.GetPlaneCount(), 1);
        EXPECT_NEAR(collider.GetPlaneNormal(0).y, hipsY, 1e-5f);
    }
}

// The foot's box reaches 0.05 below its bone, so a bone at 0.05 - depth has its underside at
// -depth. A depth of 0.0009 stays under the limit of 0.001 and 0.0011 passes it. The toe's box
// reaches down by just 0.02, so the foot's box is the deeper of the two in these cases.
TEST_F(ChoreLimbColliderTest, OnlyPointsDeeperThanAMillimetreBehindAPlanePush)
{
    Leg leg;
    FootBodies();
    mWorld.Box(mWorld.Entity("ground", Vec4()), Vec4(0, -0.5f, 0), Vec4(5, 0.5f, 5));
    ChoreLimbCollider collider = SetUpFoot(leg);
    Morvek::Animation::IKSolver ik;
    struct Case {
        float depth;  // of the foot box's underside below the ground
        bool pushed;
    };
    for (Case c : {Case{0.0009f, false}, Case{0.0011f, true}, Case{0.03f, true}}) {
        SCOPED_TRACE(c.depth);
        TQPair chain[4];
        chain[0].t = Vec4(0, 1.0f, 0);
        chain[1].t = Vec4(0, 0.5f, 0.05f);
        chain[2].t = Vec4(0, 0.05f - c.depth, 0);
        chain[3].t = Vec4(0, 0.05f - c.depth, 0.1f);
        EXPECT_EQ(collider.CorrectLimb(0, chain, 3, Vec4(0, 1, 0), &ik), c.pushed);
        // Without a push the tolerance is 0: the chain must come back exactly as it was given, not
        // solved again to nearly the same place.
        EXPECT_NEAR(chain[2].t.y, c.pushed ? 0.05f : 0.05f - c.depth, c.pushed ? 2e-3f : 0.0f);
    }
}

TEST_F(ChoreLimbColliderTest, AFootSunkIntoTheGroundEndsOnItsSurfaceWithTheKneeBent)
{
    Leg leg;
    FootBodies();
    mWorld.Box(mWorld.Entity("ground", Vec4()), Vec4(0, -0.5f, 0), Vec4(5, 0.5f, 5));
    // The chore manager sets its collider up from the skeleton's limbs and
    // the entity's bodies.
    mChores.reset(Morvek::ChoreManager::Create(mOwner, ""));
    mChores->SetSkeleton(leg.skeleton.get(), nullptr);
    ChoreLimbCollider* collider = mChores->GetLimbCollider();
    ASSERT_TRUE(collider->IsSetUp());
    ASSERT_EQ(collider->GetLimbCount(), 1);   // only the left foot of the four exists

    TQPair chain[4];
    chain[0].t = Vec4(0, 1.0f, 0);
    chain[1].t = Vec4(0, 0.52f, 0.05f);
    chain[2].t = Vec4(0, 0.02f, 0);   // its underside 0.03 in the ground
    chain[3].t = Vec4(0, 0.02f, 0.1f);
    // The correction writes into chain, so the knee's old place is kept for the comparison below.
    TQPair const knee = chain[1];
    ASSERT_TRUE(collider->CorrectLimbByBoneCrc(NameCrc("lFoot[0]"), chain, 3, Vec4(0, 1, 0), mChores->GetIKSolver()));
    EXPECT_NEAR(chain[2].t.y, 0.05f, 1e-3f);   // the underside on the surface
    EXPECT_NEAR(chain[2].t.x, 0.0f, 1e-3f);
    EXPECT_NEAR(chain[0].t.y, 1.0f, 1e-5f);   // the hip joint stays
    // The foot rises from 0.02 to 0.05, which shortens the way from the hip from 0.98 to 0.95.
    // With a thigh of about 0.483 and a shin of about 0.503 kept at their lengths, the knee has to
    // move from z = 0.05 to about 0.13.
    EXPECT_GT(chain[1].t.z, knee.t.z + 0.01f);   // the knee bent further forward
    EXPECT_FALSE(collider->CorrectLimbByBoneCrc(NameCrc("rFoot[0]"), chain, 3, Vec4(0, 1, 0), mChores->GetIKSolver()));
}

} // namespace
