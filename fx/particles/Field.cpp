/*
 * Works out the push a force field gives each particle and adds it to the particle's velocity. The
 * apply loop sends each particle through one switch on the field type, which first maps the
 * position into the field's local space. Shapes computed there return to world space through
 * directionToWorld, while drag and the collision fields work on world values. Sum fields re-enter
 * the same switch for their members. The collision plane is found by a cast in update and reused
 * between casts, whereas the mesh field casts for each particle. Noise tables, drag wave and the
 * two replaceable callbacks are shared by all fields.
 */
#include "fx/particles/Field.h"
#include "fx/particles/ParticleMath.h"

#include "JovTech/Core/LibJOV/math/Noise.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace Morvek::fx {

using VintraMath::V4;

namespace {

constexpr float kFloatEpsilon = 1.1920929e-7f;

V4 FieldScale3(const V4& v, float s) { return VintraMath::V4Mul(v, VintraMath::V4Splat(s)); }

// v / |v|; a zero vector stays zero.
V4 FieldNormalise(const V4& v)
{
    const float len = FxLength3(v);
    return len > 0.0f ? FieldScale3(v, FxRecip(len)) : VintraMath::V4Zero();
}

V4 FieldWithW(const V4& v, float w) { return V4(v[0], v[1], v[2], w); }

// Flow of a spherical vortex of radius 1 about the local y axis, as a part along the radius (a)
// and a part along the polar angle (b). The inner and outer formulas both give a = -0.4 and b =
// -0.2 at r = 1, so the flow has no jump at the surface.
V4 FieldVortex(const V4& L)
{
    const V4 yHat(0.0f, 1.0f, 0.0f, 0.0f);
    const float r = FxLength3(L);
    // The centre has no radial direction, so the limit of the inner formula is returned: a = -1
    // and b = 1 add up to straight down from every side.
    if (r <= 1e-6f)
        return V4(0.0f, -1.0f, 0.0f, 0.0f);
    const V4 er = FieldScale3(FieldWithW(L, 0.0f), 1.0f / r);
    const float cosTheta = er[1];
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    V4 ephi = VintraMath::V4Cross3(yHat, er);
    const float ephiLength = FxLength3(ephi);
    // On the y axis the cross product vanishes and cannot be normalised. sinTheta vanishes there
    // too, so the polar part drops out of the sum.
    if (ephiLength > 1e-6f)
        ephi = FieldScale3(ephi, 1.0f / ephiLength);
    const V4 etheta = VintraMath::V4Cross3(ephi, er);
    float a, b;
    if (r < 1.0f) {
        a = -0.2f * (5.0f - 3.0f * r * r);
        b = 0.2f * (5.0f - 6.0f * r * r);
    } else {
        const float r3 = r * r * r;
        a = -0.4f / r3;
        b = -0.2f / r3;
    }
    return VintraMath::V4Add(FieldScale3(er, a * cosTheta), FieldScale3(etheta, b * sinTheta));
}

V4 FieldRadial(const RadialField* f, const V4& p, const V4& L)
{
    const float r = FxLength3(L);
    if (r < kFloatEpsilon)
        return VintraMath::V4Zero();
    // Full strength up to radius 1, then inverse square: r = 2 gives 0.25. The amplitude is
    // applied after the turn to world space, so its components act along the world axes.
    const float falloff = (f->constant || r < 1.0f) ? 1.0f : 1.0f / (r * r);
    const V4 dir = f->directionToWorld(p, FieldScale3(FieldWithW(L, 0.0f), 1.0f / r));
    return VintraMath::V4Mul(f->amplitude, FieldScale3(dir, falloff));
}

V4 FieldWind(const FieldBase* f, const V4& p, const V4& L)
{
    if (f->speed < 1e-5f)
        return VintraMath::V4Zero();
    V4 d;
    // Swirl circles the local x axis, cylinder points away from that axis and sphere away from the
    // origin. The direction is normalised afterwards, so distance does not change the strength.
    switch (f->sourceType) {
    case WindField::kSwirl: d = V4(0.0f, L[2], -L[1], 0.0f); break;
    case WindField::kCylinder: d = V4(0.0f, L[1], L[2], 0.0f); break;
    case WindField::kSphere: d = FieldWithW(L, 0.0f); break;
    default: return VintraMath::V4Zero();
    }
    return FieldScale3(f->directionToWorld(p, FieldNormalise(d)), f->speed);
}

V4 FieldNoise(const NoiseField* f, const V4& p, const V4& L)
{
    const float x = L[0], y = L[1], z = L[2];
    // One noise function sampled at shifted points gives the three components, and normalising
    // keeps only their direction. The shifts are whole numbers, so at whole coordinates all three
    // samples are 0 and the field gives nothing.
    const V4 n(NoiseField::Noise(x, y, z), NoiseField::Noise(x + 7.0f, y, z + 3.0f), NoiseField::Noise(x + 14.0f, y, z + 6.0f),
               0.0f);
    return VintraMath::V4Mul(f->directionToWorld(p, FieldNormalise(n)), f->amplitude);
}

V4 FieldPointAttractor(const PointAttractorField* f, const V4& p, const V4& L, float dt)
{
    const VintraMath::Mat44& w = f->xform.world;
    const V4 scale(FxLength3(w.RowV4(0)), FxLength3(w.RowV4(1)), FxLength3(w.RowV4(2)), 0.0f);
    // A zero step has no per-step limit on the pull (and no 1/0).
    const float recipDt = dt > 0.0f ? FxRecip(dt) : FLT_MAX;
    // The cap of 1/dt keeps a velocity field from overshooting the point. At dt = 0.02 the factor
    // is at most 50, so a particle 0.1 away gets a push of at most 5, which covers just that 0.1
    // in one step.
    const V4 factor = VintraMath::V4Min(VintraMath::V4Splat(recipDt), VintraMath::V4Mul(scale, f->amount));
    const V4 toPoint = FieldWithW(VintraMath::V4Sub(f->point, L), 0.0f);
    return f->directionToWorld(p, VintraMath::V4Mul(toPoint, factor));
}

float FieldSeedFloat(uint32_t& seed)
{
    // The top 23 bits become the mantissa of a float in 2 … 4 (4 excluded), so the result lies in
    // -1 … 1 with 1 excluded. The seed wraps modulo 2^32.
    seed = seed * 1664525u + 1013904223u;
    return VintraMath::BitsFloat((seed >> 9) | 0x40000000u) - 3.0f;
}

V4 FieldRandom(RandomNumberField* f, const V4& p)
{
    // Each evaluation advances the field's own seed by three draws, so a particle's value depends
    // on how many evaluations came before it.
    const float r0 = FieldSeedFloat(f->seed);
    const float r1 = FieldSeedFloat(f->seed);
    const float r2 = FieldSeedFloat(f->seed);
    return VintraMath::V4Mul(f->directionToWorld(p, FieldNormalise(V4(r0, r1, r2, 0.0f))), f->amplitude);
}

// The sum's depth is bounded, so a list that holds its own sum ends.
constexpr int kMaxSumDepth = 16;

V4 FieldValueAt(FieldBase* field, const V4& p, const V4& v, const V4& step, int depth);

V4 FieldSum(FieldBase* f, const V4& p, const V4& v, const V4& step, int depth)
{
    V4 sum = VintraMath::V4Zero();
    if (depth >= kMaxSumDepth)
        return sum;
    // Members get the world position and use their own transforms. Their own vectorFieldType is
    // not consulted; the type of the field given to apply decides how the whole sum is added.
    for (int32_t i = 0; i < f->subFields.Count(); ++i)
        if (FieldBase* sub = f->subFields.At(i))
            sum = VintraMath::V4Add(sum, FieldValueAt(sub, p, v, step, depth + 1));
    return sum;
}

V4 FieldValueAt(FieldBase* field, const V4& p, const V4& v, const V4& step, int depth)
{
    const float dt = step[0];
    const V4 L = ParticleMapPoint(field->xform.inverseWorld, p);
    switch (field->type) {
    case FieldBase::kSwirlField: {
        const auto* f = static_cast<const SwirlField*>(field);
        float n[3];
        VintraMath::fluidFractal(n, L[0], L[1], L[2], 0.0f, f->dimension, f->lacunarity, std::max<int>(1, f->cutoff));
        // Here and in the vortex the amplitude is applied before the turn to world space, so it
        // scales along the field's local axes.
        return field->directionToWorld(p, VintraMath::V4Mul(f->amplitude, V4(n[0], n[1], n[2], 0.0f)));
    }
    case FieldBase::kVortexField: {
        const auto* f = static_cast<const VortexField*>(field);
        return field->directionToWorld(p, VintraMath::V4Mul(f->amplitude, FieldVortex(L)));
    }
    case FieldBase::kRadialField: return FieldRadial(static_cast<const RadialField*>(field), p, L);
    case FieldBase::kUniformVectorField:
        return field->directionToWorld(p, static_cast<const UniformVectorField*>(field)->direction);
    case FieldBase::kWindField: return FieldWind(field, p, L);
    case FieldBase::kNoiseField: return FieldNoise(static_cast<const NoiseField*>(field), p, L);
    case FieldBase::kSumField: return FieldSum(field, p, v, step, depth);
    case FieldBase::kDragField: return DragField::value(field, v, step);
    case FieldBase::kPointAttractorField:
        return FieldPointAttractor(static_cast<const PointAttractorField*>(field), p, L, dt);
    case FieldBase::kRandomNumberField: return FieldRandom(static_cast<RandomNumberField*>(field), p);
    case FieldBase::kCollisionPlaneField: return static_cast<const CollisionPlaneField*>(field)->value(p, v, dt);
    case FieldBase::kCollisionMeshField: return static_cast<const CollisionMeshField*>(field)->value(p, v, dt);
    default: return VintraMath::V4Zero();
    }
}

// Tables of the gradient noise: a fixed permutation and fixed gradients;
// the first entries are the authored ones, the rest come from a fixed
// generator so every run builds the same tables.
struct FieldNoiseTables {
    uint8_t perm[256];
    V4 grad[256];

    FieldNoiseTables()
    {
        static const uint8_t head[8] = {225, 155, 210, 108, 175, 199, 221, 144};
        static const float headGrad[3][3] = {
            {0.788314f, -0.627167f, -0.773665f}, {0.835654f, 0.069542f, 0.954034f}, {0.862828f, -0.309454f, 0.879260f}};
        bool used[256] = {};
        for (int i = 0; i < 8; ++i) {
            perm[i] = head[i];
            used[head[i]] = true;
        }
        // The eight head values must stay distinct: only then are exactly 248 values left to fill
        // this array, and perm holds each of 0 … 255 once.
        uint8_t rest[248];
        int n = 0;
        for (int v = 0; v < 256; ++v)
            if (!used[v])
                rest[n++] = uint8_t(v);
        uint32_t seed = 0x2545F491u;
        for (int i = n - 1; i > 0; --i) {
            seed = seed * 1664525u + 1013904223u;
            std::swap(rest[i], rest[(seed >> 8) % uint32_t(i + 1)]);
        }
        for (int i = 0; i < n; ++i)
            perm[8 + i] = rest[i];
        for (int i = 0; i < 3; ++i)
            grad[i] = V4(headGrad[i][0], headGrad[i][1], headGrad[i][2], 0.0f);
        // The seed runs on from the shuffle, so a change in the number of draws there changes
        // these gradients too. Points outside the unit ball are rejected to keep directions even,
        // and very short ones to keep the division well-behaved. The rest are scaled to 1.27017,
        // the length of the three fixed gradients.
        for (int i = 3; i < 256; ++i) {
            float g[3];
            double len = 0.0;
            do {
                for (float& c : g) {
                    seed = seed * 1664525u + 1013904223u;
                    c = float(seed >> 8) / 8388608.0f - 1.0f;
                }
                len = std::sqrt(double(g[0]) * g[0] + double(g[1]) * g[1] + double(g[2]) * g[2]);
            } while (len < 0.1 || len > 1.0);
            const float s = float(1.27017 / len);
            grad[i] = V4(g[0] * s, g[1] * s, g[2] * s, 0.0f);
        }
    }
};

const FieldNoiseTables& NoiseTables()
{
    static const FieldNoiseTables tables;
    return tables;
}

// The slope is 0 at both ends, so neighbouring noise cells join without a crease; 0.25 gives
// 0.15625.
float FieldFade(float u) { return u * u * (3.0f - 2.0f * u); }

} // namespace

float FxRecip(float x)
{
#if VINTRAMATH_SSE
    const float r = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x)));
#else
    const float r = 1.0f / x;
#endif
    // One Newton step sharpens the estimate: for x = 3, an r of 0.3 becomes 0.33. x must not be 0,
    // as infinity times 0 gives NaN here, so callers test for it first.
    return r * (2.0f - x * r);
}

float FxLength3(const V4& v)
{
    const float sq = VintraMath::V4Dot3(v, v);
    // A reciprocal root of 0 is not finite, so zero leaves early. Otherwise the length is sq times
    // the refined reciprocal root: sq = 4 with an estimate of 0.49 gives about 1.9988.
    if (sq == 0.0f)
        return 0.0f;
    const float r = ApproxRsqrt(sq);
    return sq * (r * (1.5f - 0.5f * sq * r * r));
}

void FieldBase::SetParentXform(const VintraMath::Mat44* parentMatrix)
{
    if (parentMatrix == xform.parent)
        return;
    xform.parent = parentMatrix;
    xform.UpdateWorld();
}

V4 FieldBase::directionToWorld(const V4& p, const V4& d) const
{
    // Moves the local point by d, maps it back and takes the difference from p. Translation
    // cancels, but rotation and scale stay: under a world scale of 2, a unit direction comes back
    // with length 2.
    const V4 local = VintraMath::V4Add(ParticleMapPoint(xform.inverseWorld, p), d);
    return VintraMath::V4Sub(ParticleMapPoint(xform.world, local), p);
}

void FieldBase::update(FieldBase* field)
{
    if (field && field->type == kCollisionPlaneField)
        CollisionPlaneField::update(static_cast<CollisionPlaneField*>(field));
}

V4 FieldBase::value(FieldBase* field, const V4& position, const V4& velocity, const V4& step)
{
    return FieldValueAt(field, position, velocity, step, 0);
}

int32_t FieldBase::apply(FieldBase* field, V4* velocities, const V4* positions, int32_t count, const V4& step)
{
    // An acceleration is multiplied by the step before it is added, a velocity is added as it is:
    // with a step of 0.02 a value of 10 adds 0.2 or 10. The step must hold dt in x, y and z, since
    // x alone is also read as dt. Any other type leaves the velocities unchanged.
    if (field->vectorFieldType == kAcceleration) {
        for (int32_t i = 0; i < count; ++i)
            velocities[i] = VintraMath::V4MulAdd(step, FieldValueAt(field, positions[i], velocities[i], step, 0), velocities[i]);
    } else if (field->vectorFieldType == kVelocity) {
        for (int32_t i = 0; i < count; ++i)
            velocities[i] = VintraMath::V4Add(velocities[i], FieldValueAt(field, positions[i], velocities[i], step, 0));
    }
    return count;
}

V4& DragField::TinySquareWave()
{
    static V4 wave = V4(VintraMath::BitsFloat(0x057A0000u), VintraMath::BitsFloat(0x057A0000u),
                        VintraMath::BitsFloat(0x057A0000u), 0.0f);
    return wave;
}

V4 DragField::value(const FieldBase* field, const V4& velocity, const V4& step)
{
    V4& wave = TinySquareWave();
    // The wave is shared by all drag fields and changes sign at each evaluation, so its sign
    // depends on the number of earlier calls.
    wave = VintraMath::V4Neg(wave);
    const float dt = step[0];
    // A zero step leaves the velocity as it is (−(k / dt) v would be 0/0).
    if (!(dt > 0.0f))
        return wave;
    // k is the share of the velocity lost in this step, and the limit of 1 stops a particle at
    // most instead of reversing it. With drag 0.5 and dt 0.02, k is 0.3: a velocity of 10 gives
    // -150, which apply turns into -3 for an acceleration field.
    const float k = std::min(1.0f, 30.0f * field->drag * dt);
    return VintraMath::V4Add(FieldScale3(velocity, -k / dt), wave);
}

RandomNumberField::RandomNumberField() : FieldBase(kRandomNumberField)
{
    uint32_t lanes[4];
    // Seeds the field from the shared generator, so separate fields start on different sequences;
    // only the first of the four lanes is used.
    VintraMath::RandomMT4::Next(RandomV4(), lanes);
    seed = lanes[0];
}

float NoiseField::Noise(float x, float y, float z)
{
    const FieldNoiseTables& t = NoiseTables();
    // Floor, unlike a plain cast, also rounds negative coordinates down, which keeps the offsets
    // tx, ty and tz in the cell.
    const float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const int X = int(fx), Y = int(fy), Z = int(fz);
    const float tx = x - fx, ty = y - fy, tz = z - fz;
    float c[2][2][2];
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                // Hashes the cell corner to a gradient. The masks wrap each coordinate, negative
                // ones included, so the pattern repeats every 256 units along each axis. The
                // corner's share is the gradient dotted with the offset from that corner, hence 0
                // at the corner itself.
                const int h = t.perm[(t.perm[(t.perm[(Z + k) & 255] + Y + j) & 255] + X + i) & 255];
                const V4& g = t.grad[h];
                c[k][j][i] = g[0] * (tx - float(i)) + g[1] * (ty - float(j)) + g[2] * (tz - float(k));
            }
    const float u = FieldFade(tx), v = FieldFade(ty), w = FieldFade(tz);
    float yz[2][2];
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            yz[k][j] = c[k][j][0] + (c[k][j][1] - c[k][j][0]) * u;
    const float z0 = yz[0][0] + (yz[0][1] - yz[0][0]) * v;
    const float z1 = yz[1][0] + (yz[1][1] - yz[1][0]) * v;
    return z0 + (z1 - z0) * w;
}

const uint8_t* NoiseField::Permutation() { return NoiseTables().perm; }
const V4* NoiseField::Gradients() { return NoiseTables().grad; }

// ---------------------------------------------------------------------------
// Collision fields

namespace {

bool FieldDefaultRayCast(const MorvekPhysics::CastInput& input, CollisionSystem::CollisionResult& out)
{
    return CollisionSystem::RayCastClosest(input, out);
}

uint32_t FieldRendererFrameId()
{
    const GfxState* gfx = GetGfxState();
    return gfx ? gfx->frameCounter : 0u;
}

constexpr uint32_t kCollisionFilterWord = 0x11BF;

bool FieldCast(const V4& from, const V4& to, const char* name, CollisionSystem::CollisionResult& result)
{
    MorvekPhysics::CastInput input;
    alignas(16) float a[4], b[4];
    VintraMath::V4Store(a, from);
    VintraMath::V4Store(b, to);
    input.SetupInput(a, b, nullptr, kCollisionFilterWord, kCollisionFilterWord, false, name);
    // Clears what an earlier cast may have left, so a caller reads only this cast's hit.
    result.Reset();
    return CollisionFieldRayCast()(input, result);
}

V4 FieldVec(const VintraMath::Vec4& v) { return V4(v.x, v.y, v.z, v.w); }

} // namespace

CollisionRayCastFn& CollisionFieldRayCast()
{
    // Returned by reference so that an assignment replaces the cast for all collision fields at
    // once.
    static CollisionRayCastFn cast = FieldDefaultRayCast;
    return cast;
}

FrameIdFn& CollisionFieldFrameId()
{
    static FrameIdFn frameId = FieldRendererFrameId;
    return frameId;
}

V4 CollisionResponse(const V4& normal, const V4& velocity, float dt, const V4& damping, const V4& friction)
{
    // No step, no time to bounce in (and no 1/0).
    if (!(dt > 0.0f))
        return VintraMath::V4Zero();
    // Callers may pass a whole plane, whose w is its distance term; clearing w keeps that out of
    // the velocity. The normal must have unit length for the split below to hold.
    const V4 n = FieldWithW(normal, 0.0f);
    const V4 vn = FieldScale3(n, VintraMath::V4Dot3(velocity, n));
    const V4 vt = VintraMath::V4Sub(velocity, vn);
    const V4 one = VintraMath::V4Splat(1.0f);
    // The velocity change of the bounce. Damping 0 cancels the motion into the surface and 1
    // returns it in full; friction takes its share of the sliding part. For normal +y, velocity
    // (2, -4, 0), damping 0.5 and friction 0.1, the change is (-0.2, 6, 0).
    const V4 change = VintraMath::V4Sub(VintraMath::V4Neg(VintraMath::V4Mul(VintraMath::V4Add(one, damping), vn)),
                                        VintraMath::V4Mul(friction, vt));
    return VintraMath::V4Add(velocity, FieldScale3(change, FxRecip(dt)));
}

void CollisionPlaneField::update(CollisionPlaneField* field)
{
    const uint32_t now = CollisionFieldFrameId()();
    // Between casts the last plane stays in use, so most of the cost of a ray is spread over
    // updateInterval frames.
    if (field->nextUpdateFrame > now)
        return;
    const V4 o = field->xform.world.RowV4(3);
    CollisionSystem::CollisionResult hit;
    if (FieldCast(o, VintraMath::V4Add(o, V4(0.0f, -kCastDepth, 0.0f, 0.0f)), "Update", hit)) {
        const V4 m = FieldWithW(FieldVec(hit.normal), 0.0f);
        const V4 q = FieldVec(hit.position);
        field->plane = V4(m[0], m[1], m[2], -VintraMath::V4Dot3(m, q));
        const V4 moved = VintraMath::V4Sub(field->lastCastOrigin, o);
        const double e = double(moved[0]) * m[0] + double(moved[1]) * m[1] + double(moved[2]) * m[2];
        // e is how far the field has moved against the normal, towards the surface, since the last
        // cast. Approaching by 0.001 or more halves the interval and anything else doubles it,
        // within the two limits: 8 frames become 4 or 16. A NaN counts as approaching.
        if (e >= 0.001 || std::isnan(e))
            field->updateInterval = std::max(field->updateInterval / 2, kMinInterval);
        else
            field->updateInterval = std::min(field->updateInterval * 2, kMaxInterval);
    } else {
        // Nothing below: a level plane at y = -99999 keeps value working without a special case
        // for a missing hit.
        field->plane = V4(0.0f, 1.0f, 0.0f, 99999.0f);
        field->updateInterval = kMissInterval;
    }
    field->lastCastOrigin = o;
    field->nextUpdateFrame = now + field->updateInterval;
}

V4 CollisionPlaneField::value(const V4& p, const V4& v, float dt) const
{
    const V4 s = FieldScale3(FieldWithW(v, 0.0f), dt);
    const float reach = -plane[3] - VintraMath::V4Dot3(plane, p);   // n·(plane point − p)
    bool hits;
    if (VintraMath::V4Dot3(s, s) > kFloatEpsilon) {
        // The ray parameter as a fraction of the step: t / |s|, free of the length estimate.
        const float fraction = reach / VintraMath::V4Dot3(plane, s);
        // The plane must be crossed within this step. For the plane y = 0, a particle at y = 1
        // falling 1.2 per step has fraction 0.83 and hits; at 0.8 per step it has 1.25 and does
        // not. Motion parallel to the plane divides by 0, and the infinity or NaN fails the test.
        hits = fraction >= 0.0f && fraction < 1.0f;
    } else {
        // Too short to have a direction: the ray points down.
        const float t = reach / -plane[1];
        hits = t >= 0.0f && t < FxLength3(s);
    }
    // Only motion against the normal gets a response, so a particle already leaving the surface is
    // not turned back into it.
    if (hits && VintraMath::V4Dot3(plane, v) < 0.0f)
        return CollisionResponse(plane, v, dt, damping, friction);
    return VintraMath::V4Zero();
}

V4 CollisionMeshField::value(const V4& p, const V4& v, float dt) const
{
    CollisionSystem::CollisionResult hit;
    // Casts along the path of this one step, once per particle and evaluation, so the cost grows
    // with the particle count.
    if (!FieldCast(p, VintraMath::V4MulAdd(v, VintraMath::V4Splat(dt), p), "value", hit))
        return VintraMath::V4Zero();
    const V4 m = FieldWithW(FieldVec(hit.normal), 0.0f);
    if (!(VintraMath::V4Dot3(m, v) < 0.0f))
        return VintraMath::V4Zero();
    return CollisionResponse(m, v, dt, damping, friction);
}

} // namespace Morvek::fx
