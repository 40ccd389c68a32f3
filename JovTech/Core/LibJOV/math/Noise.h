// Procedural noise for the effects' turbulence: lattice vectors that change
// over time, a divergence-light interpolation of them (fluidnoise), and its
// fractal sum over octaves.
#pragma once

#include <cstdint>

namespace VintraMath {

inline constexpr int kNoiseTableSize = 8192;

// Lane k (0–2) of entry i of the fixed table of signed-byte vectors.
int NoiseTableEntry(int i, int k);

// The lattice point's vector at time t: the table entries for the whole
// times around t, blended linearly. x, y and z of out are written.
void CalcVectorAtTime(float* out, int32_t ix, int32_t iy, int32_t iz, float t);
// Trilinear blend of the lattice vectors around (x, y, z), scaled by 1/127.
void fluidnoise(float* out, float x, float y, float z, float t);
// Sum over octaves of fluidnoise at rising frequency and falling amplitude.
void fluidFractal(float* out, float x, float y, float z, float t, float decay, float lacunarity, int octaves);

}  // namespace VintraMath
