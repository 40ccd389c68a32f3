// Over btGhostObject: each phantom is a ghost in the Bullet world, so the
// broad phase tells it (through btGhostPairCallback) when another object's box
// starts or stops overlapping its own; the layer keeps the kit's overlap list
// and tells the overlap listeners from those two hooks. A box phantom's ghost
// is a box over its region.
#include "hkpWorld.h"

#include "QueryBackend.h"

#include <algorithm>
#include <new>

// ---- overlap bookkeeping ----------------------------------------------------------------------

void KitGhost::addOverlappingObjectInternal(btBroadphaseProxy* other, btBroadphaseProxy* thisProxy)
{
    // Bullet's base method leaves its list alone when the object is already in it, so comparing
    // the count before and after tells a new overlap from a repeat: 2 then 3 is passed on, 2 then
    // 2 is not. While notify is false the ghost's own list still changes, but the phantom's list
    // and its listeners hear nothing.
    const int before = getNumOverlappingObjects();
    btGhostObject::addOverlappingObjectInternal(other, thisProxy);
    if (getNumOverlappingObjects() != before && m_phantom->getBackend()->notify)
        hkpPhantomBackend::overlapStarted(m_phantom, static_cast<const btCollisionObject*>(other->m_clientObject));
}

void KitGhost::removeOverlappingObjectInternal(btBroadphaseProxy* other, btDispatcher* dispatcher, btBroadphaseProxy* thisProxy)
{
    // The same count test for a departure: an object the ghost did not hold leaves the count as it
    // was and raises no event. The proxy's client object is read after the base call, so the proxy
    // must still be alive at that point.
    const int before = getNumOverlappingObjects();
    btGhostObject::removeOverlappingObjectInternal(other, dispatcher, thisProxy);
    if (getNumOverlappingObjects() != before && m_phantom->getBackend()->notify)
        hkpPhantomBackend::overlapEnded(m_phantom, static_cast<const btCollisionObject*>(other->m_clientObject));
}

void hkpPhantomBackend::overlapStarted(hkpPhantom* phantom, const btCollisionObject* other)
{
    // Something in the Bullet world with no kit object behind it is ignored, so it reaches neither
    // the list nor the listeners.
    const hkpWorldObject* owner = kitObjectOf(other);
    if (!owner)
        return;
    auto* collidable = const_cast<hkpCollidable*>(owner->getCollidable());
    hkpCollidableAddedEvent event;
    event.m_phantom = phantom;
    event.m_collidable = collidable;
    // The loop runs over an array taken by value, because a callback may add or remove listeners
    // on this phantom. The single event is handed to the listeners in turn, so where two of them
    // set m_collidableAccept the later one decides.
    const hkArray<hkpPhantomOverlapListener*> listeners = phantom->m_overlapListeners;
    for (hkpPhantomOverlapListener* l : listeners)
        l->collidableAddedCallback(event);
    // The verdict is read after the last listener has run, so during the callbacks the collidable
    // is not yet in the overlap list. A refused one is remembered in rejected, which lets
    // reconcile know the pair was already offered.
    if (event.m_collidableAccept == HK_COLLIDABLE_ACCEPT)
        phantom->m_overlappingCollidables.pushBack(collidable);
    else
        phantom->m_backend->rejected.push_back(collidable);
}

// Undoes overlapStarted for a pair that has ended. The lists are updated before the listeners are
// told, the opposite order to a start, so a listener that reads the overlap list in its callback
// no longer finds the collidable there.
void hkpPhantomBackend::overlapEnded(hkpPhantom* phantom, const btCollisionObject* other)
{
    const hkpWorldObject* owner = kitObjectOf(other);
    if (!owner)
        return;
    auto* collidable = const_cast<hkpCollidable*>(owner->getCollidable());
    hkArray<hkpCollidable*>& list = phantom->m_overlappingCollidables;
    const int i = list.indexOf(collidable);
    if (i >= 0)
        list.removeAtAndCopy(i);
    auto& rejected = phantom->m_backend->rejected;
    // The erase does nothing for a collidable that had been accepted, so both outcomes of
    // overlapStarted are cleared by the same code.
    rejected.erase(std::remove(rejected.begin(), rejected.end(), collidable), rejected.end());
    hkpCollidableRemovedEvent event;
    event.m_phantom = phantom;
    event.m_collidable = collidable;
    // False tells the listener that this collidable had been refused at the start and was not in
    // the list.
    event.m_collidableWasAdded = i >= 0;
    const hkArray<hkpPhantomOverlapListener*> listeners = phantom->m_overlapListeners;
    for (hkpPhantomOverlapListener* l : listeners)
        l->collidableRemovedCallback(event);
}

// Ends the pairs whose boxes have come apart although the pair cache still holds them. The removal
// goes through the cache, whose ghost callback leads back to
// KitGhost::removeOverlappingObjectInternal and from there to overlapEnded.
void hkpPhantomBackend::dropStalePairs(hkpWorldBackend& world, hkpPhantom* phantom)
{
    KitGhost& ghost = phantom->m_backend->ghost;
    // A ghost that is not in a Bullet world has no proxy, and so no pairs to check.
    btBroadphaseProxy* own = ghost.getBroadphaseHandle();
    if (!own)
        return;
    // Removing a pair shortens the ghost's list, which would upset the index loop below, so the
    // proxies are gathered first and removed afterwards.
    std::vector<btBroadphaseProxy*> stale;
    for (int i = 0; i < ghost.getNumOverlappingObjects(); ++i) {
        btBroadphaseProxy* other = ghost.getOverlappingObject(i)->getBroadphaseHandle();
        // Boxes that just touch still count as overlapping: one ending at x = 1 and one starting
        // at x = 1 stay a pair, while a start at x = 1.01 makes the pair stale.
        if (other && !TestAabbAgainstAabb2(own->m_aabbMin, own->m_aabbMax, other->m_aabbMin, other->m_aabbMax))
            stale.push_back(other);
    }
    for (btBroadphaseProxy* other : stale)
        world.broadphase.getOverlappingPairCache()->removeOverlappingPair(own, other, &world.dispatcher);
}

// Looks up what the phantom's present box meets and adds the missing pairs at once, without
// waiting for the next step. Adding a pair runs the ghost callback, so the listeners are told from
// inside this call.
void hkpPhantomBackend::findNewPairs(hkpWorldBackend& world, hkpPhantom* phantom)
{
    btBroadphaseProxy* own = phantom->m_backend->ghost.getBroadphaseHandle();
    if (!own)
        return;
    // Gathered before any is added: a listener told of a pair may change the tree.
    struct Meeting : btBroadphaseAabbCallback {
        explicit Meeting(const btBroadphaseProxy* own) : own(own) {}
        bool process(const btBroadphaseProxy* other) override
        {
            // The tree may offer a proxy because its enlarged leaf is touched, so the two proxies'
            // own boxes are tested again. The phantom's own proxy is in the same tree and has to
            // be skipped.
            if (other != own && TestAabbAgainstAabb2(own->m_aabbMin, own->m_aabbMax, other->m_aabbMin, other->m_aabbMax))
                found.push_back(const_cast<btBroadphaseProxy*>(other));
            // Returning true asks for the walk to go on to further proxies.
            return true;
        }
        const btBroadphaseProxy* own;
        std::vector<btBroadphaseProxy*> found;
    } meeting(own);
    world.broadphase.aabbTest(own->m_aabbMin, own->m_aabbMax, meeting);
    btOverlappingPairCache* pairs = world.broadphase.getOverlappingPairCache();
    for (btBroadphaseProxy* other : meeting.found)
        if (!pairs->findPair(own, other))  // the filter is asked only about pairs not held
            pairs->addOverlappingPair(own, other);
}

// Brings the phantom's lists into line with the ghost's pairs after these were rebuilt in silence,
// and reports just the differences. With A and B known and B and C now paired, A is ended, C is
// started and B causes no event.
void hkpPhantomBackend::reconcile(hkpPhantom* phantom)
{
    KitGhost& ghost = phantom->m_backend->ghost;
    // Both sides are copied before anything is reported, since overlapEnded and overlapStarted
    // change the phantom's lists and run listeners that may change the pairs.
    std::vector<const btCollisionObject*> now;
    for (int i = 0; i < ghost.getNumOverlappingObjects(); ++i)
        now.push_back(ghost.getOverlappingObject(i));
    const auto holds = [&now](const hkpCollidable* c) {
        return std::any_of(now.begin(), now.end(), [c](const btCollisionObject* o) { return kitObjectOf(o)->getCollidable() == c; });
    };
    // ended: in the list (or rejected) but no longer a pair
    std::vector<const hkpCollidable*> known(phantom->m_overlappingCollidables.begin(), phantom->m_overlappingCollidables.end());
    // Refused collidables count as known too; otherwise a pair that a listener had turned down
    // would be offered again here.
    known.insert(known.end(), phantom->m_backend->rejected.begin(), phantom->m_backend->rejected.end());
    for (const hkpCollidable* c : known)
        if (!holds(c))
            overlapEnded(phantom, bulletObjectOf(c));
    // started: a pair the phantom has not heard of
    for (const btCollisionObject* o : now) {
        // Compared with the known set as it stood before the endings were reported, so the calls
        // above do not affect which pairs count as new.
        const hkpCollidable* c = kitObjectOf(o)->getCollidable();
        if (std::find(known.begin(), known.end(), c) == known.end())
            overlapStarted(phantom, o);
    }
}

// Brings the pairs of the world's phantoms up to date with the boxes as they now stand. The
// phantoms are handled one by one, and listeners may run between them.
void refreshPhantoms(hkpWorldBackend& world)
{
    // A listener may add or remove phantoms, so the loop uses a copy of the list. The reference
    // taken on each one keeps it alive until the last loop, even if a callback removes it from the
    // world.
    const std::vector<hkpPhantom*> phantoms = world.phantoms;
    for (hkpPhantom* p : phantoms)
        p->addReference();
    // A phantom that a listener took out earlier in this loop no longer reports this world and is
    // skipped.
    for (hkpPhantom* p : phantoms)
        if (p->getWorld() == world.owner) {
            hkpPhantomBackend::findNewPairs(world, p);
            hkpPhantomBackend::dropStalePairs(world, p);
        }
    for (hkpPhantom* p : phantoms)
        p->removeReference();
}

// ---- phantoms ---------------------------------------------------------------------------------

hkpPhantom::hkpPhantom(const hkpShape* shape) : hkpWorldObject(hkpCollidable::TYPE_PHANTOM)
{
    // The phantom holds its own reference on the shape until the destructor or setShape releases
    // it. A null shape is allowed, and hkpAabbPhantom passes one.
    if (shape)
        shape->addReference();
    m_collidable.m_shape = shape;
    m_backend = new hkpPhantomBackend(this);
    m_backend->ghost.setUserPointer(this);
    // Bullet still finds the overlaps of an object with this flag but does not push things apart
    // on contact, so bodies pass through the phantom.
    m_backend->ghost.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

hkpPhantom::~hkpPhantom()
{
    // The world holds a reference, so only an unbalanced release ends a phantom in a world.
    if (m_world) {
        // The ghost has to leave the Bullet world while the backend that contains it still exists,
        // which is why the backend is deleted last. The erase relies on the phantom being in the
        // world's list, where addPhantom puts it once.
        hkpWorldBackend& world = *m_world->getBackend();
        world.world.removeCollisionObject(&m_backend->ghost);
        world.phantoms.erase(std::find(world.phantoms.begin(), world.phantoms.end(), this));
    }
    if (m_collidable.m_shape)
        m_collidable.m_shape->removeReference();
    delete m_backend;
}

void hkpPhantom::addPhantomOverlapListener(hkpPhantomOverlapListener* listener)
{
    // Null and repeated listeners are ignored, so one listener gets one call per event. No
    // reference is taken: the listener has to stay alive until it is removed.
    if (listener && m_overlapListeners.indexOf(listener) < 0)
        m_overlapListeners.pushBack(listener);
}

void hkpPhantom::removePhantomOverlapListener(hkpPhantomOverlapListener* listener)
{
    // Removing a listener that was not added does nothing.
    const int i = m_overlapListeners.indexOf(listener);
    if (i >= 0)
        m_overlapListeners.removeAtAndCopy(i);
}

// Brings the broad phase and the pairs up to date after the ghost's transform or shape has
// changed. Callers set the new placement first, as this reads it from the ghost, and must expect
// overlap listeners to run before it returns.
void hkpPhantom::placementChanged()
{
    // Outside a world there is nothing to refresh; addPhantom calls this again once the ghost is
    // in.
    if (!m_world)
        return;
    hkpWorldBackend& world = *m_world->getBackend();
    // The lock has to be recursive: addPhantom already holds it when it calls this.
    std::lock_guard<std::recursive_mutex> guard(world.lock);
    // A wrapper keeps its child's box; a child changed in place since shows here.
    if (btCollisionShape* shape = m_backend->ghost.getCollisionShape(); shape && shape->isCompound())
        static_cast<btCompoundShape*>(shape)->recalculateLocalAabb();
    // A box that left its leaf is tested against the tree as Bullet places
    // it; one that moved inside its leaf, or stayed, meets what it meets
    // through the phantom's own test.
    if (!world.world.boxIsCurrent(&m_backend->ghost))
        world.world.updateSingleAabb(&m_backend->ghost);
    hkpPhantomBackend::findNewPairs(world, this);
    hkpPhantomBackend::dropStalePairs(world, this);
}

hkpAabbPhantom::hkpAabbPhantom(const hkAabb& aabb, hkUint32 collisionFilterInfo) : hkpPhantom(nullptr)
{
    m_collidable.setCollisionFilterInfo(collisionFilterInfo);
    // setAabb returns early on an invalid box, so the region is zeroed first and an invalid
    // argument leaves an empty region at the origin. The Bullet box must also exist before that
    // call, which rebuilds it in place.
    m_aabb.m_min.setZero4();
    m_aabb.m_max.setZero4();
    getBackend()->box = std::make_unique<btBoxShape>(btVector3(0, 0, 0));
    getBackend()->box->setMargin(0.0f);
    getBackend()->ghost.setCollisionShape(getBackend()->box.get());
    setAabb(aabb);
}

void hkpAabbPhantom::setAabb(const hkAabb& aabb)
{
    // A region with a NaN, an infinity or a minimum above its maximum is refused, and the phantom
    // keeps the region it had.
    if (!hkAabbIsValid(aabb))
        return;
    m_aabb = aabb;
    m_aabb.m_min(3) = 0.0f;
    m_aabb.m_max(3) = 0.0f;
    const btVector3 lo = toBt(m_aabb.m_min);
    const btVector3 hi = toBt(m_aabb.m_max);
    btBoxShape* box = getBackend()->box.get();
    // The new box is built at the address of the old one, so the pointer held by the ghost and the
    // owning unique_ptr both stay valid. A fresh btBoxShape starts with Bullet's default margin,
    // so the margin has to be zeroed again each time.
    box->~btBoxShape();
    new (box) btBoxShape((hi - lo) * 0.5f);
    box->setMargin(0.0f);
    // A Bullet box is centred on its transform. A region from (0,0,0) to (4,2,2) becomes half
    // extents (2,1,1) placed at (2,1,1), without rotation.
    getBackend()->ghost.setWorldTransform(btTransform(btMatrix3x3::getIdentity(), (lo + hi) * 0.5f));
    placementChanged();
}

// Casts against the collidables in the overlap list, not the whole world. Those a listener refused
// are therefore not hit, nor is anything along the ray that lies outside the phantom's overlaps.
void hkpAabbPhantom::castRay(const hkpWorldRayCastInput& input, hkpRayHitCollector& collector) const
{
    if (!m_world)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_world->getBackend()->lock);
    const hkArray<hkpCollidable*>& list = getOverlappingCollidables();
    // Going from the end means that removing the entry just visited would not shift the ones still
    // to come. An entry whose owner is no longer in a world gives null and is passed over.
    for (int i = list.getSize() - 1; i >= 0; --i)
        if (const btCollisionObject* o = bulletObjectOf(list[i]))
            rayCastObject(o, input, m_world->getCollisionFilter(), collector);
}

void hkpAabbPhantom::castRay(const hkpWorldRayCastInput& input, hkpWorldRayCastOutput& output) const
{
    // On a miss the output is not written, so the caller has to start with a reset one to tell a
    // miss from a hit.
    hkpClosestRayHitCollector collector;
    castRay(input, collector);
    if (collector.hasHit())
        output = collector.getHit();
}

// Sweeps a collidable against the phantom's overlap list. The query is prepared once, then used
// for the cast and for the start points of each object in turn.
void hkpAabbPhantom::linearCast(const hkpCollidable* collidable, const hkpLinearCastInput& input,
                                hkpCdPointCollector& castCollector, hkpCdPointCollector* startCollector) const
{
    if (!m_world)
        return;
    hkpWorldBackend& world = *m_world->getBackend();
    std::lock_guard<std::recursive_mutex> guard(world.lock);
    LinearCastQuery q;
    // sweepableIn is asked first, and a false from either call ends the sweep before any object is
    // visited.
    if (!sweepableIn(collidable, m_world) || !prepareLinearCast(collidable, input, m_world->getCollisionFilter(), castCollector, startCollector, q))
        return;
    // The list is taken by value here because the collectors run inside the loop.
    const hkArray<hkpCollidable*> list = getOverlappingCollidables();
    for (const hkpCollidable* c : list) {
        const btCollisionObject* o = bulletObjectOf(c);
        if (!o)
            continue;
        linearCastObject(q, o);
        startPointsObject(world.world, q, const_cast<btCollisionObject*>(o));
    }
}

hkpShapePhantom::hkpShapePhantom(const hkpShape* shape, const hkTransform& transform) : hkpPhantom(shape), m_transform(transform)
{
    // The Bullet shape belongs to the kit shape's backend, and the ghost just points at it. The
    // reference taken by the base constructor is what keeps it alive.
    if (shape)
        getBackend()->ghost.setCollisionShape(shape->getBackend()->shape);
    getBackend()->ghost.setWorldTransform(toBt(transform));
}

void hkpShapePhantom::setTransform(const hkTransform& transform)
{
    // Both copies of the transform are set before placementChanged, which takes the ghost's box
    // from the new placement.
    m_transform = transform;
    getBackend()->ghost.setWorldTransform(toBt(transform));
    placementChanged();
}

void hkpShapePhantom::setPosition(const hkVector4& position, hkReal)
{
    // The rotation is kept and the fourth component of the position is dropped. The second
    // argument is not used.
    hkTransform t = m_transform;
    t.setTranslation(hkVector4(position(0), position(1), position(2), 0.0f));
    setTransform(t);
}

void hkpShapePhantom::calcAabb(hkAabb& out) const
{
    if (const hkpShape* shape = getCollidable()->getShape()) {
        shape->getAabb(m_transform, 0.0f, out);
        return;
    }
    // Without a shape the result is a box of no size at the phantom's position.
    out.m_min = m_transform.getTranslation();
    out.m_max = m_transform.getTranslation();
}

void hkpShapePhantom::setShape(const hkpShape* shape)
{
    if (!shape)
        return;
    // The new shape is referenced before the old one is released. If both are the same shape and
    // the phantom holds its last reference, the other order would destroy it here.
    shape->addReference();
    if (m_collidable.m_shape)
        m_collidable.m_shape->removeReference();
    m_collidable.m_shape = shape;
    getBackend()->ghost.setCollisionShape(shape->getBackend()->shape);
    placementChanged();
}

void hkpShapePhantom::getClosestPoints(hkpCdPointCollector& collector, const hkpCollisionInput* input)
{
    // Without a world the collector is left as it is. A null input means the world's own collision
    // input is used; getPenetrations follows the same rules.
    if (m_world)
        m_world->getClosestPoints(getCollidable(), input ? *input : *m_world->getCollisionInput(), collector);
}

void hkpShapePhantom::getPenetrations(hkpCdBodyPairCollector& collector, const hkpCollisionInput* input)
{
    if (m_world)
        m_world->getPenetrations(getCollidable(), input ? *input : *m_world->getCollisionInput(), collector);
}

void hkpShapePhantom::setPositionAndLinearCast(const hkVector4& position, const hkpLinearCastInput& input,
                                               hkpCdPointCollector& castCollector, hkpCdPointCollector* startCollector)
{
    // The move comes first, so the sweep starts from the new position. It can run overlap
    // listeners, and the world is tested only afterwards.
    setPosition(position);
    if (m_world)
        m_world->linearCast(getCollidable(), input, castCollector, startCollector);
}

hkpSimpleShapePhantom::hkpSimpleShapePhantom(const hkpShape* shape, const hkTransform& transform, hkUint32 collisionFilterInfo)
    : hkpShapePhantom(shape, transform)
{
    m_collidable.setCollisionFilterInfo(collisionFilterInfo);
}

// ---- the world's phantoms ---------------------------------------------------------------------

hkpPhantom* hkpWorld::addPhantom(hkpPhantom* phantom)
{
    // A phantom can be in one world at a time: one that is already in a world, even this one, is
    // refused with null and gains no reference.
    if (!phantom || phantom->m_world)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_backend->lock);
    // Bullet reports pairs to ghost objects only through this callback, so it must be installed
    // before the first ghost goes in. The pair cache keeps a bare pointer and the backend owns the
    // object.
    if (!m_backend->ghostPairs) {
        m_backend->ghostPairs = std::make_unique<btGhostPairCallback>();
        m_backend->broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(m_backend->ghostPairs.get());
    }
    phantom->addReference();
    // Set before the ghost is added, since adding it can create pairs at once and the listeners
    // told of them may ask the phantom for its world.
    phantom->m_world = this;
    m_backend->phantoms.push_back(phantom);
    KitGhost& ghost = phantom->getBackend()->ghost;
    m_backend->world.addCollisionObject(&ghost, btBroadphaseProxy::SensorTrigger, btBroadphaseProxy::AllFilter);
    // Keeps Bullet from putting the ghost to sleep when it stays still.
    ghost.forceActivationState(DISABLE_DEACTIVATION);
    phantom->placementChanged();
    return phantom;
}

bool hkpWorld::removePhantom(hkpPhantom* phantom)
{
    if (!phantom || phantom->m_world != this)
        return false;
    std::lock_guard<std::recursive_mutex> guard(m_backend->lock);
    // Taking the ghost out ends its pairs, so overlapEnded runs here, while the phantom still has
    // its world and the reference that goes with it.
    m_backend->world.removeCollisionObject(&phantom->getBackend()->ghost);
    auto& phantoms = m_backend->phantoms;
    phantoms.erase(std::find(phantoms.begin(), phantoms.end(), phantom));
    phantom->m_world = nullptr;
    // This may destroy the phantom, so nothing below may touch it.
    phantom->removeReference();
    return true;
}

int hkpWorld::getNumPhantoms() const
{
    return static_cast<int>(m_backend->phantoms.size());
}

void hkpWorld::updateCollisionFilterOnPhantom(hkpPhantom* phantom, hkpUpdateCollectionFilterMode)
{
    if (!phantom || phantom->m_world != this)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_backend->lock);
    // The pairs are rebuilt with nobody told, then the list hears only what changed.
    hkpPhantomBackend* backend = phantom->getBackend();
    backend->notify = false;
    // Bullet destroys the proxy together with its pairs and creates a new one, so the filter is
    // asked afresh about everything the phantom meets.
    m_backend->world.refreshBroadphaseProxy(&backend->ghost);
    m_backend->broadphase.calculateOverlappingPairs(&m_backend->dispatcher);
    // Switched on before reconcile, which calls overlapStarted and overlapEnded directly. Its
    // listeners may move things, and those changes arrive through the ghost's hooks.
    backend->notify = true;
    hkpPhantomBackend::reconcile(phantom);
}
