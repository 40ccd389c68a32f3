// The character proxy: plain C++ over the phantom's linear casts (which reach
// Bullet through hkpLinearCast.cpp); the solver is hkpSimplexSolver.cpp.
#include "hkpCharacterProxy.h"

#include "hkpWorld.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

// Every live proxy, so a hit on a phantom can be traced to its proxy.
std::mutex g_proxiesLock;
// A function-local static is built on first use, so a proxy constructed during static
// initialisation still finds a usable list. The callers take g_proxiesLock before they touch it.
std::vector<hkpCharacterProxy*>& liveProxies()
{
    static std::vector<hkpCharacterProxy*> proxies;
    return proxies;
}

// Null for a null collidable and for anything that is not an entity. The type test has to come
// before the cast, because getOwner() gives an untyped owner and a phantom's owner is not a body.
hkpRigidBody* rigidBodyOf(const hkpCollidable* collidable)
{
    if (!collidable || collidable->getType() != hkpCollidable::TYPE_ENTITY)
        return nullptr;
    return static_cast<hkpRigidBody*>(collidable->getOwner());
}

constexpr hkReal kGrazing = 1e-3f;

// Turns the slope limit into the form checkSupportWithCollector compares against. A steeper limit
// gives a smaller cosine: a limit of 60 degrees gives 0.5, so a surface passes when its normal
// opposes the probe by at least 0.5.
hkReal slopeCosine(hkReal maxSlope)
{
    return std::cos(maxSlope);
}

template <typename Call>
void notify(const hkArray<hkpCharacterProxyListener*>& listeners, Call&& call)
{
    // by index: a listener may add or remove listeners while it is called
    for (int i = 0; i < listeners.getSize(); ++i)
        if (hkpCharacterProxyListener* l = listeners[i])
            call(*l);
}

// Two points count as one surface when they share collidable and shape key and their normals
// nearly agree. Sensitivity 10 allows 1 - cos below 0.01, roughly 8 degrees; values under 1 are
// raised to 1, which accepts normals up to 90 degrees apart and avoids dividing by zero.
bool sameSurface(const hkpRootCdPoint& a, const hkpRootCdPoint& b, hkReal angleSensitivity)
{
    if (a.m_rootCollidableB != b.m_rootCollidableB || a.m_shapeKeyB != b.m_shapeKeyB)
        return false;
    const hkReal s = std::max(angleSensitivity, 1.0f);
    return 1.0f - a.m_contact.getNormal().dot3(b.m_contact.getNormal()) < 1.0f / (s * s);
}

} // namespace

hkpCharacterProxy::hkpCharacterProxy(const hkpCharacterProxyCinfo& info)
{
    updateFromCinfo(info);
    // Registration comes last, so a lookup cannot return a proxy whose settings are not yet filled
    // in.
    std::lock_guard<std::mutex> guard(g_proxiesLock);
    liveProxies().push_back(this);
}

hkpCharacterProxy::~hkpCharacterProxy()
{
    {
        // Unregistering comes first, so later lookups cannot find a proxy that is being torn down.
        // The inner scope releases the lock before the phantom's reference is dropped.
        std::lock_guard<std::mutex> guard(g_proxiesLock);
        auto& proxies = liveProxies();
        proxies.erase(std::remove(proxies.begin(), proxies.end(), this), proxies.end());
    }
    setPhantom(nullptr);
}

hkpCharacterProxy* hkpCharacterProxy::findProxyOfCollidable(const hkpCollidable* collidable)
{
    // The type test runs before the lock is taken, so contacts with ordinary bodies cost no
    // locking or list walk.
    if (!collidable || collidable->getType() != hkpCollidable::TYPE_PHANTOM)
        return nullptr;
    std::lock_guard<std::mutex> guard(g_proxiesLock);
    for (hkpCharacterProxy* p : liveProxies())
        if (p->m_shapePhantom && p->m_shapePhantom->getCollidable() == collidable)
            return p;
    return nullptr;
}

// Swaps the counted reference to the phantom; null detaches it. Contacts gathered with the old
// phantom mean nothing for the new one, so the manifold is emptied, and listeners get no removal
// callbacks for those points.
void hkpCharacterProxy::setPhantom(hkpShapePhantom* phantom)
{
    if (phantom == m_shapePhantom)
        return;
    // The new phantom gains its reference before the old one loses its own, so a phantom kept
    // alive only through the old one survives the swap.
    if (phantom)
        phantom->addReference();
    if (m_shapePhantom)
        m_shapePhantom->removeReference();
    m_shapePhantom = phantom;
    m_manifold.clear();
}

// Reports the values in use, which can differ from those passed to updateFromCinfo: a negative
// keep distance comes back as 0, and the up vector comes back normalised.
void hkpCharacterProxy::getCinfo(hkpCharacterProxyCinfo& info) const
{
    info.m_position = getPosition();
    info.m_velocity = m_velocity;
    info.m_dynamicFriction = m_dynamicFriction;
    info.m_staticFriction = m_staticFriction;
    info.m_keepContactTolerance = m_keepContactTolerance;
    info.m_up = m_up;
    info.m_extraUpStaticFriction = m_extraUpStaticFriction;
    info.m_extraDownStaticFriction = m_extraDownStaticFriction;
    info.m_shapePhantom = m_shapePhantom;
    info.m_keepDistance = m_keepDistance;
    info.m_contactAngleSensitivity = m_contactAngleSensitivity;
    info.m_userPlanes = m_userPlanes;
    info.m_maxCharacterSpeedForSolver = m_maxCharacterSpeedForSolver;
    info.m_characterStrength = m_characterStrength;
    info.m_characterMass = m_characterMass;
    info.m_maxSlope = m_maxSlope;
    info.m_penetrationRecoverySpeed = m_penetrationRecoverySpeed;
    info.m_maxCastIterations = m_maxCastIterations;
    info.m_refreshManifoldInCheckSupport = m_refreshManifoldInCheckSupport;
}

// Order matters at both ends. The phantom is set first because setPosition acts on it, and the
// position comes last because setPosition also reads the keep distance and contact tolerance
// assigned in between.
void hkpCharacterProxy::updateFromCinfo(const hkpCharacterProxyCinfo& info)
{
    setPhantom(info.m_shapePhantom);
    m_velocity = info.m_velocity;
    m_dynamicFriction = info.m_dynamicFriction;
    m_staticFriction = info.m_staticFriction;
    m_keepContactTolerance = std::max(info.m_keepContactTolerance, 0.0f);
    m_up = info.m_up;
    // A zero or otherwise unusable up vector falls back to +Y, so the solver is handed a unit
    // vector.
    if (m_up.normalize3() != HK_SUCCESS)
        m_up.set(0, 1, 0);
    m_extraUpStaticFriction = info.m_extraUpStaticFriction;
    m_extraDownStaticFriction = info.m_extraDownStaticFriction;
    m_keepDistance = std::max(info.m_keepDistance, 0.0f);
    m_contactAngleSensitivity = info.m_contactAngleSensitivity;
    m_userPlanes = std::max(info.m_userPlanes, 0);
    m_maxCharacterSpeedForSolver = info.m_maxCharacterSpeedForSolver;
    m_characterStrength = info.m_characterStrength;
    m_characterMass = info.m_characterMass;
    m_maxSlope = info.m_maxSlope;
    // Kept next to m_maxSlope so support checks need no cosine call; the two must change together.
    m_maxSlopeCosine = slopeCosine(info.m_maxSlope);
    m_penetrationRecoverySpeed = info.m_penetrationRecoverySpeed;
    // At least one pass, otherwise integrateWithCollectors would leave its loop without moving the
    // character.
    m_maxCastIterations = std::max(info.m_maxCastIterations, 1);
    m_refreshManifoldInCheckSupport = info.m_refreshManifoldInCheckSupport;
    setPosition(info.m_position);
}

const hkVector4& hkpCharacterProxy::getPosition() const
{
    return m_shapePhantom ? m_shapePhantom->getTransform().getTranslation() : hkVector4::getZero();
}

// The phantom holds the position and the proxy keeps no copy. Without a phantom the value is
// dropped and getPosition reports zero.
void hkpCharacterProxy::setPosition(const hkVector4& position)
{
    if (m_shapePhantom)
        m_shapePhantom->setPosition(position, m_keepDistance + m_keepContactTolerance);
}

void hkpCharacterProxy::addCharacterProxyListener(hkpCharacterProxyListener* listener)
{
    m_listeners.pushBack(listener);
}

// Blanks the slot instead of closing the gap. notify walks the array by index and skips nulls, so
// a listener that removes itself inside a callback does not shift the next one into its place and
// cause it to be missed.
void hkpCharacterProxy::removeCharacterProxyListener(hkpCharacterProxyListener* listener)
{
    const int i = m_listeners.indexOf(listener);
    if (i >= 0 && listener)
        m_listeners[i] = nullptr;
}

hkpLinearCastInput hkpCharacterProxy::makeCastInput(const hkVector4& target) const
{
    hkpLinearCastInput input;
    input.m_to = target;
    input.m_maxExtraPenetration = 0.01f;
    // The same reach that updateManifold and checkSupportWithCollector filter by, so the
    // start-point query covers the contacts they want to keep.
    input.m_startPointTolerance = m_keepDistance + m_keepContactTolerance;
    return input;
}

// Cuts a solved move short at the first surface the manifold lacks. Returns false, with position
// and remaining untouched, when there is none; otherwise it advances both by the share of the move
// that was possible. With a share of 0.375 and a moveTime of 0.016, remaining drops by 0.006 and
// the rest is left for the next pass.
bool hkpCharacterProxy::stopAtNewSurface(hkpAllCdPointCollector& castCollector, const hkVector4& move,
                                         hkVector4& position, hkReal& remaining, hkReal moveTime)
{
    convertFractionToDistance(castCollector, move);
    const int first = firstNewSurface(castCollector);
    if (first < 0)
        return false;
    const hkpRootCdPoint hit = castCollector.getHits()[first];
    notifyContactPointAdded(hit);
    // Once stored, the surface counts as known, so the next updateManifold does not announce it
    // again, and reports its removal if it is no longer found.
    m_manifold.pushBack(hit);
    const hkReal e = shareBeforeHit(hit, move);
    position.setAddMul4(position, move, e);
    remaining -= e * moveTime;
    return true;
}

void hkpCharacterProxy::notifyContactPointAdded(const hkpRootCdPoint& hit)
{
    notify(m_listeners, [&](hkpCharacterProxyListener& l) { l.contactPointAddedCallback(hit); });
}

// Cast hits arrive with the fraction of the cast in the distance field. This moves the fraction
// into the w of the contact position, where shareBeforeHit reads it, and stores a real distance
// along the normal instead. A head-on cast of length 0.4 hit at fraction 0.5 becomes distance 0.2.
// A normal that does not oppose the displacement gives 0.
void hkpCharacterProxy::convertFractionToDistance(hkpAllCdPointCollector& castCollector, const hkVector4& displacement)
{
    // Sorted while the distance is still the fraction, since firstNewSurface relies on array order
    // being order along the cast. The rewritten distances need not follow that order.
    castCollector.sortHits();
    for (hkpRootCdPoint& hit : castCollector.getHits()) {
        const hkReal fraction = hit.m_contact.getDistance();
        hkVector4 position = hit.m_contact.getPosition();
        position(3) = fraction;
        hit.m_contact.setPosition(position);
        const hkReal along = -displacement.dot3(hit.m_contact.getNormal());
        hit.m_contact.setNormalAndDistance(hit.m_contact.getNormal(), fraction * std::max(along, 0.0f));
    }
}

int hkpCharacterProxy::findSurface(const hkpRootCdPoint& hit) const
{
    for (int i = 0; i < m_manifold.getSize(); ++i)
        if (sameSurface(m_manifold[i], hit, m_contactAngleSensitivity))
            return i;
    return -1;
}

// Rebuilds the manifold from the touching points plus one surface ahead, then tells listeners what
// changed. The cast hits must already hold distances rather than fractions, because they are
// compared with start-point distances here.
void hkpCharacterProxy::updateManifold(const hkpAllCdPointCollector& startPointCollector,
                                       const hkpAllCdPointCollector& castCollector)
{
    hkArray<hkpRootCdPoint> next;
    auto merge = [&](const hkpRootCdPoint& p) {
        for (hkpRootCdPoint& q : next)
            if (sameSurface(q, p, m_contactAngleSensitivity)) {
                // Of several points on one surface the closest stays, as it limits movement most.
                // At distances 0.04 and 0.02, the point at 0.02 remains.
                if (p.m_contact.getDistance() < q.m_contact.getDistance())
                    q = p;
                return;
            }
        next.pushBack(p);
    };
    // surfaces touching now, within the contact tolerance
    const hkReal reach = m_keepDistance + m_keepContactTolerance;
    for (const hkpRootCdPoint& p : startPointCollector.getHits())
        if (p.m_contact.getDistance() <= reach)
            merge(p);
    // and the nearest surface ahead
    const hkpRootCdPoint* nearest = nullptr;
    for (const hkpRootCdPoint& p : castCollector.getHits())
        if (!nearest || p.m_contact.getDistance() < nearest->m_contact.getDistance())
            nearest = &p;
    if (nearest)
        merge(*nearest);

    // The new manifold is in place before any callback runs, and the loops below walk local
    // copies, so a listener that reaches back into the proxy cannot disturb them. Removals are
    // reported before additions.
    const hkArray<hkpRootCdPoint> previous = m_manifold;
    m_manifold = next;
    for (const hkpRootCdPoint& old : previous) {
        bool kept = false;
        for (const hkpRootCdPoint& p : next)
            kept = kept || sameSurface(old, p, m_contactAngleSensitivity);
        if (!kept)
            notify(m_listeners, [&](hkpCharacterProxyListener& l) { l.contactPointRemovedCallback(old); });
    }
    for (const hkpRootCdPoint& p : next) {
        bool known = false;
        for (const hkpRootCdPoint& old : previous)
            known = known || sameSurface(old, p, m_contactAngleSensitivity);
        if (!known)
            notify(m_listeners, [&](hkpCharacterProxyListener& l) { l.contactPointAddedCallback(p); });
    }
}

// Describes one contact to the solver as a plane that moves with whatever was hit. Fixed bodies
// and unrecognised collidables keep zero velocity, other bodies give the velocity at the contact
// point, and another proxy gives its own velocity.
void hkpCharacterProxy::extractSurfaceConstraintInfo(const hkpRootCdPoint& hit, hkpSurfaceConstraintInfo& surface,
                                                     hkReal) const
{
    const hkVector4& normal = hit.m_contact.getNormal();
    const hkReal gap = hit.m_contact.getDistance();
    // The plane is pulled in by the keep distance, so the solver's zero lies that far off the real
    // surface. With a keep distance of 0.05, a gap of 0.08 gives 0.03, and a gap of 0.03 gives
    // -0.02, which addPenetrationRecovery then handles.
    surface.m_plane.set(normal(0), normal(1), normal(2), gap - m_keepDistance);
    surface.m_velocity.setZero4();
    if (const hkpRigidBody* body = rigidBodyOf(hit.m_rootCollidableB))
        if (!body->isFixed())
            body->getPointVelocity(hit.m_contact.getPosition(), surface.m_velocity);
    if (const hkpCharacterProxy* other = findProxyOfCollidable(hit.m_rootCollidableB))
        surface.m_velocity = other->m_velocity;
    surface.m_velocity(3) = 0.0f;
    surface.m_staticFriction = m_staticFriction;
    surface.m_extraUpStaticFriction = m_extraUpStaticFriction;
    surface.m_extraDownStaticFriction = m_extraDownStaticFriction;
    surface.m_dynamicFriction = m_dynamicFriction;
    surface.m_priority = 0;
}

// Surfaces already in the manifold are passed over, because the solver had them as constraints
// when it worked out the move.
int hkpCharacterProxy::firstNewSurface(const hkpAllCdPointCollector& castCollector) const
{
    const hkArray<hkpRootCdPoint>& hits = castCollector.getHits();
    for (int i = 0; i < hits.getSize(); ++i)
        if (findSurface(hits[i]) < 0)
            return i;
    return -1;
}

// The share of the move that ends one keep distance short of the hit. With fraction 0.5, closing
// distance 0.4 and keep distance 0.05, it is 0.5 - 0.125 = 0.375: the character covers 0.15 of the
// 0.2 and leaves 0.05. The clamp covers a start already inside the keep distance, and a move that
// is not closing gives 0.
hkReal hkpCharacterProxy::shareBeforeHit(const hkpRootCdPoint& hit, const hkVector4& move) const
{
    const hkReal fraction = hit.m_contact.getPosition()(3);
    const hkReal closing = -move.dot3(hit.m_contact.getNormal());
    return std::clamp(closing > 0 ? fraction - m_keepDistance / closing : 0.0f, 0.0f, 1.0f);
}

// Replaces a negative plane distance with an outward surface velocity. At -0.02 and 60 steps a
// second the surface moves out at 1.2, or at m_penetrationRecoverySpeed if that is lower, so a
// deep overlap is resolved over several steps instead of in one jump.
void hkpCharacterProxy::addPenetrationRecovery(hkpSurfaceConstraintInfo& c, hkReal invDeltaTime) const
{
    if (c.m_plane(3) >= 0)
        return;
    const hkReal out = std::min(-c.m_plane(3) * invDeltaTime, m_penetrationRecoverySpeed);
    c.m_velocity.setAddMul4(c.m_velocity, c.m_plane, out);
    // The scaled add also mixed the plane distance into w, so w is cleared again.
    c.m_velocity(3) = 0.0f;
    c.m_plane(3) = 0.0f;
}

// Pushes the dynamic bodies in the manifold and reports contacts with other proxies, which get a
// callback but no impulse. It uses m_velocity, which integrateWithCollectors leaves alone until
// its passes are done, so the approach speed is the one from before the solve.
void hkpCharacterProxy::applySurfaceInteractions(const hkStepInfo& stepInfo, const hkVector4& gravity)
{
    for (int i = 0; i < m_manifold.getSize(); ++i) {
        // Copied, because a listener called below may change the manifold.
        const hkpRootCdPoint point = m_manifold[i];
        if (hkpCharacterProxy* other = findProxyOfCollidable(point.m_rootCollidableB)) {
            notify(m_listeners, [&](hkpCharacterProxyListener& l) {
                l.characterInteractionCallback(this, other, point.m_contact);
            });
            continue;
        }
        hkpRigidBody* body = rigidBodyOf(point.m_rootCollidableB);
        if (!body || body->isFixedOrKeyframed() || body->getMassInv() <= 0)
            continue;
        const hkVector4& normal = point.m_contact.getNormal();
        hkVector4 bodyVelocity;
        body->getPointVelocity(point.m_contact.getPosition(), bodyVelocity);
        hkVector4 relative;
        relative.setSub4(m_velocity, bodyVelocity);
        const hkReal projected = relative.dot3(normal);  // negative while the character closes on the body

        // the impulse that stops the approach, the character's weight when it stands on the body
        const hkReal massInv = body->getMassInv() + (m_characterMass > 0 ? 1.0f / m_characterMass : 0.0f);
        // With a body inverse mass of 0.1, a character of mass 100 and an approach speed of 2.2,
        // this gives 2.2 / 0.11 = 20. A character mass of 0 or less acts as infinitely heavy here
        // and adds no weight below.
        hkReal magnitude = projected < 0 ? -projected / massInv : 0.0f;
        hkVector4 down = gravity;
        const hkReal g = down.length3();
        if (m_characterMass > 0 && g > 0) {
            down.mul4(1.0f / g);
            const hkReal onTop = -down.dot3(normal);
            if (onTop > 0)
                magnitude += m_characterMass * g * stepInfo.m_deltaTime * onTop;
        }
        // Strength is a force, so the cap grows with the step: a strength of 1000 over 0.02
        // seconds allows an impulse of 20.
        magnitude = std::min(magnitude, m_characterStrength * stepInfo.m_deltaTime);
        if (!(magnitude > 0))
            continue;

        hkpCharacterObjectInteractionEvent event;
        event.m_position = point.m_contact.getPosition();
        event.m_normal = normal;
        event.m_objectImpulse = magnitude;
        event.m_timestep = stepInfo.m_deltaTime;
        event.m_projectedVelocity = projected;
        event.m_objectMassInv = body->getMassInv();
        event.m_body = body;
        hkpCharacterObjectInteractionResult result;
        // The normal points from the body to the character, so the push is negated. Listeners
        // receive this as the default result and may change it; an impulse set to zero is not
        // applied.
        result.m_objectImpulse.setMul4(-magnitude, normal);
        result.m_objectImpulse(3) = 0.0f;
        result.m_impulsePosition = point.m_contact.getPosition();
        notify(m_listeners, [&](hkpCharacterProxyListener& l) { l.objectInteractionCallback(this, event, result); });
        if (result.m_objectImpulse.lengthSquared3() > 0)
            body->applyPointImpulse(result.m_objectImpulse, result.m_impulsePosition);
    }
}

void hkpCharacterProxy::checkSupport(const hkVector4& direction, hkpSurfaceInfo& ground)
{
    checkSupportWithCollector(direction, ground, m_startPointCollector);
}

void hkpCharacterProxy::checkSupportWithCollector(const hkVector4& direction, hkpSurfaceInfo& ground,
                                                  hkpAllCdPointCollector& startPointCollector)
{
    // Defaults go in first, so each early return below reports no support. m_surfaceNormal is
    // written only once a supporting surface has been found.
    ground.m_supportedState = hkpSurfaceInfo::UNSUPPORTED;
    ground.m_surfaceVelocity.setZero4();
    ground.m_surfaceDistanceExcess = 0.0f;
    ground.m_surfaceIsDynamic = false;
    if (!m_shapePhantom)
        return;

    hkVector4 dir = direction;
    dir(3) = 0.0f;
    if (dir.normalize3() != HK_SUCCESS)
        return;

    startPointCollector.reset();
    const hkVector4 position = getPosition();
    // Start and target are the same point, so only the start-point hits matter. The cast collector
    // is emptied afterwards to keep its hits out of updateManifold.
    m_shapePhantom->setPositionAndLinearCast(position, makeCastInput(position), m_castCollector, &startPointCollector);
    m_castCollector.reset();
    if (m_refreshManifoldInCheckSupport)
        updateManifold(startPointCollector, m_castCollector);

    // every touching surface, standing still, probed with a unit velocity along direction
    std::vector<hkpSurfaceConstraintInfo> constraints;
    std::vector<hkpSurfaceConstraintInfo> probe;
    std::vector<const hkpRootCdPoint*> sources;
    const hkReal reach = m_keepDistance + m_keepContactTolerance;
    for (const hkpRootCdPoint& p : startPointCollector.getHits()) {
        if (p.m_contact.getDistance() > reach)
            continue;
        hkpSurfaceConstraintInfo c;
        extractSurfaceConstraintInfo(p, c, 0.0f);
        // The real constraint is stored before its distance and velocity are cleared for the
        // probe. The solver thus sees resting, touching surfaces, while the real values are still
        // there for the reported velocity and excess.
        constraints.push_back(c);
        sources.push_back(&p);
        c.m_plane(3) = 0.0f;
        c.m_velocity.setZero4();
        probe.push_back(c);
    }
    if (probe.empty())
        return;
    std::vector<hkpSurfaceConstraintInteraction> interactions(probe.size());
    hkpSimplexSolverInput input;
    input.m_velocity = dir;
    input.m_deltaTime = 1.0f;
    input.m_upVector = m_up;
    input.m_constraints = probe.data();
    input.m_numConstraints = static_cast<int>(probe.size());
    hkpSimplexSolverOutput output;
    output.m_planeInteractions = interactions.data();
    hkSimplexSolverSolve(input, output);

    hkVector4 normal(0, 0, 0);
    hkVector4 velocity(0, 0, 0);
    hkReal excess = HK_REAL_MAX;
    int held = 0;
    bool walkable = false;
    for (size_t i = 0; i < probe.size(); ++i) {
        // a surface the probe only grazes (a wall beside a downward probe) holds nothing back
        if (!interactions[i].m_touched || probe[i].m_plane.dot3(dir) > -kGrazing)
            continue;
        ++held;
        normal.add4(probe[i].m_plane);
        velocity.add4(constraints[i].m_velocity);
        excess = std::min(excess, constraints[i].m_plane(3));
        // For a straight downward probe and a limit of 45 degrees (cosine 0.707), a 30 degree
        // slope scores 0.866 and is walkable, while a 60 degree slope scores 0.5 and is not. One
        // walkable surface among those held is enough.
        walkable = walkable || -probe[i].m_plane.dot3(dir) >= m_maxSlopeCosine;
        const hkpRigidBody* body = rigidBodyOf(sources[i]->m_rootCollidableB);
        ground.m_surfaceIsDynamic = ground.m_surfaceIsDynamic || (body && !body->isFixedOrKeyframed());
    }
    if (held == 0)
        return;
    normal(3) = 0.0f;
    if (normal.normalize3() != HK_SUCCESS)
        normal.setNeg4(dir);
    normal(3) = 0.0f;
    velocity.mul4(1.0f / static_cast<hkReal>(held));
    velocity(3) = 0.0f;
    ground.m_surfaceNormal = normal;
    ground.m_surfaceVelocity = velocity;
    ground.m_surfaceDistanceExcess = std::max(excess, 0.0f);
    // Surfaces too steep to stand on singly can still hold the character together, as in a
    // V-shaped gap. If the solver leaves almost no speed along the probe, that counts as support.
    const bool blocked = output.m_velocity.dot3(dir) < 1e-3f;
    ground.m_supportedState = (walkable || blocked) ? hkpSurfaceInfo::SUPPORTED : hkpSurfaceInfo::SLIDING;
}

void hkpCharacterProxy::integrate(const hkStepInfo& stepInfo, const hkVector4& gravity)
{
    m_castCollector.reset();
    m_startPointCollector.reset();
    integrateWithCollectors(stepInfo, gravity, m_castCollector, m_startPointCollector);
}

// Each pass casts along the last displacement to predict contacts, solves against them, then casts
// along the solved move to verify it. A newly met surface ends the move early and the remaining
// time goes to another pass, up to m_maxCastIterations. Time left after the last pass is dropped.
void hkpCharacterProxy::integrateWithCollectors(const hkStepInfo& stepInfo, const hkVector4& gravity,
                                                hkpAllCdPointCollector& castCollector,
                                                hkpAllCdPointCollector& startPointCollector)
{
    if (!m_shapePhantom)
        return;
    hkVector4 position = getPosition();
    hkReal remaining = stepInfo.m_deltaTime;
    // Held apart so that each pass solves from the velocity the step began with; m_velocity takes
    // the last result after the loop, or stays as it was if no pass runs.
    hkVector4 lastVelocity = m_velocity;
    std::vector<hkpSurfaceConstraintInfo> constraints;
    std::vector<hkpSurfaceConstraintInteraction> interactions;
    for (int pass = 0; remaining > HK_REAL_EPSILON && pass < m_maxCastIterations; ++pass) {
        hkVector4 target;
        target.setAdd4(position, m_lastDisplacement);
        target(3) = 0.0f;
        castCollector.reset();
        startPointCollector.reset();
        m_shapePhantom->setPositionAndLinearCast(position, makeCastInput(target), castCollector, &startPointCollector);
        convertFractionToDistance(castCollector, m_lastDisplacement);
        updateManifold(startPointCollector, castCollector);

        const int count = m_manifold.getSize();
        constraints.assign(static_cast<size_t>(count), hkpSurfaceConstraintInfo());
        // Leaves room for m_userPlanes more entries. It has to happen before data() is taken
        // below, since growing the vector would move its storage.
        constraints.reserve(static_cast<size_t>(count + m_userPlanes));
        for (int i = 0; i < count; ++i)
            extractSurfaceConstraintInfo(m_manifold[i], constraints[static_cast<size_t>(i)],
                                         stepInfo.m_deltaTime - remaining);

        for (hkpSurfaceConstraintInfo& c : constraints)
            addPenetrationRecovery(c, stepInfo.m_invDeltaTime);

        hkpSimplexSolverInput input;
        // Solving from the origin makes output.m_position a displacement, which is why it is used
        // as the move below.
        input.m_position.setZero4();
        input.m_velocity = m_velocity;
        input.m_deltaTime = remaining;
        const hkReal speed = m_velocity.length3();
        // The time needed to cover half the keep distance: at 0.05 and speed 5 that is 0.005. A
        // character at rest gets 0, which avoids dividing by zero.
        input.m_minDeltaTime = speed > 0 ? 0.5f * m_keepDistance / speed : 0.0f;
        input.m_upVector = m_up;
        input.m_maxSurfaceVelocity.setAll(m_maxCharacterSpeedForSolver);
        input.m_constraints = constraints.data();
        input.m_numConstraints = count;
        notify(m_listeners, [&](hkpCharacterProxyListener& l) { l.processConstraintsCallback(m_manifold, input); });
        // Sized after the callback, because a listener may have changed the number of constraints
        // and the solver output needs one entry for each.
        interactions.assign(static_cast<size_t>(std::max(input.m_numConstraints, 0)), hkpSurfaceConstraintInteraction());
        hkpSimplexSolverOutput output;
        output.m_planeInteractions = interactions.data();
        hkSimplexSolverSolve(input, output);
        lastVelocity = output.m_velocity;

        applySurfaceInteractions(stepInfo, gravity);

        // a move onto a surface the casts did not see stops at that surface
        const hkVector4& move = output.m_position;
        bool blocked = false;
        if (move.lengthSquared3() > 0) {
            hkVector4 end;
            end.setAdd4(position, move);
            end(3) = 0.0f;
            castCollector.reset();
            m_shapePhantom->setPositionAndLinearCast(position, makeCastInput(end), castCollector, nullptr);
            blocked = stopAtNewSurface(castCollector, move, position, remaining, output.m_deltaTime);
        }
        if (!blocked) {
            position.add4(move);
            remaining -= output.m_deltaTime;
        }
        position(3) = 0.0f;
        // The full move is kept even when it was cut short, so the next cast looks towards the
        // surface that stopped it. It also carries over as the prediction for the next call.
        m_lastDisplacement = move;
    }
    m_velocity = lastVelocity;
    // Within the loop the phantom is only placed at the start of each cast, so the end position
    // has to be written here.
    setPosition(position);
}
