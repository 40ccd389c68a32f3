// The plug-in's per-level and per-entity hooks: the progression record's
// level bookkeeping and costume, presentations left alone, the destruction
// sound tables and music of a level, and the game's components removed with
// their entities.
#include "game/hooks/QuorvaneGame.h"

#include "game/components/CampaignState.h"
#include "engine/base/GameManager.h"
#include "engine/root/LevelLoad.h"
#include "engine/root/AssetHandlers.h"
#include "engine/root/MorvekEngine.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "engine/base/LevelName.h"
#include "game/ai/AIManager.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/powers/ProjectileManager.h"
#include "game/schemas/CampaignSchema.h"
#include "game/schemas/GlaiveDefSchema.h"
#include "game/schemas/UnlockTableSchema.h"
#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/DMMSoundTable.h"
#include "engine/root/AudioStartup.h"
#include "JovTech/System/Tonvel/Tonvel.h"
#include "tests/support/AnimWriter.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/Tonvel/MusicManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Morvek;
using Calls = std::vector<std::string>;

// The hooks' calls in the order they arrive. The recording classes below all append to this one
// log, so comparing it whole checks which calls came, their arguments and their order across
// managers. SetUp empties it, and tests with several phases clear it between them.
Calls gCalls;

// Notes each call and then forwards it to the real record. The forwarding matters: tests read the
// record's level, costume and packages afterwards, and a double that only logged would leave them
// unchanged.
class RecordingRecord : public PlayerDravnPersistance {
public:
    void SetCurrentCampaignLevel(uint32_t crc, int32_t index) override
    {
        gCalls.push_back("level " + std::to_string(crc) + " " + std::to_string(index));
        PlayerDravnPersistance::SetCurrentCampaignLevel(crc, index);
    }
    void ProcessEndOfLevelResults(uint32_t crc) override
    {
        gCalls.push_back("results " + std::to_string(crc));
        PlayerDravnPersistance::ProcessEndOfLevelResults(crc);
    }
};

// Replaces the record factory, so a record that FindOrCreateByProfile makes writes to gCalls
// without the hooks knowing of it.
class RecordingProgression : public PlayerDravnPersistanceManager {
protected:
    std::unique_ptr<PlayerDravnPersistance> NewRecord() override { return std::make_unique<RecordingRecord>(); }
};

class RecordingDMM : public DMMManager {
public:
    std::vector<std::string> present;   // the tables that exist
    // Logs before looking the name up, so a failed attempt shows in gCalls too. The answer is true
    // only for an exact, case-sensitive match in present; an empty list makes every table missing.
    bool LoadSoundTable(const char* name) override
    {
        gCalls.push_back(std::string("table ") + name);
        for (const std::string& p : present)
            if (p == name)
                return true;
        return false;
    }
    void ClearLevelSoundTables() override { gCalls.push_back("clear tables"); }
};

class RecordingMusic : public MusicManager {
public:
    // push_back returns nothing, so the comma operator supplies the result: the name is logged and
    // the load reported as successful.
    bool LoadMusicSet(const char* name) override { return gCalls.push_back(std::string("music ") + name), true; }
};

class RecordingProjectiles : public ProjectileManager {
public:
    // Tells the order of removal by asking the melee weapon manager for the same entity's
    // component. With no such manager it logs "after melee", so a test of the order has to install
    // one first.
    void DestroyComp(RenID ren) override
    {
        // The melee weapon is still there when the projectile goes.
        const bool melee = gpMeleeWeaponManager && gpMeleeWeaponManager->GetMeleeWeaponComp(ren);
        gCalls.push_back(std::string("projectile ") + (melee ? "before melee" : "after melee"));
    }
    void DestroyAllComps() override { gCalls.push_back("all projectiles"); }
    void PostLoadWorld() override { gCalls.push_back("projectiles after load"); }
    void PrepareAbility(const Ability* definition) override { gCalls.push_back(std::string("ready ") + definition->strName); }
};

// Decimal text of the name's CRC, the same form RecordingRecord logs, so expected and recorded
// entries compare as strings.
std::string Crc(const char* name) { return std::to_string(NameCrc(name)); }
// The record's level entry: the level's CRC and the campaign's current index.
std::string Level(const char* name)
{
    // The index is read when this helper runs, not when the hook ran. Build the expected entry
    // while the campaign state is still as the hook saw it.
    return "level " + Crc(name) + " " + std::to_string(GameManager::GetCampaignState()->GetCurrentIndex());
}

// Puts the recording progression manager behind its global pointer for each test. Other managers
// are installed by the tests that need them, mostly as locals, and TearDown clears those pointers.
// A test that sets a global not listed there, such as gpAIManager, has to reset it itself.
class GameHookTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        gCalls.clear();
        gpPlayerDravnPersistanceManager = &progression;
        // The campaign state is reached through GameManager rather than owned by the fixture, so a
        // campaign left by an earlier test would otherwise change the index that Level reports.
        GameManager::GetCampaignState()->Clear();
    }
    void TearDown() override
    {
        // These pointers are only cleared, not deleted: they refer to the fixture's own member or
        // to locals of a test body that has already returned.
        gpPlayerDravnPersistanceManager = nullptr;
        gpDMMManager = nullptr;
        gpMusicManager = nullptr;
        gpProjectileManager = nullptr;
        // The melee weapon manager is the one made with new, so it is freed here. In tests that
        // made none the pointer is null and delete does nothing.
        delete gpMeleeWeaponManager;
        gpMeleeWeaponManager = nullptr;
        SetLoadedGamePrefs(nullptr);
        MorvekSetCurrentLevelName("");
        MorvekClearLevelLists();
        WorldFixture::TearDown();
    }
    RecordingProgression progression;
    GameHooks::QuorvaneGame game;
};

TEST_F(GameHookTest, PresentationsInAnyCaseHaveNoResultsAndLeaveTheRecordAlone)
{
    // The names differ in the case of their extension, and both hooks get each one. The ordinary
    // level afterwards shows that the log was empty because of the names, not because the hooks
    // were idle.
    for (const char* name : {"qv_frontend.XNI", "menu.xni", "Intro.Xni"}) {
        game.WrapUpLevel(name);
        game.NotifyCurrentLevel(name);
    }
    EXPECT_EQ(gCalls, Calls{});
    game.WrapUpLevel("bridge");
    game.NotifyCurrentLevel("bridge");
    EXPECT_EQ(gCalls, (Calls{"results " + Crc("bridge"), Level("bridge")}));
    EXPECT_EQ(progression.FindByProfile(0), progression.FindOrCreateByProfile(0));   // one record, of profile 0
}

TEST_F(GameHookTest, AnUncarriedCostumeGivesWayToTheOneForTheLevel)
{
    // Changes a copy, so the preferences GetGamePrefs returned keep their own default costume.
    PlenkPrefsDef prefs = *GetGamePrefs();
    prefs.mDefaultCostume = const_cast<char*>("Ashen");
    SetLoadedGamePrefs(&prefs);
    PlayerDravnPersistance* record = progression.FindOrCreateByProfile(0);
    record->SetCostume("Gilded");   // no installed content carries it
    game.NotifyCurrentLevel("bridge");
    EXPECT_STREQ(record->GetCostume(), "Ashen");
    EXPECT_TRUE(MorvekExtraPacks().empty());
    EXPECT_EQ(record->GetCurrentLevelCrc(), 0u) << "no campaign makes the level one that is saved";
}

// Through the real record: entering a level of the campaign saves it as
// the current level, makes it playable and dresses the hero for it; its
// wrap-up credits its completion package.
TEST_F(GameHookTest, TheLevelHooksFollowTheCampaignInTheRecordAndCreditTheLevel)
{
    RegisterGlaiveDefSchema();
    RegisterCampaignSchema();
    RegisterActionCategorySchema();
    // Two names are in play. The state machine's level is Bridge_Act1, while the costume and the
    // completion package belong to the single-player level Bridge, which mGroupName links to it.
    // The test therefore enters by the state's name and wraps up by the group's name.
    OpenRoom({{"Plenk/hooks.plenkcampaign.xml",
               "<?xml version=\"1.0\"?>\n<PlenkCampaign><mCampaignStateMachines><E><mCampaignName>Main</mCampaignName>"
               "<mCampaignLevelStates><E><mType>LevelStateType_Level</mType><mName>Bridge_Act1</mName>"
               "<mGroupName>Bridge</mGroupName></E></mCampaignLevelStates></E></mCampaignStateMachines>"
               "<mUnlockTableAsset>Plenk/hooks.unlocktable.xml</mUnlockTableAsset>"
               "<mSingleplayerLevels><E><mName>Bridge</mName><mLevelCostume>Ashen</mLevelCostume>"
               "<mCompleatedUnlockPackage>BRIDGE_DONE</mCompleatedUnlockPackage></E></mSingleplayerLevels></PlenkCampaign>\n"},
              {"Plenk/hooks.unlocktable.xml", "<?xml version=\"1.0\"?>\n<UnlockTable><tUnlockPackage><UnlockPackageDef>"
                                              "<strHashName>BRIDGE_DONE</strHashName></UnlockPackageDef></tUnlockPackage>"
                                              "</UnlockTable>\n"}});
    CampaignState* campaign = GameManager::GetCampaignState();
    ASSERT_TRUE(campaign->LoadCampaign(Key("Plenk/hooks.plenkcampaign.xml")));
    // Selecting the machine comes before the level is entered, since the record is then expected
    // to hold the CRC of "Main" as its campaign.
    ASSERT_NE(campaign->SelectStateMachineForLevel("Main"), nullptr);
    PlayerDravnPersistance* record = progression.FindOrCreateByProfile(0);
    record->SetCostume("Gilded");   // no installed content carries it
    game.NotifyCurrentLevel("Bridge_Act1");
    EXPECT_EQ(record->GetCurrentLevelCrc(), NameCrc("Bridge_Act1"));
    EXPECT_TRUE(record->IsLevelUnlocked(0));
    EXPECT_EQ(record->GetCampaignCrc(), NameCrc("Main"));
    EXPECT_STREQ(record->GetCostume(), "Ashen");
    // Entering the level must not credit it. Without this check, a package activated too early
    // would pass the one after WrapUpLevel.
    EXPECT_FALSE(record->IsPackageActive(NameCrc("BRIDGE_DONE")));
    game.WrapUpLevel("Bridge");
    EXPECT_TRUE(record->IsPackageActive(NameCrc("BRIDGE_DONE")));
    campaign->LoadCampaign(0);
}

TEST_F(GameHookTest, ACarriedCostumeStaysAndItsPackComesWithTheNextWorld)
{
    // The list is in place before the room is opened. Its entry for Gilded is what sets this test
    // apart from those where the same costume is replaced.
    WriteFile("ExternalPackList.txt", "Gilded gilded 0x1\n");
    OpenRoom({{"Plenk/runtime/camera/movesetmap.qvcamera.xml", "<QVCameraParameters/>"}});
    PlayerDravnPersistance* record = progression.FindOrCreateByProfile(0);
    record->SetCostume("Gilded");
    game.NotifyCurrentLevel("bridge");
    EXPECT_STREQ(record->GetCostume(), "Gilded");
    EXPECT_EQ(MorvekExtraPacks(), std::vector<std::string>{"Gilded"});
}

TEST_F(GameHookTest, WithoutTheProgressionManagerTheLevelHooksDoNothing)
{
    // No sound, music or projectile manager is installed by this test either, so PostLoadWorld
    // also has to get through without them.
    gpPlayerDravnPersistanceManager = nullptr;
    game.WrapUpLevel("bridge");
    game.NotifyCurrentLevel("bridge");
    game.PostLoadWorld();
    EXPECT_EQ(gCalls, Calls{});
}

TEST_F(GameHookTest, AWorldLoadRecordsTheLevelAndLoadsItsSoundTableElseTheSharedOneAndItsMusic)
{
    RecordingDMM dmm;
    RecordingMusic music;
    gpDMMManager = &dmm;
    gpMusicManager = &music;
    // PostLoadWorld takes no argument; the level it records and the name of the sound table both
    // come from this current level name.
    MorvekSetCurrentLevelName("bridge");
    game.PostLoadWorld();
    // present is still empty, so both table loads fail: first the level's own, then the shared
    // one. The music is asked for regardless of how the tables fared.
    EXPECT_EQ(gCalls, (Calls{Level("bridge"), "table bridge.DMMSoundtable.xml",
                             "table table.DMMSoundtable.xml", "music music.music.xml"}));
    gCalls.clear();
    dmm.present = {"bridge.DMMSoundtable.xml"};
    game.PostLoadWorld();
    EXPECT_EQ(gCalls, (Calls{Level("bridge"), "table bridge.DMMSoundtable.xml", "music music.music.xml"}));
    gCalls.clear();
    game.PreUnloadWorld();
    EXPECT_EQ(gCalls, Calls{"clear tables"});

    // Installed only now, so the exact call lists above need no projectile entry. This part checks
    // just that the projectiles are told last.
    RecordingProjectiles projectiles;
    gpProjectileManager = &projectiles;
    gCalls.clear();
    game.PostLoadWorld();
    // An assertion rather than an expectation, because back() on an empty vector is undefined.
    ASSERT_FALSE(gCalls.empty());
    EXPECT_EQ(gCalls.back(), "projectiles after load");
}

// The real destruction manager reads the world's own table, else the
// shared one, and lets it go at the unload.
TEST_F(GameHookTest, TheDestructionManagerLoadsTheWorldsSoundTableElseTheSharedOneAndClearsItAtTheUnload)
{
    ASSERT_EQ(StartAudioLibrary("", "en", 0, true), 0);
    // Each table holds one bucket, named after its source, so the bucket found after a load tells
    // which file was read.
    const auto table = [](const char* bucket) {
        return std::string("<SoundTable><mBucket><E><mName>") + bucket + "</mName></E></mBucket></SoundTable>";
    };
    OpenRoom({{"bridge.DMMSoundtable.xml", table("bridge")}, {"table.DMMSoundtable.xml", table("shared")}});
    DMMManager dmm(false, 0, false);
    gpDMMManager = &dmm;
    struct Case {
        const char* world;
        const char* bucket;
    };
    // bridge has a table of its own and cave has none, so cave falls back to the shared file.
    // Running cave second also shows that nothing of bridge's table is left over.
    for (const Case& c : {Case{"bridge", "bridge"}, Case{"cave", "shared"}}) {
        MorvekSetCurrentLevelName(c.world);
        game.PostLoadWorld();
        // The pointer is used again after the unload: PreUnloadWorld empties the table but leaves
        // the object itself in place.
        Pixelux::SoundTable* loaded = dmm.GetSoundTable();
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(loaded->IsLoaded()) << c.world;
        EXPECT_NE(loaded->NamedBucket(NameCrc(c.bucket)), nullptr) << c.world;
        // Looks for the other file's bucket. For cave that is "bridge", which must be absent, so
        // the tables replace each other and are not merged.
        EXPECT_EQ(loaded->NamedBucket(NameCrc(std::string(c.bucket) == "bridge" ? "shared" : "bridge")), nullptr);
        game.PreUnloadWorld();
        EXPECT_FALSE(loaded->IsLoaded()) << c.world;
    }
    gpDMMManager = nullptr;
    TonvelShutdown();
}

TEST_F(GameHookTest, ALevelPackBuildTakesTheGlaiveGlowAndTheBodyDamageAlong)
{
    OpenRoom({{"Shared/Textures/glaiveglow1.dds", "not a texture"},
              {"Shared/Tuning/default.bodyCollisionDamage.xml", "<BodyCollisionDamage/>"}});
    // Looks the asset up by bare file name, although the room lists it with its folder. An item
    // missing from the catalog counts as not preloaded. Only the flag is examined, so the
    // texture's contents need not be valid.
    const auto preloaded = [](const char* path) {
        uint32_t crc = 0, type = 0;
        AssetCatalog::ParseAssetName(path, &crc, &type, false);
        const AssetCatalogItem* item = AssetCatalog::FindItem(crc, type);
        return item && (item->mFlags & kAssetItemHasHadData) != 0;
    };
    game.PostLoadWorld();   // an ordinary run leaves them
    // The ordinary run has to come first: once the pack build has given the assets data, this
    // check could no longer tell the two modes apart.
    EXPECT_FALSE(preloaded("glaiveglow1.dds"));
    gpMorvekEngine->packBuildMode = true;
    game.PostLoadWorld();
    EXPECT_TRUE(preloaded("glaiveglow1.dds"));
    EXPECT_TRUE(preloaded("default.bodyCollisionDamage.xml"));
}

TEST_F(GameHookTest, AnEntitysProjectileGoesBeforeItsMeleeWeaponAndAnUnloadTakesThemAll)
{
    RecordingProjectiles projectiles;
    gpProjectileManager = &projectiles;
    gpMeleeWeaponManager = new MeleeWeaponManager;
    Ren* blade = RenCreate("blade", 0);
    Ren* other = RenCreate("other", 0);
    ASSERT_NE(blade, nullptr);
    ASSERT_NE(other, nullptr);
    gpMeleeWeaponManager->CreateMeleeWeaponComp(blade->renID, false);
    gpMeleeWeaponManager->CreateMeleeWeaponComp(other->renID, false);
    // Only blade is removed. Its melee component is still found while the projectile manager is
    // called and is gone once the hook returns, whereas other keeps its own.
    game.DestroyComp(blade->renID);
    EXPECT_EQ(gCalls, Calls{"projectile before melee"});
    EXPECT_EQ(gpMeleeWeaponManager->GetMeleeWeaponComp(blade->renID), nullptr);
    EXPECT_NE(gpMeleeWeaponManager->GetMeleeWeaponComp(other->renID), nullptr);
    game.DestroyAllRens();
    EXPECT_EQ(gCalls, (Calls{"projectile before melee", "all projectiles"}));
    EXPECT_EQ(gpMeleeWeaponManager->Count(), 0u);
}

TEST_F(GameHookTest, TheActiveAIsAreCountedAndAnUnloadClearsTheAIsSharedTables)
{
    EXPECT_EQ(game.CountActiveAIComps(), 0);   // no AI manager yet
    AIManager ai;
    gpAIManager = &ai;
    for (const char* name : {"a", "b", "c"}) {
        Ren* ren = RenCreate(name, 0);
        ASSERT_NE(ren, nullptr);
        AIComp* comp = ai.GetOrCreateAIComp(ren->renID);
        ASSERT_NE(comp, nullptr);
        // Leaves b inactive, so of the three components a and c count, which gives 2.
        comp->active = name[0] != 'b';
    }
    EXPECT_EQ(game.CountActiveAIComps(), 2);

    // Marks slots far into the tables as well as a first one, so clearing only the leading entries
    // would be noticed.
    ai.recentEntries[19] = 7;
    ai.heldObjects[24] = {3, 4};
    ai.droppedObjects[0] = {5, 12.5f};
    ai.droppedObjects[29] = {6, 0.0f};
    game.DestroyAllRens();
    for (const RenID recent : ai.recentEntries)
        EXPECT_EQ(recent, 0u);
    // A sum covers both fields at once: if slot 24 kept its holder 3 or its object 4, the result
    // would be 3, 4 or 7 instead of 0.
    for (const AIManager::HeldObject& held : ai.heldObjects)
        EXPECT_EQ(held.holder + held.object, 0u);
    for (const AIManager::DroppedObject& dropped : ai.droppedObjects) {
        EXPECT_EQ(dropped.object, 0u);
        // An emptied slot has the time -1, not 0. Slot 29 was given time 0 on purpose, so a clear
        // that merely zeroed the fields would fail here.
        EXPECT_EQ(dropped.time, -1.0f);
    }
    // The components go while gpAIManager still points at their manager. TearDown does not reset
    // that pointer, so it is cleared here before the local manager is destroyed.
    ai.DestroyAll();
    gpAIManager = nullptr;
}

// A loaded item whose data's first word points at its definition, as the
// definition loader leaves it.
struct LoadedItem {
    // mData points at this object's own word, so a copied LoadedItem would still refer to the word
    // of the one it came from. Keep it as a named local, and keep the definition alive for as long
    // as the item is used.
    LoadedItem(uint32_t type, void* definition) : word(definition)
    {
        item.mAssetType = type;
        item.mData = &word;
    }
    void* word;
    AssetCatalogItem item;
};

TEST_F(GameHookTest, LoadedAbilitiesAloneOrInAGroupReadyTheirProjectilesOnlyWhenLoadedFromPacks)
{
    RecordingProjectiles projectiles;
    gpProjectileManager = &projectiles;
    Ability alone{};
    alone.strName = const_cast<char*>("Spark");
    Ability members[3]{};
    const char* const names[] = {"Lunge", "Sweep", "Hurl"};
    for (int i = 0; i < 3; ++i)
        members[i].strName = const_cast<char*>(names[i]);
    AbilityGroup group{};
    group.mAbilitiesCount = 3;
    group.mAbilities = members;
    LoadedItem single(ASSET_TYPE_ABILITY, &alone);
    LoadedItem grouped(ASSET_TYPE_ABILITY_GROUP, &group);
    // Carries a valid ability under another asset type, so the type alone must make the hook pass
    // it over.
    LoadedItem other(ASSET_TYPE_ACTOR, &alone);
    // The right type, but with a null definition behind the data's first word, which the hook has
    // to check before reading a name.
    LoadedItem empty(ASSET_TYPE_ABILITY, nullptr);

    for (unsigned flags : {0u, 2u, 0x20u}) {   // bit 0 clear: not loaded from the packs
        game.OnAssetLoaded(&single.item, flags);
        game.OnAssetLoaded(&grouped.item, flags);
    }
    EXPECT_EQ(gCalls, Calls{});
    game.OnAssetLoaded(&single.item, 1);
    // Flags of 3 have bit 1 set beside bit 0: other bits do not stop the work once bit 0 is there.
    game.OnAssetLoaded(&grouped.item, 3);
    game.OnAssetLoaded(&other.item, 1);
    game.OnAssetLoaded(&empty.item, 1);
    game.OnAssetLoaded(nullptr, 1);
    // The group's members are readied in array order. The wrong type, the null definition and the
    // null item add no entry.
    EXPECT_EQ(gCalls, (Calls{"ready Spark", "ready Lunge", "ready Sweep", "ready Hurl"}));
}

// A clip of one second whose root (or another bone) goes from z = 0 to z = reach.
LevelPackAsset RootClip(const std::string& path, const char* bone, float reach)
{
    AnimWrite::Clip clip;
    std::string error;
    // Each key is a position followed by a rotation, here the identity. Only the third number of
    // the second key varies, so the clip moves along z alone.
    const std::string text = std::string("name clip\ntrack ") + bone + " 0x8311\ntimes 0 30\n"
                             "key 0 0 0  0 0 0 1\nkey 0 0 " + std::to_string(reach) + "  0 0 0 1\n";
    // An expectation, since the fatal ASSERT macros can be used only in functions that return void
    // and this one returns the asset.
    EXPECT_TRUE(AnimWrite::ParseDescription(text, &clip, &error)) << error;
    return LevelPackAsset{path, ASSET_TYPE_ANIMATION,
                          AnimWrite::WriteContainer(AnimWrite::WriteBlock(clip), AnimWrite::Container::PackedPadded, true), 0, 0};
}

TEST_F(GameHookTest, AnAbilitysClipAddsItsForwardRootMotionToItsRangeAndOneSteppingBackReadiesNothing)
{
    WritePack("room", {RootClip("Plenk/Anims/lunge.anim", "root[0]", 2.0f), RootClip("Plenk/Anims/retreat.anim", "root[0]", -1.5f),
                       RootClip("Plenk/Anims/step1.anim", "root[0]", 1.0f), RootClip("Plenk/Anims/step2.anim", "root[0]", 2.0f),
                       RootClip("Plenk/Anims/step3.anim", "root[0]", 3.0f), RootClip("Plenk/Anims/hips.anim", "hips[0]", 4.0f)});
    // The catalog is started and the asset handlers installed before the pack is opened, so its
    // clips can be found and handled when the hook asks for them.
    AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
    MorvekInstallAssetHandlers();
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "room"));
    RecordingProjectiles projectiles;
    gpProjectileManager = &projectiles;

    // The forward clip gives 5 + 2 = 7. A clip that is missing, absent or without a root track
    // leaves the range at 5 and the ability is still readied; only the root that moves back also
    // keeps the ability from being readied.
    const struct Row {
        const char* name;
        const char* clip;
        float range;   // after the load, from 5
        bool readied;
    } rows[] = {
        {"Lunge", "Plenk/Anims/lunge.anim", 7.0f, true},
        {"Retreat", "Plenk/Anims/retreat.anim", 5.0f, false},   // a root that goes back adds nothing
        {"Missing", "Plenk/Anims/none.anim", 5.0f, true},
        {"NoRoot", "Plenk/Anims/hips.anim", 5.0f, true},        // only the root track counts
        {"NoClip", nullptr, 5.0f, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gCalls.clear();
        // The hook changes fMaxRange in the definition itself, so each row starts from a new
        // ability with the range back at 5.
        Ability ability{};
        ability.strName = const_cast<char*>(row.name);
        ability.mInitiateCheck.strAddZFromThisAnimToRange = const_cast<char*>(row.clip);
        ability.mInitiateCheck.fMaxRange = 5.0f;
        LoadedItem loaded(ASSET_TYPE_ABILITY, &ability);
        game.OnAssetLoaded(&loaded.item, 1);
        EXPECT_NEAR(ability.mInitiateCheck.fMaxRange, row.range, 1e-4f);
        EXPECT_EQ(gCalls, row.readied ? Calls{std::string("ready ") + row.name} : Calls{});
    }

    // A group of three forward clips: each member takes its own clip's reach.
    gCalls.clear();
    // The clips reach 1, 2 and 3, so ranges of 10 become 11, 12 and 13. The different reaches
    // would expose a group that applied one member's clip to all.
    Ability members[3]{};
    const char* const names[] = {"One", "Two", "Three"};
    const char* const clips[] = {"Plenk/Anims/step1.anim", "Plenk/Anims/step2.anim", "Plenk/Anims/step3.anim"};
    for (int i = 0; i < 3; ++i) {
        members[i].strName = const_cast<char*>(names[i]);
        members[i].mInitiateCheck.strAddZFromThisAnimToRange = const_cast<char*>(clips[i]);
        members[i].mInitiateCheck.fMaxRange = 10.0f;
    }
    AbilityGroup group{};
    group.mAbilitiesCount = 3;
    group.mAbilities = members;
    LoadedItem grouped(ASSET_TYPE_ABILITY_GROUP, &group);
    game.OnAssetLoaded(&grouped.item, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(members[i].mInitiateCheck.fMaxRange, 10.0f + float(i + 1), 1e-4f) << names[i];
    EXPECT_EQ(gCalls, (Calls{"ready One", "ready Two", "ready Three"}));

    // Without a projectile manager the reach is still taken.
    gpProjectileManager = nullptr;
    // Value initialisation leaves fMaxRange at 0, so the lunge clip's reach of 2 is the whole
    // expected range.
    Ability alone{};
    alone.strName = const_cast<char*>("Alone");
    alone.mInitiateCheck.strAddZFromThisAnimToRange = const_cast<char*>("Plenk/Anims/lunge.anim");
    LoadedItem single(ASSET_TYPE_ABILITY, &alone);
    game.OnAssetLoaded(&single.item, 1);
    EXPECT_NEAR(alone.mInitiateCheck.fMaxRange, 2.0f, 1e-4f);
}

} // namespace
