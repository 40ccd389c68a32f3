// Falling and rolling on the eleven-part body: the break fall's three events
// timed against the floor, a head-first fall protecting the head, and a roll
// down a ramp.
#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace kittest;

// The time is in seconds from the start of the run() call that caught the event, not from the
// start of the scene.
struct Timed {
    float time, value;
};

struct Fall {
    KitScene scene;
    ART::Agent* agent = nullptr;
    RecordingReceiver receiver;
    // Starts far above any real distance, so the first frame replaces it. It is kept over all
    // calls of run(), so it covers the whole fall.
    float closestHandToHead = 1e9f;

    Fall(std::vector<ART::Matrix44> pose, const char* behaviour)
    {
        agent = scene.context->createAgent(kBodyRig);
        scene.context->setFeedbackReceiver(agent, &receiver);
        scene.context->setComponentTransforms(agent, pose.data(), int(pose.size()), ART::Context::kTransformCurrent);
        scene.context->insertAgent(agent);
        scene.send(agent, behaviour);
    }
    // The events of the name with the time each arrived.
    std::vector<Timed> run(const char* name, int frames)
    {
        std::vector<Timed> out;
        for (int f = 1; f <= frames; ++f) {
            // events() returns everything heard so far, so the count before the frame marks where
            // the new ones begin. Events already heard in an earlier run() are left out, and two
            // in one frame get the same time.
            const size_t before = receiver.events(name).size();
            scene.frame();
            const std::vector<float> now = receiver.events(name);
            for (size_t i = before; i < now.size(); ++i)
                out.push_back({f / 60.0f, now[i]});
            const std::vector<ART::Matrix44> pose = restPose(*scene.context, agent);
            // Part 4 is lForearm, the left hand, and part 2 is the head; the distance is from
            // centre to centre.
            const float dx = pose[4].m[3][0] - pose[2].m[3][0], dy = pose[4].m[3][1] - pose[2].m[3][1], dz = pose[4].m[3][2] - pose[2].m[3][2];
            closestHandToHead = std::min(closestHandToHead, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
        return out;
    }
};

std::vector<ART::Matrix44> standingAt(float height, bool upsideDown)
{
    KitScene probe;
    std::vector<ART::Matrix44> pose = standingPose(*probe.context, probe.context->createAgent(kBodyRig));
    for (ART::Matrix44& m : pose) {
        // Changing the sign of x and y in all rows is a half turn about z, which puts the head at
        // the bottom.
        if (upsideDown)
            for (int r = 0; r < 4; ++r) {
                m.m[r][0] = -m.m[r][0];
                m.m[r][1] = -m.m[r][1];
            }
    }
    // After the half turn the body hangs below y = 0, so it needs 2 more to clear the floor. At
    // height 3 the head's centre goes from 1.575 to -1.575 and ends at 3.425.
    movePose(pose, 0, upsideDown ? height + 2.0f : height, 0);
    return pose;
}

// The first event with the value (or any value from 3 on for the landing), −1 for none.
int firstWith(const std::vector<Timed>& events, float value)
{
    // The values 1 and 2 must match exactly, while 3 accepts anything from 3 up, because the
    // landing event carries its hardness in the fraction.
    for (size_t i = 0; i < events.size(); ++i)
        if (value >= 3.0f ? events[i].value >= 3.0f : events[i].value == value)
            return int(i);
    return -1;
}

TEST(KitBreakFall, ADropFeetFirstSaysItFallsThatTheFloorIsNearAndHowHardItLanded)
{
    float landing[2] = {};
    const float heights[2] = {5.0f, 2.0f};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(heights[k]);
        Fall t(standingAt(heights[k], false), "break fall");
        const std::vector<Timed> events = t.run("Break Fall", 180);
        const int start = firstWith(events, 1), near = firstWith(events, 2), landed = firstWith(events, 3);
        ASSERT_GE(start, 0);
        ASSERT_GT(near, start);
        ASSERT_GT(landed, near);
        EXPECT_EQ(events.size(), 3u);
        // The warning may come at most half a second before the landing. One frame is added
        // because both times are rounded to whole frames.
        EXPECT_LT(events[size_t(landed)].time - events[size_t(near)].time, 0.5f + 1.0f / 60.0f);
        // The landing value lies from 3 up to but not including 4. The drop from 5 must give more
        // than the one from 2, so the value may not sit at a ceiling for both.
        EXPECT_LT(events[size_t(landed)].value, 4.0f);
        landing[k] = events[size_t(landed)].value;
    }
    EXPECT_GT(landing[0], landing[1]) << "a harder landing gives a larger value";
}

TEST(KitBreakFall, AHeadFirstFallTakesTheArmsToTheHeadAndProtectsItAtRest)
{
    Fall t(standingAt(3.0f, true), "break fall");
    // The two runs follow each other on the same fall: the first second, then five more. A
    // "Protect Head" event within the first second would be missing from rest and fail the count
    // of 1.
    const std::vector<Timed> fall = t.run("Break Fall", 60);
    const std::vector<Timed> rest = t.run("Protect Head", 300);
    EXPECT_LT(t.closestHandToHead, 0.3f);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].value, 3.0f);
    EXPECT_EQ(firstWith(fall, 1), 0);
}

TEST(KitTumble, ABodyRollingDownARampSaysItRollsAndThatTheRollStopped)
{
    KitScene probe;
    std::vector<ART::Matrix44> pose = restPose(*probe.context, probe.context->createAgent(kBodyRig));
    movePose(pose, 0, 2.3f, -1.6f);  // across the top of the ramp, lying along x
    Fall t(pose, "tumble");
    // A turn of 0.45 rad about x makes the ramp fall towards +z, with its high end at -z where the
    // body starts. Lying along x, the body is across the slope and can roll.
    hkQuaternion tilt(hkVector4(1, 0, 0), 0.45f);
    hkpRigidBody* ramp = addBody(t.scene.world.get(), new hkpBoxShape(hkVector4(2.0f, 0.1f, 2.5f), 0.0f), hkpMotion::MOTION_FIXED,
                                 hkVector4(0, 1.0f, 0));
    ramp->setRotation(tilt);
    const std::vector<Timed> events = t.run("Tumble", 480);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].value, 1.0f);
    EXPECT_EQ(events[1].value, 2.0f);
}

} // namespace
