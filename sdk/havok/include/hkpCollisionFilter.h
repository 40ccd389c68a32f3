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

// A ray against one shape.
struct hkpShapeRayCastInput {
    hkVector4 m_from;
    hkVector4 m_to;
    hkUint32 m_filterInfo = 0;
};

// The settings of one round of collision detection.
struct hkpCollisionInput {
    hkReal m_tolerance = 0.1f;
    const class hkpCollisionFilter* m_filter = nullptr;
};

// One body (or one child shape of it) as collision detection sees it.
class hkpCdBody {
public:
    hkpCdBody(const hkpCollidable* root, const hkpShape* shape, const hkTransform* transform)
        : m_root(root), m_shape(shape), m_transform(transform) {}
    const hkpCollidable* getRootCollidable() const { return m_root; }
    const hkpShape* getShape() const { return m_shape; }
    const hkTransform& getTransform() const { return *m_transform; }
    hkpShapeKey getShapeKey() const { return m_shapeKey; }

    hkpShapeKey m_shapeKey = HK_INVALID_SHAPE_KEY;

private:
    const hkpCollidable* m_root;
    const hkpShape* m_shape;
    const hkTransform* m_transform;
};

// Whole pairs are decided by the collidable overload, world rays by the
// world-ray one. The shape-level overloads decide single children of shape
// containers; this kit collides meshes and lists as wholes and never asks
// them, so they let everything through unless a filter says otherwise.
class hkpCollisionFilter : public hkReferencedObject {
public:
    virtual bool isCollisionEnabled(const hkpCollidable& a, const hkpCollidable& b) const = 0;
    virtual bool isCollisionEnabled(const hkpWorldRayCastInput& input, const hkpCollidable& collidable) const = 0;
    virtual bool isCollisionEnabled(const hkpCollisionInput&, const hkpCdBody&, const hkpCdBody&,
                                    const hkpShapeContainer&, hkpShapeKey) const { return true; }
    virtual bool isCollisionEnabled(const hkpCollisionInput&, const hkpCdBody&, const hkpCdBody&, const hkpShapeContainer&,
                                    const hkpShapeContainer&, hkpShapeKey, hkpShapeKey) const { return true; }
    virtual bool isCollisionEnabled(const hkpShapeRayCastInput&, const hkpShapeContainer&, hkpShapeKey) const { return true; }
};

// Lets everything collide.
class hkpNullCollisionFilter : public hkpCollisionFilter {
public:
    using hkpCollisionFilter::isCollisionEnabled;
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

    using hkpCollisionFilter::isCollisionEnabled;

    bool isCollisionEnabled(const hkpCollidable& a, const hkpCollidable& b) const override;
    bool isCollisionEnabled(const hkpWorldRayCastInput& input, const hkpCollidable& collidable) const override;
    bool isCollisionEnabled(const hkpCollisionInput& input, const hkpCdBody& a, const hkpCdBody& b,
                            const hkpShapeContainer& bContainer, hkpShapeKey bKey) const override;
    bool isCollisionEnabled(const hkpCollisionInput& input, const hkpCdBody& a, const hkpCdBody& b,
                            const hkpShapeContainer& aContainer, const hkpShapeContainer& bContainer, hkpShapeKey aKey,
                            hkpShapeKey bKey) const override;
    bool isCollisionEnabled(const hkpShapeRayCastInput& input, const hkpShapeContainer& container, hkpShapeKey key) const override;

private:
    hkArray<const hkpCollisionFilter*> m_collisionFilters;
};

// What a re-filter looks at.
enum hkpUpdateCollisionFilterOnEntityMode : int { HK_UPDATE_FILTER_ON_ENTITY_FULL_CHECK = 0, HK_UPDATE_FILTER_ON_ENTITY_DISABLE_ENTITY_ENTITY_COLLISIONS_ONLY = 1 };
enum hkpUpdateCollisionFilterOnWorldMode : int { HK_UPDATE_FILTER_ON_WORLD_FULL_CHECK = 0, HK_UPDATE_FILTER_ON_WORLD_DISABLE_ENTITY_ENTITY_COLLISIONS_ONLY = 1 };
enum hkpUpdateCollectionFilterMode : int { HK_UPDATE_COLLECTION_FILTER_IGNORE_SHAPE_COLLECTIONS = 0, HK_UPDATE_COLLECTION_FILTER_PROCESS_SHAPE_COLLECTIONS = 1 };
