// Rigs and agents: loading, parts handed out by name, insertion and removal,
// the agents' tags, capacity and identifiers, damaged rigs, and the rule of
// which parts of one agent may collide.
#include "KitTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace kittest;

// The order is the rig's own order, because the first test compares name i with part i of the
// agent. A part added to the body rig needs its name here at the same place, and the 11 bodies and
// 10 joints counted in the insertion test change with it.
const char* const kBodyParts[] = {"hips", "spine", "head", "lUpperArm", "lForearm", "rUpperArm",
                                   "rForearm", "lThigh", "lShin", "rThigh", "rShin"};

// Parts are reached in two ways that must agree: by identifier and name through getPartBody, and
// by index through TestView. No agent is inserted here, so the bodies must exist from createAgent
// on and belong to no world yet.
TEST(KitRigs, AnAgentOfEachRigHandsOutEveryPartsBodyBeforeInsertion)
{
    KitScene scene;
    struct Case {
        int rig;
        std::vector<const char*> parts;
    } const cases[] = {
        {kColumnRig, {"base", "middle", "top"}},
        {kBodyRig, std::vector<const char*>(std::begin(kBodyParts), std::end(kBodyParts))},
    };
    for (const Case& c : cases) {
        ART::Agent* agent = scene.context->createAgent(c.rig);
        ASSERT_NE(agent, nullptr) << c.rig;
        const int id = scene.context->agentIdentifier(agent);
        // A wrong count ends the test here, because the loop below would go on to ask for part
        // indices the agent does not have.
        ASSERT_EQ(ART::TestView::partCount(*scene.context, agent), static_cast<int>(c.parts.size()));
        for (size_t i = 0; i < c.parts.size(); ++i) {
            hkpRigidBody* body = scene.context->getPartBody(id, c.parts[i]);
            ASSERT_NE(body, nullptr) << c.parts[i];
            EXPECT_EQ(body->getWorld(), nullptr);
            EXPECT_STREQ(ART::TestView::partName(*scene.context, agent, static_cast<int>(i)), c.parts[i]);  // rig order
        }
        // A lookup that matches nothing answers null, not some default part. Only two agents are
        // made, with identifiers 0 and 1, so id + 20 is 20 or 21 and has no agent behind it.
        EXPECT_EQ(scene.context->getPartBody(id, "tail"), nullptr);
        EXPECT_EQ(scene.context->getPartBody(id, ""), nullptr);
        EXPECT_EQ(scene.context->getPartBody(id + 20, c.parts[0]), nullptr);
        EXPECT_EQ(scene.context->getPartBody(-1, c.parts[0]), nullptr);
    }
    EXPECT_EQ(scene.context->createAgent(99), nullptr);
}

// A second load under a known identifier reports success, yet the rig loaded first stays in force.
// The agent made before the load shows that existing parts are untouched; the one made after it
// shows which definition the context kept.
TEST(KitRigs, LoadingAnIdentifierAgainKeepsTheLoadedRig)
{
    KitScene scene;
    ART::Agent* before = scene.context->createAgent(kColumnRig);
    std::string other = columnRig();
    // The ten characters replaced are the whole name attribute with its quotes. The rig's
    // identifier stays the same, so both texts compete for kColumnRig and only the part name tells
    // which one won.
    other.replace(other.find("name=\"top\""), 10, "name=\"tip\"");
    EXPECT_TRUE(scene.load(other));
    ART::Agent* after = scene.context->createAgent(kColumnRig);
    for (ART::Agent* agent : {before, after}) {
        EXPECT_NE(scene.context->getPartBody(scene.context->agentIdentifier(agent), "top"), nullptr);
        EXPECT_EQ(scene.context->getPartBody(scene.context->agentIdentifier(agent), "tip"), nullptr);
    }
    EXPECT_TRUE(scene.context->finishLoading());
}

TEST(KitAgents, InsertionAddsEveryPartAndJointWithTheAgentsTagAndRemovalTakesThemOut)
{
    KitScene scene;
    const int bodiesBefore = scene.world->getNumEntities();
    const int jointsBefore = scene.world->getNumConstraints();
    ART::Agent* first = scene.context->createAgent(kBodyRig);
    ART::Agent* second = scene.context->createAgent(kBodyRig);
    ASSERT_TRUE(scene.context->insertAgent(first));
    // A repeated insertion is refused, and the counts that follow show that it added nothing: 11
    // bodies and, as the parts form a tree with one joint per part below the root, 10 constraints.
    EXPECT_FALSE(scene.context->insertAgent(first));
    EXPECT_EQ(scene.world->getNumEntities(), bodiesBefore + 11);
    EXPECT_EQ(scene.world->getNumConstraints(), jointsBefore + 10);
    ASSERT_TRUE(scene.context->insertAgent(second));
    hkUint32 tags[2] = {};
    ART::Agent* agents[2] = {first, second};
    for (int k = 0; k < 2; ++k) {
        const int id = scene.context->agentIdentifier(agents[k]);
        // The tag fills the upper 16 bits of the filter info. Its low byte is the identifier plus
        // one, so agent 0 carries 1 and agent 1 carries 2; every part of an agent must have the
        // same tag.
        tags[k] = scene.context->getPartBody(id, "hips")->getCollisionFilterInfo() >> 16;
        EXPECT_EQ(tags[k] & 0xFF, static_cast<hkUint32>(id + 1));
        for (const char* part : kBodyParts) {
            hkpRigidBody* body = scene.context->getPartBody(id, part);
            EXPECT_EQ(body->getWorld(), scene.world.get()) << part;
            EXPECT_EQ(body->getCollisionFilterInfo() >> 16, tags[k]) << part;
        }
    }
    EXPECT_NE(tags[0], tags[1]);
    EXPECT_TRUE(scene.context->removeAgent(first));
    EXPECT_FALSE(scene.context->removeAgent(first));
    EXPECT_TRUE(scene.context->removeAgent(second));
    EXPECT_EQ(scene.world->getNumEntities(), bodiesBefore);
    EXPECT_EQ(scene.world->getNumConstraints(), jointsBefore);
    // Removal takes the bodies out of the world but does not destroy them: agent 0, the first one
    // made, still hands out its head with a readable position.
    const hkVector4 resting = scene.context->getPartBody(0, "head")->getPosition();
    for (int i = 0; i < 30; ++i)
        scene.frame();
    EXPECT_EQ(scene.context->getPartBody(0, "head")->getPosition()(1), resting(1));  // out of the world: no gravity
}

TEST(KitAgents, InsertionKeepsTheHostsLowFilterBits)
{
    KitScene scene;
    ART::Agent* agent = scene.context->createAgent(kColumnRig);
    hkpRigidBody* base = scene.context->getPartBody(scene.context->agentIdentifier(agent), "base");
    // The value fits in the lower 16 bits and is set before insertion, which then adds the tag
    // above it. An insertion that assigned the whole word would lose what the host had stored.
    base->setCollisionFilterInfo(0x13FF);
    ASSERT_TRUE(scene.context->insertAgent(agent));
    EXPECT_EQ(base->getCollisionFilterInfo() & 0xFFFF, 0x13FFu);
}

// Identifiers run from 0 to 49 in order of creation while none has been freed, and the lookup from
// identifier to agent must be the exact inverse of the one from agent to identifier.
TEST(KitAgents, TheFiftyFirstLiveAgentIsRefusedAndIdentifiersAreReused)
{
    KitScene scene;
    std::vector<ART::Agent*> agents;
    for (int i = 0; i < 50; ++i) {
        agents.push_back(scene.context->createAgent(kColumnRig));
        ASSERT_NE(agents.back(), nullptr) << i;
        EXPECT_EQ(scene.context->agentIdentifier(agents.back()), i);
        EXPECT_EQ(scene.context->agentFromIdentifier(i), agents.back());
    }
    EXPECT_EQ(scene.context->createAgent(kColumnRig), nullptr);
    // With all 50 places taken, freeing 17 leaves one free identifier, so the next agent has to
    // get it. That agent comes from the other rig, which shows that a place is not tied to the rig
    // it held before.
    scene.context->destroyAgent(agents[17]);
    EXPECT_EQ(scene.context->agentFromIdentifier(17), nullptr);
    ART::Agent* again = scene.context->createAgent(kBodyRig);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(scene.context->agentIdentifier(again), 17);
    // 50 is the first value past the range. 300 cut to eight bits would be 44, a live agent here,
    // so a lookup that narrows its argument would be caught.
    for (int id : {-1, 50, 300})
        EXPECT_EQ(scene.context->agentFromIdentifier(id), nullptr) << id;
    EXPECT_EQ(scene.context->agentIdentifier(nullptr), -1);
}

TEST(KitAgents, TwoPartsOfOneAgentCollideUnlessJoinedOrPaired)
{
    KitScene scene;
    ART::Agent* agent = scene.context->createAgent(kBodyRig);
    ART::Agent* other = scene.context->createAgent(kBodyRig);
    const int id = scene.context->agentIdentifier(agent);
    // Both bodies of a pair come from the first agent. The last check of this test passes the same
    // bodies with the other agent's identifier. Neither agent is inserted, so the answer may not
    // depend on the bodies being in a world.
    const auto body = [&](const char* part) { return scene.context->getPartBody(id, part); };
    // Hips and spine are tried in both orders because the rule must not depend on which body comes
    // first. The last three rows are parts with neither a joint nor a pair between them, so they
    // must collide.
    struct Case {
        const char* a;
        const char* b;
        bool collide;
    } const cases[] = {
        {"spine", "hips", false},       {"hips", "spine", false},   {"lForearm", "lUpperArm", false},
        {"lThigh", "rThigh", false},    {"rShin", "lShin", false},  {"lForearm", "rThigh", true},
        {"head", "hips", true},         {"lUpperArm", "rUpperArm", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scene.context->mayPartsCollide(id, body(c.a), body(c.b)), c.collide) << c.a << " / " << c.b;
    // another agent's clump knows neither body
    EXPECT_TRUE(scene.context->mayPartsCollide(scene.context->agentIdentifier(other), body("spine"), body("hips")));
}

// ---- damaged rigs ------------------------------------------------------------------------

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // Only the first occurrence changes, so the pattern has to be long enough to hit the intended
    // part. A pattern that is not found fails the check; without it the case would quietly test an
    // undamaged rig.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Builds a chain: part i names part i - 1 as its parent and brings a ball joint, while p0 has
// neither and is the root. For n = 3 that is p0, p1 under p0 and p2 under p1, so the part count is
// the only thing that can be wrong with it.
std::string manyParts(int n)
{
    std::string text = "<rig id=\"33\">";
    for (int i = 0; i < n; ++i) {
        text += "<part name=\"p" + std::to_string(i) + "\" mass=\"1\"" + (i ? " parent=\"p" + std::to_string(i - 1) + "\"" : std::string()) +
                "><shape kind=\"sphere\" radius=\"0.1\"/>" + (i ? "<joint kind=\"ball\"/>" : "") + "</part>";
    }
    return text + "</rig>";
}

// The field what becomes the suffix of the test's name, so it must be unique among the cases and
// hold only letters, digits or underscores.
struct DamagedRig {
    const char* what;
    std::string text;
};

class KitDamagedRigs : public ::testing::TestWithParam<DamagedRig> {};

TEST_P(KitDamagedRigs, AreRefusedWithOneMessageAndMakeNoAgent)
{
    KitScene scene;
    std::string text = GetParam().text;
    // give the damaged rig its own identifier so the loaded ones do not answer for it
    if (text.find("id=\"22\"") != std::string::npos)
        text = replaced(text, "id=\"22\"", "id=\"44\"");
    // The log is compared as a difference, so lines written while the scene was set up do not
    // count. Exactly one new line is allowed, however many things the damage upsets.
    const size_t before = scene.logger.lines.size();
    EXPECT_FALSE(scene.load(text));
    EXPECT_EQ(scene.logger.lines.size(), before + 1);
    // 44 is the renumbered body rig and 33 the chain from manyParts. Both are tried in each case,
    // because a refused load may not leave a half-read rig behind under its identifier.
    for (int id : {44, 33})
        EXPECT_EQ(scene.context->createAgent(id), nullptr);
}

const std::string kBody = bodyRig();

// Each case but the chain of 300 parts changes the valid body rig in one place, so a refusal can
// be traced to that change. NaN has a case of its own next to zero and negative mass because it
// fails every ordered comparison, and a test such as mass <= 0 would let it through.
INSTANTIATE_TEST_SUITE_P(
    Cases, KitDamagedRigs,
    ::testing::Values(DamagedRig{"truncated", kBody.substr(0, kBody.size() / 2)},
                      DamagedRig{"unknownParent", replaced(kBody, "parent=\"lThigh\"", "parent=\"lThighs\"")},
                      DamagedRig{"parentCycle", replaced(kBody, "<part name=\"hips\" role", "<part name=\"hips\" parent=\"rShin\" role")},
                      DamagedRig{"namedTwice", replaced(kBody, "name=\"rShin\"", "name=\"lShin\"")},
                      DamagedRig{"massZero", replaced(kBody, "mass=\"3.5\"", "mass=\"0\"")},
                      DamagedRig{"massNegative", replaced(kBody, "mass=\"3.5\"", "mass=\"-1\"")},
                      DamagedRig{"massNaN", replaced(kBody, "mass=\"3.5\"", "mass=\"nan\"")},
                      DamagedRig{"threeHundredParts", manyParts(300)},
                      DamagedRig{"longName", replaced(kBody, "name=\"head\"", "name=\"" + std::string(500, 'h') + "\"")},
                      DamagedRig{"swappedLimit", replaced(kBody, "min=\"-0.1\" max=\"2.3\"", "min=\"2.3\" max=\"-0.1\"")},
                      DamagedRig{"swappedTwist", replaced(kBody, "twistmin=\"-0.3\" twistmax=\"0.3\"", "twistmin=\"0.3\" twistmax=\"-0.3\"")},
                      DamagedRig{"badNumber", replaced(kBody, "position=\"0.6 0 0\"", "position=\"0.6 0\"")},
                      DamagedRig{"zeroAxis", replaced(kBody, "axis=\"0 0 1\"", "axis=\"0 0 0\"")},
                      DamagedRig{"noShape", replaced(kBody, "<shape kind=\"sphere\" radius=\"0.07\"/>", "")},
                      DamagedRig{"noJoint", replaced(kBody, "<joint kind=\"hinge\" pivot=\"-0.525 0 -0.1\"", "<nojoint kind=\"hinge\" pivot=\"-0.525 0 -0.1\"")},
                      DamagedRig{"unknownRole", replaced(kBody, "role=\"head\"", "role=\"tail\"")},
                      DamagedRig{"roleTwice", replaced(kBody, "role=\"rightHand\"", "role=\"leftHand\"")},
                      DamagedRig{"unknownPrimitive", replaced(kBody, "primitive=\"writhe\"", "primitive=\"wriggle\"")},
                      DamagedRig{"unknownPair", replaced(kBody, "b=\"rShin\"", "b=\"tail\"")}),
    [](const ::testing::TestParamInfo<DamagedRig>& info) { return std::string(info.param.what); });

TEST(KitRigs, SixtyFourPartsAreTheMost)
{
    KitScene scene;
    EXPECT_TRUE(scene.load(manyParts(64)));
    ART::Agent* agent = scene.context->createAgent(33);
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(ART::TestView::partCount(*scene.context, agent), 64);
    // The 65-part chain needs a fresh scene. Rig 33 is already loaded in the first one, and
    // loading a known identifier again reports success without replacing the rig, so the refusal
    // would not show there.
    KitScene other;
    EXPECT_FALSE(other.load(manyParts(65)));
}

} // namespace
