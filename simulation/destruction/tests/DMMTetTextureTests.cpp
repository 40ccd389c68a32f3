// The tet texture of a destructible object on a device: its size and
// layout, its records against the kit after a step, the strain display,
// the alternating uploads; and the draw callback and sub-mesh hiding that
// read it through the model instance.
#include "simulation/destruction/tests/DMMFrameTestSupport.h"

#include "simulation/destruction/DMMAnimManager.h"
#include "simulation/destruction/DMMTetTexture.h"

#include "engine/root/WorldUpdate.h"

#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/Device/ModelMesh.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace {

using DMMTest::DMMFrameFixture;
using Morvek::DMMComp;

// Drives destruction components and a baked animation on a real device, then compares floats read
// back from locked textures with the kit's nodes or the baked keys. The device fixture is held as
// a member because the test class already derives from the frame fixture. Model instances are
// hand-wired locals: a test hangs one on an entity's display and must take it off again before the
// local dies. Sub-mesh draw callbacks and hidden flags are then checked through that instance.
class DeviceHolder : public renderer_test::DeviceTest {
public:
    void Up() { SetUp(); }
    void Down() { TearDown(); }
    // The test framework declares TestBody pure virtual; the empty body lets the holder be created
    // as a plain member.
    void TestBody() override {}
};

// A model instance of three sub-meshes built in place (its pools are not
// involved): items, their headers and one mesh.
struct InstanceFixture {
    // Raw aligned storage with placement new keeps the instance's destructor from running when the
    // fixture goes.
    alignas(Morvek::ModelInstance) unsigned char storage[sizeof(Morvek::ModelInstance)];
    Morvek::ModelInstance* instance = nullptr;
    Morvek::ModelInstanceHeader header;
    Morvek::RenderItemHeader itemHeaders[3];
    Morvek::RenderItem items[3];
    Morvek::RenderItemHeader* itemList[3];
    Morvek::ModelMesh mesh;

    InstanceFixture()
    {
        instance = new (storage) Morvek::ModelInstance;  // nothing of it owns anything: never destroyed
        instance->header = &header;
        for (int i = 0; i < 3; ++i) {
            // Headers, items and instance point at one another inside this object, so a copy of it
            // would still refer to the original.
            itemHeaders[i].renderItem = &items[i];
            itemHeaders[i].mesh = &mesh;
            items[i].header = &itemHeaders[i];
            items[i].instance = instance;
            itemList[i] = &itemHeaders[i];
        }
        header.itemHeaders = itemList;
        header.itemCount = 3;
        header.lodStart[1] = 3;
    }
    ~InstanceFixture()
    {
        for (Morvek::RenderItem& item : items) {
            // The items own their callbacks here, and deleting a null one does nothing. The
            // pointer is cleared so that nothing later deletes it twice.
            delete item.drawCallback;
            item.drawCallback = nullptr;
        }
    }
};

class DMMTetTextureTest : public DMMFrameFixture {
protected:
    void SetUp() override
    {
        DMMFrameFixture::SetUp();
        mDevice.Up();
    }
    void TearDown() override
    {
        for (auto& d : mDisplays)
            d->modelInstance = nullptr;   // the fixture's instances are not the display's to free
        DMMFrameFixture::TearDown();
        // The device goes down last, so components and their textures are destroyed while it still
        // exists.
        mDevice.Down();
    }

    // An entity whose kit object has nine separate tets (tet t at x = 2t).
    DMMComp* NineTets()
    {
        const Morvek::RenID ren = Breakable("nine", 0.0f);
        Manager().StartUp();
        DMMComp* comp = Manager().CreateComp(ren, false, false, false);
        // Room for 9 tets of 4 nodes each, none shared: 36 nodes.
        Pixelux::Object* object = Manager().mScene->CreateObject(36, 9);
        for (int t = 0; t < 9; ++t) {
            const float x = 2.0f * float(t);
            Pixelux::Node* n0 = object->CreateNode({x, 0, 0, 0});
            Pixelux::Node* n1 = object->CreateNode({x + 1, 0, 0, 0});
            Pixelux::Node* n2 = object->CreateNode({x, 1, 0, 0});
            Pixelux::Node* n3 = object->CreateNode({x, 0, 1, 0});
            // The last two corners are swapped, which gives the same negative winding as the
            // corner tets of the cube mesh. A record therefore lists its corners in the order n0,
            // n1, n3, n2.
            object->CreateTet(n0, n1, n3, n2);
        }
        // Component and kit object must refer to each other, and the object must be complete,
        // before ReadObjectData takes its counts from it.
        object->SetUserData(comp);
        comp->mObject = object;
        comp->BindSiblingComps();
        // EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(comp->ReadObjectData());
        return comp;
    }

    // The records of texture `which`, read back through a lock.
    std::vector<float> TextureFloats(DMMComp* comp, int which)
    {
        Morvek::TextureResource* texture = comp->mTetTextures[which];
        void* data = nullptr;
        int pitch = 0;
        std::vector<float> out;
        // A missing texture or a failed lock gives an empty vector, so callers that index the
        // result depend on a texture that has been uploaded.
        if (!texture || FAILED(texture->LockLevel(&data, &pitch, D3DLOCK_READONLY, 0)) || !data)
            return out;
        for (uint32_t row = 0; row < texture->height; ++row) {
            // Rows are stepped by the pitch in bytes, which may be larger than the 128 floats (32
            // texels of 4) that are copied.
            const auto* floats = reinterpret_cast<const float*>(static_cast<const unsigned char*>(data) + row * size_t(pitch));
            out.insert(out.end(), floats, floats + 128);
        }
        texture->UnlockLevel(0);
        // Cuts the unused end of the last row: nine tets fill 144 of the 256 floats in two rows.
        out.resize(size_t(comp->mTetCount) * 16);
        return out;
    }

    // The test framework calls SetUp and TearDown on the running fixture only, so this one is
    // brought up and down by hand.
    DeviceHolder mDevice;
};

TEST_F(DMMTetTextureTest, NineTetsGetTwo32By2FloatTexturesWithTetEightAtTheStartOfRowOne)
{
    DMMComp* comp = NineTets();
    AssetCatalogItem* item = comp->CreateTetTexture("DMM_tet_texture_9");
    ASSERT_NE(item, nullptr);
    for (Morvek::TextureResource* texture : comp->mTetTextures) {
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->width, 32u);
        EXPECT_EQ(texture->height, 2u);
        EXPECT_EQ(texture->format, D3DFMT_A32B32G32R32F);
    }
    // A record is 16 floats, 64 bytes, so tet 8 begins at byte 512. That is exactly one row of 32
    // texels at 16 bytes each.
    EXPECT_EQ(comp->mObject->BeginTets()[8].GetChangedTetOffset(), 8u * 64u);
    ASSERT_TRUE(comp->ActivateTetTexture());
    EXPECT_EQ(comp->mTetTextureDrawIndex, 0);

    Morvek::TextureResource* texture = comp->mTetTextures[0];
    void* data = nullptr;
    int pitch = 0;
    ASSERT_TRUE(SUCCEEDED(texture->LockLevel(&data, &pitch, D3DLOCK_READONLY, 0)));
    const auto* row1 = reinterpret_cast<const float*>(static_cast<const unsigned char*>(data) + pitch);
    // A record holds the four x values, then the four y, then the four z, then the strain. Tet 8
    // stands at x = 2 * 8 = 16, with its second corner at 17.
    const float expected[16] = {16, 17, 16, 16, /* y */ 0, 0, 0, 1, /* z */ 0, 0, 1, 0, /* strain */ 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(row1[i], expected[i]) << i;
    texture->UnlockLevel(0);
    EXPECT_EQ(item->mData, comp->mTetTextures[0]);   // the published texture is the drawn one
}

TEST_F(DMMTetTextureTest, AfterAStepTheRecordsHoldTheKitsNodePositions)
{
    DMMComp* comp = Cube("cube", 0.0f, false);
    ASSERT_NE(comp, nullptr);
    ASSERT_NE(comp->CreateTetTexture("DMM_tet_texture_cube"), nullptr);
    ASSERT_TRUE(comp->EnableObject());
    comp->Unfreeze();
    // A frozen or sleeping object would not move in the steps below, and the comparison would then
    // only see the rest pose.
    comp->mObject->ClearObjectState(Pixelux::kObjectFrozen | Pixelux::kObjectAsleep);
    std::vector<unsigned char> buffer(0x400000);
    for (int frame = 0; frame < 3; ++frame) {
        Manager().Step(1.0f / 30.0f, buffer.data(), uint32_t(buffer.size()));
        comp->UpdateTetTexture();
    }
    // Without moving tets the positions would match trivially, so this has to hold before they are
    // compared.
    ASSERT_GT(comp->mObject->GetNumMovingTets(), 0u);
    // Reads the texture currently drawn, since the uploads alternate between the two.
    const std::vector<float> floats = TextureFloats(comp, comp->mTetTextureDrawIndex);
    ASSERT_EQ(floats.size(), 5u * 16u);
    uint32_t t = 0;
    for (const Pixelux::Tet* tet = comp->mObject->BeginTets(); tet != comp->mObject->EndTets(); ++tet, ++t)
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(testing::Message() << "tet " << t << " node " << k);
            const Pixelux::Vector& p = tet->GetNode(k)->GetPos();
            // Node k of tet t has its x at 16t + k, its y four floats on and its z eight floats
            // on.
            EXPECT_FLOAT_EQ(floats[16 * t + k], p.x);
            EXPECT_FLOAT_EQ(floats[16 * t + 4 + k], p.y);
            EXPECT_FLOAT_EQ(floats[16 * t + 8 + k], p.z);
        }
    EXPECT_LT(floats[4], 0.0f);   // fallen under gravity from y = 0
}

TEST_F(DMMTetTextureTest, AStrainDisplaysFromZeroAtNineTimesTheMinimumSquaredToOneAtTheMaximum)
{
    DMMComp* comp = NineTets();
    comp->mStrainDisplayMin = 0.1f;
    comp->mStrainDisplayMax = 0.5f;
    struct Case {
        float squared, display;
    } const cases[] = {{0.0f, 0.0f}, {9 * 0.01f, 0.0f}, {9 * 0.09f, 0.5f}, {9 * 0.25f, 1.0f}, {100.0f, 1.0f}};
    // The expected values follow (sqrt(squared) / 3 - min) / (max - min), held between 0 and 1.
    // For 9 * 0.09 the root is 0.9, a third of it 0.3, and (0.3 - 0.1) / 0.4 = 0.5. For 100 the
    // third is 3.33, far above the maximum, and the display stays at 1.
    for (const Case& c : cases)
        EXPECT_NEAR(comp->DisplayStrain(c.squared), c.display, 1e-5f) << c.squared;
}

TEST_F(DMMTetTextureTest, ThePeakStrainOfARecordNeverFallsAndANaNZeroesEveryRecord)
{
    DMMComp* comp = NineTets();
    comp->mStrainDisplayMax = 0.2f;
    ASSERT_NE(comp->CreateTetTexture("DMM_tet_texture_9"), nullptr);
    // The nodes are not shared between tets, so moving this one strains tet 2 alone.
    Pixelux::Node* stretched = comp->mObject->BeginTets()[2].GetNode(1);
    const Pixelux::Vector rest = stretched->GetPos();
    auto fullRefresh = [&] {
        // The nodes are moved by hand with no step between, so each call asks for every record to
        // be refreshed.
        comp->mFlags |= Morvek::kDMMFullRefresh;
        comp->UpdateTetTexture();
        // Floats 12 and 13 of a record are the peak and the current strain; for tet 2 they lie at
        // 44 and 45.
        return std::make_pair(comp->mWorldTets[16 * 2 + 12], comp->mWorldTets[16 * 2 + 13]);
    };
    // The edge along x is 1 long at rest, so this stretches it by 30 percent.
    stretched->SetPos({rest.x + 0.3f, rest.y, rest.z, 0.0f});
    const auto [peak, current] = fullRefresh();
    EXPECT_GT(peak, 0.0f);
    EXPECT_FLOAT_EQ(current, peak);
    EXPECT_EQ(comp->mPeakStrainTet, 2);
    // Back at rest the current strain returns to zero while the peak keeps its value.
    stretched->SetPos(rest);
    const auto [peakAfter, currentAfter] = fullRefresh();
    EXPECT_FLOAT_EQ(peakAfter, peak);
    EXPECT_FLOAT_EQ(currentAfter, 0.0f);

    // Only the flag is raised; the node positions stay finite. Positions and strains alike must
    // come out zero.
    comp->mFlags |= Morvek::kDMMNaN;
    comp->UpdateTetTexture();
    for (uint32_t i = 0; i < comp->mTetCount * 16; ++i)
        ASSERT_EQ(comp->mWorldTets[i], 0.0f) << i;
}

TEST_F(DMMTetTextureTest, UploadsAlternateAfterActivationAndStopAfterPrimingAlone)
{
    DMMComp* comp = NineTets();
    ASSERT_NE(comp->CreateTetTexture("DMM_tet_texture_9"), nullptr);
    // Creation primes texture 0 alone.
    EXPECT_EQ(comp->mTetTextureDrawIndex, 0);
    EXPECT_EQ(comp->mTetTextureWriteIndex, -1);
    // The second texture has no device texture yet: priming fills only the one that is drawn.
    EXPECT_EQ(comp->mTetTextures[1]->texture, nullptr);
    // The first node rests at x = 0, so a 9 read back would show that an upload took place without
    // activation.
    comp->mObject->BeginNodes()->SetPos({9, 9, 9, 0});
    comp->mFlags |= Morvek::kDMMFullRefresh;
    comp->UpdateTetTexture();
    EXPECT_EQ(comp->mTetTextureDrawIndex, 0);
    EXPECT_NE(TextureFloats(comp, 0)[0], 9.0f);   // the primed data stays

    ASSERT_TRUE(comp->ActivateTetTexture());
    // The list starts with the index after activation, and each update then moves drawing to the
    // other texture.
    std::vector<int32_t> drawn{comp->mTetTextureDrawIndex};
    for (int i = 0; i < 3; ++i) {
        comp->UpdateTetTexture();
        drawn.push_back(comp->mTetTextureDrawIndex);
    }
    EXPECT_EQ(drawn, (std::vector<int32_t>{0, 1, 0, 1}));
}

TEST_F(DMMTetTextureTest, ASubMeshDrawsOnlyWhileItsObjectHasADrawnTexture)
{
    struct Case {
        const char* what;
        bool broken;
        bool drawsAfterSubmit;
    } const cases[] = {{"an intact object lets both go", false, false}, {"a broken object keeps the drawn one", true, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DMMComp* comp = Cube(c.what, 5.0f * float(n++), false);
        ASSERT_NE(comp, nullptr);
        InstanceFixture model;
        // The display must lead to the instance before the component is bound to it.
        mDisplays.back()->modelInstance = model.instance;
        ASSERT_TRUE(comp->BindModelInstance(model.instance));
        EXPECT_FALSE(comp->BindModelInstance(model.instance));   // bound once
        EXPECT_EQ(Morvek::DMMCompOfInstance(model.instance), comp);
        Morvek::DMMRendererDrawCallback draw(&model.items[0], true);
        EXPECT_FALSE(draw.Draws());                                  // before the first upload
        EXPECT_TRUE(Morvek::DMMRendererDrawCallback(&model.items[0], false).Draws());   // the animation's twin
        ASSERT_NE(comp->CreateTetTexture("DMM_tet_texture_cube"), nullptr);
        EXPECT_TRUE(draw.Draws());                                   // primed at creation
        ASSERT_TRUE(comp->EnableObject());
        EXPECT_TRUE(draw.Draws());
        // The comma makes the limit read the count before it is lowered: from 8 nodes, the limit
        // becomes 18 and the count 7.
        if (c.broken)
            comp->mMaxNodes = comp->mNodeCount + 10, comp->mNodeCount -= 1;   // as if fracturing had used a node
        ASSERT_TRUE(comp->DisableObject());
        // The drawn texture is judged after Submit, which follows the disabling; an intact object
        // has then let it go and a broken one still draws.
        Manager().Submit();
        EXPECT_EQ(draw.Draws(), c.drawsAfterSubmit);
        EXPECT_EQ(comp->mTetTextureWriteIndex, -1);
        EXPECT_FALSE(comp->HasFlags(Morvek::kDMMListedDirty));
        // The model dies at the end of this round, so the display must not keep pointing at it.
        mDisplays.back()->modelInstance = nullptr;
    }
}

// Objects are named by their data, and two may carry the same name: each still
// gets a texture item of its own, so the first to go does not take the other's.
TEST_F(DMMTetTextureTest, TwoObjectsOfOneNameEachKeepATextureItemOfTheirOwn)
{
    DMMComp* first = Cube("first", 0.0f, false);
    DMMComp* second = Cube("second", 5.0f, false);
    ASSERT_TRUE(first && second);
    AssetCatalogItem* a = first->CreateTetTexture("DMM_tet_texture_same");
    AssetCatalogItem* b = second->CreateTetTexture("DMM_tet_texture_same");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    // Items are looked up by the CRC of their name, so equal CRCs would make the two objects share
    // one entry.
    EXPECT_NE(a->mNameCrc, b->mNameCrc);
    first->DestroyTetTexture();
    EXPECT_EQ(AssetCatalog::FindItem(b->mNameCrc, ASSET_TYPE_TEXTURE), b);
    // Either texture will do, since which of the two is published depends on the uploads so far.
    EXPECT_TRUE(b->mData == second->mTetTextures[0] || b->mData == second->mTetTextures[1]);
}

// Counts its own deletions through a pointer to the test's counter, which must outlive every
// callback. It stands in for whatever callback a sub-mesh had before.
class CountedCallback : public DrawCallback {
public:
    explicit CountedCallback(int* deleted) : mDeleted(deleted) {}
    ~CountedCallback() override { ++*mDeleted; }
    void operator()(TessellationParameters&, Morvek::VertexShaderVariation&, Morvek::PixelShaderVariation&) override {}

private:
    int* mDeleted;
};

TEST_F(DMMTetTextureTest, BindingTheTetTextureAgainReplacesEverySubMeshCallback)
{
    // The hooks are bound into a local table, so the global one needs no restoring.
    Morvek::DisplayHooks hooks;
    Morvek::BindDMMDisplayHooks(hooks);
    DMMComp* comp = Cube("cube", 0.0f, false);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(hooks.dmmObjectId(comp), uint32_t(comp->mRenID));
    EXPECT_EQ(hooks.tetTextureOf(comp, "DMM_tet_texture_1"), comp->mTetTextureItem[0]);
    EXPECT_EQ(hooks.tetTextureOf(comp, "DMM_tet_texture_1"), comp->mTetTextureItem[0]);   // one set per object
    InstanceFixture model;
    int deleted = 0;
    for (Morvek::RenderItem& item : model.items)
        item.drawCallback = new CountedCallback(&deleted);
    // The first round replaces the counted callbacks and the second the ones installed by the
    // first, now with the other flag value.
    for (int round = 0; round < 2; ++round)
        for (Morvek::RenderItem& item : model.items) {
            ASSERT_TRUE(hooks.installDmmCallback(&item, round == 1));
            auto* draw = dynamic_cast<Morvek::DMMRendererDrawCallback*>(item.drawCallback);
            ASSERT_NE(draw, nullptr);
            EXPECT_EQ(draw->Item(), &item);
        }
    // Three deletions mean each old callback was deleted exactly once. The callbacks of the last
    // round are left to InstanceFixture's destructor.
    EXPECT_EQ(deleted, 3);
}

TEST_F(DMMTetTextureTest, AModeTwoSubMeshShowsAfterTheFractureAndHidesAgainAfterAReset)
{
    struct Case {
        const char* what;
        int32_t mode, a, b;
        // In the third case index 3 is out of range, and item 1 is expected to stay visible too:
        // one bad index keeps the whole pair from hiding. In the second case the -1 in B does not
        // stop A from hiding item 2.
        std::vector<bool> intact, broken;   // hidden flags of the three items
    } const cases[] = {
        {"mode 2, items 1 and 2", 2, 1, 2, {false, true, true}, {false, false, false}},
        {"mode 1 hides always", 1, 2, -1, {false, false, true}, {false, false, true}},
        {"an index past the items", 2, 3, 1, {false, false, false}, {false, false, false}},
        {"mode 0 leaves them", 0, 1, 2, {false, false, false}, {false, false, false}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DMMComp* comp = Cube(c.what, 5.0f * float(n++), false);
        ASSERT_NE(comp, nullptr);
        InstanceFixture model;
        mDisplays.back()->modelInstance = model.instance;
        comp->mSubMeshMode = c.mode;
        comp->mSubMeshA = c.a;
        comp->mSubMeshB = c.b;
        auto hidden = [&] {
            std::vector<bool> out;
            for (const Morvek::RenderItemHeader& h : model.itemHeaders)
                out.push_back((h.itemFlags & Morvek::kItemExcluded) != 0);
            return out;
        };
        comp->UpdateSubMeshVisibility();
        EXPECT_EQ(hidden(), c.intact);
        // More nodes seen than the mesh began with is what counts as fractured; equal counts, as
        // set below, mean intact again.
        comp->mNodeCountSeen = comp->mNodeCount + 2;   // fractured
        comp->UpdateSubMeshVisibility();
        EXPECT_EQ(hidden(), c.broken);
        comp->mNodeCountSeen = comp->mNodeCount;       // reset to the mesh
        comp->UpdateSubMeshVisibility();
        EXPECT_EQ(hidden(), c.intact);
        mDisplays.back()->modelInstance = nullptr;
    }
}

} // namespace

namespace {

TEST_F(DMMTetTextureTest, TheFirstComponentToRefreshBindsTheInstanceAndTheModelsVerticesOncePerLoad)
{
    DMMComp* first = Cube("first", 0.0f, false);
    DMMComp* second = Cube("second", 5.0f, false);
    ASSERT_TRUE(first && second);
    InstanceFixture model;
    for (auto& d : mDisplays)
        d->modelInstance = model.instance;   // one instance shared by both
    mModel.meshCount = 1;
    mModel.loadMode = 2;                     // not bound: the vertices are left alone
    // Raised as if the model had just been loaded. The first refresh clears it, so the second
    // finds nothing left to do for this load.
    mModelItem->mFlags |= 0x1000;
    first->RefreshRenderModel();
    EXPECT_FALSE(mModelItem->mFlags & 0x1000);
    second->RefreshRenderModel();
    // The second component shares the instance but does not take it over from the first.
    EXPECT_EQ(Morvek::DMMCompOfInstance(model.instance), first);
    EXPECT_EQ(model.header.boundsBox, &first->mInitialBox.min);
    // The model has no real mesh behind the count, so it goes back to zero before the teardown.
    mModel.meshCount = 0;
    for (auto& d : mDisplays)
        d->modelInstance = nullptr;
}

} // namespace

namespace {

// The engine's destruction step and the manager's passes as a frame runs
// them: a falling cube's texture follows the kit, and a frame whose load
// buffer is held elsewhere steps nothing and keeps drawing the last upload.
TEST_F(DMMTetTextureTest, TheEnginesDestructionStepMovesTheDrawnTextureAndAHeldBufferKeepsLastFramesTexture)
{
    DMMComp* cube = Cube("cube", 0.0f, false);
    ASSERT_NE(cube, nullptr);
    InstanceFixture model;
    mDisplays.back()->modelInstance = model.instance;
    ASSERT_TRUE(cube->BindModelInstance(model.instance));
    ASSERT_NE(cube->CreateTetTexture("DMM_tet_texture_cube"), nullptr);
    ASSERT_TRUE(cube->EnableObject());
    cube->Unfreeze();
    cube->mObject->ClearObjectState(Pixelux::kObjectFrozen | Pixelux::kObjectAsleep);
    Morvek::DMMRendererDrawCallback draw(&model.items[0], true);
    // The passes run in this order: think, pre-physics, the step, react, submit. The upload of a
    // step's result is seen only after the whole round.
    auto frame = [&] {
        ++log.frame;
        Manager().Think();
        Manager().PrePhysics();
        MorvekDestructionStep(nullptr, log.frameTime);
        Manager().React();
        Manager().Submit();
    };
    // Taken as a base, so that steps made while setting up do not matter.
    const uint32_t steps = Manager().mScene->GetStepCount();
    frame();
    frame();
    EXPECT_EQ(Manager().mScene->GetStepCount(), steps + 2);
    ASSERT_TRUE(draw.Draws());
    const int32_t drawn = cube->mTetTextureDrawIndex;
    // Float 4 is the y of the first corner of tet 0.
    const float y = TextureFloats(cube, drawn)[4];
    EXPECT_LT(y, 0.0f);   // fallen
    EXPECT_FLOAT_EQ(y, cube->mObject->BeginTets()->GetNode(0)->GetPos().y);

    // Holding the load buffer here leaves the destruction step without its working memory, so the
    // frame must pass without stepping.
    ASSERT_NE(JovAcquireLoadBuffer(0x400000), nullptr);
    frame();
    JovReleaseLoadBuffer();
    EXPECT_EQ(Manager().mScene->GetStepCount(), steps + 2);
    EXPECT_TRUE(draw.Draws());
    // Looks at whichever texture is drawn now, so the check holds whether or not the index moved.
    EXPECT_FLOAT_EQ(TextureFloats(cube, cube->mTetTextureDrawIndex)[4], y);
    mDisplays.back()->modelInstance = nullptr;
}

// A baked destruction of three keys (frames 0, 5 and 10) of nine tets: each
// key it lands on goes into the other of its two textures, which then holds
// exactly that key's corners; the model's sub-meshes draw from its catalog
// entry, which shows the texture of the latest key once published.
TEST_F(DMMTetTextureTest, ABakedAnimationUploadsEachKeyItLandsOnIntoItsTexturesInTurn)
{
    constexpr int kTets = 9;
    static int keys[3] = {0, 5, 10};
    // Each key stores 4 corners of 3 floats for each tet: 3 * 9 * 12 = 324 floats.
    std::vector<float> positions(size_t(3) * kTets * 12);
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = float(i) * 0.5f;
    mModel.dmmAnim = new Morvek::ModelDMMAnim{0, 10, keys, positions.data(), kTets, 3, 3 * kTets * 4};
    // The next line changes the global table, which other tests use as well, so a copy is put back
    // at the end.
    const Morvek::DisplayHooks saved = Morvek::GetDisplayHooks();
    Morvek::BindDMMDisplayHooks(Morvek::GetDisplayHooks());
    const Morvek::RenID ren = Breakable("baked", 0.0f, nullptr);
    InstanceFixture model;
    mDisplays.back()->modelInstance = model.instance;
    Morvek::DMMAnimManager anims;
    Morvek::DMMAnimComp* anim = anims.GetOrCreateComp(ren);
    ASSERT_NE(anim, nullptr);
    for (const Morvek::RenderItem& item : model.items) {
        EXPECT_EQ(item.tetTexture, anim->textureItem);
        auto* draw = dynamic_cast<Morvek::DMMRendererDrawCallback*>(item.drawCallback);
        ASSERT_NE(draw, nullptr);
        EXPECT_TRUE(draw->Draws()) << "drawn from the first frame on";
    }
    EXPECT_EQ(model.header.boundsBox, &anim->box.mInitialBox.min);
    EXPECT_EQ(Morvek::DMMCompOfInstance(model.instance), nullptr) << "no destructible object behind it";

    // The textures' records, through a lock.
    const auto floats = [&](int which) {
        std::vector<float> out;
        Morvek::TextureResource* texture = anim->textures[which];
        void* data = nullptr;
        int pitch = 0;
        if (!texture || FAILED(texture->LockLevel(&data, &pitch, D3DLOCK_READONLY, 0)) || !data)
            return out;
        for (uint32_t row = 0; row < texture->height; ++row) {
            const auto* f = reinterpret_cast<const float*>(static_cast<const unsigned char*>(data) + row * size_t(pitch));
            out.insert(out.end(), f, f + 128);
        }
        texture->UnlockLevel(0);
        out.resize(size_t(kTets) * 16);
        return out;
    };
    const auto expected = [&](int key) {
        // The source lists x, y, z corner by corner, while a record lists four corners axis by
        // axis. The y of corner 2 of tet 0 in key 1 is source float 9 * 12 + 2 * 3 + 1 = 115,
        // value 57.5, and lands at 1 * 4 + 2 = 6. The last four floats stay zero, as a baked key
        // has no strain.
        std::vector<float> out(size_t(kTets) * 16, 0.0f);
        for (int t = 0; t < kTets; ++t)
            for (int c = 0; c < 4; ++c)
                for (int axis = 0; axis < 3; ++axis)
                    out[size_t(t) * 16 + size_t(axis) * 4 + size_t(c)] =
                        positions[(size_t(key) * kTets + size_t(t)) * 12 + size_t(c) * 3 + size_t(axis)];
        return out;
    };
    ASSERT_EQ(anim->textures[0]->width, 32u);
    ASSERT_EQ(anim->textures[0]->height, 2u);
    EXPECT_EQ(anim->drawIndex, 0);
    EXPECT_EQ(floats(0), expected(0));

    anim->Play(1.0f, -1);   // the first frame again: the other texture
    EXPECT_EQ(anim->drawIndex, 1);
    // Each update of 1/30 second moves on one frame, so these four reach frame 4, still short of
    // the key at 5.
    for (int i = 0; i < 4; ++i)
        anim->Update(1.0f / 30.0f);
    EXPECT_EQ(anim->drawIndex, 1) << "no key between";
    anim->Update(1.0f / 30.0f);
    ASSERT_EQ(anim->frame, 5);
    EXPECT_EQ(anim->drawIndex, 0);
    EXPECT_EQ(floats(0), expected(1));
    // The other texture still holds the earlier key untouched.
    EXPECT_EQ(floats(1), expected(0));
    // Jumping to frame 10 lands on the last key, which goes into the texture not being drawn.
    anim->Reset(10);
    EXPECT_EQ(anim->drawIndex, 1);
    EXPECT_EQ(floats(1), expected(2));

    anims.PublishAll();
    // The catalog entry is compared after PublishAll, which brings it to the texture last
    // uploaded.
    EXPECT_EQ(anim->textureItem->mData, anim->textures[1]);
    anims.DestroyAllComps();
    mDisplays.back()->modelInstance = nullptr;
    // Only the struct is deleted: the key frames are static and the positions belong to the local
    // vector. The pointer is cleared because the model outlives both.
    delete mModel.dmmAnim;
    mModel.dmmAnim = nullptr;
    Morvek::GetDisplayHooks() = saved;
}

} // namespace
