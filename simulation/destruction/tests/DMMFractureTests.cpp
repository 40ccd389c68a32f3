// A destructible object's fracture notice and the hit fracture of its struck tets.
#include "simulation/destruction/tests/DMMCastTestSupport.h"

#include "DMMObject.h"

#include <gtest/gtest.h>

namespace {

using DMMTest::P;
using Morvek::DMMComp;

class DMMFractureTest : public DMMTest::DMMCastFixture {};

TEST_F(DMMFractureTest, AddedNodesAreToldAsPiecesAndAnEntityWithoutMessagesIsSkipped)
{
    DMMComp* cube = CastCube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    cube->OnFractured(13, 8);
    ASSERT_EQ(log.fractures.size(), 1u);
    EXPECT_EQ(log.fractures[0].target, cube->mRenID);
    EXPECT_EQ(log.fractures[0].sender, cube->mRenID);
    EXPECT_EQ(int32_t(log.fractures[0].type), 5);
    log.withoutMessages.push_back(cube->mRenID);
    cube->OnFractured(15, 13);
    EXPECT_EQ(log.fractures.size(), 1u);
}

TEST_F(DMMFractureTest, AHitFracturesItsTetsAndTellsTheEntityOnlyWhenTetsWereHit)
{
    DMMComp* cube = CastCube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    const VintraMath::Vec4 at = P(0.5f, 1, 0.5f), push = P(0, 0, 0);
    const Pixelux::Vector fracture{0, 1, 0, 0};
    cube->HitFracture(&at, &fracture, &push);
    EXPECT_TRUE(log.hitFractures.empty()) << "no tets were hit";

    cube->mHitTets = {4};
    cube->HitFracture(&at, &fracture, &push);
    ASSERT_EQ(log.hitFractures.size(), 1u);
    EXPECT_EQ(log.hitFractures[0].point.y, 1.0f);
    Pixelux::Tet& tet = cube->mObject->BeginTets()[4];
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(tet.GetNode(k)->GetFractureCount(), 1u);
        EXPECT_EQ(tet.GetNode(k)->GetRepulsorCount(), 0u) << "no push strength, and a zero direction";
    }
    // A disabled object ignores hits unless it waits for one.
    cube->SetDisabled(true);
    cube->HitFracture(&at, &fracture, &push);
    EXPECT_EQ(log.hitFractures.size(), 1u);
    cube->mFlags2 |= Morvek::kDMM2DisabledUntilImpact;
    cube->HitFracture(&at, &fracture, &push);
    EXPECT_EQ(log.hitFractures.size(), 2u);
    EXPECT_FALSE(cube->HasFlags(Morvek::kDMMDisabled));
}

} // namespace
