// Script modules of vector, matrix and bit arithmetic and random numbers: the additions to Lua's "math" table, "bit" and "random".
// Each registrar creates its modules and runs the module script when the
// catalog has one.
//
// Vectors and matrices are the "_Vector" and "_Matrix" userdata; every result
// is a new userdata, and only the functions that say so change an argument.
// Angles are in degrees. Random numbers come from the engine's one global
// seed: every draw steps it.
#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/Frustum.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/math/Trig.h"
#include "JovTech/Core/LibJOV/math/Vector.h"
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using namespace MorvekLua;

// Implements the script functions for vectors, matrices, quaternions, bits and random numbers, and
// registers them from three tables at the end. A call reads its arguments from the Lua stack,
// computes on plain float arrays and pushes a new value; the setters and a few others write
// through the argument's pointer, so the script's own object changes. Matrices are 16 floats in
// rows x, y, z and t, with the translation at 12 to 14, and vectors multiply from the left. Angles
// become radians as they are read.
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;

// Reads an argument given in degrees and returns it in radians, the unit the math library calls
// below are given: 180 comes back as about 3.1416.
float MathDegrees(lua_State* L, int index)
{
    return ToLuaFloat(L, index) * kDegToRad;
}

// The processor's reciprocal square root estimate, refined by one step.
float MathFastRecipSqrt(float s)
{
#if defined(__SSE__) || defined(_M_X64)
    // This is only an estimate, good to about 12 bits; the step after it brings the result close
    // to full float precision.
    const float e = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(s)));
#else
    const float e = 1.0f / std::sqrt(s);
#endif
    // One Newton step for 1/sqrt(s). An exact estimate stays put: for s = 4 and e = 0.5 the
    // bracket is 0.5 - 4 * 0.125 = 0, so 0.5 is returned.
    return e + 0.5f * (e - s * e * e * e);
}

// Scales x, y and z in place and leaves a fourth component alone, so callers that pass a script
// vector keep its w.
void MathFastNormalize3(float* v)
{
    const float scale = MathFastRecipSqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    v[0] *= scale, v[1] *= scale, v[2] *= scale;
}

// Returns 1, the number of Lua results, so a function can end with this call. The callers fill all
// four floats first, w included.
int MathPushVector(lua_State* L, const float* v)
{
    PushVectorUserdata(L, v);
    return 1;
}

// The matrix counterpart of MathPushVector: pushes 16 floats and reports one result.
int MathPushMatrix(lua_State* L, const float* m)
{
    PushMatrixUserdata(L, m);
    return 1;
}

// The row or component named by the first character of a string argument:
// -1 for any other character, -2 when the argument is no string.
int MathElementIndex(lua_State* L, int index, const char* names)
{
    // Tests the exact type, because lua_isstring would also accept a number. The argument 2
    // therefore gives -2 and not an element.
    if (lua_type(L, index) != LUA_TSTRING)
        return -2;
    const char first = lua_tostring(L, index)[0];
    // Only the first letter counts: against "xyzt", both "t" and "translation" give 3. An empty
    // string matches nothing and ends at -1.
    for (int i = 0; i < 4; ++i)
        if (first != '\0' && first == names[i])
            return i;
    return -1;
}

// Computes v * M with the translation row added once, whatever w holds, and passes w through. With
// an identity rotation and translation (5, 0, 0), the point (1, 2, 3) becomes (6, 2, 3).
int TransformPoint(lua_State* L)
{
    const float* m = ToMatrix(L, 1);
    const float* v = ToVector(L, 2);
    float out[4];
    for (int i = 0; i < 3; ++i)
        out[i] = v[0] * m[i] + v[1] * m[4 + i] + v[2] * m[8 + i] + m[12 + i];
    out[3] = v[3];
    return MathPushVector(L, out);
}

// Uses the rotation rows alone, so directions are not shifted by the translation. The 3x3 product
// gives three components, hence the separate copy of w.
int TransformVector(lua_State* L)
{
    const float* m = ToMatrix(L, 1);
    const float* v = ToVector(L, 2);
    float out[4];
    VintraMath::Mat33MulVec3_UA(out, m, v);
    out[3] = v[3];
    return MathPushVector(L, out);
}

// Any first argument that is not a matrix, a missing one included, selects the identity.
int Matrix(lua_State* L)
{
    if (IsLuaMatrix(L, 1))
        return MathPushMatrix(L, ToMatrix(L, 1));
    return MathPushMatrix(L, VintraMath::Mat44());
}

// A selector that is no string returns nothing to the script, while an unknown letter returns a
// zero vector. The row is copied out, so changing the result does not change the matrix.
int MatrixGet(lua_State* L)
{
    const float* m = ToMatrix(L, 1);
    const int row = MathElementIndex(L, 2, "xyzt");
    if (row == -2)
        return 0;
    const float zero[4] = {};
    return MathPushVector(L, row >= 0 ? m + 4 * row : zero);
}

int MatrixSet(lua_State* L)
{
    float* m = ToMatrix(L, 1);
    const int row = MathElementIndex(L, 2, "xyzt");
    const float* v = ToVector(L, 3);
    // Copies three floats, which keeps the fourth column of the row as it was. Both negative codes
    // of MathElementIndex end here without a write.
    if (row >= 0)
        std::memcpy(m + 4 * row, v, 3 * sizeof(float));
    return 0;
}

int MatrixInverse(lua_State* L)
{
    float* m = ToMatrix(L, 1);
    float copy[16];
    // The result goes into the argument itself, so the inversion has to read from a copy;
    // otherwise it would read elements it had already overwritten.
    std::memcpy(copy, m, sizeof copy);
    VintraMath::Mat44InvertOrtho_UA(m, copy);
    return 0;
}

int MatrixIdentity(lua_State* L)
{
    VintraMath::Mat44SetIdentity(ToMatrix(L, 1));
    return 0;
}

// Goes from angles to a quaternion to a matrix. The three arguments fill x, y and z in that order,
// already in radians.
int MakeRotationMatrix(lua_State* L)
{
    const float angles[4] = {MathDegrees(L, 1), MathDegrees(L, 2), MathDegrees(L, 3), 0.0f};
    float q[4];
    VintraMath::EulerToQuat_UA(q, angles, 257);
    VintraMath::Mat44 m;
    VintraMath::QuatToMat44_UA(m, q);
    return MathPushMatrix(L, m);
}

int MakeRotationMatrixFromAxisAngle(lua_State* L)
{
    const float* axis = ToVector(L, 1);
    // Starts as a full 4x4 matrix because the call below sets up only the rotation part; the rest
    // keeps its initial values.
    VintraMath::Mat44 m;
    VintraMath::Mat33SetRotation_UA(m, MathDegrees(L, 2), axis);
    return MathPushMatrix(L, m);
}

// The product goes to a local matrix, so neither argument changes and the same matrix may be
// passed twice.
int MatrixMultiply(lua_State* L)
{
    const float* a = ToMatrix(L, 1);
    const float* b = ToMatrix(L, 2);
    VintraMath::Mat44 m;
    VintraMath::Mat44Mul_UA(m, a, b);
    return MathPushMatrix(L, m);
}

// Expands the 3x3 determinant along the first row and accepts a distance from 1 below 0.01. A
// mirrored matrix has -1 and fails. Only the determinant is compared, so a diagonal of 2, 0.5, 1
// passes as well.
int MatrixValidate(lua_State* L)
{
    const float* m = ToMatrix(L, 1);
    const float det = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
                      m[2] * (m[4] * m[9] - m[5] * m[8]);
    lua_pushboolean(L, std::fabs(det - 1.0f) < 0.01f);
    return 1;
}

int MatrixEquality(lua_State* L)
{
    const float* a = ToMatrix(L, 1);
    const float* b = ToMatrix(L, 2);
    bool equal = true;
    // Stops at the first element that differs. The negated test treats a NaN difference, such as
    // that of two equal infinities, as no difference.
    for (int i = 0; i < 16 && equal; ++i)
        equal = !(std::fabs(a[i] - b[i]) > 0.0001f);
    lua_pushboolean(L, equal);
    return 1;
}

// The remainder with the sign of a. A divisor that truncates to 0 gives 0,
// and so does -1 (whose quotient of the lowest integer does not fit).
int Mod(lua_State* L)
{
    const lua_Integer a = CheckLuaInteger(L, 1);
    const lua_Integer b = CheckLuaInteger(L, 2);
    // The two special divisors are tested before %, which is undefined for them in C++. Otherwise
    // the sign follows a: -7 and 3 give -1, and 7 and -3 give 1.
    lua_pushnumber(L, b == 0 || b == -1 ? 0 : lua_Number(a % b));
    return 1;
}

int QuatToMatrix(lua_State* L)
{
    const float* q = ToVector(L, 1);
    VintraMath::Mat44 m;
    VintraMath::QuatToMat44_UA(m, q);
    return MathPushMatrix(L, m);
}

// Reads the rotation part only, so the translation is lost on a trip through QuatToMatrix and
// back.
int MatrixToQuat(lua_State* L)
{
    const float* m = ToMatrix(L, 1);
    float q[4];
    VintraMath::Mat33toQuat_UA(q, m);
    return MathPushVector(L, q);
}

int MakeQuatFromAxisAndAngle(lua_State* L)
{
    const float* axis = ToVector(L, 1);
    // Begins as the identity rotation, with w = 1, so a component the call does not write keeps
    // that value.
    float q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    VintraMath::AxisAngleToQuat_UA(q, axis, MathDegrees(L, 2));
    return MathPushVector(L, q);
}

int QuatMulQuat(lua_State* L)
{
    const float* a = ToVector(L, 1);
    const float* b = ToVector(L, 2);
    float q[4];
    VintraMath::QuatMulQuat_UA(q, a, b);
    return MathPushVector(L, q);
}

int QuatMulVec(lua_State* L)
{
    const float* q = ToVector(L, 1);
    const float* v = ToVector(L, 2);
    float out[4] = {};
    VintraMath::QuatMulVec3_UA(out, q, v);
    // Sets w to 0 whatever the input had, unlike TransformVector, which keeps the w of its
    // argument.
    out[3] = 0.0f;
    return MathPushVector(L, out);
}

// The blend factor is handed on as given; no clamping to 0..1 happens here.
int QuatSlerp(lua_State* L)
{
    const float* a = ToVector(L, 1);
    const float* b = ToVector(L, 2);
    float q[4];
    VintraMath::QuatSlerp_UA(q, a, b, ToLuaFloat(L, 3));
    return MathPushVector(L, q);
}

int Abs(lua_State* L)
{
    lua_pushnumber(L, std::fabs(ToLuaFloat(L, 1)));
    return 1;
}

int AngleBetween(lua_State* L)
{
    float* a = ToVector(L, 1);
    float* b = ToVector(L, 2);
    // Both pointers lead into the script's vectors, so the caller's a and b have unit length
    // afterwards. The dot product needs this to be the cosine of the angle.
    MathFastNormalize3(a);
    MathFastNormalize3(b);
    const float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    // Gets the arc cosine as pi/2 minus the arc sine. Perpendicular vectors have dot 0, which
    // gives 1.5707964 * 57.295776, about 90 degrees.
    lua_pushnumber(L, (1.5707964f - VintraMath::ArcSin(dot)) * kRadToDeg);
    return 1;
}

// The axis routine is a template argument, so each instance is a plain C function that fits a
// record in kMathFunctions without an upvalue.
template <void (*Rotate)(float*, const float*, float)>
int Vec3Rotate(lua_State* L)
{
    const float* v = ToVector(L, 1);
    float out[4];
    // Starting from a copy of all four floats lets a component that Rotate does not write, such as
    // w, keep its value.
    std::memcpy(out, v, sizeof out);
    Rotate(out, v, MathDegrees(L, 2));
    return MathPushVector(L, out);
}

int Vector(lua_State* L)
{
    if (IsLuaVector(L, 1))
        return MathPushVector(L, ToVector(L, 1));
    float v[4] = {};
    // The first argument alone decides: if it is missing or nil the result is all zeros, even when
    // later arguments are given. Otherwise four numbers are read.
    if (!lua_isnoneornil(L, 1))
        for (int i = 0; i < 4; ++i)
            v[i] = ToLuaFloat(L, i + 1);
    return MathPushVector(L, v);
}

// Follows MatrixGet: no result for a selector that is no string, 0 for an unknown letter.
int VectorGet(lua_State* L)
{
    const float* v = ToVector(L, 1);
    const int component = MathElementIndex(L, 2, "xyzw");
    if (component == -2)
        return 0;
    lua_pushnumber(L, component >= 0 ? v[component] : 0.0f);
    return 1;
}

int VectorSet(lua_State* L)
{
    float* v = ToVector(L, 1);
    const int component = MathElementIndex(L, 2, "xyzw");
    // With an invalid selector the third argument is not even read, and the vector stays as it
    // was.
    if (component >= 0)
        v[component] = ToLuaFloat(L, 3);
    return 0;
}

// (1, 2, 3, 1) plus (4, 5, 6, 0) gives (5, 7, 9, 0): w is multiplied, so it stays 1 only when both
// inputs have 1.
int VectorAdd(lua_State* L)
{
    const float* a = ToVector(L, 1);
    const float* b = ToVector(L, 2);
    const float out[4] = {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] * b[3]};
    return MathPushVector(L, out);
}

// Treats w as VectorAdd does: (4, 5, 6, 1) minus (1, 2, 3, 1) gives (3, 3, 3, 1), not a w of 0.
int VectorSub(lua_State* L)
{
    const float* a = ToVector(L, 1);
    const float* b = ToVector(L, 2);
    const float out[4] = {a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] * b[3]};
    return MathPushVector(L, out);
}

// Keeps w, so scaling by -1 is not the same as VectorNeg, which flips the sign of w too.
int VectorScale(lua_State* L)
{
    const float* v = ToVector(L, 1);
    const float s = ToLuaFloat(L, 2);
    const float out[4] = {v[0] * s, v[1] * s, v[2] * s, v[3]};
    return MathPushVector(L, out);
}

int VectorNeg(lua_State* L)
{
    const float* v = ToVector(L, 1);
    const float out[4] = {-v[0], -v[1], -v[2], -v[3]};
    return MathPushVector(L, out);
}

// Ignores w, as do the cross product and both length functions.
int VectorDot(lua_State* L)
{
    const float* a = ToVector(L, 1);
    const float* b = ToVector(L, 2);
    lua_pushnumber(L, a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
    return 1;
}

// The order of arguments sets the sign: X cross Y is (0, 0, 1), and Y cross X is (0, 0, -1).
int VectorCross(lua_State* L)
{
    const float* a = ToVector(L, 1);
    const float* b = ToVector(L, 2);
    const float out[4] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0.0f};
    return MathPushVector(L, out);
}

// Saves the square root when only a comparison is needed: (3, 4, 0) gives 25, to be compared with
// a squared distance.
int VectorLengthSq(lua_State* L)
{
    const float* v = ToVector(L, 1);
    lua_pushnumber(L, v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return 1;
}

// Uses the exact square root, while VectorNormalized uses the refined estimate, so the length of a
// normalised vector can differ from 1 in the last digits.
int VectorLength(lua_State* L)
{
    const float* v = ToVector(L, 1);
    lua_pushnumber(L, std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    return 1;
}

// Normalises a copy, so the argument is unchanged, unlike in AngleBetween. The result carries the
// argument's w.
int VectorNormalized(lua_State* L)
{
    float out[4];
    std::memcpy(out, ToVector(L, 1), sizeof out);
    MathFastNormalize3(out);
    return MathPushVector(L, out);
}

int GetFrustumPlanes(lua_State* L)
{
    VintraMath::Mat44 m;
    std::memcpy(&m.m[0][0], ToMatrix(L, 1), sizeof m.m);
    VintraMath::Frustum frustum;
    frustum.SetFromMatrix(m);
    // Pushes the planes in index order and returns their count, so a script receives each plane as
    // a separate result. The FrustumPlane constants registered below are these indexes and must
    // follow the same order.
    for (unsigned i = 0; i < VintraMath::Frustum::kPlaneCount; ++i)
        PushVectorUserdata(L, frustum.planes[i]);
    return VintraMath::Frustum::kPlaneCount;
}

// Bit operations on script numbers as 64-bit integers.
lua_Integer BitArg(lua_State* L, int index)
{
    return CheckLuaInteger(L, index);
}

// Converts back to a script number. If lua_Number is a double, results beyond 2^53 in size are
// rounded to the nearest value it can hold.
int BitPush(lua_State* L, int64_t value)
{
    lua_pushnumber(L, lua_Number(value));
    return 1;
}

// Complements all 64 bits, so the result is -a - 1: NOT of 5 is -6.
int BitNot(lua_State* L)
{
    return BitPush(L, ~int64_t(BitArg(L, 1)));
}

template <class Combine>
int BitFold(lua_State* L, Combine combine)
{
    // The first argument is the starting value, so a call with one number returns that number. AND
    // of 12, 10 and 8 goes 12, 8, 8.
    uint64_t value = uint64_t(BitArg(L, 1));
    const int count = lua_gettop(L);
    for (int i = 2; i <= count; ++i)
        value = combine(value, uint64_t(BitArg(L, i)));
    return BitPush(L, int64_t(value));
}

int BitAnd(lua_State* L)
{
    return BitFold(L, [](uint64_t a, uint64_t b) { return a & b; });
}

int BitOr(lua_State* L)
{
    return BitFold(L, [](uint64_t a, uint64_t b) { return a | b; });
}

int BitXor(lua_State* L)
{
    return BitFold(L, [](uint64_t a, uint64_t b) { return a ^ b; });
}

int BitLShift(lua_State* L)
{
    const uint64_t a = uint64_t(BitArg(L, 1));
    // Keeps the count in 0..63, because shifting by 64 or more is undefined in C++. A count of 65
    // shifts by 1, and -1 shifts by 63.
    const unsigned n = unsigned(uint64_t(BitArg(L, 2)) & 63u);
    return BitPush(L, int64_t(a << n));
}

int BitRShift(lua_State* L)
{
    const uint64_t a = uint64_t(BitArg(L, 1));
    const unsigned n = unsigned(uint64_t(BitArg(L, 2)) & 63u);
    // Pushes the unsigned value directly. Through BitPush, a negative input shifted by 0 would
    // come out negative again instead of as a large positive number.
    lua_pushnumber(L, lua_Number(a >> n));
    return 1;
}

int BitARShift(lua_State* L)
{
    // The signed type makes the shift copy the sign bit, which rounds downwards: -8 shifted by 1
    // gives -4, and -5 gives -3.
    const int64_t a = int64_t(BitArg(L, 1));
    const unsigned n = unsigned(uint64_t(BitArg(L, 2)) & 63u);
    return BitPush(L, a >> n);
}

// Random numbers.
int Random0to1(lua_State* L)
{
    lua_pushnumber(L, VintraMath::RandomFloat());
    return 1;
}

int RandomNeg1to1(lua_State* L)
{
    lua_pushnumber(L, VintraMath::RandomFloatSigned());
    return 1;
}

// A negative max mirrors the range, giving values from max up to 0.
int Random0toX(lua_State* L)
{
    const float max = ToLuaFloat(L, 1);
    lua_pushnumber(L, VintraMath::RandomFloat() * max);
    return 1;
}

int RandomNegXtoX(lua_State* L)
{
    const float limit = ToLuaFloat(L, 1);
    lua_pushnumber(L, VintraMath::RandomFloatSigned() * limit);
    return 1;
}

int RandomXtoY(lua_State* L)
{
    const float min = ToLuaFloat(L, 1);
    const float max = ToLuaFloat(L, 2);
    // Maps the draw linearly onto the range: with min 2, max 6 and a draw of 0.25 the result is
    // 0.25 * 4 + 2 = 3.
    lua_pushnumber(L, VintraMath::RandomFloat() * (max - min) + min);
    return 1;
}

// trunc(r01 × span − 0.000001): the span of two 32-bit integers fits a
// float's range, so the truncation stays well inside 64 bits.
lua_Number RandomIntBelow(int64_t span)
{
    // Truncation goes towards zero, so a draw of 0 gives 0 where a floor of -0.000001 would give
    // -1. A product on a whole number drops to the one below: a draw of 0.5 with span 6 gives
    // 2.999999 and so 2.
    return std::trunc(VintraMath::RandomFloat() * float(span) - 0.000001f);
}

int RandomIntXtoY(lua_State* L)
{
    // Widened to 64 bits because the span of two 32-bit integers can reach 2^32, which would
    // overflow an int.
    const int64_t min = ToLuaInt32(L, 1);
    const int64_t max = ToLuaInt32(L, 2);
    // The + 1 makes max reachable: for 1 to 6 the span is 6, and 0 to 5 is added to min.
    lua_pushnumber(L, lua_Number(min) + RandomIntBelow(max - min + 1));
    return 1;
}

int RandomInt0toX(lua_State* L)
{
    const int64_t max = ToLuaInt32(L, 1);
    // The sum is done in 64 bits, so the largest 32-bit max does not overflow.
    lua_pushnumber(L, RandomIntBelow(max + 1));
    return 1;
}

// Moves the origin itself by a random offset in the XZ plane shorter than
// the radius, and returns a copy of it.
int RandomPositionInRadius(lua_State* L)
{
    // Without a number as radius nothing is returned, no draw is made and the origin stays where
    // it is.
    if (!lua_isnumber(L, 2))
        return 0;
    float* origin = ToVector(L, 1);
    const float radius = ToLuaFloat(L, 2);
    // A radius of 0 or less skips the draws, so the global seed is not stepped and the origin is
    // returned unmoved.
    if (radius > 0.0f) {
        const float d1 = VintraMath::RandomFloatSigned();
        const float d2 = VintraMath::RandomFloatSigned();
        // The first draw becomes z and the second x. Swapping them would change the positions that
        // a given seed produces.
        const float x = d2, z = d1;
        const float lengthSq = x * x + z * z;
        // Guards the division below: two draws of 0 give no direction, and the origin then stays
        // in place.
        if (lengthSq > 0.0f) {
            const float dist = VintraMath::RandomFloat() * radius;
            if (dist != 0.0f) {
                // Stretches the direction to the drawn distance. With x = 0.3, z = 0.4 and dist =
                // 5 the length is 0.5 and the scale 10, so the origin moves by (3, 4), which is 5
                // long.
                const float scale = dist / std::sqrt(lengthSq);
                origin[0] += x * scale;
                origin[2] += z * scale;
            }
        }
    }
    return MathPushVector(L, origin);
}

// Pairs each script name with its C function and help text. A function above is reachable from
// scripts only through a row in one of these tables.
const FunctionRecord kMathFunctions[] = {
    {"TransformPoint", TransformPoint, "(mat, vec) the point transformed by the matrix, translation included"},
    {"TransformVector", TransformVector, "(mat, vec) the vector times the rotation part of the matrix"},
    {"Matrix", Matrix, "([mat]) a copy of the matrix, or the identity"},
    {"MatrixGet", MatrixGet, "(mat, 'x'|'y'|'z'|'t') a copy of that row"},
    {"MatrixSet", MatrixSet, "(mat, 'x'|'y'|'z'|'t', vec) sets x, y, z of that row in place"},
    {"MatrixInverse", MatrixInverse, "(mat) inverts an orthonormal transform in place"},
    {"MatrixIdentity", MatrixIdentity, "(mat) sets the matrix to the identity in place"},
    {"MakeRotationMatrix", MakeRotationMatrix, "(pitch, yaw, roll) a rotation matrix from angles in degrees"},
    {"MakeRotationMatrixFromAxisAngle", MakeRotationMatrixFromAxisAngle, "(axis, degrees) a rotation matrix"},
    {"MatrixMultiply", MatrixMultiply, "(a, b) the product a times b"},
    {"MatrixValidate", MatrixValidate, "(mat) true when the rotation part has determinant 1"},
    {"MatrixEquality", MatrixEquality, "(a, b) true when no element differs by more than 0.0001"},
    {"Mod", Mod, "(a, b) the integer remainder of a divided by b, with the sign of a"},
    {"QuatToMatrix", QuatToMatrix, "(quat) the rotation matrix of a quaternion"},
    {"MatrixToQuat", MatrixToQuat, "(mat) the quaternion of the rotation part"},
    {"MakeQuatFromAxisAndAngle", MakeQuatFromAxisAndAngle, "(axis, degrees) a quaternion"},
    {"QuatMulQuat", QuatMulQuat, "(a, b) the product of two quaternions"},
    {"QuatMulVec", QuatMulVec, "(quat, vec) the vector rotated by the quaternion"},
    {"QuatSlerp", QuatSlerp, "(from, to, t) the spherical blend of two quaternions"},
    {"Abs", Abs, "(number) its absolute value"},
    {"AngleBetween", AngleBetween, "(a, b) the angle in degrees; normalises both arguments in place"},
    {"Vec3RotateX", Vec3Rotate<VintraMath::Vec3RotateX_UA>, "(vec, degrees) the vector rotated about X"},
    {"Vec3RotateY", Vec3Rotate<VintraMath::Vec3RotateY_UA>, "(vec, degrees) the vector rotated about Y"},
    {"Vec3RotateZ", Vec3Rotate<VintraMath::Vec3RotateZ_UA>, "(vec, degrees) the vector rotated about Z"},
    {"Vector", Vector, "([vec] or [x, y, z, w]) a new vector"},
    {"VectorGet", VectorGet, "(vec, 'x'|'y'|'z'|'w') one component"},
    {"VectorSet", VectorSet, "(vec, 'x'|'y'|'z'|'w', number) sets one component in place"},
    {"VectorAdd", VectorAdd, "(a, b) a + b; w is the product of the two w"},
    {"VectorSub", VectorSub, "(a, b) a - b; w is the product of the two w"},
    {"VectorScale", VectorScale, "(vec, s) x, y, z times s"},
    {"VectorNeg", VectorNeg, "(vec) all four components negated"},
    {"VectorDot", VectorDot, "(a, b) the dot product of x, y, z"},
    {"VectorCross", VectorCross, "(a, b) the cross product"},
    {"VectorLength", VectorLength, "(vec) the length of x, y, z"},
    {"VectorLengthSq", VectorLengthSq, "(vec) the squared length of x, y, z"},
    {"VectorNormalized", VectorNormalized, "(vec) the vector of unit length"},
    {"GetFrustumPlanes", GetFrustumPlanes, "(mat) the six frustum planes: near, left, right, bottom, top, far"},
};

// The names are in capitals; in lower case, "and", "or" and "not" are reserved words in Lua, so
// bit.and would not parse.
const FunctionRecord kBitFunctions[] = {
    {"NOT", BitNot, "(a) the complement"},
    {"AND", BitAnd, "(a, ...) a AND each further number"},
    {"OR", BitOr, "(a, ...) a OR each further number"},
    {"XOR", BitXor, "(a, ...) a XOR each further number"},
    {"LShift", BitLShift, "(a, n) a shifted left by n mod 64"},
    {"RShift", BitRShift, "(a, n) a shifted right by n mod 64, zeros coming in"},
    {"ARShift", BitARShift, "(a, n) a shifted right by n mod 64, keeping the sign"},
};

const FunctionRecord kRandomFunctions[] = {
    {"Random0to1", Random0to1, "() a number in [0, 1)"},
    {"RandomNeg1to1", RandomNeg1to1, "() a number in [-1, 1)"},
    {"Random0toX", Random0toX, "(max) a number in [0, max)"},
    {"RandomNegXtoX", RandomNegXtoX, "(limit) a number in [-limit, limit)"},
    {"RandomXtoY", RandomXtoY, "(min, max) a number in [min, max)"},
    {"RandomIntXtoY", RandomIntXtoY, "(min, max) an integer from min to max"},
    {"RandomInt0toX", RandomInt0toX, "(max) an integer from 0 to max"},
    {"RandomPositionInRadius", RandomPositionInRadius,
     "(origin, radius) moves the origin by a random offset in the XZ plane shorter than the radius; a copy of it"},
};

} // namespace

// Adds to "math" without creating it, since Lua's own library provides that table, but creates
// "bit" and "random" before filling them.
void RegisterMathScriptModule()
{
    AddFunctions("math", kMathFunctions);
    MorvekLua::AddModule("bit", nullptr);
    AddFunctions("bit", kBitFunctions);
    MorvekLua::AddModule("random", nullptr);
    AddFunctions("random", kRandomFunctions);
    // The container has to exist before the constants that are placed in it.
    AddConstantContainer("math", "FrustumPlane");
    AddIntegerConstant("math", "FrustumPlane", "kPlaneLeft", 1);
    AddIntegerConstant("math", "FrustumPlane", "kPlaneRight", 2);
    AddIntegerConstant("math", "FrustumPlane", "kPlaneBottom", 3);
    AddIntegerConstant("math", "FrustumPlane", "kPlaneTop", 4);
    AddIntegerConstant("math", "FrustumPlane", "kPlaneNear", 0);
    AddIntegerConstant("math", "FrustumPlane", "kPlaneFar", 5);
    // Runs last, so the module script finds the functions and constants already registered.
    MorvekLua::RunFileIfPresent("math");
}
