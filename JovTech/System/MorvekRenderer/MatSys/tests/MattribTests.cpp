// Material attributes: value storage by count and ownership, pools, clones,
// rebuilding and the records an attribute owns.
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/MatSys/Mattrib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Pool = Mattrib::MattribPool;

// Follows an attribute's value from allocation to release: AllocMattrib fills a single owned value
// from a typed pool, builds arrays in a block of their own, and leaves value null when its last
// argument says the attribute does not own it. Cloning copies an owned value but not the UI data
// or sampler override, which belong to the attribute they were given to. Replace drops both. The
// pools are singletons that outlive a test, so live counts are compared with a count taken at the
// start and attributes are freed by the test that made them.
TEST(Mattrib, ASingleOwnedValueComesFromItsTypedPool)
{
    const uint32_t live = Pool::Instance().LiveCount();
    const float half = 0.5f;
    Mattrib* a = Pool::Instance().AllocMattrib<float>(MATTRIB_FLOAT, "gFade", &half, 1, nullptr, true);
    EXPECT_EQ(Pool::Instance().LiveCount(), live + 1);
    EXPECT_STREQ(a->name, "gFade");
    EXPECT_EQ(a->nameCrc, NameCrc("gFade"));
    EXPECT_EQ(a->constantIndex, -1);
    EXPECT_TRUE(a->pooled);
    EXPECT_TRUE(MattribDataPools::Instance().floats.Owns(a->value));
    EXPECT_EQ(*a->Value<float>(), 0.5f);
    Pool::Instance().FreeMattrib(a);
    EXPECT_EQ(Pool::Instance().LiveCount(), live);
}

TEST(Mattrib, ArraysAreAlignedZeroedAndOutsideThePools)
{
    Mattrib* a = Pool::Instance().AllocMattrib<VintraMath::Vec4>(MATTRIB_VEC4_ARRAY, "gArr", nullptr, 4, nullptr, true);
    ASSERT_NE(a->value, nullptr);
    // Sixteen bytes is the size of one Vec4 of floats; a remainder of 0 means the low four address
    // bits are clear.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a->value) % 16, 0u);
    EXPECT_FALSE(MattribDataPools::Instance().vec4.Owns(a->value));
    for (int i = 0; i < 4; ++i) {
        const VintraMath::Vec4& v = a->Value<VintraMath::Vec4>()[i];
        EXPECT_EQ(v.x + v.y + v.z + v.w, 0.0f);
    }
    Pool::Instance().FreeMattrib(a);

    Mattrib* empty = Pool::Instance().AllocMattrib<int>(MATTRIB_INT_ARRAY, "none", nullptr, 0, nullptr, true);
    EXPECT_EQ(empty->count, 0);
    Pool::Instance().FreeMattrib(empty); // frees the (empty) array once
}

TEST(Mattrib, ANonOwningAttributeNeverAllocatesNorDoesItsClone)
{
    Mattrib* a = Pool::Instance().AllocMattrib<float>(MATTRIB_FLOAT, "ScreenSizeX", nullptr, 1, nullptr, false);
    EXPECT_EQ(a->value, nullptr);
    EXPECT_FALSE(a->OwnsValue());
    float live = 640.0f;
    // The attribute borrows this local. The clone comes back with a null value instead of the
    // borrowed address, and freeing either one leaves the 640 untouched.
    a->value = &live;
    Mattrib* copy = a->clone();
    EXPECT_EQ(copy->value, nullptr);
    EXPECT_STREQ(copy->name, "ScreenSizeX");
    Pool::Instance().FreeMattrib(copy);
    Pool::Instance().FreeMattrib(a);
    EXPECT_EQ(live, 640.0f);
}

TEST(Mattrib, ACloneOfAnOwningAttributeCopiesTheValueButNotTheExtras)
{
    const VintraMath::Vec4 v(1, 2, 3, 4);
    Mattrib* a = Pool::Instance().AllocMattrib<VintraMath::Vec4>(MATTRIB_VEC4, "gTint", &v, 1, new Morvek::BlendOpsData(), true);
    // Both records pass to the attribute; the test never deletes them itself.
    a->SetExtraData(new Morvek::SamplerOverride());
    Mattrib* copy = a->clone();
    EXPECT_NE(copy->value, a->value);
    EXPECT_EQ(copy->Value<VintraMath::Vec4>()->z, 3.0f);
    EXPECT_EQ(copy->uiData, nullptr);
    EXPECT_EQ(copy->samplerOverride, nullptr);
    Pool::Instance().FreeMattrib(copy);
    Pool::Instance().FreeMattrib(a);
}

TEST(Mattrib, ReplaceDropsTheUiDataAndTheOverrideOnce)
{
    const int five = 5;
    auto* ui = new Morvek::BlendTypesData();
    ui->selected = 5;
    Mattrib* a = Pool::Instance().AllocMattrib<int>(MATTRIB_INT, "SrcBlend", &five, 1, ui, true);
    a->SetExtraData(new Morvek::SamplerOverride());
    const int six = 6;
    // Type and name stay the same, yet the UI data and override still go, so a caller that wants
    // them after a Replace has to attach them again.
    a->Replace<int>(MATTRIB_INT, "SrcBlend", &six, 1, true);
    EXPECT_EQ(a->uiData, nullptr);
    EXPECT_EQ(a->samplerOverride, nullptr);
    EXPECT_EQ(*a->Value<int>(), 6);
    Pool::Instance().FreeMattrib(a); // nothing released twice (the sanitizer run checks)
}

TEST(Mattrib, SetExtraDataKeepsOnlyTheLastRecord)
{
    Mattrib* a = Pool::Instance().AllocMattrib<AssetCatalogItem*>(MATTRIB_TEXTURE, "tex", nullptr, 1, nullptr, true);
    auto* first = new Morvek::SamplerOverride();
    a->SetExtraData(first);
    auto* second = new Morvek::SamplerOverride();
    second->addressU = 3;
    EXPECT_EQ(a->SetExtraData(second), second);
    EXPECT_EQ(a->samplerOverride->addressU, 3u);
    Pool::Instance().FreeMattrib(a);
}

TEST(Mattrib, TheFloatPoolGivesHeapValuesPastItsSlotsAndTakesThemBack)
{
    std::vector<Mattrib*> made;
    const float one = 1.0f;
    for (int i = 0; i < 2100; ++i)
        made.push_back(Pool::Instance().AllocMattrib<float>(MATTRIB_FLOAT, "f", &one, 1, nullptr, true));
    // The last of 2100 attributes still reports pooled and reads back 1, so a caller frees it the
    // same way whether or not a slot was left.
    EXPECT_TRUE(made.back()->pooled);
    EXPECT_EQ(*made.back()->Value<float>(), 1.0f);
    for (Mattrib* a : made)
        Pool::Instance().FreeMattrib(a);
}

TEST(Mattrib, EnumTablesListTheirNamesInValueOrder)
{
    EXPECT_EQ(Morvek::BlendTypesData().names.size(), 16u);
    // The index is the value itself: a stored SrcBlend of 5 shows as names[5].
    EXPECT_STREQ(Morvek::BlendTypesData().names[5], "BLEND_SRCALPHA");
    EXPECT_STREQ(Morvek::BlendOpsData().names[4], "BLENDOP_REVSUBTRACT");
    EXPECT_STREQ(Morvek::CompareFuncTypesData().names[8], "COMPFUNC_ALWAYS");
    EXPECT_STREQ(Morvek::CullTypesData().names[3], "GL_CCW");
    // Nothing is selected in a new record; -1 marks that because 0 is a valid index.
    EXPECT_EQ(Morvek::CullTypesData().selected, -1);
}

} // namespace
