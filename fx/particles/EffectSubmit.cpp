/*
 * Turns the live particles of each bucket into a batch of textured quads, or into transforms for
 * model instances. SubmitEffect pairs passes with buckets, and SubmitBucketPass sorts the
 * particles, sets the matrix, opens a batch and fills a free slot. The kernel,
 * SubmitEffectTask::Execute, runs directly or through the task list and writes the vertices.
 * CollectSubmitResults then closes each finished batch and frees its slot. The slots are shared
 * static state, and a sprite slot stays busy from filling until it is collected.
 */
#include "fx/particles/EffectSubmit.h"

#include "fx/particles/Effect.h"
#include "fx/particles/Eraser.h"
#include "fx/particles/ParticleMath.h"
#include "fx/particles/ParticleSort.h"

#include "JovTech/Core/LibJOV/JovSemaphore.h"
#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"
#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

namespace Morvek::fx {

using VintraMath::V4;

namespace {

// Compared with squared lengths, so vectors shorter than about 0.000345 count as having no
// direction.
constexpr float kSubmitEpsilon = 1.1920929e-07f;

alignas(16) SubmitSlot gSubmitSlots[kSubmitSlots];
// 0 means not worked out yet; SubmitParticleCap fills it in on demand.
int32_t gParticleCap = 0;
bool gSubmitTaskSwitch = false;

// The task form's list and builder, and the tasks queued since their reset.
std::unique_ptr<jov::TaskList> gSubmitTasks;
std::unique_ptr<jov::TaskBuilder> gSubmitBuilder;
uint32_t gSubmitQueued = 0;

V4 SbSplat(float v) { return VintraMath::V4Splat(v); }
V4 SbScale(const V4& v, float s) { return VintraMath::V4Mul(v, SbSplat(s)); }
V4 SbLanes(const V4& v, float w) { return V4(v[0], v[1], v[2], w); }

// v scaled to unit length by the estimate, or the fallback when it is shorter than the epsilon.
V4 SbUnit(const V4& v, const V4& fallback)
{
    const float d = VintraMath::V4Dot3(v, v);
    return d > kSubmitEpsilon ? SbScale(v, ApproxRsqrt(d)) : fallback;
}

// A reciprocal estimate refined by one Newton step.
float SbRecip(float x)
{
    const float e = 1.0f / x;
    return e + e * (1.0f - x * e);
}

// clamp[0] blends between the free value and the limited one: with clamp {1, 5} a value of 7
// becomes 5, with {0, 5} it stays 7.
float SbClamp(const TwoKeysWithVariance& envelope, float v) { return v + envelope.clamp[0] * (std::min(envelope.clamp[1], v) - v); }

// The length of a row over x, y and z: refined reciprocal square root times the squared length; 0 for a zero row.
float SbRowLength(const V4& row)
{
    const float d = VintraMath::V4Dot3(row, row);
    // The early return keeps the reciprocal square root away from zero, where it has no finite
    // value.
    if (d <= 0.0f)
        return 0.0f;
    float e = ApproxRsqrt(d);
    e = e * (1.5f - 0.5f * d * e * e);
    return e * d;
}

V4 SbV4(const VintraMath::Vec4& v) { return V4(v.x, v.y, v.z, v.w); }

// The plane axes across n: R from cross(n, Zr) or, when n is near Zr,
// cross(Yr, n), turned to face the positive side; U = cross(n, R).
void SbNormalAxes(const V4& n, const V4& zr, const V4& yr, const V4& fallbackR, V4& r, V4& u, V4& nOut)
{
    // Within 0.5 either way, unit vectors are at least 60 degrees from parallel, so the cross
    // product with Zr is well conditioned. Nearer to Zr, Yr takes its place.
    const float d = VintraMath::V4Dot3(n, zr);
    float s;
    if (d > -0.5f && d < 0.5f) {
        r = SbUnit(VintraMath::V4Cross3(n, zr), fallbackR);
        s = VintraMath::V4Dot3(n, yr);
    } else {
        r = SbUnit(VintraMath::V4Cross3(yr, n), fallbackR);
        s = d;
    }
    // The flip comes before U is built, so U turns with R and the two keep their handedness around
    // n.
    if (s < 0.0f)
        r = VintraMath::V4Neg(r);
    u = VintraMath::V4Cross3(n, r);
    nOut = n;
}

void SbRotate(V4& r, V4& u, float angle)
{
    float s, c;
    SubmitSinCos(angle, s, c);
    // Both results need the axes as they were before the turn. A quarter turn makes R the old -U
    // and U the old R.
    const V4 r0 = r, u0 = u;
    r = VintraMath::V4Sub(SbScale(r0, c), SbScale(u0, s));
    u = VintraMath::V4Add(SbScale(u0, c), SbScale(r0, s));
}

void SbSize(V4& r, V4& u, float sx, float sy)
{
    // A size of exactly 0 leaves the axis at its present length instead of flattening the quad.
    if (sx != 0.0f)
        r = SbScale(r, sx);
    if (sy != 0.0f)
        u = SbScale(u, sy);
}

uint32_t SbFrameIndex(float frame)
{
    // The negated test also sends NaN to frame 0. Together with the upper limit it keeps the
    // conversion in range, as casting a float outside uint32_t is undefined. Fractions are cut
    // off: 2.9 gives 2.
    if (!(frame > 0.0f))
        return 0;
    if (frame >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return uint32_t(frame);
}

uint32_t SbPack(const V4& c) { return PackColour(VintraMath::Vec4(c[0], c[1], c[2], c[3])); }

// Where the members of one vertex go for the batch's layout.
struct SbLayout {
    // The plain vertex is 12 bytes of position, 4 of colour and 8 of texture coordinates, 24 in
    // all. An offset of -1 marks a member the layout does not have.
    int32_t stride = 24;
    int32_t colour = 12, uv = 16, normal = -1, tangent = -1, binormal = -1, centre = -1, slice = -1;
};

SbLayout SbLayoutFor(bool spriteNormal, bool sliced)
{
    // The offsets must agree with the format bits SubmitBucketPass picks from the same two pass
    // flags. The slice goes at the end of either layout, making 24 bytes into 28 and 72 into 76.
    SbLayout l;
    if (spriteNormal) {
        l.normal = 12;
        l.tangent = 24;
        l.binormal = 36;
        l.colour = 48;
        l.uv = 52;
        l.centre = 60;
        l.stride = 72;
    }
    if (sliced) {
        l.slice = l.stride;
        l.stride += 4;
    }
    return l;
}

void SbPut3(uint8_t* at, const V4& v)
{
    const float f[3] = {v[0], v[1], v[2]};
    std::memcpy(at, f, 12);
}

const UVSprite& SbFullSprite()
{
    // Stands in when a bucket has no sprites. The order matches the corner array in Execute: the
    // first two entries, with v 1, belong to the corners on the minus U side.
    static const UVSprite full = {{{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}}};
    return full;
}

} // namespace

// The mask wraps any index into the array, which requires kSubmitSlots to be a power of two.
SubmitSlot& GetSubmitSlot(int32_t slot) { return gSubmitSlots[slot & (kSubmitSlots - 1)]; }
bool& SubmitTaskSwitch() { return gSubmitTaskSwitch; }

// Integrates a rate that runs from a to b over T and then stays at b, starting from the offset o.
// With o 0, a 2, b 4, T 2 and tau 3 and no clamp, s is 2 and h is 1: 4 + 2 + 4 = 10.
float EnvelopeIntegrated(const TwoKeysWithVariance& envelope, float r, float tau)
{
    const V4 q = VintraMath::V4MulAdd(envelope.variance, SbSplat(r), envelope.base);
    // A final time its variance takes to 0 or below counts as the shortest one.
    const float o = q[0], a = q[1], b = q[2], T = std::max(q[3], TwoKeysWithVariance::kMinFinalTime);
    const float s = std::min(tau, T);
    // The time past T counts for at most another T, so the value stops changing once tau reaches
    // 2T.
    const float h = std::min(T, std::max(0.0f, tau - T));
    const float v = o + a * s + (b - a) * s * s * SbRecip(2.0f * T) + b * h;
    return SbClamp(envelope, v);
}

void SubmitSinCos(float angle, float& s, float& c)
{
    constexpr float kTwoPi = 6.28318530717958647692f, kPi = 3.14159265358979323846f;
    // The series is accurate only near zero, so the angle is first wrapped into -pi to pi. For 2.5
    // pi, turns is 1.75, its fraction 0.75, and x comes to 0.5 pi.
    const float turns = angle * (1.0f / kTwoPi) + 0.5f;
    const float x = (turns - std::floor(turns)) * kTwoPi - kPi;
    const float x2 = x * x;
    // Horner forms of the alternating series to x^13 and x^12.
    s = x * (1.0f + x2 * (-1.0f / 6.0f + x2 * (1.0f / 120.0f + x2 * (-1.0f / 5040.0f + x2 * (1.0f / 362880.0f +
        x2 * (-1.0f / 39916800.0f + x2 * (1.0f / 6227020800.0f)))))));
    c = 1.0f + x2 * (-0.5f + x2 * (1.0f / 24.0f + x2 * (-1.0f / 720.0f + x2 * (1.0f / 40320.0f +
        x2 * (-1.0f / 3628800.0f + x2 * (1.0f / 479001600.0f))))));
}

int32_t SubmitParticleCap()
{
    // The number of particles that fit the draw buffer, worked out once and kept. If the buffer
    // size changes, ResetSubmitParticleCap has to run before the new size is seen.
    if (gParticleCap == 0)
        gParticleCap = int32_t(GetDrawState().bufferSize / kParticleVertexBytes);
    return gParticleCap;
}

void ResetSubmitParticleCap() { gParticleCap = 0; }

// Only looks and does not reserve: the slot counts as free until SubmitBucketPass sets busy.
// Returns -1 when all are taken.
int32_t FindFreeSubmitSlot()
{
    for (int32_t s = 0; s < kSubmitSlots; ++s)
        if (!gSubmitSlots[s].params.busy)
            return s;
    return -1;
}

void CollectSubmitResults()
{
    for (SubmitSlot& slot : gSubmitSlots) {
        if (!slot.result.done)
            continue;
        // The box must reach the batch before it is ended. Clearing done stops the batch from
        // being ended twice, and busy goes last because the slot's params are still read until
        // then.
        DrawUpdatePosMinMax(slot.params.batch, slot.result.boxMin, slot.result.boxMax);
        DrawEnd(false, slot.params.batch);
        slot.result.done = false;
        slot.params.busy = false;
    }
}

void SubmitEffectTask::Execute(SubmitEffectParams& P)
{
    SubmitEffectResult* result = P.result;
    V4 boxMin = SbSplat(FLT_MAX), boxMax = SbSplat(-FLT_MAX);
    if (result)
        result->done = false;
    const EffectSharedData& effect = *P.effect;
    BucketSharedData& bucket = *P.bucket;
    RenderPass& pass = *P.renderPass;
    const int32_t n = P.count;
    const uint32_t flags = bucket.flags;
    const bool world = (flags & BucketSharedData::kWorldSpace) != 0;

    // The product covers all four lanes, so the LOD value fades alpha along with the colour.
    const V4 S = SbScale(VintraMath::V4Mul(SbV4(effect.baseColor), SbV4(effect.colorMultiplier)), effect.lodValue);
    const float t = effect.time;
    const float halfSlice = 0.5f * bucket.flipbook.frameCountRecip;
    // Spreads the sort biases of model instances over less than 1: four particles get 0, 0.25, 0.5
    // and 0.75. Unsorted buckets give them all the same bias.
    const float orderStep = (flags & BucketSharedData::kSortMask) && n > 0 ? 1.0f / float(n) : 0.0f;
    const bool perParticleColour = (flags & BucketSharedData::kColorPerParticle) != 0;
    V4 colour = SbSplat(1.0f);
    uint32_t packed = 0xFFFFFFFFu;
    // A colour shared by the bucket is evaluated once at the effect's time; otherwise the loop
    // evaluates it for each particle.
    if (!perParticleColour) {
        colour = VintraMath::V4Mul(bucket.color.curve.Eval(t), S);
        packed = SbPack(colour);
    }

    // The camera's axes in the particles' space.
    V4 rows[3] = {P.cameraBasis.RowV4(0), P.cameraBasis.RowV4(1), P.cameraBasis.RowV4(2)};
    V4 Q = pass.spriteCenter;
    VintraMath::Mat44 L;
    V4 K = SbSplat(1.0f);
    // For local particles the basis rows carry the effect's scale, which the world matrix applies
    // anyway, so it is divided out here. World-space particles get no such matrix, so the sprite
    // centre is mapped and K brings in the scale.
    if (!world) {
        for (V4& row : rows)
            row = SbScale(row, ApproxRsqrt(VintraMath::V4Dot3(row, row)));
        L = effect.world;
    } else {
        Q = ParticleMapPoint(effect.world, SbLanes(pass.spriteCenter, 1.0f));
        K = V4(SbRowLength(effect.world.RowV4(0)), SbRowLength(effect.world.RowV4(1)), SbRowLength(effect.world.RowV4(2)), 1.0f);
    }
    // The basis takes particle space to camera space, so its columns, gathered across the rows,
    // are the camera's axes seen from the particles.
    const V4 X(rows[0][0], rows[1][0], rows[2][0], rows[0][3]);
    const V4 Y(rows[0][1], rows[1][1], rows[2][1], rows[1][3]);
    const V4 Z(rows[0][2], rows[1][2], rows[2][2], rows[2][3]);
    const V4 Pc = ParticleMapPoint(effect.inverseWorld, SbLanes(P.cameraPos, 1.0f));
    // Pass directions are given in the effect's space. Local buckets are turned by their matrix
    // later, so only world-space buckets need it here, unless the pass ignores the parent
    // transform.
    const bool turnIntoWorld = !pass.ignoreParentXform && world;
    auto intoWorld = [&](const V4& v) { return turnIntoWorld ? ParticleTurn(v, effect.world) : v; };
    V4 Zr(0.0f, 0.0f, 1.0f, 0.0f), Yr(0.0f, 1.0f, 0.0f, 0.0f);
    if (turnIntoWorld) {
        Zr = SbUnit(effect.world.RowV4(2), effect.world.RowV4(2));
        Yr = SbUnit(effect.world.RowV4(1), effect.world.RowV4(1));
    }

    V4 R = X, U = Y, N = Z, A = VintraMath::V4Zero();
    const int32_t alignment = pass.alignment;
    // Axes that depend only on the pass and camera are set up once here. The switch inside the
    // loop handles alignments that need a particle's velocity or position.
    switch (alignment) {
    case kAlignCamera:
        R = VintraMath::V4Mul(X, K), U = VintraMath::V4Mul(Y, K), N = VintraMath::V4Mul(Z, K);
        break;
    case kAlignNormal: {
        V4 nrm = intoWorld(pass.spriteNormal);
        nrm = SbUnit(nrm, nrm);
        SbNormalAxes(nrm, Zr, Yr, X, R, U, N);
        R = VintraMath::V4Mul(R, K), U = VintraMath::V4Mul(U, K), N = VintraMath::V4Mul(N, K);
        break;
    }
    case kAlignAxis:
        A = intoWorld(pass.spriteAxis);
        A = SbUnit(A, A);
        R = VintraMath::V4Mul(X, K), U = VintraMath::V4Mul(Y, K), N = VintraMath::V4Mul(Z, K);
        break;
    case kAlignAxisFast:
        A = intoWorld(pass.spriteAxis);
        A = SbUnit(A, A);
        // Uses the camera's viewing axis for the whole bucket, where kAlignAxis uses the direction
        // from the camera to each particle. When the two directions coincide the cross product
        // vanishes and X steps in.
        R = SbUnit(VintraMath::V4Cross3(Z, A), X);
        U = A;
        N = VintraMath::V4Cross3(R, U);
        R = VintraMath::V4Mul(R, K), U = VintraMath::V4Mul(U, K), N = VintraMath::V4Mul(N, K);
        break;
    default:
        break;
    }
    const float rv = effect.randomValue;
    // Rotation and size shared by the bucket follow the effect's time and random value; the
    // per-particle forms below follow the particle's age and its own random number.
    if ((flags & BucketSharedData::kRotEnabled) && !(flags & BucketSharedData::kRotPerParticle))
        SbRotate(R, U, EnvelopeIntegrated(bucket.rot, rv, t));
    if ((flags & BucketSharedData::kScaleEnabled) && !(flags & BucketSharedData::kScalePerParticle))
        SbSize(R, U, bucket.scaleX.Eval(t, rv), bucket.scaleY.Eval(t, rv));

    const SbLayout layout = SbLayoutFor(pass.needsSpriteNormal, pass.volumeFlipbook);
    // Vertices collect in this aligned buffer and are copied to the batch in blocks, so the buffer
    // must hold at least one quad: 144 bytes for the smallest layout, 456 for the largest.
    alignas(16) uint8_t staging[kSubmitStagingBytes];
    uint32_t staged = 0;
    const uint32_t quadBytes = 6u * uint32_t(layout.stride);
    uint8_t* out = P.vertices;
    const V4 up(0.0f, 1.0f, 0.0f, 0.0f);
    const float life0 = P.ageEraser ? P.ageEraser->maxAge : 0.0f, lifeVar = P.ageEraser ? P.ageEraser->maxAgeVar : 0.0f;

    for (int32_t i = 0; i < n; ++i) {
        // i is the place in drawing order and j the particle's index; without an order array they
        // are the same.
        const int32_t j = bucket.order ? bucket.order[i] : i;
        const V4 p = bucket.pos[j];
        const float r = bucket.rand[j];
        const float age = t - bucket.birth[j];
        const float frame = P.animatedFlipbook ? EnvelopeIntegrated(bucket.flipbookFrame, r, age) : 0.0f;
        const uint32_t frameIndex = SbFrameIndex(frame);

        V4 pr = R, pu = U, pn = N;
        switch (alignment) {
        case kAlignVelocity:
            // A particle at rest has no direction to follow and takes the fixed up axis.
            pu = SbUnit(bucket.vel[j], up);
            pr = SbUnit(VintraMath::V4Cross3(N, pu), X);
            // The normal is rebuilt from the two axes before K stretches them, so it carries no
            // scale.
            pn = VintraMath::V4Cross3(pr, pu);
            pr = VintraMath::V4Mul(pr, K), pu = VintraMath::V4Mul(pu, K);
            break;
        case kAlignAxis: {
            const V4 D = SbUnit(VintraMath::V4Sub(p, Pc), N);
            pr = SbUnit(VintraMath::V4Cross3(D, A), X);
            pu = A;
            pn = VintraMath::V4Cross3(pr, pu);
            pr = VintraMath::V4Mul(pr, K), pu = VintraMath::V4Mul(pu, K);
            break;
        }
        case kAlignCenter:
            // A particle at the centre point keeps the camera's up axis.
            pu = SbUnit(VintraMath::V4Sub(p, Q), Y);
            pr = SbUnit(VintraMath::V4Cross3(N, pu), X);
            pn = VintraMath::V4Cross3(pr, pu);
            pr = VintraMath::V4Mul(pr, K), pu = VintraMath::V4Mul(pu, K);
            break;
        case kAlignVelocityNormal: {
            // A particle at rest lies across the camera's viewing axis.
            V4 nrm = intoWorld(SbUnit(bucket.vel[j], Z));
            nrm = SbUnit(nrm, nrm);
            SbNormalAxes(nrm, Zr, Yr, X, pr, pu, pn);
            pr = VintraMath::V4Mul(pr, K), pu = VintraMath::V4Mul(pu, K);
            break;
        }
        default:
            break;
        }

        // The frame wraps round the sprite list: frame 9 of 4 sprites shows sprite 1.
        const UVSprite& sprite =
            bucket.flipbook.sprites && bucket.flipbook.spriteCount > 0
                ? bucket.flipbook.sprites[frameIndex % uint32_t(bucket.flipbook.spriteCount)]
                : SbFullSprite();
        // Flips swap these pointers, never the coordinates, because the sprite is shared by other
        // particles.
        const float* c[4] = {sprite.uv[0], sprite.uv[1], sprite.uv[2], sprite.uv[3]};

        if (perParticleColour) {
            // With an age eraser the colour runs over the particle's share of its own lifetime:
            // age 1, maxAge 2, variance 1 and r 0.5 give 1 / 2.5 = 0.4. Without one it runs over
            // plain age.
            float u = age;
            if (P.ageEraser)
                u = age / (life0 + r * lifeVar);
            colour = VintraMath::V4Mul(bucket.color.Eval(u, r), S);
            packed = SbPack(colour);
        }
        // Turning has to come before sizing: mixing axes of unequal length would skew the quad.
        if (P.rotationPerParticle)
            SbRotate(pr, pu, EnvelopeIntegrated(bucket.rot, r, age));
        if (P.sizePerParticle)
            SbSize(pr, pu, bucket.scaleX.Eval(age, r), bucket.scaleY.Eval(age, r));
        if (P.randomTextureFlip) {
            const uint8_t flip = bucket.textureFlip;
            auto vertical = [&c] { std::swap(c[0], c[3]), std::swap(c[1], c[2]); };
            auto horizontal = [&c] { std::swap(c[0], c[1]), std::swap(c[2], c[3]); };
            if ((flip == 4 || flip == 5) && r > 0.0f)
                vertical();
            else if ((flip == 6 || flip == 7) && r > 0.0f)
                horizontal();
            else if (flip == 8) {
                // Both tests may apply, giving four outcomes: r 0.7 flips both ways, 0.3 only
                // horizontally, -0.2 only vertically and -0.8 not at all.
                if (r > 0.5f || (r > -0.5f && r <= 0.0f))
                    vertical();
                if (r > 0.0f)
                    horizontal();
            }
        }
        // The anchor is measured along the finished axes, so the offset turns and grows with the
        // quad.
        const V4 C = VintraMath::V4Add(p, VintraMath::V4Add(SbScale(pr, bucket.anchor[0]), SbScale(pu, bucket.anchor[1])));

        if (!P.modelMode) {
            // The half slice puts the coordinate in the middle of a frame: with a reciprocal of
            // 0.125, frame 2 gives 0.25 + 0.0625 = 0.3125.
            const float slice = frame * bucket.flipbook.frameCountRecip + halfSlice;
            const V4 corner[4] = {VintraMath::V4Sub(VintraMath::V4Sub(C, pr), pu), VintraMath::V4Sub(VintraMath::V4Add(C, pr), pu),
                                  VintraMath::V4Add(VintraMath::V4Add(C, pr), pu), VintraMath::V4Add(VintraMath::V4Sub(C, pr), pu)};
            for (const V4& k : corner) {
                boxMin = VintraMath::V4Min(boxMin, k);
                boxMax = VintraMath::V4Max(boxMax, k);
            }
            // Two triangles, 0 1 2 and 3 0 2, share the diagonal from 0 to 2 and wind the same
            // way.
            static constexpr int kCorners[6] = {0, 1, 2, 3, 0, 2};
            for (int v : kCorners) {
                uint8_t* at = staging + staged;
                SbPut3(at, corner[v]);
                std::memcpy(at + layout.colour, &packed, 4);
                std::memcpy(at + layout.uv, c[v], 8);
                if (layout.normal >= 0) {
                    SbPut3(at + layout.normal, pn);
                    SbPut3(at + layout.tangent, pr);
                    SbPut3(at + layout.binormal, pu);
                    SbPut3(at + layout.centre, C);
                }
                if (layout.slice >= 0)
                    std::memcpy(at + layout.slice, &slice, 4);
                staged += uint32_t(layout.stride);
            }
            // Flushes as soon as another quad would not fit, so the next particle can be written
            // without a check.
            if (staged + quadBytes > kSubmitStagingBytes) {
                std::memcpy(out, staging, staged);
                out += staged;
                staged = 0;
            }
            continue;
        }

        // Instances are matched by particle index, not drawing order, so sorting does not hand a
        // particle another model. Particles without an instance are skipped.
        Morvek::ModelInstance* inst = size_t(j) < pass.modelInstances.size() ? pass.modelInstances[size_t(j)] : nullptr;
        if (!inst || !inst->header)
            continue;
        // The mark remembers that the instance is already shown, so Show runs only on the change
        // from hidden.
        if (!(inst->header->flags & RenderPass::kShownMark)) {
            inst->header->flags |= RenderPass::kShownMark;
            Morvek::ModelInstance::Show(inst);
        }
        const float sz = bucket.scaleZ.Eval(age, r);
        const V4 nz = sz == 0.0f ? pn : SbScale(pn, sz);
        // The axes become the rows of the matrix and the anchored centre its translation;
        // multiplying by L then carries a local particle into the world.
        const VintraMath::Mat44 particle(SbLanes(pr, 0.0f), SbLanes(pu, 0.0f), SbLanes(nz, 0.0f), SbLanes(C, 1.0f));
        VintraMath::Mat44 transform;
        VintraMath::Mat44Mul(transform, particle, L);
        inst->header->SetTransformAffine(&transform);
        inst->alphaSortBias = float(i) * orderStep + effect.sortBias;
        if (size_t(j) < pass.instanceColors.size() && pass.instanceColors[size_t(j)])
            *pass.instanceColors[size_t(j)] = VintraMath::Vec4(colour[0], colour[1], colour[2], colour[3]);
    }

    // Model passes have no batch to close, so done stays false, CollectSubmitResults passes over
    // the slot, and the kernel frees it itself.
    if (P.modelMode) {
        if (result)
            result->done = false;
        P.busy = false;
        return;
    }
    if (staged)
        std::memcpy(out, staging, staged);
    // done is set after the box, because CollectSubmitResults reads the box as soon as it finds
    // done set.
    if (result) {
        result->boxMin = boxMin;
        result->boxMax = boxMax;
        result->done = true;
    }
}

void SubmitEffectTask::Main(uintptr_t*)
{
    // Outside a task, or without both local buffers, there is nothing to work on.
    const jov::Task::Context* task = jov::Task::CurrentContext();
    if (!task || !task->slots[0].work || !task->slots[1].work)
        return;
    auto* params = reinterpret_cast<SubmitEffectParams*>(task->slots[0].work);
    SubmitEffectResult* home = params->result;
    // The kernel writes the result into the task's copy, which goes back to the slot.
    params->result = reinterpret_cast<SubmitEffectResult*>(task->slots[1].work);
    Execute(*params);
    // The local result address has meaning only during this run, so the params get their own
    // pointer back.
    params->result = home;
}

void QueueSubmitEffectTask(SubmitEffectParams& params)
{
    if (!gSubmitTasks) {
        gSubmitTasks = std::make_unique<jov::TaskList>(256);
        gSubmitBuilder = std::make_unique<jov::TaskBuilder>(128 * 32);
    }
    // After 128 tasks the queue is drained. The wait comes first because the builder's space may
    // be reused only when no queued task still needs it.
    if (gSubmitQueued >= 128) {
        gSubmitTasks->WaitUntilDone();
        gSubmitTasks->Reset();
        gSubmitBuilder->Rewind();
        gSubmitQueued = 0;
    }
    jov::TaskBuilder& b = *gSubmitBuilder;
    b.BeginTask();
    b.InsertLoadProg<SubmitEffectTask>();
    // Sizes are rounded up to whole 16-byte units: 100 bytes would take 112.
    b.AddLocalBuffer(0, uint32_t((sizeof(SubmitEffectParams) + 15) & ~size_t(15)));
    b.AddLocalBuffer(1, uint32_t((sizeof(SubmitEffectResult) + 15) & ~size_t(15)));
    b.AddInput(0, &params);
    // The result goes in as well as out, so members the kernel leaves alone return unchanged. The
    // params are input only, which suits sprite passes: their busy flag is cleared by
    // CollectSubmitResults, not by the kernel.
    b.AddInput(1, params.result);
    b.AddOutput(1, params.result);
    b.AddRun();
    b.PushTask(*gSubmitTasks);
    ++gSubmitQueued;
    // This program's task lists run in place: the queued kernel runs now, on this thread.
    gSubmitTasks->ExecuteNow();
}

void SubmitBucketPass(EffectSharedData& effect, RenderPass& pass, Bucket& bucket, int32_t passIndex,
                      const VintraMath::Mat44& view, const V4& cameraPos)
{
    const int32_t cap = SubmitParticleCap();
    if (pass.alignment == kAlignInvisible || !pass.material)
        return;
    const int32_t n = std::min(bucket.liveCount, cap);
    if (n <= 0)
        return;
    // Sorting precedes the kernel, which reads bucket.order to decide the drawing sequence.
    bucket.SortParticles(cameraPos, effect.time, bucket.pos, bucket.birth, bucket.rand);
    bucket.drawValues[1] = SbV4(effect.boundsExtents);

    VintraMath::Mat44 basis;
    if (!(bucket.flags & BucketSharedData::kWorldSpace)) {
        DrawSetMatrix(effect.world);
        for (int i = 0; i < 3; ++i) {
            V4 row = VintraMath::V4Zero();
            // Row i becomes the sum of the view rows weighted by world row i, the 3x3 product of
            // world and view. It takes local directions straight to the camera.
            for (int k = 0; k < 3; ++k)
                row = VintraMath::V4MulAdd(SbSplat(effect.world.m[i][k]), view.RowV4(k), row);
            VintraMath::V4Store(basis.m[i], row);
        }
        // The bounds centre is stored in world space, while this batch's vertices are local, so it
        // is mapped back to match them.
        const V4 centre = ParticleMapPoint(effect.inverseWorld, SbLanes(SbV4(effect.boundsCentre), 1.0f));
        bucket.drawValues[0] = V4(centre[0], centre[1], centre[2], effect.boundsCentre.w);
    } else {
        DrawSetMatrixIdentity();
        basis = view;
        bucket.drawValues[0] = SbV4(effect.boundsCentre);
    }

    // A slot is secured before the batch is opened, so giving up after the last attempt leaves no
    // open batch behind. Each retry first collects finished submissions.
    int32_t s = FindFreeSubmitSlot();
    for (int32_t attempt = 0; s < 0; ++attempt) {
        CollectSubmitResults();
        s = FindFreeSubmitSlot();
        if (s >= 0)
            break;
        if (attempt >= kSubmitSlotWaits)
            return;   // four submissions stay in flight: this pass waits for the next frame
        JovSleep(0);
    }

    const bool modelMode = pass.IsModelPass();
    uint32_t batch = 0;
    if (!modelMode) {
        uint32_t format = kSpriteFormat;
        if (pass.needsSpriteNormal)
            format |= kSpriteNormalFormat;
        if (pass.volumeFlipbook)
            format |= kSpriteSliceFormat;
        // The small step per pass keeps passes of one effect in order: sort bias 2 and pass 3 give
        // 2.03.
        batch = DrawBegin("", kPrimitiveQuadList, format, 4u * uint32_t(n), uint32_t(n), pass.material, false, nullptr,
                          bucket.castReflections ? kReflectionBatchFlags : 0u, reinterpret_cast<const float*>(&bucket.drawValues[0]),
                          effect.sortBias + 0.01f * float(passIndex), true, effect.drawMask[0], effect.drawMask[1]);
        // 0 means no batch was opened. The slot is not marked busy yet, so it remains available.
        if (batch == 0)
            return;
    }

    SubmitSlot& slot = gSubmitSlots[s];
    SubmitEffectParams& P = slot.params;
    slot.result.done = false;
    P.cameraBasis = basis;
    P.cameraPos = cameraPos;
    P.result = &slot.result;
    P.effect = &effect;
    P.bucket = &bucket;
    P.renderPass = &pass;
    P.ageEraser = bucket.ageEraser;
    P.count = n;
    P.modelMode = modelMode;
    P.animatedFlipbook = bucket.flipbook.frameCount > 1;
    P.rotationPerParticle = (bucket.flags & BucketSharedData::kRotEnabled) && (bucket.flags & BucketSharedData::kRotPerParticle);
    P.sizePerParticle = (bucket.flags & BucketSharedData::kScaleEnabled) && (bucket.flags & BucketSharedData::kScalePerParticle);
    P.randomTextureFlip = bucket.textureFlip >= 4;
    P.busy = true;
    if (!modelMode) {
        // Batch handles start at 1, with 0 kept for failure, so the index is one lower.
        const DrawBatch& open = GetDrawBatch(batch - 1);
        P.batch = batch;
        P.vertices = open.writePointer;
        P.stride = int32_t(open.stride);
        // Without the task switch the batch is filled and closed at once. With it, more than 5
        // particles go through the task list and fewer run directly, and in both cases the batch
        // stays open until a later CollectSubmitResults.
        if (!gSubmitTaskSwitch) {
            SubmitEffectTask::Execute(P);
            CollectSubmitResults();
        } else if (n > 5) {
            QueueSubmitEffectTask(P);
        } else {
            SubmitEffectTask::Execute(P);
        }
        return;
    }
    P.batch = 0;
    P.vertices = nullptr;
    P.stride = 0;
    SubmitEffectTask::Execute(P);
    // Instances past the drawn count may still be visible from an earlier frame. Only those
    // carrying the mark are hidden, so Hide is not repeated.
    for (int32_t i = n; i < bucket.capacity && size_t(i) < pass.modelInstances.size(); ++i) {
        Morvek::ModelInstance* inst = pass.modelInstances[size_t(i)];
        if (inst && inst->header && (inst->header->flags & RenderPass::kShownMark)) {
            inst->header->flags &= ~RenderPass::kShownMark;
            Morvek::ModelInstance::Hide(inst);
        }
    }
}

void SubmitEffect(void*, Effect& effect, const VintraMath::Mat44& view, const V4& cameraPos, const VintraMath::Mat44*)
{
    for (int i = 0; i < effect.renderPassCount && i < effect.bucketCount; ++i) {
        RenderPass* pass = effect.PassAt(i);
        // A bucket named by the pass takes precedence over the one at the same index.
        Bucket* bucket = pass && pass->bucket ? pass->bucket : effect.BucketAt(i);
        if (bucket && pass)
            SubmitBucketPass(effect, *pass, *bucket, i, view, cameraPos);
    }
}

} // namespace Morvek::fx
