// The engine's asset types, registered during the platform and asset
// start-up before any catalog is read, and the definition types that the
// registered asset types and definition fields refer to.
#pragma once

namespace Morvek {

// The engine's 33 types of the built-in table, in the engine's order; the
// camera type takes its definition type "DT_CAMERA" as it is registered.
// Types already registered are skipped.
void RegisterEngineAssetTypes();
// Registers the definition type of every registered asset type that has
// one, then the structured field types of every registered definition type.
void LinkDefinitionTypes();

} // namespace Morvek
