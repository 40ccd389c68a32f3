// The visual-effect manager's lightning links: 64 slots, each one running
// lightning effect whose markers follow up to 16 nodes (bones, points in a
// Ren's frame, Ren positions, aim points, fixed points) recomputed every
// frame, and the prop pattern of ten arcs across a physics box.
#include "fx/effects/VfxManager.h"

#include "fx/lightning/LightningSystem.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "physics/CollisionSystem.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::V4;
using fx::Lightning::SparkEffect;

// The input's w is dropped for 1, so the result is a point that takes a matrix's translation.
V4 LinkV4(const VintraMath::Vec4& v) { return V4(v.x, v.y, v.z, 1.0f); }

// Row vector (x, y, z, 1) times the matrix.
V4 LinkTransform(const V4& p, const VintraMath::Mat44& m)
{
    float out[3];
    for (int c = 0; c < 3; ++c)
        out[c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c];
    return V4(out[0], out[1], out[2], 1.0f);
}

// The inverse of a rotation and translation.
VintraMath::Mat44 LinkOrthonormalInverse(const VintraMath::Mat44& m)
{
    // The rotation is transposed and the translation becomes minus itself times that transpose; a
    // matrix with scale would not be inverted by this. An unrotated matrix at (5, 0, 0) gives (-5,
    // 0, 0).
    VintraMath::Mat44 inv = VintraMath::Mat44::Identity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inv.m[r][c] = m.m[c][r];
    for (int c = 0; c < 3; ++c)
        inv.m[3][c] = -(m.m[3][0] * inv.m[0][c] + m.m[3][1] * inv.m[1][c] + m.m[3][2] * inv.m[2][c]);
    return inv;
}

// Scales v to unit length in place. A vector too short to have a usable direction becomes (0, 1,
// 0) and gives false, so callers that ignore the result still hold a unit vector.
bool LinkNormalise(float* v)
{
    const float q = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (q < 1.1920929e-07f) {
        v[0] = 0, v[1] = 1, v[2] = 0;
        return false;
    }
    const float r = 1.0f / std::sqrt(q);
    v[0] *= r, v[1] *= r, v[2] *= r;
    return true;
}

void LinkRandomUnit(float* v)
{
    VintraMath::Vec4 r(0, 1, 0, 0);
    VintraMath::RandomUnitVec3(&r);
    v[0] = r.x, v[1] = r.y, v[2] = r.z;
}

// Where the ray from `from` towards the box's inside first meets the box (slab test).
V4 LinkBoxEntry(const float* from, const float* to, const float* lo, const float* hi)
{
    float enter = 0.0f, leave = 1.0f;
    for (int k = 0; k < 3; ++k) {
        const float d = to[k] - from[k];
        // The ray runs along this pair of faces, so the axis sets no entry and the division is
        // skipped.
        if (std::fabs(d) < 1e-12f)
            continue;
        // Fractions of the way from `from` to `to` at the two faces. From x = 10 to 0 with faces
        // at -2 and 2 they are 1.2 and 0.8, swapped to 0.8 and 1.2; entering at 0.8 gives x = 2,
        // the near face.
        float a = (lo[k] - from[k]) / d, b = (hi[k] - from[k]) / d;
        if (a > b)
            std::swap(a, b);
        enter = std::max(enter, a);
        leave = std::min(leave, b);
    }
    return V4(from[0] + (to[0] - from[0]) * enter, from[1] + (to[1] - from[1]) * enter,
              from[2] + (to[2] - from[2]) * enter, 1.0f);
}

} // namespace

// Takes a slot not used before, then the first inactive one, and at last slot 0, so the result is
// never null. The slot is not active yet: StartLightningSlot does that, and until then another
// call may be handed the same slot once the unused ones have run out.
VfxManager::LightningSlot* VfxManager::AllocLightningSlot()
{
    LightningSlot* slot = nullptr;
    if (mLightningUsed < kLightningSlots) {
        slot = &mLightning[size_t(mLightningUsed++)];
    } else {
        for (LightningSlot& s : mLightning) {
            if (!s.active) {
                slot = &s;
                break;
            }
        }
        if (!slot) {
            // With every slot busy, slot 0's running link is cut short to make room.
            slot = &mLightning[0];
            ReleaseLightningSlot(*slot);
        }
    }
    // A fresh serial for each use lets a holder of an old serial find that its link is gone, even
    // though the slot runs again.
    slot->serial = mLightningSerial++;
    return slot;
}

// Brings a slot back to idle whether or not it was running, and stops its effect if it has one.
// The serial stays, since only allocation changes it.
void VfxManager::ReleaseLightningSlot(LightningSlot& slot)
{
    const float now = VfxNow();
    slot.stopRequested = false;
    slot.due = slot.setTime = now;
    slot.pausedAt = -1.0f;
    slot.active = false;
    slot.source = slot.target = 0;
    if (slot.effect)
        SparkEffect::Stop(slot.effect);
    slot.effect = nullptr;
    slot.nodeCount = 0;
}

// Spawns the effect without nodes; the caller adds those afterwards. It fails for an invalid
// source, a duration not above 0, an unknown definition or a failed spawn, and the slot is then
// left inactive.
bool VfxManager::StartLightningSlot(LightningSlot* slot, RenID source, uint32_t definitionCrc, float duration,
                                    float fadeTime, const char* tag)
{
    if (!slot)
        return false;
    // Clears whatever the slot held, its target included, so a caller must set the target after
    // this call.
    ReleaseLightningSlot(*slot);
    slot->source = source;
    if (!RenIsValid(source) || duration <= 0.0f) {
        slot->source = 0;
        return false;
    }
    const float now = VfxNow();
    // The duration lives only in the slot's due time, which UpdateLightningSlots checks; the spawn
    // is not given it. With FLT_MAX the due time is never reached, and the link runs until
    // something else ends it.
    slot->due = now + duration;
    slot->setTime = now;
    fx::Lightning::SparkEffectDef* def = fx::Lightning::GetSparkEffectDef(definitionCrc, true);
    slot->effect = def ? fx::Lightning::SparkEffectDef::Spawn(def, tag, FLT_MAX, fadeTime) : nullptr;
    if (!slot->effect) {
        ReleaseLightningSlot(*slot);
        return false;
    }
    slot->active = true;
    return true;
}

// Gives the node its own marker on the effect, tied to the address of the node's position. Later
// placing therefore only has to write that position, and the node must stay where it is in the
// slot's array.
void VfxManager::InitLightningNode(LightningSlot& slot, LightningNode& node)
{
    node.inUse = true;
    if (fx::Lightning::TargetSlot* marker = SparkEffect::AddMarker(slot.effect)) {
        const fx::Lightning::SparkGlobals* g = fx::Lightning::GetSparkGlobals();
        marker->Activate(&node.position, g ? g->frameCounter : 0);
    }
    PlaceLightningNode(node);
}

bool VfxManager::AddRenNode(LightningSlot* slot, RenID ren, float breakDistance)
{
    if (!slot || !RenIsValid(ren) || slot->nodeCount >= kLightningNodes)
        return false;
    LightningNode& node = slot->nodes[slot->nodeCount++];
    // Slots are reused, so the node may still hold the bone, offset or position of an earlier
    // link.
    node = LightningNode{};
    node.ren = ren;
    node.kind = LightningNode::kRen;
    node.breakDistance = breakDistance;
    InitLightningNode(*slot, node);
    return true;
}

// Adds a plain Ren node first, which makes the marker, then changes its kind and places it again.
// A refused Ren or a full slot adds nothing.
bool VfxManager::AddBoneNode(LightningSlot* slot, RenID ren, uint32_t boneCrc, float breakDistance)
{
    if (!AddRenNode(slot, ren, breakDistance))
        return false;
    LightningNode& node = slot->nodes[slot->nodeCount - 1];
    node.kind = LightningNode::kBone;
    node.bone = boneCrc;
    PlaceLightningNode(node);
    return true;
}

// The offset is in the Ren's frame and goes through its world matrix at each placing, so the point
// moves and turns with the Ren.
bool VfxManager::AddLocalNode(LightningSlot* slot, RenID ren, uint32_t boneCrc, const V4& localOffset,
                              float breakDistance)
{
    if (!AddRenNode(slot, ren, breakDistance))
        return false;
    LightningNode& node = slot->nodes[slot->nodeCount - 1];
    node.kind = LightningNode::kLocal;
    node.bone = boneCrc;
    node.localOffset = localOffset;
    PlaceLightningNode(node);
    return true;
}

bool VfxManager::AddAimNode(LightningSlot* slot, RenID ren, float breakDistance)
{
    if (!AddRenNode(slot, ren, breakDistance))
        return false;
    slot->nodes[slot->nodeCount - 1].kind = LightningNode::kAim;
    PlaceLightningNode(slot->nodes[slot->nodeCount - 1]);
    return true;
}

bool VfxManager::AddFixedNode(LightningSlot* slot, const V4& position, float breakDistance)
{
    if (!slot || slot->nodeCount >= kLightningNodes)
        return false;
    LightningNode& node = slot->nodes[slot->nodeCount++];
    node = LightningNode{};
    node.kind = LightningNode::kFixed;
    // Set before the node is initialised, because placing leaves a fixed node's position as it is.
    node.position = position;
    node.breakDistance = breakDistance;
    InitLightningNode(*slot, node);
    return true;
}

// Recomputes the node's position from its Ren by kind. False means the Ren has no record, and the
// node then keeps its last position.
bool VfxManager::PlaceLightningNode(LightningNode& node)
{
    if (node.kind == LightningNode::kFixed)
        return true;
    const Ren* record = RenGetRecord(node.ren);
    if (!record)
        return false;
    const VintraMath::Mat44* world = record->location ? &record->location->matrix : nullptr;
    // The Ren's world position, or the node's last one when the Ren has no location; the other
    // kinds fall back on it.
    const V4 at = world ? V4(world->m[3][0], world->m[3][1], world->m[3][2], 1.0f) : node.position;
    switch (node.kind) {
    case LightningNode::kBone: {
        VintraMath::Vec4 bone;
        // A missing bone service or a bone it cannot place puts the node at the Ren's position
        // instead.
        node.position = GetVfxServices().boneWorldPosition && GetVfxServices().boneWorldPosition(node.ren, node.bone, bone)
                            ? LinkV4(bone)
                            : at;
        break;
    }
    case LightningNode::kLocal:
        node.position = world ? LinkTransform(node.localOffset, *world) : at;
        break;
    case LightningNode::kAim: {
        VintraMath::Vec4 aim;
        RenGetAimPosition(record, aim, nullptr, nullptr);
        node.position = LinkV4(aim);
        break;
    }
    default:
        node.position = at;
        break;
    }
    return true;
}

// Drops nodes whose Ren is gone, places the others and asks for a stop when two neighbours are too
// far apart. The slot is not released here, so the caller must check the request afterwards.
void VfxManager::UpdateLightningNodes(LightningSlot& slot)
{
    for (int32_t i = 0; i < slot.nodeCount;) {
        LightningNode& node = slot.nodes[i];
        if (node.kind != LightningNode::kFixed && !RenIsValid(node.ren)) {
            // The last node takes this place (and this place's marker); it is looked at next.
            node = slot.nodes[--slot.nodeCount];
            continue;
        }
        PlaceLightningNode(node);
        // The first node has no neighbour before it, and local nodes are exempt, so their break
        // distance is not tested.
        if (i > 0 && node.kind != LightningNode::kLocal) {
            const V4& before = slot.nodes[i - 1].position;
            const float dx = node.position[0] - before[0], dy = node.position[1] - before[1],
                        dz = node.position[2] - before[2];
            // The squared distance is compared, so a break distance must be given squared: for a
            // reach of 3 units, pass 9.
            if (dx * dx + dy * dy + dz * dz > node.breakDistance)
                slot.stopRequested = true;
        }
        ++i;
    }
}

// Nodes are updated before the end of the link is judged, so a link stretched too far or left
// without nodes stops in the same frame.
void VfxManager::UpdateLightningSlots()
{
    const float now = VfxNow();
    for (int32_t i = 0; i < mLightningUsed; ++i) {
        LightningSlot& slot = mLightning[size_t(i)];
        if (!slot.active)
            continue;
        UpdateLightningNodes(slot);
        // A paused slot does not run out of time, but losing its nodes or a stop request still
        // ends it.
        if (slot.nodeCount == 0 || (now >= slot.due && slot.pausedAt < 0.0f) || slot.stopRequested)
            ReleaseLightningSlot(slot);
    }
}

VfxManager::LightningSlot* VfxManager::StartLightningBetween(RenID source, RenID target, uint32_t definitionCrc,
                                                             float duration, float fadeTime, bool aim, const char* tag)
{
    LightningSlot* slot = AllocLightningSlot();
    StartLightningSlot(slot, source, definitionCrc, duration, fadeTime, tag);
    // Set after the start, which resets the target to 0. StopLightningBetween finds the link by
    // this pair.
    slot->target = target;
    if (aim) {
        AddAimNode(slot, source, FLT_MAX);
        AddAimNode(slot, target, FLT_MAX);
    } else {
        AddRenNode(slot, source, FLT_MAX);
        AddRenNode(slot, target, FLT_MAX);
    }
    return slot;
}

// Starts one link per definition, each from firstNode to the target, running until stopped. The
// bone names come from the source's list, but the bones are looked up on the target.
void VfxManager::StartLightningFromBones(RenID source, RenID firstNode, RenID target,
                                         std::span<const uint32_t> definitions, bool aim, const char* tag)
{
    constexpr uint32_t kBoneNameList = 0x97393FCB;   // the source's bone-name list attribute
    const auto* bones = RenIsValid(source)
                            ? reinterpret_cast<const VurorLightningPartListDef*>(RenAttribGet(source, kBoneNameList, 0))
                            : nullptr;
    for (size_t i = 0; i < definitions.size(); ++i) {
        LightningSlot* slot = AllocLightningSlot();
        StartLightningSlot(slot, source, definitions[i], FLT_MAX, 0.25f, tag);
        slot->target = target;
        AddRenNode(slot, firstNode, FLT_MAX);
        // Name i goes with definition i. With three definitions and two names, the third link ends
        // at the target's aim point or position, as `aim` says.
        const char* bone = bones && bones->mBoneNames && i < bones->mBoneNamesCount ? bones->mBoneNames[i].mBoneName
                                                                                    : nullptr;
        if (slot->active && bone && *bone)
            AddBoneNode(slot, target, NameCrc(bone), FLT_MAX);
        else if (aim)
            AddAimNode(slot, target, FLT_MAX);
        else
            AddRenNode(slot, target, FLT_MAX);
    }
}

void VfxManager::StartLightningFromBones(RenID source, RenID firstNode, RenID target, const VFXListDef* definitions,
                                         bool aim, const char* tag)
{
    if (!definitions || !definitions->mVFXList)
        return;
    // The keys sit inside larger list entries, so they are copied out into the contiguous array
    // the span version reads; it is done with them before the vector goes.
    std::vector<uint32_t> sparks(definitions->mVFXListCount);
    for (uint32_t i = 0; i < definitions->mVFXListCount; ++i)
        sparks[i] = definitions->mVFXList[i].mVFX;
    StartLightningFromBones(source, firstNode, target, sparks, aim, tag);
}

// A slot with target 0 matches any target, so stopping A to B also ends A's prop and character
// links, which have none. Called with target 0, it ends only those and leaves A's links to other
// Rens running.
void VfxManager::StopLightningBetween(RenID source, RenID target)
{
    for (int32_t i = 0; i < mLightningUsed; ++i) {
        LightningSlot& slot = mLightning[size_t(i)];
        if (slot.active && slot.source == source && (slot.target == target || slot.target == 0))
            ReleaseLightningSlot(slot);
    }
}

// Without serials, ends the Ren's links that have no target. With serials, only the listed links
// end and `ren` plays no part; a serial whose slot has since been reused matches nothing.
void VfxManager::StopLightningOnRens(RenID ren, const LightningSerials* serials)
{
    for (int32_t i = 0; i < mLightningUsed; ++i) {
        LightningSlot& slot = mLightning[size_t(i)];
        if (!slot.active)
            continue;
        bool stop = false;
        if (!serials) {
            stop = slot.source == ren && slot.target == 0;
        } else {
            for (int32_t k = 0; k < serials->count && k < kLightningSerials && !stop; ++k)
                stop = slot.serial == serials->serials[k];
        }
        if (stop)
            ReleaseLightningSlot(slot);
    }
}

// Lays a chain of arcs over the prop's box: each arc starts where the last one ended, the first on
// the side facing the camera. Calling it again replaces the prop's earlier arcs, and a prop
// without a physics box gets none.
VfxManager::LightningSerials VfxManager::StartLightningOnProp(RenID ren, uint32_t definitionCrc)
{
    StopLightningBetween(ren, 0);
    // A key of 0 repeats the definition of the last call, whichever prop that was for.
    if (definitionCrc == 0)
        definitionCrc = mPropLightningCrc;
    mPropLightningCrc = definitionCrc;
    LightningSerials result;
    const Ren* record = RenGetRecord(ren);
    VintraMath::Vec4 lo, hi;
    if (!record || !record->physics || !record->physics->GetAabb(lo, hi))
        return result;
    const float min[3] = {lo.x, lo.y, lo.z}, max[3] = {hi.x, hi.y, hi.z};
    const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    // The whole diagonal, twice the distance from centre to corner, so a ray started this far out
    // begins outside the box in any direction. A 2 × 2 × 2 box has corners 1.73 from its centre
    // and a radius of 3.46.
    const float radius = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float c[3] = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    const VintraMath::Mat44 inverse = record->location ? LinkOrthonormalInverse(record->location->matrix)
                                                       : VintraMath::Mat44::Identity();
    VintraMath::Vec4 eye(c[0], c[1], c[2], 1.0f);
    if (GetVfxServices().cameraEye)
        GetVfxServices().cameraEye(eye);
    float u[3] = {eye.x - c[0], eye.y - c[1], eye.z - c[2]};
    // With no camera service the eye stays at the centre, the vector is zero and the first
    // direction becomes (0, 1, 0).
    LinkNormalise(u);
    float r[3];
    LinkRandomUnit(r);
    // Casts from outside towards the centre and turns the point where it meets the box into the
    // prop's frame, so the arcs stay on the prop as it moves.
    const auto entry = [&](const float* dir) {
        const float from[3] = {c[0] + radius * dir[0], c[1] + radius * dir[1], c[2] + radius * dir[2]};
        return LinkTransform(LinkBoxEntry(from, c, min, max), inverse);
    };
    for (int k = 0; k < kLightningSerials; ++k) {
        LightningSlot* slot = AllocLightningSlot();
        // Taken before the start, which does not change it.
        result.serials[k] = slot->serial;
        StartLightningSlot(slot, ren, definitionCrc, FLT_MAX, 0.25f, "PROP");
        AddLocalNode(slot, ren, 0, entry(u), radius);
        // Turns the random direction r sideways to u: u is subtracted when r leans towards it and
        // added when r leans away. For u = (0, 1, 0) and r = (0.6, 0.8, 0), ur is 0.8 and s is
        // 2.8, giving (1.68, 0.44, 0), or about (0.97, 0.25, 0) at unit length, so the arc crosses
        // the surface instead of ending near its start.
        const float ur = u[0] * r[0] + u[1] * r[1] + u[2] * r[2];
        const float s = ur + 2.0f;
        float next[3];
        for (int j = 0; j < 3; ++j)
            next[j] = ur < 0.0f ? u[j] * (s - 1.0f) + r[j] * s : u[j] * (1.0f - s) + r[j] * s;
        LinkNormalise(next);
        AddLocalNode(slot, ren, 0, entry(next), radius);
        for (int j = 0; j < 3; ++j)
            u[j] = next[j];
        LinkRandomUnit(r);
    }
    result.count = kLightningSerials;
    return result;
}

// Starts one link per listed effect, up to the serials' room, and threads it through one random
// locator of each bucket. With ground or air linking, each locator is followed by an end point in
// a random direction from the aim point.
VfxManager::LightningSerials VfxManager::StartLightningOnCharcter(RenID ren, const CharcterLightningDef* def,
                                                                  bool local, uint32_t overrideCrc)
{
    LightningSerials result;
    const Ren* record = RenGetRecord(ren);
    if (!def)
        return result;
    VintraMath::Vec4 origin(0, 0, 0, 1);
    if (record)
        RenGetAimPosition(record, origin, nullptr, nullptr);
    // mRadius is a distance when there is no physics box, else a factor on half the box's
    // diagonal. For a 2 × 2 × 1 box the diagonal is 3, so a factor of 1.5 gives 2.25.
    float radius = def->mRadius;
    VintraMath::Vec4 lo, hi;
    if (record && record->physics && record->physics->GetAabb(lo, hi)) {
        const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
        radius = def->mRadius * 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    // A fifth of slack over the radius, squared for the node test: 2.25 gives 2.7 × 2.7 = 7.29.
    const float boneBreak = (radius * 0.2f + radius) * (radius * 0.2f + radius);
    const VintraMath::Mat44 inverse = record && record->location ? LinkOrthonormalInverse(record->location->matrix)
                                                                 : VintraMath::Mat44::Identity();
    const uint32_t count = std::min<uint32_t>(def->mVFXListCount, kLightningSerials);
    for (uint32_t i = 0; i < count && def->mVFXList; ++i) {
        LightningSlot* slot = AllocLightningSlot();
        result.serials[i] = slot->serial;
        StartLightningSlot(slot, ren, overrideCrc ? overrideCrc : def->mVFXList[i].mVFX, FLT_MAX, 0.25f, "CHARACTER");
        for (uint32_t b = 0; b < def->mBucketListCount && def->mBucketList; ++b) {
            const LocatorBucketDef& bucket = def->mBucketList[b];
            if (bucket.mLocatorListCount == 0 || !bucket.mLocatorList)
                continue;
            const float u = VintraMath::RandomFloat();
            // The small subtraction keeps u = 1 off the end: with 4 locators, 3.999999 becomes 3,
            // and u = 0.6 gives 2. The clamp covers lists so long that rounding swallows the
            // subtraction.
            int32_t index = int32_t(u * float(bucket.mLocatorListCount) - 0.000001f);
            index = std::clamp(index, 0, int32_t(bucket.mLocatorListCount) - 1);
            const char* name = bucket.mLocatorList[index].mLocatorName;
            const uint32_t bone = name ? NameCrc(name) : 0;
            AddBoneNode(slot, ren, bone, boneBreak);
            if (!def->mLinkToGround && !def->mLinkToAir)
                continue;
            VintraMath::Vec4 dir(0, 1, 0, 0);
            VintraMath::RandomUnitVec3(&dir);
            VintraMath::Vec4 end(origin.x + radius * dir.x, origin.y + radius * dir.y, origin.z + radius * dir.z, 1.0f);
            MorvekPhysics::CastInput cast;
            const float from[4] = {origin.x, origin.y, origin.z, 1.0f}, to[4] = {end.x, end.y, end.z, 1.0f};
            cast.SetupInput(from, to, nullptr, MorvekCollisionFlags::kAllPhysical, MorvekCollisionFlags::kAllPhysical,
                            false, "StartLightningOnCharcter");
            cast.flags |= 1;
            // The ray starts at the character's own aim point, so its own body must not count as
            // the hit.
            MorvekPhysics::CastInput::IgnoreRen(ren, cast, false);
            CollisionSystem::CollisionResult hit;
            // A hit pulls the end point in to the surface. On a miss it stays in the air at the
            // full radius if air links are allowed; otherwise this bucket gets only its bone.
            if (CollisionSystem::RayCastClosest(cast, hit))
                end = VintraMath::Vec4(hit.position.x, hit.position.y, hit.position.z, 1.0f);
            else if (!def->mLinkToAir)
                continue;
            // A fixed end stays in the world, so the link breaks once the character moves too far
            // from it; a local end is carried along in the character's frame.
            if (!local) {
                AddFixedNode(slot, V4(end.x, end.y, end.z, 1.0f), boneBreak);
            } else {
                AddLocalNode(slot, ren, bone, LinkTransform(V4(end.x, end.y, end.z, 1.0f), inverse), def->mJumpRadius);
            }
        }
    }
    result.count = int32_t(count);
    return result;
}

} // namespace Morvek
