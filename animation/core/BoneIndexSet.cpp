/*
 * Keeps a sorted, duplicate-free list of bone indices in a fixed array, together with a flag that
 * tells an empty set from an unrestricted one. Searching and merging rely on ascending order,
 * which callers of Assign and Merge must supply, as it is not checked.
 */
#include "animation/core/BoneIndexSet.h"

#include <cstring>

namespace Morvek::Animation {

// For bytes 2, 5, 9 and bone 6 the result is 2, where 9 stands; for bone 10 it is the length, 3.
int BoneSetLowerBound(const uint8_t* bytes, int length, int bone)
{
    int lo = 0, hi = length;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (int(bytes[mid]) < bone)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void BoneIndexSet::Clear()
{
    mCount = 0;
    mValid = false;
}

const BoneIndexSet* BoneIndexSet::GetIfNonEmpty() const { return mValid && mCount > 0 ? this : nullptr; }

int BoneIndexSet::LowerBound(int boneIndex) const
{
    return mValid ? BoneSetLowerBound(mIndices, mCount, boneIndex) : -1;
}

void BoneIndexSet::Assign(const uint8_t* indices, int count)
{
    if (count > kMaxSkeletonBones)
        return;
    if (count < 0 || indices == nullptr) {
        Clear();
        return;
    }
    // memmove, since the caller may pass a part of this set's own array.
    std::memmove(mIndices, indices, size_t(count));
    mCount = count;
    mValid = true;
}

void BoneIndexSet::CopyFrom(BoneIndexSet const& other)
{
    if (!other.mValid || other.mCount < 1 || other.mCount > kMaxSkeletonBones) {
        Clear();
        return;
    }
    if (&other != this)
        Assign(other.mIndices, other.mCount);
}

void BoneIndexSet::Merge(const uint8_t* indices, int count)
{
    if (count > kMaxSkeletonBones)
        return;
    // A non-valid set takes the new bones alone, although it stood for every bone.
    if (!mValid) {
        Assign(indices, count);
        return;
    }
    if (count <= 0 || indices == nullptr)
        return;
    // Room for two full lists without a shared bone, 150 + 150. The union is built aside because
    // mIndices is still being read.
    uint8_t merged[2 * kMaxSkeletonBones];
    int n = 0, i = 0, j = 0;
    while (i < mCount && j < count) {
        if (mIndices[i] < indices[j]) {
            merged[n++] = mIndices[i++];
        } else if (indices[j] < mIndices[i]) {
            merged[n++] = indices[j++];
        } else {
            merged[n++] = mIndices[i++];
            ++j;
        }
    }
    while (i < mCount)
        merged[n++] = mIndices[i++];
    while (j < count)
        merged[n++] = indices[j++];
    // Indices below 150 cannot make a union longer than the set holds; keep
    // the first 150 should a caller pass larger ones.
    if (n > kMaxSkeletonBones)
        n = kMaxSkeletonBones;
    std::memcpy(mIndices, merged, size_t(n));
    mCount = n;
}

} // namespace Morvek::Animation
