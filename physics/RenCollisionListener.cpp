/*
 * Connects an entity's contact listeners to its bodies and its character. Bind attaches one small
 * forwarding listener per body and one for the character, and Unbind detaches them. PhysicsComp
 * keeps ordinary listeners in a list and the script listener in a slot of its own, while each
 * listener's m_owner records the binding, so both sides must change together. The script listener
 * stores the latest contact and may announce it through a notifier shared by the whole process.
 */
#include "physics/RenCollisionListener.h"

#include "physics/PhysicsComp.h"

#include <algorithm>

namespace Morvek {

RenCollisionListener::~RenCollisionListener()
{
    if (m_owner && m_owner->gripLightningListener == this)
        m_owner->gripLightningListener = nullptr;
    // A listener from the component's list is erased and unbound by this call. The script listener
    // is not in that list, so it goes on to clear its slot and unbind itself.
    if (m_owner == nullptr || m_owner->RemoveCollisionListener(this))
        return;
    if (m_owner->scriptListener == this)
        m_owner->scriptListener = nullptr;
    Unbind();
}

void RenCollisionListener::Bind(PhysicsComp* component)
{
    if (m_owner)
        Unbind();
    m_owner = component;
    if (component == nullptr)
        return;
    for (const RenRigidBodyStruct& entry : component->bodies) {
        auto listener = std::make_unique<RenPhysicsBodyListener>(this, entry.nameKey);
        listener->Init();
        if (entry.body)
            entry.body->AddEntityListenerEntry(listener.get());
        m_bodyListeners.push_back(std::move(listener));
    }
    if (component->character) {
        m_characterListener = std::make_unique<RenCharacterCapsuleListener>(this);
        m_characterListener->Init();
        component->character->AddCharacterListener(m_characterListener.get());
    }
}

void RenCollisionListener::Unbind()
{
    // Offers every listener to every body, so the match does not depend on the bodies keeping the
    // order they had in Bind.
    if (m_owner)
        for (const std::unique_ptr<RenPhysicsBodyListener>& listener : m_bodyListeners)
            for (const RenRigidBodyStruct& entry : m_owner->bodies)
                if (entry.body)
                    entry.body->RemoveEntityListenerEntry(listener.get());  // only its own body lets go
    m_bodyListeners.clear();
    if (m_characterListener && m_characterListener->character)
        m_characterListener->character->RemoveCharacterListener(m_characterListener.get());
    m_characterListener.reset();
    m_owner = nullptr;
}

void RenCollisionListener::SetBodyListenersEnabled(bool enabled)
{
    for (const std::unique_ptr<RenPhysicsBodyListener>& listener : m_bodyListeners)
        listener->SetEnabled(enabled);
}

void RenCollisionListener::RenPhysicsBodyListener::ContactCallback(const MorvekPhysics::CollisionData& data)
{
    // The body path has no result to hand back, so what the listener writes here is dropped; the
    // character path passes the real one through.
    MorvekPhysics::CollisionResult ignored;
    m_owner->ContactCallback(data, ignored, m_bodyKey);
}

int RenScriptCollisionListener::Reset()
{
    collided = false;
    collider = 0;
    colliderEntity = nullptr;
    speed = 0.0f;
    std::fill(std::begin(point), std::end(point), 0.0f);
    bodyKey = 0;
    return 0;
}

namespace {

RenScriptCollisionListener::Notifier gNotifier = nullptr;

} // namespace

void RenScriptCollisionListener::SetNotifier(Notifier notifier)
{
    gNotifier = notifier;
}

void RenScriptCollisionListener::ContactCallback(const MorvekPhysics::CollisionData& data, MorvekPhysics::CollisionResult&,
                                                 unsigned key)
{
    colliderEntity = data.otherEntity;
    // An entity takes precedence over a character; with neither, the collider is 0.
    collider = data.otherEntity ? data.otherEntity->owner : data.otherCharacter ? data.otherCharacter->owner : 0;
    speed = data.speed;
    std::copy(std::begin(data.position), std::end(data.position), std::begin(point));
    bodyKey = key;
    collided = true;
    // The contact is stored before this test, so a notifier can read it. With minimumSpeed 2 and
    // onlyWith 0, a hit at 1.5 is only stored and one at 2.0 is announced.
    if (gNotifier && GetOwner() && speed >= minimumSpeed && (onlyWith == 0 || onlyWith == collider))
        gNotifier(GetOwner()->renID, point, speed, collider, colliderEntity);
}

bool PhysicsComp::AddCollisionListener(RenCollisionListener* listener)
{
    if (listener == nullptr || listener->GetOwner() != nullptr ||
        std::find(collisionListeners.begin(), collisionListeners.end(), listener) != collisionListeners.end())
        return false;
    listener->Bind(this);
    collisionListeners.push_back(listener);
    return true;
}

bool PhysicsComp::RemoveCollisionListener(RenCollisionListener* listener)
{
    const auto it = std::find(collisionListeners.begin(), collisionListeners.end(), listener);
    if (it == collisionListeners.end())
        return false;
    collisionListeners.erase(it);
    listener->Unbind();
    return true;
}

void PhysicsComp::SetScriptCollisionListener(RenScriptCollisionListener* listener)
{
    if (scriptListener && scriptListener != listener) {
        RenScriptCollisionListener* previous = scriptListener;
        // Emptying the slot and unbinding first leaves the destructor no owner to call back into.
        scriptListener = nullptr;
        previous->Unbind();
        delete previous;
    }
    scriptListener = listener;
    if (listener && listener->GetOwner() != this)
        listener->Bind(this);
}

bool PhysicsComp::RemoveAllCollisionListeners()
{
    while (!collisionListeners.empty()) {
        // Unbind clears the owner, so the destructor can no longer reset the grip lightning
        // pointer; it is done here, before the listener may delete itself.
        RenCollisionListener* listener = collisionListeners.back();
        collisionListeners.pop_back();
        if (listener == gripLightningListener)
            gripLightningListener = nullptr;
        listener->Unbind();
        listener->OnComponentDestroyed();
    }
    SetScriptCollisionListener(nullptr);
    return true;
}

} // namespace Morvek
