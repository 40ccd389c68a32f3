// Physics systems (the bodies, constraints, actions and phantoms that belong
// together), the physics data that lists them, and the root-level container
// a packfile's contents are found in by class name.
#pragma once

#include "hkBase.h"

#include <string>
#include <vector>

class hkpRigidBody;
class hkpConstraintInstance;
class hkpAction;
class hkpPhantom;

// Holds a reference on every member; members keep the order they were added in.
class hkpPhysicsSystem : public hkReferencedObject {
public:
    hkpPhysicsSystem() = default;
    ~hkpPhysicsSystem() override;
    hkpPhysicsSystem(const hkpPhysicsSystem&) = delete;
    hkpPhysicsSystem& operator=(const hkpPhysicsSystem&) = delete;

    void addRigidBody(hkpRigidBody* body);  // a member already is not added twice
    void addConstraint(hkpConstraintInstance* constraint);
    void addAction(hkpAction* action);
    void addPhantom(hkpPhantom* phantom);
    // Each answers false when the object is not a member.
    bool removeRigidBody(hkpRigidBody* body);
    bool removeConstraint(hkpConstraintInstance* constraint);
    bool removeAction(hkpAction* action);
    bool removePhantom(hkpPhantom* phantom);
    void removeAll();

    const std::vector<hkpRigidBody*>& getRigidBodies() const { return m_rigidBodies; }
    const std::vector<hkpConstraintInstance*>& getConstraints() const { return m_constraints; }
    const std::vector<hkpAction*>& getActions() const { return m_actions; }
    const std::vector<hkpPhantom*>& getPhantoms() const { return m_phantoms; }

    // A new system with copies of the bodies and of the constraints between
    // them (a constraint's body outside the system stays that body). Actions
    // and phantoms have no copies here: the clone shares them.
    hkpPhysicsSystem* clone() const;

    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    hkUlong getUserData() const { return m_userData; }
    void setUserData(hkUlong data) { m_userData = data; }
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }

private:
    std::vector<hkpRigidBody*> m_rigidBodies;
    std::vector<hkpConstraintInstance*> m_constraints;
    std::vector<hkpAction*> m_actions;
    std::vector<hkpPhantom*> m_phantoms;
    std::string m_name;
    hkUlong m_userData = 0;
    bool m_active = true;
};

// The systems of a packfile, with a reference on each.
class hkpPhysicsData : public hkReferencedObject {
public:
    hkpPhysicsData() = default;
    ~hkpPhysicsData() override;
    hkpPhysicsData(const hkpPhysicsData&) = delete;
    hkpPhysicsData& operator=(const hkpPhysicsData&) = delete;

    void addPhysicsSystem(hkpPhysicsSystem* system);
    bool removePhysicsSystem(hkpPhysicsSystem* system);
    const std::vector<hkpPhysicsSystem*>& getPhysicsSystems() const { return m_systems; }
    hkpPhysicsSystem* findPhysicsSystemByName(const char* name) const;  // the first of that name
    hkpRigidBody* findRigidBodyByName(const char* name) const;          // through every system, in order

private:
    std::vector<hkpPhysicsSystem*> m_systems;
};

class hkClass;  // the kit's class descriptions; entries may carry none

// Named objects, each with the name of its class.
class hkRootLevelContainer {
public:
    struct NamedVariant {
        std::string m_name;
        std::string m_className;
        hkReferencedObject* m_object = nullptr;  // one reference held
        const hkClass* m_class = nullptr;
        const char* getTypeName() const;  // the class's name, or without a class the stored name
    };

    hkRootLevelContainer() = default;
    ~hkRootLevelContainer();
    hkRootLevelContainer(const hkRootLevelContainer&) = delete;
    hkRootLevelContainer& operator=(const hkRootLevelContainer&) = delete;

    void add(const std::string& name, const std::string& className, hkReferencedObject* object, const hkClass* cls = nullptr);
    // The first entry of that class, null when none.
    hkReferencedObject* findObjectByType(const char* className, const hkReferencedObject* after = nullptr) const;
    hkReferencedObject* findObjectByName(const char* name) const;
    const std::vector<NamedVariant>& getNamedVariants() const { return m_namedVariants; }

private:
    std::vector<NamedVariant> m_namedVariants;
};

// The kit class descriptions entries may point at; only the name is kept here.
class hkClass {
public:
    explicit hkClass(const char* name, hkUint32 signature = 0) : m_name(name), m_signature(signature) {}
    const char* getName() const { return m_name; }
    hkUint32 getSignature() const { return m_signature; }

private:
    const char* m_name;
    hkUint32 m_signature;
};
