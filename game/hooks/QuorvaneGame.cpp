#include "game/hooks/QuorvaneGame.h"

#include "game/hooks/QuorvaneAnimHooks.h"

#include "engine/root/CampaignState.h"
#include "engine/root/GameManager.h"
#include "game/codescripts/CodeScriptNames.h"
#include "game/codescripts/CodeScripts.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/ScriptManager.h"
#include "game/schemas/CampaignSchema.h"
#include "game/schemas/GlaiveDefSchema.h"
#include "game/schemas/GameSchemas.h"
#include "game/schemas/SpawnerSchema.h"
#include "physics/CollisionTagger.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

namespace GameHooks {

namespace {

constexpr const char* kGamePrefsAsset = "Plenk/runtime/prefs/GameQV08Prefs.plenkprefs.xml";
Morvek::PlenkPrefsDef* gGamePrefs = nullptr;  // locked for the rest of the run

} // namespace

// The game's systems arrive with their own subsystems; until then each hook
// has nothing of the game's to do. The game's component class is in place
// before the engine makes any component, and its weapon operations reach
// the melee weapons.
int QuorvaneGame::CreateGameSystems()
{
    Morvek::InstallGameQuorvaneComp();
    Morvek::BindMeleeWeaponServices();
    return 0;
}
void QuorvaneGame::OnPlatformReady() {}
void QuorvaneGame::PreLoadDefinitions() {}
// The game layer's step of the engine's schema registration: the move sets,
// the character effects (with the effect markers) and the move-set signals,
// then the game's own schemas (collision materials, campaign, melee weapon
// looks, locomotion, spawn markers, shoe types, character, ranged-weapon
// and melee-weapon attributes).
void QuorvaneGame::RegisterGameDefTypes()
{
    Morvek::RegisterCollisionMaterialSchema();
    Morvek::RegisterRAnimPlenkSchema();
    RegisterSchemaMoveset();
    RegisterSchemaCharcterVfx();
    RegisterSchemaMovesetSignals();
    Morvek::RegisterCampaignSchema();
    Morvek::RegisterGlaiveDefSchema();
    Morvek::RegisterLocomotionSchema();
    Morvek::RegisterSpawnerSchema();
    Morvek::RegisterShoeTypeSchema();
    Morvek::RegisterCharacterAttribSchema();
    Morvek::RegisterRangedWeaponAttribSchema();
    Morvek::RegisterMeleeWeaponAttribSchema();
    Morvek::RegisterCodeScriptAttribSchema();
}
void QuorvaneGame::LoadGameSchemas() {}
void QuorvaneGame::RegisterGameStrings() {}
void QuorvaneGame::PreCreateEngine() {}
void QuorvaneGame::PostCreateEngine() {}
void QuorvaneGame::RegisterScriptModules() {}
void QuorvaneGame::LoadAnimSystemOptions() { StartAnimationSystem(nullptr); }
void QuorvaneGame::PreLoadWorld()
{
    // Entities the world makes get the code scripts their attributes ask for.
    if (Morvek::gpScriptManager)
        Morvek::gpScriptManager->SetCodeScriptHook(&Morvek::AttachCodeScripts);
}
// The sound matrices come with the first world after an unload.
void QuorvaneGame::PostLoadWorld() { CollisionTagger::Get().LoadSoundMatrices(); }
void QuorvaneGame::PreUnloadWorld() {}
void QuorvaneGame::PostUnloadWorld() {}
void QuorvaneGame::OnAssetLoaded(AssetCatalogItem*, unsigned) {}
void QuorvaneGame::PreFrame() {}
void QuorvaneGame::PostFrame() {}
void QuorvaneGame::ReservedHook19() {}
void QuorvaneGame::DestroyGameSystems() {}
void QuorvaneGame::PreLevelTransition() {}
void QuorvaneGame::PostLevelTransition() {}
int QuorvaneGame::CountActiveAIComps() { return 0; }

// The game's preferences name the campaign a game starts; the campaign
// state loads it and selects its first state machine.
void QuorvaneGame::LoadGamePrefs()
{
    const uint32_t key = AssetCatalog::AssetNameCrc(kGamePrefsAsset, false);
    if (!AssetCatalog::FindAsset(key, ASSET_TYPE_PLENK_PREFS, false))
        return;
    AutoLockDefAsset::LockAsset(key, ASSET_TYPE_PLENK_PREFS, &gGamePrefs);
    if (!gGamePrefs || gGamePrefs->mDefaultCampaign == 0)
        return;
    AssetCatalog::PreloadAsset(gGamePrefs->mDefaultCampaign, ASSET_TYPE_PLENK_CAMPAIGN);
    Morvek::CampaignState* campaign = Morvek::GameManager::GetCampaignState();
    campaign->SetDefaultCampaign(gGamePrefs->mDefaultCampaign);
    campaign->SelectCampaign(nullptr);
}

Morvek::GameSpecificHooks* QuorvaneGame::Create()
{
    return new QuorvaneGame;
}

} // namespace GameHooks
