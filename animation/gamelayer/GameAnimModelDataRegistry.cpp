/*
 * Turns a model's raw skeleton and locators into the tables its characters share, and keeps them
 * by model key. AddModel checks the skeleton pointers that the ModelData constructor then uses
 * untested, so entries should be made through it. Entries are shared pointers to const data, so a
 * holder's copy outlives replacement or Clear.
 */
#include "animation/gamelayer/GameAnimModelDataRegistry.h"

#include "JovTech/System/MorvekRenderer/Model/Model.h"

#include <algorithm>
#include <cstring>

namespace Morvek {

namespace {

// The bone map's build: up to 100 candidate moduli, probe limit 4, 600 slots at least.
constexpr int kMapTries = 100;
constexpr int kMapProbes = 4;
constexpr int kMapSlots = 600;
constexpr size_t kLocatorBytes = 48;

// Mirrors the model's raw locator bytes, which are copied straight over it: 12 + 16 + 12 + 4 + 4 =
// 48. Order and sizes of the fields must not change.
struct LocatorRecord {
    float position[3];
    float rotation[4];
    float unused[3];
    int32_t bone;
    uint32_t nameCrc;
};
static_assert(sizeof(LocatorRecord) == kLocatorBytes);

} // namespace

GameAnimModelDataRegistry::ModelData::ModelData(Model const& model)
{
    const Skeleton& skeleton = *model.skeleton;
    mBoneCount = std::max(skeleton.boneCount, 0);
    mBindPose.resize(size_t(mBoneCount));
    mInverseBindPose.resize(size_t(mBoneCount));
    for (int i = 0; i < mBoneCount; ++i) {
        mBindPose[size_t(i)].FromMatrix(skeleton.basePose[i]);
        // Undoes the parents first, then this bone. A root at height 1 with a child 0.5 above it
        // gives the child an inverse offset of -0.5 - 1 = -1.5.
        VintraMath::TQPair inverse = mBindPose[size_t(i)];
        inverse.Invert();
        const int parent = skeleton.boneParents[i];
        // Only a parent already visited has its model-space inverse; the chore
        // manager refuses skeletons that order a child before its parent.
        if (parent >= 0 && parent < i)
            VintraMath::ComposeRigidTransforms(inverse, VintraMath::TQPair(inverse), mInverseBindPose[size_t(parent)]);
        mInverseBindPose[size_t(i)] = inverse;
    }
    mBoneMap.Build(skeleton.boneCrcs, mBoneCount, kMapTries, kMapProbes, kMapSlots);

    mLocatorCount = model.locators ? std::max(model.locatorCount, 0) : 0;
    if (mLocatorCount == 0)
        return;
    std::vector<LocatorRecord> records(static_cast<size_t>(mLocatorCount));
    std::memcpy(records.data(), model.locators, records.size() * kLocatorBytes);
    std::vector<size_t> order(records.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    // Stable, so locators on one bone keep the model's order: bones 3, 1, 3 come out as records 1,
    // 0, 2.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return records[a].bone < records[b].bone; });
    mLocatorBones.resize(order.size());
    mLocatorCrcs.resize(order.size());
    mLocatorTransforms.resize(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        LocatorRecord const& r = records[order[k]];
        mLocatorBones[k] = r.bone;
        mLocatorCrcs[k] = r.nameCrc;
        mLocatorTransforms[k].t = VintraMath::Vec4(r.position[0], r.position[1], r.position[2], 0.0f);
        mLocatorTransforms[k].q = VintraMath::Quat(r.rotation[0], r.rotation[1], r.rotation[2], r.rotation[3]);
    }
    // Built from the sorted names, so an index from the map fits the sorted bone and transform
    // arrays, not the model's own order.
    mLocatorMap.Build(mLocatorCrcs.data(), mLocatorCount, kMapTries, kMapProbes, kMapSlots);
}

GameAnimModelDataRegistry& GameAnimModelDataRegistry::GetInstance()
{
    static GameAnimModelDataRegistry registry;
    return registry;
}

GameAnimModelDataRegistry::Entry GameAnimModelDataRegistry::Find(uint32_t key) const
{
    auto it = mEntries.find(key);
    return it == mEntries.end() ? nullptr : it->second;
}

GameAnimModelDataRegistry::Entry GameAnimModelDataRegistry::AddModel(Model const& model)
{
    // Erased before the checks, so a model that comes back without skeleton data does not leave
    // its old entry behind.
    mEntries.erase(model.crc);
    const Skeleton* skeleton = model.skeleton;
    if (!skeleton || skeleton->boneCount <= 0 || !skeleton->basePose || !skeleton->boneCrcs || !skeleton->boneParents)
        return nullptr;
    Entry entry = std::make_shared<ModelData const>(model);
    mEntries[model.crc] = entry;
    return entry;
}

void GameAnimModelDataRegistry::Clear() { mEntries.clear(); }

} // namespace Morvek
