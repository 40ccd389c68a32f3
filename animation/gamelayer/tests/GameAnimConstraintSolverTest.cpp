// The game's plant solver on a real physics world: floors, slopes and boxes
// of the kit's world under a chore manager's character, the casts of the
// collision system, and a walking character standing on moving supports.
#include "animation/gamelayer/GameAnimConstraintSolver.h"

#include "animation/core/tests/PlaybackTestSupport.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimBlock.h"
#include "animation/gamelayer/GameAnimDefCallbacks.h"
#include "animation/gamelayer/GameAnimPlaybackNodeFactory.h"
#include "animation/gamelayer/tests/PhysicalWorldSupport.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>

namespace {

using namespace PlaybackTest;
using Morvek::ChoreManager;
using Morvek::GameAnimConstraintSolver;
using Morvek::RenID;
using Support = GameAnimConstraintSolver::SupportRecord;

// Runs the solver inside a real chore manager on a real physics world. A test adds bodies, defines
// blocks with PlantBlock, starts one with PlayBlock, advances with Frame or FrameWith, and then
// reads the bone's slot (its plants) and support record (the body under it).
class GameConstraintSolverTest : public PlaybackFixture {
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        RegisterSchemaGameAnim();
        Morvek::RegisterGameAnimationDefCallbacks();
        // The services are global, so they are cleared here to keep one test's settings from
        // reaching the next.
        Morvek::GetChoreManagerServices() = {};
        PlaybackManagerInterfaceCreator::SetInstance(PlaybackManagerInterfaceCreator::Instance(),
                                                     new Morvek::GameAnimPlaybackManagerInterfaceCreator);
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(mWorld.Init());
        mOwner = mWorld.Entity("hero", Vec4(0, 0, 0));
    }
    void TearDown() override
    {
        // The manager goes before the physics world its solver works on. The creator installed in
        // SetUp is process-wide, so a plain one is put back for tests outside this fixture.
        mChores.reset();
        mWorld.Shutdown();
        PlaybackManagerInterfaceCreator::SetInstance(PlaybackManagerInterfaceCreator::Instance(),
                                                     new PlaybackManagerInterfaceCreator);
        PlaybackFixture::TearDown();
    }
    Block* NewBlock() override { return new Morvek::GameAnimBlock("DT_RANIM_GAME_BLOCK"); }

    // A looping block with ground plants of the bones, each at the point in
    // the character's space, open over [begin, 0.95].
    Block* PlantBlock(const char* name, std::vector<int> const& bones, std::vector<float> const& begins,
                      Vec4 target = Vec4(0.4f, 0.1f, 0.2f))
    {
        Block* block = SimpleBlock(name, 1.0f, -1);
        std::vector<Constraint*> plants;
        // begins is read in step with bones and needs at least as many entries. Targets are 0.3
        // apart along x: with the default target, four bones get 0.4, 0.7, 1.0 and 1.3.
        for (size_t i = 0; i < bones.size(); ++i)
            plants.push_back(MakePlant(block, begins[i], 0.95f, Vec4(target.x + 0.3f * float(i), target.y, target.z),
                                       true, bones[i]));
        block->SetConstraints(plants.data(), int(plants.size()));
        return block;
    }
    ChoreManager& Chores()
    {
        // Built on first use, so after mChores.reset() the next call starts over with a new
        // manager. The tests that loop over different grounds rely on this.
        if (!mChores) {
            mChores.reset(ChoreManager::Create(mOwner, kSetName));
            mChores->SetSkeleton(mRig.skeleton.get(), nullptr);
            mChores->SetConstraintMode(1);
        }
        return *mChores;
    }
    // The result is dereferenced unchecked, so the manager's solver has to be the game's class.
    GameAnimConstraintSolver& Solver() { return *dynamic_cast<GameAnimConstraintSolver*>(Chores().GetConstraintSolver()); }
    void PlayBlock(const char* name) { Chores().TransitionToChoreBlock(Crc(kChoreName), Crc(name), nullptr, true); }
    // One frame the way the animation component runs it.
    void Frame(float dt = 0.05f)
    {
        Chores().StartUpdate(dt);
        Chores().Step(nullptr);
        // The pose has to be finished before constraints are solved on it. A failed ASSERT only
        // leaves this helper; the test body carries on.
        ASSERT_TRUE(Chores().IsUpdateDone());
        Chores().ResetConstraintUpdate();
        Chores().UpdateConstraints();
    }
    // A frame whose entity and root transforms are given.
    void FrameWith(TQPair const& entity, TQPair const& root, float dt = 0.01f)
    {
        Chores().StartUpdate(dt);
        Chores().Step(nullptr);
        ASSERT_TRUE(Chores().IsUpdateDone());
        Pose& pose = *Chores().GetPose();
        pose.SetRootTransform(root);
        // Calls the solver directly instead of going through UpdateConstraints, so that the
        // transforms given here are the ones solved with. They have to be set before Solve.
        Solver().SetFrameTransforms(entity, root, dt);
        Solver().Solve(1, dt, pose, Chores().GetTree()->GetRoot());
    }
    ConstraintSlot const* SlotOf(int bone)
    {
        // Slots are found by the checksum of the effector bone's name. The result is null as long
        // as no slot has that bone.
        for (int i = 0; i < Solver().GetSlotCount(); ++i)
            if (Solver().GetSlot(i)->effectorCrc == mRig.crcs[size_t(bone)])
                return Solver().GetSlot(i);
        return nullptr;
    }
    int Entries(int bone)
    {
        // Zero means either no slot or a slot whose plants were released; use SlotOf where the
        // difference matters.
        ConstraintSlot const* slot = SlotOf(bone);
        return slot ? slot->entryCount : 0;
    }
    // Null until the bone has a record. A record can also exist with supportEntity 0, when no
    // ground was accepted.
    Support const* SupportOf(int bone) { return Solver().FindSupport(mRig.crcs[size_t(bone)]); }

    // Bones 0 to 3 move with the clips; 4 and 5 hang below bone 3 unmoved.
    PoseTest::Rig mRig{PoseTest::Rig::Chain(6)};
    PhysicalWorldSupport::World mWorld;
    RenID mOwner = 0;
    // Declared after mWorld, so it is also destroyed before it.
    std::unique_ptr<ChoreManager> mChores;
};

TEST_F(GameConstraintSolverTest, TheGroundCosineAndSlideRatioAreTheGamesOwnFigures)
{
    PlantBlock("walk", {3}, {0.0f});
    EXPECT_EQ(Solver().GetMinGroundCosine(), 0.70710677f);
    // Compared by bits, since the figure is about 0.33333299 and not the float nearest to one
    // third, which is 12 steps higher.
    EXPECT_EQ(std::bit_cast<uint32_t>(Solver().GetSlideRatio()), 0x3EAAAA9Fu);
}

TEST_F(GameConstraintSolverTest, AFootPlantsOnWhatTheRayFindsAndLetsGoOfGroundSteeperThan45Degrees)
{
    struct Case {
        const char* what;
        float degrees;  // about z; 0 is the floor
        bool planted;
    };
    // The normal's y is the cosine of the slope: 0.719 at 44 degrees is above the limit of 0.7071,
    // and 0.695 at 46 is below it.
    for (Case c : {Case{"floor", 0.0f, true}, Case{"44 degrees", 44.0f, true}, Case{"46 degrees", 46.0f, false}}) {
        SCOPED_TRACE(c.what);
        // Drops the solver together with its records before the bodies are removed, so the next
        // slope isn't judged with the last one's support.
        mChores.reset();
        mWorld.ClearBodies();
        RenID const ground = mWorld.Entity("ground", Vec4());
        float const a = c.degrees * 3.14159265f / 180.0f;
        mWorld.Slab(ground, a);
        PlantBlock(c.what, {3}, {0.0f});
        PlayBlock(c.what);
        Frame();
        ConstraintSlot const* slot = SlotOf(3);
        Support const* support = SupportOf(3);
        ASSERT_NE(support, nullptr);
        if (c.planted) {
            ASSERT_NE(slot, nullptr);
            EXPECT_EQ(slot->entryCount, 1);
            EXPECT_EQ(slot->ground.mode, GroundRecord::kPlane);
            EXPECT_EQ(support->supportEntity, ground);
            // The plane is kept in the ground body's frame: its normal there is the box's up.
            EXPECT_NEAR(slot->ground.normal.y, 1.0f, 1e-5f);
            // The check uses the target's own x, so it holds wherever on the slope the plant
            // landed.
            Vec4 const target = slot->entries[0].worldTarget;   // on the surface y = x·tan a
            EXPECT_NEAR(target.y, target.x * std::tan(a), 1e-4f);
        } else {
            EXPECT_EQ(Entries(3), 0);   // released at once
            // The record was made, but the refused ground was not entered in it.
            EXPECT_EQ(support->supportEntity, 0u);
        }
    }
}

TEST_F(GameConstraintSolverTest, ASurfaceExactlyAtTheGroundCosineIsAccepted)
{
    // A slope turned so that the normal the ray reports is exactly cos 45°.
    RenID const ground = mWorld.Entity("ground", Vec4());
    // The point has x 0.4 and z 0.2, the same as PlantBlock's default target, so the normal is
    // tuned where the plant will look. The case guards the comparison itself: a cosine equal to
    // the limit must pass.
    ASSERT_NE(mWorld.SlabWithNormalY(ground, 0.70710677f, Vec4(0.4f, 1.0f, 0.2f)), nullptr);
    PlantBlock("walk", {3}, {0.0f});
    PlayBlock("walk");
    Frame();
    ASSERT_EQ(Entries(3), 1);
    EXPECT_EQ(SlotOf(3)->ground.mode, GroundRecord::kPlane);
}

TEST_F(GameConstraintSolverTest, TwoSlotsOnOneMovingBodyShareTheirPreviousTransform)
{
    RenID const deck = mWorld.Entity("deck", Vec4());
    // The centre at y -0.5 and the half height of 0.5 put the top at 0, level with the character.
    // The other flat grounds are built the same way.
    MorvekPhysicsEntity_Havok* body = mWorld.Box(deck, Vec4(0, -0.5f, 0), Vec4(10, 0.5f, 10), 0.0f, PhysicalWorldSupport::kMotionKeyframed);
    // The second foot's window opens later, after the deck has moved.
    PlantBlock("walk", {3, 2}, {0.0f, 0.5f});
    PlayBlock("walk");
    Frame();
    ASSERT_NE(SupportOf(3), nullptr);
    ASSERT_EQ(SupportOf(2), nullptr);
    // At 0.05 a frame the window at 0.5 opens after about ten frames; the cap of 20 ends the loop
    // if the record never appears. The deck goes to 0.01, 0.02 and so on, which is 0.01 of motion
    // per frame.
    for (int f = 0; f < 20 && !SupportOf(2); ++f) {
        mWorld.MoveBody(body, Vec4(0.01f * float(f + 1), -0.5f, 0));
        Frame();
    }
    Support const* a = SupportOf(3);
    Support const* b = SupportOf(2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->supportEntity, deck);
    // Exact equality, because the newer record has to take over the previous transform already
    // known for this body. Starting from the current one would give bone 2 no motion while bone 3
    // reads 0.01.
    EXPECT_TRUE(SameTransform(b->previous, a->previous, 0.0f));
    EXPECT_TRUE(SameTransform(b->motion, a->motion, 1e-6f));
    EXPECT_NEAR(a->motion.t.x, 0.01f, 1e-5f);
    EXPECT_EQ(Entries(3), 1);   // one body under both feet: no release
    EXPECT_EQ(Entries(2), 1);
}

TEST_F(GameConstraintSolverTest, FeetOnTwoDifferentSupportsLetGoOnlyWhenOneMoves)
{
    struct Case {
        const char* what;
        float step;  // how far the second support moves each frame
        bool kept;
    };
    for (Case c : {Case{"both still", 0.0f, true}, Case{"one moving", 0.01f, false}}) {
        SCOPED_TRACE(c.what);
        mChores.reset();
        mWorld.ClearBodies();
        RenID const left = mWorld.Entity("left", Vec4()), right = mWorld.Entity("right", Vec4());
        // The two boxes meet at x 0.65: -9.35 + 10 on this side and 10.65 - 10 on the other. The
        // plants at 0.5 and 0.8 fall on either side of the seam.
        mWorld.Box(left, Vec4(-9.35f, -0.5f, 0), Vec4(10, 0.5f, 10), 0.0f, PhysicalWorldSupport::kMotionKeyframed);
        MorvekPhysicsEntity_Havok* moving =
            mWorld.Box(right, Vec4(10.65f, -0.5f, 0), Vec4(10, 0.5f, 10), 0.0f, PhysicalWorldSupport::kMotionKeyframed);
        // Bone 3's point lands on the left support, bone 2's (0.3 further along x) on the right.
        PlantBlock(c.what, {3, 2}, {0.0f, 0.0f}, Vec4(0.5f, 0.1f, 0.0f));
        PlayBlock(c.what);
        Frame();
        ASSERT_EQ(SupportOf(3)->supportEntity, left);
        ASSERT_EQ(SupportOf(2)->supportEntity, right);
        mWorld.MoveBody(moving, Vec4(10.65f + c.step, -0.5f, 0));
        Frame();
        // The sum is 0 only if both feet let go, including the one whose support stood still.
        EXPECT_EQ(Entries(3) + Entries(2), c.kept ? 2 : 0);
    }
}

TEST_F(GameConstraintSolverTest, AFixedSupportKeepsItsTransformAndAMovingOneIsReadAgain)
{
    struct Case {
        const char* what;
        PhysicalWorldSupport::Motion motion;
        bool followed;
    };
    for (Case c : {Case{"fixed", PhysicalWorldSupport::kMotionFixed, false},
                   Case{"keyframed", PhysicalWorldSupport::kMotionKeyframed, true},
                   Case{"dynamic", PhysicalWorldSupport::kMotionDynamic, true}}) {
        SCOPED_TRACE(c.what);
        mChores.reset();
        mWorld.ClearBodies();
        RenID const ground = mWorld.Entity("ground", Vec4());
        MorvekPhysicsEntity_Havok* body = mWorld.Box(ground, Vec4(0, -0.5f, 0), Vec4(10, 0.5f, 10), 0.0f, c.motion);
        PlantBlock(c.what, {3}, {0.0f});
        PlayBlock(c.what);
        Frame();
        ASSERT_NE(SupportOf(3), nullptr);
        ASSERT_EQ(SupportOf(3)->supportEntity, ground);
        // The fixed body is moved too, to show that its transform is not read a second time.
        mWorld.MoveBody(body, Vec4(0.2f, -0.5f, 0));
        Frame();
        EXPECT_NEAR(SupportOf(3)->current.t.x, c.followed ? 0.2f : 0.0f, 1e-5f);
        // Zero in all three cases: for a followed body this is the transform of the frame before
        // the move.
        EXPECT_NEAR(SupportOf(3)->previous.t.x, 0.0f, 1e-5f);
        EXPECT_NEAR(SlotOf(3)->ground.frame.t.x, c.followed ? 0.2f : 0.0f, 1e-5f);   // the plane rides along
    }
}

TEST_F(GameConstraintSolverTest, AFifthSlotKeyGetsNoGroundAndIsReleased)
{
    mWorld.Box(mWorld.Entity("ground", Vec4()), Vec4(0, -0.5f, 0), Vec4(20, 0.5f, 20));
    PlantBlock("four", {1, 2, 3, 4}, {0.0f, 0.0f, 0.0f, 0.0f});
    PlantBlock("fifth", {5}, {0.0f});
    PlantBlock("again", {2}, {0.0f});
    PlayBlock("four");
    Frame();
    // There is room for four support records, each belonging to one effector bone, and this block
    // uses them all.
    EXPECT_EQ(Solver().GetSupportCount(), 4);
    for (int bone : {1, 2, 3, 4})
        EXPECT_EQ(Entries(bone), 1) << bone;
    PlayBlock("fifth");
    Frame();
    Frame();
    // Records stay with their bones after the block that made them has been replaced, so bone 5
    // finds no room, gets no ground and loses its plant.
    EXPECT_EQ(Solver().GetSupportCount(), 4);
    EXPECT_EQ(Entries(5), 0);
    // A key that already has its record still plants.
    PlayBlock("again");
    Frame();
    Frame();
    EXPECT_EQ(Entries(2), 1);
    EXPECT_EQ(SlotOf(2)->ground.mode, GroundRecord::kPlane);
}

TEST_F(GameConstraintSolverTest, ASpinningSupportUnderTheCharacterReleasesEveryFrame)
{
    RenID const carousel = mWorld.Entity("carousel", Vec4());
    MorvekPhysicsEntity_Havok* body = mWorld.Box(carousel, Vec4(0, -0.5f, 0), Vec4(10, 0.5f, 10), 0.0f,
                                                 PhysicalWorldSupport::kMotionKeyframed, true);
    mWorld.GiveCharacter(mOwner, Vec4(0, 0, 0));
    const char* const names[] = {"a", "b", "c"};
    for (const char* name : names)
        PlantBlock(name, {3}, {0.0f});
    // Spin 0 comes first as the control: same body, same character, plants kept. The test only
    // sets a velocity and never moves the body.
    for (float spin : {0.0f, 0.3f}) {
        SCOPED_TRACE(spin);
        mWorld.SetAngularVelocity(body, Vec4(0, spin, 0));
        for (int round = 0; round < 3; ++round) {
            PlayBlock(names[round]);   // each block plants afresh
            Frame();
            // With spin the plant is already gone at the end of the frame that would have made it,
            // in every round.
            EXPECT_EQ(Entries(3), spin == 0.0f ? 1 : 0) << round;
        }
    }
}

TEST_F(GameConstraintSolverTest, ACharacterSlidingAwayFromItsRootLetsGoAtTheGamesRatio)
{
    mWorld.Box(mWorld.Entity("ground", Vec4()), Vec4(0, -0.5f, 0), Vec4(20, 0.5f, 20));
    const char* const names[] = {"a", "b", "c"};
    for (const char* name : names)
        PlantBlock(name, {3}, {0.0f});
    // Each case plays a block of its own to get new plants from the same manager, so names needs
    // at least as many entries as there are cases.
    int round = 0;
    // The root is 1 ahead of the entity along x and the entity's position
    // (the origin) lies e behind the root: released when e > 0.33333299.
    struct Case {
        float e;
        bool kept;
    };
    // The first two values lie a few float steps on either side of the ratio. For 0.5 the root is
    // at 0.5, the entity transform at -0.5 and the placed owner at 0: half of the distance of 1,
    // so the plant goes.
    for (Case c : {Case{0.3333329f, true}, Case{0.3333332f, false}, Case{0.5f, false}}) {
        SCOPED_TRACE(c.e);
        PlayBlock(names[round++]);
        TQPair root;
        root.t = Vec4(c.e, 0, 0);
        TQPair entity;
        entity.t = Vec4(c.e - 1.0f, 0, 0);
        mWorld.Place(mOwner, root.t);
        // Entity, root and placed owner coincide here, so nothing slides and the plant can form
        // before the gap is opened.
        FrameWith(root, root);   // the first frame plants
        ASSERT_EQ(Entries(3), 1);
        mWorld.Place(mOwner, Vec4());
        FrameWith(entity, root);
        EXPECT_EQ(Entries(3), c.kept ? 1 : 0);
    }
}

TEST_F(GameConstraintSolverTest, PlantsHeldPast20SecondsResetWhenTheRootDrifted)
{
    mWorld.Box(mWorld.Entity("ground", Vec4()), Vec4(0, -0.5f, 0), Vec4(20, 0.5f, 20));
    PlantBlock("a", {3}, {0.0f});
    PlantBlock("b", {3}, {0.0f});
    const char* next = "a";
    struct Case {
        float drift;
        bool kept;
    };
    // The two drifts bracket the limit: 0.02 is tolerated, 0.03 is not.
    for (Case c : {Case{0.02f, true}, Case{0.03f, false}}) {
        SCOPED_TRACE(c.drift);
        PlayBlock(next);
        next = "b";
        TQPair at;
        FrameWith(at, at);
        ASSERT_EQ(Entries(3), 1);
        auto setPlanted = [&](float t) {
            // Writes the plant's clock directly, which saves running 20 seconds of frames at 0.01
            // each.
            const_cast<ConstraintSlot*>(SlotOf(3))->entries[0].timePlanted = t;
        };
        setPlanted(10.5f);
        FrameWith(at, at);
        // The latch is set while the root is still at the origin; the drift is applied only after
        // this frame.
        EXPECT_TRUE(Solver().IsLongPlantLatched());
        at.t = Vec4(c.drift, 0, 0);
        mWorld.Place(mOwner, at.t);   // the entity goes with its root: no sliding
        setPlanted(20.5f);
        FrameWith(at, at);
        EXPECT_EQ(Entries(3), c.kept ? 1 : 0);
        // A root that moves fast for its step starts the plants' clocks again.
        if (c.kept) {
            // away is passed as the entity transform while the root stays put: 0.01 in a step of
            // 0.01 is a speed of 1. The clock was set to 20.5, so a value below 1 shows that it
            // was restarted.
            TQPair away = at;
            away.t.x += 0.01f;
            FrameWith(away, at);
            EXPECT_LT(SlotOf(3)->entries[0].timePlanted, 1.0f);
        }
        // The next case starts with its root at the origin, and an owner left at the drifted place
        // would count as sliding.
        mWorld.Place(mOwner, Vec4());
    }
}

TEST_F(GameConstraintSolverTest, TheRootRidesAMovingSupportAndPlantsLetGoWhenTheEntityStaysBehind)
{
    RenID const deck = mWorld.Entity("deck", Vec4());
    MorvekPhysicsEntity_Havok* body = mWorld.Box(deck, Vec4(0, -0.5f, 0), Vec4(10, 0.5f, 10), 0.0f,
                                                 PhysicalWorldSupport::kMotionKeyframed, true);
    mWorld.GiveCharacter(mOwner, Vec4(0, 0, 0));
    mWorld.SetLinearVelocity(body, Vec4(2.0f, 0, 0));
    PlantBlock("walk", {3}, {0.0f});
    PlayBlock("walk");
    Frame(0.05f);   // the solver finds the character in this frame's solve
    EXPECT_EQ(Entries(3), 1);
    Frame(0.05f);
    // The deck's velocity of 2 over a step of 0.05 carries the root 0.1 along x. Nothing moves the
    // owner entity, so it falls behind the carried root and the plant is released.
    EXPECT_NEAR(Solver().GetCarriedRoot().t.x, 0.1f, 1e-5f);
    EXPECT_EQ(Entries(3), 0);   // the entity did not move with the deck
}

TEST_F(GameConstraintSolverTest, TheEffectorHeightIsMeasuredFromTheGroundUnderIt)
{
    mWorld.Box(mWorld.Entity("ground", Vec4()), Vec4(0, -0.5f, 0), Vec4(20, 0.5f, 20));
    PlantBlock("walk", {3}, {0.0f});
    PlayBlock("walk");
    Frame();
    ASSERT_NE(SlotOf(3), nullptr);
    Vec4 foot, relative;
    Chores().GetPose()->GetBonePosition(3, foot);
    Chores().GetPose()->GetBonePositionRelative(3, 0, relative);
    ASSERT_GT(foot.y, 0.75f);   // out of the ray's reach above the floor: the animated height twice
    // With no ground found under the foot, both lift heights fall back to the bone's animated
    // height relative to the root.
    EXPECT_NEAR(SlotOf(3)->liftStart, relative.y, 1e-5f);
    EXPECT_NEAR(SlotOf(3)->liftEnd, relative.y, 1e-5f);

    // A ledge 0.3 below the foot.
    mWorld.Box(mWorld.Entity("ledge", Vec4()), Vec4(foot.x, foot.y - 0.3f - 0.05f, foot.z), Vec4(0.1f, 0.05f, 0.1f));
    Frame();
    Chores().GetPose()->GetBonePosition(3, foot);
    // The frame made a new pose, so the animated height has to be read again before comparing.
    Chores().GetPose()->GetBonePositionRelative(3, 0, relative);
    // Only the start height is taken from the ledge; the end height stays the animated one.
    EXPECT_NEAR(SlotOf(3)->liftStart, 0.3f, 1e-4f);
    EXPECT_NEAR(SlotOf(3)->liftEnd, relative.y, 1e-5f);
}

} // namespace
