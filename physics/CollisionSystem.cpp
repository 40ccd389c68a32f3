/*
 * Answers ray and swept-shape questions by asking the physics world, then the destruction hooks,
 * and folding either kind of hit into one CollisionResult. SetHooks and SetWorld come first:
 * without a world no cast has a world hit and sphere casts find nothing. Sphere casts share one
 * body, resized right before each sweep. The queue calls copy inputs into a locked table and
 * return a slot with a generation; ProcessDeferredQueries later runs the same immediate casts on
 * the stored inputs, and FetchQueryResult hands over an answer and frees its slot. Chains are
 * linked slots answered together through one query buffer.
 */
#include "physics/CollisionSystem.h"

#include "physics/CollisionTagger.h"

#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Base.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "JovTech/Core/LibJOV/JovMutex.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

using MorvekPhysics::CastHit;
using MorvekPhysics::CastInput;

namespace {

CollisionSystem* gInstalled = nullptr;
// A copy of the whole table, so the caller's own Hooks may go away after SetHooks. The gameTime
// member is a pointer read at each use, so the float behind it has to stay alive as long as these
// hooks are set.
CollisionSystem::Hooks gHooks;
MorvekPhysicsWorld_Havok* gWorld = nullptr;
// Owned here: made by the current world on the first sphere cast and deleted by SetWorld when the
// world changes.
MorvekPhysicsEntity_Base* gCastSphere = nullptr;
CollisionSystem::CastTrace gCastTrace = nullptr;

void Trace(const CastInput& input)
{
    if (gCastTrace)
        gCastTrace(input);
}

// Leaves w out, so points whose fourth components differ still measure correctly: from (0, 0, 0)
// to (3, 4, 0) is 5 whatever w holds.
float Distance(const VintraMath::Vec4& a, const VintraMath::Vec4& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Forces w to 1 so that a hit position can serve as the end point of a shortened cast, whatever
// its fourth component holds.
VintraMath::Vec4 Point(const VintraMath::Vec4& v) { return VintraMath::Vec4(v.x, v.y, v.z, 1.0f); }

// An entity takes precedence over a character. A hit with neither, or one whose hook is null,
// still counts as a hit but has a null ren, so users of a result test ren before using it.
Morvek::Ren* RenOfHit(const CastHit& hit)
{
    if (hit.entity)
        return gHooks.renOfEntity ? gHooks.renOfEntity(hit.entity) : nullptr;
    if (hit.character)
        return gHooks.renOfCharacter ? gHooks.renOfCharacter(hit.character) : nullptr;
    return nullptr;
}

Morvek::Ren* RenOfHandle(uint32_t renId) { return gHooks.renOfHandle ? gHooks.renOfHandle(renId) : nullptr; }

// Fits swept shapes as it stands: the distance is measured from the cast's start to the hit
// position, not to the contact point. The ray casts overwrite contactPoint afterwards.
void FillFromWorld(const CastInput& input, const CastHit& hit, CollisionSystem::CollisionResult& out)
{
    out.position = hit.position;
    out.normal = hit.normal;
    out.contactPoint = hit.contactPoint;
    out.entity = hit.entity;
    out.character = hit.character;
    out.ren = RenOfHit(hit);
    out.distance = Distance(hit.position, input.from);
}

// Keeps the distance the hook reported and clears entity and character, because a ray's answer
// names the object by its Ren alone. Callers that want something else overwrite the fields after
// this call.
void FillFromDestructible(const CollisionSystem::DestructibleHit& hit, CollisionSystem::CollisionResult& out)
{
    out.position = hit.position;
    out.normal = hit.normal;
    out.contactPoint = hit.contactPoint;
    out.distance = hit.distance;
    out.entity = nullptr;
    out.character = nullptr;
    out.ren = RenOfHandle(hit.renId);
}

// The buffers of the all-hit casts, one set per thread so that no cast
// allocates. A thread's set is made on its first all-hit cast: kept in the
// thread's own storage it would take its size out of every thread's stack.
struct CastBuffers {
    CastHit hits[CollisionSystem::kHitBufferSize];
    float distances[CollisionSystem::kHitBufferSize];
    CollisionSystem::DestructibleHit destructible[CollisionSystem::kHitBufferSize];
};

// The set belongs to the calling thread and the next all-hit cast on that thread overwrites it, so
// hits are copied into the caller's array before a cast returns and no reference is kept.
CastBuffers& Buffers()
{
    thread_local std::unique_ptr<CastBuffers> buffers;
    if (!buffers)
        buffers = std::make_unique<CastBuffers>();
    return *buffers;
}

// Gives null for an entity of another class, which is why callers test the result before using the
// Havok-only calls.
MorvekPhysicsEntity_Havok* KitEntity(MorvekPhysicsEntity_Base* entity)
{
    return dynamic_cast<MorvekPhysicsEntity_Havok*>(entity);
}

// Grows a box to take in one point. Callers start with lo at FLT_MAX and hi at -FLT_MAX, so the
// first point sets both corners: (1, 5, 0) and then (4, 2, 0) leave lo at (1, 2, 0) and hi at (4,
// 5, 0).
void ExtendBox(float lo[3], float hi[3], const VintraMath::Vec4& p)
{
    const float v[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
        lo[i] = std::min(lo[i], v[i]);
        hi[i] = std::max(hi[i], v[i]);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Set-up

void CollisionSystem::SetHooks(const Hooks& hooks) { gHooks = hooks; }
const CollisionSystem::Hooks& CollisionSystem::GetHooks() { return gHooks; }

void CollisionSystem::SetWorld(MorvekPhysicsWorld_Havok* world)
{
    // Setting the same world again keeps the cast sphere. For a different one the sphere is
    // deleted before gWorld changes, since it was created by the old world; the next sphere cast
    // makes a new one.
    if (world == gWorld)
        return;
    delete gCastSphere;
    gCastSphere = nullptr;
    gWorld = world;
}

MorvekPhysicsWorld_Havok* CollisionSystem::GetWorld() { return gWorld; }
void CollisionSystem::SetCastTrace(CastTrace trace) { gCastTrace = trace; }
MorvekPhysicsEntity_Base* CollisionSystem::GetCastSphere() { return gCastSphere; }

void CollisionSystem::SetCastSphereRadius(float radius)
{
    // There is one sphere for all sphere casts, so a radius holds only until the next call. Each
    // cast therefore sets its own radius immediately before sweeping instead of relying on an
    // earlier value.
    if (gCastSphere) {
        if (MorvekPhysicsEntity_Havok* entity = KitEntity(gCastSphere))
            entity->SetSphereRadius(radius);
        return;
    }
    // Without a world no sphere can be made and gCastSphere stays null. The sphere casts take that
    // as a miss, so callers need no world test of their own.
    if (gWorld == nullptr)
        return;
    MorvekPhysics::SphereShapeDesc shape;
    shape.radius = radius;
    gCastSphere = gWorld->CreateSphereBody(false, shape, VintraMath::Vec4(0.0f, 0.0f, 0.0f, 1.0f));
    // The sphere is swept as a question put to the world, never one of its
    // bodies: held in the world, its placing at each sweep's start moved it
    // through the broad phase, and the steps after a sweep differed from
    // those without one. Out of the world, keyframed and with empty words.
    if (MorvekPhysicsEntity_Havok* entity = KitEntity(gCastSphere)) {
        if (entity->GetWorld() != nullptr)
            gWorld->RemoveEntity(entity);
        entity->MakeKeyframed();
        entity->SetTypeFlags(0);
        entity->SetCollisionFlags(0, false);
    }
}

// ---------------------------------------------------------------------------
// Immediate casts

bool CollisionSystem::RayCastClosest(const CastInput& input, CollisionResult& out)
{
    // The trace runs before the world is tested, so it also sees a cast made while no world is
    // set.
    Trace(input);
    CastHit hit;
    float distance = 0.0f;
    const bool worldHit = gWorld && gWorld->CastRayClosest(input, hit, &distance);

    uint32_t word = input.collisionWord;
    // Works on a local word because the input is const. Either ask bit adds the approximate
    // category, and a caller may also have set category bits directly; the test below accepts both
    // ways.
    if (word & (kDestructibleAsk1 | kDestructibleAsk4))
        word |= MorvekCollisionFlags::kDMMTetApprox;
    if ((word & kDestructibleCategories) && gHooks.destructibleRay) {
        // Cast only up to the world hit, so a destructible object in front
        // of it wins and one behind it is never seen.
        CastInput copy = input;
        copy.collisionWord = word;
        if (worldHit) {
            const VintraMath::Vec4 end = Point(hit.position);
            copy.SetFromTo(&input.from.x, &end.x, "RayCastClosest");
        }
        DestructibleHit found;
        if (gHooks.destructibleRay(copy, kDestructibleRayObjectClass, found)) {
            FillFromDestructible(found, out);
            // Replaces the handle lookup made by FillFromDestructible with a lookup by table slot,
            // which is the low 16 bits of the id: 0x00030012 gives slot 0x12, or 18. With no
            // renOfSlot hook the ren is null even if the handle lookup found one.
            out.ren = gHooks.renOfSlot ? gHooks.renOfSlot(found.renId & 0xFFFF) : nullptr;
            return true;
        }
    }
    // On a miss out is left exactly as the caller passed it, so only the return value tells
    // whether it holds an answer.
    if (!worldHit)
        return false;
    FillFromWorld(input, hit, out);
    // A ray has no extent, so its contact point is the hit position. The distance is the one the
    // world reported, in place of the length measured by FillFromWorld.
    out.contactPoint = hit.position;
    out.distance = distance;
    return true;
}

// Sweeps input.sweptEntity through the world, then asks for a destructible object on the way to
// the world hit. The input is used as working space: its segment is shortened and its collision
// word widened for the hooks, and both are put back before the result is filled in.
bool CollisionSystem::SweptShapeCheckClosest(CastInput& input, CollisionResult& out)
{
    Trace(input);
    CastHit hit;
    float distance = 0.0f;
    const bool worldHit = gWorld && gWorld->LinearCastClosest(input, hit, &distance);
    // The flag ends the search only when the world was hit. After a world miss the destructible
    // query below still runs over the full segment.
    if (worldHit && (input.flags & MorvekPhysics::CastFlags::kWorldHitOnly)) {
        FillFromWorld(input, hit, out);
        return true;
    }

    // Copied before SetFromTo rewrites the segment. The caller may use the input again, and the
    // distance further down is measured from its start.
    const VintraMath::Vec4 from = input.from, to = input.to;
    if (worldHit) {
        const VintraMath::Vec4 end = Point(hit.position);
        input.SetFromTo(&from.x, &end.x, "SweptShapeCheckClosest");
    }

    DestructibleHit found;
    bool destructibleHit = false;
    // The shape query comes first and only one of the two runs. The ray along the sweep's path
    // serves when the shape bits are clear or the shape hook is null, and it needs one of its own
    // ask bits as well.
    if ((input.collisionWord & (kDestructibleAsk2 | kDestructibleAsk3 | MorvekCollisionFlags::kDMMBoundingBox)) &&
        gHooks.destructibleShape) {
        destructibleHit = gHooks.destructibleShape(input, &found, 1) == 1;
    } else if ((input.collisionWord & (kDestructibleAsk1 | kDestructibleAsk4)) && gHooks.destructibleRay) {
        const uint32_t saved = input.collisionWord;
        // The exact category is added for this one call and the saved word put back after it, so a
        // reused input does not gather category bits.
        input.collisionWord |= MorvekCollisionFlags::kDMMTetExact;
        destructibleHit = gHooks.destructibleRay(input, kDestructibleRayObjectClass, found);
        input.collisionWord = saved;
    }
    if (worldHit) {
        input.from = from;
        input.to = to;
    }

    if (destructibleHit) {
        FillFromDestructible(found, out);
        // FillFromDestructible has just cleared these two, and a sweep reports them, so they are
        // set after it. The distance is measured afresh as well, from the restored start to the
        // hit position.
        out.entity = found.entity;
        out.character = found.character;
        out.distance = Distance(out.position, input.from);
        return true;
    }
    if (worldHit) {
        FillFromWorld(input, hit, out);
        return true;
    }
    // A miss clears the pointers, so no object from an earlier cast is mistaken for a hit.
    // Position, normal and distance keep whatever out held before.
    out.ren = nullptr;
    out.entity = nullptr;
    out.character = nullptr;
    return false;
}

bool CollisionSystem::SphereCastClosest(CastInput& input, float radius, CollisionResult& out)
{
    SetCastSphereRadius(radius);
    // The shared sphere is lent to the input for one sweep and taken off again below, because
    // SetWorld may delete it while the caller still keeps the input. With no sphere the cast is a
    // miss and out stays untouched.
    input.sweptEntity = gCastSphere;
    const bool hit = gCastSphere && SweptShapeCheckClosest(input, out);
    input.sweptEntity = nullptr;
    return hit;
}

unsigned CollisionSystem::RayCastAll(CastInput& input, CollisionResult* out, unsigned capacity)
{
    Trace(input);
    if (out == nullptr || capacity == 0)
        return 0;
    CastBuffers& buffers = Buffers();
    // World hits are limited by both the caller's array and the thread's buffer: a capacity of
    // 1000 asks for 512, a capacity of 20 asks for 20.
    int count = int(std::min<unsigned>(capacity, kHitBufferSize));
    if (!(gWorld && gWorld->CastRayAll(input, count, buffers.hits, buffers.distances)))
        count = 0;
    unsigned results = 0;
    for (int i = 0; i < count; ++i) {
        FillFromWorld(input, buffers.hits[i], out[results]);
        out[results].contactPoint = buffers.hits[i].position;
        ++results;
    }

    const uint32_t saved = input.collisionWord;
    // With both bits set the first branch wins and only the approximate category is added. The
    // caller's own word is put back before returning.
    if (input.collisionWord & kDestructibleAsk4)
        input.collisionWord |= MorvekCollisionFlags::kDMMTetApprox;
    else if (input.collisionWord & kDestructibleAsk1)
        input.collisionWord |= MorvekCollisionFlags::kDMMTetExact;
    // At most one destructible hit is added, after the world hits and not sorted in among them.
    // When world hits have filled the array the hook is not asked at all.
    if ((input.collisionWord & kDestructibleCategories) && results < capacity && gHooks.destructibleRay) {
        CastInput copy = input;
        DestructibleHit found;
        if (gHooks.destructibleRay(copy, kDestructibleRayObjectClass, found))
            FillFromDestructible(found, out[results++]);
    }
    input.collisionWord = saved;
    return results;
}

unsigned CollisionSystem::ShapeCastAll(CastInput& input, CollisionResult* out, unsigned capacity)
{
    Trace(input);
    // Too large a capacity is refused, not cut down as in RayCastAll: 511 is accepted and 512
    // returns 0 without casting. SphereCastAll and deferred all-hit sphere queries come through
    // here and have the same limit.
    if (capacity > kHitBufferSize - 1 || out == nullptr || capacity == 0)
        return 0;
    CastBuffers& buffers = Buffers();
    int count = int(capacity);
    if (!(gWorld && gWorld->LinearCastAll(input, count, buffers.hits, buffers.distances)))
        count = 0;
    unsigned results = 0;
    for (int i = 0; i < count; ++i)
        FillFromWorld(input, buffers.hits[i], out[results++]);

    if ((input.collisionWord & (kDestructibleAsk2 | kDestructibleAsk3 | kDestructibleAsk1)) && results < capacity &&
        gHooks.destructibleShape) {
        const int room = int(capacity - results);
        // The hook's count is clamped before it is used as a loop bound, so a negative count adds
        // nothing and one above the room left cannot run past the caller's array.
        const int found = std::clamp(gHooks.destructibleShape(input, buffers.destructible, room), 0, room);
        for (int i = 0; i < found; ++i) {
            CollisionResult& r = out[results++];
            FillFromDestructible(buffers.destructible[i], r);
            // Destructible hits from a sweep all carry distance 0, so this field cannot order them
            // against the world hits before them.
            r.distance = 0.0f;
        }
    }
    return results;
}

unsigned CollisionSystem::SphereCastAll(CastInput& input, float radius, CollisionResult* out, unsigned capacity)
{
    SetCastSphereRadius(radius);
    input.sweptEntity = gCastSphere;
    const unsigned count = gCastSphere ? ShapeCastAll(input, out, capacity) : 0;
    input.sweptEntity = nullptr;
    return count;
}

bool CollisionSystem::RayCastClosestBatch(CastInput* const* inputs, CollisionResult* const* out, uint8_t* hits,
                                          int count)
{
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int i = 0; i < count; ++i) {
        ExtendBox(lo, hi, inputs[i]->from);
        ExtendBox(lo, hi, inputs[i]->to);
    }
    // Each cast takes the world's query lock and then the world lock, so the
    // batch holds neither across its casts: holding the world lock here would
    // take the two in the opposite order.
    hkpBroadPhaseAabbCache* buffer = gWorld && count > 0 ? gWorld->AllocQueryBuffer(lo, hi) : nullptr;
    for (int i = 0; i < count; ++i) {
        // The shared buffer is freed after the loop, so each input gets its own pointer back and
        // none is left holding freed memory.
        hkpBroadPhaseAabbCache* const own = inputs[i]->queryBuffer;
        inputs[i]->queryBuffer = buffer;
        hits[i] = RayCastClosest(*inputs[i], *out[i]) ? 1 : 0;
        inputs[i]->queryBuffer = own;
    }
    if (buffer)
        gWorld->FreeQueryBuffer(buffer);
    return true;
}

// ---------------------------------------------------------------------------
// Ignored Rens

void CastInput::IgnoreRen(uint32_t ren, CastInput& input, bool withAttachments)
{
    if (RenOfHandle(ren) != nullptr) {
        // A full list takes nothing more, and nothing attached below: that
        // also ends a cycle of attachments the list can no longer record.
        if (input.ignoredRenCount >= kMaxIgnored)
            return;
        input.ignoredRens[input.ignoredRenCount++] = ren;
    }
    // Reached for a handle that finds no Ren too: nothing is recorded for it, but its attachments
    // are still asked for.
    if (withAttachments)
        IgnoreAttachedRens(ren, input);
}

// Calls IgnoreRen for each attachment, which calls back here for the next level down. Listed
// handles are skipped, so if A and B are attached to each other and A is recorded first, B is
// added and A is then passed over. Each step down normally fills a list entry, so the list's size
// also limits the depth.
void CastInput::IgnoreAttachedRens(uint32_t ren, CastInput& input)
{
    if (gHooks.attachedRens == nullptr)
        return;
    uint32_t attached[kMaxIgnored];
    const int count = std::clamp(gHooks.attachedRens(ren, attached, kMaxIgnored), 0, int(kMaxIgnored));
    for (int i = 0; i < count; ++i) {
        const uint32_t other = attached[i];
        if (other == 0 || std::find(input.ignoredRens, input.ignoredRens + input.ignoredRenCount, other) !=
                              input.ignoredRens + input.ignoredRenCount)
            continue;
        if (RenOfHandle(other) && gHooks.hasPhysics && gHooks.hasPhysics(other))
            IgnoreRen(other, input, true);
    }
}

// ---------------------------------------------------------------------------
// Deferred queries

namespace {

// One query's state from queueing to fetching. The array belongs to the query's owner and is
// written when the query is answered, so it has to stay alive until then or until the query is
// cancelled. A capacity of 0 means a closest-hit query, answered in result.closest.
struct DeferredSlot {
    float radius = 0.0f;
    CollisionSystem::CollisionResult* array = nullptr;
    uint32_t capacity = 0;
    const char* name = "";
    int32_t inputIndex = 0;
    float queuedTime = FLT_MAX;
    int32_t generation = -1;
    int32_t next = -1;
    int32_t chainHead = -1;        // the head's slot for chain members and heads
    int32_t chainGeneration = -1;  // the head's generation when the chain was queued
    uint8_t kind = CollisionSystem::kDeferredEmpty;
    bool inUse = false;
    CollisionSystem::DeferredResult result;
};

// What a free slot's input holds. Queue overwrites the whole input, so these values do not reach a
// queued cast.
CastInput DefaultInput()
{
    CastInput input;
    input.range = 100.0f;
    input.flags = MorvekPhysics::CastFlags::kWorldHitOnly;
    return input;
}

// The used count is a high-water mark: slots below it may be free, slots from it on have not been
// handed out, and it does not go down. Public calls take the lock and then call others that take
// it again on the same thread, so the mutex has to allow re-entry.
struct DeferredTable {
    DeferredSlot slots[CollisionSystem::kMaxDeferredQueries];
    CastInput inputs[CollisionSystem::kMaxDeferredQueries];
    uint32_t used = 0;
    int32_t generation = 0;
    jov_mutex_t lock;

    DeferredTable()
    {
        const CastInput fresh = DefaultInput();
        for (CastInput& input : inputs)
            input = fresh;
        jov_mutex_init(&lock);
    }
};

DeferredTable& Table()
{
    static DeferredTable table;
    return table;
}

float GameTime() { return gHooks.gameTime ? *gHooks.gameTime : 0.0f; }

// Puts the slot back to its defaults, with generation -1 and inUse false, which turns every handle
// to it invalid at once. The caller holds the table's lock.
void Release(DeferredTable& table, int index)
{
    table.inputs[index] = DefaultInput();
    table.slots[index] = DeferredSlot();
    table.slots[index].inputIndex = index;
}

int Allocate(DeferredTable& table)
{
    int index = -1;
    for (uint32_t i = 0; i < table.used; ++i)
        if (!table.slots[i].inUse) {
            index = int(i);
            break;
        }
    // With no free slot below the mark the table grows by one. Once all 200 are in use, slot 199
    // is taken over: its query is dropped, and the new generation makes the old owner's handle
    // invalid.
    if (index < 0)
        index = table.used < uint32_t(CollisionSystem::kMaxDeferredQueries) ? int(table.used++)
                                                                              : CollisionSystem::kMaxDeferredQueries - 1;
    Release(table, index);
    DeferredSlot& slot = table.slots[index];
    slot.inUse = true;
    slot.queuedTime = GameTime();
    slot.generation = ++table.generation;
    return index;
}

CollisionSystem::QueryHandle Queue(const CastInput& input, uint8_t kind, float radius,
                                   CollisionSystem::CollisionResult* array, unsigned capacity, const char* name)
{
    DeferredTable& table = Table();
    jov::AutoMutex hold(table.lock);
    const int index = Allocate(table);
    DeferredSlot& slot = table.slots[index];
    slot.kind = kind;
    slot.radius = radius;
    slot.array = array;
    // An all-hit query given a null array becomes a closest-hit query, because the capacity alone
    // decides between the two when it is answered.
    slot.capacity = array ? capacity : 0;
    slot.name = name ? name : "";
    table.inputs[index] = input;
    return {index, slot.generation};
}

// Checks head slot and generation together, since a head's slot can be reused by a later query.
// Slot 0 is ruled out because a chain's head takes the lowest free slot first, which puts its
// members above it.
bool SlotBelongsTo(const DeferredTable& table, int index, int head, int32_t generation)
{
    return index > 0 && index < int(table.used) && table.slots[index].inUse && table.slots[index].chainHead == head &&
           table.slots[index].chainGeneration == generation;
}

// The chain's members from its head, in order; false when one of them is
// gone (cancelled, expired or taken over by another query).
bool CollectChain(const DeferredTable& table, int head, int* members, int& count)
{
    const DeferredSlot& first = table.slots[head];
    count = 0;
    members[count++] = head;
    // Links follow slot numbers and end at -1. Each is checked before it is followed: with a chain
    // in slots 3, 4 and 5, cancelling 4 resets that slot while 3 still links to it, so the walk
    // stops there and reports the chain as broken.
    for (int link = first.next; link > 0; link = table.slots[link].next) {
        if (!SlotBelongsTo(table, link, head, first.generation) || count >= CollisionSystem::kMaxDeferredQueries)
            return false;
        members[count++] = link;
    }
    return true;
}

// A chain that cannot be answered gives up every member still in it, so
// their owners see invalid handles instead of waiting for ever.
void ReleaseChain(DeferredTable& table, int head)
{
    const int32_t generation = table.slots[head].generation;
    for (uint32_t i = 0; i < table.used; ++i)
        if (int(i) != head && SlotBelongsTo(table, int(i), head, generation))
            Release(table, int(i));
    Release(table, head);
}

template <typename Input>
bool QueueChain(Input inputAt, const float* const* radii, bool withRadii, CollisionSystem::QueryHandle* const* handles,
                int count, uint8_t headKind, uint8_t memberKind, const char* name)
{
    if (handles == nullptr)
        return false;
    DeferredTable& table = Table();
    // Held over the whole chain, although Queue locks again for each cast, so no other thread can
    // take slots in between or process a chain that is only half linked.
    jov::AutoMutex hold(table.lock);
    int previous = -1, head = -1;
    int32_t headGeneration = -1;
    for (int i = 0; i < count; ++i) {
        const float radius = withRadii && radii && radii[i] ? *radii[i] : 0.0f;
        const CollisionSystem::QueryHandle handle =
            Queue(inputAt(i), i == 0 ? headKind : memberKind, radius, nullptr, 0, name);
        if (i == 0) {
            head = handle.slot;
            headGeneration = handle.generation;
        }
        DeferredSlot& slot = table.slots[handle.slot];
        slot.chainHead = head;
        slot.chainGeneration = headGeneration;
        if (previous >= 0 && table.slots[previous].inUse && table.slots[previous].chainGeneration == headGeneration)
            table.slots[previous].next = handle.slot;
        previous = handle.slot;
        // A null entry still queues its cast, but nobody can fetch the answer, which then stays
        // until its lifetime runs out.
        if (handles[i])
            *handles[i] = handle;
    }
    return true;
}

// Runs the matching immediate cast on the stored input. The query is marked done even when there
// is no world or no sphere, so its owner gets a miss and does not wait for ever.
void AnswerSingle(DeferredTable& table, int index)
{
    DeferredSlot& slot = table.slots[index];
    CastInput& input = table.inputs[index];
    CollisionSystem::DeferredResult& result = slot.result;
    if (slot.kind == CollisionSystem::kDeferredSphere) {
        CollisionSystem::SetCastSphereRadius(slot.radius);
        input.sweptEntity = CollisionSystem::GetCastSphere();
        if (slot.capacity > 0) {
            result.hitCount = input.sweptEntity ? int32_t(CollisionSystem::ShapeCastAll(input, slot.array, slot.capacity)) : 0;
            result.hit = result.hitCount > 0;
        } else {
            result.hit = input.sweptEntity && CollisionSystem::SweptShapeCheckClosest(input, result.closest);
        }
        input.sweptEntity = nullptr;
    } else if (slot.capacity > 0) {
        result.hitCount = int32_t(CollisionSystem::RayCastAll(input, slot.array, slot.capacity));
        result.hit = result.hitCount > 0;
    } else {
        result.hit = CollisionSystem::RayCastClosest(input, result.closest);
    }
    result.done = true;
}

// Points the batch straight at the stored inputs and closest results, so only the hit flags need
// copying back. The local arrays are as long as the table, and CollectChain keeps count within
// that.
void AnswerRayChain(DeferredTable& table, const int* members, int count)
{
    CastInput* inputs[CollisionSystem::kMaxDeferredQueries];
    CollisionSystem::CollisionResult* results[CollisionSystem::kMaxDeferredQueries];
    uint8_t hits[CollisionSystem::kMaxDeferredQueries] = {};
    for (int i = 0; i < count; ++i) {
        inputs[i] = &table.inputs[members[i]];
        results[i] = &table.slots[members[i]].result.closest;
    }
    CollisionSystem::RayCastClosestBatch(inputs, results, hits, count);
    for (int i = 0; i < count; ++i) {
        table.slots[members[i]].result.hit = hits[i] != 0;
        table.slots[members[i]].result.done = true;
    }
}

void AnswerSphereChain(DeferredTable& table, const int* members, int count)
{
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int i = 0; i < count; ++i) {
        ExtendBox(lo, hi, table.inputs[members[i]].from);
        ExtendBox(lo, hi, table.inputs[members[i]].to);
    }
    // As in the ray batch, the world lock is left to each cast.
    MorvekPhysicsWorld_Havok* world = CollisionSystem::GetWorld();
    hkpBroadPhaseAabbCache* buffer = world ? world->AllocQueryBuffer(lo, hi) : nullptr;
    for (int i = 0; i < count; ++i) {
        DeferredSlot& slot = table.slots[members[i]];
        CastInput& input = table.inputs[members[i]];
        // Members may have different radii while sharing one sphere, so it is resized before each
        // sweep and cannot be prepared once for the chain.
        CollisionSystem::SetCastSphereRadius(slot.radius);
        input.sweptEntity = CollisionSystem::GetCastSphere();
        input.queryBuffer = buffer;
        slot.result.hit = input.sweptEntity && CollisionSystem::SweptShapeCheckClosest(input, slot.result.closest);
        slot.result.done = true;
        input.queryBuffer = nullptr;
        input.sweptEntity = nullptr;
    }
    if (buffer)
        world->FreeQueryBuffer(buffer);
}

} // namespace

CollisionSystem::QueryHandle CollisionSystem::QueueRayCast(const CastInput& input, const char* name)
{
    return Queue(input, kDeferredRay, 0.0f, nullptr, 0, name);
}

CollisionSystem::QueryHandle CollisionSystem::QueueRayCastAll(const CastInput& input, CollisionResult* out,
                                                              unsigned capacity, const char* name)
{
    return Queue(input, kDeferredRay, 0.0f, out, capacity, name);
}

CollisionSystem::QueryHandle CollisionSystem::QueueSphereCast(const CastInput& input, float radius, const char* name)
{
    return Queue(input, kDeferredSphere, radius, nullptr, 0, name);
}

CollisionSystem::QueryHandle CollisionSystem::QueueSphereCastAll(const CastInput& input, float radius,
                                                                 CollisionResult* out, unsigned capacity,
                                                                 const char* name)
{
    return Queue(input, kDeferredSphere, radius, out, capacity, name);
}

bool CollisionSystem::QueueRayCastChain(const CastInput* const* inputs, QueryHandle* const* handles, int count,
                                        const char* name)
{
    return QueueChain([inputs](int i) -> const CastInput& { return *inputs[i]; }, nullptr, false, handles, count,
                      kDeferredRayChainHead, kDeferredRayChainMember, name);
}

bool CollisionSystem::QueueSphereCastChain(const CastInput* const* inputs, const float* const* radii,
                                           QueryHandle* const* handles, int count, const char* name)
{
    return QueueChain([inputs](int i) -> const CastInput& { return *inputs[i]; }, radii, true, handles, count,
                      kDeferredSphereChainHead, kDeferredSphereChainMember, name);
}

bool CollisionSystem::QueueSphereCastChain(const CastInput* inputs, const float* radii, QueryHandle* handles,
                                           int count, const char* name)
{
    if (handles == nullptr)
        return false;
    // These arrays live only for this call. That is enough, because Queue copies each input and
    // QueueChain reads the radii and writes the handles before it returns.
    const float* radiusOf[kMaxDeferredQueries];
    QueryHandle* handleOf[kMaxDeferredQueries];
    const CastInput* inputOf[kMaxDeferredQueries];
    DeferredTable& table = Table();
    jov::AutoMutex hold(table.lock);
    // Longer chains than the table would take over their own slots; they go
    // in pieces of the table's size, each its own chain.
    for (int start = 0; start < count; start += kMaxDeferredQueries) {
        const int n = std::min(count - start, int(kMaxDeferredQueries));
        for (int i = 0; i < n; ++i) {
            radiusOf[i] = radii ? &radii[start + i] : nullptr;
            handleOf[i] = &handles[start + i];
            inputOf[i] = &inputs[start + i];
        }
        QueueSphereCastChain(inputOf, radii ? radiusOf : nullptr, handleOf, n, name);
    }
    return true;
}

bool CollisionSystem::IsQueryValid(const QueryHandle* handle)
{
    if (handle == nullptr)
        return false;
    DeferredTable& table = Table();
    jov::AutoMutex hold(table.lock);
    // The unsigned conversion turns a default handle's slot of -1 into 4294967295, which fails the
    // bound test, so one comparison covers negative and too large slots. The generation then tells
    // this query from a later one in the same slot.
    const uint32_t index = uint32_t(handle->slot);
    return index < table.used && table.slots[index].inUse && table.slots[index].generation == handle->generation;
}

bool CollisionSystem::IsQueryDone(const QueryHandle* handle)
{
    DeferredTable& table = Table();
    jov::AutoMutex hold(table.lock);
    // Validity is tested first because it covers a null handle and a bad slot; only then may the
    // handle be used as an index.
    return IsQueryValid(handle) && table.slots[handle->slot].result.done;
}

bool CollisionSystem::FetchQueryResult(const QueryHandle* handle, int, DeferredResult* out)
{
    DeferredTable& table = Table();
    jov::AutoMutex hold(table.lock);
    if (!IsQueryDone(handle))
        return false;
    if (out)
        *out = table.slots[handle->slot].result;
    // An answer can be fetched once: the slot is freed even if out is null, and a second fetch
    // with the same handle returns false. True means that the query was answered, not that it hit;
    // the hit flag in the result tells that.
    Release(table, handle->slot);
    return true;
}

bool CollisionSystem::CancelQuery(const QueryHandle* handle)
{
    DeferredTable& table = Table();
    jov::AutoMutex hold(table.lock);
    if (!IsQueryValid(handle))
        return false;
    // Cancelling one cast of a chain still waiting for its answer gives up the others too, because
    // the next pass finds the chain broken and releases it whole.
    Release(table, handle->slot);
    return true;
}

void CollisionSystem::ProcessDeferredQueries()
{
    DeferredTable& table = Table();
    // Held until the last cast is answered, so another thread that queues or fetches waits for the
    // entire pass.
    jov::AutoMutex hold(table.lock);
    const float now = GameTime();
    int members[kMaxDeferredQueries];
    for (uint32_t i = 0; i < table.used; ++i) {
        DeferredSlot& slot = table.slots[i];
        if (!slot.inUse)
            continue;
        // Tested before the kind, so an answered chain member survives after its head has been
        // fetched and freed. The lifetime counts from queueing: queued at 10.0, an answer is kept
        // at 10.05 and dropped by a pass at 10.15. With no game-time hook the clock stays at 0 and
        // answers do not expire.
        if (slot.result.done) {
            if (now > slot.queuedTime + kUnfetchedLifetime)
                Release(table, int(i));
            continue;
        }
        int count = 0;
        switch (slot.kind) {
        case kDeferredSphere:
        case kDeferredRay:
            AnswerSingle(table, int(i));
            break;
        case kDeferredRayChainHead:
        case kDeferredSphereChainHead:
            if (!CollectChain(table, int(i), members, count))
                ReleaseChain(table, int(i));
            else if (slot.kind == kDeferredRayChainHead)
                AnswerRayChain(table, members, count);
            else
                AnswerSphereChain(table, members, count);
            break;
        case kDeferredRayChainMember:
        case kDeferredSphereChainMember: {
            // Answered with its head; a member whose head is gone is let go.
            const int head = slot.chainHead;
            if (head < 0 || head >= int(table.used) || !table.slots[head].inUse ||
                table.slots[head].generation != slot.chainGeneration)
                Release(table, int(i));
            break;
        }
        default:
            Release(table, int(i));
            break;
        }
    }
}

int CollisionSystem::PendingQueryCount()
{
    DeferredTable& table = Table();
    jov::AutoMutex hold(table.lock);
    int count = 0;
    for (uint32_t i = 0; i < table.used; ++i)
        count += table.slots[i].inUse ? 1 : 0;
    return count;
}

void CollisionSystem::ResetDeferredQueries()
{
    DeferredTable& table = Table();
    jov::AutoMutex hold(table.lock);
    // The generation counter is left running, so an old handle cannot match a new query in its
    // slot: after generation 5 the next query gets 6, even in the same slot.
    for (uint32_t i = 0; i < table.used; ++i)
        Release(table, int(i));
}

// ---------------------------------------------------------------------------
// The engine's steps

CollisionSystem* CollisionSystem::Get()
{
    static CollisionSystem builtIn;
    return gInstalled ? gInstalled : &builtIn;
}

void CollisionSystem::Install(CollisionSystem* system)
{
    // Only the pointer is kept and nothing is deleted here, so the caller owns the system and must
    // keep it alive until another one, or null, is installed.
    gInstalled = system;
}

CollisionSystem::~CollisionSystem() = default;
void CollisionSystem::BeginFrame() { ProcessDeferredQueries(); }
// Empty because owners collect their answers themselves through FetchQueryResult.
void CollisionSystem::DeliverDeferredResults() {}
void CollisionSystem::InitPostWorldLoad() { Morvek::CollisionRenPool::Get().Fill(); }

// Leaves the world pointer and the deferred table alone; those change through SetWorld and
// ResetDeferredQueries.
void CollisionSystem::WorldUnLoad()
{
    Morvek::CollisionRenPool::Get().Reset();
    CollisionTagger::Get().Unload();
}

std::span<const jov::ServiceSlot> CollisionSystem::Hooks::Slots()
{
    // Static because the returned span only points at the rows. A hook added to Hooks needs its
    // own row here to be included.
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(::CollisionSystem::Hooks, renOfEntity),
        JOV_SERVICE_SLOT(::CollisionSystem::Hooks, renOfCharacter),
        JOV_SERVICE_SLOT(::CollisionSystem::Hooks, renOfHandle),
        JOV_SERVICE_SLOT(::CollisionSystem::Hooks, renOfSlot),
        JOV_SERVICE_SLOT(::CollisionSystem::Hooks, destructibleRay),
        JOV_SERVICE_SLOT(::CollisionSystem::Hooks, destructibleShape),
        JOV_SERVICE_SLOT(::CollisionSystem::Hooks, attachedRens),
        JOV_SERVICE_SLOT(::CollisionSystem::Hooks, hasPhysics),
        JOV_SERVICE_SLOT(::CollisionSystem::Hooks, gameTime),
    };
    return kSlots;
}
