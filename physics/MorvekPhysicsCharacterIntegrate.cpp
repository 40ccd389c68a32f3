// How a character moves through the world in one step once its velocity is
// settled: casts, manifold, surface planes (steep ones stood up vertical),
// the simplex solve, pushes on bodies, and the validating cast; the
// collectors that remember each body touched, and the listener callbacks
// that report contacts and let game code decide a push's impulse.
#include "physics/MorvekPhysicsCharacter_Havok.h"

#include "physics/CharacterStepSupport.h"

#include "hkpWorld.h"

#include <algorithm>
#include <cmath>

namespace {

using MorvekPhysics::CharacterStep::kTiny;
// Tolerance on each axis: a solver move this close to the swept displacement, or this little off
// its line, counts as the same move.
constexpr float kSameMove = 0.001f;
// Planes whose part along up is no greater than this are already upright or overhanging and get no
// extra wall.
constexpr float kFlatPlane = 0.01f;
constexpr int kExtraConstraints = 10;

// A phantom with any other filter info, another character's for instance, does not count as a
// volume.
bool IsVolumePhantom(const hkpCollidable* collidable)
{
    return collidable && collidable->getType() == hkpCollidable::TYPE_PHANTOM &&
           collidable->getCollisionFilterInfo() == kVolumePhantomFilterInfo;
}

using MorvekPhysics::CharacterStep::RigidBodyOf;

// Compares x, y and z one by one and ignores the fourth component, so the tolerance is a box and
// not a distance.
bool Within(const hkVector4& a, const hkVector4& b, float tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a(i) - b(i)) > tolerance)
            return false;
    return true;
}

void Copy3(float* out, const hkVector4& v)
{
    out[0] = v(0), out[1] = v(1), out[2] = v(2);
}

} // namespace

// --- the collector --------------------------------------------------------------------------

void Morvek_hkCharacterPointCollector::addCdPoint(const hkpCdPoint& point)
{
    // A hit inside a compound shape names the child, and only the root collidable leads back to
    // the body.
    const hkpCollidable* root = point.m_cdBodyB ? point.m_cdBodyB->getRootCollidable() : nullptr;
    if (hkpRigidBody* body = RigidBodyOf(root)) {
        // The first contact of each body is the one remembered; later points of that body still
        // reach the base collector as ordinary hits.
        if (FindHitInfo(body) == nullptr) {
            HitInfo info;
            info.body = body;
            info.contactPosition = point.m_contact.getPosition();
            info.contactNormal = point.m_contact.getNormal();
            // The fourth component of the stored normal carries the contact distance.
            info.contactNormal(3) = point.m_contact.getDistance();
            m_hitInfos.push_back(info);
        }
    } else if (IsVolumePhantom(root)) {
        return;  // volumes never block a character
    }
    hkpAllCdPointCollector::addCdPoint(point);
}

// Drops the points but keeps the remembered bodies, so a body's impulse and its fresh mark outlive
// the several casts of one step. Reset drops both and belongs at the start of a step.
void Morvek_hkCharacterPointCollector::ClearHits()
{
    hkpAllCdPointCollector::reset();
}

void Morvek_hkCharacterPointCollector::Reset()
{
    hkpAllCdPointCollector::reset();
    m_hitInfos.clear();
}

// The pointer leads into m_hitInfos itself, so callers can change the record; it must not be kept
// past Reset.
Morvek_hkCharacterPointCollector::HitInfo* Morvek_hkCharacterPointCollector::FindHitInfo(const hkpRigidBody* body)
{
    for (HitInfo& info : m_hitInfos)
        if (info.body == body)
            return &info;
    return nullptr;
}

// --- the step ---------------------------------------------------------------------------------

template <class Call>
void Morvek_hkpCharacterProxy::NotifyNewestFirst(Call&& call)
{
    for (int i = m_listeners.getSize() - 1; i >= 0; --i)
        if (hkpCharacterProxyListener* listener = m_listeners[i])
            call(*listener);
}

void Morvek_hkpCharacterProxy::notifyContactPointAdded(const hkpRootCdPoint& hit)
{
    NotifyNewestFirst([&](hkpCharacterProxyListener& l) { l.contactPointAddedCallback(hit); });
}

// Spends the step's time in passes: each sweeps the last displacement, solves against the surfaces
// found, and accepts or shortens the solved move. Returns true when a contact too steep to walk on
// was met, which Update uses to force a step-down.
bool Morvek_hkpCharacterProxy::integrateWithCollectors(const hkStepInfo& step, const hkVector4& gravity,
                                                       Morvek_hkCharacterPointCollector& castCollector,
                                                       Morvek_hkCharacterPointCollector& startPointCollector,
                                                       bool reuseFirstCast)
{
    m_lastPassCount = 0;
    m_validatingCasts = 0;
    if (m_shapePhantom == nullptr)
        return false;
    hkVector4 position = getPosition();
    float remaining = step.m_deltaTime;
    bool steep = false;
    // Starts as the present velocity so that a step without a single pass leaves it unchanged.
    hkVector4 lastVelocity = m_velocity;
    std::vector<hkpSurfaceConstraintInfo> constraints;
    std::vector<hkpSurfaceConstraintInteraction> interactions;
    int pass = 0;
    for (; remaining > kTiny && pass < m_maxCastIterations; ++pass) {
        hkVector4 target;
        target.setAdd4(position, m_lastDisplacement);
        target(3) = 0.0f;
        // Hits can be reused only in the first pass, and then they must come from a cast from this
        // position along m_lastDisplacement.
        if (pass != 0 || !reuseFirstCast) {
            castCollector.ClearHits();
            startPointCollector.ClearHits();
            m_shapePhantom->setPositionAndLinearCast(position, makeCastInput(target), castCollector, &startPointCollector);
        }
        // Cast hits carry the fraction of the sweep where a distance belongs; they are converted
        // before the manifold mixes them with start points.
        if (castCollector.hasHit())
            convertFractionToDistance(castCollector, m_lastDisplacement);
        updateManifold(startPointCollector, castCollector);

        hkVector4 v = m_velocity;
        const int count = m_manifold.getSize();
        constraints.assign(size_t(count), hkpSurfaceConstraintInfo());
        constraints.reserve(size_t(count + m_userPlanes + kExtraConstraints));
        // Constraint i belongs to manifold point i. The listener's processConstraintsCallback
        // relies on this pairing, so extra planes may only go behind these.
        for (int i = 0; i < count; ++i)
            extractSurfaceConstraintInfo(m_manifold[i], constraints[size_t(i)], step.m_deltaTime - remaining);
        for (hkpSurfaceConstraintInfo& c : constraints)
            addPenetrationRecovery(c, step.m_invDeltaTime);

        // A contact too steep to walk on also holds the character as a
        // vertical wall, so walking into it never climbs it.
        for (int i = 0; i < count; ++i) {
            // For an upright up vector this is the cosine of the slope. With a limit of 0.707, a
            // 60 degree slope gives 0.5 and gets a wall, a 30 degree one gives 0.866 and does not,
            // and a ceiling is negative and is skipped.
            const float d = constraints[size_t(i)].m_plane.dot3(m_up);
            if (!(d > kFlatPlane && d < m_maxSlopeCosine))
                continue;
            // A copy, since the push_back below may move the vector's storage; it also takes over
            // the recovery already added to the slope's constraint.
            hkpSurfaceConstraintInfo wall = constraints[size_t(i)];
            // Taking out the part along up leaves the level part: (0.866, 0.5, 0) becomes (0.866,
            // 0, 0), and (1, 0, 0) once normalised.
            wall.m_plane.setAddMul4(wall.m_plane, m_up, -d);
            const float length = wall.m_plane.length3();
            if (length > 0.0f)
                wall.m_plane.mul4(1.0f / length);
            else
                wall.m_plane.setZero4();
            // Removes only motion into the wall: v of (-2, 0, 1) against the wall (1, 0, 0)
            // becomes (0, 0, 1). The change is to the solver's copy; m_velocity keeps its value.
            const float into = v.dot3(wall.m_plane);
            if (into < 0.0f)
                v.setAddMul4(v, wall.m_plane, -into);
            constraints.push_back(wall);
            steep = true;
        }
        const size_t planes = constraints.size();
        // The solver input holds a raw pointer to this storage, so room for the user planes has to
        // exist before the pointer is taken; the vector must not grow after that.
        if (constraints.capacity() - planes < size_t(m_userPlanes))
            constraints.reserve(std::max(2 * constraints.capacity(), planes + size_t(m_userPlanes)));

        hkpSimplexSolverInput input;
        // Solving from the origin makes the output position a displacement, which is used as the
        // move below.
        input.m_position.setZero4();
        input.m_velocity = v;
        input.m_deltaTime = remaining;
        const float speed = m_velocity.length3();
        // The time needed to cover half the keep distance: 0.05 at speed 5 gives 0.005 seconds. A
        // character at rest gets zero instead of a division by zero.
        input.m_minDeltaTime = speed > 0.0f ? 0.5f * m_keepDistance / speed : 0.0f;
        input.m_upVector = m_up;
        input.m_maxSurfaceVelocity.setAll(m_maxCharacterSpeedForSolver);
        input.m_constraints = constraints.data();
        input.m_numConstraints = int(planes);
        NotifyNewestFirst([&](hkpCharacterProxyListener& l) { l.processConstraintsCallback(m_manifold, input); });
        // Sized after the callbacks, because a listener may have changed the number of
        // constraints.
        interactions.assign(size_t(std::max(input.m_numConstraints, 0) + m_userPlanes), hkpSurfaceConstraintInteraction());
        hkpSimplexSolverOutput output;
        output.m_planeInteractions = interactions.data();
        hkSimplexSolverSolve(input, output);
        // Held aside until the loop ends; the next pass builds its solver velocity from
        // m_velocity, not from this result.
        lastVelocity = output.m_velocity;

        applySurfaceInteractions(step, gravity);

        // The solver's move needs a cast of its own unless it only repeats
        // or shortens the move the casts above already swept. A move back
        // along the same line runs through space no cast has seen: a dive
        // after a rise, or a dash reversing a step, would pass through
        // whatever lies that way.
        const hkVector4 move = output.m_position;
        bool validate = !Within(move, m_lastDisplacement, kSameMove);
        // Without a previous displacement there is no line to compare with, so a move beyond the
        // tolerance keeps its cast.
        if (validate && m_lastDisplacement.lengthSquared3() > 0.0f) {
            const float last = m_lastDisplacement.length3();
            hkVector4 u;
            u.setMul4(1.0f / last, m_lastDisplacement);
            const float along = move.dot3(u);
            hkVector4 across;
            across.setAddMul4(move, u, -along);
            // After a sweep of 0.2 along x, a move of 0.1 along x needs no cast, while 0.3 runs
            // past the swept space and -0.1 runs behind it.
            if (Within(across, hkVector4(), kSameMove) && along >= 0.0f && along < last)
                validate = false;
        }
        bool blocked = false;
        if (validate) {
            ++m_validatingCasts;
            hkVector4 end;
            end.setAdd4(position, move);
            end(3) = 0.0f;
            castCollector.ClearHits();
            // No start collector is passed, so the start points gathered for this pass stay as
            // they are.
            m_shapePhantom->setPositionAndLinearCast(position, makeCastInput(end), castCollector, nullptr);
            if (castCollector.hasHit())
                blocked = stopAtNewSurface(castCollector, move, position, remaining, output.m_deltaTime);
        }
        if (!blocked) {
            position.add4(move);
            // The solver may use less than the remaining time; what is left goes to another pass.
            remaining -= output.m_deltaTime;
        }
        position(3) = 0.0f;
        // Recorded even when the move was blocked, as it is the displacement the next pass sweeps
        // first.
        m_lastDisplacement = move;
    }
    m_lastPassCount = pass;
    m_velocity = lastVelocity;
    // Written last, since the casts above place the phantom at their own start positions.
    setPosition(position);
    return steep;
}

// --- the kit-side listener --------------------------------------------------------------------

void Morvek_hkCharacterListener::processConstraintsCallback(const hkArray<hkpRootCdPoint>& manifold,
                                                            hkpSimplexSolverInput& input)
{
    // The wall planes have no manifold point, so the walk stops at the shorter of the two lists.
    const int count = std::min(input.m_numConstraints, manifold.getSize());
    for (int j = 0; j < count; ++j)
        if (IsVolumePhantom(manifold[j].m_rootCollidableB))
            input.m_constraints[j].m_velocity.setZero4();
}

void Morvek_hkCharacterListener::characterInteractionCallback(hkpCharacterProxy*, hkpCharacterProxy* otherProxy,
                                                              const hkContactPoint& contact)
{
    if (owner == nullptr || owner->character == nullptr)
        return;
    MorvekPhysics::CollisionData data;
    data.kind = 0;
    Copy3(data.position, contact.getPosition());
    Copy3(data.normal, contact.getNormal());
    data.otherCharacter = MorvekPhysicsCharacter_Havok::FindCharacterOfProxy(otherProxy);
    data.ownCharacter = owner->character;
    // The answer is dropped: contacts between characters are reported, but a listener cannot alter
    // them here.
    MorvekPhysics::CollisionResult ignored;
    owner->OnCharacterCollision(data, ignored);
}

void Morvek_hkCharacterListener::objectInteractionCallback(hkpCharacterProxy*, const hkpCharacterObjectInteractionEvent& event,
                                                           hkpCharacterObjectInteractionResult& result)
{
    MorvekPhysicsCharacter_Havok* character = owner ? owner->character : nullptr;
    if (character == nullptr || event.m_body == nullptr)
        return;
    // The associated body is moved along with the character by Update, so contact with it is no
    // collision to report.
    if (character->m_associatedEntity && character->m_associatedEntity->GetRigidBody() == event.m_body)
        return;
    // When both collectors remember the body, the start point's record is the one used.
    Morvek_hkCharacterPointCollector::HitInfo* entry = character->m_startPointCollector->FindHitInfo(event.m_body);
    if (entry == nullptr)
        entry = character->m_castCollector->FindHitInfo(event.m_body);
    if (entry == nullptr)
        return;  // the manifold's points all come from these collectors
    if (entry->fresh) {
        // The first push in a step is the game's to give: the kit gives none of its own.
        entry->impulse = result.m_objectImpulse;
        entry->impulsePoint = result.m_impulsePosition;
        entry->fresh = false;
        result.m_objectImpulse.setZero4();
    }
    MorvekPhysics::CollisionData data;
    data.kind = 0;
    Copy3(data.position, event.m_position);
    Copy3(data.normal, event.m_normal);
    // The sign is dropped, so listeners get the size of the approach speed but not its direction.
    data.speed = std::fabs(event.m_projectedVelocity);
    Copy3(data.characterVector1, entry->impulse);
    Copy3(data.characterVector2, entry->impulsePoint);
    data.otherEntity = MorvekPhysicsEntity_Havok::FromRigidBody(event.m_body);
    Copy3(data.otherVelocity, event.m_body->getLinearVelocity());
    data.ownCharacter = character;
    MorvekPhysics::CollisionResult answer;
    owner->OnCharacterCollision(data, answer);
    // Without an answer the result stays as it is: zero for a first push, the kit's impulse for a
    // later one. If the kit offers (10, 0, 0) first and the game answers (4, 0, 0), then 4 is
    // applied and stored, and the next contact with this body in the step reports 4.
    if (answer.flag) {
        entry->impulse.set(answer.vector1[0], answer.vector1[1], answer.vector1[2], 0.0f);
        entry->impulsePoint.set(answer.vector2[0], answer.vector2[1], answer.vector2[2], 0.0f);
        result.m_objectImpulse = entry->impulse;
        result.m_impulsePosition = entry->impulsePoint;
    }
}
