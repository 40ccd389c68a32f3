#include "game/hooks/QuorvaneGame.h"
#include "game/powers/AIAbilityStarts.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityStartFrame.h"
#include "game/powers/BladeAbilities.h"
#include "game/powers/BossProjectileAbilities.h"
#include "game/powers/CorruptionAbilities.h"
#include "game/powers/ExplosionAbilities.h"
#include "game/powers/FlyingAbilities.h"
#include "game/powers/LightningPowers.h"
#include "game/powers/MaelstromAbilities.h"

#include "game/hooks/OwnerBindings.h"
#include "game/hooks/QuorvaneAnimHooks.h"
#include "game/hooks/ServiceRecords.h"

#include "animation/core/TrackSetData.h"

#include "game/components/CampaignState.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "engine/root/EngineStartup.h"
#include "engine/base/EngineTime.h"
#include "engine/root/LevelFlow.h"
#include "engine/root/LevelLoad.h"
#include "engine/root/MorvekEngine.h"
#include "engine/base/GameManager.h"
#include "engine/base/LevelName.h"
#include "game/codescripts/CodeScriptNames.h"
#include "game/codescripts/CodeScripts.h"
#include "game/ai/AIManager.h"
#include "game/camera/GameCamera.h"
#include "game/components/BreakableManager.h"
#include "game/components/FinishingMoveManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/camera/EventCameraState.h"
#include "game/components/CharacterComp.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/MpEncounterMgr.h"
#include "game/components/MpGameMgr.h"
#include "game/components/ScriptManager.h"
#include "game/components/SocialManager.h"
#include "game/components/VoiceManager.h"
#include "game/locomotion/MobilityManager.h"
#include "game/player/AutoBlocker.h"
#include "game/player/PlayerClothServices.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/PlayerMessages.h"
#include "game/powers/PowerUpAbilities.h"
#include "game/powers/PresencePowers.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/PushPowers.h"
#include "game/powers/SupportAbilities.h"
#include "game/powers/ThrownWeaponAbilities.h"
#include "game/powers/VurorPowerStarts.h"
#include "game/schemas/CampaignSchema.h"
#include "game/schemas/GlaiveDefSchema.h"
#include "game/schemas/QVCameraSchema.h"
#include "game/schemas/QVTargetingSchema.h"
#include "game/schemas/GameSchemas.h"
#include "game/schemas/MiniGameSchema.h"
#include "game/schemas/RankProfileSchema.h"
#include "game/schemas/SpawnerSchema.h"
#include "game/schemas/UnlockTableSchema.h"
#include "game/schemas/VurorLockSchema.h"
#include "game/schemas/VurorBlockingSchema.h"
#include "game/scriptmodules/GameScriptModules.h"
#include "game/mcguffin/McGuffinLibrary.h"
#include "input/PlatformWrapperDX.h"
#include "physics/CollisionTagger.h"
#include "simulation/destruction/DMMManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"
#include "JovTech/Core/LibJOV/assets/ExternalContent.h"
#include "JovTech/System/Tonvel/MusicManager.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefUserData.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace GameHooks {

namespace {

constexpr const char* kGamePrefsAsset = "Plenk/runtime/prefs/GameQV08Prefs.plenkprefs.xml";
constexpr const char* kLoadingMovie = "FMV-LoadScreen.wmv";
constexpr const char* kMoveSetCameraMap = "Plenk\\runtime\\camera\\movesetmap.qvcamera.xml";

// The record of the current profile, made when it has none yet; null
// without the progression manager.
Morvek::PlayerDravnPersistance* CurrentProfileRecord()
{
    return Morvek::gpPlayerDravnPersistanceManager ? Morvek::gpPlayerDravnPersistanceManager->FindOrCreateByProfile(0)
                                                   : nullptr;
}

int CurrentCampaignIndex() { return Morvek::GameManager::GetCampaignState()->GetCurrentIndex(); }

} // namespace

// The game's component class is in place before the engine makes any
// component, its weapon operations reach the melee weapons, its progression
// slots the records, and the finishing moves and the blocker reach the
// player and the chore managers, the weapon slots the player's hand, and the
// spline cameras the game camera. The multiplayer managers live until the
// process ends.
int QuorvaneGame::CreateGameSystems()
{
    Morvek::CreateMpGameMgr();
    Morvek::InstallGameQuorvaneComp();
    Morvek::BindMeleeWeaponServices();
    Morvek::BindVurorLockContest();
    Morvek::BindAIServices();
    Morvek::BindAbilityServices();
    Morvek::RegisterVurorPowerStarts();
    Morvek::RegisterFlyingAbilities();
    Morvek::RegisterLightningPowers();
    Morvek::RegisterAIAbilityStarts();
    Morvek::RegisterCorruptionAbilities();
    Morvek::RegisterSupportAbilities();
    Morvek::RegisterExplosionAbilities();
    Morvek::RegisterPushPowers();
    Morvek::RegisterMaelstromStarts();
    Morvek::RegisterBladeAbilities();
    Morvek::RegisterPresencePowers();
    Morvek::RegisterBossProjectileAbilities();
    Morvek::RegisterPowerUpAbilities();
    Morvek::RegisterThrownWeaponAbilities();
    Morvek::RegisterAbilityRumble();
    Morvek::BindSocialServices();
    Morvek::BindBreakableServices();
    Morvek::BindProgressionServices();
    Morvek::BindFinishingMoveServices();
    Morvek::BindAutoBlockerServices();
    Morvek::BindProjectileServices();
    Morvek::BindPlayerWeaponServices();
    Morvek::BindPlayerServices();
    Morvek::BindPlayerClothServices();
    Morvek::RegisterPlayerMessages();
    Morvek::BindVoiceServices();
    Morvek::BindMobilityServices();
    Morvek::BindCameraServices();
    Morvek::BindPayoffCameraServices();
    BindOwnerServices();
    return 2;
}
void QuorvaneGame::OnPlatformReady() {}
void QuorvaneGame::PreLoadDefinitions() {}
// The game layer's step of the engine's schema registration, in the order
// the game's records depend on one another. The requirements schema carries
// the game preferences, the level-state schema the campaign; the character,
// AI, weapon and code-script attribute groups stand with the powers'.
// The engine calls this once per process; a record registered again keeps
// its place, so a second call changes nothing.
void QuorvaneGame::RegisterGameDefTypes()
{
    Morvek::RegisterCollisionMaterialSchema();
    Morvek::RegisterCameraShakeSchema();
    Morvek::RegisterQVCameraSchema();
    Morvek::RegisterRAnimPlenkSchema();
    RegisterSchemaMoveset();
    Morvek::RegisterActionCategorySchema();
    Morvek::RegisterRequirementsSchema();
    Morvek::RegisterGlaiveDefSchema();
    Morvek::RegisterCharacterAttribSchema();
    Morvek::RegisterVurorBlockingSchema();
    Morvek::RegisterAIAttribSchema();
    Morvek::RegisterTargetingAttribSchema();
    Morvek::RegisterRewardAttribSchema();
    Morvek::RegisterCheckpointAttribSchema();
    Morvek::RegisterAIAbilitiesSchema();
    Morvek::RegisterNavBlockingAttribSchema();
    Morvek::RegisterDestructionAttribSchema();
    Morvek::RegisterRangedWeaponAttribSchema();
    Morvek::RegisterProjectileAttribSchema();
    Morvek::RegisterMeleeWeaponAttribSchema();
    Morvek::RegisterMixerPresetAttribSchema();
    Morvek::RegisterAbilityAttribSchema();
    Morvek::RegisterAIBehaviorAttribSchema();
    Morvek::RegisterGripAbilityAttribSchema();
    Morvek::RegisterLightningAttribSchema();
    Morvek::RegisterPowerAttribSchema();
    Morvek::RegisterPushPowerAttribSchema();
    Morvek::RegisterCodeScriptAttribSchema();
    Morvek::RegisterFinishingMoveSchema();
    Morvek::RegisterVurorLockSchema();
    Morvek::RegisterLocomotionSchema();
    Morvek::RegisterMiniGameSchema();
    Morvek::RegisterSpawnerSchema();
    Morvek::RegisterRankProfileSchema();
    Morvek::RegisterMultiplayerSchema();
    Morvek::RegisterQVTargetingSchema();
    Morvek::RegisterCostumeInventorySchema();
    Morvek::RegisterLevelStateSchema();
    RegisterSchemaCharcterVfx();
    RegisterSchemaMovesetSignals();
    Morvek::RegisterShoeTypeSchema();
    Morvek::RegisterBodyCollisionDamageSchema();
}

const char* const kGameSchemaFiles[14] = {
    "Plenk/Assets/DefSchemas/Ability.schema.xml",       "Plenk/Assets/DefSchemas/Checkpoint.schema.xml",
    "Plenk/Assets/DefSchemas/CodeScripts.schema.xml",   "Plenk/Assets/DefSchemas/FinishingMove.schema.xml",
    "Plenk/Assets/DefSchemas/VurorResistance.schema.xml", "Plenk/Assets/DefSchemas/LuaScripts.schema.xml",
    "Plenk/Assets/DefSchemas/Mount.schema.xml",         "Plenk/Assets/DefSchemas/Objective.schema.xml",
    "Plenk/Assets/DefSchemas/PayoffCam.schema.xml",     "Plenk/Assets/DefSchemas/Reward.schema.xml",
    "Plenk/Assets/DefSchemas/PlenkActor.schema.xml",    "Plenk/Assets/DefSchemas/Weapon.schema.xml",
    "Plenk/Assets/DefSchemas/VurorPoints.schema.xml",   "Plenk/Assets/DefSchemas/GlaiveGem.schema.xml",
};

namespace {

// The flags a designer may put on a volume or an edge, all off by default.
const char* const kVolumeFlags[] = {"Player", "NPC", "Prop"};
const char* const kEdgeFlags[] = {"BasicEdge",  "GetupEdge",  "Climbable", "Hangable",  "Narrow",     "WallInterior",
                                  "WallEntrance", "WallExterior", "Stairs",   "Ladder",    "Jumpable",   "Lashpable",
                                  "LowCeiling", "Slippery",   "Teeter",    "Inert",     "Scripted_0", "Scripted_1",
                                  "Scripted_2", "DeathFall",  "Player"};

template <size_t N>
void LinkFlagSchema(const char* path, const char* name, const char* const (&flags)[N])
{
    std::string text = std::string("<DefUserDataSchema name=\"") + name + "\">";
    for (const char* flag : flags)
        text += std::string("<Data name=\"") + flag + "\" type=\"DT_BOOL\" value=\"0\"/>";
    text += "</DefUserDataSchema>";
    for (Def::DefUserDataSchema* schema = Def::ParseUserDataSchemas(path, text.c_str()); schema;) {
        Def::DefUserDataSchema* next = schema->next;
        Def::DynamicDefUserData::Link(schema);
        schema = next;
    }
}

} // namespace

// The volume and edge flags are built here; the game's schema files add to
// the definitions. Linked schemas stay for the process, so this runs once.
void QuorvaneGame::LoadGameSchemas()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    LinkFlagSchema("Plenk/Assets/Schemas/VolumeFlags.schema.xml", "VolumeFlags", kVolumeFlags);
    LinkFlagSchema("Plenk/Assets/Schemas/EdgeFlags.schema.xml", "EdgeFlags", kEdgeFlags);
    MorvekReadSchemaFiles(kGameSchemaFiles, int(std::size(kGameSchemaFiles)));
}

// The match options name the players' actors and the encounters' energy rules.
void QuorvaneGame::PreCreateEngine()
{
    if (Morvek::gpMpGameMgr &&
        AssetCatalog::FindAsset(AssetCatalog::AssetNameCrc("options.mpoptions.xml", false), ASSET_TYPE_MPOPTIONS, false))
        Morvek::gpMpGameMgr->LoadMpOptions();
}
void QuorvaneGame::PostCreateEngine() {}
// The host's tables are up; the game's functions go into them.
void QuorvaneGame::RegisterScriptModules() { Morvek::RegisterGameScriptModules(); }

// The visual scripts' blocks act on the game: the game hands its tables to
// the runtime, and the player's checkpoint restart sends the scripts back to
// their checkpoint blocks.
void QuorvaneGame::RegisterVisualScriptBlocks()
{
    Morvek::InstallMcGuffinLibrary();
    Morvek::GetPlayerRespawnHooks().restartVisualScripts = Morvek::RestartVisualScriptsFromCheckpoint;
}
void QuorvaneGame::LoadAnimSystemOptions() { StartAnimationSystem(nullptr); }
void QuorvaneGame::PreLoadWorld()
{
    // Entities the world makes get the code scripts their attributes ask for.
    if (Morvek::gpScriptManager)
        Morvek::gpScriptManager->SetCodeScriptHook(&Morvek::AttachCodeScripts);
    // The melee weapons' pool of effect Rens, made anew for each world.
    if (Morvek::gpMeleeWeaponManager)
        Morvek::gpMeleeWeaponManager->SpawnEffectRens();
}
// The level's bookkeeping: the progression record learns the level, the
// collision sound matrices, the destruction sound table and the music come
// with the world.
void QuorvaneGame::PostLoadWorld()
{
    const char* world = MorvekGetCurrentLevelName();
    // A run that starts in a level (past the front end's sign-in) plays as
    // profile 0 signed in, so its checkpoints and the level's auto-save
    // reach the save file; the front end's sign-in starts over anyway.
    if (Morvek::gpProfilePersistanceMgr)
        Morvek::gpProfilePersistanceMgr->SignInWithoutFrontEnd(0);
    if (Morvek::PlayerDravnPersistance* record = CurrentProfileRecord())
        record->SetCurrentCampaignLevel(NameCrc(world), CurrentCampaignIndex());
    CollisionTagger::Get().LoadSoundMatrices();
    if (Morvek::gpDMMManager && !Morvek::gpDMMManager->LoadSoundTable((std::string(world) + ".DMMSoundtable.xml").c_str()))
        Morvek::gpDMMManager->LoadSoundTable("table.DMMSoundtable.xml");
    if (Morvek::gpMusicManager)
        Morvek::gpMusicManager->LoadMusicSet("music.music.xml");
    // A level pack being built takes these along whether the level names them or not.
    const bool multiplayer = Morvek::IsMultiplayerPlay();
    if (gpMorvekEngine && gpMorvekEngine->packBuildMode) {
        AssetCatalog::PreloadAssetByName("glaiveglow1.dds");
        AssetCatalog::PreloadAssetByName("default.bodyCollisionDamage.xml");
        if (multiplayer) {
            Morvek::MpEncounterMgr::PreloadEncounterDecks();
            if (Morvek::gpMpGameMgr)
                Morvek::gpMpGameMgr->PreloadPlayerCharacters();
        }
    }
    if (multiplayer && Morvek::gpMpGameMgr)
        Morvek::gpMpGameMgr->PostLoadWorld();
    if (Morvek::gpProjectileManager)
        Morvek::gpProjectileManager->PostLoadWorld();
    // Developer option: with QO_SERVICE_SLOTS naming a file, the first world
    // load writes there the service slots start-up left empty, one per line.
    static bool slotsWritten = false;
    if (const char* path = std::getenv("QO_SERVICE_SLOTS"); path && !slotsWritten) {
        slotsWritten = true;
        if (!WriteEmptyGameServiceSlots(path))
            std::fprintf(stderr, "QO_SERVICE_SLOTS: cannot write %s\n", path);
    }
}
void QuorvaneGame::PreUnloadWorld()
{
    if (Morvek::IsMultiplayerPlay() && Morvek::gpMpGameMgr)
        Morvek::gpMpGameMgr->EndMatch();
    if (Morvek::gpDMMManager)
        Morvek::gpDMMManager->ClearLevelSoundTables();
}
void QuorvaneGame::PostUnloadWorld() {}
namespace {

// How far a clip carries its root forward: the change of the root track's
// third component from the clip's start to its end. False when the catalog
// has no such clip or the clip no root track.
bool ClipRootForwardDistance(const char* animation, float& distance)
{
    if (!animation || !*animation)
        return false;
    const uint32_t key = AssetCatalog::AssetNameCrc(animation, false);
    if (!AssetCatalog::FindItem(key, ASSET_TYPE_ANIMATION))
        return false;
    AssetCatalogItem* item = nullptr;
    const void* data = AssetCatalog::GetAssetData(key, ASSET_TYPE_ANIMATION, &item);
    if (!data)
        return false;
    const Morvek::Animation::TrackSetData clip(data);
    static const uint32_t root = NameCrc("root[0]");
    const int track = clip.FindTrackIndex(root);
    VintraMath::TQPair start, end;
    const bool sampled = track >= 0 && clip.SampleTrack(track, 0.0f, nullptr, start) &&
                         clip.SampleTrack(track, clip.GetDuration(), nullptr, end);
    AssetCatalog::UnlockAsset(item);
    if (sampled)
        distance = end.t.z - start.t.z;
    return sampled;
}

// An ability whose clip carries the attacker forward reaches that much
// farther; one whose clip steps back is left as it is and readies no
// projectiles.
void PrepareLoadedAbility(Ability& ability)
{
    float distance = 0.0f;
    if (ClipRootForwardDistance(ability.mInitiateCheck.strAddZFromThisAnimToRange, distance)) {
        if (distance < 0.0f)
            return;
        ability.mInitiateCheck.fMaxRange += distance;
    }
    if (Morvek::gpProjectileManager)
        Morvek::gpProjectileManager->PrepareAbility(&ability);
}

} // namespace

// Every ability definition a pack brings, alone or in a group, takes its
// clip's forward reach and readies its projectiles.
void QuorvaneGame::OnAssetLoaded(AssetCatalogItem* item, unsigned flags)
{
    if (!item || (flags & kAssetLoadFromPacks) == 0 || !item->mData)
        return;
    void* definition = nullptr;
    std::memcpy(&definition, item->mData, sizeof definition);
    if (!definition)
        return;
    if (item->mAssetType == ASSET_TYPE_ABILITY) {
        PrepareLoadedAbility(*static_cast<Ability*>(definition));
    } else if (item->mAssetType == ASSET_TYPE_ABILITY_GROUP) {
        auto* group = static_cast<AbilityGroup*>(definition);
        for (uint32_t i = 0; group->mAbilities && i < group->mAbilitiesCount; ++i)
            PrepareLoadedAbility(group->mAbilities[i]);
    }
}
// The rules first, then the encounter cards: a rule may hand out energy.
void QuorvaneGame::PreFrame()
{
    if (!Morvek::IsMultiplayerPlay())
        return;
    if (Morvek::gpMpGameMgr)
        Morvek::gpMpGameMgr->Update(gEngineFrameTime);
    if (Morvek::gpMpEncounterMgr)
        Morvek::gpMpEncounterMgr->Update();
}
void QuorvaneGame::PostFrame() {}
void QuorvaneGame::ReservedHook19() {}
void QuorvaneGame::DestroyGameSystems() { Morvek::DestroyMpGameMgr(); }
void QuorvaneGame::PreLevelTransition() {}
void QuorvaneGame::PostLevelTransition() {}


// A front-end presentation is no world: it has no results.
void QuorvaneGame::WrapUpLevel(const char* levelName)
{
    if (!levelName || MorvekIsPresentationName(levelName))
        return;
    if (Morvek::PlayerDravnPersistance* record = CurrentProfileRecord())
        record->ProcessEndOfLevelResults(NameCrc(levelName));
}

namespace {

// The installed content pack that carries the costume, or null.
const ExternalAssetPack* CostumePack(const char* costume)
{
    AssetCatalogState* catalog = AssetCatalog::State();
    return catalog && catalog->external && costume && *costume ? AssetCatalog::FindExternalPack(catalog->external, costume)
                                                                : nullptr;
}

} // namespace

// The record follows the level about to load; a costume the installed
// content no longer carries gives way to the one chosen for the level, and
// the pack that carries the costume comes with the next world.
void QuorvaneGame::NotifyCurrentLevel(const char* levelName)
{
    if (!levelName || MorvekIsPresentationName(levelName))
        return;
    Morvek::PlayerDravnPersistance* record = CurrentProfileRecord();
    if (!record)
        return;
    record->SetCurrentCampaignLevel(NameCrc(levelName), CurrentCampaignIndex());
    if (!CostumePack(record->GetCostume()))
        record->SetCostume(record->GetCostumeForLevel(levelName));
    if (CostumePack(record->GetCostume()))
        MorvekRegisterExtraPackByName(record->GetCostume());
}

// The projectiles, then the melee weapons, then the AI's memory of who
// was around.
void QuorvaneGame::DestroyAllRens()
{
    if (Morvek::gpProjectileManager)
        Morvek::gpProjectileManager->DestroyAllComps();
    if (Morvek::gpMeleeWeaponManager)
        Morvek::gpMeleeWeaponManager->DestroyAll();
    if (Morvek::gpAIManager)
        Morvek::gpAIManager->ClearSharedTables();
}

void QuorvaneGame::DestroyComp(Morvek::RenID ren)
{
    if (Morvek::gpProjectileManager)
        Morvek::gpProjectileManager->DestroyComp(ren);
    if (Morvek::gpMeleeWeaponManager)
        Morvek::gpMeleeWeaponManager->DestroyMeleeWeaponComp(ren);
}
int QuorvaneGame::CountActiveAIComps() { return Morvek::gpAIManager ? Morvek::gpAIManager->CountActiveAIComps() : 0; }

// The game's global tuning. Its readers take the record without testing
// it: without the file (or when it cannot be read) they get the schema's
// defaults and no campaign starts. The loading movie, the multiplayer data
// and the move sets' camera set-up are wanted either way.
void QuorvaneGame::LoadGamePrefs()
{
    const uint32_t key = AssetCatalog::AssetNameCrc(kGamePrefsAsset, false);
    if (AssetCatalog::FindAsset(key, ASSET_TYPE_PLENK_PREFS, false)) {
        const Morvek::PlenkPrefsDef* prefs = nullptr;
        AutoLockDefAsset::LockAsset(key, ASSET_TYPE_PLENK_PREFS, &prefs);
        Morvek::SetLoadedGamePrefs(prefs);
        if (prefs && prefs->mDefaultCampaign != 0) {
            AssetCatalog::PreloadAsset(prefs->mDefaultCampaign, ASSET_TYPE_PLENK_CAMPAIGN);
            Morvek::CampaignState* campaign = Morvek::GameManager::GetCampaignState();
            campaign->SetDefaultCampaign(prefs->mDefaultCampaign);
            campaign->SelectCampaign(nullptr);
        }
    }
    PlatformWrapperDX::Instance().CacheLoadingMovie_Blocking(kLoadingMovie);
    Morvek::MpGameMgr::PreloadGameModes();
    Morvek::MpEncounterMgr::PreloadEncounterDecks();
    AssetCatalog::PreloadAssetByName(kMoveSetCameraMap);
}

const char* QuorvaneGame::AssetPathsFile() const { return "Plenk/AssetPaths.txt"; }
const char* QuorvaneGame::AssetCatalogFile() const { return "AssetCatalog_Plenk.txt"; }

Morvek::GameSpecificHooks* QuorvaneGame::Create()
{
    return new QuorvaneGame;
}

} // namespace GameHooks
