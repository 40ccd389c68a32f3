#pragma once
// The skeleton data that every character of one model shares: the bind pose
// and its inverse in model space, the bone-name map, and the model's locators
// sorted by bone with their own name map. Computed once per model key and kept
// until the world is unloaded; each skeleton built from an entry holds a share
// of it, so emptying the registry never pulls data from under a live skeleton.

#include "animation/core/CrcIndexMap.h"

#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Morvek {

struct Model;

class GameAnimModelDataRegistry {
public:
    class ModelData {
    public:
        explicit ModelData(Model const& model);   // the model has skeleton data
        ModelData(ModelData const&) = delete;
        ModelData& operator=(ModelData const&) = delete;

        const VintraMath::TQPair* GetBindPose() const { return mBindPose.data(); }
        const VintraMath::TQPair* GetInverseBindPose() const { return mInverseBindPose.data(); }
        Animation::CrcIndexMap const* GetBoneMap() const { return &mBoneMap; }
        const int* GetLocatorBones() const { return mLocatorBones.empty() ? nullptr : mLocatorBones.data(); }
        const uint32_t* GetLocatorCrcs() const { return mLocatorCrcs.empty() ? nullptr : mLocatorCrcs.data(); }
        const VintraMath::TQPair* GetLocatorTransforms() const
        {
            return mLocatorTransforms.empty() ? nullptr : mLocatorTransforms.data();
        }
        Animation::CrcIndexMap const* GetLocatorMap() const { return mLocatorCount > 0 ? &mLocatorMap : nullptr; }

        int mBoneCount = 0;
        int mLocatorCount = 0;

    private:
        std::vector<VintraMath::TQPair> mBindPose;          // parent-relative
        std::vector<VintraMath::TQPair> mInverseBindPose;   // inverse model-space bind transforms
        Animation::CrcIndexMap mBoneMap;
        std::vector<int> mLocatorBones;
        std::vector<uint32_t> mLocatorCrcs;
        std::vector<VintraMath::TQPair> mLocatorTransforms;   // relative to each locator's bone
        Animation::CrcIndexMap mLocatorMap;
    };
    using Entry = std::shared_ptr<ModelData const>;

    static GameAnimModelDataRegistry& GetInstance();

    Entry Find(uint32_t key) const;   // null when the key is not registered
    // Replaces whatever the model's key holds with data built from the model;
    // a model without skeleton data registers nothing and returns null.
    Entry AddModel(Model const& model);
    void Clear();   // drops the registry's share of every entry
    size_t Size() const { return mEntries.size(); }

private:
    std::map<uint32_t, Entry> mEntries;
};

} // namespace Morvek
