// The math library's table of four-lane constants. The vectorised functions
// read these instead of building values. The table is constant-initialised
// (no start-up code runs for it), so it is ready before any static
// initialiser of any other unit can use it.
#pragma once

#include <bit>
#include <cstdint>

#include "JovTech/Core/LibJOV/math/V4.h"

namespace VintraMath {

// Sixteen bytes of constant data that load as a V4.
struct alignas(16) V4Const {
    float f[4];
    // Lets a table entry be passed wherever a V4 is expected. The load relies on the alignment of
    // the struct.
    operator V4() const { return V4Load(f); }
    // The mask keeps the index within the array by wrapping it: lane 5 reads lane 1, and −1 reads
    // lane 3.
    float operator[](int lane) const { return f[lane & 3]; }
};

// Copies the bits without converting the number: 0x3F800000 becomes 1.0f, not 1065353216.0f. Being
// constexpr, it keeps the whole table constant-initialised.
constexpr float BitsToFloat(uint32_t bits) { return std::bit_cast<float>(bits); }
constexpr V4Const MakeV4Const(float x, float y, float z, float w) { return V4Const{{x, y, z, w}}; }
constexpr V4Const MakeV4Const(float all) { return V4Const{{all, all, all, all}}; }
// For lanes that matter as bit patterns. Many of them are not useful as floats: all ones is a NaN,
// so such a lane never compares equal, even to itself.
constexpr V4Const MakeV4ConstBits(uint32_t x, uint32_t y, uint32_t z, uint32_t w) {
    return V4Const{{BitsToFloat(x), BitsToFloat(y), BitsToFloat(z), BitsToFloat(w)}};
}
constexpr V4Const MakeV4ConstBits(uint32_t all) { return MakeV4ConstBits(all, all, all, all); }

inline constexpr uint32_t kAllBits = 0xFFFFFFFFu;

// Values live in the default member initialisers, so the empty braces of gVectorConstants fill the
// whole table. A new entry needs its initialiser here and must be a constant expression.
struct VectorConstants {
    V4Const zero = MakeV4Const(0.0f);
    V4Const one = MakeV4Const(1.0f);
    V4Const minusOne = MakeV4Const(-1.0f);
    V4Const half = MakeV4Const(0.5f);
    V4Const minusHalf = MakeV4Const(-0.5f);
    V4Const quarter = MakeV4Const(0.25f);
    V4Const two = MakeV4Const(2.0f);
    V4Const three = MakeV4Const(3.0f);
    V4Const twoFiftyFive = MakeV4Const(255.0f);
    // As a float this is −0.0, which compares equal to zero; only bitwise operations see the
    // difference. An exclusive-or with it negates each lane.
    V4Const signMask = MakeV4ConstBits(0x80000000u);
    // The complement of signMask: a bitwise and with it clears the sign and leaves the absolute
    // value.
    V4Const magnitudeMask = MakeV4ConstBits(0x7FFFFFFFu);
    V4Const allOnes = MakeV4ConstBits(kAllBits);

    // Lane masks: all ones in the named lanes, zero elsewhere.
    V4Const maskX = MakeV4ConstBits(kAllBits, 0, 0, 0);
    V4Const maskY = MakeV4ConstBits(0, kAllBits, 0, 0);
    V4Const maskZ = MakeV4ConstBits(0, 0, kAllBits, 0);
    V4Const maskW = MakeV4ConstBits(0, 0, 0, kAllBits);
    V4Const maskXY = MakeV4ConstBits(kAllBits, kAllBits, 0, 0);
    // A bitwise and with this turns (1, 2, 3, 4) into (1, 2, 3, 0), the usual way to drop w.
    V4Const maskXYZ = MakeV4ConstBits(kAllBits, kAllBits, kAllBits, 0);
    V4Const maskYZW = MakeV4ConstBits(0, kAllBits, kAllBits, kAllBits);
    V4Const maskZW = MakeV4ConstBits(0, 0, kAllBits, kAllBits);
    V4Const maskXZ = MakeV4ConstBits(kAllBits, 0, kAllBits, 0);
    V4Const maskYZ = MakeV4ConstBits(0, kAllBits, kAllBits, 0);

    V4Const identity0 = MakeV4Const(1.0f, 0.0f, 0.0f, 0.0f);
    V4Const identity1 = MakeV4Const(0.0f, 1.0f, 0.0f, 0.0f);
    V4Const identity2 = MakeV4Const(0.0f, 0.0f, 1.0f, 0.0f);
    V4Const identity3 = MakeV4Const(0.0f, 0.0f, 0.0f, 1.0f);

    // These four are factors to multiply by, unlike signMask, which is a bit pattern: (1, 2, 3, 4)
    // times signX is (−1, 2, 3, 4).
    V4Const signX = MakeV4Const(-1.0f, 1.0f, 1.0f, 1.0f);
    V4Const signY = MakeV4Const(1.0f, -1.0f, 1.0f, 1.0f);
    V4Const signZ = MakeV4Const(1.0f, 1.0f, -1.0f, 1.0f);
    V4Const signW = MakeV4Const(1.0f, 1.0f, 1.0f, -1.0f);

    // 2^-23, the gap between 1 and the next larger float. It is given as bits so that no decimal
    // rounding is involved.
    V4Const epsilon = MakeV4ConstBits(0x34000000u);        // 1.1920929e-7
    V4Const smallestNormal = MakeV4ConstBits(0x00800000u); // 1.1754944e-38
    V4Const largest = MakeV4ConstBits(0x7F7FFFFFu);        // 3.4028235e38
    // Compares unequal to everything, itself included, so it has to be detected with an unordered
    // test and not with equality.
    V4Const notANumber = MakeV4ConstBits(0x7FC00000u);
    V4Const pi = MakeV4Const(3.14159265f);
    V4Const minusPi = MakeV4Const(-3.14159265f);
    V4Const invPi = MakeV4Const(0.318309886f);
    V4Const twoPi = MakeV4Const(6.28318531f);
    // An angle times this is its number of turns: 7 gives 1.114, and taking off the nearest whole
    // turn leaves 7 − 2π, about 0.717.
    V4Const invTwoPi = MakeV4Const(0.159154943f);
    V4Const halfPi = MakeV4Const(1.57079633f);
    V4Const sqrtHalf = MakeV4Const(0.70710677f);
    V4Const nearOne = MakeV4Const(0.99999f);
    V4Const ln2 = MakeV4Const(0.6931472f);
    V4Const log2e = MakeV4Const(1.442695f);

    // Taylor coefficients: sine −1/3! … 1/13!, cosine −1/2! … 1/12!.
    V4Const sinCoef[6] = {MakeV4Const(-1.0f / 6.0f),       MakeV4Const(1.0f / 120.0f),
                          MakeV4Const(-1.0f / 5040.0f),    MakeV4Const(1.0f / 362880.0f),
                          MakeV4Const(-2.5052108e-8f),     MakeV4Const(1.6059044e-10f)};
    // The leading 1 is not stored; entry k belongs to x^(2k+2). For x = 1 the sum 1 − 0.5 +
    // 0.0416667 − 0.0013889 + 0.0000248 − … gives 0.5403023. A cut-off series loses accuracy as
    // the angle grows, so angles must be reduced first.
    V4Const cosCoef[6] = {MakeV4Const(-0.5f),              MakeV4Const(1.0f / 24.0f),
                          MakeV4Const(-1.0f / 720.0f),     MakeV4Const(1.0f / 40320.0f),
                          MakeV4Const(-2.755732e-7f),      MakeV4Const(2.0876756e-9f)};

    // Minimax coefficients for arc sine and arc tangent.
    V4Const asinCoef[5] = {MakeV4Const(-1.7851819f), MakeV4Const(0.30082718f), MakeV4Const(-0.12586083f),
                           MakeV4Const(0.05037991f), MakeV4Const(-0.010960763f)};
    V4Const atanCoef[7] = {MakeV4Const(-1.7853906f),  MakeV4Const(0.3034602f),   MakeV4Const(-0.13818268f),
                           MakeV4Const(0.077304885f), MakeV4Const(-0.04019275f), MakeV4Const(0.014884655f),
                           MakeV4Const(-0.002680067f)};

    // Byte-permutation patterns for four-lane shuffles.
    V4Const permuteXYZW = MakeV4ConstBits(0x00010203u, 0x04050607u, 0x08090A0Bu, 0x0C0D0E0Fu);
    // Each pattern starts four bytes, one lane, later than the pattern before it.
    V4Const permuteYZWA = MakeV4ConstBits(0x04050607u, 0x08090A0Bu, 0x0C0D0E0Fu, 0x10111213u);
    V4Const permuteZWAB = MakeV4ConstBits(0x08090A0Bu, 0x0C0D0E0Fu, 0x10111213u, 0x14151617u);
    V4Const permuteWABC = MakeV4ConstBits(0x0C0D0E0Fu, 0x10111213u, 0x14151617u, 0x18191A1Bu);

    // Four-lane Mersenne Twister.
    V4Const mtByte1F = MakeV4ConstBits(0x1F1F1F1Fu);
    V4Const mtMatrixA = MakeV4ConstBits(0x9908B0DFu);
    V4Const mtUpperMask = MakeV4ConstBits(0x80000000u);
    // Together with mtUpperMask this covers every bit of a word exactly once.
    V4Const mtLowerMask = MakeV4ConstBits(0x7FFFFFFFu);
    // Integer one. Its bits read as a float are a tiny denormal, so it cannot be exchanged with
    // the entry one.
    V4Const mtOne = MakeV4ConstBits(1u);
    V4Const mtTemperB = MakeV4ConstBits(0x9D2C5680u);
    V4Const mtTemperC = MakeV4ConstBits(0xEFC60000u);
    V4Const mtShift11 = MakeV4ConstBits(11u);
    V4Const mtShift7 = MakeV4ConstBits(7u);
    V4Const mtShift15 = MakeV4ConstBits(15u);
    V4Const mtShift18 = MakeV4ConstBits(18u);
    // A factor that scales a 32-bit word to the range 0 to 1: 2^31 becomes 0.5. The largest words
    // round up to 2^32 when converted to float, so exactly 1.0 can occur.
    V4Const mtTwoToMinus32 = MakeV4ConstBits(0x2F800000u);  // 2^-32

    V4Const quatIdentity = MakeV4Const(0.0f, 0.0f, 0.0f, 1.0f);
};

// Being inline, this is one object shared by every unit that includes the header.
inline constexpr VectorConstants gVectorConstants{};

// Scalar forms of the constants that the scalar code uses.
inline constexpr float kPi = 3.14159265f;
// The scalar values repeat entries of the table by hand, so a change to one must be made to the
// other.
inline constexpr float kTwoPi = 6.28318531f;
inline constexpr float kHalfPi = 1.57079633f;        // 1.5707964
inline constexpr float kInvTwoPi = 0.159154943f;
inline constexpr float kEpsilon = 1.1920929e-7f;     // 0x34000000
inline constexpr float kSmallestNormal = 1.1754944e-38f;
inline constexpr float kLargest = 3.4028235e38f;
inline constexpr float kRadToDeg = 57.295776f;
// 180 times this is close to kPi but need not equal it, so converted angles should be compared
// with a tolerance.
inline constexpr float kDegToRad = 0.017453292f;

}  // namespace VintraMath
