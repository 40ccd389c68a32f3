// The two shapes in which a cloth stage records a program into its piece's
// command buffer: a main program reading a parameter block that the direct
// step filled, and a preparation program bound to the arrays it works on.
#pragma once

#include "simulation/cloth/ClothTaskPrograms.h"

#include "JovTech/Core/LibJOV/TaskBuilder.h"

#include <cstdint>

namespace Morvek {

// Parameter slot 0 the block, 1 its size; the completion counter when there is one; then run.
template <class T>
void ClothAppendMainProgram(jov::TaskBuilder& builder, const ClothPiece* piece, const void* params, uint32_t size,
                            uint32_t* counter)
{
    builder.InsertLoadProg<T>();
    builder.AddParameter(0, reinterpret_cast<uintptr_t>(params));
    builder.AddParameter(1, size);
    builder.AddParameter(kClothPieceParameterSlot, reinterpret_cast<uintptr_t>(piece));
    if (counter)
        builder.AddCounter(counter);
    builder.AddRun();
}

// Parameter slot 0 the particle count; buffer slot 1 the block read in place (when given); then run.
template <class T>
void ClothAppendPrepProgram(jov::TaskBuilder& builder, const ClothPiece* piece, uint32_t particleCount,
                            const void* input, uint32_t size)
{
    builder.InsertLoadProg<T>();
    builder.AddParameter(0, particleCount);
    builder.AddParameter(kClothPieceParameterSlot, reinterpret_cast<uintptr_t>(piece));
    if (input) {
        builder.AddLocalBuffer(1, size);
        builder.AddInput(1, input);
    }
    builder.AddRun();
}

} // namespace Morvek
