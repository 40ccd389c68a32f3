// Characters as bodies of the world: their shapes, flags, listeners,
// carrying, and the lookups from the kit's phantoms back to them.
#include "physics/tests/CharacterRoom.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "hkpWorld.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using CharacterRoom::kStand;
using CharacterRoom::PositionOf;
using VintraMath::Vec4;

class CharacterProxyTest : public PhysicsFixture {
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        floor = CharacterRoom::Floor(*world);
    }
    // The box is in the character's own space. It runs from y = 0 up to the full height and
    // equally far to both sides in x, so the origin is at the feet, not at the middle.
    static void ExpectLocalBox(const MorvekPhysicsCharacter_Havok& c, float radius, float height)
    {
        Vec4 minimum, maximum;
        ASSERT_TRUE(c.GetLocalAabb(minimum, maximum));
        EXPECT_NEAR(minimum.x, -radius, 1e-5f);
        EXPECT_NEAR(maximum.x, radius, 1e-5f);
        EXPECT_NEAR(minimum.y, 0.0f, 1e-5f);
        EXPECT_NEAR(maximum.y, height, 1e-5f);
    }

    MorvekPhysicsEntity_Havok* floor = nullptr;
};

TEST_F(CharacterProxyTest, TheDefaultCapsuleStandsOnItsOriginAndAFreshCharacterIsSupportedUpright)
{
    auto* c = new MorvekPhysicsCharacter_Havok;
    Vec4 normal;
    // Starts as the floor, so the null checked below has to come from the call and not from an
    // untouched variable.
    MorvekPhysicsEntity_Base* entity = floor;
    // A character with no shape and no world already answers, with an upright normal and no
    // entity. A true result therefore does not promise a body to stand on, and callers have to
    // check the entity for null.
    EXPECT_TRUE(c->GetSupportInfo(&normal, &entity, nullptr, nullptr, nullptr));
    EXPECT_EQ(normal.y, 1.0f);
    EXPECT_EQ(entity, nullptr);
    // Null asks for the default capsule, radius 0.48 and height 1.6. The horizontal extent is the
    // full width, 2 * 0.48 = 0.96.
    ASSERT_TRUE(c->CreateCapsule(nullptr, Vec4(2, kStand, 0, 0), world));
    ExpectLocalBox(*c, 0.48f, 1.6f);
    EXPECT_NEAR(c->GetHorizontalExtent(), 0.96f, 1e-5f);
    EXPECT_EQ(c->GetTypeFlags(), 0x8u);
    EXPECT_EQ(c->GetCollisionFlags(), 0x13FFu);
    EXPECT_EQ(c->GetPhantom()->getWorld(), world->GetHavokWorld());
    EXPECT_FALSE(c->CreateCapsule(nullptr, Vec4(), world));  // made once
    Vec4 center;
    c->GetCenter(center);
    EXPECT_NEAR(center.y, kStand + 0.8f, 1e-5f);
}

TEST_F(CharacterProxyTest, CapsuleHeightKeepsTheRadiusAndRadiusGoesBackToTheDefaultHeight)
{
    MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(*world, 0, kStand, 0);
    c->SetCapsuleHeight(2.0f);
    ExpectLocalBox(*c, 0.48f, 2.0f);
    // A new radius rebuilds the capsule at the default height, so the 2.0 set just before is lost.
    c->SetCapsuleRadius(0.3f);
    ExpectLocalBox(*c, 0.3f, 1.6f);
    // Still 2 * 0.48, where the new radius would give 0.6.
    EXPECT_NEAR(c->GetHorizontalExtent(), 0.96f, 1e-5f);  // kept until a shape is selected
    EXPECT_EQ(c->GetCurrentShape()->getType(), HK_SHAPE_CAPSULE);
}

TEST_F(CharacterProxyTest, AShapeThatWouldSinkIntoAWallIsTakenOffUnlessForced)
{
    CharacterRoom::Box(*world, 1.0f, 1.0f, 0.0f, 0.1f, 1.0f, 3.0f);  // a wall at x 0.9 .. 1.1
    MorvekPhysicsEntity_Havok* thin = PhysicsFixture::Cube(hkpMotion::MOTION_FIXED, 0.6f, 0.3f);
    MorvekPhysicsEntity_Havok* wide = PhysicsFixture::Cube(hkpMotion::MOTION_FIXED, 1.0f, 1.0f);
    auto* c = new MorvekPhysicsCharacter_Havok;
    // The thin box reaches 0.3 from its centre, so at y = 0.32 its bottom is at 0.02 and its side
    // is far from the wall at x = 0.9. The wide one reaches 1.0 and would cut into the wall.
    ASSERT_TRUE(c->CreateFromShape({thin, wide}, Vec4(0, 0.32f, 0, 0), world));  // the thin box clears the floor
    delete thin;  // the character keeps its own references
    delete wide;
    ASSERT_EQ(c->GetShapeCount(), 2u);
    const hkpShape* worn = c->GetCurrentShape();

    // True means that the index was good, not that the shape is now worn. A caller who needs to
    // know has to compare GetCurrentShape before and after.
    EXPECT_TRUE(c->SelectShape(1, false));
    EXPECT_EQ(c->GetCurrentShape(), worn);
    EXPECT_EQ(c->GetPhantom()->getCollidable()->getShape(), worn);
    EXPECT_TRUE(c->SelectShape(1, true));
    EXPECT_NE(c->GetCurrentShape(), worn);
    EXPECT_NEAR(c->GetHorizontalExtent(), 2.0f, 1e-5f);
    // Forcing skips the fit check but not the range check: with two shapes, only 0 and 1 are
    // valid.
    EXPECT_FALSE(c->SelectShape(2, true));
    EXPECT_TRUE(c->SelectShape(0, false));  // the thin one fits
    EXPECT_EQ(c->GetCurrentShape(), worn);
    // The depth is back to zero after accepted, undone and out-of-range selections alike, so none
    // of them leaves the world locked.
    EXPECT_EQ(MorvekPhysicsWorld_Havok::GetLockDepth(), 0);
}

TEST_F(CharacterProxyTest, OnlyANewCollisionWordReFiltersAndRefreshesSupport)
{
    MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(*world, 0, kStand, 0);
    const int refreshes = c->GetSupportRefreshCount(), filters = c->GetFilterUpdateCount();
    EXPECT_TRUE(c->SetCollisionFlags(c->GetCollisionFlags()));
    EXPECT_TRUE(c->AddCollisionFlags(0x8));  // already set
    EXPECT_EQ(c->GetSupportRefreshCount(), refreshes);
    EXPECT_EQ(c->GetFilterUpdateCount(), filters);
    // Clearing a bit that is set changes the word and costs one filter update and one support
    // refresh. Writing the same word again costs neither.
    EXPECT_TRUE(c->RemoveCollisionFlags(0x8));
    EXPECT_EQ(c->GetSupportRefreshCount(), refreshes + 1);
    EXPECT_EQ(c->GetFilterUpdateCount(), filters + 1);
    // Both bits are asked for at once. 0x8 is gone and 0x1 is still set, so the query is true only
    // when all the bits asked for are present.
    EXPECT_FALSE(c->HasCollisionFlags(0x8 | 0x1));
    EXPECT_TRUE(c->HasCollisionFlags(0x1));
}

TEST_F(CharacterProxyTest, ACarrierCannotBeCarriedAndDetachingPutsTheRiderBack)
{
    MorvekPhysicsCharacter_Havok* big = CharacterRoom::Walker(*world, 0, kStand, 0);
    MorvekPhysicsCharacter_Havok* rider = CharacterRoom::Walker(*world, 0, 2.0f, 0);
    MorvekPhysicsCharacter_Havok* third = CharacterRoom::Walker(*world, 5, kStand, 0);
    const hkpShape* bigShape = big->GetCurrentShape();

    ASSERT_TRUE(rider->AttachCharacter(big, nullptr));
    EXPECT_EQ(rider->GetCarrier(), big);
    EXPECT_EQ(big->GetRider(), rider);
    EXPECT_EQ(rider->GetPhantom()->getWorld(), nullptr);  // carried, not stepped
    EXPECT_EQ(big->GetCurrentShape()->getType(), HK_SHAPE_LIST);
    Vec4 minimum, maximum;
    big->GetWorldAabb(minimum, maximum);
    // Attached without an offset, the rider keeps its place with its feet at 2.0, and its height
    // of 1.6 brings the top to 3.6.
    EXPECT_NEAR(maximum.y, 3.6f, 1e-4f);  // the rider's capsule on top

    EXPECT_FALSE(big->AttachCharacter(third, nullptr));   // a carrier cannot be carried
    EXPECT_FALSE(third->AttachCharacter(rider, nullptr));  // nor can a rider carry
    EXPECT_FALSE(third->AttachCharacter(big, nullptr));    // one rider at a time
    const Vec4 before = PositionOf(*rider);
    // Update reports success for a carried character but does not move it, so a loop over
    // characters needs no special case for riders.
    EXPECT_TRUE(rider->Update(1.0f / 30.0f, nullptr));
    EXPECT_EQ(PositionOf(*rider).y, before.y);

    EXPECT_TRUE(rider->DetachCharacter());
    EXPECT_FALSE(rider->DetachCharacter());
    // This is the same shape object as before the ride, not an equal copy.
    EXPECT_EQ(big->GetCurrentShape(), bigShape);
    EXPECT_EQ(rider->GetPhantom()->getWorld(), world->GetHavokWorld());
    EXPECT_EQ(rider->GetWorld(), world);
    EXPECT_EQ(big->GetRider(), nullptr);
}

TEST_F(CharacterProxyTest, DestroyingEitherCharacterOfAPairDetachesItFirst)
{
    // Each side of a pair holds a pointer to the other, so whichever is destroyed first has to
    // clear it. The two rounds cover both orders.
    for (const bool destroyCarrier : {true, false}) {
        MorvekPhysicsCharacter_Havok* carrier = CharacterRoom::Walker(*world, 0, kStand, 0);
        MorvekPhysicsCharacter_Havok* rider = CharacterRoom::Walker(*world, 0, 2.0f, 0);
        ASSERT_TRUE(rider->AttachCharacter(carrier, nullptr));
        if (destroyCarrier) {
            delete carrier;
            EXPECT_EQ(rider->GetCarrier(), nullptr);
            EXPECT_EQ(rider->GetPhantom()->getWorld(), world->GetHavokWorld());
            EXPECT_TRUE(rider->Update(1.0f / 30.0f, nullptr));
            delete rider;
        } else {
            delete rider;
            EXPECT_EQ(carrier->GetRider(), nullptr);
            EXPECT_EQ(carrier->GetCurrentShape()->getType(), HK_SHAPE_CAPSULE);
            delete carrier;
        }
    }
    EXPECT_EQ(world->GetHavokWorld()->getNumPhantoms(), 0);
}

TEST_F(CharacterProxyTest, APhantomNamesItsCharacterUnlessItsFilterWordMarksAVolume)
{
    MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(*world, 0, kStand, 0);
    // Having the bits of 0xF000 is not enough to mark a volume: 0xF001 and 0xFFFF have them too
    // and still lead to the character. A zero word is an ordinary one.
    const struct {
        hkUint32 word;
        bool found;
    } cases[] = {{0xF000, false}, {0x10000, false}, {0x0, true}, {0xF001, true}, {0xEFFF, true}, {0xFFFF, true}};
    for (const auto& row : cases) {
        c->GetPhantom()->getCollidableRw()->setCollisionFilterInfo(row.word);
        EXPECT_EQ(MorvekPhysicsCharacter_Havok::CharacterOfPhantom(c->GetPhantom()), row.found ? c : nullptr) << row.word;
    }
    EXPECT_EQ(MorvekPhysicsCharacter_Havok::FindCharacterOfProxy(c->GetProxy()), c);
    EXPECT_EQ(MorvekPhysicsCharacter_Havok::CharacterOfPhantom(nullptr), nullptr);
    EXPECT_EQ(MorvekPhysicsWorld_Havok::GetLockDepth(), 0);
}

TEST_F(CharacterProxyTest, ADestroyedSupportIsForgottenAtOnce)
{
    MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(*world, 0, kStand, 0);
    MorvekPhysicsEntity_Base* support = nullptr;
    EXPECT_TRUE(c->GetSupportInfo(nullptr, &support, nullptr, nullptr, nullptr));
    EXPECT_EQ(support, floor);
    delete floor;
    // No step has run since the floor was deleted. The character still counts as supported, but
    // the entity is already cleared, so the call does not hand out a dangling pointer.
    EXPECT_TRUE(c->GetSupportInfo(nullptr, &support, nullptr, nullptr, nullptr));
    EXPECT_EQ(support, nullptr);
}

TEST_F(CharacterProxyTest, ValuesThatAreNotNumbersAreRefusedAndTheLastGoodStateKept)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    VintraMath::Mat44 bad;
    bad.m[3][1] = nan;
    VintraMath::Mat44 turned;
    turned.m[0][0] = inf;
    struct Case {
        const char* what;
        std::function<bool(MorvekPhysicsCharacter_Havok&)> apply;
    };
    const Case cases[] = {
        {"teleport to NaN", [&](MorvekPhysicsCharacter_Havok& c) { return c.Teleport(Vec4(nan, 0, 0, 0)); }},
        {"teleport to infinity", [&](MorvekPhysicsCharacter_Havok& c) { return c.Teleport(Vec4(0, 0, -inf, 0)); }},
        {"NaN translation", [&](MorvekPhysicsCharacter_Havok& c) { return c.SetTransform(bad); }},
        {"infinite rotation", [&](MorvekPhysicsCharacter_Havok& c) { return c.SetTransform(turned); }},
        {"NaN velocity", [&](MorvekPhysicsCharacter_Havok& c) { return c.SetLinearVelocity(Vec4(0, nan, 0, 0)); }},
        {"NaN step", [&](MorvekPhysicsCharacter_Havok& c) { return c.Update(nan, nullptr); }},
        {"infinite step", [&](MorvekPhysicsCharacter_Havok& c) { return c.Update(inf, nullptr); }},
    };
    float x = -6.0f;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // A new character for each case keeps the state and reports left by one case from
        // affecting the next.
        MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(*world, x, kStand, 0);
        // x now belongs to the next character, which is why the checks below use x - 2.
        x += 2.0f;
        ASSERT_TRUE(c->SetLinearVelocity(Vec4(1, 0, 0, 0)));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(test.apply(*c));
        EXPECT_FALSE(test.apply(*c));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;   // once, not every frame
        const Vec4 at = PositionOf(*c);
        EXPECT_FLOAT_EQ(at.x, x - 2.0f);
        EXPECT_FLOAT_EQ(at.y, kStand);
        EXPECT_FLOAT_EQ(at.z, 0.0f);
        Vec4 v;
        c->GetLinearVelocity(v);
        EXPECT_FLOAT_EQ(v.x, 1.0f);
        EXPECT_FLOAT_EQ(v.y, 0.0f);
        // A good value afterwards is taken as before.
        EXPECT_TRUE(c->Teleport(Vec4(x - 2.0f, kStand + 0.5f, 0, 0)));
        EXPECT_FLOAT_EQ(PositionOf(*c).y, kStand + 0.5f);
    }
}

TEST_F(CharacterProxyTest, TheWorldAddsAndRemovesACharacterOnce)
{
    MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(*world, 0, kStand, 0);
    // The helper has already put the character into the world, so adding it again is refused. For
    // both adding and removing, the result tells whether anything changed.
    EXPECT_FALSE(world->AddCharacter(c));
    EXPECT_TRUE(world->RemoveCharacter(c));
    EXPECT_EQ(c->GetWorld(), nullptr);
    EXPECT_FALSE(world->RemoveCharacter(c));
    const Vec4 before = PositionOf(*c);
    c->SetLinearVelocity(Vec4(1, 0, 0, 0));
    // At speed 1 this step would move the character by 0.1. It stays put and the call still
    // returns true, so the result does not tell whether a step was made.
    EXPECT_TRUE(c->Update(0.1f, nullptr));  // out of a world: not stepped
    EXPECT_EQ(PositionOf(*c).x, before.x);
    const int refreshes = c->GetSupportRefreshCount();
    EXPECT_TRUE(world->AddCharacter(c));
    EXPECT_EQ(c->GetWorld(), world);
    EXPECT_EQ(c->GetSupportRefreshCount(), refreshes + 1);
}

TEST_F(CharacterProxyTest, ARiderTurnedIntoAWallKeepsTheCarrierAtTheTurn)
{
    // Both hang in the air; the wall stands where a quarter turn about x swings the rider.
    MorvekPhysicsEntity_Havok* wall = CharacterRoom::Box(*world, 0.0f, 3.0f, 2.5f, 3.0f, 1.0f, 0.2f);
    MorvekPhysicsCharacter_Havok* carrier = CharacterRoom::Walker(*world, 0, 3.0f, 0);
    MorvekPhysicsCharacter_Havok* rider = CharacterRoom::Walker(*world, 0, 5.0f, 0);
    // The rider covers 1.7 to 3.3 along the carrier's up axis. Upright, both are clear of the
    // wall, which takes up z 2.3 to 2.7. Tipped from y onto z, the rider crosses the wall while
    // the carrier, 0 to 1.6, stops short of it.
    const Vec4 offset(0.0f, 1.7f, 0.0f, 0.0f);
    ASSERT_TRUE(rider->AttachCharacter(carrier, &offset));
    VintraMath::Mat44 m;
    carrier->GetTransform(m);
    EXPECT_TRUE(carrier->SetTransform(m));  // no turn: nothing sinks
    VintraMath::Mat44 turned = m;
    turned.m[1][1] = 0, turned.m[1][2] = 1, turned.m[2][1] = -1, turned.m[2][2] = 0;
    turned.m[3][0] = 5.0f;  // the move is not made
    // The turn is made and checked at the old place, and the rider sinking into the wall ends the
    // call before the move. At x = 5 the wall, which ends at x = 3, would not be in the way. False
    // therefore does not mean that nothing changed: the new rotation stays.
    EXPECT_FALSE(carrier->SetTransform(turned));
    VintraMath::Mat44 now;
    carrier->GetTransform(now);
    EXPECT_EQ(now.m[3][0], 0.0f);
    EXPECT_NEAR(now.m[1][2], 1.0f, 1e-5f);
    delete wall;
    EXPECT_TRUE(carrier->SetTransform(turned));
    carrier->GetTransform(now);
    EXPECT_EQ(now.m[3][0], 5.0f);
    delete rider;
}

} // namespace
