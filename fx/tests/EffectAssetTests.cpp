// Effects imported and prepared against a catalog: the material, texture and
// ribbon-material fallbacks, overrides shared through the material cache,
// sound keys and the cues made from their definitions, preparation once per world, the trigger road
// through the manager, and many imports leaving nothing behind.
#include "fx/effects/EffectSystems.h"
#include "fx/particles/Effect.h"
#include "fx/particles/EffectImport.h"
#include "fx/particles/RenderPass.h"
#include "fx/particles/Sequencer.h"
#include "fx/particles/StringCache.h"
#include "fx/tests/EffectTestDefinitions.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/MatSys/tests/MatSysTestSupport.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"
#include "JovTech/System/MorvekRenderer/Scene/PerInstanceMaterials.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Visibility/GameVisibilitySystem.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using Morvek::fx::Effect;
using Morvek::fx::Manager;
using Morvek::fx::RenderPass;
using Morvek::fx::VisualFXImport;

// A pass that names no ribbon material, or one the catalog lacks, ends up with kRibbons, so that
// asset has to be in the pack for the fallback checks to have something to find.
const char* const kSpark = "fx/Spark.material";
const char* const kRibbons = "ParticleRibbons.material";

// Each test reads effect definitions from XML text, puts them in the catalog and starts them
// through the real manager. The fixture remembers each record and key it added, so that TearDown
// can undo them without help from the test, even when an assertion has returned early.
class EffectAssetTest : public matsys_test::MaterialTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the rest builds on what it sets up. The schema has
        // to be there before AddEffect reads a definition.
        MaterialTest::SetUp();
        EnsureEffectSchema();
        const std::string technique =
            "<techniques><technique platform=\"hlsl\"><pass><routine name=\"Draw\"/></pass></technique></techniques>";
        // The names that tests use for missing assets, such as fx/None.material, gone.tga and
        // fx/NoRibbon.material, must stay out of this pack, or the fallbacks would no longer be
        // reached.
        WritePack("vfx", {Asset(kSpark, Morvek::kMaterialAssetType, matsys_test::MaterialText(kSpark, technique)),
                          Asset(kRibbons, Morvek::kMaterialAssetType, matsys_test::MaterialText(kRibbons, technique)),
                          Asset("VFX_Debug_missing", ASSET_TYPE_TEXTURE, "texture bytes")});
        ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "vfx"));
        manager = GetVisualEffectMgr();
        // Starting from no effects matters because the manager is shared between tests: effects
        // left by an earlier one would also leave entries in the material cache, whose size is
        // checked.
        manager->DestroyAllEffects();
        saved = Morvek::fx::GetSequencerSoundServices();
    }
    void TearDown() override
    {
        // Effects go first, while the sound services the test installed and the definitions the
        // effects were made from are still in place.
        manager->DestroyAllEffects();
        manager->soundKeysEnabled = true;
        Morvek::fx::GetSequencerSoundServices() = saved;
        Morvek::fx::ScriptDelegate() = nullptr;
        // The catalog items were added with the records as their data, so the items are removed
        // before the records are deleted. The other way round, the catalog would for a while point
        // at freed memory.
        for (uint32_t key : added)
            AssetCatalog::RemoveItem(key, ASSET_TYPE_VISUALFX);
        for (Def::Definition* record : records)
            Def::DefinitionDelete(record);
        MaterialTest::TearDown();
    }
    // The definition under name in the catalog; its asset id.
    uint32_t AddEffect(const std::string& name, const std::string& body)
    {
        Def::Definition* record = ReadEffectDefinition(body, name.c_str());
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. The
        // body is printed so that a definition that does not parse can be recognised.
        EXPECT_NE(record, nullptr) << body;
        records.push_back(record);
        const uint32_t key = Morvek::fx::StringToVfxName(name.c_str());
        AssetCatalog::GetOrAddItem(key, ASSET_TYPE_VISUALFX, 0, record, sizeof(Def::Definition));
        added.push_back(key);
        return key;
    }
    // The result is null when the import refuses the definition, so callers check it before they
    // use it.
    Effect* Start(uint32_t key) { return manager->Trigger(key, VintraMath::Mat44::Identity(), nullptr, -1.0f); }
    static std::string Pass(const std::string& fields)
    {
        // With automatic computing off, the capacity comes from maxParticles, so the bucket needs
        // neither emitters nor erasers to import. The caller's fields go inside the only render
        // pass, which draws bucket 0.
        return "<effect><E/></effect><buckets><E><autoComputeMaxParticles>0</autoComputeMaxParticles><maxParticles>3</maxParticles>"
               "<ribbonLength>2</ribbonLength></E></buckets><renderpasses><E><bucket>0</bucket>" +
               fields + "</E></renderpasses>";
    }

    Manager* manager = nullptr;
    Morvek::fx::SequencerSoundServices saved;
    std::vector<Def::Definition*> records;
    std::vector<uint32_t> added;
};

// Null comes back for no material, for one that is not loaded (mData is null) and for one without
// the property. Value gives a pointer to the stored item pointer, hence the second dereference.
AssetCatalogItem* BaseTextureOf(AssetCatalogItem* material)
{
    auto* m = material ? static_cast<Morvek::Material*>(material->mData) : nullptr;
    const Mattrib* property = m ? m->GetProperty("BaseTexture") : nullptr;
    return property ? *property->Value<AssetCatalogItem*>() : nullptr;
}

TEST_F(EffectAssetTest, MissingMaterialsAndTexturesFallBackAndOverridesAreSharedThroughTheCache)
{
    AssetCatalogItem* spark = Morvek::FindMaterialAsset(kSpark);
    AssetCatalogItem* debugTexture = AssetCatalog::FindAsset(NameCrc("VFX_Debug_missing"), ASSET_TYPE_TEXTURE, false);
    ASSERT_NE(spark, nullptr);
    // Both lookups must succeed here, or the comparisons below could pass by matching null with
    // null.
    ASSERT_NE(debugTexture, nullptr);

    Effect* missing = Start(AddEffect("missing.vfx", Pass("<material>fx/None.material</material>")));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->PassAt(0)->material, Morvek::GetColAlphaMaterial());

    Effect* plain = Start(AddEffect("plain.vfx", Pass(std::string("<material>") + kSpark + "</material>")));
    ASSERT_NE(plain, nullptr);
    // Without a texture of its own the pass uses the catalog's item directly; no override is made
    // and nothing enters the material cache.
    EXPECT_EQ(plain->PassAt(0)->material, spark);
    EXPECT_EQ(plain->PassAt(0)->ribbonMaterial, Morvek::FindMaterialAsset(kRibbons));   // the default name
    auto* material = static_cast<Morvek::Material*>(spark->mData);
    // A material's mData is filled by loading it, so this also shows that the import loaded the
    // material and did not just look it up.
    ASSERT_NE(material, nullptr);
    EXPECT_NE(material->GetProperty("CullMode"), nullptr);

    // Two fallbacks in one definition: the texture is not in the catalog, so the debug texture is
    // used, and the ribbon material is not there either, so the default one is.
    const uint32_t textured =
        AddEffect("textured.vfx", Pass(std::string("<material>") + kSpark + "</material><texture>gone.tga</texture>"
                                       "<ribbonMaterial>fx/NoRibbon.material</ribbonMaterial>"));
    Effect* first = Start(textured);
    Effect* second = Start(textured);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The word override is special only in certain places, such as after a member function's
    // declarator, so it is a valid variable name here.
    AssetCatalogItem* override = first->PassAt(0)->material;
    // The texture replaces the material's own, so the pass needs a separate material. Changing
    // spark itself would alter every other pass that uses it, such as the one in plain.
    EXPECT_NE(override, spark);
    EXPECT_EQ(BaseTextureOf(override), debugTexture);
    EXPECT_EQ(second->PassAt(0)->material, override);
    // One entry for three passes with a known material: plain needs no override, and the two
    // textured effects share theirs.
    EXPECT_EQ(VisualFXImport::MaterialCache().size(), 1u);
    EXPECT_EQ(first->PassAt(0)->ribbonMaterial, Morvek::FindMaterialAsset(kRibbons));   // the fallback
    // The cached override goes with the last effects that use it, so the pointer must not be used
    // after this call.
    manager->DestroyAllEffects();
    EXPECT_TRUE(VisualFXImport::MaterialCache().empty());
}

TEST_F(EffectAssetTest, SoundKeysNeedTheirCueAndTheSwitch)
{
    // The counter is static so that a lambda without captures can reach it, and is set back
    // because a static keeps its value when the test is repeated in one process.
    static int created = 0;
    created = 0;
    auto& s = Morvek::fx::GetSequencerSoundServices();
    // Any call would return a number above 0, which cueIsValid accepts. A dropped key therefore
    // comes from the cue missing in the catalog and not from a service that failed.
    s.cueCreate = [](uint32_t, bool*, const void*, float, float, float) -> uint32_t { return ++created; };
    s.cueIsValid = [](uint32_t cue) { return cue != 0; };
    s.cueGetIsLoop = [](uint32_t, bool* loop) { *loop = false; return 0; };
    s.cueRelease = [](uint32_t) {};
    s.cueStop = [](uint32_t) {};
    const std::string body = "<effect><E><sequencer>"
                             "<E><functype>sound</functype><func>sfx/no_such_cue</func><time>0.1</time></E>"
                             "<E><functype>lua</functype><func>x = 1</func><time>0.1</time></E>"
                             "</sequencer></E></effect><buckets><E/></buckets>";
    const uint32_t key = AddEffect("sound.vfx", body);
    // The cue is absent in both rounds, so the same keys are expected with the switch on and off.
    // TearDown turns the switch on again.
    for (const bool enabled : {true, false}) {
        manager->soundKeysEnabled = enabled;
        Effect* effect = Start(key);
        ASSERT_NE(effect, nullptr);
        // expectedKeys counts the keys as the definition lists them, here the sound and the
        // script, while keys holds just those that were kept.
        EXPECT_EQ(effect->sequencer.miscTrack.expectedKeys, 2) << enabled;
        ASSERT_EQ(effect->sequencer.miscTrack.keys.size(), 1u) << enabled;   // the missing cue's key is dropped
        EXPECT_EQ(effect->sequencer.miscTrack.keys[0].type, Morvek::fx::kSequencerScript);
    }
    EXPECT_EQ(created, 0);
}

// A sound key whose cue the catalog holds gets its cue from the cue's own
// definition (the record the catalog keeps points at it); the effect keeps
// the key with that cue.
TEST_F(EffectAssetTest, ASoundKeysCueIsMadeFromTheCuesDefinition)
{
    static const void* given = nullptr;
    given = nullptr;
    auto& s = Morvek::fx::GetSequencerSoundServices();
    s.cueCreate = [](uint32_t, bool*, const void* definition, float, float, float) -> uint32_t {
        given = definition;
        // The number 5 is the only cue that cueIsValid accepts, so finding it in the key below
        // shows that it came from this call.
        return 5;
    };
    s.cueIsValid = [](uint32_t cue) { return cue == 5; };
    s.cueGetIsLoop = [](uint32_t, bool* loop) { *loop = false; return 0; };
    s.cueRelease = [](uint32_t) {};
    s.cueStop = [](uint32_t) {};
    static int cueDefinition = 0;   // stands for the cue's definition
    static Def::Definition record{};
    // There are two steps to the definition: the catalog item's data is the record, and the
    // record's mData is the definition. The check on given tells them apart.
    record.mData = &cueDefinition;
    const uint32_t cueKey = NameCrc("sfx/clang.cue.xml");
    ASSERT_NE(AssetCatalog::GetOrAddItem(cueKey, ASSET_TYPE_CUE, 0, &record, sizeof record), nullptr);
    // This item is of the cue type and is not in added, so TearDown would leave it behind. The
    // destructor removes it on every way out of the test, including a failed ASSERT.
    struct Forget {
        uint32_t key;
        ~Forget() { AssetCatalog::RemoveItem(key, ASSET_TYPE_CUE); }
    } forget{cueKey};
    const uint32_t key = AddEffect("clang.vfx", "<effect><E><sequencer><E><functype>sound</functype><func>sfx/clang.cue.xml</func>"
                                                "<time>0</time><soundPlay>1</soundPlay></E></sequencer></E></effect><buckets><E/></buckets>");
    Effect* effect = Start(key);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(given, &cueDefinition) << "the cue's definition, not the catalog's record of it";
    ASSERT_EQ(effect->sequencer.miscTrack.keys.size(), 1u);
    EXPECT_EQ(effect->sequencer.miscTrack.keys[0].cue, 5u);
    manager->DestroyAllEffects();
}

TEST_F(EffectAssetTest, ASecondPreparationOfAnAssetRequestsNothingButTheDefinition)
{
    const uint32_t key = AddEffect("prepared.vfx", Pass(std::string("<material>") + kSpark + "</material>"));
    AssetCatalogItem* spark = Morvek::FindMaterialAsset(kSpark);
    // The material must start unloaded, or the check after the first preparation would prove
    // nothing.
    ASSERT_EQ(spark->mData, nullptr);
    manager->PrepareEffect(key);
    EXPECT_EQ(manager->prepared.count(key), 1u);
    EXPECT_NE(spark->mData, nullptr);   // the pass's material is loaded
    const size_t queued = Morvek::MaterialRegistry::Instance().QueuedCount();
    // Unloading the material makes a second request visible: it would either fill mData again or
    // lengthen the registry's queue, and both are checked.
    AssetCatalog::UnloadAsset(spark, true);
    manager->PrepareEffect(key);
    EXPECT_EQ(spark->mData, nullptr);
    EXPECT_EQ(Morvek::MaterialRegistry::Instance().QueuedCount(), queued);
    // Destroying all effects also forgets which assets were prepared, so the same key does its
    // full work again.
    manager->DestroyAllEffects();   // a new world prepares again
    manager->PrepareEffect(key);
    EXPECT_NE(spark->mData, nullptr);
}

TEST_F(EffectAssetTest, AModelPassMakesOneHiddenInstancePerSlotAndHidingClearsEveryMark)
{
    Morvek::InitRenderItemPool();
    Morvek::ResetModelInstanceHeaders();
    Morvek::ModelMesh mesh;
    mesh.submeshNameCrc = 1;
    // The models live on this test's stack while the catalog refers to them, so their items have
    // to be removed before the test ends.
    Morvek::Model model{}, empty{};
    model.meshCount = 1;
    model.meshes = &mesh;
    AssetCatalog::GetOrAddItem(NameCrc("fx/Shard.gto"), ASSET_TYPE_GTO_MODEL, 0, &model, sizeof model);
    AssetCatalog::GetOrAddItem(NameCrc("fx/Empty.gto"), ASSET_TYPE_GTO_MODEL, 0, &empty, sizeof empty);
    // A maxParticles of 2 gives three slots, which is why the string is called capacity3 and three
    // instances are expected.
    const std::string capacity3 = "<effect><E/></effect><buckets><E><autoComputeMaxParticles>0</autoComputeMaxParticles>"
                                  "<maxParticles>2</maxParticles></E></buckets><renderpasses><E><bucket>0</bucket>"
                                  "<material>fx/Spark.material</material><geometryname>";
    Effect* shards = Start(AddEffect("shards.vfx", capacity3 + "fx/Shard.gto</geometryname></E></renderpasses>"));
    Effect* hollow = Start(AddEffect("hollow.vfx", capacity3 + "fx/Empty.gto</geometryname></E></renderpasses>"));
    ASSERT_NE(shards, nullptr);
    ASSERT_NE(hollow, nullptr);
    RenderPass* pass = shards->PassAt(0);
    ASSERT_EQ(pass->modelInstances.size(), 3u);
    EXPECT_EQ(pass->alignment, Morvek::fx::kAlignCamera);
    EXPECT_EQ(hollow->PassAt(0)->alignment, 0);   // no instance could be made: fewer than the slots

    // An instance counts as hidden only when every one of its render items carries the flag; a
    // single visible item makes this false.
    auto hidden = [](Morvek::ModelInstance* instance) {
        const Morvek::ModelInstanceHeader* h = instance->header;
        for (uint32_t i = 0; i < h->itemCount; ++i)
            if (!(h->itemHeaders[i]->itemFlags & Morvek::kItemHidden))
                return false;
        return true;
    };
    for (Morvek::ModelInstance* instance : pass->modelInstances) {
        ASSERT_NE(instance, nullptr);
        EXPECT_TRUE(hidden(instance));
        EXPECT_EQ(instance->header->flags & RenderPass::kShownMark, 0);
        // Both the items' hidden flags and the header's mark are changed here, so the checks after
        // HideAllModelInstances cannot pass on the state left by the import.
        Morvek::ModelInstance::Show(instance);   // as the submission shows the drawn slots
        instance->header->flags |= RenderPass::kShownMark;
    }
    pass->HideAllModelInstances();
    for (Morvek::ModelInstance* instance : pass->modelInstances) {
        EXPECT_TRUE(hidden(instance));
        EXPECT_EQ(instance->header->flags & RenderPass::kShownMark, 0);
    }

    // As many instances as there are free render items, or more: none made, the pass invisible.
    for (const uint32_t extra : {0u, 1u}) {
        RenderPass big;
        // The alignment is set to a drawing value first, so that a 0 afterwards can only come from
        // the refusal.
        big.alignment = Morvek::fx::kAlignCamera;
        big.CreateModelInstances(AssetCatalog::FindAsset(NameCrc("fx/Shard.gto"), ASSET_TYPE_GTO_MODEL, false),
                                 int(Morvek::GetFreeRenderItemCount() + extra));
        EXPECT_EQ(big.alignment, 0) << extra;
        EXPECT_TRUE(big.modelInstances.empty()) << extra;
    }
    // The order matters: the effects let go of their instances, the queues then give them back,
    // and only after that are the models removed and the pools rebuilt.
    manager->DestroyAllEffects();
    Morvek::GameVisibilitySystem::ProcessQueues();   // the passes' instances go back
    AssetCatalog::RemoveItem(NameCrc("fx/Shard.gto"), ASSET_TYPE_GTO_MODEL);
    AssetCatalog::RemoveItem(NameCrc("fx/Empty.gto"), ASSET_TYPE_GTO_MODEL);
    Morvek::ResetModelInstanceHeaders();
    Morvek::InitRenderItemPool();
    Morvek::ForgetDefaultMeshMaterials();
}

// Blocks made and freed on the heaps while the observer is set.
std::mutex gLiveLock;
std::set<void*> gLive;
// Freeing a block made before the observer was set erases nothing, since the set never held it.
// What remains in the set is what was allocated under observation and not freed.
const jov::AllocObserver kLiveBlocks = {
    [](void* block, size_t, jov::GameHeapID, const char*) {
        std::lock_guard<std::mutex> hold(gLiveLock);
        gLive.insert(block);
    },
    [](void* block) {
        std::lock_guard<std::mutex> hold(gLiveLock);
        gLive.erase(block);
    },
};

TEST_F(EffectAssetTest, TwoHundredImportsOfEveryRefusalAndFallbackLeaveNothingAllocated)
{
    const std::string track = "<animationtrack><E><pos><E>0 0 0</E><E>0 1 0</E></pos><postimes><E>0</E><E>1</E></postimes></E>"
                              "</animationtrack>";
    // The objects mix several types, some with an animation track and some bare. The sum field
    // lists indices 0 and 5 while there are only three fields, so the second one names no field.
    const std::string objects = "<emitters><E><type>5</type><emitspersec>5</emitspersec><totalToEmit>-1</totalToEmit>" + track +
                                "</E><E><type>9</type></E></emitters>"
                                "<erasers><E><type>0</type>" + track + "</E><E><type>7</type></E></erasers>"
                                "<fields><E><type>12</type>" + track + "</E><E><type>7</type><SumField_Fields><E>0</E><E>5</E>"
                                "</SumField_Fields></E><E><type>8</type></E></fields>";
    // The bodies cover a version given explicitly, no buckets at all, a capacity of 0, passes with
    // missing assets or bucket -1, and an ordinary effect, so that the import stops at different
    // depths.
    const std::vector<std::string> bodies = {
        "<version>0002</version><effect><E/></effect><buckets><E/></buckets>",
        "<effect><E/></effect>",
        // Endless without an age eraser: capacity 0 after everything was built.
        "<effect><E>" + track + "</E></effect>" + objects +
            "<buckets><E><emitters><E>0</E></emitters><fields><E>0</E><E>1</E></fields></E></buckets>"
            "<renderpasses><E><bucket>0</bucket></E></renderpasses>",
        "<effect><E>" + track + "</E></effect>" + objects +
            "<buckets><E><emitters><E>0</E><E>1</E></emitters><erasers><E>0</E></erasers><fields><E>0</E><E>1</E></fields>"
            "<ribbonLength>4</ribbonLength></E><E><erasers><E>0</E></erasers><lifetimeEmitter>0</lifetimeEmitter>"
            "<lifetimeReemitBucket>0</lifetimeReemitBucket></E></buckets>"
            "<renderpasses><E><bucket>0</bucket><material>fx/None.material</material></E>"
            "<E><bucket>1</bucket><material>fx/Spark.material</material><texture>gone.tga</texture>"
            "<ribbonMaterial>none</ribbonMaterial></E><E><bucket>-1</bucket></E>"
            "<E><bucket>1</bucket><geometryname>no_model.gto</geometryname></E></renderpasses>",
        Pass(std::string("<material>") + kSpark + "</material>"),
    };
    std::vector<uint32_t> keys;
    for (size_t i = 0; i < bodies.size(); ++i)
        keys.push_back(AddEffect("leak" + std::to_string(i) + ".vfx", bodies[i]));
    Morvek::fx::ScriptDelegate() = [](Effect*, const char*) {};
    // One round first: the catalog, material and table bookkeeping settle.
    for (const uint32_t key : keys)
        Start(key);
    manager->DestroyAllEffects();

    jov::SetAllocObserver(&kLiveBlocks);
    // Five bodies over 200 rounds give 40 imports each. As 3 and 5 share no factor, the updates
    // reach every body in turn: rounds 0, 3, 6, 9 and 12 fall on bodies 0, 3, 1, 4 and 2.
    for (int i = 0; i < 200; ++i) {
        Effect* effect = Start(keys[size_t(i) % keys.size()]);
        if (effect && i % 3 == 0)
            manager->Update(0.1f);
    }
    // The effects are destroyed while the observer is still set; otherwise their frees would go
    // unseen and their blocks would count as left over.
    manager->DestroyAllEffects();
    jov::SetAllocObserver(nullptr);
    EXPECT_TRUE(gLive.empty()) << gLive.size() << " blocks left";
    // The animation tracks are counted by the manager's own table, so they are checked there as
    // well as through the heap blocks.
    EXPECT_EQ(manager->animationTracks.usedCount, 0u);
    // A failed run would leave old addresses in the global set, and a repeat of the test would
    // then count them again.
    gLive.clear();
}

} // namespace
