// Behaviour kit (stand-in): plain C++ records of the kit's data.
#include "BehaviorData.h"

#include <cstring>

// Looks up pool sizes by body type and holds a behaviour's indexed parameter overrides. An
// unlisted body type has size 0. The override accessors pass their index through In: a rejected
// index makes a setter do nothing and a getter return zero, a null name or a zero vector. Clear
// zeroes the arrays, so a cleared slot reads just like a rejected index.
int32_t BehaviorData::AssetPoolSizes::GetPoolSize(uint32_t bodyTypeCrc) const
{
    const auto it = mSizes.find(bodyTypeCrc);
    return it != mSizes.end() ? it->second : 0;
}

void BehaviorData::ParameterOverrideData::Clear()
{
    // Each sizeof covers the whole array only while these members are true arrays; turned into
    // pointers, they would lose just their own bytes.
    std::memset(mA, 0, sizeof mA);
    std::memset(mB, 0, sizeof mB);
    std::memset(mC, 0, sizeof mC);
    std::memset(mFlags, 0, sizeof mFlags);
    std::memset(mNames, 0, sizeof mNames);
    std::memset(mNameSet, 0, sizeof mNameSet);
    std::memset(mVectors, 0, sizeof mVectors);
}

void BehaviorData::ParameterOverrideData::SetParamA(int i, float value)
{
    if (In(i))
        mA[i] = value;
}
float BehaviorData::ParameterOverrideData::GetParamA(int i) const { return In(i) ? mA[i] : 0.0f; }
void BehaviorData::ParameterOverrideData::SetParamB(int i, int32_t value)
{
    if (In(i))
        mB[i] = value;
}
int32_t BehaviorData::ParameterOverrideData::GetParamB(int i) const { return In(i) ? mB[i] : 0; }
void BehaviorData::ParameterOverrideData::SetParamC(int i, int32_t value)
{
    if (In(i))
        mC[i] = value;
}
int32_t BehaviorData::ParameterOverrideData::GetParamC(int i) const { return In(i) ? mC[i] : 0; }
void BehaviorData::ParameterOverrideData::SetFlagParam(int i, int32_t value)
{
    if (In(i))
        mFlags[i] = value;
}
int32_t BehaviorData::ParameterOverrideData::GetFlagParam(int i) const { return In(i) ? mFlags[i] : 0; }

void BehaviorData::ParameterOverrideData::SetName(int i, const char* name)
{
    if (!In(i))
        return;
    // Kept apart from the text so that GetName can tell a slot with an empty name from one with no
    // name, which reads as null.
    mNameSet[i] = name != nullptr;
    // Wiped first, so a shorter name leaves no tail of the longer one before it.
    std::memset(mNames[i], 0, sizeof mNames[i]);
    if (name)
        std::strncpy(mNames[i], name, kMaxName);
}
const char* BehaviorData::ParameterOverrideData::GetName(int i) const { return In(i) && mNameSet[i] ? mNames[i] : nullptr; }

void BehaviorData::ParameterOverrideData::SetVector(int i, float x, float y, float z)
{
    if (!In(i))
        return;
    mVectors[i][0] = x;
    mVectors[i][1] = y;
    mVectors[i][2] = z;
}
const float* BehaviorData::ParameterOverrideData::GetVector(int i) const
{
    // Static because the caller gets a pointer that must outlive this call.
    static const float zero[3] = {0.0f, 0.0f, 0.0f};
    return In(i) ? mVectors[i] : zero;
}
