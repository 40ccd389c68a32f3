// The visual-effect manager's lightning links: slots taken and taken over,
// their serials, the nodes that follow Rens, and the ways a link ends.
#include "fx/effects/VfxManager.h"
#include "fx/lightning/LightningSystem.h"

#include "engine/entity/LocationManager.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Morvek;
using fx::Lightning::SparkEffect;
using VintraMath::V4;
using VintraMath::Vec4;

class VfxLightningTest : public CatalogTest {
protected:
    void SetUp() override
    {
        CatalogTest::SetUp();
        StartCatalog();
        RenInitTable(false);
        gpLocationManager = new LocationManager;
        AddAsset(fx::StringToLightningDefName(fx::Lightning::kLibraryList), ASSET_TYPE_LIGHTNINGVFX_DEFINITION, "arc\n");
        AddAsset(NameCrc("arc.xml"), ASSET_TYPE_XML, "");
        AddAsset(NameCrc("arc.s1.xml"), ASSET_TYPE_XML,
                 "<parameter name=\"mEnabled\" type=\"BOOL\" value=\"1\"/>\n");
        fx::Lightning::DefaultSparkEffectKey() = 0;
        LightningSystemInitialize();
        manager.gameTime = &now;
        gpVfxManager = &manager;   // the game clock the links read
        // An eye at the origin looking along +z.
        saved = GetCurrentCameraRecord();
        const float far = 1000.0f, n = 0.1f;
        GetCurrentCameraRecord().viewProjection = VintraMath::Mat44(V4(1, 0, 0, 0), V4(0, 1, 0, 0),
                                                                    V4(0, 0, far / (far - n), 1),
                                                                    V4(0, 0, -n * far / (far - n), 0));
        a = Place("a", Vec4(0, 0, 10, 1));
        b = Place("b", Vec4(2, 0, 10, 1));
        c = Place("c", Vec4(4, 0, 10, 1));
    }
    void TearDown() override
    {
        manager.WorldUnLoad();
        fx::Lightning::Shutdown();
        GetCurrentCameraRecord() = saved;
        gpVfxManager = nullptr;
        RenDestroyAll(false);
        delete gpLocationManager;
        gpLocationManager = nullptr;
        RenDisposeTable();
        for (const auto& [key, type] : files) {
            if (AssetCatalogItem* item = AssetCatalog::FindAsset(key, type, false)) {
                jov_free(item->mData);
                item->mData = nullptr;
            }
            AssetCatalog::RemoveItem(key, type);
        }
        AssetCatalog::Shutdown();
        CatalogTest::TearDown();
    }
    void AddAsset(uint32_t key, uint32_t type, const std::string& text)
    {
        auto* bytes = static_cast<char*>(jov_alloc(16, text.size() + 1, 14, "test", __FILE__, __LINE__));
        std::memcpy(bytes, text.data(), text.size());
        ASSERT_NE(AssetCatalog::GetOrAddItem(key, type, 0, bytes, uint32_t(text.size())), nullptr);
        files.emplace_back(key, type);
    }
    RenID Place(const char* name, const Vec4& at)
    {
        const RenID id = RenCreate(name, 0)->renID;
        gpLocationManager->GetOrCreateLocationComp(id)->SetPosition(at, false);
        return id;
    }
    // A frame: the game clock moves, the links follow their nodes, the lightning updates.
    void Frame(float dt)
    {
        now += dt;
        manager.UpdateLightningSlots();
        fx::Lightning::UpdateAll(dt);
    }
    int Active() const
    {
        int n = 0;
        for (const VfxManager::LightningSlot& s : const_cast<VfxManager&>(manager).LightningSlots())
            n += s.active ? 1 : 0;
        return n;
    }

    VfxManager manager;
    CameraRecord saved;
    float now = 0.0f;
    RenID a = 0, b = 0, c = 0;
    std::vector<std::pair<uint32_t, uint32_t>> files;
};

TEST_F(VfxLightningTest, ALinkFollowsItsTwoRensAndEndsWithItsTime)
{
    VfxManager::LightningSlot* slot = manager.StartLightningBetween(a, b, 0, 2.0f, 0.0f, false, "T");
    ASSERT_TRUE(slot->active);
    EXPECT_EQ(slot->nodeCount, 2);
    EXPECT_EQ(slot->target, b);
    ASSERT_NE(slot->effect, nullptr);
    EXPECT_EQ(slot->effect->targetsInUse, 2);
    EXPECT_EQ(slot->effect->targets[1].source, &slot->nodes[1].position);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(slot->effect->targets[1].position[0], 2.0f);
    ASSERT_NE(slot->effect->firstBolt, nullptr);   // a bolt from a to b
    gpLocationManager->GetOrCreateLocationComp(b)->SetPosition(Vec4(2, 3, 10, 1), false);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(slot->effect->targets[1].position[1], 3.0f);
    Frame(2.0f);
    EXPECT_FALSE(slot->active);
    EXPECT_EQ(slot->effect, nullptr);

    // Nothing starts for a duration of 0 or a source that is gone.
    EXPECT_FALSE(manager.StartLightningBetween(a, b, 0, 0.0f, 0.0f, false, "T")->active);
    EXPECT_FALSE(manager.StartLightningBetween(0, b, 0, 5.0f, 0.0f, false, "T")->active);
    EXPECT_EQ(Active(), 0);
}

TEST_F(VfxLightningTest, AGoneTargetLeavesTheOtherNodeUntilBothAreGone)
{
    VfxManager::LightningSlot* slot = manager.StartLightningBetween(a, b, 0, 100.0f, 0.0f, false, "T");
    RenDestroy(b);
    Frame(0.1f);
    EXPECT_TRUE(slot->active);
    EXPECT_EQ(slot->nodeCount, 1);
    EXPECT_EQ(slot->nodes[0].ren, a);
    RenDestroy(a);
    Frame(0.1f);
    EXPECT_FALSE(slot->active);
}

TEST_F(VfxLightningTest, StopsEndTheRightLinksAndOldSerialsStopNothing)
{
    VfxManager::LightningSlot* ab = manager.StartLightningBetween(a, b, 0, 100.0f, 0.0f, false, "T");
    VfxManager::LightningSlot* loose = manager.StartLightningBetween(a, 0, 0, 100.0f, 0.0f, false, "T");
    VfxManager::LightningSlot* ac = manager.StartLightningBetween(a, c, 0, 100.0f, 0.0f, false, "T");
    VfxManager::LightningSlot* ba = manager.StartLightningBetween(b, a, 0, 100.0f, 0.0f, false, "T");
    manager.StopLightningBetween(a, b);
    EXPECT_FALSE(ab->active);
    EXPECT_FALSE(loose->active);   // a's link without a target goes too
    EXPECT_TRUE(ac->active);
    EXPECT_TRUE(ba->active);

    // The released slot is taken again under a new serial: the old one stops nothing.
    const uint32_t old = ab->serial;
    VfxManager::LightningSlot* again = manager.AllocLightningSlot();
    ASSERT_TRUE(again == ab || again->serial != old);
    manager.StartLightningSlot(again, c, 0, 100.0f, 0.0f, "T");
    EXPECT_NE(again->serial, old);
    VfxManager::LightningSerials serials;
    serials.count = 1;
    serials.serials[0] = old;
    manager.StopLightningOnRens(c, &serials);
    EXPECT_TRUE(again->active);
    serials.serials[0] = again->serial;
    manager.StopLightningOnRens(c, &serials);
    EXPECT_FALSE(again->active);

    // Without a list: the Ren's links without a target.
    VfxManager::LightningSlot* untargeted = manager.StartLightningBetween(b, 0, 0, 100.0f, 0.0f, false, "T");
    manager.StopLightningOnRens(b, nullptr);
    EXPECT_FALSE(untargeted->active);
    EXPECT_TRUE(ba->active);
}

TEST_F(VfxLightningTest, LightningFromBonesRunsOneLinkPerDefinitionFromTheFirstNodeToTheTarget)
{
    const uint32_t definitions[] = {0, 0, 0};
    for (const bool aim : {true, false}) {
        SCOPED_TRACE(aim ? "aim" : "position");
        manager.StartLightningFromBones(a, b, c, definitions, aim, "LEACH");
        ASSERT_EQ(Active(), 3);
        for (const VfxManager::LightningSlot& slot : manager.LightningSlots()) {
            if (!slot.active)
                continue;
            EXPECT_EQ(slot.source, a);
            EXPECT_EQ(slot.target, c);
            ASSERT_EQ(slot.nodeCount, 2);
            EXPECT_EQ(slot.nodes[0].ren, b) << "from the first-node Ren";
            EXPECT_EQ(slot.nodes[0].kind, VfxManager::LightningNode::kRen);
            EXPECT_EQ(slot.nodes[1].ren, c);
            EXPECT_EQ(slot.nodes[1].kind, aim ? VfxManager::LightningNode::kAim : VfxManager::LightningNode::kRen)
                << "a source without a bone-name list";
        }
        Frame(1000.0f);
        EXPECT_EQ(Active(), 3) << "they last until stopped";
        manager.StopLightningBetween(a, c);
        EXPECT_EQ(Active(), 0);
        Frame(0.1f);
    }
    manager.StartLightningFromBones(0, b, c, definitions, true, "LEACH");
    EXPECT_EQ(Active(), 0) << "no source, no lightning";
}

TEST_F(VfxLightningTest, TheSixtyFifthLinkEndsSlotZerosAndTakesItsPlace)
{
    std::vector<VfxManager::LightningSlot*> slots;
    for (int i = 0; i < VfxManager::kLightningSlots; ++i)
        slots.push_back(manager.StartLightningBetween(a, b, 0, 100.0f, 0.0f, false, "T"));
    EXPECT_EQ(Active(), 64);
    SparkEffect* first = slots[0]->effect;
    const uint32_t firstSerial = slots[0]->serial;
    VfxManager::LightningSlot* next = manager.StartLightningBetween(b, c, 0, 100.0f, 0.0f, false, "T");
    EXPECT_EQ(next, slots[0]);
    EXPECT_GT(next->serial, firstSerial);
    EXPECT_FLOAT_EQ(first->age, 3.4028235e38f);   // the old effect was told to stop
    // Its effect is freed by the next lightning update; until then the 64
    // effects of the pool are all taken, so the new link has none yet.
    EXPECT_FALSE(next->active);
    Frame(0.1f);
    EXPECT_TRUE(manager.StartLightningSlot(next, b, 0, 100.0f, 0.0f, "T"));
    EXPECT_EQ(Active(), 64);

    // A world unload releases them all.
    manager.WorldUnLoad();
    EXPECT_TRUE(manager.LightningSlots().empty());
}

// A character definition of 12 lightning entries and three buckets, one of
// them empty: 10 links (the most one result holds), each through one bone of
// each non-empty bucket; ground rays that meet nothing add no node, air rays
// add their free end.
TEST_F(VfxLightningTest, CharacterLightningRunsThroughOneBoneOfEachBucket)
{
    VFXAssetDef entries[12] = {};
    LocatorCRCDef spine[2] = {{const_cast<char*>("spine")}, {const_cast<char*>("neck")}};
    LocatorCRCDef hand[1] = {{const_cast<char*>("hand")}};
    LocatorBucketDef buckets[3] = {{2, spine}, {0, nullptr}, {1, hand}};
    CharcterLightningDef def{};
    def.mVFXListCount = 12;
    def.mVFXList = entries;
    def.mBucketListCount = 3;
    def.mBucketList = buckets;
    def.mRadius = 1.0f;
    def.mJumpRadius = 2.0f;

    const struct {
        uint8_t ground, air;
        int nodes;
    } cases[] = {{0, 0, 2}, {1, 0, 2}, {0, 1, 4}};
    for (const auto& c : cases) {
        def.mLinkToGround = c.ground;
        def.mLinkToAir = c.air;
        const VfxManager::LightningSerials serials = manager.StartLightningOnCharcter(a, &def, false, 0);
        ASSERT_EQ(serials.count, VfxManager::kLightningSerials);
        for (int k = 0; k < serials.count; ++k) {
            const VfxManager::LightningSlot* slot = nullptr;
            for (const VfxManager::LightningSlot& s : manager.LightningSlots())
                if (s.serial == serials.serials[k])
                    slot = &s;
            ASSERT_NE(slot, nullptr);
            ASSERT_TRUE(slot->active);
            ASSERT_EQ(slot->nodeCount, c.nodes) << int(c.ground) << int(c.air);
            EXPECT_EQ(slot->nodes[0].kind, VfxManager::LightningNode::kBone);
            EXPECT_TRUE(slot->nodes[0].bone == NameCrc("spine") || slot->nodes[0].bone == NameCrc("neck"));
            EXPECT_EQ(slot->nodes[c.nodes / 2].bone, NameCrc("hand"));
            if (c.air) {
                EXPECT_EQ(slot->nodes[1].kind, VfxManager::LightningNode::kFixed);
            }
        }
        manager.StopLightningOnRens(a, &serials);
        EXPECT_EQ(Active(), 0);
        Frame(0.1f);   // the stopped effects go back to their pool
    }
}

// Lightning over a prop: ten arcs across the box of its physics body, the
// first from where the camera looks at it (from the top when the camera is
// at its centre), each arc's ends held in the prop's own frame.
class PropLightningTest : public VfxLightningTest {
protected:
    void SetUp() override
    {
        VfxLightningTest::SetUp();
        kit = std::make_unique<MorvekPhysicsManager_Havok>();
        stack.resize(1 << 20);
        ASSERT_TRUE(kit->Init(stack.data(), stack.size(), false, nullptr, nullptr));
        world = new MorvekPhysicsWorld_Havok;
        ASSERT_TRUE(world->InitDefault());
        gpPhysicsManager = new PhysicsManager;
        // A crate: a fixed unit cube centred at (0, 5, 0), the prop placed there.
        prop = Place("crate", Vec4(0, 5, 0, 1));
        PhysicsComp* comp = gpPhysicsManager->GetOrCreatePhysicsComp(prop);
        MorvekPhysicsEntity_Havok* body = PhysicsFixture::Cube(hkpMotion::MOTION_FIXED, 5.0f);
        ASSERT_TRUE(world->AddEntity(body));
        body->owner = prop;
        comp->bodies.push_back({body, 1u, -1, 1});
        VintraMath::SetRandomSeed(166);
    }
    void TearDown() override
    {
        GetVfxServices().cameraEye = nullptr;
        manager.WorldUnLoad();
        delete gpPhysicsManager;
        gpPhysicsManager = nullptr;
        kit.reset();
        world = nullptr;
        VfxLightningTest::TearDown();
    }
    const VfxManager::LightningSlot* SlotOf(uint32_t serial)
    {
        for (const VfxManager::LightningSlot& s : manager.LightningSlots())
            if (s.serial == serial)
                return &s;
        return nullptr;
    }

    std::vector<unsigned char> stack;
    std::unique_ptr<MorvekPhysicsManager_Havok> kit;
    MorvekPhysicsWorld_Havok* world = nullptr;
    RenID prop = 0;
};

TEST_F(PropLightningTest, TenArcsCrossTheBoxFirstFromWhereTheCameraLooks)
{
    struct Row {
        const char* name;
        void (*eye)(Vec4&);
        V4 firstEnd;   // in the prop's frame
    };
    const Row rows[] = {
        {"no camera: its centre", nullptr, V4(0, 0.5f, 0, 1)},
        {"camera at the centre", [](Vec4& e) { e = Vec4(0, 5, 0, 1); }, V4(0, 0.5f, 0, 1)},
        {"camera to the side", [](Vec4& e) { e = Vec4(10, 5, 0, 1); }, V4(0.5f, 0, 0, 1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GetVfxServices().cameraEye = row.eye;
        const VfxManager::LightningSerials result = manager.StartLightningOnProp(prop, 0);
        ASSERT_EQ(result.count, 10);
        for (int k = 0; k < 10; ++k) {
            const VfxManager::LightningSlot* slot = SlotOf(result.serials[k]);
            ASSERT_NE(slot, nullptr) << k;
            EXPECT_TRUE(slot->active) << k;
            ASSERT_EQ(slot->nodeCount, 2) << k;
            for (int n = 0; n < 2; ++n) {
                // Every end lies on the box's surface: one coordinate at ±0.5.
                const V4& at = slot->nodes[n].localOffset;
                const float edge = std::max({std::fabs(at[0]), std::fabs(at[1]), std::fabs(at[2])});
                EXPECT_NEAR(edge, 0.5f, 1e-4f) << k << " node " << n;
            }
            if (k > 0) {   // each arc starts where the one before ended
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(slot->nodes[0].localOffset[c], SlotOf(result.serials[k - 1])->nodes[1].localOffset[c], 1e-4f);
            }
        }
        const VfxManager::LightningSlot* first = SlotOf(result.serials[0]);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(first->nodes[0].localOffset[c], row.firstEnd[c], 1e-4f) << c;
        // CRC 0 on the first call: the lightning system's default definition.
        EXPECT_EQ(first->effect->definition, fx::Lightning::GetDefaultSparkEffectDef());
    }
    // Each call ended the calls before: only the last ten run.
    int running = 0;
    for (const VfxManager::LightningSlot& s : manager.LightningSlots())
        running += s.active ? 1 : 0;
    EXPECT_EQ(running, 10);

    // Moving the prop carries its arcs along.
    gpLocationManager->GetOrCreateLocationComp(prop)->SetPosition(Vec4(3, 5, 0, 1), false);
    Frame(0.1f);
    const VfxManager::LightningSlot* slot = &manager.LightningSlots()[0];
    for (const VfxManager::LightningSlot& s : manager.LightningSlots())
        if (s.active)
            slot = &s;
    EXPECT_NEAR(slot->nodes[0].position[0], 3.0f + slot->nodes[0].localOffset[0], 1e-4f);
}

TEST_F(PropLightningTest, WithoutAPhysicsBodyNothingStartsAndTheLastDefinitionIsKept)
{
    AddAsset(NameCrc("bolt.xml"), ASSET_TYPE_XML, "");
    AddAsset(NameCrc("bolt.s1.xml"), ASSET_TYPE_XML, "<parameter name=\"mEnabled\" type=\"BOOL\" value=\"1\"/>\n");
    fx::Lightning::RegisterSparkEffectDef("bolt");
    const uint32_t bolt = fx::Lightning::SparkEffectDefKey("bolt");
    ASSERT_NE(fx::Lightning::GetSparkEffectDef(bolt, false), nullptr);
    ASSERT_NE(fx::Lightning::GetSparkEffectDef(bolt, false), fx::Lightning::GetDefaultSparkEffectDef());

    const RenID bare = Place("bare", Vec4(0, 0, 10, 1));
    EXPECT_EQ(manager.StartLightningOnProp(bare, bolt).count, 0);
    EXPECT_EQ(manager.LightningSlots().size(), 0u);
    EXPECT_EQ(manager.StartLightningOnProp(0, 0).count, 0);
    // The CRC of the refused call is remembered: a later CRC 0 uses it.
    const VfxManager::LightningSerials result = manager.StartLightningOnProp(prop, 0);
    ASSERT_EQ(result.count, 10);
    EXPECT_EQ(SlotOf(result.serials[0])->effect->definition, fx::Lightning::GetSparkEffectDef(bolt, false));
}

} // namespace
