// Seeking and holding at a point, turning spine and head, the arms' reach
// and the hands' grips on a ledge, on the eleven-part body.
#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace kittest;

struct ReachBody {
    KitScene scene;
    ART::Agent* agent = nullptr;
    RecordingReceiver receiver;
    explicit ReachBody(const std::vector<ART::Matrix44>* pose = nullptr, float lift = 0.08f)
    {
        agent = scene.context->createAgent(kBodyRig);
        scene.context->setFeedbackReceiver(agent, &receiver);
        std::vector<ART::Matrix44> at = pose ? *pose : restPose(*scene.context, agent);
        movePose(at, 0, pose ? lift : 0.08f, 0);
        scene.context->setComponentTransforms(agent, at.data(), int(at.size()), ART::Context::kTransformCurrent);
        scene.context->insertAgent(agent);
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            scene.frame();
    }
    ART::Matrix44 part(int i) const { return restPose(*scene.context, agent)[size_t(i)]; }
    hkpRigidBody* body(const char* name) const { return scene.context->getPartBody(scene.context->agentIdentifier(agent), name); }
};

float distanceTo(const ART::Matrix44& m, const float p[3])
{
    const float dx = m.m[3][0] - p[0], dy = m.m[3][1] - p[1], dz = m.m[3][2] - p[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Degrees between a row of the matrix (an axis of the part) and a direction.
float degreesOff(const ART::Matrix44& m, int row, float x, float y, float z)
{
    const float len = std::sqrt(x * x + y * y + z * z);
    const float dot = (m.m[row][0] * x + m.m[row][1] * y + m.m[row][2] * z) / len;
    return std::acos(std::clamp(dot, -1.0f, 1.0f)) * 57.29578f;
}

TEST(KitSeek, TheRootFollowsAMovingTargetAndHoldsAPointAboveTheFloor)
{
    ReachBody t;
    float target[3] = {0, 1, 0};
    t.scene.context->registerDynamicVector(5, target);
    ART::MessageParams seek;
    seek.addInt("dynamicTarget", 5);
    ASSERT_TRUE(t.scene.send(t.agent, "seek", seek));
    for (int f = 0; f < 60; ++f) {
        target[0] += 1.0f / 60.0f;
        t.scene.frame();
    }
    EXPECT_LT(distanceTo(t.part(0), target), 0.3f) << "following at 1 unit a second";
    t.frames(120);
    EXPECT_LT(distanceTo(t.part(0), target), 0.2f) << "held 1 m above the floor";
}

// A target put on the root at every frame: followed with its velocity the
// root keeps the speed it has (nothing tells it to stop); without, the root
// is damped to rest where it is.
TEST(KitSeek, ATargetKeptOnTheRootHoldsItStillOnlyWithoutTheTargetsVelocity)
{
    for (const bool follow : {true, false}) {
        SCOPED_TRACE(follow ? "following the target's velocity" : "without the target's velocity");
        ReachBody t;
        float target[3] = {0, 1, 0};
        t.scene.context->registerDynamicVector(5, target);
        ART::MessageParams seek;
        seek.addInt("dynamicTarget", 5);
        seek.addBool("followTargetVelocity", follow);
        ASSERT_TRUE(t.scene.send(t.agent, "seek", seek));
        t.frames(90);  // at rest 1 m up
        // the whole body thrown upward at 1.5 units a second
        for (const char* name : {"hips", "spine", "head", "lUpperArm", "lForearm", "rUpperArm", "rForearm", "lThigh", "lShin",
                                 "rThigh", "rShin"}) {
            hkpRigidBody* part = t.body(name);
            ASSERT_NE(part, nullptr) << name;
            part->setLinearVelocity(hkVector4(0, 1.5f, 0));
        }
        const float start = t.part(0).m[3][1];
        for (int f = 0; f < 60; ++f) {
            const ART::Matrix44 at = t.part(0);
            target[0] = at.m[3][0], target[1] = at.m[3][1], target[2] = at.m[3][2];
            t.scene.frame();
        }
        const float risen = t.part(0).m[3][1] - start;
        if (follow)
            EXPECT_GT(risen, 0.8f) << "carried on up";
        else
            EXPECT_LT(risen, 0.4f) << "stopped near where it was";
    }
}

TEST(KitSeek, TheSpineLeansAndTheHeadLooksAtTheirTargets)
{
    ReachBody t;
    ART::MessageParams seek;
    seek.addFloat("targetY", 1.0f);
    seek.addBool("useLean", true);
    seek.addFloat("leanX", 0.5f);
    seek.addBool("useLookAt", true);
    const float look[3] = {-3.13f, 3.34f, 1.2f};  // within the head's cone of where the leaning spine faces
    seek.addFloat("lookAtX", look[0]);
    seek.addFloat("lookAtY", look[1]);
    seek.addFloat("lookAtZ", look[2]);
    ASSERT_TRUE(t.scene.send(t.agent, "seek", seek));
    t.frames(120);
    EXPECT_LT(degreesOff(t.part(1), 0, 0.5f, 1.0f, 0.0f), 15.0f) << "the spine's long axis";
    const ART::Matrix44 head = t.part(2);
    EXPECT_LT(degreesOff(head, 1, look[0] - head.m[3][0], look[1] - head.m[3][1], look[2] - head.m[3][2]), 15.0f) << "the face";

    // a look behind the head turns it only as far as its joint lets it
    ART::MessageParams behind;
    behind.addFloat("lookAtX", 5.0f);
    behind.addFloat("lookAtY", -1.0f);
    t.scene.send(t.agent, "seek", behind);
    t.frames(90);
    EXPECT_LE(ART::TestView::joint(*t.scene.context, t.agent, 2).swing, 0.6f + 0.05f);
}

TEST(KitReach, AHandReachingAPointSaysWhenItStartsAndWhenItArrivesButNeverBeyondTheArm)
{
    struct Case {
        const char* what;
        float point[3];
        std::vector<float> events;
    } const cases[] = {
        {"0.45 from the hand", {0.45f, 0.53f, 0.3f}, {1, 2}},
        {"beyond the arm", {0.45f, 1.4f, 0.55f}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReachBody t;
        t.scene.send(t.agent, "hold pose");
        ART::MessageParams reach;
        reach.addFloat("targetX", c.point[0]);
        reach.addFloat("targetY", c.point[1]);
        reach.addFloat("targetZ", c.point[2]);
        ASSERT_TRUE(t.scene.send(t.agent, "reach", reach));
        t.frames(120);
        EXPECT_EQ(t.receiver.events("Arm Reach Line"), c.events);
        EXPECT_TRUE(t.receiver.events("Arm Reach Object").empty());
    }
}

// The body stands held half a metre (or a metre) above the floor with its left hand (or both) just under a fixed ledge.
struct Hanging : ReachBody {
    static const std::vector<ART::Matrix44>& standing()
    {
        static const std::vector<ART::Matrix44> pose = [] {
            KitScene probe;
            return standingPose(*probe.context, probe.context->createAgent(kBodyRig));
        }();
        return pose;
    }
    // bothHands: a ledge above each hand and both reach, high enough for the body to swing from one
    explicit Hanging(bool bothHands = false) : ReachBody(&standing(), bothHands ? 1.0f : 0.5f)
    {
        scene.send(agent, "hold pose");
        for (int side = 0; side < (bothHands ? 2 : 1); ++side) {
            const ART::Matrix44 hand = part(side == 0 ? 4 : 6);
            hkpRigidBody* ledge = addBody(scene.world.get(), new hkpBoxShape(hkVector4(0.3f, 0.1f, 0.3f), 0.0f), hkpMotion::MOTION_FIXED,
                            hkVector4(hand.m[3][0], hand.m[3][1] + 0.07f + 0.1f + 0.03f, hand.m[3][2]));
            scene.context->registerDynamicBody(9 + side, ledge);
            ART::MessageParams reach;
            reach.addInt("dynamicBody", 9 + side);
            scene.send(agent, side == 0 ? "reach" : "reach right", reach);
        }
    }
    float lowest() const
    {
        float low = 1e9f;
        for (int i = 0; i < 11; ++i) {
            float a = 0, b = 0, r = 0;
            ART::TestView::partCoreHeights(*scene.context, agent, i, a, b, r);
            low = std::min(low, a - r);
        }
        return low;
    }
};

TEST(KitHolds, AHandAtTheLedgeGripsItAndTheBodyHangsFromIt)
{
    Hanging t;
    t.frames(60);
    EXPECT_EQ(t.receiver.events("Constrain Left Hand").size(), 1u);
    EXPECT_EQ(t.receiver.events("Arm Reach Object").front(), 1.0f);
    EXPECT_GT(t.lowest(), 0.2f) << "hanging clear of the floor";
    EXPECT_TRUE(t.receiver.events("UnConstrain Left Hand").empty());
}

TEST(KitHolds, AGripLetsGoWhenPulledTooHardOrWhenTheReachStopsAndTheHangingBodyFalls)
{
    for (const bool pull : {true, false}) {
        SCOPED_TRACE(pull ? "pulled" : "stopped");
        Hanging t;
        t.frames(60);
        ASSERT_EQ(t.receiver.events("Constrain Left Hand").size(), 1u);
        if (pull) {
            // yanked down by 3000 N for a sixth of a second: far more than the grip's 40 in a step
            for (int f = 0; f < 10; ++f) {
                t.body("hips")->applyLinearImpulse(hkVector4(0, -50, 0));
                t.scene.frame();
            }
        } else {
            ART::MessageParams stop;
            stop.addBool("start", false);
            t.scene.send(t.agent, "reach", stop);
        }
        t.frames(60);
        EXPECT_EQ(t.receiver.events("UnConstrain Left Hand").size(), 1u);
        EXPECT_EQ(t.receiver.events("Hang Fall").size(), 1u);
        EXPECT_LT(t.lowest(), 0.05f) << "down on the floor";
    }
}

TEST(KitHolds, OnlyTheLastOfTwoGripsToLetGoOfAHangingBodyGivesHangFall)
{
    Hanging t(true);
    t.frames(60);
    ASSERT_EQ(t.receiver.events("Constrain Left Hand").size(), 1u);
    ASSERT_EQ(t.receiver.events("Constrain Right Hand").size(), 1u);
    EXPECT_GT(t.lowest(), 0.2f);
    ART::MessageParams stop;
    stop.addBool("start", false);
    t.scene.send(t.agent, "reach", stop);
    t.frames(30);
    EXPECT_EQ(t.receiver.events("UnConstrain Left Hand").size(), 1u);
    EXPECT_TRUE(t.receiver.events("Hang Fall").empty()) << "the right hand still holds";
    EXPECT_GT(t.lowest(), 0.2f);
    t.scene.send(t.agent, "reach right", stop);
    t.frames(60);
    EXPECT_EQ(t.receiver.events("UnConstrain Right Hand").size(), 1u);
    EXPECT_EQ(t.receiver.events("Hang Fall").size(), 1u);
    EXPECT_LT(t.lowest(), 0.05f);
}

} // namespace
