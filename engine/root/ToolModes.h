// The engine's data-building runs: a start-up switch turns a run into a
// batch job that loads one level (or the whole game as "gp"), writes data
// for a target platform and ends the process with code 0, whether or not
// the work succeeded.
#pragma once

#include <string>

class MorvekEngine;
namespace Morvek {
struct EngineStartupOptions;
}

// Packs the files under `root` (or those `listFile` names, when given) into
// the level pack `outFile` named `packName`, through the same code as the
// pack tool; false with the reason on standard error.
bool MorvekBuildLevelPack(const char* packName, const char* root, const char* listFile, const char* outFile);

// The level a run starts with: a tool mode without a level works on the
// whole game (the engine's whole-game flag), and the cargo-data and catalog
// builds then load "gp".
std::string MorvekToolStartLevel(MorvekEngine* engine, const Morvek::EngineStartupOptions& options, const char* level);
// The name the tool modes write under: "gp" stands for the whole game, and
// an asset's folder separators become '_' so that it names one file.
std::string MorvekToolLevelName(const MorvekEngine* engine, const char* level);

// Loading groups of the world's assets: every catalog item's group bits are
// cleared, then each entity's models and the textures of its materials (and
// their bases) join the groups of its sectors; an entity in the reference
// sector, a local player or an entity a camera follows joins every group.
void MorvekGroupLevelAssets(MorvekEngine* engine);
// Every prepared effect's definition, models, materials and textures in every load group.
void MorvekMarkEffectAssets();

// World load, before the level's packs open: the pack and catalog builds
// load everything; the pack build records the level's cargo data.
void MorvekToolModesBeginWorldLoad(MorvekEngine* engine, const char* level);
// The cargo-data and catalog builds write their files and end the process
// (the cargo-data build first writes the level's scaled physics data);
// nothing happens with both switches off.
void MorvekToolModesAfterWorldLoad(MorvekEngine* engine, const char* level);
// The pack build, on the first rendered frame after the world load (or once
// the non-world handler has loaded its single asset): writes the pack named
// after the level from its list and ends the process.
void MorvekToolModesAfterFirstFrame(MorvekEngine* engine);

// Unpacks a gzip-compressed model file in-process (no shell, so no file name
// reaches a command line); the target is replaced only by a whole, checked
// result. False for a missing, non-gzip, truncated or corrupt source.
bool MorvekUnpackModelFile(const char* gzipFile, const char* targetFile);

// The files the builds write, under the data root.
std::string MorvekCargoDataFile(const char* level);                    // "LevelPacks/CargoData_<level>.bin"
std::string MorvekCatalogDataFile(const char* level, int platform);    // "LevelPacks/<level>_<platform>.assetlist"
std::string MorvekPackListFile(const char* level);                     // "LevelPacks/<level>.packlist"
