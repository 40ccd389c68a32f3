// The physics kit's manager: the kit's memory and allocation callbacks, the
// entity and constraint listeners, the physics step and the frame update.
#pragma once

#include "physics/MorvekPhysicsObjects.h"

#include <cstddef>
#include <vector>

class MorvekPhysicsManager_Havok {
public:
    using AllocFunc = void* (*)(size_t size, size_t alignment);
    using FreeFunc = void (*)(void* block);

    MorvekPhysicsManager_Havok();
    virtual ~MorvekPhysicsManager_Havok();

    virtual bool Initialize(void* memory, size_t size, bool flag, AllocFunc alloc, FreeFunc release);
    void AddEntityListener(MorvekPhysicsEntityListener* listener);         // each listener once
    void AddConstraintListener(MorvekPhysicsConstraintListener* listener);
    void RemoveEntityListener(MorvekPhysicsEntityListener* listener);
    void RemoveConstraintListener(MorvekPhysicsConstraintListener* listener);
    void NotifyEntityDestroyed(MorvekPhysicsEntity_Base* entity);          // every entity listener, in order
    void NotifyConstraintDestroyed(MorvekPhysicsConstraint_Base* constraint);
    virtual void SetStep(float dt);
    virtual void FrameUpdate(float dt);

    float GetStep() const { return m_step; }
    size_t GetMemorySize() const { return m_memorySize; }
    size_t GetEntityListenerCount() const { return m_entityListeners.size(); }
    size_t GetConstraintListenerCount() const { return m_constraintListeners.size(); }

private:
    void* m_memory = nullptr;
    size_t m_memorySize = 0;
    bool m_flag = false;
    AllocFunc m_alloc = nullptr;
    FreeFunc m_free = nullptr;
    float m_step = 0.0f;
    std::vector<MorvekPhysicsEntityListener*> m_entityListeners;
    std::vector<MorvekPhysicsConstraintListener*> m_constraintListeners;
};
