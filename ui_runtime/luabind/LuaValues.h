// The value objects scripts read from elements: colours, vectors and
// rotations that tell their owning element object when a script changes
// them, so that a change of one channel or component writes through to the
// element's attribute; and the matrices scripts compute with.
#pragma once

#include <cstdint>

struct lua_State;

namespace Kivra {

class CColor {
public:
    class INotify {
    public:
        virtual ~INotify() = default;
        virtual void OnColorChanged(uint32_t slot, const CColor& color) = 0;
        // Lua collected a colour this owner handed out (only when the whole state closes
        // before the owner goes): the owner must not touch it again.
        virtual void OnColorCollected(const CColor* color) = 0;
    };

    CColor() = default;
    CColor(INotify* owner, uint32_t slot) : mOwner(owner), mSlot(slot) {}

    uint8_t r = 255, g = 255, b = 255, a = 255;

    // Channels are truncated toward zero and clamped to 0..255; each change notifies the owner.
    static uint8_t Channel(double value);
    void SetChannel(int index, double value);
    void Set(double red, double green, double blue, double alpha);
    void Assign(const CColor& other);   // the four channels
    void Refresh(uint32_t word);        // from the element, without notifying
    uint32_t Word() const;
    bool operator==(const CColor& other) const { return Word() == other.Word(); }

    INotify* GetOwner() const { return mOwner; }
    void Disown() { mOwner = nullptr; }
    uint32_t GetSlot() const { return mSlot; }

private:
    void Notify();

    INotify* mOwner = nullptr;
    uint32_t mSlot = 0;
};

int CollectColor(lua_State* L);   // the collector of class "Color"

// x, y, z and a fourth component that the operations carry along untouched.
class CVector3 {
public:
    class INotify {
    public:
        virtual ~INotify() = default;
        virtual void OnVectorChanged(uint32_t slot, const CVector3& vector) = 0;
        // Lua collected a vector this owner handed out (only when the whole state closes
        // before the owner goes): the owner must not touch it again.
        virtual void OnVectorCollected(const CVector3* vector) = 0;
    };

    CVector3() = default;
    CVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    CVector3(INotify* owner, uint32_t slot) : mOwner(owner), mSlot(slot) {}

    float x = 0, y = 0, z = 0, w = 0;

    // Each of these changes the value and notifies the owner.
    void SetComponent(int index, float value);   // 0 x, 1 y, 2 z
    void Set(float x_, float y_, float z_);
    void Assign(const CVector3& other);   // x, y and z
    void Add(const CVector3& other);
    void Subtract(const CVector3& other);
    void Scale(float factor);
    void Cross(const CVector3& other);   // this = this x other
    void Normalize();                    // to length 1 unless about 0 or about 1 already; notifies always
    void Minimize(const CVector3& other);
    void Maximize(const CVector3& other);
    void InterpolateLinear(const CVector3& other, float t);
    void Transform(const class CMatrix& matrix, bool withTranslation);   // row vector times the matrix
    void Refresh(float x_, float y_, float z_, float w_);   // from the element, without notifying

    float Dot(const CVector3& other) const { return x * other.x + y * other.y + z * other.z; }
    float LengthSquared() const { return Dot(*this); }
    float Length() const;
    float DistanceSquared(const CVector3& other) const;
    float Distance(const CVector3& other) const;
    bool Equals(const CVector3& other) const;   // each component within 0.0001

    INotify* GetOwner() const { return mOwner; }
    void Disown() { mOwner = nullptr; }
    uint32_t GetSlot() const { return mSlot; }

protected:
    void Notify();

private:
    INotify* mOwner = nullptr;
    uint32_t mSlot = 0;
};

// Three Euler angles in radians, in the element rotation order; a distinct
// script type with the vector's storage and operations.
class CRotation : public CVector3 {
public:
    using CVector3::CVector3;
    void LookAt(const CVector3& direction);   // the angles that turn +z onto the direction; notifies
};

// 16 floats in row order; a point p turns into p x M, the translation is the fourth row.
class CMatrix {
public:
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    bool IsIdentity() const;   // each entry within 0.0001
    void Identity();
    void Transpose();
    void MultiplyAffine(const CMatrix& other);   // this = this x other, both taken as affine
    void Scale(float x, float y, float z);       // rows of the 3 x 3 part
    void Translate(float x, float y, float z);
    void Rotate(float x, float y, float z);      // this = this x the rotation of the Euler angles
    void Invert();                               // affine; unchanged when the 3 x 3 part is singular
    bool Equals(const CMatrix& other) const;     // no entry differs by more than 0.0001
};

int CollectVector(lua_State* L);   // the collector of classes "Vector" and "Rotation"
int CollectMatrix(lua_State* L);   // the collector of class "Matrix"

} // namespace Kivra
