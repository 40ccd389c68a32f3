// The override block: eleven banks of 24 entries with their presence flags,
// two names and the velocity multiplier.
#include "game/behaviours/BehaviorData.h"

#include <cstring>

using Block = BehaviorData::ParameterOverrideData;

namespace {

// Holds typed override values by index and remembers which entries were ever set. Setters check
// the index first, then store the value and raise its presence flag; getters answer false and
// leave the output as it was when the index is out of range or the flag is down. The flags alone
// decide what counts as present, so clearing them empties the block although old values stay in
// memory. Copies take values and flags together, which keeps the two in step.
template <class T>
bool Put(bool* has, T* values, int i, T value, bool in)
{
    if (!in)
        return false;
    values[i] = value;
    has[i] = true;
    return true;
}

template <class T>
bool Take(bool const* has, T const* values, int i, T& out, bool in)
{
    if (!in || !has[i])
        return false;
    out = values[i];
    return true;
}

} // namespace

Block::ParameterOverrideData()
{
    // The reference narrows the fill to the plain banks. Zeroing by the size of the whole object
    // would also wipe the hidden type pointer that the dynamic_cast in Of depends on.
    BehaviorData::OverrideBanks& banks = *this;
    std::memset(static_cast<void*>(&banks), 0, sizeof banks);
}

// Drops flags only, so the cost stays small and no value is readable afterwards. A new bank needs
// its flags added here, or its old entries survive a clear.
void Block::Clear()
{
    std::memset(mHasVector, 0, sizeof mHasVector);
    std::memset(mHasFloat, 0, sizeof mHasFloat);
    std::memset(mHasInt, 0, sizeof mHasInt);
    std::memset(mHasBool, 0, sizeof mHasBool);
    std::memset(mHasBodyPart, 0, sizeof mHasBodyPart);
    std::memset(mHasEntity, 0, sizeof mHasEntity);
    std::memset(mHasDynamicBool, 0, sizeof mHasDynamicBool);
    std::memset(mHasDynamicInt, 0, sizeof mHasDynamicInt);
    std::memset(mHasDynamicFloat, 0, sizeof mHasDynamicFloat);
    std::memset(mHasDynamicVector, 0, sizeof mHasDynamicVector);
    std::memset(mHasName, 0, sizeof mHasName);
    mHasScale = false;
}

bool Block::SetVector(int i, float x, float y, float z)
{
    if (!In(i))
        return false;
    mVectors[i][0] = x;
    mVectors[i][1] = y;
    mVectors[i][2] = z;
    mHasVector[i] = true;
    return true;
}
bool Block::GetVector(int i, float out[3]) const
{
    if (!In(i) || !mHasVector[i])
        return false;
    std::memcpy(out, mVectors[i], sizeof mVectors[i]);
    return true;
}
static bool Component(bool const* has, float const (*vectors)[3], int i, int c, float& out, bool in)
{
    if (!in || !has[i])
        return false;
    out = vectors[i][c];
    return true;
}
bool Block::GetVectorX(int i, float& out) const { return Component(mHasVector, mVectors, i, 0, out, In(i)); }
bool Block::GetVectorY(int i, float& out) const { return Component(mHasVector, mVectors, i, 1, out, In(i)); }
bool Block::GetVectorZ(int i, float& out) const { return Component(mHasVector, mVectors, i, 2, out, In(i)); }

bool Block::SetParamA(int i, float value) { return Put(mHasFloat, mFloats, i, value, In(i)); }
bool Block::GetParamA(int i, float& out) const { return Take(mHasFloat, mFloats, i, out, In(i)); }
bool Block::SetParamC(int i, int32_t value) { return Put(mHasInt, mInts, i, value, In(i)); }
bool Block::GetParamC(int i, int32_t& out) const { return Take(mHasInt, mInts, i, out, In(i)); }
bool Block::SetFlagParam(int i, bool value) { return Put(mHasBool, mBools, i, value, In(i)); }
bool Block::GetFlagParam(int i, bool& out) const { return Take(mHasBool, mBools, i, out, In(i)); }

bool Block::SetName(int i, const char* text)
{
    if (!InName(i))
        return false;
    // Text is cut to kNameBytes - 1 characters to leave room for the terminator. Null text gives
    // length 0 and is stored as an empty name that still counts as set.
    const size_t n = text ? strnlen(text, kNameBytes - 1) : 0;
    if (n)
        std::memcpy(mNames[i], text, n);
    mNames[i][n] = '\0';
    mHasName[i] = true;
    return true;
}
bool Block::GetName(int i, const char*& out) const
{
    if (!InName(i) || !mHasName[i])
        return false;
    // The caller gets a pointer into this block, not a copy: it lasts as long as the block does,
    // and a later SetName on the same entry changes the text behind it.
    out = mNames[i];
    return true;
}

bool Block::SetParamB(int i, uint32_t nameCrc) { return Put(mHasBodyPart, mBodyParts, i, nameCrc, In(i)); }
bool Block::GetParamB(int i, uint32_t& out) const { return Take(mHasBodyPart, mBodyParts, i, out, In(i)); }
bool Block::SetPointerC(int i, MorvekPhysicsEntity_Base* entity) { return Put(mHasEntity, mEntities, i, entity, In(i)); }
bool Block::GetPointerC(int i, MorvekPhysicsEntity_Base*& out) const { return Take(mHasEntity, mEntities, i, out, In(i)); }
bool Block::GetDynamicBoolPointer(int i, bool*& out) const { return Take(mHasDynamicBool, mDynamicBools, i, out, In(i)); }
bool Block::GetDynamicIntPointer(int i, int32_t*& out) const { return Take(mHasDynamicInt, mDynamicInts, i, out, In(i)); }
// Only the address is stored, so the variable stays the caller's and must outlive every read
// through it. A null address is stored too and counts as set.
bool Block::SetPointerB(int i, float* value) { return Put(mHasDynamicFloat, mDynamicFloats, i, value, In(i)); }
bool Block::GetPointerB(int i, float*& out) const { return Take(mHasDynamicFloat, mDynamicFloats, i, out, In(i)); }
bool Block::SetPointer(int i, float* xyz) { return Put(mHasDynamicVector, mDynamicVectors, i, xyz, In(i)); }
bool Block::GetPointer(int i, float*& out) const { return Take(mHasDynamicVector, mDynamicVectors, i, out, In(i)); }

void Block::SetScale(float multiplier)
{
    mScale = multiplier;
    mHasScale = true;
}
bool Block::GetScale(float& out) const
{
    if (!mHasScale)
        return false;
    out = mScale;
    return true;
}

void Block::CopyFrom(ParameterOverrideData const& source)
{
    // Plain data throughout: flags and values of every bank, both texts and the multiplier.
    if (&source != this)
        static_cast<BehaviorData::OverrideBanks&>(*this) = static_cast<BehaviorData::OverrideBanks const&>(source);
}

// A block of another type has no banks to copy, so the result is an empty block rather than a mix
// with earlier entries.
void Block::CopyFrom(BehaviorParams const& source)
{
    if (Block const* same = Of(&source))
        CopyFrom(*same);
    else
        Clear();
}

// Null for a null pointer or for parameters of another type.
Block const* Block::Of(BehaviorParams const* block) { return dynamic_cast<Block const*>(block); }
