// The world population step: the loaded world definition turned into the
// running world: its settings applied to the renderer and the engine's
// services, the sector table built, every region's markers instantiated,
// portals linked, the sector volume map built and relationships resolved.
#pragma once

#include <cstdint>

struct SectorDef;
struct World;
using DefWorld = World;

namespace Morvek {

void PopulateWorld(uint32_t worldNameCrc);

// The groups of a sector's settings that its definition leaves to the
// world (all of them without its own full-screen settings); the clear
// colour falls back to the frame's when the world's is out of range.
void InheritWorldSettings(SectorDef& settings, const DefWorld* world);

// The sector table holds 50 sectors, one of them "UNSECTORED": sector
// definitions past the 49th are ignored.
constexpr uint32_t kMaxSectorDefinitions = 49;

// The next population reads "OcclusionCulling" again, through the reader
// given (null: the platform's configuration store).
void ResetOcclusionCullingSetting(double (*configNumberReader)(const char* key, double fallback, bool create) = nullptr);

} // namespace Morvek
