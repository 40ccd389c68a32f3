/*
 * Computes three-component noise vectors from a fixed table of signed bytes. A lattice point and a
 * time select two table entries, which are blended over time; fluidnoise blends the eight corners
 * of the cell around a position, and fluidFractal sums that over octaves. No function keeps state
 * between calls, so equal inputs give equal results.
 */
#include "JovTech/Core/LibJOV/math/Noise.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace VintraMath {

namespace {

// The table is built at compile time from a fixed linear congruential
// sequence, so every build holds the same table.
constexpr std::array<int8_t, kNoiseTableSize * 3> MakeNoiseTable() {
    std::array<int8_t, kNoiseTableSize * 3> table{};
    uint32_t s = 0x2F6B1D35u;
    for (auto& entry : table) {
        s = s * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a sequence repeat after short
        // periods; 0 to 255 becomes -128 to 127.
        entry = int8_t(int32_t(s >> 24) - 128);
    }
    return table;
}

constexpr std::array<int8_t, kNoiseTableSize * 3> kNoiseTable = MakeNoiseTable();

// trunc(v), minus 1 when v < 0, as a wrapping 32-bit lattice coordinate.
uint32_t Lattice(float v) {
    // Exact negative integers also drop by one: -0.5 gives -1, while -2.0 gives -3 with a fraction
    // of 1, which blends fully onto the point at -2.
    double const d = std::trunc(double(v)) - (v < 0.0f ? 1.0 : 0.0);
    if (!(std::fabs(d) < 9.0e18)) return 0;  // NaN or beyond any lattice that matters
    // Going through int64_t wraps modulo 2^32; casting a negative double straight to uint32_t
    // would be undefined.
    return uint32_t(int64_t(d));
}

void LatticeVector(float* out, uint32_t ix, uint32_t iy, uint32_t iz, float t) {
    CalcVectorAtTime(out, int32_t(ix), int32_t(iy), int32_t(iz), t);
}

}  // namespace

// The mask wraps i, negative values included, because the table size is a power of two; k is not
// checked.
int NoiseTableEntry(int i, int k) { return kNoiseTable[size_t(i & (kNoiseTableSize - 1)) * 3 + size_t(k)]; }

void CalcVectorAtTime(float* out, int32_t ix, int32_t iy, int32_t iz, float t) {
    uint32_t const base = uint32_t(ix) + 31u * uint32_t(iy) + 57u * uint32_t(iz) + 27747u;
    uint32_t const n = Lattice(t);
    float const frac = t - float(int32_t(n));
    // The mask is kNoiseTableSize - 1, so both must change together. At the origin with t = 1.5, n
    // is 1 and entries 3262 and 3353 are blended equally.
    size_t const e0 = (base + 91u * n) & 0x1FFFu;
    size_t const e1 = (base + 91u * (n + 1u)) & 0x1FFFu;
    for (size_t k = 0; k < 3; ++k) {
        float const a = kNoiseTable[e0 * 3 + k];
        float const b = kNoiseTable[e1 * 3 + k];
        out[k] = a + (b - a) * frac;
    }
}

void fluidnoise(float* out, float x, float y, float z, float t) {
    uint32_t const lx = Lattice(x), ly = Lattice(y), lz = Lattice(z);
    float const fx = x - float(int32_t(lx)), fy = y - float(int32_t(ly)), fz = z - float(int32_t(lz));
    float corner[8][3];
    for (int c = 0; c < 8; ++c) {
        uint32_t const px = lx + uint32_t(c & 1), py = ly + uint32_t((c >> 1) & 1), pz = lz + uint32_t((c >> 2) & 1);
        float* const v = corner[c];
        // Neighbours of an odd point are all even, so they take plain table vectors and need no
        // recursion.
        if (((px ^ py ^ pz) & 1u) != 0) {
            // Odd points take minus the mean-like sum of their six neighbours.
            static constexpr int kSteps[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
            v[0] = v[1] = v[2] = 0.0f;
            for (auto const& step : kSteps) {
                float n[3];
                LatticeVector(n, px + uint32_t(step[0]), py + uint32_t(step[1]), pz + uint32_t(step[2]), t);
                for (int k = 0; k < 3; ++k) v[k] += n[k];
            }
            for (int k = 0; k < 3; ++k) v[k] *= -1.0f / 6.0f;
        } else {
            LatticeVector(v, px, py, pz, t);
        }
    }
    for (int k = 0; k < 3; ++k) {
        float const x00 = corner[0][k] + (corner[1][k] - corner[0][k]) * fx;
        float const x10 = corner[2][k] + (corner[3][k] - corner[2][k]) * fx;
        float const x01 = corner[4][k] + (corner[5][k] - corner[4][k]) * fx;
        float const x11 = corner[6][k] + (corner[7][k] - corner[6][k]) * fx;
        float const y0 = x00 + (x10 - x00) * fy;
        float const y1 = x01 + (x11 - x01) * fy;
        // A table value of -128 makes the result reach slightly past 1 in magnitude, about 1.008.
        out[k] = (y0 + (y1 - y0) * fz) * 0.007874016f;
    }
}

void fluidFractal(float* out, float x, float y, float z, float t, float decay, float lacunarity, int octaves) {
    float sum[3] = {0.0f, 0.0f, 0.0f};
    float amplitude = 1.0f, frequency = 1.0f;
    float const ratio = std::max(lacunarity, 1e-6f);
    for (int i = 0; i < std::max(1, octaves); ++i) {
        float n[3];
        // Shifting time by 2 per octave makes octaves read different table entries even at the
        // same lattice point.
        fluidnoise(n, x * frequency, y * frequency, z * frequency, float(2 * i) + t);
        for (int k = 0; k < 3; ++k) sum[k] += amplitude * n[k];
        // A decay of 0.25 gives weights 1, 0.75, 0.5625; the sum is not normalised.
        amplitude *= decay >= 1.0f ? 0.0001f : 1.0f - decay;
        frequency *= ratio;
    }
    for (int k = 0; k < 3; ++k) out[k] = sum[k];
}

}  // namespace VintraMath
