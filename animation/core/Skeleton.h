#pragma once
// The bone hierarchy a character's animation works on: main bones with their
// parents, bind-pose transforms and name CRCs; secondary bones hanging at
// fixed transforms from main bones; up to 16 levels of detail, which limit
// how many bones of each set are in use; and up to 4 hinge axes for the IK.
// The arrays are borrowed; the maps are the skeleton's own.

#include "animation/core/CrcIndexMap.h"

#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstddef>
#include <cstdint>

namespace Morvek::Animation {

class Skeleton {
public:
    static constexpr int kMaxHingeAxes = 4;
    static constexpr int kMaxLevelsOfDetail = 16;

    struct HingeAxis {
        int bone;
        VintraMath::Vec4 axis;
    };
    struct LevelOfDetail {
        int mainCount;
        int secondaryCount;
    };

    // Builds the maps from the CRC arrays when none are given. Check
    // IsValid() before use: a parent table whose parent is not below its
    // child is refused by callers (look-ups and walks still end).
    Skeleton(const int* parents, const uint32_t* boneCrcs, const VintraMath::TQPair* bindPose, int boneCount,
             const CrcIndexMap* boneMap, const int* secondaryParents, const uint32_t* secondaryCrcs,
             const VintraMath::TQPair* secondaryTransforms, int secondaryCount, const CrcIndexMap* secondaryMap);
    Skeleton(Skeleton const& other);  // hinge axes copied too
    Skeleton& operator=(Skeleton const&) = delete;
    ~Skeleton();

    // 16-byte aligned, from the calling thread's current heap.
    static void* operator new(size_t size);
    static void operator delete(void* p);

    static bool IsParentTableValid(const int* parents, int count);  // every parent −1 or below its child
    bool IsValid() const { return mValid; }

    int FindBoneIndex(uint32_t crc, bool anyLevel = false) const;  // −1 when absent or beyond the level
    int FindBoneIndexByName(const char* name, bool anyLevel = false) const;
    bool HasBone(uint32_t crc) const { return FindBoneIndex(crc, false) != -1; }
    int FindSecondaryBoneIndex(uint32_t crc, bool anyLevel = false) const;
    int FindSecondaryBoneIndexByName(const char* name) const;
    bool HasSecondaryBone(uint32_t crc) const { return FindSecondaryBoneIndex(crc, false) != -1; }
    bool IsAncestorOrSelf(int a, int b) const;  // a is b or above it, both within the level

    void SetHingeAxis(int bone, VintraMath::Vec4 const& axis);  // replaces, else appends while fewer than 4
    const VintraMath::Vec4* FindHingeAxis(int bone) const;      // null when none
    bool AddLevelOfDetail(int mainCount);  // false, nothing added, once 16 levels exist
    bool SetCurrentLevel(int level);       // false for a level not in the table

    void GetBindBoneRelative(int bone, int ancestor, VintraMath::TQPair& out) const;
    void GetBindSecondaryBoneRelative(int secondary, int ancestor, VintraMath::TQPair& out) const;
    void GetBindBoneModelSpace(int bone, VintraMath::TQPair& out) const;  // no root transform
    void GetBindTranslation(int bone, VintraMath::Vec4& out) const;
    float GetBindBoneLength(int bone) const;  // distance from the parent

    int GetBoneCount() const { return mBoneCount; }
    int GetSecondaryCount() const { return mSecondaryCount; }
    const int* GetParents() const { return mParents; }
    const uint32_t* GetBoneCrcs() const { return mBoneCrcs; }
    const VintraMath::TQPair* GetBindPose() const { return mBindPose; }
    const int* GetSecondaryParents() const { return mSecondaryParents; }
    const VintraMath::TQPair* GetSecondaryTransforms() const { return mSecondaryTransforms; }
    CrcIndexMap const& GetBoneMap() const { return mBoneMap; }
    int GetLevelCount() const { return mLevelCount; }
    int GetCurrentLevel() const { return mCurrentLevel; }
    LevelOfDetail const& GetLevel(int level) const { return mLevels[level]; }
    int GetCurrentMainCount() const { return mLevels[mCurrentLevel].mainCount; }
    int GetCurrentSecondaryCount() const { return mLevels[mCurrentLevel].secondaryCount; }
    int GetHingeAxisCount() const { return mHingeAxisCount; }

private:
    bool Finish();  // maps from the CRC arrays, one level of detail
    int Parent(int bone) const;  // −1 outside the table

    int mBoneCount;
    const VintraMath::TQPair* mBindPose;
    const uint32_t* mBoneCrcs;
    const int* mParents;
    int* mOwnedParents = nullptr;
    CrcIndexMap mBoneMap;
    int mSecondaryCount;
    const VintraMath::TQPair* mSecondaryTransforms;
    const uint32_t* mSecondaryCrcs;
    const int* mSecondaryParents;
    CrcIndexMap mSecondaryMap;
    HingeAxis mHingeAxes[kMaxHingeAxes] = {};
    int mHingeAxisCount = 0;
    LevelOfDetail mLevels[kMaxLevelsOfDetail] = {};
    int mLevelCount = 0;
    int mCurrentLevel = 0;
    bool mValid = false;
};

} // namespace Morvek::Animation
