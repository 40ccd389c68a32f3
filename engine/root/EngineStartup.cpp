#include "engine/root/EngineStartup.h"

#include "engine/entity/Ren.h"
#include "engine/root/AssetHandlers.h"
#include "engine/root/EngineStartupOptions.h"
#include "engine/root/GameSpecificHooks.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/MovieQueue.h"
#include "engine/world/DefinitionUpgrades.h"
#include "engine/world/EngineAssetTypes.h"
#include "game/camera/CameraParameters.h"

#include "JovTech/Core/LibJOV/JovFile.h"
#include "JovTech/Core/LibJOV/JovProfile.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialAssetTypes.h"
#include "JovTech/System/Tonvel/TonvelDefinitions.h"
#include "input/PlatformWrapperDX.h"

#include <cstdio>
#include <iterator>
#include <string>

const char* const kMorvekBuiltinSchemas[20] = {
    "Shared/Assets/DefSchemas/AudioEvents.schema.xml",    "Shared/Assets/DefSchemas/Attachment.schema.xml",
    "Shared/Assets/DefSchemas/BakedLighting.schema.xml",  "Shared/Assets/DefSchemas/BakedLighting2.0.schema.xml",
    "Shared/Assets/DefSchemas/BreakablePiece.schema.xml", "Shared/Assets/DefSchemas/Cloth.schema.xml",
    "Shared/Assets/DefSchemas/CollisionDamage.schema.xml", "Shared/Assets/DefSchemas/Dmm.schema.xml",
    "Shared/Assets/DefSchemas/DmmAffector.schema.xml",    "Shared/Assets/DefSchemas/Vurizize.schema.xml",
    "Shared/Assets/DefSchemas/HDR.schema.xml",            "Shared/Assets/DefSchemas/IBLMesh.schema.xml",
    "Shared/Assets/DefSchemas/MarkerGroups.schema.xml",   "Shared/Assets/DefSchemas/MixerPresets.schema.xml",
    "Shared/Assets/DefSchemas/MeshJiggle.schema.xml",     "Shared/Assets/DefSchemas/Physics.schema.xml",
    "Shared/Assets/DefSchemas/RenderOptions.schema.xml",  "Shared/Assets/DefSchemas/Site.schema.xml",
    "Shared/Assets/DefSchemas/Targeting.schema.xml",      "Shared/Assets/DefSchemas/Volume.schema.xml",
};

namespace {

// The version of the file cache's contents: a new text makes old caches stale.
constexpr const char* kFileCacheVersion = "2008/06/25_15:47:22";

// The registries' generations the engine's types were registered and its
// schemas read under (0: not yet). Either registry emptied since (a tool's
// or a test's reset) has lost them, and the next call puts them back.
struct RegistriesMark {
    uint32_t types = 0;
    uint32_t assets = 0;
    bool Current() const
    {
        return types == Def::DefTypeRegistryGeneration() && assets == DefAssetRegistryGeneration();
    }
    void Set()
    {
        types = Def::DefTypeRegistryGeneration();
        assets = DefAssetRegistryGeneration();
    }
};

RegistriesMark gDefTypesRegistered;
RegistriesMark gSchemasLoaded;

void RegisterGameLayerSchemas()
{
    if (Morvek::gpGameHooks)
        Morvek::gpGameHooks->RegisterGameDefTypes();
}

// The animation system's overlay and options units run together as one step.
void RegisterAnimationOverlayAndOptionsSchemas()
{
    RegisterAnimOverlaySchema();
    RegisterAnimSystemOptionsSchema();
}

void InitCatalog(const Morvek::EngineStartupOptions* options)
{
    Morvek::GameSpecificHooks* hooks = Morvek::gpGameHooks;
    const char* catalogFile = hooks ? hooks->AssetCatalogFile() : "";
    const char* pathsFile = hooks ? hooks->AssetPathsFile() : "";
    AssetCatalog::Init(nullptr, pathsFile, catalogFile, options ? options->catalogMode != 0 : false, true);
}

} // namespace

void MorvekRegisterDefTypes()
{
    if (gDefTypesRegistered.Current())
        return;
    gDefTypesRegistered.Set();
    JovProfileZone zone{"MorvekRegisterDefTypes"};
    ProfileZoneBegin(0, &zone);
    EngineSchemaSteps steps;
    steps.mAnimationEnums = RegisterAnimationOverlayAndOptionsSchemas;
    steps.mGameLayer = RegisterGameLayerSchemas;
    steps.mAudio = [] { Morvek::TonvelRegisterDefinitionTypes(false); };
    steps.mAnimationEventEnums = RegisterChoreSetSchema;
    RegisterEngineSchemas(steps);
    Morvek::CompleteCameraParametersType();  // its marker header, now that the header's type exists
    Morvek::RegisterFmvSubtitlesSchema();
    Morvek::InstallDefinitionUpgradeReaders();
    ProfileZoneEnd();
}

void MorvekLoadDefSchemas()
{
    if (gSchemasLoaded.Current())
        return;
    // The compiled-in schemas cover these; a file present on disk adds to them.
    MorvekReadSchemaFiles(kMorvekBuiltinSchemas, int(std::size(kMorvekBuiltinSchemas)));
    if (Morvek::gpGameHooks)
        Morvek::gpGameHooks->LoadGameSchemas();
    gSchemasLoaded.Set();
}

void MorvekReadSchemaFiles(const char* const* names, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::string packed = std::string(names[i]) + ".z";
        if (JovFileExists(packed.c_str()) && !Def::ReadDefSchemaFile(names[i]))
            std::fprintf(stderr, "schema \"%s\" cannot be read: %s\n", names[i], Def::DefSchemaLastError());
    }
}

bool MorvekCacheRequestAllowed()
{
    if (AssetCatalog::PackReadCount() != 0 || AssetCatalog::IsPackLoadPending())
        return false;
    const MorvekEngine* engine = gpMorvekEngine;
    return !(engine && (engine->loading || engine->moviePlaying || engine->loadingScreenUp));
}

void MorvekInitPlatformAndAssets(const Morvek::EngineStartupOptions* options)
{
    PlatformWrapperDX& platform = PlatformWrapperDX::Instance();
    platform.Initialize();
    platform.InitializeFileCache(false, NameCrc(kFileCacheVersion));
    platform.SetCacheRequestCallback(MorvekCacheRequestAllowed);
    Morvek::RegisterEngineAssetTypes();  // the engine's own types first, then the rest of the built-in table
    RegisterBuiltinAssetTypes();
    Morvek::GameSpecificHooks* hooks = Morvek::gpGameHooks;
    if (hooks) {
        hooks->OnPlatformReady();
        hooks->PreLoadDefinitions();
    }
    Morvek::LinkDefinitionTypes();
    MorvekRegisterDefTypes();
    const bool toolMode = options && (options->packBuildMode || options->cargoBuildMode || options->catalogBuildMode);
    if (!(options && options->skipSchemas))
        MorvekLoadDefSchemas();
    InitCatalog(options);
    MorvekInstallAssetHandlers();
    Morvek::InstallMaterialAssetHandlers();
    // The global pack's assets (the start-up scripts among them) stay for the whole run.
    AssetCatalogState* catalog = AssetCatalog::State();
    if (catalog != nullptr && !catalog->globalPack.IsOpen())
        AssetCatalog::OpenGlobalPack(catalog);
    if (Morvek::GetRenTable().records == nullptr)
        Morvek::RenInitTable(toolMode);
}
