// The physics kit's base types over plain C++: reals, 4-vectors, quaternions,
// rotations, transforms, reference-counted objects and growable arrays.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

using hkReal = float;
using hkUint8 = uint8_t;
using hkUint16 = uint16_t;
using hkUint32 = uint32_t;
using hkInt32 = int32_t;
using hkUlong = uintptr_t;  // pointer-width user data
using hkBool = bool;

// Zero means success, so a result tested directly as a condition is true on failure; compare it
// with HK_SUCCESS instead.
enum hkResult : int { HK_SUCCESS = 0, HK_FAILURE = 1 };

// Four floats; the three-component operations leave w alone unless they say so.
class hkVector4 {
public:
    hkVector4() = default;
    // Leaving out the fourth argument clears w, which then counts in dot4 and the other
    // four-component operations.
    hkVector4(hkReal x, hkReal y, hkReal z, hkReal w = 0.0f) : m_quad{x, y, z, w} {}

    void set(hkReal x, hkReal y, hkReal z, hkReal w = 0.0f) { m_quad[0] = x; m_quad[1] = y; m_quad[2] = z; m_quad[3] = w; }
    void setZero4() { set(0, 0, 0, 0); }
    void setAll(hkReal v) { set(v, v, v, v); }
    hkReal& operator()(int i) { return m_quad[i]; }
    hkReal operator()(int i) const { return m_quad[i]; }
    hkReal getComponent(int i) const { return m_quad[i]; }

    void setAdd4(const hkVector4& a, const hkVector4& b);
    void setSub4(const hkVector4& a, const hkVector4& b);
    void setMul4(const hkVector4& a, const hkVector4& b);        // per component
    void setMul4(hkReal s, const hkVector4& a);
    void setAddMul4(const hkVector4& a, const hkVector4& b, hkReal s);  // a + b * s
    // Here the object is both destination and first operand, so setAdd4 must stay correct when its
    // output is one of its inputs; sub4 and mul4 ask the same of setSub4 and setMul4.
    void add4(const hkVector4& a) { setAdd4(*this, a); }
    void sub4(const hkVector4& a) { setSub4(*this, a); }
    void mul4(hkReal s) { setMul4(s, *this); }
    // Negates w as well. All four arguments are computed before set stores anything, so a vector
    // can negate itself in place.
    void setNeg4(const hkVector4& a) { set(-a(0), -a(1), -a(2), -a(3)); }
    void setCross(const hkVector4& a, const hkVector4& b);        // w becomes 0
    void setInterpolate4(const hkVector4& a, const hkVector4& b, hkReal t);
    // For (1, 2, 3, 9) with itself this gives 1 + 4 + 9 = 14, while dot4 adds 81 and gives 95.
    hkReal dot3(const hkVector4& a) const { return m_quad[0] * a(0) + m_quad[1] * a(1) + m_quad[2] * a(2); }
    hkReal dot4(const hkVector4& a) const { return dot3(a) + m_quad[3] * a(3); }
    hkReal lengthSquared3() const { return dot3(*this); }
    hkReal length3() const { return std::sqrt(lengthSquared3()); }
    hkResult normalize3();                                        // HK_FAILURE (unchanged) for a zero vector

    static const hkVector4& getZero();

    hkReal m_quad[4] = {0, 0, 0, 0};
};

// Unit quaternion, (x, y, z) imaginary and w real.
class hkQuaternion {
public:
    hkQuaternion() = default;
    hkQuaternion(hkReal x, hkReal y, hkReal z, hkReal w) : m_vec(x, y, z, w) {}
    hkQuaternion(const hkVector4& axis, hkReal angle) { setAxisAngle(axis, angle); }

    void setIdentity() { m_vec.set(0, 0, 0, 1); }
    void setAxisAngle(const hkVector4& axis, hkReal angle);  // axis must be unit length
    void setMul(const hkQuaternion& a, const hkQuaternion& b);
    // Negating the imaginary part inverts a unit quaternion only: (0, 0, 0, 2) comes back
    // unchanged, although its true inverse has w = 0.5. Normalize first if the length may have
    // drifted. The source may be this same object.
    void setInverse(const hkQuaternion& q) { m_vec.set(-q.m_vec(0), -q.m_vec(1), -q.m_vec(2), q.m_vec(3)); }
    void normalize();
    // Returns the whole stored vector, so w still holds the real part; use three-component
    // operations on the result.
    const hkVector4& getImag() const { return m_vec; }
    hkReal getReal() const { return m_vec(3); }
    hkReal operator()(int i) const { return m_vec(i); }

    static const hkQuaternion& getIdentity();

    // Starts as the identity, not as zero, so a default quaternion is already a valid rotation.
    hkVector4 m_vec{0, 0, 0, 1};
};

// 3x3 matrix stored as three columns.
class hkMatrix3 {
public:
    void setIdentity();
    void setZero();
    void setDiagonal(hkReal a, hkReal b, hkReal c);
    hkVector4& getColumn(int i) { return m_col[i]; }
    const hkVector4& getColumn(int i) const { return m_col[i]; }
    // The column picks the vector and the row picks its component: (0, 2) is the x of the third
    // column. Swapping the two reads the transpose.
    hkReal& operator()(int row, int col) { return m_col[col](row); }
    hkReal operator()(int row, int col) const { return m_col[col](row); }
    void setMul(const hkMatrix3& a, const hkMatrix3& b);
    void setTranspose(const hkMatrix3& a);
    hkResult invert(hkReal epsilon);       // HK_FAILURE (unchanged) for a singular matrix
    void mul(hkReal s);
    void add(const hkMatrix3& a);
    void multiplyVector(const hkVector4& v, hkVector4& out) const;  // out = M v
    bool isApproximatelyEqual(const hkMatrix3& a, hkReal epsilon) const;

    hkVector4 m_col[3] = {hkVector4(1, 0, 0), hkVector4(0, 1, 0), hkVector4(0, 0, 1)};
};

// A rotation matrix.
class hkRotation : public hkMatrix3 {
public:
    hkRotation() = default;
    explicit hkRotation(const hkQuaternion& q) { set(q); }
    void set(const hkQuaternion& q);
};

// Rigid transform: rotation (three columns) then translation.
class hkTransform {
public:
    // The member defaults make this the identity: unit columns and a zero translation.
    hkTransform() = default;
    hkTransform(const hkRotation& r, const hkVector4& t) : m_rotation(r), m_translation(t) {}
    hkTransform(const hkQuaternion& q, const hkVector4& t) : m_rotation(q), m_translation(t) {}

    void setIdentity() { m_rotation.setIdentity(); m_translation.setZero4(); }
    const hkRotation& getRotation() const { return m_rotation; }
    hkRotation& getRotation() { return m_rotation; }
    void setRotation(const hkRotation& r) { m_rotation = r; }
    void setRotation(const hkQuaternion& q) { m_rotation.set(q); }
    const hkVector4& getTranslation() const { return m_translation; }
    hkVector4& getTranslation() { return m_translation; }
    void setTranslation(const hkVector4& t) { m_translation = t; }
    void setMul(const hkTransform& a, const hkTransform& b);  // a then b applied first: a * b
    void setInverse(const hkTransform& a);
    void transformPosition(const hkVector4& p, hkVector4& out) const;  // R p + t
    void rotateDirection(const hkVector4& d, hkVector4& out) const;    // R d
    bool isApproximatelyEqual(const hkTransform& a, hkReal epsilon) const;

    static const hkTransform& getIdentity();

    hkRotation m_rotation;
    hkVector4 m_translation;
};

// The quaternion of a rotation matrix (the rotation must be orthonormal).
hkQuaternion hkQuaternionFromRotation(const hkRotation& r);

// Reference-counted kit object: a new object holds one reference, the
// caller's; the last removeReference deletes it.
class hkReferencedObject {
public:
    hkReferencedObject() = default;
    // The copy is a separate object with its own single reference: copying one whose count is 3
    // gives a count of 1 and leaves the source at 3.
    hkReferencedObject(const hkReferencedObject&) : m_referenceCount(1) {}
    // References belong to the object and not to its value, so assignment keeps the target's
    // count; derived classes still assign their own members.
    hkReferencedObject& operator=(const hkReferencedObject&) { return *this; }
    // Virtual so that deleting through a base pointer runs the derived destructor.
    virtual ~hkReferencedObject() = default;

    // Relaxed order is enough because the caller must already hold a reference, which keeps the
    // object alive during the increment.
    void addReference() const { m_referenceCount.fetch_add(1, std::memory_order_relaxed); }
    void removeReference() const;
    // Only a snapshot: another thread can change the count before the caller acts on it.
    int getReferenceCount() const { return m_referenceCount.load(std::memory_order_relaxed); }

private:
    // Mutable so that const objects can be shared and released too.
    mutable std::atomic<int> m_referenceCount{1};
};

// Growable array with the kit's spelling.
template <typename T>
class hkArray {
public:
    hkArray() = default;
    hkArray(int n, const T& v) : m_data(static_cast<size_t>(n), v) {}

    void pushBack(const T& v) { m_data.push_back(v); }
    // The new element is value-initialized, so numbers are zero and pointers null. The reference
    // lasts only until the array next reallocates.
    T& expandOne() { m_data.emplace_back(); return m_data.back(); }
    int getSize() const { return static_cast<int>(m_data.size()); }
    bool isEmpty() const { return m_data.empty(); }
    // Shrinking destroys the tail; growing appends value-initialized elements. A negative n
    // becomes a huge size_t and makes the vector throw.
    void setSize(int n) { m_data.resize(static_cast<size_t>(n)); }
    // The fill goes only into added elements: growing from 3 to 5 sets the last two and keeps the
    // first three.
    void setSize(int n, const T& fill) { m_data.resize(static_cast<size_t>(n), fill); }
    void reserve(int n) { m_data.reserve(static_cast<size_t>(n)); }
    void clear() { m_data.clear(); }
    // Later elements move down one place in order, so a loop that removes at i must look at i
    // again before advancing. The index must be below getSize().
    void removeAtAndCopy(int i) { m_data.erase(m_data.begin() + i); }
    int indexOf(const T& v) const;  // -1 when absent
    // The index is not range-checked.
    T& operator[](int i) { return m_data[static_cast<size_t>(i)]; }
    const T& operator[](int i) const { return m_data[static_cast<size_t>(i)]; }
    // These lowercase names and plain pointers let range-based for loops walk the array; growth
    // that reallocates invalidates the pointers.
    T* begin() { return m_data.data(); }
    T* end() { return m_data.data() + m_data.size(); }
    const T* begin() const { return m_data.data(); }
    const T* end() const { return m_data.data() + m_data.size(); }
    // The array must not be empty.
    T& back() { return m_data.back(); }

private:
    std::vector<T> m_data;
};

template <typename T>
int hkArray<T>::indexOf(const T& v) const
{
    // Scans from the front, so duplicates give the lowest index: 7 in {4, 7, 7} answers 1. T needs
    // operator==, and pointers compare by address.
    for (size_t i = 0; i < m_data.size(); ++i)
        if (m_data[i] == v)
            return static_cast<int>(i);
    return -1;
}
