// Contact listeners of an entity: a listener bound to a physics component
// hears the contacts of every body of that component, each with the key of
// the body it came through.
#pragma once

#include "physics/CollisionListeners.h"
#include "physics/MorvekPhysicsCharacter_Havok.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Morvek {

class PhysicsComp;

class RenCollisionListener {
public:
    RenCollisionListener() = default;
    virtual ~RenCollisionListener();  // leaves the component it is bound to
    RenCollisionListener(const RenCollisionListener&) = delete;
    RenCollisionListener& operator=(const RenCollisionListener&) = delete;

    virtual void ContactCallback(const MorvekPhysics::CollisionData& data, MorvekPhysics::CollisionResult& result,
                                 unsigned bodyKey) = 0;
    // The component it is bound to goes, after unbinding it: a listener the
    // component owns is deleted; one kept by someone else is given back.
    virtual void OnComponentDestroyed() { delete this; }

    // One body listener per body of the component, in body order.
    void Bind(PhysicsComp* component);
    void Unbind();
    PhysicsComp* GetOwner() const { return m_owner; }
    // Whether the body listeners hear contacts with fixed and keyframed bodies.
    void SetBodyListenersEnabled(bool enabled);

    // Hears one body's contacts for the entity's listener.
    class RenPhysicsBodyListener : public MorvekCollisionListener {
    public:
        RenPhysicsBodyListener(RenCollisionListener* owner, uint32_t bodyKey) : m_owner(owner), m_bodyKey(bodyKey) {}
        void ContactCallback(const MorvekPhysics::CollisionData& data) override;
        uint32_t GetBodyKey() const { return m_bodyKey; }

    private:
        RenCollisionListener* m_owner;
        uint32_t m_bodyKey;
    };
    const std::vector<std::unique_ptr<RenPhysicsBodyListener>>& GetBodyListeners() const { return m_bodyListeners; }

    // Hears the component's character for the entity's listener, as body key 0.
    class RenCharacterCapsuleListener : public MorvekPhysicsCharacterCollisionListener_Havok {
    public:
        explicit RenCharacterCapsuleListener(RenCollisionListener* owner) : m_owner(owner) {}
        void OnCharacterCollision(const MorvekPhysics::CollisionData& data, MorvekPhysics::CollisionResult& result) override
        {
            m_owner->ContactCallback(data, result, 0);
        }

    private:
        RenCollisionListener* m_owner;
    };
    RenCharacterCapsuleListener* GetCharacterListener() const { return m_characterListener.get(); }

private:
    PhysicsComp* m_owner = nullptr;
    std::vector<std::unique_ptr<RenPhysicsBodyListener>> m_bodyListeners;
    std::unique_ptr<RenCharacterCapsuleListener> m_characterListener;
};

// Keeps the last contact for scripts: who touched the entity, how fast,
// where and through which body. A contact at the minimum speed or faster,
// with the only-with entity when one is set, is also announced to the owning
// entity through the notifier the engine installs.
class RenScriptCollisionListener : public RenCollisionListener {
public:
    // The owner to tell, the contact point and speed, and who touched it.
    using Notifier = void (*)(uint32_t owner, const float point[3], float speed, uint32_t collider,
                              MorvekPhysicsEntity_Base* colliderEntity);
    static void SetNotifier(Notifier notifier);

    RenScriptCollisionListener() { Reset(); }

    void ContactCallback(const MorvekPhysics::CollisionData& data, MorvekPhysics::CollisionResult& result,
                         unsigned bodyKey) override;
    int Reset();  // forgets the last contact; 0

    bool collided = false;
    uint32_t collider = 0;  // the handle of the entity that touched, 0 for none
    MorvekPhysicsEntity_Base* colliderEntity = nullptr;
    float speed = 0.0f;
    float point[3] = {};
    uint32_t bodyKey = 0;
    float minimumSpeed = 0.0f;  // slower contacts are kept but not announced
    uint32_t onlyWith = 0;      // announce contacts with this entity only; 0 for any
};

} // namespace Morvek
