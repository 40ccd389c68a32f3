/*
 * Answers questions about a bone hierarchy held in borrowed arrays: which index a name CRC has,
 * which bone is above another, and where a bone sits in the bind pose. Both constructors go
 * through Finish, which fills a map that is still empty, sets up one full level of detail and
 * decides whether the skeleton is valid. Look-ups by CRC are cut off at the current level unless
 * the caller asks for any level, while the bind-pose queries climb with Parent and ignore the
 * level.
 */
#include "animation/core/Skeleton.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Morvek::Animation {

using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::Vec4;

namespace {

// Hashed maps of skeletons: a few primes, short probes, a table with room.
constexpr int kMapTries = 8;
constexpr int kMapProbes = 4;

TQPair Identity() { return TQPair(Vec4(0, 0, 0, 0), Quat(0, 0, 0, 1)); }

} // namespace

// Negative counts become 0. A map that is not given, or is given empty, is left for Finish to
// build from the CRC array. The arrays are kept by pointer, so they must outlive the skeleton.
Skeleton::Skeleton(const int* parents, const uint32_t* boneCrcs, const TQPair* bindPose, int boneCount,
                   const CrcIndexMap* boneMap, const int* secondaryParents, const uint32_t* secondaryCrcs,
                   const TQPair* secondaryTransforms, int secondaryCount, const CrcIndexMap* secondaryMap)
    : mBoneCount(std::max(boneCount, 0)), mBindPose(bindPose), mBoneCrcs(boneCrcs), mParents(parents),
      mSecondaryCount(std::max(secondaryCount, 0)), mSecondaryTransforms(secondaryTransforms),
      mSecondaryCrcs(secondaryCrcs), mSecondaryParents(secondaryParents)
{
    if ((boneMap && !mBoneMap.Assign(*boneMap, true)) || (secondaryMap && !mSecondaryMap.Assign(*secondaryMap, true))) {
        mBoneMap.Clear();
        mSecondaryMap.Clear();
        throw std::bad_alloc();
    }
    if (!Finish())
        throw std::bad_alloc();
}

Skeleton::Skeleton(Skeleton const& other)
    : mBoneCount(other.mBoneCount), mBindPose(other.mBindPose), mBoneCrcs(other.mBoneCrcs), mParents(other.mParents),
      mSecondaryCount(other.mSecondaryCount), mSecondaryTransforms(other.mSecondaryTransforms),
      mSecondaryCrcs(other.mSecondaryCrcs), mSecondaryParents(other.mSecondaryParents)
{
    if (other.mOwnedParents) {
        mOwnedParents = static_cast<int*>(
            jov_alloc(16, sizeof(int) * size_t(std::max(mBoneCount, 1)), 18, "Skeleton", __FILE__, __LINE__));
        if (mOwnedParents == nullptr)
            throw std::bad_alloc();
        std::memcpy(mOwnedParents, other.mOwnedParents, sizeof(int) * size_t(mBoneCount));
        mParents = mOwnedParents;
    }
    // A destructor does not run for an object whose constructor threw, so the parent array is
    // released by hand here.
    if (!mBoneMap.Assign(other.mBoneMap, true) || !mSecondaryMap.Assign(other.mSecondaryMap, true) || !Finish()) {
        jov_free(mOwnedParents);
        throw std::bad_alloc();
    }
    // Finish has just reset the table to one level, so the levels must be copied after it. The
    // current level is not copied: the copy starts on level 0.
    mLevelCount = other.mLevelCount;
    std::memcpy(mLevels, other.mLevels, sizeof mLevels);
    mHingeAxisCount = other.mHingeAxisCount;
    std::copy(other.mHingeAxes, other.mHingeAxes + kMaxHingeAxes, mHingeAxes);
}

Skeleton::~Skeleton() { jov_free(mOwnedParents); }

void* Skeleton::operator new(size_t size)
{
    void* p = jov_alloc_heap(16, size, jov_current_heap(), "", "", 0);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void Skeleton::operator delete(void* p) { jov_free(p); }

// Bone 0 can have no parent but −1. The table {−1, 0, 0, 2} passes; {−1, 2, 1} fails at bone 1,
// whose parent 2 comes after it. An empty table passes even when null.
bool Skeleton::IsParentTableValid(const int* parents, int count)
{
    if (count > 0 && parents == nullptr)
        return false;
    for (int i = 0; i < count; ++i)
        if (parents[i] < -1 || parents[i] >= i)
            return false;
    return true;
}

bool Skeleton::Finish()
{
    if (mBoneMap.Count() == 0 && mBoneCount > 0 && mBoneCrcs &&
        !mBoneMap.Build(mBoneCrcs, mBoneCount, kMapTries, kMapProbes, mBoneCount * 2))
        return false;
    if (mSecondaryMap.Count() == 0 && mSecondaryCount > 0 && mSecondaryCrcs &&
        !mSecondaryMap.Build(mSecondaryCrcs, mSecondaryCount, kMapTries, kMapProbes, mSecondaryCount * 2))
        return false;
    mLevels[0] = LevelOfDetail{mBoneCount, mSecondaryCount};
    mLevelCount = 1;
    mCurrentLevel = 0;
    // A bad hierarchy does not make Finish fail. It returns false when a map could not be built,
    // which the constructors turn into bad_alloc; a bad hierarchy shows in IsValid() alone.
    mValid = IsParentTableValid(mParents, mBoneCount) &&
             (mSecondaryCount == 0 || (mSecondaryParents != nullptr && mSecondaryTransforms != nullptr));
    return true;
}

int Skeleton::Parent(int bone) const
{
    if (bone < 0 || bone >= mBoneCount || mParents == nullptr)
        return -1;
    const int p = mParents[bone];
    // A parent not below its child would let a walk loop; it ends the walk.
    return p < bone ? p : -1;
}

// A level keeps a leading run of the bones, so one comparison decides: with 20 main bones in the
// level, index 19 is found and index 20 counts as absent unless anyLevel is set.
int Skeleton::FindBoneIndex(uint32_t crc, bool anyLevel) const
{
    const int i = mBoneMap.Find(crc);
    if (i < 0 || (!anyLevel && i >= GetCurrentMainCount()))
        return -1;
    return i;
}

int Skeleton::FindBoneIndexByName(const char* name, bool anyLevel) const
{
    return FindBoneIndex(NameCrc(name), anyLevel);
}

int Skeleton::FindSecondaryBoneIndex(uint32_t crc, bool anyLevel) const
{
    const int i = mSecondaryMap.Find(crc);
    if (i < 0 || (!anyLevel && i >= GetCurrentSecondaryCount()))
        return -1;
    return i;
}

int Skeleton::FindSecondaryBoneIndexByName(const char* name) const
{
    return FindSecondaryBoneIndex(NameCrc(name), false);
}

bool Skeleton::IsAncestorOrSelf(int a, int b) const
{
    const int count = GetCurrentMainCount();
    if (a < 0 || b < 0 || a >= count || b >= count)
        return false;
    for (int bone = b; bone != -1; bone = Parent(bone))
        if (bone == a)
            return true;
    return false;
}

void Skeleton::SetHingeAxis(int bone, Vec4 const& axis)
{
    for (int i = 0; i < mHingeAxisCount; ++i) {
        if (mHingeAxes[i].bone == bone) {
            mHingeAxes[i].axis = axis;
            return;
        }
    }
    if (mHingeAxisCount < kMaxHingeAxes)
        mHingeAxes[mHingeAxisCount++] = HingeAxis{bone, axis};
}

const Vec4* Skeleton::FindHingeAxis(int bone) const
{
    for (int i = 0; i < mHingeAxisCount; ++i)
        if (mHingeAxes[i].bone == bone)
            return &mHingeAxes[i].axis;
    return nullptr;
}

bool Skeleton::AddLevelOfDetail(int mainCount)
{
    if (mLevelCount >= kMaxLevelsOfDetail)
        return false;
    int secondary = mSecondaryCount;
    // The secondary bones in use are a leading run too, ending at the first whose parent falls
    // outside the level. With parents {2, 5, 12, 3} and mainCount 10 the count is 2: the last bone
    // is out although its parent 3 is in.
    for (int i = 0; i < mSecondaryCount && mSecondaryParents; ++i) {
        if (mSecondaryParents[i] >= mainCount) {
            secondary = i;
            break;
        }
    }
    mLevels[mLevelCount++] = LevelOfDetail{mainCount, secondary};
    // A level's index is its place in this ascending order. On a 60-bone skeleton, adding 20 puts
    // the new level at index 0 and moves the full one to 1, while mCurrentLevel keeps its number.
    std::stable_sort(mLevels, mLevels + mLevelCount,
                     [](LevelOfDetail const& a, LevelOfDetail const& b) { return a.mainCount < b.mainCount; });
    return true;
}

bool Skeleton::SetCurrentLevel(int level)
{
    if (level < 0 || level >= mLevelCount)
        return false;
    mCurrentLevel = level;
    return true;
}

void Skeleton::GetBindBoneRelative(int bone, int ancestor, TQPair& out) const
{
    out = Identity();
    // Each pass puts the next bone up in front of what is composed so far. For the chain 5, 3, 1
    // with ancestor 1 the result is bind[3] ∘ bind[5]. A bone that is its own ancestor gives the
    // identity, and an ancestor not on the chain gives the transform up to the top.
    for (; bone != ancestor && bone >= 0 && bone < mBoneCount; bone = Parent(bone))
        VintraMath::ComposeRigidTransforms(out, mBindPose[bone], out);
}

void Skeleton::GetBindSecondaryBoneRelative(int secondary, int ancestor, TQPair& out) const
{
    if (secondary < 0 || secondary >= mSecondaryCount) {
        out = Identity();
        return;
    }
    // The ancestor is a main bone. The fixed transform goes last because it is relative to the
    // main bone the secondary bone hangs from.
    GetBindBoneRelative(mSecondaryParents[secondary], ancestor, out);
    VintraMath::ComposeRigidTransforms(out, out, mSecondaryTransforms[secondary]);
}

void Skeleton::GetBindBoneModelSpace(int bone, TQPair& out) const { GetBindBoneRelative(bone, -1, out); }

void Skeleton::GetBindTranslation(int bone, Vec4& out) const
{
    if (bone < 0 || bone >= mBoneCount) {
        out = Vec4();
        return;
    }
    out = Vec4(mBindPose[bone].t.x, mBindPose[bone].t.y, mBindPose[bone].t.z, 0.0f);
}

float Skeleton::GetBindBoneLength(int bone) const
{
    Vec4 t;
    GetBindTranslation(bone, t);
    return std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
}

} // namespace Morvek::Animation
