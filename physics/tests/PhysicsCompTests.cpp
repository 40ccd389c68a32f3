/*
 * Drives physics components the way the game does: an entity is created, the manager hands out its
 * component, bodies are attached by hand or built from an asset, and then component calls or the
 * manager's MoveAll and UpdateAll passes run and the resulting Havok bodies are read back. The
 * fixtures stack up, adding a manager, then a floor, then a fake spine, with a separate branch for
 * bodies built from a catalog asset. The entity table, the global manager pointer, the component
 * list, the scaled body cache and the catalog outlive a single test, so each fixture has to undo
 * what it set up.
 */
#include "physics/CollisionListeners.h"
#include "physics/MorvekPhysicsCharacter_Havok.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "tests/support/HkxWriter.h"
#include "tests/support/Mutator.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

namespace {

using namespace MorvekCollisionFlags;
using Morvek::PhysicsComp;
using Morvek::PhysicsCompFlags::kImpedesNavigation;

// A physics world, the entity table and a component manager over them.
class PhysicsCompTest : public PhysicsFixture {
protected:
    // The entity table has to exist before the manager, because components are made for handles
    // looked up in it. The manager is given the address of the clock, not its value, so a test
    // moves game time simply by assigning to the member.
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        Morvek::RenInitTable(false);
        comps = std::make_unique<Morvek::PhysicsManager>();
        Morvek::gpPhysicsManager = comps.get();
        comps->SetGameClock(&clock);
    }
    // Components go first, while the entity table and the world their bodies stand in still exist.
    // A derived fixture may already have reset the manager, in which case the reset here does
    // nothing.
    void TearDown() override
    {
        comps.reset();
        Morvek::gpPhysicsManager = nullptr;
        Morvek::RenDisposeTable();
        PhysicsFixture::TearDown();
    }
    // Hands back the handle and not the record, since the handle is what components are looked up
    // by and what goes stale when the entity is destroyed.
    uint32_t NewRen(const char* name) { return Morvek::RenCreate(name, 0)->renID; }
    // A component with one dynamic box in the world, counted by the component.
    PhysicsComp* CompWithBox(const char* name, float y = 5.0f)
    {
        // Wires a body up by hand. The owner handle lets a search lead from the body back to the
        // component, and the shared counters let the component know how many bodies of each motion
        // kind it has. The entry holds the body, a name key of 1, a bone index of -1 for no bone,
        // and a state of 1, which marks a body that drives its entity.
        PhysicsComp* comp = comps->GetOrCreatePhysicsComp(NewRen(name));
        MorvekPhysicsEntity_Havok* body = Cube(hkpMotion::MOTION_DYNAMIC, y);
        EXPECT_TRUE(world->AddEntity(body));
        body->owner = comp->renID;
        body->SetCollisionTypeCountData(comp->typeCounts);
        comp->bodies.push_back({body, 1u, -1, 1});
        return comp;
    }

    // Game time in seconds, read by the manager through a pointer. It is declared before the
    // manager so that it is also destroyed after it.
    float clock = 0.0f;
    std::unique_ptr<Morvek::PhysicsManager> comps;
};

// Covers the whole life of a handle. A handle of 0 gets no component, asking twice gives the same
// one, and creation marks the entity record as having physics. Destroying the component leaves the
// entity alive, so the entity must be destroyed as well before its handle counts as stale.
TEST_F(PhysicsCompTest, OneComponentPerLiveHandleAndANewOneWhenTheSlotIsReused)
{
    EXPECT_EQ(comps->GetOrCreatePhysicsComp(0), nullptr);
    const uint32_t first = NewRen("crate");
    PhysicsComp* comp = comps->GetOrCreatePhysicsComp(first);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comps->GetOrCreatePhysicsComp(first), comp);
    EXPECT_EQ(comps->FindPhysicsComp(first), comp);
    EXPECT_NE(Morvek::RenGetRecord(first)->flags2 & Morvek::kRenHasPhysics, 0u);
    EXPECT_EQ(PhysicsComp::ListHead(), comp);

    comps->DestroyComp(first);
    EXPECT_EQ(comps->FindPhysicsComp(first), nullptr);
    EXPECT_EQ(PhysicsComp::LiveCount(), 0);
    Morvek::RenDestroy(first);
    EXPECT_EQ(comps->GetOrCreatePhysicsComp(first), nullptr);  // stale handle

    const uint32_t second = NewRen("barrel");
    // The slot is the low 16 bits of the handle. Unless the slot really is reused, the last check
    // would prove nothing, so this is asserted and not merely expected.
    ASSERT_EQ(second & 0xFFFF, first & 0xFFFF);  // the same slot, a new handle
    PhysicsComp* fresh = comps->GetOrCreatePhysicsComp(second);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->renID, second);
    // The new component sits in the slot the old handle pointed at, yet the old handle must not
    // reach it: the lookup compares the full handle, not just the slot.
    EXPECT_EQ(comps->FindPhysicsComp(first), nullptr);
}

// New components are pushed at the head of a doubly linked list, so a, b, c reads back as c, b, a.
// Taking out b from the middle has to mend both directions, c to a and a back to c.
TEST_F(PhysicsCompTest, TheLiveListHoldsEveryComponentUntilAllAreDestroyed)
{
    PhysicsComp* a = comps->GetOrCreatePhysicsComp(NewRen("a"));
    PhysicsComp* b = comps->GetOrCreatePhysicsComp(NewRen("b"));
    PhysicsComp* c = comps->GetOrCreatePhysicsComp(NewRen("c"));
    EXPECT_EQ(PhysicsComp::ListHead(), c);
    EXPECT_EQ(c->next, b);
    EXPECT_EQ(b->next, a);
    comps->DestroyComp(b->renID);  // from the middle
    EXPECT_EQ(c->next, a);
    EXPECT_EQ(a->previous, c);
    // Planted by hand so that the last check reads a value DestroyAllComps itself put back,
    // restarting the settling period.
    comps->settleCounter = 3;
    comps->DestroyAllComps();
    EXPECT_EQ(PhysicsComp::ListHead(), nullptr);
    EXPECT_EQ(PhysicsComp::LiveCount(), 0);
    EXPECT_EQ(comps->settleCounter, Morvek::PhysicsManager::kSettleFrames);
}

// The way from a body to its component goes through the owner handle and not through a stored
// pointer, so a body that outlives its entity finds nothing instead of a dead component.
TEST_F(PhysicsCompTest, ABodyFindsItsComponentThroughItsOwner)
{
    PhysicsComp* comp = CompWithBox("crate");
    EXPECT_EQ(comps->GetPhysicsCompOfEntity(comp->FirstBody()), comp);
    const uint32_t ren = comp->renID;
    // This body joins neither the world nor the component's body list, so it survives DestroyComp
    // and the test has to delete it.
    MorvekPhysicsEntity_Havok* loose = Cube(hkpMotion::MOTION_DYNAMIC, 0.0f);
    loose->owner = ren;
    comps->DestroyComp(ren);
    Morvek::RenDestroy(ren);
    EXPECT_EQ(comps->GetPhysicsCompOfEntity(loose), nullptr);
    delete loose;
}

// Walks through the pairs the filter must decide: body against body, body against character, and
// character against character. Two objects of one entity never collide here, but two objects
// without an entity do, so having no owner must not count as having the same owner.
TEST_F(PhysicsCompTest, TheGamesFilterKeepsAnEntitysBodyFromItsCharacterAndHonoursIgnoredEntities)
{
    PhysicsComp* first = CompWithBox("walker");
    PhysicsComp* second = CompWithBox("crate", 8.0f);
    auto* firstBody = dynamic_cast<MorvekPhysicsEntity_Havok*>(first->FirstBody());
    auto* secondBody = dynamic_cast<MorvekPhysicsEntity_Havok*>(second->FirstBody());
    // Phantoms stand in for the characters. The last one is given no owner, to be paired with an
    // equally ownerless body.
    MorvekPhysicsPhantomObject firstCharacter, secondCharacter, nobodysCharacter;
    firstCharacter.owner = first->renID;
    secondCharacter.owner = second->renID;
    MorvekPhysicsEntity_Havok* loose = Cube(hkpMotion::MOTION_DYNAMIC, 0.0f);
    RenCollisionFilter filter;

    EXPECT_FALSE(filter.ShouldCollide(firstBody, &firstCharacter));
    EXPECT_TRUE(filter.ShouldCollide(secondBody, &firstCharacter));
    EXPECT_TRUE(filter.ShouldCollide(loose, &nobodysCharacter));  // no entity on either side
    EXPECT_TRUE(filter.ShouldCollide(firstBody, secondBody));

    // The walker ignores the crate for its bodies only.
    ASSERT_TRUE(first->AddIgnoredRen(second->renID, Morvek::kMyEntities));
    EXPECT_FALSE(filter.ShouldCollide(firstBody, secondBody));
    EXPECT_FALSE(filter.ShouldCollide(secondBody, firstBody));
    EXPECT_TRUE(filter.ShouldCollide(secondBody, &firstCharacter));
    EXPECT_TRUE(filter.ShouldCollide(&firstCharacter, &secondCharacter));
    EXPECT_TRUE(filter.ShouldCollide(firstBody, loose));

    // And then for its character too.
    ASSERT_TRUE(first->AddIgnoredRen(second->renID, Morvek::kMyCharacters));
    EXPECT_FALSE(filter.ShouldCollide(secondBody, &firstCharacter));
    EXPECT_FALSE(filter.ShouldCollide(&secondCharacter, &firstCharacter));
    EXPECT_FALSE(filter.ShouldCollide(firstBody, &secondCharacter));  // still for its bodies

    // A destroyed entity's component no longer decides anything.
    const uint32_t secondRen = second->renID;
    // Emptying the list first keeps the body out of the component's destruction, so it can still
    // be shown to the filter afterwards. It also means the test must take it out of the world and
    // delete it itself.
    second->bodies.clear();
    secondBody->ResetCollisionTypeCountData();   // the counters live in the component that goes
    comps->DestroyComp(secondRen);
    Morvek::RenDestroy(secondRen);
    EXPECT_TRUE(filter.ShouldCollide(secondBody, &firstCharacter));
    world->RemoveEntity(secondBody);
    delete secondBody;
    delete loose;
}

// There are two slots, each with an entity, a merged mask and a count of adds. Entity 100 is added
// twice and 200 once, which fills both, so 300 is refused. Each of the three successful adds bumps
// the refresh counter, while the refused handle 0 and the refused 300 do not, hence the plus
// three.
TEST_F(PhysicsCompTest, TwoIgnoredEntitiesAtMostEachCountedByItsAdds)
{
    PhysicsComp* comp = CompWithBox("crate");
    const int refreshes = comp->ignoredRefreshCount;
    EXPECT_FALSE(comp->AddIgnoredRen(0, Morvek::kMyEntities));
    EXPECT_TRUE(comp->AddIgnoredRen(100, Morvek::kMyEntities));
    EXPECT_TRUE(comp->AddIgnoredRen(100, Morvek::kMyCharacters));
    EXPECT_TRUE(comp->AddIgnoredRen(200, Morvek::kMyEntities));
    EXPECT_FALSE(comp->AddIgnoredRen(300, Morvek::kMyEntities));
    EXPECT_EQ(comp->ignoredRefreshCount, refreshes + 3);

    EXPECT_FALSE(comp->IsCollisionWithRenAllowed(100, Morvek::kMyCharacters));
    EXPECT_FALSE(comp->IsCollisionWithRenAllowed(200, Morvek::kMyEntities));
    EXPECT_TRUE(comp->IsCollisionWithRenAllowed(200, Morvek::kMyCharacters));
    // An entity in neither slot is allowed for both kinds at once, even though an earlier add of
    // it was attempted and refused.
    EXPECT_TRUE(comp->IsCollisionWithRenAllowed(300, Morvek::kMyEntities | Morvek::kMyCharacters));

    comp->RemoveIgnoredRen(100, false);  // added twice: still ignored
    EXPECT_FALSE(comp->IsCollisionWithRenAllowed(100, Morvek::kMyEntities));
    comp->RemoveIgnoredRen(100, false);
    EXPECT_TRUE(comp->IsCollisionWithRenAllowed(100, Morvek::kMyEntities));
    EXPECT_TRUE(comp->AddIgnoredRen(300, Morvek::kMyEntities));  // the freed slot

    // Entity 200 now has a count of 2. A plain removal would leave 1 and keep it ignored, so the
    // next line shows that a forced removal skips the counting.
    comp->AddIgnoredRen(200, Morvek::kMyEntities);
    comp->RemoveIgnoredRen(200, true);  // forced: one removal empties it
    EXPECT_TRUE(comp->IsCollisionWithRenAllowed(200, Morvek::kMyEntities));
    comp->ClearIgnoredRens();
    EXPECT_TRUE(comp->IsCollisionWithRenAllowed(300, Morvek::kMyEntities));
}

// The flag word also has bits that these calls must not touch. Both 0x1000 and 0x2000 lie outside
// the settable set, so they are dropped silently, even when they arrive together with a valid bit
// such as the gravity one.
TEST_F(PhysicsCompTest, CollisionFlagsReachOnlyTheElevenComponentBits)
{
    PhysicsComp* comp = comps->GetOrCreatePhysicsComp(NewRen("crate"));
    comp->SetMotionState(Morvek::kMotionMayGoDynamic);
    const uint32_t before = comp->flags;
    comp->SetCollisionFlags(0x1000, true);
    EXPECT_EQ(comp->flags, before);
    EXPECT_FALSE(comp->TestCollisionFlags(0x1000));
    comp->SetCollisionFlags(Morvek::PhysicsCompFlags::kGravityDisabled | 0x2000, true);
    EXPECT_TRUE(comp->TestCollisionFlags(Morvek::PhysicsCompFlags::kGravityDisabled));
    EXPECT_EQ(comp->GetMotionState(), Morvek::kMotionMayGoDynamic);
    // Clears with every bit set. Only the gravity bit may go, and the word must come back to
    // exactly what it was, with the motion state intact.
    comp->SetCollisionFlags(0xFFFFFFFFu, false);
    EXPECT_EQ(comp->flags, before);
}

// Speed decides whether a toggling body takes part in navigation collision: below 3 it does, from
// 3 upwards it does not. The component's state, its impedes-navigation flag, the body's type flags
// and its collision flags must all change together.
TEST_F(PhysicsCompTest, ANavigationTogglingBodyLeavesNavigationAtThreeAndReturnsBelow)
{
    PhysicsComp* comp = CompWithBox("crate");
    auto* body = static_cast<MorvekPhysicsEntity_Havok*>(comp->FirstBody());
    comp->UpdateNavigationCollision(0.0f);  // not toggling: nothing
    EXPECT_EQ(comp->GetNavigationCollisionState(), 0u);

    // The second argument is the state to start in, and it applies without waiting for an update.
    comp->SetNavigationCollisionToggle(true, 1);  // enters at once
    EXPECT_EQ(comp->GetNavigationCollisionState(), 1u);
    EXPECT_TRUE(comp->TestCollisionFlags(kImpedesNavigation));
    EXPECT_EQ(body->GetTypeFlags() & (kNavigation | kPlayerNavigation), kNavigation | kPlayerNavigation);
    EXPECT_EQ(body->GetCollisionFlags() & kKeyframedBodyPart, 0u);

    struct Step {
        float speed;
        uint32_t state;
    };
    // The order matters, since each step starts from the state the last one left. 2.99 stays in, a
    // NaN also stays in because it does not count as fast, 3.0 leaves, 5.0 stays out, and 2.99
    // comes back at once, so there is no gap between the speeds for leaving and returning.
    const Step steps[] = {{2.99f, 1}, {std::numeric_limits<float>::quiet_NaN(), 1}, {3.0f, 0}, {5.0f, 0}, {2.99f, 1}};
    for (const Step& step : steps) {
        comp->UpdateNavigationCollision(step.speed);
        EXPECT_EQ(comp->GetNavigationCollisionState(), step.state) << step.speed;
        EXPECT_EQ(comp->TestCollisionFlags(kImpedesNavigation), step.state == 1) << step.speed;
        EXPECT_EQ((body->GetTypeFlags() & kNavigation) != 0, step.state == 1) << step.speed;
        EXPECT_EQ((body->GetCollisionFlags() & kKeyframedBodyPart) != 0, step.state == 0) << step.speed;
    }
    // The last step above ended in state 1, so switching the toggle off here really has something
    // to leave.
    comp->SetNavigationCollisionToggle(false, 0);  // leaves, then stops toggling
    EXPECT_EQ(comp->GetNavigationCollisionState(), 0u);
    EXPECT_FALSE(comp->TogglesNavigationCollision());
}

// Tells two kinds of zero apart. A component without bodies reports a direction of plus z with
// speed 0, so a caller still gets a unit vector, while a body at rest reports a zero direction
// with speed 0.
TEST_F(PhysicsCompTest, VelocityOfAZeroSpeedHasNoDirectionAndNoBodyKeepsUp)
{
    PhysicsComp* empty = comps->GetOrCreatePhysicsComp(NewRen("empty"));
    VintraMath::Vec4 direction;
    // A value no speed can have, so the check below proves that the call wrote to it.
    float speed = -1.0f;
    empty->GetVelocityDirectionAndSpeed(direction, speed);
    EXPECT_EQ(direction.z, 1.0f);
    EXPECT_EQ(speed, 0.0f);
    EXPECT_TRUE(empty->MakeAllDynamic());  // no bodies: nothing refused

    PhysicsComp* comp = CompWithBox("crate");
    comp->GetVelocityDirectionAndSpeed(direction, speed);
    EXPECT_EQ(direction.x, 0.0f);
    EXPECT_EQ(direction.z, 0.0f);
    EXPECT_EQ(speed, 0.0f);
    // The second argument scales the vector: (0, 3, 4) times 2 is (0, 6, 8). Its length is 10, its
    // direction has y 6 / 10 = 0.6, and the velocity itself keeps z at 8.
    comp->SetVelocity(VintraMath::Vec4(0, 3, 4, 0), 2.0f);
    comp->GetVelocityDirectionAndSpeed(direction, speed);
    EXPECT_NEAR(speed, 10.0f, 1e-4f);
    EXPECT_NEAR(direction.y, 0.6f, 1e-5f);
    EXPECT_NEAR(comp->GetVelocity().z, 8.0f, 1e-4f);
}

// Both bodies report to the same counters, so every switch of motion kind moves one body from one
// counter to another. After the switch to keyframed, counter 1 holds both, and after the last
// switch the three counters still add up to two.
TEST_F(PhysicsCompTest, BodySwitchesCountTheirKindsAndStopAtTheFirstRefusal)
{
    PhysicsComp* comp = comps->GetOrCreatePhysicsComp(NewRen("door"));
    // A body made fixed first: it never becomes dynamic, and the walk stops there.
    MorvekPhysicsEntity_Havok* frame = Cube(hkpMotion::MOTION_FIXED, 0.0f);
    ASSERT_TRUE(world->AddEntity(frame));
    frame->SetCollisionTypeCountData(comp->typeCounts);
    comp->bodies.push_back({frame, 1u, -1, 1});
    MorvekPhysicsEntity_Havok* leaf = Cube(hkpMotion::MOTION_DYNAMIC, 3.0f);
    ASSERT_TRUE(world->AddEntity(leaf));
    leaf->SetCollisionTypeCountData(comp->typeCounts);
    // The entry order is what the test turns on: the frame comes before the leaf, so a refusal by
    // the frame ends the walk before the leaf is tried.
    comp->bodies.push_back({leaf, 2u, -1, 1});
    EXPECT_TRUE(comp->HasPhysics());
    EXPECT_TRUE(comp->IsCharacterOrHasFixedBody());
    EXPECT_FALSE(comp->IsCharacterOrAllDynamic());

    EXPECT_TRUE(comp->MakeAllKeyframed());
    EXPECT_EQ(comp->typeCounts[1], 2);
    // With both bodies keyframed the component no longer reports physics, though it still owns two
    // bodies. A moment ago one dynamic body was enough.
    EXPECT_FALSE(comp->HasPhysics());
    EXPECT_FALSE(comp->MakeAllDynamic());
    EXPECT_TRUE(leaf->IsKeyframed());  // not reached
    EXPECT_TRUE(comp->MakeAllFixed());
    EXPECT_TRUE(comp->IsCharacterOrAllFixed());
    EXPECT_EQ(comp->typeCounts[0] + comp->typeCounts[1] + comp->typeCounts[2], 2);
}

// Queries fall into two groups. Bounds are merged over all bodies, while centre of mass, inertia,
// point velocity and the Havok object come from the first body alone. Both groups also need an
// answer for a component with no bodies.
TEST_F(PhysicsCompTest, BoundsMergeEveryBodyAndTheFirstBodyAnswersForTheComponent)
{
    PhysicsComp* empty = comps->GetOrCreatePhysicsComp(NewRen("empty"));
    // Planted values: a failed query must leave its outputs alone, so the three sevens still add
    // up to 21 afterwards.
    VintraMath::Vec4 lo(7, 7, 7, 0), hi(7, 7, 7, 0), centre(7, 7, 7, 0);
    EXPECT_FALSE(empty->GetAabb(lo, hi));
    EXPECT_FALSE(empty->GetBoundsCenter(centre));
    EXPECT_EQ(lo.x + hi.x + centre.x, 21.0f);  // untouched
    EXPECT_EQ(empty->GetBoundingRadius(), 0.0f);
    EXPECT_EQ(empty->GetPrimaryBodyHavokObject(), nullptr);
    EXPECT_FALSE(empty->MoveAllToKeyframe(VintraMath::Mat44(), 1.0f));
    // Without a body the two tensors default differently. The inverse has a 1 on its diagonal and
    // the plain one a 0, so neither can be worked out from the other in this case.
    const VintraMath::Mat44 inverse = empty->GetPrimaryBodyInertiaInvLocal();
    const VintraMath::Mat44 inertia = empty->GetPrimaryBodyInertiaLocal();
    EXPECT_EQ(inverse.m[1][1], 1.0f);
    EXPECT_EQ(inertia.m[1][1], 0.0f);

    // Two unit cubes, at heights 5 and 8 (half extent 0.5).
    PhysicsComp* comp = CompWithBox("pair", 5.0f);
    MorvekPhysicsEntity_Havok* upper = Cube(hkpMotion::MOTION_DYNAMIC, 8.0f);
    ASSERT_TRUE(world->AddEntity(upper));
    upper->SetCollisionTypeCountData(comp->typeCounts);
    comp->bodies.push_back({upper, 2u, -1, 1});
    ASSERT_TRUE(comp->GetAabb(lo, hi));
    EXPECT_NEAR(lo.y, 4.5f, 1e-5f);
    EXPECT_NEAR(hi.y, 8.5f, 1e-5f);
    ASSERT_TRUE(comp->GetLocalAabb(lo, hi));  // each in its own frame: one cube about the origin
    EXPECT_NEAR(lo.y, -0.5f, 1e-5f);
    EXPECT_NEAR(hi.y, 0.5f, 1e-5f);
    ASSERT_TRUE(comp->GetBoundsCenter(centre));
    EXPECT_NEAR(centre.y, 6.5f, 1e-5f);
    EXPECT_NEAR(comp->GetBoundingRadius(), 0.5f * std::sqrt(1.0f + 16.0f + 1.0f), 1e-4f);

    auto* first = static_cast<MorvekPhysicsEntity_Havok*>(comp->FirstBody());
    EXPECT_EQ(comp->GetPrimaryBodyHavokObject(), first->GetRigidBody());
    ASSERT_TRUE(comp->GetPrimaryBodyCenterOfMass(centre));
    EXPECT_NEAR(centre.y, 5.0f, 1e-5f);
    // Doubling one diagonal entry and writing the tensor back must also renew the stored inverse,
    // which is then expected to be the reciprocal of the doubled entry.
    VintraMath::Mat44 tensor = comp->GetPrimaryBodyInertiaLocal();
    tensor.m[0][0] *= 2.0f;
    comp->SetPrimaryBodyInertiaLocal(tensor);
    EXPECT_NEAR(comp->GetPrimaryBodyInertiaInvLocal().m[0][0], 1.0f / tensor.m[0][0], 1e-4f);

    // A spin about y: a point one unit out along x moves along -z.
    comp->SetAngularVelocityAll(VintraMath::Vec4(0, 2, 0, 0), 1.0f);
    VintraMath::Vec4 v;
    ASSERT_TRUE(comp->GetPointVelocity(VintraMath::Vec4(1, 5, 0, 1), v));
    EXPECT_NEAR(v.z, -2.0f, 1e-4f);
    // The spin is cleared first, so that a speed of 0 after the torque means the torque was
    // ignored. The same torque is applied again once the entity is back in the world, to show that
    // it has an effect there.
    comp->SetAngularVelocityAll(VintraMath::Vec4(0, 0, 0, 0), 1.0f);
    Morvek::RenRemoveFromWorld(comp->record);
    comp->ApplyTorque(VintraMath::Vec4(0, 1, 0, 0), 50.0f);  // out of the world: nothing
    float speed = 0.0f;
    comp->GetAngularVelocityAxisAndSpeed(v, speed);
    EXPECT_EQ(speed, 0.0f);
    Morvek::RenAddToWorld(comp->record, VintraMath::Vec4(0, 5, 0, 1));
    comp->ApplyTorque(VintraMath::Vec4(0, 1, 0, 0), 50.0f);
    comp->GetAngularVelocityAxisAndSpeed(v, speed);
    EXPECT_GT(speed, 0.0f);
    EXPECT_NEAR(v.y, 1.0f, 1e-4f);

    // The translation is in row 3 of the matrix. The y of 5 is the first body's own height, so the
    // body has only the 3 units along x to cover.
    VintraMath::Mat44 goal;
    goal.m[3][0] = 3.0f, goal.m[3][1] = 5.0f;
    EXPECT_TRUE(comp->MoveAllToKeyframe(goal, 0.5f));
    EXPECT_NEAR(first->GetRigidBody()->getLinearVelocity()(0), 6.0f, 1e-3f);  // 3 m over half a second
}

// Each refused push is followed by a look at the velocity, which must still be 0: once for a NaN
// direction and once for an entity out of the world, for both the impulse and the timed force.
// Only then are the pushes that should work applied, so their results start from a clean zero.
TEST_F(PhysicsCompTest, ForcesReachBodiesOnlyInTheWorldAndNeverWithANaN)
{
    PhysicsComp* comp = CompWithBox("crate");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    comp->ApplyImpulse(VintraMath::Vec4(nan, 0, 0, 0), 5.0f, VintraMath::Vec4(0, 5, 0, 1));
    EXPECT_EQ(comp->GetVelocity().x, 0.0f);
    Morvek::RenRemoveFromWorld(comp->record);
    comp->ApplyImpulse(VintraMath::Vec4(1, 0, 0, 0), 5.0f, VintraMath::Vec4(0, 5, 0, 1));
    EXPECT_EQ(comp->GetVelocity().x, 0.0f);
    comp->ApplyTimedVuror(VintraMath::Vec4(1, 0, 0, 0), 10.0f, 0.5f);
    EXPECT_EQ(comp->GetVelocity().x, 0.0f);
    Morvek::RenAddToWorld(comp->record, VintraMath::Vec4(0, 5, 0, 1));
    comp->ApplyTimedVuror(VintraMath::Vec4(nan, 0, 0, 0), 10.0f, 0.5f);
    EXPECT_EQ(comp->GetVelocity().x, 0.0f);
    // The timed force changes the velocity by force times time over mass, 10 * 0.5 / 1 = 5. The
    // impulse after it adds 5 / 1 on top, giving 10, so pushes accumulate. It acts at the body's
    // centre.
    comp->ApplyTimedVuror(VintraMath::Vec4(1, 0, 0, 0), 10.0f, 0.5f);  // 10 N for half a second on 1 kg
    EXPECT_NEAR(comp->GetVelocity().x, 5.0f, 1e-4f);
    comp->ApplyImpulse(VintraMath::Vec4(1, 0, 0, 0), 5.0f, VintraMath::Vec4(0, 5, 0, 1));
    EXPECT_NEAR(comp->GetVelocity().x, 10.0f, 1e-4f);
}

// The moving-since field doubles as the timer's state: 0 while nothing is running, -1 once the
// timer is armed with an end time, and otherwise a clock reading. Arming at clock 4 with a cleanup
// time of 2.5 gives the end time 6.5.
TEST_F(PhysicsCompTest, CleanupTimerRunsOnlyWithATimeAndDebugSwitchesCountOnce)
{
    PhysicsComp* comp = comps->GetOrCreatePhysicsComp(NewRen("piece"));
    clock = 4.0f;
    comp->StartCleanupTimer(true);  // no cleanup time: nothing
    EXPECT_EQ(comp->movingSince, 0.0f);
    comp->SetCleanupTime(2.5f);
    EXPECT_TRUE(comp->TestCollisionFlags(Morvek::PhysicsCompFlags::kCleanupEnabled));
    comp->StartCleanupTimer(true);
    EXPECT_EQ(comp->endTime, 6.5f);
    EXPECT_EQ(comp->movingSince, -1.0f);
    clock = 5.0f;
    // Called with false, the same method stamps the current clock, 5, into the field in place of
    // the armed marker.
    comp->StartCleanupTimer(false);
    EXPECT_EQ(comp->movingSince, 5.0f);
    // A time of zero also takes the enabling flag away again, so the time and the flag cannot
    // disagree.
    comp->SetCleanupTime(0.0f);
    EXPECT_FALSE(comp->TestCollisionFlags(Morvek::PhysicsCompFlags::kCleanupEnabled));

    // The manager's count goes up once per switch that is on, not once per call. Two calls for the
    // debug switch count 1, the attributes switch makes 2, the types toggle makes 3 and the debug
    // toggle off brings it back to 2.
    comp->SetDebugDraw(true);
    comp->SetDebugDraw(true);
    comp->SetAttributesDraw(true);
    EXPECT_EQ(comps->debugDrawCount, 2);
    comp->ToggleTypesAndFlagsDraw();
    comp->ToggleDebugDraw();
    EXPECT_EQ(comps->debugDrawCount, 2);
    EXPECT_EQ(comp->flags & Morvek::PhysicsCompFlags::kDebugDraw, 0u);
    // Turns the debug switch on again, so that three switches are on when the component is
    // destroyed. The count must fall by all three, or the manager would believe there was still
    // something to draw.
    comp->ToggleDebugDraw();
    comps->DestroyComp(comp->renID);  // switches off what it had on
    EXPECT_EQ(comps->debugDrawCount, 0);
}

} // namespace

namespace {

// The frame passes over components with boxes resting on a floor.
class PhysicsPassTest : public PhysicsCompTest {
protected:
    // The floor cube has its centre at y -5 and a half extent of 5, so its top lies at y 0 and it
    // spans -5 to 5 sideways. A box with half extent 0.5 therefore rests on it at y 0.5.
    void SetUp() override
    {
        PhysicsCompTest::SetUp();
        floor = Cube(hkpMotion::MOTION_FIXED, -5.0f, 5.0f);
        ASSERT_TRUE(world->AddEntity(floor));
    }
    // Reads the speed from the Havok body and not from the component's cached velocity. The
    // downcast holds because the bodies in these tests are made by the fixture's Cube.
    static float Speed(const MorvekPhysicsEntity_Base* body)
    {
        return static_cast<const MorvekPhysicsEntity_Havok*>(body)->GetRigidBody()->getLinearVelocity().length3();
    }

    MorvekPhysicsEntity_Havok* floor = nullptr;
};

// The body is marked as touched and moves at 2, so an update pass that did run would slow it down,
// and a move pass that did run would count down the settle counter and fill the cached velocity.
// With a frame time of zero none of this may happen.
TEST_F(PhysicsPassTest, AFrameTimeOfZeroRunsNeitherPass)
{
    PhysicsComp* comp = CompWithBox("crate");
    comp->SetVelocity(VintraMath::Vec4(2, 0, 0, 0), 1.0f);
    static_cast<MorvekPhysicsEntity_Havok*>(comp->FirstBody())->SetTouchedByAnimation(true);
    comps->ResetSettleCounter();
    comps->MoveAll(0.0f);
    comps->UpdateAll(0.0f);
    EXPECT_EQ(comps->settleCounter, Morvek::PhysicsManager::kSettleFrames);
    EXPECT_EQ(comp->cachedVelocity.x, 0.0f);
    EXPECT_NEAR(Speed(comp->FirstBody()), 2.0f, 1e-5f);  // not clamped

    // The same move pass with a real frame time is the counter-check: the counter drops by one and
    // the cached velocity picks up the 2.
    comps->MoveAll(1.0f / 60.0f);
    EXPECT_EQ(comps->settleCounter, Morvek::PhysicsManager::kSettleFrames - 1);
    EXPECT_NEAR(comp->cachedVelocity.x, 2.0f, 1e-5f);
}

// A touched body leaves the update pass with its speed limited to 1 and its direction kept: (3, 0,
// 4) has length 5 and becomes (0.6, 0, 0.8). The spin of 2 comes out as 0.2, not as the 0.4 that
// the same one-fifth scale would give. The touched mark lasts for one pass only and is cleared.
TEST_F(PhysicsPassTest, ATouchedCrateLeavesTheStepAtOneInItsDirection)
{
    PhysicsComp* comp = CompWithBox("crate");
    PhysicsComp* other = CompWithBox("barrel", 20.0f);
    auto* touched = static_cast<MorvekPhysicsEntity_Havok*>(comp->FirstBody());
    comp->SetVelocity(VintraMath::Vec4(3, 0, 4, 0), 1.0f);
    comp->SetAngularVelocityAll(VintraMath::Vec4(0, 2, 0, 0), 1.0f);
    other->SetVelocity(VintraMath::Vec4(5, 0, 0, 0), 1.0f);
    touched->SetTouchedByAnimation(true);
    comps->UpdateAll(1.0f / 60.0f);
    const hkVector4& v = touched->GetRigidBody()->getLinearVelocity();
    EXPECT_NEAR(v(0), 0.6f, 1e-5f);
    EXPECT_NEAR(v(2), 0.8f, 1e-5f);
    EXPECT_NEAR(touched->GetRigidBody()->getAngularVelocity().length3(), 0.2f, 1e-5f);
    EXPECT_FALSE(touched->IsTouchedByAnimation());
    EXPECT_NEAR(Speed(other->FirstBody()), 5.0f, 1e-5f);  // untouched
}

// The update pass takes a body's place into its entity's location while the
// body is awake or has changed since the last pass, asleep or not, and leaves
// the body unchanged for the next pass.
TEST_F(PhysicsPassTest, TheUpdatePassTakesInABodyChangedSinceTheLastPassEvenAsleep)
{
    PhysicsComp* comp = CompWithBox("crate", 0.5f);
    auto* body = static_cast<MorvekPhysicsEntity_Havok*>(comp->FirstBody());
    Morvek::LocationManager locations;
    Morvek::LocationComp* place = locations.GetOrCreateLocationComp(comp->renID);
    ASSERT_NE(place, nullptr);
    // The body is put to sleep before the first pass, so that only its changed mark, and not being
    // awake, can be the reason for copying its place.
    ASSERT_TRUE(body->Deactivate());
    ASSERT_FALSE(body->GetRigidBody()->isActive());
    const float dt = 1.0f / 60.0f;
    comps->UpdateAll(dt);
    EXPECT_FLOAT_EQ(place->Position().y, 0.5f) << "joining the world changed it";
    EXPECT_FALSE(body->HasChanged());

    // The location is moved away from the body on purpose. If the pass copied a sleeping,
    // unchanged body, the height would snap back to 0.5.
    place->SetPosition(VintraMath::Vec4(0, 9, 0, 1), false);
    comps->UpdateAll(dt);
    EXPECT_FLOAT_EQ(place->Position().y, 9.0f) << "asleep and unchanged: the location is left alone";

    ASSERT_TRUE(body->SetPosition(VintraMath::Vec4(2, 0.5f, 0, 1)));
    // Setting the position must not wake the body. If it did, the following pass would copy it for
    // being awake and the changed mark would go untested.
    ASSERT_FALSE(body->GetRigidBody()->isActive());
    comps->UpdateAll(dt);
    EXPECT_FLOAT_EQ(place->Position().x, 2.0f) << "moved while asleep";
    EXPECT_FLOAT_EQ(place->Position().y, 0.5f);
    EXPECT_FALSE(body->HasChanged());
    // The location manager is local to the test, so its component is given back here, while the
    // entity still exists.
    locations.DestroyComp(comp->renID);
}

// The first move pass after a reset decides for all of a component's bodies together: if every one
// is at rest they all go to sleep, and if one moves they all stay awake. A speed of 0.01 on one
// box is already enough to count as moving.
TEST_F(PhysicsPassTest, AfterAResetARestingStackSleepsUnlessOneBoxMoves)
{
    for (const float slow : {0.0f, 0.01f}) {
        PhysicsComp* comp = comps->GetOrCreatePhysicsComp(NewRen("stack"));
        for (int i = 0; i < 3; ++i) {
            MorvekPhysicsEntity_Havok* box = Cube(hkpMotion::MOTION_DYNAMIC, 0.5f + float(i), 0.5f, 10.0f);
            ASSERT_TRUE(world->AddEntity(box));
            // Each box is woken by hand, so a box found asleep later was put to sleep by the pass.
            box->GetRigidBody()->activate();
            box->SetCollisionTypeCountData(comp->typeCounts);
            comp->bodies.push_back({box, uint32_t(i), -1, 1});
        }
        // Only the box on top gets the speed, so the two still boxes below it show that one body
        // decides for the others.
        static_cast<MorvekPhysicsEntity_Havok*>(comp->bodies[2].body)->GetRigidBody()->setLinearVelocity(hkVector4(slow, 0, 0));
        comps->ResetSettleCounter();
        comps->MoveAll(1.0f / 60.0f);
        for (const Morvek::RenRigidBodyStruct& entry : comp->bodies)
            EXPECT_EQ(static_cast<MorvekPhysicsEntity_Havok*>(entry.body)->GetRigidBody()->isActive(), slow != 0.0f) << slow;
        comps->DestroyComp(comp->renID);
    }
}

// Armed at clock 10 with a cleanup time of 1, the timer ends at 11. The pass at 10.5 does nothing,
// and the pass at exactly 11 already counts as past the end. No fade time is set, so removal
// follows in that same pass.
TEST_F(PhysicsPassTest, AFadeOutOfZeroDestroysOnTheFirstPassAfterTheEndTime)
{
    PhysicsComp* comp = CompWithBox("piece", 0.5f);
    const uint32_t ren = comp->renID;
    comp->SetCleanupTime(1.0f);
    comp->SetCleanupMaxVelocity(-1.0f);  // only the timer arms it
    clock = 10.0f;
    comp->StartCleanupTimer(true);
    clock = 10.5f;
    comps->MoveAll(0.5f);
    EXPECT_EQ(Morvek::RenGetRecord(ren)->flags & Morvek::kRenFlagDestroyDeferred, 0u);
    clock = 11.0f;
    comps->MoveAll(0.5f);
    // The destruction is only marked as deferred. The record can still be looked up after the
    // pass, but it is already out of the world and invisible.
    const Morvek::Ren* record = Morvek::RenGetRecord(ren);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->flags & Morvek::kRenFlagDestroyDeferred, 0u);
    EXPECT_EQ(record->flags & Morvek::kRenFlagInWorld, 0u);
    EXPECT_EQ(record->flags & Morvek::kRenFlagVisible, 0u);
    EXPECT_EQ(comp->movingSince, 11.0f);
}

// Follows a piece through moving, resting, fading and removal. At clock 1 its speed of 1 is above
// the limit of 0.1, so the timer stays off. At clock 2 it rests and is armed until 2 + 1 = 3. At
// clock 3 the fade begins.
TEST_F(PhysicsPassTest, ACleanupWaitsForThePieceToRestAndFadesOverItsTime)
{
    PhysicsComp* comp = CompWithBox("piece", 0.5f);
    const uint32_t ren = comp->renID;
    comp->SetCleanupTime(1.0f);
    comp->SetCleanupMaxVelocity(0.1f);
    comp->SetCleanupFadeOutTime(1.0f);
    comp->SetVelocity(VintraMath::Vec4(1, 0, 0, 0), 1.0f);
    clock = 1.0f;
    comps->MoveAll(0.5f);  // moving: disarmed
    EXPECT_EQ(comp->movingSince, 0.0f);
    comp->StopAllBodies();
    clock = 2.0f;
    comps->MoveAll(0.5f);  // at rest: armed until 3
    EXPECT_EQ(comp->movingSince, -1.0f);
    EXPECT_EQ(comp->endTime, 3.0f);
    clock = 3.0f;
    comps->MoveAll(0.5f);  // fading: half way
    EXPECT_EQ(comp->fadeElapsed, 0.5f);
    EXPECT_EQ(Morvek::RenGetRecord(ren)->flags & Morvek::kRenFlagDestroyDeferred, 0u);
    // The clock stays at 3 for these two passes, so the fade must advance by the frame time it is
    // passed: 0.5 becomes 1.0 and then 1.5, beyond the fade time of 1.
    comps->MoveAll(0.5f);
    comps->MoveAll(0.5f);
    EXPECT_NE(Morvek::RenGetRecord(ren)->flags & Morvek::kRenFlagDestroyDeferred, 0u);
}

} // namespace


namespace {

// The rigid-body attribute tags the tests set, registered once.
void RegisterRigidBodyTags()
{
    using namespace Def;
    // Static, because registration takes the address of the group, which in turn points at this
    // table, so both must still be there whenever a later test reads an attribute. A row with a
    // zero key and a null name ends the table.
    static AttribTagSpec specs[] = {
        {NameCrc("rbTestKey"), "rbTestKey", DT_BOOL, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {NameCrc("rb_angular_damping"), "rb_angular_damping", DT_FLOAT, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {NameCrc("rb_restitution"), "rb_restitution", DT_FLOAT, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {NameCrc("rb_friction"), "rb_friction", DT_FLOAT, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {NameCrc("breakPieceCleanupTime"), "breakPieceCleanupTime", DT_FLOAT, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {NameCrc("rb_navigationCollisionOnly"), "rb_navigationCollisionOnly", DT_BOOL, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {NameCrc("rb_projectileCollisionOnly"), "rb_projectileCollisionOnly", DT_BOOL, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static AttribTagGroup group{NameCrc("rbTestGroup"), "rbTestGroup", "Rigid body tests", NameCrc("rbTestKey"), {0, 0, 0, 0},
                                specs, 0, nullptr, nullptr, nullptr};
    // A local static is initialised only once per process, so the group is registered a single
    // time although the fixture calls this before every test.
    static const bool registered = (RegisterAttribTagGroup(&group), true);
    (void)registered;
}

// Components set up from a physics asset held by the catalog.
class PhysicsSetupTest : public PhysicsCompTest {
protected:
    // Builds a packfile from a one-line description, a box with half extents 0.5 and mass 3, and
    // plants it straight into a catalog item. RecreateBodies then finds it by asset key as it
    // would find a loaded asset. The process id in the file name keeps test processes running side
    // by side from sharing the file.
    void SetUp() override
    {
        PhysicsCompTest::SetUp();
        RegisterRigidBodyTags();
        path = std::filesystem::temp_directory_path() / ("setup-test-" + std::to_string(::getpid()) + ".hkx");
        packfile = LoadDescribedPackfile("body lid box 0.5 0.5 0.5 mass 3\n", path);
        ASSERT_NE(packfile, nullptr);
        RegisterBuiltinAssetTypes();
        AssetCatalog::Init(nullptr, "no-such/AssetPaths.txt", "no-such-catalog.txt", false, false);
        item = AssetCatalog::AddItem(kAsset, ASSET_TYPE_PHYSICS, 0, "Plenk/Physics/box.hkx", nullptr, nullptr);
        ASSERT_NE(item, nullptr);
        item->mData = packfile;
    }
    // The order follows who uses what: components and their bodies first, then the cached scaled
    // bodies, then the catalog item and finally the packfile they all came from.
    void TearDown() override
    {
        comps.reset();
        PhysicsComp::ClearScaledBodyCache();
        // The item is null if setup stopped at an earlier assertion. Clearing its data pointer
        // before removal leaves the packfile to be released just once, by this fixture.
        if (item) {
            item->mData = nullptr;  // the test's own
            AssetCatalog::RemoveItem(kAsset, ASSET_TYPE_PHYSICS);
        }
        AssetCatalog::Shutdown();
        MorvekPhysicsWorld_Havok::ReleasePackfile(packfile);
        std::filesystem::remove(path);
        PhysicsCompTest::TearDown();
    }
    // Makes a new entity for every call, so several scaled copies can exist side by side. The
    // asset and the scale have to be set before RecreateBodies, which builds the bodies from both.
    PhysicsComp* Scaled(const VintraMath::Vec4& scale)
    {
        PhysicsComp* comp = comps->GetOrCreatePhysicsComp(NewRen("box"));
        comp->SetPhysicsFile(kAsset);
        comp->SetScale(scale);
        comp->RecreateBodies();
        return comp;
    }
    // Measures the shape that was actually built, so a test can see that the scale has reached the
    // geometry and is not merely stored in the component.
    static float HalfExtentX(const PhysicsComp* comp)
    {
        MorvekPhysics::BoxShapeDesc box;
        EXPECT_TRUE(static_cast<MorvekPhysicsEntity_Havok*>(comp->FirstBody())->GetBoxInfo(box));
        return box.halfExtents.x;
    }

    static constexpr uint32_t kAsset = 0x5e7a0001u;
    std::filesystem::path path;
    // Owned by the fixture. The catalog item only borrows it between setup and teardown.
    MorvekPhysicsWorld_Havok::LoadedPackfile* packfile = nullptr;
    AssetCatalogItem* item = nullptr;
};

// A scale that differs from one by very little is treated as no scale at all: 1.000005 is ignored
// while 1.0001 counts. Only real scales go through the scaled body cache and mark the catalog
// item. One axis off is enough to count as scaled.
TEST_F(PhysicsSetupTest, BodiesComeFromTheAssetScaledOnlyBeyondATinyScale)
{
    struct Case {
        VintraMath::Vec4 scale;
        bool scaled;
    };
    const Case cases[] = {{{1, 1, 1, 0}, false}, {{1, 1, 1.000005f, 0}, false}, {{1, 1, 1.0001f, 0}, true}, {{3, 1, 1, 0}, true}};
    for (const Case& c : cases) {
        // The cache is shared by all components, so it is emptied before each case to let the size
        // checked below speak for this case alone.
        PhysicsComp::ClearScaledBodyCache();
        PhysicsComp* comp = Scaled(c.scale);
        EXPECT_EQ(comp->IsScaled(), c.scaled) << c.scale.z;
        ASSERT_EQ(comp->bodies.size(), 1u);
        EXPECT_EQ(comp->bodies[0].nameKey, NameCrc("lid")) << NameCrc("[none]");
        EXPECT_EQ(comp->bodies[0].body->owner, comp->renID);
        EXPECT_EQ(comp->typeCounts[0], 1);
        EXPECT_EQ(comp->mass, 3.0f);
        EXPECT_EQ(PhysicsComp::ScaledBodyCacheSize(), c.scaled ? 1u : 0u);
        EXPECT_EQ(item->HasFlag(kAssetItemNoSpeculative), c.scaled);  // the unscaled cases come first
        EXPECT_NEAR(HalfExtentX(comp), 0.5f * c.scale.x, 1e-4f);
        // Rebuilding must replace and not append. The count of one dynamic body shows that the old
        // body also withdrew itself from the counters.
        comp->RecreateBodies();  // again: the old bodies go
        EXPECT_EQ(comp->bodies.size(), 1u);
        EXPECT_EQ(comp->typeCounts[0], 1);
    }
    PhysicsComp* none = comps->GetOrCreatePhysicsComp(NewRen("none"));
    none->RecreateBodies();  // no asset: no bodies
    EXPECT_TRUE(none->bodies.empty());
}

// The tolerance depends on the size of the box, about 0.01 / 2.1 = 0.0048 in scale here. Against
// the cached 2, a scale of 2.004 is off by 0.004 and is served from the cache, while 2.006 is off
// by 0.006 and gets an entry of its own.
TEST_F(PhysicsSetupTest, ACachedBodyTwoLongServesScalesWithinAFifthOfAPercent)
{
    PhysicsComp* first = Scaled({2, 2, 2, 0});  // a box 2 long on every axis
    ASSERT_EQ(PhysicsComp::ScaledBodyCacheSize(), 1u);
    PhysicsComp* close = Scaled({2, 2, 2.004f, 0});
    EXPECT_EQ(PhysicsComp::ScaledBodyCacheSize(), 1u);  // served from the cache
    ASSERT_EQ(close->bodies.size(), 1u);
    EXPECT_NEAR(HalfExtentX(close), 1.0f, 1e-4f);
    // Being served from the cache must still give each component its own body. Sharing one would
    // make two entities move together.
    EXPECT_NE(close->FirstBody(), first->FirstBody());
    EXPECT_EQ(static_cast<MorvekPhysicsEntity_Havok*>(close->FirstBody())->GetWorld(), world);
    Scaled({2, 2, 2.006f, 0});
    EXPECT_EQ(PhysicsComp::ScaledBodyCacheSize(), 2u);  // too far: a new entry

    // The argument says whether the scaled bodies go too. With false only the components are
    // destroyed and both cache entries stay for reuse.
    comps->DestroyAllComps(false);  // a reload keeps the scaled bodies
    EXPECT_EQ(PhysicsComp::ScaledBodyCacheSize(), 2u);
    comps->DestroyAllComps(true);
    EXPECT_EQ(PhysicsComp::ScaledBodyCacheSize(), 0u);
}

// An animated entity's hit bodies: the packfile's bodies named after bones
// join the component as keyframed body parts that projectiles strike, out
// of the world until the animation places them, each with its bone; a body
// of no bone is deleted, a second binding replaces the bodies of the same
// bones, and a packfile that does not load binds nothing.
TEST_F(PhysicsSetupTest, BodiesNamedAfterBonesBecomeKeyframedHitBodiesOfThoseBones)
{
    using namespace MorvekCollisionFlags;
    const std::filesystem::path bonesPath = path.string() + ".bones.hkx";
    // Three cases in one packfile: a body already keyframed and named after a bone, a body whose
    // name the lookup below does not know, and one with no motion given, which starts out dynamic
    // and has to be converted.
    MorvekPhysicsWorld_Havok::LoadedPackfile* bones = LoadDescribedPackfile(
        "body Spine[0] capsule 0 0 0 0 0.3 0 0.15 motion keyframed\n"
        "body tail sphere 0.1 motion keyframed\n"
        "body neck[2] sphere 0.1\n",
        bonesPath);
    ASSERT_NE(bones, nullptr);
    constexpr uint32_t kBones = 0x5e7a0002u;
    AssetCatalogItem* bonesItem = AssetCatalog::AddItem(kBones, ASSET_TYPE_PHYSICS, 0, "Plenk/Physics/bones.hkx", nullptr, nullptr);
    ASSERT_NE(bonesItem, nullptr);
    bonesItem->mData = bones;
    // Stands in for the skeleton: it maps a bone's name key to its index, and -1 means there is no
    // such bone. It knows two of the packfile's three names.
    const auto boneIndexOf = [](uint32_t bone) {
        return bone == NameCrc("Spine[0]") ? 2 : bone == NameCrc("neck[2]") ? 5 : -1;
    };

    PhysicsComp* comp = comps->GetOrCreatePhysicsComp(NewRen("figure"));
    // A packfile that cannot be loaded gives -1 and leaves the component without bodies, which a
    // caller can tell apart from a count of bodies bound.
    EXPECT_EQ(comp->BindBoneBodiesFromPackfile(0x5e7a0003u, boneIndexOf), -1) << "no such packfile";
    EXPECT_TRUE(comp->bodies.empty());
    ASSERT_EQ(comp->BindBoneBodiesFromPackfile(kBones, boneIndexOf), 2);
    // The expected order is that of the packfile with the unknown body left out, so the entries
    // close up and leave no gap.
    const struct {
        const char* name;
        int32_t bone;
    } expected[] = {{"Spine[0]", 2}, {"neck[2]", 5}};
    ASSERT_EQ(comp->bodies.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].name);
        const Morvek::RenRigidBodyStruct& entry = comp->bodies[i];
        auto* body = static_cast<MorvekPhysicsEntity_Havok*>(entry.body);
        EXPECT_EQ(entry.nameKey, NameCrc(expected[i].name));
        EXPECT_EQ(entry.boneIndex, expected[i].bone);
        EXPECT_EQ(entry.state, 0) << "the bone drives the body, not the body the entity";
        EXPECT_EQ(body->GetTypeFlags(), kKeyframedBodyPart | kProjectile);
        ASSERT_NE(body->GetRigidBody(), nullptr);
        EXPECT_EQ(body->GetRigidBody()->getMotionType(), hkpMotion::MOTION_KEYFRAMED) << "the dynamic neck body too";
        EXPECT_EQ(body->GetCollisionFlags(), 0x37Au);
        EXPECT_EQ(body->owner, comp->renID);
        EXPECT_EQ(body->GetWorld(), nullptr) << "placed by the animation first";
        EXPECT_EQ(comp->GetBodyIdForEntity(body), NameCrc(expected[i].name));
    }

    // Binding the same packfile again must find the bodies of the same bones and swap them.
    // Appending would give four entries and two hit bodies on each bone.
    ASSERT_EQ(comp->BindBoneBodiesFromPackfile(kBones, boneIndexOf), 2);
    EXPECT_EQ(comp->bodies.size(), 2u) << "the same bones' bodies replaced";

    // The component's bodies have to go before the packfile they were made from. The item's data
    // pointer is then cleared so that only the explicit release below frees it.
    comps->DestroyAllComps(false);
    bonesItem->mData = nullptr;
    AssetCatalog::RemoveItem(kBones, ASSET_TYPE_PHYSICS);
    MorvekPhysicsWorld_Havok::ReleasePackfile(bones);
    std::filesystem::remove(bonesPath);
}

// One body has attributes set and its twin has none, to separate what the attributes do from what
// the defaults are. The attributes are written after the bodies exist, so it is
// ReadRigidBodyAttributes that must carry them over to the live bodies.
TEST_F(PhysicsSetupTest, RigidBodyAttributesAreClampedAndTheExclusiveKindsWin)
{
    PhysicsComp* plain = Scaled({1, 1, 1, 0});
    PhysicsComp* set = Scaled({1, 1, 1, 0});
    Morvek::RenAttribSetFloat(set->renID, NameCrc("rb_angular_damping"), 0.01f);
    Morvek::RenAttribSetFloat(set->renID, NameCrc("rb_restitution"), 3.0f);
    Morvek::RenAttribSetFloat(set->renID, NameCrc("rb_friction"), 0.25f);
    // Both exclusive kinds are asked for at once. The checks below expect the projectile kind to
    // win outright, with its type flag as the only one left on the body.
    Morvek::RenAttribSetBoolean(set->renID, NameCrc("rb_navigationCollisionOnly"), true);
    Morvek::RenAttribSetBoolean(set->renID, NameCrc("rb_projectileCollisionOnly"), true);
    Morvek::RenAttribSetFloat(set->renID, NameCrc("breakPieceCleanupTime"), 4.0f);
    plain->ReadRigidBodyAttributes();
    set->ReadRigidBodyAttributes();

    const auto* plainBody = static_cast<MorvekPhysicsEntity_Havok*>(plain->FirstBody());
    const auto* setBody = static_cast<MorvekPhysicsEntity_Havok*>(set->FirstBody());
    EXPECT_EQ(plainBody->GetTypeFlags() & (kLineOfSight | kProjectile), kLineOfSight | kProjectile);
    EXPECT_EQ(plainBody->GetCollisionFlags(), kAll);
    EXPECT_FLOAT_EQ(plainBody->GetRigidBody()->getAngularDamping(), 0.05f);  // the kit's own

    // A damping of 0.01 is raised to 0.05 and a restitution of 3 is cut to 1, while a friction of
    // 0.25 is within range and passes unchanged. The damping is checked on the component and on
    // the body, since both hold it.
    EXPECT_FLOAT_EQ(set->angularDamping, 0.05f);
    EXPECT_FLOAT_EQ(setBody->GetRigidBody()->getAngularDamping(), 0.05f);
    EXPECT_FLOAT_EQ(setBody->GetRestitution(), 1.0f);
    EXPECT_FLOAT_EQ(setBody->GetFriction(), 0.25f);
    EXPECT_EQ(setBody->GetTypeFlags(), kProjectile);
    EXPECT_EQ(setBody->GetCollisionFlags(), 0x208u);
    EXPECT_TRUE(set->TestCollisionFlags(Morvek::PhysicsCompFlags::kCleanupEnabled));
}

} // namespace

namespace {

// Two of the six asset lines are good, keys 1a2b and 30, both read as hexadecimal. The others each
// fail in their own way: overlong names, too few fields, one field wider than its room, and a last
// line with no line end. A bad line costs only itself, which is why the good line after three bad
// ones must still be found.
TEST(ScaledPhysicsList, LinesParseWithBoundedFieldsAndTooLongOnesAreSkipped)
{
    const std::string longName(5000, 'x');
    const std::string text = "// Scaled physics assets for level room\r\n"
                             "info:,3,items\r\n"
                             " asset:, 1a2b , crate.hkx , Plenk/Physics/crate.hkx , 2.000000 , 1.000000 , 0.500000 , crate_SCL_1.hkx \r\n"
                             " asset:, ff , " + longName + " , " + longName + " , 1 , 1 , 1 , x \r\n"
                             " asset:, 10 , a , b , 3 , 3 \r\n"  // too few fields
                             " asset:, 20 , " + std::string(300, 'y') + " , b , 3 , 3 , 3 , z\r\n"  // a field wider than its room
                             " asset:, 30 , a , b , 4 , 5 , 6 , z\r\n"
                             " asset:, 40 , a , b , 7 , 7 , 7 , unterminated";
    const auto entries = PhysicsComp::ParseScaledPhysicsList(text.data(), text.size());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].assetKey, 0x1a2bu);
    EXPECT_EQ(entries[0].scale[0], 2.0f);
    EXPECT_EQ(entries[0].scale[2], 0.5f);
    EXPECT_EQ(entries[1].assetKey, 0x30u);
    EXPECT_EQ(entries[1].scale[1], 5.0f);
    // A null text gives an empty result even when the length passed with it is not zero.
    EXPECT_TRUE(PhysicsComp::ParseScaledPhysicsList(nullptr, 10).empty());
}

// The file is a four-byte count followed by records of eight 32-bit words: asset key, three
// scales, three tolerances and the scaled key. The count is compared with the file's size before
// it is believed, so a huge count in a small file is refused instead of leading to a huge
// allocation.
TEST(ScaledPhysicsList, ACacheFileWhoseCountDoesNotMatchItsSizeIsNotRead)
{
    const auto path = std::filesystem::temp_directory_path() / ("cache-test-" + std::to_string(::getpid()) + ".spbcache");
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the reader opens the file.
    const auto write = [&](const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; };
    std::vector<PhysicsComp::ScaledCacheRecord> records;

    // The length is given explicitly because the literal contains zero bytes, which would
    // otherwise end the string early.
    write(std::string("\x40\x42\x0f\x00", 4) + std::string(8, '\0'));  // a million entries in 12 bytes
    EXPECT_FALSE(PhysicsComp::ReadScaledBodyCacheFile(path.string().c_str(), records));
    EXPECT_TRUE(records.empty());
    write(std::string("\x01\x00", 2));  // shorter than its count
    EXPECT_FALSE(PhysicsComp::ReadScaledBodyCacheFile(path.string().c_str(), records));

    std::string one("\x01\x00\x00\x00", 4);
    // Floats are written as their bit patterns: 0x40000000 is 2, 0x3f800000 is 1, 0x3f000000 is
    // 0.5 and 0x3c23d70a is about 0.01, so the record's layout is tested byte for byte.
    const uint32_t words[8] = {0x1234, 0x40000000u, 0x3f800000u, 0x3f000000u, 0x3c23d70au, 0x3c23d70au, 0x3c23d70au, 0x99};
    one.append(reinterpret_cast<const char*>(words), sizeof(words));
    write(one);
    ASSERT_TRUE(PhysicsComp::ReadScaledBodyCacheFile(path.string().c_str(), records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].assetKey, 0x1234u);
    EXPECT_EQ(records[0].scale[0], 2.0f);
    EXPECT_EQ(records[0].scale[2], 0.5f);
    EXPECT_NEAR(records[0].tolerance[1], 0.01f, 1e-6f);
    EXPECT_EQ(records[0].scaledKey, 0x99u);
    // With the file gone the reader reports failure, just as it does for a damaged one.
    std::filesystem::remove(path);
    EXPECT_FALSE(PhysicsComp::ReadScaledBodyCacheFile(path.string().c_str(), records));
}

// Both files are written relative to the current directory, so the test works inside a scratch
// folder. Everything is read into locals before the old directory is restored, and checks come
// only afterwards, because an assertion that returned early would leave the process in the scratch
// folder.
TEST_F(PhysicsSetupTest, TheScaledListAndCacheWrittenFromTheCacheReadBack)
{
    const auto previous = std::filesystem::current_path();
    const auto dir = std::filesystem::temp_directory_path() / ("list-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "LevelPacks");
    std::filesystem::current_path(dir);
    Scaled({2, 2, 2, 0});
    Scaled({1, 3, 1, 0});
    ASSERT_TRUE(PhysicsComp::WriteScaledPhysicsList("room", "room.world.xml"));
    std::ifstream in("LevelPacks/ScaledPhysics_room.csv", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto entries = PhysicsComp::ParseScaledPhysicsList(text.data(), text.size());
    std::vector<PhysicsComp::ScaledCacheRecord> records;
    const bool read = PhysicsComp::ReadScaledBodyCacheFile("room.spbcache", records);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);

    EXPECT_NE(text.find("info:,2,items\r\n"), std::string::npos);
    EXPECT_NE(text.find(" , box.hkx , Plenk/Physics/box.hkx , 1.000000 , 3.000000 , 1.000000 , box_SCL_"), std::string::npos) << text;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].assetKey, kAsset);
    EXPECT_EQ(entries[1].scale[1], 3.0f);
    ASSERT_TRUE(read);
    // By now the cache file is also known to the catalog, under the checksum of its name. The test
    // takes that item out again itself.
    const uint32_t cacheKey = AssetCatalog::AssetNameCrc("room.spbcache", false);
    EXPECT_NE(AssetCatalog::FindItem(cacheKey, ASSET_TYPE_SCALED_PHYSICS_CACHE), nullptr);
    AssetCatalog::RemoveItem(cacheKey, ASSET_TYPE_SCALED_PHYSICS_CACHE);
    ASSERT_EQ(records.size(), 2u);
    // The tolerance is 0.01 divided by the size of the scaled box: 2 long plus 0.1 for its convex
    // radius makes 2.1, so about 0.0048.
    EXPECT_NEAR(records[0].tolerance[0], 0.01f / 2.1f, 1e-5f);  // a box 2 long and its convex radius
    EXPECT_EQ(records[1].scale[1], 3.0f);
}

// Loading a list writes those scaled packfiles that are missing, and the return value counts the
// ones written. The first run writes the box, the second finds it up to date and writes none, and
// a level without a list also gives 0.
TEST_F(PhysicsSetupTest, TheScaledListWritesMissingScaledPackfilesAndTheCatalogServesThem)
{
    const auto previous = std::filesystem::current_path();
    const auto dir = std::filesystem::temp_directory_path() / ("scaled-load-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "LevelPacks");
    std::filesystem::create_directories(dir / "Plenk/Physics");
    // The unscaled packfile must really be on disk where the catalog item names it, since the
    // scaled one is produced from that file.
    std::filesystem::copy_file(path, dir / "Plenk/Physics/box.hkx");
    std::filesystem::current_path(dir);
    Scaled({2, 2, 2, 0});
    const float two[3] = {2, 2, 2};
    const std::string scaled = PhysicsComp::ScaledPackfileName("Plenk/Physics/box.hkx", two);
    const bool listed = PhysicsComp::WriteScaledPhysicsList("room", "room.world.xml");
    // An entry whose key names no physics asset is passed over.
    std::ofstream("LevelPacks/ScaledPhysics_room.csv", std::ios::app)
        << " asset:, 5e7a0999 , gone.hkx , Plenk/Physics/gone.hkx , 2.000000 , 2.000000 , 2.000000 , gone_SCL_1.hkx \r\n";
    const int firstRun = PhysicsComp::LoadScaledPhysicsList("room");
    const bool fileWritten = std::filesystem::exists(scaled);
    const int secondRun = PhysicsComp::LoadScaledPhysicsList("room");  // up to date now
    const int noList = PhysicsComp::LoadScaledPhysicsList("hall");
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);

    ASSERT_TRUE(listed);
    EXPECT_EQ(firstRun, 1);  // the box only
    EXPECT_TRUE(fileWritten) << scaled;
    EXPECT_EQ(secondRun, 0);
    EXPECT_EQ(noList, 0);
    const uint32_t key = AssetCatalog::AssetNameCrc(scaled.c_str(), false);
    // The scaled packfile stays available through the catalog even though the second run had
    // nothing to write.
    EXPECT_NE(AssetCatalog::FindItem(key, ASSET_TYPE_PHYSICS), nullptr);
    AssetCatalog::RemoveItem(key, ASSET_TYPE_PHYSICS);
}

// A level's folder with the box's packfile where the catalog names it, and
// its scaled list and cache written from two scaled boxes.
class ScaledListFolder {
public:
    // Moves the whole process into a scratch folder for as long as the object lives, since the
    // code under test uses relative paths. The old directory is remembered before anything
    // changes, and the packfile is copied in before the move.
    ScaledListFolder(const std::filesystem::path& packfile, const char* tag)
        : mPrevious(std::filesystem::current_path()),
          mDir(std::filesystem::temp_directory_path() / (std::string(tag) + "-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(mDir / "LevelPacks");
        std::filesystem::create_directories(mDir / "Plenk/Physics");
        std::filesystem::copy_file(packfile, mDir / "Plenk/Physics/box.hkx");
        std::filesystem::current_path(mDir);
    }
    // Runs even when an assertion leaves the test early. The process steps out of the folder first
    // and the folder is deleted after that.
    ~ScaledListFolder()
    {
        std::filesystem::current_path(mPrevious);
        std::filesystem::remove_all(mDir);
    }
    // A file that cannot be opened reads as an empty string, so callers compare contents or sizes
    // and get no separate error.
    static std::string Bytes(const char* path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The packfiles written beside the box's, each taken away once seen.
    static std::vector<std::string> TakeScaledPackfiles()
    {
        std::vector<std::string> names;
        // The paths are relative, so they are valid only while the scratch folder is the current
        // directory.
        for (const auto& entry : std::filesystem::directory_iterator("Plenk/Physics"))
            if (entry.path().filename() != "box.hkx")
                names.push_back(entry.path().string());
        return names;
    }

private:
    std::filesystem::path mPrevious;
    std::filesystem::path mDir;
};

// A scale that makes a body the packfile writer refuses (an infinite or
// overflowing one) leaves no scaled packfile behind, so a later load does not
// take a cut-short file for an up-to-date one and serve it; a packfile
// written before stays as it was.
TEST_F(PhysicsSetupTest, AScaleTheWriterRefusesLeavesNoScaledPackfileBehind)
{
    const ScaledListFolder folder(path, "scaled-refused");
    // Each text parses as a number, so the entry gets through the parser and the refusal has to
    // come from the writer. 1e39 is too large for a float, while the long row of nines still fits
    // in one and is refused all the same.
    for (const char* scale : {"inf", "1e39", "nan", "99999999999999999999"}) {
        SCOPED_TRACE(scale);
        // The key is written in hexadecimal because the parser reads it that way.
        std::ofstream("LevelPacks/ScaledPhysics_room.csv", std::ios::binary)
            << " asset:, " << std::hex << kAsset << " , box.hkx , Plenk/Physics/box.hkx , " << scale << " , 1 , 1 , x \r\n";
        const auto entries = PhysicsComp::ParseScaledPhysicsList(ScaledListFolder::Bytes("LevelPacks/ScaledPhysics_room.csv").data(),
                                                                 ScaledListFolder::Bytes("LevelPacks/ScaledPhysics_room.csv").size());
        ASSERT_EQ(entries.size(), 1u);
        const std::string scaled = PhysicsComp::ScaledPackfileName("Plenk/Physics/box.hkx", entries[0].scale);
        testing::internal::CaptureStderr();
        // The load runs twice because the second run is the one that would be fooled: a
        // half-written file left by the first would look up to date and be put in the catalog.
        const int first = PhysicsComp::LoadScaledPhysicsList("room");
        const int second = PhysicsComp::LoadScaledPhysicsList("room");
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(first, 0);
        EXPECT_EQ(second, 0);
        EXPECT_NE(said.find("not written"), std::string::npos) << said;
        EXPECT_FALSE(std::filesystem::exists(scaled));
        EXPECT_TRUE(ScaledListFolder::TakeScaledPackfiles().empty());
        EXPECT_EQ(AssetCatalog::FindItem(AssetCatalog::AssetNameCrc(scaled.c_str(), false), ASSET_TYPE_PHYSICS), nullptr);
    }

    // The other half of the rule: a good packfile is already there, and a refused write to the
    // same name must leave its bytes alone. The final listing also shows that the failed attempt
    // left no other file beside it.
    const float two[3] = {2, 2, 2};
    const float refused[3] = {std::numeric_limits<float>::infinity(), 1, 1};
    ASSERT_TRUE(MorvekPhysicsWorld_Havok::SavePackfile("Plenk/Physics/box.hkx", "Plenk/Physics/kept.hkx", 2, two));
    const std::string before = ScaledListFolder::Bytes("Plenk/Physics/kept.hkx");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(MorvekPhysicsWorld_Havok::SavePackfile("Plenk/Physics/box.hkx", "Plenk/Physics/kept.hkx", 2, refused));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ScaledListFolder::Bytes("Plenk/Physics/kept.hkx"), before);
    EXPECT_EQ(ScaledListFolder::TakeScaledPackfiles(), std::vector<std::string>{"Plenk/Physics/kept.hkx"});
}

// Damaged lists, each in a block of exactly its length, parse to whole
// entries; loaded as the level loads them, every scaled packfile they make
// is one the packfile reader takes, with finite bodies.
TEST_F(PhysicsSetupTest, DamagedScaledListsParseAndWriteOnlyPackfilesTheReaderTakes)
{
    const ScaledListFolder folder(path, "scaled-mutation");
    Scaled({2, 2, 2, 0});
    Scaled({1, 3, 0.5f, 0});
    ASSERT_TRUE(PhysicsComp::WriteScaledPhysicsList("room", "room.world.xml"));
    const std::string seed = ScaledListFolder::Bytes("LevelPacks/ScaledPhysics_room.csv");
    ASSERT_EQ(PhysicsComp::ParseScaledPhysicsList(seed.data(), seed.size()).size(), 2u);
    size_t entries = 0, written = 0;
    // Every damaged copy is used twice, parsed from memory and then loaded from disk. An assertion
    // inside the lambda ends only that copy's turn, and the remaining copies still run.
    Mutate::Mutator(std::string_view(seed)).ForEach(400, [&](const Mutate::Copy& copy) {
        entries += PhysicsComp::ParseScaledPhysicsList(reinterpret_cast<const char*>(copy.data()), copy.size()).size();
        ASSERT_TRUE(copy.WriteFile("LevelPacks/ScaledPhysics_room.csv"));
        // Damaged lists may make the loader complain, so the error stream is captured and dropped
        // to keep the test output readable.
        testing::internal::CaptureStderr();
        PhysicsComp::LoadScaledPhysicsList("room");
        testing::internal::GetCapturedStderr();
        for (const std::string& name : ScaledListFolder::TakeScaledPackfiles()) {
            ++written;
            const std::string bytes = ScaledListFolder::Bytes(name.c_str());
            auto* loaded = MorvekPhysicsWorld_Havok::LoadPackfileFromMemory(bytes.data(), bytes.size(), name.c_str(), nullptr);
            EXPECT_NE(loaded, nullptr) << name << " from " << copy.what();
            // Stays null if the packfile did not load or has no physics data, and the loop below
            // then runs over an empty vector, so one bad copy is reported without a crash.
            const auto* data = loaded && loaded->root ? static_cast<hkpPhysicsData*>(loaded->root->findObjectByType("hkpPhysicsData"))
                                                      : nullptr;
            EXPECT_NE(data, nullptr) << name << " from " << copy.what();
            for (const hkpPhysicsSystem* system : data ? data->getPhysicsSystems() : std::vector<hkpPhysicsSystem*>{})
                for (const hkpRigidBody* body : system->getRigidBodies()) {
                    // A damaged scale could still be written as a valid file with a useless shape,
                    // so the bounds of each body are checked for infinities and NaNs on all three
                    // axes.
                    hkAabb box;
                    body->getShape()->getAabb(body->getTransform(), 0.0f, box);
                    for (int axis = 0; axis < 3; ++axis)
                        EXPECT_TRUE(std::isfinite(box.m_min.getComponent(axis)) && std::isfinite(box.m_max.getComponent(axis)))
                            << name << " from " << copy.what();
                }
            MorvekPhysicsWorld_Havok::ReleasePackfile(loaded);
            // Removed so that the next copy starts without scaled files. One left behind would
            // count as up to date and would also be counted here again.
            std::filesystem::remove(name);
        }
    });
    // Guards against an empty success: had no damaged copy given an entry or a packfile, the
    // checks inside the loop would never have run.
    EXPECT_GT(entries, 0u);
    EXPECT_GT(written, 0u);  // damaged scales of a named asset are written
}

// Damaged caches read wholly, one record for every 32 bytes after the
// count, or not at all.
TEST_F(PhysicsSetupTest, DamagedScaledBodyCachesAreReadWhollyOrNotAtAll)
{
    const ScaledListFolder folder(path, "cache-mutation");
    Scaled({2, 2, 2, 0});
    Scaled({1, 3, 0.5f, 0});
    ASSERT_TRUE(PhysicsComp::WriteScaledPhysicsList("room", "room.world.xml"));
    const std::string seed = ScaledListFolder::Bytes("room.spbcache");
    size_t read = 0, refused = 0;
    Mutate::Mutator(std::span(reinterpret_cast<const uint8_t*>(seed.data()), seed.size())).ForEach(300, [&](const Mutate::Copy& copy) {
        ASSERT_TRUE(copy.WriteFile("damaged.spbcache"));
        // Starts with one record in the vector, so a refused read has to clear what the caller
        // passed in and not just add nothing.
        std::vector<PhysicsComp::ScaledCacheRecord> records(1);
        testing::internal::CaptureStderr();
        const bool ok = PhysicsComp::ReadScaledBodyCacheFile("damaged.spbcache", records);
        testing::internal::GetCapturedStderr();
        if (!ok) {
            ++refused;
            EXPECT_TRUE(records.empty()) << copy.what();
            return;
        }
        ++read;
        // The file must be used up exactly: one record needs 4 + 32 = 36 bytes and two need 68. A
        // read that succeeds with bytes left over or missing shows up here.
        EXPECT_EQ(4 + 32 * records.size(), copy.size()) << copy.what();
    });
    // Both outcomes have to occur, or one half of the rule would have gone untested.
    EXPECT_GT(read, 0u);
    EXPECT_GT(refused, 0u);
}

} // namespace

namespace {

// The spine hook is a plain function pointer and cannot carry state of its own, so tests steer the
// fake through these globals.
bool gSpineKnown = true;
VintraMath::Vec4 gSpine;
// Answers for any entity with the same spine place, in the translation row of an otherwise default
// matrix, and gives its height as the lowest point. The outputs are filled in even when the result
// says that the part is unknown.
bool FakeSpine(uint32_t, VintraMath::Mat44& out, float& lowest)
{
    out = VintraMath::Mat44();
    out.m[3][0] = gSpine.x, out.m[3][1] = gSpine.y, out.m[3][2] = gSpine.z;
    lowest = gSpine.y;
    return gSpineKnown;
}

// Support below a ragdoll's spine (the animation layer's part position
// stands in as a fake) and below a body-only entity.
class PhysicsSupportTest : public PhysicsPassTest {
protected:
    // The manager is new for each test, so the hook has to be set each time. The flag is a global
    // that an earlier test may have left false, so it is set back too.
    void SetUp() override
    {
        PhysicsPassTest::SetUp();
        comps->hooks.ragdollSpine = &FakeSpine;
        gSpineKnown = true;
    }
};

// The floor's top is at y 0 and the spine height of 1.05 is how far down support is looked for.
// Spines at 0.9 and 0.5 are within reach and one at 1.1 is not. The refresh does the search, and
// the getter only reports what it found.
TEST_F(PhysicsSupportTest, ARagdollSpineWithinItsHeightOfTheFloorIsSupported)
{
    PhysicsComp* comp = comps->GetOrCreatePhysicsComp(NewRen("ragdoll"));
    comp->spineHeight = 1.05f;
    struct Case {
        float spine;
        bool supported;
    };
    for (const Case& c : {Case{0.9f, true}, Case{1.1f, false}, Case{0.5f, true}}) {
        gSpine = VintraMath::Vec4(0, c.spine, 0, 1);
        comp->RefreshVurizizeSupportInfo();
        VintraMath::Vec4 point;
        MorvekPhysicsEntity_Base* entity = nullptr;
        EXPECT_EQ(comp->GetVurizizeSupportInfo(&point, &entity, nullptr), c.supported) << c.spine;
        if (c.supported) {
            EXPECT_EQ(entity, floor) << c.spine;
            EXPECT_NEAR(point.y, 0.0f, 1e-3f) << c.spine;
        }
    }
    // A refresh also signs the component up to hear of destroyed bodies, which is what keeps a
    // stored support from outliving its body.
    EXPECT_TRUE(comp->support.registered);
    gSpineKnown = false;  // no spine part: no support
    comp->RefreshVurizizeSupportInfo();
    // The getter accepts null for outputs that the caller does not want.
    EXPECT_FALSE(comp->GetVurizizeSupportInfo(nullptr, nullptr, nullptr));
}

// The plank stands at x 20, well away from the floor, so nothing else can give support. Its top is
// at 2 + 0.5 = 2.5 and the spine at 3.0, a gap of 0.5. No refresh follows the deletion, so the
// body's destruction alone must clear the stored support.
TEST_F(PhysicsSupportTest, DestroyingTheSupportingBodyForgetsItAtOnce)
{
    PhysicsComp* comp = comps->GetOrCreatePhysicsComp(NewRen("ragdoll"));
    comp->spineHeight = 1.05f;
    MorvekPhysicsEntity_Havok* plank = Cube(hkpMotion::MOTION_FIXED, 2.0f, 0.5f, 20.0f);
    ASSERT_TRUE(world->AddEntity(plank));
    gSpine = VintraMath::Vec4(20, 3.0f, 0, 1);
    comp->RefreshVurizizeSupportInfo();
    MorvekPhysicsEntity_Base* entity = nullptr;
    ASSERT_TRUE(comp->GetVurizizeSupportInfo(nullptr, &entity, nullptr));
    EXPECT_EQ(entity, plank);
    delete plank;
    // The variable still holds the plank from the call before, so a null here was written by the
    // getter.
    comp->GetVurizizeSupportInfo(nullptr, &entity, nullptr);
    EXPECT_EQ(entity, nullptr);
}

// The support below the spine is only what the last refresh found while the
// comp listens for destroyed bodies: a refresh that finds nothing forgets the
// body it found before, and so does the comp that stops listening (its
// ragdoll handed back to animation), so that a body destroyed afterwards is
// never handed out freed (a mover read such a body's type and crashed).
TEST_F(PhysicsSupportTest, TheSupportFoundBeforeIsForgottenOnceNoLongerFoundOrHeardOf)
{
    // One way of losing the support for each case, applied after the plank has been found and
    // while it still exists. The lambdas capture nothing, so plain function pointers are enough.
    struct Case {
        const char* what;
        void (*then)(PhysicsComp*);
    };
    const Case cases[] = {
        {"the spine risen out of reach", [](PhysicsComp* comp) {
             // The plank's top is at 2.5, so a spine at 9 is 6.5 above it and well beyond the
             // reach of 1.05.
             gSpine = VintraMath::Vec4(20, 9.0f, 0, 1);
             comp->RefreshVurizizeSupportInfo();
         }},
        {"no spine part known", [](PhysicsComp* comp) {
             gSpineKnown = false;
             comp->RefreshVurizizeSupportInfo();
         }},
        {"the comp no longer listening", [](PhysicsComp* comp) { comp->support.Unregister(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsComp* comp = comps->GetOrCreatePhysicsComp(NewRen(c.what));
        comp->spineHeight = 1.05f;
        MorvekPhysicsEntity_Havok* plank = Cube(hkpMotion::MOTION_FIXED, 2.0f, 0.5f, 20.0f);
        ASSERT_TRUE(world->AddEntity(plank));
        // The case before may have cleared this flag or moved the spine, so both are set again
        // before each search.
        gSpineKnown = true;
        gSpine = VintraMath::Vec4(20, 3.0f, 0, 1);
        comp->RefreshVurizizeSupportInfo();
        MorvekPhysicsEntity_Base* entity = nullptr;
        ASSERT_TRUE(comp->GetVurizizeSupportInfo(nullptr, &entity, nullptr));
        ASSERT_EQ(entity, plank);
        c.then(comp);
        EXPECT_FALSE(comp->GetVurizizeSupportInfo(nullptr, &entity, nullptr));
        EXPECT_EQ(entity, nullptr) << "the plank, still there, is not the support now";
        // The plank is deleted only after it has been forgotten. The component must go on
        // reporting nothing, whether or not it still hears of the deletion.
        delete plank;
        EXPECT_FALSE(comp->GetVurizizeSupportInfo(nullptr, &entity, nullptr));
        EXPECT_EQ(entity, nullptr) << "nor once destroyed";
    }
    gSpineKnown = true;
}

// Covers two lookups of an ordinary entity. A name key always leads to its body, but a body gives
// its key back only once it is tied to a bone, and 0 otherwise. Support is then looked for within
// one unit below the entity.
TEST_F(PhysicsSupportTest, BodyKeysMapOnlyBonesAndAnEntityIsSupportedWithinOneUnit)
{
    PhysicsComp* comp = CompWithBox("crate", 20.0f);
    comp->bodies[0].nameKey = 77;
    EXPECT_EQ(comp->GetEntityForBodyId(77), comp->FirstBody());
    EXPECT_EQ(comp->GetEntityForBodyId(78), nullptr);
    EXPECT_EQ(comp->GetBodyIdForEntity(comp->FirstBody()), 0u);  // no bone
    comp->bodies[0].boneIndex = 3;
    EXPECT_EQ(comp->GetBodyIdForEntity(comp->FirstBody()), 77u);

    // The body itself stays up at y 20. Only the location moves, to 0.5 and then 1.5 above the
    // floor's top, so the search must start from the location.
    Morvek::LocationManager locations;
    Morvek::LocationComp* place = locations.GetOrCreateLocationComp(comp->renID);
    ASSERT_NE(place, nullptr);
    for (const auto& [height, supported] : {std::pair{0.5f, true}, std::pair{1.5f, false}}) {
        place->SetPosition(VintraMath::Vec4(0, height, 0, 1), false);
        MorvekPhysicsEntity_Base* entity = nullptr;
        // Planted so that the 0 must be written by the call. It is expected in both cases, because
        // the floor belongs to no entity.
        uint32_t ren = 99;
        EXPECT_EQ(comp->IsSupported(nullptr, &ren, &entity, nullptr), supported) << height;
        EXPECT_EQ(entity, supported ? floor : nullptr) << height;
        EXPECT_EQ(ren, 0u);
    }
    locations.DestroyComp(comp->renID);
}

} // namespace

namespace {

// Follows a character from its capsule proxy to a dynamic body and on to keyframed recovery. Going
// dynamic needs a motion state that allows it, an entity that is not suspended and a body that is
// not dynamic already. Each condition is broken once before or after the one call that succeeds.
TEST_F(PhysicsCompTest, ACharacterGoesDynamicOnceAndOnlyWhenItMay)
{
    PhysicsComp* comp = CompWithBox("guard");
    comp->MakeAllKeyframed();
    auto* proxy = new MorvekPhysicsCharacter_Havok;
    ASSERT_TRUE(proxy->CreateCapsule(nullptr, VintraMath::Vec4(5, 1, 0, 0), world));
    // The component takes the proxy over, and the test does not delete it.
    comp->character = proxy;
    auto* body = static_cast<MorvekPhysicsEntity_Havok*>(comp->FirstBody());

    EXPECT_FALSE(comp->GoDynamic());  // state 0: the proxy only
    EXPECT_FALSE(comp->BeginKeyframedRecovery(1.0f));
    comp->SetMotionState(Morvek::kMotionMayGoDynamic);
    Morvek::RenSetSuspended(comp->renID, true);
    EXPECT_FALSE(comp->GoDynamic());
    Morvek::RenSetSuspended(comp->renID, false);
    EXPECT_TRUE(comp->GoDynamic());
    EXPECT_FALSE(comp->GoDynamic());  // dynamic already
    EXPECT_EQ(comp->GetMotionState(), Morvek::kMotionDynamic);
    // The proxy's collision flags drop to 0 as the body takes over, so the two do not both answer
    // for the same character.
    EXPECT_EQ(proxy->GetCollisionFlags(), 0u);
    EXPECT_TRUE(body->IsDynamic());
    // The body gets a mass and a damping for its dynamic phase, along with wider type and
    // collision flags, so it does not simply keep the values it had while keyframed.
    EXPECT_FLOAT_EQ(body->GetRigidBody()->getMass(), 200.0f);
    EXPECT_FLOAT_EQ(body->GetRigidBody()->getAngularDamping(), 0.3f);
    EXPECT_NE(body->GetTypeFlags() & kVurizize, 0u);
    EXPECT_EQ(body->GetCollisionFlags(), 0x813FFu);

    // Recovery swaps the roles back. The proxy gets collision flags again, the body drops to the
    // same flags that keyframed hit bodies have, its entry moves to state 2 and the time left
    // starts at the two seconds passed in.
    EXPECT_TRUE(comp->BeginKeyframedRecovery(2.0f));
    EXPECT_EQ(comp->GetMotionState(), Morvek::kMotionKeyframedRecovery);
    EXPECT_EQ(comp->bodies[0].state, 2);
    EXPECT_EQ(body->GetCollisionFlags(), 0x37Au);
    EXPECT_EQ(proxy->GetCollisionFlags(), 0x1C020Du);
    EXPECT_EQ(comp->recoveryTimeLeft, 2.0f);
}

} // namespace

namespace {

// The location places the component's first driving body through the
// body's own placement: a fixed body leaves its world for the move and comes
// back, a moving one stays in; each is marked changed and the location sync
// is left pending.
TEST_F(PhysicsCompTest, TheLocationPlacesTheFirstDrivingBodyAndAFixedOneRejoinsItsWorldForIt)
{
    // The number beside each motion type is how often the body should leave its world during the
    // move: once for a fixed body, not at all for a dynamic one.
    for (const auto& [type, removals] : {std::pair{hkpMotion::MOTION_FIXED, 1}, std::pair{hkpMotion::MOTION_DYNAMIC, 0}}) {
        SCOPED_TRACE(int(type));
        PhysicsComp* comp = comps->GetOrCreatePhysicsComp(NewRen("post"));
        MorvekPhysicsEntity_Havok* idle = Cube(type, 8.0f);
        MorvekPhysicsEntity_Havok* body = Cube(type, 5.0f);
        ASSERT_TRUE(world->AddEntity(body));
        comp->bodies.push_back({idle, 1u, -1, 0});   // drives nothing: passed over
        comp->bodies.push_back({body, 2u, -1, 1});
        Morvek::LocationManager locations;
        Morvek::LocationComp* place = locations.GetOrCreateLocationComp(comp->renID);
        ASSERT_NE(place, nullptr);
        place->SetPosition(VintraMath::Vec4(3, 4, 5, 1), false);
        // Counts removals through a Havok listener, since the body is back in its world when the
        // call returns and the world pointer alone would not show that it had left.
        RemovalCounter counter;
        body->GetRigidBody()->addEntityListener(&counter);
        // Joining the world may already have marked the body as changed, so the mark is cleared to
        // make sure it comes from the placement.
        body->SetChanged(false);

        comp->SetTransformFromLocation();
        EXPECT_EQ(counter.removed, removals);
        EXPECT_EQ(body->GetWorld(), world);
        EXPECT_TRUE(body->HasChanged());
        EXPECT_FLOAT_EQ(body->GetPosition().x, 3.0f);
        EXPECT_FLOAT_EQ(body->GetPosition().z, 5.0f);
        EXPECT_FLOAT_EQ(idle->GetPosition().y, 8.0f);
        EXPECT_NE(comp->flags & Morvek::PhysicsCompFlags::kLocationSyncPending, 0u);
        // The counter lives on the stack of this loop turn, so the body must let go of it before
        // the component and its bodies are destroyed.
        body->GetRigidBody()->removeEntityListener(&counter);
        locations.DestroyComp(comp->renID);
        comps->DestroyComp(comp->renID);
    }
}

// Leaving the world is more than a removal: the body also loses its ordinary collision bits, and
// coming back restores them. Both calls are repeated, to show that a second one changes nothing.
TEST_F(PhysicsCompTest, BodiesLeaveTheWorldWithTheirEntityAndComeBackColliding)
{
    PhysicsComp* comp = CompWithBox("crate");
    auto* body = static_cast<MorvekPhysicsEntity_Havok*>(comp->FirstBody());
    // 0x4208 mixes one bit outside kAll, 0x4000, with two inside it. On removal only the outer bit
    // survives. On return the body gets all of kAll and not just the two bits it had before.
    body->SetCollisionFlags(0x4208, false);
    comp->OnRemovedFromWorld();
    EXPECT_EQ(body->GetWorld(), nullptr);
    EXPECT_EQ(body->GetCollisionFlags(), 0x4000u);  // kAll's bits taken away
    comp->OnRemovedFromWorld();  // out already: nothing more

    Morvek::LocationManager locations;
    Morvek::LocationComp* place = locations.GetOrCreateLocationComp(comp->renID);
    ASSERT_NE(place, nullptr);
    // The place passed in must reach the entity's location as well as the body, which is why the
    // height of 4 is read back from the location.
    const VintraMath::Vec4 there(3, 4, 5, 1);
    comp->OnAddedToWorld(&there);
    EXPECT_EQ(body->GetWorld(), world);
    EXPECT_EQ(body->GetCollisionFlags(), 0x4000u | kAll);
    EXPECT_EQ(place->Position().y, 4.0f);
    comp->OnAddedToWorld(nullptr);  // in already: still one body in the world
    EXPECT_EQ(body->GetWorld(), world);
    locations.DestroyComp(comp->renID);
}

} // namespace
