// The physics kit's world queries: ray casts and their hit collectors, linear
// casts and closest-point queries with their point collectors, penetration
// queries with their body-pair collectors, and the broad-phase region cache
// that lets a batch of casts in one region skip the search of the whole world.
#pragma once

#include "hkpCollisionFilter.h"
#include "hkpCollisionListener.h"

#include <cfloat>

constexpr hkReal HK_REAL_MAX = FLT_MAX;
constexpr hkReal HK_REAL_EPSILON = FLT_EPSILON;

// ---- rays -------------------------------------------------------------------

// One ray hit: the fraction along the ray, the surface normal in world space,
// and the path of shape keys from the root shape down to the leaf that was hit
// (a list's child, a mesh's triangle), ended by HK_INVALID_SHAPE_KEY.
struct hkpShapeRayCastOutput {
    static constexpr int MAX_HIERARCHY_DEPTH = 8;

    hkpShapeRayCastOutput() { reset(); }
    void reset();
    bool hasHit() const { return m_hitFraction < 1.0f; }

    hkVector4 m_normal;
    hkReal m_hitFraction;
    int m_extraInfo;
    hkpShapeKey m_shapeKeys[MAX_HIERARCHY_DEPTH];
};

// A ray hit in a world: also the collidable that was hit.
struct hkpWorldRayCastOutput : hkpShapeRayCastOutput {
    void reset();
    bool operator<(const hkpWorldRayCastOutput& b) const { return m_hitFraction < b.m_hitFraction; }

    const hkpCollidable* m_rootCollidable = nullptr;
};

// Receives the hits of a ray. A cast passes on only hits whose fraction is
// below m_earlyOutHitFraction, which a collector may lower as it goes.
class hkpRayHitCollector {
public:
    virtual ~hkpRayHitCollector() = default;
    virtual void addRayHit(const hkpWorldRayCastOutput& hit) = 0;
    virtual void reset() { m_earlyOutHitFraction = 1.0f; }

    hkReal m_earlyOutHitFraction = 1.0f;
};

// Keeps the nearest hit.
class hkpClosestRayHitCollector : public hkpRayHitCollector {
public:
    void addRayHit(const hkpWorldRayCastOutput& hit) override;
    void reset() override;
    bool hasHit() const { return m_rayHit.m_rootCollidable != nullptr; }
    const hkpWorldRayCastOutput& getHit() const { return m_rayHit; }

private:
    hkpWorldRayCastOutput m_rayHit;
};

// Keeps every hit, in the order found until sortHits.
class hkpAllRayHitCollector : public hkpRayHitCollector {
public:
    void addRayHit(const hkpWorldRayCastOutput& hit) override { m_hits.pushBack(hit); }
    void reset() override;
    const hkArray<hkpWorldRayCastOutput>& getHits() const { return m_hits; }
    void sortHits();  // by increasing fraction; equal fractions keep their order

private:
    hkArray<hkpWorldRayCastOutput> m_hits;
};

// ---- points -----------------------------------------------------------------

// A point found between two bodies. The contact's normal points from B
// towards A. Its distance is the signed gap for closest points and start
// points, and the fraction of the cast for the hits of a linear cast.
struct hkpCdPoint {
    hkContactPoint m_contact;
    const hkpCdBody* m_cdBodyA = nullptr;  // the queried or swept body
    const hkpCdBody* m_cdBodyB = nullptr;  // the body it met
};

// A point reduced to the root collidables and leaf keys of its two bodies.
struct hkpRootCdPoint {
    bool operator<(const hkpRootCdPoint& b) const { return m_contact.getDistance() < b.m_contact.getDistance(); }

    hkContactPoint m_contact;
    const hkpCollidable* m_rootCollidableA = nullptr;
    hkpShapeKey m_shapeKeyA = HK_INVALID_SHAPE_KEY;
    const hkpCollidable* m_rootCollidableB = nullptr;
    hkpShapeKey m_shapeKeyB = HK_INVALID_SHAPE_KEY;
};

// Receives points. A query passes on only points whose distance is below
// m_earlyOutDistance, which a collector may lower as it goes.
class hkpCdPointCollector {
public:
    virtual ~hkpCdPointCollector() = default;
    virtual void addCdPoint(const hkpCdPoint& point) = 0;
    virtual void reset() { m_earlyOutDistance = HK_REAL_MAX; }
    hkReal getEarlyOutDistance() const { return m_earlyOutDistance; }

    hkReal m_earlyOutDistance = HK_REAL_MAX;
};

// The root form of a point (the leaf keys of its two bodies).
hkpRootCdPoint hkpMakeRootCdPoint(const hkpCdPoint& point);

// Keeps the nearest point.
class hkpClosestCdPointCollector : public hkpCdPointCollector {
public:
    void addCdPoint(const hkpCdPoint& point) override;
    void reset() override;
    bool hasHit() const { return m_hit.m_rootCollidableB != nullptr; }
    const hkpRootCdPoint& getHit() const { return m_hit; }
    const hkContactPoint& getHitContact() const { return m_hit.m_contact; }

private:
    hkpRootCdPoint m_hit;
};

// Keeps every point, in the order found until sortHits.
class hkpAllCdPointCollector : public hkpCdPointCollector {
public:
    void addCdPoint(const hkpCdPoint& point) override { m_hits.pushBack(hkpMakeRootCdPoint(point)); }
    void reset() override;
    bool hasHit() const { return !m_hits.isEmpty(); }
    int getNumHits() const { return m_hits.getSize(); }
    const hkArray<hkpRootCdPoint>& getHits() const { return m_hits; }
    hkArray<hkpRootCdPoint>& getHits() { return m_hits; }
    void sortHits();  // by increasing distance; equal distances keep their order

protected:
    hkArray<hkpRootCdPoint> m_hits;
};

// ---- body pairs ------------------------------------------------------------------

struct hkpRootCdBodyPair {
    const hkpCollidable* m_rootCollidableA = nullptr;
    hkpShapeKey m_shapeKeyA = HK_INVALID_SHAPE_KEY;
    const hkpCollidable* m_rootCollidableB = nullptr;
    hkpShapeKey m_shapeKeyB = HK_INVALID_SHAPE_KEY;
};

// Receives pairs of bodies that penetrate; a query stops once getEarlyOut() is true.
class hkpCdBodyPairCollector {
public:
    virtual ~hkpCdBodyPairCollector() = default;
    virtual void addCdBodyPair(const hkpCdBody& a, const hkpCdBody& b) = 0;
    virtual void reset() { m_earlyOut = false; }
    bool getEarlyOut() const { return m_earlyOut; }

protected:
    bool m_earlyOut = false;
};

// Keeps every pair.
class hkpAllCdBodyPairCollector : public hkpCdBodyPairCollector {
public:
    void addCdBodyPair(const hkpCdBody& a, const hkpCdBody& b) override;
    void reset() override;
    bool hasHit() const { return !m_hits.isEmpty(); }
    int getNumHits() const { return m_hits.getSize(); }
    const hkArray<hkpRootCdBodyPair>& getHits() const { return m_hits; }

private:
    hkArray<hkpRootCdBodyPair> m_hits;
};

// Keeps the first pair and stops the query there.
class hkpFirstCdBodyPairCollector : public hkpCdBodyPairCollector {
public:
    void addCdBodyPair(const hkpCdBody& a, const hkpCdBody& b) override;
    void reset() override;
    bool hasHit() const { return m_hit.m_rootCollidableB != nullptr; }
    const hkpRootCdBodyPair& getHit() const { return m_hit; }

private:
    hkpRootCdBodyPair m_hit;
};

// ---- casts and inputs ------------------------------------------------------------

// A sweep of a collidable from where it is now to m_to (its new position).
// Hits deeper than m_maxExtraPenetration into a surface the shape already
// touches are not reported; start points are points within
// m_startPointTolerance at the start.
struct hkpLinearCastInput {
    hkVector4 m_to;
    hkReal m_maxExtraPenetration = HK_REAL_EPSILON;
    hkReal m_startPointTolerance = HK_REAL_EPSILON;
};

// The settings a world's queries start from; a caller copies and adjusts them.
struct hkpProcessCollisionInput : hkpCollisionInput {
    hkUlong m_userData = 0;
};

// ---- broad phase ------------------------------------------------------------------

class hkpWorld;

// The candidates of one region of a broad phase and their boxes, kept in
// caller memory of hkpBroadPhase::getAabbCacheSize() bytes. It stays valid
// while no object of the world is added, removed or moved (hold the world
// lock); a region with more objects than it holds makes casts use the world.
struct hkpBroadPhaseAabbCache;

class hkpBroadPhase {
public:
    explicit hkpBroadPhase(hkpWorld* world) : m_world(world) {}
    int getAabbCacheSize() const;  // bytes a region cache needs
    // Fills the cache with the objects whose boxes overlap the region (under the world lock).
    void calcAabbCache(const hkAabb& region, hkpBroadPhaseAabbCache* cache) const;
    hkpWorld* getWorld() const { return m_world; }

private:
    hkpWorld* m_world;
};

// World ray casts over a region cache: answers as the world's own cast when
// the ray lies inside the cached region, else falls back to the world's cast.
// Without the world's broad phase the cast touches no shared state, so
// threads with caches of their own may cast at the same time.
class hkpWorldRayCaster {
public:
    void castRay(const hkpBroadPhase& broadPhase, const hkpWorldRayCastInput& input, const hkpCollisionFilter* filter,
                 const hkpBroadPhaseAabbCache* cache, hkpRayHitCollector& collector);
};

// Linear casts over a region cache, as hkpWorldRayCaster for rays; the cast
// collidable sweeps from where it is to input.m_to.
class hkpWorldLinearCaster {
public:
    void linearCast(const hkpBroadPhase& broadPhase, const hkpCollidable* collidable, const hkpLinearCastInput& input,
                    const hkpCollisionFilter* filter, const hkpBroadPhaseAabbCache* cache, hkpCdPointCollector& castCollector,
                    hkpCdPointCollector* startCollector);
};

// Tests for a valid box: finite corners, minimum not above maximum on any axis.
bool hkAabbIsValid(const hkAabb& aabb);
