/*
 * Decides which particles of a bucket die at a step and closes the gaps they leave. The apply loop
 * asks one predicate per particle, which picks its test by the eraser's type code. The plane and
 * sphere tests work in the eraser's local space, so they depend on the inverse world matrix that
 * SetParentXform recomputes.
 */
#include "fx/particles/Eraser.h"

#include "fx/particles/Field.h"
#include "fx/particles/ParticleMath.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace Morvek::fx {

using VintraMath::V4;

namespace {

// The swept test over the last thirtieth of a second of the particle's path.
bool EraserSphereHit(const SphereEraser& e, const V4& position, const V4& velocity)
{
    const V4 p1 = ParticleMapPoint(e.xform.inverseWorld, position);
    const V4 u = ParticleTurn(velocity, e.xform.inverseWorld);
    const V4 path = VintraMath::V4Mul(u, VintraMath::V4Splat(1.0f / 30.0f));
    const float length = FxLength3(path);
    if (!(length > 0.0f))
        return false;   // at rest: the path has no direction
    const float r = e.radius[0] * FxLength3(e.xform.world.RowV4(0));
    const V4 p0 = VintraMath::V4Sub(p1, path);
    const V4 d = VintraMath::V4Mul(path, VintraMath::V4Splat(1.0f / length));
    const float b = VintraMath::V4Dot3(d, p0);
    const float c = VintraMath::V4Dot3(p0, p0) - r * r;
    const float disc = b * b - c;
    // The path must head towards the centre or start inside, and its line must meet the sphere.
    // With p0 = (-2, 0, 0), a path of 1.5 along +x and r = 1, b is -2, c is 3 and disc is 1: the
    // entry lies at 1, within 1.5, so it is a hit.
    if (!((b < 0.0f || c <= 0.0f) && disc >= 0.0f))
        return false;
    const float enter = std::max(-b - std::sqrt(disc), 0.0f);
    return enter <= length;
}

bool EraserRemoves(const Eraser& e, float time, float birth, float random, const V4& position, const V4& velocity)
{
    switch (e.type) {
    case Eraser::kAge: return (time - birth) > e.maxAge + random * e.maxAgeVar;   // a NaN keeps the particle
    case Eraser::kXZPlane: return ParticleMapPoint(e.xform.inverseWorld, position)[1] < 0.0f;
    case Eraser::kSphere: return EraserSphereHit(static_cast<const SphereEraser&>(e), position, velocity);
    default: return false;   // heat and unknown codes remove nothing
    }
}

} // namespace

void Eraser::SetParentXform(const VintraMath::Mat44* parentMatrix)
{
    if (parentMatrix == xform.parent)
        return;
    xform.parent = parentMatrix;
    xform.UpdateWorld();
}

int32_t Eraser::apply(Eraser* eraser, float time, int32_t count, float* birth, float* random, V4* positions, V4* velocities,
                      V4* ribbon, int32_t ribbonPoints)
{
    if (eraser->type != kAge && eraser->type != kXZPlane && eraser->type != kSphere)
        return count;
    int32_t i = 0;
    while (i < count) {
        if (!EraserRemoves(*eraser, time, birth[i], random[i], positions[i], velocities[i])) {
            ++i;
            continue;
        }
        // i stays where it is, so the particle moved in from the end is tested next. With count 5
        // and i = 1, particle 4 moves to slot 1 and count becomes 4.
        --count;
        birth[i] = birth[count];
        random[i] = random[count];
        std::swap(positions[i], positions[count]);
        std::swap(velocities[i], velocities[count]);
        // Removing the last particle moves nothing, and memcpy must not be given overlapping
        // ranges.
        if (ribbon && ribbonPoints >= 1 && i != count)
            std::memcpy(static_cast<void*>(ribbon + size_t(i) * size_t(ribbonPoints)),
                        static_cast<const void*>(ribbon + size_t(count) * size_t(ribbonPoints)), sizeof(V4) * size_t(ribbonPoints));
    }
    return count;
}

} // namespace Morvek::fx
