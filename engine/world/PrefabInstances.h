// Prefab instances: an entity that stands for one placed prefab and holds
// its key ("mPrefabKey"), and, through a nested run of the marker dispatch,
// what the prefab's markers describe, placed by the instance's transform but
// not parented to it. A prefab never instantiates itself, directly or
// through other prefabs.
#pragma once

#include "engine/entity/Ren.h"
#include "game/components/AttribSet.h"

#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

// The instance entity, also when the prefab's contents were not made.
Ren* InstantiatePrefab(const char* name, uint32_t prefabKey, const VintraMath::Vec4& worldPosition,
                       const VintraMath::Quat& worldRotation, const VintraMath::Vec4& worldScale, const char* folder,
                       const AttribSet& set);

} // namespace Morvek
