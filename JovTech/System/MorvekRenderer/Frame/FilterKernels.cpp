/*
 * Builds small tables of texture-coordinate offsets and Gaussian weights for sampling around a
 * texel, and solves one logarithmic curve equation by bisection. Each weighted kernel zeroes its
 * arrays up to the capacity, writes its taps while summing their weights, then normalizes and
 * scales them. The returned pointer is one past the last weight written, so subtracting the array
 * start gives the tap count. Nothing is kept between calls.
 */
#include "JovTech/System/MorvekRenderer/Frame/FilterKernels.h"

#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

namespace {

constexpr float kMinimumWeightSum = 0.0001f;

void Clear(int capacity, Vec4* offsets, Vec4* weights)
{
    for (int i = 0; i < capacity; ++i) {
        offsets[i] = Vec4(0.0f, 0.0f, 0.0f, 0.0f);
        weights[i] = Vec4(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

void NormalizeAndScale(Vec4* weights, int count, float sum, float scale, bool normalize)
{
    // A sum below the minimum skips the division, which would blow up tiny weights or divide by
    // zero; the scale still applies. After a division the weights add up to scale, not to 1.
    const bool divide = normalize && sum >= kMinimumWeightSum;
    for (int i = 0; i < count; ++i) {
        Vec4& w = weights[i];
        if (divide)
            w = Vec4(w.x / sum, w.y / sum, w.z / sum, w.w / sum);
        w = Vec4(w.x * scale, w.y * scale, w.z * scale, w.w * scale);
    }
}

// Writes the tap at (i, j) texels with its Gaussian weight; returns the weight.
float WriteTap(Vec4* offsets, Vec4* weights, int tap, int i, int j, float du, float dv, float sigma)
{
    const float w = GaussianWeight(float(i), float(j), sigma);
    offsets[tap] = Vec4(float(i) * du, float(j) * dv, 0.0f, 0.0f);
    weights[tap] = SplatVec4(w);
    return w;
}

} // namespace

float GaussianWeight(float x, float y, float sigma)
{
    // The divisor is the one-dimensional Gaussian factor even when both x and y are used, so
    // unnormalized 2D weights don't add up to 1. Sigma must not be zero.
    return std::exp((x * x + y * y) / (-2.0f * sigma * sigma)) / std::sqrt(sigma * 6.2831855f * sigma);
}

Vec4* SampleOffsets2x2(int width, int height, Vec4* offsets)
{
    const float du = 1.0f / float(width), dv = 1.0f / float(height);
    offsets[0] = Vec4(-du, -dv, 0.0f, 0.0f);
    offsets[1] = Vec4(du, -dv, 0.0f, 0.0f);
    offsets[2] = Vec4(-du, dv, 0.0f, 0.0f);
    offsets[3] = Vec4(du, dv, 0.0f, 0.0f);
    return offsets + 4;
}

Vec4* GaussKernel2x2(int width, int height, int capacity, Vec4* offsets, Vec4* weights, float scale, bool normalize,
                     float sigma)
{
    Clear(capacity, offsets, weights);
    const float du = 1.0f / float(width), dv = 1.0f / float(height);
    float sum = 0.0f;
    int tap = 0;
    // The row is the outer loop, which gives the same corner order as SampleOffsets2x2. Four taps
    // are written whatever the capacity, so both arrays need room for four.
    for (int i = -1; i <= 1; i += 2)
        for (int j = -1; j <= 1; j += 2)
            sum += WriteTap(offsets, weights, tap++, j, i, du, dv, sigma);
    NormalizeAndScale(weights, tap, sum, scale, normalize);
    return weights + tap;
}

Vec4* GaussKernelLine(bool horizontal, int size, int capacity, Vec4* offsets, Vec4* weights, float scale,
                      bool normalize, float sigma)
{
    Clear(capacity, offsets, weights);
    const float step = 1.0f / float(size);
    float sum = GaussianWeight(0.0f, 0.0f, sigma);
    offsets[0] = Vec4(0.0f, 0.0f, 0.0f, 0.0f);
    weights[0] = SplatVec4(sum);
    int tap = 1;
    // Taps are added in pairs to keep the kernel symmetric: capacity 8 gives the centre and three
    // pairs, 7 taps, and the eighth entry stays zero.
    for (int k = 1; 2 * k <= capacity - 1; ++k) {
        const float d = float(k) * step;
        const float ahead = GaussianWeight(float(k), 0.0f, sigma);
        const float behind = GaussianWeight(float(-k), 0.0f, sigma);
        offsets[tap] = horizontal ? Vec4(d, 0.0f, 0.0f, 0.0f) : Vec4(0.0f, d, 0.0f, 0.0f);
        weights[tap++] = SplatVec4(ahead);
        offsets[tap] = horizontal ? Vec4(-d, 0.0f, 0.0f, 0.0f) : Vec4(0.0f, -d, 0.0f, 0.0f);
        weights[tap++] = SplatVec4(behind);
        sum += ahead;
        sum += behind;
    }
    NormalizeAndScale(weights, tap, sum, scale, normalize);
    return weights + tap;
}

Vec4* GaussKernelDiamond(int width, int height, int capacity, Vec4* offsets, Vec4* weights, float scale,
                         bool normalize, float sigma)
{
    Clear(capacity, offsets, weights);
    const float du = 1.0f / float(width), dv = 1.0f / float(height);
    float sum = 0.0f;
    int tap = 0;
    for (int j = -2; j <= 2; ++j) {
        for (int k = -2; k <= 2; ++k) {
            // Keeps 1 + 3 + 5 + 3 + 1 = 13 taps of the 5 by 5 grid; both arrays must hold that
            // many.
            if (std::abs(j) + std::abs(k) <= 2)
                sum += WriteTap(offsets, weights, tap++, j, k, du, dv, sigma);
        }
    }
    NormalizeAndScale(weights, tap, sum, scale, normalize);
    return weights + tap;
}

float SolveLogCurveScale(float a, float b)
{
    // For positive a this falls from a towards 0 as r grows, so a positive root needs 0 < b < a.
    // With a = 1, b = 0.5 the bracket becomes 2 to 4 and the root is about 2.51.
    const auto f = [a](float r) { return std::log(a * r + 1.0f) / r; };
    float lo = 0.0f, hi = 1.0f;
    // Without a root (b ≤ 0) the bracket stops doubling before it overflows.
    for (int doublings = 0; b < f(hi) && doublings < 126; ++doublings) {
        lo = hi;
        hi = 2.0f * hi;
    }
    for (int i = 0; i < 30; ++i) {
        const float mid = (lo + hi) * 0.5f;
        if (f(mid) < b)
            hi = mid;
        else
            lo = mid;
    }
    return (lo + hi) * 0.5f;
}

} // namespace Morvek
