// The per-frame submit of display components: what the main-thread list
// path and the task path write into the model-instance and render-item
// headers, which entities they skip, and the layer requests drained first.
#include "JovTech/System/MorvekRenderer/tests/DisplayTestSupport.h"

#include "JovTech/System/MorvekRenderer/Display/DisplaySubmit.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace DisplayTest {
namespace {

// The tests tell a header that a submit wrote from one it skipped by the frame id in it: the
// renderer's current id for a written header, 0 for a skipped one.
class DisplaySubmitTest : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        gfx = new MorvekGfx;
        gpMorvekGfx = gfx;
        // A skipped header is expected to hold frame id 0, so the renderer has to be on another id
        // before the first submit.
        gfx->NextFrameId();
    }
    void TearDown() override
    {
        DisplayFixture::TearDown();   // the components go before the renderer
        // Cleared before the delete, so the global does not point at a destroyed renderer.
        gpMorvekGfx = nullptr;
        delete gfx;
    }

    // n sectors, all visible this frame.
    void MakeSectors(int n)
    {
        SectorSystem& system = GetSectorSystem();
        // A sector counts as visible here when its stamp equals the system's current visit stamp,
        // so the stamp has to be copied after that value is settled.
        for (int i = 0; i < n; ++i)
            AppendSector()->visibleStamp = system.visitStamp;
        system.enabled = 1;
        // Sets the low n bits, so three sectors give binary 111. n has to stay below 64, because
        // shifting a 64-bit value by 64 is undefined.
        system.visibleMask[0] = (uint64_t(1) << n) - 1;
    }
    void PutInSector(Ren* ren, int sector)
    {
        // Membership is held on both sides, in the sector's member list and in the entity's own
        // mask, and the two have to agree. The mask is or-ed, so calling this twice puts one
        // entity in two sectors.
        GetSectorSystem().sectors[uint32_t(sector)].AddMember(ren->renID);
        ren->location->sectors.sectors |= SectorMask::Bit(sector);
    }
    // The displayed entity: a model of two meshes, built and waiting for its first placement.
    DisplayComp* Place(TestModel& model, float x, float alpha)
    {
        Ren* ren = nullptr;
        // The model is found by the name World.gto, so a test calls AddModel before it places
        // anything.
        DisplayComp* comp = MakeDisplay("none", "World.gto", &ren, x);
        (void)model;
        comp->BuildRenderItems();
        comp->alpha = alpha;
        // A submit that places the entity brings this down to 0 and one that passes it over leaves
        // 2, which is how the tests see whether placement happened.
        comp->pendingPlacement = 2;
        return comp;
    }

    // Owned by the fixture from SetUp to TearDown; gpMorvekGfx is a second pointer to the same
    // object.
    MorvekGfx* gfx = nullptr;
};

// What a frame leaves in one render-item header.
struct ItemState {
    // The state is copied by value because the entities are destroyed between the two runs that
    // are compared.
    VintraMath::Mat44 world;
    uint8_t alpha;
    uint32_t sectorWords[4];
    uint32_t itemFlags;
    uint8_t lighting;
    uint32_t frameId;
    uint64_t sectorMask;
    uint32_t lightGroupMask[2];
    float position[4];
    bool operator==(const ItemState& o) const
    {
        // Matrices and positions are compared byte for byte, so the two paths have to agree to the
        // last bit and even 0.0 and -0.0 would differ. A field added to ItemState has to be added
        // here and in Capture.
        return std::memcmp(world.m, o.world.m, sizeof world.m) == 0 && alpha == o.alpha &&
               std::memcmp(sectorWords, o.sectorWords, sizeof sectorWords) == 0 && itemFlags == o.itemFlags &&
               lighting == o.lighting && frameId == o.frameId && sectorMask == o.sectorMask &&
               lightGroupMask[0] == o.lightGroupMask[0] && lightGroupMask[1] == o.lightGroupMask[1] &&
               std::memcmp(position, o.position, sizeof position) == 0;
    }
};

// Flattens the component list into one entry per render item, in list order. Two captures can be
// compared by index only if their entities were created in the same order.
std::vector<ItemState> Capture(const DisplayManager& manager)
{
    std::vector<ItemState> out;
    for (DisplayComp* c = manager.GetHead(); c; c = c->next) {
        const ModelInstanceHeader* h = c->modelInstance->header;
        for (uint32_t i = 0; i < h->itemCount; ++i) {
            const RenderItemHeader* r = h->itemHeaders[i];
            ItemState s{};
            s.world = r->world;
            s.alpha = r->alpha;
            std::memcpy(s.sectorWords, r->sectorWords, sizeof s.sectorWords);
            s.itemFlags = r->itemFlags;
            s.lighting = r->lighting;
            s.frameId = r->frameId;
            s.sectorMask = r->sectorMask;
            s.lightGroupMask[0] = r->lightGroupMask[0];
            s.lightGroupMask[1] = r->lightGroupMask[1];
            // Copies four floats starting at x, which relies on the components of worldPosition
            // lying next to each other.
            std::memcpy(s.position, &r->worldPosition.x, sizeof s.position);
            out.push_back(s);
        }
    }
    return out;
}

TEST_F(DisplaySubmitTest, BothPathsWriteTheSameHeadersForAScriptedWorld)
{
    TestModel model({"Body", "Arm"});
    AddModel("World.gto", model);
    std::vector<ItemState> results[2];
    for (int path = 0; path < 2; ++path) {
        MakeSectors(3);
        // Entity e stands at x = 3e with alpha 0.25e in sector e % 3. The last one, e = 5,
        // therefore has x = 15, alpha 1.25 and sector 2.
        for (int e = 0; e < 6; ++e) {
            DisplayComp* comp = Place(model, float(e) * 3.0f, 0.25f * float(e));
            PutInSector(comp->ren, e % 3);
            // Odd and even entities get a different flag toggled, so the runs also cover headers
            // whose flags are not alike.
            comp->modelInstance->header->flags ^= uint16_t(e & 1 ? kReceiveDynLighting : kHasReflectiveMesh);
            comp->modelInstance->sectorTag = e;
            comp->modelInstance->sectorMask = (uint64_t(1) << e) | (uint64_t(1) << 33);   // its lighting groups
        }
        // Has to follow MakeSectors, which turns the system on.
        GetSectorSystem().enabled = path;   // 0: the list path, 1: the task path
        manager->SubmitAll();
        results[path] = Capture(*manager);
        for (DisplayComp* c = manager->GetHead(); c; c = c->next)
            EXPECT_EQ(c->pendingPlacement, 0);
        // The second run has to start from an empty world, or its capture would also hold the
        // entities of the first.
        RenDestroyAll(false);
        ResetSectors();
    }
    // Six entities with two meshes each give twelve items.
    ASSERT_EQ(results[0].size(), 12u);
    EXPECT_TRUE(results[0] == results[1]);
    EXPECT_EQ(results[1][0].frameId, gfx->GetFrameId());
    EXPECT_EQ(results[1][0].world.m[3][0], 15.0f);   // newest entity first
    EXPECT_EQ(results[1][0].alpha, 255);              // 1.25 clamped
    EXPECT_EQ(results[1][0].lightGroupMask[0], 1u << 5);  // lit only by lights of the instance's groups
    // Bit 33 of the instance's mask falls in the second 32-bit word as bit 1, which is the value
    // 2.
    EXPECT_EQ(results[1][0].lightGroupMask[1], 2u);
}

TEST_F(DisplaySubmitTest, AlphaScalesToAByteClampedBothWays)
{
    TestModel model({"Body"});
    AddModel("World.gto", model);
    // The scaled value is cut off, not rounded: 0.5 * 255 = 127.5 gives 127.
    const std::pair<float, int> cases[] = {{1.5f, 255}, {-0.2f, 0}, {0.5f, 127}, {1.0f, 255}, {0.0f, 0}};
    for (const auto& [alpha, expected] : cases) {
        DisplayComp* comp = Place(model, 0, alpha);
        manager->SubmitAll();
        EXPECT_EQ(comp->modelInstance->header->alpha, expected) << alpha;
        EXPECT_EQ(comp->modelInstance->header->itemHeaders[0]->alpha, expected) << alpha;
        manager->DestroyComp(comp->GetOwner());
    }
}

TEST_F(DisplaySubmitTest, TheListPathSkipsSuspendedAndUnseenEntitiesButPlacesThem)
{
    TestModel model({"Body"});
    AddModel("World.gto", model);
    // Only the bit of sector 0 is visible, so the mask 0x2 given to the unseen entity below does
    // not meet it.
    GetSectorSystem().visibleMask[0] = 0x1;
    DisplayComp* suspended = Place(model, 1, 1.0f);
    DisplayComp* unseen = Place(model, 2, 1.0f);
    DisplayComp* nowhere = Place(model, 3, 1.0f);
    suspended->ren->flags |= kRenFlagSuspended;
    unseen->ren->location->sectors.sectors = 0x2;
    nowhere->ren->location->sectors.sectors = 0;   // no sector: always updated
    manager->SubmitAll();
    // On this path a suspended entity still has its placement used up; what it misses is the write
    // to its item headers, whose frame id stays 0.
    EXPECT_EQ(suspended->pendingPlacement, 0);
    EXPECT_EQ(suspended->modelInstance->header->itemHeaders[0]->frameId, 0u);
    EXPECT_EQ(unseen->modelInstance->header->itemHeaders[0]->frameId, 0u);
    EXPECT_EQ(nowhere->modelInstance->header->itemHeaders[0]->frameId, gfx->GetFrameId());
    EXPECT_EQ(nowhere->modelInstance->header->itemHeaders[0]->world.m[3][0], 3.0f);
}

TEST_F(DisplaySubmitTest, TheTaskPathNeitherPlacesNorUpdatesASuspendedEntity)
{
    TestModel model({"Body"});
    AddModel("World.gto", model);
    MakeSectors(1);
    DisplayComp* suspended = Place(model, 1, 1.0f);
    DisplayComp* awake = Place(model, 2, 1.0f);
    PutInSector(suspended->ren, 0);
    PutInSector(awake->ren, 0);
    suspended->ren->flags |= kRenFlagSuspended;
    manager->SubmitAll();
    // Unlike on the list path, the placement stays pending.
    EXPECT_EQ(suspended->pendingPlacement, 2);
    EXPECT_EQ(suspended->modelInstance->header->itemHeaders[0]->frameId, 0u);
    EXPECT_EQ(awake->pendingPlacement, 0);
    EXPECT_EQ(awake->modelInstance->header->itemHeaders[0]->frameId, gfx->GetFrameId());
}

TEST_F(DisplaySubmitTest, OnlyFirstUpdatesAndPlacementsMoveWithoutDistortion)
{
    TestModel model({"Body"});
    AddModel("World.gto", model);
    DisplayComp* comp = Place(model, 1, 1.0f);
    manager->SubmitAll();
    // The matrix is changed behind the component's back, with no placement requested, so the next
    // submit has to keep the old x of 1.
    comp->ren->location->matrix.m[3][0] = 9.0f;
    manager->SubmitAll();
    EXPECT_EQ(comp->modelInstance->header->world.m[3][0], 1.0f);   // nothing asked for a new transform
    comp->pendingPlacement = 1;
    manager->SubmitAll();
    manager->SubmitAll();
    // The position is read after both submits, so the test does not fix which of the two applies
    // the new transform.
    EXPECT_EQ(comp->modelInstance->header->world.m[3][0], 9.0f);

    // With position distortion every instance not flagged out is re-placed each frame, with the wind.
    GetDisplayFrameState().positionDistortion = true;
    GetDisplayHooks().evaluateWind = [](VintraMath::Vec4& offset, const VintraMath::Vec4&) {
        offset = VintraMath::Vec4(0.5f, 0, 0, 0);
    };
    manager->SubmitAll();
    // The entity's x of 9.0 plus the wind offset of 0.5.
    EXPECT_EQ(comp->modelInstance->header->world.m[3][0], 9.5f);
    comp->modelInstance->header->flags |= kNoPositionDistortion;
    comp->ren->location->matrix.m[3][0] = 20.0f;
    manager->SubmitAll();
    // The flagged instance ignores both the move to 20 and the wind, and keeps the transform of
    // its last placement.
    EXPECT_EQ(comp->modelInstance->header->world.m[3][0], 9.5f);
}

TEST_F(DisplaySubmitTest, AnEntityInTwoVisibleSectorsYieldsOnePlacement)
{
    TestModel model({"Body"});
    AddModel("World.gto", model);
    MakeSectors(2);
    int placements = 0;
    // The hook lambda captures nothing, so it reaches the local count through a static pointer
    // that is set again on each run.
    static int* counter = nullptr;
    counter = &placements;
    GetDisplayHooks().setItemMaterialsFlag = [](ModelInstance*, bool) { ++*counter; };
    DisplayComp* comp = Place(model, 0, 1.0f);
    PutInSector(comp->ren, 0);
    PutInSector(comp->ren, 1);
    manager->SubmitAll();
    // The entity is a member of both visible sectors, so it can be met twice in one frame, yet the
    // hook may run for it once.
    EXPECT_EQ(placements, 1);
    EXPECT_EQ(GetLastSubmitResultCount(), 1u);
    EXPECT_EQ(comp->pendingPlacement, 0);
    EXPECT_EQ(comp->lastFrame, gfx->GetFrameId());
}

TEST_F(DisplaySubmitTest, AModelStillLoadingIsSkippedUntilResident)
{
    TestModel model({"Body"});
    AssetCatalogItem* item = AddModel("World.gto", model);
    MakeSectors(1);
    DisplayComp* comp = Place(model, 4, 1.0f);
    PutInSector(comp->ren, 0);
    item->mFlags |= 0x8000 | 0x400;
    manager->SubmitAll();
    // The placement has to survive the skipped frame, or the model would appear unplaced once it
    // is resident.
    EXPECT_EQ(comp->pendingPlacement, 2);
    EXPECT_EQ(comp->modelInstance->header->itemHeaders[0]->frameId, 0u);
    item->mFlags &= ~uint32_t(0x8000 | 0x400);
    gfx->NextFrameId();
    manager->SubmitAll();
    EXPECT_EQ(comp->pendingPlacement, 0);
    EXPECT_EQ(comp->modelInstance->header->itemHeaders[0]->frameId, gfx->GetFrameId());
}

TEST_F(DisplaySubmitTest, HidingFromTheLayerKeepsOnlyTheShadowListForTheEntityAndItsAttachments)
{
    TestModel model({"Body"});
    AddModel("World.gto", model);
    DisplayComp* knight = Place(model, 0, 1.0f);
    DisplayComp* sword = Place(model, 1, 1.0f);
    // Static so that the captureless hooks can reach them. Statics outlive a run of the test, so
    // both maps are reset before use.
    static std::map<RenID, RenID> attached;
    static std::map<RenID, bool> weaponHidden;
    attached = {{knight->GetOwner(), sword->GetOwner()}};
    weaponHidden.clear();
    DisplayHooks& hooks = GetDisplayHooks();
    // The hook returns how many handles it wrote to out, and 0 for an entity with nothing
    // attached.
    hooks.attachedRens = [](RenID ren, RenID* out, int) {
        auto it = attached.find(ren);
        if (it == attached.end())
            return 0;
        out[0] = it->second;
        return 1;
    };
    hooks.setMeleeWeaponHidden = [](RenID ren, bool hidden) {
        weaponHidden[ren] = hidden;
        return true;
    };
    knight->modelInstance->header->itemHeaders[0]->flags = 0x20011;
    sword->modelInstance->header->itemHeaders[0]->flags = 0x1;

    DisplayManager::QueueHideFromLayer(knight->GetOwner());
    manager->SubmitAll();
    // Of 0x20011 only the shadow list bit 0x20000 is left. The sword's 0x1 lacks that bit and
    // drops to 0.
    EXPECT_EQ(knight->modelInstance->header->itemHeaders[0]->flags, 0x20000u);
    EXPECT_EQ(sword->modelInstance->header->itemHeaders[0]->flags, 0u);
    EXPECT_TRUE(weaponHidden[sword->GetOwner()]);

    DisplayManager::QueueUnhideFromLayer(knight->GetOwner());
    DisplayManager::QueueHideFromLayer(RenID(0x12340001));   // a stale handle is dropped
    manager->SubmitAll();
    // Unhiding brings back the exact flags from before the hide, for the attachment as well.
    EXPECT_EQ(knight->modelInstance->header->itemHeaders[0]->flags, 0x20011u);
    EXPECT_EQ(sword->modelInstance->header->itemHeaders[0]->flags, 0x1u);
    EXPECT_FALSE(weaponHidden[sword->GetOwner()]);
}

} // namespace
} // namespace DisplayTest
