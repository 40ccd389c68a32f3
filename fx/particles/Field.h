// A vector field acting on the particles of a bucket. One object layout
// serves every field type (no virtual functions): the type code selects the
// formula, the vector-field type how its value changes a particle (added to
// the velocity, times the step as an acceleration, or not at all). Fields
// have a transform of their own; most formulas work in the field's local
// frame and turn their result back into world directions. The two collision
// fields bounce particles off the physics world: the plane field keeps one
// plane found by a ray cast under it, the mesh field casts per particle.
#pragma once

#include "fx/particles/EffectAlloc.h"
#include "fx/particles/EffectCurves.h"
#include "fx/particles/EffectObjectList.h"

#include "physics/CollisionSystem.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/V4.h"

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

    explicit FieldBase(int32_t fieldType = kEmptyField) : type(fieldType)
    {
        if (fieldType == kDragField)
            vectorFieldType = kAcceleration;
    }

    // Stores the parent (null: none) and recomputes world and inverse, unless
    // the pointer is the one already stored.
    void SetParentXform(const VintraMath::Mat44* parentMatrix);
    // A local vector d at world point p turned and scaled into world space.
    VintraMath::V4 directionToWorld(const VintraMath::V4& p, const VintraMath::V4& d) const;

    // The per-frame update on the main thread, after the transform was
    // refreshed: only a collision-plane field does work here.
    static void update(FieldBase* field);
    // Applies the field to particles 0 … count − 1 by its vector-field type;
    // returns count. step holds the time step in x, y and z.
    static int32_t apply(FieldBase* field, VintraMath::V4* velocities, const VintraMath::V4* positions, int32_t count,
                         const VintraMath::V4& step);
    // The field's vector for one particle.
    static VintraMath::V4 value(FieldBase* field, const VintraMath::V4& position, const VintraMath::V4& velocity,
                                const VintraMath::V4& step);

    AnimatedXform xform;
    int32_t type;
    bool ignoreParent = true;
    uint32_t exposedNameCrc = 0;
    int32_t vectorFieldType = kVelocity;
    // The parameters of the types made as the base object itself: wind,
    // sum (its sub-fields are borrowed: fields of the same effect whose
    // vector-field types are not used) and drag.
    float speed = 1.0f;
    int32_t sourceType = 0;   // wind: 0 swirl, 1 cylinder, 2 sphere
    EffectObjectList<FieldBase> subFields;
    float drag = 0.0f;
};

class SwirlField : public FieldBase {
public:
    SwirlField() : FieldBase(kSwirlField) {}
    VintraMath::V4 amplitude{1.0f, 1.0f, 1.0f, 1.0f};
    float dimension = 0.5f;
    float lacunarity = 2.0f;
    float timeScale = 0.1f;   // kept from the definition, not read
    int16_t cutoff = 1;
    bool useTime = false;     // kept from the definition, not read
};

class VortexField : public FieldBase {
public:
    VortexField() : FieldBase(kVortexField) {}
    VintraMath::V4 amplitude{1.0f, 1.0f, 1.0f, 1.0f};
};

class RadialField : public FieldBase {
public:
    RadialField() : FieldBase(kRadialField) {}
    VintraMath::V4 amplitude{1.0f, 1.0f, 1.0f, 1.0f};
    bool constant = false;   // no fall-off beyond distance 1
};

class UniformVectorField : public FieldBase {
public:
    UniformVectorField() : FieldBase(kUniformVectorField) {}
    VintraMath::V4 direction{0.0f, 0.0f, 0.0f, 0.0f};
};

class WindField : public FieldBase {
public:
    enum Source : int32_t { kSwirl = 0, kCylinder = 1, kSphere = 2 };
    WindField() : FieldBase(kWindField) {}
};

class NoiseField : public FieldBase {
public:
    NoiseField() : FieldBase(kNoiseField) {}
    bool constantMagnitude = true;   // kept; the direction is always normalised
    VintraMath::V4 amplitude{1.0f, 1.0f, 1.0f, 1.0f};

    // The gradient noise of one lane at a local point, and its tables.
    static float Noise(float x, float y, float z);
    static const uint8_t* Permutation();           // 256 entries
    static const VintraMath::V4* Gradients();      // 256 vectors of length 1.27017
};

class SumField : public FieldBase {
public:
    SumField() : FieldBase(kSumField) {}
};

class DragField : public FieldBase {
public:
    DragField() : FieldBase(kDragField) {}
    static VintraMath::V4 value(const FieldBase* field, const VintraMath::V4& velocity, const VintraMath::V4& step);
    // The alternating offset every drag evaluation adds (−, +, −, …).
    static VintraMath::V4& TinySquareWave();
};

class PointAttractorField : public FieldBase {
public:
    PointAttractorField() : FieldBase(kPointAttractorField) {}
    VintraMath::V4 point{0.0f, 0.0f, 0.0f, 0.0f};   // in the field's local frame
    VintraMath::V4 amount{0.0f, 0.0f, 0.0f, 0.0f};
};

class RandomNumberField : public FieldBase {
public:
    RandomNumberField();   // seeded from the effects' four-lane generator
    bool constantMagnitude = true;   // kept, not read
    uint32_t seed = 0;
    VintraMath::V4 amplitude{1.0f, 1.0f, 1.0f, 1.0f};
};

// The ray cast the collision fields use and the renderer frame id that paces
// the plane search; both replaceable (tests script them).
using CollisionRayCastFn = bool (*)(const MorvekPhysics::CastInput& input, CollisionSystem::CollisionResult& out);
using FrameIdFn = uint32_t (*)();
CollisionRayCastFn& CollisionFieldRayCast();   // default: CollisionSystem::RayCastClosest
FrameIdFn& CollisionFieldFrameId();            // default: the renderer's current frame id (0 without one)

// The bounce: v + (−(1 + D) v_n − F v_t) / dt for surface normal n; zero
// for a step of 0.
VintraMath::V4 CollisionResponse(const VintraMath::V4& normal, const VintraMath::V4& velocity, float dt,
                                 const VintraMath::V4& damping, const VintraMath::V4& friction);

class CollisionPlaneField : public FieldBase {
public:
    static constexpr uint32_t kMinInterval = 2, kMaxInterval = 60, kMissInterval = 20;
    static constexpr float kCastDepth = 50.0f;

    CollisionPlaneField() : FieldBase(kCollisionPlaneField) { vectorFieldType = kAcceleration; }
    // Casts 50 units straight down from the field's world position when the
    // renderer's frame id has reached the next update frame; keeps the
    // plane hit (a far plane on a miss) and paces the next cast.
    static void update(CollisionPlaneField* field);
    // The response for a particle that reaches the plane within the step.
    VintraMath::V4 value(const VintraMath::V4& p, const VintraMath::V4& v, float dt) const;

    VintraMath::V4 damping{1.0f, 1.0f, 1.0f, 1.0f};
    VintraMath::V4 friction{1.0f, 1.0f, 1.0f, 1.0f};
    VintraMath::V4 plane{0.0f, 1.0f, 0.0f, 0.0f};   // unit normal, d: n·q + d = 0
    VintraMath::V4 lastCastOrigin{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t nextUpdateFrame = 0;
    uint32_t updateInterval = kMinInterval;
};

class CollisionMeshField : public FieldBase {
public:
    CollisionMeshField() : FieldBase(kCollisionMeshField) { vectorFieldType = kAcceleration; }
    // One ray from p along v × dt; the response off the surface hit when the
    // particle moves into it.
    VintraMath::V4 value(const VintraMath::V4& p, const VintraMath::V4& v, float dt) const;

    VintraMath::V4 damping{1.0f, 1.0f, 1.0f, 1.0f};
    VintraMath::V4 friction{1.0f, 1.0f, 1.0f, 1.0f};
};

// The estimates the particle code uses: the fast reciprocal and reciprocal
// square root, each refined by one Newton–Raphson step.
float FxRecip(float x);
float FxLength3(const VintraMath::V4& v);   // exactly 0 for a zero vector

} // namespace Morvek::fx
