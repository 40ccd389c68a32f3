/*
 * Runs a physics world on the kit: it builds bodies and volumes from shape records, steps the
 * simulation and hands the resulting contacts to the game's listeners. Create has to succeed
 * before bodies can be simulated; until then the sphere, box and cylinder calls fall back to the
 * base class and the other builders that need a world return null. Contacts and impulses wait in
 * fixed-size queues, and Step delivers the contacts once the kit has finished, then applies the
 * impulses. Membership is kept twice, in the kit world and in the world pointer of the game
 * object, so the add and remove calls update both. Shapes are passed on with their kit reference,
 * which the body and volume builders take over.
 */
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "physics/CollisionListeners.h"
#include "physics/MorvekPhysicsCharacter_Havok.h"
#include "physics/MorvekPhysicsCollisionVolume.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/MorvekPhysicsConstraint_Havok.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/ScaledShapeCopy.h"
#include "physics/ShapeBuilding.h"

#include "hkDebugDisplay.h"
#include "hkError.h"
#include "hkpCollisionFilter.h"
#include "hkpCollisionListener.h"
#include "hkpCompoundShapes.h"
#include "hkpConvexShapes.h"
#include "hkpMeshShapes.h"
#include "hkpShapeUtilities.h"
#include "hkpRigidBody.h"
#include "hkpWorld.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// One count for all worlds together, so a depth above zero does not tell which world is locked.
std::atomic<int> gLockDepth{0};
// Kept per thread, so a filter running on one thread does not make IsInCollisionFilter true on
// another.
thread_local bool mbInCollisionFilterTLS_t = false;
std::mutex gImpulseLock;  // shared by the impulse queues of every world

// The kit's record of a loaded physics asset: its bytes.
MorvekPhysicsEntity_Base* EntityOf(const hkpCollidable* collidable)
{
    if (collidable == nullptr)
        return nullptr;
    // The owner need not be a rigid body (a phantom owns a collidable too); the cast then gives
    // null instead of a wrong pointer.
    const auto* body = dynamic_cast<const hkpRigidBody*>(collidable->getOwner());
    return MorvekPhysicsEntity_Havok::FromRigidBody(body);
}

// Holds the kit world's lock for a scope.
class WorldLock : public MorvekPhysicsWorldLock {
public:
    explicit WorldLock(MorvekPhysicsWorld_Havok& world) : MorvekPhysicsWorldLock(&world) {}
};

} // namespace

// A null world is allowed and makes the lock do nothing, in both the constructor and the
// destructor.
MorvekPhysicsWorldLock::MorvekPhysicsWorldLock(MorvekPhysicsWorld_Havok* world) : m_world(world)
{
    if (m_world)
        m_world->Lock();
}

MorvekPhysicsWorldLock::~MorvekPhysicsWorldLock()
{
    if (m_world)
        m_world->Unlock();
}

// Marks the contacts instead of removing them, because this can run from inside a listener's
// callback while DeliverContactEvents walks the same array. Closing a gap there would shift
// entries under its index and skip one.
void MorvekPhysicsWorld_Havok::ContactQueueWatch::EntityDestroyed(MorvekPhysicsEntity_Base* entity)
{
    const size_t count = world->GetQueuedContactEventCount();
    for (size_t i = 0; i < count; ++i) {
        QueuedContact& contact = world->m_contactEvents[i];
        if (contact.first == entity || contact.second == entity)
            contact.cancelled = true;
    }
}

void MorvekPhysicsWorld_Havok::ContactQueueWatch::CollisionListenerDestroyed(MorvekCollisionListener* listener)
{
    world->DropContactEventsOf(listener);
}

// The queue gets its full size here, so QueueContactEvent can write slots by index without the
// array ever being reallocated under another thread. The watch needs its world pointer before it
// is handed to the manager, since its callbacks use it at once.
MorvekPhysicsWorld_Havok::MorvekPhysicsWorld_Havok()
{
    MorvekPhysicsRegistry::Get().worlds.push_back(this);
    m_contactEvents.resize(kMaxContactEvents);
    m_contactWatch.world = this;
    m_manager = MorvekPhysicsManager_Havok::Get();
    if (m_manager) {
        m_manager->AddEntityListener(&m_contactWatch);
        m_manager->AddCollisionListenerListener(&m_contactWatch);
    }
}

// Takes the world apart from the outside in: members first, then the worker threads, then the kit
// world, then the filter list. The remove calls need a live m_world and m_filterList, so neither
// may be released earlier.
MorvekPhysicsWorld_Havok::~MorvekPhysicsWorld_Havok()
{
    // The manager may have gone or been replaced since this world was made. Comparing the stored
    // pointer with the current one avoids calling through a stale pointer.
    if (m_manager && m_manager == MorvekPhysicsManager_Havok::Get()) {
        m_manager->RemoveEntityListener(&m_contactWatch);
        m_manager->RemoveCollisionListenerListener(&m_contactWatch);
    }
    // Contacts still waiting are discarded unheard, since the objects they name are about to leave
    // the world.
    m_contactCount = 0;

    MorvekPhysicsRegistry& registry = MorvekPhysicsRegistry::Get();
    // A copy is walked, so the loop stays valid even if the registry's own list changes while
    // entities are being removed.
    const std::vector<MorvekPhysicsEntity_Base*> entities = registry.entities;
    for (MorvekPhysicsEntity_Base* base : entities)
        if (auto* entity = dynamic_cast<MorvekPhysicsEntity_Havok*>(base); entity && entity->GetWorld() == this)
            RemoveEntity(entity);
    for (MorvekPhysicsCharacter_Havok* character : std::vector(MorvekPhysicsCharacter_Havok::Registry()))
        if (character->GetWorld() == this)
            RemoveCharacter(character);
    for (MorvekPhysicsCollisionVolume_Base* base : registry.volumes)
        if (auto* volume = dynamic_cast<MorvekPhysicsCollisionVolume_Havok*>(base); volume && volume->GetWorld() == this)
            RemoveCollisionVolume(volume);
    for (MorvekPhysicsConstraint_Base* base : std::vector<MorvekPhysicsConstraint_Base*>(registry.constraints))
        if (auto* constraint = dynamic_cast<MorvekPhysicsConstraint_Havok*>(base); constraint && constraint->GetWorld() == this)
            RemoveConstraint(constraint);
    // Taking the last listener first means RemoveCollisionListener has no later entries to shift
    // down.
    while (m_listenerCount > 0)
        RemoveCollisionListener(m_listeners[size_t(m_listenerCount - 1)]);
    const std::vector<MorvekPhysicsCollisionFilter_Havok*> filters = registry.collisionFilters;
    for (MorvekPhysicsCollisionFilter_Havok* filter : filters)
        if (filter->GetWorld() == this)
            RemoveCollisionFilter(filter);

    // Joins the workers before the kit world is released; they hold a bare pointer to it and call
    // stepProcessMt through it.
    m_stepWorkers.reset();
    if (m_world && m_manager && m_manager == MorvekPhysicsManager_Havok::Get() && m_manager->GetPhysicsContext())
        m_manager->GetPhysicsContext()->removeWorld(m_world);
    if (m_world)
        m_world->removeReference();
    if (m_filterList)
        m_filterList->removeReference();
    // Until this point FindWorld can still map the kit world back to this object.
    MorvekPhysicsRegistry::Remove(registry.worlds, this);
}

bool MorvekPhysicsWorld_Havok::InitDefault()
{
    return Create(false, false, 1);  // the platform reports one processor
}

// Threads that each run their share of a multithreaded step. Every thread
// has its own kit thread memory for as long as it lives.
class MorvekPhysicsWorld_Havok::StepWorkers {
public:
    // The threads start in the constructor's body, when every member, including the lock and
    // conditions declared after m_threads, already exists. A thread started from the initializer
    // list could touch them too early.
    StepWorkers(hkpWorld* world, int count) : m_world(world)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] { Run(); });
    }
    ~StepWorkers()
    {
        {
            // The flag is set under the lock, so a worker cannot test it, miss the change and then
            // sleep through the notification.
            std::lock_guard<std::mutex> hold(m_lock);
            m_quit = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    StepWorkers(const StepWorkers&) = delete;
    StepWorkers& operator=(const StepWorkers&) = delete;

    // Every worker runs its share once; returns when all have.
    void RunStep()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_pending = int(m_threads.size());
        ++m_generation;
        m_wake.notify_all();
        m_done.wait(hold, [this] { return m_pending == 0; });
    }
    int GetReadyThreads() const { return m_ready.load(); }

private:
    void Run()
    {
        // Lives on this thread's stack, so the kit's thread memory is set up and released by the
        // thread that uses it.
        MorvekPhysicsExternalThread_Havok kitThread;
        if (kitThread.Init(MorvekPhysicsManager_Havok::kExternalThreadStack))
            ++m_ready;
        // Starting from 0 and not from the current generation lets a slow starter join in. If
        // RunStep raised the generation to 1 before this thread got here, 1 differs from 0 and the
        // share is still run; otherwise RunStep would wait forever for it.
        int seen = 0;
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;) {
            m_wake.wait(hold, [&] { return m_quit || m_generation != seen; });
            if (m_quit)
                break;
            seen = m_generation;
            // The share runs without the lock, or the workers would step one after another instead
            // of side by side.
            hold.unlock();
            m_world->stepProcessMt();
            hold.lock();
            if (--m_pending == 0)
                m_done.notify_all();
        }
    }

    hkpWorld* m_world;
    std::vector<std::thread> m_threads;
    std::mutex m_lock;
    std::condition_variable m_wake, m_done;
    int m_generation = 0;
    int m_pending = 0;
    bool m_quit = false;
    std::atomic<int> m_ready{0};
};

// Counts the threads whose kit memory is ready, so straight after Create it can be lower than the
// number started. A single-threaded world gives 0.
int MorvekPhysicsWorld_Havok::GetWorkerThreadCount() const
{
    return m_stepWorkers ? m_stepWorkers->GetReadyThreads() : 0;
}

// Makes the kit world once; a second call returns false and leaves the first world as it is. The
// world and the filter list are created with one reference each, which the destructor gives back.
bool MorvekPhysicsWorld_Havok::Create(bool highQualityLoadedBodies, bool multithreaded, int threadCount)
{
    if (m_world)
        return false;
    // Asking for threads with a count of 0 or less gives a single-threaded world instead of a
    // failure.
    multithreaded = multithreaded && threadCount > 0;
    // BuildBody also reads this value as the quality of its dynamic bodies.
    if (highQualityLoadedBodies)
        m_loadedBodyQuality = 5;
    m_stepInfo = StepInfo{};

    hkpWorldCinfo info;
    info.m_simulationType =
        multithreaded ? hkpWorldCinfo::SIMULATION_TYPE_MULTITHREADED : hkpWorldCinfo::SIMULATION_TYPE_CONTINUOUS;
    info.m_processActionsInSingleThread = true;
    info.m_contactRestingVelocity = 3.40282e38f;
    info.setupSolverInfo(hkpWorldCinfo::SOLVER_TYPE_8ITERS_HARD);
    info.setBroadPhaseWorldSize(m_worldSize);
    info.m_gravity = hkVector4(0.0f, -9.8f, 0.0f);
    info.m_broadPhaseBorderBehaviour = hkpWorldCinfo::BROADPHASE_BORDER_ASSERT;
    info.m_minDesiredIslandSize = 20;
    // GetV4WorldExtents reports these, so all four values equal the size just given to the broad
    // phase.
    std::fill(std::begin(m_extents), std::end(m_extents), m_worldSize);

    m_world = new hkpWorld(info, 50500);
    m_filterList = new hkpCollisionFilterList;
    // The list is installed while empty; filters added later work through it, so the kit world's
    // filter need not be exchanged again.
    m_world->setCollisionFilter(m_filterList);
    if (m_manager && m_manager->GetPhysicsContext())
        m_manager->GetPhysicsContext()->addWorld(m_world);
    // The dispatcher must know the collision agents before bodies are added, because it picks an
    // agent by shape type when two bodies first come near each other.
    hkpAgentRegisterUtil::registerAllAgents(m_world->getCollisionDispatcher());
    // Started last, since the workers use the world pointer from the moment they are released. A
    // request above kMaxStepWorkers is cut down to it.
    if (multithreaded)
        m_stepWorkers = std::make_unique<StepWorkers>(m_world, std::min(threadCount, kMaxStepWorkers));
    return true;
}

// Moves the clock window on by one step. With an end time of 2.0 and dt 0.5, the window becomes
// 2.0 to 2.5 and the inverse step 2. A zero dt leaves it untouched, which also keeps the division
// valid.
void MorvekPhysicsWorld_Havok::SetTimeStep(float dt)
{
    if (dt == 0.0f)
        return;
    m_stepInfo.startTime = m_stepInfo.endTime;
    m_stepInfo.step = dt;
    m_stepInfo.endTime = m_stepInfo.startTime + dt;
    m_stepInfo.inverseStep = 1.0f / dt;
}

bool MorvekPhysicsWorld_Havok::SetWorkerMemory(void* block, size_t size)
{
    if (m_stepWorkers == nullptr || block == nullptr || size == 0)
        return false;  // no worker threads in a single-threaded world
    m_workerMemory = block;
    m_workerMemorySize = size;
    return true;
}

void MorvekPhysicsWorld_Havok::FrameSetup(float) {}

// The order matters: the kit finishes its step, then listeners hear the contacts, then queued
// impulses are applied, then the callback runs. An impulse queued by a listener is therefore
// applied in the same call, and the callback sees the bodies with it included.
void MorvekPhysicsWorld_Havok::Step(float dt, bool)
{
    std::fill_n(MorvekPhysicsManager_Havok::StepCounters(), 4, 0);
    // The counters are cleared even for a zero step, but queued impulses stay waiting and the
    // callback is not called.
    if (dt == 0.0f)
        return;
    SetTimeStep(dt);
    // A negative dt moves the clock and still applies impulses and calls back, but the kit is not
    // stepped and contacts stay queued.
    if (m_world && dt > 0.0f) {
        // The kit's solver gathers its islands afresh every step, so small
        // islands need no merging beforehand.
        if (m_stepWorkers) {
            m_world->initMtStep(dt);
            m_stepWorkers->RunStep();
            m_world->finishMtStep();
        } else {
            m_world->stepDeltaTime(dt);
        }
        DeliverContactEvents();
    }
    ApplyQueuedImpulses();
    if (m_stepCallback)
        m_stepCallback(dt);
}

// May be called from several step threads at once. The atomic increment gives each caller its own
// slot, so the entry can be written without a lock. Returns false when the queue is full and the
// contact is dropped.
bool MorvekPhysicsWorld_Havok::QueueContactEvent(MorvekCollisionListener* listener, const hkpCollidable* first,
                                                 const hkpCollidable* second, const hkVector4& position,
                                                 const hkVector4& normal, float relativeSpeed,
                                                 const hkVector4& firstVelocity, const hkVector4& secondVelocity)
{
    // Tests before incrementing, so that a full queue does not push the count up with each further
    // contact.
    if (m_contactCount.load() >= uint32_t(kMaxContactEvents))
        return false;
    const uint32_t slot = m_contactCount++;
    // Needed besides the first test: with one slot left, two threads can both pass that test. One
    // then draws the last slot, the other draws kMaxContactEvents and must not write.
    if (slot >= uint32_t(kMaxContactEvents))
        return false;
    // The bodies are turned into entities now and stored as such, which lets EntityDestroyed find
    // and cancel the entry by its entity pointer.
    m_contactEvents[slot] = {position,       normal, listener,      EntityOf(first), EntityOf(second), relativeSpeed,
                             false,          firstVelocity, secondVelocity};
    return true;
}

namespace {

// The lanes where a is greater and where it is smaller, packed x, y, z from
// the high byte down, so that comparing the packs orders by x, then y, then z.
int CompareLanes(const hkVector4& a, const hkVector4& b)
{
    // For a = (1, 5, 0) and b = (2, 0, 0), a leads in y and b in x: greater is 0x00FF00 and
    // smaller 0xFF0000. The result is 1, so b sorts first; the larger x outweighs the y lane.
    uint32_t greater = 0, smaller = 0;
    const uint32_t lanes[3] = {0xFF0000u, 0xFF00u, 0xFFu};
    for (int i = 0; i < 3; ++i) {
        if (b(i) < a(i))
            greater |= lanes[i];
        if (a(i) < b(i))
            smaller |= lanes[i];
    }
    return greater > smaller ? -1 : greater < smaller ? 1 : 0;
}

} // namespace

// Orders by content and not by slot, because slots depend on which thread queued first. The
// highest speed comes first, then the highest listener identity, then the larger position and the
// larger normal. Speeds are compared with their sign, although DeliverContactEvent later reports
// the absolute value.
int MorvekPhysicsWorld_Havok::CompareContactEvents(const QueuedContact& a, const QueuedContact& b)
{
    if (a.speed != b.speed)
        return a.speed > b.speed ? -1 : 1;
    // A contact with no listener takes -1, so the comparison needs no separate null case.
    const int32_t idA = a.listener ? a.listener->GetIdentity() : -1;
    const int32_t idB = b.listener ? b.listener->GetIdentity() : -1;
    if (idA != idB)
        return idA > idB ? -1 : 1;
    if (const int byPosition = CompareLanes(a.position, b.position))
        return byPosition;
    if (const int byNormal = CompareLanes(a.normal, b.normal))
        return byNormal;
    // Counts comparisons that end in a full tie. The sort may compare a pair more than once, so
    // this is not a count of equal contacts.
    ++MorvekPhysicsManager_Havok::StepCounters()[3];
    return 0;
}

// Runs on the stepping thread after the workers have finished, so nothing else is filling the
// queue. The count is read once: a contact queued from within a callback lies beyond it and is
// discarded by the reset at the end.
void MorvekPhysicsWorld_Havok::DeliverContactEvents()
{
    const size_t count = GetQueuedContactEventCount();
    // Without a manager the contacts are sorted too; the setting can turn it off, and they are
    // then heard in slot order.
    if (m_manager == nullptr || m_manager->GetSortCollisionEvents())
        std::sort(m_contactEvents.begin(), m_contactEvents.begin() + std::ptrdiff_t(count),
                  [](const QueuedContact& a, const QueuedContact& b) { return CompareContactEvents(a, b) < 0; });
    // A listener may add or remove bodies and listeners while it hears its
    // contacts: destroyed bodies and removed listeners cancel theirs.
    for (size_t i = 0; i < count; ++i) {
        // A copy is handed on, so the callback's data stays whole whatever happens to the queue.
        // It is taken right before the test, so a cancellation made by an earlier callback is
        // seen.
        const QueuedContact contact = m_contactEvents[i];
        if (contact.cancelled || contact.listener == nullptr)
            continue;
        ++MorvekPhysicsManager_Havok::StepCounters()[2];
        DeliverContactEvent(contact);
    }
    m_contactCount.exchange(0);
}

namespace {

// Fixed and keyframed bodies report 0, as does a missing body; a listener must not divide by this
// value unchecked.
float MassOf(const hkpRigidBody* body)
{
    return body && body->getMotionType() != hkpMotion::MOTION_FIXED &&
                   body->getMotionType() != hkpMotion::MOTION_KEYFRAMED
               ? body->getMass()
               : 0.0f;
}

bool IsKitMotion(MorvekPhysicsEntity_Havok* entity, hkpMotion::MotionType type)
{
    return entity && entity->GetRigidBody() && entity->GetRigidBody()->getMotionType() == type;
}

void CopyVector(float out[3], const hkVector4& v, float sign)
{
    out[0] = v(0) * sign, out[1] = v(1) * sign, out[2] = v(2) * sign;
}

} // namespace

// Turns a contact between a first and a second body into one seen from the listener's side, with
// its own body and the other. It may also mark bodies as touched by animation before the listener
// is called, so the callback already sees the new marks.
void MorvekPhysicsWorld_Havok::DeliverContactEvent(const QueuedContact& contact)
{
    using namespace MorvekCollisionFlags;
    MorvekCollisionListener* listener = contact.listener;
    MorvekPhysicsEntity_Havok* listening = listener->GetEntity();
    auto* first = dynamic_cast<MorvekPhysicsEntity_Havok*>(contact.first);
    auto* second = dynamic_cast<MorvekPhysicsEntity_Havok*>(contact.second);

    MorvekPhysics::CollisionData data;
    MorvekPhysicsEntity_Havok* own;
    MorvekPhysicsEntity_Havok* other;
    float sign = 1.0f;
    // A listener attached to an entity sees that entity as its own body. One attached to the world
    // has no side, so the second body counts as its own.
    if (listening) {
        // Animated body parts mark what they touch.
        const uint32_t type = listening->GetTypeFlags();
        MorvekPhysicsEntity_Havok* touched = listening == first ? second : first;
        // A keyframed body part marks what it touches whatever its motion; the other two type
        // flags do so only while the body is keyframed. Secondary body parts are exempt from this
        // marking.
        if (touched && ((type & kKeyframedBodyPart) != 0 ||
                        ((type & (kVurizize | kPlayerVurizize)) != 0 && IsKitMotion(listening, hkpMotion::MOTION_KEYFRAMED))) &&
            (touched->GetTypeFlags() & kSecondaryBodyPart) == 0)
            touched->SetTouchedByAnimation(true);
        own = listening;
        other = listening == first ? second : first;
        // The normal is queued as seen from the first body. If the own body is the second, (0, 1,
        // 0) becomes (0, -1, 0), so a listener can read the direction the same way in both cases.
        if (listening != first)
            sign = -1.0f;
    } else {
        own = second;
        other = first;
        sign = -1.0f;
    }
    data.otherEntity = other;
    data.ownEntity = own;
    data.otherMass = MassOf(MorvekPhysicsEntity_Havok::BodyOf(other));
    data.ownMass = MassOf(MorvekPhysicsEntity_Havok::BodyOf(own));
    data.speed = std::fabs(contact.speed);
    CopyVector(data.otherVelocity, other == first ? contact.firstVelocity : contact.secondVelocity, 1.0f);
    CopyVector(data.position, contact.position, 1.0f);
    CopyVector(data.normal, contact.normal, sign);

    // A mark spreads to a dynamic body it touches.
    if (own && other) {
        if (other->IsTouchedByAnimation() && IsKitMotion(own, hkpMotion::MOTION_DYNAMIC))
            own->SetTouchedByAnimation(true);
        else if (own->IsTouchedByAnimation() && IsKitMotion(other, hkpMotion::MOTION_DYNAMIC))
            other->SetTouchedByAnimation(true);
    }
    // Takes the bodies and the normal as they were queued, not swapped for the listener; the
    // unturned normal only matches the first and second order.
    data.kind = MorvekPhysics::ClassifyContact(MorvekPhysicsEntity_Havok::BodyOf(first),
                                               MorvekPhysicsEntity_Havok::BodyOf(second), contact.position, contact.normal);
    listener->ContactCallback(data);
}

void MorvekPhysicsWorld_Havok::DropContactEventsOf(const MorvekCollisionListener* listener)
{
    const size_t count = GetQueuedContactEventCount();
    for (size_t i = 0; i < count; ++i)
        if (m_contactEvents[i].listener == listener)
            m_contactEvents[i].cancelled = true;
}

// Holds the impulse back until ApplyQueuedImpulses at the end of Step, so body velocities are not
// changed in the middle of a kit step.
bool MorvekPhysicsWorld_Havok::QueueImpulse(hkpRigidBody* body, const hkVector4& impulse)
{
    std::lock_guard<std::mutex> hold(gImpulseLock);
    if (m_impulseCount < kMaxImpulses)
        m_impulses[size_t(m_impulseCount++)] = {body, impulse};
    return true;
}

void MorvekPhysicsWorld_Havok::ApplyQueuedImpulses()
{
    std::lock_guard<std::mutex> hold(gImpulseLock);
    for (int i = 0; i < m_impulseCount; ++i) {
        QueuedImpulse& queued = m_impulses[size_t(i)];
        if (queued.body) {
            hkVector4 impulse = queued.impulse;
            // An impulse has three components; the fourth lane is cleared so that whatever the
            // caller left there does not reach the kit.
            impulse(3) = 0.0f;
            queued.body->applyLinearImpulse(impulse);
        }
    }
    m_impulseCount = 0;
}

void MorvekPhysicsWorld_Havok::FinishLoad() {}

// Stores the old flag instead of assuming false, so scopes can nest: leaving an inner one restores
// true and the outer one still counts as inside a filter.
MorvekPhysicsWorld_Havok::SScopedIsInCollisionFilter::SScopedIsInCollisionFilter() : saved(mbInCollisionFilterTLS_t)
{
    mbInCollisionFilterTLS_t = true;
}

MorvekPhysicsWorld_Havok::SScopedIsInCollisionFilter::~SScopedIsInCollisionFilter()
{
    mbInCollisionFilterTLS_t = saved;
}

bool MorvekPhysicsWorld_Havok::IsInCollisionFilter()
{
    return mbInCollisionFilterTLS_t;
}

// The depth is raised after the kit lock is taken and lowered before it is given back, so with a
// kit world both changes happen while the lock is held. Without a kit world the depth is still
// counted, which keeps Lock and Unlock paired across either state.
void MorvekPhysicsWorld_Havok::Lock()
{
    if (m_world)
        m_world->lock();
    ++gLockDepth;
}

void MorvekPhysicsWorld_Havok::Unlock()
{
    --gLockDepth;
    if (m_world)
        m_world->unlock();
}

int MorvekPhysicsWorld_Havok::GetLockDepth()
{
    return gLockDepth.load();
}

// Compares pointers among the registered worlds, so it works for a kit world that was not made
// here: the answer is then null.
MorvekPhysicsWorld_Havok* MorvekPhysicsWorld_Havok::FindWorld(const hkpWorld* world)
{
    if (world == nullptr)
        return nullptr;
    for (MorvekPhysicsWorld_Havok* candidate : MorvekPhysicsRegistry::Get().worlds)
        if (candidate->m_world == world)
            return candidate;
    return nullptr;
}

// Asks the kit body for its world and does not rely on the entity's own pointer, which is updated
// separately.
bool MorvekPhysicsWorld_Havok::HoldsBody(const MorvekPhysicsEntity_Havok* entity) const
{
    return m_world && entity && entity->GetRigidBody() && entity->GetRigidBody()->getWorld() == m_world;
}

// Refuses a body that is already in this world or in another one; it has to be removed there
// first. The entity's world, active and changed marks are set after the kit has taken the body.
bool MorvekPhysicsWorld_Havok::AddEntity(MorvekPhysicsEntity_Havok* entity)
{
    if (m_world == nullptr || entity == nullptr || entity->GetRigidBody() == nullptr || HoldsBody(entity))
        return false;
    hkpRigidBody* body = entity->GetRigidBody();
    if (body->getWorld() != nullptr)
        return false;  // in another world
    {
        WorldLock hold(*this);
        // A dynamic body starts in a sleeping island and wakes when touched.
        m_world->addEntity(body, entity->IsDynamic() ? HK_ENTITY_ACTIVATION_DO_NOT_ACTIVATE
                                                     : HK_ENTITY_ACTIVATION_DO_ACTIVATE);
    }
    if (body->getWorld() != m_world)
        return false;
    entity->SetWorld(this);
    // The mark follows the kit's real state: a dynamic body put to sleep above is not reported as
    // active.
    if (body->isActive())
        entity->SetActive(true);
    entity->SetChanged(true);
    return true;
}

// The entity's marks are cleared only if the kit reports success, so on failure they still match
// the kit.
bool MorvekPhysicsWorld_Havok::RemoveEntity(MorvekPhysicsEntity_Havok* entity)
{
    if (!HoldsBody(entity))
        return false;
    bool removed;
    {
        WorldLock hold(*this);
        removed = m_world->removeEntity(entity->GetRigidBody());
    }
    if (removed) {
        entity->SetWorld(nullptr);
        entity->SetActive(false);
    }
    return removed;
}

// All or nothing: the whole list is checked before the kit is called, so a bad entry at the end
// leaves no earlier body half added.
bool MorvekPhysicsWorld_Havok::AddEntityBatch(MorvekPhysicsEntity_Havok* const* entities, int count)
{
    if (m_world == nullptr || entities == nullptr || count <= 0 || count > kMaxBatch)
        return false;
    hkpEntity* bodies[kMaxBatch];
    bool anyDynamic = false;
    for (int i = 0; i < count; ++i) {
        MorvekPhysicsEntity_Havok* entity = entities[i];
        if (entity == nullptr || entity->GetRigidBody() == nullptr || entity->GetRigidBody()->getWorld() != nullptr)
            return false;
        // The test against the body's world cannot catch a repeat, because nothing has been added
        // yet. Comparing with the earlier entries does, and the list is short enough for it.
        for (int j = 0; j < i; ++j)
            if (entities[j] == entity)
                return false;  // the same body twice
        bodies[i] = entity->GetRigidBody();
        anyDynamic = anyDynamic || entity->IsDynamic();
    }
    {
        WorldLock hold(*this);
        // One activation setting serves the whole batch. A single dynamic body among nine fixed
        // ones makes all ten enter without activation.
        m_world->addEntityBatch(bodies, count,
                                anyDynamic ? HK_ENTITY_ACTIVATION_DO_NOT_ACTIVATE : HK_ENTITY_ACTIVATION_DO_ACTIVATE);
    }
    for (int i = 0; i < count; ++i) {
        MorvekPhysicsEntity_Havok* entity = entities[i];
        entity->SetWorld(this);
        if (entity->GetRigidBody()->isActive())
            entity->SetActive(true);
        entity->SetChanged(true);
    }
    return true;
}

// Checks the full list first, like AddEntityBatch: an entity from elsewhere or a repeated one
// makes the call return false with nothing removed.
bool MorvekPhysicsWorld_Havok::RemoveEntityBatch(MorvekPhysicsEntity_Havok* const* entities, int count)
{
    if (m_world == nullptr || entities == nullptr || count <= 0 || count > kMaxBatch)
        return false;
    hkpEntity* bodies[kMaxBatch];
    for (int i = 0; i < count; ++i) {
        if (!HoldsBody(entities[i]))
            return false;
        for (int j = 0; j < i; ++j)
            if (entities[j] == entities[i])
                return false;
        bodies[i] = entities[i]->GetRigidBody();
    }
    {
        WorldLock hold(*this);
        m_world->removeEntityBatch(bodies, count);
    }
    for (int i = 0; i < count; ++i) {
        entities[i]->SetWorld(nullptr);
        entities[i]->SetActive(false);
    }
    return true;
}

// Makes the kit ask the filters again for pairs it has already decided. Without this, a changed
// filter would show only on pairs that meet later.
void MorvekPhysicsWorld_Havok::Refilter()
{
    if (m_world)
        m_world->updateCollisionFilterOnWorld(HK_UPDATE_FILTER_ON_WORLD_FULL_CHECK, HK_UPDATE_COLLECTION_FILTER_PROCESS_SHAPE_COLLECTIONS);
}

bool MorvekPhysicsWorld_Havok::AddCollisionFilter(MorvekPhysicsCollisionFilter_Havok* filter)
{
    if (m_filterList == nullptr || filter == nullptr || filter->GetWorld() != nullptr ||
        filter->GetHavokCollisionFilter() == nullptr)
        return false;
    // The list asks its filters in order: the newest goes in front.
    std::vector<const hkpCollisionFilter*> old(m_filterList->getCollisionFilters().begin(),
                                                m_filterList->getCollisionFilters().end());
    // The kit list appends, so it is emptied and refilled to get the new filter in front: adding C
    // to A, B gives C, A, B. The extra reference keeps a filter alive while the list does not hold
    // it, and is given back once it is in again.
    for (const hkpCollisionFilter* kit : old) {
        kit->addReference();
        m_filterList->removeCollisionFilter(kit);
    }
    m_filterList->addCollisionFilter(filter->GetHavokCollisionFilter());
    for (const hkpCollisionFilter* kit : old) {
        m_filterList->addCollisionFilter(kit);
        kit->removeReference();
    }
    filter->SetWorld(this);
    Refilter();
    return true;
}

// The filter's world pointer decides whether it belongs here, so removing it twice returns false
// the second time.
bool MorvekPhysicsWorld_Havok::RemoveCollisionFilter(MorvekPhysicsCollisionFilter_Havok* filter)
{
    if (filter == nullptr || filter->GetWorld() != this)
        return false;
    if (m_filterList)
        m_filterList->removeCollisionFilter(filter->GetHavokCollisionFilter());
    filter->SetWorld(nullptr);
    Refilter();
    return true;
}

// The result follows the order in which the kit list asks its filters. A kit filter with no
// registered game object is left out, so the result can be shorter than the list.
std::vector<MorvekPhysicsCollisionFilter_Havok*> MorvekPhysicsWorld_Havok::GetCollisionFilters() const
{
    std::vector<MorvekPhysicsCollisionFilter_Havok*> filters;
    if (m_filterList == nullptr)
        return filters;
    for (const hkpCollisionFilter* kit : m_filterList->getCollisionFilters())
        for (MorvekPhysicsCollisionFilter_Havok* filter : MorvekPhysicsRegistry::Get().collisionFilters)
            if (filter->GetHavokCollisionFilter() == kit)
                filters.push_back(filter);
    return filters;
}

// A listener serves either one world or one entity, so one that already has a world or an entity
// is refused, as is one beyond kMaxCollisionListeners.
bool MorvekPhysicsWorld_Havok::AddCollisionListener(MorvekCollisionListener* listener)
{
    if (listener == nullptr || listener->GetWorld() != nullptr || listener->GetEntity() != nullptr ||
        m_listenerCount >= kMaxCollisionListeners)
        return false;
    if (m_world)
        m_world->addCollisionListener(listener);
    listener->SetWorld(this);
    m_listeners[size_t(m_listenerCount++)] = listener;
    return true;
}

bool MorvekPhysicsWorld_Havok::RemoveCollisionListener(MorvekCollisionListener* listener)
{
    if (listener == nullptr || listener->GetWorld() != this)
        return false;
    if (m_world)
        m_world->removeCollisionListener(listener);
    listener->SetWorld(nullptr);
    // Contacts already queued for it must be cancelled too; the listener may be deleted after this
    // call, and delivery would then use a dead pointer.
    DropContactEventsOf(listener);
    const auto end = m_listeners.begin() + m_listenerCount;
    const auto it = std::find(m_listeners.begin(), end, listener);
    if (it != end) {
        // Closes the gap and keeps the order: removing B from A, B, C, D gives A, C, D, and the
        // freed fourth slot is set to null.
        std::move(it + 1, end, it);
        m_listeners[size_t(--m_listenerCount)] = nullptr;
    }
    return true;
}

MorvekCollisionListener* MorvekPhysicsWorld_Havok::GetListener(int index) const
{
    return index >= 0 && index < m_listenerCount ? m_listeners[size_t(index)] : nullptr;
}

void MorvekPhysicsWorld_Havok::GetGravity(float out[3]) const
{
    hkVector4 gravity;
    if (m_world) {
        // Locks the kit directly and not through Lock, so reading gravity does not show up in
        // GetLockDepth.
        m_world->lock();
        m_world->getGravity(gravity);
        m_world->unlock();
    }
    out[0] = gravity(0), out[1] = gravity(1), out[2] = gravity(2);
}

void MorvekPhysicsWorld_Havok::SetGravity(const float gravity[3])
{
    if (m_world == nullptr)
        return;
    m_world->setGravity(hkVector4(gravity[0], gravity[1], gravity[2], 0.0f));
    // Sleeping bodies are not integrated, so they would hang in place under the old rest state.
    // Waking the bodies of this world lets the new gravity act on them at once.
    for (MorvekPhysicsEntity_Base* base : MorvekPhysicsRegistry::Get().entities)
        if (auto* entity = dynamic_cast<MorvekPhysicsEntity_Havok*>(base); entity && entity->GetWorld() == this)
            entity->GetRigidBody()->activate();
}

void MorvekPhysicsWorld_Havok::GetV4WorldExtents(float out[4]) const
{
    std::copy(std::begin(m_extents), std::end(m_extents), out);
}

// Returns a handle that must go back through ReleaseAsset, which also lowers the count of loaded
// assets. Empty input and a failed load both give null and leave the count alone.
void* MorvekPhysicsWorld_Havok::LoadAsset(const void* data, size_t size, const char* name)
{
    if (data == nullptr || size == 0)
        return nullptr;
    LoadedPackfile* packfile = LoadPackfileFromMemory(data, size, name ? name : "", nullptr);
    if (packfile)
        ++m_loadedAssets;
    return packfile;
}

void MorvekPhysicsWorld_Havok::ReleaseAsset(void* asset)
{
    if (asset == nullptr)
        return;
    // The cast is unchecked, so the pointer has to be one that LoadAsset returned.
    ReleasePackfile(static_cast<LoadedPackfile*>(asset));
    --m_loadedAssets;
}

using namespace MorvekPhysics::Shapes;

namespace {

constexpr uint32_t kNewBodyCollisionFlags = 0x13ff;

} // namespace

// Takes over the caller's reference to the shape and returns a new entity wrapping a kit body.
// With addToWorld false the body is left outside the world, for the caller to add later, and
// m_world is not used. A body added here is activated even if dynamic, unlike in AddEntity, where
// it starts asleep.
MorvekPhysicsEntity_Havok* MorvekPhysicsWorld_Havok::BuildBody(bool fixed, const hkpShape* shape,
                                                               const VintraMath::Vec4& position,
                                                               bool thinBoxSpinLimit, bool lockWhileAdding,
                                                               bool addToWorld)
{
    auto* entity = new MorvekPhysicsEntity_Havok(m_manager);
    hkpRigidBodyCinfo info;
    info.m_shape = shape;
    info.m_position = hkVector4(position.x, position.y, position.z, 0.0f);
    if (fixed) {
        info.m_motionType = hkpMotion::MOTION_FIXED;
        info.m_qualityType = HK_COLLIDABLE_QUALITY_KEYFRAMED;  // the kit's quality 1
    } else {
        info.m_motionType = hkpMotion::MOTION_DYNAMIC;
        info.m_qualityType = static_cast<hkpCollidableQualityType>(m_loadedBodyQuality);
        // Needs the shape, and fills in mass and inertia for a mass of 1. A fixed body skips this,
        // as it does not respond to forces.
        hkpInertiaTensorComputer::setShapeVolumeMassProperties(shape, 1.0f, info);
        if (thinBoxSpinLimit) {
            const hkMatrix3& inertia = info.m_inertiaTensor;
            const float smallest = std::min({inertia(0, 0), inertia(1, 1), inertia(2, 2)});
            const float largest = std::max({inertia(0, 0), inertia(1, 1), inertia(2, 2)});
            // Catches boxes that are long and narrow. Half extents 1, 0.1, 0.1 give inertias in
            // the ratio 0.02 : 1.01 : 1.01, about a fiftieth, so the spin limit drops to 4. A flat
            // plate of 1, 1, 0.1 gives 1.01 : 1.01 : 2, about a half, and keeps its limit. A limit
            // already at 10 or below is left alone.
            if (smallest <= 0.1f * largest && info.m_maxAngularVelocity > 10.0f)
                info.m_maxAngularVelocity = 4.0f;
        }
    }
    auto* body = new hkpRigidBody(info);
    // The body took its own reference when it was made, so the caller's can go now. Releasing it
    // any earlier could delete the shape.
    shape->removeReference();
    entity->SetCollisionFlags(kNewBodyCollisionFlags, false);
    entity->SetRigidBody(body);
    VintraMath::Mat44 transform;
    transform.m[3][0] = position.x, transform.m[3][1] = position.y, transform.m[3][2] = position.z;
    // The description placed the kit body: only the entity's own copy is
    // written, so a new body is not marked changed.
    entity->MorvekPhysicsEntity_Base::SetTransform(transform);
    if (!addToWorld)
        return entity;
    if (lockWhileAdding)
        Lock();
    m_world->addEntity(body, HK_ENTITY_ACTIVATION_DO_ACTIVATE);
    entity->SetWorld(this);
    if (lockWhileAdding)
        Unlock();
    return entity;
}

// With no kit world the base class still supplies an entity, so the caller gets a body in either
// case. Once the kit world exists this is the one builder here that locks it while adding.
MorvekPhysicsEntity_Base* MorvekPhysicsWorld_Havok::CreateSphereBody(bool fixed, const MorvekPhysics::SphereShapeDesc& shape,
                                                                     const VintraMath::Vec4& position)
{
    if (!m_world)
        return MorvekPhysicsWorld_Base::CreateSphereBody(fixed, shape, position);
    return BuildBody(fixed, PlaceConvex(new hkpSphereShape(shape.radius), shape.local), position, false, true);
}

MorvekPhysicsEntity_Base* MorvekPhysicsWorld_Havok::CreateBoxBody(bool fixed, const MorvekPhysics::BoxShapeDesc& shape,
                                                                  const VintraMath::Vec4& position)
{
    if (!m_world)
        return MorvekPhysicsWorld_Base::CreateBoxBody(fixed, shape, position);
    // The convex radius is 0, so the box collides at exactly its half extents.
    const auto* box = new hkpBoxShape(KitVector(shape.halfExtents), 0.0f);
    return BuildBody(fixed, PlaceConvex(box, shape.local), position, true, false);
}

MorvekPhysicsEntity_Base* MorvekPhysicsWorld_Havok::CreateCylinderBody(bool fixed,
                                                                       const MorvekPhysics::CylinderShapeDesc& shape,
                                                                       const VintraMath::Vec4& position)
{
    if (!m_world)
        return MorvekPhysicsWorld_Base::CreateCylinderBody(fixed, shape, position);
    const auto* cylinder =
        new hkpCylinderShape(KitVector(shape.end1), KitVector(shape.end2), shape.radius, kConvexRadius);
    return BuildBody(fixed, PlaceConvex(cylinder, shape.local), position, false, false);
}

// Capsules have no base class version, so without a kit world the result is null.
MorvekPhysicsEntity_Base* MorvekPhysicsWorld_Havok::CreateCapsuleBody(bool fixed,
                                                                      const MorvekPhysics::CapsuleShapeDesc& shape,
                                                                      const VintraMath::Vec4& position)
{
    if (!m_world)
        return nullptr;
    const auto* capsule = new hkpCapsuleShape(KitVector(shape.end1), KitVector(shape.end2), shape.radius);
    return BuildBody(fixed, PlaceConvex(capsule, shape.local), position, false, false);
}

MorvekPhysicsEntity_Base* MorvekPhysicsWorld_Havok::CreateConvexBody(bool fixed,
                                                                     const MorvekPhysics::ConvexMeshShapeDesc& shape,
                                                                     const VintraMath::Vec4& position)
{
    // Fewer than three vertices cannot span even a triangle, so no hull is attempted.
    if (!m_world || shape.vertexCount < 3 || !shape.vertices)
        return nullptr;
    return BuildBody(fixed, PlaceConvex(BuildConvexShape(shape, false), shape.local), position, false, false);
}

bool MorvekPhysicsWorld_Havok::AddCollisionVolume(MorvekPhysicsCollisionVolume_Base* base)
{
    auto* volume = dynamic_cast<MorvekPhysicsCollisionVolume_Havok*>(base);
    // A phantom that is already in a world, this one or another, is refused.
    if (m_world == nullptr || volume == nullptr || volume->GetPhantom() == nullptr || volume->GetPhantom()->getWorld())
        return false;
    {
        WorldLock hold(*this);
        m_world->addPhantom(volume->GetPhantom());
    }
    volume->SetWorld(this);
    return true;
}

bool MorvekPhysicsWorld_Havok::RemoveCollisionVolume(MorvekPhysicsCollisionVolume_Base* base)
{
    auto* volume = dynamic_cast<MorvekPhysicsCollisionVolume_Havok*>(base);
    if (volume == nullptr || volume->GetWorld() != this)
        return false;
    // The phantom may be missing or may have left the kit world already. The volume is then still
    // detached from this world, so the call succeeds and its pointer does not go stale.
    if (m_world && volume->GetPhantom() && volume->GetPhantom()->getWorld() == m_world) {
        WorldLock hold(*this);
        m_world->removePhantom(volume->GetPhantom());
    }
    volume->SetWorld(nullptr);
    return true;
}

MorvekPhysicsCollisionVolume_Base* MorvekPhysicsWorld_Havok::CreateAabbVolume(const VintraMath::Vec4& minimum,
                                                                               const VintraMath::Vec4& maximum)
{
    if (m_world == nullptr)
        return nullptr;
    auto* volume = new MorvekPhysicsCollisionVolume_Havok;
    volume->SetPhantom(new hkpAabbPhantom(hkAabb{hkVector4(minimum.x, minimum.y, minimum.z),
                                                 hkVector4(maximum.x, maximum.y, maximum.z)}));
    AddCollisionVolume(volume);
    return volume;
}

// Takes over the caller's shape reference, as BuildBody does. The phantom starts at the origin and
// is moved before it is added, so it enters the world at its final place and gathers no overlaps
// at the origin.
MorvekPhysicsCollisionVolume_Base* MorvekPhysicsWorld_Havok::BuildShapeVolume(const hkpShape* shape,
                                                                               const VintraMath::Vec4& position)
{
    hkTransform identity;
    identity.setIdentity();
    auto* phantom = new hkpSimpleShapePhantom(shape, identity, 0);
    shape->removeReference();  // the phantom holds the only reference
    auto* volume = new MorvekPhysicsCollisionVolume_Havok;
    volume->SetPhantom(phantom);
    volume->SetPosition(position);
    AddCollisionVolume(volume);
    return volume;
}

MorvekPhysicsCollisionVolume_Base* MorvekPhysicsWorld_Havok::CreateShapeVolume(MorvekPhysicsEntity_Base* entity,
                                                                                const VintraMath::Vec4& position)
{
    auto* source = dynamic_cast<MorvekPhysicsEntity_Havok*>(entity);
    if (m_world == nullptr || source == nullptr || source->GetRigidBody() == nullptr ||
        source->GetRigidBody()->getCollidable()->getShape() == nullptr)
        return nullptr;
    const hkpShape* shape = source->GetRigidBody()->getCollidable()->getShape();
    // The shape is shared with the source body, and BuildShapeVolume gives one reference back.
    // Without this extra one the body's own reference would be used up and its shape could be
    // deleted under it.
    shape->addReference();
    return BuildShapeVolume(shape, position);
}

MorvekPhysicsCollisionVolume_Base* MorvekPhysicsWorld_Havok::CreateSphereVolume(const MorvekPhysics::SphereShapeDesc& shape,
                                                                                 const VintraMath::Vec4& position)
{
    if (m_world == nullptr)
        return nullptr;
    return BuildShapeVolume(PlaceConvex(new hkpSphereShape(shape.radius), shape.local), position);
}

MorvekPhysicsCollisionVolume_Base* MorvekPhysicsWorld_Havok::CreateBoxVolume(const MorvekPhysics::BoxShapeDesc& shape,
                                                                              const VintraMath::Vec4& position)
{
    if (m_world == nullptr)
        return nullptr;
    return BuildShapeVolume(PlaceConvex(new hkpBoxShape(KitVector(shape.halfExtents), 0.0f), shape.local), position);
}

MorvekPhysicsCollisionVolume_Base* MorvekPhysicsWorld_Havok::CreateCapsuleVolume(const MorvekPhysics::CapsuleShapeDesc& shape,
                                                                                  const VintraMath::Vec4& position)
{
    if (m_world == nullptr)
        return nullptr;
    const auto* capsule = new hkpCapsuleShape(KitVector(shape.end1), KitVector(shape.end2), shape.radius);
    return BuildShapeVolume(PlaceConvex(capsule, shape.local), position);
}

MorvekPhysicsCollisionVolume_Base* MorvekPhysicsWorld_Havok::CreateCylinderVolume(
    const MorvekPhysics::CylinderShapeDesc& shape, const VintraMath::Vec4& position)
{
    if (m_world == nullptr)
        return nullptr;
    // A volume's cylinder has sharp edges: no convex radius around its core.
    const auto* cylinder = new hkpCylinderShape(KitVector(shape.end1), KitVector(shape.end2), shape.radius, 0.0f);
    return BuildShapeVolume(PlaceConvex(cylinder, shape.local), position);
}

MorvekPhysicsEntity_Base* MorvekPhysicsWorld_Havok::CreatePlaneBody(bool fixed, const MorvekPhysics::PlaneShapeDesc& shape)
{
    if (!m_world)
        return nullptr;
    // The plane is built with half the world size as its extent: a world 1000 wide passes 500. The
    // body stays at the origin, because the record's point already places the plane.
    const hkpShape* plane = PlaceShape(BuildPlaneShape(shape, m_worldSize * 0.5f), shape.local);
    return BuildBody(fixed, plane, VintraMath::Vec4(0, 0, 0), false, false);
}

namespace {

// A tree over the mesh for fast collision; the mesh's reference goes to the tree.
const hkpShape* MeshWithTree(hkpSimpleMeshShape* mesh)
{
    // The kit message is silenced for the build only. Its earlier state is read first and put
    // back, so a message someone else had turned off stays off.
    constexpr int kTreeBuildMessage = 0x6E8D163B;
    hkError& errors = hkError::getInstance();
    const bool wasEnabled = errors.isEnabled(kTreeBuildMessage);
    errors.setEnabled(kTreeBuildMessage, false);
    hkpMoppCode* code = hkpMoppUtility::buildCode(mesh, hkpMoppCompilerInput());
    errors.setEnabled(kTreeBuildMessage, wasEnabled);
    // If no tree can be built the mesh itself is returned. Either way the caller receives one
    // reference to one shape, so it need not know which it got.
    if (code == nullptr)
        return mesh;
    const hkpShape* tree = new hkpMoppBvTreeShape(mesh, code);
    // The tree holds its own references to the code and the mesh, so both local ones are released
    // here.
    code->removeReference();
    mesh->removeReference();
    return tree;
}

} // namespace

// Returns null when no mesh can be built from the record. The mesh is put under its tree before
// the local transform is applied, so the tree is built in the mesh's own space.
MorvekPhysicsEntity_Base* MorvekPhysicsWorld_Havok::CreateMeshBody(bool fixed, const MorvekPhysics::MeshShapeDesc& shape,
                                                                   const VintraMath::Vec4& position)
{
    if (!m_world)
        return nullptr;
    hkpSimpleMeshShape* mesh = BuildMeshShape(shape, true);
    if (mesh == nullptr) {
        delete new MorvekPhysicsEntity_Havok(m_manager);  // the listeners hear of the body that was not made
        return nullptr;
    }
    return BuildBody(fixed, PlaceShape(MeshWithTree(mesh), shape.local), position, false, false);
}

// Gathers the shapes of all the lists into one body. The children follow the order of the loops,
// not of the parameters: cylinders come right after capsules. Two spheres and one box give
// children 0 and 1 for the spheres and 2 for the box. Meshes go in without a tree of their own.
MorvekPhysicsEntity_Base* MorvekPhysicsWorld_Havok::CreateCompoundBody(
    bool fixed, const VintraMath::Vec4& position, const std::vector<MorvekPhysics::SphereShapeDesc>* spheres,
    const std::vector<MorvekPhysics::BoxShapeDesc>* boxes, const std::vector<MorvekPhysics::CapsuleShapeDesc>* capsules,
    const std::vector<MorvekPhysics::PlaneShapeDesc>* planes,
    const std::vector<MorvekPhysics::ConvexMeshShapeDesc>* convexes,
    const std::vector<MorvekPhysics::MeshShapeDesc>* meshes, const std::vector<MorvekPhysics::CylinderShapeDesc>* cylinders)
{
    if (!m_world)
        return nullptr;
    std::vector<const hkpShape*> shapes;
    // A null shape is skipped, so one record that cannot be built does not spoil the rest; later
    // children then move up by one.
    const auto add = [&shapes](const hkpShape* shape) {
        if (shape)
            shapes.push_back(shape);
    };
    // A null list counts as an empty one. The conditional yields a temporary vector, a copy when
    // the list exists, and the range loop keeps it alive until the loop ends.
    for (const auto& r : spheres ? *spheres : std::vector<MorvekPhysics::SphereShapeDesc>{})
        add(PlaceConvex(new hkpSphereShape(r.radius), r.local));
    for (const auto& r : boxes ? *boxes : std::vector<MorvekPhysics::BoxShapeDesc>{})
        add(PlaceConvex(new hkpBoxShape(KitVector(r.halfExtents), 0.0f), r.local));
    for (const auto& r : capsules ? *capsules : std::vector<MorvekPhysics::CapsuleShapeDesc>{})
        add(PlaceConvex(new hkpCapsuleShape(KitVector(r.end1), KitVector(r.end2), r.radius), r.local));
    for (const auto& r : cylinders ? *cylinders : std::vector<MorvekPhysics::CylinderShapeDesc>{})
        add(PlaceConvex(new hkpCylinderShape(KitVector(r.end1), KitVector(r.end2), r.radius, kConvexRadius), r.local));
    for (const auto& r : planes ? *planes : std::vector<MorvekPhysics::PlaneShapeDesc>{})
        add(PlaceShape(BuildPlaneShape(r, m_worldSize * 0.5f), r.local));
    for (const auto& r : convexes ? *convexes : std::vector<MorvekPhysics::ConvexMeshShapeDesc>{})
        add(PlaceConvex(BuildConvexShape(r, true), r.local));
    for (const auto& r : meshes ? *meshes : std::vector<MorvekPhysics::MeshShapeDesc>{})
        add(PlaceShape(BuildMeshShape(r, false), r.local));

    if (shapes.empty()) {
        delete new MorvekPhysicsEntity_Havok(m_manager);  // the listeners hear of the body that was not made
        return nullptr;
    }
    // A single shape becomes the body's shape directly, and its reference passes on to BuildBody.
    // With more than one, the list shape takes its own references and the local ones are released,
    // leaving just the list's reference to pass on.
    const hkpShape* root = shapes.front();
    if (shapes.size() > 1) {
        root = new hkpListShape(shapes.data(), int(shapes.size()));
        for (const hkpShape* shape : shapes)
            shape->removeReference();
    }
    return BuildBody(fixed, root, position, false, false);
}

// Keeps out[i] matched to records[i]: a hull that cannot be built leaves its slot unwritten
// instead of closing the gap. The bodies stand at the origin and are in no world, so this works
// before Create too, and the caller adds them later, for example with AddEntityBatch.
void MorvekPhysicsWorld_Havok::CreateConvexBodies(std::vector<MorvekPhysicsEntity_Base*>& out, bool fixed,
                                                  const std::vector<MorvekPhysics::ConvexMeshShapeDesc>& records)
{
    out.resize(records.size(), nullptr);
    for (size_t i = 0; i < records.size(); ++i)
        if (const hkpConvexShape* hull = BuildConvexShape(records[i], false))
            out[i] = BuildBody(fixed, PlaceConvex(hull, records[i].local), VintraMath::Vec4(0, 0, 0), false, false, false);
}

// For arrays that came from a read-back with new[]; a record pointing at the caller's own vertices
// must not be passed here. The pointer and count are cleared, so calling it again does nothing.
void MorvekPhysics::ConvexMeshShapeDesc::FreeArrays()
{
    delete[] vertices;
    vertices = nullptr;
    vertexCount = 0;
}

// Same rule as for the convex record, covering both arrays. Both counts go to 0 with the pointers,
// so the record reads as an empty mesh afterwards.
void MorvekPhysics::MeshShapeDesc::FreeArrays()
{
    delete[] vertices;
    delete[] triangles;
    vertices = nullptr;
    triangles = nullptr;
    vertexCount = triangleCount = 0;
}
