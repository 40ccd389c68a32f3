// Immediate-mode batches and the drawing services on them: merging and
// splitting, room and slot refusals, lock modes, the primitive pool, nested
// openings, the render items flushed batches become, the quad, line, circle
// and sprite writers, per-batch material values, and pixels read back from
// primitives drawn the way the frame draws them.
#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"

#include "JovTech/System/MorvekRenderer/Scene/DrawLists.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/MatSys/tests/MatSysTestSupport.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/tests/ImmediateDrawSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

using immediate_test::ImmediateDrawTest;

// Mirrors the 16 bytes that kDrawFormatColour writes for one vertex: 12 of position, then 4 of
// packed colour. The tests memcpy batch memory straight into arrays of it, so its size and member
// order must stay those of the format, or later vertices are read at the wrong offset.
struct ColourVertex {
    float x, y, z;
    uint32_t colour;
};

// Opens a screen-space quad-list batch of one textured quad and writes it.
uint32_t TexturedQuad(AssetCatalogItem* material, float x, float y, float w, float h, uint32_t colour = 0xFFFFFFFF)
{
    // The batch is returned still open, so the caller has to pass the handle to DrawEnd. Tests
    // that want to look at the state between writing and closing rely on this.
    const uint32_t batch =
        DrawBegin("quad", kPrimitiveQuadList, kDrawFormatTextured, 4, 1, material, true, nullptr, 0, nullptr, 0, false, ~0u, 0);
    // A handle of 0 means the request was refused. Nothing was opened for this quad, so its
    // corners must not be written.
    if (batch) {
        // The corners go down the left side and then up the right one, the same order in which
        // DrawQuad takes its four explicit corners.
        static const D3DXVECTOR2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        const uint32_t colours[4] = {colour, colour, colour, colour};
        DrawQuad(Vec4(x, y, 0), w, h, uv, colours);
    }
    return batch;
}

TEST_F(ImmediateDrawTest, TwoEqualQuadsMergeIntoOnePrimitiveOfFourTriangles)
{
    for (int i = 0; i < 2; ++i) {
        const uint32_t batch = TexturedQuad(plain, 10.0f * i, 0, 10, 10);
        // Handles are the slot index plus one. The second quad gets 1 again because it continues
        // the batch still pending in slot 0 instead of taking a new slot.
        ASSERT_EQ(batch, 1u);
        // A quad of 4 corners takes the room of 6 vertices.
        EXPECT_EQ(GetDrawState().writeOffset, (i + 1) * 6u * 24u);
        // With false the batch stays pending, so that a matching one can join it. Passing true
        // submits it at once, which is how other tests reach the primitive without calling
        // DrawFlush.
        DrawEnd(false, batch);
    }
    DrawFlush();
    ASSERT_EQ(GetDrawState().primitivesUsed, 1u);
    const ImmediatePrimitive& primitive = GetImmediatePrimitive(0);
    EXPECT_EQ(primitive.primitiveType, D3DPT_TRIANGLELIST);
    // Two quads of two triangles each.
    EXPECT_EQ(primitive.primitiveCount, 4u);
    EXPECT_EQ(primitive.startVertex, 0u);
    EXPECT_EQ(primitive.stride, 24u);
    ASSERT_EQ(GetSubmittedCount(), 1u);
    // Screen space, so the written bound spans both quads.
    EXPECT_FLOAT_EQ(primitive.boundCentre[0], 10.0f);
    // The quads cover x from 0 to 10 and from 10 to 20. The joint span of 0 to 20 has its centre
    // at 10 and a half extent of 10.
    EXPECT_FLOAT_EQ(primitive.halfExtents[0], 10.0f);
}

TEST_F(ImmediateDrawTest, AMatrixChangeBetweenTwoQuadsGivesTwoPrimitives)
{
    struct Case {
        bool setMatrix;
        uint32_t primitives;
    };
    // The case without a matrix change is the control: the same two quads then merge into one
    // primitive, so the second primitive in the other case can come only from DrawSetMatrix.
    for (const Case& c : {Case{false, 1}, Case{true, 2}}) {
        ResetFrame();
        // The quad is opened and written while the argument is evaluated, and DrawEnd then closes
        // it but leaves it pending.
        DrawEnd(false, TexturedQuad(plain, 0, 0, 4, 4));
        if (c.setMatrix) {
            VintraMath::Mat44 moved;
            moved.m[3][0] = 1e-4f;
            DrawSetMatrix(moved); // the first batch goes before the matrix changes
            EXPECT_EQ(GetDrawState().primitivesUsed, 1u);
            // The submitted item must hold the matrix its vertices were written under. A flush
            // made after the new matrix was stored would show 0.0001 here.
            EXPECT_EQ(GetImmediatePrimitive(0).renderItem->header->world.m[3][0], 0.0f);
        }
        DrawEnd(false, TexturedQuad(plain, 0, 0, 4, 4));
        DrawFlush();
        EXPECT_EQ(GetDrawState().primitivesUsed, c.primitives) << c.setMatrix;
    }
}

TEST_F(ImmediateDrawTest, ARequestWithoutRoomOrSpareBytesIsRefused)
{
    const uint32_t size = GetDrawState().bufferSize;
    struct Case {
        uint32_t vertices;   // format 12: 16 bytes each
        bool accepted;
    };
    // With a 65536-byte buffer, (65536 - 100) / 16 is 4089 in whole numbers. One more is 4090
    // vertices or 65440 bytes, which leaves 96 and is refused; one less is 4088 vertices or 65408
    // bytes, which leaves 128 and is accepted.
    const Case cases[] = {
        {size / 16, false},               // the whole buffer
        {(size - 100) / 16 + 1, false},   // fewer than 100 bytes left
        {(size - 100) / 16 - 1, true},
    };
    for (const Case& c : cases) {
        // Each case needs an empty buffer, since room taken by an earlier batch would shift the
        // limit being measured.
        ResetFrame();
        const uint32_t batch = DrawBegin("big", 1, kDrawFormatColour, c.vertices, c.vertices, plain, false, nullptr, 0,
                                         nullptr, 0, false, ~0u, 0);
        EXPECT_EQ(batch != 0, c.accepted) << c.vertices;
        if (batch)
            DrawEnd(false, batch);
    }
    // A format of no size refuses without touching a pending batch.
    ResetFrame();
    DrawEnd(false, TexturedQuad(plain, 0, 0, 1, 1));
    EXPECT_EQ(DrawBegin("none", 1, 0, 1, 1, plain, true, nullptr, 0, nullptr, 0, false, ~0u, 0), 0u);
    // The one pending batch is the quad from before the refused request, neither submitted nor
    // lost.
    EXPECT_EQ(GetDrawState().pendingBatches, 1u);
}

TEST_F(ImmediateDrawTest, TheFirstLockOfAFrameDiscardsAndLaterOnesDoNotOverwrite)
{
    const uint32_t first = GetDrawState().activeBuffer;
    DrawEnd(false, TexturedQuad(plain, 0, 0, 1, 1));
    // Discarding lets the driver hand out fresh memory while the GPU may still be reading the old
    // contents. It suits the first lock, when nothing written this frame can be lost.
    EXPECT_EQ(GetDrawState().lastLockFlags, uint32_t(D3DLOCK_DISCARD));
    DrawEnd(false, TexturedQuad(plain, 0, 0, 1, 1));
    // The first quad's vertices are already in this buffer, so a second discard would throw them
    // away. No-overwrite promises to leave them alone and write behind them.
    EXPECT_EQ(GetDrawState().lastLockFlags, uint32_t(D3DLOCK_NOOVERWRITE));
    EXPECT_FALSE(GetDrawState().bufferLocked);
    DrawReset();
    // There are two buffers, numbered 0 and 1, and the exclusive or picks the other one. Writing
    // starts again at its beginning, which is why the next lock may discard.
    EXPECT_EQ(GetDrawState().activeBuffer, first ^ 1);
    EXPECT_EQ(GetDrawState().writeOffset, 0u);
    // Both quads had merged, hence one primitive. The count is not restarted here because the
    // frame id has not advanced; the tests that expect a restart call NextFrameId before
    // DrawReset.
    EXPECT_EQ(GetDrawState().primitivesUsed, 1u); // the reset flushed the pending batch
    DrawEnd(false, TexturedQuad(plain, 0, 0, 1, 1));
    EXPECT_EQ(GetDrawState().lastLockFlags, uint32_t(D3DLOCK_DISCARD));
}

// Openings nest: each takes the next slot and the writers fill the innermost
// one, so that no batch's vertices land in another's range.
TEST_F(ImmediateDrawTest, NestedOpeningsKeepTheirOwnRangesAndAFifthIsRefused)
{
    uint32_t handles[4];
    for (uint32_t i = 0; i < 4; ++i) {
        handles[i] = DrawBegin("nest", 2, kDrawFormatColour, 2, 1, plain, false, nullptr, 0, nullptr, 0, false, ~0u, 0);
        ASSERT_EQ(handles[i], i + 1);
        // The loop index is stored in the low bits of the colour, so a vertex that lands in the
        // wrong batch can be recognised when the memory is read back.
        DrawVertex(Vec4(float(i), 0, 0), 0xFF000000u | i);
    }
    // All four slots are open at this point, so there is none to hand out and the answer is 0.
    EXPECT_EQ(DrawBegin("fifth", 2, kDrawFormatColour, 2, 1, plain, false, nullptr, 0, nullptr, 0, false, ~0u, 0), 0u);
    // Close from the inside out, each batch writing its second vertex last.
    for (int i = 3; i >= 0; --i) {
        // Vertices go to the innermost open batch, so this one belongs to batch i only because
        // those opened after it are already closed. Closing in the opening order would send it
        // elsewhere.
        DrawVertex(Vec4(float(i), 1, 0), 0xFF000000u | uint32_t(i));
        DrawEnd(false, handles[i]);
    }
    for (uint32_t i = 0; i < 4; ++i) {
        const DrawBatch& batch = GetDrawBatch(i);
        ColourVertex v[2];
        std::memcpy(v, batch.startPointer, sizeof v);
        // Two vertices of 16 bytes take 32 per batch, so the ranges start at 0, 32, 64 and 96 even
        // though the second vertices were written in reverse order.
        EXPECT_EQ(batch.startOffset, i * 32u);
        EXPECT_EQ(v[0].colour, 0xFF000000u | i);
        EXPECT_EQ(v[1].colour, 0xFF000000u | i);
        EXPECT_EQ(v[1].y, 1.0f);
    }
    // More vertices than declared are not written past the batch's room.
    const uint32_t batch = DrawBegin("over", 2, kDrawFormatColour, 2, 1, plain, false, nullptr, 0, nullptr, 0, false, ~0u, 0);
    ASSERT_NE(batch, 0u);
    // Three vertices go into room for two. The third is ignored, and the write pointer stops
    // exactly at the end of the batch.
    for (int i = 0; i < 3; ++i)
        DrawVertex(Vec4(9, 9, 9), 0);
    EXPECT_EQ(CurrentWriteBatch()->writePointer, CurrentWriteBatch()->writeEnd);
    DrawEnd(false, batch);
    EXPECT_EQ(CurrentWriteBatch(), nullptr);
}

TEST_F(ImmediateDrawTest, The613thBatchOfAViewIsDroppedAndANewFrameStartsThePoolAgain)
{
    // By the test's name this makes 613 batches. At 32 bytes each they need 19616 bytes, so the
    // primitive pool runs out long before the 65536-byte buffer does.
    for (uint32_t i = 0; i < kImmediatePrimitivePoolSize + 1; ++i) {
        const uint32_t batch = DrawBegin("line", 2, kDrawFormatColour, 2, 1, plain, false, nullptr, 0, nullptr, 0, false, ~0u, 0);
        // Even the batch that will be dropped gets a valid handle. The pool limit applies when a
        // batch is submitted, not when it is opened.
        ASSERT_NE(batch, 0u) << i;
        DrawVertex(Vec4(0, 0, 0), 0);
        DrawVertex(Vec4(1, 0, 0), 0);
        // Submitting each line at once keeps them from merging, so that every one asks for a
        // record of its own.
        DrawEnd(true, batch);
    }
    EXPECT_EQ(GetDrawState().primitivesUsed, kImmediatePrimitivePoolSize);
    EXPECT_EQ(GetDrawState().batchesDropped, 1u);
    EXPECT_EQ(GetSubmittedCount(), kImmediatePrimitivePoolSize);
    // The records keep their render items across frames.
    RenderItem* first = GetImmediatePrimitive(0).renderItem;
    // The id has to advance before DrawReset for the pool to start again at record 0.
    gfx.NextFrameId();
    DrawReset();
    DrawEnd(true, TexturedQuad(plain, 0, 0, 1, 1));
    EXPECT_EQ(GetDrawState().primitivesUsed, 1u);
    EXPECT_EQ(GetImmediatePrimitive(0).renderItem, first);
}

// A slot's render item serves batches of any material frame after frame:
// it culls as the batch's material says (clockwise without a "CullMode")
// and forgets the shaders it picked for another material.
TEST_F(ImmediateDrawTest, AReusedRenderItemCullsAndPicksItsShadersAsItsNewMaterialSays)
{
    AssetCatalogItem* other = AssetCatalog::FindItem(NameCrc("ColAlpha.material"), kMaterialAssetType);
    ASSERT_NE(other, nullptr);
    // The returned pointer leads to the material's stored value. The blend test below passes 0 and
    // still reads 6, so the argument does not replace an existing value; the 1 is therefore also
    // written through the pointer.
    int* cull = SetMaterialInt(other, "CullMode", 1);
    ASSERT_NE(cull, nullptr);
    *cull = 1;
    struct Step {
        AssetCatalogItem* material;
        uint8_t cullMode;
        bool shadersForgotten;
    };
    // Staying on a material keeps the picked shaders, and switching in either direction drops
    // them. The last step returns to plain and must get cull mode 2 back, not the 1 left by the
    // other material.
    const Step steps[] = {{plain, 2, true}, {plain, 2, false}, {other, 1, true}, {other, 1, false}, {plain, 2, true}};
    RenderItem* item = nullptr;
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        gfx.NextFrameId();
        DrawReset();
        DrawEnd(true, TexturedQuad(steps[i].material, 0, 0, 1, 1));
        ASSERT_EQ(GetDrawState().primitivesUsed, 1u);
        RenderItem* drawn = GetImmediatePrimitive(0).renderItem;
        ASSERT_NE(drawn, nullptr);
        if (item) {
            EXPECT_EQ(drawn, item);
        }
        item = drawn;
        EXPECT_EQ(item->cullMode, steps[i].cullMode);
        // A key of ~0u stands for no shaders picked yet. The 7 stored at the end of the previous
        // step survives if the material is the same and is replaced if it changed.
        EXPECT_EQ(item->ownCacheKey == ~0u, steps[i].shadersForgotten);
        item->ownCacheKey = 7;   // as a draw leaves it once it has picked its shaders
    }
}

TEST_F(ImmediateDrawTest, TheRenderItemTakesItsListsNameBiasAndSpotLightFlagFromTheBatch)
{
    struct Case {
        uint32_t materialFlags;
        bool screenSpace;
        uint32_t lists;
        bool noSpotLights;
    };
    // The fourth case shows that refraction takes precedence: with the alpha flag and screen space
    // also set, the item still goes to list 0x100 alone.
    const Case cases[] = {
        {0, true, 0x400, true},
        {0, false, 0x1, true},
        {kMaterialAlpha, false, 0x10, true},
        {kMaterialRefractive | kMaterialAlpha, true, 0x100, true},
        {kMaterialDecal, false, 0x800000, true},
        {kMaterialSpotLights, false, 0x1, false},
    };
    for (const Case& c : cases) {
        ResetFrame();
        plainMaterial->flags = c.materialFlags;
        plainMaterial->alphaSortBias = 0.25f;
        // The null name, the 0.5 bias and the two masks 0x3 and 0x4 are all checked on the
        // resulting item below.
        const uint32_t batch = DrawBegin(nullptr, 2, kDrawFormatColour, 2, 1, plain, c.screenSpace, nullptr, 0, nullptr, 0.5f,
                                         false, 0x3, 0x4);
        ASSERT_NE(batch, 0u);
        DrawVertex(Vec4(0, 0, 0), 0);
        DrawVertex(Vec4(1, 2, 3), 0);
        DrawEnd(true, batch);
        const ImmediatePrimitive& primitive = GetImmediatePrimitive(0);
        ASSERT_NE(primitive.renderItem, nullptr);
        const RenderItemHeader& header = *primitive.renderItem->header;
        EXPECT_EQ(header.flags, c.lists) << c.materialFlags;
        EXPECT_EQ((header.itemFlags2 & 0x800) != 0, c.noSpotLights) << c.materialFlags;
        // A screen-space batch keeps the projection it was flushed with; a
        // world-space one takes the view's when it draws.
        EXPECT_EQ((header.itemFlags & kItemOwnProjection) != 0, c.screenSpace) << c.materialFlags;
        // Its box is in pixels: every view it is tested in sees it.
        EXPECT_EQ((header.itemFlags & kItemAlwaysVisible) != 0, c.screenSpace) << c.materialFlags;
        // The material's bias of 0.25 and the batch's 0.5 are added together.
        EXPECT_FLOAT_EQ(header.sortBias, 0.75f);
        EXPECT_EQ(header.lightGroupMask[0], 0x3u);
        EXPECT_EQ(header.lightGroupMask[1], 0x4u);
        // A batch opened without a name gets this one.
        EXPECT_STREQ(primitive.renderItem->debugName, "dynamic draw");
        EXPECT_EQ(primitive.renderItem->immediate, &primitive);
        EXPECT_EQ(primitive.renderItem->material, plain);
        EXPECT_FLOAT_EQ(header.boundCentre.y, 1.0f);
        // The vertices (0, 0, 0) and (1, 2, 3) bound the box, giving a centre of 1 in y and a half
        // extent of 1.5 in z.
        EXPECT_FLOAT_EQ(header.halfExtents.z, 1.5f);
    }
    plainMaterial->flags = 0;
}

TEST_F(ImmediateDrawTest, ABatchWithoutAMaterialIsNotDrawn)
{
    DrawEnd(true, TexturedQuad(nullptr, 0, 0, 1, 1));
    EXPECT_EQ(GetDrawState().primitivesUsed, 0u);
    // The batch is counted as dropped without using up a record of the pool.
    EXPECT_EQ(GetDrawState().batchesDropped, 1u);
    EXPECT_EQ(GetSubmittedCount(), 0u);
}

TEST_F(ImmediateDrawTest, AScreenSpaceQuadBatchCoversExactlyItsPixelRectangle)
{
    DrawEnd(true, TexturedQuad(plain, 16, 8, 24, 16, 0xFF00FF00));
    ASSERT_EQ(GetDrawState().primitivesUsed, 1u);
    DrawPrimitives(1);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 48; ++x) {
            // The right and bottom edges are exclusive: 16 + 24 = 40 and 8 + 16 = 24. The scan
            // runs eight pixels past both, so a quad one pixel too large or shifted would show up.
            const bool inside = x >= 16 && x < 40 && y >= 8 && y < 24;
            const renderer_test::Pixel expected = inside ? renderer_test::Pixel{0, 255, 0, 255} : renderer_test::Pixel{0, 0, 0, 255};
            ASSERT_EQ(ReadPixel(x, y), expected) << x << ", " << y;
        }
    }
}

// --- The drawing services -------------------------------------------------

TEST_F(ImmediateDrawTest, AQuadWritesItsCornersAsTwoTriangles)
{
    const uint32_t batch = DrawBegin("abcd", kPrimitiveQuadList, kDrawFormatColour, 4, 1, plain, false, nullptr, 0, nullptr, 0,
                                     false, ~0u, 0);
    ASSERT_NE(batch, 0u);
    const Vec4 a(0, 0, 0), b(0, 1, 0), c(1, 1, 0), d(1, 0, 0);
    DrawQuad(a, b, c, d, 0xA, 0xB, 0xC, 0xD);
    ColourVertex v[6];
    // The vertices are copied out while the batch is still open, before DrawEnd gives up the lock.
    std::memcpy(v, GetDrawBatch(0).startPointer, sizeof v);
    // The triangles are A, B, C and D, A, C. They share the diagonal from A to C and wind the same
    // way, so culling treats both halves alike.
    const uint32_t expected[6] = {0xA, 0xB, 0xC, 0xD, 0xA, 0xC};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(v[i].colour, expected[i]) << i;
    EXPECT_EQ(v[3].x, 1.0f);
    EXPECT_EQ(v[3].y, 0.0f);
    DrawEnd(false, batch);
}

TEST(PackColour, ComponentsAreClampedAndRounded)
{
    // The input is red, green, blue, alpha, and the result has alpha in the top byte. 0.5 * 255 is
    // 127.5, which rounds up to 0x80.
    EXPECT_EQ(PackColour(Vec4(1, 0.5f, 0, 1)), 0xFFFF8000u);
    // 2 is clamped to 0xFF and -1 to 0, while 0.25 * 255 = 63.75 rounds to 0x40. Without the clamp
    // a component could spill into its neighbour's byte.
    EXPECT_EQ(PackColour(Vec4(2, -1, 0.25f, 0.5f)), 0x80FF0040u);
}

TEST_F(ImmediateDrawTest, DebugLinesPickTheirMaterialByAlphaAndGatherUnderOneMatrix)
{
    const Vec4 opaque(1, 0, 0, 1), half(1, 0, 0, 0.5f);
    DrawDebugLine("l", Vec4(0, 0, 0), Vec4(1, 0, 0), opaque, opaque);
    EXPECT_EQ(GetDrawBatch(0).material, gfx.GetColOpaqueMaterial());
    DrawDebugLine("l", Vec4(0, 0, 0), Vec4(1, 0, 0), opaque, half);
    // One end below full alpha is enough to pick the alpha material. The change of material also
    // ends the opaque batch, which is why slot 0 now shows the new one.
    EXPECT_EQ(GetDrawBatch(0).material, gfx.GetColAlphaMaterial());
    DrawFlush();
    EXPECT_EQ(GetDrawState().primitivesUsed, 2u);

    // Two lines in a row are one batch; a matrix change submits the first.
    ResetFrame();
    DrawDebugLine("l", Vec4(0, 0, 0), Vec4(1, 0, 0), opaque, opaque);
    DrawDebugLine("l", Vec4(0, 1, 0), Vec4(1, 1, 0), opaque, opaque);
    EXPECT_EQ(GetDrawBatch(0).primitiveCount, 2u);
    // Both lines are still pending, so the single primitive counted after the matrix call is the
    // pair.
    EXPECT_EQ(GetDrawState().primitivesUsed, 0u);
    DrawSetMatrixIdentity();
    EXPECT_EQ(GetDrawState().primitivesUsed, 1u);
    DrawDebugLine("l", Vec4(0, 0, 0), Vec4(1, 0, 0), opaque, opaque);
    DrawFlush();
    EXPECT_EQ(GetDrawState().primitivesUsed, 2u);
}

TEST_F(ImmediateDrawTest, TwoDebugLinesUnderOneMatrixAreOneBatchInTheReadBack)
{
    // The camera's view-projection is the identity: world units are clip units.
    const Vec4 red(1, 0, 0, 1), blue(0, 0, 1, 1);
    DrawDebugLine("h", Vec4(-1, 0.5f, 0.5f), Vec4(1, 0.5f, 0.5f), red, red);
    DrawDebugLine("v", Vec4(-0.5f, -1, 0.5f), Vec4(-0.5f, 1, 0.5f), blue, blue);
    DrawFlush();
    ASSERT_EQ(GetDrawState().primitivesUsed, 1u);
    EXPECT_EQ(GetImmediatePrimitive(0).primitiveType, D3DPT_LINELIST);
    EXPECT_EQ(GetImmediatePrimitive(0).primitiveCount, 2u);
    DrawPrimitives(1);
    // y = 0.5 in clip space is row 16 of 64; x = -0.5 is column 16.
    int red_hits = 0, blue_hits = 0;
    // Row 16 begins exactly where the line lies, so rasterisation may pick the row on either side
    // and both are accepted. Starting at 30 keeps the samples clear of the crossing near (16, 16),
    // where blue is drawn over red.
    for (int x = 30; x < 60; ++x)
        red_hits += ReadPixel(x, 15) == renderer_test::Pixel{255, 0, 0, 255} || ReadPixel(x, 16) == renderer_test::Pixel{255, 0, 0, 255};
    for (int y = 30; y < 60; ++y)
        blue_hits += ReadPixel(15, y) == renderer_test::Pixel{0, 0, 255, 255} || ReadPixel(16, y) == renderer_test::Pixel{0, 0, 255, 255};
    EXPECT_EQ(red_hits, 30);
    EXPECT_EQ(blue_hits, 30);
    EXPECT_EQ(ReadPixel(40, 40), (renderer_test::Pixel{0, 0, 0, 255}));
}

TEST_F(ImmediateDrawTest, AMaterialQuadSwapsItsBlendModeInAndOutOfTheSharedMaterial)
{
    // The immediate materials have to be set up before the colour material is asked for.
    gfx.EnsureImmediateMaterials();
    AssetCatalogItem* colour = gfx.GetImmediateColourMaterial();
    ASSERT_NE(colour, nullptr);
    // This is the address of the value inside the shared material, which the patches must point
    // at. The 0 passed here does not displace the 6 already stored.
    int* own = SetMaterialInt(colour, "DestBlend", 0);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(*own, 6);
    static const D3DXVECTOR2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const Vec4 corners[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    for (const auto& [flags, blend] : {std::pair<uint32_t, int>{kQuadAdditive, 2}, std::pair<uint32_t, int>{0, 6}}) {
        gfx.DrawMaterialQuad("m", nullptr, corners, uv, Vec4(1, 1, 1, 1), flags, 0, 0.0f);
        PropertyPatch* patches = GetDrawBatch(0).overrides;
        ASSERT_NE(patches, nullptr);
        // The patch has to aim at the shared value itself, or swapping it in would not change what
        // the material draws with.
        EXPECT_EQ(patches->mattribValue, own);
        SwapInPropertyPatches(patches);
        EXPECT_EQ(*own, blend) << flags;
        // Swapping out restores the previous value. If it were skipped, the additive 2 would stay
        // in the shared material and affect whatever uses it next.
        SwapOutPropertyPatches(patches);
        EXPECT_EQ(*own, 6) << flags;
    }
    DrawFlush();
    // Each material quad is a batch of its own.
    EXPECT_EQ(GetDrawState().primitivesUsed, 2u);
}

TEST_F(ImmediateDrawTest, ATransformedCircleWithoutAMatrixDrawsThePlainCircle)
{
    const Vec4 white(1, 1, 1, 1);
    for (bool outline : {true, false}) {
        std::vector<uint8_t> written[2];
        for (int pass = 0; pass < 2; ++pass) {
            // Starting from offset 0 in both passes makes the bytes up to writeOffset those of one
            // circle, so the two copies can be compared directly.
            ResetFrame();
            if (pass == 0)
                gfx.DrawDebugCircle("c", 2.0f, white, white, outline, false);
            else
                gfx.DrawDebugCircleTransformed("c", 2.0f, white, white, outline, nullptr, false);
            const ImmediatePrimitive& primitive = GetImmediatePrimitive(0);
            ASSERT_EQ(GetDrawState().primitivesUsed, 1u);
            EXPECT_EQ(primitive.primitiveCount, 20u);
            EXPECT_EQ(primitive.primitiveType, outline ? D3DPT_LINESTRIP : D3DPT_TRIANGLEFAN);
            written[pass] = ReadDynamicBuffer(GetDrawState().activeBuffer, 0, GetDrawState().writeOffset);
        }
        EXPECT_EQ(written[0], written[1]) << outline;
        // A strip of 20 lines needs 21 vertices and a fan of 20 triangles needs 22. At 16 bytes
        // each that is 336 and 352 bytes.
        EXPECT_EQ(written[0].size(), (outline ? 21u : 22u) * 16u);
    }
}

TEST_F(ImmediateDrawTest, ACentredSpriteOfATextureCoversItsScaledRectangle)
{
    AssetCatalogItem* texture = MakeTexture("sprite.dds", 64, 32);
    gfx.DrawSprite("s", texture, 100, 100, 2.0f, nullptr, kQuadCentred, 0);
    const DrawBatch& batch = GetDrawBatch(0);
    // The 64 x 32 texture at scale 2 measures 128 x 64 pixels. Centred on (100, 100) it reaches
    // from 36 to 164 across and from 68 to 132 down.
    EXPECT_EQ(batch.boundMin[0], 36.0f);
    EXPECT_EQ(batch.boundMax[0], 164.0f);
    EXPECT_EQ(batch.boundMin[1], 68.0f);
    EXPECT_EQ(batch.boundMax[1], 132.0f);
    EXPECT_TRUE(batch.screenSpace);
    // The texture reaches the batch as its override of "BaseTexture".
    ASSERT_NE(batch.overrides, nullptr);
    ASSERT_NE(batch.overrides->next, nullptr);
    AssetCatalogItem* patched = nullptr;
    // The patch stores the raw bytes of its value, here a pointer, so it is copied out instead of
    // being read through a cast. The texture is the second patch in the list.
    std::memcpy(&patched, batch.overrides->next->value, sizeof patched);
    EXPECT_EQ(patched, texture);
}

TEST_F(ImmediateDrawTest, TheHundredAndFirstOverrideOfAFrameGrowsThePool)
{
    int destination = 0;
    // The same destination is used throughout, yet every call takes a node of its own, so 100
    // calls fill the pool exactly.
    for (int i = 0; i < 100; ++i)
        gfx.OverrideDynamicDrawMaterialProperty(&destination, &i, sizeof i);
    EXPECT_EQ(gfx.GetDynamicOverridePoolSize(), 100u);
    const int value = 100;
    PropertyPatch* node = gfx.OverrideDynamicDrawMaterialProperty(&destination, &value, sizeof value);
    EXPECT_EQ(gfx.GetDynamicOverridePoolSize(), 200u);
    EXPECT_EQ(node->size, 4u);
    gfx.ResetDynamicOverrides();
    gfx.OverrideDynamicDrawMaterialProperty(&destination, &value, sizeof value);
    // The reset makes the nodes available again but keeps the enlarged pool, so a later frame of
    // the same size need not grow it.
    EXPECT_EQ(gfx.GetDynamicOverridePoolSize(), 200u);
    // A value of 17 bytes is refused with null. The refusal must come before any copying, because
    // the int passed here has just four bytes to read.
    EXPECT_EQ(gfx.OverrideDynamicDrawMaterialProperty(&destination, &value, 17), nullptr);
}

} // namespace
