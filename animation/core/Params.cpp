/*
 * Holds what all parameter blocks share, the pool their memory comes from and the registry that
 * names their values. The base class works through a pointer to an array inside the derived block,
 * so the same methods serve kinds of different counts. The kinds' operator new draws from the pool
 * and their operator delete hands the element back. A block finds its value names by its type id,
 * so RegisterParams must have run for that kind first.
 */
#include "animation/core/Params.h"

#include "animation/core/ParamRegistry.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Angles.h"

#include <cmath>

namespace Morvek::Animation {

static_assert(kParamsElementSize >= sizeof(Pos3DSphericalParams));

Params::Params(int count, float* values) : mValues(values), mCount(count)
{
    for (int i = 0; i < mCount; ++i)
        mValues[i] = 0.0f;
}

bool Params::SetValue(int index, float value)
{
    if (index < 0 || index >= mCount)
        return false;
    mValues[index] = value;
    return true;
}

void Params::CopyValuesFrom(Params const& other)
{
    // Values past the shorter count stay: copying 2 values into a block of 3 leaves the third
    // alone.
    const int n = mCount < other.mCount ? mCount : other.mCount;
    for (int i = 0; i < n; ++i)
        mValues[i] = other.mValues[i];
}

bool Params::ApproxEquals(Params const& other) const
{
    if (mCount != other.mCount)
        return false;
    for (int i = 0; i < mCount; ++i) {
        const float a = mValues[i], b = other.mValues[i];
        // The tolerance grows with the values: 1000 and 1000.0005 match, as it is about 0.001
        // there. The a != b test lets equal negative values pass, since their tolerance is below
        // the difference of 0.
        if (a != b && std::fabs(a - b) > std::fmax(a, b) * 1e-6f)
            return false;
    }
    return true;
}

void Params::SetAngleFromDirections(VintraMath::Vec4 const& from, VintraMath::Vec4 const& to)
{
    SetAngleFromComponents(from.x, from.z, to.x, to.z);
}

void Params::SetAngleFromComponents(float x1, float z1, float x2, float z2)
{
    if (mCount > 0)
        mValues[0] = VintraMath::SignedAngle2D(x1, z1, x2, z2);
}

const char* Params::GetValueName(int index) const
{
    ParamRegistryEntry* entry = FindParamRegistryEntry(GetParamRegistry(), GetTypeId());
    if (entry == nullptr)
        return "No parameters";
    if (index < 0 || size_t(index) >= entry->valueNames.size())
        return "";
    return entry->valueNames[size_t(index)].c_str();
}

JOVPoolAllocator& ParamsPool::GetInstance()
{
    // Made once, whichever thread asks first; destroyed at exit.
    static JOVPoolAllocator pool(kSlots, uint32_t(kParamsElementSize), 16, jov::GameHeapID(2),
                                 JOVPoolAllocator::kAllocFromHeap, "Params");
    return pool;
}

void ParamsPool::Free(void* p)
{
    if (p != nullptr)
        GetInstance().FreeSafe(p);
}

// The size is checked when compiling, so the argument can be ignored. A kind derived from another
// kind carries both arrays: LungeHitReactionParams holds 2 + 2 floats, as many as the 4 of
// SpeedTurnAngleParams, which sets the element size.
#define MORVEK_PARAMS_NEW(NAME)                                                                   \
    void* NAME::operator new(size_t size)                                                         \
    {                                                                                             \
        static_assert(sizeof(NAME) <= kParamsElementSize);                                        \
        (void)size;                                                                               \
        return ParamsPool::GetInstance().Alloc();                                                 \
    }
MORVEK_PARAMS_NEW(SmoothLocomoteParams)
MORVEK_PARAMS_NEW(StrafeParams)
MORVEK_PARAMS_NEW(SpeedParams)
MORVEK_PARAMS_NEW(AngleParams)
MORVEK_PARAMS_NEW(SpeedAngleParams)
MORVEK_PARAMS_NEW(AngleHitReactionParams)
MORVEK_PARAMS_NEW(AimParams)
MORVEK_PARAMS_NEW(LungeParams)
MORVEK_PARAMS_NEW(LungeHitReactionParams)
MORVEK_PARAMS_NEW(TurnAngleParams)
MORVEK_PARAMS_NEW(SpeedTurnAngleParams)
MORVEK_PARAMS_NEW(Pos3DParams)
MORVEK_PARAMS_NEW(Pos3DSphericalParams)
#undef MORVEK_PARAMS_NEW

void Pos3DSphericalParams::SetFromPosition(VintraMath::Vec4 const& v)
{
    const float r = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Leaves before the division by r below. For (0, 3, 4), r is 5, Theta 0 and Phi asin(0.6),
    // about 0.644; GetPosition turns these back into the same point.
    if (r == 0.0f) {
        mValues[0] = mValues[1] = mValues[2] = 0.0f;
        return;
    }
    mValues[0] = r;
    mValues[1] = std::atan2(v.x, v.z);
    // Rounding can push y / r slightly past 1, where asin would give NaN, hence the clamp.
    mValues[2] = std::asin(std::fmax(-1.0f, std::fmin(1.0f, v.y / r)));
}

void Pos3DSphericalParams::GetPosition(VintraMath::Vec4& out) const
{
    const float r = mValues[0], theta = mValues[1], phi = mValues[2];
    out = VintraMath::Vec4(std::cos(phi) * r * std::sin(theta), std::sin(phi) * r, std::cos(phi) * r * std::cos(theta),
                           0.0f);
}

// --- registry ------------------------------------------------------------------------

ParamRegistry& GetParamRegistry()
{
    static ParamRegistry registry;
    return registry;
}

// The result points into the vector, so a later registration that makes it grow invalidates it.
ParamRegistryEntry* FindParamRegistryEntry(ParamRegistry& registry, uint32_t kind)
{
    for (auto& [id, entry] : registry)
        if (id == kind)
            return &entry;
    return nullptr;
}

ParamRegistryEntry* FindParamRegistryEntryByName(ParamRegistry& registry, const char* name)
{
    // Compares the CRC of the name with the kind ids; the name stored in the entry plays no part.
    return FindParamRegistryEntry(registry, NameCrc(name ? name : ""));
}

void RegisterParams(ParamRegistry& registry, const char* name, const char* valueNames, Params* prototype)
{
    if (prototype == nullptr || FindParamRegistryEntry(registry, prototype->GetTypeId()) != nullptr)
        return;
    ParamRegistryEntry entry;
    entry.prototype = prototype;
    entry.name = name ? name : "";
    if (valueNames != nullptr) {
        std::string current;
        // "Speed, Angle" stores "Speed" at the comma, skips the blank and stores "Angle" at the
        // terminator. The terminator also ends a name, so an empty list gives one empty name.
        for (const char* p = valueNames;; ++p) {
            if (*p == ',' || *p == '\0') {
                entry.valueNames.push_back(current);
                current.clear();
                if (*p == '\0')
                    break;
                // Looks one character ahead, so p stops before the next name and the loop's own
                // step lands on it.
                while (p[1] == ' ' || p[1] == '\t')
                    ++p;
            } else {
                current += *p;
            }
        }
    }
    registry.emplace_back(prototype->GetTypeId(), std::move(entry));
}

} // namespace Morvek::Animation
