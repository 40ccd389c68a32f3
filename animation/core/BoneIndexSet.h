#pragma once
// The bones of a skeleton that a piece of the playback tree works on: up to
// 150 bone indices, ascending and unique. A set that is not valid means
// "every bone"; a valid set applies even when it is empty. Never allocates.

#include <cstdint>

namespace Morvek::Animation {

constexpr int kMaxSkeletonBones = 150;

class BoneIndexSet {
public:
    void Clear();                                        // count 0, not valid
    const BoneIndexSet* GetIfNonEmpty() const;           // null when not valid or empty
    int LowerBound(int boneIndex) const;                 // −1 when not valid; else the first position ≥ boneIndex
    void Assign(const uint8_t* indices, int count);      // sorted, unique; a count above 150 changes nothing
    void CopyFrom(BoneIndexSet const& other);            // a non-valid or empty other clears this set
    void Merge(const uint8_t* indices, int count);       // sorted union; assigns when this set is not valid

    bool IsValid() const { return mValid; }
    int Count() const { return mCount; }
    const uint8_t* Indices() const { return mIndices; }

private:
    uint8_t mIndices[kMaxSkeletonBones] = {};
    int32_t mCount = 0;
    bool mValid = false;
};

// The lower-bound search of a sorted byte list: the first position whose
// byte is not below `bone`, the length when there is none.
int BoneSetLowerBound(const uint8_t* bytes, int length, int bone);

} // namespace Morvek::Animation
