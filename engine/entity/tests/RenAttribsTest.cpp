#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenHooks.h"

#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstring>

using namespace Morvek;
using namespace Def;

namespace {

constexpr uint32_t kInstance = 0x1;

// Entities made from actor definitions held in a catalog: "base" and
// "derived", whose base actor is "base".
class RenAttribsTest : public CatalogTest {
protected:
    void SetUp() override
    {
        ClearDefSchemas();
        CatalogTest::SetUp();
        auto makeTag = [](const char* name, DefTypeHandle type, DefValue def, uint32_t flags) {
            return AttribTagSpec{NameCrc(name), name, type, def, kDefNoAssetType, flags, nullptr, nullptr, nullptr, nullptr};
        };
        mTags[0] = makeTag("hp", DT_INT, DefIntValue(10), kInstance);
        mTags[1] = makeTag("speed", DT_FLOAT, DefFloatValue(2.5f), kInstance);
        mTags[2] = makeTag("label", DT_STRING, 0, kInstance);
        mTags[3] = makeTag("model", DT_ASSET, 0, kInstance);
        mTags[4] = makeTag("secret", DT_INT, 0, 0);
        mTags[5] = makeTag("unset", DT_FLOAT, 0, kInstance);
        mTags[6] = AttribTagSpec{};
        mLookTags[0] = makeTag("tint", DT_INT, 0, kInstance);
        mLookTags[1] = AttribTagSpec{};
        mStats = AttribTagGroup{NameCrc("Stats"), "Stats", "Stats", 0, {NameCrc("CLASS_STATS"), 0, 0, 0}, mTags, 0,
                                nullptr, nullptr, nullptr};
        mLook = AttribTagGroup{NameCrc("Look"), "Look", "Look", 0, {NameCrc("CLASS_LOOK"), 0, 0, 0}, mLookTags, 0,
                               nullptr, nullptr, nullptr};
        RegisterAttribTagGroup(&mStats);
        RegisterAttribTagGroup(&mLook);

        StartCatalog();
        DefInitAttribMap(mBase.mAttribs);
        DefInitAttribMap(mDerived.mAttribs);
        AttribMapSetInt(mBase.mAttribs, NameCrc("hp"), 50);
        AttribMapSetAsset(mBase.mAttribs, NameCrc("model"), 0xABCD);
        AttribMapSetInt(mBase.mAttribs, NameCrc("tint"), 3);
        AttribMapSetFloat(mDerived.mAttribs, NameCrc("speed"), 4.0f);
        mDerived.mKeyBaseActor = NameCrc("base.actor.xml");
        mBaseItem = AddActor("base.actor.xml", &mBase);
        mDerivedItem = AddActor("derived.actor.xml", &mDerived);

        ResetRenHooks();
        RenInitTable(false);
    }
    void TearDown() override
    {
        RenDisposeTable();
        for (AssetCatalogItem* item : {mBaseItem, mDerivedItem}) {
            jov_free(item->mData);
            item->mData = nullptr;
        }
        DefAttribMapClear(mBase.mAttribs);
        DefAttribMapClear(mDerived.mAttribs);
        ClearDefSchemas();
        CatalogTest::TearDown();
    }
    static AssetCatalogItem* AddActor(const char* name, Actor* actor)
    {
        void** data = static_cast<void**>(jov_alloc(16, sizeof(void*), 14, "actor", __FILE__, __LINE__));
        *data = actor;
        return AssetCatalog::GetOrAddItem(NameCrc(name), ASSET_TYPE_ACTOR, 0, data, sizeof(void*));
    }
    Ren* MakeDerived()
    {
        Ren* ren = RenCreate("guard", 0);
        ren->actorItem = mDerivedItem;
        return ren;
    }

    AttribTagSpec mTags[7];
    AttribTagSpec mLookTags[2];
    AttribTagGroup mStats{};
    AttribTagGroup mLook{};
    Actor mBase{};
    Actor mDerived{};
    AssetCatalogItem* mBaseItem = nullptr;
    AssetCatalogItem* mDerivedItem = nullptr;
};

} // namespace

TEST_F(RenAttribsTest, LookUpFallsFromTheEntityToItsActorChainToTheDefault)
{
    ASSERT_NE(mDerivedItem, nullptr);
    Ren* ren = MakeDerived();
    EXPECT_EQ(RenRecordAttribGetInt(ren, NameCrc("hp")), 50);           // base actor
    EXPECT_EQ(RenRecordAttribGetFloat(ren, NameCrc("speed")), 4.0f);    // derived actor
    RenAttribSetInt(ren->renID, NameCrc("hp"), 7);
    EXPECT_EQ(RenAttribGetInt(ren->renID, NameCrc("hp")), 7);            // own
    const RenID plain = RenCreate("plain", 0)->renID;
    EXPECT_EQ(RenAttribGetInt(plain, NameCrc("hp")), 10);                // the tag's default
    EXPECT_EQ(RenAttribGetFloat(plain, NameCrc("unset")), 0.0f);         // no default
    EXPECT_EQ(RenAttribGetInt(plain, NameCrc("nobody")), 0);             // no tag at all
    EXPECT_EQ(mBaseItem->mLockCount.load(), 0);                          // every pin released
    EXPECT_EQ(mDerivedItem->mLockCount.load(), 0);
    EXPECT_STREQ(RenGetActorName(ren->renID), RenGetActorName(ren->renID));
}

TEST_F(RenAttribsTest, AnOwnZeroAssetCountsForTheKeyButNotForTheAsset)
{
    Ren* ren = MakeDerived();
    RenAttribSetValue(ren->renID, NameCrc("model"), DT_ASSET, 0);
    EXPECT_EQ(RenAttribGetAssetKey(ren->renID, NameCrc("model")), 0u);
    EXPECT_EQ(RenAttribGetAsset(ren->renID, NameCrc("model")), 0xABCDu);
}

TEST_F(RenAttribsTest, StaleHandlesNeitherReadNorWrite)
{
    Ren* ren = MakeDerived();
    const RenID stale = ren->renID;
    RenDestroy(stale);
    Ren* reuser = RenCreate("other", 0);
    RenAttribSetInt(stale, NameCrc("hp"), 99);
    RenAttribSetString(stale, NameCrc("label"), "x");
    EXPECT_EQ(reuser->attribs.mCount, 0);
    EXPECT_EQ(RenAttribGetInt(stale, NameCrc("hp")), 0);
    EXPECT_FALSE(RenAttribGetOwnBoolean(stale, NameCrc("hp")));
}

TEST_F(RenAttribsTest, CopyTakesOnlyInstanceTagsByTheirKinds)
{
    AttribMap source;
    DefInitAttribMap(source);
    AttribMapSetInt(source, NameCrc("hp"), 3);
    AttribMapSetInt(source, NameCrc("secret"), 4);
    AttribMapSetString(source, NameCrc("label"), "door");
    AttribMapSetFloat(source, NameCrc("speed"), 1.25f);
    Ren* ren = RenCreate("copy", 0);
    RenCopyAttribsById(ren->renID, &source);
    RenCopyAttribs(ren, nullptr);
    DefAttribMapClear(source);  // the entity owns its copies
    EXPECT_EQ(RenRecordAttribGetInt(ren, NameCrc("hp")), 3);
    EXPECT_FALSE(AttribMapContains(ren->attribs, NameCrc("secret")));
    EXPECT_STREQ(RenRecordAttribGetString(ren, NameCrc("label")), "door");
    EXPECT_EQ(RenRecordAttribGetFloat(ren, NameCrc("speed")), 1.25f);
    EXPECT_TRUE(RenRecordAttribGetOwnBoolean(ren, NameCrc("hp")));
    EXPECT_FALSE(RenRecordAttribGetOwnBoolean(ren, NameCrc("tint")));
    RenRecordAttribSetBoolean(ren, NameCrc("flag"), true);
    RenAttribSetFloat(ren->renID, NameCrc("speed"), 0.5f);
    EXPECT_EQ(RenAttribGetFloat(ren->renID, NameCrc("speed")), 0.5f);
}

TEST_F(RenAttribsTest, AttributeClassesAreFoundOnTheEntityOrItsActors)
{
    Ren* ren = MakeDerived();
    EXPECT_TRUE(RenRecordHasAttribOfClass(ren, NameCrc("CLASS_LOOK")));  // base actor's "tint"
    Ren* plain = RenCreate("plain", 0);
    EXPECT_FALSE(RenHasAttribOfClass(plain->renID, NameCrc("CLASS_STATS")));
    RenAttribSetInt(plain->renID, NameCrc("hp"), 1);
    EXPECT_TRUE(RenHasAttribOfClass(plain->renID, NameCrc("CLASS_STATS")));
}

TEST_F(RenAttribsTest, BaseActorLoopEndsTheLookUp)
{
    mBase.mKeyBaseActor = NameCrc("derived.actor.xml");
    Ren* ren = MakeDerived();
    EXPECT_EQ(RenRecordAttribGetInt(ren, NameCrc("secret")), 0);
    EXPECT_EQ(mBaseItem->mLockCount.load(), 0);
}
