// Regions, marker sets and relationships: a world is built from regions, a
// region from marker sets, a marker set from markers. The relationships the
// marker sets declare between entities wait until every entity exists.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <vector>

struct RegionSpec;
struct World;
using DefWorld = World;

namespace Morvek {

// Registers folder paths; the world walk covers enabled regions, their
// marker sets and the prefab markers inside them.
struct PathAdder {};
void MapAcrossTheWorld(const DefWorld* world, PathAdder* adder = nullptr);
void MapAcrossAListOfMarkers(uint32_t count, const Def::DefBlockArrayItem* items, const char* path, PathAdder* adder = nullptr);

void LoadRegion(const RegionSpec& regionSpec);
void LoadMarkerSet(uint32_t key, const VintraMath::Vec4& position, const VintraMath::Quat& rotation, const char* regionName,
                   const char* markerSetName);

struct PendingRelationship {
    const char* subject = nullptr;
    uint32_t predicate = 0;
    const char* object = nullptr;
    uint32_t folder = 0;
    const char* subjectLeaf = nullptr;
    const char* objectLeaf = nullptr;
    uint32_t subjectFolder = 0;
    uint32_t objectFolder = 0;
    Ren* subjectRen = nullptr;
    Ren* objectRen = nullptr;
    const char* subjectKind = nullptr;
    const char* objectKind = nullptr;
    bool subjectUnresolved = false;
    bool objectUnresolved = false;

    void Clear() { *this = PendingRelationship{}; }
};

std::vector<PendingRelationship>& GetPendingRelationships();
void DestroyPendingRelationships();
// Resolves and, with apply, applies the list (sector parts only with
// apply), then empties it, the sector-volume index map and the kind table.
void ResolvePendingRelationships(bool apply);
const char* GetRenMarkerKindName(const Ren* ren, const char* leaf);

constexpr const char* kNullPathName = "__NULL__";

} // namespace Morvek
