/*
 * Keeps a trail of past positions per live particle and draws it as a strip of quads widened at
 * right angles to a camera row. UpdateRibbonData pushes the current positions into the history and
 * leaves the segment total in ribbonSegmentCount; DrawParticleRibbons sizes its batch from that
 * total, so the update has to run first. Both find particle i at i × ribbonLength, newest point
 * first, with the point count in the fourth lane of slot 0.
 */
#include "fx/particles/Bucket.h"
#include "fx/particles/EffectSubmit.h"

#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"

#include <algorithm>

namespace Morvek::fx {

using VintraMath::V4;

namespace {

// Compared with a squared length, so edges up to about 0.000345 units keep their tiny raw
// difference and the ribbon collapses there instead of a reciprocal root being taken near zero.
constexpr float kRibbonEpsilon = 1.1920929e-07f;

// The edge direction, unit length when it is longer than the epsilon.
V4 RibbonDirection(const V4& from, const V4& to)
{
    const V4 d = VintraMath::V4Sub(to, from);
    const float lengthSq = VintraMath::V4Dot3(d, d);
    return lengthSq > kRibbonEpsilon ? VintraMath::V4Mul(d, VintraMath::V4Splat(ApproxRsqrt(lengthSq))) : d;
}

VintraMath::Vec4 RibbonVec(const V4& v) { return VintraMath::Vec4(v[0], v[1], v[2], 1.0f); }

} // namespace

void BucketSharedData::UpdateRibbonData(const V4* positions, V4* history)
{
    const int32_t L = ribbonLength;
    if (L == 0 || !history)
        return;
    uint32_t total = 0;
    for (int32_t i = 0; i < liveCount; ++i) {
        V4* H = history + size_t(i) * size_t(L);
        const int32_t old = int32_t(H[0][3]);
        const int32_t n = std::min(old + 1, L);
        // Copying starts at the old end so no point is overwritten before it has moved. With L = 8
        // and 3 stored points, slots 0 to 4 move up one; with 8 stored, j is 6 and slot 7 drops
        // out. L − 2 keeps H[k + 1] inside this particle's slots.
        const int32_t j = std::min(std::max(n, 2), L - 2);
        for (int32_t k = j; k >= 0; --k)
            H[k + 1] = H[k];
        H[0] = V4(positions[i][0], positions[i][1], positions[i][2], float(n));
        total += uint32_t(n - 1);
    }
    ribbonSegmentCount = total;
}

void DrawParticleRibbons(void*, const BucketSharedData& bucket, AssetCatalogItem* material, const V4&, const V4&,
                         const V4& cameraRow2, const V4& colour, float taper, float width, float sortBias)
{
    const int32_t L = bucket.ribbonLength;
    const uint32_t segments = bucket.ribbonSegmentCount;
    if (L == 0 || !bucket.ribbon || segments == 0)
        return;
    // The batch takes every segment or the pass's ribbons wait for the next frame.
    if (uint64_t(segments) * 4u > 0xFFFFFFFFull)
        return;
    const uint32_t batch = DrawBegin("ParticleRibbon", kPrimitiveQuadList, kDrawFormatTextured, 4u * segments, segments,
                                     material, false, nullptr, 0, nullptr, sortBias - 1.0f, false, 0xFFFFFFFFu, 0xFFFFFFFFu);
    if (batch == 0)
        return;
    static const D3DXVECTOR2 kUv[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    uint32_t written = 0;
    for (int32_t i = 0; i < bucket.liveCount && written < segments; ++i) {
        const V4* H = bucket.ribbon + size_t(i) * size_t(L);
        const int32_t n = std::min(int32_t(H[0][3]), L);
        if (n < 2)
            continue;
        const float recip = 1.0f / H[0][3];
        const V4 C = VintraMath::V4Mul(bucket.color.curve.Eval(bucket.birth[i]), colour);
        // Runs from (n − 1) / n at the head to 0 at the tail: 0.75, 0.5, 0.25, 0 for four points.
        // Taper 1 scales the width by its square, taper 0 keeps full width, and alpha fades with
        // it either way.
        auto f = [&](int32_t k) { return float(n - 1 - k) * recip; };
        auto halfWidth = [&](int32_t k) { return width * (taper * f(k) * f(k) + 1.0f - taper); };
        auto colourAt = [&](int32_t k) {
            return PackColour(VintraMath::Vec4(C[0] * C[0], C[1] * C[1], C[2] * C[2], C[3] * f(k)));
        };
        V4 s = VintraMath::V4Cross3(cameraRow2, RibbonDirection(H[0], H[1]));
        V4 a = VintraMath::V4MulAdd(s, VintraMath::V4Splat(halfWidth(0)), H[0]);
        V4 b = VintraMath::V4Sub(H[0], VintraMath::V4Mul(s, VintraMath::V4Splat(halfWidth(0))));
        uint32_t previous = colourAt(0);
        for (int32_t k = 1; k < n && written < segments; ++k) {
            s = VintraMath::V4Cross3(cameraRow2, RibbonDirection(H[k - 1], H[k]));
            const float w = halfWidth(k);
            const V4 a2 = VintraMath::V4MulAdd(s, VintraMath::V4Splat(w), H[k]);
            const V4 b2 = VintraMath::V4Sub(H[k], VintraMath::V4Mul(s, VintraMath::V4Splat(w)));
            const uint32_t next = colourAt(k);
            const VintraMath::Vec4 p[4] = {RibbonVec(a), RibbonVec(b), RibbonVec(b2), RibbonVec(a2)};
            const uint32_t c[4] = {previous, previous, next, next};
            DrawQuad(p, kUv, c);
            ++written;
            // The next quad starts on this quad's end corners and colour, so the strip has no gaps
            // at bends.
            a = a2;
            b = b2;
            previous = next;
        }
    }
    DrawEnd(false, batch);
}

} // namespace Morvek::fx
