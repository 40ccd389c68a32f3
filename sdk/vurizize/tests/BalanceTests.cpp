// The eleven-part body standing on its feet under the balance behaviour:
// small pushes are recovered by steps, large ones trip it, and a limited
// number of steps runs out; each "Stagger" event comes once an episode.
#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace kittest;

struct Pushed {
    std::vector<float> stagger;
    float pelvisHeight;
};

// Stands the body, lets it settle for 0.5 s under balance, pushes the spine along x and watches for 3 s.
Pushed push(float impulse, int maxSteps = 4)
{
    KitScene scene;
    ART::Agent* agent = scene.context->createAgent(kBodyRig);
    RecordingReceiver receiver;
    scene.context->setFeedbackReceiver(agent, &receiver);
    const std::vector<ART::Matrix44> standing = standingPose(*scene.context, agent);
    scene.context->setComponentTransforms(agent, standing.data(), int(standing.size()), ART::Context::kTransformCurrent);
    scene.context->insertAgent(agent);
    ART::MessageParams balance;
    balance.addInt("maxSteps", maxSteps);
    scene.send(agent, "balance", balance);
    for (int f = 0; f < 30; ++f)
        scene.frame();
    EXPECT_TRUE(receiver.events("Stagger").empty()) << "standing still";
    // pushed from outside: an impulse behaviour would take the pose over from the balance
    hkpRigidBody* spine = scene.context->getPartBody(scene.context->agentIdentifier(agent), "spine");
    spine->applyLinearImpulse(hkVector4(impulse, 0, 0));
    for (int f = 0; f < 180; ++f)
        scene.frame();
    return {receiver.events("Stagger"), restPose(*scene.context, agent)[0].m[3][1]};
}

TEST(KitBalance, ASmallPushIsRecoveredByStepping)
{
    const Pushed p = push(50.0f);
    ASSERT_FALSE(p.stagger.empty());
    EXPECT_EQ(p.stagger.front(), 10.0f);
    EXPECT_EQ(p.stagger.back(), 4.0f);
    EXPECT_EQ(std::count(p.stagger.begin(), p.stagger.end(), 2.0f), 0);
    EXPECT_GT(p.pelvisHeight, 0.8f);
}

TEST(KitBalance, AHardPushTripsTheBodyAndItFalls)
{
    const Pushed p = push(400.0f);
    EXPECT_EQ(std::count(p.stagger.begin(), p.stagger.end(), 2.0f), 1);
    EXPECT_EQ(std::count(p.stagger.begin(), p.stagger.end(), 4.0f), 0);
    EXPECT_LT(p.pelvisHeight, 0.4f);
}

TEST(KitBalance, TwoStepsAreSpentByAMiddlingPushAndEachEventComesOnce)
{
    const Pushed p = push(150.0f, 2);
    EXPECT_EQ(std::count(p.stagger.begin(), p.stagger.end(), 7.0f), 1);
    EXPECT_EQ(std::count(p.stagger.begin(), p.stagger.end(), 10.0f), 1);
    for (float v : {10.0f, 8.0f, 6.0f, 9.0f, 4.0f, 2.0f, 7.0f})
        EXPECT_LE(std::count(p.stagger.begin(), p.stagger.end(), v), 1) << v;
}

} // namespace
