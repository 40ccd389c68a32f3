// A cloth stepped on the real scheduler: a sheet hung from its top row
// falls, settles and follows its owner; an empty cloth runs every program.

#include "simulation/cloth/ClothMath.h"
#include "simulation/cloth/ClothServices.h"
#include "simulation/cloth/tests/ClothTestRoom.h"

#include "animation/core/Controller.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimModelDataRegistry.h"
#include "engine/entity/LocationComp.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using cloth_test::Grid;
using Morvek::ClothPiece;
using VintraMath::Vec4;

// A cape-like cloth: stiff edges, light damping, some air drag, full gravity.
const char* const kSheetFields =
    "<mExpansionSpringCoMin>40</mExpansionSpringCoMin><mExpansionSpringCoMax>80</mExpansionSpringCoMax>"
    "<mCompressionSpringCoMin>20</mCompressionSpringCoMin><mCompressionSpringCoMax>40</mCompressionSpringCoMax>"
    "<mBendingCompSpringCo>2</mBendingCompSpringCo><mDampCo>0.05</mDampCo><mClothDensity>0.01</mClothDensity>"
    "<mGravityMultiplier>1</mGravityMultiplier><mSkinnedVertRestorationStr>5</mSkinnedVertRestorationStr>"
    "<mSkinnedVertRestorationDamp>0.1</mSkinnedVertRestorationDamp>"
    "<mSkinnedVertRestorationRopeLen>0.5</mSkinnedVertRestorationRopeLen>"
    "<mBracketBindingMinVal>0</mBracketBindingMinVal><mBracketBindingMaxVal>1</mBracketBindingMaxVal>";

// Gives the cloth room's owner a real location component that a test can move. The location is a
// member of the fixture and the owner holds a bare pointer to it, so the link made in SetUp must
// be cut in TearDown before the base class takes the room down.
class ClothStepTest : public cloth_test::ClothRoom {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the lines below already read ren.
        ClothRoom::SetUp();
        location.ren = ren;
        location.renID = ren->renID;
        ren->location = &location;
    }
    void TearDown() override
    {
        // A test may stop early with a frame still open, so the frame is finished before the
        // manager is destroyed. The null check covers a set-up that never got as far as making
        // one.
        if (manager)
            manager->FinishFrame();
        manager.reset();
        ren->location = nullptr;
        ClothRoom::TearDown();
    }
    // Builds a w by h sheet whose first row has skinning weight 1 and whose other rows have 0, so
    // the sheet hangs from row 0. h must be at least 1. The extra text is appended to the shared
    // fields. A failed expectation does not stop the test, so the caller still has to assert on
    // the returned pointer.
    ClothPiece* Sheet(int w, int h, const std::string& extra = "")
    {
        std::vector<float> rows(size_t(h), 0.0f);
        rows[0] = 1.0f;
        UseMeshes({Grid(w, h, rows)});
        Cloth({Definition(std::string(kSheetFields) + extra)});
        manager->PrepareRender();
        ClothPiece* piece = Piece();
        EXPECT_TRUE(piece && piece->mSetUp);
        return piece;
    }
    // Runs whole frames and closes the last one, after which the particles can be read. A test
    // that wants to look at the state after each frame calls Step(1) in its own loop.
    void Step(int frames, float step = 1.0f / 30.0f)
    {
        for (int i = 0; i < frames; ++i)
            Frame(step);
        manager->FinishFrame();
    }
    // Sets the owner's x outright and adds nothing to it: two calls with 1 leave the owner at 1,
    // not at 2. Row 3 of the matrix holds the translation.
    void MoveOwner(float x) { location.matrix.m[3][0] = x; }  // as the location's setter leaves it

    Morvek::LocationComp location;
};

// Sums half the mass times the squared speed. All particles share one mass. The test uses the
// ratio of the last value to the peak, so the absolute size does not matter.
float KineticEnergy(const Morvek::ClothSkinPart& s)
{
    float e = 0.0f;
    for (uint32_t i = 0; i < s.mParticleCount; ++i)
        e += 0.5f * s.mParticleMass * Morvek::ClothDot3(s.mParticleHot[i].mVel, s.mParticleHot[i].mVel);
    return e;
}

TEST_F(ClothStepTest, AHangingSheetFallsBelowItsFixedRowSettlesAndFollowsItsOwner)
{
    ClothPiece* piece = Sheet(10, 10);
    ASSERT_TRUE(piece);
    const Morvek::ClothSkinPart& s = piece->mSkin;
    // Particles are numbered row by row, ten to a row: i / 10 is the row and the first ten are the
    // fixed ones. The checks below rely on this order.
    ASSERT_EQ(s.mParticleCount, 100u);
    float peak = 0.0f, last = 0.0f;
    // 300 frames of 1/30 second make ten seconds of cloth time, enough for the sheet to fall and
    // come to rest.
    for (int frame = 0; frame < 300; ++frame) {
        Step(1);
        last = KineticEnergy(s);
        peak = std::max(peak, last);
        for (uint32_t i = 0; i < s.mParticleCount; ++i)
            ASSERT_TRUE(Morvek::ClothFinite3(s.mParticleHot[i].mPos) && Morvek::ClothFinite3(s.mParticleHot[i].mVel))
                << "frame " << frame << " particle " << i;
    }
    EXPECT_EQ(piece->mIntegration.mResets, 0u);
    EXPECT_GT(peak, 0.0f);
    // Settled means that less than a thousandth of the peak energy is left. The check on the peak
    // just before it keeps a sheet that never moved from counting as settled.
    EXPECT_LT(last, 1e-3f * peak) << "peak " << peak;
    for (uint32_t i = 0; i < s.mParticleCount; ++i) {
        const Vec4& at = s.mParticleHot[i].mPos;
        const Vec4& skin = s.mParticles[i].mSkinnedPosition;
        if (i < 10) {
            ASSERT_TRUE(s.mParticleHot[i].mFlags & Morvek::kClothParticleFixed) << i;
            EXPECT_NEAR(at.x, skin.x, 1e-4f) << i;
            EXPECT_NEAR(at.y, skin.y, 1e-4f) << i;
            EXPECT_NEAR(at.z, skin.z, 1e-4f) << i;
            EXPECT_LE(Morvek::ClothLength3(Morvek::ClothSub(at, skin)), s.mSkinnedVertRestorationRopeLen);
        } else {
            // Each row must hang at least half a unit lower per row of distance from the top: row
            // 1 below -0.5, row 9 below -4.5. The bound is loose because the springs stretch and
            // the sheet may fold.
            EXPECT_LT(at.y, -0.5f * float(i / 10)) << "row " << i / 10 << " hangs below the fixed row";
        }
    }
    const int iterations = int(piece->mIntegration.mParams->mIterations);
    EXPECT_GE(iterations, 1);
    EXPECT_LE(iterations, 24);

    // The owner moves a metre: the fixed row is carried with the next step.
    MoveOwner(1.0f);
    // One step is enough for the fixed row to arrive. Skinning puts these particles on their
    // previous skin with the velocity that reaches the new one, and the rest of the step carries
    // them there, so particle 3 ends at x = 4.
    Step(1);
    for (uint32_t i = 0; i < 10; ++i) {
        EXPECT_NEAR(s.mParticleHot[i].mPos.x, float(i) + 1.0f, 1e-4f) << i;
        EXPECT_NEAR(s.mParticleHot[i].mPos.y, 0.0f, 1e-4f) << i;
    }
}

TEST_F(ClothStepTest, AClothWithoutParticlesRunsEveryProgramAndTouchesNothing)
{
    cloth_test::ClothMesh empty = Grid(3, 3);
    // The mesh keeps its nine vertices but loses its triangle strip, which leaves a piece that
    // sets up normally and has no particles.
    empty.strip.clear();
    UseMeshes({empty});
    Cloth({Definition(std::string(kSheetFields) + "<mUsesSelfCollision>1</mUsesSelfCollision>"
                                                  "<mBodyAccurateRepulsionsOn>1</mBodyAccurateRepulsionsOn>")});
    manager->PrepareRender();
    ClothPiece* piece = Piece();
    ASSERT_TRUE(piece && piece->mSetUp);
    ASSERT_EQ(piece->mSkin.mParticleCount, 0u);
    Step(3);
    EXPECT_FALSE(piece->mFailed);
    // The iteration count does not drop to 0 for an empty cloth; 1 is the least it takes, as in
    // the hanging sheet's range.
    EXPECT_EQ(piece->mIntegration.mParams->mIterations, 1u);
    for (uint32_t c = 1; c <= 6; ++c)
        EXPECT_EQ(piece->mStageCounters[c], 0u) << "counter " << c << ": every program ran";
}

} // namespace

namespace {

// The skinning stage's main-thread half and its program, run directly on a set-up piece.
class ClothSkinningTest : public ClothStepTest {
protected:
    // Sets up a sheet three columns wide with one weight per row, ready for direct calls to its
    // stages. With the default weights, particles 0 to 2 are fixed, 3 to 5 are bound and 6 to 8
    // are free. The reference points into a piece of the manager and ends with that piece.
    Morvek::ClothSkinPart& Skin(const std::vector<float>& rows = {1.0f, 0.5f, 0.0f})
    {
        UseMeshes({Grid(3, int(rows.size()), rows)});
        Cloth({Definition(kSheetFields)});
        manager->PrepareRender();
        ClothPiece* piece = Piece();
        EXPECT_TRUE(piece && piece->mSetUp);
        Morvek::ClothSkinPart& s = piece->mSkin;
        s.PrepareStep(kDt);  // the fresh step: every previous frame equals the current one
        piece->mFreshlySetUp = false;
        return s;
    }
    static constexpr float kDt = 1.0f / 30.0f;
};

// The limit is exclusive. A move of exactly 3 is ordinary motion: the particles stay put and the
// move shows up as root velocity. At 3.001 the particles are carried along with the owner instead,
// and their velocities and histories are wiped so that the jump does not whip the cloth.
TEST_F(ClothSkinningTest, AHipsMoveOfMoreThanThreeUnitsIsAPoseJumpThatCarriesTheParticlesAlong)
{
    struct Case {
        float move;
        bool jump;
    } const cases[] = {{3.0f, false}, {3.001f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        // Back to the starting place before the new piece is set up, so that the second case
        // measures its move from the same origin as the first.
        location.matrix = VintraMath::Mat44();
        Morvek::ClothSkinPart& s = Skin();
        const Vec4 before = s.mParticleHot[5].mPos;
        const Vec4 skinBefore = s.mParticles[5].mSkinnedPosition;
        // Given a velocity on purpose, so that the zero expected after a jump shows it was
        // cleared.
        s.mParticleHot[5].mVel = Vec4(0.0f, -1.0f, 0.0f, 0.0f);
        MoveOwner(c.move);
        s.PrepareStep(kDt);
        EXPECT_EQ(s.mPoseJumped, c.jump ? 1 : 0);
        if (c.jump) {
            EXPECT_NEAR(s.mParticleHot[5].mPos.x, before.x + c.move, 1e-5f);
            EXPECT_NEAR(s.mParticles[5].mSkinnedPosition.x, skinBefore.x + c.move, 1e-5f);
            // The previous values must equal the current ones exactly. Any difference left between
            // them would read as motion in the next step.
            EXPECT_EQ(s.mParticles[5].mPrevPosition.x, s.mParticleHot[5].mPos.x);
            EXPECT_EQ(s.mParticles[5].mPrevSkinnedPosition.x, s.mParticles[5].mSkinnedPosition.x);
            EXPECT_EQ(s.mParticleHot[5].mVel.y, 0.0f);
            EXPECT_EQ(s.mParticles[5].mPrevVelocity.y, 0.0f);
        } else {
            EXPECT_EQ(s.mParticleHot[5].mPos.x, before.x);
            // A move of 3 within 1/30 second gives a root velocity of 90.
            EXPECT_NEAR(s.mRootVelocity.x, c.move / kDt, 1e-3f);
        }
        // A second step with the owner at rest: the jump flag lasts for one step, and the distance
        // jumped does not turn up late as root velocity.
        s.PrepareStep(kDt);
        EXPECT_EQ(s.mPoseJumped, 0);
        EXPECT_EQ(s.mRootVelocity.x, 0.0f) << "still: no root velocity after a jump or a rest";
        // Removes this case's piece so that the next round sets up a fresh one. The reference s
        // must not be used after this.
        manager->DestroyAllComps();
    }
}

// A reported teleport counts as a jump even when the owner has not moved. The carrying transform
// is then the identity, so the positions stay and the velocity is cleared. The request is used up
// by the one PrepareStep.
TEST_F(ClothSkinningTest, ATeleportReportIsAPoseJumpInPlace)
{
    Morvek::ClothSkinPart& s = Skin();
    const Vec4 before = s.mParticleHot[4].mPos;
    s.mParticleHot[4].mVel = Vec4(2.0f, 0.0f, 0.0f, 0.0f);
    s.RequestTeleport();
    s.PrepareStep(kDt);
    EXPECT_EQ(s.mPoseJumped, 1);
    EXPECT_EQ(s.mTeleported, 0);
    EXPECT_NEAR(s.mParticleHot[4].mPos.x, before.x, 1e-6f) << "the identity transform";
    EXPECT_NEAR(s.mParticleHot[4].mPos.z, before.z, 1e-6f);
    EXPECT_EQ(s.mParticleHot[4].mVel.x, 0.0f);
}

// Changing the tweak moves whole rows between classes. At 0.6 the middle row goes from bound to
// fixed and the bottom row from free to bound. The third case repeats the first to show that the
// change also works backwards.
TEST_F(ClothSkinningTest, AChangedTweakReclassifiesEveryParticleAgainstTheBracket)
{
    Morvek::ClothSkinPart& s = Skin({0.9995f, 0.5f, 0.0f});
    struct Case {
        float tweak;
        uint32_t row0, row1, row2;
    } const cases[] = {
        {0.0f, Morvek::kClothParticleFixed, Morvek::kClothParticleBound, 0},
        {0.6f, Morvek::kClothParticleFixed, Morvek::kClothParticleFixed, Morvek::kClothParticleBound},
        {0.0f, Morvek::kClothParticleFixed, Morvek::kClothParticleBound, 0},  // back below the freeze level: bound again
    };
    // The freezing bit is part of the mask, so the comparisons below also fail if a particle is
    // left marked as freezing. Other flags are ignored.
    const uint32_t classes = Morvek::kClothParticleFixed | Morvek::kClothParticleBound | Morvek::kClothParticleFreezing;
    for (const Case& c : cases) {
        s.mBindingSkinningTweakValue = c.tweak;
        s.PrepareStep(kDt);
        EXPECT_EQ(s.mParticleHot[0].mFlags & classes, c.row0) << c.tweak;
        EXPECT_EQ(s.mParticleHot[3].mFlags & classes, c.row1) << c.tweak;
        EXPECT_EQ(s.mParticleHot[6].mFlags & classes, c.row2) << c.tweak;
    }
    // The bracket from 0 to 1 is narrowed by 0.001 at each end, so a weight of 0.5 gives 0.499 /
    // 0.998 = 0.5. The top row's 0.9995 lies beyond the narrowed end, which is why it is fixed
    // even without a tweak.
    EXPECT_NEAR(s.mParticleHot[3].mRestorationWeight, (0.5f - 0.001f) / 0.998f, 1e-6f);
}

TEST_F(ClothSkinningTest, TheProgramHoldsFixedParticlesOnTheirLastSkinAndAResetPutsAllOnTheirSkin)
{
    Morvek::ClothSkinPart& s = Skin();
    const Vec4 fixedSkin = s.mParticles[0].mSkinnedPosition;
    const Vec4 freeAt = s.mParticleHot[7].mPos;
    MoveOwner(1.0f);
    // With 0 as its first argument the program poses for an ordinary step. With 1, further down,
    // it resets, and free particles are put on their skin as well.
    s.PoseNow(0, kDt);
    EXPECT_EQ(s.mParticleHot[0].mPos.x, fixedSkin.x) << "the previous skinned position";
    EXPECT_NEAR(s.mParticleHot[0].mVel.x, 30.0f, 1e-3f) << "the velocity that reaches the new one";
    EXPECT_NEAR(s.mParticles[0].mSkinnedPosition.x, fixedSkin.x + 1.0f, 1e-6f);
    EXPECT_EQ(s.mParticleHot[7].mPos.x, freeAt.x) << "a free particle is left alone";
    s.PoseNow(1, kDt);
    for (uint32_t i = 0; i < s.mParticleCount; ++i)
        EXPECT_EQ(s.mParticleHot[i].mPos.x, s.mParticles[i].mSkinnedPosition.x) << i;
}

// Two requests in a row leave just the later one. The first step still shows the old mode 2, the
// second shows 0, and mode 1 is not seen after either.
TEST_F(ClothSkinningTest, TheLaterDetangleRequestWinsAfterItsDelay)
{
    Morvek::ClothSkinPart& s = Skin();
    s.mDetangleMode = 2;
    s.RequestDetangleMode(1);
    s.RequestDetangleMode(0);
    s.PrepareStep(kDt);
    EXPECT_EQ(s.mDetangleMode, 2);
    s.PrepareStep(kDt);
    EXPECT_EQ(s.mDetangleMode, 0);
}

// A skeleton bound to the owner's chore manager; the sheet follows bone 3,
// which the test turns a quarter round about y and moves.
TEST_F(ClothSkinningTest, TheProgramSkinsEachParticleByItsBonesPoseInTheOwnersPlace)
{
    cloth_test::FourBoneSkeleton skeleton(model, {0.5f, 0.5f, 0.5f, 0.5f}, 0xC1075);
    cloth_test::ClothMesh mesh = Grid(3, 2, {1.0f, 0.0f});
    // The mesh's single palette entry points at skeleton bone 3, so one bone matrix decides where
    // each particle goes.
    mesh.palette = {3};
    UseMeshes({mesh});
    std::unique_ptr<Morvek::ChoreManager> chores(Morvek::ChoreManager::Create(ren->renID, ""));
    ASSERT_TRUE(chores->BindModelSkeleton(instance.get()));
    Morvek::AnimationComp* comp = animation.GetAnimationComp(ren->renID);
    comp->choreManager = chores.get();
    // Clears the borrowed pointer on every way out, including a failed assert. It is declared
    // after the chore manager and so is destroyed before it, which means the component never
    // points at a dead manager.
    struct Unbind {
        Morvek::AnimationComp* c;
        ~Unbind() { c->choreManager = nullptr; }
    } unbind{comp};
    location.matrix.m[3][2] = 5.0f;  // the owner stands 5 along z
    Cloth({Definition(kSheetFields)});
    manager->PrepareRender();
    ClothPiece* piece = Piece();
    ASSERT_TRUE(piece && piece->mSetUp);
    Morvek::ClothSkinPart& s = piece->mSkin;
    ASSERT_EQ(s.mBoneCount, 1u);

    Morvek::Animation::Controller& controller = chores->GetController();
    VintraMath::Mat44 bone;  // a quarter turn about y, then up by 2
    // Points are row vectors here. The point (1, 0, 0) turns to (0, 0, -1), and the translation
    // then takes it to (1, 2, -1).
    bone.m[0][0] = 0.0f, bone.m[0][2] = -1.0f, bone.m[2][0] = 1.0f, bone.m[2][2] = 0.0f;
    bone.m[3][0] = 1.0f, bone.m[3][1] = 2.0f;
    controller.SetBoneFromMatrix(3, bone);
    // Published after the bone is set, so that the skinning data holds the turned pose when
    // PoseNow runs.
    controller.PublishSkinning();
    VintraMath::Mat44 inverseBase, now;
    controller.GetModelToBoneBaseMatrix(3, inverseBase);
    controller.GetBoneModelSpaceMatrix(3, now);
    // Read from left to right: out of the rest pose into the bone's space, on to the bone's
    // present pose in the model, then to the owner's place in the world.
    const VintraMath::Mat44 expected = Morvek::ClothMul(Morvek::ClothMul(inverseBase, now), location.matrix);
    s.PoseNow(0, kDt);
    for (uint32_t i = 0; i < s.mParticleCount; ++i) {
        const Vec4& rest = s.mParticles[i].mRestPosition;
        const Vec4 at = Morvek::ClothTransformPoint(Vec4(rest.x, rest.y, rest.z, 0.0f), expected);
        EXPECT_NEAR(s.mParticles[i].mSkinnedPosition.x, at.x, 1e-4f) << i;
        EXPECT_NEAR(s.mParticles[i].mSkinnedPosition.y, at.y, 1e-4f) << i;
        EXPECT_NEAR(s.mParticles[i].mSkinnedPosition.z, at.z, 1e-4f) << i;
        const Vec4 n = Morvek::ClothTransformDirection(s.mParticles[i].mRestNormal, expected);
        EXPECT_NEAR(s.mParticles[i].mSkinnedNormal.x, n.x, 1e-4f) << i;
        EXPECT_NEAR(s.mParticles[i].mSkinnedNormal.z, n.z, 1e-4f) << i;
    }
    // Compares with the skin of the step before, so the matches above cannot come from a bone that
    // never moved.
    EXPECT_GT(std::fabs(s.mParticles[4].mSkinnedPosition.x - s.mParticles[4].mPrevSkinnedPosition.x), 0.5f)
        << "the bone's move reached the skin";
}

// A particle with a class flag is pulled back to rope length when it is farther than that from its
// skin. The orphan starts 2 below its skin at y = 0 and ends at 1.5. A rope of 0 puts the particle
// right on its skin, a distance equal to the rope is left alone, and a particle without flags is
// not held at all.
TEST(ClothRopeTest, RestorableParticlesAreKeptWithinTheRopeOfTheirSkin)
{
    struct Case {
        float rope, distance;
        uint32_t flags;
        float after;
    } const cases[] = {{0.0f, 0.3f, Morvek::kClothParticleBound, 0.0f},
                       {0.5f, 0.5f, Morvek::kClothParticleFixed, 0.5f},
                       {0.5f, 2.0f, Morvek::kClothParticleOrphan, 0.5f},
                       {0.5f, 2.0f, 0, 2.0f}};
    for (const Case& c : cases) {
        Morvek::ClothParticle particle{};
        Morvek::ClothParticleHotData hot{};
        particle.mSkinnedPosition = Vec4(1.0f, 2.0f, 3.0f, 0.0f);
        // The 7 in w is a marker: pulling the particle back must not disturb that component.
        hot.mPos = Vec4(1.0f, 2.0f - c.distance, 3.0f, 7.0f);
        hot.mVel = Vec4(0.0f, -4.0f, 0.0f, 0.0f);
        hot.mFlags = c.flags;
        Morvek::ClothRopeEnforce(&particle, &hot, 1, c.rope);
        EXPECT_NEAR(2.0f - hot.mPos.y, c.after, 1e-6f) << c.rope << " " << c.distance << " " << c.flags;
        EXPECT_EQ(hot.mPos.x, 1.0f);
        EXPECT_EQ(hot.mPos.w, 7.0f);
        EXPECT_EQ(hot.mVel.y, -4.0f) << "the velocity is kept";
    }
}

class ClothForcesTest : public ClothSkinningTest {
protected:
    // Only the external forces on a piece whose accumulators start from zero.
    void Forces(Morvek::ClothSkinPart& s)
    {
        // The forces are added to what is already there, so without clearing, a second call would
        // still contain the first one's result.
        for (uint32_t i = 0; i < s.mParticleCount; ++i)
            s.mParticleHot[i].mVuror = Vec4(0.0f, 0.0f, 0.0f, 0.0f);
        Piece()->mSim.ApplyExternalForces(kDt);
    }
};

TEST_F(ClothForcesTest, ATeleportFrameKeepsOnlyGravityAndAPoseJumpStopsTheInertialForceForThreeFrames)
{
    Morvek::ClothSkinPart& s = Skin();
    Morvek::ClothSimStage& sim = Piece()->mSim;
    s.mClothDensity = 0.5f;
    s.mAccelMultiplier = 1.0f;
    s.mParticles[7].mNormal = Vec4(0.0f, 1.0f, 0.0f, 0.0f);
    s.mParticleHot[7].mVel = Vec4(0.0f, -2.0f, 0.0f, 0.0f);
    s.mRootVelocity = Vec4(1.0f, 0.0f, 0.0f, 0.0f);
    Forces(s);
    EXPECT_EQ(sim.mLastRootAcceleration.x, 0.0f) << "the first stepped frame has no acceleration";
    // Gravity gives -0.0981. The drag is density 0.5 times the speed of 2 along the normal,
    // pushing up against the fall, which makes about 0.902 in all.
    EXPECT_NEAR(s.mParticleHot[7].mVuror.y, 0.01f * -9.81f + 0.5f * 2.0f, 1e-5f) << "gravity and drag";

    s.mTeleported = 1;
    s.mRootVelocity = Vec4(2.0f, 0.0f, 0.0f, 0.0f);
    Forces(s);
    EXPECT_NEAR(s.mParticleHot[7].mVuror.y, 0.01f * -9.81f, 1e-6f) << "a teleport keeps only gravity";
    EXPECT_EQ(s.mParticleHot[7].mVuror.x, 0.0f);
    s.mTeleported = 0;

    // The flag is up for the first of the five frames and cleared after it. The acceleration
    // factor still stays 0 for three frames, so the stage has to remember the jump itself.
    s.mPoseJumped = 1;
    const float expected[] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    for (int frame = 0; frame < 5; ++frame) {
        // The root gains 1 per frame, an acceleration of 30, so a particle of mass 0.01 feels a
        // force of 0.3 once the factor is back at 1.
        s.mRootVelocity.x += 1.0f;
        Forces(s);
        s.mPoseJumped = 0;
        EXPECT_EQ(sim.mLastAccelFactor, expected[frame]) << "frame " << frame;
        EXPECT_NEAR(s.mParticleHot[0].mVuror.x, expected[frame] * 0.01f * 30.0f, 0.02f) << "frame " << frame;
    }
}

TEST_F(ClothForcesTest, AScriptWindPushesACrossTheClothAndNotAlongIt)
{
    Morvek::ClothSkinPart& s = Skin();
    s.mClothWindEffect = 0.5f;
    Piece()->mSim.SetWind(1.0f, 0.0f, 0.0f);
    s.mParticles[0].mNormal = Vec4(1.0f, 0.0f, 0.0f, 0.0f);  // facing the wind
    s.mParticles[1].mNormal = Vec4(0.0f, 0.0f, 1.0f, 0.0f);  // edge-on to it
    Forces(s);
    // The push is the wind's part along the normal times the wind effect: 1 times 0.5 for the
    // particle facing it, and nothing for the one edge-on.
    EXPECT_NEAR(s.mParticleHot[0].mVuror.x, 0.5f, 1e-6f);
    EXPECT_EQ(s.mParticleHot[1].mVuror.x, 0.0f);
}

// The owner stands on a keyframed plank of a physics world, found by the
// support ray below its place; the plank's speed decides drag, wind and the
// acceleration factor.
class ClothSupportTest : public ClothForcesTest {
protected:
    void SetUp() override
    {
        ClothForcesTest::SetUp();
        physics = std::make_unique<MorvekPhysicsManager_Havok>();
        stack.resize(1 << 20);
        ASSERT_TRUE(physics->Init(stack.data(), stack.size(), false, nullptr, nullptr));
        world = new MorvekPhysicsWorld_Havok;
        ASSERT_TRUE(world->InitDefault());
        // The cloth finds the owner's physics through the global pointer, so it is set before the
        // component is created and cleared again in TearDown.
        comps = std::make_unique<Morvek::PhysicsManager>();
        Morvek::gpPhysicsManager = comps.get();
        body.reset();  // the set-up piece keeps its shapes; the owner's component is now the manager's
        ASSERT_NE(comps->GetOrCreatePhysicsComp(ren->renID), nullptr);
        ren->physics->bodies.push_back({});  // a body part without a rigid body
        location.matrix.m[3][1] = 0.5f;  // half a unit above the plank's top
        // The plank is centred half a unit below the origin with a half-size of 0.5, which puts
        // its top at y = 0. Being keyframed, it keeps the velocity a test gives it and does not
        // fall.
        plank = PhysicsFixture::Cube(hkpMotion::MOTION_KEYFRAMED, -0.5f, 0.5f);
        ASSERT_TRUE(world->AddEntity(plank));
    }
    void TearDown() override
    {
        // The owner's component goes while its manager still exists, then the manager, then the
        // physics world. The check is for the test that has already destroyed the component
        // itself.
        if (ren->physics)
            comps->DestroyComp(ren->renID);
        comps.reset();
        Morvek::gpPhysicsManager = nullptr;
        physics.reset();  // the world and the plank with it
        ClothForcesTest::TearDown();
    }

    // Working memory handed to the physics manager at Init. It is declared before the manager so
    // that it outlives it.
    std::vector<unsigned char> stack;
    std::unique_ptr<MorvekPhysicsManager_Havok> physics;
    MorvekPhysicsWorld_Havok* world = nullptr;
    MorvekPhysicsEntity_Havok* plank = nullptr;
    std::unique_ptr<Morvek::PhysicsManager> comps;
};

TEST_F(ClothSupportTest, AnOwnerOnSomethingFasterThanThreeGetsNoDragNorWindAndTheFullAcceleration)
{
    Morvek::ClothSkinPart& s = Skin();
    Morvek::ClothSimStage& sim = Piece()->mSim;
    s.mClothDensity = 0.5f;
    s.mClothWindEffect = 0.5f;
    sim.SetWind(0.0f, 2.0f, 0.0f);
    s.mParticles[7].mNormal = Vec4(0.0f, 1.0f, 0.0f, 0.0f);
    s.mParticleHot[7].mVel = Vec4(0.0f, -2.0f, 0.0f, 0.0f);
    const float gravity = 0.01f * -9.81f;
    // Drag and wind each add 1 upwards, so a supported particle gets 2 - 0.0981 = 1.9019 and one
    // on a fast support just -0.0981.
    const float normal = 0.5f * 2.0f + 0.5f * 2.0f;  // against the fall, and along the wind
    // The limit applies to the length of the velocity, not to each axis: (1.8, 2.4) is exactly 3
    // and slow, while (2, 2.5) is about 3.2 and fast although neither part reaches 3. A fast
    // support raises the factor from 0.25 to 1, except in cape mode, which still loses drag and
    // wind.
    struct Case {
        Vec4 speed;
        int capeMode;
        float height;  // of the owner above the plank's top
        float force;   // on particle 7, y
        float factor;
    } const cases[] = {
        {Vec4(3.0f, 0.0f, 0.0f, 0.0f), 0, 0.5f, gravity + normal, 0.25f},          // exactly 3 is slow
        {Vec4(0.0f, 0.0f, -3.0f, 0.0f), 0, 0.5f, gravity + normal, 0.25f},
        {Vec4(1.8f, 0.0f, 2.4f, 0.0f), 0, 0.5f, gravity + normal, 0.25f},          // 3 across two axes
        {Vec4(3.01f, 0.0f, 0.0f, 0.0f), 0, 0.5f, gravity, 1.0f},
        {Vec4(0.0f, 0.0f, 4.0f, 0.0f), 1, 0.5f, gravity, 0.25f},                   // the cape keeps its own
        {Vec4(2.0f, 0.0f, 2.5f, 0.0f), 0, 0.5f, gravity, 1.0f},
        {Vec4(10.0f, 0.0f, 0.0f, 0.0f), 0, 1.5f, gravity + normal, 0.25f},         // out of reach: not supported
    };
    for (const Case& c : cases) {
        plank->GetRigidBody()->setLinearVelocity(hkVector4(c.speed.x, c.speed.y, c.speed.z));
        location.matrix.m[3][1] = c.height;
        s.mAccelMultiplier = 0.25f;
        s.mCapeSpecialMode = c.capeMode;
        Forces(s);
        EXPECT_NEAR(s.mParticleHot[7].mVuror.y, c.force, 1e-5f) << c.speed.x << " " << c.speed.z << " " << c.height;
        EXPECT_EQ(sim.mLastAccelFactor, c.factor) << c.speed.x << " " << c.speed.z << " " << c.height;
    }

    comps->DestroyComp(ren->renID);  // no physics component: a resting support
    s.mCapeSpecialMode = 0;
    Forces(s);
    EXPECT_NEAR(s.mParticleHot[7].mVuror.y, gravity + normal, 1e-5f);
    EXPECT_EQ(sim.mLastAccelFactor, 0.25f);
}

} // namespace

namespace {

// Stands in for the player support service: it reports any owner as grounded on level floor, so
// the floor slab depends on the support's speed alone.
bool ClothGroundedPlayer(uint32_t, uint8_t& grounded, Vec4& normal)
{
    grounded = 1;
    normal = Vec4(0.0f, 1.0f, 0.0f, 0.0f);
    return true;
}

// A grounded player on the moving plank: the floor slab keeps under it up to a
// support speed of 10 and drops beyond, the plank's velocity kept either way.
TEST_F(ClothSupportTest, TheFloorSlabStaysOnAPlatformAtFourAndDropsAtTwelveKeepingItsVelocity)
{
    Skin();
    Morvek::ClothBodyCollider& c = Piece()->mCollision;
    // The services are shared by the whole program, so a copy is kept and put back at the end;
    // otherwise later tests would find a grounded player too.
    const Morvek::ClothServices saved = Morvek::GetClothServices();
    Morvek::GetClothServices().playerSupport = ClothGroundedPlayer;
    // Stays null if the piece has no floor shape, hence the assert before the loop reads its
    // matrix.
    const Morvek::ClothBodyShape* floor = nullptr;
    for (int32_t i = 0; i < c.mShapeCount; ++i)
        if (c.mShapes[i].mFlags & Morvek::kShapeFloor)
            floor = &c.mShapes[i];
    ASSERT_NE(floor, nullptr);
    struct Case {
        float speed;
        uint8_t active;
    } const cases[] = {{4.0f, 1}, {12.0f, 0}};
    for (const Case& k : cases) {
        plank->GetRigidBody()->setLinearVelocity(hkVector4(k.speed, 0.0f, 0.0f));
        c.UpdateShapes(0.02f);
        EXPECT_EQ(c.mFloorActive, k.active) << k.speed;
        EXPECT_NEAR(c.mSupportVelocity.x, k.speed, 1e-4f) << k.speed;
        EXPECT_EQ(c.mSupportVelocity.w, 0.0f);
        // An active slab sits at the owner's height of 0.5 plus its local offset; a dropped one is
        // parked a million units down. Floats that large are 0.0625 apart, so the tolerance is
        // wide, yet it still tells the two places apart.
        EXPECT_NEAR(floor->mWorldMatrix.m[3][1], (k.active ? 0.5f : -1000000.0f) + floor->mLocalMatrix.m[3][1], 1.0f);
    }
    Morvek::GetClothServices() = saved;
}

} // namespace
