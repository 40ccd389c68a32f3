/*
 * Values that scripts hold and change, the Lua collectors that free them, and the affine matrix
 * arithmetic. A script-side change writes the fields and then calls Notify, which hands the owner
 * the slot and the whole object. Refresh is the way back from the element and skips Notify, so an
 * element's update does not return to it as a script change. Collectors tell the owner before they
 * delete; an owner that goes first must have called Disown, or its values keep a dangling pointer.
 * Matrices have no owner.
 */
#include "ui_runtime/luabind/LuaValues.h"

#include "ui_runtime/kernel/PoolAllocator.h"
#include "ui_runtime/kernel/RotationMath.h"

#include <cmath>
#include <cstring>
#include <lua.h>

namespace Kivra {

uint8_t CColor::Channel(double value)
{
    const double whole = std::trunc(value);
    // Written as a negation so that NaN, for which the comparison is false, also gives 0. The
    // range is settled before the cast because converting an out-of-range double to uint8_t is
    // undefined: 254.9 gives 254, -0.5 gives 0, 300 gives 255.
    if (!(whole > 0))
        return 0;
    return whole >= 255 ? 255 : uint8_t(whole);
}

void CColor::Notify()
{
    if (mOwner)
        mOwner->OnColorChanged(mSlot, *this);
}

void CColor::SetChannel(int index, double value)
{
    // The mask wraps the index instead of rejecting it: 5 selects g and -1 selects a.
    uint8_t* channels[] = {&r, &g, &b, &a};
    *channels[index & 3] = Channel(value);
    Notify();
}

void CColor::Set(double red, double green, double blue, double alpha)
{
    r = Channel(red);
    g = Channel(green);
    b = Channel(blue);
    a = Channel(alpha);
    Notify();
}

void CColor::Assign(const CColor& other)
{
    // Going through the word copies the channels alone; this colour keeps its own owner and slot,
    // and the notification carries that slot.
    Refresh(other.Word());
    Notify();
}

uint32_t CColor::Word() const
{
    // Memory order is r, g, b, a, so the number itself depends on the machine's byte order.
    // Refresh unpacks the same way and must change together with this.
    const uint8_t bytes[4] = {r, g, b, a};
    uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

void CColor::Refresh(uint32_t word)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &word, sizeof bytes);
    r = bytes[0];
    g = bytes[1];
    b = bytes[2];
    a = bytes[3];
}

int CollectColor(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TUSERDATA)
        return 0;
    // The userdata block holds a pointer to the colour, not the colour itself, hence the second
    // dereference.
    auto* color = static_cast<CColor*>(*static_cast<void**>(lua_touserdata(L, 1)));
    if (color && color->GetOwner())
        color->GetOwner()->OnColorCollected(color);
    PoolDelete(color);
    return 0;
}

// ---- vectors and rotations -------------------------------------------------------------------

void CVector3::Notify()
{
    if (mOwner)
        mOwner->OnVectorChanged(mSlot, *this);
}

void CVector3::SetComponent(int index, float value)
{
    // Unlike the colour channels, an index outside 0..2 falls back to x.
    float* components[] = {&x, &y, &z};
    *components[index < 0 || index > 2 ? 0 : index] = value;
    Notify();
}

void CVector3::Set(float x_, float y_, float z_)
{
    // The parameters are copies, so callers such as Cross may compute them from this vector's old
    // components, even when the other operand is this same vector. w stays as it was.
    x = x_;
    y = y_;
    z = z_;
    Notify();
}

void CVector3::Assign(const CVector3& other) { Set(other.x, other.y, other.z); }
void CVector3::Add(const CVector3& other) { Set(x + other.x, y + other.y, z + other.z); }
void CVector3::Subtract(const CVector3& other) { Set(x - other.x, y - other.y, z - other.z); }
void CVector3::Scale(float factor) { Set(x * factor, y * factor, z * factor); }

void CVector3::Cross(const CVector3& other)
{
    Set(y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x);
}

void CVector3::Normalize()
{
    const float squared = LengthSquared();
    // These limits apply to the squared length, so a vector of length 0.001 or less keeps its
    // value. (3, 0, 4) has square 25 and scale 0.2, giving (0.6, 0, 0.8).
    if (squared > 1e-6f && std::fabs(squared - 1.0f) > 1e-6f) {
        const float scale = 1.0f / std::sqrt(squared);
        x *= scale;
        y *= scale;
        z *= scale;
    }
    Notify();
}

void CVector3::Minimize(const CVector3& other)
{
    // When one operand is NaN, fmin and fmax return the other one.
    Set(std::fmin(x, other.x), std::fmin(y, other.y), std::fmin(z, other.z));
}

void CVector3::Maximize(const CVector3& other)
{
    Set(std::fmax(x, other.x), std::fmax(y, other.y), std::fmax(z, other.z));
}

void CVector3::InterpolateLinear(const CVector3& other, float t)
{
    // t is not clamped: from 2 towards 6, 0.5 gives 4 and 1.5 gives 8.
    Set(x + (other.x - x) * t, y + (other.y - y) * t, z + (other.z - z) * t);
}

void CVector3::Transform(const CMatrix& matrix, bool withTranslation)
{
    // w takes no part; withTranslation decides whether the fourth row counts, true for points and
    // false for directions.
    const float p[3] = {x, y, z};
    float r[3];
    for (int j = 0; j < 3; ++j)
        r[j] = p[0] * matrix.m[0][j] + p[1] * matrix.m[1][j] + p[2] * matrix.m[2][j] +
               (withTranslation ? matrix.m[3][j] : 0.0f);
    Set(r[0], r[1], r[2]);
}

void CVector3::Refresh(float x_, float y_, float z_, float w_)
{
    x = x_;
    y = y_;
    z = z_;
    w = w_;
}

float CVector3::Length() const { return std::sqrt(LengthSquared()); }

float CVector3::DistanceSquared(const CVector3& other) const
{
    const float dx = x - other.x, dy = y - other.y, dz = z - other.z;
    return dx * dx + dy * dy + dz * dz;
}

float CVector3::Distance(const CVector3& other) const { return std::sqrt(DistanceSquared(other)); }

bool CVector3::Equals(const CVector3& other) const
{
    return std::fabs(x - other.x) < 0.0001f && std::fabs(y - other.y) < 0.0001f && std::fabs(z - other.z) < 0.0001f;
}

void CRotation::LookAt(const CVector3& direction)
{
    const SEulerRotation angles = EulerFromDirection(direction.x, direction.y, direction.z);
    Set(angles.first, angles.second, angles.third);
}

int CollectVector(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TUSERDATA)
        return 0;
    // One collector serves vectors and rotations, so the stored pointer is read as the common
    // base.
    auto* vector = static_cast<CVector3*>(*static_cast<void**>(lua_touserdata(L, 1)));
    if (vector && vector->GetOwner())
        vector->GetOwner()->OnVectorCollected(vector);
    PoolDelete(vector);
    return 0;
}

// ---- matrices ---------------------------------------------------------------------------------

bool CMatrix::IsIdentity() const { return Equals(CMatrix{}); }

void CMatrix::Identity() { *this = CMatrix{}; }

void CMatrix::Transpose()
{
    // Starting j past the diagonal swaps each pair once; a full loop would swap everything back.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            const float t = m[i][j];
            m[i][j] = m[j][i];
            m[j][i] = t;
        }
}

void CMatrix::MultiplyAffine(const CMatrix& other)
{
    // A separate result is needed because later columns still read the old row, and other may be
    // this matrix. A translation of (1, 0, 0) times a scale of 2 ends as (2, 0, 0).
    CMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[i][0] * other.m[0][j] + m[i][1] * other.m[1][j] + m[i][2] * other.m[2][j] +
                        (i == 3 ? other.m[3][j] : 0.0f);
    *this = r;   // the fourth column of r is (0, 0, 0, 1)
}

void CMatrix::Scale(float x, float y, float z)
{
    // Scaling rows acts on a point before the rest of the matrix, so the translation row stays
    // unchanged.
    const float factors[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] *= factors[i];
}

void CMatrix::Translate(float x, float y, float z)
{
    m[3][0] += x;
    m[3][1] += y;
    m[3][2] += z;
}

void CMatrix::Rotate(float x, float y, float z)
{
    const SMatrix3 r = QuaternionToMatrix(EulerToQuaternion(EulerFromAngles(x, y, z)));
    CMatrix rotation;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rotation.m[i][j] = r.m[i][j];
    // Multiplying on the right applies the rotation last, which turns the existing translation
    // too.
    MultiplyAffine(rotation);
}

// The affine inverse by cofactors. The determinant's positive and negative
// products are summed apart so that a singular part gives exactly 0.
void CMatrix::Invert()
{
    float positive = 0, negative = 0;
    const auto accumulate = [&](float product) { (product >= 0 ? positive : negative) += product; };
    accumulate(m[0][0] * m[1][1] * m[2][2]);
    accumulate(m[0][1] * m[1][2] * m[2][0]);
    accumulate(m[0][2] * m[1][0] * m[2][1]);
    accumulate(-m[0][2] * m[1][1] * m[2][0]);
    accumulate(-m[0][1] * m[1][0] * m[2][2]);
    accumulate(-m[0][0] * m[1][2] * m[2][1]);
    const float determinant = positive + negative;
    // Only an exact 0 counts as singular; a tiny determinant still inverts, with large entries.
    if (determinant == 0.0f)
        return;
    const float d = 1.0f / determinant;
    CMatrix r;
    r.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * d;
    r.m[1][0] = -(m[1][0] * m[2][2] - m[1][2] * m[2][0]) * d;
    r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * d;
    r.m[0][1] = -(m[0][1] * m[2][2] - m[0][2] * m[2][1]) * d;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * d;
    r.m[2][1] = -(m[0][0] * m[2][1] - m[0][1] * m[2][0]) * d;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * d;
    r.m[1][2] = -(m[0][0] * m[1][2] - m[0][2] * m[1][0]) * d;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * d;
    // Needs the finished 3 x 3 inverse: the old translation is sent through it and negated. With
    // scale 2 and translation (6, 0, 0), the inverse has 0.5 and -3, so 1 goes to 8 and back to 1.
    for (int j = 0; j < 3; ++j)
        r.m[3][j] = -(m[3][0] * r.m[0][j] + m[3][1] * r.m[1][j] + m[3][2] * r.m[2][j]);
    *this = r;
}

bool CMatrix::Equals(const CMatrix& other) const
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::fabs(m[i][j] - other.m[i][j]) > 0.0001f)
                return false;
    return true;
}

int CollectMatrix(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TUSERDATA)
        PoolDelete(static_cast<CMatrix*>(*static_cast<void**>(lua_touserdata(L, 1))));
    return 0;
}

} // namespace Kivra
