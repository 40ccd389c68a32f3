// Drawing a render item on the renderer's device: a screen quad with a
// wired test material drawn by the lit draw, compared by its read-back
// pixels, with the fade blend, the occlusion skip, the sector stencil and
// the device's state tables put back after every draw.
#include "JovTech/System/MorvekRenderer/MatSys/tests/MatSysDeviceTest.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"

#include "JovTech/System/MorvekRenderer/ActiveView.h"
#include "JovTech/System/MorvekRenderer/DrawLists.h"
#include "JovTech/System/MorvekRenderer/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/View.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/OcclusionQueryStore.h"
#include "JovTech/System/MorvekRenderer/RenderItem.h"
#include "JovTech/System/MorvekRenderer/RenderItemLighting.h"
#include "JovTech/System/MorvekRenderer/ScenePasses.h"

#include <OpenGL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using namespace Morvek;
using renderer_test::Pixel;

// SetUp builds all that a draw needs: a pack with one vertex and one pixel shader, a material
// wired to it, catalog entries for both and a screen quad carrying the material. Draw clears to
// blue, draws the quad in a chosen render phase and returns the centre pixel, while the recording
// device keeps the calls, so one draw can be checked by colour, by state changes and by restored
// defaults. The catalog, material registry, item pool and gpMorvekGfx are shared by the process,
// so TearDown has to undo them in order. The last test needs no device and checks a freshly
// allocated record.
const char* const kVertexRows = "vs_2_0\n dcl_position v0\n dcl_texcoord0 v1\n mov oPos, v0\n mov oT0, v1";
// The material's colour with the draw's fade as its alpha.
const char* const kPixelRows = "ps_2_0\n mov r0, c0\n mov r0.w, c1.x\n mov oC0, r0";

class RenderItemDrawTest : public renderer_test::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a literal.
        char pattern[] = "/tmp/itemdraw_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
        // The catalog is given relative paths, so the test works inside its own empty directory
        // until TearDown returns to the old one.
        mOldDir = std::filesystem::current_path();
        std::filesystem::current_path(mRoot);
        std::filesystem::create_directories("LevelPacks");
        ResetDefAssetRegistry();
        RegisterBuiltinAssetTypes();
        AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
        InstallMaterialAssetHandlers();
        MaterialRegistry::Instance().Reset();
        mSavedGfx = gpMorvekGfx;
        gpMorvekGfx = &mGfx;
        mGfx.NextFrameId();
        InitRenderItemPool();

        // The names are bound to the registers the shader rows read: gColour to c0 and gFade to
        // c1. The vertex rows pass the position straight through and do not read
        // gLocalToProjection.
        const std::string pack = shaderpack::WriteVariationPack(
            {{'v', "U1", matsys_test::Build(kVertexRows, {{"gLocalToProjection", 8}})},
             {'p', "U1", matsys_test::Build(kPixelRows, {{"gColour", 0}, {"gFade", 1}})}});
        mPack = LoadVariationPack(&MaterialRegistry::Instance(), nullptr, nullptr, pack.data(), pack.size());
        ASSERT_NE(mPack, nullptr) << LastVariationPackError();
        // The catalog key leaves off the extension that the material text below gives its shader.
        AssetCatalog::GetOrAddItem(NameCrc("Shared/Shaders/Quad"), ASSET_TYPE_SHADERVARIATIONFILE_D, 0, mPack,
                                   uint32_t(pack.size()));
        const std::string text = matsys_test::LitMaterial(
            "Red", matsys_test::Property("gColour", "rgba", "1 0 0 1") + matsys_test::Property("CullMode", "int", "1"),
            {"gColour"}, "Shared/Shaders/Quad.fx");
        mMaterial = MaterialRegistry::Instance().LoadMaterial(text.data(), text.size());
        ASSERT_NE(mMaterial, nullptr);
        mMaterial->Wire();
        // Items refer to a material through its catalog entry, not directly, so the loaded
        // material is entered here for SetMaterial.
        mMaterialItem = AssetCatalog::GetOrAddItem(NameCrc("Red.material"), kMaterialAssetType, 0, mMaterial, sizeof(Material));

        mItem = AllocRenderItem(0);
        ASSERT_TRUE(RenderItem::SetupScreenQuadNdc(mItem, 64, 64, 0, 0, 0, 0, 0.5f, false));
        RenderItem::SetMaterial(mItem, mMaterialItem);
        mItem->header->itemFlags |= kItemOwnProjection;   // the quad is already in device coordinates
    }
    void TearDown() override
    {
        mGfx.SetQueryStore(nullptr);   // its queries go before the device
        // Pool items may still point at the instance and the material, so the pool is reset before
        // either is freed.
        InitRenderItemPool();
        mInstance.reset();
        gpMorvekGfx = mSavedGfx;
        MaterialRegistry::Instance().Reset();
        // An assertion that fails in SetUp can leave this null.
        if (mMaterial)
            MaterialPools::Instance().FreeMaterial(mMaterial);
        delete mPack;
        AssetCatalog::Shutdown();
        ResetDefAssetRegistry();
        // Step out of the temporary directory before it is deleted.
        std::filesystem::current_path(mOldDir);
        std::filesystem::remove_all(mRoot);
        DeviceTest::TearDown();
    }

    // Clears to blue, draws the item in the phase and reads the centre.
    Pixel Draw(int phase = 5, AssetCatalogItem* overrideMaterial = nullptr)
    {
        // An EXPECT, since a fatal assertion can only be used in a function that returns void.
        EXPECT_TRUE(device->BeginScene());
        device->Clear(kClearTarget | kClearDepth, 0, 0, 1, 1, 0, 0);
        SetPassDefaultRenderStates();
        mGfx.renderPhase = phase;
        // Dropped after the clear and the pass defaults, so the log holds just the calls made by
        // the item's draw.
        recorded->ClearCalls();
        RenderItem::DrawWithLighting(mItem, overrideMaterial);
        device->EndScene();
        // Waits until the drawing has completed before the pixel is read.
        glFinish();
        return ReadPixel(32, 32);
    }

    // The item belongs to an instance (its fade counts) with the given fade byte.
    void Fade(uint8_t alpha)
    {
        // A second call frees the earlier instance, so the item's pointer has to be renewed along
        // with it.
        mInstance = std::make_unique<ModelInstance>();
        mItem->instance = mInstance.get();
        mItem->header->alpha = alpha;
    }

    void ExpectDefaultsRestored()
    {
        // Checked in two ways: no revert is left pending, and the listed states read the same as
        // their defaults.
        EXPECT_EQ(device->GetRevertCount(), 0);
        for (D3DRENDERSTATETYPE state : {D3DRS_CULLMODE, D3DRS_ALPHABLENDENABLE, D3DRS_ZWRITEENABLE, D3DRS_STENCILENABLE,
                                         D3DRS_STENCILREF, D3DRS_SRCBLEND, D3DRS_DESTBLEND})
            EXPECT_EQ(device->GetCurrentRenderState(state), device->GetDefaultRenderState(state)) << state;
    }

    static bool Near(const Pixel& a, const Pixel& b)
    {
        // Alpha is left out of the comparison. Three steps per channel allow for rounding in the
        // blend.
        for (int i = 0; i < 3; ++i)
            if (std::abs(int(a[i]) - int(b[i])) > 3)
                return false;
        return true;
    }

    MorvekGfx mGfx;
    MorvekGfx* mSavedGfx = nullptr;
    ShaderVariationPack* mPack = nullptr;
    Material* mMaterial = nullptr;
    AssetCatalogItem* mMaterialItem = nullptr;
    RenderItem* mItem = nullptr;
    std::unique_ptr<ModelInstance> mInstance;
    std::filesystem::path mRoot, mOldDir;
};

TEST_F(RenderItemDrawTest, ALitQuadDrawsItsMaterialAndPutsTheStatesBack)
{
    // The setup alone has already put the item on the opaque list, before any draw.
    EXPECT_EQ(mItem->header->flags, uint32_t(kListOpaque));
    EXPECT_EQ(mItem->cullMode, 1);   // from the material's "CullMode"
    const Pixel got = Draw();
    EXPECT_TRUE(Near(got, Pixel{255, 0, 0, 255})) << int(got[0]) << " " << int(got[1]) << " " << int(got[2]);
    EXPECT_NE(mItem->ownVertex, nullptr);
    EXPECT_EQ(mItem->ownCacheKey, 0u);
    ExpectDefaultsRestored();
    // No blending for an opaque item.
    const std::vector<std::string> states = recorded->CallsOf({"SetRenderState"});
    // State 27 is D3DRS_ALPHABLENDENABLE; it must not be switched on for an unfaded item.
    EXPECT_EQ(std::find(states.begin(), states.end(), "SetRenderState(27, 1)"), states.end());
}

TEST_F(RenderItemDrawTest, AFadedItemBlendsWithDepthWriteOff)
{
    Fade(128);
    const Pixel got = Draw();
    // The fade is 128/255, about 0.502: red gets 255 x 0.502 = 128 and the blue behind it keeps
    // 255 x 0.498 = 127.
    EXPECT_TRUE(Near(got, Pixel{128, 0, 127, 255})) << int(got[0]) << " " << int(got[1]) << " " << int(got[2]);
    const std::vector<std::string> states = recorded->CallsOf({"SetRenderState"});
    EXPECT_NE(std::find(states.begin(), states.end(), "SetRenderState(27, 1)"), states.end());   // blend on
    EXPECT_NE(std::find(states.begin(), states.end(), "SetRenderState(14, 0)"), states.end());   // depth write off
    ExpectDefaultsRestored();

    // Full alpha brings back the plain red, with no blue showing through.
    Fade(255);
    EXPECT_TRUE(Near(Draw(), Pixel{255, 0, 0, 255}));
}

TEST_F(RenderItemDrawTest, SectorStencilOfTheMainViewFollowsTheModelsStencilValue)
{
    Fade(255);
    // The view outlives the test: the active view keeps pointing at it.
    static View* main = new View("SceneP1");
    MorvekRenderer* saved = gpMorvekRenderer;
    auto renderer = std::make_unique<MorvekRenderer>();
    gpMorvekRenderer = renderer.get();
    // The same view fills the scene slot and is made active, so the draw counts as one of the main
    // view.
    renderer->GetFrameContext().viewSlots[kSceneViewSlot] = main;
    SetActiveView(main, 0, 0);
    struct Case {
        uint32_t stencil;
        bool stencilled;
    };
    const Case cases[] = {{254, true}, {255, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stencil);
        mInstance->stencilValue = c.stencil;
        Draw(3);
        const std::vector<std::string> states = recorded->CallsOf({"SetRenderState"});
        // Integer division: 254 / 25 gives a stencil reference of 10. The value 255 must leave the
        // stencil off, and for 0 only the enable is checked.
        const std::string reference = "SetRenderState(57, " + std::to_string(c.stencil / 25) + ")";
        EXPECT_EQ(std::find(states.begin(), states.end(), "SetRenderState(52, 1)") != states.end(), c.stencilled);
        if (c.stencil != 0) {
            EXPECT_EQ(std::find(states.begin(), states.end(), reference) != states.end(), c.stencilled);
        }
        ExpectDefaultsRestored();
    }
    // Emptied before the renderer is destroyed at the end of the test, as the static view lives
    // on.
    renderer->GetFrameContext().viewSlots[kSceneViewSlot] = nullptr;
    gpMorvekRenderer = saved;
}

TEST_F(RenderItemDrawTest, AnItemWhoseOcclusionQueryFoundItHiddenIsSkippedInTheOpaquePass)
{
    auto* store = new OcclusionQueryStore;   // the front object takes it over
    ASSERT_TRUE(store->Init());
    mGfx.SetQueryStore(store);
    // Queries that count no pixels, until the slot's answer says hidden.
    store->BeginFrame();
    // An occlusion answer can arrive some frames after its query, so up to four rounds are run.
    // Nothing is drawn between begin and end, which makes the pixel count zero.
    for (int frame = 0; frame < 4 && !store->Result(mItem->occlusion); ++frame) {
        store->UpdateSlot(mItem->occlusion);
        ASSERT_TRUE(device->BeginScene());
        store->BeginQuery(mItem->occlusion);
        store->EndQuery(mItem->occlusion);
        device->EndScene();
        glFinish();
        store->BeginFrame();
    }
    store->UpdateSlot(mItem->occlusion);
    ASSERT_EQ(store->Result(mItem->occlusion), 1);

    // A skipped item leaves the blue of the clear. The skip needs both the culling switch and
    // phase 5; phase 3, or the switch turned off, draws red again.
    mGfx.occlusionCulling = true;
    EXPECT_TRUE(Near(Draw(5), Pixel{0, 0, 255, 255}));   // skipped
    EXPECT_TRUE(Near(Draw(5), Pixel{0, 0, 255, 255}));   // and again within the frame
    EXPECT_TRUE(Near(Draw(3), Pixel{255, 0, 0, 255}));   // other passes draw it
    mGfx.occlusionCulling = false;
    EXPECT_TRUE(Near(Draw(5), Pixel{255, 0, 0, 255}));
    mGfx.SetQueryStore(nullptr);
}

TEST_F(RenderItemDrawTest, MissingPiecesDrawNothingAndTouchNoState)
{
    RenderItem::SetMaterial(mItem, nullptr);   // not a material: nothing changes
    EXPECT_EQ(mItem->material, mMaterialItem);
    mItem->material = nullptr;
    // Without a material the draw must end before its first state change, so the clear colour
    // stays and the log has neither states nor draw calls.
    EXPECT_TRUE(Near(Draw(), Pixel{0, 0, 255, 255}));
    EXPECT_TRUE(recorded->CallsOf({"SetRenderState", "DrawIndexedPrimitive"}).empty());
    ExpectDefaultsRestored();
}

TEST_F(RenderItemDrawTest, TheAlphaListDrawsOverlappingFadedQuadsFarToNear)
{
    // Three half-faded screen quads of one instance, submitted near, far,
    // middle; the sort task's list 5 gives them far to near and the
    // translucent pass draws them in that order.
    std::vector<Material*> made;
    auto material = [&](const char* name, const char* colour) {
        const std::string text = matsys_test::LitMaterial(name, matsys_test::Property("gColour", "rgba", colour),
                                                          {"gColour"}, "Shared/Shaders/Quad.fx");
        Material* m = MaterialRegistry::Instance().LoadMaterial(text.data(), text.size());
        EXPECT_NE(m, nullptr);
        m->Wire();
        // Kept so that the test can give the materials back to their pool at the end; the fixture
        // frees only its own red one.
        made.push_back(m);
        return AssetCatalog::GetOrAddItem(NameCrc((std::string(name) + ".material").c_str()), kMaterialAssetType, 0, m,
                                          sizeof(Material));
    };
    AssetCatalogItem* blue = material("Blue", "0 0 1 1");
    AssetCatalogItem* green = material("Green", "0 1 0 1");
    Fade(128);
    const struct {
        RenderItem* item;
        AssetCatalogItem* material;
        // The fixture's red quad is the farthest, yet it is submitted second, so the submission
        // order cannot pass for the sorted one.
        float distance;
    } quads[] = {{AllocRenderItem(0), blue, 10.0f}, {mItem, mMaterialItem, 30.0f}, {AllocRenderItem(0), green, 20.0f}};
    ClearSubmittedList();
    for (const auto& q : quads) {
        ASSERT_TRUE(RenderItem::SetupScreenQuadNdc(q.item, 64, 64, 0, 0, 0, 0, 0.5f, false));
        RenderItem::SetMaterial(q.item, q.material);
        q.item->instance = mInstance.get();
        RenderItemHeader* h = q.item->header;
        h->itemFlags |= kItemOwnProjection;
        // Fade set the alpha of the fixture's item only; the two new items need it here.
        h->alpha = 128;
        h->flags = kListAlpha;    // faded: the frame renderer moves it to the alpha lists
        // The vertex rows ignore the world matrix, so this distance changes the order but not the
        // pixels covered.
        h->world.m[3][2] = q.distance;
        ASSERT_TRUE(SubmitRenderItemHeader(h));
    }
    // With the camera at the origin the distances are simply 10, 30 and 20.
    const float camera[4] = {0, 0, 0, 1};
    RunSortTask(camera);
    const LatchedDrawList list = LatchDrawList(5);
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.headers[0], mItem->header);
    EXPECT_EQ(list.headers[1], quads[2].item->header);
    EXPECT_EQ(list.headers[2], quads[0].item->header);

    EXPECT_TRUE(device->BeginScene());
    device->Clear(kClearTarget | kClearDepth, 0, 0, 0, 1, 0, 0);   // black; depth as the passes clear it
    SetPassDefaultRenderStates();
    mGfx.renderPhase = 3;
    for (int32_t i = 0; i < list.count; ++i)
        RenderItem::DrawWithLighting(list.headers[i]->renderItem, nullptr);
    device->EndScene();
    glFinish();
    // Red at half, then green over it at half, then blue: (1/8, 1/4, 1/2).
    const Pixel got = ReadPixel(32, 32);
    EXPECT_TRUE(Near(got, Pixel{32, 64, 128, 255})) << int(got[0]) << " " << int(got[1]) << " " << int(got[2]);
    ExpectDefaultsRestored();
    // The submitted list holds headers from the pool, so it is emptied before the pool is, and the
    // materials go once no item uses them.
    ClearSubmittedList();
    InitRenderItemPool();
    for (Material* m : made)
        MaterialPools::Instance().FreeMaterial(m);
}

TEST(RenderItemRecord, ResetValuesFlagsAndScreenQuads)
{
    InitRenderItemPool();
    RenderItem* item = AllocRenderItem(0x11);
    // Starts with all bits set, so the zero below proves that GetFlags overwrites the old value
    // and does not add to it.
    ShaderFlags flags(0xFFFFFFFFu);
    RenderItemLightingData& empty = GetScratchLightingData();
    // This scratch record is shared, so it is cleared before use and again at the end.
    empty.Clear();
    EXPECT_EQ(RenderItem::GetFlags(item, &flags, false, &empty), 0u);
    EXPECT_EQ(flags.bits, 0u);
    const RenderItemHeader& h = *item->header;
    EXPECT_EQ(h.changed, 1);
    EXPECT_EQ(h.frameId, 0u);
    EXPECT_EQ(h.alpha, 0xFF);
    EXPECT_EQ(h.sectorTag, 0xFF);
    EXPECT_EQ(h.sectorWords[0], ~0u);
    EXPECT_EQ(h.fadeDistance, 1e10f);
    EXPECT_EQ(h.lightGroupMask[0], ~0u);
    EXPECT_EQ(item->cullMode, 2);
    EXPECT_EQ(item->iblPosition.x, -1e7f);

    // Four light slots and one projector make 'I4' and 'P'; the morph bit makes 'h'.
    empty.shaderLightCount = 4;
    item->flags |= kRenderItemShaderFlagH;
    ShaderFlags expected;
    // Built from the flag letters, which keeps the test independent of the bit positions.
    expected.SetFlags("I4h1");
    EXPECT_EQ(RenderItem::GetFlags(item, &flags, false, &empty), expected.bits);
    empty.Clear();
    InitRenderItemPool();
}

} // namespace
