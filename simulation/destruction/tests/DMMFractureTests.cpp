// A destructible object's fracture notice and the hit fracture of its struck tets.
#include "simulation/destruction/tests/DMMCastTestSupport.h"

#include "simulation/destruction/DMMAffectorManager.h"

#include "animation/gamelayer/AttacheeManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenFind.h"

#include "DMMObject.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using DMMTest::P;
using Morvek::DMMComp;

class DMMFractureTest : public DMMTest::DMMCastFixture {};

TEST_F(DMMFractureTest, AddedNodesAreToldAsPiecesAndAnEntityWithoutMessagesIsSkipped)
{
    DMMComp* cube = CastCube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    // The notice carries the difference of the two counts: 13 - 8 gives the 5 checked below. The
    // recorder keeps that number in its type field and writes the target as the sender too.
    cube->OnFractured(13, 8);
    ASSERT_EQ(log.fractures.size(), 1u);
    EXPECT_EQ(log.fractures[0].target, cube->mRenID);
    EXPECT_EQ(log.fractures[0].sender, cube->mRenID);
    EXPECT_EQ(int32_t(log.fractures[0].type), 5);
    // For a listed entity the recorder returns false before it stores anything, so the 15 - 13 = 2
    // pieces of the next call leave the log at one entry.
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

    // The struck tets are written by hand, as no cast runs here. The list is filled only once, yet
    // the last call of this test still finds a tet in it, so it has to survive HitFracture.
    cube->mHitTets = {4};
    cube->HitFracture(&at, &fracture, &push);
    ASSERT_EQ(log.hitFractures.size(), 1u);
    EXPECT_EQ(log.hitFractures[0].point.y, 1.0f);
    Pixelux::Tet& tet = cube->mObject->BeginTets()[4];
    for (int k = 0; k < 4; ++k) {
        // Pushes are not cleared between the calls, so a count of exactly 1 also shows that the
        // earlier call with no hit tets left these nodes alone.
        EXPECT_EQ(tet.GetNode(k)->GetFractureCount(), 1u);
        EXPECT_EQ(tet.GetNode(k)->GetRepulsorCount(), 0u) << "no push strength, and a zero direction";
    }
    // A disabled object ignores hits unless it waits for one.
    cube->SetDisabled(true);
    cube->HitFracture(&at, &fracture, &push);
    EXPECT_EQ(log.hitFractures.size(), 1u);
    // With this flag the same hit that was just ignored is accepted, and it enables the object
    // again.
    cube->mFlags2 |= Morvek::kDMM2DisabledUntilImpact;
    cube->HitFracture(&at, &fracture, &push);
    EXPECT_EQ(log.hitFractures.size(), 2u);
    EXPECT_FALSE(cube->HasFlags(Morvek::kDMMDisabled));
}

} // namespace

namespace {

class DMMGripPieceTest : public DMMTest::DMMCastFixture {
protected:
    void SetUp() override
    {
        // The base must run first: it saves the services before heldGripRen is replaced below, so
        // its TearDown can put the earlier hook back.
        DMMCastFixture::SetUp();
        Morvek::gpAttachmentManager = &attachments;
        Morvek::gpAttacheeManager = &attachees;
        Morvek::gpLocationManager = &locations;
        Morvek::gpDMMAffectorManager = &affectors;
        Morvek::GetDMMServices().heldGripRen = [] { return Held(); };
        // The static outlives each test, so a handle left held by one would otherwise still count
        // as held in the next.
        Held() = Morvek::kNoRen;
    }
    void TearDown() override
    {
        // The affector components go first, while the manager pointers are still set and the base
        // fixture is still up.
        affectors.DestroyAllComps();
        Morvek::gpDMMAffectorManager = nullptr;
        Morvek::gpAttachmentManager = nullptr;
        Morvek::gpAttacheeManager = nullptr;
        Morvek::gpLocationManager = nullptr;
        DMMCastFixture::TearDown();
    }
    static Morvek::RenID& Held()
    {
        static Morvek::RenID held = Morvek::kNoRen;
        return held;
    }
    // Counts the entities that share a name, which a lookup by name alone could not tell apart;
    // the found pointers are dropped.
    static int Count(const char* name)
    {
        Morvek::Ren* found[Morvek::kRenFindAllMax];
        return Morvek::RenFindAll(found, NameCrc(name), 0);
    }
    Morvek::LocationManager locations;
    Morvek::AttacheeManager attachees;
    Morvek::AttachmentManager attachments;
    Morvek::DMMAffectorManager affectors;
};

TEST_F(DMMGripPieceTest, ALooseIslandBecomesAHandleWithAnAffectorAndAHeldHandleOutlivesTheNextFracture)
{
    DMMComp* cube = CastCube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    // Equal counts mean no added nodes, so the missing flag alone decides that no handle appears;
    // the same call makes one once the flag is set.
    cube->OnFractured(8, 8);
    EXPECT_EQ(Count("DMMGrip000"), 0) << "only objects marked for grippable pieces";

    cube->mFlags |= Morvek::kDMMGrippablePieces;
    cube->OnFractured(8, 8);
    ASSERT_EQ(Count("DMMGrip000"), 1);
    Morvek::Ren* handle = Morvek::RenFindByNameAndPath(NameCrc("DMMGrip000"), 0);
    ASSERT_NE(handle, nullptr);
    Morvek::DMMAffectorComp* affector = affectors.GetDMMAffectorComp(handle->renID);
    ASSERT_NE(affector, nullptr);
    EXPECT_EQ(affector->target, cube->mRenID);
    EXPECT_TRUE(affector->nodesLocked);
    // The handle stands on the first node within the island's bounding
    // sphere (corner 0 of the cube), and its affector reaches the nodes of
    // island 0 within that sphere's radius from there.
    EXPECT_NEAR(affector->radius, std::sqrt(0.75f), 1e-5f);
    // The corners nearest to corner 0 are 1 away, beyond the radius of 0.866, so node 0 is the
    // only one reached.
    ASSERT_EQ(affector->nodes.size(), 1u);
    EXPECT_EQ(affector->nodes[0].node, 0);
    EXPECT_EQ(affector->nodes[0].owner, cube->mRenID);
    EXPECT_FALSE(cube->IsPieceHeldByPlayer());

    // Held by the player, it survives the next fracture beside a new handle of the same name.
    Held() = handle->renID;
    EXPECT_TRUE(cube->IsPieceHeldByPlayer());
    // The ID is kept because the entity is destroyed later in the test, when the handle pointer
    // may no longer be read but the ID can still be checked.
    const Morvek::RenID kept = handle->renID;
    cube->OnFractured(8, 8);
    EXPECT_TRUE(Morvek::RenIsValid(kept));
    EXPECT_EQ(Count("DMMGrip000"), 2);
    // Let go: the next fracture replaces both with one.
    Held() = Morvek::kNoRen;
    cube->OnFractured(8, 8);
    EXPECT_FALSE(Morvek::RenIsValid(kept));
    EXPECT_EQ(Count("DMMGrip000"), 1);
}

} // namespace
