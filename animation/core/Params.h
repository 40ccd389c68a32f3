#pragma once
// Parameter blocks: the control values (speed, angle, aim, position) that
// choose how a block blends its animations. Every kind is a small inline
// array of floats; all kinds share one pool of 2000 elements and come from
// the heap beyond that.

#include "animation/core/AnimTypeInfo.h"

#include "JovTech/Core/LibJOV/JOVPoolAllocator.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstddef>
#include <cstdint>

namespace Morvek::Animation {

class Params : public TypedObject {
public:
    Params(int count, float* values);   // binds the values and zeroes them
    ~Params() override = default;
    Params(Params const&) = delete;
    Params& operator=(Params const&) = delete;
    MORVEK_ANIM_TYPE_INFO(AnimTypes::Params)

    virtual Params* CreateInstance() const { return nullptr; }  // a new zeroed block of the same kind
    virtual Params* Copy() const { return nullptr; }            // a new block with the same values

    int GetCount() const { return mCount; }
    float* GetValues() const { return mValues; }
    float GetValue(int index) const { return index >= 0 && index < mCount ? mValues[index] : 0.0f; }
    bool SetValue(int index, float value);      // false outside the values
    void CopyValuesFrom(Params const& other);   // as many as both have

    // Equal counts and, per value, a == b or |a − b| ≤ max(a, b) × 1e-6.
    bool ApproxEquals(Params const& other) const;

    // The signed angle between the (x, z) projections, into value 0.
    void SetAngleFromDirections(VintraMath::Vec4 const& from, VintraMath::Vec4 const& to);
    void SetAngleFromComponents(float x1, float z1, float x2, float z2);

    // The registered name of the value; "No parameters" for an unregistered
    // kind, "" past the names registered for it.
    const char* GetValueName(int index) const;

protected:
    float* mValues;
    int32_t mCount;
};

class ParamsPool {
public:
    static constexpr uint32_t kSlots = 2000;
    static JOVPoolAllocator& GetInstance();   // made on first use, from any thread
    static void Free(void* p);                // null ignored
};

#define MORVEK_PARAMS_KIND(NAME, BASE, COUNT)                                                          \
    class NAME : public BASE {                                                                         \
    public:                                                                                            \
        static constexpr int kCount = COUNT;                                                          \
        NAME() : BASE(kCount, mStorage) {}                                                             \
        MORVEK_ANIM_TYPE_INFO(AnimTypes::NAME)                                                         \
        static void* operator new(size_t size);                                                        \
        static void operator delete(void* p) { ParamsPool::Free(p); }                                  \
        Params* CreateInstance() const override { return new NAME(); }                                 \
        Params* Copy() const override                                                                  \
        {                                                                                              \
            NAME* copy = new NAME();                                                                   \
            copy->CopyValuesFrom(*this);                                                               \
            return copy;                                                                               \
        }                                                                                              \
                                                                                                       \
    protected:                                                                                         \
        NAME(int count, float* values) : BASE(count, values) {}                                        \
                                                                                                       \
    private:                                                                                           \
        float mStorage[COUNT] = {};                                                                    \
    }

MORVEK_PARAMS_KIND(SmoothLocomoteParams, Params, 2);
MORVEK_PARAMS_KIND(StrafeParams, Params, 2);
MORVEK_PARAMS_KIND(SpeedParams, Params, 1);
MORVEK_PARAMS_KIND(AngleParams, Params, 1);
MORVEK_PARAMS_KIND(SpeedAngleParams, Params, 2);
MORVEK_PARAMS_KIND(AngleHitReactionParams, AngleParams, 1);
MORVEK_PARAMS_KIND(AimParams, Params, 2);
MORVEK_PARAMS_KIND(LungeParams, Params, 2);
MORVEK_PARAMS_KIND(LungeHitReactionParams, LungeParams, 2);
MORVEK_PARAMS_KIND(TurnAngleParams, Params, 3);
MORVEK_PARAMS_KIND(SpeedTurnAngleParams, Params, 4);
MORVEK_PARAMS_KIND(Pos3DParams, Params, 3);

class Pos3DSphericalParams : public Params {
public:
    static constexpr int kCount = 3;
    Pos3DSphericalParams() : Params(kCount, mStorage) {}
    MORVEK_ANIM_TYPE_INFO(AnimTypes::Pos3DSphericalParams)
    static void* operator new(size_t size);
    static void operator delete(void* p) { ParamsPool::Free(p); }
    Params* CreateInstance() const override { return new Pos3DSphericalParams(); }
    Params* Copy() const override
    {
        auto* copy = new Pos3DSphericalParams();
        copy->CopyValuesFrom(*this);
        return copy;
    }
    // R, Theta = atan2(x, z), Phi = asin(y / R); all 0 for the zero vector.
    void SetFromPosition(VintraMath::Vec4 const& v);
    void GetPosition(VintraMath::Vec4& out) const;

private:
    float mStorage[3] = {};
};

// The largest kind fits one pool element.
constexpr size_t kParamsElementSize = sizeof(SpeedTurnAngleParams);

} // namespace Morvek::Animation
