/*
 * Builds modifier nodes through the Plenk factory and checks what they are and where they aim. A
 * test fills the fake world with entities, AI data or player input, writes a name or rate into a
 * modifier's def block, and asks the node made from it for a target or goal. World and modifiers
 * belong to the fixture and change step by step, so later lines of a test depend on what earlier
 * ones left there.
 */
#include "animation/gamelayer/GameAnimPlaybackNodeFactoryPlenk.h"

#include "animation/core/BlockModifier.h"
#include "animation/core/ChoreSet.h"
#include "animation/gamelayer/GameAnimBlockController.h"
#include "animation/gamelayer/GameAnimPlaybackNodes.h"
#include "animation/gamelayer/tests/FakeGameAnimWorld.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace PlenkNodeTests {

using namespace Morvek;
using GameAnimWorldTest::FakeWorld;
using GameAnimWorldTest::InstalledWorld;
using VintraMath::TQPair;
using VintraMath::Vec4;
namespace Anim = Morvek::Animation;

constexpr RenID kOwner = 21;
constexpr RenID kTarget = 22;

class PlenkNodesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The schema is registered before the modifiers are built, and TearDown frees them before
        // it clears the schemas, so no modifier outlives the definitions.
        RegisterChoreSetSchema();
        mWorld.Place(kOwner, Vec4(1, 0, 2));
        mTrack = std::make_unique<Anim::BlockModifierTrackTarget>(Anim::kModifierAlways, Anim::kDefBlockModifierAboveBlock);
        mIK = std::make_unique<Anim::BlockModifierIK>(Anim::kModifierAlways, Anim::kDefBlockModifierAboveBlock);
    }
    void TearDown() override
    {
        mTrack.reset();
        mIK.reset();
        Def::ClearDefSchemas();
    }

    // The target a fresh track-target node of the factory chooses for the name.
    TQPair TargetFor(uint32_t name)
    {
        // Only the name is replaced; a blend rate or predictive frame set by the test stays in the
        // shared modifier for the next call.
        mTrack->TrackTargetBlock()->mTargetName = int32_t(name);
        std::unique_ptr<Anim::ModifierNode> node(mFactory.CreateModifierNode(nullptr, mTrack.get()));
        auto* track = dynamic_cast<GameAnimTrackTargetNodePlenk*>(node.get());
        EXPECT_NE(track, nullptr);
        TQPair target;
        // EXPECT_NE does not stop the function, and an ASSERT cannot be used where a value is
        // returned, so a failed cast must be caught here.
        if (track)
            track->GetTarget(target);
        return target;
    }

    FakeWorld mWorld;
    // Must be declared after mWorld, which it takes at construction; reverse destruction then
    // removes it while the world still exists.
    InstalledWorld mInstalled{mWorld};
    GameAnimPlaybackNodeFactoryPlenk mFactory{kOwner, nullptr};
    std::unique_ptr<Anim::BlockModifierTrackTarget> mTrack;
    std::unique_ptr<Anim::BlockModifierIK> mIK;
};

TEST_F(PlenkNodesTest, TheFactoryMakesPooledPlenkNodesForIKAndTrackTarget)
{
    std::unique_ptr<Anim::ModifierNode> track(mFactory.CreateModifierNode(nullptr, mTrack.get()));
    ASSERT_NE(dynamic_cast<GameAnimTrackTargetNodePlenk*>(track.get()), nullptr);
    EXPECT_TRUE(GameAnimTrackTargetNodePlenkPool::GetInstance().Owns(track.get()));
    EXPECT_STREQ(track->GetTypeName(), "GameAnimTrackTargetNodePlenk");
    EXPECT_TRUE(track->Is(Anim::AnimTypes::TrackTargetNode));
    EXPECT_EQ(static_cast<GameAnimTrackTargetNodePlenk*>(track.get())->GetOwner(), kOwner);

    // Ten IK nodes fit the pool; the eleventh comes from the heap.
    std::vector<std::unique_ptr<Anim::ModifierNode>> ik;
    for (int i = 0; i < 11; ++i)
        ik.emplace_back(mFactory.CreateModifierNode(nullptr, mIK.get()));
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(GameAnimIKNodePlenkPool::GetInstance().Owns(ik[size_t(i)].get())) << i;
    ASSERT_NE(dynamic_cast<GameAnimIKNodePlenk*>(ik[10].get()), nullptr);
    EXPECT_FALSE(GameAnimIKNodePlenkPool::GetInstance().Owns(ik[10].get()));
    // Destroying the nodes must hand their slots back. The track-target node still alive here
    // belongs to another pool and does not count.
    ik.clear();
    EXPECT_EQ(GameAnimIKNodePlenkPool::GetInstance().UsedCount(), 0u);

    Anim::BlockModifierOverrideTransform other(Anim::kModifierAlways, Anim::kDefBlockModifierAboveBlock);
    std::unique_ptr<Anim::ModifierNode> plain(mFactory.CreateModifierNode(nullptr, &other));
    EXPECT_NE(dynamic_cast<Anim::OverrideTransformNode*>(plain.get()), nullptr);
}

TEST_F(PlenkNodesTest, TargetsByName)
{
    mWorld.Place(kTarget, Vec4(5, 0, 2));
    mWorld.aiOwners.insert(kOwner);
    // Both known names lead to this target at (5, 0, 2); the Player rule lifts it to y 1.
    mWorld.aiTarget = kTarget;
    struct Case {
        const char* name;
        uint32_t crc;
        Vec4 expected;
    };
    const Case cases[] = {
        {"Player adds one unit of height", kTrackTargetPlayer, Vec4(5, 1, 2)},
        {"RangedTarget for an AI adds none", kTrackTargetRanged, Vec4(5, 0, 2)},
        {"an unknown name is the identity", NameCrc("Nobody"), Vec4(0, 0, 0)},
    };
    for (Case const& c : cases) {
        const TQPair target = TargetFor(c.crc);
        EXPECT_FLOAT_EQ(target.t.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(target.t.y, c.expected.y) << c.name;
        EXPECT_FLOAT_EQ(target.t.z, c.expected.z) << c.name;
    }
    mWorld.dead.insert(kTarget);
    EXPECT_FLOAT_EQ(TargetFor(kTrackTargetPlayer).t.x, 0.0f) << "a stale target leaves the identity";
}

TEST_F(PlenkNodesTest, AStickBelowTheThresholdIsNoInput)
{
    mWorld.playerRen = kOwner;
    mWorld.player.leftStickDir2D = Vec4(1e-4f, 0, 0);   // squared length below 1.1920929e-7
    // 1e-4 squared is 1e-8, so the stick is ignored and the target lies along the owner's facing:
    // x stays 1, z goes from 2 to 3.
    TQPair target = TargetFor(kTrackTargetAimPos);
    EXPECT_FLOAT_EQ(target.t.x, 1.0f);
    EXPECT_FLOAT_EQ(target.t.z, 3.0f) << "one unit ahead";
    mWorld.player.leftStickDir2D = Vec4(1, 0, 0);
    target = TargetFor(kTrackTargetAimPos);
    EXPECT_FLOAT_EQ(target.t.x, 2.0f);
    EXPECT_FLOAT_EQ(target.t.z, 2.0f);

    // The melee rule marks the request and falls back to the stick as well.
    mWorld.player.meleeTargetRequested = false;
    // The flag was cleared just before, so only this call can have set it. The stick still points
    // along x, hence 1 + 1 = 2.
    target = TargetFor(kTrackTargetMelee);
    EXPECT_TRUE(mWorld.player.meleeTargetRequested);
    EXPECT_FLOAT_EQ(target.t.x, 2.0f);
}

TEST_F(PlenkNodesTest, TheAIsTurnPredictsAtFullRateAndLeadsOnlyAPositiveLead)
{
    mWorld.aiOwners.insert(kOwner);
    mWorld.aiTarget = kTarget;
    mWorld.Place(kTarget, Vec4(1, 0, 12));
    mWorld.velocities[kTarget] = Vec4(3, 0, 0);
    DefRAnimBlockModifierTrackTarget* d = mTrack->TrackTargetBlock();
    d->mBlendOrientAnglePerFrame = 360.0f;
    d->mPredictiveTargetingFrame = 0.0f;
    TQPair target = TargetFor(kTrackTargetMelee);
    EXPECT_FLOAT_EQ(target.t.x, 1.0f) << "a lead of 0 keeps the position";
    EXPECT_FLOAT_EQ(target.t.z, 12.0f);
    // 30 frames make one second here: x becomes 1 + 3 * 1 = 4.
    d->mPredictiveTargetingFrame = 30.0f;
    target = TargetFor(kTrackTargetMelee);
    EXPECT_FLOAT_EQ(target.t.x, 4.0f) << "one second of lead at 3 units per second";

    // Below 360 the node turns by at most the rate per frame, 3 units out.
    d->mBlendOrientAnglePerFrame = 9.0f;
    d->mPredictiveTargetingFrame = 0.0f;
    mWorld.Place(kTarget, Vec4(11, 0, 2));   // a quarter turn to the side
    mWorld.frameTime = 1.0f / 30.0f;
    target = TargetFor(kTrackTargetMelee);
    // The target now lies along x while the owner faces z, so pi/2 is to be turned. One frame
    // takes off 9 degrees, 0.157 rad, leaving about 1.414.
    const float step = 9.0f * 3.1415927f / 180.0f;
    EXPECT_NEAR(std::fabs(mWorld.remainingTurn), 1.5707964f - step, 1e-4f);
    // The aim point stays 3 units from the owner at (1, 2) although the target is 10 away; only
    // its direction follows the limited turn.
    EXPECT_NEAR(std::hypot(target.t.x - 1.0f, target.t.z - 2.0f), 3.0f, 1e-4f);
    EXPECT_TRUE(std::isfinite(target.t.x) && std::isfinite(target.t.z));
}

TEST_F(PlenkNodesTest, TheIKNodeReachesForThePlayersProjectile)
{
    Anim::Block block("DT_RANIM_BLOCK");
    auto* controller = new GameAnimBlockController(block, nullptr, 3, kOwner);
    auto* blockNode = new GameAnimBlockNode(block, controller, kOwner);
    mIK->IKBlock()->mTargetID = int32_t(NameCrc("Projectile"));
    std::unique_ptr<Anim::ModifierNode> node(mFactory.CreateModifierNode(blockNode, mIK.get()));
    node->BindToBlockController(blockNode);
    auto* ik = dynamic_cast<GameAnimIKNodePlenk*>(node.get());
    ASSERT_NE(ik, nullptr);
    TQPair goal;
    EXPECT_EQ(ik->HasSecondaryTarget(mIK.get(), goal), Anim::IKNode::kNoTarget) << "not the player";
    mWorld.playerRen = kOwner;
    mWorld.player.projectileReachPos = Vec4(1, 2, 3);
    EXPECT_EQ(ik->HasSecondaryTarget(mIK.get(), goal), Anim::IKNode::kPositionOnly);
    EXPECT_EQ(goal.t.y, 2.0f);
    // The same node is asked again: the name is read from the modifier at each query, not fixed
    // when the node was made.
    mIK->IKBlock()->mTargetID = int32_t(NameCrc("Elsewhere"));
    EXPECT_EQ(ik->HasSecondaryTarget(mIK.get(), goal), Anim::IKNode::kNoTarget);
    // The modifier node goes first, since it was bound to the block node that is deleted next.
    node.reset();
    delete blockNode;
}

} // namespace PlenkNodeTests
