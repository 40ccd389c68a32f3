// The node creator of the blocked-graph disabler: eight perimeter slots
// around a resting object, measured by deferred casts one state a frame,
// then turned into temporary nodes joined around the object and to the
// graph nearby, with cover points beside objects of cover height.

#include "game/locomotion/NavCompDisablerFromBlocked.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/base/EngineTime.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/CoverPointManager.h"
#include "game/locomotion/NavManager.h"
#include "game/player/PlayerManager.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace Morvek {

using VintraMath::Vec4;
using Creator = NavCompDisablerFromBlocked::NodeCreator;

namespace {

constexpr uint32_t kVerticalCastFlags = 5;
constexpr uint32_t kCastFlags = 0x400007;
constexpr float kProbeRadius = 0.5f;
// Added to every floor hit to get the working height of the casts. FinishNodeCreator subtracts it
// again to find the floor, so both uses must keep the same value.
constexpr float kGroundRaise = 0.8f;
constexpr float kTinySq = 1.1920929e-7f;  // 2^-23
constexpr int32_t kGraphMask = 0x3D3;      // blocked nodes still count as graph
constexpr float kOnGraphDistance = 0.8f;
constexpr float kCoverLow = 0.75f, kCoverHigh = 1.4f;
// On top of kGroundRaise this puts a temporary node 1.0 above the height its slot was measured
// from.
constexpr float kNodeRaise = 0.19999999f;
constexpr float kNotifyReach = 20.0f;
constexpr int kNotifyMaximum = 25;

MorvekPhysics::CastInput Input(const Vec4& from, const Vec4& to, uint32_t flags, const char* tag, RenID ignore)
{
    MorvekPhysics::CastInput input;  // filter words 4543 by default
    input.SetFromTo(Vec4(from.x, from.y, from.z, 1.0f), Vec4(to.x, to.y, to.z, 1.0f), tag);
    input.flags = flags;
    if (ignore != kNoRen)
        MorvekPhysics::CastInput::IgnoreRen(ignore, input, false);
    return input;
}

Vec4 Horizontal(const Vec4& v)
{
    const Vec4 flat(v.x, 0.0f, v.z, 0.0f);
    // The squared length is tested first so that a nearly vertical vector gives zero instead of a
    // division by almost nothing.
    return Dot3(flat, flat) < kTinySq ? Vec4() : Normalised(flat);
}

// The unit horizontal vector perpendicular to the line from a to b (zero for a short line).
Vec4 SideOf(const Vec4& a, const Vec4& b)
{
    const Vec4 line(b.x - a.x, 0.0f, b.z - a.z, 0.0f);
    if (Dot3(line, line) < kTinySq)
        return Vec4();
    // For a line from (0,0,0) to (0,0,2) this gives (-1,0,0). Callers offset their paired casts by
    // plus and minus this vector; when it is zero both casts run down the middle.
    return Normalised(Vec4(-line.z, 0.0f, line.x, 0.0f));  // line × up
}

Vec4 Point(float x, float y, float z) { return Vec4(x, y, z, 1.0f); }

// The casts of one state, queued as one chain, each answered into the query slot it names.
struct CastBatch {
    // Room for sixteen casts and no check in Add: the fullest states use two casts for each of
    // eight slots or eight joins, which is exactly sixteen.
    MorvekPhysics::CastInput inputs[Creator::kQueries];
    float radii[Creator::kQueries];
    int queryOf[Creator::kQueries];
    int count = 0;

    void Add(const MorvekPhysics::CastInput& input, float radius, int query)
    {
        inputs[count] = input;
        radii[count] = radius;
        // Dropped slots leave gaps, so the position in the batch differs from the query index;
        // this records where each answer belongs.
        queryOf[count++] = query;
    }
    // False when the collision system refused the chain; an empty batch queues nothing.
    bool Queue(CollisionSystem::QueryHandle* queries, bool spheres, const char* tag)
    {
        if (count == 0)
            return true;
        CollisionSystem::QueryHandle handles[Creator::kQueries];
        bool queued = false;
        if (spheres) {
            queued = CollisionSystem::QueueSphereCastChain(inputs, radii, handles, count, tag);
        } else {
            const MorvekPhysics::CastInput* inputOf[Creator::kQueries];
            CollisionSystem::QueryHandle* handleOf[Creator::kQueries];
            for (int k = 0; k < count; ++k) {
                inputOf[k] = &inputs[k];
                handleOf[k] = &handles[k];
            }
            queued = CollisionSystem::QueueRayCastChain(inputOf, handleOf, count, tag);
        }
        if (!queued)
            return false;
        // The handles are copied out only after the chain was accepted, so a refusal leaves the
        // caller's queries untouched.
        for (int k = 0; k < count; ++k)
            queries[queryOf[k]] = handles[k];
        return true;
    }
};

} // namespace

Creator::NodeCreator()
{
    for (NavCompHandle& handle : candidates)
        handle = kNoNavCompHandle;
    for (PerimeterSlot& slot : slots)
        std::fill(std::begin(slot.joined), std::end(slot.joined), kNoNavCompHandle);
    Reset();
}

Creator::~NodeCreator()
{
    Reset();
}

// Pending queries are cancelled before their handles are overwritten, since the handle is the only
// means here of reaching them. The joined and candidate handles stay in place but are unreachable
// with their counts at zero.
void Creator::Reset()
{
    state = kStart;
    ren = kNoRen;
    ground = Vec4();
    slotIndex = 0;
    candidateCount = 0;
    for (PerimeterSlot& slot : slots) {
        slot.active = false;
        slot.joinedCount = 0;
        slot.linkToNext = false;
    }
    for (CollisionSystem::QueryHandle& query : queries) {
        if (query.slot != -1)
            CollisionSystem::CancelQuery(&query);
        query = CollisionSystem::QueryHandle();
    }
}

void Creator::Start(const QueuedCreator& job)
{
    // Reset has to come first, because it clears the Ren that is set next.
    Reset();
    ren = job.ren;
    shape = job.shape;
}

bool Creator::Fetch(int query, CollisionSystem::DeferredResult& out)
{
    out = CollisionSystem::DeferredResult();
    const bool fetched = CollisionSystem::FetchQueryResult(&queries[query], CollisionSystem::kDeferredSphere, &out);
    // The handle is emptied whether or not the fetch worked. Update waits on handles with a slot
    // other than -1, and StepExternal reads an empty one as a test that was not made.
    queries[query] = CollisionSystem::QueryHandle();
    return fetched;
}

// A state's name tells which casts are outstanding, and the step run for it reads their answers
// and queues the next ones. Nothing runs until all queries are done. A step that returns false
// drops the whole job through Reset.
void Creator::Update(NavCompDisablerFromBlocked& owner)
{
    if (ren != kNoRen && !RenIsValid(ren)) {
        Reset();
        return;
    }
    // A finished job keeps its slots so that FinishNodeCreator can read them, though the check
    // above still resets it if its Ren goes.
    if (state == kDone || ren == kNoRen)
        return;
    // Every query the state waits for must still be there; one that went takes the job with it.
    bool waiting = false;
    for (const CollisionSystem::QueryHandle& query : queries) {
        if (query.slot == -1)
            continue;
        if (!CollisionSystem::IsQueryValid(&query)) {
            Reset();
            return;
        }
        waiting = waiting || !CollisionSystem::IsQueryDone(&query);
    }
    if (waiting)
        return;
    bool ok = true;
    switch (state) {
    case kStart: ok = StepGround(owner); break;
    case kGroundPending: ok = StepProbes(); break;
    case kProbesPending: ok = StepSurface(); break;
    case kSurfacePending: ok = StepFloor(); break;
    case kFloorPending: ok = StepSides(owner); break;
    case kSidesPending: ok = StepNeighbours(owner); break;
    case kNeighboursPending: ok = StepExternal(owner); break;
    // This state repeats, one active slot at a time, until SetupConnectExternal finds no slot
    // left.
    case kExternalPending: ok = StepExternal(owner); break;
    default: break;
    }
    if (!ok)
        Reset();
}

// State 0: the ground ray.
bool Creator::StepGround(NavCompDisablerFromBlocked&)
{
    const PhysicsComp* physics = gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(ren) : nullptr;
    Vec4 minimum, maximum;
    if (!physics || !physics->GetAabb(minimum, maximum))
        return false;
    // The object is left out: a ray starting inside its own box must not call the box the ground.
    const MorvekPhysics::CastInput input =
        Input(shape.centre, Point(shape.centre.x, minimum.y - 0.6f, shape.centre.z), kVerticalCastFlags, "Update", ren);
    queries[0] = CollisionSystem::QueueRayCast(input, "Update");
    state = kGroundPending;
    return true;
}

// State 1: the ground found, eight probes go out from it.
bool Creator::StepProbes()
{
    CollisionSystem::DeferredResult result;
    if (!Fetch(0, result))
        return false;
    if (!result.hit) {
        // Start left all slots inactive, so finishing here yields a job that creates nothing.
        state = kDone;  // hanging in the air: no nodes
        return true;
    }
    const Vec4& hit = result.closest.position;
    ground = Point(hit.x, hit.y + kGroundRaise, hit.z);
    const Vec4& A = shape.axisA;
    const Vec4& B = shape.axisB;
    const float a = shape.halfExtentA, b = shape.halfExtentB;
    // Even slots lie along the box axes and odd ones on the diagonals, each 45 degrees from the
    // next. Later steps rely on this ring order when they pair slot i with slot i + 1.
    const Vec4 directions[kSlots] = {
        B,
        Vec4(0.707f * B.x + 0.707f * A.x, 0.0f, 0.707f * B.z + 0.707f * A.z),
        A,
        Vec4(0.707f * A.x - 0.707f * B.x, 0.0f, 0.707f * A.z - 0.707f * B.z),
        Vec4(-B.x, 0.0f, -B.z),
        Vec4(-0.707f * B.x - 0.707f * A.x, 0.0f, -0.707f * B.z - 0.707f * A.z),
        Vec4(-A.x, 0.0f, -A.z),
        Vec4(0.707f * B.x - 0.707f * A.x, 0.0f, 0.707f * B.z - 0.707f * A.z),
    };
    const float edgeA[kSlots] = {0, 1, 1, 1, 0, -1, -1, -1};
    const float edgeB[kSlots] = {1, 1, 0, -1, -1, -1, 0, 1};
    CastBatch batch;
    for (int i = 0; i < kSlots; ++i) {
        PerimeterSlot& slot = slots[i];
        slot.direction = directions[i];
        slot.edge = Point(ground.x + edgeA[i] * a * A.x + edgeB[i] * b * B.x, ground.y,
                          ground.z + edgeA[i] * a * A.z + edgeB[i] * b * B.z);
        // With half extents a = 1 and b = 0.5, slot 0 has its edge 0.5 along axisB and its probe
        // at 2.5; slot 1 has its edge at the box corner and its probe 1.5 further along the
        // diagonal.
        slot.probe = AddScaled3(slot.edge, slot.direction, (i % 2 == 0) ? 2.0f : 1.5f);
        // The probes start underneath the object, so the object itself is ignored or it could stop
        // them at once.
        batch.Add(Input(ground, slot.probe, kCastFlags, "Update", ren), kProbeRadius, i);
    }
    if (!batch.Queue(queries, true, "Update"))
        return false;
    state = kProbesPending;
    return true;
}

// State 2: where each probe stopped; probes inside the object's own box are dropped.
bool Creator::StepSurface()
{
    CastBatch batch;
    for (int i = 0; i < kSlots; ++i) {
        PerimeterSlot& slot = slots[i];
        CollisionSystem::DeferredResult result;
        if (!Fetch(i, result))
            return false;
        slot.normal = Vec4();
        if (result.hit) {
            // A probe that met something ends where it was stopped; one that met nothing keeps its
            // full reach.
            slot.probe = Point(result.closest.position.x, result.closest.position.y, result.closest.position.z);
            const Vec4& n = result.closest.normal;
            // The reported normal is stored reversed and flattened. A hit on level ground has no
            // horizontal part and leaves zero, which StepSides treats like no hit.
            slot.normal = Horizontal(Vec4(-n.x, 0.0f, -n.z));
        }
        slot.active = !shape.OverlapsNode(slot.probe, kProbeRadius, kProbeRadius);
        // The way back, from the probe toward the object. Nothing is ignored this time, because
        // the object's own surface is what the cast is meant to find.
        if (slot.active)
            batch.Add(Input(slot.probe, slot.edge, kCastFlags, "Update", kNoRen), kProbeRadius, i);
    }
    if (!batch.Queue(queries, true, "Update"))
        return false;
    state = kSurfacePending;
    return true;
}

// State 3: the free space between the probe and the object's surface; a node's place and its floor ray.
bool Creator::StepFloor()
{
    CastBatch batch;
    for (int i = 0; i < kSlots; ++i) {
        PerimeterSlot& slot = slots[i];
        if (!slot.active)
            continue;
        CollisionSystem::DeferredResult result;
        if (!Fetch(i, result))
            return false;
        // If the cast back met nothing, the surface is taken to be 1.1 out from the ground point,
        // at the probe's height.
        const Vec4 s = result.hit ? Point(result.closest.position.x, result.closest.position.y,
                                          result.closest.position.z)
                                  : Point(ground.x + 1.1f * slot.direction.x, slot.probe.y,
                                          ground.z + 1.1f * slot.direction.z);
        // The probe and the surface must be more than 0.3 apart (0.09 squared).
        if (!(DistanceSq3(slot.probe, s) > 0.09f)) {
            slot.active = false;
            continue;
        }
        // From here on the edge is the inner limit of the free space instead of the box outline,
        // set off from the surface by 0.3 on the axes and 0.6 on the diagonals.
        slot.edge = AddScaled3(s, slot.direction, (i % 2 == 0) ? 0.3f : 0.6f);
        slot.nodePosition = Point((slot.probe.x + slot.edge.x) * 0.5f, (slot.probe.y + slot.edge.y) * 0.5f,
                                  (slot.probe.z + slot.edge.z) * 0.5f);
        // Half the span plus the probe sphere's own radius. With the surface 1.0 out and the probe
        // at 2.5 on an even slot, the edge is at 1.3, the node at 1.9 and the radius 0.6 + 0.5 =
        // 1.1.
        slot.nodeRadius = Distance3(slot.probe, slot.edge) * 0.5f + 0.5f;
        const Vec4& p = slot.nodePosition;
        batch.Add(Input(p, Point(p.x, p.y - 3.3f, p.z), kVerticalCastFlags, "Update", kNoRen), 0.0f, i);
    }
    if (!batch.Queue(queries, false, "Update"))
        return false;
    state = kFloorPending;
    return true;
}

// State 4: the floor under each node, and casts to its two sides.
bool Creator::StepSides(NavCompDisablerFromBlocked&)
{
    CastBatch batch;
    for (int i = 0; i < kSlots; ++i) {
        PerimeterSlot& slot = slots[i];
        if (!slot.active)
            continue;
        CollisionSystem::DeferredResult result;
        if (!Fetch(i, result))
            return false;
        // A radius of 0.8 means only 0.6 between edge and probe; such a slot is dropped, as is one
        // without floor within 3.3 below.
        if (!result.hit || slot.nodeRadius <= 0.8f) {
            slot.active = false;
            continue;
        }
        const Vec4& hit = result.closest.position;
        slot.nodePosition = Point(hit.x, hit.y + kGroundRaise, hit.z);
        const float r = slot.nodeRadius;
        const Vec4 side(slot.direction.z, 0.0f, -slot.direction.x);
        const float t = Dot3(side, slot.normal);
        Vec4 first, second;
        // The two casts normally go straight left and right. If the stored normal leans to one
        // side, with t between 0.1 and 0.8 in size, the cast on that side follows the normal
        // instead: t = 0.5 turns the first cast, t = -0.5 the second. A zero normal gives t = 0
        // and plain sides.
        if (std::fabs(t) <= 0.1f || std::fabs(t) >= 0.8f) {
            first = AddScaled3(slot.nodePosition, side, r);
            second = AddScaled3(slot.nodePosition, side, -r);
        } else if (t > 0.0f) {
            first = AddScaled3(slot.nodePosition, slot.normal, r);
            second = AddScaled3(slot.nodePosition, side, -r);
        } else {
            first = AddScaled3(slot.nodePosition, side, r);
            second = AddScaled3(slot.nodePosition, slot.normal, r);
        }
        batch.Add(Input(slot.nodePosition, first, kCastFlags, "Update", kNoRen), kProbeRadius, i);
        batch.Add(Input(slot.nodePosition, second, kCastFlags, "Update", kNoRen), kProbeRadius, i + kSlots);
    }
    if (!batch.Queue(queries, true, "Update"))
        return false;
    state = kSidesPending;
    return true;
}

// State 5: radii shrink to the side hits, slots off the graph go, and neighbours test the gap between them.
bool Creator::StepNeighbours(NavCompDisablerFromBlocked& owner)
{
    NavManager* nav = gpNavManager;
    if (!nav)
        return false;
    NavComp* found[kMaxCandidates];
    // Only nodes free of the masked flags are collected. The radius search is coarse; the box
    // widened by 10 on both horizontal axes then decides.
    const int n = nav->FindNavCompsInRadius(found, kMaxCandidates, ground, shape.boundingRadius + 10.0f, kGraphMask,
                                            0.5f, true);
    BlockerShape widened = shape;
    widened.halfExtentA += 10.0f;
    widened.halfExtentB += 10.0f;
    candidateCount = 0;
    NavComp* graph[kMaxCandidates];
    for (int i = 0; i < n; ++i) {
        if (!widened.OverlapsNode(found[i]->position, found[i]->radius, found[i]->halfHeight))
            continue;
        // The pointers serve this call only. The handles are kept for SetupConnectExternal, which
        // runs in later frames and has to look each node up again.
        graph[candidateCount] = found[i];
        candidates[candidateCount++] = nav->GetHandleFromNavComp(found[i]);
    }
    CastBatch batch;
    for (int i = 0; i < kSlots; ++i) {
        PerimeterSlot& slot = slots[i];
        if (!slot.active)
            continue;
        for (int q : {i, i + kSlots}) {
            CollisionSystem::DeferredResult result;
            // Both side answers are fetched even after the first has dropped the slot, since a
            // handle left behind would look like a gap test to StepExternal.
            if (!Fetch(q, result))
                return false;
            if (!result.hit || !slot.active)
                continue;
            const float c = DistanceSq3(slot.nodePosition, result.closest.position);
            const float limit = slot.nodeRadius - 0.5f;
            // A hit nearer than the sphere's free travel shrinks the node. At radius 1.1 the limit
            // is 0.6, so a hit 0.4 away leaves 0.4 + 0.5 = 0.9. A hit within 0.01 leaves no room
            // and drops the slot.
            if (c < limit * limit) {
                if (c > 0.0001f)
                    slot.nodeRadius = std::sqrt(c) + 0.5f;
                else
                    slot.active = false;
            }
        }
        if (!slot.active)
            continue;
        const Vec4 q(-slot.direction.z, 0.0f, slot.direction.x);
        const Vec4 p1 = AddScaled3(AddScaled3(slot.nodePosition, slot.direction, 0.707f * slot.nodeRadius), q, 0.707f);
        const Vec4 p2 = AddScaled3(p1, q, -1.414f);
        // The node must connect to existing graph on the whole: its inner edge and two points on
        // its outer side, 1.414 apart, must each lie within 0.8 of a collected node.
        if (!owner.IsPointOnGraph(graph, candidateCount, slot.edge, kOnGraphDistance, kGraphMask) ||
            !owner.IsPointOnGraph(graph, candidateCount, p1, kOnGraphDistance, kGraphMask) ||
            !owner.IsPointOnGraph(graph, candidateCount, p2, kOnGraphDistance, kGraphMask)) {
            slot.active = false;
            continue;
        }
        // Places the node again from the edge outward, so a shrunken node stays beside the object
        // instead of leaving a gap. With an unchanged radius of 1.1 this is 0.6 from the edge, the
        // old midpoint. The height now comes from the edge.
        slot.nodePosition = AddScaled3(slot.edge, slot.direction, slot.nodeRadius - 0.5f);
        const PerimeterSlot& next = slots[(i + 1) % kSlots];
        // Apart from slot 0, reached again from slot 7, the next slot has not been through this
        // loop yet and may still be dropped; StepExternal therefore checks it again before
        // linking.
        if (!next.active)
            continue;
        const Vec4 side = SideOf(slot.nodePosition, next.nodePosition);
        // The two casts run along the outer sides of the passage. With radii 1.1 and 0.9, w is
        // 0.7, the offsets are 0.4 and 0.2, and the sphere radius is 0.5. Both node radii exceed
        // 0.5 here, so the sphere radius stays above 0.3.
        const float w = std::min({slot.nodeRadius, next.nodeRadius, 0.7f});
        for (float sign : {1.0f, -1.0f}) {
            batch.Add(Input(AddScaled3(slot.nodePosition, side, sign * (slot.nodeRadius - w)),
                            AddScaled3(next.nodePosition, side, sign * (next.nodeRadius - w)), kCastFlags, "Update",
                            kNoRen),
                      w - 0.2f, sign > 0.0f ? i : i + kSlots);
        }
    }
    if (!batch.Queue(queries, true, "Update"))
        return false;
    state = kNeighboursPending;
    return true;
}

// States 6 and 7: which neighbours link, then the joins to the graph slot by slot.
bool Creator::StepExternal(NavCompDisablerFromBlocked& owner)
{
    if (state == kNeighboursPending) {
        for (int i = 0; i < kSlots; ++i) {
            PerimeterSlot& slot = slots[i];
            slot.linkToNext = false;
            if (queries[i].slot == -1)
                continue;  // no gap test was made for this slot
            CollisionSystem::DeferredResult first, second;
            if (!Fetch(i, first))
                return false;
            if (first.hit) {
                // One blocked side already rules out the link, so the other cast is cancelled and
                // its handle emptied for the joins that reuse these query slots.
                CollisionSystem::CancelQuery(&queries[i + kSlots]);
                queries[i + kSlots] = CollisionSystem::QueryHandle();
            } else {
                if (!Fetch(i + kSlots, second))
                    return false;
                slot.linkToNext = slot.active && slots[(i + 1) % kSlots].active && !second.hit;
            }
        }
        slotIndex = 0;
    } else {
        // slotIndex still names the slot whose joins were queued last, and its casts lie in pairs:
        // join k owns queries 2k and 2k + 1.
        PerimeterSlot& slot = slots[slotIndex];
        int kept = 0;
        for (int k = 0; k < slot.joinedCount; ++k) {
            CollisionSystem::DeferredResult first, second;
            if (!Fetch(2 * k, first))
                return false;
            bool clear = !first.hit;
            if (clear) {
                if (!Fetch(2 * k + 1, second))
                    return false;
                clear = !second.hit;
            } else {
                CollisionSystem::CancelQuery(&queries[2 * k + 1]);
                queries[2 * k + 1] = CollisionSystem::QueryHandle();
            }
            if (clear)
                slot.joined[kept++] = slot.joined[k];
        }
        slot.joinedCount = kept;
        ++slotIndex;
    }
    if (owner.SetupConnectExternal(*this)) {
        state = kExternalPending;
    } else {
        // Reached once per completed job, so characters nearby are told a single time, after the
        // last join was settled.
        state = kDone;
        owner.NotifyNearbyAIs(shape);
    }
    return true;
}

bool NavCompDisablerFromBlocked::SetupConnectExternal(NodeCreator& job)
{
    // Continues from the slot StepExternal advanced to. Returning true means that slot is in
    // progress, even if it has no joins to test.
    while (job.slotIndex < NodeCreator::kSlots && !job.slots[job.slotIndex].active)
        ++job.slotIndex;
    if (job.slotIndex >= NodeCreator::kSlots || !nav) {
        job.slotIndex = NodeCreator::kSlots;
        return false;
    }
    NodeCreator::PerimeterSlot& slot = job.slots[job.slotIndex];
    NavComp* collected[NodeCreator::kMaxCandidates];
    int count = 0;
    for (int i = 0; i < job.candidateCount; ++i) {
        NavComp* node = nav->GetNavCompFromHandle(job.candidates[i]);
        // Only nodes on the slot's outward side of the object qualify, which keeps joins from
        // leading back across it.
        if (!node || !(Dot3(Sub3(node->position, job.ground), slot.direction) > 0.0f))
            continue;
        if (!(Distance3(slot.nodePosition, node->position) < slot.nodeRadius + 4.0f + node->radius))
            continue;
        if (!(std::fabs(node->Floor() - slot.nodePosition.y) < 2.0f))
            continue;
        collected[count++] = node;
    }
    slot.joinedCount = 0;
    // Takes the node with the smallest gap between the two outlines each round, up to eight joins.
    // Gaps of 4 or more never qualify, and a taken node is replaced by the last one collected.
    while (count > 0 && slot.joinedCount < NodeCreator::kMaxJoined) {
        int best = -1;
        float bestGap = 4.0f;
        for (int i = 0; i < count; ++i) {
            const float gap = Distance3(slot.nodePosition, collected[i]->position) - (collected[i]->radius + slot.nodeRadius);
            if (gap < bestGap) {
                bestGap = gap;
                best = i;
            }
        }
        if (best < 0)
            break;
        slot.joined[slot.joinedCount++] = nav->GetHandleFromNavComp(collected[best]);
        collected[best] = collected[--count];
    }
    CastBatch batch;
    for (int k = 0; k < slot.joinedCount; ++k) {
        const NavComp& node = *nav->GetNavCompFromHandle(slot.joined[k]);
        const float w = std::min({node.radius, slot.nodeRadius, node.halfHeight, 1.0f});
        const Vec4 side = SideOf(slot.nodePosition, node.position);
        // The sphere's centre is w + 0.3 above the target node's floor. With w = 0.7 that is 1.0
        // and the radius is 0.5, so the cast ends 0.5 clear of the floor.
        const Vec4 target = Point(node.position.x, node.Floor() + w + 0.3f, node.position.z);
        // A node narrower than the cast's margin still gets a thin cast rather than none.
        const float radius = std::max(w - 0.2f, 0.01f);
        for (int s = 0; s < 2; ++s) {
            const float sign = s == 0 ? 1.0f : -1.0f;
            batch.Add(Input(AddScaled3(slot.nodePosition, side, sign * (slot.nodeRadius - w)),
                            AddScaled3(target, side, sign * (node.radius - w)), kCastFlags, "SetupConnectExternal",
                            kNoRen),
                      radius, 2 * k + s);
        }
    }
    if (!batch.Queue(job.queries, true, "SetupConnectExternal"))
        slot.joinedCount = 0;
    return true;
}

// Turns the finished slots into nodes, links and cover points. Entries are appended at
// object.count, and the arrays hold just one per slot, so the object has to arrive with a count of
// zero.
void NavCompDisablerFromBlocked::FinishNodeCreator(StationaryObject& object, NodeCreator& job)
{
    if (!nav)
        return;
    bool suitsCover = false;
    const PhysicsComp* physics = gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(object.ren) : nullptr;
    Vec4 minimum, maximum;
    if (physics && physics->GetAabb(minimum, maximum)) {
        // Height of the object's box top over the floor. With ground.y at 0.8 the floor is 0, so a
        // top at 1.1 suits cover while one at exactly 0.75 or 1.4 does not.
        const float above = maximum.y - (job.ground.y - kGroundRaise);
        suitsCover = above > kCoverLow && above < kCoverHigh;
    }
    bool linkToNext[kMaxDynamicNodesPerObject] = {};
    for (int i = 0; i < NodeCreator::kSlots; ++i) {
        NodeCreator::PerimeterSlot& slot = job.slots[i];
        if (!slot.active)
            continue;
        const Vec4 at(slot.nodePosition.x, slot.nodePosition.y + kNodeRaise, slot.nodePosition.z, 1.0f);
        NavComp* node = nav->AllocDynamicNavComp(at, slot.nodeRadius, 1.0f);
        if (!node)
            continue;
        // The reach grows to take in the far side of each node, measured from the shape centre.
        object.radius = std::max(object.radius, Distance3(object.shape.centre, slot.nodePosition) + slot.nodeRadius);
        object.nodes[object.count] = node;
        for (int k = 0; k < slot.joinedCount; ++k) {
            if (NavComp* other = nav->GetNavCompFromHandle(slot.joined[k]))
                ConnectNavComps(node, other);
        }
        // The reversed slot direction makes the cover point face the object: an outward direction
        // of +x gives -pi/2, which is -90 degrees once converted.
        object.covers[object.count] =
            suitsCover ? CreateDynamicCoverPoint(Vec4(slot.edge.x, slot.edge.y - kGroundRaise, slot.edge.z, 1.0f),
                                                 std::atan2(-slot.direction.x, -slot.direction.z))
                       : kNoRen;
        // Stored under the node's packed index, not the slot number, because skipped slots leave
        // no entry.
        linkToNext[object.count] = slot.linkToNext;
        ++object.count;
    }
    // Ring links wait until all nodes exist, since a node may link to one created after it and the
    // last wraps to the first. A lone node would be its own neighbour, hence the comparison.
    for (int i = 0; i < object.count; ++i) {
        NavComp* next = object.nodes[(i + 1) % object.count];
        if (linkToNext[i] && next != object.nodes[i])
            ConnectNavComps(object.nodes[i], next);
    }
}

// Links both ways, with the distance between centres as length; a pair already linked in one
// direction gains only the missing one. A disabled target is left alone.
void NavCompDisablerFromBlocked::ConnectNavComps(NavComp* d, NavComp* o)
{
    if (!d || !o || (o->flags & kDisabled_Mask))
        return;
    // The first node takes over the other's island, so after several joins the last one with an
    // island decides.
    if (o->island != -1)
        d->island = o->island;
    const float length = Distance3(d->position, o->position);
    if (!d->HasLinkTo(o))
        d->links.push_back(NavLink{length, d, o, 0});
    if (!o->HasLinkTo(d))
        o->links.push_back(NavLink{length, o, d, 0});
}

bool NavCompDisablerFromBlocked::IsPointOnGraph(NavComp* const* nodes, int count, const Vec4& point, float distance,
                                                int32_t excludeMask)
{
    for (int i = 0; i < count; ++i) {
        const NavComp* node = nodes[i];
        if (!node || (node->flags & excludeMask))
            continue;
        // The comparison is strict, and an empty list gives false, so a slot with no graph around
        // it fails its test in StepNeighbours.
        if (NavCompDistanceSq(point, node->position, node->radius, node->halfHeight, nullptr) < distance * distance)
            return true;
    }
    return false;
}

RenID NavCompDisablerFromBlocked::CreateDynamicCoverPoint(const Vec4& point, float angle)
{
    static uint32_t counter = 0;  // names stay unique for the life of the process
    ++counter;
    char name[255];
    std::snprintf(name, sizeof name, "DynamicCoverPoint__autoname__0x%x", counter);
    Ren* ren = RenCreate(name, 0);
    if (!ren)
        return kNoRen;
    if (gpLocationManager)
        gpLocationManager->GetOrCreateLocationComp(ren->renID);
    RenRecordSetPosition(ren, point);
    RenRecordSetHeading(ren, Vec4(0.0f, 1.0f, 0.0f, 0.0f), angle * 57.2957764f);
    if (gpCoverPointManager) {
        if (CoverPointComp* cover = gpCoverPointManager->GetOrCreateCoverPointComp(ren->renID, false)) {
            cover->Init(COVER_POINT_DUCK, nullptr, nullptr, false);
            cover->ValidateCover();
        }
    }
    // The Ren is returned even if no cover point component could be made for it, so the caller
    // still holds its ID.
    return ren->renID;
}

void NavCompDisablerFromBlocked::NotifyNearbyAIs(const BlockerShape& shape) const
{
    const Vec4* player = nullptr;
    if (gpPlayerManager) {
        const Ren* record = gpPlayerManager->GetPlayerRenRecord(0);
        player = record && record->location ? &record->location->Position() : nullptr;
    }
    // Characters are told only while the player is within 20 units of the object; without a player
    // position nothing happens.
    if (!player || !(Distance3(*player, shape.centre) < kNotifyReach) || !gpAIManager)
        return;
    auto found = std::make_unique<CompsInRadius<AIComp>>();
    const int n = gpAIManager->GetAIsInRadius(shape.centre, kNotifyReach, *found, kNotifyMaximum);
    for (int i = 0; i < n; ++i) {
        AIComp* ai = const_cast<AIComp*>(found->comps[i]);
        ai->perception.ForgetUnreachableNear(shape.centre, shape.boundingRadius, gEngineGameTime);
    }
}

} // namespace Morvek
