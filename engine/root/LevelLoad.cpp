#include "engine/root/LevelLoad.h"

#include "engine/entity/LightManager.h"
#include "engine/entity/ManagersRegistry.h"
#include "engine/entity/RenDraws.h"
#include "engine/root/EngineFrame.h"
#include "engine/root/EngineStartup.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/root/GameSpecificHooks.h"
#include "engine/root/LoadingScreen.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/ToolModes.h"
#include "engine/root/TrackedPhysics.h"
#include "engine/root/EngineServices.h"
#include "engine/world/ActorSpawn.h"
#include "engine/world/PopulateWorld.h"
#include "engine/entity/LocationComp.h"
#include "engine/base/LevelName.h"
#include "engine/entity/SectorMask.h"
#include "input/MorvekInput.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"

#include "JovTech/Core/LibJOV/JOVMultiproc.h"
#include "JovTech/Core/LibJOV/JovFile.h"
#include "JovTech/Core/LibJOV/JovProfile.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"
#include "JovTech/Core/LibJOV/assets/ExternalContent.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/RegionManager.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "fx/effects/EffectSystems.h"
#include "fx/effects/VfxManager.h"
#include "game/components/AudioManager.h"
#include "game/components/BreakableManager.h"
#include "game/components/MpGameMgr.h"
#include "game/components/RewardManager.h"
#include "game/components/ScriptManager.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/CoverPointManager.h"
#include "game/locomotion/NavManager.h"
#include "game/player/PlayerManager.h"
#include "game/powers/TargetingManager.h"
#include "physics/CollisionSystem.h"
#include "physics/CollisionTagger.h"
#include "physics/PhysicsComp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kLevelNameSize = 260;
constexpr int kBarrierJobs = 16;
constexpr uint32_t kHeapCompactJobCrc = 0x3D088889;
constexpr int kLocalTargetKind = 1;  // the file cache's kind for this machine

char gLevelNameBuffer[kLevelNameSize] = {};
std::vector<std::string> gExtraPacks;
std::vector<std::string> gPersistentPacks;
std::vector<std::string> gExtraAudioBanks;
std::vector<std::string> gLoadedAudioBanks;
AssetCatalogItem* gWorldItem = nullptr;  // the world definition, held while the world lives

void AppendOnce(std::vector<std::string>& list, const char* name)
{
    if (std::find(list.begin(), list.end(), name) == list.end())
        list.emplace_back(name);
}

// Runs one load or post-load step in a profiling zone named after it.
template <class Step>
void Zoned(const char* name, Step step)
{
    JovProfileZone zone{name};
    ProfileZoneBegin(0, &zone);
    step();
    ProfileZoneEnd();
}

void CompactHeapJob(void*, uintptr_t)
{
    JovHeapCompact();
}

// Reads the replacement list of the level's world and cooks again the
// changed assets of the level's index for this machine; false when the
// catalog has no world of that name.
bool ReadWorldReplacements(AssetCatalogState* catalog, const char* level)
{
    const AssetCatalogItem* world = catalog ? AssetCatalog::FindItem(NameCrc(level), ASSET_TYPE_WORLD) : nullptr;
    if (world == nullptr || world->mName == nullptr)
        return false;
    AssetCatalog::ReadReplacementList(world->mName);
    AssetCatalog::ReloadChangedAssets(catalog, level, kLocalTargetKind);
    return true;
}

} // namespace

// Waits until no worker still runs a job that belongs to the load: every
// worker takes one of the jobs, which only compact the heap.
void MorvekWorkerBarrier()
{
    uint32_t jobs[kBarrierJobs] = {};
    for (uint32_t& job : jobs)
        job = JOVMultiprocCall(CompactHeapJob, nullptr, 0, kHeapCompactJobCrc);
    for (const uint32_t job : jobs)
        if (job != 0)
            JOVMultiprocWaitUntilFinished(job);
}

void MorvekReadLevelPackList(const char* levelName, std::vector<std::string>* out)
{
    out->clear();
    const char* name = levelName ? levelName : "";
    char path[256];
    std::snprintf(path, sizeof path, "LevelPacks\\ComboPacks\\PacksThatLevelsUse\\%s.csv", name);
    JovInFile file;
    std::string text;
    if (file.Open(path)) {
        text.resize(size_t(file.BytesLeft()));
        text.resize(file.Read(text.data(), text.size()));
    }
    if (text.empty()) {
        out->emplace_back(name);
        return;
    }
    // A list whose first byte has the high bit set is stored inverted.
    if (static_cast<unsigned char>(text[0]) & 0x80)
        for (char& c : text)
            c = char(~static_cast<unsigned char>(c));
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        if (end > start)
            out->push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

void MorvekRegisterExtraPack(const char* name, bool withAudio)
{
    if (!name || !*name)
        return;
    AppendOnce(gExtraPacks, name);
    if (withAudio)
        AppendOnce(gExtraAudioBanks, name);
}

bool MorvekRegisterExtraPackByName(const char* name)
{
    AssetCatalogState* catalog = AssetCatalog::State();
    const ExternalAssetPack* pack = name && catalog ? AssetCatalog::FindExternalPack(catalog->external, name) : nullptr;
    if (!pack) {
        std::fprintf(stderr, "pack \"%s\" is not in the pack table and is not registered\n", name ? name : "");
        return false;
    }
    MorvekRegisterExtraPack(pack->name.c_str(), pack->audio);
    return true;
}

void MorvekAddPersistentPack(const char* name)
{
    AssetCatalogState* catalog = AssetCatalog::State();
    if (name && *name && catalog && AssetCatalog::LevelPackExists(catalog, name))
        AppendOnce(gPersistentPacks, name);
}

void MorvekRemovePersistentPack(const char* name)
{
    if (name)
        gPersistentPacks.erase(std::remove(gPersistentPacks.begin(), gPersistentPacks.end(), name),
                               gPersistentPacks.end());
}

void MorvekOpenPersistentPacks()
{
    AssetCatalogState* catalog = AssetCatalog::State();
    for (const std::string& name : gPersistentPacks)
        if (!AssetCatalog::LoadPackByName(catalog, name.c_str(), 0))
            std::fprintf(stderr, "pack \"%s\" cannot be opened\n", name.c_str());
}

void MorvekClearLevelLists()
{
    gExtraPacks.clear();
    gPersistentPacks.clear();
    gExtraAudioBanks.clear();
    gLoadedAudioBanks.clear();
}

const std::vector<std::string>& MorvekExtraPacks() { return gExtraPacks; }
const std::vector<std::string>& MorvekExtraAudioBanks() { return gExtraAudioBanks; }
const std::vector<std::string>& MorvekPersistentPacks() { return gPersistentPacks; }
const std::vector<std::string>& MorvekLoadedAudioBanks() { return gLoadedAudioBanks; }
void MorvekForgetLoadedAudioBanks()
{
    Morvek::TonvelUnloadBanks();
    gLoadedAudioBanks.clear();
}

void MorvekReleaseWorldDefinition()
{
    if (gWorldItem && AssetCatalog::State())
        AssetCatalog::UnlockAsset(gWorldItem);
    gWorldItem = nullptr;
}

namespace {

// QO_SPARE_MODELS: model instances made as a world fills and never shown,
// the last world's freed as the next one's are made.
std::vector<Morvek::ModelInstance*> gSpareModels;

void MakeSpareModels(uint32_t count)
{
    for (Morvek::ModelInstance* instance : gSpareModels)
        Morvek::FreeModelInstance(instance);
    gSpareModels.clear();
    for (uint32_t i = 0; i < count; ++i)
        if (Morvek::ModelInstance* instance = Morvek::ModelInstance::Create(nullptr, 0, nullptr))
            gSpareModels.push_back(instance);
}

// The player's entity, made from the actor at the place given.
Morvek::RenID SpawnPlayerActor(uint32_t actorKey, const VintraMath::TQPair& at)
{
    const Morvek::Ren* player = Morvek::SpawnActor("Player", nullptr, actorKey, at.t, at.q, VintraMath::Vec4(1, 1, 1));
    return player ? player->id : Morvek::kNoRen;
}

void PushPlayerInputMap(const char* map, int controller)
{
    if (gpMorvekEngine && gpMorvekEngine->input)
        gpMorvekEngine->input->PushInputMap(map, controller);
}

void RemovePlayerInputMap(const char* map, int controller)
{
    if (gpMorvekEngine && gpMorvekEngine->input)
        gpMorvekEngine->input->RemoveInputMap(map, controller);
}

} // namespace

void MorvekBindPlayerSpawnHooks(Morvek::PlayerManager& players)
{
    players.spawnHooks.spawnActor = SpawnPlayerActor;
    players.spawnHooks.pushInputMap = PushPlayerInputMap;
    players.spawnHooks.removeInputMap = RemovePlayerInputMap;
    players.spawnHooks.gameCamera = [] { return gpMorvekEngine ? gpMorvekEngine->cameras.GetGameCamera() : nullptr; };
    players.spawnHooks.evaluateVolumes = [](Morvek::RenID ren) {
        if (Morvek::gpVolumeManager)
            Morvek::gpVolumeManager->ProcessRenVolumeEvents(ren, 1);
    };
    // A multiplayer world (its name starts "mp_") plays the match's actors.
    players.spawnHooks.multiplayerActorName = [](int player) -> const char* {
        return JovCurrentWorldIsMultiplayer() && Morvek::gpMpGameMgr ? Morvek::gpMpGameMgr->GetPlayerActorName(player)
                                                                      : nullptr;
    };
}

void MorvekPostLoadWorldSteps()
{
    using namespace Morvek;
    if (gpRegionManager)
        Zoned("GetRegionMgr()->InitPostWorldLoad()", [] { gpRegionManager->InitPostWorldLoad(); });
    if (gpNavManager)
        Zoned("GetNavMgr()->InitPostWorldLoad()", [] { gpNavManager->InitPostWorldLoad(); });
    if (gpCoverPointManager)
        Zoned("GetCoverPointMgr()->InitPostWorldLoad()", [] { gpCoverPointManager->InitPostWorldLoad(); });
    if (gpTargetingManager)
        Zoned("GetTargetingManager()->InitPostWorldLoad()", [] { gpTargetingManager->InitPostWorldLoad(); });
    if (gpVfxManager)
        Zoned("GetVfxMgr()->ApplySectorLightingGroups()", [] { gpVfxManager->ApplySectorLightingGroups(); });
    if (gpMcGuffinSystem)
        Zoned("GetMcGuffinSystem()->InitPostWorldLoad()", [] { gpMcGuffinSystem->PostLoadWorld(); });
    if (gpAnimationManager)
        Zoned("GetAnimationMgr()->InitPostWorldLoad()", [] { gpAnimationManager->InitPostWorldLoad(); });
    if (gpGameManager)
        Zoned("GetGameMgr()->InitPostWorldLoad()", [] { gpGameManager->InitPostWorldLoad(); });
    if (gpBreakableManager)
        Zoned("GetBreakableMgr()->InitPostWorldLoad()", [] { gpBreakableManager->InitPostWorldLoad(); });
    if (gpScriptManager)
        Zoned("GetScriptMgr()->InitPostWorldLoad()", [] { gpScriptManager->InitPostWorldLoad(); });
    if (gpLightManager)
        Zoned("GetLightMgr()->InitPostWorldLoad()", [] { gpLightManager->InitPostWorldLoad(); });
    if (gpManagersRegistry)
        Zoned("gpManagersRegistry->InitPostWorldLoad()", [] { gpManagersRegistry->InitPostWorldLoad(); });
    CollisionSystem::Get()->InitPostWorldLoad();
    if (gpSocialManager)
        gpSocialManager->InitPostWorldLoad();
    if (gpMcGuffinSystem)
        gpMcGuffinSystem->Update(0.0f);   // the visual scripts take one step with the world in place
    if (gpAudioManager)
        gpAudioManager->InitPostWorldLoad();
    if (gpPlayerManager)
        Zoned("MorvekPostLoadWorldSteps->GetPlayerMgr()->InitPostWorldLoad()", [] {
            gpPlayerManager->SpawnPlayer(gpMorvekEngine && gpMorvekEngine->packBuildMode);
            gpPlayerManager->SortTeleportPoints();
            gpPlayerManager->InitPostWorldLoad();
        });
    if (gpKivraManager)
        Zoned("GetKivraMgr()->InitPostWorldLoad()", [] { gpKivraManager->InitPostWorldLoad(); });
    // Whatever population left in no sector stands in the reference sector.
    RenTable& table = GetRenTable();
    for (uint32_t slot = 0; table.records && slot < table.count; ++slot) {
        Ren& ren = table.records[slot];
        if (RenSlotIsLive(table, slot) && ren.location && ren.location->sectors.sectors == 0)
            ren.location->sectors.PlaceInReferenceSector(ren.id);
    }
    if (gpRewardManager)
        gpRewardManager->InitPostWorldLoad();
}

bool MorvekLoadWorld(const char* name, bool reload)
{
    MorvekEngine* engine = gpMorvekEngine;
    const char* level = name ? name : "";
    if (engine) {
        engine->SetIdleTimerEnabled(false);
        engine->loading = true;
        engine->loadCountdown = 2;
    }
    JovHeapReport("BEFORE loadworld", false);
    MorvekSetGameState(Morvek::kGameStateLoading);
    std::snprintf(gLevelNameBuffer, sizeof gLevelNameBuffer, "%s", level);
    AssetCatalogState* catalog = AssetCatalog::State();
    // The world's replacement list renames the cached copies of the assets
    // it lists; changed assets are cooked again under those names. A world
    // the catalog knows only from its own pack has them read once the pack
    // is open, before anything loads from it.
    const bool replacementsRead = *level && ReadWorldReplacements(catalog, level);
    MorvekBeginLoadingScreen(engine);

    if (engine && engine->trackedPhysics) {
        engine->trackedPhysics->DestroyConstraints();
        engine->trackedPhysics->DestroyEntities();
    }
    if (engine)
        engine->firstFrameDone = false;

    bool opened = true;
    if (*level) {
        opened = catalog && AssetCatalog::OpenLevelPack(catalog, level);
        if (!opened)
            std::fprintf(stderr, "level \"%s\": its pack cannot be opened\n", level);
        else if (!replacementsRead)
            ReadWorldReplacements(catalog, level);
    }
    MorvekToolModesBeginWorldLoad(engine, level);
    MorvekToolModesAfterWorldLoad(engine, level);  // the cargo-data and catalog builds end here
    std::vector<std::string> openedExtraPacks;
    if (!reload && catalog) {
        MorvekOpenPersistentPacks();
        for (const std::string& pack : gExtraPacks)
            if (AssetCatalog::LoadPackByName(catalog, pack.c_str(), 0))
                openedExtraPacks.push_back(pack);
        MorvekRegisterDefTypes();
        MorvekLoadDefSchemas();
    }
    gExtraPacks.clear();
    // Draw routines find the shader packs the level's packs brought.
    Morvek::MaterialRegistry::Instance().BindRoutineAssets();

    if (Morvek::gpGameHooks)
        Morvek::gpGameHooks->PreLoadWorld();
    MorvekSetCurrentLevelName(level);

    // The effect systems are made ready for the world.
    Zoned("MorvekLoadWorld() /", [level] {
        Zoned("MorvekLoadWorld() / ScanEffectPoolFile", [level] {
            GetVisualEffectMgr()->ScanEffectPoolFile("master", 0);
            GetVisualEffectMgr()->ScanEffectPoolFile(level, 1);
        });
        Zoned("MorvekLoadWorld() / GetVisualEffectMgr()->Init", [] { GetVisualEffectMgr()->Init(); });
        Zoned("MorvekLoadWorld() / LightningSystemInitialize", [] { LightningSystemInitialize(); });
        Zoned("MorvekLoadWorld() / LoadResponseMatrix", [] { CollisionTagger::Get().LoadResponseMatrices(); });
    });

    if (*level && !reload && !(engine && engine->noAudio)) {
        std::vector<std::string> packList;
        MorvekReadLevelPackList(level, &packList);
        gLoadedAudioBanks = gExtraAudioBanks;
        gLoadedAudioBanks.insert(gLoadedAudioBanks.begin(), "gp");
        for (const std::string& pack : packList)
            AppendOnce(gLoadedAudioBanks, pack.c_str());
        gExtraAudioBanks.clear();
        for (const std::string& bank : gLoadedAudioBanks)
            Morvek::TonvelLoadBanks(bank.c_str());
    }

    if (*level && opened && catalog) {
        // The world's own entities come from its markers: population makes
        // them from the world definition.
        MorvekReleaseWorldDefinition();
        if (AssetCatalogItem* world = AssetCatalog::FindItem(NameCrc(level), ASSET_TYPE_WORLD)) {
            if (AssetCatalog::LockAsset(world)) {
                gWorldItem = world;
                Morvek::PhysicsComp::LoadScaledPhysicsList(level);  // scaled packfiles the level's list names
                // The chore sets the level's pack marks for preloading are there before its actors.
                Morvek::AnimationComp::PreloadLevelChoreSets(AssetCatalog::LevelPack(catalog));
                // Scripts attached while the world fills start after it is complete.
                if (Morvek::gpScriptManager)
                    Morvek::gpScriptManager->SetDeferredAttach();
                // A run with a fixed seed draws the world's spawns, the
                // player's among them, and everything after them from it.
                if (engine && engine->fixedRandomSeed)
                    VintraMath::SetRandomSeed(engine->randomSeed);
                // The streams of the entities' own draws start from the
                // world's generator as it is here, each mixed with its name.
                Morvek::SetRenStreamBase(VintraMath::GetRandomSeed());
                Morvek::PopulateWorld(world->mNameCrc);
                if (engine)
                    MakeSpareModels(engine->spareModels);
            } else {
                std::fprintf(stderr, "level \"%s\": its world definition cannot be loaded\n", level);
            }
        }
    }

    MorvekPostLoadWorldSteps();
    if (Morvek::gpGameHooks)
        Morvek::gpGameHooks->PostLoadWorld();

    if (catalog) {
        // The packs' loads end: the level's, the global one's, then each
        // extra pack opened for this world, each bringing in the entries it
        // always loads (move sets among them, which the move-set list notes).
        AssetCatalog::PreloadPackEntries(catalog, AssetCatalog::LevelPack(catalog), false);
        AssetCatalog::PreloadPackEntries(catalog, AssetCatalog::GlobalPack(catalog), false);
        for (const std::string& pack : openedExtraPacks)
            if (ExtraPackNode* node = AssetCatalog::FindLoadedPack(pack.c_str()))
                AssetCatalog::PreloadPackEntries(catalog, &node->descriptor, false);
        AssetCatalog::PinResidentModels(catalog);
        AssetCatalog::UnloadAssetsOfType(ASSET_TYPE_MOVESET, false);
        AssetCatalog::UnloadAssetsOfType(ASSET_TYPE_MARKER_SET, false);
        AssetCatalog::UnloadStreamedAssets();
    }
    MorvekWorkerBarrier();

    // The catalog hears which sector the player starts in: the first
    // checkpoint's, or sector 0 without one. Checkpoints come with their
    // manager's components, which no level places yet.
    if (catalog) {
        const uint64_t start = Morvek::SectorMask::Bit(0);
        AssetCatalog::SetSectorHint(start, start);
    }

    if (engine)
        engine->loading = false;
    JovHeapReport("AFTER loadworld", false);
    // The loading screen ends with the load, whether or not the level came
    // in: left up after a failed one, its job would go on drawing and
    // polling the input while the main loop's next frame steps the clock
    // and the input beside it.
    if (engine)
        MorvekFinishAsyncUIWork(engine);
    if (!opened)
        return false;
    MorvekSetGameState(Morvek::kGameStateWorld);
    if (Morvek::gpKivraManager && Morvek::gpKivraManager->HasPendingPresentation())
        Morvek::gpKivraManager->StartPendingPresentation();
    // The interface's sounds come in banks of their own, named after its presentation.
    if (Morvek::gpKivraManager && *level && !reload && !(engine && engine->noAudio))
        Morvek::gpKivraManager->LoadPresentationAudio();
    if (engine)
        engine->SetIdleTimerEnabled(true);
    return true;
}
