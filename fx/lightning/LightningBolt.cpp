/*
 * Supplies random numbers, direction frames, record resets, a search for the cheapest branching
 * point and table-driven noise for bolts. Clearing a bolt gives it a new id and draws new seeds
 * for its noise layers from the shared generator; the noise update later combines seed and elapsed
 * time to pick table rows. Since that generator is shared, one draw more or less changes the
 * values that follow for its other users. The search only reads positions, lengths and links held
 * in the bolts, so these must be current before it runs.
 */
#include "fx/lightning/LightningBolt.h"

#include "JovTech/Core/LibJOV/math/Trig.h"

#include <cmath>

namespace Morvek::fx::Lightning {

using VintraMath::V4;

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// Length and normalisation on x, y, z; a zero vector stays zero.
float BoltLength3(const V4& v)
{
    const float q = VintraMath::V4Dot3(v, v);
    return q > 0.0f ? q * VintraMath::RecipSqrt(q) : 0.0f;
}

V4 BoltNormalise3(const V4& v)
{
    const float q = VintraMath::V4Dot3(v, v);
    return q > 0.0f ? VintraMath::V4Mul(v, VintraMath::V4Splat(VintraMath::RecipSqrt(q))) : v;
}

V4 BoltCross(const V4& a, const V4& b)
{
    return V4(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0.0f);
}

V4 BoltScale(const V4& v, float s) { return VintraMath::V4Mul(v, VintraMath::V4Splat(s)); }

// Counts separately from the effect ids, so a bolt and an effect can carry the same number.
int32_t NextSparkId()
{
    static int32_t uniqueID = 0;
    return uniqueID++;
}

int32_t NextSparkEffectId()
{
    static int32_t uniqueID = 0;
    return uniqueID++;
}

} // namespace

// --- generator -------------------------------------------------------------

int32_t LCG::Next()
{
    // Splitting the state keeps the product within 32 bits: the first term is at most 44487 ·
    // 48271 = 2,147,431,977. The difference can be negative, and adding the modulus brings it back
    // into range. A state of 0 must not be seeded, as it never reaches the normal cycle.
    int32_t s = (state % 44488) * 48271 - (state / 44488) * 3399;
    if (s <= 0)
        s += 2147483647;
    state = s;
    return s;
}

int32_t LCG::RandomInteger(int32_t low, int32_t high)
{
    if (high < low)
        return low;
    Next();
    // 64 bits, because the span of the full int32 range is 2^32. With low 3, high 5 and a new
    // state of 9, the span is 3 and 8 % 3 = 2 gives 5.
    const int64_t span = int64_t(high) - int64_t(low) + 1;
    return int32_t(int64_t(low) + int64_t(state - 1) % span);
}

float LCG::RandomFloat(float low, float high)
{
    Next();
    const float c = float(state - 1) * 4.656613e-10f;
    return low * (1.0f - c) + c * high;
}

int32_t LCG::RandomIndex(int32_t low, int32_t high, float power, const range<float>* skew)
{
    if (low >= high)
        return low;
    if (power == 1.0f && !skew)
        return RandomInteger(low, high);
    // A power above 1 crowds the results towards low: for 0 … 9 with power 2, a draw of 0.5
    // becomes 0.25, and floor(10 · 0.25) picks 2. A draw that rounds to 1 would give cell 10,
    // which the upper clamp turns into 9.
    float c = powf(RandomFloat(0.0f, 1.0f), power);
    if (skew)
        c = (1.0f - c) * skew->minimum + c * skew->maximum;
    const float cells = floorf(float(int64_t(high) - int64_t(low) + 1) * c);
    // A skew outside [0, 1] may push the cell past any integer; clamp as a float first.
    if (!(cells >= 0.0f))
        return low;
    if (cells > float(int64_t(high) - int64_t(low)))
        return high;
    return low + int32_t(cells);
}

LCG& SharedLCG()
{
    static LCG shared;
    return shared;
}

// --- frames ----------------------------------------------------------------

void mat3x3::ConstructFromZ(const V4& z)
{
    Z = BoltNormalise3(z);
    const float ax = std::fabs(Z[0]), ay = std::fabs(Z[1]), az = std::fabs(Z[2]);
    V4 axis(1, 0, 0, 0);
    if (ay < ax && ay < az)
        axis = V4(0, 1, 0, 0);
    else if (az < ax && az < ay)
        axis = V4(0, 0, 1, 0);
    X = BoltNormalise3(BoltCross(axis, Z));
    Y = BoltCross(Z, X);
}

mat3x3 mat3x3::ConstructFromZBasis(const V4& z) const
{
    mat3x3 out;
    out.Z = BoltNormalise3(z);
    const V4 c = BoltCross(Z, out.Z);
    // The cross product's length is the sine of the angle between the old and new Z. Below 0.001
    // it gives no dependable rotation axis, so the other branch rebuilds X and Y from the old Y;
    // for an opposite direction this flips X and keeps Y.
    if (BoltLength3(c) >= 0.001f) {
        const V4 a = BoltNormalise3(c);
        const V4 b = BoltNormalise3(BoltCross(Z, a));
        const V4 d = BoltNormalise3(BoltCross(z, a));
        // Rotates about a: the part along a stays, the part along b moves to d, and the part along
        // the old Z moves to the new one. From the default frame to z = (1, 0, 0), X becomes (0,
        // 0, -1) and Y is unchanged.
        const auto turn = [&](const V4& r) {
            const V4 t = VintraMath::V4Add(BoltScale(a, VintraMath::V4Dot3(r, a)), BoltScale(d, VintraMath::V4Dot3(r, b)));
            return VintraMath::V4Add(t, BoltScale(out.Z, VintraMath::V4Dot3(r, Z)));
        };
        out.X = turn(X);
        out.Y = turn(Y);
    } else {
        out.X = BoltNormalise3(BoltCross(Y, out.Z));
        out.Y = BoltNormalise3(BoltCross(out.Z, out.X));
    }
    return out;
}

// A phi of 0 gives Z whatever theta is; a phi of 90 gives X at theta 0 and Y at theta 90.
V4 mat3x3::ZThetaPhi(float theta, float phi) const
{
    const float t = theta * kDegreesToRadians, p = phi * kDegreesToRadians;
    const V4 around = VintraMath::V4Add(BoltScale(X, cosf(t)), BoltScale(Y, sinf(t)));
    return VintraMath::V4Add(BoltScale(around, sinf(p)), BoltScale(Z, cosf(p)));
}

// --- records ---------------------------------------------------------------

SparkEffect::SparkEffect(int32_t index) : poolIndex(index) { Clear(); }


void SparkEffect::Clear()
{
    uniqueId = NextSparkEffectId();
    definition = nullptr;
    tag = nullptr;
    next = nullptr;
    firstBolt = nullptr;
    markerList = nullptr;
    createdFrame = lastUpdateFrame = -1;
    age = 0.0f;
    explicitLifetime = explicitFade = 0;
    lifetimeParam = fadeParam = fadeValue = 0.0f;
    activeTargets = 0;
    for (TargetSlot& target : targets)
        target.Clear();
    targetsInUse = 0;
}

void TargetSlot::Activate(const V4* sourcePosition, int32_t frame)
{
    // Resets the whole slot first, so an anchor, watch or different kind must be set after this
    // call.
    Clear();
    active = 1;
    createdFrame = frame;
    lifetime = 10000.0f;
    kind = 1;
    reservedB = 1;
    source = sourcePosition;
}

Spark::Spark(int32_t index) : poolIndex(index)
{
    // Clear replaces these seeds, but the two draws still advance the shared generator.
    for (auto& layer : noise) {
        layer.Clear();
        layer.seed = SharedLCG().Next() - 1;
    }
    Clear();
    ClearFrame();
}

// Drops the links without mending the neighbours' or children's, so the bolt must already be out
// of its tree. Ends, vertices and the visible bit are left to ClearFrame; with vertexCount 0 the
// search samples nothing here meanwhile.
int32_t Spark::Clear()
{
    uniqueId = NextSparkId();
    definition = nullptr;
    effect = nullptr;
    parent = nullptr;
    next = nullptr;
    firstChild = nullptr;
    targetSlot = -1;
    attachedNode = nullptr;
    createdFrame = lastUpdateFrame = pointsFrame = -1;
    age = 0.0f;
    branchIndexCopy = -1;
    parentPointIndex = -1;
    branchTargetCount = 0;
    flags &= ~3u;
    for (float& r : random)
        r = 0.0f;
    vertexCount = 0;
    for (auto& layer : noise) {
        layer.Clear();
        layer.seed = SharedLCG().Next() - 1;
    }
    return noise[1].seed;
}

void Spark::ClearFrame()
{
    start = V4(0, 0, 0, 0);
    end = V4(0, 0, 0, 0);
    orientation = mat3x3();
    flags &= ~kFlagVisible;
    vertices = nullptr;
    fade = thicknessFactor = intensityFactor = 0.0f;
    startDistance = startFraction = 0.0f;
    length = 0.0f;
}

// --- air jump --------------------------------------------------------------

void ClosestSparkInfo::Find(Spark* bolt)
{
    for (; bolt && slot; bolt = bolt->firstChild) {
        const SparkDef* def = bolt->definition;
        if (def && def->mTargetType == slot->kind && bolt->vertices) {
            // 100 vertices give a stride of 6 and 17 samples; below 32 vertices each one is tried.
            const int32_t stride = bolt->vertexCount / 16 > 1 ? bolt->vertexCount / 16 : 1;
            for (int32_t v = 0; v < bolt->vertexCount; v += stride) {
                const V4& at = bolt->vertices[v].position;
                const float r = BoltLength3(VintraMath::V4Sub(slot->position, at));
                if (r > def->mAirJumpDistanceMax)
                    continue;
                if (bolt->parent && r > def->mAirJumpDistMaxRelative * bolt->parent->length)
                    continue;
                // The path already travelled from the root plus the weighted gap: resistance 2,
                // gap 5, start distance 30 and running length 10 cost 50.
                float cost = def->mAirJumpResistance * r + (bolt->startDistance + at[3]);
                if (def->mAirJumpRatioSplitExponent > 0.0f) {
                    // Penalises a vertex that lies nearer to its bolt's own end than to the
                    // target: gaps of 6 and 3 with exponent 2 multiply the cost by 4. The fixed
                    // factor avoids dividing by zero at the end itself.
                    const float r0 = BoltLength3(VintraMath::V4Sub(bolt->end, at));
                    if (r > r0)
                        cost *= r0 == 0.0f ? 100000.0f : powf(r / r0, def->mAirJumpRatioSplitExponent);
                }
                // bestCost counts only once bestBolt is set. On equal costs the earlier find
                // stays.
                if (!bestBolt || cost < bestCost) {
                    bestBolt = bolt;
                    bestIndex = def->mSlackosityDivideBy2 ? v / 2 : v;
                    bestCost = cost;
                }
            }
        }
        Find(bolt->next);   // the following siblings and their trees, before this bolt's children
    }
}

// --- noise -----------------------------------------------------------------

jov::vectorAligned<V4>& Noise<V4>::Table()
{
    static jov::vectorAligned<V4> table;
    return table;
}

V4* Noise<V4>::State::Update(float dt, V4* out, float scale)
{
    const int32_t n = sampleCount < 0 ? 0 : sampleCount > kMaxSamples ? kMaxSamples : sampleCount;
    const float amplitude = definition ? scale * definition->mParams.mRange : 0.0f;
    if (amplitude == 0.0f) {
        for (int32_t i = 0; i < n; ++i)
            out[i] = VintraMath::V4Zero();
        return out;
    }
    const Def& def = *definition;
    if (def.mInterpolationPeriod > 0.0f) {
        // Whole periods move on to later rows and the remainder stays as phase: period 0.1, dt
        // 0.25 and phase 0.2 give 2.7, so two steps and phase 0.7.
        const float a = dt / def.mInterpolationPeriod + phase;
        const float whole = floorf(a);
        phase = a - whole;
        timeStep += int32_t(whole);
    }
    const int32_t type = def.mInterpolationType;
    const jov::vectorAligned<V4>& table = Table();
    if ((type < 1 || type > 3) || n == 0 || table.size() < size_t(kTableSize)) {
        for (int32_t i = 0; i < n; ++i)
            out[i] = VintraMath::V4Zero();
        return out;
    }
    const float e = phase * def.mTimeFraction;
    const int32_t s = seed + timeStep;
    int32_t length = 1;
    while (length < n && length < kMaxRowLength)
        length *= 2;
    // Keeps the last sample short of the row's final entry, as each sample also reads the next
    // one: 100 samples use length 128 and step 1.27, ending at 125.73 between entries 125 and 126.
    const float step = float(length - 1) / float(n);
    // For s ≥ 0, rows of length L fill entries 16 L to 32 L − 1, so different lengths never
    // overlap. The pattern repeats after 16 time steps.
    const auto row = [&](int32_t k) { return table.data() + size_t(length) * size_t(((s + k) % 16) + 16); };

    // The blend weights of the rows, by type.
    float w[3] = {amplitude, 0.0f, 0.0f};
    int rows = 1;
    if (type == 2) {
        w[0] = amplitude * (1.0f - e);
        w[1] = e * amplitude;
        rows = 2;
    } else if (type == 3) {
        // These weights sum to the amplitude. At e = 1 they are 0, ½, ½, the same blend the next
        // time step starts with at e = 0, one row further on.
        w[0] = amplitude * (1.0f - e) * (1.0f - e) * 0.5f;
        w[1] = ((1.0f - e) * e + 0.5f) * amplitude;
        w[2] = e * e * 0.5f * amplitude;
        rows = 3;
    }
    const V4* r[3] = {row(0), rows > 1 ? row(1) : nullptr, rows > 2 ? row(2) : nullptr};
    V4 weights[3];
    for (int k = 0; k < rows; ++k)
        weights[k] = VintraMath::V4Splat(w[k]);
    for (int32_t base = 0; base < n; base += 4) {
        const V4 p = VintraMath::V4Mul(V4(float(base), float(base + 1), float(base + 2), float(base + 3)),
                                       VintraMath::V4Splat(step));
        const V4 j = VintraMath::V4Floor(p);
        const V4 f = VintraMath::V4Sub(p, j);
        // The last group may be partial; nothing is written past out[n − 1].
        const int32_t count = n - base < 4 ? n - base : 4;
        for (int32_t lane = 0; lane < count; ++lane) {
            const int32_t at = int32_t(j[lane]);
            const V4 frac = VintraMath::V4Splat(f[lane]);
            V4 sum = VintraMath::V4Zero();
            for (int k = 0; k < rows; ++k) {
                const V4 sample =
                    VintraMath::V4MulAdd(VintraMath::V4Sub(r[k][at + 1], r[k][at]), frac, r[k][at]);
                sum = VintraMath::V4MulAdd(sample, weights[k], sum);
            }
            out[base + lane] = sum;
        }
    }
    return out;
}

} // namespace Morvek::fx::Lightning
