#include "physics/MorvekPhysicsManager_Havok.h"

#include <algorithm>

MorvekPhysicsManager_Havok::MorvekPhysicsManager_Havok() = default;
MorvekPhysicsManager_Havok::~MorvekPhysicsManager_Havok() = default;

bool MorvekPhysicsManager_Havok::Initialize(void* memory, size_t size, bool flag, AllocFunc alloc, FreeFunc release)
{
    m_memory = memory;
    m_memorySize = memory ? size : 0;
    m_flag = flag;
    m_alloc = alloc;
    m_free = release;
    return true;
}

namespace {

template <class Listener>
void AddOnce(std::vector<Listener*>& list, Listener* listener)
{
    if (listener && std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
}

template <class Listener>
void Remove(std::vector<Listener*>& list, Listener* listener)
{
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

} // namespace

void MorvekPhysicsManager_Havok::AddEntityListener(MorvekPhysicsEntityListener* listener) { AddOnce(m_entityListeners, listener); }
void MorvekPhysicsManager_Havok::AddConstraintListener(MorvekPhysicsConstraintListener* listener) { AddOnce(m_constraintListeners, listener); }
void MorvekPhysicsManager_Havok::RemoveEntityListener(MorvekPhysicsEntityListener* listener) { Remove(m_entityListeners, listener); }
void MorvekPhysicsManager_Havok::RemoveConstraintListener(MorvekPhysicsConstraintListener* listener) { Remove(m_constraintListeners, listener); }

void MorvekPhysicsManager_Havok::NotifyEntityDestroyed(MorvekPhysicsEntity_Base* entity)
{
    const std::vector<MorvekPhysicsEntityListener*> listeners = m_entityListeners;
    for (MorvekPhysicsEntityListener* listener : listeners)
        listener->EntityDestroyed(entity);
}

void MorvekPhysicsManager_Havok::NotifyConstraintDestroyed(MorvekPhysicsConstraint_Base* constraint)
{
    const std::vector<MorvekPhysicsConstraintListener*> listeners = m_constraintListeners;
    for (MorvekPhysicsConstraintListener* listener : listeners)
        listener->ConstraintDestroyed(constraint);
}

void MorvekPhysicsManager_Havok::SetStep(float dt)
{
    m_step = dt;
}

void MorvekPhysicsManager_Havok::FrameUpdate(float) {}
