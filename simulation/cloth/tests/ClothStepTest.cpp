// A cloth stepped on the real scheduler: a sheet hung from its top row
// falls, settles and follows its owner; an empty cloth runs every program.

#include "simulation/cloth/ClothMath.h"
#include "simulation/cloth/tests/ClothTestRoom.h"

#include "engine/entity/LocationComp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

class ClothStepTest : public cloth_test::ClothRoom {
protected:
    void SetUp() override
    {
        ClothRoom::SetUp();
        location.ren = ren;
        location.renID = ren->renID;
        ren->location = &location;
    }
    void TearDown() override
    {
        if (manager)
            manager->FinishFrame();
        manager.reset();
        ren->location = nullptr;
        ClothRoom::TearDown();
    }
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
    void Step(int frames, float step = 1.0f / 30.0f)
    {
        for (int i = 0; i < frames; ++i)
            Frame(step);
        manager->FinishFrame();
    }
    void MoveOwner(float x) { location.matrix.m[3][0] = x; }  // as the location's setter leaves it

    Morvek::LocationComp location;
};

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
    ASSERT_EQ(s.mParticleCount, 100u);
    float peak = 0.0f, last = 0.0f;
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
            EXPECT_LT(at.y, -0.5f * float(i / 10)) << "row " << i / 10 << " hangs below the fixed row";
        }
    }
    const int iterations = int(piece->mIntegration.mParams->mIterations);
    EXPECT_GE(iterations, 1);
    EXPECT_LE(iterations, 24);

    // The owner moves a metre: the fixed row is carried with the next step.
    MoveOwner(1.0f);
    Step(1);
    for (uint32_t i = 0; i < 10; ++i) {
        EXPECT_NEAR(s.mParticleHot[i].mPos.x, float(i) + 1.0f, 1e-4f) << i;
        EXPECT_NEAR(s.mParticleHot[i].mPos.y, 0.0f, 1e-4f) << i;
    }
}

TEST_F(ClothStepTest, AClothWithoutParticlesRunsEveryProgramAndTouchesNothing)
{
    cloth_test::ClothMesh empty = Grid(3, 3);
    empty.strip.clear();
    UseMeshes({empty});
    Cloth({Definition(kSheetFields)});
    manager->PrepareRender();
    ClothPiece* piece = Piece();
    ASSERT_TRUE(piece && piece->mSetUp);
    ASSERT_EQ(piece->mSkin.mParticleCount, 0u);
    Step(3);
    EXPECT_FALSE(piece->mFailed);
    EXPECT_EQ(piece->mIntegration.mParams->mIterations, 1u);
    for (uint32_t c = 1; c <= 6; ++c)
        EXPECT_EQ(piece->mStageCounters[c], 0u) << "counter " << c << ": every program ran";
}

} // namespace
