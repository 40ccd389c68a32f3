#pragma once
// A character's bone transforms between the animation system and its users:
// the local transforms the playback tree's pose writes, the model-space
// transforms made from them, and two skinning buffers (model ∘ inverse base
// pose) that the renderer reads while the next frame is computed. A skinning
// buffer holds one translation and one rotation per bone, the rows the
// renderer's bone palette takes as they stand.

#include "JovTech/Core/LibJOV/JovTask.h"
#include "JovTech/Core/LibJOV/math/FiniteGuard.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstdint>
#include <vector>

namespace jov {
class TaskBuilder;
class TaskList;
}

namespace Morvek::Animation {

class Pose;
class Skeleton;

// model[i] = local[i] without a parent, else model[parent] ∘ local[i];
// rotations renormalised. Parameters: local, parents, count, model.
struct ComputeModelTransformsTask : jov::TaskProgram<ComputeModelTransformsTask> {
    static constexpr const char* kTaskName = "ComputeModelTransformsTask";
    static void Main(uintptr_t* parameters);
};
// ComputeModelTransformsTask for up to four poses of one skeleton side by
// side. Parameter 0: the ModelSpacePass::Group to compute.
struct ComputeModelTransformsOfGroupTask : jov::TaskProgram<ComputeModelTransformsOfGroupTask> {
    static constexpr const char* kTaskName = "ComputeModelTransformsOfGroupTask";
    static void Main(uintptr_t* parameters);
};
// out[i] = model[i] ∘ inverse base[i]. Parameters: model, inverse base, count, out.
struct ComputeSkinningTransformsTask : jov::TaskProgram<ComputeSkinningTransformsTask> {
    static constexpr const char* kTaskName = "ComputeSkinningTransformsTask";
    static void Main(uintptr_t* parameters);
};

class Controller {
public:
    Controller() = default;
    ~Controller() { Release(); }
    Controller(Controller const&) = delete;
    Controller& operator=(Controller const&) = delete;

    void Release();  // frees the storage, empties the fields
    // Allocates 4 transforms per bone with a shared inverse base, 5 without
    // (the inverse base is then computed from the bind pose); starts at the
    // bind pose with identity skinning buffers. False, nothing held, for a
    // skeleton without bones.
    bool Init(Skeleton* skeleton, const VintraMath::TQPair* sharedInverseBase);
    void AttachPose(Pose& pose);  // the pose writes straight into the local array

    // At once without a task list, else as a task pushed onto it (the
    // builder must live until the list has run).
    void ComputeModelSpace(jov::TaskBuilder* builder = nullptr, jov::TaskList* tasks = nullptr);
    void PublishSkinning(jov::TaskBuilder* builder = nullptr, jov::TaskList* tasks = nullptr);

    static void SetCurrentBufferIndex(int index);  // 0 or 1, for the whole process
    static int GetCurrentBufferIndex();
    VintraMath::TQPair* GetCurrentBuffer() const;
    VintraMath::TQPair* GetSkinningBuffers() const { return mSkinning; }  // both, one after the other
    VintraMath::TQPair* GetSkinningBuffer(int index) const;

    int GetBoneCount() const { return mBoneCount; }
    Skeleton* GetSkeleton() const { return mSkeleton; }
    VintraMath::TQPair* GetLocal() const { return mLocal; }
    VintraMath::TQPair* GetModel() const { return mModel; }
    const VintraMath::TQPair* GetInverseBase() const { return mInverseBase; }
    size_t GetStorageTransforms() const { return mStorageTransforms; }

    VintraMath::Vec4 GetBoneModelTranslation(int bone) const;  // zero outside the bones
    // Ignored outside the bones; a matrix with a NaN or infinite value
    // leaves the bone as it was (logged once, with the owner).
    void SetBoneFromMatrix(int bone, VintraMath::Mat44 const& matrix);
    void SetOwner(uint32_t owner) { mOwner = owner; }   // the entity the pose belongs to, for the log
    // The identity outside [0, the current level's main count).
    void GetBoneModelSpaceMatrix(int bone, VintraMath::Mat44& out) const;
    void GetModelToBoneBaseMatrix(int bone, VintraMath::Mat44& out) const;
    void GetBoneToParentBaseMatrix(int bone, VintraMath::Mat44& out) const;

private:
    bool InLevel(int bone) const;
    int PublishedCount() const;  // the current level's main count

    void* mStorage = nullptr;
    Skeleton* mSkeleton = nullptr;
    VintraMath::TQPair* mLocal = nullptr;
    VintraMath::TQPair* mModel = nullptr;
    VintraMath::TQPair* mSkinning = nullptr;  // 2 × n
    const VintraMath::TQPair* mInverseBase = nullptr;
    VintraMath::TQPair* mOwnInverseBase = nullptr;
    int mBoneCount = 0;
    size_t mStorageTransforms = 0;
    uint32_t mOwner = 0;
    VintraMath::FiniteGuard mPoseGuard;
};

// The frame's model-space pass over many controllers: controllers whose
// skeletons share a parent table are composed four at a time, one to an SSE
// lane, each model pose bit for bit what its own ComputeModelSpace gives.
class ModelSpacePass {
public:
    // Up to four controllers of one parent table.
    struct Group {
        const VintraMath::TQPair* in[4];
        VintraMath::TQPair* out[4];
        const int* parents;
        int count;
        int poses;
    };

    void Add(Controller& controller);           // once a frame; a controller without storage is skipped
    void Remove(Controller const& controller);  // one about to be destroyed before Run
    int GetCount() const { return int(mControllers.size()); }
    // Every added controller's model space, then the pass is empty. At once
    // without a task list, else one task per group pushed onto it (the pass
    // and the builder must then live until the list has run; a group that
    // cannot be pushed is computed at once).
    void Run(jov::TaskBuilder* builder = nullptr, jov::TaskList* tasks = nullptr);

private:
    std::vector<Controller*> mControllers;
    std::vector<Group> mGroups;
};

} // namespace Morvek::Animation
