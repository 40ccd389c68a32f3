/*
 * Runs a character as a proxy that moves a shape phantom, and keeps the two in step with the world
 * they are in. Both creation calls end in Create, which makes the phantom and then the proxy;
 * placement, shape, listener and proxy setting calls work on these two, so they need a successful
 * Create first. m_shapes owns the shapes, while m_currentShape only points at the one being worn.
 * A pair of linked characters shares one phantom: the carrier wears a list of both shapes, and the
 * rider leaves the world until it is detached. Characters and contact listeners also enter
 * themselves in registries, which the lookups and the destroy-all calls walk.
 */
#include "physics/MorvekPhysicsCharacter_Havok.h"

#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/ScaledShapeCopy.h"

#include "hkpCompoundShapes.h"
#include "hkpConvexShapes.h"
#include "hkpWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kPenetratingShape = 0.01f;
// Here a little overlap is let through: a start contact at -0.005 passes, one at -0.02 refuses the
// turn.
constexpr float kRiderPenetration = -0.01f;

// The list is built on first use, so a character constructed during static initialisation still
// finds it ready. It holds plain pointers that the constructor adds and the destructor takes out.
std::vector<MorvekPhysicsCharacter_Havok*>& Characters()
{
    static std::vector<MorvekPhysicsCharacter_Havok*> characters;
    return characters;
}

std::vector<MorvekPhysicsCharacterCollisionListener_Havok*>& CharacterListeners()
{
    static std::vector<MorvekPhysicsCharacterCollisionListener_Havok*> listeners;
    return listeners;
}

// Goes up by one for each kit listener made with an owner. The number is taken in Init, so it
// follows the order of first Init calls and not of construction; a kit listener without an owner
// gets -1 and uses none up.
int32_t gListenerSequence = 0;

// The fourth lane is dropped and set to 0, so a distance or other value kept in w does not reach
// the engine side.
VintraMath::Vec4 EngineVector(const hkVector4& v) { return VintraMath::Vec4(v(0), v(1), v(2), 0.0f); }

// Null for a null shape and for any type but a capsule, so callers can test the result and leave
// other shapes alone.
const hkpCapsuleShape* CapsuleOf(const hkpShape* shape)
{
    return shape && shape->getType() == HK_SHAPE_CAPSULE ? static_cast<const hkpCapsuleShape*>(shape) : nullptr;
}

} // namespace

// --- character contact listeners ------------------------------------------------

Morvek_hkCharacterListener::Morvek_hkCharacterListener(MorvekPhysicsCharacterCollisionListener_Havok* listenerOwner)
    : owner(listenerOwner), sequence(listenerOwner ? gListenerSequence++ : -1)
{
}

MorvekPhysicsCharacterCollisionListener_Havok::MorvekPhysicsCharacterCollisionListener_Havok()
{
    CharacterListeners().push_back(this);
}

MorvekPhysicsCharacterCollisionListener_Havok::~MorvekPhysicsCharacterCollisionListener_Havok()
{
    // A listener destroyed while still added would leave the proxy calling freed memory.
    if (character)
        character->RemoveCharacterListener(this);
    // Drops the reference that came with the new in Init. This must follow the removal from the
    // character, which still hands kitListener to the proxy.
    if (kitListener)
        kitListener->removeReference();
    MorvekPhysicsRegistry::Remove(CharacterListeners(), this);
}

bool MorvekPhysicsCharacterCollisionListener_Havok::Init()
{
    // A second Init keeps the first kit half, so a listener that is already added stays known to
    // the proxy by the same pointer and keeps its sequence number.
    if (kitListener == nullptr)
        kitListener = new Morvek_hkCharacterListener(this);
    return true;
}

size_t MorvekPhysicsCharacterCollisionListener_Havok::Count()
{
    return CharacterListeners().size();
}

void MorvekPhysicsCharacterCollisionListener_Havok::DestroyAllListeners()
{
    // Each delete takes the listener out of this same list through its destructor, so the loop
    // reads the front afresh each time; an iterator held across the delete would be invalid.
    while (!CharacterListeners().empty())
        delete CharacterListeners().front();
}

// --- construction and destruction ----------------------------------------------------

MorvekPhysicsCharacter_Havok::MorvekPhysicsCharacter_Havok()
{
    typeWord = MorvekCollisionFlags::kCharacter;
    collisionWord = MorvekCollisionFlags::kAll;
    Characters().push_back(this);
    // Registering as an entity listener is what brings EntityDestroyed here. The manager may be
    // absent, both now and in the destructor.
    if (MorvekPhysicsManager_Havok* manager = MorvekPhysicsManager_Havok::Get())
        manager->AddEntityListener(this);
}

MorvekPhysicsCharacter_Havok::~MorvekPhysicsCharacter_Havok()
{
    // No link may outlive either character of a pair.
    if (m_rider)
        m_rider->DetachCharacter();
    if (m_carrier)
        DetachCharacter();
    // Looked at only now because DetachCharacter can put this character back into a world, and it
    // has to be out of it before its phantom goes.
    if (m_world) {
        if (m_associatedEntity)
            m_world->RemoveEntity(m_associatedEntity);
        m_world->RemoveCharacter(this);
    }
    delete m_associatedEntity;
    m_currentShape = nullptr;
    // Walks a copy, since RemoveCharacterListener erases from m_listeners. It also calls the
    // proxy, so this has to come before the proxy is released.
    for (MorvekPhysicsCharacterCollisionListener_Havok* listener : std::vector(m_listeners))
        RemoveCharacterListener(listener);
    delete m_startPointCollector;
    delete m_castCollector;
    delete m_supportSurface;
    if (m_proxy)
        m_proxy->removeReference();
    if (m_phantom) {
        // Someone else may still hold a reference to the phantom. With the user data at 0,
        // CharacterOfPhantom finds no owner for it instead of comparing against a dead address.
        m_phantom->setUserData(0);
        m_phantom->removeReference();
    }
    // Gives back the one reference held per shape, after the phantom has let go of the one it
    // wears.
    for (const hkpShape* shape : m_shapes)
        shape->removeReference();
    MorvekPhysicsRegistry::Remove(Characters(), this);
    if (MorvekPhysicsManager_Havok* manager = MorvekPhysicsManager_Havok::Get())
        manager->RemoveEntityListener(this);
}

const std::vector<MorvekPhysicsCharacter_Havok*>& MorvekPhysicsCharacter_Havok::Registry()
{
    return Characters();
}

void MorvekPhysicsCharacter_Havok::DestroyAllCharacters()
{
    // The destructor removes the character from the registry, which is what makes this loop end.
    // Deleting one half of a linked pair detaches the other, which stays registered and gets its
    // own turn.
    while (!Characters().empty())
        delete Characters().front();
}

bool MorvekPhysicsCharacter_Havok::CreateCapsule(const MorvekPhysics::CapsuleShapeDesc* capsule,
                                                 const VintraMath::Vec4& position, MorvekPhysicsWorld_Havok* world)
{
    // Without a description the capsule stands on its origin: the segment runs from y 0.48 to 1.6
    // - 0.48 = 1.12, and the radius of 0.48 extends that to 0 below and 1.6 above. The reference
    // from new passes to Create.
    const hkpShape* shape;
    if (capsule)
        shape = new hkpCapsuleShape(hkVector4(capsule->end1.x, capsule->end1.y, capsule->end1.z),
                                    hkVector4(capsule->end2.x, capsule->end2.y, capsule->end2.z), capsule->radius);
    else
        shape = new hkpCapsuleShape(hkVector4(0.0f, kDefaultRadius, 0.0f),
                                    hkVector4(0.0f, kDefaultHeight - kDefaultRadius, 0.0f), kDefaultRadius);
    return Create({shape}, position, world);
}

bool MorvekPhysicsCharacter_Havok::CreateFromShape(const std::vector<MorvekPhysicsEntity_Base*>& entities,
                                                   const VintraMath::Vec4& position, MorvekPhysicsWorld_Havok* world)
{
    std::vector<const hkpShape*> shapes;
    for (MorvekPhysicsEntity_Base* entity : entities) {
        const auto* havok = dynamic_cast<MorvekPhysicsEntity_Havok*>(entity);
        const hkpShape* shape = havok && havok->GetRigidBody() ? havok->GetRigidBody()->getShape() : nullptr;
        // Entities of another kind, without a rigid body or without a shape are passed over, so a
        // shape's index in m_shapes can be lower than its entity's index in the input.
        if (shape == nullptr)
            continue;
        // Create takes over one reference per shape, so one is added here; the body keeps its own.
        shape->addReference();
        shapes.push_back(shape);
    }
    if (shapes.empty())
        return false;  // nothing to wear
    return Create(std::move(shapes), position, world);
}

bool MorvekPhysicsCharacter_Havok::Create(std::vector<const hkpShape*> shapes, const VintraMath::Vec4& position,
                                          MorvekPhysicsWorld_Havok* world)
{
    if (m_phantom) {  // made once only
        // The references were handed over with the call, so a refusal has to release them too;
        // callers do not do it.
        for (const hkpShape* shape : shapes)
            shape->removeReference();
        return false;
    }
    m_startPointCollector = new Morvek_hkCharacterPointCollector;
    m_castCollector = new Morvek_hkCharacterPointCollector;
    m_supportSurface = new hkpSurfaceInfo;
    m_world = world;
    m_shapes = std::move(shapes);
    // The first shape is the one worn at the start, so the list must not be empty. The filter word
    // of 0 is one that CharacterOfPhantom accepts as a character's.
    m_phantom = new hkpSimpleShapePhantom(m_shapes[0], hkTransform::getIdentity(), 0);
    // The cast to the base comes before the conversion to a number because a base pointer may
    // differ from the character's own address. CharacterOfPhantom makes the same cast when it
    // compares, and the two must stay alike.
    m_phantom->setUserData(reinterpret_cast<hkUlong>(static_cast<MorvekPhysicsPhantomObject*>(this)));
    m_currentShape = m_shapes[0];
    hkpWorld* kitWorld = world ? world->GetHavokWorld() : nullptr;
    if (kitWorld) {
        MorvekPhysicsCharacterLock hold(world);
        kitWorld->addPhantom(m_phantom);
    }

    hkpCharacterProxyCinfo info;
    info.m_position = hkVector4(position.x, position.y, position.z, 0.0f);
    info.m_velocity.setZero4();
    info.m_dynamicFriction = 1.0f;
    info.m_staticFriction = 0.0f;
    info.m_keepContactTolerance = 0.1f;
    hkVector4 up(0.0f, 1.0f, 0.0f);
    if (kitWorld) {
        // Up is the reverse of gravity: (0, -9.81, 0) gives (0, 9.81, 0) and then (0, 1, 0). With
        // zero gravity there is nothing to normalise and the y axis is used, as it is without a
        // world.
        up.setNeg4(kitWorld->getGravity());
        up(3) = 0.0f;
        if (up.normalize3() != HK_SUCCESS)
            up.set(0.0f, 1.0f, 0.0f);
    }
    info.m_up = up;
    info.m_extraUpStaticFriction = info.m_extraDownStaticFriction = 0.0f;
    info.m_shapePhantom = m_phantom;
    info.m_keepDistance = kKeepDistance;
    info.m_contactAngleSensitivity = 10.0f;
    info.m_userPlanes = 4;
    info.m_maxCharacterSpeedForSolver = 10.0f;
    // Just under the largest float, so in effect the strength has no limit until
    // SetCharacterStrength sets one.
    info.m_characterStrength = 3.40282e38f;
    info.m_characterMass = 0.0f;
    // A quarter turn in radians, the same value m_maxSlope starts with, so the proxy and the
    // member agree from the start.
    info.m_maxSlope = kQuarterTurn;
    info.m_penetrationRecoverySpeed = 1.0f;
    info.m_maxCastIterations = 10;
    info.m_refreshManifoldInCheckSupport = true;
    m_proxy = new Morvek_hkpCharacterProxy(info);
    // Comes last because it measures the worn shape at the phantom's transform.
    UpdateHorizontalExtent();
    return true;
}

// --- placement --------------------------------------------------------------------

bool MorvekPhysicsCharacter_Havok::GetTransform(VintraMath::Mat44& out) const
{
    MorvekPhysicsCharacterLock hold(m_world);
    out = MorvekPhysics::HavokTransformToMat44(m_phantom->getTransform());
    return true;
}

bool MorvekPhysicsCharacter_Havok::RefusesNonFinite(const char* operation, const float* values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (std::isfinite(values[i]))
            continue;
        // One bad value would stay in the proxy for good; keep the last good
        // state instead, and say it once rather than every frame.
        if (!m_reportedNonFinite)
            std::fprintf(stderr, "physics character: %s refused a value that is not a finite number\n", operation);
        // One flag serves all operations of this character: after a refused Teleport, a refused
        // SetTransform is no longer printed, though it still returns false.
        m_reportedNonFinite = true;
        return true;
    }
    return false;
}

bool MorvekPhysicsCharacter_Havok::SetTransform(const VintraMath::Mat44& transform)
{
    // Four rows of three values, so row 2, column 1 lands in used[7]. A bad number in a spare lane
    // does not cause a refusal.
    float used[12];   // the rows' spare lanes are not read
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            used[r * 3 + c] = transform.m[r][c];
    if (RefusesNonFinite("SetTransform", used, 12))
        return false;
    MorvekPhysicsCharacterLock hold(m_world);
    const hkTransform target = MorvekPhysics::Mat44ToHavokTransform(transform);
    // Only a carrier that is in a world is tested; otherwise the transform is set directly.
    if (m_phantom->getWorld() && m_rider) {
        // Turning the carrier turns the rider's shape with it: refuse a turn
        // that would sink the rider into its surroundings.
        hkTransform turned(target.getRotation(), m_phantom->getTransform().getTranslation());
        m_phantom->setTransform(turned);
        hkpLinearCastInput input;
        // The cast ends where it starts, so nothing is swept. What counts is the start collector,
        // which receives the contacts at the turned pose. The phantom wears both shapes, so an
        // overlap of the carrier's own shape refuses the turn as well.
        input.m_to = turned.getTranslation();
        input.m_maxExtraPenetration = 0.01f;
        input.m_startPointTolerance = 0.01f;
        hkpClosestCdPointCollector cast;
        hkpAllCdPointCollector start;
        m_phantom->setPositionAndLinearCast(turned.getTranslation(), input, cast, &start);
        for (const hkpRootCdPoint& hit : start.getHits())
            if (hit.m_contact.getDistance() < kRiderPenetration)
                return false;
    }
    m_phantom->setTransform(target);
    return true;
}

bool MorvekPhysicsCharacter_Havok::GetPosition(VintraMath::Vec4& out) const
{
    MorvekPhysicsCharacterLock hold(m_world);
    out = EngineVector(m_proxy->getPosition());
    return true;
}

bool MorvekPhysicsCharacter_Havok::Teleport(const VintraMath::Vec4& point)
{
    const float xyz[3] = {point.x, point.y, point.z};
    if (RefusesNonFinite("Teleport", xyz, 3))
        return false;
    MorvekPhysicsCharacterLock hold(m_world);
    m_proxy->setPosition(hkVector4(point.x, point.y, point.z, 0.0f));
    return true;
}

bool MorvekPhysicsCharacter_Havok::GetLinearVelocity(VintraMath::Vec4& out) const
{
    out = EngineVector(m_proxy->getLinearVelocity());
    return true;
}

bool MorvekPhysicsCharacter_Havok::SetLinearVelocity(const VintraMath::Vec4& velocity)
{
    const float xyz[3] = {velocity.x, velocity.y, velocity.z};
    if (RefusesNonFinite("SetLinearVelocity", xyz, 3))
        return false;
    m_proxy->setLinearVelocity(hkVector4(velocity.x, velocity.y, velocity.z, 0.0f));
    return true;
}

bool MorvekPhysicsCharacter_Havok::GetWorldAabb(VintraMath::Vec4& minimum, VintraMath::Vec4& maximum) const
{
    MorvekPhysicsCharacterLock hold(m_world);
    hkAabb box;
    // The worn shape is measured with no added margin. On a carrier that shape is the list, so the
    // box takes in the rider too.
    m_currentShape->getAabb(m_phantom->getTransform(), 0.0f, box);
    minimum = EngineVector(box.m_min), maximum = EngineVector(box.m_max);
    return true;
}

bool MorvekPhysicsCharacter_Havok::GetLocalAabb(VintraMath::Vec4& minimum, VintraMath::Vec4& maximum) const
{
    hkAabb box;
    // Measured at the identity transform, so the result does not depend on where the character is;
    // the phantom is not read, and no lock is taken.
    m_currentShape->getAabb(hkTransform::getIdentity(), 0.0f, box);
    minimum = EngineVector(box.m_min), maximum = EngineVector(box.m_max);
    return true;
}

bool MorvekPhysicsCharacter_Havok::GetCenter(VintraMath::Vec4& out) const
{
    VintraMath::Vec4 minimum, maximum;
    // The middle of the world box, not the character's position: a default capsule standing at y 0
    // has its centre at y 0.8.
    GetWorldAabb(minimum, maximum);
    out = VintraMath::Vec4(minimum.x + (maximum.x - minimum.x) * 0.5f, minimum.y + (maximum.y - minimum.y) * 0.5f,
                           minimum.z + (maximum.z - minimum.z) * 0.5f, 0.0f);
    return true;
}

void MorvekPhysicsCharacter_Havok::UpdateHorizontalExtent()
{
    VintraMath::Vec4 minimum, maximum;
    GetWorldAabb(minimum, maximum);
    // The wider of the x and z sides, with height left out; a default capsule gives 2 * 0.48 =
    // 0.96. It is a stored value that changes only when this runs again.
    m_horizontalExtent = std::max(maximum.x - minimum.x, maximum.z - minimum.z);
}

// --- support and flags -----------------------------------------------------------

bool MorvekPhysicsCharacter_Havok::GetSupportInfo(VintraMath::Vec4* normal, MorvekPhysicsEntity_Base** entity,
                                                  MorvekPhysicsCharacter_Base** character, bool* sliding,
                                                  uint32_t* userData) const
{
    // Each output may be null. The values are those stored by the last support check; nothing is
    // looked up here.
    if (normal)
        *normal = EngineVector(m_supportNormal);
    if (entity)
        *entity = m_supportEntity;
    if (character)
        *character = m_supportCharacter;
    if (sliding)
        *sliding = m_supportState == kSliding;
    if (userData)
        *userData = m_supportUserData;
    // Sliding does not count as supported: the call then returns false while the sliding output is
    // true, so a caller that needs to tell sliding from falling has to ask for that output.
    return m_supportState == kSupported;
}

bool MorvekPhysicsCharacter_Havok::SetCollisionFlags(uint32_t flags)
{
    if (flags != collisionWord) {
        // The order matters: the new word is stored before the filters are asked again, and
        // support is looked up last, when the phantom has been filtered anew.
        collisionWord = flags;
        UpdateCollisionFilter();
        RefreshSupportInfo();
    }
    return true;
}

void MorvekPhysicsCharacter_Havok::UpdateCollisionFilter()
{
    // Outside a world there are no filters to ask. The counter below therefore counts real updates
    // and not calls.
    if (m_world == nullptr || m_world->GetHavokWorld() == nullptr || m_phantom->getWorld() == nullptr)
        return;
    ++m_filterUpdates;
    MorvekPhysicsCharacterLock hold(m_world);
    m_world->GetHavokWorld()->updateCollisionFilterOnPhantom(m_phantom, HK_UPDATE_COLLECTION_FILTER_PROCESS_SHAPE_COLLECTIONS);
}

void MorvekPhysicsCharacter_Havok::EntityDestroyed(MorvekPhysicsEntity_Base* entity)
{
    // Without this GetSupportInfo would hand out a deleted entity. Only the pointer is cleared;
    // the support state and normal stay as they were until support is checked again.
    if (entity == m_supportEntity)
        m_supportEntity = nullptr;
}

void MorvekPhysicsCharacter_Havok::WorldAdded()
{
    RefreshSupportInfo();
}

// --- the proxy's settings -------------------------------------------------------------

template <class Change>
static void ChangeProxy(Morvek_hkpCharacterProxy* proxy, Change change)
{
    // The proxy takes its settings as a whole, so the present ones are read first and a single
    // field is changed; starting from a fresh info would put the others back to defaults.
    hkpCharacterProxyCinfo info;
    proxy->getCinfo(info);
    change(info);
    proxy->updateFromCinfo(info);
}

void MorvekPhysicsCharacter_Havok::SetMaxSlope(float radians)
{
    // Kept here as well as in the proxy, so that GetMaxSlope can answer without asking it.
    m_maxSlope = radians;
    ChangeProxy(m_proxy, [radians](hkpCharacterProxyCinfo& info) { info.m_maxSlope = radians; });
}

void MorvekPhysicsCharacter_Havok::SetCharacterMass(float mass)
{
    ChangeProxy(m_proxy, [mass](hkpCharacterProxyCinfo& info) { info.m_characterMass = mass; });
}

void MorvekPhysicsCharacter_Havok::SetCharacterStrength(float strength)
{
    ChangeProxy(m_proxy, [strength](hkpCharacterProxyCinfo& info) { info.m_characterStrength = strength; });
}

// --- shapes ---------------------------------------------------------------------------------

void MorvekPhysicsCharacter_Havok::WearShape(const hkpShape* shape)
{
    // Both callers hold the world lock across this call. A phantom in no world just changes its
    // shape.
    hkpWorld* kitWorld = m_phantom->getWorld();
    if (kitWorld) {
        m_phantom->addReference();  // the world's reference goes with the removal
        kitWorld->removePhantom(m_phantom);
    }
    m_phantom->setShape(shape);
    // No reference is taken for this pointer; m_shapes or the phantom keeps the shape alive.
    m_currentShape = shape;
    if (kitWorld) {
        kitWorld->addPhantom(m_phantom);
        m_phantom->removeReference();
    }
}

void MorvekPhysicsCharacter_Havok::ReplaceFirstCapsule(float radius, float height)
{
    MorvekPhysicsCharacterLock hold(m_world);
    // Height includes the round ends, so it should be at least twice the radius. Radius 0.4 and
    // height 1.8 give a segment from 0.4 to 1.4, a capsule from 0 to 1.8.
    const hkpShape* capsule = new hkpCapsuleShape(hkVector4(0.0f, radius, 0.0f), hkVector4(0.0f, height - radius, 0.0f), radius);
    const hkpShape* old = m_shapes[0];
    m_shapes[0] = capsule;
    // The new capsule is worn even if another shape was selected. The old one is released only
    // afterwards, when the phantom has stopped using it.
    WearShape(capsule);
    old->removeReference();
}

void MorvekPhysicsCharacter_Havok::SetCapsuleHeight(float height)
{
    if (const hkpCapsuleShape* capsule = CapsuleOf(m_shapes.empty() ? nullptr : m_shapes[0]))
        ReplaceFirstCapsule(capsule->getRadius(), height);
}

void MorvekPhysicsCharacter_Havok::SetCapsuleRadius(float radius)
{
    // The height is put back to the default: its caller sets the height right after.
    if (CapsuleOf(m_shapes.empty() ? nullptr : m_shapes[0]))
        ReplaceFirstCapsule(radius, kDefaultHeight);
}

bool MorvekPhysicsCharacter_Havok::SelectShape(uint32_t index, bool force)
{
    if (index >= m_shapes.size())
        return false;
    {
        MorvekPhysicsCharacterLock hold(m_world);
        const hkpShape* previous = m_currentShape;
        previous->addReference();  // the phantom may hold the only other one
        // The shape is put on first and judged in place, since the closest points are asked of the
        // phantom itself. If it does not fit, the previous one goes back on and the call still
        // returns true; GetCurrentShape tells which one is worn.
        WearShape(m_shapes[index]);
        if (!force && m_phantom->getWorld()) {
            hkpClosestCdPointCollector closest;
            m_phantom->getClosestPoints(closest);
            if (closest.hasHit() && closest.getHitContact().getDistance() < kPenetratingShape)
                WearShape(previous);
        }
        previous->removeReference();
    }
    // Needed after either outcome, and done outside the scope above because GetWorldAabb takes the
    // lock itself.
    UpdateHorizontalExtent();
    return true;
}

// --- listeners ----------------------------------------------------------------------------

bool MorvekPhysicsCharacter_Havok::AddCharacterListener(MorvekPhysicsCharacterCollisionListener_Havok* listener)
{
    if (listener == nullptr || listener->kitListener == nullptr)
        return false;  // Init makes the kit half first
    // Adding the same listener again changes nothing, so the proxy does not get it twice.
    if (listener->character == this)
        return true;
    // A listener belongs to one character at a time; adding it to a second one moves it.
    if (listener->character)
        listener->character->RemoveCharacterListener(listener);
    m_proxy->addCharacterProxyListener(listener->kitListener);
    m_listeners.push_back(listener);
    listener->character = this;
    return true;
}

bool MorvekPhysicsCharacter_Havok::RemoveCharacterListener(MorvekPhysicsCharacterCollisionListener_Havok* listener)
{
    if (listener == nullptr || listener->character != this)
        return false;
    m_proxy->removeCharacterProxyListener(listener->kitListener);
    MorvekPhysicsRegistry::Remove(m_listeners, listener);
    // Clearing this lets the listener be added elsewhere, and keeps its destructor from calling a
    // character it no longer belongs to.
    listener->character = nullptr;
    return true;
}

// --- carrying -------------------------------------------------------------------------------

bool MorvekPhysicsCharacter_Havok::AttachCharacter(MorvekPhysicsCharacter_Base* carrierBase, const VintraMath::Vec4* offset)
{
    auto* carrier = dynamic_cast<MorvekPhysicsCharacter_Havok*>(carrierBase);
    // Links are pairs only. If B rides A, a third character can attach to neither of them, and A
    // cannot ride anyone. This also rules out chains and loops.
    if (carrier == nullptr || carrier == this || m_carrier || m_rider || carrier->m_carrier || carrier->m_rider)
        return false;
    hkVector4 local;
    if (offset) {
        local.set(offset->x, offset->y, offset->z);
    } else {
        // Without an offset the rider keeps its present place, turned into the carrier's frame. If
        // the carrier is turned half round about y and the rider is 1 away along world x, the
        // local offset is (-1, 0, 0).
        const hkTransform& frame = carrier->m_phantom->getTransform();
        hkVector4 d;
        d.setSub4(m_proxy->getPosition(), frame.getTranslation());
        hkTransform inverse;
        inverse.setInverse(hkTransform(frame.getRotation(), hkVector4()));
        inverse.rotateDirection(d, local);
    }
    local(3) = 0.0f;
    // Kept in a local because RemoveCharacter clears m_world.
    MorvekPhysicsWorld_Havok* world = m_world;
    if (m_world)
        m_world->RemoveCharacter(this);
    if (carrier->m_world)
        carrier->m_world->RemoveCharacter(carrier);

    hkTransform place;
    place.setIdentity();
    place.setTranslation(local);
    // Only a translation is applied, so the rider's shape turns with the carrier and its own
    // rotation is not used.
    auto* riderShape = new hkpTransformShape(m_currentShape, place);
    // The rider is child 0 and the carrier child 1; DetachCharacter relies on this order to find
    // the carrier's own shape.
    const hkpShape* children[2] = {riderShape, carrier->m_currentShape};
    auto* both = new hkpListShape(children, 2);
    // The list holds its own reference to the wrapper, so the one from new can go.
    riderShape->removeReference();
    carrier->m_phantom->setShape(both);
    carrier->m_currentShape = both;
    both->removeReference();  // the phantom holds the only references

    if (world)
        world->AddCharacter(carrier);
    m_carrier = carrier;
    carrier->m_rider = this;
    return true;
}

bool MorvekPhysicsCharacter_Havok::DetachCharacter()
{
    // Called on the rider. A carrier has no m_carrier and gets false, which is why the destructor
    // calls this through m_rider for that side.
    MorvekPhysicsCharacter_Havok* carrier = m_carrier;
    if (carrier == nullptr)
        return false;
    MorvekPhysicsWorld_Havok* world = carrier->m_world;
    if (world)
        world->RemoveCharacter(carrier);
    const auto* both = static_cast<const hkpListShape*>(carrier->m_currentShape);
    // The carrier's m_shapes still holds a reference to this shape, so it outlives the list that
    // is freed by the next call.
    const hkpShape* own = both->getChildShape(1);
    carrier->m_phantom->setShape(own);  // frees the list and its wrapper
    carrier->m_currentShape = own;
    if (world) {
        // Both go into the world the carrier was in, the rider as a character of its own again.
        world->AddCharacter(this);
        world->AddCharacter(carrier);
    }
    m_carrier = nullptr;
    carrier->m_rider = nullptr;
    return true;
}

// --- owner lookups ---------------------------------------------------------------------------

MorvekPhysicsCharacter_Havok* MorvekPhysicsCharacter_Havok::FindCharacterOfProxy(const hkpCharacterProxy* proxy)
{
    // A character that has not been created has a null proxy, so without the test of the argument
    // a null would match it.
    for (MorvekPhysicsCharacter_Havok* character : Characters())
        if (proxy && character->m_proxy == proxy)
            return character;
    return nullptr;
}

MorvekPhysicsCharacter_Havok* MorvekPhysicsCharacter_Havok::CharacterOfPhantom(const hkpPhantom* phantom)
{
    if (phantom == nullptr)
        return nullptr;
    hkUint32 info;
    {
        MorvekPhysicsWorld_Havok* world = MorvekPhysicsWorld_Havok::FindWorld(phantom->getWorld());
        MorvekPhysicsCharacterLock hold(world);
        info = phantom->getCollidable()->getCollisionFilterInfo();
    }
    // For example, 0x00010000 and 0xF000 both give no character, while the 0 set in Create goes on
    // to the user data check.
    if ((info & 0xFFFF0000u) != 0 || info == kVolumePhantomFilterInfo)
        return nullptr;
    // Only a registered character's phantom names it; foreign user data is never followed.
    const hkUlong data = phantom->getUserData();
    for (MorvekPhysicsCharacter_Havok* character : Characters())
        if (data != 0 && reinterpret_cast<hkUlong>(static_cast<MorvekPhysicsPhantomObject*>(character)) == data)
            return character;
    return nullptr;
}

// Inside the collision filter, or without a world, the stored pointer is null and the whole scope
// does nothing.
MorvekPhysicsCharacterLock::MorvekPhysicsCharacterLock(MorvekPhysicsWorld_Havok* world)
    : m_world(world && !MorvekPhysicsWorld_Havok::IsInCollisionFilter() ? world : nullptr)
{
    if (m_world)
        m_world->Lock();
}

MorvekPhysicsCharacterLock::~MorvekPhysicsCharacterLock()
{
    // Goes by the pointer stored at construction instead of asking about the filter again, so each
    // Lock is matched by exactly one Unlock.
    if (m_world)
        m_world->Unlock();
}
