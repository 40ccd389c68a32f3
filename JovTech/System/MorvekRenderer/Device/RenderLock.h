#pragma once
// Morvek::RenderLock: the one lock of the renderer's shared state (the render
// item pool and the items in it, the light probes, the lights, the frame's
// settings, immediate drawing). The main thread owns that state; a worker
// that draws loading or movie frames touches it only while it holds this
// lock, one frame at a time, and only while the main thread has handed it
// the device's context. Meanwhile the main thread holds the lock around what
// it changes there: a world unload for its whole length, a world load around
// each entity it makes and around the world's render settings. The lock is
// taken before the asset catalog's lock and the device's context.

#include <mutex>

namespace Morvek {

std::recursive_mutex& RenderLock();

// Set by the main thread while a worker may draw loading or movie frames
// (from handing the device's context over until taking it back).
void SetWorkerMayDraw(bool mayDraw);
bool WorkerMayDraw();

// The render lock around a change the main thread makes to the renderer's
// shared state: held while a worker may draw, and not otherwise, when that
// state is the main thread's alone and the main thread holds the device's
// context (which the render lock never follows).
class RenderStateLock {
public:
    RenderStateLock();
    void Unlock();   // before work that makes its own changes under its own lock

private:
    std::unique_lock<std::recursive_mutex> m_lock;
};

} // namespace Morvek
