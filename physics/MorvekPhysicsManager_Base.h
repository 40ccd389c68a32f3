// What the engine asks of the physics kit's manager: the kit's memory and
// per-thread state, its frame clock, its tidy-up, and the registries of
// listeners that hear about physics objects coming and going.
#pragma once

#include <cstddef>

class MorvekPhysicsEntity_Base;
class MorvekPhysicsConstraint_Base;
class MorvekPhysicsEntityListener;
class MorvekPhysicsConstraintListener;
class MorvekPhysicsCollisionListenerListener;
class MorvekPhysicsWorld_Base;

class MorvekPhysicsManager_Base {
public:
    using AllocFunc = void* (*)(size_t size, size_t alignment);
    using FreeFunc = void (*)(void* block);

    virtual ~MorvekPhysicsManager_Base() = default;

    // The kit's memory, the main thread's stack area and the allocation hooks.
    virtual bool Init(void* stackBuffer, size_t stackSize, bool visualDebugger, AllocFunc alloc, FreeFunc release) = 0;
    virtual bool RegisterThreadMemory(void* buffer, size_t size) = 0;  // false for null or 0
    virtual bool SetFrameTime(float seconds) = 0;
    virtual bool ReservedQuery1() = 0;
    virtual bool ReservedQuery2() = 0;
    virtual bool ReservedQuery3() = 0;
    virtual bool UpdateVisualDebugger(MorvekPhysicsWorld_Base* world, const float* cameraFrom, const float* cameraTo,
                                      const float* cameraUp, float nearPlane, float farPlane, float fov) = 0;
    virtual bool CollectGarbage() = 0;
    virtual bool Shutdown() = 0;
    virtual bool IsEntityRegistered(const MorvekPhysicsEntity_Base* entity) = 0;
    virtual bool IsConstraintRegistered(const MorvekPhysicsConstraint_Base* constraint) = 0;
    virtual bool AddEntityListener(MorvekPhysicsEntityListener* listener) = 0;
    virtual bool RemoveEntityListener(MorvekPhysicsEntityListener* listener) = 0;
    virtual bool AddConstraintListener(MorvekPhysicsConstraintListener* listener) = 0;
    virtual bool RemoveConstraintListener(MorvekPhysicsConstraintListener* listener) = 0;
    virtual bool AddCollisionListenerListener(MorvekPhysicsCollisionListenerListener* listener) = 0;
    virtual bool RemoveCollisionListenerListener(MorvekPhysicsCollisionListenerListener* listener) = 0;
};
