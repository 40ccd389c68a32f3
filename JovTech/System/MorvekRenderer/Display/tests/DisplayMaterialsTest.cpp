// Display components and materials: the actor definition's mappings,
// assignments and overrides on every level, baked-lighting settings read
// from the marker's and the actor's maps and applied per render item, and
// mirrored culling.
#include "JovTech/System/MorvekRenderer/tests/DisplayTestSupport.h"

#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialAssetTypes.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace DisplayTest {
namespace {

// What the per-instance hook was given, by item, level and property name.
struct PerInstanceCall {
    // Tells which field below holds the payload: kPerInstanceTexture fills value, kPerInstanceInt
    // fills intValue, and other kinds fill vec. The remaining fields stay zero.
    int kind;
    const void* value;       // texture: the item; int: the value; vec4: x
    float vec[4];
    int intValue;
};
// The hook lambda captures nothing, so it reaches the record through this function-local static.
// It outlives a single test, which is why SetUp clears it.
std::map<std::string, PerInstanceCall>& Calls()
{
    static std::map<std::string, PerInstanceCall> calls;
    return calls;
}
// The item number restarts at zero on each level: with two meshes per level, header entry 2 is
// level 1, item 0, so its cull mode is recorded under "1/0/CullMode".
std::string Key(uint32_t lod, uint32_t item, const char* name)
{
    return std::to_string(lod) + "/" + std::to_string(item) + "/" + name;
}
// Holds the last name and text given to the createMaterialFromText hook, joined by a bar. It is
// static for the same reason as Calls().
std::string& BuiltText()
{
    static std::string text;
    return text;
}

// Owns the materials and models that catalogue items and components point to by raw address, and
// replaces the per-instance hook with a recorder so tests can check what was bound without a
// renderer.
class DisplayMaterialsTest : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        Calls().clear();
        BuiltText().clear();
        // Installed after the base SetUp, so the recorder is the hook in force when a test body
        // starts. A test that wants another hook must replace it itself.
        GetDisplayHooks().addPerInstance = [](ModelInstance*, uint32_t item, const void* value, const char* name, int kind,
                                              uint32_t lod) -> void* {
            PerInstanceCall call{kind, nullptr, {}, 0};
            // For textures the hook receives the address of an item pointer, not the item, hence
            // one dereference. Ints and vectors are read straight from the address.
            if (kind == kPerInstanceTexture)
                call.value = *static_cast<AssetCatalogItem* const*>(value);
            else if (kind == kPerInstanceInt)
                call.intValue = *static_cast<const int*>(value);
            else
                std::memcpy(call.vec, value, sizeof call.vec);
            // A second call with the same level, item and name overwrites the first, so tests see
            // the last value bound and not how often it was bound.
            Calls()[Key(lod, item, name)] = call;
            return nullptr;
        };
    }
    // Undoes the links before freeing their targets: catalogue items first let go of the
    // materials, then the materials are destroyed, and the base fixture is torn down last.
    void TearDown() override
    {
        for (AssetCatalogItem* item : materialItems)
            item->mData = nullptr;
        // The pass a test may hang on a material is a fixture member, not something the material
        // owns, so the pointer is dropped before the material is destroyed.
        for (auto& m : materials) {
            m->passes = nullptr;
            m.reset();
        }
        DisplayFixture::TearDown();
    }

    // Registers an empty material under the CRC of its name. The newest one is also
    // materials.back(), which tests use to reach the Material itself.
    AssetCatalogItem* AddMaterial(const char* name)
    {
        // Held through unique_ptr so that growth of the vector does not move the Material, whose
        // raw address goes into mData below.
        materials.push_back(std::make_unique<Material>());
        AssetCatalogItem* item = AssetCatalog::AddItem(NameCrc(name), kMaterialAssetType, 0, name, nullptr, nullptr);
        item->mData = materials.back().get();
        materialItems.push_back(item);
        return item;
    }
    AssetCatalogItem* AddTexture(const char* name)
    {
        AssetCatalogItem* item = AssetCatalog::AddItem(NameCrc(name), ASSET_TYPE_TEXTURE, 0, name, nullptr, nullptr);
        item->mData = this;   // resident; never read
        items.push_back(item);
        return item;
    }
    // Two levels of the meshes, built.
    DisplayComp* TwoLevels(const std::vector<std::string>& meshes)
    {
        // Both levels have the same meshes, and render items are numbered level after level: with
        // three meshes, items 0 to 2 are level 0 and items 3 to 5 are level 1.
        lod0 = std::make_unique<TestModel>(meshes);
        lod1 = std::make_unique<TestModel>(meshes);
        AddModel("Mat.gto", *lod0);
        // MakeDisplay is given just "Mat.gto"; the second level is registered under the "_LOD1"
        // name, and before the component is made and built.
        AddModel("Mat_LOD1.gto", *lod1);
        DisplayComp* comp = MakeDisplay("none", "Mat.gto");
        comp->BuildRenderItems();
        return comp;
    }
    // Takes the flat index that runs across levels, unlike Key(), which takes the level and the
    // item within it.
    static AssetCatalogItem* MaterialOfItem(DisplayComp* comp, uint32_t i)
    {
        return comp->modelInstance->header->itemHeaders[i]->renderItem->material;
    }

    std::vector<std::unique_ptr<Material>> materials;
    // Non-owning list of the catalogue items from AddMaterial, kept so TearDown can clear their
    // mData.
    std::vector<AssetCatalogItem*> materialItems;
    std::unique_ptr<TestModel> lod0, lod1;
};

TEST_F(DisplayMaterialsTest, AssignmentsBindByUniqueSubmeshNameOnEveryLevel)
{
    DisplayComp* comp = TwoLevels({"Body", "Arm", "Leg"});
    AssetCatalogItem* metal = AddMaterial("Metal");
    AssetCatalogItem* cloth = AddMaterial("Cloth");
    // The form is a material name, a colon, then submesh names separated by commas.
    char metalText[] = "Metal:Body,Arm";
    // The empty names between the commas must be skipped without ending the list, so Leg still
    // gets Cloth.
    char clothText[] = "Cloth:,,Leg";
    // Has no colon, so it assigns nothing; Body must not end up with Cloth.
    char broken[] = "Cloth Body";
    // Names a material that was never registered. As it is applied last, Body keeping Metal shows
    // that a failed lookup does not clear an earlier assignment.
    char missing[] = "Nothing:Body";
    // The broken entry comes first, so the test also shows that it does not stop the entries after
    // it.
    ActorMaterialAssignment a[4] = {{broken}, {metalText}, {clothText}, {missing}};
    comp->ApplyMaterialAssignments(4, a, nullptr);
    for (uint32_t level = 0; level < 2; ++level) {
        EXPECT_EQ(MaterialOfItem(comp, level * 3 + 0), metal) << level;
        EXPECT_EQ(MaterialOfItem(comp, level * 3 + 1), metal) << level;
        EXPECT_EQ(MaterialOfItem(comp, level * 3 + 2), cloth) << level;
    }
}

TEST_F(DisplayMaterialsTest, LoadGroupMarksReachEveryLevelsModelAndTheTexturesOfMaterialsAndTheirBases)
{
    DisplayComp* comp = TwoLevels({"Body", "Arm"});
    AssetCatalogItem* base = AddMaterial("StoneBase");
    AssetCatalogItem* stone = AddMaterial("Stone");
    AssetCatalogItem* unused = AddMaterial("Unused");
    AssetCatalogItem* grain = AddTexture("Grain.dds");
    AssetCatalogItem* moss = AddTexture("Moss.dds");
    AssetCatalogItem* lichen = AddTexture("Lichen.dds");
    AssetCatalogItem* foreign = AddTexture("Foreign.dds");
    Material* stoneMaterial = static_cast<Material*>(stone->mData);
    stoneMaterial->base = base;   // the base binds the grain, the material itself the moss twice over
    static_cast<Material*>(base->mData)->AddProperty<AssetCatalogItem*>("gGrain", MATTRIB_TEXTURE, grain, false, 1, true, false);
    // A two-element array: moss is the value passed in, and the next line puts lichen in the
    // second slot, so the collector has to walk the whole array.
    Mattrib* layers = stoneMaterial->AddProperty<AssetCatalogItem*>("gLayers", MATTRIB_TEXTURE_ARRAY, moss, false, 2, true, false);
    layers->Value<AssetCatalogItem*>()[1] = lichen;
    stoneMaterial->AddProperty<AssetCatalogItem*>("gMoss", MATTRIB_TEXTURE, moss, false, 1, true, false);
    static_cast<Material*>(unused->mData)->AddProperty<AssetCatalogItem*>("gForeign", MATTRIB_TEXTURE, foreign, false, 1, true, false);
    // Two levels of two meshes make four items. None gets the Unused material, so its texture must
    // stay unmarked.
    for (uint32_t i = 0; i < 4; ++i)
        comp->modelInstance->header->itemHeaders[i]->renderItem->material = stone;

    std::vector<AssetCatalogItem*> textures;
    Material::CollectTextures(stoneMaterial, &textures);
    // The material's own textures come first in property order, then those of its base. Moss is
    // bound twice but listed once.
    EXPECT_EQ(textures, (std::vector<AssetCatalogItem*>{moss, lichen, grain}));

    // The three names take mask bits 0x1, 0x2 and 0x4 in this order.
    const char* const names[] = {"Hall", "Cellar", "Tower"};
    AssetCatalog::SetLoadGroupNames(AssetCatalog::State(), names, 3);
    struct Row {
        uint32_t groups;
        uint32_t expected;
    } rows[] = {{0x2, 0x2}, {0x4, 0x6}, {0, 0x7}};
    // The rows share the same assets and marks add up: 0x2 first, then 0x2 | 0x4 = 0x6, and a mask
    // of 0 stands for all three named groups, giving 0x7. Reordering the rows would change the
    // expected values.
    for (const Row& row : rows) {
        comp->MarkLoadGroupAssets(row.groups, "entity");
        for (AssetCatalogItem* item : {comp->modelInstance->lodAssets[0], comp->modelInstance->lodAssets[1], grain, moss, lichen})
            EXPECT_EQ(item->mGroupMask, row.expected) << item->mName << " after groups " << row.groups;
        EXPECT_EQ(foreign->mGroupMask, 0u);
        EXPECT_EQ(stone->mGroupMask, 0u);   // materials are recorded, not marked
    }
    // The group names were set on the catalogue's shared state, not on the fixture, so the test
    // clears them itself.
    AssetCatalog::ClearLoadGroups();
}

TEST_F(DisplayMaterialsTest, MappingsReplaceTheModelsMaterialAndDefaultsFillTheRest)
{
    DisplayComp* comp = TwoLevels({"Body", "Arm"});
    // The mapping is matched against the material CRC stored in the mesh, so it can be set after
    // the items are built but must be set before the mappings are applied.
    lod0->meshes[0].materialCrc = NameCrc("gto_skin");
    lod1->meshes[0].materialCrc = NameCrc("gto_skin");
    AssetCatalogItem* skin = AddMaterial("ActorSkin");
    // Static so the captureless hook can read it. It is assigned separately because a static
    // initialiser runs once, and a repeated run would keep the item of the previous one.
    static AssetCatalogItem* fallback = nullptr;
    fallback = AddMaterial("Fallback");
    // Stands in for default resolution: a mapped material passes through, and a null one becomes
    // the fallback.
    GetDisplayHooks().resolveMeshMaterial = [](const ModelMesh*, const Model*, AssetCatalogItem* m, const char*,
                                               bool) { return m ? m : fallback; };
    char def[] = "ActorSkin", gto[] = "gto_skin", none[] = "no_such_material";
    // Each pair is the new material, then the model material it replaces. The first pair matches
    // no mesh and must have no effect.
    ActorMaterialMapping mappings[2] = {{def, none}, {def, gto}};
    comp->ApplyMaterialMappings(2, mappings, nullptr);
    // Items 0 and 2 are Body on levels 0 and 1. Items 1 and 3 are Arm, which has no mapping and so
    // takes the fallback.
    EXPECT_EQ(MaterialOfItem(comp, 0), skin);
    EXPECT_EQ(MaterialOfItem(comp, 2), skin);
    EXPECT_EQ(MaterialOfItem(comp, 1), fallback);
    EXPECT_EQ(MaterialOfItem(comp, 3), fallback);
}

TEST_F(DisplayMaterialsTest, OverridesBindByCallNameAndBuildPropertyMaterialsFromTheirText)
{
    DisplayComp* comp = TwoLevels({"A", "B", "C"});
    AssetCatalogItem* metal = AddMaterial("Metal");
    // Overrides address meshes by position, not by submesh name: "mesh" is the first, "mesh1" the
    // second and "mesh2" the third, so A and C are hit and B is left alone.
    char target[] = "Old:mesh,mesh2";
    // The definition attribute picks the material; "Old" in the target text is not a registered
    // material and does not matter here.
    char state[] = "<material definition=\"Metal\" other=\"x\"/>";
    ActorMaterialOverride byName[1] = {{target, state}};
    comp->ApplyMaterialOverrides(1, byName, 77, nullptr);
    for (uint32_t level = 0; level < 2; ++level) {
        EXPECT_EQ(MaterialOfItem(comp, level * 3 + 0), metal);
        EXPECT_EQ(MaterialOfItem(comp, level * 3 + 1), nullptr);
        EXPECT_EQ(MaterialOfItem(comp, level * 3 + 2), metal);
    }

    static AssetCatalogItem* built = nullptr;
    built = AddMaterial("Built");
    GetDisplayHooks().createMaterialFromText = [](const char* text, uint32_t, const char* name) {
        BuiltText() = std::string(name) + "|" + text;
        return built;
    };
    char target2[] = "Glass:mesh1";
    // The text carries "$" for "<" and "%" for ">", which are turned back before the material is
    // built. With no definition attribute, it goes to the createMaterialFromText hook.
    char state2[] = "$property name=\"tint\"/%";
    ActorMaterialOverride property[1] = {{target2, state2}};
    comp->ApplyMaterialOverrides(1, property, 77, nullptr);
    // The name handed to the hook is the number passed to ApplyMaterialOverrides followed by the
    // name before the colon: 77 and "Glass" give "77Glass".
    EXPECT_EQ(BuiltText(), "77Glass|<property name=\"tint\"/>");
    EXPECT_EQ(MaterialOfItem(comp, 1), built);
    // Item 4 is mesh1 on level 1: 1 * 3 + 1.
    EXPECT_EQ(MaterialOfItem(comp, 4), built);
}

// Adds a registered tag group, an actor map and a marker map to the material fixture, so settings
// can be read by tag and then applied to a component made by Lit().
class DisplayBakedTest : public DisplayMaterialsTest {
protected:
    void SetUp() override
    {
        DisplayMaterialsTest::SetUp();
        // The named tags of the set (the others are known to the code by their CRCs only).
        const std::pair<const char*, Def::DefTypeHandle> list[] = {
            {"useApertureMap", Def::DT_BOOL}, {"apertureMap", Def::DT_INT}, {"shadowHardness", Def::DT_FLOAT},
            {"useAmbientOcclusionMap", Def::DT_BOOL}, {"aoMap", Def::DT_INT}, {"useBounceMap", Def::DT_BOOL},
            {"bounceMap", Def::DT_INT}, {"useLightmap", Def::DT_BOOL}, {"lightmap", Def::DT_INT}};
        size_t n = 0;
        for (const auto& [name, type] : list)
            tags[n++] = Def::AttribTagSpec{NameCrc(name), name, type, 0, Def::kDefNoAssetType, 0x1, nullptr, nullptr, nullptr, nullptr};
        // A blank entry ends the tag list. Nine tags plus this one fit the array of 16; a longer
        // list must leave room for it.
        tags[n] = Def::AttribTagSpec{};
        group = Def::AttribTagGroup{0xC037A3E6, "ATTRIB_GROUP_BAKED_LIGHTING_SETTINGS", "Baked", 0, {0, 0, 0, 0},
                                    tags, 0, nullptr, nullptr, nullptr};
        Def::RegisterAttribTagGroup(&group);
        // Checks that registration took effect, so a missing tag is reported here by name and not
        // as a puzzling value in a later test.
        for (size_t i = 0; i < n; ++i)
            EXPECT_NE(Def::FindAttribTagSpec(tags[i].mTag), nullptr) << list[i].first;
        Def::DefInitAttribMap(actorMap);
        Def::DefInitAttribMap(markerMap);
    }
    void TearDown() override
    {
        Def::DefAttribMapClear(actorMap);
        Def::DefAttribMapClear(markerMap);
        DisplayMaterialsTest::TearDown();
    }
    // Every item of both levels gets a material; level-0 meshes have light-map coordinates when asked.
    DisplayComp* Lit(bool lightMapCoords)
    {
        DisplayComp* comp = TwoLevels({"Body"});
        AssetCatalogItem* m = AddMaterial("Lit");
        for (uint32_t i = 0; i < comp->modelInstance->header->itemCount; ++i)
            comp->modelInstance->header->itemHeaders[i]->renderItem->material = m;
        element.usageBits = kUsageTexCoord;
        // Usage index 3 counts as light-map coordinates and 0 does not. Both models share this one
        // element, so the choice holds for both levels.
        element.usageIndex = lightMapCoords ? 3 : 0;
        for (TestModel* model : {lod0.get(), lod1.get()}) {
            model->meshes[0].vertexElements = elements;
            model->meshes[0].vertexElementCount = 1;
        }
        return comp;
    }

    Def::AttribTagSpec tags[16];
    Def::AttribTagGroup group{};
    Def::AttribMap actorMap{};
    Def::AttribMap markerMap{};
    VertexElement element{};
    VertexElement* elements[1] = {&element};
    Pass pass;
};

TEST_F(DisplayBakedTest, LevelsPastTheFirstGetDefaultTexturesUnlessAllLevelsIsSet)
{
    AssetCatalogItem* aperture = AddTexture("Levels/Aperture.dds");
    AssetCatalogItem* ao = AddTexture("Levels/AO.dds");
    AssetCatalogItem* shadow = AddTexture("Levels/Shadow.dds");
    AssetCatalogItem* bounce = AddTexture("Levels/Bounce.dds");
    AssetCatalogItem* lightMap = AddTexture("Levels/Light.dds");
    AssetCatalogItem* defAperture = AddTexture("Shared\\ShaderNetworks\\DefaultTextures\\defaultAperture.dds");
    AssetCatalogItem* defAO = AddTexture("Shared\\ShaderNetworks\\DefaultTextures\\defaultAmbientOcclusion.dds");
    AssetCatalogItem* defShadow = AddTexture("DefaultBakedShadow.dds");
    AddTexture("DefaultBounceMap.dds");
    AssetCatalogItem* defLight = AddTexture("DefaultLightMap.dds");

    using namespace Def;
    AttribMapSetBool(actorMap, NameCrc("useApertureMap"), 1);
    // Maps store a texture as the CRC of its name in a signed int; the casts keep the bits, so the
    // value read back equals mNameCrc.
    AttribMapSetInt(actorMap, NameCrc("apertureMap"), int32_t(aperture->mNameCrc));
    AttribMapSetFloat(actorMap, NameCrc("shadowHardness"), 2.0f);
    AttribMapSetBool(actorMap, NameCrc("useAmbientOcclusionMap"), 1);
    AttribMapSetInt(actorMap, NameCrc("aoMap"), int32_t(ao->mNameCrc));
    AttribMapSetBool(actorMap, NameCrc("useBounceMap"), 1);
    AttribMapSetInt(actorMap, NameCrc("bounceMap"), int32_t(bounce->mNameCrc));
    AttribMapSetBool(actorMap, NameCrc("useLightmap"), 1);
    AttribMapSetInt(actorMap, NameCrc("lightmap"), int32_t(lightMap->mNameCrc));

    BakedLightingOptions options;
    // A null marker map is accepted, and the actor's settings are then used alone.
    ASSERT_TRUE(DisplayComp::ReadBakedLightingOptions(options, nullptr, &actorMap));
    EXPECT_EQ(options.allLevels, 0);
    EXPECT_EQ(options.apertureMap, aperture->mNameCrc);
    EXPECT_EQ(options.apertureShadowHardness, 2.0f);
    EXPECT_EQ(options.aoMap, ao->mNameCrc);
    EXPECT_EQ(options.aoChannelSelector[0], 1.0f);   // the map names no channel
    EXPECT_EQ(options.bounceMap, bounce->mNameCrc);
    EXPECT_EQ(options.lightMap, lightMap->mNameCrc);
    // The shadow map and the scale are set directly on the options, as no tag for them was put in
    // the map above.
    options.bakedShadowMap = shadow->mNameCrc;
    options.lightMapScale = 0.5f;

    DisplayComp* comp = Lit(true);
    comp->ApplyBakedLighting(options);
    // Item 0 is the sole item of a level here. Looking up a missing key inserts a null value, so a
    // binding that was never made fails the comparison.
    auto texture = [](uint32_t lod, const char* name) { return Calls()[Key(lod, 0, name)].value; };
    EXPECT_EQ(texture(0, "gApertureMap"), aperture);
    EXPECT_EQ(texture(1, "gApertureMap"), defAperture);
    EXPECT_EQ(texture(0, "gAmbientOcclusionMap"), ao);
    EXPECT_EQ(texture(1, "gAmbientOcclusionMap"), defAO);
    EXPECT_EQ(texture(0, "gBakedShadowMap"), shadow);
    EXPECT_EQ(texture(1, "gBakedShadowMap"), defShadow);
    EXPECT_EQ(texture(0, "gLightMap"), lightMap);
    EXPECT_EQ(texture(1, "gLightMap"), defLight);
    EXPECT_EQ(texture(0, "gBounceMap"), bounce);
    // The bounce map is the exception: level 1 keeps the given texture although allLevels is 0,
    // and the registered default goes unused.
    EXPECT_EQ(texture(1, "gBounceMap"), bounce);
    EXPECT_EQ(Calls()[Key(0, 0, "gApertureShadowHardnessScale")].vec[0], 2.0f);
    // Together 0x79. A light map alone ends with 0x31, so 0x8 and 0x40 are the bits this fuller
    // set of options adds.
    EXPECT_EQ(comp->modelInstance->bakedLightingFlags, 0x1u | 0x8 | 0x10 | 0x20 | 0x40);
    EXPECT_EQ(comp->modelInstance->lightMapScale, 0.5f);
}

TEST_F(DisplayBakedTest, AMarkerThatDisablesASectionLeavesItToTheActor)
{
    AssetCatalogItem* actorAperture = AddTexture("Actor/Aperture.dds");
    AssetCatalogItem* markerLight = AddTexture("Marker/Light.dds");
    using namespace Def;
    AttribMapSetBool(actorMap, NameCrc("useApertureMap"), 1);
    AttribMapSetInt(actorMap, NameCrc("apertureMap"), int32_t(actorAperture->mNameCrc));
    AttribMapSetBool(markerMap, NameCrc("useApertureMap"), 0);
    // A decoy value: it would show up in apertureMap if the marker's section were read despite its
    // switch being off.
    AttribMapSetInt(markerMap, NameCrc("apertureMap"), 1234);
    AttribMapSetBool(markerMap, NameCrc("useLightmap"), 1);
    AttribMapSetInt(markerMap, NameCrc("lightmap"), int32_t(markerLight->mNameCrc));
    BakedLightingOptions options;
    ASSERT_TRUE(DisplayComp::ReadBakedLightingOptions(options, &markerMap, &actorMap));
    // Sections are resolved one by one: the aperture falls through to the actor, while the light
    // map comes from the marker, which enables it.
    EXPECT_EQ(options.apertureMap, actorAperture->mNameCrc);
    EXPECT_EQ(options.lightMap, markerLight->mNameCrc);

    Def::AttribMap empty{};
    Def::DefInitAttribMap(empty);
    BakedLightingOptions untouched;
    // With nothing set in either map the reader returns false and the scale keeps its default of
    // 1.
    EXPECT_FALSE(DisplayComp::ReadBakedLightingOptions(untouched, &empty, &empty));
    EXPECT_EQ(untouched.lightMapScale, 1.0f);
}

TEST_F(DisplayBakedTest, ALightMapAloneBringsTheDefaultShadowAndBounceAndTheBakedFeature)
{
    AssetCatalogItem* lightMap = AddTexture("Only/Light.dds");
    AssetCatalogItem* defShadow = AddTexture("DefaultBakedShadow.dds");
    AssetCatalogItem* defBounce = AddTexture("DefaultBounceMap.dds");
    BakedLightingOptions options;
    options.lightMap = lightMap->mNameCrc;
    DisplayComp* comp = Lit(true);
    DrawRoutine routine;
    // Must follow Lit(), which adds its material last and so makes it materials.back(). The chain
    // material, pass, draw routine is how the required feature bits are reached.
    materials.back()->passes = &pass;
    pass.drawRoutine = &routine;
    comp->ApplyBakedLighting(options);
    // No shadow or bounce map was named, so the defaults are bound even on level 0.
    EXPECT_EQ(Calls()[Key(0, 0, "gBakedShadowMap")].value, defShadow);
    EXPECT_EQ(Calls()[Key(0, 0, "gBounceMap")].value, defBounce);
    EXPECT_EQ(Calls()[Key(0, 0, "gLightMap")].value, lightMap);
    // The mask covers four bits, 0x2000 to 0x10000, and exactly 0x8000 of them must be set.
    EXPECT_EQ(routine.required.bits & 0x1E000u, 0x8000u);
    EXPECT_EQ(comp->modelInstance->bakedLightingFlags, 0x1u | 0x10 | 0x20);
    // The routine is a local that ends with this body, so the material is cut off from the pass
    // that still points to it.
    materials.back()->passes = nullptr;
}

TEST_F(DisplayBakedTest, MeshesWithoutLightMapCoordinatesEndWithNoBakedFlags)
{
    AddTexture("DefaultLightMap.dds");
    BakedLightingOptions options;
    // No texture is registered under this name, so the light-map lookup finds nothing.
    options.lightMap = NameCrc("Missing/Light.dds");
    DisplayComp* comp = Lit(false);
    comp->ApplyBakedLighting(options);
    // Uses count() because operator[] would insert the key and hide a missing call.
    EXPECT_NE(Calls().count(Key(0, 0, "gLightMap")), 0u);   // bound all the same
    EXPECT_EQ(comp->modelInstance->bakedLightingFlags, 0u);
}

TEST_F(DisplayMaterialsTest, AMirroredScaleSwapsCullingPerItem)
{
    DisplayComp* comp = TwoLevels({"A", "B"});
    AssetCatalogItem* set = AddMaterial("CullSet");
    AssetCatalogItem* plain = AddMaterial("CullPlain");
    AssetCatalogItem* front = AddMaterial("CullFront");
    *SetMaterialInt(set, "CullMode", 2) = 2;
    *SetMaterialInt(front, "CullMode", 1) = 1;
    ModelInstanceHeader* header = comp->modelInstance->header;
    // Four cases in flat order: item 0 has CullMode 2, item 1 a material without the property,
    // item 2 CullMode 1, and item 3 no material at all.
    header->itemHeaders[0]->renderItem->material = set;
    header->itemHeaders[1]->renderItem->material = plain;
    header->itemHeaders[2]->renderItem->material = front;

    // Two negative axes multiply to a positive sign, so the winding is unchanged and nothing may
    // be bound. This runs first, while the record is still empty.
    header->scale = VintraMath::Vec4(-1, -1, 1, 1);   // an even number of mirrors
    comp->ApplyMirroredCullMode();
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(header->itemHeaders[0]->renderItem->cullMode, 2);   // untouched: an item resets to clockwise culling

    // One negative axis flips the winding, so culling has to be swapped.
    header->scale = VintraMath::Vec4(-1, 1, 1, 1);
    comp->ApplyMirroredCullMode();
    EXPECT_EQ(Calls()[Key(0, 0, "CullMode")].intValue, 3);
    // The plain material first gains the property with 2, which is then swapped to 3 for the item
    // like an explicit 2.
    EXPECT_EQ(Calls()[Key(0, 1, "CullMode")].intValue, 3);
    EXPECT_NE(static_cast<Material*>(plain->mData)->GetProperty("CullMode"), nullptr);   // added with 2
    EXPECT_EQ(*static_cast<int*>(static_cast<Material*>(plain->mData)->GetProperty("CullMode")->value), 2);
    // Header entry 2 is item 0 of level 1. Its CullMode of 1 is passed on unchanged, as the swap
    // turns 2 into 3 but leaves 1 alone.
    EXPECT_EQ(Calls()[Key(1, 0, "CullMode")].intValue, 1);
    // Without a material there is no property to override, so the mode is written into the render
    // item directly.
    EXPECT_EQ(header->itemHeaders[3]->renderItem->cullMode, 3);   // no material: 3
    EXPECT_EQ(header->itemHeaders[0]->renderItem->stateWord & 0x1, 0x1u);
}


TEST_F(DisplayMaterialsTest, WithTheRenderersHooksMirroredCullingBecomesEachItemsPatch)
{
    // Replaces the recorder from SetUp, so Calls() stays out of use here and results are read from
    // the patches on the render items.
    BindRendererDisplayHooks(GetDisplayHooks());
    DisplayComp* comp = TwoLevels({"A", "B"});
    AssetCatalogItem* set = AddMaterial("CullSet");
    AssetCatalogItem* front = AddMaterial("CullFront");
    *SetMaterialInt(front, "CullMode", 1) = 1;
    ModelInstanceHeader* header = comp->modelInstance->header;
    // The material starts without the property, so applying the mirrored cull mode has to add it
    // before it can be patched.
    header->itemHeaders[0]->renderItem->material = set;     // gains "CullMode" 2
    header->itemHeaders[2]->renderItem->material = front;
    header->scale = VintraMath::Vec4(-1, 1, 1, 1);
    comp->ApplyMirroredCullMode();
    const uint32_t cullCrc = NameCrc("CullMode");
    const PropertyPatch* swapped = header->itemHeaders[0]->renderItem->FindPatch(cullCrc);
    const PropertyPatch* kept = header->itemHeaders[2]->renderItem->FindPatch(cullCrc);
    // ASSERT and not EXPECT: the patches are dereferenced below, so the test must stop if one is
    // missing.
    ASSERT_NE(swapped, nullptr);
    ASSERT_NE(kept, nullptr);
    // A patch stores its value as raw data, which is read here as an int: 2 swapped to 3 for the
    // mirrored item, while the other patch keeps 1.
    EXPECT_EQ(*reinterpret_cast<const int*>(swapped->value), 3);
    EXPECT_EQ(*reinterpret_cast<const int*>(kept->value), 1);
    EXPECT_EQ(header->itemHeaders[1]->renderItem->patches, nullptr);   // no material, no patch
    const Mattrib* property = static_cast<Material*>(set->mData)->GetProperty("CullMode");
    // The property itself is marked as per instance, while its stored value stays shared by the
    // items using the material; the swap lives in the patch alone.
    EXPECT_TRUE(property->IsPerInstance());
    EXPECT_EQ(*property->Value<int>(), 2);   // the material keeps its own value
}

} // namespace
} // namespace DisplayTest
