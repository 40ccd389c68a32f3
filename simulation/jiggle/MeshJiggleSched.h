// The jiggle frame update as a task program: the same steps as the direct
// update (MeshJiggleStep.cpp), run by the task system on a worker over the
// component's records handed over as buffers. MeshJiggleSim::UpdateOn with a
// builder appends the commands; running the list, waiting for it and pushing
// the task are the caller's, who must leave the records, mOwnerWorld,
// mFrameDt, mResetRequested and the owner's pose alone until it is done.
//
// Buffer slots: 0 the model-space pose (one TQPair a bone of the current
// level of detail), 1 bones, 2 ellipsoids and 3 springs (both only when there
// are some), 4 the owner world matrix, 5 the frame time, 6 the reset flag,
// 7 to 12 scratch of 16384 bytes (the packed state and the Runge-Kutta work
// arrays). Parameters: the pose's bone count and the three record counts.
//
// Against the direct update the program clamps the step to 1/30 s instead
// of 0.04 s, and writes the rotation of each bone with the refined
// matrix-to-quaternion conversion.
#pragma once

#include "simulation/jiggle/MeshJiggleSim.h"

#include "JovTech/Core/LibJOV/JovTask.h"

#include <cstdint>

namespace jov {
class TaskBuilder;
}

namespace Morvek {

// What the program works on, built from the task's parameters and slots.
struct alignas(16) MeshJiggleSimTaskContext {
    VintraMath::Mat44 ownerWorld;            // copy of slot 4
    VintraMath::Vec4 frameTime;              // copy of slot 5, clamped by Run
    VintraMath::TQPair* pose = nullptr;
    MeshJiggleBone* bones = nullptr;
    MeshJiggleRestrictEllipse* ellipses = nullptr;  // null without ellipsoids
    MeshJiggleSpringConstraint* springs = nullptr;  // null without springs
    VintraMath::Vec4* scratch[6] = {};
    uint32_t skeletonBoneCount = 0, boneCount = 0, ellipseCount = 0, springCount = 0;
    uint8_t* resetFlag = nullptr;
};

struct MeshJiggleSimSched : jov::TaskProgram<MeshJiggleSimSched> {
    static constexpr const char* kTaskName = "MeshJiggleSimSched";
    static constexpr uint32_t kScratchBytes = 16384;  // 1024 vectors: the packed state of 255 bones
    static constexpr float kMaxStep = 0.033333335f;

    // Appends the commands of one update of sim on the pose of poseCount
    // bones (sim's mOwnerWorld and mFrameDt already set); false when the
    // builder ran out of room.
    static bool Append(MeshJiggleSim& sim, jov::TaskBuilder& builder, VintraMath::TQPair* pose, int poseCount);

    static void Main(uintptr_t* parameters) { LoadCallback(parameters); }
    // The program's entry on the worker: the context from the worker's task
    // state, then Run.
    static void LoadCallback(uintptr_t* parameters);
    static MeshJiggleSimTaskContext MakeContext(const uintptr_t* parameters, const jov::Task::Context& task);
    static void Run(MeshJiggleSimTaskContext& context);

    // The steps of Run.
    static void UpdateBoneTargets(MeshJiggleSimTaskContext& context);
    static void UpdateEllipseFrames(MeshJiggleSimTaskContext& context);
    static void UpdateSpringTargets(MeshJiggleSimTaskContext& context);
    static bool IsUnstable(MeshJiggleSimTaskContext& context);  // also true for a NaN or infinite state
    static void Reset(MeshJiggleSimTaskContext& context);
    static void Integrate(MeshJiggleSimTaskContext& context);  // the packed state in scratch 0, the step's work in 1-5
    static void ApplyRestrictions(MeshJiggleSimTaskContext& context);
    static void WriteBack(MeshJiggleSimTaskContext& context);
};

} // namespace Morvek
