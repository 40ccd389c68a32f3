// The cloth manager's components and records: creation, destruction, the
// mode flags, the performance-statistics selection and the owner's moves.

#include "simulation/cloth/tests/ClothTestRoom.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using cloth_test::Grid;

// Adds nothing to the shared fixture: the tests work on its manager and its one owner, ren, which
// starts without a component, so the counts below begin from nought. CreateComp makes a bare
// component, while Cloth also gives it the listed records and their pieces.
class ClothManagerTest : public cloth_test::ClothRoom {};

TEST_F(ClothManagerTest, OneComponentPerEntityAndDestroyingNoneDoesNothing)
{
    Morvek::ClothComp* first = manager->CreateComp(ren->renID);
    EXPECT_EQ(manager->CreateComp(ren->renID), first);
    EXPECT_EQ(manager->Comps().size(), 1u);
    EXPECT_NE(ren->flags2 & Morvek::kRenHasCloth, 0u) << "the location tells the cloth of moves";
    EXPECT_TRUE(first->mEntities.empty());
    Morvek::Ren* other = Morvek::RenCreate("bare", 0);
    manager->DestroyComp(other->renID);
    EXPECT_EQ(manager->Comps().size(), 1u);
    EXPECT_EQ(manager->CreatePieces(other->renID), nullptr);

    // With cloth off the records get no pieces.
    manager->mEnabled = false;
    // The record joins the component while cloth is off, so CreatePieces leaves it without a piece
    // but keeps it; the second call, with the flag back on, must still find it.
    first->AddClothItem(Definition(""));
    manager->CreatePieces(ren->renID);
    EXPECT_FALSE(first->mEntities[0]->mCreated);
    EXPECT_EQ(first->mEntities[0]->mPiece, nullptr);
    manager->mEnabled = true;
    manager->CreatePieces(ren->renID);
    EXPECT_TRUE(first->mEntities[0]->mCreated);
    EXPECT_NE(first->mEntities[0]->mPiece, nullptr);
    manager->DestroyComp(ren->renID);
    EXPECT_EQ(manager->FindComp(ren->renID), nullptr);
}

TEST_F(ClothManagerTest, UnloadingTheWorldClearsBothModeFlagsEvenDuringACinematic)
{
    Cloth({Definition(""), Definition("")});
    manager->mCinematicMode = true;
    manager->mFinishingMoveMode = true;
    EXPECT_TRUE(Morvek::ClothCinematicSwitch()) << "one flag, the renderer's";
    EXPECT_TRUE(manager->IsOverrideMode());
    manager->DestroyAllComps();
    EXPECT_FALSE(manager->mCinematicMode);
    EXPECT_FALSE(manager->mFinishingMoveMode);
    EXPECT_FALSE(Morvek::ClothCinematicSwitch());
    EXPECT_TRUE(manager->Comps().size() == 0);
}

TEST_F(ClothManagerTest, SelectingASecondClothForStatisticsClearsTheFirst)
{
    Morvek::ClothComp* comp = Cloth({Definition(""), Definition("")});
    manager->SelectPerfStats(ren->renID, 0);
    EXPECT_EQ(Piece(0)->mDraw.mPerfStatsOn, 1);
    manager->SelectPerfStats(ren->renID, 1);
    EXPECT_EQ(Piece(0)->mDraw.mPerfStatsOn, 0);
    EXPECT_EQ(Piece(1)->mDraw.mPerfStatsOn, 1);
    // The old choice is dropped even when the new index matches nothing, so piece 1 stops
    // measuring although index 5 of two cloths starts none.
    manager->SelectPerfStats(ren->renID, 5);  // no such cloth: recorded, nothing set
    EXPECT_EQ(Piece(1)->mDraw.mPerfStatsOn, 0);
    EXPECT_EQ(comp->mEntities.size(), 2u);
}

TEST_F(ClothManagerTest, AMoveStoresTheRelativeTransformUnlessATeleportIsPending)
{
    Morvek::ClothComp* comp = Cloth({Definition("")});
    Morvek::ClothPiece* piece = Piece();
    VintraMath::Mat44 from, to, later;
    from.m[3][0] = 1.0f;
    // A quarter turn about y, then moved to (1, 2, 3).
    to.m[0][0] = 0.0f, to.m[0][2] = -1.0f, to.m[2][0] = 1.0f, to.m[2][2] = 0.0f;
    to.m[3][0] = 1.0f, to.m[3][1] = 2.0f, to.m[3][2] = 3.0f;
    later.m[3][1] = 7.0f;
    // Row 3 holds the translation and points multiply from the left, so the stored transform is
    // the inverse of from followed by to: (1, 0, 0) goes to the origin, then to (1, 2, 3).
    comp->NotifyMoved(from, to);
    // A point at the old origin (1, 0, 0) lands at the new one.
    const VintraMath::Mat44& t = piece->mSkin.mMoveTransform;
    const float p[3] = {1.0f, 0.0f, 0.0f};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(p[0] * t.m[0][c] + p[1] * t.m[1][c] + p[2] * t.m[2][c] + t.m[3][c], to.m[3][c], 1e-5f) << c;
    // Measured from the same start, this move gives x = 0 - 1 = -1 and y = 7. Joined on to the
    // first move, it would carry that one's turn and height along.
    comp->NotifyMoved(from, later);
    EXPECT_NEAR(piece->mSkin.mMoveTransform.m[3][1], 7.0f, 1e-6f) << "a second move replaces the first";
    EXPECT_NEAR(piece->mSkin.mMoveTransform.m[3][0], -1.0f, 1e-6f);
    comp->NotifyTeleported();
    EXPECT_EQ(piece->mSkin.mTeleported, 1);
    // This move's height of 2 must not replace the stored 7, because the teleport mark is still
    // set.
    comp->NotifyMoved(from, to);
    EXPECT_NEAR(piece->mSkin.mMoveTransform.m[3][1], 7.0f, 1e-6f) << "kept while teleported";
}

} // namespace
