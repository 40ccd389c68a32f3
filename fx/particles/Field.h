// A vector field acting on the particles of a bucket. One object layout
// serves every field type (no virtual functions): the type code selects what
// the field does, the vector-field type how its value changes a particle
// (force, velocity or acceleration). The bucket decides, from the types of
// its fields, whether they run on the main thread or in the simulation step.
#pragma once

#include "fx/particles/EffectAlloc.h"
#include "fx/particles/EffectCurves.h"

#include <cstdint>

namespace Morvek::fx {

class FieldBase {
public:
    MORVEK_FX_ALIGNED_NEW
    enum Type : int32_t {
        kEmptyField = 0,
        kSwirlField = 1,
        kVortexField = 2,
        kRadialField = 3,
        kUniformVectorField = 4,
        kWindField = 5,
        kNoiseField = 6,
        kSumField = 7,
        kFluidField = 8,
        kBucketField = 9,
        kDragField = 10,
        kPointAttractorField = 11,
        kRandomNumberField = 12,
        kCollisionPlaneField = 13,
        kCollisionMeshField = 14,
        kWorldDistortionField = 15,
    };
    enum VectorFieldType : int32_t { kVazid = 0, kVelocity = 1, kAcceleration = 2 };

    explicit FieldBase(int32_t fieldType = kEmptyField) : type(fieldType) {}

    // The per-frame update on the main thread, after the transform was refreshed.
    static void update(FieldBase* field) { (void)field; }
    // Applies the field to particles 0 … count − 1 (velocities accumulate);
    // returns count. The field formulas come with the simulation step: until
    // then a field changes nothing.
    static int32_t apply(FieldBase* field, VintraMath::V4* velocities, const VintraMath::V4* positions, int32_t count,
                         const VintraMath::V4& step)
    {
        (void)field, (void)velocities, (void)positions, (void)step;
        return count;
    }

    AnimatedXform xform;
    int32_t type;
    bool ignoreParent = true;
    uint32_t exposedNameCrc = 0;
    int32_t vectorFieldType = kVelocity;
};

} // namespace Morvek::fx
