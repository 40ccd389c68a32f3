// The post effects' filter tables and the tone curve's scale solver.
//
// A kernel is two arrays of the same capacity: texture-coordinate offsets
// (x, y, 0, 0) and weights (one value in all four lanes), tap k of one
// matching tap k of the other. Texel steps are step × (1 / size). Every
// builder but SampleOffsets2x2 first clears both arrays over the whole
// capacity. The Gaussian builders divide the taps they write by the sum of
// their weights when asked to normalise and that sum is at least 0.0001,
// then multiply them by the scale. Each builder returns the position just
// behind the last record it wrote.
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

// One value in all four lanes, as a weight or a shader constant.
inline VintraMath::Vec4 SplatVec4(float value) { return VintraMath::Vec4(value, value, value, value); }

// exp((x² + y²) / (−2σ²)) / sqrt(2πσ²), in single precision.
float GaussianWeight(float x, float y, float sigma);

// (∓1/w, −1/h), (∓1/w, +1/h): four offsets, nothing cleared.
VintraMath::Vec4* SampleOffsets2x2(int width, int height, VintraMath::Vec4* offsets);
// The same four taps with Gaussian weights; capacity at least 4.
VintraMath::Vec4* GaussKernel2x2(int width, int height, int capacity, VintraMath::Vec4* offsets,
                                 VintraMath::Vec4* weights, float scale, bool normalize, float sigma);
// Tap 0 at the centre, then +k and −k texels for k = 1 … (capacity − 1) / 2,
// along x when horizontal, else along y; capacity at least 1.
VintraMath::Vec4* GaussKernelLine(bool horizontal, int size, int capacity, VintraMath::Vec4* offsets,
                                  VintraMath::Vec4* weights, float scale, bool normalize, float sigma);
// The 13 taps with |x| + |y| ≤ 2 texels, column by column; capacity at least 13.
VintraMath::Vec4* GaussKernelDiamond(int width, int height, int capacity, VintraMath::Vec4* offsets,
                                     VintraMath::Vec4* weights, float scale, bool normalize, float sigma);

// r > 0 with ln(a·r + 1) / r = b, by doubling a bracket from [0, 1] and
// then 30 halvings; b ≥ a never leaves the first bracket and gives 2^−31.
float SolveLogCurveScale(float a, float b);

} // namespace Morvek
