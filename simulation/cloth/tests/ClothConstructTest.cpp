// A cloth piece set up from its owner's sub-mesh: when it waits, when it
// fails, and the particles, classes, triangles and springs it builds.

#include "simulation/cloth/tests/ClothTestRoom.h"

#include "animation/core/Controller.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimModelDataRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using cloth_test::ClothMesh;
using cloth_test::Grid;
using Morvek::ClothPiece;

// Fixture for set-up tests. SetUpOne does the common path in one call, and Count turns particle
// flags into numbers that can be checked against a grid counted by hand.
class ClothConstructTest : public cloth_test::ClothRoom {
protected:
    // One piece of the definition over the meshes, after the first PrepareRender.
    ClothPiece* SetUpOne(const std::vector<ClothMesh>& list, const std::string& fields = "")
    {
        // The order matters: the meshes and the cloth component must be in place before
        // PrepareRender, because set-up happens inside that call. The returned piece may be one
        // that failed, so callers test mSetUp or mFailed themselves.
        UseMeshes(list);
        Cloth({Definition(fields)});
        manager->PrepareRender();
        return Piece();
    }
    // Counts a particle once if it has any bit of the flag, so a mask of several bits would count
    // particles and not bits.
    static uint32_t Count(const ClothPiece& piece, uint32_t flag)
    {
        uint32_t n = 0;
        for (uint32_t i = 0; i < piece.mSkin.mParticleCount; ++i)
            n += (piece.mSkin.mParticleHot[i].mFlags & flag) ? 1 : 0;
        return n;
    }
};

TEST_F(ClothConstructTest, APieceWaitsForItsModelAndIsSetUpAtTheFirstFrameItIsReady)
{
    UseMeshes({Grid(4, 4)});
    Cloth({Definition("")});
    // Either bit alone is enough to hold the piece back. Waiting is neither success nor failure:
    // both marks stay clear, which is what lets a later PrepareRender try again.
    for (const uint32_t bits : {0x400u, 0x800u}) {
        modelItem.mFlags = bits;
        manager->PrepareRender();
        ASSERT_NE(Piece(), nullptr);
        EXPECT_FALSE(Piece()->mSetUp) << std::hex << bits;
        EXPECT_FALSE(Piece()->mFailed);
    }
    modelItem.mFlags = 0;
    manager->PrepareRender();
    EXPECT_TRUE(Piece()->mSetUp);
    EXPECT_EQ(Morvek::ModelInstance::ClothObjectCount(instance.get()), 1u) << "one render record per set-up piece";
    EXPECT_EQ(Piece()->mSkin.mDrawCallbackIndex, 0);
    manager->PrepareRender();
    EXPECT_EQ(Morvek::ModelInstance::ClothObjectCount(instance.get()), 1u) << "a set-up piece is not set up again";
}

TEST_F(ClothConstructTest, AMissingOwnerPartOrSubMeshFailsThePiece)
{
    UseMeshes({Grid(3, 3)});
    // The cases run in order on one owner. The first removes the animation component and the
    // second puts it back, so the two name cases fail because of the name and not for want of the
    // component.
    struct Case {
        const char* what;
        std::string subMesh;
        bool animated;
    } const cases[] = {
        {"no animation component", "<mSubMeshName>cape</mSubMeshName>", false},
        {"no sub-mesh name", "", true},
        {"no sub-mesh of that name", "<mSubMeshName>skirt</mSubMeshName>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.animated)
            animation.DestroyComp(ren->renID);
        else if (!animation.GetAnimationComp(ren->renID))
            animation.CreateAnimationComp(ren->renID, 0);
        // The piece of the previous case must go first, or its failed state would still be there
        // to satisfy the checks below.
        manager->DestroyComp(ren->renID);
        Cloth({Definition("", c.subMesh)});
        manager->PrepareRender();
        EXPECT_TRUE(Piece()->mFailed);
        EXPECT_FALSE(Piece()->mSetUp);
        // A non-zero step is given, so an update count of 0 comes from the failure and not from a
        // frame without time.
        frameStep = 0.03f;
        manager->Update();
        manager->FinishFrame();
        EXPECT_EQ(Piece()->mUpdateCount, 0u) << "a failed piece is never stepped";
    }
    EXPECT_EQ(Morvek::ModelInstance::ClothObjectCount(instance.get()), 0u);
}

// A 4 by 4 grid has 3 x 3 quads, so 18 triangles. Their 54 sides are the 12 border edges once and
// the inner edges twice: (54 - 12) / 2 = 21 inner edges, and 21 + 12 = 33 edges in all.
TEST_F(ClothConstructTest, AFourByFourGridGivesTheHandCountedParticlesSpringsAndClasses)
{
    // Each of the four bindings covers four particles. 0.999 sits exactly on the freeze threshold
    // and still counts as fixed, while 0.0005 lies below the skinning threshold of 0.001 and is
    // neither fixed nor bound.
    ClothPiece* piece = SetUpOne({Grid(4, 4, {1.0f, 0.999f, 0.5f, 0.0005f})});
    ASSERT_TRUE(piece && piece->mSetUp);
    const Morvek::ClothSkinPart& s = piece->mSkin;
    EXPECT_EQ(s.mParticleCount, 16u);
    EXPECT_EQ(s.mTriangleCount, 18u);
    EXPECT_EQ(s.mStretchSpringCount, 33u) << "12 along rows, 12 along columns, 9 diagonals";
    EXPECT_EQ(s.mBendSpringCount, 21u) << "one across every inner edge";
    EXPECT_EQ(Count(*piece, Morvek::kClothParticleFixed), 8u) << "bindings 1.0 and 0.999";
    EXPECT_EQ(Count(*piece, Morvek::kClothParticleBound), 4u) << "binding 0.5";
    EXPECT_EQ(Count(*piece, Morvek::kClothParticleOrphan), 0u);
    for (uint32_t i = 0; i < s.mParticleCount; ++i) {
        EXPECT_EQ(s.mParticleHot[i].mMatrixIndex, i);
        EXPECT_EQ(s.mParticles[i].mVertexIndex, int32_t(i)) << "every vertex is used, in vertex order";
        // The size is the longest edge of the triangles around a particle plus the margin of
        // 0.025. Here every triangle has a diagonal as its longest side, so border and inner
        // particles come out alike.
        EXPECT_NEAR(s.mParticles[i].mSize, std::sqrt(2.0f) + 0.025f, 1e-5f) << i;
        // Every triangle faces up after orientation, so the normals point along +y.
        EXPECT_NEAR(std::fabs(s.mParticles[i].mNormal.y), 1.0f, 2e-3f) << i;
    }
    for (uint32_t t = 0; t < s.mTriangleCount; ++t) {
        const auto& a = s.mParticles[s.mTriangles[t].mCorner[0]].mRestPosition;
        const auto& b = s.mParticles[s.mTriangles[t].mCorner[1]].mRestPosition;
        const auto& c = s.mParticles[s.mTriangles[t].mCorner[2]].mRestPosition;
        // (R1 - R0) x (R2 - R0) agrees with the up normals.
        const float y = (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
        EXPECT_GT(y, 0.0f) << t;
    }
    for (uint32_t i = 0; i < s.mStretchSpringCount; ++i) {
        const float length = s.mStretchSprings[i].mRestLength;
        EXPECT_TRUE(std::fabs(length - 1.0f) < 1e-5f || std::fabs(length - std::sqrt(2.0f)) < 1e-5f) << i;
        EXPECT_NEAR(s.mStretchSprings[i].mInvRestLength * length, 1.0f, 1e-5f);
    }
    EXPECT_NEAR(s.mMaxEdgeReach, std::sqrt(2.0f) + 0.025f, 1e-5f);
}

// Welding changes which vertices the edges join, not how many particles there are. Separate quads
// have 5 edges and 1 inner edge each, giving 10 and 2. Once welded, the shared side counts once,
// giving 9, and becomes an inner edge, giving 3.
TEST_F(ClothConstructTest, CoincidentVerticesAreWeldedOnlyWhenTheDefinitionAsksForIt)
{
    // Two quads whose shared side is written twice: vertices 4, 5 sit on 2, 3.
    ClothMesh mesh;
    const float at[8][3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}, {1, 0, 0}, {1, 0, 1}, {2, 0, 0}, {2, 0, 1}};
    for (const auto& p : at) {
        cloth_test::Vertex v;
        std::memcpy(v.position, p, sizeof p);
        mesh.vertices.push_back(v);
    }
    // The repeated 3 and 4 stitch the quads together. The triangles that remain are (0, 1, 2), (1,
    // 2, 3), (4, 5, 6) and (5, 6, 7); the four between them repeat a vertex.
    mesh.strip = {0, 1, 2, 3, 3, 4, 4, 5, 6, 7};
    struct Case {
        const char* fields;
        uint32_t stretch, bend, orphans;
    } const cases[] = {
        {"", 10, 2, 0},
        {"<mVurorWeldVerts>1</mVurorWeldVerts>", 9, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        manager->DestroyComp(ren->renID);
        // Both cases share one mesh and differ in the definition alone, so the meshes are handed
        // over on the first pass and kept.
        if (meshes.empty())
            UseMeshes({mesh});
        Cloth({Definition(c.fields)});
        manager->PrepareRender();
        ClothPiece* piece = Piece();
        ASSERT_TRUE(piece && piece->mSetUp);
        EXPECT_EQ(piece->mSkin.mParticleCount, 8u) << "duplicates stay particles";
        EXPECT_EQ(piece->mSkin.mStretchSpringCount, c.stretch);
        EXPECT_EQ(piece->mSkin.mBendSpringCount, c.bend);
        EXPECT_EQ(Count(*piece, Morvek::kClothParticleOrphan), c.orphans);
        if (c.orphans) {
            // The later vertex points at the earlier one it coincides with, and it is also marked
            // fixed.
            EXPECT_EQ(piece->mSkin.mParticleHot[4].mWeldTarget, 2u);
            EXPECT_EQ(piece->mSkin.mParticleHot[5].mWeldTarget, 3u);
            EXPECT_NE(piece->mSkin.mParticleHot[4].mFlags & Morvek::kClothParticleFixed, 0u);
        }
    }
}

TEST_F(ClothConstructTest, DegenerateAndShortEdgedTrianglesGiveNoSprings)
{
    // (5, 5, 7) is skipped, so vertices 5 and 7 are no particles; the triangle (1, 2, 3)
    // has an edge of 5e-5 and is excluded, leaving 3 an orphan.
    ClothMesh mesh;
    const float at[8][3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1.00005f, 0, 0}, {9, 0, 9}, {3, 0, 3}, {9, 0, 9}, {4, 0, 4}};
    for (const auto& p : at) {
        cloth_test::Vertex v;
        std::memcpy(v.position, p, sizeof p);
        mesh.vertices.push_back(v);
    }
    // The strip gives six triangles: (0, 1, 2), (1, 2, 3), (2, 3, 3), (3, 3, 5), (3, 5, 5) and (5,
    // 5, 7). Vertices 4 and 6 are not named in it at all.
    mesh.strip = {0, 1, 2, 3, 3, 5, 5, 7};
    ClothPiece* piece = SetUpOne({mesh});
    ASSERT_TRUE(piece && piece->mSetUp);
    const Morvek::ClothSkinPart& s = piece->mSkin;
    EXPECT_EQ(s.mTriangleCount, 2u) << "(0, 1, 2) and (1, 2, 3); the rest repeat a vertex";
    EXPECT_EQ(s.mParticleCount, 4u);
    for (uint32_t i = 0; i < s.mParticleCount; ++i)
        EXPECT_LT(s.mParticles[i].mVertexIndex, 4);
    EXPECT_EQ(s.mStretchSpringCount, 3u) << "the edges of (0, 1, 2) only";
    // Edge (1, 2) lies between the two triangles, but the excluded one cannot be the other side of
    // a bend spring.
    EXPECT_EQ(s.mBendSpringCount, 0u);
    EXPECT_EQ(Count(*piece, Morvek::kClothParticleOrphan), 1u);
    EXPECT_NE(s.mParticleHot[3].mFlags & Morvek::kClothParticleOrphan, 0u);
    EXPECT_GT(s.mParticles[3].mSize, 0.0f) << "an excluded triangle still sizes its corners";
    // Edge (1, 3) of the excluded triangle is about 3.5e-5 longer than the diagonal (1, 2). The
    // tolerance of 1e-5 therefore shows that excluded triangles do not stretch the reach.
    EXPECT_NEAR(s.mMaxEdgeReach, std::sqrt(2.0f) + 0.025f, 1e-5f);
}

TEST_F(ClothConstructTest, NormalsBlendIndicesNamesAndVertexFlagsAreReadByTheirRules)
{
    ClothMesh mesh = Grid(3, 2);
    // A stored normal is used, at unit length, when its length is near enough to 1: 0.6 passes,
    // while 0.4, 1.6 and 0 are replaced by the normal of the surface, here +y.
    const float normals[4][3] = {{0.4f, 0, 0}, {1.6f, 0, 0}, {0.6f, 0, 0}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i)
        std::memcpy(mesh.vertices[size_t(i)].normal, normals[i], sizeof normals[i]);
    mesh.vertices[0].bones[0] = 2;  // past the two-entry palette
    mesh.vertices[0].weights[0] = 200;
    mesh.vertices[1].bones[1] = 1;
    // Weights are bytes out of 255, so 51 reads as 51 / 255 = 0.2.
    mesh.vertices[1].weights[1] = 51;
    mesh.vertices[2].vertexFlags = 259.0f;  // bits 0, 1 and 8
    // One character more than the piece stores. The mesh is still found by the full name, but the
    // copy kept is cut to 62 characters and the CRC is taken from that copy.
    mesh.name = std::string(63, 'k');
    ClothPiece* piece = SetUpOne({mesh}, "");
    ASSERT_TRUE(piece);
    EXPECT_TRUE(piece->mFailed) << "the definition names \"cape\"";
    manager->DestroyComp(ren->renID);
    Cloth({Definition("", "<mSubMeshName>" + mesh.name + "</mSubMeshName>")});
    manager->PrepareRender();
    piece = Piece();
    ASSERT_TRUE(piece->mSetUp);
    const Morvek::ClothSkinPart& s = piece->mSkin;
    EXPECT_EQ(std::string(s.mSubMeshName), std::string(62, 'k'));
    EXPECT_EQ(s.mSubMeshNameCrc, NameCrc(std::string(62, 'k').c_str()));
    struct Row {
        float x, y;
    } const rest[4] = {{0, 1}, {0, 1}, {1, 0}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(s.mParticles[i].mRestNormal.x, rest[i].x, 2e-3f) << i;
        EXPECT_NEAR(s.mParticles[i].mRestNormal.y, rest[i].y, 2e-3f) << i;
    }
    EXPECT_EQ(s.mParticles[0].mBoneWeights[0], 0.0f) << "an index past the palette weighs nothing";
    EXPECT_NEAR(s.mParticles[1].mBoneWeights[1], 0.2f, 1e-6f);
    // The mask holds exactly three bits, so all three particle flags must be set for the two sides
    // to be equal.
    EXPECT_EQ(s.mParticleHot[2].mFlags & 0x10500u, Morvek::kClothParticleSelfCollide | Morvek::kClothParticleVertexFlag1 |
                                                        Morvek::kClothParticleVertexFlag8);
    for (uint32_t i = 0; i < s.mParticleCount; ++i)
        EXPECT_EQ(s.mParticles[i].mDrawPosition.x, s.mParticleHot[i].mPos.x) << "draw positions start at the pose";
}

TEST_F(ClothConstructTest, AStripPastTheVerticesOrAnOversizedPaletteFailsTheSetup)
{
    ClothMesh past = Grid(3, 3);
    // A 3 by 3 grid has vertices 0 to 8, so the added index 9 is the first one out of range.
    past.strip.push_back(uint16_t(past.vertices.size()));
    ClothMesh wide = Grid(3, 3);
    wide.name = "wide";
    wide.palette.assign(300, 0);
    UseMeshes({past, wide});
    Cloth({Definition(""), Definition("", "<mSubMeshName>wide</mSubMeshName>")});
    manager->PrepareRender();
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_NE(Piece(i), nullptr);
        EXPECT_TRUE(Piece(i)->mFailed) << i;
        // The refusal leaves no particles behind, so a failed piece is empty and not half built.
        EXPECT_EQ(Piece(i)->mSkin.mParticleCount, 0u) << i;
    }
    EXPECT_EQ(Morvek::ModelInstance::ClothObjectCount(instance.get()), 0u) << "a refused sub-mesh leaves the renderer nothing";
}

// A four-bone skeleton bound to the owner's chore manager: root, spine,
// "hips[0]" and tail, each a step further up than its parent.
TEST_F(ClothConstructTest, TheLocalPaletteTakesTheSkeletonsBonesInFirstUseOrderAndTheHipsFrameTheHipsBone)
{
    cloth_test::FourBoneSkeleton skeleton(model, {1.0f, 2.0f, 3.0f, 4.0f}, 0xC1074);

    ClothMesh mesh = Grid(3, 2);
    mesh.palette = {1, 3, 7};                 // skeleton bones; 7 is past the skeleton
    mesh.vertices[1].bones[0] = 1;            // bone 3
    // The palette is built in vertex order: vertex 0 brings in bone 1 as local 0, vertex 1 brings
    // in bone 3 as local 1, and bone 7 adds no entry. That gives a bone count of 2.
    mesh.vertices[2].bones[0] = 2;            // bone 7: local bone 0
    UseMeshes({mesh});
    std::unique_ptr<Morvek::ChoreManager> chores(Morvek::ChoreManager::Create(ren->renID, ""));
    ASSERT_TRUE(chores->BindModelSkeleton(instance.get()));
    Morvek::AnimationComp* comp = animation.GetAnimationComp(ren->renID);
    ASSERT_NE(comp, nullptr);
    // The component borrows this pointer while the test owns the chore manager. It is cleared
    // after set-up, before the local owner is destroyed at the end of the test.
    comp->choreManager = chores.get();
    Cloth({Definition("")});
    manager->PrepareRender();
    comp->choreManager = nullptr;
    ClothPiece* piece = Piece();
    ASSERT_TRUE(piece && piece->mSetUp);
    const Morvek::ClothSkinPart& s = piece->mSkin;
    ASSERT_EQ(s.mBoneCount, 2u);
    EXPECT_EQ(s.mBonePalette[0], 1);
    EXPECT_EQ(s.mBonePalette[1], 3);
    EXPECT_EQ(s.mParticles[0].mBones[0], 0);
    EXPECT_EQ(s.mParticles[1].mBones[0], 1);
    EXPECT_EQ(s.mParticles[2].mBones[0], 0) << "a bone past the skeleton maps to local bone 0";
    VintraMath::Mat44 hips, root;
    chores->GetController().GetBoneModelSpaceMatrix(2, hips);
    chores->GetController().GetBoneModelSpaceMatrix(0, root);
    // Without this guard, a hips frame wrongly taken from the root would pass the comparison
    // below.
    ASSERT_NE(hips.m[3][1], root.m[3][1]) << "the pose tells the two bones apart";
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(s.mHipsMatrix.m[r][c], hips.m[r][c]) << r << c;  // the owner stands at the origin
        }
    // For a frame that only translates, the inverse translation is the same vector negated.
    EXPECT_NEAR(s.mHipsMatrixInv.m[3][1], -hips.m[3][1], 1e-5f);
}

} // namespace
