// The physics kit's character proxy: a shape phantom moved through the world
// by casts, a manifold of the surfaces it touches, one surface constraint per
// manifold point, and the simplex solver that finds the motion those planes
// allow. Walking characters use it instead of rigid bodies; bodies they push
// receive impulses that listeners may inspect and change.
#pragma once

#include "hkpPhantom.h"
#include "hkpRigidBody.h"

// One step of the simulation.
struct hkStepInfo {
    hkStepInfo() = default;
    hkStepInfo(hkReal startTime, hkReal endTime)
        : m_startTime(startTime), m_endTime(endTime), m_deltaTime(endTime - startTime),
          m_invDeltaTime(endTime > startTime ? 1.0f / (endTime - startTime) : 0.0f) {}

    hkReal m_startTime = 0.0f;
    hkReal m_endTime = 0.0f;
    hkReal m_deltaTime = 0.0f;
    hkReal m_invDeltaTime = 0.0f;
};

// ---- the simplex solver ----------------------------------------------------------------

// A plane the solver must not cross: m_plane is the unit normal pointing
// towards the character and, in w, the distance the character may still
// travel before it touches the plane. The plane moves with m_velocity.
struct hkpSurfaceConstraintInfo {
    hkVector4 m_plane;
    hkVector4 m_velocity;
    hkReal m_staticFriction = 0.0f;
    hkReal m_extraUpStaticFriction = 0.0f;
    hkReal m_extraDownStaticFriction = 0.0f;
    hkReal m_dynamicFriction = 1.0f;
    int m_priority = 0;
};

// What the solver did with one plane.
struct hkpSurfaceConstraintInteraction {
    enum Status : int { HK_STATUS_OK = 0, HK_STATUS_3D_FAILURE = 1 };

    hkBool m_touched = false;      // the plane held the character back at some time of the solve
    hkReal m_surfaceTime = 0.0f;   // when the character reached the plane (0 for a plane touched at the start)
    hkReal m_penaltyDistance = 0.0f;  // how far into the plane the character started (0 when outside)
    Status m_status = HK_STATUS_OK;   // 3D failure: the planes admitted no motion at all
};

struct hkpSimplexSolverInput {
    hkVector4 m_position;  // where the character starts, in the planes' frame
    hkVector4 m_velocity;  // the velocity the character wants
    hkVector4 m_maxSurfaceVelocity{HK_REAL_MAX, HK_REAL_MAX, HK_REAL_MAX, HK_REAL_MAX};  // per component; faster planes are cut to it
    hkVector4 m_upVector{0, 1, 0};
    hkReal m_deltaTime = 0.0f;
    hkReal m_minDeltaTime = 0.0f;  // the caller's shortest useful time; the solve still covers m_deltaTime
    hkpSurfaceConstraintInfo* m_constraints = nullptr;
    int m_numConstraints = 0;
};

struct hkpSimplexSolverOutput {
    hkVector4 m_position;  // the displacement from the input position
    hkVector4 m_velocity;  // the velocity at the end
    hkReal m_deltaTime = 0.0f;  // the time the solve used
    hkpSurfaceConstraintInteraction* m_planeInteractions = nullptr;  // one per input constraint, filled by the solve
};

// Moves a point with the input velocity for the input time, never through a
// plane: touching planes take away the part of the velocity that would enter
// them (two planes leave their crease, three stop it), planes in the way are
// met at the time the point reaches them.
void hkSimplexSolverSolve(const hkpSimplexSolverInput& input, hkpSimplexSolverOutput& output);

// ---- the proxy ----------------------------------------------------------------------------

class hkpCharacterProxy;

// Where the character stands after a support check.
struct hkpSurfaceInfo {
    enum SupportedState : int { UNSUPPORTED = 0, SLIDING = 1, SUPPORTED = 2 };

    SupportedState m_supportedState = SUPPORTED;
    hkVector4 m_surfaceNormal{0, 0, 1};
    hkVector4 m_surfaceVelocity;
    hkReal m_surfaceDistanceExcess = 0.0f;  // how far the supporting surface is beyond keepDistance
    hkBool m_surfaceIsDynamic = false;      // a dynamic body is among the supporting surfaces
};

// A character's push against a body, as the proxy computed it.
struct hkpCharacterObjectInteractionEvent {
    hkVector4 m_position;   // the contact point
    hkVector4 m_normal;     // from the body towards the character
    hkReal m_objectImpulse = 0.0f;  // the magnitude of the impulse the proxy computed
    hkReal m_timestep = 0.0f;
    hkReal m_projectedVelocity = 0.0f;  // the character's speed into the body along the normal (negative when approaching)
    hkReal m_objectMassInv = 0.0f;
    hkpRigidBody* m_body = nullptr;
};

// The impulse the body receives, which a listener may change.
struct hkpCharacterObjectInteractionResult {
    hkVector4 m_objectImpulse;
    hkVector4 m_impulsePosition;
};

// Hears a proxy's contacts and interactions. The proxy calls its listeners in
// the order they were added.
class hkpCharacterProxyListener {
public:
    virtual ~hkpCharacterProxyListener() = default;
    // Before each solve: the manifold and the solver input built from it, which the listener may change.
    virtual void processConstraintsCallback(const hkArray<hkpRootCdPoint>& /*manifold*/, hkpSimplexSolverInput& /*input*/) {}
    virtual void contactPointAddedCallback(const hkpRootCdPoint& /*point*/) {}
    virtual void contactPointRemovedCallback(const hkpRootCdPoint& /*point*/) {}
    // The proxy touches the phantom of another proxy.
    virtual void characterInteractionCallback(hkpCharacterProxy* /*proxy*/, hkpCharacterProxy* /*otherProxy*/,
                                              const hkContactPoint& /*contact*/) {}
    // The proxy pushes a body; the result is what the body will receive.
    virtual void objectInteractionCallback(hkpCharacterProxy* /*proxy*/, const hkpCharacterObjectInteractionEvent& /*input*/,
                                           hkpCharacterObjectInteractionResult& /*output*/) {}
};

struct hkpCharacterProxyCinfo {
    hkVector4 m_position;
    hkVector4 m_velocity;
    hkReal m_dynamicFriction = 1.0f;
    hkReal m_staticFriction = 0.0f;
    hkReal m_keepContactTolerance = 0.1f;
    hkVector4 m_up{0, 1, 0};
    hkReal m_extraUpStaticFriction = 0.0f;
    hkReal m_extraDownStaticFriction = 0.0f;
    hkpShapePhantom* m_shapePhantom = nullptr;
    hkReal m_keepDistance = 0.05f;
    hkReal m_contactAngleSensitivity = 10.0f;
    int m_userPlanes = 4;
    hkReal m_maxCharacterSpeedForSolver = 10.0f;
    hkReal m_characterStrength = HK_REAL_MAX;
    hkReal m_characterMass = 0.0f;
    hkReal m_maxSlope = 1.5707964f;
    hkReal m_penetrationRecoverySpeed = 1.0f;
    int m_maxCastIterations = 10;
    bool m_refreshManifoldInCheckSupport = false;
};

class hkpCharacterProxy : public hkReferencedObject {
public:
    // Holds a reference on the cinfo's phantom and puts it at the cinfo's position.
    explicit hkpCharacterProxy(const hkpCharacterProxyCinfo& info);
    ~hkpCharacterProxy() override;

    void getCinfo(hkpCharacterProxyCinfo& info) const;
    void updateFromCinfo(const hkpCharacterProxyCinfo& info);  // a different phantom is taken over, the manifold dropped

    // One step: casts, manifold, constraints, solve, interactions, validating cast, as the collectors allow.
    void integrate(const hkStepInfo& stepInfo, const hkVector4& gravity);
    void integrateWithCollectors(const hkStepInfo& stepInfo, const hkVector4& gravity, hkpAllCdPointCollector& castCollector,
                                 hkpAllCdPointCollector& startPointCollector);

    // What holds the character back from moving along direction.
    void checkSupport(const hkVector4& direction, hkpSurfaceInfo& ground);
    void checkSupportWithCollector(const hkVector4& direction, hkpSurfaceInfo& ground,
                                   hkpAllCdPointCollector& startPointCollector);

    // The pieces integrate is made of, for steps of a caller's own.
    void updateManifold(const hkpAllCdPointCollector& startPointCollector, const hkpAllCdPointCollector& castCollector);
    void extractSurfaceConstraintInfo(const hkpRootCdPoint& hit, hkpSurfaceConstraintInfo& surface,
                                      hkReal timeTravelled) const;
    int findSurface(const hkpRootCdPoint& hit) const;  // the manifold point of the same surface, -1 for a new surface
    void applySurfaceInteractions(const hkStepInfo& stepInfo, const hkVector4& gravity);
    // A surface nearer than keepDistance moves out towards the character, at
    // most at the penetration recovery speed, and the plane is put at the character.
    void addPenetrationRecovery(hkpSurfaceConstraintInfo& surface, hkReal invDeltaTime) const;
    // The first hit of a converted cast collector on a surface the manifold
    // lacks, -1 for none; and the share of the move that stops keepDistance
    // short of that hit's surface, in [0, 1].
    int firstNewSurface(const hkpAllCdPointCollector& castCollector) const;
    hkReal shareBeforeHit(const hkpRootCdPoint& hit, const hkVector4& move) const;
    // Stops a move swept into castCollector at the first surface the manifold
    // lacks: the listeners hear of the hit, it joins the manifold, and position
    // advances keepDistance short of it, remaining losing that share of
    // moveTime. False, with nothing changed, when no new surface was hit.
    bool stopAtNewSurface(hkpAllCdPointCollector& castCollector, const hkVector4& move, hkVector4& position,
                          hkReal& remaining, hkReal moveTime);
    // Tells the listeners of a contact point the integrate step added, in the
    // order they were added.
    virtual void notifyContactPointAdded(const hkpRootCdPoint& hit);
    // Sorts a cast collector's hits by fraction and turns each fraction into the
    // distance to its surface along the displacement; the fraction moves to the
    // contact position's fourth word.
    static void convertFractionToDistance(hkpAllCdPointCollector& castCollector, const hkVector4& displacement);
    // The linear cast input of a sweep to target: extra penetration 0.01, start points within keepDistance + keepContactTolerance.
    hkpLinearCastInput makeCastInput(const hkVector4& target) const;

    const hkVector4& getPosition() const;
    void setPosition(const hkVector4& position);  // moves the phantom, its box grown by keepDistance + keepContactTolerance
    const hkVector4& getLinearVelocity() const { return m_velocity; }
    void setLinearVelocity(const hkVector4& velocity) { m_velocity = velocity; }
    hkpShapePhantom* getShapePhantom() const { return m_shapePhantom; }

    // Removal leaves an empty place, so listeners may remove themselves while being called.
    void addCharacterProxyListener(hkpCharacterProxyListener* listener);
    void removeCharacterProxyListener(hkpCharacterProxyListener* listener);
    const hkArray<hkpCharacterProxyListener*>& getListeners() const { return m_listeners; }

    // The proxy whose phantom owns the collidable, among the live proxies.
    static hkpCharacterProxy* findProxyOfCollidable(const hkpCollidable* collidable);

    hkArray<hkpRootCdPoint> m_manifold;
    hkVector4 m_velocity;
    hkVector4 m_lastDisplacement;
    hkVector4 m_up{0, 1, 0};
    hkReal m_dynamicFriction = 1.0f;
    hkReal m_staticFriction = 0.0f;
    hkReal m_extraUpStaticFriction = 0.0f;
    hkReal m_extraDownStaticFriction = 0.0f;
    hkReal m_keepContactTolerance = 0.1f;
    hkReal m_keepDistance = 0.05f;
    hkReal m_contactAngleSensitivity = 10.0f;
    int m_userPlanes = 4;
    hkReal m_maxCharacterSpeedForSolver = 10.0f;
    hkReal m_characterStrength = HK_REAL_MAX;
    hkReal m_characterMass = 0.0f;
    hkReal m_maxSlopeCosine = 0.0f;
    hkReal m_penetrationRecoverySpeed = 1.0f;
    int m_maxCastIterations = 10;
    bool m_refreshManifoldInCheckSupport = false;

protected:
    hkpShapePhantom* m_shapePhantom = nullptr;
    hkArray<hkpCharacterProxyListener*> m_listeners;
    hkpAllCdPointCollector m_castCollector;
    hkpAllCdPointCollector m_startPointCollector;

private:
    void setPhantom(hkpShapePhantom* phantom);
    hkReal m_maxSlope = 1.5707964f;  // as the cinfo gave it; m_maxSlopeCosine is what the steps use
};
