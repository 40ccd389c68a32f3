// The draw stage: draw positions between the simulated and the skinned pose,
// normals from the triangles, the vertex forms the renderer asks for, the
// enabled flag, the vertices written in the owner's model space with the
// render item's bounds, and the renderer drawing them from its ring.

#include "simulation/cloth/ClothMath.h"
#include "simulation/cloth/ClothServices.h"
#include "simulation/cloth/tests/ClothTestRoom.h"

#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/assets/tests/TempCatalogRoot.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialAssetTypes.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"
#include "JovTech/System/MorvekRenderer/MatSys/tests/MaterialText.h"
#include "JovTech/System/MorvekRenderer/MatSys/ShaderVariation.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace Morvek;
using VintraMath::Vec4;

TEST(ClothDrawPositionTest, TheDrawPositionBlendsTowardTheSkinAndMovesTowardTheEye)
{
    struct Case {
        const char* name;
        float lo, hi, tweak, binding, cameraDist;
        Vec4 expected;
    } const cases[] = {
        {"default brackets", 0.0f, 0.0f, 0.0f, 0.7f, 0.0f, Vec4(0.0f, 0.0f, 0.0f, 0.0f)},
        {"a quarter", 0.0f, 1.0f, 0.0f, 0.25f, 0.0f, Vec4(1.0f, 0.0f, 0.0f, 0.0f)},
        {"extrapolated", 0.0f, 1.0f, 0.0f, 1.5f, 0.0f, Vec4(6.0f, 0.0f, 0.0f, 0.0f)},
        {"the tweak adds", 0.0f, 1.0f, 0.5f, 0.25f, 0.0f, Vec4(3.0f, 0.0f, 0.0f, 0.0f)},
        {"toward the eye", 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, Vec4(0.0f, 0.1f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        // Particle, hot data and parameters are built anew for each case, so a draw position left
        // by the previous case cannot satisfy this one.
        ClothParticle particle{};
        ClothParticleHotData hot{};
        hot.mPos = Vec4(0.0f, 0.0f, 0.0f, 0.0f);
        particle.mSkinnedPosition = Vec4(4.0f, 0.0f, 0.0f, 0.0f);
        particle.mBindingValue = c.binding;
        ClothDrawPosParams params;
        params.mBracketBindingMinVal = c.lo;
        params.mBracketBindingMaxVal = c.hi;
        params.mBindingSkinningTweakValue = c.tweak;
        // The pull is switched on by a nonzero distance, which only the last case has. There the
        // eye lies 10 units up the y axis and the point moves 0.1 toward it, so the distance is an
        // absolute length and not a fraction of the way.
        params.mAdjustsToCamera = c.cameraDist != 0.0f;
        params.mAdjustClothToCameraDist = c.cameraDist;
        params.mCameraEye = Vec4(0.0f, 10.0f, 0.0f, 0.0f);
        ClothPrepDrawPositions(&particle, &hot, 1, params);
        EXPECT_NEAR(particle.mDrawPosition.x, c.expected.x, 1e-5f) << c.name;
        EXPECT_NEAR(particle.mDrawPosition.y, c.expected.y, 1e-5f) << c.name;
    }
}

// Three kinds of particle share one call: corners of a real triangle, corners of a triangle
// without area, and one that no triangle names. The last two have no direction to normalise and
// must come out as (0, 1, 0) instead of a division by zero.
TEST(ClothNormalsTest, TrianglesGiveUnitNormalsAndNothingGivesUp)
{
    std::vector<ClothParticleHotData> hot(7);
    const Vec4 at[7] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0},   // a triangle in the x-z plane
                        {5, 0, 0, 0}, {6, 0, 0, 0}, {7, 0, 0, 0},   // a degenerate one on a line
                        {9, 9, 9, 0}};                              // a particle of no triangle
    for (int i = 0; i < 7; ++i)
        hot[size_t(i)].mPos = at[i];
    std::vector<ClothTriangleHotData> triangles(2);
    // The edges from corner 0 are (0, 0, 1) and (1, 0, 0), whose cross product is (0, 1, 0). The
    // check takes the absolute value of y, so it does not depend on which way the winding points
    // the normal.
    const int32_t corners[2][3] = {{0, 2, 1}, {3, 4, 5}};
    for (int t = 0; t < 2; ++t)
        std::memcpy(triangles[size_t(t)].mCorners, corners[t], sizeof corners[t]);
    // The destination starts at 5 in each component, so an entry that the calculation leaves
    // unwritten shows up as a failure.
    std::vector<Vec4> normals(7, Vec4(5.0f, 5.0f, 5.0f, 5.0f));
    ClothNormalsParams params;
    params.mParticleCount = 7;
    params.mTriangleCount = 2;
    params.mTriangles = triangles.data();
    params.mParticles = hot.data();
    params.mDest = normals.data();
    ClothCalcNormals(&params);
    EXPECT_EQ(params.mStatus, 0u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(std::fabs(normals[size_t(i)].y), 1.0f, 1e-3f) << i;
        EXPECT_NEAR(normals[size_t(i)].x, 0.0f, 1e-6f) << i;
    }
    for (int i = 3; i < 7; ++i) {
        EXPECT_NEAR(normals[size_t(i)].y, 1.0f, 1e-3f) << i << ": (0, 1, 0)";
        EXPECT_EQ(normals[size_t(i)].x, 0.0f) << i;
        EXPECT_EQ(normals[size_t(i)].w, 0.0f) << i;
    }
}

// A normal packs x into the low 11 bits, y into the next 11 and z into the top 10, as signed
// fractions. So 1 in x is 1023, or 0x3FF, and -1 is -1023, which is 0x401 in 11 bits. In z, -1 is
// -511, or 0x201 in 10 bits, and shifted up by 22 it becomes 0x80400000.
TEST(ClothVertexFormTest, PackedNormalsAndHalfPositionsFollowTheirBitRules)
{
    struct Normal {
        Vec4 n;
        uint32_t packed;
    } const normals[] = {{Vec4(1, 0, 0, 0), 0x3FFu}, {Vec4(0, 0, -1, 0), 0x80400000u}, {Vec4(0, 1, 0, 0), 0x3FFu << 11},
                         {Vec4(-1, 0, 0, 0), 0x401u}, {Vec4(0, 0, 0, 0), 0u}};
    for (const Normal& c : normals)
        EXPECT_EQ(ClothPackNormal(c.n), c.packed) << c.n.x << " " << c.n.y << " " << c.n.z;
    // The exact cases include the edges of the format: negative zero keeps its sign bit, and 65504
    // is the largest finite half.
    struct Half {
        float f;
        uint16_t h;
    } const halves[] = {{1.0f, 0x3C00}, {0.5f, 0x3800}, {-2.0f, 0xC000}, {0.0f, 0x0000}, {-0.0f, 0x8000}, {65504.0f, 0x7BFF}};
    for (const Half& c : halves)
        EXPECT_EQ(ClothHalfFromFloat(c.f), c.h) << c.f;
    // Inside the range a cloth uses, the half is within 1e-3 of the float.
    for (float f = -3.0f; f <= 3.0f; f += 0.0137f) {
        const uint16_t h = ClothHalfFromFloat(f);
        // This widens the half back to a float. The exponent bias grows from 15 to 127, and 112
        // shifted left by 10 is 0x1C000; the shift by 13 then aligns the mantissa. For 1.0, 0x3C00
        // + 0x1C000 = 0x1FC00, which shifts to 0x3F800000. Zero needs its own branch, because
        // rebiasing it would give 2^-15.
        const uint32_t bits = uint32_t(h & 0x8000) << 16 | ((h & 0x7FFF) ? (uint32_t(h & 0x7FFF) + 0x1C000) << 13 : 0u);
        // The tolerance is absolute up to 1 and relative above it, since the spacing of halves
        // grows with the magnitude: at 3 it allows 3e-3.
        EXPECT_NEAR(std::bit_cast<float>(bits), f, 1e-3f * std::max(1.0f, std::fabs(f))) << f;
    }
}

// A set-up sheet whose owner stands at x = 2, with a render item and its header.
class ClothDrawTest : public cloth_test::ClothRoom {
protected:
    void SetUp() override
    {
        ClothRoom::SetUp();
        location.ren = ren;
        location.renID = ren->renID;
        // Row 3 of the matrix holds the translation. The tests expect vertices in the owner's
        // space, so an x read from a vertex is the world x minus 2.
        location.matrix.m[3][0] = 2.0f;
        ren->location = &location;
        InitRenderItemPool();
        // The services are global state that a test may replace, so a copy is kept here and put
        // back in TearDown.
        savedServices = GetClothServices();
    }
    // FinishFrame comes before the manager is destroyed, so that no task still works on its
    // pieces. The instance and the owner belong to the base fixture and outlive this class's
    // members, so their pointers to the header and the location are cleared here and do not
    // dangle.
    void TearDown() override
    {
        GetClothServices() = savedServices;
        if (manager)
            manager->FinishFrame();
        manager.reset();
        if (instance)
            instance->header = nullptr;
        FreeRenderItem(item);
        ren->location = nullptr;
        ClothRoom::TearDown();
    }
    // Builds one 4 by 4 sheet and runs the first PrepareRender, after which the piece must be set
    // up. The render item, its callback and the header are linked in before that call, so the
    // first hand-off already finds them.
    ClothPiece* Sheet()
    {
        UseMeshes({cloth_test::Grid(4, 4, {1.0f, 0.0f, 0.0f, 0.0f})});
        // The bracket maximum of 1 gives the blend a width to work with. With both ends at 0 the
        // binding value would have no effect on the draw position.
        Cloth({Definition("<mGravityMultiplier>1</mGravityMultiplier><mExpansionSpringCoMin>40</mExpansionSpringCoMin>"
                          "<mExpansionSpringCoMax>40</mExpansionSpringCoMax><mBracketBindingMaxVal>1</mBracketBindingMaxVal>")});
        item = AllocRenderItem(0);
        item->instance = instance.get();
        item->header->mesh = &meshes[0];
        item->drawCallback = new ClothRendererDrawCallback(item);
        itemHeaders[0] = item->header;
        header.itemHeaders = itemHeaders;
        header.itemCount = 1;
        // Each later level starts at 1, which is also the item count, so the single item belongs
        // to level 0 and the other levels are empty ranges. The loop includes kMaxLods because
        // that last entry closes the final level.
        for (uint32_t lod = 1; lod <= kMaxLods; ++lod)
            header.lodStart[lod] = 1;
        instance->header = &header;
        manager->PrepareRender();
        ClothPiece* piece = Piece();
        // A fatal assertion needs a function returning void, so this one only records the failure
        // and the pointer is still returned.
        EXPECT_TRUE(piece && piece->mSetUp);
        return piece;
    }
    // The render object is read from the instance on each call, so this is usable only once
    // Sheet() has set the piece up.
    ClothRenderData* Data() const { return static_cast<ClothRenderData*>(instance->clothRenderObjects[0]); }
    // Takes a vertex index, not a particle index; callers translate through mVertexIndex. The
    // position is the first three floats of a vertex, and memcpy reads them without relying on the
    // alignment of the byte buffer.
    Vec4 Vertex(const uint8_t* vertices, int32_t vertex) const
    {
        float p[3];
        std::memcpy(p, vertices + size_t(vertex) * Data()->stride, sizeof p);
        return Vec4(p[0], p[1], p[2], 0.0f);
    }

    LocationComp location;
    RenderItem* item = nullptr;
    ModelInstanceHeader header;
    RenderItemHeader* itemHeaders[1] = {};
    ClothServices savedServices;
};

TEST_F(ClothDrawTest, TheVerticesAreTheDrawPositionsInTheOwnersModelSpaceWithTheBoundsOfTheSimulation)
{
    ClothPiece* piece = Sheet();
    const ClothSkinPart& s = piece->mSkin;
    for (int frame = 0; frame < 30; ++frame)  // past the blend-in, which holds the new cloth on its skin
        Frame(1.0f / 30.0f);
    // The wait makes the last step's results readable, and the extra PrepareRender writes them
    // out. Without it the vertices would still show an earlier hand-off than the particles they
    // are compared with.
    manager->FinishFrame();
    manager->PrepareRender();
    // The front buffer now holds what this hand-off wrote.
    float lowest = 0.0f;
    for (uint32_t i = 0; i < s.mParticleCount; ++i) {
        const Vec4 v = Vertex(Data()->verticesB, s.mParticles[i].mVertexIndex);
        EXPECT_NEAR(v.x, s.mParticles[i].mDrawPosition.x - 2.0f, 1e-5f) << i;
        EXPECT_NEAR(v.y, s.mParticles[i].mDrawPosition.y, 1e-5f) << i;
        // The lowest point is taken from the simulated positions and not from the draw positions,
        // because that is what the bounds are built from.
        lowest = std::min(lowest, s.mParticleHot[i].mPos.y);
    }
    EXPECT_LT(lowest, -0.1f) << "the free rows have fallen";
    EXPECT_NEAR(s.mRenderBoundsMin.y, lowest, 1e-5f);
    EXPECT_NEAR(s.mRenderBoundsMax.x, 3.0f, 1e-3f);
    // The item stores its box as a centre and half extents. With a lowest point of -0.4 and a top
    // of 0, the centre would be at y = -0.2.
    EXPECT_NEAR(header.itemHeaders[0]->boundCentre.y, 0.5f * lowest + 0.5f * s.mRenderBoundsMax.y, 1e-5f);
    EXPECT_NEAR(header.itemHeaders[0]->halfExtents.x, 0.5f * (s.mRenderBoundsMax.x - s.mRenderBoundsMin.x), 1e-5f);
}

TEST_F(ClothDrawTest, WireframeModesOneAndTwoHideTheClothAndThreeAndFourShowIt)
{
    ClothPiece* piece = Sheet();
    // Indexed by mode. Mode 0 is ordinary drawing and shows the cloth as well.
    const uint8_t shown[5] = {1, 0, 0, 1, 1};
    for (int32_t mode = 0; mode <= 4; ++mode) {
        piece->mDraw.mWireframeMode = mode;
        Frame(1.0f / 30.0f);
        manager->FinishFrame();
        EXPECT_EQ(Data()->enabled, shown[mode]) << mode;
    }
}

TEST_F(ClothDrawTest, AWireframeModePreparesTheWireMaterialOnceTheCatalogHoldsIt)
{
    TempCatalogRoot root;
    // A fatal failure inside Open returns only from Open, so this wrapper is what stops the test
    // itself.
    ASSERT_NO_FATAL_FAILURE(root.Open("cloth_wire"));
    TempCatalogRoot::StartCatalog();
    Morvek::InstallMaterialAssetHandlers();
    Morvek::MaterialRegistry& registry = Morvek::MaterialRegistry::Instance();
    registry.Reset();
    ClothPiece* piece = Sheet();
    auto frame = [&](int32_t mode) {
        piece->mDraw.mWireframeMode = mode;
        Frame(1.0f / 30.0f);
        manager->FinishFrame();
    };

    // The base material is looked up again in later frames: a miss here must not be remembered,
    // since the frame in mode 1 below has to find it.
    frame(3);
    EXPECT_EQ(manager->PreparedWireframeMaterial(), nullptr) << "no base material yet";
    const std::string text = matsys_test::MaterialText(
        "ColorMultiply.material", "<techniques><technique platform=\"hlsl\"><pass><routine name=\"Draw\"/>"
                                  "</pass></technique></techniques>");
    Morvek::Material* base = registry.LoadMaterial(text.data(), text.size());
    ASSERT_NE(base, nullptr);
    // The item is stored under the hash of the material's name, which makes the base available to
    // the frames that follow.
    AssetCatalogItem* baseItem = AssetCatalog::GetOrAddItem(NameCrc("ColorMultiply.material"),
                                                            Morvek::kMaterialAssetType, 0, base, sizeof(Morvek::Material));
    ASSERT_NE(baseItem, nullptr);
    frame(0);
    EXPECT_EQ(manager->PreparedWireframeMaterial(), nullptr) << "mode 0 prepares nothing";
    EXPECT_EQ(registry.QueuedCount(), 0u);

    // Mode 1 hides the cloth, yet it prepares the material too, so preparation does not depend on
    // the cloth being shown.
    frame(1);
    AssetCatalogItem* wire = manager->PreparedWireframeMaterial();
    ASSERT_NE(wire, nullptr);
    ASSERT_NE(wire, baseItem);
    EXPECT_EQ(static_cast<Morvek::Material*>(wire->mData)->base, baseItem) << "an override of the base";
    EXPECT_EQ(registry.QueuedCount(), 1u);
    // Neither a new item nor a second queue entry may appear when the mode changes, so the
    // prepared item is kept and reused.
    for (const int32_t mode : {2, 3, 4})
        frame(mode);
    EXPECT_EQ(manager->PreparedWireframeMaterial(), wire);
    EXPECT_EQ(registry.QueuedCount(), 1u) << "wired once";

    // The pieces go first, while the material and the catalog they may refer to still exist; then
    // the registry is emptied and the catalog root closed.
    manager->DestroyAllComps();
    registry.Reset();
    root.Close();
}

// The hand-off is called directly, with no step between the cases, so the draw positions stay put
// and only the owner's move can shift the vertices.
TEST_F(ClothDrawTest, ACarriedClothDrawsWithItsLastMoveAndATeleportedOneWithoutIt)
{
    ClothPiece* piece = Sheet();
    ClothSkinPart& s = piece->mSkin;
    Frame(1.0f / 30.0f);
    manager->FinishFrame();
    VintraMath::Mat44 move;
    move.m[3][2] = 1.0f;  // the owner's latest move: one unit along z
    struct Case {
        uint8_t teleported;
        float z;  // where the first particle is drawn, relative to its draw position
    } const cases[] = {{0, 1.0f}, {1, 0.0f}};
    for (const Case& c : cases) {
        // The move is set again for each case because the hand-off may clear it: the teleported
        // case ends with a z translation of 0.
        s.mMoveTransform = move;
        s.mTeleported = c.teleported;
        // Both root velocities are equal, so the hand-off sees no change of velocity that could
        // affect the result.
        s.mRootVelocity = Vec4(0.0f, 0.0f, 1.0f, 0.0f);
        s.mLastRootVelocity = s.mRootVelocity;
        piece->mDraw.PrepareRender();
        const Vec4 v = Vertex(Data()->verticesB, s.mParticles[0].mVertexIndex);
        EXPECT_NEAR(v.z, s.mParticles[0].mDrawPosition.z + c.z, 1e-5f) << int(c.teleported);
        EXPECT_NEAR(v.x, s.mParticles[0].mDrawPosition.x - 2.0f, 1e-5f);
        EXPECT_EQ(s.mMoveTransform.m[3][2], c.teleported ? 0.0f : 1.0f) << "a cloth not carried forgets its move";
    }
    s.mTeleported = 0;
}

TEST_F(ClothDrawTest, WithoutItsCallbackEntryNothingIsWrittenButTheBoundsAreStillSet)
{
    ClothPiece* piece = Sheet();
    Frame(1.0f / 30.0f);
    manager->FinishFrame();
    // Both copies are saved, since a hand-off writes one and swaps the two. Comparing only the
    // front one could miss a write to the other.
    std::vector<uint8_t> a(Data()->verticesA, Data()->verticesA + Data()->byteLength);
    std::vector<uint8_t> b(Data()->verticesB, Data()->verticesB + Data()->byteLength);
    // An index of -1 stands for a piece without a callback entry. The bounds set next are easy to
    // trace: y from -2 to 4 gives a centre of 1 and a half extent of 3.
    piece->mSkin.mDrawCallbackIndex = -1;
    piece->mSkin.mRenderBoundsMin = Vec4(-1.0f, -2.0f, -3.0f, 0.0f);
    piece->mSkin.mRenderBoundsMax = Vec4(1.0f, 4.0f, 3.0f, 0.0f);
    piece->mDraw.PrepareRender();
    EXPECT_EQ(std::memcmp(a.data(), Data()->verticesA, a.size()), 0);
    EXPECT_EQ(std::memcmp(b.data(), Data()->verticesB, b.size()), 0) << "nothing swapped";
    EXPECT_EQ(header.itemHeaders[0]->boundCentre.y, 1.0f);
    EXPECT_EQ(header.itemHeaders[0]->halfExtents.y, 3.0f);
    piece->mSkin.mDrawCallbackIndex = 0;
}

TEST_F(ClothDrawTest, AnOrphanDrawsFromTheParticleItWasWeldedIntoOrElseFromItself)
{
    ClothPiece* piece = Sheet();
    ClothSkinPart& s = piece->mSkin;
    Frame(1.0f / 30.0f);
    manager->FinishFrame();
    // A weld target of 0 counts as none. Particle 5 is therefore expected at 5 - 2 = 3, where
    // following the 0 to particle 0 would give -2. Particle 6 follows its target and lands at 9 -
    // 2 = 7.
    s.mParticleHot[5].mFlags |= kClothParticleOrphan;   // never welded: mWeldTarget 0
    s.mParticleHot[6].mFlags |= kClothParticleOrphan;
    s.mParticleHot[6].mWeldTarget = 9;
    // Each particle's x is its own index, so the x of a vertex tells which particle supplied it.
    for (uint32_t i = 0; i < s.mParticleCount; ++i)
        s.mParticles[i].mDrawPosition = Vec4(float(i), 0.0f, 0.0f, 0.0f);
    piece->mDraw.PrepareRender();
    EXPECT_NEAR(Vertex(Data()->verticesB, s.mParticles[5].mVertexIndex).x, 5.0f - 2.0f, 1e-5f) << "its own position";
    EXPECT_NEAR(Vertex(Data()->verticesB, s.mParticles[6].mVertexIndex).x, 9.0f - 2.0f, 1e-5f) << "its weld target's";
}

TEST_F(ClothDrawTest, APieceNeverSteppedKeepsItsConstructionNormalsThroughTheHandBacks)
{
    ClothPiece* piece = Sheet();
    // A piece off by detail is still handed to the renderer but gets no task, so no new normals
    // are calculated for it.
    piece->mSkin.mDisabledByDetail = 1;
    const Vec4 before = piece->mSkin.mParticles[9].mNormal;
    ASSERT_NEAR(ClothDot3(before, before), 1.0f, 1e-3f);
    for (int frame = 0; frame < 3; ++frame)
        Frame(1.0f / 30.0f);
    manager->FinishFrame();
    const Vec4& after = piece->mSkin.mParticles[9].mNormal;
    // The comparison is exact because the stored normal must be left untouched, not merely
    // replaced by a similar one.
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.z, before.z);
}

TEST_F(ClothDrawTest, TheCameraPullUsesTheEyeTheHookGives)
{
    // The hook is installed before the sheet exists, so each hand-off sees this eye. TearDown puts
    // the saved services back.
    GetClothServices().cameraEye = [](Vec4& out) {
        out = Vec4(0.0f, 100.0f, 0.0f, 0.0f);
        return true;
    };
    ClothPiece* piece = Sheet();
    piece->mSkin.mAdjustClothToCameraDist = 0.1f;
    piece->mSkin.mAdjustsToCamera = 1;
    for (int frame = 0; frame < 3; ++frame)
        Frame(1.0f / 30.0f);
    manager->FinishFrame();
    const ClothSkinPart& s = piece->mSkin;
    EXPECT_EQ(piece->mDraw.mCameraEye.y, 100.0f);
    // The tolerance covers the slant of the pull. For a particle 3 units to the side of an eye 100
    // units up, the y part of 0.1 is about 0.09996.
    for (uint32_t i = 0; i < 4; ++i)  // the fixed row: its simulated position is its skin at y = 0
        EXPECT_NEAR(s.mParticles[i].mDrawPosition.y - s.mParticleHot[i].mPos.y, 0.1f, 1e-3f) << i;
}

TEST_F(ClothDrawTest, ADrawnFrameUploadsTheVerticesOfThePreviousSimulationIntoTheRing)
{
    ClothPiece* piece = Sheet();
    const ClothSkinPart& s = piece->mSkin;
    for (int frame = 0; frame < 6; ++frame)
        Frame(1.0f / 30.0f);
    manager->FinishFrame();
    // The draw positions are copied now, because the frame started below computes new ones while
    // the renderer must still draw these.
    std::vector<Vec4> simulated(s.mParticleCount);  // the result of the last frame's tasks
    for (uint32_t i = 0; i < s.mParticleCount; ++i)
        simulated[i] = s.mParticles[i].mDrawPosition;
    // PrepareRender fixes what will be drawn before Update starts the next tasks. The callback is
    // then run by hand between BeginScene and EndScene, in place of a full render pass.
    manager->PrepareRender();
    manager->Update();  // the next frame's tasks run while the renderer draws
    gfx.NextFrameId();
    ASSERT_TRUE(device->BeginScene());
    TessellationParameters tessellation;
    VertexShaderVariation vertex;
    PixelShaderVariation pixel;
    (*item->drawCallback)(tessellation, vertex, pixel);
    device->EndScene();
    // The ring is chosen by vertex stride, and ringOffset tells where the callback put this
    // piece's vertices.
    const ClothRingView ring = GetClothRing(Data()->stride);
    ASSERT_NE(ring.buffer, nullptr);
    void* bytes = nullptr;
    ASSERT_TRUE(ring.buffer->Lock(Data()->ringOffset, Data()->byteLength, &bytes, 0));
    // The bytes are copied out before Unlock, since the locked pointer is valid only until then.
    std::vector<uint8_t> drawn(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + Data()->byteLength);
    ring.buffer->Unlock();
    for (uint32_t i = 0; i < s.mParticleCount; ++i) {
        const Vec4 v = Vertex(drawn.data(), s.mParticles[i].mVertexIndex);
        EXPECT_NEAR(v.x, simulated[i].x - 2.0f, 1e-5f) << i;
        EXPECT_NEAR(v.y, simulated[i].y, 1e-5f) << i;
        EXPECT_NEAR(v.z, simulated[i].z, 1e-5f) << i;
    }
}

} // namespace
