/*
 * Keeps a skeleton's transforms in one allocation and carries them from local pose to skinning
 * output. A pose is attached to the local array, ComputeModelSpace or the batched ModelSpacePass
 * chains it through the parents, and PublishSkinning composes the result with the inverse base
 * into one of two buffers. These steps queue a task when given a builder and a list, and otherwise
 * run at once. Queued model-space work must therefore finish before skinning reads mModel. One
 * buffer index serves all controllers.
 */
#include "animation/core/Controller.h"

#include "animation/core/Pose.h"
#include "animation/core/PoseTasks.h"
#include "animation/core/Skeleton.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace Morvek::Animation {

using VintraMath::Mat44;
using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::Vec4;

namespace {

// Relaxed access makes the index itself atomic but does not order the transforms in the buffers,
// so finishing the writes before a reader uses them has to be arranged elsewhere.
std::atomic<int> sCurrentBuffer{0};


void ToMatrix(TQPair const& tq, Mat44& out)
{
    VintraMath::QuatToMat44(out, tq.q);
    // Translation sits in the fourth row and is written after the rotation, so it replaces
    // whatever the conversion left there.
    out.m[3][0] = tq.t.x;
    out.m[3][1] = tq.t.y;
    out.m[3][2] = tq.t.z;
    out.m[3][3] = 1.0f;
}

// Pushes a four-parameter task; false when it could not be pushed.
template <class T>
bool PushFourParameterTask(jov::TaskBuilder& builder, jov::TaskList& tasks, uintptr_t a, uintptr_t b, uintptr_t c,
                           uintptr_t d)
{
    builder.BeginTask();
    builder.InsertLoadProg<T>();
    builder.AddParameter(0, a);
    builder.AddParameter(1, b);
    builder.AddParameter(2, c);
    builder.AddParameter(3, d);
    builder.AddRun();
    return builder.PushTask(tasks);
}

} // namespace

void ComputeModelTransformsTask::Main(uintptr_t* parameters)
{
    // The parameter order here must match the push in ComputeModelSpace, because the casts check
    // nothing.
    Task::LocalToModel(reinterpret_cast<const TQPair*>(parameters[0]), reinterpret_cast<const int*>(parameters[1]),
                       int(parameters[2]), reinterpret_cast<TQPair*>(parameters[3]));
}

void ComputeModelTransformsOfGroupTask::Main(uintptr_t* parameters)
{
    auto const& group = *reinterpret_cast<ModelSpacePass::Group const*>(parameters[0]);
    Task::LocalToModelOfPoses(group.in, group.parents, group.count, group.out, group.poses);
}

void ComputeSkinningTransformsTask::Main(uintptr_t* parameters)
{
    Task::ComposePoses(reinterpret_cast<const TQPair*>(parameters[0]), reinterpret_cast<const TQPair*>(parameters[1]),
                       int(parameters[2]), reinterpret_cast<TQPair*>(parameters[3]));
}

void Controller::Release()
{
    jov_free(mStorage);
    mStorage = nullptr;
    mSkeleton = nullptr;
    mLocal = mModel = mSkinning = mOwnInverseBase = nullptr;
    mInverseBase = nullptr;
    mBoneCount = 0;
    mStorageTransforms = 0;
}

bool Controller::Init(Skeleton* skeleton, const TQPair* sharedInverseBase)
{
    // Releasing first makes a repeated Init possible, and a failed one leaves the controller empty
    // rather than on its former skeleton.
    Release();
    if (skeleton == nullptr || skeleton->GetBoneCount() <= 0)
        return false;
    const int n = skeleton->GetBoneCount();
    // The arrays are local, model, two skinning buffers and, without a shared base, the inverse
    // base. With 50 bones and no shared base that is 250 transforms: model starts at 50, skinning
    // at 100 and 150, inverse base at 200.
    const size_t transforms = size_t(n) * (sharedInverseBase ? 4 : 5);
    mStorage = jov_alloc(16, sizeof(TQPair) * transforms, 18, "Animation::Controller", __FILE__, __LINE__);
    if (mStorage == nullptr)
        throw std::bad_alloc();
    mSkeleton = skeleton;
    mBoneCount = n;
    mStorageTransforms = transforms;
    TQPair* p = static_cast<TQPair*>(mStorage);
    mLocal = p;
    mModel = p + n;
    mSkinning = p + 2 * n;
    mOwnInverseBase = sharedInverseBase ? nullptr : p + 4 * n;
    // A shared inverse base is borrowed, not copied: it must hold an entry for each bone and
    // outlive its use here.
    mInverseBase = sharedInverseBase ? sharedInverseBase : mOwnInverseBase;
    const int* parents = skeleton->GetParents();
    const TQPair* bind = skeleton->GetBindPose();
    for (int i = 0; i < n; ++i) {
        mLocal[i] = bind[i];
        // Both buffers start as identity, so a reader that comes before the first publish gets
        // valid transforms.
        mSkinning[i] = kIdentityTransform;
        mSkinning[n + i] = kIdentityTransform;
        const int parent = parents[i];
        // A parent's model transform must already be computed, so a parent index at or after the
        // bone's own is treated like no parent.
        if (parent < 0 || parent >= i)
            mModel[i] = mLocal[i];
        else
            VintraMath::ComposeRigidTransforms(mModel[i], mModel[parent], mLocal[i]);
        if (mOwnInverseBase) {
            mOwnInverseBase[i] = mModel[i];
            mOwnInverseBase[i].Invert();
        }
    }
    return true;
}

// The pointer handed over lies in mStorage, so it is good only until Release or the next Init;
// attach again after that.
void Controller::AttachPose(Pose& pose) { pose.SetBoneStorage(mLocal, false); }

void Controller::ComputeModelSpace(jov::TaskBuilder* builder, jov::TaskList* tasks)
{
    if (mStorage == nullptr)
        return;
    const int* parents = mSkeleton->GetParents();
    if (builder != nullptr && tasks != nullptr &&
        PushFourParameterTask<ComputeModelTransformsTask>(*builder, *tasks, reinterpret_cast<uintptr_t>(mLocal),
                                                          reinterpret_cast<uintptr_t>(parents), uintptr_t(mBoneCount),
                                                          reinterpret_cast<uintptr_t>(mModel)))
        return;
    // Reached without a task list or when the push failed, so the work is done either way.
    Task::LocalToModel(mLocal, parents, mBoneCount, mModel);
}

void Controller::PublishSkinning(jov::TaskBuilder* builder, jov::TaskList* tasks)
{
    if (mStorage == nullptr)
        return;
    // The destination is fixed now; changing the buffer index later does not redirect a task
    // already queued.
    TQPair* out = GetCurrentBuffer();
    const int count = PublishedCount();
    if (builder != nullptr && tasks != nullptr &&
        PushFourParameterTask<ComputeSkinningTransformsTask>(*builder, *tasks, reinterpret_cast<uintptr_t>(mModel),
                                                             reinterpret_cast<uintptr_t>(mInverseBase),
                                                             uintptr_t(count), reinterpret_cast<uintptr_t>(out)))
        return;
    Task::ComposePoses(mModel, mInverseBase, count, out);
}

// Only the lowest bit counts, so a running frame number can be passed: 6 selects buffer 0 and 7
// selects buffer 1.
void Controller::SetCurrentBufferIndex(int index) { sCurrentBuffer.store(index & 1, std::memory_order_relaxed); }

int Controller::GetCurrentBufferIndex() { return sCurrentBuffer.load(std::memory_order_relaxed); }

TQPair* Controller::GetSkinningBuffer(int index) const
{
    return mSkinning ? mSkinning + size_t(index & 1) * size_t(mBoneCount) : nullptr;
}

TQPair* Controller::GetCurrentBuffer() const { return GetSkinningBuffer(GetCurrentBufferIndex()); }

// The current level covers a leading run of bones, capped by the storage: with 50 bones, a level
// of 30 publishes 30 and a level of 80 publishes 50. Skinning entries past the count keep their
// earlier contents.
int Controller::PublishedCount() const
{
    const int level = mSkeleton ? mSkeleton->GetCurrentMainCount() : 0;
    return level < mBoneCount ? level : mBoneCount;
}

bool Controller::InLevel(int bone) const { return mStorage != nullptr && bone >= 0 && bone < PublishedCount(); }

Vec4 Controller::GetBoneModelTranslation(int bone) const
{
    // Checked against the full bone count, unlike the matrix getters below, which give identity
    // for bones outside the current level.
    if (mStorage == nullptr || bone < 0 || bone >= mBoneCount)
        return Vec4();
    return mModel[bone].t;
}

// Changes the model transform alone. Children do not follow, and the next model-space pass
// overwrites it from mLocal, so call this after that pass and before PublishSkinning.
void Controller::SetBoneFromMatrix(int bone, Mat44 const& matrix)
{
    if (mStorage == nullptr || bone < 0 || bone >= mBoneCount)
        return;
    TQPair entry;
    entry.FromMatrix(matrix);
    // One bad bone would spread through the skinning and the figure's
    // bounds, and a pose writer that goes wrong once tends to stay wrong.
    mPoseGuard.Keep(entry, mModel[bone], "animation pose", mOwner);
    mModel[bone] = entry;
}

void Controller::GetBoneModelSpaceMatrix(int bone, Mat44& out) const
{
    if (!InLevel(bone)) {
        out = Mat44::Identity();
        return;
    }
    ToMatrix(mModel[bone], out);
}

void Controller::GetModelToBoneBaseMatrix(int bone, Mat44& out) const
{
    if (!InLevel(bone)) {
        out = Mat44::Identity();
        return;
    }
    ToMatrix(mInverseBase[bone], out);
}

void Controller::GetBoneToParentBaseMatrix(int bone, Mat44& out) const
{
    if (!InLevel(bone)) {
        out = Mat44::Identity();
        return;
    }
    ToMatrix(mSkeleton->GetBindPose()[bone], out);
}

// --- the frame's model-space pass -------------------------------------------------------------

void ModelSpacePass::Add(Controller& controller)
{
    // Only the pointer is kept, so the controller must stay initialised until Run, or be taken out
    // with Remove.
    if (controller.GetModel() != nullptr && controller.GetSkeleton() != nullptr)
        mControllers.push_back(&controller);
}

void ModelSpacePass::Remove(Controller const& controller)
{
    mControllers.erase(std::remove(mControllers.begin(), mControllers.end(), &controller), mControllers.end());
}

void ModelSpacePass::Run(jov::TaskBuilder* builder, jov::TaskList* tasks)
{
    // Groups fill in the order controllers were added; skeletons are often
    // copies per character, so parent tables are compared by content.
    mGroups.clear();
    mGroups.reserve(mControllers.size());
    for (Controller* c : mControllers) {
        const int* parents = c->GetSkeleton()->GetParents();
        const int count = c->GetBoneCount();
        Group* group = nullptr;
        // A group takes up to four poses, so six controllers with equal parent tables give groups
        // of four and two. Counts are compared first, which keeps the content comparison inside
        // both tables.
        for (Group& g : mGroups)
            if (g.poses < 4 && g.count == count &&
                (g.parents == parents || std::equal(parents, parents + count, g.parents))) {
                group = &g;
                break;
            }
        if (group == nullptr) {
            mGroups.push_back(Group{{}, {}, parents, count, 0});
            group = &mGroups.back();
        }
        group->in[group->poses] = c->GetLocal();
        group->out[group->poses] = c->GetModel();
        ++group->poses;
    }
    // The list is used up by each run; controllers must be added again for the next one.
    mControllers.clear();
    const bool handOut = builder != nullptr && tasks != nullptr;
    for (Group const& g : mGroups) {
        if (handOut) {
            builder->BeginTask();
            builder->InsertLoadProg<ComputeModelTransformsOfGroupTask>();
            // The task receives the address of an element of mGroups. All groups are built before
            // the first is handed out, so growth cannot move them, but the tasks must finish
            // before the next Run clears the vector.
            builder->AddParameter(0, reinterpret_cast<uintptr_t>(&g));
            builder->AddRun();
            if (builder->PushTask(*tasks))
                continue;
        }
        Task::LocalToModelOfPoses(g.in, g.parents, g.count, g.out, g.poses);
    }
}

} // namespace Morvek::Animation
