#include "simulation/cloth/ClothTaskPrograms.h"

#include <atomic>

namespace Morvek {

namespace {

std::atomic<ClothProgramRunFn> gClothProgramRunRecorder{nullptr};

// A main program's input is its parameter block; a preparation program's
// is its buffer slot 1.
void ReportClothMainRun(uint32_t nameCrc, const uintptr_t* parameters)
{
    if (ClothProgramRunFn recorder = gClothProgramRunRecorder.load(std::memory_order_acquire))
        recorder(reinterpret_cast<const ClothPiece*>(parameters[kClothPieceParameterSlot]), nameCrc,
                 reinterpret_cast<const void*>(parameters[0]));
}

void ReportClothPrepRun(uint32_t nameCrc, const uintptr_t* parameters)
{
    ClothProgramRunFn recorder = gClothProgramRunRecorder.load(std::memory_order_acquire);
    jov::Task::Context* context = jov::Task::CurrentContext();
    if (recorder)
        recorder(reinterpret_cast<const ClothPiece*>(parameters[kClothPieceParameterSlot]), nameCrc,
                 context ? context->slots[1].work : nullptr);
}

} // namespace

void SetClothProgramRunRecorder(ClothProgramRunFn recorder) { gClothProgramRunRecorder.store(recorder); }

#define QO_CLOTH_MAIN_BODY(Name) \
    void Name::Main(uintptr_t* parameters) { ReportClothMainRun(Runtime::GetNameCrc(), parameters); }
#define QO_CLOTH_PREP_BODY(Name) \
    void Name::Main(uintptr_t* parameters) { ReportClothPrepRun(Runtime::GetNameCrc(), parameters); }

QO_CLOTH_MAIN_BODY(ClothSkinPartSched)
QO_CLOTH_MAIN_BODY(ClothSkinPartPostSched)
QO_CLOTH_PREP_BODY(ClothSimPrepSched)
QO_CLOTH_MAIN_BODY(ClothSimSched)
QO_CLOTH_MAIN_BODY(ClothSCollideSched)
QO_CLOTH_MAIN_BODY(ClothSelfCollidePostSched)
QO_CLOTH_PREP_BODY(ClothCollidePrepSched)
QO_CLOTH_MAIN_BODY(ClothCollideSched)
QO_CLOTH_PREP_BODY(ClothIntegratePrepSched)
QO_CLOTH_MAIN_BODY(ClothIntegrateSched)
QO_CLOTH_MAIN_BODY(ClothIntegratePostSched)
QO_CLOTH_MAIN_BODY(ClothRopeEnforceSched)
QO_CLOTH_PREP_BODY(ClothPrepDrawPosSched)
QO_CLOTH_MAIN_BODY(ClothCalcNormsSched)

#undef QO_CLOTH_MAIN_BODY
#undef QO_CLOTH_PREP_BODY

} // namespace Morvek
