// The physics kit's contact listener: after each step it hears one
// contact-process event per touching pair of bodies it listens to, with the
// pair's contact points.
#pragma once

#include "hkpCollidable.h"

class hkContactPoint {
public:
    const hkVector4& getPosition() const { return m_position; }  // on the surface of the second body
    const hkVector4& getNormal() const { return m_separatingNormal; }  // from the second body towards the first
    hkReal getDistance() const { return m_separatingNormal(3); }  // negative while they overlap
    void setPosition(const hkVector4& p) { m_position = p; }
    void setNormalAndDistance(const hkVector4& n, hkReal distance) { m_separatingNormal = n; m_separatingNormal(3) = distance; }

private:
    hkVector4 m_position;
    hkVector4 m_separatingNormal;
};

struct hkpProcessCdPoint {
    hkContactPoint m_contact;
};

struct hkpProcessCollisionData {
    int getNumContactPoints() const { return m_contactPoints.getSize(); }
    hkpProcessCdPoint* getFirstContactPoint() { return m_contactPoints.begin(); }
    hkpProcessCdPoint* getEnd() { return m_contactPoints.end(); }
    hkArray<hkpProcessCdPoint> m_contactPoints;
};

struct hkpContactProcessEvent {
    const hkpCollidable* m_collidableA = nullptr;
    const hkpCollidable* m_collidableB = nullptr;
    hkpProcessCollisionData* m_collisionData = nullptr;
};

struct hkpContactPointAddedEvent;
struct hkpContactPointConfirmedEvent;
struct hkpContactPointRemovedEvent;

// The added, confirmed and removed callbacks are kept for listeners written
// against them; this kit reports contacts through contactProcessCallback only.
class hkpCollisionListener {
public:
    virtual ~hkpCollisionListener() = default;
    virtual void contactPointAddedCallback(hkpContactPointAddedEvent&) {}
    virtual void contactPointConfirmedCallback(hkpContactPointConfirmedEvent&) {}
    virtual void contactPointRemovedCallback(hkpContactPointRemovedEvent&) {}
    virtual void contactProcessCallback(hkpContactProcessEvent&) {}
};
