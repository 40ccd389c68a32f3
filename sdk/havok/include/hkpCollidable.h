// The physics kit's collidable: the shape, filter information and owner that
// collision detection sees of every world object.
#pragma once

#include "hkpShape.h"

#include <map>

// Gives a world object its collision-side half by embedding a collidable that points back at the
// object containing it. Collision code handed only the collidable can therefore reach the world
// object through the owner pointer, and its type tells an entity from a phantom. Shape and quality
// type have no public setter, so they change only through the friend classes, while filter
// information is open to callers.
class hkpWorld;
class hkpWorldObject;

class hkpCollidable {
public:
    enum Type : int { TYPE_ENTITY = 0, TYPE_PHANTOM = 1 };

    hkpCollidable(hkpWorldObject* owner, Type type) : m_owner(owner), m_type(type) {}
    const hkpShape* getShape() const { return m_shape; }
    hkpWorldObject* getOwner() const { return m_owner; }
    Type getType() const { return m_type; }
    hkUint32 getCollisionFilterInfo() const { return m_collisionFilterInfo; }
    // Only stores the word; no pair is filtered again from here.
    void setCollisionFilterInfo(hkUint32 info) { m_collisionFilterInfo = info; }
    hkInt32 getQualityType() const { return m_qualityType; }

private:
    friend class hkpWorldObject;
    friend class hkpRigidBody;
    friend class hkpPhantom;
    friend class hkpShapePhantom;
    // A plain pointer, null until a friend sets it; the collidable itself takes no reference.
    const hkpShape* m_shape = nullptr;
    hkpWorldObject* m_owner;
    Type m_type;
    hkUint32 m_collisionFilterInfo = 0;
    hkInt32 m_qualityType = 0;
};

// Anything a world holds: bodies and phantoms.
class hkpWorldObject : public hkReferencedObject {
public:
    // Passing this during construction works because the collidable only stores the pointer.
    explicit hkpWorldObject(hkpCollidable::Type type) : m_collidable(this, type) {}
    // A copied collidable would still name the source object as its owner.
    hkpWorldObject(const hkpWorldObject&) = delete;
    hkpWorldObject& operator=(const hkpWorldObject&) = delete;

    hkpWorld* getWorld() const { return m_world; }
    const hkpCollidable* getCollidable() const { return &m_collidable; }
    hkpCollidable* getCollidableRw() { return &m_collidable; }
    hkUlong getUserData() const { return m_userData; }
    void setUserData(hkUlong data) { m_userData = data; }
    const char* getName() const { return m_name; }
    void setName(const char* name) { m_name = name; }  // not copied: the text must outlive the object

    // Numbered properties: a word (pointer-width) per key.
    void addProperty(hkUint32 key, hkUlong value) { m_properties[key] = value; }
    // Erasing an absent key does nothing.
    void removeProperty(hkUint32 key) { m_properties.erase(key); }
    // Tells a stored 0 from a missing key, which getProperty answers alike.
    bool hasProperty(hkUint32 key) const { return m_properties.count(key) != 0; }
    hkUlong getProperty(hkUint32 key) const;  // 0 when absent

protected:
    friend class hkpWorld;
    hkpCollidable m_collidable;
    hkpWorld* m_world = nullptr;
    hkUlong m_userData = 0;
    const char* m_name = nullptr;
    std::map<hkUint32, hkUlong> m_properties;
};

inline hkUlong hkpWorldObject::getProperty(hkUint32 key) const
{
    // Uses find because operator[] would insert the key and cannot run on a const map.
    const auto found = m_properties.find(key);
    return found == m_properties.end() ? 0 : found->second;
}
