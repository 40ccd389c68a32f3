// Constraint markers: ball-and-socket, stiff spring, hinge (optionally
// limited) and slider constraints between the objects a marker names. Each
// creator expresses the marker's anchor and axes in each object's body space,
// asks the engine's physics world for the constraint and tracks it under the
// marker's name and folder. A failure leaves no trace.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

struct BallAndSocketConstraintDef;
struct StiffSpringConstraintDef;
struct HingeConstraintDef;
struct SliderConstraintDef;
struct DefSchemaVector;
class MorvekPhysicsEntity_Base;

namespace Morvek {

class PhysicsComp;

void CreateBallAndSocketFromMarker(const BallAndSocketConstraintDef* marker, const char* name,
                                   const VintraMath::Vec4& worldPosition, const char* folder);
void CreateStiffSpringFromMarker(const StiffSpringConstraintDef* marker, const char* name, const DefSchemaVector* offset1,
                                 const DefSchemaVector* offset2, const char* folder);
void CreateHingeFromMarker(const HingeConstraintDef* marker, const char* name, const VintraMath::Vec4& worldPosition,
                           const VintraMath::Quat& worldRotation, const char* folder);
void CreateSliderFromMarker(const SliderConstraintDef* marker, const char* name, const VintraMath::Vec4& worldPosition,
                            const VintraMath::Quat& worldRotation, const char* folder);

// The object a marker names, in the marker's folder: its first body and that
// body's world transform, or no body and the entity's world matrix. No name
// (null or empty) gives no body and the identity; false when no entity has
// the name. The caller clears entity first.
bool GetConstraintBody(const char* objectName, const char* folder, MorvekPhysicsEntity_Base*& entity,
                       VintraMath::Mat44& frame);
// The physics component of the entity a "folder/name" path designates, or null.
PhysicsComp* GetPathRenPhysicsComp(const char* objectName);

float ClampConstraintStrength(float strength);  // [0, 1]

} // namespace Morvek
