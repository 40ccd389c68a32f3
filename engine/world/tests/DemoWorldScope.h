#pragma once
// What a test of the demo's own world needs around it: demo/ as the working
// folder, the engine's asset and definition types, the catalog over the
// demo's paths with the engine's handlers, the entity table, the location,
// volume and light managers and the engine object. Begin in SetUp (under
// ASSERT_NO_FATAL_FAILURE), End in TearDown after the test's own managers.
#include "animation/core/ChoreSet.h"
#include "engine/base/LevelName.h"
#include "engine/entity/LightManager.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"
#include "engine/root/AssetHandlers.h"
#include "engine/root/EngineStartup.h"
#include "engine/root/MorvekEngine.h"
#include "engine/world/EngineAssetTypes.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace demo_world {

inline void Begin(std::filesystem::path& oldDir)
{
    oldDir = std::filesystem::current_path();
    std::filesystem::current_path(QO_DEMO_DIR);
    Morvek::RegisterEngineAssetTypes();
    RegisterBuiltinAssetTypes();
    MorvekRegisterDefTypes();
    // The engine's definition types register once per process; a test
    // before this one emptied the registry, so put their records back.
    RegisterEngineSchemas(EngineSchemaSteps{});
    ASSERT_TRUE(Def::ReadDefSchemaFile("Shared/Assets/DefSchemas/Volume.schema.xml")) << Def::DefSchemaLastError();
    AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
    MorvekInstallAssetHandlers();
    Morvek::RenInitTable(false);
    Morvek::gpLocationManager = new Morvek::LocationManager;
    Morvek::gpVolumeManager = new Morvek::VolumeManager;
    Morvek::gpLightManager = new Morvek::LightManager;
    gpMorvekEngine = new MorvekEngine;
}

inline void End(const std::filesystem::path& oldDir)
{
    Morvek::RenDestroyAll(false);
    Morvek::ResetSectors();
    delete gpMorvekEngine;
    gpMorvekEngine = nullptr;
    delete Morvek::gpLightManager;
    Morvek::gpLightManager = nullptr;
    delete Morvek::gpVolumeManager;
    Morvek::gpVolumeManager = nullptr;
    delete Morvek::gpLocationManager;
    Morvek::gpLocationManager = nullptr;
    Morvek::RenDisposeTable();
    // The chore sets the world's actors loaded go before the catalog frees
    // their files, as the world's unload lets them go: a set left loaded
    // would be found by the next test's actors with its blocks freed.
    Morvek::Animation::ChoreSet::DestroyAll(Morvek::Animation::ChoreSet::GetLoadedChoreSets());
    AssetCatalog::Shutdown();
    ResetDefAssetRegistry();
    MorvekSetCurrentLevelName("");
    std::filesystem::current_path(oldDir);
}

} // namespace demo_world
