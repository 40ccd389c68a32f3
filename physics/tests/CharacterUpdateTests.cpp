// A character's physics step in rooms built for it: resting, sliding off a
// body that refuses support, ledges up and down, moving platforms, standing
// on slopes, pushing bodies, passing volumes, and the step's own casts.
#include "physics/tests/CharacterRoom.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "physics/MorvekPhysicsCollisionVolume.h"

#include "hkpWorld.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using CharacterRoom::kStand;
using CharacterRoom::PositionOf;
using VintraMath::Vec4;

constexpr float kDt = 1.0f / 30.0f;
constexpr float kPi = 3.14159265f;

class CharacterUpdateTest : public PhysicsFixture {
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        floor = CharacterRoom::Floor(*world);
    }
    static float Facing(const MorvekPhysicsCharacter_Havok& c)  // the x row's heading about y
    {
        VintraMath::Mat44 m;
        c.GetTransform(m);
        return std::atan2(-m.m[0][2], m.m[0][0]);
    }
    // One integrate step on the character's own collectors, as the update makes it.
    static bool Integrate(MorvekPhysicsCharacter_Havok& c, const hkVector4& velocity, MorvekPhysicsWorld_Havok& w)
    {
        c.GetStartPointCollector()->Reset();
        c.GetCastCollector()->Reset();
        c.GetProxy()->setLinearVelocity(velocity);
        hkVector4 gravity;
        w.GetHavokWorld()->getGravity(gravity);
        return c.GetProxy()->integrateWithCollectors(hkStepInfo(0.0f, kDt), gravity, *c.GetCastCollector(),
                                                     *c.GetStartPointCollector(), false);
    }

    MorvekPhysicsEntity_Havok* floor = nullptr;
};

// Records every report and may answer with an impulse of its own.
struct PushListener : MorvekPhysicsCharacterCollisionListener_Havok {
    std::vector<MorvekPhysics::CollisionData> reports;
    bool apply = false;
    void OnCharacterCollision(const MorvekPhysics::CollisionData& data, MorvekPhysics::CollisionResult& result) override
    {
        reports.push_back(data);
        if (apply) {
            result.flag = 1;
            result.vector1[0] = 5.0f;
            std::memcpy(result.vector2, data.position, sizeof result.vector2);
        }
    }
};

TEST_F(CharacterUpdateTest, AZeroStepChangesNothing)
{
    MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(*world, 0, kStand, 0);
    c->SetLinearVelocity(Vec4(2, 0, 1, 0));
    const Vec4 before = PositionOf(*c);
    const int refreshes = c->GetSupportRefreshCount();
    EXPECT_TRUE(c->Update(0.0f, nullptr));
    const Vec4 after = PositionOf(*c);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(c->GetSupportRefreshCount(), refreshes);
    Vec4 v;
    c->GetLinearVelocity(v);
    EXPECT_EQ(v.x, 2.0f);
}

TEST_F(CharacterUpdateTest, StandingStillOnFixedGroundSkipsTheIntegrateStepFromTheSecondUpdate)
{
    MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(*world, 0, kStand, 0);
    EXPECT_TRUE(c->Update(kDt, nullptr));
    EXPECT_TRUE(c->WasIntegrated());  // the manifold's size is new
    EXPECT_TRUE(c->Update(kDt, nullptr));
    EXPECT_FALSE(c->WasIntegrated());
    c->SetLinearVelocity(Vec4(1, 0, 0, 0));
    EXPECT_TRUE(c->Update(kDt, nullptr));
    EXPECT_TRUE(c->WasIntegrated());
    c->SetLinearVelocity(Vec4(0, 0, 0, 0));
    // A dynamic box within reach keeps it simulated.
    CharacterRoom::Box(*world, 0.85f, 0.3f, 0.0f, 0.3f, 0.3f, 0.3f, 0.0f, hkpMotion::MOTION_DYNAMIC);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(c->Update(kDt, nullptr));
        EXPECT_TRUE(c->WasIntegrated());
    }
}

TEST_F(CharacterUpdateTest, ABodyThatRefusesSupportSlidesTheCharacterOffUnsupported)
{
    MorvekPhysicsEntity_Havok* crate = CharacterRoom::Box(*world, 0.0f, 0.25f, 0.0f, 0.25f, 0.25f, 0.25f);
    crate->EnableCharacterSupport(false);
    MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(*world, 0, 0.5f + kStand, 0);
    MorvekPhysicsEntity_Base* support = nullptr;
    ASSERT_TRUE(c->GetSupportInfo(nullptr, &support, nullptr, nullptr, nullptr));
    ASSERT_EQ(support, crate);
    const Vec4 before = PositionOf(*c);
    EXPECT_TRUE(c->Update(0.1f, nullptr));
    EXPECT_NEAR(PositionOf(*c).z - before.z, 0.1f, 0.01f);  // 1 m/s along (0, 0, 1) on a level top
    EXPECT_NEAR(PositionOf(*c).x, before.x, 1e-4f);
    EXPECT_FALSE(c->GetSupportInfo(nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(c->GetSupportState(), MorvekPhysicsCharacter_Base::kUnsupported);
}

TEST_F(CharacterUpdateTest, ALowLedgeIsClimbedInOneUpdateUnlessTheRoomAboveIsTooLow)
{
    struct Case {
        const char* name;
        float ledge, stepUp;
        bool ceiling, character;
        bool climbs;
    };
    const Case cases[] = {
        {"low ledge", 0.3f, 0.4f, false, false, true},
        {"under a low ceiling", 0.3f, 0.4f, true, false, false},
        {"too high", 0.6f, 0.4f, false, false, false},
        {"stepping off", 0.3f, -1.0f, false, false, false},
        {"onto a character", 0.0f, 0.4f, false, true, false},
    };
    // A thin walker, whose rounded foot cannot ride up a 0.3 edge by itself,
    // 0.05 short of the ledge; a tenth of a second at 5 m/s carries it over.
    MorvekPhysics::CapsuleShapeDesc thin;
    thin.radius = 0.2f;
    thin.end1 = {0.0f, 0.2f, 0.0f};
    thin.end2 = {0.0f, 1.4f, 0.0f};
    for (const Case& row : cases) {
        MorvekPhysicsWorld_Havok w;
        ASSERT_TRUE(w.InitDefault());
        CharacterRoom::Floor(w);
        if (row.ledge > 0.0f)
            CharacterRoom::Ledge(w, 0.55f, row.ledge);
        if (row.ceiling)
            CharacterRoom::Box(w, 0.0f, 1.71f + 0.25f, 0.0f, 3.0f, 0.25f, 3.0f);  // 0.3 above the head
        if (row.character)
            CharacterRoom::Walker(w, 0.3f + 0.73f, kStand, 0.0f);
        auto* c = new MorvekPhysicsCharacter_Havok;
        c->CreateCapsule(&thin, Vec4(0.3f, kStand, 0.0f, 0.0f), &w);
        c->RefreshSupportInfo();
        c->SetMaxStepUpHeight(row.stepUp);
        c->SetLinearVelocity(Vec4(5, 0, 0, 0));
        EXPECT_TRUE(c->Update(0.1f, nullptr));
        const Vec4 p = PositionOf(*c);
        if (row.climbs) {
            EXPECT_NEAR(p.y, row.ledge + kStand, 0.02f) << row.name;
            EXPECT_GT(p.x, 0.7f) << row.name;  // over the ledge
        } else {
            EXPECT_LT(p.y, 0.1f) << row.name;
            EXPECT_LT(p.x, 0.5f) << row.name;
        }
        EXPECT_EQ(c->GetMaxSlope(), MorvekPhysicsCharacter_Havok::kQuarterTurn) << row.name;
        MorvekPhysicsCharacter_Havok::DestroyAllCharacters();
    }
}

// A default walker (radius 0.48) going up a flight of four steps, or up a
// ramp, at 3 m/s and 60 updates a second with gravity, its step-up 0.4, its
// step-down 0.5 and its slope limit 45 degrees, so that it cannot ride a
// riser's edge by itself: each step lower than the step-up is climbed, on
// treads wider or narrower than the walker, and a step well over it stops
// the walk at the foot; ramps are walked up as before.
TEST_F(CharacterUpdateTest, StairsLowerThanTheStepUpAreClimbedAndRampsWalkedUp)
{
    struct Case {
        const char* name;
        float rise, run, rampDegrees;  // a ramp when rampDegrees > 0
        float top;                     // the top step's height; 0: the walk stays at the foot
    };
    const Case cases[] = {
        {"steps of 0.25", 0.25f, 0.5f, 0.0f, 1.0f},
        {"steps of 0.25 on treads of 0.3", 0.25f, 0.3f, 0.0f, 1.0f},
        {"steps of 0.35", 0.35f, 0.5f, 0.0f, 1.4f},
        {"steps of 0.1", 0.1f, 0.3f, 0.0f, 0.4f},
        {"steps of 0.6, over the step-up", 0.6f, 0.5f, 0.0f, 0.0f},
        {"a 20 degree ramp", 0.0f, 0.0f, 20.0f, 0.0f},
        {"a 40 degree ramp", 0.0f, 0.0f, 40.0f, 0.0f},
    };
    constexpr float kStep = 1.0f / 60.0f;
    for (const Case& row : cases) {
        MorvekPhysicsWorld_Havok w;
        ASSERT_TRUE(w.InitDefault());
        CharacterRoom::Floor(w);
        if (row.rampDegrees > 0.0f)
            CharacterRoom::Ramp(w, 2.0f, row.rampDegrees);  // out of the floor from x = 2
        else
            CharacterRoom::Stairs(w, 1.0f, 4, row.rise, row.run);
        MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(w, 0.0f, kStand, 0.0f);
        c->SetMaxStepUpHeight(0.4f);
        c->SetMaxStepDownHeight(0.5f);
        c->SetMaxSlope(45.0f * kPi / 180.0f);
        float highest = 0.0f;
        for (int i = 0; i < 120; ++i) {  // 2 s: 6 units at the walk's speed
            CharacterRoom::WalkStep(w, *c, 3.0f, 0.0f, kStep);
            highest = std::max(highest, PositionOf(*c).y);
        }
        const Vec4 p = PositionOf(*c);
        if (row.rampDegrees > 0.0f) {
            // On the ramp: the rounded foot touches it uphill of its lowest
            // point, which stays r (1 / cos a - 1) above the surface.
            const float a = row.rampDegrees * kPi / 180.0f;
            EXPECT_GT(p.x, 3.5f) << row.name;
            EXPECT_NEAR(p.y, (p.x - 2.0f) * std::tan(a) + (0.48f + kStand) / std::cos(a) - 0.48f, 0.03f) << row.name;
        } else if (row.top > 0.0f) {
            EXPECT_GT(p.x, 1.0f + 3.0f * row.run) << row.name << ", the highest at " << highest;  // on the top step
            EXPECT_GE(p.y, row.top) << row.name;
            EXPECT_LT(p.y, row.top + 0.15f) << row.name;
        } else {
            EXPECT_LT(highest, 0.1f) << row.name;
            EXPECT_LT(p.x, 1.0f) << row.name;
        }
        MorvekPhysicsCharacter_Havok::DestroyAllCharacters();
    }
}

// The same walker, its step-up 0.4 and its slope limit 45 degrees, at a
// walk, a jog and a run, at 30 and 60 updates a second, with its step-down
// 0.5 or off: it climbs a flight of four steps of 0.25 to the top whatever
// the step-down, and stays at the foot of a riser of 0.45, over its step-up.
TEST_F(CharacterUpdateTest, StairsUnderTheStepUpAreClimbedWithOrWithoutAStepDownAndARiserOverItIsNot)
{
    for (const float rise : {0.25f, 0.45f})
        for (const float speed : {1.0f, 2.0f, 3.0f})
            for (const float rate : {30.0f, 60.0f})
                for (const float stepDown : {0.5f, -1.0f}) {
                    const std::string name = "rise " + std::to_string(rise) + ", " + std::to_string(speed) + " m/s, " +
                                             std::to_string(int(rate)) + " a second, step-down " + std::to_string(stepDown);
                    MorvekPhysicsWorld_Havok w;
                    ASSERT_TRUE(w.InitDefault());
                    CharacterRoom::Floor(w);
                    CharacterRoom::Stairs(w, 1.0f, rise < 0.4f ? 4 : 1, rise, 0.5f);
                    MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(w, 0.0f, kStand, 0.0f);
                    c->SetMaxStepUpHeight(0.4f);
                    c->SetMaxStepDownHeight(stepDown);
                    c->SetMaxSlope(45.0f * kPi / 180.0f);
                    const float step = 1.0f / rate;
                    float highest = 0.0f;
                    // The time of a walk of 4.5: onto the top step (from 2.5 to 7.5) with time to spare.
                    // A riser's walk lasts 5 s, time enough to creep up it.
                    for (int i = 0; i < int((rise < 0.4f ? 4.5f / speed : 5.0f) * rate); ++i) {
                        CharacterRoom::WalkStep(w, *c, speed, 0.0f, step);
                        highest = std::max(highest, PositionOf(*c).y);
                    }
                    const Vec4 p = PositionOf(*c);
                    if (rise < 0.4f) {
                        EXPECT_GT(p.x, 2.5f) << name << ", the highest at " << highest;  // on the top step
                        EXPECT_GE(p.y, 1.0f) << name;
                        EXPECT_LT(p.y, 1.15f) << name;
                    } else {
                        // Pushed into it, its rounded foot may ride some way
                        // up the riser's edge, but it never stands on the top.
                        EXPECT_LT(highest, rise) << name;
                        EXPECT_LT(p.x, 1.0f) << name;
                    }
                    MorvekPhysicsCharacter_Havok::DestroyAllCharacters();
                }
}

// On flat floor a step height changes nothing: a walker with a step-up of
// 0.4 walking head on, slantwise or along a wall far taller than it (its
// face at x = 1) goes the same way, frame for frame, as one without, and
// never climbs the wall's face.
TEST_F(CharacterUpdateTest, AStepUpChangesNoWalkIntoOrAlongAWallOnFlatFloor)
{
    const auto walk = [](float stepUp, float degrees, float rate) {
        MorvekPhysicsWorld_Havok w;
        EXPECT_TRUE(w.InitDefault());
        CharacterRoom::Floor(w);
        CharacterRoom::Box(w, 1.5f, 1.5f, 0.0f, 0.5f, 1.5f, 5.0f);
        // Along the wall it starts touching it.
        MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(w, degrees == 90.0f ? 1.0f - 0.48f - kStand : 0.0f, kStand, 0.0f);
        c->SetMaxStepUpHeight(stepUp);
        c->SetMaxSlope(45.0f * kPi / 180.0f);
        const float a = degrees * kPi / 180.0f, step = 1.0f / rate;
        std::vector<Vec4> places;
        for (int i = 0; i < int(2.0f * rate); ++i) {
            CharacterRoom::WalkStep(w, *c, 2.0f * std::cos(a), 2.0f * std::sin(a), step);
            places.push_back(PositionOf(*c));
        }
        MorvekPhysicsCharacter_Havok::DestroyAllCharacters();
        return places;
    };
    for (const float degrees : {0.0f, 30.0f, 60.0f, 80.0f, 90.0f})
        for (const float rate : {30.0f, 60.0f}) {
            const std::string name = std::to_string(int(degrees)) + " degrees off head on, " + std::to_string(int(rate)) + " a second";
            const std::vector<Vec4> without = walk(-1.0f, degrees, rate), with = walk(0.4f, degrees, rate);
            ASSERT_EQ(with.size(), without.size());
            for (size_t i = 0; i < with.size(); ++i) {
                ASSERT_NEAR(with[i].x, without[i].x, 1e-5f) << name << ", frame " << i;
                ASSERT_NEAR(with[i].y, without[i].y, 1e-5f) << name << ", frame " << i;
                ASSERT_NEAR(with[i].z, without[i].z, 1e-5f) << name << ", frame " << i;
                ASSERT_LT(with[i].y, 0.05f) << name << ", frame " << i;
            }
        }
}

TEST_F(CharacterUpdateTest, AFallWithinTheStepDownHeightSnapsDownAtTheFirstUpdateWithoutSupport)
{
    struct Case {
        float stepDown;
        bool snaps;
    };
    for (const Case row : {Case{0.5f, true}, Case{0.2f, false}, Case{-1.0f, false}}) {
        MorvekPhysicsWorld_Havok w;
        ASSERT_TRUE(w.InitDefault());
        CharacterRoom::Floor(w);
        CharacterRoom::Box(w, -2.5f, 0.15f, 0.0f, 2.5f, 0.15f, 3.0f);  // a platform 0.3 high ending at x = 0
        MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(w, 1.0f, 0.3f + kStand, 0.0f);  // just walked off
        ASSERT_FALSE(c->GetSupportInfo(nullptr, nullptr, nullptr, nullptr, nullptr));
        c->SetMaxStepDownHeight(row.stepDown);
        c->SetLinearVelocity(Vec4(1, 0, 0, 0));
        c->Update(kDt, nullptr);
        if (row.snaps) {
            EXPECT_LT(PositionOf(*c).y, 0.05f);
            EXPECT_TRUE(c->GetSupportInfo(nullptr, nullptr, nullptr, nullptr, nullptr));
        } else {
            EXPECT_NEAR(PositionOf(*c).y, 0.3f + kStand, 0.01f) << row.stepDown;
            EXPECT_FALSE(c->GetSupportInfo(nullptr, nullptr, nullptr, nullptr, nullptr)) << row.stepDown;
        }
        MorvekPhysicsCharacter_Havok::DestroyAllCharacters();
    }
}

TEST_F(CharacterUpdateTest, AStickyRotatingPlatformTurnsTheFacing)
{
    MorvekPhysicsEntity_Havok* platform =
        CharacterRoom::Box(*world, 0.0f, 0.25f, 0.0f, 3.0f, 0.25f, 3.0f, 0.0f, hkpMotion::MOTION_KEYFRAMED);
    platform->SetTypeFlags(platform->GetTypeFlags() | MorvekCollisionFlags::kStickyNavigation);
    platform->GetRigidBody()->setAngularVelocity(hkVector4(0.0f, 1.0f, 0.0f));
    MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(*world, 1.5f, 0.5f + kStand, 0.0f);
    const float before = Facing(*c);
    EXPECT_TRUE(c->Update(0.1f, nullptr));
    EXPECT_NEAR(std::fabs(Facing(*c) - before), 0.1f, 0.01f);
    Vec4 v;
    c->GetLinearVelocity(v);
    EXPECT_GT(std::fabs(v.z), 1.0f);  // carried round with the platform's edge
}

TEST_F(CharacterUpdateTest, AlignmentFollowsTheGroundAndSwitchingItOffStandsUpright)
{
    CharacterRoom::Ramp(*world, 0.0f, 30.0f);
    MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(*world, 0.0f, 0.1f, 0.0f);
    ASSERT_TRUE(c->GetSupportInfo(nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(c->SetAlignToSupportNormal(true));
    EXPECT_TRUE(c->Update(kDt, nullptr));
    VintraMath::Mat44 m;
    c->GetTransform(m);
    EXPECT_NEAR(m.m[1][0], -0.5f, 0.01f);
    EXPECT_NEAR(m.m[1][1], 0.866f, 0.01f);
    EXPECT_TRUE(c->SetAlignToSupportNormal(false));
    c->GetTransform(m);
    EXPECT_NEAR(m.m[1][1], 1.0f, 1e-5f);
    EXPECT_NEAR(m.m[0][0], 1.0f, 1e-5f);
}

TEST_F(CharacterUpdateTest, AVolumeInTheCorridorIsPassedThrough)
{
    MorvekPhysics::BoxShapeDesc slab;
    slab.halfExtents = {0.2f, 2.0f, 3.0f};
    MorvekPhysicsCollisionVolume_Base* volume = world->CreateBoxVolume(slab, Vec4(1.5f, 1.0f, 0.0f, 0.0f));
    ASSERT_NE(volume, nullptr);
    MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(*world, 0.0f, kStand, 0.0f);
    c->SetLinearVelocity(Vec4(3, 0, 0, 0));
    for (int i = 0; i < 30; ++i)
        c->Update(kDt, nullptr);
    EXPECT_NEAR(PositionOf(*c).x, 3.0f, 0.05f);
    delete volume;
}

TEST_F(CharacterUpdateTest, APushedBodyGetsNoKitImpulseAtItsFirstTouchUnlessTheListenerAnswers)
{
    for (const bool apply : {false, true}) {
        MorvekPhysicsWorld_Havok w;
        ASSERT_TRUE(w.InitDefault());
        CharacterRoom::Floor(w);
        MorvekPhysicsEntity_Havok* crate =
            CharacterRoom::Box(w, 1.0f, 0.41f, 0.0f, 0.4f, 0.4f, 0.4f, 0.0f, hkpMotion::MOTION_DYNAMIC);
        MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(w, 0.1f, kStand, 0.0f);  // 0.02 short of it
        c->SetCharacterMass(80.0f);
        PushListener listener;
        listener.apply = apply;
        ASSERT_FALSE(c->AddCharacterListener(&listener));  // no kit half before Init
        ASSERT_TRUE(listener.Init());
        ASSERT_TRUE(c->AddCharacterListener(&listener));
        c->SetLinearVelocity(Vec4(3, 0, 0, 0));
        EXPECT_TRUE(c->Update(kDt, nullptr));
        ASSERT_FALSE(listener.reports.empty());
        const MorvekPhysics::CollisionData& first = listener.reports.front();
        EXPECT_EQ(first.otherEntity, crate);
        EXPECT_EQ(first.ownCharacter, c);
        EXPECT_GT(first.characterVector1[0], 0.0f);  // what the kit would have given, remembered
        const float speed = crate->GetRigidBody()->getLinearVelocity()(0);
        if (apply)
            EXPECT_NEAR(speed, 5.0f, 0.5f);  // the listener's impulse on a body of mass 1
        else
            EXPECT_EQ(speed, 0.0f);
        EXPECT_TRUE(c->RemoveCharacterListener(&listener));
        EXPECT_FALSE(c->RemoveCharacterListener(&listener));
        MorvekPhysicsCharacter_Havok::DestroyAllCharacters();
    }
}

TEST_F(CharacterUpdateTest, FixedGroundIsReportedOnlyToListenersThatAskForIt)
{
    struct Case {
        bool staticEvents, flaggedEvents, flaggedFloor;
        bool reported;
    };
    const Case cases[] = {
        {false, false, false, false},
        {true, false, false, true},
        {false, true, false, false},
        {false, true, true, true},
    };
    MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(*world, 0.0f, kStand, 0.0f);
    for (const Case& row : cases) {
        floor->SetTypeFlags(row.flaggedFloor ? (MorvekCollisionFlags::kStatic | 0x80) : MorvekCollisionFlags::kStatic);
        PushListener listener;
        listener.Init();
        listener.receiveStaticAndKeyframedEvents = row.staticEvents;
        listener.receiveFlaggedEntityEvents = row.flaggedEvents;
        c->AddCharacterListener(&listener);
        c->SetLinearVelocity(Vec4(1, 0, 0, 0));
        c->Update(kDt, nullptr);
        EXPECT_EQ(!listener.reports.empty(), row.reported);
        if (!listener.reports.empty()) {
            EXPECT_EQ(listener.reports[0].otherEntity, floor);
            EXPECT_EQ(listener.reports[0].ownCharacter, c);
            EXPECT_EQ(listener.reports[0].normal[1], 0.0f);  // only the place is reported
        }
        c->RemoveCharacterListener(&listener);
    }
}

struct ContactLog : MorvekCollisionListener {
    std::vector<MorvekPhysics::CollisionData> contacts;
    void ContactCallback(const MorvekPhysics::CollisionData& data) override { contacts.push_back(data); }
};

TEST_F(CharacterUpdateTest, FixedGroundUnderACharacterIsReportedToTheWorldsAndTheBodysListeners)
{
    ContactLog worldLog, floorLog;
    worldLog.Init();
    floorLog.Init();
    ASSERT_TRUE(world->AddCollisionListener(&worldLog));
    ASSERT_TRUE(floor->AddEntityListenerEntry(&floorLog));
    MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(*world, 0.0f, kStand, 0.0f);
    c->SetLinearVelocity(Vec4(1, 0, 0, 0));
    c->Update(kDt, nullptr);
    const auto fromCharacter = [&](const ContactLog& log) {
        for (const MorvekPhysics::CollisionData& d : log.contacts)
            if (d.ownCharacter == c || d.otherCharacter == c)
                return &d;
        return static_cast<const MorvekPhysics::CollisionData*>(nullptr);
    };
    const MorvekPhysics::CollisionData* heard = fromCharacter(worldLog);
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->otherEntity, floor);
    EXPECT_EQ(heard->ownCharacter, c);
    heard = fromCharacter(floorLog);
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->ownEntity, floor);
    EXPECT_EQ(heard->otherCharacter, c);
    EXPECT_EQ(heard->otherEntity, nullptr);

    floorLog.SetEnabled(false);
    const size_t before = floorLog.contacts.size();
    c->Update(kDt, nullptr);
    EXPECT_EQ(floorLog.contacts.size(), before);
    floor->RemoveEntityListenerEntry(&floorLog);
    world->RemoveCollisionListener(&worldLog);
}

TEST_F(CharacterUpdateTest, WalkingIntoAnotherCharacterReportsIt)
{
    MorvekPhysicsCharacter_Havok* other = CharacterRoom::Walker(*world, 1.0f, kStand, 0.0f);
    MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(*world, 0.0f, kStand, 0.0f);
    PushListener listener;
    listener.Init();
    c->AddCharacterListener(&listener);
    for (int i = 0; i < 5; ++i) {
        c->SetLinearVelocity(Vec4(3, 0, 0, 0));
        c->Update(kDt, nullptr);
    }
    ASSERT_FALSE(listener.reports.empty());
    EXPECT_EQ(listener.reports.back().otherCharacter, other);
    EXPECT_EQ(listener.reports.back().ownCharacter, c);
    EXPECT_LT(PositionOf(*c).x, 0.1f);  // held off by the other's capsule
    c->RemoveCharacterListener(&listener);
}

// Another character is not ground: one that comes down on another's head, or
// meets another's side in the air, slides off it and falls to the floor,
// instead of standing on it or having its way turned up the other's capsule.
// Gravity is added as the physics component adds it while unsupported.
TEST_F(CharacterUpdateTest, ACharacterHeldUpOnlyByAnotherSlidesOffItToTheFloor)
{
    struct Case {
        const char* name;
        Vec4 start;     // base of the moving character
        float dash;     // level speed along +x for the first eight steps
        float highest;  // the most its base may rise to
    };
    // The dash meets the other's capsule just above the top of its straight
    // side, where the surface faces almost level.
    const Case cases[] = {
        {"set down on the other's head", Vec4(0.1f, 1.6f + 2.0f * kStand, 0.0f, 0.0f), 0.0f, 1.6f + 2.0f * kStand},
        {"dashing level into the other's shoulder", Vec4(-1.3f, 0.7f, 0.2f, 0.0f), 15.0f, 1.0f},
    };
    for (const Case& row : cases) {
        MorvekPhysicsWorld_Havok w;
        ASSERT_TRUE(w.InitDefault());
        CharacterRoom::Floor(w);
        MorvekPhysicsCharacter_Havok* other = CharacterRoom::Walker(w, 0.0f, kStand, 0.0f);
        MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(w, row.start.x, row.start.y, row.start.z);
        float top = row.start.y;
        int onOther = 0;
        for (int i = 0; i < 60; ++i) {
            Vec4 v;
            c->GetLinearVelocity(v);
            v.x = i < 8 ? row.dash : 0.0f;
            v.z = 0.0f;
            if (i < 8)
                v.y = 0.0f;  // a dash holds its height
            else if (!c->GetSupportInfo(nullptr, nullptr, nullptr, nullptr, nullptr))
                v.y -= 9.8f * kDt;
            c->SetLinearVelocity(v);
            c->Update(kDt, nullptr);
            top = std::max(top, PositionOf(*c).y);
            MorvekPhysicsCharacter_Base* under = nullptr;
            if (c->GetSupportInfo(nullptr, nullptr, &under, nullptr, nullptr) && under == other)
                ++onOther;
        }
        const Vec4 p = PositionOf(*c), q = PositionOf(*other);
        EXPECT_EQ(onOther, 0) << row.name << ": never reported standing on the other";
        EXPECT_LE(top, row.highest + 1e-4f) << row.name << ": not lifted onto the other";
        EXPECT_NEAR(p.y, kStand, 0.02f) << row.name << ": down on the floor";
        EXPECT_TRUE(c->GetSupportInfo(nullptr, nullptr, nullptr, nullptr, nullptr)) << row.name << ": and standing there";
        EXPECT_GE(std::hypot(p.x - q.x, p.z - q.z), 0.95f) << row.name << ": beside the other, not on it";
        MorvekPhysicsCharacter_Havok::DestroyAllCharacters();
    }
}

TEST_F(CharacterUpdateTest, OnlyContactsBetweenWalkableAndWallBecomeVerticalPlanes)
{
    struct Case {
        const char* name;
        float rampDegrees;  // 90 for a wall
        float maxSlopeDegrees;
        bool steep;
    };
    const Case cases[] = {
        {"60 degree ramp, 45 degree limit", 60.0f, 45.0f, true},
        {"60 degree ramp, no limit", 60.0f, 90.0f, false},
        {"30 degree ramp, 45 degree limit", 30.0f, 45.0f, false},
        {"wall, 45 degree limit", 90.0f, 45.0f, false},
    };
    for (const Case& row : cases) {
        MorvekPhysicsWorld_Havok w;
        ASSERT_TRUE(w.InitDefault());
        CharacterRoom::Floor(w);
        const float a = row.rampDegrees * kPi / 180.0f;
        // The surface passes 0.05 in front of the capsule's lower sphere.
        const float sphereY = 0.48f + kStand;
        const float x0 = (0.48f + 0.05f - std::cos(a) * sphereY) / std::sin(a);
        if (row.rampDegrees >= 90.0f)
            CharacterRoom::Box(w, 0.53f + 0.5f, 1.0f, 0.0f, 0.5f, 1.0f, 3.0f);
        else
            CharacterRoom::Ramp(w, x0, row.rampDegrees);
        MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(w, 0.0f, kStand, 0.0f);
        if (row.maxSlopeDegrees < 90.0f)
            c->SetMaxSlope(row.maxSlopeDegrees * kPi / 180.0f);
        EXPECT_EQ(Integrate(*c, hkVector4(3.0f, 0.0f, 0.0f), w), row.steep) << row.name;
        MorvekPhysicsCharacter_Havok::DestroyAllCharacters();
    }
}

TEST_F(CharacterUpdateTest, AMoveThatOnlyShortensTheLastOneNeedsNoValidatingCast)
{
    CharacterRoom::Box(*world, 0.53f + 0.5f, 1.0f, 0.0f, 0.5f, 1.0f, 3.0f);  // a wall 0.05 ahead
    MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(*world, 0.0f, kStand, 0.0f);
    c->GetProxy()->m_lastDisplacement = hkVector4(0.1f, 0.0f, 0.0f);
    Integrate(*c, hkVector4(3.0f, 0.0f, 0.0f), *world);
    EXPECT_EQ(c->GetProxy()->GetValidatingCastCount(), 0);
    EXPECT_LT(PositionOf(*c).x, 0.05f);  // held by the wall
    EXPECT_GT(PositionOf(*c).x, 0.0f);

    // A turn is a move the casts did not sweep.
    c->Teleport(Vec4(-3.0f, kStand, 0.0f, 0.0f));
    c->GetProxy()->m_lastDisplacement = hkVector4(0.1f, 0.0f, 0.0f);
    Integrate(*c, hkVector4(0.0f, 0.0f, 3.0f), *world);
    EXPECT_GT(c->GetProxy()->GetValidatingCastCount(), 0);
}

TEST_F(CharacterUpdateTest, TheIntegrateStepMakesAtMostItsCastIterations)
{
    // A wedge of two walls the character is driven into.
    CharacterRoom::Box(*world, 1.2f, 1.0f, 0.0f, 0.1f, 1.0f, 3.0f, 0.6f);
    CharacterRoom::Box(*world, 1.2f, 1.0f, 0.0f, 0.1f, 1.0f, 3.0f, -0.6f);
    MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(*world, 0.0f, kStand, 0.0f);
    for (int i = 0; i < 20; ++i) {
        Integrate(*c, hkVector4(8.0f, 0.0f, 0.3f), *world);
        EXPECT_LE(c->GetProxy()->GetLastPassCount(), 10);
    }
    c->GetProxy()->m_maxCastIterations = 1;
    Integrate(*c, hkVector4(8.0f, 0.0f, 0.3f), *world);
    EXPECT_EQ(c->GetProxy()->GetLastPassCount(), 1);
}

// The same 600 updates in a room with ledges, a ramp and a crate.
std::vector<Vec4> WalkTheRoom()
{
    MorvekPhysicsWorld_Havok w;
    w.InitDefault();
    CharacterRoom::Floor(w);
    CharacterRoom::Ledge(w, 3.0f, 0.3f);
    CharacterRoom::Box(w, -3.0f, 0.3f, 2.0f, 1.0f, 0.3f, 1.0f);
    CharacterRoom::Ramp(w, 0.0f, 30.0f)->GetRigidBody()->setPosition(hkVector4(0.0f, -0.3f, -4.0f));
    CharacterRoom::Box(w, 1.0f, 0.41f, 2.0f, 0.4f, 0.4f, 0.4f, 0.0f, hkpMotion::MOTION_DYNAMIC);
    MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(w, -1.0f, kStand, 0.0f);
    c->SetMaxStepUpHeight(0.4f);
    c->SetMaxStepDownHeight(0.5f);
    std::vector<Vec4> path;
    for (int i = 0; i < 600; ++i) {
        const float heading = float(i) * 0.02f;
        CharacterRoom::WalkStep(w, *c, 3.0f * std::cos(heading), 3.0f * std::sin(heading), kDt);
        path.push_back(PositionOf(*c));
    }
    MorvekPhysicsCharacter_Havok::DestroyAllCharacters();
    return path;
}

TEST_F(CharacterUpdateTest, TwoRunsOfTheSameUpdatesGiveBitIdenticalPositions)
{
    const std::vector<Vec4> first = WalkTheRoom();
    const std::vector<Vec4> second = WalkTheRoom();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(Vec4)), 0);
    float travelled = 0.0f;
    for (size_t i = 1; i < first.size(); ++i)
        travelled += std::fabs(first[i].x - first[i - 1].x) + std::fabs(first[i].z - first[i - 1].z);
    EXPECT_GT(travelled, 20.0f);  // it walked
}


// A move of several capsule sizes in one update, after a step that went the
// other way, across or nowhere: the character stops at the surface it meets.
TEST_F(CharacterUpdateTest, AMoveLongerThanTheCapsuleStopsAtTheSurfaceInItsWay)
{
    constexpr float kFast = 2.7f / kDt;  // 2.7 a step, past a floor 1 thick
    struct Row {
        const char* name;
        Vec4 start;           // the base
        hkVector4 lastMove;   // the step before
        Vec4 velocity;
    };
    const Row rows[] = {
        {"down after a still step", Vec4(0, 2.0f, 0, 0), hkVector4(0, 0, 0), Vec4(0, -kFast, 0, 0)},
        {"down after a rise", Vec4(0, 2.0f, 0, 0), hkVector4(0, 0.1f, 0), Vec4(0, -kFast, 0, 0)},
        {"down after a side step", Vec4(0, 2.0f, 0, 0), hkVector4(0.1f, 0, 0), Vec4(0, -kFast, 0, 0)},
        {"down and forward after a rise", Vec4(0, 2.0f, 0, 0), hkVector4(0, 0.1f, 0), Vec4(0.5f, -kFast, 0, 0)},
        {"into the wall after a still step", Vec4(0, 1.0f, 0, 0), hkVector4(0, 0, 0), Vec4(kFast, 0, 0, 0)},
        {"into the wall after a step back", Vec4(0, 1.0f, 0, 0), hkVector4(-0.1f, 0, 0), Vec4(kFast, 0, 0, 0)},
    };
    // A wall 1 thick whose near face is at x = 1.5, standing off the floor.
    CharacterRoom::Box(*world, 2.0f, 2.5f, 0.0f, 0.5f, 2.0f, 5.0f);
    const float radius = MorvekPhysicsCharacter_Havok::kDefaultRadius;
    for (const Row& row : rows) {
        MorvekPhysicsCharacter_Havok* c = CharacterRoom::Walker(*world, row.start.x, row.start.y, row.start.z);
        c->GetProxy()->m_lastDisplacement = row.lastMove;
        for (int i = 0; i < 3; ++i) {
            c->SetLinearVelocity(row.velocity);
            EXPECT_TRUE(c->Update(kDt, nullptr));
            const Vec4 p = PositionOf(*c);
            EXPECT_GT(p.y, -0.02f) << row.name << " step " << i;
            EXPECT_LT(p.x, 1.5f - radius + 0.02f) << row.name << " step " << i;
        }
        MorvekPhysicsCharacter_Havok::DestroyAllCharacters();
    }
}

} // namespace
