// The physics kit's collision filters: the world asks its filter whether two
// collidables may collide (and whether a world ray may hit a collidable);
// a filter list passes a pair only when every filter in it does.
#pragma once

#include "hkpCollidable.h"

// A ray through the world.
struct hkpWorldRayCastInput {
    hkVector4 m_from;
    hkVector4 m_to;
    bool m_enableShapeCollectionFilter = false;
    hkUint32 m_filterInfo = 0;
};

class hkpCollisionFilter : public hkReferencedObject {
public:
    virtual bool isCollisionEnabled(const hkpCollidable& a, const hkpCollidable& b) const = 0;
    virtual bool isCollisionEnabled(const hkpWorldRayCastInput& input, const hkpCollidable& collidable) const = 0;
};

// Lets everything collide.
class hkpNullCollisionFilter : public hkpCollisionFilter {
public:
    bool isCollisionEnabled(const hkpCollidable&, const hkpCollidable&) const override { return true; }
    bool isCollisionEnabled(const hkpWorldRayCastInput&, const hkpCollidable&) const override { return true; }
};

// Holds one reference to each filter, in the order added.
class hkpCollisionFilterList : public hkpCollisionFilter {
public:
    hkpCollisionFilterList() = default;
    ~hkpCollisionFilterList() override;

    void addCollisionFilter(const hkpCollisionFilter* filter);
    void removeCollisionFilter(const hkpCollisionFilter* filter);  // the first entry that is filter
    const hkArray<const hkpCollisionFilter*>& getCollisionFilters() const { return m_collisionFilters; }

    bool isCollisionEnabled(const hkpCollidable& a, const hkpCollidable& b) const override;
    bool isCollisionEnabled(const hkpWorldRayCastInput& input, const hkpCollidable& collidable) const override;

private:
    hkArray<const hkpCollisionFilter*> m_collisionFilters;
};

// What a re-filter looks at.
enum hkpUpdateCollisionFilterOnEntityMode : int { HK_UPDATE_FILTER_ON_ENTITY_FULL_CHECK = 0, HK_UPDATE_FILTER_ON_ENTITY_DISABLE_ENTITY_ENTITY_COLLISIONS_ONLY = 1 };
enum hkpUpdateCollisionFilterOnWorldMode : int { HK_UPDATE_FILTER_ON_WORLD_FULL_CHECK = 0, HK_UPDATE_FILTER_ON_WORLD_DISABLE_ENTITY_ENTITY_COLLISIONS_ONLY = 1 };
enum hkpUpdateCollectionFilterMode : int { HK_UPDATE_COLLECTION_FILTER_IGNORE_SHAPE_COLLECTIONS = 0, HK_UPDATE_COLLECTION_FILTER_PROCESS_SHAPE_COLLECTIONS = 1 };
