// Camera modes whose state is worth keeping while another mode runs (the
// boss spline and boss axis cameras, the death watch) derive from
// StackCamera; the game camera saves copies of them on its reserve stack and
// restores them later. While a copy waits it is advanced every frame, so the
// mode resumes from where it would have been.
#pragma once

#include "game/camera/GameCameraSharedVariables.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

class StackCamera {
public:
    StackCamera() = default;
    virtual ~StackCamera() = default;

    // One frame of the mode: the eye and the look-at point it wants.
    virtual void Update(VintraMath::Vec4& eye, VintraMath::Vec4& target, GameCameraSharedVariables& shared,
                        float dt) = 0;
    virtual int GetModeId() const = 0;              // the game camera mode it implements
    virtual StackCamera* Clone() const = 0;         // a new object with the same state (the caller owns it)
    // Takes over the other's state when it implements the same mode;
    // otherwise nothing changes.
    virtual StackCamera& Copy(const StackCamera& other) = 0;

protected:
    StackCamera(const StackCamera&) = default;
    StackCamera& operator=(const StackCamera&) = default;
};

// The stacked copies, bottom first. It owns them.
class CameraReserveStack {
public:
    static constexpr int kCapacity = 10;
    static constexpr int kNothingStacked = 33;   // the mode id of an empty stack

    CameraReserveStack() = default;
    ~CameraReserveStack() { DeleteAll(); }
    CameraReserveStack(const CameraReserveStack&) = delete;
    CameraReserveStack& operator=(const CameraReserveStack&) = delete;

    void Reset() { mCount = 0; }                 // forgets the entries without deleting them
    // Stacks a copy of the mode object; a full stack or a failed copy leaves
    // the stack as it was.
    void Push(const StackCamera* camera);
    int GetTopModeId() const;
    // Drops the top copy; the live object of the same mode takes over its
    // state first, a live object of another mode keeps its own.
    void Pop(StackCamera& live);
    void UpdateAll(float dt);                    // every copy one frame on; their outputs are not used
    void DeleteAll();
    int Count() const { return mCount; }
    const StackCamera* Entry(int i) const { return i >= 0 && i < mCount ? mEntries[i] : nullptr; }

private:
    StackCamera* mEntries[kCapacity] = {};
    int mCount = 0;
};

} // namespace Morvek
