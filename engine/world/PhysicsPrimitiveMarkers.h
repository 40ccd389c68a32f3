// Physics primitive markers: a fixed sphere, box or cylinder body without a
// model, owned by a new entity with location and physics components; and
// edge list markers: a polyline turned into edges of an entity's
// edge-system component, in the entity's local space.
#pragma once

#include "engine/entity/Ren.h"
#include "game/components/AttribSet.h"

#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

struct EdgeListDef;
struct HavokPrimitiveDef;

namespace Morvek {

enum PrimitiveType : int32_t {
    PRIMITIVE_TYPE_NONE = 0,
    PRIMITIVE_TYPE_SPHERE = 1,
    PRIMITIVE_TYPE_CUBE = 2,
    PRIMITIVE_TYPE_CYLINDER = 3,
};

// The shape's size comes from the world scale: a cube's scale is its full
// size, a sphere's scale x its radius, a cylinder's scale x its radius and
// scale y its half height along local Y. The entity's handle, or 0 when the
// type makes nothing (or skip is set).
RenID CreatePhysicsPrimitiveFromMarker(const HavokPrimitiveDef* marker, const char* name, const VintraMath::Vec4& worldScale,
                                       const VintraMath::Vec4& worldPosition, const VintraMath::Quat& worldRotation,
                                       const AttribSet* set, const char* folder, bool skip);

// Each segment of the polyline (scaled, then placed by the marker and brought
// into the entity's space) becomes an edge; segments shorter than 1e-5 on
// every axis are skipped.
void CreateEdgesFromMarker(Ren* ren, const EdgeListDef* marker, const VintraMath::Vec4& worldPosition,
                           const VintraMath::Quat& worldRotation, const VintraMath::Vec4& worldScale);

} // namespace Morvek
