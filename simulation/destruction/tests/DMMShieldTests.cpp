// The characters' shields: their bodies, the per-frame update's motion,
// fast mode and sweep gates, the slot table, the tet kernels and the sweep
// drag, against a real physics world.
#include "simulation/destruction/tests/DMMShieldTestSupport.h"

#include "DMMNode.h"
#include "DMMObject.h"

#include "physics/MorvekPhysicsCharacter_Havok.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/ShapeBuilding.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <memory>
#include <vector>

namespace DMMTest {
namespace {

using Morvek::DMMComp;
using Morvek::DMMShield;
using Morvek::DMMTetInfo;
using VintraMath::Mat44;
using VintraMath::Vec4;

// Runs character shields against tets whose corners the tests write themselves, then reads back
// slots, body updates, shapes and the number of bodies in the world. Tests that call Update take
// the whole way, from the owner's place and motion through the slot table to bodies joining the
// world. Kernel and slot tests set the centre by hand and call UpdateProxySlots, which stops at
// the pending body updates. The fixture's motion and log.frameTime feed an update, and the frame
// number has to rise because the static sLastSweepFrame is shared by the shields.
class DMMShieldTest : public DMMShieldFixture {
protected:
    // Writes the corners of tet `tet` of the object.
    static void SetTet(DMMComp* comp, int tet, const Vec4& p0, const Vec4& p1, const Vec4& p2, const Vec4& p3)
    {
        // Corners are stored by component, not by point: floats 0 to 3 of a tet are the four x
        // values, 4 to 7 the y values and 8 to 11 the z values. The stride is 16, and the last
        // four floats are left as they were.
        const Vec4 p[4] = {p0, p1, p2, p3};
        float* r = comp->mWorldTets + size_t(tet) * 16;
        for (int k = 0; k < 4; ++k)
            r[k] = p[k].x, r[4 + k] = p[k].y, r[8 + k] = p[k].z;
    }
    // A small tet whose nearest point to the origin is at distance d along x.
    static void SetTetAt(DMMComp* comp, int tet, float d)
    {
        // The tet lies at x >= d and its corner (d, 0, 0) is the point nearest the origin, so for
        // a positive d the squared distance is d * d. SetTetAt with 5 gives 25.
        SetTet(comp, tet, P(d, 0, 0), P(d + 1, 0, 0), P(d, 0, 1), P(d, 1, 0));
    }
    static Vec4 Cross(const Vec4& a, const Vec4& b)
    {
        // Right-handed product with w cleared: x cross y gives z, which is what the frame test
        // compares against.
        return Vec4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
    }
    // A placement keeps its axes in rows 0 to 2 and its translation in row 3, so a row is an axis
    // here and not a column.
    static Vec4 Row(const Mat44& m, int r) { return Vec4(m.m[r][0], m.m[r][1], m.m[r][2], 0.0f); }
};

// --- The shield and its update ---------------------------------------------------------------------------

TEST_F(DMMShieldTest, ConfigureMakesSixteenKeyframedNavigationBodiesThatStayOutOfTheWorld)
{
    // Counted before the character and the shield exist, so the later comparisons cover whatever
    // either of them registers.
    const size_t before = MorvekPhysicsRegistry::Get().entities.size();
    const Morvek::RenID owner = Character("dravn", P(0, 0, 0));
    DMMShield* shield = Shield(owner);
    EXPECT_EQ(MorvekPhysicsRegistry::Get().entities.size(), before + 16);
    for (int k = 0; k < Morvek::kDMMShieldSlots; ++k) {
        MorvekPhysicsEntity_Havok* body = shield->Proxy(k);
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->IsKeyframed());
        // The mask has to be wholly present but other type bits may be set too, while the
        // collision flags on the next line must match exactly.
        EXPECT_EQ(body->GetTypeFlags() & Morvek::kDMMShieldTypeFlags, Morvek::kDMMShieldTypeFlags);
        EXPECT_EQ(body->GetCollisionFlags(), Morvek::kDMMShieldCollisionFlags);
        // Configuring only makes the bodies. They join the world when an update gives them a tet
        // to stand for.
        EXPECT_EQ(body->GetWorld(), nullptr);
    }
    // A second configuration replaces the bodies rather than adding to them.
    shield->Configure(1.8f, 0.6f, 0.9f, 3.6f, 0.3f, 0.5f, 1.0f, owner);
    EXPECT_EQ(MorvekPhysicsRegistry::Get().entities.size(), before + 16);
    // Dropping the fixture's shields destroys them and their bodies, so the shield pointer must
    // not be used after this line.
    mShields.clear();
    EXPECT_EQ(MorvekPhysicsRegistry::Get().entities.size(), before);

    // The switch off: nothing is made, and releasing a shield that was never
    // configured leaves the world as it was.
    Manager().SetTetProxiesEnabled(false);
    // With the switch off the same helper still returns a shield, but Configure leaves it
    // unconfigured and the registry count stays where it was.
    DMMShield* idle = Shield(owner);
    EXPECT_FALSE(idle->IsConfigured());
    const size_t inWorld = BodiesInWorld();
    idle->ReleaseAll();
    EXPECT_EQ(BodiesInWorld(), inWorld);
    EXPECT_EQ(MorvekPhysicsRegistry::Get().entities.size(), before);
    // The countdown stands at its full delay, so a shield that was never configured is not on the
    // verge of a sweep.
    EXPECT_EQ(idle->SweepCountdown(), Morvek::kDMMShieldSweepDelay);
}

// Each case gets a fresh character and shield, waits out the sweep countdown at rest, and then
// makes a single update with the motion under test.
TEST_F(DMMShieldTest, FastModeAndTheSweepTurnOnStrictlyAboveTheirLimits)
{
    struct Case {
        const char* what;
        bool thrown;      // rigid-body source, else the walking character's motion
        Vec4 v;
        float dt;
        bool fast, sweeps;
    };
    // Fast mode belongs to walking motion and the sweep to thrown bodies, both strictly above 15.
    // The sweep also has an upper bound on the path of one frame: 20 a second for a whole second
    // is 20 units and is refused, 19.9 is taken, and 15.5 for a sixtieth is about 0.26 units.
    const Case cases[] = {
        {"walking at 15 across", false, Vec4(15, 0, 0, 0), 1.0f / 60.0f, false, false},
        {"walking just above 15", false, Vec4(15.01f, 0, 0, 0), 1.0f / 60.0f, true, false},
        {"walking very fast never sweeps", false, Vec4(40, 0, 0, 0), 1.0f / 60.0f, true, false},
        {"thrown at 15", true, Vec4(0, 15, 0, 0), 1.0f / 60.0f, false, false},
        {"thrown just above 15 upward", true, Vec4(0, 15.5f, 0, 0), 1.0f / 60.0f, false, true},
        {"thrown 20 in one frame", true, Vec4(0, 20, 0, 0), 1.0f, false, false},
        {"thrown 19.9 in one frame", true, Vec4(0, 19.9f, 0, 0), 1.0f, false, true},
    };
    // One counter runs through the cases. If it restarted, the sLastSweepFrame left by an earlier
    // case could equal a later frame and pass for a sweep.
    uint32_t frame = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Morvek::RenID owner = Character(c.what, P(0, 0, 0));
        DMMShield* shield = Shield(owner);
        motion = Vec4(0, 0, 0, 0);
        log.frameTime = 1.0f / 60.0f;
        // A sweep cannot happen until the countdown is at zero, so without these updates the
        // thrown cases would fail for the wrong reason.
        for (int i = 0; i < Morvek::kDMMShieldSweepDelay; ++i)
            Update(shield, ++frame);
        ASSERT_EQ(shield->SweepCountdown(), 0);
        // Changed after the waiting updates, so a case with a one-second frame has it for its
        // measured update alone.
        log.frameTime = c.dt;
        if (c.thrown)
            Throw(owner, c.v);
        else
            motion = c.v;
        Update(shield, ++frame);
        EXPECT_EQ(shield->IsFast(), c.fast);
        EXPECT_EQ(shield->SlotCapacity(), c.fast ? 4 : 16);
        // Comparing two truth values checks both directions: a sweep that should happen and one
        // that should not.
        EXPECT_EQ(DMMShield::sLastSweepFrame == frame, c.sweeps);
        EXPECT_EQ(shield->LastSource(), c.thrown ? DMMShield::MotionSource::kRigidBody : DMMShield::MotionSource::kCharacter);
    }
}

TEST_F(DMMShieldTest, OneShieldSweepsAFrameAndATeleportBlocksItForSixtyUpdates)
{
    UseSlabMesh(1, 1);
    // The cube is lifted by 3, so at a height of 3.5 the characters fly level with its middle. The
    // second starts one unit before its face at x = 0, and a two-unit step carries it in.
    DMMComp* cube = Slab("cube", 0.0f, 3.0f);
    ASSERT_NE(cube, nullptr);
    const Morvek::RenID first = Character("first", P(10, 3.5f, 0.5f));
    const Morvek::RenID second = Character("second", P(-1, 3.5f, 0.5f));
    DMMShield* a = Shield(first);
    DMMShield* b = Shield(second);
    uint32_t frame = 1;
    // Both shields count down in the same frames, so both are ready to sweep in the frame that
    // follows.
    for (int i = 0; i < Morvek::kDMMShieldSweepDelay; ++i) {
        Update(a, ++frame);
        Update(b, frame);
    }
    // Both fly at 120 along x (two units a frame); only the second's path crosses the cube.
    Throw(first, Vec4(120, 0, 0, 0));
    Throw(second, Vec4(120, 0, 0, 0));
    // The dragger count of a node of the cube is the evidence of a sweep, because sLastSweepFrame
    // does not tell which shield made it.
    const Pixelux::Node* node = cube->mObject->BeginNodes();
    Update(a, ++frame);
    Update(b, frame);
    EXPECT_EQ(DMMShield::sLastSweepFrame, frame);
    EXPECT_EQ(node->GetDraggerCount(), 0u) << "the first shield took the frame's sweep";
    // The second shield is still ready: losing the frame to the first did not cost it its turn.
    Update(b, ++frame);
    EXPECT_GT(node->GetDraggerCount(), 0u) << "the second sweeps in a frame of its own";

    // The reset puts the countdown back to its full length. Update number kDMMShieldSweepDelay
    // brings it to zero, and the one after that is the first that may sweep, hence the delay plus
    // one.
    b->ResetTimer();
    for (int i = 1; i <= Morvek::kDMMShieldSweepDelay + 1; ++i) {
        Update(b, ++frame);
        EXPECT_EQ(DMMShield::sLastSweepFrame == frame, i == Morvek::kDMMShieldSweepDelay + 1) << "update " << i;
    }
}

TEST_F(DMMShieldTest, ACharacterOnASlabMirrorsTheNearestTetsAndLetsThemGoWhenFastOrSuspended)
{
    // Four by two cubes of five tets each make the 40 tets asserted below, more than the 16 slots
    // can hold.
    UseSlabMesh(4, 2);
    DMMComp* slab = Slab("slab", 0.0f);
    ASSERT_NE(slab, nullptr);
    ASSERT_EQ(slab->mTetCount, 40u);
    const Morvek::RenID owner = Character("dravn", P(2, 1, 1));
    DMMShield* shield = Shield(owner, 1.8f, 3.0f);
    Update(shield, 2);
    ASSERT_EQ(shield->SlotCount(), 16);
    EXPECT_EQ(BodiesInWorld(), 16u);
    EXPECT_EQ(boneCalls.size(), 1u);
    // The centre comes from one bone lookup an update. The hips lie 0.9 above the character's own
    // height of 1, which gives the 1.9 expected next.
    EXPECT_EQ(boneCalls.back().crc, NameCrc("hips[0]"));
    EXPECT_NEAR(shield->Centre().y, 1.9f, 1e-5f) << "measured from the hips";
    // Slots are kept nearest first, which is what lets a smaller capacity keep the tets that
    // matter most.
    for (int i = 1; i < shield->SlotCount(); ++i)
        EXPECT_LE(shield->Slot(i - 1).mDistanceSq, shield->Slot(i).mDistanceSq);
    for (int i = 0; i < shield->SlotCount(); ++i) {
        EXPECT_EQ(shield->Slot(i).mObjectRen, slab->mRenID);
        // A proxy takes the slab as its owner while it holds one of its tets, so whatever touches
        // the body is led to the object and not to the character.
        EXPECT_EQ(shield->Slot(i).mProxy->owner, slab->mRenID) << "the proxy stands for the object";
    }

    // 16 is just above the limit of 15, so the capacity falls to 4 and the bodies of the slots
    // given up must leave the world in the same update.
    motion = Vec4(0, 0, 16, 0);
    Update(shield, 3);
    EXPECT_TRUE(shield->IsFast());
    EXPECT_LE(shield->SlotCount(), 4);
    EXPECT_LE(BodiesInWorld(), 4u);
    for (int i = 0; i < shield->SlotCount(); ++i)
        EXPECT_EQ(shield->BodyUpdate(shield->Slot(i).mProxyIndex).qualityKind, 2) << "debris quality while fast";

    motion = Vec4(0, 0, 0, 0);
    Update(shield, 4);
    EXPECT_EQ(shield->SlotCount(), 16);
    // Suspending the owner empties the table at its next update. Clearing the flag is enough to
    // fill it again, with no new configuration.
    Morvek::RenGetRecord(owner)->flags |= Morvek::kRenFlagSuspended;
    Update(shield, 5);
    EXPECT_EQ(shield->SlotCount(), 0);
    EXPECT_EQ(BodiesInWorld(), 0u);
    Morvek::RenGetRecord(owner)->flags &= ~Morvek::kRenFlagSuspended;
    Update(shield, 6);
    EXPECT_EQ(shield->SlotCount(), 16);
    // ReleaseAll takes the bodies out of the world at once, without waiting for another update.
    shield->ReleaseAll();
    EXPECT_EQ(shield->SlotCount(), 0);
    EXPECT_EQ(BodiesInWorld(), 0u);
}

// A shield torn down with its owner while it holds slots takes every body
// out of the world, also when the tet-proxy switch went off meanwhile.
TEST_F(DMMShieldTest, AShieldDeletedWhileHoldingSlotsLeavesNoBodyBehind)
{
    UseSlabMesh(4, 2);
    ASSERT_NE(Slab("slab", 0.0f), nullptr);
    // Taken while no shield exists, so both rounds must come back to this exact count after the
    // delete.
    const size_t before = MorvekPhysicsRegistry::Get().entities.size();
    for (bool switchOff : {false, true}) {
        SCOPED_TRACE(switchOff ? "switch turned off" : "switch on");
        // The switch has to be on when Configure runs, otherwise the shield would have no bodies
        // and the round would prove nothing.
        Manager().SetTetProxiesEnabled(true);
        const Morvek::RenID owner = Character("dravn", P(2, 1, 1));
        // Held by a raw pointer instead of the fixture's list, so that the test decides the moment
        // of destruction, with slots still held.
        auto* shield = new DMMShield;
        shield->Configure(1.8f, 0.6f, 0.9f, 3.6f, 0.3f, 0.5f, 1.0f, owner);
        Update(shield, 2);
        ASSERT_GT(shield->SlotCount(), 0);
        ASSERT_GT(BodiesInWorld(), 0u);
        if (switchOff)
            Manager().SetTetProxiesEnabled(false);
        delete shield;
        EXPECT_EQ(BodiesInWorld(), 0u);
        EXPECT_EQ(MorvekPhysicsRegistry::Get().entities.size(), before);
    }
}

// A walking character meets the shield's bodies in the physics world: it
// stands on the slab, and falls through once the slab's middle is gone.
TEST_F(DMMShieldTest, ACharacterStandsOnTheSlabThroughItsShieldAndFallsThroughAHole)
{
    UseSlabMesh(4, 2);
    DMMComp* slab = Slab("slab", 0.0f);
    ASSERT_NE(slab, nullptr);
    // Half a unit thick around y = -0.5, so the floor's top lies at 0, level with the slab's
    // underside.
    MorvekPhysics::BoxShapeDesc floorShape;
    floorShape.halfExtents = {20.0f, 0.5f, 20.0f};
    std::unique_ptr<MorvekPhysicsEntity_Base> floor(world->CreateBoxBody(true, floorShape, Vec4(0, -0.5f, 0, 0)));

    const Morvek::RenID owner = Character("walker", P(2.2f, 1.2f, 1.0f));
    MorvekPhysics::CapsuleShapeDesc capsule;
    // The end spheres are centred at 0.3 and 1.5 with radius 0.3, so the capsule reaches from 0 to
    // 1.8 and the character's position is that of its feet.
    capsule.radius = 0.3f;
    capsule.end1.y = 0.3f;
    capsule.end2.y = 1.5f;
    MorvekPhysicsCharacter_Havok character;
    ASSERT_TRUE(character.CreateCapsule(&capsule, P(2.2f, 1.2f, 1.0f), world));
    character.owner = owner;
    character.SetCollisionFlags(MorvekCollisionFlags::kAll | MorvekCollisionFlags::kNavigation |
                                MorvekCollisionFlags::kStickyNavigation);
    DMMShield* shield = Shield(owner);
    const float dt = 1.0f / 60.0f;
    log.frameTime = dt;
    uint32_t frame = 1;
    // The order of a step matters. The character's position is first copied to the owner, the
    // shield then gathers the tets around it, and the character moves and the world steps against
    // those bodies. Without the copy the shield would stay around the starting point.
    const auto run = [&](float seconds, float vx) {
        for (int i = 0; i < int(seconds / dt + 0.5f); ++i) {
            Vec4 at;
            character.GetPosition(at);
            Mat44& m = Morvek::RenGetRecord(owner)->location->matrix;
            m.m[3][0] = at.x, m.m[3][1] = at.y, m.m[3][2] = at.z;
            motion = Vec4(vx, 0, 0, 0);
            Update(shield, ++frame);
            // A steady fall of 4 a second is asked for in every step, so standing still means that
            // something holds the character up. One second is enough for the one unit down to the
            // floor.
            character.SetLinearVelocity(Vec4(vx, -4.0f, 0, 0));
            character.Update(dt, nullptr);
            world->Step(dt, true);
        }
        Vec4 at;
        character.GetPosition(at);
        return at;
    };
    // Half a unit a second for one second takes x from 2.2 to about 2.7, past the 2.5 checked
    // below.
    const Vec4 standing = run(1.0f, 0.5f);
    EXPECT_GT(shield->SlotCount(), 0);
    // The physics world rounds every hull by its convex radius: the top the
    // character meets lies that much above the slab's.
    EXPECT_NEAR(standing.y, 1.0f + MorvekPhysics::Shapes::kConvexRadius, 0.05f) << "on the slab's top";
    EXPECT_GT(standing.x, 2.5f) << "walking across it";

    // The middle cubes of the slab leave (their tets far below the floor).
    for (uint32_t t = 0; t < slab->mTetCount; ++t) {
        // Tets are numbered five to a cube and cubes four to a row: tet 7 is in cube 1, column 1,
        // and tet 32 in cube 6, column 2. Dropping columns 1 and 2 opens the slab from x = 1 to 3,
        // around the character.
        const uint32_t cube = t / 5, cx = cube % 4;
        if (cx == 1 || cx == 2)
            for (int k = 0; k < 4; ++k)
                slab->mWorldTets[16 * t + 4 + k] -= 100.0f;
    }
    const Vec4 fallen = run(1.0f, 0.0f);
    EXPECT_NEAR(fallen.y, 0.0f, 0.05f) << "down on the floor through the hole";
}

// --- Kernels ----------------------------------------------------------------------------------------------

TEST_F(DMMShieldTest, TheDistanceToATetIsZeroInsideAndToTheNearestFeatureOutside)
{
    // The cube serves only as an object with storage for tet 0, whose corners are overwritten.
    UseSlabMesh(1, 1);
    DMMComp* cube = Slab("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    SetTet(cube, 0, P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1));
    DMMShield* shield = Shield(Character("dravn", P(0, 0, 0)));
    struct Case {
        const char* what;
        Vec4 centre;
        float distanceSq;
    };
    // Beyond a vertex: from (3, -1, 0) the nearest point is (1, 0, 0), and 2 * 2 + 1 * 1 = 5.
    // Beside an edge: from (0.5, -1, -1) it is (0.5, 0, 0), and 1 + 1 = 2.
    const Case cases[] = {
        {"inside", P(0.1f, 0.1f, 0.1f), 0.0f},
        {"on a face", P(0.2f, 0.0f, 0.2f), 0.0f},
        {"beyond a vertex", P(3, -1, 0), 5.0f},
        {"beyond the origin vertex", P(-1, -1, -1), 3.0f},
        {"below the bottom face", P(0.2f, -2.0f, 0.2f), 4.0f},
        {"beside an edge", P(0.5f, -1.0f, -1.0f), 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shield->SetCentre(c.centre);
        EXPECT_NEAR(shield->GetTetDistanceSq(DMMTetInfo{0, cube->mRenID}), c.distanceSq, 1e-4f);
    }
}

TEST_F(DMMShieldTest, ARigidlyMovedTetIsFollowedByItsFrameAndAChangedVolumeRebuildsTheProxy)
{
    UseSlabMesh(1, 1);
    DMMComp* cube = Slab("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    DMMShield* shield = Shield(Character("dravn", P(0, 0, 0)));
    shield->SetCentre(P(-5, 0, 0));
    const std::vector<DMMTetInfo> one{{0, cube->mRenID}};
    SetTet(cube, 0, P(0, 0, 0), P(1, 0, 0), P(0, 0, 1), P(0, 1, 0));
    shield->UpdateProxySlots(one);
    ASSERT_EQ(shield->SlotCount(), 1);
    // The reference is read again after the second UpdateProxySlots, so it relies on slot 0
    // keeping its storage between updates.
    const DMMShield::ProxySlot& slot = shield->Slot(0);
    EXPECT_NEAR(slot.mVolume, 1.0f / 6.0f, 1e-6f);
    EXPECT_NE(shield->BodyUpdate(slot.mProxyIndex).geometry, nullptr);
    EXPECT_TRUE(shield->BodyUpdate(slot.mProxyIndex).addToWorld);

    // Turned a quarter about y and moved: the target is the tet's own frame at p0.
    const Vec4 p0 = P(3, 2, 1);
    SetTet(cube, 0, p0, P(3, 2, 0), P(4, 2, 1), P(3, 3, 1));
    shield->UpdateProxySlots(one);
    const auto& u = shield->BodyUpdate(slot.mProxyIndex);
    ASSERT_NE(u.keyframeTarget, nullptr);
    EXPECT_NEAR(slot.mVolume, 1.0f / 6.0f, 1e-6f) << "moved, not rebuilt";
    const Mat44& target = *u.keyframeTarget;
    // The first axis follows p0 to p1, here (0, 0, -1). The third is the base's normal turned
    // towards p3, (0, 1, 0), and the second is their product, (-1, 0, 0). It points away from p2
    // because this winding needs the normal turned round.
    const Vec4 expected[4] = {Vec4(0, 0, -1, 0), Vec4(-1, 0, 0, 0), Vec4(0, 1, 0, 0), p0};
    for (int r = 0; r < 4; ++r)
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(target.m[r][a], (&expected[r].x)[a], 1e-5f) << "row " << r;

    // Filled at volume 1 (legs 2, 1 and 3), then squashed or stretched by moving p3.
    struct Case {
        float height;    // of p3 above the face p0 p1 p2: the share of the filled volume
        bool rebuilt;
    };
    // The base has area 3, so the volume equals the height of p3. A tenth of change either way is
    // still accepted and anything beyond it rebuilds.
    const Case cases[] = {{0.9f, false}, {0.89f, true}, {1.1f, false}, {1.11f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        SetTet(cube, 0, P(0, 0, 0), P(2, 0, 0), P(0, 0, 3), P(0, 1, 0));
        // Emptying the table makes the next call fill the slot anew at volume 1. Otherwise the
        // corners would be compared with the volume left by the previous case.
        shield->ReleaseAll();
        shield->UpdateProxySlots(one);
        ASSERT_EQ(shield->BodyUpdate(shield->Slot(0).mProxyIndex).keyframeTarget, nullptr);
        ASSERT_FLOAT_EQ(shield->Slot(0).mVolume, 1.0f);
        SetTet(cube, 0, P(0, 0, 0), P(2, 0, 0), P(0, 0, 3), P(0, c.height, 0));
        shield->UpdateProxySlots(one);
        ASSERT_EQ(shield->SlotCount(), 1);
        const auto& v = shield->BodyUpdate(shield->Slot(0).mProxyIndex);
        EXPECT_EQ(v.keyframeTarget == nullptr, c.rebuilt) << "a rebuild places the new shape instead of keying";
        // A proxy that is kept also keeps the volume it was filled at, so slow changes add up
        // against that volume and are not forgiven frame by frame.
        EXPECT_NEAR(shield->Slot(0).mVolume, c.rebuilt ? c.height : 1.0f, 1e-6f);
        if (c.rebuilt) {
            EXPECT_NE(v.geometry, nullptr);
            EXPECT_TRUE(v.removeFromWorld && v.addToWorld) << "the body leaves and joins again with its new shape";
        }
    }
}

TEST_F(DMMShieldTest, TheFrameOfATetWoundTheOtherWayStillPointsAtItsFourthCornerAndIsRightHanded)
{
    UseSlabMesh(1, 1);
    DMMComp* cube = Slab("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    DMMShield* shield = Shield(Character("dravn", P(0, 0, 0)));
    shield->SetCentre(P(-5, 0, 0));
    // The two fourth corners lie on opposite sides of the base, so one of the tets is wound
    // against the other. With p1 on x and p2 on z the raw normal is (0, -1, 0), which has to be
    // turned for the first and kept for the second.
    const Vec4 p0 = P(0, 0, 0), p3s[2] = {P(0.2f, 1, 0.3f), P(0.2f, -1, 0.3f)};
    for (const Vec4& p3 : p3s) {
        SCOPED_TRACE(p3.y);
        SetTet(cube, 0, p0, P(1, 0, 0), P(0, 0, 1), p3);
        shield->ReleaseAll();
        shield->UpdateProxySlots({{0, cube->mRenID}});
        ASSERT_EQ(shield->SlotCount(), 1);
        const Mat44& f = shield->Shape(shield->Slot(0).mProxyIndex).mPlacement;
        const Vec4 x = Row(f, 0), y = Row(f, 1), z = Row(f, 2), xy = Cross(x, y);
        EXPECT_GT(z.x * p3.x + z.y * p3.y + z.z * p3.z, 0.0f);
        EXPECT_NEAR(xy.x, z.x, 1e-5f);
        EXPECT_NEAR(xy.y, z.y, 1e-5f);
        EXPECT_NEAR(xy.z, z.z, 1e-5f);
        // The shape is the tet in that frame: its fourth corner lies above the base.
        EXPECT_GT(shield->Shape(shield->Slot(0).mProxyIndex).mCorners[3][2], 0.0f);
    }
}

// --- Slots ------------------------------------------------------------------------------------------------

TEST_F(DMMShieldTest, ATetThatStaysInTheBoxKeepsItsProxyFromFrameToFrame)
{
    UseSlabMesh(4, 2);
    DMMComp* slab = Slab("slab", 0.0f);
    ASSERT_NE(slab, nullptr);
    DMMShield* shield = Shield(Character("dravn", P(2.5f, 1, 0.5f)), 1.8f, 0.2f);   // over one cube: five tets at most
    Update(shield, 2);
    ASSERT_GT(shield->SlotCount(), 0);
    // Bodies are remembered by pointer, because a tet may change its place in the sorted table and
    // still keep its proxy.
    std::vector<const MorvekPhysicsEntity_Havok*> held;
    for (int i = 0; i < shield->SlotCount(); ++i)
        held.push_back(shield->Slot(i).mProxy);
    // The material sags a little (within a tenth of its volume) and the next frames only key the bodies.
    for (uint32_t t = 0; t < slab->mTetCount; ++t)
        for (int k = 0; k < 4; ++k)
            slab->mWorldTets[16 * t + 4 + k] -= 0.01f;
    for (uint32_t frame = 3; frame < 6; ++frame) {
        Update(shield, frame);
        ASSERT_EQ(size_t(shield->SlotCount()), held.size());
        for (int i = 0; i < shield->SlotCount(); ++i) {
            EXPECT_NE(std::find(held.begin(), held.end(), shield->Slot(i).mProxy), held.end());
            const auto& u = shield->BodyUpdate(shield->Slot(i).mProxyIndex);
            // A frame that merely keys a body sets a target and neither sends geometry nor asks to
            // join the world again.
            EXPECT_EQ(u.geometry, nullptr);
            EXPECT_FALSE(u.addToWorld);
            EXPECT_NE(u.keyframeTarget, nullptr);
        }
    }
}

TEST_F(DMMShieldTest, AFullTableAdmitsOnlyStrictlyNearerTetsAndEqualDistancesKeepTheirOrder)
{
    UseSlabMesh(4, 2);
    DMMComp* slab = Slab("slab", 0.0f);
    ASSERT_NE(slab, nullptr);
    DMMShield* shield = Shield(Character("dravn", P(0, 0, 0)));
    shield->SetCentre(P(0, 0, 0));
    // 20 candidates: tets 0..15 at 5..20 fill the table; 16 at exactly the
    // farthest slot's 20 stays out; 17 and 18 at 4.5 (in that order) and 19
    // at 1 push out 20, 19 and 18.
    std::vector<DMMTetInfo> infos;
    for (int i = 0; i < 16; ++i)
        SetTetAt(slab, i, float(i + 5));
    SetTetAt(slab, 16, 20.0f);
    SetTetAt(slab, 17, 4.5f);
    SetTetAt(slab, 18, 4.5f);
    SetTetAt(slab, 19, 1.0f);
    // Candidates are offered in index order, and that order settles ties: 17 comes before 18 at
    // the same 4.5.
    for (int i = 0; i < 20; ++i)
        infos.push_back({i, slab->mRenID});
    shield->UpdateProxySlots(infos);
    ASSERT_EQ(shield->SlotCount(), 16);
    // Tets 0 to 12 lie at 5 to 17 and survive, while 13, 14 and 15 at 18, 19 and 20 make room for
    // the three nearer ones.
    const int expected[16] = {19, 17, 18, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(shield->Slot(i).mTetIndex, expected[i]) << "slot " << i;
    EXPECT_EQ(BodiesInWorld(), 0u) << "nothing joins the world before the batch is applied";
}

TEST_F(DMMShieldTest, OnceBrokenAnObjectThatAsksForHeldIslandsOffersOnlyAnchoredOrFrozenOnes)
{
    UseSlabMesh(1, 1);
    DMMComp* cube = Slab("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    DMMShield* shield = Shield(Character("dravn", P(0, 0, 0)));
    shield->SetCentre(P(-5, 0.5f, 0.5f));
    const std::vector<DMMTetInfo> all{{0, cube->mRenID}, {1, cube->mRenID}, {2, cube->mRenID}};
    struct Case {
        const char* what;
        bool asks, broken, anchored;
        int admitted;
    };
    // Only the object that asks, is broken and has no held node is turned away. Either of the
    // other two conditions alone lets its tets through.
    const Case cases[] = {
        {"unbroken", true, false, false, 3},
        {"broken, loose islands", true, true, false, 0},
        {"broken, anchored island", true, true, true, 3},
        {"broken, not asking", false, true, false, 3},
    };
    const uint32_t nodes = cube->mNodeCount;
    Pixelux::Object* object = cube->mObject;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shield->ReleaseAll();
        // Both states are cleared on every node, because the anchor set by one case would hold the
        // island in the next.
        object->ClearNodeStates(object->BeginNodes(), object->BeginNodes() + object->GetNumNodes(),
                                Pixelux::kNodeAnchored | Pixelux::kNodeFrozen);
        cube->mFlags2 = c.asks ? (cube->mFlags2 | Morvek::kDMM2HeldIslandsOnly) : (cube->mFlags2 & ~Morvek::kDMM2HeldIslandsOnly);
        cube->mNodeCount = c.broken ? nodes + 1 : nodes;   // the kit object no longer has the nodes it was built with
        // One anchored node is enough for all three tets, since the cube's nodes still form one
        // island.
        if (c.anchored)
            object->BeginNodes()->SetNodeState(Pixelux::kNodeAnchored);
        shield->UpdateProxySlots(all);
        EXPECT_EQ(shield->SlotCount(), c.admitted);
    }
    // The component gets its true node count back before the fixture takes it down.
    cube->mNodeCount = nodes;
}

// --- Sweep drag -------------------------------------------------------------------------------------------

TEST_F(DMMShieldTest, TheSweepDragsEveryObjectOnThePathWakingSleepersAndEmptiesTheirHitLists)
{
    UseSlabMesh(1, 1);
    std::vector<DMMComp*> cubes;
    // Unit cubes at x = 0, 2, 4 and so on up to 66, with a gap of one unit between neighbours.
    for (int i = 0; i < 34; ++i)
        cubes.push_back(Slab(("cube" + std::to_string(i)).c_str(), float(2 * i)));
    for (DMMComp* c : cubes)
        ASSERT_NE(c, nullptr);
    cubes[1]->mFlags2 |= Morvek::kDMM2DisabledUntilImpact;   // asleep until struck
    const Morvek::RenID owner = Character("thrown", P(-2, 0.5f, 0.5f));
    Throw(owner, Vec4(60, 0, 0, 0));
    DMMShield* shield = Shield(owner);
    struct Case {
        const char* what;
        float toX;
        int dragged;   // the first this many cubes
    };
    // A path ending at 5.5 crosses the cubes at 0, 2 and 4 and stops short of the one at 6. The
    // long path crosses all 34, but one sweep drags at most 32 objects, the first along the way.
    const Case cases[] = {{"through three", 5.5f, 3}, {"through all 34", 70.0f, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> before;
        for (DMMComp* cube : cubes)
            before.push_back(cube->mObject->BeginNodes()->GetDraggerCount());
        // Called directly, so the speed, countdown and one-sweep-a-frame gates of Update play no
        // part here.
        Morvek::DoDMMShieldSweptShapeDragger(shield, P(-2, 0.5f, 0.5f), P(c.toX, 0.5f, 0.5f));
        for (size_t i = 0; i < cubes.size(); ++i) {
            const bool moved = cubes[i]->mObject->BeginNodes()->GetDraggerCount() > before[i];
            EXPECT_EQ(moved, int(i) < c.dragged) << "cube " << i;
            EXPECT_TRUE(cubes[i]->mHitTets.empty()) << "cube " << i;
        }
        // The first sweep wakes the sleeping cube and it stays awake for the second. Its drag is
        // checked above like that of the others.
        EXPECT_EQ(cubes[1]->mFlags2 & Morvek::kDMM2DisabledUntilImpact, 0u);
    }
}

} // namespace
} // namespace DMMTest
