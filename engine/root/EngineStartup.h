// Start-up before the engine exists: the platform wrapper and its file
// cache, the definition types and schemas, the asset catalog with the
// engine's handlers, and the entity table.
#pragma once

namespace Morvek {
struct EngineStartupOptions;
}

void MorvekInitPlatformAndAssets(const Morvek::EngineStartupOptions* options);  // options may be null
void MorvekRegisterDefTypes();      // once per process; later calls do nothing until the type or asset registry is emptied
void MorvekLoadDefSchemas();        // once per process; later calls do nothing until the type or asset registry is emptied
void MorvekReadSchemaFiles(const char* const* names, int count);  // in order: each present file read, a missing one skipped, an unreadable one reported
bool MorvekCacheRequestAllowed();   // false while packs are read, a load runs or a movie or loading screen shows

// The built-in schema files read by MorvekLoadDefSchemas, in order.
extern const char* const kMorvekBuiltinSchemas[20];
