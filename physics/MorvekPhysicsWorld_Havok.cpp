#include "physics/MorvekPhysicsWorld_Havok.h"

MorvekPhysicsWorld_Havok::MorvekPhysicsWorld_Havok() = default;
MorvekPhysicsWorld_Havok::~MorvekPhysicsWorld_Havok() = default;

bool MorvekPhysicsWorld_Havok::Initialize()
{
    return true;
}

void MorvekPhysicsWorld_Havok::GiveMemory(void* block, size_t size)
{
    m_memory = block;
    m_memorySize = block ? size : 0;
}

void MorvekPhysicsWorld_Havok::AddCollisionListener(MorvekCollisionListener* listener)
{
    if (listener)
        m_listeners.push_back(listener);
}

void MorvekPhysicsWorld_Havok::FrameSetup(float) {}

void MorvekPhysicsWorld_Havok::Step(float dt, bool)
{
    if (m_stepCallback)
        m_stepCallback(dt);
}

void MorvekPhysicsWorld_Havok::FinishLoad() {}
