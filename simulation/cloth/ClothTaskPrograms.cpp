/*
 * Runs the task programs of a cloth piece on the worker that picks them up. Each Main takes its
 * piece from the parameter array, its parameter block from slot 0 or, for the draw-position
 * program, from the task context's buffer slot 1, and hands the work to a stage object or a free
 * function. When a pointer the work needs is null, the work is skipped, but the run is still
 * reported, so a recorder sees skipped stages too. The recorder pointer is the one piece of state
 * the programs share here, and it is atomic because it may be swapped while workers run.
 */
#include "simulation/cloth/ClothTaskPrograms.h"

#include "simulation/cloth/ClothPiece.h"

#include <atomic>

namespace Morvek {

namespace {

std::atomic<ClothProgramRunFn> gClothProgramRunRecorder{nullptr};

// A main program's input is its parameter block; a preparation program's
// is its buffer slot 1.
void ReportClothMainRun(uint32_t nameCrc, const uintptr_t* parameters)
{
    // One load into a local serves both the null test and the call, so clearing the recorder in
    // between cannot turn this into a call through null. The acquire pairs with the store in the
    // setter: what was written before the recorder was installed is visible to it here.
    if (ClothProgramRunFn recorder = gClothProgramRunRecorder.load(std::memory_order_acquire))
        recorder(reinterpret_cast<const ClothPiece*>(parameters[kClothPieceParameterSlot]), nameCrc,
                 reinterpret_cast<const void*>(parameters[0]));
}

void ReportClothPrepRun(uint32_t nameCrc, const uintptr_t* parameters)
{
    // Without a current task context the input is reported as null, while the piece and the
    // program name are still passed on.
    ClothProgramRunFn recorder = gClothProgramRunRecorder.load(std::memory_order_acquire);
    jov::Task::Context* context = jov::Task::CurrentContext();
    if (recorder)
        recorder(reinterpret_cast<const ClothPiece*>(parameters[kClothPieceParameterSlot]), nameCrc,
                 context ? context->slots[1].work : nullptr);
}

// Gives null when slot 3 holds zero, so callers test the result before they touch the piece.
ClothPiece* ClothProgramPiece(const uintptr_t* parameters)
{
    return reinterpret_cast<ClothPiece*>(parameters[kClothPieceParameterSlot]);
}

} // namespace

// The default store order includes release, which the acquire loads above rely on. A worker that
// has already loaded the old recorder may still call it after this returns, so the old function
// and whatever it uses must outlive the runs in flight.
void SetClothProgramRunRecorder(ClothProgramRunFn recorder) { gClothProgramRunRecorder.store(recorder); }

void ClothSkinPartPostSched::Main(uintptr_t* parameters)
{
    if (ClothPiece* piece = ClothProgramPiece(parameters))
        ClothSkinPartPostRun(piece->mSkin.mParticles, piece->mSkin.mParticleHot, piece->mSkin.mParticleCount);
    ReportClothPrepRun(Runtime::GetNameCrc(), parameters);
}

void ClothSCollideSched::Main(uintptr_t* parameters)
{
    if (parameters[0])
        ClothSelfCollideMain(reinterpret_cast<ClothSelfCollideParams*>(parameters[0]));
    ReportClothMainRun(Runtime::GetNameCrc(), parameters);
}

// Works on the piece alone, yet reports as a main program: the recorder is handed whatever slot 0
// holds.
void ClothSelfCollidePostSched::Main(uintptr_t* parameters)
{
    if (ClothPiece* piece = ClothProgramPiece(parameters))
        piece->mSelfCollision.TakeBack();
    ReportClothMainRun(Runtime::GetNameCrc(), parameters);
}

void ClothCollidePrepSched::Main(uintptr_t* parameters)
{
    // The out-direction array is optional; without it there is nothing to prepare and only the
    // report remains.
    if (ClothPiece* piece = ClothProgramPiece(parameters))
        if (piece->mSkin.mOutDirections)
            ClothCollidePrep(piece->mSkin.mParticles, piece->mSkin.mParticleHot, piece->mSkin.mOutDirections,
                             piece->mSkin.mParticleCount);
    ReportClothPrepRun(Runtime::GetNameCrc(), parameters);
}

void ClothCollideSched::Main(uintptr_t* parameters)
{
    if (parameters[0])
        ClothCollideRun(reinterpret_cast<const ClothCollideParams*>(parameters[0]));
    ReportClothMainRun(Runtime::GetNameCrc(), parameters);
}

void ClothSkinPartSched::Main(uintptr_t* parameters)
{
    if (parameters[0])
        ClothSkinPartRun(reinterpret_cast<ClothSkinPartParams*>(parameters[0]));
    ReportClothMainRun(Runtime::GetNameCrc(), parameters);
}

void ClothSimPrepSched::Main(uintptr_t* parameters)
{
    if (ClothPiece* piece = ClothProgramPiece(parameters))
        piece->mSim.CopySkinnedPositions();
    ReportClothPrepRun(Runtime::GetNameCrc(), parameters);
}

void ClothSimSched::Main(uintptr_t* parameters)
{
    if (parameters[0])
        ClothSimRun(*reinterpret_cast<const ClothSimParams*>(parameters[0]));
    ReportClothMainRun(Runtime::GetNameCrc(), parameters);
}

void ClothIntegratePrepSched::Main(uintptr_t* parameters)
{
    if (ClothPiece* piece = ClothProgramPiece(parameters))
        piece->mIntegration.GatherInputs();
    ReportClothPrepRun(Runtime::GetNameCrc(), parameters);
}

void ClothIntegrateSched::Main(uintptr_t* parameters)
{
    if (ClothPiece* piece = ClothProgramPiece(parameters))
        piece->mIntegration.Integrate();
    ReportClothMainRun(Runtime::GetNameCrc(), parameters);
}

// Needs both pointers: the piece holds the integration state and the block supplies just the time
// step.
void ClothIntegratePostSched::Main(uintptr_t* parameters)
{
    ClothPiece* piece = ClothProgramPiece(parameters);
    if (piece && parameters[0])
        piece->mIntegration.ApplyStep(reinterpret_cast<const ClothIntegrateParams*>(parameters[0])->mTimeStep);
    ReportClothMainRun(Runtime::GetNameCrc(), parameters);
}

// Slot 0 must point at a ClothSimParams, the same block type the solver program reads, because the
// rope length is taken from there.
void ClothRopeEnforceSched::Main(uintptr_t* parameters)
{
    ClothPiece* piece = ClothProgramPiece(parameters);
    if (piece && parameters[0])
        ClothRopeEnforce(piece->mSkin.mParticles, piece->mSkin.mParticleHot, piece->mSkin.mParticleCount,
                         reinterpret_cast<const ClothSimParams*>(parameters[0])->mRopeLength);
    ReportClothMainRun(Runtime::GetNameCrc(), parameters);
}

void ClothPrepDrawPosSched::Main(uintptr_t* parameters)
{
    jov::Task::Context* context = jov::Task::CurrentContext();
    const void* params = context ? context->slots[1].work : nullptr;
    ClothPiece* piece = ClothProgramPiece(parameters);
    if (piece && params)
        ClothPrepDrawPositions(piece->mSkin.mParticles, piece->mSkin.mParticleHot, piece->mSkin.mParticleCount,
                               *static_cast<const ClothDrawPosParams*>(params));
    ReportClothPrepRun(Runtime::GetNameCrc(), parameters);
}

void ClothCalcNormsSched::Main(uintptr_t* parameters)
{
    if (parameters[0])
        ClothCalcNormals(reinterpret_cast<ClothNormalsParams*>(parameters[0]));
    ReportClothMainRun(Runtime::GetNameCrc(), parameters);
}

} // namespace Morvek
