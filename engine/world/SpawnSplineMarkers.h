// Spawn markers (player, multiplayer, AI and teleport spawners, or spawn
// points of multiplayer encounters) and spline markers (an entity with a
// spline component and, optionally, a script).
#pragma once

#include "engine/entity/Ren.h"
#include "game/components/AttribSet.h"

#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

struct SplineDef;

namespace Morvek {

enum SpawnType : int32_t {
    SPAWN_INVALID = 0,
    SPAWN_MULTIPLAYER = 1,
    SPAWN_SINGLE_PLAYER = 2,
    SPAWN_AI = 3,
    SPAWN_VFX = 4,
    SPAWN_TELEPORT = 5,
    SPAWN_MPENCOUNTER = 6,
    SPAWN_MAX = 8,
};

// The spawner's entity, or null for encounter spawns and kinds that make no
// entity. The marker is a "DT_SPAWN" block; the spawner keeps a deep copy.
Ren* CreateSpawnerFromMarker(const char* name, const void* marker, const VintraMath::Vec4& worldPosition,
                             const VintraMath::Quat& worldRotation, const char* folder);

// Control points are added first, last, then the second to the
// second-to-last, so a single point is added twice.
RenID CreateSplineFromMarker(const char* name, const SplineDef* marker, const VintraMath::Vec4& worldPosition,
                             const VintraMath::Quat& worldRotation, const VintraMath::Vec4& worldScale, const char* folder);
// A spline without control points whose curves come from its curve attributes.
RenID CreateScriptedSplineFromMarker(const char* name, const AttribSet* set, const SplineDef* marker,
                                     const VintraMath::Vec4& worldPosition, const VintraMath::Quat& worldRotation,
                                     const VintraMath::Vec4& worldScale, const char* folder);

} // namespace Morvek
