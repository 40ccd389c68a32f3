// One physics step of a character: what it stands on, moving platforms,
// velocity along slopes, resting without simulation, stepping up onto ledges
// and down off edges, keeping upright on the ground, and its contacts with
// fixed and keyframed bodies.
#include "physics/MorvekPhysicsCharacter_Havok.h"

#include "physics/CharacterStepSupport.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/ScaledShapeCopy.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"

#include "hkpWorld.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

using MorvekPhysics::CharacterStep::kTiny;
constexpr float kStepProbeHeight = 2.5f;
constexpr float kMovingPlatform = 0.001f * 0.001f;
constexpr float kStandingNormal = 0.05f;
constexpr float kFacingContact = 0.05f;  // a contact whose normal opposes the walk by more faces it
constexpr float kLedgeProbeLead = 0.05f; // how far past a ledge's edge the step's probe falls
constexpr float kNoRise = 0.001f;         // a step that lifts the walk less than this lifts it nowhere

hkVector4 Kit(const VintraMath::Vec4& v) { return hkVector4(v.x, v.y, v.z, 0.0f); }

// v normalised, or the fallback when v is (nearly) zero.
hkVector4 Direction(const hkVector4& v, const hkVector4& fallback)
{
    hkVector4 out = v;
    out(3) = 0.0f;
    if (out.lengthSquared3() < kTiny || out.normalize3() != HK_SUCCESS)
        return fallback;
    return out;
}

hkVector4 Cross(const hkVector4& a, const hkVector4& b)
{
    hkVector4 out;
    out.setCross(a, b);
    return out;
}

using MorvekPhysics::CharacterStep::RigidBodyOf;

const hkpPhantom* PhantomOf(const hkpCollidable* collidable)
{
    if (collidable == nullptr || collidable->getType() != hkpCollidable::TYPE_PHANTOM)
        return nullptr;
    return static_cast<const hkpPhantom*>(collidable->getOwner());
}

uint32_t SupportBitsOf(const MorvekPhysicsEntity_Base* entity)
{
    return entity ? entity->GetSupportBits() : 0;
}

// A cast's point as the hit record gives it, the shape stopped at stop.
void FillCastHit(const hkpRootCdPoint& hit, const hkVector4& stop, MorvekPhysics::CastHit& out)
{
    out.position = VintraMath::Vec4(stop(0), stop(1), stop(2), 0.0f);
    const hkVector4& point = hit.m_contact.getPosition();
    out.contactPoint = VintraMath::Vec4(point(0), point(1), point(2), 0.0f);
    const hkVector4& normal = hit.m_contact.getNormal();
    out.normal = VintraMath::Vec4(normal(0), normal(1), normal(2), 0.0f);
    if (hkpRigidBody* body = RigidBodyOf(hit.m_rootCollidableB))
        out.entity = MorvekPhysicsEntity_Havok::FromRigidBody(body);
    else
        out.character = MorvekPhysicsCharacter_Havok::CharacterOfPhantom(PhantomOf(hit.m_rootCollidableB));
}

} // namespace

// --- the support collector ------------------------------------------------------------

void Morvek_hkCharacterSupportPointCollector::reset()
{
    hkpAllCdPointCollector::reset();
    m_userDataInfos.clear();
}

void Morvek_hkCharacterSupportPointCollector::addCdPoint(const hkpCdPoint& point)
{
    hkpAllCdPointCollector::addCdPoint(point);
    const hkpShape* shape = point.m_cdBodyB ? point.m_cdBodyB->getShape() : nullptr;
    if (shape == nullptr && point.m_cdBodyB && point.m_cdBodyB->getRootCollidable())
        shape = point.m_cdBodyB->getRootCollidable()->getShape();
    m_userDataInfos.emplace_back(shape ? uint32_t(shape->getUserData()) : 0u, point.m_contact.getDistance());
}

void Morvek_hkCharacterSupportPointCollector::sortHits()
{
    hkpAllCdPointCollector::sortHits();
    if (m_userDataInfos.size() > 1)
        std::stable_sort(m_userDataInfos.begin(), m_userDataInfos.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
}

void Morvek_hkCharacterSupportPointCollector::determineClosest()
{
    m_found = false;
    m_closestBody = nullptr;
    m_closestUserData = 0;
    m_closestPhantom = nullptr;
    if (m_hits.isEmpty())
        return;
    sortHits();
    for (int i = 0; i < m_hits.getSize(); ++i) {
        const hkpRootCdPoint& hit = m_hits[i];
        if (hit.m_contact.getNormal()(1) <= kStandingNormal)
            continue;
        m_found = true;
        m_closestNormal = hit.m_contact.getNormal();
        if (hkpRigidBody* body = RigidBodyOf(hit.m_rootCollidableB)) {
            m_closestBody = body;
            m_closestUserData = size_t(i) < m_userDataInfos.size() ? m_userDataInfos[size_t(i)].first : 0;
        } else {
            m_closestPhantom = PhantomOf(hit.m_rootCollidableB);
        }
        return;
    }
}

// --- support ----------------------------------------------------------------------------

void MorvekPhysicsCharacter_Havok::RefreshSupportInfo()
{
    if (m_world == nullptr || m_proxy == nullptr || m_phantom->getWorld() == nullptr)
        return;
    ++m_supportRefreshes;
    Morvek_hkCharacterSupportPointCollector collector(m_phantom);
    {
        m_world->Lock();
        m_proxy->checkSupportWithCollector(hkVector4(0.0f, -1.0f, 0.0f), *m_supportSurface, collector);
        m_world->Unlock();
    }
    if (m_supportSurface->m_supportedState == hkpSurfaceInfo::UNSUPPORTED) {
        m_supportState = kUnsupported;
        m_supportOnlyCharacters = false;
        return;
    }
    const hkArray<hkpRootCdPoint>& hits = collector.getHits();
    m_supportOnlyCharacters = !hits.isEmpty();
    for (const hkpRootCdPoint& hit : hits)
        if (RigidBodyOf(hit.m_rootCollidableB) || CharacterOfPhantom(PhantomOf(hit.m_rootCollidableB)) == nullptr)
            m_supportOnlyCharacters = false;
    collector.determineClosest();
    m_supportNormal = collector.m_found ? collector.m_closestNormal : m_supportSurface->m_surfaceNormal;
    m_supportNormal(3) = 0.0f;
    m_supportEntity = MorvekPhysicsEntity_Havok::FromRigidBody(collector.m_closestBody);
    m_supportCharacter = CharacterOfPhantom(collector.m_closestPhantom);
    m_supportUserData = collector.m_closestUserData;
    m_supportState = m_supportSurface->m_supportedState == hkpSurfaceInfo::SUPPORTED ? kSupported : kSliding;
}

bool MorvekPhysicsCharacter_Havok::HandleSupportingStickyNav(float dt)
{
    const auto* entity = dynamic_cast<const MorvekPhysicsEntity_Havok*>(m_supportEntity);
    if (m_supportState != kSupported || entity == nullptr || entity->GetRigidBody() == nullptr ||
        (entity->GetTypeFlags() & MorvekCollisionFlags::kStickyNavigation) == 0)
        return false;
    const hkpRigidBody* body = entity->GetRigidBody();
    hkVector4 v;
    v.setAdd4(m_proxy->getLinearVelocity(), body->getLinearVelocity());
    VintraMath::Mat44 m;
    GetTransform(m);
    const hkVector4 p(m.m[3][0], m.m[3][1], m.m[3][2]);
    const hkVector4& omega = body->getAngularVelocity();
    const float spin = omega.length3();
    if (spin > 0.0f) {
        const hkVector4 axis = Direction(omega, hkVector4(0.0f, 1.0f, 0.0f));
        hkVector4 c;
        body->getCenterOfMassInWorld(c);
        hkVector4 r;
        r.setSub4(c, p);
        // The platform turns under the character: its centre moves round the
        // character's place as the character moves round the centre.
        VintraMath::Mat44 turn;
        const float axisArray[3] = {axis(0), axis(1), axis(2)};
        VintraMath::AxisAngleToM44_UA(&turn.m[0][0], axisArray, -spin * dt);
        const float rArray[3] = {r(0), r(1), r(2)};
        float turned[4] = {};
        VintraMath::Mat33MulVec3(turned, &turn.m[0][0], rArray);
        const hkVector4 rTurned(turned[0], turned[1], turned[2]);
        hkVector4 swing;
        swing.setSub4(rTurned, r);
        v.setAddMul4(v, swing, 1.0f / dt);

        const hkVector4 a = Direction(hkVector4(rTurned(0), 0.0f, rTurned(2)), hkVector4(0.0f, 1.0f, 0.0f));
        const hkVector4 b = Direction(hkVector4(r(0), 0.0f, r(2)), hkVector4(0.0f, 1.0f, 0.0f));
        float angle = kQuarterTurn - std::asin(std::clamp(a.dot3(b), -1.0f, 1.0f));
        if (Cross(a, b)(1) < 0.0f)
            angle = -angle;
        const float up[3] = {0.0f, 1.0f, 0.0f};
        VintraMath::Mat44 rotated = m;
        VintraMath::Mat33PostRotate(&rotated.m[0][0], &m.m[0][0], angle, up);
        rotated.m[3][0] = p(0), rotated.m[3][1] = p(1), rotated.m[3][2] = p(2);
        SetTransform(rotated);
    }
    m_proxy->setLinearVelocity(hkVector4(v(0), v(1), v(2), 0.0f));
    return true;
}

// --- the step ------------------------------------------------------------------------------

// A body that refuses character support, and another character, are not
// stood on: the character is pushed off along the ground normal's level part
// and falls. A character held up only by other characters (landing on a
// head, a shoulder met in the air) slides off them as off such a body; one
// that also stands on anything else keeps that footing.
bool MorvekPhysicsCharacter_Havok::ForcedSlide(hkVector4& v)
{
    const bool refused = (SupportBitsOf(m_supportEntity) & MorvekPhysicsEntity_Base::kNoCharacterSupport) != 0;
    if (!refused && !(m_supportOnlyCharacters && m_supportState != kUnsupported))
        return false;
    const hkVector4 away = Direction(hkVector4(m_supportNormal(0), 0.0f, m_supportNormal(2)), hkVector4(0.0f, 0.0f, 1.0f));
    v.add4(away);
    v(3) = 0.0f;
    m_proxy->setLinearVelocity(v);
    return true;
}

bool MorvekPhysicsCharacter_Havok::RestsOnFixedGround(bool moving, const hkVector4& v)
{
    const hkArray<hkpRootCdPoint>& manifold = m_proxy->m_manifold;
    bool allFixed = true;
    for (const hkpRootCdPoint& point : manifold) {
        const hkpRigidBody* a = RigidBodyOf(point.m_rootCollidableA);
        const hkpRigidBody* b = RigidBodyOf(point.m_rootCollidableB);
        if ((a && !a->isFixed()) || (b && !b->isFixed()) || (!a && !b))
            allFixed = false;
    }
    const int size = manifold.getSize();
    const bool rest = size > 0 && size == m_lastManifoldSize && allFixed && !moving && v(1) <= 0.01f &&
                      m_supportState == kSupported;
    m_lastManifoldSize = size;
    return rest;
}

bool MorvekPhysicsCharacter_Havok::Update(float dt, MorvekPhysicsCollisionVolume_Base* volume)
{
    if (dt == 0.0f || m_world == nullptr)
        return true;
    if (RefusesNonFinite("Update", &dt, 1))
        return false;
    m_integrated = false;
    if (m_carrier || m_phantom == nullptr || m_phantom->getWorld() == nullptr)
        return true;

    m_startPointCollector->Reset();
    m_castCollector->Reset();
    RefreshSupportInfo();
    bool forceStepDown = HandleSupportingStickyNav(dt);
    const bool stepUp = m_maxStepUpHeight > 0.0f;
    const bool stepDown = m_maxStepDownHeight > 0.0f;
    hkVector4 v = m_proxy->getLinearVelocity();
    const bool slid = ForcedSlide(v);

    // Walking turns the velocity into the plane of the ground stood on,
    // keeping its heading. The kit's support record averages every surface
    // that holds the character up, a ledge's edge beside the feet included,
    // which would tip a walk into a climb; the ground under the feet is the
    // nearest surface facing up.
    const bool moving = v(0) * v(0) + v(2) * v(2) > 0.0f;
    hkVector4 stepVelocity = v;
    if (moving && m_supportState == kSupported && !slid) {
        const hkVector4 n = Direction(m_supportNormal, hkVector4(0.0f, 1.0f, 0.0f));
        const hkVector4 up(0.0f, 1.0f, 0.0f);
        const hkVector4 c0 = Cross(v, up);
        hkVector4 d(1, 0, 0), c(0, 0, 1), dWorld(1, 0, 0), cWorld(0, 0, 1);
        if (c0.lengthSquared3() >= kTiny) {
            const hkVector4 side = Direction(c0, c0);
            d = Direction(Cross(side, n), d);
            c = Direction(Cross(d, n), c);
            dWorld = Direction(Cross(side, up), dWorld);
            cWorld = Direction(Cross(dWorld, up), cWorld);
        }
        hkVector4 turned;
        turned.setMul4(dWorld.dot3(v), d);
        turned.setAddMul4(turned, n, up.dot3(v));
        turned.setAddMul4(turned, c, cWorld.dot3(v));
        turned(3) = 0.0f;
        m_proxy->setLinearVelocity(turned);
        v = turned;
        stepVelocity.setAddMul4(turned, n, -turned.dot3(n));
        stepVelocity(3) = 0.0f;
    }

    const float savedMaxSlope = (stepUp || stepDown) ? m_maxSlope : 0.0f;
    const bool ignore = RestsOnFixedGround(moving, v);
    bool steppedUp = false;
    if (stepUp && moving && !ignore) {
        steppedUp = HandleStepUp(stepVelocity, dt, volume, savedMaxSlope) && !slid;
        if (steppedUp)
            SetMaxSlope(kQuarterTurn);  // the new ledge is never too steep for this step
    }
    if (!ignore) {
        hkVector4 gravity;
        m_world->GetHavokWorld()->getGravity(gravity);
        const hkStepInfo step(0.0f, dt);
        // The step-up test's first cast is not reused as the integrate
        // step's own: it runs a keep distance past the move, with the step
        // tests' penetration allowance, and the integrate step would read
        // its hits as a cast of the move alone, so a walk with a step height
        // met walls and bodies a little nearer than one without.
        if (m_proxy->integrateWithCollectors(step, gravity, *m_castCollector, *m_startPointCollector, false))
            forceStepDown = true;
        m_integrated = true;
    }
    GenerateStaticAndKeyframedCollisionEvents(*m_startPointCollector);

    const bool steppedDown = stepDown && HandleStepDown(v, volume, dt, savedMaxSlope, forceStepDown) && !slid;
    if (steppedUp) {
        m_supportState = kSupported;
        SetMaxSlope(savedMaxSlope);
    } else if (steppedDown) {
        m_supportState = kSupported;
    } else if (slid) {
        m_supportState = kUnsupported;
    }
    if (m_alignToSupportNormal)
        HandleAlignToSupportNormal(volume);
    if (m_associatedEntity && m_associatedEntity->GetRigidBody())
        m_associatedEntity->GetRigidBody()->setTransform(m_phantom->getTransform());
    return true;
}

// --- casts ------------------------------------------------------------------------------------

bool MorvekPhysicsCharacter_Havok::CastCharacterShape(const hkVector4& from, const hkVector4& to, MorvekPhysics::CastHit& out,
                                                      bool useCharacterCollectors)
{
    hkpLinearCastInput input;
    input.m_to = to;
    input.m_to(3) = 0.0f;
    input.m_maxExtraPenetration = -kKeepDistance;
    input.m_startPointTolerance = useCharacterCollectors ? kKeepDistance + m_proxy->m_keepContactTolerance : kTiny;
    hkpClosestCdPointCollector closest, startClosest;
    hkpRootCdPoint hit;
    bool found = false;
    {
        MorvekPhysicsCharacterLock hold(m_world);
        const hkVector4 remembered = m_phantom->getTransform().getTranslation();
        hkVector4 start = from;
        start(3) = 0.0f;
        if (useCharacterCollectors) {
            m_castCollector->ClearHits();
            m_startPointCollector->ClearHits();
            m_phantom->setPositionAndLinearCast(start, input, *m_castCollector, m_startPointCollector);
        } else {
            m_phantom->setPositionAndLinearCast(start, input, closest, &startClosest);
        }
        m_phantom->setPosition(remembered, 0.0f);
        if (useCharacterCollectors) {
            if (m_castCollector->hasHit()) {
                m_castCollector->sortHits();
                hit = m_castCollector->getHits()[0];
                found = true;
            }
        } else if (closest.hasHit()) {
            hit = closest.getHit();
            found = true;
        } else if (startClosest.hasHit() && startClosest.getHitContact().getDistance() < 0.0f) {
            // The kit's sweep reports nothing for a shape that starts inside
            // a surface: such a start is blocked at once.
            hit = startClosest.getHit();
            hit.m_contact.setNormalAndDistance(hit.m_contact.getNormal(), 0.0f);
            found = true;
        }
    }
    if (!found)
        return false;
    hkVector4 stop;
    stop.setInterpolate4(from, to, hit.m_contact.getDistance());
    FillCastHit(hit, stop, out);
    return true;
}

bool MorvekPhysicsCharacter_Havok::SteepContactAhead(const hkVector4& from, const hkVector4& dir, float maxSlope,
                                                     MorvekPhysics::CastHit& out) const
{
    // The walk's heading over the ground: on the riser's edge the walk runs
    // along the edge's own slope, which never faces it.
    const hkVector4 level = Direction(hkVector4(dir(0), 0.0f, dir(2)), hkVector4());
    const float walkable = std::cos(maxSlope);
    const hkpRootCdPoint* ahead = nullptr;
    float mostFacing = -kFacingContact;
    for (const hkpRootCdPoint& point : m_startPointCollector->getHits()) {
        const hkVector4 n = Direction(point.m_contact.getNormal(), hkVector4(0.0f, 1.0f, 0.0f));
        const float facing = n.dot3(level);
        if (facing < mostFacing && n(1) < walkable) {
            ahead = &point;
            mostFacing = facing;
        }
    }
    if (ahead == nullptr)
        return false;
    FillCastHit(*ahead, from, out);
    return true;
}

float MorvekPhysicsCharacter_Havok::GroundUnder(const hkVector4& p, float maxSlope, MorvekPhysicsCollisionVolume_Base* volume)
{
    // The shape let down finds the ground under any part of the foot (a
    // tread narrower than the character); a riser's edge it rides on is no
    // ground, and then the ground straight under it counts.
    const hkVector4 below(p(0), p(1) - m_maxStepUpHeight, p(2));
    MorvekPhysics::CastHit shapeHit;
    if (CastCharacterShape(p, below, shapeHit, false) &&
        Direction(Kit(shapeHit.normal), hkVector4(0.0f, 1.0f, 0.0f))(1) >= std::cos(maxSlope))
        return std::min(p(1), shapeHit.position.y + kKeepDistance);
    const float from[4] = {p(0), p(1) + kKeepDistance, p(2), 0.0f};
    const float to[4] = {p(0), p(1) - m_maxStepUpHeight, p(2), 0.0f};
    MorvekPhysics::CastInput input;
    input.SetupInput(from, to, nullptr, typeWord, collisionWord & ~MorvekCollisionFlags::kCharacter, false, "SupportInFront");
    input.volume = volume;
    MorvekPhysics::CastHit hit;
    float distance = 0.0f;
    return m_world->CastRayClosest(input, hit, &distance) ? std::min(p(1), hit.position.y + kKeepDistance) : p(1);
}

bool MorvekPhysicsCharacter_Havok::RiserTopWithinStepUp(const MorvekPhysics::CastHit& met, float groundY, float maxSlope,
                                                        MorvekPhysicsCollisionVolume_Base* volume)
{
    // Just inside what was met, from the step-up's height above the ground
    // down to the ground: a ray starting inside a wall taller than the
    // step-up finds nothing there, or stops where it starts.
    const hkVector4 n = Direction(hkVector4(met.normal.x, 0.0f, met.normal.z, 0.0f), hkVector4());
    const float x = met.contactPoint.x - kLedgeProbeLead * n(0), z = met.contactPoint.z - kLedgeProbeLead * n(2);
    const float top = groundY + m_maxStepUpHeight;
    const float from[4] = {x, top, z, 0.0f};
    const float to[4] = {x, groundY, z, 0.0f};
    MorvekPhysics::CastInput input;
    input.SetupInput(from, to, nullptr, typeWord, collisionWord & ~MorvekCollisionFlags::kCharacter, false, "SupportInFront");
    input.volume = volume;
    MorvekPhysics::CastHit hit;
    float distance = 0.0f;
    if (!m_world->CastRayClosest(input, hit, &distance))
        return false;
    const hkVector4 up = Direction(Kit(hit.normal), hkVector4(0.0f, 1.0f, 0.0f));
    return hit.position.y < top - kNoRise && hit.position.y > groundY + kNoRise && up(1) >= std::cos(maxSlope);
}

bool MorvekPhysicsCharacter_Havok::HandleStepUp(const hkVector4& moveVelocity, float dt,
                                                MorvekPhysicsCollisionVolume_Base* volume, float savedMaxSlope)
{
    const hkVector4 p = m_proxy->getPosition();
    const float length = moveVelocity.length3();
    hkVector4 dir;
    if (moveVelocity.lengthSquared3() >= kTiny)
        dir.setMul4(1.0f / length, moveVelocity);
    dir(3) = 0.0f;
    hkVector4 lead;
    lead.setMul4(kKeepDistance, dir);
    hkVector4 disp;
    disp.setMul4(dt, moveVelocity);
    disp(3) = 0.0f;

    hkVector4 from = p, to;
    to.setAdd4(p, disp);
    to.add4(lead);
    to(3) = 0.0f;
    MorvekPhysics::CastHit hit;
    // The integrate step may reuse these hits. A walk that stopped against
    // the riser last update starts touching it: the cast keeps that contact
    // among its start points and reports no hit along the way, so the
    // contact counts as the riser met.
    const bool blocked = CastCharacterShape(from, to, hit, true) || SteepContactAhead(from, dir, savedMaxSlope, hit);
    m_proxy->m_lastDisplacement = disp;
    if (!blocked || hit.character ||
        (SupportBitsOf(hit.entity) & MorvekPhysicsEntity_Base::kNoStepUp) != 0)
        return false;

    const MorvekPhysics::CastHit met = hit;
    from(1) += m_maxStepUpHeight;
    to(1) += m_maxStepUpHeight;
    hit = MorvekPhysics::CastHit();
    if (CastCharacterShape(from, to, hit, false))
        return false;  // no room above the ledge

    // Down to a keep distance below the ground under the walk: a character
    // at rest keeps that distance above the ground and a sweep that ends
    // just touching reports nothing, and a walk lifted off a tread by its
    // climb of the riser before hovers over it; either way a target short
    // of the ledge found no ground, and without a step-down's snap onto the
    // ground the walk stayed at the foot of the stairs.
    const float groundY = GroundUnder(p, savedMaxSlope, volume);
    from = to;
    to = hkVector4(from(0), groundY - 2.0f * kKeepDistance, from(2));
    hit = MorvekPhysics::CastHit();
    if (!CastCharacterShape(from, to, hit, false))
        return false;
    const float newY = hit.position.y + kKeepDistance;
    // A step that lifts the walk no higher than the ground under it (the
    // raised sweep let down onto the same floor) only lets the walk push on
    // into what it met and ride up its edge; that is a step only when what
    // it met is a riser whose top the step-up reaches. A walk along or into
    // a wall that the raised sweep never came near is no step: taken for
    // one, the walk's slope limit was lifted for the move and it moved
    // otherwise than without a step height.
    if (newY - groundY < kNoRise && !RiserTopWithinStepUp(met, groundY, savedMaxSlope, volume))
        return false;
    const hkVector4 stepPos(p(0), newY, p(2));
    // The ledge is probed just past the point the third cast came down on,
    // and measured from where the walk stands rather than from the step's
    // height: a rounded foot comes down on a riser's edge below its top, and
    // measured from there a riser taller than the step-up would pass, the
    // next update's step starting from the edge and climbing the rest. A
    // walk that no walkable ground holds up (it rides an edge) is measured
    // from the ground under it for the same reason.
    hkVector4 toLedge;
    toLedge.setSub4(Kit(hit.contactPoint), p);
    const hkVector4 ground(p(0), m_supportState == kSupported ? p(1) : std::min(groundY, newY), p(2));
    if (!SupportInFront(ground, toLedge, m_maxStepUpHeight + kStepProbeHeight, 2.0f * m_maxStepUpHeight + kStepProbeHeight,
                        savedMaxSlope, volume, true))
        return false;

    Teleport(VintraMath::Vec4(stepPos(0), stepPos(1), stepPos(2), 0.0f));
    m_startPointCollector->Reset();
    m_castCollector->Reset();
    // The walk goes on at the new height: lowering the velocity by the rise
    // per second would sweep the character straight back down before it is
    // over the ledge.
    hkVector4 v = moveVelocity;
    v(3) = 0.0f;
    m_proxy->setLinearVelocity(v);
    return true;
}

bool MorvekPhysicsCharacter_Havok::SupportInFront(const hkVector4& position, const hkVector4& direction, float upHeight,
                                                  float downDepth, float maxSlope, MorvekPhysicsCollisionVolume_Base* volume,
                                                  bool stepTest)
{
    // A step's probe falls just past the ledge's point the direction
    // reaches; a whole width ahead it would meet the step after that one on
    // stairs narrower than the character and refuse a climbable step.
    const hkVector4 level(direction(0), 0.0f, direction(2));
    hkVector4 off = Direction(level, hkVector4());
    if (stepTest)
        off.setAddMul4(level, off, kLedgeProbeLead);
    else
        off.mul4(m_horizontalExtent);
    const float from[4] = {position(0) + off(0), position(1) + off(1) + upHeight, position(2) + off(2), 0.0f};
    const float to[4] = {from[0], from[1] - downDepth, from[2], 0.0f};
    const float walkable = std::cos(maxSlope);
    auto ray = [&](const float* start, MorvekPhysics::CastHit& hit) {
        MorvekPhysics::CastInput input;
        input.SetupInput(start, to, nullptr, typeWord, collisionWord & ~MorvekCollisionFlags::kCharacter, false,
                         "SupportInFront");
        input.volume = volume;
        float distance = 0.0f;
        return m_world->CastRayClosest(input, hit, &distance);
    };
    auto steep = [&](const MorvekPhysics::CastHit& hit) {
        const hkVector4 n = Direction(Kit(hit.normal), hkVector4(0.0f, 1.0f, 0.0f));
        return n(1) < walkable;
    };
    // The second ray falls straight above the position, to the same depth.
    auto straightAbove = [&](bool noHitAnswer, bool hitAnswerIfAny) {
        const float above[4] = {from[0] - off(0), from[1], from[2] - off(2), 0.0f};
        const float toAbove[4] = {above[0], to[1], above[2], 0.0f};
        MorvekPhysics::CastInput input;
        input.SetupInput(above, toAbove, nullptr, typeWord, collisionWord & ~MorvekCollisionFlags::kCharacter, false,
                         "SupportInFront");
        input.volume = volume;
        MorvekPhysics::CastHit hit;
        float distance = 0.0f;
        if (!m_world->CastRayClosest(input, hit, &distance))
            return noHitAnswer;
        if (!hitAnswerIfAny)
            return false;
        return !steep(hit) && hit.position.y - position(1) < m_maxStepUpHeight;
    };

    MorvekPhysics::CastHit hit;
    if (ray(from, hit)) {
        if (steep(hit))
            return false;
        if (!stepTest)
            return true;
        if (hit.position.y >= position(1))
            return hit.position.y - position(1) < m_maxStepUpHeight;
        return straightAbove(true, true);
    }
    if (!stepTest)
        return false;
    return straightAbove(true, false);
}

bool MorvekPhysicsCharacter_Havok::HandleStepDown(const hkVector4& v, MorvekPhysicsCollisionVolume_Base* volume, float dt,
                                                  float maxSlope, bool force)
{
    bool sliding = false;
    const bool supported = GetSupportInfo(nullptr, nullptr, nullptr, &sliding, nullptr);
    if (supported && !force)
        return false;
    const hkVector4 p = m_proxy->getPosition();
    MorvekPhysics::CastHit hit;
    hkVector4 probe = p;
    if (!CastCharacterShape(p, hkVector4(p(0), p(1) - m_maxStepDownHeight, p(2)), hit, false)) {
        if (!sliding)
            return false;
    } else {
        const auto* entity = dynamic_cast<const MorvekPhysicsEntity_Havok*>(hit.entity);
        const uint32_t bits = SupportBitsOf(hit.entity);
        bool movingPlatform = false;
        if (entity && entity->GetRigidBody() && (entity->GetTypeFlags() & MorvekCollisionFlags::kStickyNavigation) &&
            (bits & MorvekPhysicsEntity_Base::kStepDownAlwaysSupported) == 0) {
            const hkpRigidBody* body = entity->GetRigidBody();
            movingPlatform = body->getLinearVelocity().lengthSquared3() > kMovingPlatform ||
                             body->getAngularVelocity().lengthSquared3() > kMovingPlatform;
        }
        probe = Kit(hit.position);
        if (!movingPlatform && (hit.position.y != p(1) || hit.position.x != p(0) || hit.position.z != p(2) || !supported)) {
            const VintraMath::Vec4 snapped(p(0), hit.position.y, p(2), 0.0f);
            Teleport(snapped);
            probe = Kit(snapped);
            const hkVector4 n = Direction(Kit(hit.normal), hkVector4(0.0f, 1.0f, 0.0f));
            if ((bits & MorvekPhysicsEntity_Base::kStepDownAlwaysSupported) && n(1) >= std::cos(maxSlope))
                return true;
        }
    }
    hkVector4 ahead;
    ahead.setMul4(dt, v);
    return SupportInFront(probe, ahead, kStepProbeHeight, m_maxStepDownHeight + 0.25f + kStepProbeHeight, maxSlope, volume,
                          false);
}

// --- standing upright ---------------------------------------------------------------------

// Rows x', up, z' around the given up, keeping the heading of x; translation kept.
static VintraMath::Mat44 FrameAround(const VintraMath::Mat44& m, const hkVector4& up)
{
    const hkVector4 x(m.m[0][0], m.m[0][1], m.m[0][2]);
    const hkVector4 zRaw = Cross(x, up);
    const hkVector4 z = Direction(zRaw, zRaw);
    const hkVector4 xRaw = Cross(up, z);
    const hkVector4 xNew = Direction(xRaw, xRaw);
    VintraMath::Mat44 out = m;
    for (int i = 0; i < 3; ++i) {
        out.m[0][i] = xNew(i);
        out.m[1][i] = up(i);
        out.m[2][i] = z(i);
    }
    return out;
}

void MorvekPhysicsCharacter_Havok::HandleAlignToSupportNormal(MorvekPhysicsCollisionVolume_Base* volume)
{
    if (m_supportState != kSupported)
        return;
    VintraMath::Mat44 m;
    GetTransform(m);
    const float from[4] = {m.m[3][0], m.m[3][1] + 0.5f, m.m[3][2], 0.0f};
    const float to[4] = {m.m[3][0], m.m[3][1] - 1.0f, m.m[3][2], 0.0f};
    MorvekPhysics::CastInput input;
    input.SetupInput(from, to, nullptr, MorvekCollisionFlags::kAllPhysical, 0x5, false, "HandleAlignToSupportNormal");
    if (input.ignoredCharacterCount < MorvekPhysics::CastInput::kMaxIgnored)
        input.ignoredCharacters[input.ignoredCharacterCount++] = this;
    input.volume = volume;
    MorvekPhysics::CastHit hit;
    float distance = 0.0f;
    if (!m_world->CastRayClosest(input, hit, &distance))
        return;
    SetTransform(FrameAround(m, Kit(hit.normal)));
}

bool MorvekPhysicsCharacter_Havok::SetAlignToSupportNormal(bool align)
{
    if (align != m_alignToSupportNormal && !align) {
        VintraMath::Mat44 m;
        GetTransform(m);
        SetTransform(FrameAround(m, hkVector4(0.0f, 1.0f, 0.0f)));
    }
    m_alignToSupportNormal = align;
    return true;
}

// --- contact reports ----------------------------------------------------------------------

void MorvekPhysicsCharacter_Havok::GenerateStaticAndKeyframedCollisionEvents(const Morvek_hkCharacterPointCollector& collector)
{
    for (const Morvek_hkCharacterPointCollector::HitInfo& info : collector.GetHitInfos()) {
        if (info.body == nullptr || !info.body->isFixedOrKeyframed())
            continue;
        MorvekPhysicsEntity_Havok* entity = MorvekPhysicsEntity_Havok::FromRigidBody(info.body);
        if (entity == nullptr)
            continue;
        MorvekPhysics::CollisionData data;
        data.kind = 0;
        for (int i = 0; i < 3; ++i)
            data.position[i] = info.contactPosition(i);

        // The world's listeners hear the body as the other side ...
        data.otherEntity = entity;
        for (int i = 0; i < 3; ++i)
            data.otherVelocity[i] = info.body->getLinearVelocity()(i);
        data.ownCharacter = this;
        for (int i = 0; i < int(m_world->GetListenerCount()); ++i)
            if (MorvekCollisionListener* listener = m_world->GetListener(i); listener && listener->IsEnabled())
                listener->ContactCallback(data);
        for (MorvekPhysicsCharacterCollisionListener_Havok* listener : std::vector(m_listeners)) {
            const bool flagged = listener->receiveFlaggedEntityEvents && (entity->GetTypeFlags() & 0x80) != 0;
            if (!listener->receiveStaticAndKeyframedEvents && !flagged)
                continue;
            MorvekPhysics::CollisionResult result;
            listener->OnCharacterCollision(data, result);
        }
        // ... and the body's own listeners hear the character as the other side.
        data.otherEntity = nullptr;
        std::fill(std::begin(data.otherVelocity), std::end(data.otherVelocity), 0.0f);
        data.ownCharacter = nullptr;
        data.otherCharacter = this;
        data.ownEntity = entity;
        for (MorvekCollisionListener* listener : std::vector(entity->GetListenerEntries()))
            if (listener && listener->IsEnabled())
                listener->ContactCallback(data);
    }
}
