#pragma once
// The asset-type registry: at most 128 DEF_ASSET records in registration
// order (the order of extension searches and the index of each type's map in
// the catalog), and a lookup by type id in which a later record with the
// same id replaces the earlier one.

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <cstdint>

bool RegisterDefAsset(DEF_ASSET* record);          // false when the registry is full; a record registered again keeps its place
void ResetDefAssetRegistry();
uint32_t DefAssetRegistryGeneration();              // starts at 1, one more at each reset: what was registered under an older one is gone
const DEF_ASSET* FindDefAsset(uint32_t typeId);    // null for an unknown id
bool IsDefinitionAssetType(uint32_t typeId);       // the record exists and has a definition type
int64_t FindDefAssetTypeByName(const char* name);  // mAssetType of the record named so, or -1
int64_t GetAssetTypeFromName(const char* fileName);  // type of the last one or two extensions, or -1
// The type of a file name tried from its first dot on (".camera.xml" before
// ".xml"); status 0, 3 (no dot) or 4 (no match). The extension offset is
// that of the matching dot.
int DefAssetTypeFromExtension(const char* fileName, uint32_t* typeId, int* extensionOffset);
int DefAssetRegistryCount();
DEF_ASSET* DefAssetRegistryAt(int index);          // registration order; null past the count

// The checksum chain over one record's fields, and its sum over the registry.
uint32_t DefAssetChecksum(const DEF_ASSET* record, uint32_t seed);
uint32_t DefAssetRegistryChecksum();
// Gives the checksum the type name of a definition type handle (the
// definition system installs it); without one the name is left out.
void SetDefTypeNameResolver(const char* (*resolver)(uintptr_t defType));

// Registers the built-in records (the table in BuiltinAssetTypes.cpp) that
// are not registered yet, in table order.
void RegisterBuiltinAssetTypes();
// Registers the engine's own 33 rows of that table in the engine's order
// (models first, the scaled-physics cache last), skipping those already
// registered; beforeRegister (may be null) sees each record just before it
// is registered. Returns how many were registered.
int RegisterEngineAssetTypeRows(void (*beforeRegister)(DEF_ASSET* record));
// Gives every built-in record of that type id that has no definition type
// the one given (a type registered twice keeps one definition type).
void SetBuiltinAssetDefinitionType(uint32_t typeId, uintptr_t defType);
// The built-in records, for tools that need extensions without a registry.
const DEF_ASSET* BuiltinAssetTypes(int* count);
