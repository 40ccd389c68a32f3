// The physics kit's base math and reference counting, in plain C++.
#include "hkBase.h"

// The sum covers all four components, w included. Each component is read before it is written, so
// the result may overwrite a or b.
void hkVector4::setAdd4(const hkVector4& a, const hkVector4& b)
{
    for (int i = 0; i < 4; ++i)
        m_quad[i] = a(i) + b(i);
}

void hkVector4::setSub4(const hkVector4& a, const hkVector4& b)
{
    for (int i = 0; i < 4; ++i)
        m_quad[i] = a(i) - b(i);
}

void hkVector4::setMul4(const hkVector4& a, const hkVector4& b)
{
    for (int i = 0; i < 4; ++i)
        m_quad[i] = a(i) * b(i);
}

void hkVector4::setMul4(hkReal s, const hkVector4& a)
{
    for (int i = 0; i < 4; ++i)
        m_quad[i] = s * a(i);
}

void hkVector4::setAddMul4(const hkVector4& a, const hkVector4& b, hkReal s)
{
    for (int i = 0; i < 4; ++i)
        m_quad[i] = a(i) + b(i) * s;
}

// The three products are worked out before set stores anything, so this may be a or b.
// Right-handed: x (1,0,0) cross y (0,1,0) gives z (0,0,1), with w cleared.
void hkVector4::setCross(const hkVector4& a, const hkVector4& b)
{
    set(a(1) * b(2) - a(2) * b(1), a(2) * b(0) - a(0) * b(2), a(0) * b(1) - a(1) * b(0), 0.0f);
}

// t is not clamped, so values outside 0 to 1 extrapolate: from 2 to 4, t = 1.5 gives 5. w is
// blended too.
void hkVector4::setInterpolate4(const hkVector4& a, const hkVector4& b, hkReal t)
{
    for (int i = 0; i < 4; ++i)
        m_quad[i] = a(i) + (b(i) - a(i)) * t;
}

hkResult hkVector4::normalize3()
{
    const hkReal len = length3();
    // The isfinite test also catches NaN, which passes the first comparison. On failure the vector
    // keeps its old value; on success w is left unscaled.
    if (len <= 0.0f || !std::isfinite(len))
        return HK_FAILURE;
    const hkReal inv = 1.0f / len;
    m_quad[0] *= inv;
    m_quad[1] *= inv;
    m_quad[2] *= inv;
    return HK_SUCCESS;
}

const hkVector4& hkVector4::getZero()
{
    static const hkVector4 zero(0, 0, 0, 0);
    return zero;
}

// The axis must already be unit length, since it is not normalized here. A half turn about z gives
// (0, 0, 1, 0), up to rounding.
void hkQuaternion::setAxisAngle(const hkVector4& axis, hkReal angle)
{
    const hkReal s = std::sin(angle * 0.5f);
    m_vec.set(axis(0) * s, axis(1) * s, axis(2) * s, std::cos(angle * 0.5f));
}

void hkQuaternion::setMul(const hkQuaternion& a, const hkQuaternion& b)
{
    // Both operands are copied out first, so this may be a or b. The product turns by b first,
    // then by a.
    const hkReal ax = a(0), ay = a(1), az = a(2), aw = a(3);
    const hkReal bx = b(0), by = b(1), bz = b(2), bw = b(3);
    m_vec.set(aw * bx + ax * bw + ay * bz - az * by,
              aw * by - ax * bz + ay * bw + az * bx,
              aw * bz + ax * by - ay * bx + az * bw,
              aw * bw - ax * bx - ay * by - az * bz);
}

void hkQuaternion::normalize()
{
    const hkReal len = std::sqrt(m_vec.dot4(m_vec));
    // A zero length, or a NaN one, fails this test and ends as the identity instead of being
    // divided by.
    if (len > 0.0f)
        m_vec.mul4(1.0f / len);
    else
        setIdentity();
}

const hkQuaternion& hkQuaternion::getIdentity()
{
    static const hkQuaternion identity(0, 0, 0, 1);
    return identity;
}

void hkMatrix3::setIdentity()
{
    setDiagonal(1, 1, 1);
}

void hkMatrix3::setZero()
{
    for (auto& c : m_col)
        c.setZero4();
}

void hkMatrix3::setDiagonal(hkReal a, hkReal b, hkReal c)
{
    m_col[0].set(a, 0, 0);
    m_col[1].set(0, b, 0);
    m_col[2].set(0, 0, c);
}

void hkMatrix3::setMul(const hkMatrix3& a, const hkMatrix3& b)
{
    // Built in a local because this may be a or b, whose entries are needed until the last one is
    // computed.
    hkMatrix3 r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r(row, col) = a(row, 0) * b(0, col) + a(row, 1) * b(1, col) + a(row, 2) * b(2, col);
    *this = r;
}

void hkMatrix3::setTranspose(const hkMatrix3& a)
{
    hkMatrix3 r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r(row, col) = a(col, row);
    *this = r;
}

hkResult hkMatrix3::invert(hkReal epsilon)
{
    const hkMatrix3& m = *this;
    const hkReal c00 = m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1);
    const hkReal c01 = m(1, 2) * m(2, 0) - m(1, 0) * m(2, 2);
    const hkReal c02 = m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0);
    const hkReal det = m(0, 0) * c00 + m(0, 1) * c01 + m(0, 2) * c02;
    // The tolerance is absolute, so it depends on the matrix's scale: a diagonal of 0.01s has a
    // determinant of 1e-6 and is refused with an epsilon of 1e-5. On failure the matrix is
    // unchanged.
    if (std::fabs(det) <= epsilon)
        return HK_FAILURE;
    const hkReal inv = 1.0f / det;
    // The inverse is the transposed cofactors over the determinant. m refers to this very matrix,
    // so the results wait in r until every entry has been read.
    hkMatrix3 r;
    r(0, 0) = c00 * inv;
    r(1, 0) = c01 * inv;
    r(2, 0) = c02 * inv;
    r(0, 1) = (m(0, 2) * m(2, 1) - m(0, 1) * m(2, 2)) * inv;
    r(1, 1) = (m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0)) * inv;
    r(2, 1) = (m(0, 1) * m(2, 0) - m(0, 0) * m(2, 1)) * inv;
    r(0, 2) = (m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1)) * inv;
    r(1, 2) = (m(0, 2) * m(1, 0) - m(0, 0) * m(1, 2)) * inv;
    r(2, 2) = (m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0)) * inv;
    *this = r;
    return HK_SUCCESS;
}

void hkMatrix3::mul(hkReal s)
{
    for (auto& c : m_col)
        c.mul4(s);
}

void hkMatrix3::add(const hkMatrix3& a)
{
    for (int i = 0; i < 3; ++i)
        m_col[i].add4(a.m_col[i]);
}

void hkMatrix3::multiplyVector(const hkVector4& v, hkVector4& out) const
{
    hkVector4 r;
    for (int row = 0; row < 3; ++row)
        r(row) = (*this)(row, 0) * v(0) + (*this)(row, 1) * v(1) + (*this)(row, 2) * v(2);
    // Going through r lets out be the same vector as v. Only x, y and z are computed, so callers
    // that need a definite w set it themselves.
    out = r;
}

bool hkMatrix3::isApproximatelyEqual(const hkMatrix3& a, hkReal epsilon) const
{
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            if (std::fabs((*this)(row, col) - a(row, col)) > epsilon)
                return false;
    return true;
}

// Expects a unit quaternion. A quarter turn about z, (0, 0, 0.7071, 0.7071), makes the first
// column (0, 1, 0): x turns onto y.
void hkRotation::set(const hkQuaternion& q)
{
    const hkReal x = q(0), y = q(1), z = q(2), w = q(3);
    m_col[0].set(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w));
    m_col[1].set(2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w));
    m_col[2].set(2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y));
}

hkQuaternion hkQuaternionFromRotation(const hkRotation& r)
{
    hkQuaternion q;
    const hkReal trace = r(0, 0) + r(1, 1) + r(2, 2);
    // For a rotation, trace + 1 is 4w², so a positive trace means |w| is above one half and s,
    // which is 4|w|, is a sound divisor. Otherwise the largest diagonal entry picks the largest of
    // x, y and z. A half turn about x has diagonal (1, -1, -1) and trace -1: w is 0, so the next
    // branch takes s = 4 and x = 1.
    if (trace > 0.0f) {
        const hkReal s = std::sqrt(trace + 1.0f) * 2.0f;
        q.m_vec.set((r(2, 1) - r(1, 2)) / s, (r(0, 2) - r(2, 0)) / s, (r(1, 0) - r(0, 1)) / s, 0.25f * s);
    } else if (r(0, 0) > r(1, 1) && r(0, 0) > r(2, 2)) {
        const hkReal s = std::sqrt(1.0f + r(0, 0) - r(1, 1) - r(2, 2)) * 2.0f;
        q.m_vec.set(0.25f * s, (r(0, 1) + r(1, 0)) / s, (r(0, 2) + r(2, 0)) / s, (r(2, 1) - r(1, 2)) / s);
    } else if (r(1, 1) > r(2, 2)) {
        const hkReal s = std::sqrt(1.0f + r(1, 1) - r(0, 0) - r(2, 2)) * 2.0f;
        q.m_vec.set((r(0, 1) + r(1, 0)) / s, 0.25f * s, (r(1, 2) + r(2, 1)) / s, (r(0, 2) - r(2, 0)) / s);
    } else {
        const hkReal s = std::sqrt(1.0f + r(2, 2) - r(0, 0) - r(1, 1)) * 2.0f;
        q.m_vec.set((r(0, 2) + r(2, 0)) / s, (r(1, 2) + r(2, 1)) / s, 0.25f * s, (r(1, 0) - r(0, 1)) / s);
    }
    q.normalize();
    return q;
}

void hkTransform::setMul(const hkTransform& a, const hkTransform& b)
{
    hkTransform r;
    r.m_rotation.setMul(a.m_rotation, b.m_rotation);
    // Applies b first, then a. If a is a quarter turn about z plus a shift of (1,0,0) and b shifts
    // by (2,0,0), the translation is (0,2,0) + (1,0,0) = (1,2,0).
    a.transformPosition(b.m_translation, r.m_translation);
    *this = r;
}

void hkTransform::setInverse(const hkTransform& a)
{
    hkTransform r;
    // The transpose is the inverse only while the rotation is orthonormal; scale or shear would
    // not be undone. The translation becomes the old one turned back and negated.
    r.m_rotation.setTranspose(a.m_rotation);
    hkVector4 t;
    r.m_rotation.multiplyVector(a.m_translation, t);
    r.m_translation.set(-t(0), -t(1), -t(2), 0);
    *this = r;
}

void hkTransform::transformPosition(const hkVector4& p, hkVector4& out) const
{
    hkVector4 r;
    m_rotation.multiplyVector(p, r);
    out.set(r(0) + m_translation(0), r(1) + m_translation(1), r(2) + m_translation(2), 0);
}

void hkTransform::rotateDirection(const hkVector4& d, hkVector4& out) const
{
    m_rotation.multiplyVector(d, out);
    // multiplyVector computes no w, so it is cleared here. Unlike transformPosition, the
    // translation plays no part.
    out(3) = 0;
}

bool hkTransform::isApproximatelyEqual(const hkTransform& a, hkReal epsilon) const
{
    if (!m_rotation.isApproximatelyEqual(a.m_rotation, epsilon))
        return false;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(m_translation(i) - a.m_translation(i)) > epsilon)
            return false;
    return true;
}

const hkTransform& hkTransform::getIdentity()
{
    static const hkTransform identity;
    return identity;
}

void hkReferencedObject::removeReference() const
{
    // fetch_sub returns the count before the decrement, so 1 means this call dropped the last
    // reference. The acquire-release order makes other threads' earlier writes visible before the
    // delete. The object must come from new, and a caller must not touch it after giving up its
    // reference.
    if (m_referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}
