// Impacts against destructible objects: the sphere impact, the explosion
// force, the directional push and the cone impact, with the collision and
// push notices they send to the hit objects' entities.
#include "simulation/destruction/DMMManager.h"

#include "simulation/destruction/DMMQueries.h"
#include "simulation/destruction/DMMServices.h"
#include "simulation/destruction/DMMSpatialIndex.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"

#include "DMMObject.h"

#include <cmath>
#include <vector>

namespace Morvek {

namespace {

// These tags are looked up on the hit object's own record, so each object carries its own response
// to a push. The record is read once per object, before its nodes are walked.
constexpr uint32_t kAttrAnchorRelease = 0xEA5D57F9;
constexpr uint32_t kAttrSphereImpactScale = 0x755503B9;
constexpr uint32_t kAttrPushForceScale = 0xD36573C3;
constexpr uint32_t kAttrPushHoldStrength = 0xE67A0B4C;
constexpr uint32_t kAttrHoldMultiplier = 0x01645681;
constexpr uint32_t kAttrAlternateForceScale = 0x23E0E730;
constexpr uint32_t kAttrChargedForceScale = 0x28D604D1;
constexpr uint32_t kAttrChargedHoldStrength = 0xE60B8A53;
constexpr int kImpactNoticeObjects = 10;
// Turns a hold strength attribute into the hold given to the kit: an attribute of 0.5 becomes
// 500000.
constexpr float kHoldScale = 1000000.0f;
constexpr float kFreshGroupSeconds = 1.0f;

uint32_t PushTypeCrc(int which)
{
    // The names are hashed once, on the first call. The index is used unchecked, so callers pass
    // only 0, 1 or 2.
    static const uint32_t kTypes[3] = {NameCrc("Repulse"), NameCrc("None"), NameCrc("Charged")};
    return kTypes[which];
}

// One node that passed the sphere impact's first pass, with what the second pass needs to act on
// it. The pointers refer to the object's live node array, so a list of these must not outlive the
// call that built it.
struct ImpactHitNode {
    Pixelux::Vector direction;
    Pixelux::Node* node = nullptr;
    DMMComp* comp = nullptr;
    float falloff = 1.0f;
    float impactScale = 1.0f;
};

// The object selection of the sphere, explosion and directional pushes: the
// first-axis list from its head, each object once at its lower endpoint,
// near enough by its box's bounding sphere, with mesh data.
template <class Visit>
void ForObjectsNear(const float centre[3], float outerRadius, bool needsKitGeometry, Visit&& visit)
{
    // The step to next[0] is read after visit returns, so a visitor must not unlink the object it
    // was given from this list.
    for (DMMAxisSortNode* node = DMMSpatialIndex().head[0]; node; node = node->next[0]) {
        if (!(node->flags & kDMMSortMin) || !node->owner)
            continue;
        DMMComp* comp = node->owner;
        const VintraMath::Vec4& lo = comp->mWorldBox.min;
        const VintraMath::Vec4& hi = comp->mWorldBox.max;
        const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
        // Half the box diagonal. A box of 2 by 4 by 4 has a diagonal of 6, so h is 3, and with an
        // outer radius of 10 the object is visited when its box centre is nearer than 13.
        const float h = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
        const float cx = (lo.x + hi.x) * 0.5f - centre[0], cy = (lo.y + hi.y) * 0.5f - centre[1],
                    cz = (lo.z + hi.z) * 0.5f - centre[2];
        if (!(cx * cx + cy * cy + cz * cz < (outerRadius + h) * (outerRadius + h)))
            continue;
        // When needsKitGeometry is false the visitor may receive an object without mObject and
        // must test for that itself, as the directional push does.
        if (!comp->mMeshData || (needsKitGeometry && (!comp->mObject || !comp->mObject->BeginNodes())))
            continue;
        visit(comp);
    }
}

bool Disabled(const DMMComp* comp) { return comp->HasFlags(kDMMDisabled); }
// A disabled object with this flag is still accepted by the sphere, explosion and cone impacts,
// which enable it at the first node they reach. The directional push does not consult it.
bool WakesOnImpact(const DMMComp* comp) { return (comp->mFlags2 & kDMM2DisabledUntilImpact) != 0; }
bool KitDeactivated(const DMMComp* comp)
{
    // False when there is no kit object, so this test does not replace a null check of mObject.
    return comp->mObject && (comp->mObject->GetObjectState() & Pixelux::kObjectDeactivated);
}

// Qualifies a node of an impact: inner² ≤ d² ≤ outer² and a direction of
// some length; the unit direction out.
bool InShell(const float centre[3], const Pixelux::Vector& p, float innerSq, float outerSq, float& d2,
             Pixelux::Vector& unit)
{
    const float x = p.x - centre[0], y = p.y - centre[1], z = p.z - centre[2];
    d2 = x * x + y * y + z * z;
    // Both ends are inclusive, and the negated form also drops a node whose distance is NaN.
    if (!(d2 >= innerSq && d2 <= outerSq))
        return false;
    const float l = std::sqrt(d2);
    // With an inner radius of 0 a node exactly at the centre passes the shell test, and this keeps
    // it from dividing by zero.
    if (!(l > 0.0f))
        return false;
    unit = {x / l, y / l, z / l, 0.0f};
    return true;
}

// The collision notice at an object's first qualifying node, for at most ten objects a call.
void NoticeCollision(DMMComp* comp, RenID instigator, int& left)
{
    if (left <= 0)
        return;
    // The count belongs to the caller and drops even when no handler is installed. It limits
    // notices only: the eleventh object is still pushed.
    --left;
    if (const auto send = GetDMMServices().sendCollision) {
        // The notice carries the object's position from the last row of its matrix, not the node
        // that was hit, and falls back to the origin when there is no location.
        VintraMath::Vec4 at(0.0f, 0.0f, 0.0f, 1.0f);
        if (comp->mRen && comp->mRen->location) {
            const float* row = comp->mRen->location->matrix.m[3];
            at = VintraMath::Vec4(row[0], row[1], row[2], 1.0f);
        }
        send(comp->mRenID, instigator, at, 1.0f);
    }
}

void NoticePush(DMMComp* comp, RenID sender, uint32_t type)
{
    if (const auto send = GetDMMServices().sendVurorPush)
        send(comp->mRenID, sender, type);
}

void ReleaseAnchor(DMMComp* comp, Pixelux::Node* node)
{
    // The anchor is recorded twice, in the node's state and in the object's own record by node
    // index, and both must be cleared together.
    node->ClearNodeState(kDMMNodeAnchored);
    comp->ClearAnchoredNode(node->GetIndex());
}

// A null mRen reads as 0, which scales a push down to nothing and is not treated as an error.
float Attr(const DMMComp* comp, uint32_t tag) { return comp->mRen ? RenRecordAttribGetFloat(comp->mRen, tag) : 0.0f; }
bool AttrOn(const DMMComp* comp, uint32_t tag) { return comp->mRen && RenRecordAttribGetBoolean(comp->mRen, tag); }

// The repulsor and force of the directional and cone pushes on one node.
void PushNode(Pixelux::Node* node, const Pixelux::Vector& direction, float scale, float hold)
{
    // The hold multiplies the force as well as going to the repulsor. With a scale of 2 and a hold
    // of 500000 the force is 1000000 along the direction. A negative scale turns both the repulsor
    // and the force around.
    const Pixelux::Vector v{direction.x * scale, direction.y * scale, direction.z * scale, 0.0f};
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero scale or zero direction stops here, before the division that would make the
    // repulsor's direction NaN.
    if (!(l > 0.0f))
        return;
    node->AddRepulsor({v.x / l, v.y / l, v.z / l, 0.0f}, 0.0f, 0.0f, hold);
    node->AddVuror({v.x * hold, v.y * hold, v.z * hold, 0.0f});
}

} // namespace

void DMMManager::SetNodeVelocity(Pixelux::Node* node, const float velocity[3])
{
    if (node)
        node->SetVel({velocity[0], velocity[1], velocity[2], 0.0f});
}

float DMMManager::DMMApplySphereImpact(float strength, const float centre[3], float outerRadius, float innerRadius,
                                       bool falloff, RenID instigator, float intensity)
{
    // Written as a negated conjunction so that NaN arguments are refused too. The return value is
    // 0 on every path and tells the caller nothing.
    if (!(outerRadius > 0.0f && innerRadius < outerRadius && strength > 0.0f))
        return 0.0f;
    const float outerSq = outerRadius * outerRadius, innerSq = innerRadius * innerRadius;
    std::vector<ImpactHitNode> hits;
    int notices = kImpactNoticeObjects;
    ForObjectsNear(centre, outerRadius, true, [&](DMMComp* comp) {
        if (comp->HasFlags(kDMMGroup2 | kDMMReactsToGrip) || (Disabled(comp) && !WakesOnImpact(comp)))
            return;
        const bool release = AttrOn(comp, kAttrAnchorRelease);
        const float scale = Attr(comp, kAttrSphereImpactScale);
        Pixelux::Node* nodes = comp->mObject->BeginNodes();
        const uint32_t count = comp->mObject->GetNumNodes();
        bool any = false;
        // Every second node: the odd ones are never touched.
        for (uint32_t i = 0; i < count; i += 2) {
            float d2 = 0.0f;
            Pixelux::Vector unit;
            if (!InShell(centre, nodes[i].GetPos(), innerSq, outerSq, d2, unit))
                continue;
            // Thawing and the collision notice wait for the first node inside the shell, so an
            // object whose box is merely near is left alone.
            if (!any) {
                NoticeCollision(comp, instigator, notices);
                comp->ThawOnImpact();
            }
            any = true;
            // Clearing the flag makes this branch run at most once per object, and the object
            // stays enabled for later impacts.
            if (WakesOnImpact(comp)) {
                comp->SetDisabled(false);
                comp->mFlags2 &= ~kDMM2DisabledUntilImpact;
            }
            if (release)
                ReleaseAnchor(comp, &nodes[i]);
            // With an outer radius of 10 and a node 5 away, d2 / outerSq is 0.25 and the factor is
            // 0.75 squared, 0.5625. It reaches 0 at the outer radius.
            const float f = falloff ? (1.0f - d2 / outerSq) * (1.0f - d2 / outerSq) : 1.0f;
            // Nodes are only collected here. Their effects wait until all objects are scanned, so
            // the neighbour test below sees every anchor this impact has released, not just those
            // released so far.
            hits.push_back({unit, &nodes[i], comp, f, scale});
        }
        // While mGroupRestoreTime is above 0, a further hit neither takes another group nor resets
        // the time.
        if ((comp->mFlags2 & kDMM2FreshGroupOnPush) && any && comp->mGroupRestoreTime <= 0.0f) {
            comp->SetCollisionGroup(int(++mNextOwnGroup));
            comp->mGroupRestoreTime = kFreshGroupSeconds;
        }
    });

    // Hits were appended object by object, so one object's nodes are adjacent and comparing with
    // the last one told gives one push notice per object.
    const DMMComp* told = nullptr;
    for (const ImpactHitNode& h : hits) {
        if (h.comp != told) {
            NoticePush(h.comp, kNoRen, PushTypeCrc(0));
            told = h.comp;
        }
        // The push notice has already gone out by now, so an object is told even if all its nodes
        // are held back here.
        if (DMMNodeHasAnchoredNeighbour(this, h.node))
            continue;
        // A strength of 8, a falloff of 0.5625 and an object scale of 2 give 9.
        const float m = strength * h.falloff * h.impactScale;
        // Only the sign of intensity matters: zero or more adds a dragger of magnitude m, below
        // zero sets the node's velocity to the direction times m.
        if (intensity >= 0.0f) {
            h.node->AddDragger(h.direction, m, 1.0f);
        } else {
            const float v[3] = {h.direction.x * m, h.direction.y * m, h.direction.z * m};
            SetNodeVelocity(h.node, v);
        }
    }
    return 0.0f;
}

// Pushes nodes straight away from the centre with a force alone: it sends no notices, reads no
// attributes, releases no anchors and does not look for anchored neighbours. It requires the
// activated flag, which the other impacts do not test.
float DMMManager::DMMApplyExplosionVuror(float force, const float centre[3], float outerRadius, float innerRadius,
                                         bool falloff)
{
    const float outerSq = outerRadius * outerRadius, innerSq = innerRadius * innerRadius;
    ForObjectsNear(centre, outerRadius, true, [&](DMMComp* comp) {
        if (!comp->HasFlags(kDMMActivated) || comp->HasFlags(kDMMGroup2 | kDMMReactsToGrip) ||
            (Disabled(comp) && !WakesOnImpact(comp)))
            return;
        Pixelux::Node* nodes = comp->mObject->BeginNodes();
        const uint32_t count = comp->mObject->GetNumNodes();
        // Walks all nodes, where the sphere impact takes every second one.
        for (uint32_t i = 0; i < count; ++i) {
            float d2 = 0.0f;
            Pixelux::Vector unit;
            if (!InShell(centre, nodes[i].GetPos(), innerSq, outerSq, d2, unit))
                continue;
            if (WakesOnImpact(comp)) {
                comp->SetDisabled(false);
                comp->mFlags2 &= ~kDMM2DisabledUntilImpact;
            }
            // Nothing at the centre, the whole force at the outer radius.
            const float f = falloff ? (d2 / outerSq) * (d2 / outerSq) : 1.0f;
            // With falloff, a node at half the outer radius gets 0.25 squared, 0.0625, so a force
            // of 1000 arrives as 62.5.
            nodes[i].AddVuror({unit.x * force * f, unit.y * force * f, unit.z * force * f, 0.0f});
        }
    });
    return 0.0f;
}

void DMMManager::DMMApplyDirectionalPush(float strength, const float direction[3], const float centre[3],
                                         float outerRadius, float innerRadius, int32_t pushId, bool falloff,
                                         bool useMultipliers, RenID instigator)
{
    // The inner radius may equal the outer here, which the sphere and cone impacts refuse.
    if (!(outerRadius > 0.0f && innerRadius <= outerRadius && strength > 0.0f))
        return;
    // A zero direction pushes nothing (and gives no NaN to the kit).
    const float dl = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    const Pixelux::Vector unitDirection =
        dl > 0.0f ? Pixelux::Vector{direction[0] / dl, direction[1] / dl, direction[2] / dl, 0.0f} : Pixelux::Vector{};
    const float outerSq = outerRadius * outerRadius, innerSq = innerRadius * innerRadius;
    int notices = kImpactNoticeObjects;
    ForObjectsNear(centre, outerRadius, false, [&](DMMComp* comp) {
        if (comp->HasFlags(kDMMGroup2 | kDMMReactsToGrip) || Disabled(comp) || KitDeactivated(comp) || !comp->mObject)
            return;
        // Thaws as soon as the object is selected, before any node is tested against the shell;
        // the cone impact does the same.
        comp->ThawOnImpact();
        const bool release = AttrOn(comp, kAttrAnchorRelease);
        float a1 = Attr(comp, kAttrPushForceScale), a2 = Attr(comp, kAttrPushHoldStrength);
        // The multipliers scale the plain pair: a force scale of 2 with an impact scale of 1.5
        // gives 3.
        if (useMultipliers) {
            a1 *= Attr(comp, kAttrSphereImpactScale);
            a2 *= Attr(comp, kAttrHoldMultiplier);
        }
        const float hold = kHoldScale * a2;
        uint32_t stride = 0;
        const float* position = comp->mObject->GetNodePositions(&stride);
        Pixelux::Node* nodes = comp->mObject->BeginNodes();
        const uint32_t count = comp->mObject->GetNumNodes();
        bool hit = false;
        // Positions sit in their own array whose stride is in bytes, so the pointer steps by bytes
        // while i keeps nodes[i] on the same node. A null array ends the loop at once.
        for (uint32_t i = 0; position && i < count; ++i, position = reinterpret_cast<const float*>(
                                                              reinterpret_cast<const unsigned char*>(position) + stride)) {
            const float x = position[0] - centre[0], y = position[1] - centre[1], z = position[2] - centre[2];
            const float d2 = x * x + y * y + z * z;
            // InShell is not used because the push follows one shared direction: a node exactly at
            // the centre still counts. A zero direction makes no node count, so no notice is sent
            // either.
            if (!(d2 >= innerSq && d2 <= outerSq) || !(dl > 0.0f))
                continue;
            if (!hit)
                NoticeCollision(comp, instigator, notices);
            hit = true;
            if (release)
                ReleaseAnchor(comp, &nodes[i]);
            // The anchor is released before this test, and a node skipped here has still marked
            // the object as hit.
            if (DMMNodeHasAnchoredNeighbour(this, &nodes[i]))
                continue;
            const float f = falloff ? (1.0f - d2 / outerSq) * (1.0f - d2 / outerSq) : 1.0f;
            PushNode(&nodes[i], unitDirection, f * strength * a1, hold);
        }
        // One push may be applied over several calls under the same id, and only a change of id
        // sends a notice: ids 5, 5, 6 send two. A negative id sends none.
        if (hit && pushId >= 0 && pushId != comp->mLastPushId) {
            comp->mLastPushId = pushId;
            NoticePush(comp, instigator, PushTypeCrc(1));
        }
    });
}

float DMMManager::DMMApplyConeImpact(float strength, const float axis[3], const float apex[3], float halfAngle,
                                     float outerRadius, float innerRadius, int32_t pushId, bool falloff,
                                     bool angularFalloff, bool useMultipliers, bool charged, bool alternateSet,
                                     RenID instigator)
{
    if (!(outerRadius > 0.0f && innerRadius < outerRadius && halfAngle > 0.0f && strength > 0.0f))
        return 0.0f;
    // Cosine falls as the angle grows, so being inside the cone means a dot product of at least
    // cosHalf: 0.5 for a half angle of 60 degrees. The axis is used as given and must have unit
    // length.
    const float cosHalf = std::cos(halfAngle);
    const float outerSq = outerRadius * outerRadius, innerSq = innerRadius * innerRadius;
    VintraMath::BoundingBox box(VintraMath::Vec4(apex[0] - outerRadius, apex[1] - outerRadius, apex[2] - outerRadius, 0),
                                VintraMath::Vec4(apex[0] + outerRadius, apex[1] + outerRadius, apex[2] + outerRadius, 0));
    int notices = kImpactNoticeObjects;
    DMMCollisionIterator it(box);
    const uint32_t stamp = DMMNextQueryStamp();
    for (DMMAxisSortNode* sort = it.Next(); sort; sort = it.Next()) {
        DMMComp* comp = sort->owner;
        // The stamp marks objects already seen by this query, so one returned again by the
        // iterator is not pushed twice.
        if (!comp || !DMMFirstVisit(comp, stamp))
            continue;
        if (comp->HasFlags(kDMMGroup2 | kDMMReactsToGrip) || KitDeactivated(comp))
            continue;
        // Only a charged push may wake an object that is disabled until charged.
        const bool wakes = WakesOnImpact(comp) || (charged && comp->HasFlags(kDMMDisabledUntilCharged));
        if (Disabled(comp) && !wakes)
            continue;
        const VintraMath::Vec4& lo = comp->mWorldBox.min;
        const VintraMath::Vec4& hi = comp->mWorldBox.max;
        const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
        const float h = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
        const float cx = (lo.x + hi.x) * 0.5f - apex[0], cy = (lo.y + hi.y) * 0.5f - apex[1],
                    cz = (lo.z + hi.z) * 0.5f - apex[2];
        // The box query also takes in the corners outside the sphere; this is the same bounding
        // sphere test as in ForObjectsNear.
        if (!(cx * cx + cy * cy + cz * cz < (outerRadius + h) * (outerRadius + h)))
            continue;
        if (!comp->mMeshData || !comp->mObject || !comp->mObject->BeginNodes())
            continue;
        comp->ThawOnImpact();
        const bool release = AttrOn(comp, kAttrAnchorRelease);
        float a1 = 0.0f, a2 = 0.0f;
        bool chosen = false;
        // The first set asked for wins, and there is no second choice among the special ones: an
        // alternate force scale of -1 goes straight to the plain pair below, even if charged is
        // also set.
        if (alternateSet) {
            a1 = Attr(comp, kAttrAlternateForceScale);
            a2 = Attr(comp, kAttrPushHoldStrength);
            chosen = a1 >= 0.0f;
        } else if (charged) {
            a1 = Attr(comp, kAttrChargedForceScale);
            a2 = Attr(comp, kAttrChargedHoldStrength);
            chosen = a1 >= 0.0f && a2 >= 0.0f;
        } else if (useMultipliers) {
            a1 = Attr(comp, kAttrPushForceScale) * Attr(comp, kAttrSphereImpactScale);
            a2 = Attr(comp, kAttrPushHoldStrength) * Attr(comp, kAttrHoldMultiplier);
            chosen = true;
        }
        if (!chosen) {
            a1 = Attr(comp, kAttrPushForceScale);
            a2 = Attr(comp, kAttrPushHoldStrength);
        }
        const float hold = kHoldScale * a2;
        uint32_t stride = 0;
        const float* position = comp->mObject->GetNodePositions(&stride);
        Pixelux::Node* nodes = comp->mObject->BeginNodes();
        const uint32_t count = comp->mObject->GetNumNodes();
        bool hit = false;
        for (uint32_t i = 0; position && i < count; ++i, position = reinterpret_cast<const float*>(
                                                              reinterpret_cast<const unsigned char*>(position) + stride)) {
            float d2 = 0.0f;
            Pixelux::Vector unit;
            if (!InShell(apex, {position[0], position[1], position[2], 0.0f}, innerSq, outerSq, d2, unit))
                continue;
            const float dot = unit.x * axis[0] + unit.y * axis[1] + unit.z * axis[2];
            if (!(dot >= cosHalf))
                continue;
            if (!hit)
                NoticeCollision(comp, instigator, notices);
            hit = true;
            // Both waiting flags are cleared together, so the object's later nodes skip this
            // block.
            if (comp->HasFlags(kDMMDisabledUntilCharged) || WakesOnImpact(comp)) {
                comp->SetDisabled(false);
                comp->mFlags &= ~kDMMDisabledUntilCharged;
                comp->mFlags2 &= ~kDMM2DisabledUntilImpact;
            }
            if (release)
                ReleaseAnchor(comp, &nodes[i]);
            if (DMMNodeHasAnchoredNeighbour(this, &nodes[i]))
                continue;
            float f = falloff ? (1.0f - d2 / outerSq) * (1.0f - d2 / outerSq) : 1.0f;
            // The factor is 0 on the axis and 1 at the cone's edge: 30 degrees off axis in a 60
            // degree half angle gives 0.5. The fmin keeps a dot product rounded just above 1 from
            // making acos return NaN.
            if (angularFalloff)
                f *= std::acos(std::fmin(dot, 1.0f)) / halfAngle;
            PushNode(&nodes[i], unit, f * strength * a1, hold);
        }
        if (hit && pushId >= 0 && pushId != comp->mLastPushId) {
            comp->mLastPushId = pushId;
            // The notice type follows charged alone, even when the alternate set supplied the
            // scales.
            NoticePush(comp, instigator, PushTypeCrc(charged ? 2 : 1));
        }
    }
    return 0.0f;
}

} // namespace Morvek
