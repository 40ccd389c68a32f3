// Drawing a render item on the renderer's device: a screen quad with a
// wired test material drawn by the lit draw, compared by its read-back
// pixels, with the fade blend, the occlusion skip, the sector stencil and
// the device's state tables put back after every draw.
#include "JovTech/System/MorvekRenderer/MatSys/tests/MatSysDeviceTest.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"

#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/System/MorvekRenderer/MatSys/ShaderVariation.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawCallback.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawLists.h"
#include "JovTech/System/MorvekRenderer/Scene/Light.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/MorphFactors.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"
#include "JovTech/System/MorvekRenderer/Environment/SectorWind.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/Device/OcclusionQueryStore.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItemLighting.h"
#include "JovTech/System/MorvekRenderer/Frame/ScenePasses.h"
#include "JovTech/System/MorvekRenderer/Frame/ViewActivation.h"

#include <OpenGL/gl.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace {

using namespace Morvek;
using renderer_test::Pixel;

// Position and texture coordinate pass straight through, so the quad lands where its vertices put
// it and none of the constants named in SetUp's register table can move it. Those constants are
// still sent to the device, which is why the tests can read them back after a draw.
const char* const kVertexRows = "vs_2_0\n dcl_position v0\n dcl_texcoord0 v1\n mov oPos, v0\n mov oT0, v1";
// The material's colour with the draw's fade as its alpha.
const char* const kPixelRows = "ps_2_0\n mov r0, c0\n mov r0.w, c1.x\n mov oC0, r0";

// Fixture for tests that draw on a real device. SetUp builds one shader pack, one red material and
// one screen quad that uses them. Draw renders the quad and returns a pixel, while the recorded
// device keeps the calls and constants for closer checks. The renderer's global front object is
// replaced by the fixture's own for the length of a test, so settings such as the phase or the
// culling switch do not leak into the next one.
class RenderItemDrawTest : public renderer_test::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        mCatalog.Open();
        mSavedGfx = gpMorvekGfx;
        gpMorvekGfx = &mGfx;
        mGfx.NextFrameId();
        InitRenderItemPool();

        // The numbers are constant registers and have to agree with both the shader text and the
        // read-backs: the pixel shader reads c0 for the colour and c1 for the fade, and the lit
        // draw test reads pixel registers 2, 3 and 4 and vertex registers 20 and 21. The
        // projection matrix starts at 4 and needs four registers, so the next constant starts at
        // 8.
        const std::string pack = shaderpack::WriteVariationPack(
            {{'v', "U1", matsys_test::Build(kVertexRows, {{"gLocalToProjection", 8}, {"gDistort1PhaseFreq", 20},
                                                         {"gPlayerPosRadius", 21}})},
             {'p', "U1", matsys_test::Build(kPixelRows, {{"gColour", 0}, {"gFade", 1}, {"gTime", 2}, {"gGlobalLightB", 3},
                                                        {"gProjTexLightProjMat", 4}, {"gSpotLightPos", 8}})}});
        mPack = LoadVariationPack(&MaterialRegistry::Instance(), nullptr, nullptr, pack.data(), pack.size());
        ASSERT_NE(mPack, nullptr) << LastVariationPackError();
        // The pack is filed under the path without an extension, while the material below names
        // the same path with ".fx". It goes into the catalog before the material is loaded and
        // wired.
        AssetCatalog::GetOrAddItem(NameCrc("Shared/Shaders/Quad"), ASSET_TYPE_SHADERVARIATIONFILE_D, 0, mPack,
                                   uint32_t(pack.size()));
        // The material's CullMode is 1, whereas a fresh item starts with 2, so a test that finds 1
        // on the item knows the value came from the material.
        const std::string text = matsys_test::LitMaterial(
            "Red", matsys_test::Property("gColour", "rgba", "1 0 0 1") + matsys_test::Property("CullMode", "int", "1"),
            {"gColour"}, "Shared/Shaders/Quad.fx");
        mMaterial = MaterialRegistry::Instance().LoadMaterial(text.data(), text.size());
        ASSERT_NE(mMaterial, nullptr);
        mMaterial->Wire();
        mMaterialItem = AssetCatalog::GetOrAddItem(NameCrc("Red.material"), kMaterialAssetType, 0, mMaterial, sizeof(Material));

        mItem = AllocRenderItem(0);
        ASSERT_TRUE(RenderItem::SetupScreenQuadNdc(mItem, 64, 64, 0, 0, 0, 0, 0.5f, false));
        RenderItem::SetMaterial(mItem, mMaterialItem);
        mItem->header->itemFlags |= kItemOwnProjection;   // the quad is already in device coordinates
    }
    // The order follows who points at whom. The item pool is reset before the instance is
    // destroyed, because items hold a plain pointer to it, and the material is freed before the
    // pack whose shaders it was wired to. The test framework runs this even when an assertion
    // stopped SetUp half way, hence the check for a null material; deleting a null pack does
    // nothing.
    void TearDown() override
    {
        mGfx.SetQueryStore(nullptr);   // its queries go before the device
        InitRenderItemPool();
        mInstance.reset();
        gpMorvekGfx = mSavedGfx;
        MaterialRegistry::Instance().Reset();
        if (mMaterial)
            MaterialPools::Instance().FreeMaterial(mMaterial);
        delete mPack;
        mCatalog.Close();
        DeviceTest::TearDown();
    }

    // Clears to blue, draws the item in the phase and reads the centre.
    Pixel Draw(int phase = 5, AssetCatalogItem* overrideMaterial = nullptr)
    {
        EXPECT_TRUE(device->BeginScene());
        // Blue is the colour of "nothing drawn": the material is pure red, so a centre pixel of 0,
        // 0, 255 shows that the item was skipped.
        device->Clear(kClearTarget | kClearDepth, 0, 0, 1, 1, 0, 0);
        SetPassDefaultRenderStates();
        mGfx.renderPhase = phase;
        // The log is emptied after the pass defaults are set, so what the tests find in it comes
        // from the item's own draw. Clearing it earlier would mix in the default states and break
        // the tests that look for a state's absence.
        recorded->ClearCalls();
        RenderItem::DrawWithLighting(mItem, overrideMaterial);
        device->EndScene();
        // Waits until the GL commands have completed before the pixel is read.
        glFinish();
        return ReadPixel(32, 32);
    }

    // The item belongs to an instance (its fade counts) with the given fade byte.
    void Fade(uint8_t alpha)
    {
        // A second call in the same test destroys the previous instance, so the item is pointed at
        // the new one at once. Values set on the old instance are lost with it.
        mInstance = std::make_unique<ModelInstance>();
        mItem->instance = mInstance.get();
        mItem->header->alpha = alpha;
    }

    void ExpectDefaultsRestored()
    {
        // No state change may still be waiting to be undone. The loop then compares the current
        // value of each state an item's draw may alter with the device's default, so a state left
        // behind by one item would be caught before it affects the next.
        EXPECT_EQ(device->GetRevertCount(), 0);
        for (D3DRENDERSTATETYPE state : {D3DRS_CULLMODE, D3DRS_ALPHABLENDENABLE, D3DRS_ZWRITEENABLE, D3DRS_STENCILENABLE,
                                         D3DRS_STENCILREF, D3DRS_SRCBLEND, D3DRS_DESTBLEND})
            EXPECT_EQ(device->GetCurrentRenderState(state), device->GetDefaultRenderState(state)) << state;
    }

    static bool Near(const Pixel& a, const Pixel& b)
    {
        // Three steps of 255 are allowed per channel for rounding in the blend: 128 against 131
        // passes, 128 against 132 does not. Alpha is left out, so the fourth number of an expected
        // pixel is not checked.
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
    matsys_test::CatalogRoot mCatalog;
};

TEST_F(RenderItemDrawTest, ALitQuadDrawsItsMaterialAndPutsTheStatesBack)
{
    EXPECT_EQ(mItem->header->flags, uint32_t(kListOpaque));
    EXPECT_EQ(mItem->cullMode, 1);   // from the material's "CullMode"
    const Pixel got = Draw();
    EXPECT_TRUE(Near(got, Pixel{255, 0, 0, 255})) << int(got[0]) << " " << int(got[1]) << " " << int(got[2]);
    EXPECT_NE(mItem->ownVertex, nullptr);
    EXPECT_EQ(mItem->ownCacheKey, 0u);
    ExpectDefaultsRestored();
    // No blending for an opaque item.
    const std::vector<std::string> states = recorded->CallsOf({"SetRenderState"});
    EXPECT_EQ(std::find(states.begin(), states.end(), "SetRenderState(27, 1)"), states.end());
}

TEST_F(RenderItemDrawTest, AnItemWithADrawCallbackDrawsThroughItInsteadOfItsGeometry)
{
    // The callback writes through pointers to the test's locals, so the results can be read after
    // the draw without touching the callback object again.
    struct Counting : DrawCallback {
        int* calls;
        float* factor;
        Counting(int* c, float* f) : calls(c), factor(f) {}
        void operator()(TessellationParameters& t, VertexShaderVariation&, PixelShaderVariation&) override
        {
            ++*calls;
            *factor = t.factor[0];
        }
    };
    int calls = 0;
    float factor = 0.0f;
    mItem->drawCallback = new Counting(&calls, &factor);
    // The blue pixel expected below matters as much as the call count: it proves that the callback
    // replaces the quad's own draw and is not merely added to it.
    const Pixel got = Draw();
    EXPECT_EQ(calls, 1) << "the lit pass gives no tessellation settings, and the callback still draws";
    EXPECT_EQ(factor, 1.0f);
    EXPECT_TRUE(Near(got, Pixel{0, 0, 255, 255})) << "the quad itself is not drawn: " << int(got[0]) << " " << int(got[2]);
    ExpectDefaultsRestored();
}

TEST_F(RenderItemDrawTest, AFadedItemBlendsWithDepthWriteOff)
{
    Fade(128);
    const Pixel got = Draw();
    // A fade byte of 128 is 128 / 255 = 0.502. Red keeps 255 * 0.502 = 128 and the blue background
    // keeps 255 * 0.498 = 127.
    EXPECT_TRUE(Near(got, Pixel{128, 0, 127, 255})) << int(got[0]) << " " << int(got[1]) << " " << int(got[2]);
    const std::vector<std::string> states = recorded->CallsOf({"SetRenderState"});
    EXPECT_NE(std::find(states.begin(), states.end(), "SetRenderState(27, 1)"), states.end());   // blend on
    EXPECT_NE(std::find(states.begin(), states.end(), "SetRenderState(14, 0)"), states.end());   // depth write off
    ExpectDefaultsRestored();

    // With the full fade byte the same quad covers the background completely, so belonging to an
    // instance does not by itself make an item translucent.
    Fade(255);
    EXPECT_TRUE(Near(Draw(), Pixel{255, 0, 0, 255}));
}

TEST_F(RenderItemDrawTest, SectorStencilOfTheMainViewFollowsTheModelsStencilValue)
{
    // The stencil value lives on the instance, so the item needs one; the full fade byte keeps it
    // unfaded.
    Fade(255);
    // The view outlives the test: the active view keeps pointing at it.
    static View* main = new View("SceneP1");
    MorvekRenderer* saved = gpMorvekRenderer;
    auto renderer = std::make_unique<MorvekRenderer>();
    // The draw is given a renderer whose scene slot holds the same view that is made active, so
    // the active view counts as the main one. Both have to be in place before the first draw.
    gpMorvekRenderer = renderer.get();
    renderer->GetFrameContext().viewSlots[kSceneViewSlot] = main;
    SetActiveView(main, 0, 0);
    struct Case {
        uint32_t stencil;
        bool stencilled;
    };
    // The reference value is the stencil value divided by 25 in whole numbers: 254 gives 10. The
    // value 255 means no stencil at all, so neither the enable (state 52) nor a reference (state
    // 57) may appear. Zero still turns the stencil on, with reference 0 / 25 = 0, and for it the
    // test checks the enable alone.
    const Case cases[] = {{254, true}, {255, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stencil);
        mInstance->stencilValue = c.stencil;
        Draw(3);
        const std::vector<std::string> states = recorded->CallsOf({"SetRenderState"});
        const std::string reference = "SetRenderState(57, " + std::to_string(c.stencil / 25) + ")";
        EXPECT_EQ(std::find(states.begin(), states.end(), "SetRenderState(52, 1)") != states.end(), c.stencilled);
        if (c.stencil != 0) {
            EXPECT_EQ(std::find(states.begin(), states.end(), reference) != states.end(), c.stencilled);
        }
        ExpectDefaultsRestored();
    }
    // The slot is emptied and the old global put back before the local renderer is destroyed at
    // the end of the scope, so its destructor never meets the static view and the global never
    // points at a dead renderer.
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
    // Query answers arrive some time after the query ends, so the loop tries up to four frames and
    // stops at the first non-zero answer. Nothing is drawn between the begin and the end, so the
    // query counts no pixels.
    for (int frame = 0; frame < 4 && !store->Result(mItem->occlusion); ++frame) {
        store->UpdateSlot(mItem->occlusion);
        ASSERT_TRUE(device->BeginScene());
        store->BeginQuery(mItem->occlusion);
        store->EndQuery(mItem->occlusion);
        device->EndScene();
        glFinish();
        store->BeginFrame();
    }
    // The slot is updated once more after the last frame change, and the answer has to survive
    // that: 1 means hidden. Without this assertion a query that never answered would only show up
    // as a confusing pixel mismatch below.
    store->UpdateSlot(mItem->occlusion);
    ASSERT_EQ(store->Result(mItem->occlusion), 1);

    // A skip needs three things together: the hidden answer, the culling switch and phase 5. The
    // draws below take away the phase and then the switch while the answer stays hidden, and each
    // time the quad comes back.
    mGfx.occlusionCulling = true;
    EXPECT_TRUE(Near(Draw(5), Pixel{0, 0, 255, 255}));   // skipped
    EXPECT_TRUE(Near(Draw(5), Pixel{0, 0, 255, 255}));   // and again within the frame
    EXPECT_TRUE(Near(Draw(3), Pixel{255, 0, 0, 255}));   // other passes draw it
    mGfx.occlusionCulling = false;
    EXPECT_TRUE(Near(Draw(5), Pixel{255, 0, 0, 255}));
    mGfx.SetQueryStore(nullptr);
}

TEST_F(RenderItemDrawTest, SkinningSendsEachListedBoneTransposedThenTheMorphFactors)
{
    Fade(255);
    // Each entry is a translation followed by a rotation quaternion with w last. The two bones
    // differ in both parts, so a swapped order or a missing transpose shows in the expected rows.
    BonePoseEntry pose[2] = {{{1, 2, 3, 0}, {0, 0, 0, 1}},
                             {{4, 5, 6, 0}, {0, 0, 0.70710677f, 0.70710677f}}};   // a quarter turn about z
    ModelInstanceHeader header;
    header.bonePalette = pose;
    header.boneCount = 2;
    Model model{};
    model.morphTextureScale = VintraMath::Vec4(9, 8, 7, 6);
    mInstance->header = &header;
    mInstance->lodModels[0] = &model;
    // The mesh lists bone 1 before bone 0, so the palette must be sent in the mesh's order and not
    // in the skeleton's: registers 20 to 22 take bone 1, registers 23 to 25 bone 0.
    uint8_t bones[2] = {1, 0};
    ModelMesh mesh{};
    mesh.bonePalette = bones;
    mesh.boneCount = 2;
    mesh.hasMorphs = 1;
    mItem->header->mesh = &mesh;
    VertexShaderVariation vertex{};
    // Zero is a valid register, so a zeroed table would claim that every constant lives in
    // register 0. Filling it with -1 marks them all as absent, and only the three set below have a
    // place to go.
    std::fill(std::begin(vertex.registers), std::end(vertex.registers), -1);
    vertex.registers[VEC_gBones] = 20;
    vertex.registers[VEC_gMorphFactors] = 40;
    vertex.registers[VEC_gMorphTextureScaleFactors] = 48;
    mGfx.renderPhase = 3;

    RenderItem::SetupSkinningMatrices(mItem, &vertex, nullptr);
    float got[6][4];
    ASSERT_EQ(recorded->GetVertexShaderConstantF(20, &got[0][0], 6), D3D_OK);
    // Three registers per bone, each a rotation row with the translation in its last component.
    // The quarter turn takes x to y, which gives the rows 0, -1, 0 and 1, 0, 0, and bone 1's
    // translation 4, 5, 6 fills the last column.
    const float expected[6][4] = {{0, -1, 0, 4}, {1, 0, 0, 5}, {0, 0, 1, 6},    // bone 1: rows of the transposed matrix
                                  {1, 0, 0, 1},  {0, 1, 0, 2}, {0, 0, 1, 3}};   // bone 0
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got[r][c], expected[r][c], 1e-6f) << r << " " << c;
    EXPECT_TRUE(mItem->flags & kRenderItemShaderFlagH);   // the morph factors went up after the bones
    float scale[4];
    ASSERT_EQ(recorded->GetVertexShaderConstantF(48, scale, 1), D3D_OK);
    EXPECT_EQ(scale[0], 9.0f);

    // The mesh, model and header are locals, while the item and the instance live on until
    // TearDown. The pointers are cleared here so that the clean-up does not follow them to dead
    // objects.
    mItem->header->mesh = nullptr;
    mInstance->lodModels[0] = nullptr;
    mInstance->header = nullptr;
}

TEST_F(RenderItemDrawTest, TheLitDrawSendsTheScenesTimeLightsWindAndProjector)
{
    // The scene globals and the wind settings are shared by the whole process and returned by
    // reference, so full copies are taken here and written back at the end of the test.
    const RenderGlobals savedScene = GetRenderGlobals();
    const fx::WindSettings savedWind = fx::GetWindSettings();
    RenderGlobals& scene = GetRenderGlobals();
    scene.accumulatedTime = 2.5f;
    scene.globalLights[1] = VintraMath::Vec4(0.1f, 0.2f, 0.3f, 0.4f);
    fx::GetWindSettings().wavePhase1 = VintraMath::Vec4(1, 2, 3, 0.25f);
    fx::GetWindSettings().viewer = VintraMath::Vec4(4, 5, 6, 0.8f);
    // Shader light 0 projects a texture.
    Light light{};
    light.Init(kLightPoint);
    auto* projTex = new Light::ProjTex(nullptr);
    AssetCatalogItem texture{};
    projTex->currentTexture = &texture;
    // Row 3 of the matrix is its translation. The shader receives the matrix transposed, so its
    // first register holds column 0, which is 1, 0, 0 and this 7.
    projTex->textureMatrix.m[3][0] = 7.0f;
    light.projTex = projTex;
    mItem->header->shaderLights[0] = &light;
    mItem->header->shaderLightCount = 1;

    EXPECT_TRUE(Near(Draw(), Pixel{255, 0, 0, 255}));
    const auto pixelRegister = [&](uint32_t reg) {
        std::array<float, 4> v{};
        EXPECT_EQ(recorded->GetPixelShaderConstantF(reg, v.data(), 1), D3D_OK);
        return v;
    };
    const auto vertexRegister = [&](uint32_t reg) {
        std::array<float, 4> v{};
        EXPECT_EQ(recorded->GetVertexShaderConstantF(reg, v.data(), 1), D3D_OK);
        return v;
    };
    // The time is a single number, yet it fills all four components of its register.
    EXPECT_EQ(pixelRegister(2), (std::array<float, 4>{2.5f, 2.5f, 2.5f, 2.5f}));
    EXPECT_EQ(pixelRegister(3), (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(pixelRegister(4), (std::array<float, 4>{1, 0, 0, 7}));   // the projection, transposed
    EXPECT_EQ(vertexRegister(20), (std::array<float, 4>{1, 2, 3, 0.25f}));
    EXPECT_EQ(vertexRegister(21), (std::array<float, 4>{4, 5, 6, 0.8f}));

    // The light is a local, so the item must let go of it before the test returns. The test
    // created the projector texture and deletes it itself.
    mItem->header->shaderLightCount = 0;
    mItem->header->shaderLights[0] = nullptr;
    delete projTex;
    GetRenderGlobals() = savedScene;
    fx::GetWindSettings() = savedWind;
}

// The view's fixed registers: 227 the way the camera looks (not its backward
// axis), 225 and 226 the view's shadow depth and w rows.
TEST_F(RenderItemDrawTest, TheViewRegistersCarryTheViewingDirectionAndTheShadowRows)
{
    const auto vertexRegister = [&](uint32_t reg) {
        std::array<float, 4> v{};
        EXPECT_EQ(recorded->GetVertexShaderConstantF(reg, v.data(), 1), D3D_OK);
        return v;
    };
    // Each direction is target minus eye, normalised, with the eye at 1, 2, 3: target 3, 2, 3
    // gives 2, 0, 0 and so 1, 0, 0. The last case looks straight down, where an up vector of 0, 1,
    // 0 would be parallel to the view, so it uses -z instead.
    const struct {
        float target[3], up[3];
        std::array<float, 4> direction;
    } cases[] = {
        {{1, 2, 2}, {0, 1, 0}, {0, 0, -1, 0}},
        {{1, 2, 4}, {0, 1, 0}, {0, 0, 1, 0}},
        {{3, 2, 3}, {0, 1, 0}, {1, 0, 0, 0}},
        {{1, -5, 3}, {0, 0, -1}, {0, -1, 0, 0}},
    };
    for (const auto& c : cases) {
        View view("SceneP0");
        const float eye[3] = {1, 2, 3};
        view.camera.SetPerspective(60.0f, 1.0f, 0.1f, 100.0f, false);
        view.camera.LookAt(eye, c.target, c.up);
        view.SetWorldToProjShadowZOrig(VintraMath::Vec4(1, 2, 3, 4));
        view.SetWorldToProjShadowWOrig(VintraMath::Vec4(5, 6, 7, 8));
        SetViewVertexConstants(&view);
        const std::array<float, 4> got = vertexRegister(227);
        // The direction goes through the camera's arithmetic and gets a small tolerance; the
        // shadow rows are passed on unchanged and must match exactly.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], c.direction[i], 1e-5f) << "towards " << c.target[0] << ", " << c.target[1] << ", "
                                                         << c.target[2] << " component " << i;
        EXPECT_EQ(vertexRegister(225), (std::array<float, 4>{1, 2, 3, 4}));
        EXPECT_EQ(vertexRegister(226), (std::array<float, 4>{5, 6, 7, 8}));
    }
}

// An item's shader gets the draw's tessellation factor (1 without
// tessellation parameters) and the environment's pulsate scale.
TEST_F(RenderItemDrawTest, TheItemRegistersCarryTheTessellationFactorAndThePulsateScale)
{
    const fx::WindSettings savedWind = fx::GetWindSettings();
    fx::GetWindSettings().pulsateScale = VintraMath::Vec4(0.5f, 0.25f, 2, 3);
    VertexShaderVariation vertex{};
    std::fill(std::begin(vertex.registers), std::end(vertex.registers), -1);
    vertex.registers[VEC_gTessellationFactor] = 30;
    vertex.registers[VEC_gPulsateScale] = 31;
    const auto vertexRegister = [&](uint32_t reg) {
        std::array<float, 4> v{};
        EXPECT_EQ(recorded->GetVertexShaderConstantF(reg, v.data(), 1), D3D_OK);
        return v;
    };
    TessellationParameters tessellated;
    std::fill(std::begin(tessellated.factor), std::end(tessellated.factor), 4.0f);
    RenderItem::SetItemVertexConstants(mItem, &vertex, nullptr, &tessellated);
    EXPECT_EQ(vertexRegister(30), (std::array<float, 4>{4, 4, 4, 4}));
    EXPECT_EQ(vertexRegister(31), (std::array<float, 4>{0.5f, 0.25f, 2, 3}));
    // The second call uses the same register after it held 4, so the expected 1 shows that the
    // neutral factor is really written and the earlier draw's factor does not linger.
    RenderItem::SetItemVertexConstants(mItem, &vertex, nullptr, nullptr);
    EXPECT_EQ(vertexRegister(30), (std::array<float, 4>{1, 1, 1, 1}));
    fx::GetWindSettings() = savedWind;
}

// A destructible object's 'd' variation reads its tets' corners through
// vertex sampler 0 (Direct3D's sampler 257) and places them, already in the
// world, with the view's world-to-projection alone; a variation without 'd'
// gets no vertex texture.
TEST_F(RenderItemDrawTest, TheDeformedVariationGetsTheTetTextureOnItsVertexSamplerAndTheViewsProjection)
{
    TextureResource* texture = TextureResource::Create(32, 2, D3DFMT_A32B32G32R32F);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->texture, nullptr);
    // The filters sit at bits 0 and 4 and the address modes at bits 12 and 17, which makes 0x63011
    // here. Point filtering matters because the texels are positions: blending neighbours would
    // give corners that belong to no tet.
    texture->samplerState = D3DTEXF_POINT | D3DTEXF_POINT << 4 | D3DTADDRESS_CLAMP << 12 | D3DTADDRESS_CLAMP << 17;
    AssetCatalogItem tets;
    tets.mData = texture;
    mItem->tetTexture = &tets;
    View view("SceneP0");
    const float eye[3] = {1, 2, 3}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    view.camera.SetPerspective(60.0f, 1.0f, 0.1f, 100.0f, false);
    view.camera.LookAt(eye, target, up);
    // The view is a local, so the record of the active view has to be put back before the test
    // ends.
    View* const previous = GetActiveView();
    SetActiveViewRecord(&view);
    for (const bool deformed : {true, false}) {
        SCOPED_TRACE(deformed ? "'d'" : "without 'd'");
        VertexShaderVariation vertex{};
        std::fill(std::begin(vertex.registers), std::end(vertex.registers), -1);
        vertex.flags.SetFlag('U', 1);
        vertex.flags.SetFlag('d', deformed ? 1 : 0);
        // For this constant the table holds a sampler number instead of a constant register. Both
        // variations list it, so the 'd' flag alone decides whether the texture is bound.
        vertex.registers[VEC_DMMExtras] = int32_t(D3DVERTEXTEXTURESAMPLER0);
        vertex.registers[VEC_gWorldToProjection] = 10;
        // Emptied before each round, otherwise the texture bound for 'd' would still be there when
        // the variation without it is checked.
        recorded->SetTexture(D3DVERTEXTEXTURESAMPLER0, nullptr);
        RenderItem::SetItemVertexConstants(mItem, &vertex, nullptr, nullptr);
        IDirect3DBaseTexture9* bound = nullptr;
        ASSERT_EQ(recorded->GetTexture(D3DVERTEXTEXTURESAMPLER0, &bound), D3D_OK);
        EXPECT_EQ(bound, deformed ? texture->texture : nullptr);
        // GetTexture adds a reference to the texture it returns, which has to be released; an
        // empty sampler returns null and adds none.
        if (bound)
            bound->Release();
        if (deformed) {
            DWORD filter = 0;
            ASSERT_EQ(recorded->GetSamplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MINFILTER, &filter), D3D_OK);
            EXPECT_EQ(filter, DWORD(D3DTEXF_POINT));
        }
        // Register 10 + k holds column k of the row-vector matrix.
        std::array<float, 16> got{};
        ASSERT_EQ(recorded->GetVertexShaderConstantF(10, got.data(), 4), D3D_OK);
        for (int k = 0; k < 4; ++k)
            for (int row = 0; row < 4; ++row)
                EXPECT_FLOAT_EQ(got[k * 4 + row], view.camera.viewProjection.m[row][k]) << k << ", " << row;
    }
    SetActiveViewRecord(previous);
    mItem->tetTexture = nullptr;
    // The sampler is cleared before the texture is destroyed, so the device does not keep a
    // binding to it.
    recorded->SetTexture(D3DVERTEXTEXTURESAMPLER0, nullptr);
    TextureResource::Destroy(texture);
}

TEST_F(RenderItemDrawTest, MissingPiecesDrawNothingAndTouchNoState)
{
    RenderItem::SetMaterial(mItem, nullptr);   // not a material: nothing changes
    EXPECT_EQ(mItem->material, mMaterialItem);
    // SetMaterial ignores null and keeps the old material, so the field is written directly to get
    // an item without one.
    mItem->material = nullptr;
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
    // Loads and wires a material that differs from the fixture's only in name and colour, and
    // files it in the catalog under its name plus ".material". Each one is remembered in the list
    // so that the test can free it at the end.
    auto material = [&](const char* name, const char* colour) {
        const std::string text = matsys_test::LitMaterial(name, matsys_test::Property("gColour", "rgba", colour),
                                                          {"gColour"}, "Shared/Shaders/Quad.fx");
        Material* m = MaterialRegistry::Instance().LoadMaterial(text.data(), text.size());
        EXPECT_NE(m, nullptr);
        m->Wire();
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
        float distance;
    } quads[] = {{AllocRenderItem(0), blue, 10.0f}, {mItem, mMaterialItem, 30.0f}, {AllocRenderItem(0), green, 20.0f}};
    ClearSubmittedList();
    for (const auto& q : quads) {
        // The fixture's quad goes through the setup again along with the two new ones, so the
        // flags, fade and distance are all written after it.
        ASSERT_TRUE(RenderItem::SetupScreenQuadNdc(q.item, 64, 64, 0, 0, 0, 0, 0.5f, false));
        RenderItem::SetMaterial(q.item, q.material);
        q.item->instance = mInstance.get();
        RenderItemHeader* h = q.item->header;
        h->itemFlags |= kItemOwnProjection;
        h->alpha = 128;
        h->flags = kListAlpha;    // faded: the frame renderer moves it to the alpha lists
        // Only the sort sees this distance. The camera is at the origin, so the z translation of
        // 10, 20 or 30 is the distance itself, while the quads draw in device coordinates and stay
        // where they are.
        h->world.m[3][2] = q.distance;
        ASSERT_TRUE(SubmitRenderItemHeader(h));
    }
    const float camera[4] = {0, 0, 0, 1};
    RunSortTask(camera);
    // The list is read after the sort task has run. Its order, 30, 20, 10, differs from the order
    // of submission, so an unsorted list cannot pass.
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
    // Red goes 128, 64, 32 as two more layers halve it, green goes 128, 64, and blue ends at 128.
    // Drawn near to far the result would be 128, 64, 32, so the pixel shows the order as well as
    // the blend.
    EXPECT_TRUE(Near(got, Pixel{32, 64, 128, 255})) << int(got[0]) << " " << int(got[1]) << " " << int(got[2]);
    ExpectDefaultsRestored();
    ClearSubmittedList();
    // The items still refer to the materials made here, so the pool is reset before those are
    // freed.
    InitRenderItemPool();
    for (Material* m : made)
        MaterialPools::Instance().FreeMaterial(m);
}

TEST(RenderItemRecord, ResetValuesFlagsAndScreenQuads)
{
    InitRenderItemPool();
    RenderItem* item = AllocRenderItem(0x11);
    // Starts with all bits set, so the zero expected below proves that GetFlags overwrites the
    // whole word and does not just add bits to it.
    ShaderFlags flags(0xFFFFFFFFu);
    RenderItemLightingData& empty = GetScratchLightingData();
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
    // The last probe position starts this far out so that an item anywhere near the origin counts
    // as having moved a long way, and its first probe sample replaces the empty coefficients
    // instead of being blended with them.
    EXPECT_EQ(item->iblPosition.x, -1e7f);

    // Four light slots and one projector make 'I4' and 'P'; the morph bit makes 'h'.
    empty.shaderLightCount = 4;
    item->flags |= kRenderItemShaderFlagH;
    ShaderFlags expected;
    // Only the light count and the morph bit were set, so the expected word consists of 'I4' and
    // 'h1' alone.
    expected.SetFlags("I4h1");
    EXPECT_EQ(RenderItem::GetFlags(item, &flags, false, &empty), expected.bits);
    empty.Clear();
    InitRenderItemPool();
}

// --- light selection ----------------------------------------------------------

// Probes that answer one value for every coefficient.
class FlatProbes : public ItemIblSampler {
public:
    bool Available() const override { return true; }
    void Evaluate(const VintraMath::Vec4&, float blend, VintraMath::Vec4 coefficients[9]) override
    {
        // Counted so that a test can tell a skipped evaluation from one that happened to give the
        // same value.
        ++evaluations;
        for (int k = 0; k < 9; ++k) {
            float* c = &coefficients[k].x;
            // The blend is the weight of the old coefficients: 0 replaces them, and 0.9 with an
            // old value of 1 and a new value of 2 gives 0.9 + 0.2 = 1.1.
            for (int i = 0; i < 4; ++i)
                c[i] = blend * c[i] + (1.0f - blend) * value;
        }
    }
    const VintraMath::Vec4* Ambient() const override { return nullptr; }

    float value = 1.0f;
    int evaluations = 0;
};

// Fixture for light selection, which needs no device: an item and an instance are set up by hand,
// lights are put in the item's header, and the tests inspect the lighting data that comes out.
class ItemLightSelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitRenderItemPool();
        mItem = AllocRenderItem(0x1);
        mInstanceHeader.Reset();
        mInstance.header = &mInstanceHeader;
        mInstanceHeader.owner = &mInstance;
        mInstanceHeader.flags = 0;
        mItem->instance = &mInstance;
        // All sector bits are set here and on the lights made by PointLight, so sectors play no
        // part in which lights are selected.
        mItem->header->sectorWords[0] = mItem->header->sectorWords[1] = ~0u;
    }
    void TearDown() override
    {
        // The sampler is a local of the test that installed it and is already gone by now, so the
        // pointer is dropped before anything could use it.
        SetItemIblSampler(nullptr);
        mInstance.header = nullptr;   // not one of the pool's headers
        GetScratchLightingData().Clear();
        InitRenderItemPool();
    }

    void MoveTo(float x)
    {
        mItem->header->world.m[3][0] = x;
    }
    RenderItemLightingData& Select(uint32_t shaderLights)
    {
        // Each call fills the same shared scratch record and returns a reference to it, so a
        // result has to be checked before the next call overwrites it. The summed lights are taken
        // from the item's header; only the shader light count is the caller's choice.
        RenderItemLightingData& L = GetScratchLightingData();
        RenderItemHeader& h = *mItem->header;
        RenderItem::SelectLights(mItem, L, shaderLights, h.summedLights, h.summedLightCount);
        return L;
    }
    static Light PointLight(float x, float range)
    {
        Light light{};
        light.Init(kLightPoint);
        light.type = kLightPoint;
        light.header.position = VintraMath::Vec4(x, 0, 0, 1);
        light.data.colourOut = VintraMath::Vec4(1, 1, 1, 1);
        // The last component is one over the range, which turns a distance into a fraction of it:
        // 5 with a range of 10 gives 0.5, and from 1 on the light adds nothing.
        light.data.falloff = VintraMath::Vec4(-3, 2, 0, 1.0f / range);
        light.sectorWords[0] = light.sectorWords[1] = ~0u;
        return light;
    }
    static bool AllZero(const float* values, size_t count)
    {
        return std::all_of(values, values + count, [](float v) { return v == 0.0f; });
    }

    RenderItem* mItem = nullptr;
    ModelInstance mInstance;
    ModelInstanceHeader mInstanceHeader;
};

TEST_F(ItemLightSelectionTest, ShaderLightSlotsOutsideTheCountStayEmpty)
{
    Light light = PointLight(2, 10);
    light.render.shaderPosition = VintraMath::Vec4(2, 0, 0, 1);
    // All eight slots hold a usable light, so an empty result can only come from the count passed
    // in.
    for (Light*& slot : mItem->header->shaderLights)
        slot = &light;
    // A count of 9 is not cut down to 8; it selects no light at all, just like 0.
    for (uint32_t count : {0u, 9u}) {   // none, and more than the eight slots
        SCOPED_TRACE(count);
        const RenderItemLightingData& L = Select(count);
        EXPECT_EQ(L.shaderLightCount, 0);
        EXPECT_TRUE(AllZero(&L.position[0][0], 3 * 8));
        EXPECT_TRUE(AllZero(&L.colour[0][0], 3 * 8));
        EXPECT_EQ(L.projectorLightCount, 0);
    }
    const RenderItemLightingData& L = Select(1);
    EXPECT_EQ(L.shaderLightCount, 1);
    EXPECT_EQ(L.position[0][0], 2.0f);
    EXPECT_EQ(L.position[0][1], 0.0f);
}

TEST_F(ItemLightSelectionTest, ASummedPointLightAddsNothingFromItsFallOffDistanceOn)
{
    struct Case {
        float distance;
        bool adds;
    };
    const Case cases[] = {{10.0f, false}, {12.0f, false}, {5.0f, true}};   // range 10: u = 1, u > 1, u = 0.5
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // The item stays at the origin and the light is placed at the tested distance along x, so
        // its position alone decides the outcome.
        Light light = PointLight(c.distance, 10);
        mItem->header->summedLights[0] = &light;
        mItem->header->summedLightCount = 1;
        const RenderItemLightingData& L = Select(0);
        // The 36 floats are nine coefficients of four components. They are compared with exact
        // zero, so even a tiny contribution from beyond the range would fail.
        EXPECT_EQ(!AllZero(&L.sh[0].x, 36), c.adds);
        if (c.adds) {
            // From +x: the constant term and the x term (entry 3) grow, the y term does not.
            EXPECT_GT(L.sh[0].x, 0.0f);
            EXPECT_GT(L.sh[3].x, 0.0f);
            EXPECT_EQ(L.sh[1].x, 0.0f);
        }
    }
}

TEST_F(ItemLightSelectionTest, ProbeLightingIsKeptBlendedOrReplacedByHowFarTheItemMoved)
{
    FlatProbes probes;
    SetItemIblSampler(&probes);
    Select(0);   // the first sample replaces the empty coefficients
    EXPECT_FLOAT_EQ(mItem->iblCoefficients[0].x, 1.0f);
    // The probes now answer differently from the stored 1, which makes keeping, blending and
    // replacing give three different results.
    probes.value = 2.0f;
    struct Case {
        float x;          // where the item moves
        float expected;   // its coefficients afterwards
    };
    // At 0.09 the probes are not asked. At 0.2 the blend gives 0.9 * 1 + 0.1 * 2 = 1.1. At 5.3 the
    // item is more than 5 from both earlier positions, so the new value 2 stands alone.
    const Case cases[] = {
        {0.09f, 1.0f},    // less than 0.1 from the last sample: kept
        {0.2f, 1.1f},     // within 5: 90 % old, 10 % new
        {5.3f, 2.0f},     // farther: replaced
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        MoveTo(c.x);
        const RenderItemLightingData& L = Select(0);
        EXPECT_FLOAT_EQ(mItem->iblCoefficients[0].x, c.expected);
        EXPECT_FLOAT_EQ(L.sh[8].z, c.expected);
    }
    // One evaluation for the first sample, none for the 0.09 move and one for each of the other
    // two.
    EXPECT_EQ(probes.evaluations, 3);
}

TEST_F(ItemLightSelectionTest, OnlyShaderLightZeroProjectsItsTexture)
{
    AssetCatalogItem texture{};
    Light plain = PointLight(2, 10);
    Light projector = PointLight(3, 10);
    auto* projTex = new Light::ProjTex(nullptr);
    projTex->currentTexture = &texture;
    projTex->textureMatrix.m[3][0] = 7.0f;
    projector.projTex = projTex;
    RenderItemHeader& h = *mItem->header;

    // The projector is first tried in slot 1, where its texture must be ignored even though the
    // light itself is selected; swapping the two lights is the only change before the second
    // check.
    h.shaderLights[0] = &plain;
    h.shaderLights[1] = &projector;
    EXPECT_EQ(Select(2).projectorLightCount, 0);

    h.shaderLights[0] = &projector;
    h.shaderLights[1] = &plain;
    const RenderItemLightingData& L = Select(2);
    EXPECT_EQ(L.projectorLightCount, 1);
    EXPECT_EQ(L.projectorTexture, &texture);
    EXPECT_EQ(L.projection.m[3][0], 7.0f);
    EXPECT_EQ(L.projectorOptions[2], 1.0f);
    ShaderFlags flags, projected;
    projected.SetFlag('P', 1);
    RenderItem::GetFlags(mItem, &flags, false, &L);
    // The word is masked down to the 'P' bit, so other flags, such as those from the light count,
    // do not affect the check.
    EXPECT_EQ(flags.bits & projected.bits, projected.bits);
    delete projTex;
}

} // namespace
