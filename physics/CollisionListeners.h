// The physics world's contact listeners, the engine's two contact listeners
// (attacks and sounds) and the game's collision filter.
#pragma once

#include "physics/MorvekPhysicsCollisionFilter.h"

#include "hkpCollisionFilter.h"
#include "hkpCollisionListener.h"

#include <cstdint>

class MorvekPhysicsWorld_Havok;
class MorvekPhysicsEntity_Base;

// One contact of a step, delivered to its listener after the step.
struct MorvekContactEvent {
    MorvekPhysicsEntity_Base* entityA = nullptr;
    MorvekPhysicsEntity_Base* entityB = nullptr;
    hkVector4 position;  // on the surface of the second body
    hkVector4 normal;    // from the second body towards the first
    float distance = 0.0f;
    int kind = 0;
};

// A contact listener of a world. The kit tells it of every touching pair
// during the step; the world queues those contacts and hands them to
// OnContact once the step is over, so listeners may change the world.
class MorvekCollisionListener : public hkpCollisionListener {
public:
    MorvekCollisionListener();
    ~MorvekCollisionListener() override;
    MorvekCollisionListener(const MorvekCollisionListener&) = delete;
    MorvekCollisionListener& operator=(const MorvekCollisionListener&) = delete;

    virtual bool Init();
    virtual void OnContact(const MorvekContactEvent&) {}

    MorvekPhysicsWorld_Havok* GetWorld() const { return m_world; }
    void SetWorld(MorvekPhysicsWorld_Havok* world) { m_world = world; }

    void contactProcessCallback(hkpContactProcessEvent& event) override;

private:
    MorvekPhysicsWorld_Havok* m_world = nullptr;
};

class AttackerCollisionListener : public MorvekCollisionListener {};
class SoundCollisionListener : public MorvekCollisionListener {};

// The game's collision filter.
class RenCollisionFilter : public MorvekPhysicsCollisionFilter_Havok {};
