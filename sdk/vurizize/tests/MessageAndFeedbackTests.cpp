// Messages and their parameter blocks, dynamic objects read at each
// pre-step, and the feedback an agent's receiver hears inside the step.
#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace kittest;

// Sends named messages to one agent, runs the simulation, and compares the message log, the
// behaviours' state and the calls the receiver heard with what is expected. Each test starts from
// an Inserted: a scene, an agent already inserted in it and a receiver set before the insertion. A
// message changes which behaviours run as soon as it is sent, while registered floats take effect
// in the frames that follow. Feedback waits in a queue until the context's step, so tests run a
// frame before reading it. The context is given the receiver's address, so an Inserted has to stay
// where it was built.
struct Inserted {
    KitScene scene;
    ART::Agent* agent = nullptr;
    RecordingReceiver receiver;
    explicit Inserted(int rig = kColumnRig)
    {
        agent = scene.context->createAgent(rig);
        scene.context->setFeedbackReceiver(agent, &receiver);
        scene.context->insertAgent(agent);
    }
};

TEST(KitMessages, RigBehavioursAndBuiltInsAreAcceptedAndOtherNamesRefused)
{
    Inserted t;
    struct Case {
        const char* name;
        // Names match by exact case: "relax" starts a behaviour, while "Relax" is refused like an
        // unknown word.
        bool accepted;
    } const cases[] = {
        {"relax", true},        {"hold pose", true},         {"background relax", true}, {"Stop_All_Behaviours", true},
        {"Stop_Background_Behaviours", true}, {"Relax", false}, {"", false},                 {"dance", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.scene.send(t.agent, c.name), c.accepted) << c.name;
    // Refused messages are logged too, the empty name included, so eight sends give eight entries
    // and "dance" is entry 7.
    ASSERT_EQ(ART::TestView::messageCount(*t.scene.context, t.agent), 8);
    EXPECT_FALSE(ART::TestView::message(*t.scene.context, t.agent, 7)->accepted);
    EXPECT_STREQ(ART::TestView::message(*t.scene.context, t.agent, 7)->name, "dance");
    EXPECT_FALSE(t.scene.send(nullptr, "relax"));
}

TEST(KitMessages, AddsBeyondTheBlocksLimitsAreRefusedAndTheRestStillGoes)
{
    Inserted t;
    ART::MessageParams params;
    // Filling 63 of the 64 places leaves one free, so the two refusals that follow come from the
    // lengths and not from a full block.
    for (int i = 0; i < 63; ++i)
        ASSERT_TRUE(params.addInt(("p" + std::to_string(i)).c_str(), i));
    // The limit lies between these lengths: 31 characters are taken, 32 are refused whole rather
    // than cut short.
    const std::string name31(31, 'n'), name32(32, 'n'), text31(31, 's'), text32(32, 's');
    EXPECT_FALSE(params.addFloat(name32.c_str(), 1.0f));
    EXPECT_FALSE(params.addString("text", text32.c_str()));
    // This fits only because the refused adds used up no place: 63 + 1 = 64.
    EXPECT_TRUE(params.addFloat("damping", 0.25f));  // the 64th
    EXPECT_FALSE(params.addBool("late", true));      // the 65th
    ASSERT_EQ(params.getCount(), 64);
    // The first block is full by now, so the longest allowed name and text need a block of their
    // own.
    ART::MessageParams small;
    EXPECT_TRUE(small.addString(name31.c_str(), text31.c_str()));
    EXPECT_TRUE(t.scene.send(t.agent, "relax", params));
    // "damping" sits in the last place, so finding its value in the behaviour shows the block was
    // read to its end.
    EXPECT_FLOAT_EQ(ART::TestView::behaviourFloat(*t.scene.context, t.agent, "relax", "damping"), 0.25f);
    const ART::LoggedMessage* logged = ART::TestView::message(*t.scene.context, t.agent, 0);
    ASSERT_NE(logged, nullptr);
    ASSERT_EQ(logged->params.getCount(), 64);
    EXPECT_STREQ(logged->params.get(0).name, "p0");
    EXPECT_EQ(logged->params.get(0).type, ART::kParamInt);
    EXPECT_STREQ(logged->params.get(63).name, "damping");
    EXPECT_EQ(logged->params.get(63).type, ART::kParamFloat);
}

TEST(KitMessages, StartFalseStopsAndALaterMessageSetsTheRunningBehavioursParameters)
{
    Inserted t;
    const ART::Context& c = *t.scene.context;
    ART::MessageParams params;
    params.addBool("start", true);
    params.addFloat("strength", 0.5f);
    params.addFloat("unknown", 9.0f);  // ignored
    // The same name comes twice, first as a float and then as an int; the int neither replaces the
    // 0.5 nor gets the message refused.
    params.addInt("strength", 3);      // a strength of the wrong type: ignored
    ASSERT_TRUE(t.scene.send(t.agent, "hold pose", params));
    EXPECT_TRUE(ART::TestView::isRunning(c, t.agent, "hold pose"));
    EXPECT_FLOAT_EQ(ART::TestView::behaviourFloat(c, t.agent, "hold pose", "strength"), 0.5f);
    // NaN is the answer for a parameter the behaviour doesn't have, which keeps it apart from a
    // real value of 0.
    EXPECT_TRUE(std::isnan(ART::TestView::behaviourFloat(c, t.agent, "hold pose", "unknown")));
    // Without the reset, the old "start" and "strength" entries would go out again beside the new
    // one.
    params.reset();
    params.addFloat("strength", 0.8f);
    ASSERT_TRUE(t.scene.send(t.agent, "hold pose", params));
    EXPECT_FLOAT_EQ(ART::TestView::behaviourFloat(c, t.agent, "hold pose", "strength"), 0.8f);
    params.reset();
    params.addBool("start", false);
    ASSERT_TRUE(t.scene.send(t.agent, "hold pose", params));
    EXPECT_FALSE(ART::TestView::isRunning(c, t.agent, "hold pose"));
}

TEST(KitMessages, TheTwoStopsEachEndTheirOwnKindOfBehaviour)
{
    struct Case {
        const char* stop;
        bool foregroundLeft, backgroundLeft;
    } const cases[] = {
        {"Stop_All_Behaviours", false, true},
        {"Stop_Background_Behaviours", true, false},
    };
    for (const Case& k : cases) {
        // A fresh agent for each case, because the first stop has already ended one of the two
        // behaviours.
        Inserted t;
        ASSERT_TRUE(t.scene.send(t.agent, "hold pose"));
        ASSERT_TRUE(t.scene.send(t.agent, "background relax"));
        ART::MessageParams flag;
        flag.addBool("StopAddVurorToBodyPart", true);
        ASSERT_TRUE(t.scene.send(t.agent, k.stop, flag));
        EXPECT_EQ(ART::TestView::isRunning(*t.scene.context, t.agent, "hold pose"), k.foregroundLeft) << k.stop;
        EXPECT_EQ(ART::TestView::isRunning(*t.scene.context, t.agent, "background relax"), k.backgroundLeft) << k.stop;
    }
}

TEST(KitDynamicObjects, AHeldStrengthFollowsTheRegisteredFloatAtEachPreStep)
{
    Inserted t;
    const ART::Context& c = *t.scene.context;
    // The context reads these through their addresses, so they must outlive the frames run below.
    float first = 0.25f, second = 0.75f;
    t.scene.context->registerDynamicFloat(0x1234, &first);
    ART::MessageParams params;
    // Both strengths are sent: the registered float wins while its handle is known, and the plain
    // 0.5 is kept for later.
    params.addFloat("strength", 0.5f);
    params.addInt("dynamicStrength", 0x1234);
    ASSERT_TRUE(t.scene.send(t.agent, "hold pose", params));
    t.scene.frame();
    EXPECT_FLOAT_EQ(ART::TestView::holdStrength(c, t.agent), 0.25f);
    // Writing the variable is enough; the next frame picks up 0.4 with no new message or
    // registration.
    first = 0.4f;
    t.scene.frame();
    EXPECT_FLOAT_EQ(ART::TestView::holdStrength(c, t.agent), 0.4f);
    t.scene.context->registerDynamicFloat(0x1234, &second);  // replaces the first
    EXPECT_EQ(ART::TestView::handleCount(c), 1);
    t.scene.frame();
    EXPECT_FLOAT_EQ(ART::TestView::holdStrength(c, t.agent), 0.75f);
    params.reset();
    // The block now holds no plain strength, so the 0.5 expected below is the one kept from the
    // first message. The last dynamic value, 0.75, doesn't linger.
    params.addInt("dynamicStrength", 0x999);  // never registered: the plain strength holds
    ASSERT_TRUE(t.scene.send(t.agent, "hold pose", params));
    t.scene.frame();
    EXPECT_FLOAT_EQ(ART::TestView::holdStrength(c, t.agent), 0.5f);
    EXPECT_TRUE(ART::TestView::isHandleRegistered(c, 0x1234));
    EXPECT_FALSE(ART::TestView::isHandleRegistered(c, 0x999));
}

TEST(KitFeedback, EachAcceptedStartGivesOneRequestInTheNextStepAndNothingOutsideIt)
{
    Inserted t;
    ASSERT_TRUE(t.scene.send(t.agent, "relax"));
    ASSERT_TRUE(t.scene.send(t.agent, "hold pose"));
    EXPECT_FALSE(t.scene.send(t.agent, "dance"));
    // The stop comes before any step, yet both requests are still heard: they were queued when the
    // starts were accepted. The stop adds no call of its own, nor does the refused "dance".
    ASSERT_TRUE(t.scene.send(t.agent, "Stop_All_Behaviours"));
    // The frame is run phase by phase here, so that silence can be checked after the pre-step and
    // the world's step, just before the context's step delivers.
    t.scene.context->preStep(1.0f / 60.0f);
    t.scene.world->stepDeltaTime(1.0f / 60.0f);
    EXPECT_TRUE(t.receiver.heard.empty());
    t.scene.context->step(1.0f / 60.0f);
    ASSERT_EQ(t.receiver.heard.size(), 2u);
    EXPECT_EQ(t.receiver.heard[0].kind, "request");
    EXPECT_EQ(t.receiver.heard[0].name, "relax");
    EXPECT_EQ(t.receiver.heard[1].name, "hold pose");
    t.scene.context->updateOutput(1.0f / 60.0f);
    // A whole further frame leaves the count at 2, so a delivered call isn't repeated.
    t.scene.frame();
    EXPECT_EQ(t.receiver.heard.size(), 2u);
}

TEST(KitFeedback, ATimedBehaviourSucceedsAndFinishesAndAMissingPartFails)
{
    Inserted t;
    ART::MessageParams timed;
    timed.addFloat("duration", 0.1f);
    ASSERT_TRUE(t.scene.send(t.agent, "hold pose", timed));
    // Ten frames of 1/60 s are about 0.17 s, past the 0.1 s duration.
    for (int i = 0; i < 10; ++i)
        t.scene.frame();
    // The three calls are the request for the start, then success, then finish.
    ASSERT_EQ(t.receiver.heard.size(), 3u);
    EXPECT_EQ(t.receiver.heard[1].kind, "success");
    EXPECT_EQ(t.receiver.heard[2].kind, "finish");
    EXPECT_EQ(t.receiver.heard[2].name, "hold pose");
    EXPECT_FALSE(ART::TestView::isRunning(*t.scene.context, t.agent, "hold pose"));
    // Cleared so that the indexes below count only the second message's calls.
    t.receiver.heard.clear();
    ART::MessageParams missing;
    missing.addString("part", "tail");
    // The message is accepted although the part doesn't exist; the failure shows only in the
    // feedback, after the request, and the behaviour is not left running.
    ASSERT_TRUE(t.scene.send(t.agent, "hold pose", missing));
    EXPECT_FALSE(ART::TestView::isRunning(*t.scene.context, t.agent, "hold pose"));
    t.scene.frame();
    ASSERT_EQ(t.receiver.heard.size(), 2u);
    EXPECT_EQ(t.receiver.heard[0].kind, "request");
    EXPECT_EQ(t.receiver.heard[1].kind, "failure");
}

TEST(KitFeedback, QueuedEventsArriveWithAtMost32ValuesAndObjectsWholePointers)
{
    Inserted t;
    // One value more than a call can carry: the last, index 32, is the one dropped.
    std::vector<ART::FeedbackValue> values(33);
    int objects[2] = {};
    for (size_t i = 0; i < values.size(); ++i) {
        // The types repeat every four values, so each kind occurs eight times among the first 32.
        // The type decides which member of the value is filled, and later which one may be
        // compared.
        values[i].type = static_cast<int32_t>(i % 4);
        switch (values[i].type) {
        case ART::kFeedbackInt: values[i].value.i = static_cast<int32_t>(i); break;
        case ART::kFeedbackFloat: values[i].value.f = static_cast<float>(i) + 0.5f; break;
        case ART::kFeedbackBool: values[i].value.b = true; break;
        default: values[i].value.object = &objects[i % 2]; break;
        }
    }
    ART::TestView::queueFeedback(*t.scene.context, t.agent, ART::kCallEvent, "Break Fall", values.data(), 33);
    // A null array goes with a count of 0, and arrives as an empty list of values.
    ART::TestView::queueFeedback(*t.scene.context, t.agent, ART::kCallFinish, "relax", nullptr, 0);
    EXPECT_TRUE(t.receiver.heard.empty());
    t.scene.frame();
    ASSERT_EQ(t.receiver.heard.size(), 2u);
    const HeardCall& event = t.receiver.heard[0];
    EXPECT_EQ(event.kind, "event");
    EXPECT_EQ(event.name, "Break Fall");
    ASSERT_EQ(event.values.size(), 32u);
    for (size_t i = 0; i < 32; ++i) {
        EXPECT_EQ(event.values[i].type, values[i].type);
        if (values[i].type == ART::kFeedbackObject) {
            // Comparing the addresses themselves would catch a pointer cut to 32 bits on the way.
            EXPECT_EQ(event.values[i].value.object, static_cast<void*>(&objects[i % 2])) << i;
        } else if (values[i].type == ART::kFeedbackFloat) {
            EXPECT_EQ(event.values[i].value.f, values[i].value.f);
        }
    }
    // The two calls arrive in the order they were queued.
    EXPECT_EQ(t.receiver.heard[1].kind, "finish");
    EXPECT_TRUE(t.receiver.heard[1].values.empty());
}

TEST(KitFeedback, AnAgentWithoutAReceiverDropsItsCalls)
{
    Inserted t;
    // Null takes the receiver away; the frame below must then run with calls waiting and nobody to
    // hear them.
    t.scene.context->setFeedbackReceiver(t.agent, nullptr);
    ASSERT_TRUE(t.scene.send(t.agent, "relax"));
    ART::TestView::queueFeedback(*t.scene.context, t.agent, ART::kCallEvent, "Writhe", nullptr, 0);
    t.scene.frame();
    // With the receiver back, a second frame tells dropped calls from postponed ones: neither the
    // start's request nor the queued event turns up late.
    t.scene.context->setFeedbackReceiver(t.agent, &t.receiver);
    t.scene.frame();
    EXPECT_TRUE(t.receiver.heard.empty());
}

} // namespace
