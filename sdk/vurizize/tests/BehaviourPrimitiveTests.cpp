// The behaviour primitives on the eleven-part body: blending to the incoming
// pose, forces and impulses on parts, electrocution and writhing, with the
// events they raise inside the step.
#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using namespace kittest;

// A fresh scene holding one body rig agent with a receiver attached. The receiver is set before
// insertion, so it also hears whatever is raised from then on.
struct Body {
    KitScene scene;
    ART::Agent* agent = nullptr;
    RecordingReceiver receiver;
    // Placed before insertion: the rig's pose lifted by `lift`, or the given pose.
    explicit Body(float lift, bool floor = true, const std::vector<ART::Matrix44>* pose = nullptr) : scene(true, floor)
    {
        agent = scene.context->createAgent(kBodyRig);
        scene.context->setFeedbackReceiver(agent, &receiver);
        // A pose passed in is used as it stands and lift is then ignored; without one, the rig's
        // pose is raised by lift along y.
        std::vector<ART::Matrix44> at = pose ? *pose : restPose(*scene.context, agent);
        if (!pose)
            movePose(at, 0, lift, 0);
        scene.context->setComponentTransforms(agent, at.data(), int(at.size()), ART::Context::kTransformCurrent);
        scene.context->insertAgent(agent);
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            scene.frame();
    }
    std::vector<ART::Matrix44> pose() const { return restPose(*scene.context, agent); }
    // Adds up mass times z velocity over all eleven parts. Joint forces between the parts cancel
    // in this sum, so in free fall it shows just what was pushed in from outside, whichever part
    // took the push.
    float momentumZ() const
    {
        float p = 0;
        for (const char* name : {"hips", "spine", "head", "lUpperArm", "lForearm", "rUpperArm", "rForearm", "lThigh", "lShin", "rThigh", "rShin"}) {
            const hkpRigidBody* body = scene.context->getPartBody(scene.context->agentIdentifier(agent), name);
            p += body->getMass() * body->getLinearVelocity()(2);
        }
        return p;
    }
};

// The largest distance between the positions of the same part in two poses. Turning in place
// doesn't count, and b must have at least as many parts as a.
float farthest(const std::vector<ART::Matrix44>& a, const std::vector<ART::Matrix44>& b)
{
    float most = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const float dx = a[i].m[3][0] - b[i].m[3][0], dy = a[i].m[3][1] - b[i].m[3][1], dz = a[i].m[3][2] - b[i].m[3][2];
        most = std::max(most, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    return most;
}

ART::MessageParams floats(std::initializer_list<std::pair<const char*, float>> values)
{
    ART::MessageParams p;
    for (const auto& [name, value] : values)
        p.addFloat(name, value);
    return p;
}

TEST(KitBlend, ALimpBodyReachesTheIncomingPoseByTheEndOfTheBlendAndSaysSoOnce)
{
    Body t(0.08f);
    t.scene.send(t.agent, "relax");
    t.frames(60);  // lying limp on the floor
    // The goal is shifted by 0.3 along x as well as stood up, so the blend has to carry the body
    // and not just turn its joints.
    const std::vector<ART::Matrix44> standing = standingPose(*t.scene.context, t.agent, 0.3f, 0.0f);
    t.scene.context->setComponentTransforms(t.agent, standing.data(), int(standing.size()), ART::Context::kTransformCurrent);
    // Makes sure there is a real distance to cover, as otherwise the 0.02 limit below could be met
    // without any blending.
    ASSERT_GT(farthest(t.pose(), standing), 0.5f);
    ASSERT_TRUE(t.scene.send(t.agent, "(Range) Blend_To_Animation"));
    // The blend lasts 0.5 s, which is 30 frames at 60 a second. After 29 there must be no event
    // yet, and the thirtieth must bring both the pose and the event.
    t.frames(29);
    EXPECT_TRUE(t.receiver.events("BlendFrameDone").empty());
    t.frames(1);
    EXPECT_LE(farthest(t.pose(), standing), 0.02f);
    EXPECT_EQ(t.receiver.events("BlendFrameDone").size(), 1u);
    t.frames(20);  // following the pose, and quiet
    EXPECT_LE(farthest(t.pose(), standing), 0.02f);
    EXPECT_EQ(t.receiver.events("BlendFrameDone").size(), 1u);

    // started again it starts over, from where the body stands
    ASSERT_TRUE(t.scene.send(t.agent, "(Range) Super_Blend_To_Animation"));
    // Sending the same blend twice in a row must leave one blend running. The event count goes
    // from 1 to 2 after another 30 frames, not to 3.
    ASSERT_TRUE(t.scene.send(t.agent, "(Range) Super_Blend_To_Animation"));
    t.frames(29);
    EXPECT_EQ(t.receiver.events("BlendFrameDone").size(), 1u);
    t.frames(1);
    EXPECT_EQ(t.receiver.events("BlendFrameDone").size(), 2u);
}

// Free fall: the force of (0, 0, 300) on the hips for 0.2 s, perhaps cut by a stop of the background behaviours.
TEST(KitForces, AForceOnAPartGivesTheBodyItsImpulseUnlessStoppedWithTheFlag)
{
    struct Case {
        const char* what;
        int stopAtFrame;  // −1: no stop
        bool stopForces;
        float momentum;
    };
    // The expected momentum is force times time: 300 N for 0.2 s gives 60, and cut off after 0.1 s
    // it gives 30. With the flag false the stop message must leave the force alone, so the full 60
    // arrives.
    const Case cases[] = {
        {"runs its time", -1, false, 60.0f},
        {"stopped with the flag after 0.1 s", 6, true, 30.0f},
        {"spared by the flag false", 6, false, 60.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a floor there is no contact or friction to take momentum away, so the force is
        // the one thing acting along z.
        Body t(5.0f, false);
        ART::MessageParams force = floats({{"forceZ", 300.0f}, {"duration", 0.2f}});
        force.addInt("partIndex", 0);
        ASSERT_TRUE(t.scene.send(t.agent, "force", force));
        // Thirty frames are 0.5 s, well past the force's 0.2 s, so the sum is read after the push
        // has ended.
        for (int f = 0; f < 30; ++f) {
            // The stop goes out before frame 6 is stepped, so frames 0 to 5 have pushed: six
            // sixtieths, or 0.1 s. A stopAtFrame of -1 matches no frame.
            if (f == c.stopAtFrame) {
                ART::MessageParams stop;
                stop.addBool("StopAddVurorToBodyPart", c.stopForces);
                t.scene.send(t.agent, "Stop_Background_Behaviours", stop);
            }
            t.scene.frame();
        }
        EXPECT_NEAR(t.momentumZ(), c.momentum, 0.05f * c.momentum);
    }
}


// Free fall: what a force leaves the whole body with is its speed change,
// force × gain × time over the body's mass, on either rig and whichever part
// it pushes, however the time falls on the frames (60 a second).
TEST(KitForces, AForceSpeedsTheBodyUpByForceTimesGainTimesItsTimeOverTheBodysMass)
{
    // The order must be that of the parts in the rig's text, because a name's position in this
    // list is sent as partIndex. The masses of these eleven add up to the 52 kg used in the cases.
    const std::vector<const char*> bodyParts = {"hips",   "spine",  "head",  "lUpperArm", "lForearm", "rUpperArm",
                                                "rForearm", "lThigh", "lShin", "rThigh",    "rShin"};
    const std::vector<const char*> columnParts = {"base", "middle", "top"};
    struct Case {
        const char* what;
        int rig;
        const char* part;
        float force, gain, duration;  // a gain below 0: none sent
        float speed;                  // the body's, along the force, m/s
    };
    // In the head case 1.6 x 40.44 N for 0.15 s is 9.7056 N s, and over 52 kg that is about 0.187
    // m/s. In the short case 0.01 s is less than a frame of about 0.0167 s, yet the body must gain
    // just 300 x 0.01 = 3 N s, neither a whole frame's push nor none.
    const Case cases[] = {
        {"plain newtons without a gain: 300 N for 0.2 s on 52 kg", kBodyRig, "hips", 300.0f, -1.0f, 0.2f, 60.0f / 52.0f},
        {"a unit of 40.44 N, 1.6 of it for 0.15 s on the head", kBodyRig, "head", 1.6f, 40.44f, 0.15f, 1.6f * 40.44f * 0.15f / 52.0f},
        {"a hand pushed for 0.2 s", kBodyRig, "rForearm", 1.5f, 40.44f, 0.2f, 1.5f * 40.44f * 0.2f / 52.0f},
        {"the 12 kg column: 10 N twice over for 0.5 s", kColumnRig, "top", 10.0f, 2.0f, 0.5f, 10.0f / 12.0f},
        {"a time shorter than a frame still gives its whole push", kBodyRig, "spine", 300.0f, 1.0f, 0.01f, 3.0f / 52.0f},
        {"a gain of 0 pushes nothing", kBodyRig, "hips", 300.0f, 0.0f, 0.2f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KitScene scene(true, false);
        ART::Agent* agent = scene.context->createAgent(c.rig);
        ASSERT_NE(agent, nullptr);
        std::vector<ART::Matrix44> at = restPose(*scene.context, agent);
        movePose(at, 0, 5.0f, 0);
        scene.context->setComponentTransforms(agent, at.data(), int(at.size()), ART::Context::kTransformCurrent);
        scene.context->insertAgent(agent);
        const std::vector<const char*>& names = c.rig == kBodyRig ? bodyParts : columnParts;
        int part = -1;
        for (size_t i = 0; i < names.size(); ++i)
            if (std::string(names[i]) == c.part)
                part = int(i);
        // A name missing from the list leaves part at -1 and ends the test here, before a wrong
        // index is sent.
        ASSERT_GE(part, 0);
        ART::MessageParams force = floats({{"forceZ", c.force}, {"duration", c.duration}});
        // Leaving the parameter out is a case of its own and must act like a gain of 1, while a
        // gain of 0 is really sent and must cancel the push.
        if (c.gain >= 0.0f)
            force.addFloat("gain", c.gain);
        force.addInt("partIndex", part);
        ASSERT_TRUE(scene.send(agent, "force", force));
        for (int f = 0; f < 30; ++f)
            scene.frame();
        float momentum = 0, mass = 0;
        for (const char* name : names) {
            const hkpRigidBody* body = scene.context->getPartBody(scene.context->agentIdentifier(agent), name);
            momentum += body->getMass() * body->getLinearVelocity()(2);
            mass += body->getMass();
        }
        // Dividing by the total mass gives the speed of the centre of mass, which the parts'
        // swinging doesn't alter. The fixed 1e-4 is needed for the case with speed 0, where a
        // purely relative tolerance would be 0 too.
        EXPECT_NEAR(momentum / mass, c.speed, 0.01f * c.speed + 1e-4f);
    }
}
// The same vector of 6 along z is read in two ways. Plain, it is momentum given to part 1 and
// shared by the whole mass; with velocityChange it is a speed that the whole body gains, whatever
// it weighs.
TEST(KitForces, AnImpulseIsMomentumOnItsPartOrAVelocityTheWholeBodyTakesTimesItsGain)
{
    struct Case {
        bool velocityChange;
        float speed;        // the body's mean speed along the push afterwards
        float gain = 1.0f;  // scales the impulse's vector
    };
    // This body is built just to read the total mass, which the expected speeds below need before
    // the cases run.
    Body probe(5.0f, false);
    float mass = 0;
    for (const char* name : {"hips", "spine", "head", "lUpperArm", "lForearm", "rUpperArm", "rForearm", "lThigh", "lShin", "rThigh", "rShin"})
        mass += probe.scene.context->getPartBody(probe.scene.context->agentIdentifier(probe.agent), name)->getMass();
    ASSERT_GT(mass, 1.0f);
    // The gain scales the vector before either reading: 6 x 0.25 = 1.5 m/s as a velocity change,
    // and 6 x 2 = 12 as momentum, hence 12 / mass.
    for (const Case& c : {Case{false, 6.0f / mass}, Case{true, 6.0f}, Case{true, 1.5f, 0.25f}, Case{false, 12.0f / mass, 2.0f}}) {
        SCOPED_TRACE(testing::Message() << c.velocityChange << " gain " << c.gain);
        Body t(5.0f, false);
        ART::MessageParams impulse = floats({{"impulseZ", 6.0f}, {"gain", c.gain}});
        impulse.addInt("partIndex", 1);
        if (c.velocityChange)
            impulse.addBool("velocityChange", true);
        ASSERT_TRUE(t.scene.send(t.agent, "impulse", impulse));
        t.frames(2);
        EXPECT_NEAR(t.momentumZ() / mass, c.speed, 0.02f * c.speed);
    }
}

// The body starts upright on the floor and is pushed at part 2, the head, once along +z and once
// along -z. Running both directions shows that the push decides the side and not some lean in the
// starting pose.
TEST(KitForces, AnImpulseOnTheHeadToplesAHeldStandingBodyTowardsIt)
{
    KitScene probe;
    const std::vector<ART::Matrix44> standing = standingPose(*probe.context, probe.context->createAgent(kBodyRig));
    for (const float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side);
        // Since a pose is given, the lift of 0 plays no part. The pose is a plain copy from the
        // probe scene and holds nothing of that scene's agent.
        Body t(0, true, &standing);
        ART::MessageParams impulse = floats({{"impulseZ", 20.0f * side}, {"stiffness", 1.0f}});
        impulse.addInt("partIndex", 2);
        ASSERT_TRUE(t.scene.send(t.agent, "impulse", impulse));
        t.frames(150);
        const ART::Matrix44 head = t.pose()[2];
        EXPECT_LT(head.m[3][1], 0.8f);
        // Multiplying by side turns both runs into the same check on a positive distance. The next
        // check then demands that the head went further along z than along x, so it fell with the
        // push and not just somewhere.
        EXPECT_GT(head.m[3][2] * side, 0.6f);
        EXPECT_LT(std::fabs(head.m[3][0]), std::fabs(head.m[3][2]));
    }
}

// Each call builds its own scene, so two runs share no state and can differ only through the
// behaviour and the draws.
std::vector<ART::Matrix44> shaken(const char* behaviour, std::vector<float> script)
{
    Body t(0.08f);
    // The script has to be in place before the message goes out, so that the behaviour draws from
    // it from the start. An empty script makes every draw 0.5.
    t.scene.random.script = std::move(script);
    t.scene.send(t.agent, behaviour);
    t.frames(60);
    return t.pose();
}

TEST(KitShaking, ElectrocutionAndWrithingRepeatInASeededRunAndElectrocutionFollowsTheDraws)
{
    for (const char* behaviour : {"electrocute", "writhe"}) {
        SCOPED_TRACE(behaviour);
        const std::vector<ART::Matrix44> a = shaken(behaviour, {0.1f, 0.9f, 0.4f, 0.7f, 0.3f});
        const std::vector<ART::Matrix44> b = shaken(behaviour, {0.1f, 0.9f, 0.4f, 0.7f, 0.3f});
        // The limit is exactly 0: the same draws must lead to the same positions to the last bit,
        // so one stray source of randomness or an uninitialised value would show here.
        EXPECT_EQ(farthest(a, b), 0.0f);
        // A relaxed body also drops from 0.08 and sags, so the movement is measured against that
        // instead of against the starting pose.
        const std::vector<ART::Matrix44> still = shaken("relax", {});
        EXPECT_GT(farthest(a, still), 0.05f);  // it moved the body
    }
    // Different draws must give a visibly different pose. This is asked of electrocution alone;
    // for writhing the test demands just that it repeats and moves the body.
    EXPECT_GT(farthest(shaken("electrocute", {0.1f, 0.9f, 0.4f}), shaken("electrocute", {0.8f, 0.2f, 0.6f})), 0.02f);
}

// A strength of 0 through a dynamic float: no event while it shakes, "… 3" once when the body has rested.
TEST(KitShaking, TheRestEventComesOnceTheShakingHasStoppedAndTheBodyRests)
{
    struct Case {
        const char* behaviour;
        // Names the parameter that carries a handle; the number sent in it is the key 77 and not a
        // strength.
        const char* handleParam;
        const char* event;
    };
    for (const Case c : {Case{"electrocute", "dynamicStrength", "Standing Electrocute"}, Case{"writhe", "dynamicAmplitude", "Writhe"}}) {
        SCOPED_TRACE(c.behaviour);
        Body t(0.08f);
        float strength = 25.0f;
        // The kit gets the address of strength, so the plain assignments below steer the running
        // behaviour without another message. The variable has to stay alive until the handle is
        // unregistered.
        t.scene.context->registerDynamicFloat(77, &strength);
        ART::MessageParams params;
        params.addInt(c.handleParam, 77);
        t.scene.send(t.agent, c.behaviour, params);
        t.frames(90);
        // After 1.5 s of shaking the event must still be missing, which shows that it isn't tied
        // to time alone.
        EXPECT_TRUE(t.receiver.events(c.event).empty());
        strength = 0;
        // Four seconds give the body time to come to rest. Comparing with a list of one value
        // checks both the 3 and that the event isn't repeated while the body lies still.
        t.frames(240);
        EXPECT_EQ(t.receiver.events(c.event), std::vector<float>{3.0f});
        const std::vector<ART::Matrix44> rested = t.pose();
        t.frames(30);
        EXPECT_LT(farthest(rested, t.pose()), 0.01f);  // settled as a relaxed body does
        // a handle unregistered names nothing: the parameter's own strength shakes the body again
        t.scene.context->unregisterDynamic(77);
        t.frames(30);
        EXPECT_GT(farthest(rested, t.pose()), 0.02f);
    }
}

} // namespace

namespace {

// The two blends are missing from the rigs' behaviour list and must be accepted all the same, with
// their own defaults. The writhe entry names no parameters either, so the 20 read below is also a
// default.
TEST(KitRigBindings, EveryRigKnowsTheBlendsAndMessagesSetParametersTheRigLeftOut)
{
    KitScene scene;
    ART::Agent* column = scene.context->createAgent(kColumnRig);
    ART::Agent* body = scene.context->createAgent(kBodyRig);
    for (ART::Agent* agent : {column, body})
        for (const char* blend : {"(Range) Blend_To_Animation", "(Range) Super_Blend_To_Animation"})
            EXPECT_TRUE(scene.send(agent, blend)) << blend;
    // The reading is NaN if the behaviour isn't running or lacks the parameter, so these
    // comparisons also prove that the blend runs and knows it.
    EXPECT_FLOAT_EQ(ART::TestView::behaviourFloat(*scene.context, body, "(Range) Super_Blend_To_Animation", "strength"), 3.0f);
    EXPECT_FLOAT_EQ(ART::TestView::behaviourFloat(*scene.context, body, "(Range) Blend_To_Animation", "blendTime"), 0.5f);
    ASSERT_TRUE(scene.send(body, "writhe"));
    EXPECT_FLOAT_EQ(ART::TestView::behaviourFloat(*scene.context, body, "writhe", "amplitude"), 20.0f);
    ART::MessageParams gentle;
    gentle.addFloat("amplitude", 5.0f);
    // A second send while writhe is running must reach the running behaviour: the reading moves
    // from the default 20 to the 5 just sent.
    scene.send(body, "writhe", gentle);
    EXPECT_FLOAT_EQ(ART::TestView::behaviourFloat(*scene.context, body, "writhe", "amplitude"), 5.0f);
    // the column has no feet to balance on: its balance fails in the next step
    RecordingReceiver receiver;
    scene.context->setFeedbackReceiver(column, &receiver);
    // The send returns true because the message was accepted, not because the behaviour can work.
    // It isn't running straight afterwards, and the receiver is checked for the failure after the
    // next frame.
    ASSERT_TRUE(scene.send(column, "balance"));
    EXPECT_FALSE(ART::TestView::isRunning(*scene.context, column, "balance"));
    scene.frame();
    ASSERT_FALSE(receiver.heard.empty());
    EXPECT_EQ(receiver.heard.back().kind, "failure");
    EXPECT_EQ(receiver.heard.back().name, "balance");
}

} // namespace
