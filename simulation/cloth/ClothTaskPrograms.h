// The fourteen task programs of a cloth piece's frame task, in the order the
// task runs them. Every program finds its piece in parameter slot 3; a main
// program finds its parameter block in slot 0 and its size in slot 1, a
// preparation program the particle count in slot 0 and its arrays in
// buffer slots. Each body runs its stage's work, then reports its run.
#pragma once

#include "JovTech/Core/LibJOV/JovTask.h"

#include <cstdint>

namespace Morvek {

class ClothPiece;

// Told of every program run: the piece, the program's name CRC, and what it
// reads (a main program's parameter block, a preparation program's buffer
// slot 1); on the worker that runs it.
using ClothProgramRunFn = void (*)(const ClothPiece* piece, uint32_t programNameCrc, const void* input);
void SetClothProgramRunRecorder(ClothProgramRunFn recorder);  // null: nobody is told

constexpr uint32_t kClothPieceParameterSlot = 3;

#define QO_CLOTH_TASK_PROGRAM(Name)                                   \
    struct Name : jov::TaskProgram<Name> {                            \
        static constexpr const char* kTaskName = #Name;               \
        static void Main(uintptr_t* parameters);                      \
    };

QO_CLOTH_TASK_PROGRAM(ClothSkinPartSched)
QO_CLOTH_TASK_PROGRAM(ClothSkinPartPostSched)
QO_CLOTH_TASK_PROGRAM(ClothSimPrepSched)
QO_CLOTH_TASK_PROGRAM(ClothSimSched)
QO_CLOTH_TASK_PROGRAM(ClothSCollideSched)
QO_CLOTH_TASK_PROGRAM(ClothSelfCollidePostSched)
QO_CLOTH_TASK_PROGRAM(ClothCollidePrepSched)
QO_CLOTH_TASK_PROGRAM(ClothCollideSched)
QO_CLOTH_TASK_PROGRAM(ClothIntegratePrepSched)
QO_CLOTH_TASK_PROGRAM(ClothIntegrateSched)
QO_CLOTH_TASK_PROGRAM(ClothIntegratePostSched)
QO_CLOTH_TASK_PROGRAM(ClothRopeEnforceSched)
QO_CLOTH_TASK_PROGRAM(ClothPrepDrawPosSched)
QO_CLOTH_TASK_PROGRAM(ClothCalcNormsSched)

#undef QO_CLOTH_TASK_PROGRAM

} // namespace Morvek
