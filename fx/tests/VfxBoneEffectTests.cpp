// A character effect set on an entity's bones: each entry's effect runs on a
// Ren held at a point of its bone, made the first time and reused after;
// taking the set off stops the effects on those Rens.
#include "fx/effects/VfxManager.h"

#include "animation/gamelayer/AttacheeManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "engine/entity/LocationManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Morvek;

namespace {

// Applies a stored effect set to an entity without attachments, then follows the entity's
// attachment points to the Rens at the named bones and reads which hooks are wanted there. The
// fixture puts its own managers behind the global pointers, so the calls under test and the checks
// share one state. No frame is run, so the checks see requests for effects and not running ones.
constexpr uint32_t kBoneSparks = 0x5A, kBoneGlow = 0x70;

class VfxBoneEffectTest : public CatalogTest {
protected:
    void SetUp() override
    {
        CatalogTest::SetUp();
        StartCatalog();
        RenInitTable(false);
        gpLocationManager = new LocationManager;
        gpAttachmentManager = &attachments;
        gpAttacheeManager = &attachees;
        gpVfxManager = &manager;
        owner = RenCreate("dazed", 0)->renID;
        gpLocationManager->GetOrCreateLocationComp(owner);
        // Three entries name two bones: Head comes twice with different effects, so attaching the
        // set must give two Rens, with both hooks on the one at Head.
        entries[0] = LocatorVFXDef{kBoneSparks, const_cast<char*>("Head")};
        entries[1] = LocatorVFXDef{kBoneGlow, const_cast<char*>("Hand_L")};
        entries[2] = LocatorVFXDef{kBoneGlow, const_cast<char*>("Head")};
        set.mCharcterVFXListCount = 3;
        set.mCharcterVFXList = entries;
        block[0] = &set;
        ASSERT_NE(AssetCatalog::GetOrAddItem(kBoneSetKey, ASSET_TYPE_DT_CHARCTER_VFX, 0, block, sizeof block), nullptr);
    }
    void TearDown() override
    {
        // The item's data is cleared before the item is removed, so the removal finds no pointer
        // through which it could release the fixture's own memory.
        if (AssetCatalogItem* item = AssetCatalog::FindAsset(kBoneSetKey, ASSET_TYPE_DT_CHARCTER_VFX, false))
            item->mData = nullptr;
        AssetCatalog::RemoveItem(kBoneSetKey, ASSET_TYPE_DT_CHARCTER_VFX);
        // The managers are members and outlive this method, so they are emptied here by hand,
        // while the Rens their components belong to still exist.
        manager.DestroyAllComps();
        attachments.DestroyAllComps();
        attachees.DestroyAllComps();
        gpVfxManager = nullptr;
        gpAttachmentManager = nullptr;
        gpAttacheeManager = nullptr;
        RenDestroyAll(false);
        delete gpLocationManager;
        gpLocationManager = nullptr;
        RenDisposeTable();
        AssetCatalog::Shutdown();
        CatalogTest::TearDown();
    }
    // Goes from the owner's attachment points to the Ren at the bone's name CRC, then to that
    // Ren's effect component. A gap at any step gives an empty list, so an empty result alone does
    // not tell a stopped effect from a bone that has no Ren.
    std::vector<uint32_t> Wanted(const char* bone)
    {
        const AttachmentComp* points = attachments.FindComp(owner);
        const RenID holder = points ? points->FindAttachedRen(NameCrc(bone)) : 0;
        VfxComp* comp = holder ? manager.FindComp(holder) : nullptr;
        return comp ? comp->WantedHooks() : std::vector<uint32_t>{};
    }

    static constexpr uint32_t kBoneSetKey = 0x1234ABCD;
    AttachmentManager attachments;
    AttacheeManager attachees;
    VfxManager manager;
    RenID owner = 0;
    LocatorVFXDef entries[3]{};
    CharcterVFXDef set{};
    void* block[2] = {};
};

TEST_F(VfxBoneEffectTest, AnEffectSetRunsOnOneRenPerBoneAndComesOffAgain)
{
    manager.AttachEffectsToBones(owner, 0x0BAD0BAD, true);
    EXPECT_EQ(attachments.FindComp(owner), nullptr) << "an unknown set attaches nothing";

    // An entity that carries nothing is given its attachments.
    manager.AttachEffectsToBones(owner, kBoneSetKey, true);
    ASSERT_NE(attachments.FindComp(owner), nullptr);
    EXPECT_EQ(attachments.FindComp(owner)->points.size(), 2u) << "one Ren for each bone named";
    EXPECT_EQ(Wanted("Head"), (std::vector<uint32_t>{kBoneSparks, kBoneGlow}));
    EXPECT_EQ(Wanted("Hand_L"), std::vector<uint32_t>{kBoneGlow});
    // Attaching again must find the Rens already at the bones; making new ones would raise the
    // count above two.
    manager.AttachEffectsToBones(owner, kBoneSetKey, true);
    EXPECT_EQ(attachments.FindComp(owner)->points.size(), 2u) << "the Rens are reused";

    manager.AttachEffectsToBones(owner, kBoneSetKey, false);
    EXPECT_TRUE(Wanted("Head").empty());
    EXPECT_TRUE(Wanted("Hand_L").empty());
}

} // namespace
