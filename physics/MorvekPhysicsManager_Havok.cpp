#include "physics/MorvekPhysicsManager_Havok.h"

#include <algorithm>

MorvekPhysicsListener::~MorvekPhysicsListener() = default;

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

void AddOnce(std::vector<MorvekPhysicsListener*>& list, MorvekPhysicsListener* listener)
{
    if (listener && std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
}

void Remove(std::vector<MorvekPhysicsListener*>& list, MorvekPhysicsListener* listener)
{
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

} // namespace

void MorvekPhysicsManager_Havok::AddEntityListener(MorvekPhysicsListener* listener) { AddOnce(m_entityListeners, listener); }
void MorvekPhysicsManager_Havok::AddConstraintListener(MorvekPhysicsListener* listener) { AddOnce(m_constraintListeners, listener); }
void MorvekPhysicsManager_Havok::RemoveEntityListener(MorvekPhysicsListener* listener) { Remove(m_entityListeners, listener); }
void MorvekPhysicsManager_Havok::RemoveConstraintListener(MorvekPhysicsListener* listener) { Remove(m_constraintListeners, listener); }

void MorvekPhysicsManager_Havok::SetStep(float dt)
{
    m_step = dt;
}

void MorvekPhysicsManager_Havok::FrameUpdate(float) {}
