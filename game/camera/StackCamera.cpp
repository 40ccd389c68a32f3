/*
 * Holds owned clones of camera modes in slots 0 to mCount - 1, which Push fills, UpdateAll
 * advances and Pop hands back to a live object of the same mode.
 */
#include "game/camera/StackCamera.h"

namespace Morvek {

void CameraReserveStack::Push(const StackCamera* camera)
{
    if (camera == nullptr)
        return;
    StackCamera* clone = camera->Clone();
    if (clone == nullptr)
        return;
    // The clone already exists here, so a full stack has to free it.
    if (mCount >= kCapacity) {
        delete clone;   // a full stack keeps what it holds
        return;
    }
    mEntries[mCount++] = clone;
}

int CameraReserveStack::GetTopModeId() const
{
    return mCount > 0 && mEntries[mCount - 1] ? mEntries[mCount - 1]->GetModeId() : kNothingStacked;
}

void CameraReserveStack::Pop(StackCamera& live)
{
    if (mCount <= 0)
        return;
    // A reference, so the null below lands in the array slot.
    StackCamera*& top = mEntries[mCount - 1];
    if (top && top->GetModeId() == live.GetModeId())
        live.Copy(*top);
    delete top;
    top = nullptr;
    --mCount;
}

void CameraReserveStack::UpdateAll(float dt)
{
    if (mCount <= 0)
        return;
    VintraMath::Vec4 eye(0, 0, 0, 1), target(0, 0, 0, 1);
    GameCameraSharedVariables scratch;
    for (int i = 0; i < mCount; ++i)
        if (mEntries[i])
            mEntries[i]->Update(eye, target, scratch, dt);
}

void CameraReserveStack::DeleteAll()
{
    while (mCount > 0) {
        delete mEntries[mCount - 1];
        // With mCount at 3, slot 2 was deleted and the pre-decrement clears that same slot.
        mEntries[--mCount] = nullptr;
    }
}

} // namespace Morvek
