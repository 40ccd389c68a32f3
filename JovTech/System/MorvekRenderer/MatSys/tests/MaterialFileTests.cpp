// Material files, the registry and the material operations: properties,
// base chains, passes with shared routines, derived copies and release.
#include "JovTech/System/MorvekRenderer/MatSys/tests/MatSysTestSupport.h"

#include "JovTech/System/MorvekRenderer/MatSys/ShaderVariation.h"

#include <gtest/gtest.h>

namespace {

using namespace matsys_test;
using Morvek::Material;
using Morvek::MaterialRegistry;

// One hlsl pass with both routines. The three Draw inputs end in different places: ShaderFile
// becomes the routine's shader file, gTint becomes a name mapping because it has a variable, and
// gBias becomes a constant attribute of the routine.
const std::string kDefiningBody =
    "<techniques><technique platform=\"hlsl\"><pass>"
    "<routine name=\"SetRenderState\"><input name=\"ZWrite\" variable=\"MaterialV.ZWrite\"/></routine>"
    "<routine name=\"Draw\"><input name=\"ShaderFile\" type=\"string\" constant=\"Shared/Shaders/Lit.fx\"/>"
    "<input name=\"gTint\" variable=\"Materials.gTint[0]\"/>"
    "<input name=\"gBias\" type=\"float\" constant=\"0.25\"/></routine>"
    "</pass></technique></techniques>";

TEST_F(MaterialTest, PropertyTypesReadAsTheFileWritesThem)
{
    // Each row gives a property as written in the file and the value it must hold after loading.
    // Integers named after a render state are translated on the way, so BlendOp 4 is stored as 3
    // and CullMode 0 as 2. A short vector is filled up with 0, and with 1 for w: "0.5 0.25"
    // becomes 0.5, 0.25, 0, 1. Numbers after the fourth are ignored.
    struct Row {
        const char* type;
        const char* name;
        const char* value;
        int32_t expectedType;
        float expected[4];
    } rows[] = {
        {"bool", "Flag", "TRUE", MATTRIB_BOOL, {1}},
        {"bool", "Flag", "1", MATTRIB_BOOL, {1}},
        {"bool", "Flag", "yes", MATTRIB_BOOL, {0}},
        {"int", "BlendOp", "4", MATTRIB_INT, {3}},
        {"int", "CullMode", "0", MATTRIB_INT, {2}},
        {"int", "AlphaFunc", "0", MATTRIB_INT, {1}},
        {"enum", "SrcBlend", "5", MATTRIB_INT, {5}},
        {"float", "gFade", "0.75", MATTRIB_FLOAT, {0.75f}},
        {"rgba", "gTint", "0.5 0.25", MATTRIB_VEC4, {0.5f, 0.25f, 0, 1}},
        {"xyz", "gDir", "1 2 3 4 5", MATTRIB_VEC4, {1, 2, 3, 4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + row.name + " " + row.value);
        Material* m = Load(MaterialText("m", Property(row.name, row.type, row.value)));
        ASSERT_NE(m, nullptr);
        const Mattrib* a = m->GetProperty(row.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->type, row.expectedType);
        // The value is read through the type the attribute reports, since Value<T> has to match
        // what is stored. Vectors are compared component by component, starting from the address
        // of x.
        switch (a->type) {
        case MATTRIB_BOOL: EXPECT_EQ(float(*a->Value<bool>()), row.expected[0]); break;
        case MATTRIB_INT: EXPECT_EQ(float(*a->Value<int>()), row.expected[0]); break;
        case MATTRIB_FLOAT: EXPECT_EQ(*a->Value<float>(), row.expected[0]); break;
        default:
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ((&a->Value<VintraMath::Vec4>()->x)[i], row.expected[i]) << i;
        }
        Free(m);
    }
    // A property type the loader does not know is left out, and the material still loads without
    // it.
    EXPECT_EQ(Load(MaterialText("m", Property("Odd", "string", "x")))->GetProperty("Odd"), nullptr);
}

TEST_F(MaterialTest, AnEnumCarriesTheTableOfItsStateWithItsValueSelected)
{
    Material* m = Load(MaterialText("m", Property("SrcBlend", "enum", "5") + Property("BLENDOP", "enum", "1") +
                                          Property("Other", "enum", "2")));
    ASSERT_NE(m, nullptr);
    // The cast tells which table was attached, since uiData is held through a base type. The
    // selected entry must equal the value in the file, here 5.
    auto* blend = dynamic_cast<Morvek::BlendTypesData*>(m->GetProperty("SrcBlend")->uiData);
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(blend->selected, 5);
    EXPECT_NE(dynamic_cast<Morvek::BlendOpsData*>(m->GetProperty("BLENDOP")->uiData), nullptr);
    // An enum whose name is not a known state still becomes a property, but has no table, so users
    // of uiData must expect null.
    EXPECT_EQ(m->GetProperty("Other")->uiData, nullptr);
    Free(m);
}

TEST_F(MaterialTest, VectorArrayElementsFillOneArrayWithinItsCount)
{
    // With arraysize 4 the valid indexes are 0 to 3. Element 2 comes first in the file, so the
    // whole array must exist from the first element seen, whatever its index.
    Material* m = Load(MaterialText("m", Property("gLights[2]", "rgba", "1 2 3 4", "arraysize=\"4\"") +
                                          Property("gLights[0]", "rgba", "5 6 7 8", "arraysize=\"4\"") +
                                          Property("gLights[4]", "rgba", "9 9 9 9", "arraysize=\"4\"") +
                                          Property("gScalar", "float", "1") +
                                          Property("gScalar[0]", "rgba", "7 7 7 7", "arraysize=\"2\"")));
    ASSERT_NE(m, nullptr);
    const Mattrib* lights = m->GetProperty("gLights");
    ASSERT_NE(lights, nullptr);
    EXPECT_EQ(lights->type, MATTRIB_VEC4_ARRAY);
    // The count comes from arraysize and not from the number of elements given, so it is 4
    // although only two of them are filled.
    EXPECT_EQ(lights->count, 4);
    const VintraMath::Vec4* v = lights->Value<VintraMath::Vec4>();
    EXPECT_EQ(v[2].x, 1.0f);
    EXPECT_EQ(v[0].w, 8.0f);
    EXPECT_EQ(v[1].x + v[3].x, 0.0f); // unset elements stay zero; [4] was dropped
    // A vector element names an attribute of another kind: nothing is written into it.
    EXPECT_EQ(*m->GetProperty("gScalar")->Value<float>(), 1.0f);
    Free(m);
}

TEST_F(MaterialTest, TextureSettingsMakeASamplerOverrideOnlyWhenTheyDiffer)
{
    Material* m = Load(MaterialText("m", Property("a", "texture", "none.dds", "addressu=\"CLAMP\"") +
                                          Property("b", "texture", "none.dds", "addressu=\"mirror\"") +
                                          Property("c", "texture", "none.dds", "minfilter=\"point\" degamma=\"true\"")));
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->GetProperty("a")->samplerOverride, nullptr);
    // Clamp addressing is stored as the Direct3D value D3DTADDRESS_CLAMP, which is 3.
    EXPECT_EQ(m->GetProperty("a")->samplerOverride->addressU, 3u);
    // Mirror addressing makes no override here, so code reading samplerOverride must allow for
    // null.
    EXPECT_EQ(m->GetProperty("b")->samplerOverride, nullptr);
    // The property exists even though its texture is not found; only the item pointer it holds is
    // null.
    EXPECT_EQ(*m->GetProperty("b")->Value<AssetCatalogItem*>(), nullptr);
    EXPECT_EQ(m->GetProperty("c")->samplerOverride->minFilter, 1u);
    // Degamma is a flag of the whole material, so setting it on the single texture "c" is enough
    // to raise it.
    EXPECT_TRUE(m->flags & Morvek::kMaterialDegamma);
    Free(m);
}

TEST_F(MaterialTest, PropertyRulesSetTheDrawListFlags)
{
    struct Row {
        std::string body;
        uint32_t flags;
        bool zwrite;
    } rows[] = {
        {Property("Alpha", "bool", "true") + Property("ZWrite", "bool", "true"), Morvek::kMaterialAlpha, false},
        {Property("DrawListRefractive", "bool", "true") + Property("DrawListDecal", "bool", "true"),
         Morvek::kMaterialRefractive, true},
        {Property("DrawListDecal", "bool", "true") + Property("MultipassAlpha", "bool", "1"),
         Morvek::kMaterialDecal | Morvek::kMaterialMultipassAlpha, true},
    };
    for (const Row& row : rows) {
        Material* m = Load(MaterialText("m", row.body));
        ASSERT_NE(m, nullptr);
        // The whole flag word is compared, so a flag too many fails as well as one missing.
        EXPECT_EQ(m->flags, row.flags) << row.body;
        // Only the first row has a ZWrite property; for the others the zwrite column is not looked
        // at.
        if (const Mattrib* z = m->GetProperty("ZWrite")) {
            EXPECT_EQ(*z->Value<bool>(), row.zwrite);
        }
        Free(m);
    }
    Material* biased = Load(MaterialText("m", Property("AlphaSortBias", "float", "2.5")));
    EXPECT_EQ(biased->alphaSortBias, 2.5f);
    Free(biased);
}

TEST_F(MaterialTest, ADefiningMaterialStoresItsRoutinesAndADerivedOneSharesThem)
{
    Material* base = Load(MaterialText("Lit", Property("gTint", "rgba", "1 0 0 1") + Property("ZWrite", "bool", "false") + kDefiningBody));
    ASSERT_NE(base, nullptr);
    ASSERT_NE(base->passes, nullptr);
    Morvek::Pass* pass = base->passes;
    ASSERT_NE(pass->stateRoutine, nullptr);
    ASSERT_NE(pass->drawRoutine, nullptr);
    EXPECT_STREQ(pass->drawRoutine->shaderFile.c_str(), "Shared/Shaders/Lit.fx");
    // The CRC is taken of the path without ".fx", which is the name shader packs are filed under.
    EXPECT_EQ(pass->drawRoutine->shaderNameCrc, NameCrc("Shared/Shaders/Lit"));
    // Only gBias counts as a constant. ShaderFile is also written as one in the file but goes to
    // the shaderFile field.
    ASSERT_EQ(pass->drawRoutine->constants.size(), 1u);
    EXPECT_EQ(*pass->drawRoutine->constants[0]->Value<float>(), 0.25f);
    ASSERT_EQ(pass->drawRoutine->nameMap.mappings.size(), 1u);
    // The index "[0]" is dropped too, so "Materials.gTint[0]" maps to the plain property name
    // gTint.
    EXPECT_EQ(pass->drawRoutine->nameMap.mappings[0].propertyCrc, NameCrc("gTint")); // "Materials." left off
    // A defining material files its routines in the registry under the CRC of its own name, which
    // lets a derived material get the same routine objects.
    const Morvek::RoutineSet* set = MaterialRegistry::Instance().FindRoutineSet(NameCrc("Lit"));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->draw, pass->drawRoutine);
    // Must come before the derived material is loaded, so that its base "Lit" can be found in the
    // catalog.
    Register("Lit", base);

    Material* derived = Load(MaterialText("LitRed", "", "Lit"));
    ASSERT_NE(derived, nullptr);
    EXPECT_STREQ(derived->name.c_str(), "LitRed");
    EXPECT_TRUE(derived->properties.empty());
    ASSERT_NE(derived->passes, nullptr);
    // Same pointer, not an equal copy: a change to the routine through one material is seen by the
    // other.
    EXPECT_EQ(derived->passes->drawRoutine, pass->drawRoutine);
    // GetProperty looks only at the material's own list, while FindMattrib goes on to the base, so
    // a null from the first does not mean that the attribute is missing.
    EXPECT_EQ(derived->GetProperty("gTint"), nullptr);
    EXPECT_EQ(Material::FindMattrib(derived, NameCrc("gTint")), base->GetProperty("gTint"));
    EXPECT_EQ(Material::Root(derived), base);
    // Only the derived material is freed here, since the base is now the data of a catalog item.
    Free(derived);
}

TEST_F(MaterialTest, PassesOutsideHlslAndUnknownRoutinesAreIgnored)
{
    // The cg technique is skipped with its Draw routine. The hlsl pass is kept although its
    // routine name is unknown, so the material has one pass without a draw routine.
    Material* m = Load(MaterialText("Cg",
                                    "<techniques><technique platform=\"cg\"><pass><routine name=\"Draw\"/></pass></technique>"
                                    "<technique platform=\"hlsl\"><pass><routine name=\"Blend\"/>"
                                    "<input name=\"x\" type=\"float\" constant=\"1\"/></pass></technique></techniques>"));
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->passes, nullptr); // the hlsl pass only
    EXPECT_EQ(m->passes->next, nullptr);
    EXPECT_EQ(m->passes->drawRoutine, nullptr);
    // With no known routine there is nothing to share, so no set is filed under the material's
    // name.
    EXPECT_EQ(MaterialRegistry::Instance().FindRoutineSet(NameCrc("Cg")), nullptr);
    Free(m);
    Material* none = Load(MaterialText("NoPass", "<techniques><technique platform=\"cg\"><pass/></technique></techniques>"));
    // A material with no hlsl technique still loads, so passes can be null on a valid material.
    EXPECT_EQ(none->passes, nullptr);
    Free(none);
}

TEST_F(MaterialTest, ShortVariableValuesMapNothingAndTheFirstMappingWins)
{
    // The first input has nothing after the "Materials." prefix and is dropped. Input b appears
    // twice and keeps "first", so one mapping is left from three inputs.
    Material* m = Load(MaterialText("Map",
                                    "<techniques><technique platform=\"hlsl\"><pass><routine name=\"Draw\">"
                                    "<input name=\"a\" variable=\"Materials.\"/>"
                                    "<input name=\"b\" variable=\"Materials.first\"/>"
                                    "<input name=\"b\" variable=\"Materials.second\"/>"
                                    "</routine></pass></technique></techniques>"));
    ASSERT_NE(m, nullptr);
    const auto& mappings = m->passes->drawRoutine->nameMap.mappings;
    ASSERT_EQ(mappings.size(), 1u);
    EXPECT_EQ(mappings[0].inputCrc, NameCrc("b"));
    EXPECT_EQ(mappings[0].propertyCrc, NameCrc("first"));
    Free(m);
}

TEST_F(MaterialTest, DamagedFilesAreRefusedAndLeaveNothingBehind)
{
    // The pool counts are taken before loading, so that anything a refused file leaves allocated
    // shows up as a difference at the end.
    const uint32_t materials = Morvek::MaterialPools::Instance().materials;
    const uint32_t live = Mattrib::MattribPool::Instance().LiveCount();
    const uint32_t draws = Morvek::RoutinePools::Instance().drawRoutines;
    // The second text holds a property and a full pass before the stray tag, so whatever was built
    // from them must be given back. The last one is well formed but has the wrong root element.
    for (const std::string& text : {std::string("<materialDefinition name=\"x\"><property"),
                                   MaterialText("x", Property("a", "float", "1") + kDefiningBody) + "<trailing>",
                                   std::string("not xml at all"), std::string(""), std::string("<other/>")}) {
        EXPECT_EQ(Load(text), nullptr) << text;
        EXPECT_FALSE(MaterialRegistry::Instance().LastMessage().empty());
    }
    // A null pointer is refused even when the length claims 10 bytes.
    EXPECT_EQ(MaterialRegistry::Instance().LoadMaterial(nullptr, 10), nullptr);
    EXPECT_EQ(Morvek::MaterialPools::Instance().materials, materials);
    EXPECT_EQ(Mattrib::MattribPool::Instance().LiveCount(), live);
    EXPECT_EQ(Morvek::RoutinePools::Instance().drawRoutines, draws);
}

TEST_F(MaterialTest, AddPropertyKeepsOrReplacesAndMirrorsNewNamesOnTheRoot)
{
    Material* base = Load(MaterialText("Root2", Property("gTint", "rgba", "1 1 1 1") + kDefiningBody));
    AssetCatalogItem* baseItem = Register("Root2", base);
    Material* a = static_cast<Material*>(Morvek::CreateDerivedMaterial(baseItem, "Child2a", false)->mData);
    Material* b = static_cast<Material*>(Morvek::CreateDerivedMaterial(baseItem, "Child2b", false)->mData);
    ASSERT_NE(a->passes, nullptr);
    // Set by hand, as this fixture binds no device. It lets the test see whether AddProperty
    // clears the mark.
    a->passes->bound = true;

    const size_t rootCount = base->properties.size();
    // A name new to the child is also added to the root, so its count grows by one, and the
    // child's pass loses its bound mark because its attributes have changed.
    Mattrib* added = a->AddProperty<float>("gGlow", MATTRIB_FLOAT, 2.0f, false, 1, true, false);
    EXPECT_EQ(base->properties.size(), rootCount + 1);
    EXPECT_FALSE(a->passes->bound);
    // The root already has gGlow from the first child, so adding it to a second child leaves the
    // root's count as it was.
    b->AddProperty<float>("gGlow", MATTRIB_FLOAT, 3.0f, false, 1, true, false);
    EXPECT_EQ(base->properties.size(), rootCount + 1);

    a->passes->bound = true;
    // With the last argument false an existing attribute is returned untouched: the value stays 2
    // and not 9, and the pass stays bound.
    EXPECT_EQ(a->AddProperty<float>("gGlow", MATTRIB_FLOAT, 9.0f, false, 1, true, false), added);
    EXPECT_EQ(*added->Value<float>(), 2.0f);
    EXPECT_TRUE(a->passes->bound);
    // With the last argument true the value is replaced in place, so pointers to the attribute
    // taken earlier stay valid and read 9.
    a->AddProperty<float>("gGlow", MATTRIB_FLOAT, 9.0f, false, 1, true, true);
    EXPECT_EQ(*added->Value<float>(), 9.0f);

    // The value given fills element 0 only. The other elements of the array of 3 start at zero, so
    // w is 4 in the first and 0 in the last.
    Mattrib* array = a->AddProperty<VintraMath::Vec4>("gRows", MATTRIB_VEC4_ARRAY, VintraMath::Vec4(1, 2, 3, 4), false, 3, true, false);
    EXPECT_EQ(array->Value<VintraMath::Vec4>()[0].w, 4.0f);
    EXPECT_EQ(array->Value<VintraMath::Vec4>()[2].w, 0.0f);

    // The same name twice gives the same item and takes no second material.
    const uint32_t materials = Morvek::MaterialPools::Instance().materials;
    EXPECT_EQ(Morvek::CreateDerivedMaterial(baseItem, "Child2a", false)->mData, a);
    EXPECT_EQ(Morvek::MaterialPools::Instance().materials, materials);
}

TEST_F(MaterialTest, ReleasingAMaterialReturnsItsPropertiesAndPasses)
{
    Material* m = Load(MaterialText("Rel", Property("a", "float", "1") + Property("b", "float", "2") +
                                             Property("c", "float", "3") + kDefiningBody));
    ASSERT_NE(m, nullptr);
    // Counted after loading, so the differences below are exactly what the release gives back.
    const uint32_t live = Mattrib::MattribPool::Instance().LiveCount();
    const uint32_t passes = Morvek::MaterialPools::Instance().passes;
    Free(m);
    // Three attributes come back: a, b and c. The gBias constant is not among them, as it belongs
    // to the draw routine, which can be shared and is not released with the material.
    EXPECT_EQ(Mattrib::MattribPool::Instance().LiveCount(), live - 3);
    EXPECT_EQ(Morvek::MaterialPools::Instance().passes, passes - 1);
}

TEST_F(MaterialTest, TheMaterialAssetTypeLoadsFromThePackAndFreesOnUnload)
{
    // The asset lies in a level pack, so the material is created by the installed asset handler
    // and not by a direct LoadMaterial call.
    WritePack("mats", {Asset("Shared/Materials/Pack.material", Morvek::kMaterialAssetType,
                             MaterialText("Shared/Materials/Pack.material", Property("gFade", "float", "0.5")))});
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "mats"));
    AssetCatalogItem* item = MaterialRegistry::Instance().FindMaterial("Shared/Materials/Pack.material");
    ASSERT_NE(item, nullptr);
    Morvek::ItemLock lock(item);
    Material* m = lock.as<Material>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(*m->GetProperty("gFade")->Value<float>(), 0.5f);
    const uint32_t materials = Morvek::MaterialPools::Instance().materials;
    // Unloading frees the material and clears the item's data pointer, so m must not be used after
    // this line.
    Morvek::UnloadMaterialAsset(item, 0, true);
    EXPECT_EQ(item->mData, nullptr);
    EXPECT_EQ(Morvek::MaterialPools::Instance().materials, materials - 1);
}

// These lookups need no catalog, so the test runs without the fixture.
TEST(MaterialRegistryNames, StateNamesAndValuesTranslate)
{
    EXPECT_STREQ(MaterialRegistry::TranslateToStateName("ZWrite"), "ZWRITEENABLE");
    EXPECT_STREQ(MaterialRegistry::TranslateToStateName("zwrite"), "zwrite"); // exact comparison
    EXPECT_STREQ(MaterialRegistry::TranslateToProperName("ALPHAREF"), "AlphaTestValue");
    // In is the number as written in a material file, out the one given to the render state.
    // Values without a translation pass through: BLENDOP 4 becomes 3, but 9 stays 9. The state
    // name matters as well, since 4 under "Other" is left alone.
    struct Row {
        const char* name;
        int in, out;
    } rows[] = {{"BLENDOP", 4, 3}, {"BlendOpAlpha", 7, 3}, {"BLENDOP", 9, 9}, {"CULLMODE", 7, 2},
                {"DRAWMODE", 3, 3}, {"ALPHAFUNC", 0, 1}, {"ALPHAFUNC", 8, 8}, {"SRCBLEND", 15, 15}, {"Other", 4, 4}};
    for (const Row& row : rows) {
        // The value is translated in place through a reference, so a copy keeps the row intact for
        // the failure message.
        int v = row.in;
        MaterialRegistry::TranslateStateValue(row.name, v);
        EXPECT_EQ(v, row.out) << row.name << " " << row.in;
    }
    const auto& folders = MaterialRegistry::Instance().searchFolders;
    // Stops the test on a wrong count, because the lines below index up to folders[4]. The order
    // matters, since a file present in several folders is taken from the earliest.
    ASSERT_EQ(folders.size(), 5u);
    EXPECT_STREQ(folders[0].c_str(), "Shared/Materials/");
    EXPECT_STREQ(folders[4].c_str(), "Shared/ShaderNetworks/");
}

} // namespace
