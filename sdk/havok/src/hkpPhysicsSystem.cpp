// Physics systems, physics data and the root-level container in plain C++.
#include "hkpPhysicsSystem.h"

#include "hkpConstraintInstance.h"
#include "hkpPhantom.h"
#include "hkpRigidBody.h"
#include "hkpSpringAction.h"
#include "hkpWorld.h"

#include <algorithm>
#include <cstring>

namespace {

// Null objects and ones already in the list are ignored, so a member holds exactly one reference
// however often it is added.
template <class T>
void addMember(std::vector<T*>& members, T* object)
{
    if (!object || std::find(members.begin(), members.end(), object) != members.end())
        return;
    object->addReference();
    members.push_back(object);
}

// The entry is erased before the reference is dropped, as that may destroy the object. An object
// that is not a member gives false and keeps its references.
template <class T>
bool removeMember(std::vector<T*>& members, T* object)
{
    auto it = std::find(members.begin(), members.end(), object);
    if (it == members.end())
        return false;
    members.erase(it);
    object->removeReference();
    return true;
}

// The list is emptied by the swap before the first release, so code run by a member's destructor
// finds it already empty.
template <class T>
void releaseAll(std::vector<T*>& members)
{
    std::vector<T*> held;
    held.swap(members);
    for (T* object : held)
        object->removeReference();
}

} // namespace

hkpPhysicsSystem::~hkpPhysicsSystem() { removeAll(); }

void hkpPhysicsSystem::addRigidBody(hkpRigidBody* body) { addMember(m_rigidBodies, body); }
void hkpPhysicsSystem::addConstraint(hkpConstraintInstance* constraint) { addMember(m_constraints, constraint); }
void hkpPhysicsSystem::addAction(hkpAction* action) { addMember(m_actions, action); }
void hkpPhysicsSystem::addPhantom(hkpPhantom* phantom) { addMember(m_phantoms, phantom); }
bool hkpPhysicsSystem::removeRigidBody(hkpRigidBody* body) { return removeMember(m_rigidBodies, body); }
bool hkpPhysicsSystem::removeConstraint(hkpConstraintInstance* constraint) { return removeMember(m_constraints, constraint); }
bool hkpPhysicsSystem::removeAction(hkpAction* action) { return removeMember(m_actions, action); }
bool hkpPhysicsSystem::removePhantom(hkpPhantom* phantom) { return removeMember(m_phantoms, phantom); }

void hkpPhysicsSystem::removeAll()
{
    // Constraints first: they hold references on the bodies.
    releaseAll(m_constraints);
    releaseAll(m_actions);
    releaseAll(m_phantoms);
    releaseAll(m_rigidBodies);
}

// Copies the bodies, and the constraints joined to those copies, while actions and phantoms are
// shared with the original. The caller receives the reference that came with new.
hkpPhysicsSystem* hkpPhysicsSystem::clone() const
{
    auto* copy = new hkpPhysicsSystem;
    copy->m_name = m_name;
    copy->m_userData = m_userData;
    copy->m_active = m_active;
    std::vector<hkpRigidBody*> copies;
    for (hkpRigidBody* body : m_rigidBodies) {
        hkpRigidBody* c = body->clone();
        copy->addRigidBody(c);
        // Drops the reference that came from cloning; the system's own keeps the body alive, so
        // the pointer stored in copies stays usable. The order of copies matches m_rigidBodies,
        // and the lookup below depends on that.
        c->removeReference();
        copies.push_back(c);
    }
    // Finds an entity's copy by its index: the body at index 2 maps to copies[2]. An entity that
    // is not in this system is returned unchanged, so its constraint stays attached to the same
    // outside entity.
    const auto mapped = [&](hkpEntity* entity) -> hkpEntity* {
        for (size_t i = 0; i < m_rigidBodies.size(); ++i)
            if (static_cast<hkpEntity*>(m_rigidBodies[i]) == entity)
                return copies[i];
        return entity;
    };
    for (hkpConstraintInstance* constraint : m_constraints) {
        hkpConstraintInstance* c = constraint->clone(mapped(constraint->getEntityA()), mapped(constraint->getEntityB()));
        if (!c) {
            copy->addConstraint(constraint);  // chains have no copies: the clone shares them
            continue;
        }
        c->setUserData(constraint->getUserData());
        copy->addConstraint(c);
        c->removeReference();
    }
    for (hkpAction* action : m_actions)
        copy->addAction(action);
    // Both systems now refer to the same phantom. As hkpWorld::addPhantom refuses one that is
    // already in a world, adding the clone after the original makes addPhysicsSystem return false,
    // though its other members are still tried.
    for (hkpPhantom* phantom : m_phantoms)
        copy->addPhantom(phantom);
    return copy;
}

hkpPhysicsData::~hkpPhysicsData() { releaseAll(m_systems); }

void hkpPhysicsData::addPhysicsSystem(hkpPhysicsSystem* system) { addMember(m_systems, system); }
bool hkpPhysicsData::removePhysicsSystem(hkpPhysicsSystem* system) { return removeMember(m_systems, system); }

hkpPhysicsSystem* hkpPhysicsData::findPhysicsSystemByName(const char* name) const
{
    // The first match in the order of adding wins, and a null name finds nothing.
    for (hkpPhysicsSystem* s : m_systems)
        if (name && s->getName() == name)
            return s;
    return nullptr;
}

hkpRigidBody* hkpPhysicsData::findRigidBodyByName(const char* name) const
{
    for (hkpPhysicsSystem* s : m_systems)
        for (hkpRigidBody* body : s->getRigidBodies())
            if (name && body->getName() && std::strcmp(body->getName(), name) == 0)
                return body;
    return nullptr;
}

const char* hkRootLevelContainer::NamedVariant::getTypeName() const
{
    // The class object's name takes precedence over the stored string. In the second case the
    // pointer is into the variant itself and lasts no longer than it does.
    return m_class ? m_class->getName() : m_className.c_str();
}

hkRootLevelContainer::~hkRootLevelContainer()
{
    for (NamedVariant& v : m_namedVariants)
        if (v.m_object)
            v.m_object->removeReference();
}

void hkRootLevelContainer::add(const std::string& name, const std::string& className, hkReferencedObject* object,
                               const hkClass* cls)
{
    // The container holds a reference for each entry, so an object added under two names is
    // released twice by the destructor.
    if (object)
        object->addReference();
    m_namedVariants.push_back({name, className, object, cls});
}

hkReferencedObject* hkRootLevelContainer::findObjectByType(const char* className, const hkReferencedObject* after) const
{
    // Passing the previous result as after continues the search behind it: with A, B and C of one
    // type, after = A gives B. If after is not in the container, nothing is found.
    bool passed = after == nullptr;
    for (const NamedVariant& v : m_namedVariants) {
        if (!passed) {
            passed = v.m_object == after;
            continue;
        }
        if (className && std::strcmp(v.getTypeName(), className) == 0)
            return v.m_object;
    }
    return nullptr;
}

hkReferencedObject* hkRootLevelContainer::findObjectByName(const char* name) const
{
    for (const NamedVariant& v : m_namedVariants)
        if (name && v.m_name == name)
            return v.m_object;
    return nullptr;
}

bool hkpWorld::addPhysicsSystem(const hkpPhysicsSystem* system)
{
    if (!system)
        return false;
    lock();
    // The add call stands to the left of the && so that it runs even after an earlier failure; one
    // refused member gives false but does not stop the rest. Bodies go in first because
    // constraints and actions may refer to them.
    bool all = true;
    for (hkpRigidBody* body : system->getRigidBodies())
        all = addEntity(body) != nullptr && all;
    for (hkpConstraintInstance* constraint : system->getConstraints())
        all = addConstraint(constraint) != nullptr && all;
    for (hkpAction* action : system->getActions())
        all = addAction(action) != nullptr && all;
    for (hkpPhantom* phantom : system->getPhantoms())
        all = addPhantom(phantom) != nullptr && all;
    unlock();
    return all;
}

void hkpWorld::removePhysicsSystem(const hkpPhysicsSystem* system)
{
    if (!system)
        return;
    // Constraints and actions are taken out before the bodies, the reverse of the order in which
    // they were added.
    lock();
    for (hkpConstraintInstance* constraint : system->getConstraints())
        removeConstraint(constraint);
    for (hkpAction* action : system->getActions())
        removeAction(action);
    for (hkpPhantom* phantom : system->getPhantoms())
        removePhantom(phantom);
    for (hkpRigidBody* body : system->getRigidBodies())
        removeEntity(body);
    unlock();
}
