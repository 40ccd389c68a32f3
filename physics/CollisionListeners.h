// The physics world's collision filters and contact listeners, and the
// engine's two contact listeners (attacks and sounds).
#pragma once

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

// A world's collision filter: the kit asks its kit filter about every pair.
class RenCollisionFilter {
public:
    RenCollisionFilter();
    virtual ~RenCollisionFilter();
    RenCollisionFilter(const RenCollisionFilter&) = delete;
    RenCollisionFilter& operator=(const RenCollisionFilter&) = delete;

    virtual bool Init();
    // Whether two collidables of the world may touch.
    virtual bool IsCollisionEnabled(const hkpCollidable& a, const hkpCollidable& b) const;
    virtual bool IsRayEnabled(const hkpWorldRayCastInput& input, const hkpCollidable& collidable) const;

    const hkpCollisionFilter* GetKitFilter() const { return m_kitFilter; }
    MorvekPhysicsWorld_Havok* GetWorld() const { return m_world; }
    void SetWorld(MorvekPhysicsWorld_Havok* world) { m_world = world; }

private:
    hkpCollisionFilter* m_kitFilter;
    MorvekPhysicsWorld_Havok* m_world = nullptr;
};
