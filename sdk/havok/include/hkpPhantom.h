// The physics kit's phantoms: world objects that take no part in the
// simulation but keep the list of collidables overlapping them, tell
// overlap listeners when one starts and stops overlapping, and answer
// queries from where they stand.
#pragma once

#include "hkpWorldQueries.h"

class hkpPhantom;
struct hkpPhantomBackend;

enum hkpPhantomType : int { HK_PHANTOM_AABB = 0, HK_PHANTOM_SIMPLE_SHAPE = 1, HK_PHANTOM_CACHING_SHAPE = 2 };

enum hkpCollidableAccept : int { HK_COLLIDABLE_ACCEPT = 0, HK_COLLIDABLE_REJECT = 1 };

struct hkpCollidableAddedEvent {
    const hkpPhantom* m_phantom = nullptr;
    const hkpCollidable* m_collidable = nullptr;
    mutable hkpCollidableAccept m_collidableAccept = HK_COLLIDABLE_ACCEPT;  // a listener may reject the collidable
};

struct hkpCollidableRemovedEvent {
    const hkpPhantom* m_phantom = nullptr;
    const hkpCollidable* m_collidable = nullptr;
    bool m_collidableWasAdded = false;  // false when a listener had rejected it
};

// Hears each collidable once when it starts overlapping a phantom and once when it stops.
class hkpPhantomOverlapListener {
public:
    virtual ~hkpPhantomOverlapListener() = default;
    virtual void collidableAddedCallback(const hkpCollidableAddedEvent& event) = 0;
    virtual void collidableRemovedCallback(const hkpCollidableRemovedEvent& event) = 0;
};

class hkpPhantom : public hkpWorldObject {
public:
    ~hkpPhantom() override;

    virtual hkpPhantomType getType() const = 0;
    virtual void calcAabb(hkAabb& out) const = 0;  // the phantom's box in the world

    void addPhantomOverlapListener(hkpPhantomOverlapListener* listener);  // once only
    void removePhantomOverlapListener(hkpPhantomOverlapListener* listener);
    const hkArray<hkpPhantomOverlapListener*>& getPhantomOverlapListeners() const { return m_overlapListeners; }

    // The collidables overlapping the phantom's box that no listener rejected, in the order they came.
    const hkArray<hkpCollidable*>& getOverlappingCollidables() const { return m_overlappingCollidables; }

    hkpPhantomBackend* getBackend() const { return m_backend; }  // the layer's own use

protected:
    explicit hkpPhantom(const hkpShape* shape);
    void placementChanged();  // the box moved: overlaps are brought up to date now

private:
    friend struct hkpPhantomBackend;
    friend class hkpWorld;
    hkArray<hkpPhantomOverlapListener*> m_overlapListeners;
    hkArray<hkpCollidable*> m_overlappingCollidables;
    hkpPhantomBackend* m_backend = nullptr;
};

// A box phantom. Its casts test only what overlaps the box.
class hkpAabbPhantom : public hkpPhantom {
public:
    explicit hkpAabbPhantom(const hkAabb& aabb, hkUint32 collisionFilterInfo = 0);

    hkpPhantomType getType() const override { return HK_PHANTOM_AABB; }
    void calcAabb(hkAabb& out) const override { out = m_aabb; }
    const hkAabb& getAabb() const { return m_aabb; }
    void setAabb(const hkAabb& aabb);  // an invalid box is refused

    // The world filter's ray form decides each overlapping collidable, from the last to the first.
    void castRay(const hkpWorldRayCastInput& input, hkpRayHitCollector& collector) const;
    void castRay(const hkpWorldRayCastInput& input, hkpWorldRayCastOutput& output) const;
    // A linear cast of the collidable against the overlapping collidables.
    void linearCast(const hkpCollidable* collidable, const hkpLinearCastInput& input, hkpCdPointCollector& castCollector,
                    hkpCdPointCollector* startCollector) const;

private:
    hkAabb m_aabb;
};

// A phantom of a shape at a transform.
class hkpShapePhantom : public hkpPhantom {
public:
    const hkTransform& getTransform() const { return m_transform; }
    void setTransform(const hkTransform& transform);
    void setPosition(const hkVector4& position, hkReal tolerance = 0.0f);  // the tolerance grows the box
    void calcAabb(hkAabb& out) const override;
    void setShape(const hkpShape* shape);  // takes a reference

    // Points within the input's tolerance (the world's when null) of every collidable near the phantom.
    void getClosestPoints(hkpCdPointCollector& collector, const hkpCollisionInput* input = nullptr);
    void getPenetrations(hkpCdBodyPairCollector& collector, const hkpCollisionInput* input = nullptr);
    // Moves the phantom to position, then sweeps it to input.m_to; it stays at the start.
    void setPositionAndLinearCast(const hkVector4& position, const hkpLinearCastInput& input,
                                  hkpCdPointCollector& castCollector, hkpCdPointCollector* startCollector);

protected:
    hkpShapePhantom(const hkpShape* shape, const hkTransform& transform);

private:
    hkTransform m_transform;
    hkReal m_tolerance = 0.0f;
};

class hkpSimpleShapePhantom : public hkpShapePhantom {
public:
    hkpSimpleShapePhantom(const hkpShape* shape, const hkTransform& transform, hkUint32 collisionFilterInfo = 0);
    hkpPhantomType getType() const override { return HK_PHANTOM_SIMPLE_SHAPE; }
};
