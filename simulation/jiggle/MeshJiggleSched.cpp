/*
 * Runs the jiggle update as a task over buffers instead of directly on the component. Append, on
 * the caller's side, records the parameters and buffers; on the worker, LoadCallback builds a
 * context from them and Run carries out the steps. Most steps wrap the context in a temporary
 * MeshJiggleSim and call the same methods as the direct update, so the two paths share their
 * physics. Slot numbers and parameter order must agree between Append and MakeContext.
 */
#include "simulation/jiggle/MeshJiggleSched.h"

#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Quat.h"

#include <cmath>
#include <cstring>

namespace Morvek {

using VintraMath::Mat44;
using VintraMath::TQPair;
using VintraMath::V4;
using VintraMath::Vec4;

namespace {

constexpr uint32_t kSchedPad = 16;  // extra bytes after every buffer of the task

// The component records the task works on, as the direct steps see them.
// The simulation object only points at the task's buffers; nothing it owns.
MeshJiggleSim SchedRecords(const MeshJiggleSimTaskContext& c)
{
    // The object is a throwaway view. What a step writes to the records stays, but whatever it
    // stores in the object's own fields is lost with the temporary, so results that must last have
    // to go through the context.
    MeshJiggleSim sim;
    sim.mBoneRecords = c.bones;
    sim.mBoneCount = c.boneCount;
    sim.mEllipseRecords = c.ellipses;
    sim.mEllipseCount = c.ellipses ? c.ellipseCount : 0;
    sim.mSpringRecords = c.springs;
    sim.mSpringCount = c.springs ? c.springCount : 0;
    sim.mOwnerWorld = c.ownerWorld;
    sim.mFrameDt = c.frameTime;
    return sim;
}

bool SchedBuffer(jov::TaskBuilder& builder, uint32_t slot, uint32_t size, void* address)
{
    // The same address serves as input and output, so the program's changes end up where the data
    // came from.
    const bool a = builder.AddLocalBuffer(slot, size, kSchedPad);
    const bool b = builder.AddInput(slot, address);
    const bool c = builder.AddOutput(slot, address);
    return a && b && c;
}

} // namespace

bool MeshJiggleSimSched::Append(MeshJiggleSim& sim, jov::TaskBuilder& builder, TQPair* pose, int poseCount)
{
    // A negative count would turn into a huge unsigned size; as 0 it makes WriteBack skip every
    // bone.
    const uint32_t n = poseCount > 0 ? uint32_t(poseCount) : 0u;
    // The &= does not short-circuit: later commands are still attempted after one fails, and a
    // single failure makes the whole result false.
    bool ok = builder.InsertLoadProg<MeshJiggleSimSched>();
    ok &= builder.AddParameter(0, n);
    ok &= builder.AddParameter(1, sim.mBoneCount);
    ok &= builder.AddParameter(2, sim.mEllipseCount);
    ok &= builder.AddParameter(3, sim.mSpringCount);
    ok &= SchedBuffer(builder, 0, n * uint32_t(sizeof(TQPair)), pose);
    ok &= SchedBuffer(builder, 1, sim.mBoneCount * uint32_t(sizeof(MeshJiggleBone)), sim.mBoneRecords);
    // Slots 2 and 3 stay undeclared when their count is zero. MakeContext tests the same counts
    // before reading them.
    if (sim.mEllipseCount != 0)
        ok &= SchedBuffer(builder, 2, sim.mEllipseCount * uint32_t(sizeof(MeshJiggleRestrictEllipse)),
                          sim.mEllipseRecords);
    if (sim.mSpringCount != 0)
        ok &= SchedBuffer(builder, 3, sim.mSpringCount * uint32_t(sizeof(MeshJiggleSpringConstraint)),
                          sim.mSpringRecords);
    ok &= SchedBuffer(builder, 4, uint32_t(sizeof(Mat44)), &sim.mOwnerWorld);
    ok &= SchedBuffer(builder, 5, uint32_t(sizeof(Vec4)), &sim.mFrameDt);
    // A single byte, passed by address so that the worker's clearing of the flag reaches the
    // component.
    ok &= SchedBuffer(builder, 6, 1, &sim.mResetRequested);
    // Scratch has neither input nor output: nothing is carried in, and nothing survives the task.
    for (uint32_t slot = 7; slot <= 12; ++slot)
        ok &= builder.AddLocalBuffer(slot, kScratchBytes, kSchedPad);
    return ok;
}

void MeshJiggleSimSched::LoadCallback(uintptr_t* parameters)
{
    const jov::Task::Context* task = jov::Task::CurrentContext();
    if (!task)
        return;
    MeshJiggleSimTaskContext context = MakeContext(parameters, *task);
    Run(context);
}

MeshJiggleSimTaskContext MeshJiggleSimSched::MakeContext(const uintptr_t* parameters, const jov::Task::Context& task)
{
    MeshJiggleSimTaskContext c;
    c.skeletonBoneCount = uint32_t(parameters[0]);
    c.boneCount = uint32_t(parameters[1]);
    c.ellipseCount = uint32_t(parameters[2]);
    c.springCount = uint32_t(parameters[3]);
    const auto slot = [&task](uint32_t s) { return task.slots[s].work; };
    // The matrix and frame time are copied, so the clamp in Run never alters the component's
    // mFrameDt.
    if (slot(4))
        std::memcpy(&c.ownerWorld, slot(4), sizeof(Mat44));
    if (slot(5))
        std::memcpy(&c.frameTime, slot(5), sizeof(Vec4));
    c.pose = reinterpret_cast<TQPair*>(slot(0));
    c.bones = reinterpret_cast<MeshJiggleBone*>(slot(1));
    c.ellipses = c.ellipseCount ? reinterpret_cast<MeshJiggleRestrictEllipse*>(slot(2)) : nullptr;
    c.springs = c.springCount ? reinterpret_cast<MeshJiggleSpringConstraint*>(slot(3)) : nullptr;
    // Scratch 0 to 5 are slots 7 to 12.
    for (uint32_t k = 0; k < 6; ++k)
        c.scratch[k] = reinterpret_cast<Vec4*>(slot(7 + k));
    c.resetFlag = slot(6);
    return c;
}

void MeshJiggleSimSched::Run(MeshJiggleSimTaskContext& c)
{
    // A tiny, negative or NaN step skips the simulation, yet WriteBack still runs, so the bones
    // hold their last simulated pose instead of snapping to the animation.
    if (c.frameTime.x > 0.00001f) {
        // A frame of 0.05 s is simulated as 0.033333335 s, while 0.016 s passes unchanged.
        for (int lane = 0; lane < 4; ++lane)
            if (c.frameTime[lane] > kMaxStep)
                c.frameTime[lane] = kMaxStep;
        // The targets come first because a reset puts the bones onto them. All these steps take
        // the animation's pose, which WriteBack overwrites, so writing has to stay last.
        UpdateBoneTargets(c);
        SchedRecords(c).PrimeOverJump(c.pose, int(c.skeletonBoneCount), c.ownerWorld);
        UpdateEllipseFrames(c);
        UpdateSpringTargets(c);
        // Checked before integrating, so that a bad state is replaced rather than carried into the
        // step. The flag is cleared after any reset, whether requested or forced by the state.
        if ((c.resetFlag && *c.resetFlag) || IsUnstable(c) || SchedRecords(c).HasNonUnitRotation()) {
            Reset(c);
            if (c.resetFlag)
                *c.resetFlag = 0;
        }
        Integrate(c);
        // Integration can carry a bone past its limits, so the restrictions follow it, and the
        // soundness test judges the restricted result.
        ApplyRestrictions(c);
        // As on the direct path: a step that runs away or leaves a bone off
        // its limits or unit rotation is not written; the bones go back
        // onto the animation's targets.
        if (SchedRecords(c).HasUnsoundStep()) {
            UpdateBoneTargets(c);
            Reset(c);
        }
    }
    WriteBack(c);
}

void MeshJiggleSimSched::UpdateBoneTargets(MeshJiggleSimTaskContext& c)
{
    SchedRecords(c).UpdateBoneTargets(c.pose, int(c.skeletonBoneCount), c.ownerWorld, c.frameTime.x);
}

void MeshJiggleSimSched::UpdateEllipseFrames(MeshJiggleSimTaskContext& c)
{
    SchedRecords(c).UpdateEllipseFrames(c.pose, int(c.skeletonBoneCount), c.ownerWorld, c.frameTime.x);
}

void MeshJiggleSimSched::UpdateSpringTargets(MeshJiggleSimTaskContext& c)
{
    SchedRecords(c).UpdateSpringTargets(c.pose, int(c.skeletonBoneCount), c.ownerWorld, c.frameTime.x);
}

bool MeshJiggleSimSched::IsUnstable(MeshJiggleSimTaskContext& c)
{
    // As on the direct path, a NaN or infinite state (which the length test
    // lets through) resets as well.
    const MeshJiggleSim sim = SchedRecords(c);
    return sim.IsUnstable() || sim.HasNonFiniteState();
}

void MeshJiggleSimSched::Reset(MeshJiggleSimTaskContext& c) { SchedRecords(c).Reset(); }

void MeshJiggleSimSched::Integrate(MeshJiggleSimTaskContext& c)
{
    // Without the packed-state buffer the integration is left out and the bones keep their state.
    if (!c.scratch[0])
        return;
    Vec4* const work[5] = {c.scratch[1], c.scratch[2], c.scratch[3], c.scratch[4], c.scratch[5]};
    SchedRecords(c).IntegrateIn(c.frameTime.x, c.scratch[0], work);
}

void MeshJiggleSimSched::ApplyRestrictions(MeshJiggleSimTaskContext& c) { SchedRecords(c).ApplyRestrictions(); }

void MeshJiggleSimSched::WriteBack(MeshJiggleSimTaskContext& c)
{
    if (!c.pose || !c.bones)
        return;
    Mat44 toModel;
    // The bones are simulated in world space, whereas the pose is in model space. With an
    // unrotated owner at (10,0,0), a bone at (12,1,0) is written as (2,1,0).
    VintraMath::Mat44InvertOrtho(toModel, c.ownerWorld);
    for (uint32_t i = 0; i < c.boneCount; ++i) {
        const MeshJiggleBone& b = c.bones[i];
        // The pose covers only the current level of detail, so a bone beyond it has no entry to
        // write.
        if (b.mSkeletonIndex < 0 || b.mSkeletonIndex >= int32_t(c.skeletonBoneCount))
            continue;
        // As on the direct path: a NaN or infinite, non-unit or off-limits
        // bone is left to the animation until the next update resets it.
        if (!MeshJiggleSim::IsSoundBone(b))
            continue;
        const Vec4 q(b.mOrientation.x, b.mOrientation.y, b.mOrientation.z, b.mOrientation.w);
        alignas(16) float rows[12];
        VintraMath::QuatBasis(rows, rows + 4, rows + 8, &q.x);
        Mat44 s;
        V4 s0, s1, s2, s3;
        VintraMath::Mat43MulNN(s0, s1, s2, s3, toModel.RowV4(0), toModel.RowV4(1), toModel.RowV4(2),
                               toModel.RowV4(3), VintraMath::V4Load(rows), VintraMath::V4Load(rows + 4),
                               VintraMath::V4Load(rows + 8), V4(b.mPosition.x, b.mPosition.y, b.mPosition.z, 1.0f));
        // Only the three rotation rows are stored, for the quaternion conversion; the translation
        // goes straight from s3 to the entry.
        VintraMath::V4Store(s.m[0], s0);
        VintraMath::V4Store(s.m[1], s1);
        VintraMath::V4Store(s.m[2], s2);
        TQPair& entry = c.pose[b.mSkeletonIndex];
        entry.t = Vec4(s3);
        alignas(16) float rotation[4];
        VintraMath::Mat33toQuat(rotation, &s.m[0][0]);
        entry.q = VintraMath::Quat(rotation[0], rotation[1], rotation[2], rotation[3]);
    }
}

} // namespace Morvek
