/*
 * Lets an entity push, hold, pin or carry the simulation nodes of destructible objects, with one
 * affector per entity owned by a manager keyed on entity id. An affector keeps two node lists: one
 * gathered from its target object and used by the force, velocity and pinning calls, and one
 * gathered from every eligible object inside its volume and carried along as the owner moves.
 * Entries hold an owner id and a node index, not pointers, so each pass looks the kit array up
 * again through the object. A lock flag decides whether the target list is reused or rebuilt
 * before an operation.
 */
#include "simulation/destruction/DMMAffectorManager.h"

#include "simulation/destruction/DMMComp.h"
#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/DMMServices.h"
#include "simulation/destruction/DMMSpatialIndex.h"

#include "engine/entity/LocationComp.h"

#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"

#include "DMMObject.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

DMMAffectorManager* gpDMMAffectorManager = nullptr;

namespace {

constexpr float kAffectorTurnCosine = 0.999848f;   // about one degree
constexpr float kAffectorMoveSlack = 0.01f;
constexpr float kAffectorHoldScale = 1000000.0f;

// Null when there is no volume manager. CollectNodes then falls back to a radius, while
// CollectVolumeNodes gathers nothing.
const VolumeComp* AffectorVolume(RenID owner)
{
    return gpVolumeManager ? gpVolumeManager->Find(owner) : nullptr;
}

// An entity without a position is treated as standing at the world origin.
VintraMath::Vec4 AffectorPosition(RenID owner)
{
    const VintraMath::Vec4* at = RenGetPosition(owner);
    return at ? *at : VintraMath::Vec4(0.0f, 0.0f, 0.0f, 1.0f);
}

// The kit node array of an entity's destructible object; null without one.
Pixelux::Node* AffectorNodesOf(RenID ren, uint32_t* count, DMMComp** compOut)
{
    // The component is handed out even when the result is null, but the count is written only on
    // success, so callers must test the returned array before using it.
    DMMComp* comp = ren != kNoRen ? GetDMMComp(ren) : nullptr;
    if (compOut)
        *compOut = comp;
    if (!comp || !comp->mObject || !comp->mObject->BeginNodes())
        return nullptr;
    *count = comp->mObject->GetNumNodes();
    return comp->mObject->BeginNodes();
}

Pixelux::Vector ToKit(const VintraMath::Vec4& v) { return {v.x, v.y, v.z, 0.0f}; }

// Row-vector convention: the translation sits in row 3. With an identity rotation and a
// translation row of (5, 0, 0), the point (1, 0, 0) becomes (6, 0, 0).
Pixelux::Vector RowTransform(float x, float y, float z, const VintraMath::Mat44& m)
{
    return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
            x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
            x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2], 0.0f};
}

} // namespace

DMMAffectorComp::DMMAffectorComp(RenID ownerRen) : owner(ownerRen) {}

// Applies op to each listed node, looking the kit array up once per run of equal owners, so lists
// should stay grouped by owner. An owner without an array ends the walk with false and unlocks the
// target list, so the next CollectNodes gathers it afresh; nodes earlier in the list have already
// been changed by then. An empty list returns true.
template <class Op>
bool DMMAffectorComp::ForEachNode(const std::vector<DMMNodeInfo>& list, Op&& op)
{
    RenID current = kNoRen;
    Pixelux::Node* array = nullptr;
    DMMComp* comp = nullptr;
    uint32_t count = 0;
    for (const DMMNodeInfo& info : list) {
        if (info.owner != current || !array) {
            current = info.owner;
            array = AffectorNodesOf(current, &count, &comp);
            if (!array) {
                nodesLocked = false;
                return false;
            }
        }
        // An index outside the current array is skipped without failing the pass.
        if (info.node >= 0 && uint32_t(info.node) < count)
            op(array[info.node], *comp, info.node);
    }
    return true;
}

// Rebuilds the target list unless it is locked; force overrides the lock and then sets it. The
// volume decides membership when the owner has one, otherwise a sphere around the owner does.
void DMMAffectorComp::CollectNodes(bool force)
{
    if (nodesLocked && !force)
        return;
    nodes.clear();
    DMMComp* comp = target != kNoRen ? GetDMMComp(target) : nullptr;
    if (comp && !comp->IsProxyKind()) {
        // Leaves the list empty and the lock as it was, so an unlocked list is tried again on the
        // next call.
        if (!comp->mObject || !comp->HasFlags(kDMMActivated) || comp->HasFlags(kDMMDisabled))
            return;
        if (const VolumeComp* volume = AffectorVolume(owner)) {
            Pixelux::Node* all = comp->mObject->BeginNodes();
            for (uint32_t i = 0; all && i < comp->mObject->GetNumNodes(); ++i) {
                const Pixelux::Vector& p = all[i].GetPos();
                if (VolumeComp::ContainsPoint(volume, VintraMath::Vec4(p.x, p.y, p.z, 1.0f), 0))
                    nodes.push_back({int32_t(i), comp->mRenID});
            }
        } else {
            // The radius is scaled by the mean of the target's three scale factors: radius 2 with
            // scale (1, 2, 3) reaches 4.
            const float reach = radius * (comp->mScale.x + comp->mScale.y + comp->mScale.z) / 3.0f;
            DMMGatherNodesInShell(gpDMMManager, comp, nodes, AffectorPosition(owner), reach, 0.0f, 0);
        }
    }
    if (force || lockOnCollect)
        nodesLocked = true;
}

// Fills the driven list in two stages: a box test discards whole objects cheaply, then each node
// of the remaining ones is tested against the volume itself. Objects are visited once, so their
// entries form one run per owner, which the loops over this list rely on.
void DMMAffectorComp::CollectVolumeNodes()
{
    drivenNodes.clear();
    const VolumeComp* volume = AffectorVolume(owner);
    if (!volume)
        return;
    VintraMath::Vec4 a, b;
    VolumeComp::GetWorldBounds(volume, a, b);
    const float lo[3] = {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    const float hi[3] = {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    const float c[3] = {(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f};
    const float h[3] = {(hi[0] - lo[0]) * 0.5f, (hi[1] - lo[1]) * 0.5f, (hi[2] - lo[2]) * 0.5f};
    const DMMSpatialIndexState& index = DMMSpatialIndex();
    // A fresh stamp per query lets DMMFirstVisit turn away an object that the walk meets more than
    // once.
    const uint32_t stamp = DMMNextQueryStamp();
    for (DMMAxisSortNode* node = index.head[index.axis]; node; node = node->walkNext) {
        DMMComp* comp = node->owner;
        if (!comp || !DMMFirstVisit(comp, stamp) || !comp->HasFlags(kDMMActivated) ||
            comp->HasFlags(kDMMDisabled | kDMMGroup2 | kDMMReactsToGrip) || !comp->mObject)
            continue;
        const float bc[3] = {(comp->mWorldBox.min.x + comp->mWorldBox.max.x) * 0.5f,
                             (comp->mWorldBox.min.y + comp->mWorldBox.max.y) * 0.5f,
                             (comp->mWorldBox.min.z + comp->mWorldBox.max.z) * 0.5f};
        const float bh[3] = {(comp->mWorldBox.max.x - comp->mWorldBox.min.x) * 0.5f,
                             (comp->mWorldBox.max.y - comp->mWorldBox.min.y) * 0.5f,
                             (comp->mWorldBox.max.z - comp->mWorldBox.min.z) * 0.5f};
        // Boxes overlap when, on all three axes, the centre distance is below the sum of the half
        // extents. Boxes that merely touch do not count: centres 0 and 3 with half extents 1 and 2
        // give 3 < 3, which fails.
        bool overlap = true;
        for (int k = 0; k < 3 && overlap; ++k)
            overlap = std::fabs(bc[k] - c[k]) < bh[k] + h[k];
        if (!overlap)
            continue;
        Pixelux::Node* all = comp->mObject->BeginNodes();
        for (uint32_t i = 0; all && i < comp->mObject->GetNumNodes(); ++i) {
            const Pixelux::Vector& p = all[i].GetPos();
            if (VolumeComp::ContainsPoint(volume, VintraMath::Vec4(p.x, p.y, p.z, 1.0f), 0))
                drivenNodes.push_back({int32_t(i), comp->mRenID});
        }
    }
}

// Changing the target ends any drive in progress: the driven nodes lose their anchor and the list
// is emptied, so OnMoved has to gather again. Setting the same target again leaves a running drive
// untouched.
void DMMAffectorComp::SetTarget(RenID handle)
{
    if (handle == target)
        return;
    target = handle;
    driving = false;
    RenID current = kNoRen;
    for (const DMMNodeInfo& info : drivenNodes) {
        uint32_t count = 0;
        DMMComp* comp = nullptr;
        Pixelux::Node* array = AffectorNodesOf(info.owner, &count, &comp);
        if (!array)
            continue;
        // Once per run of nodes, matching the single AddRenID that OnMoved makes for each run.
        if (info.owner != current) {
            current = info.owner;
            comp->RemoveRenID(comp->mRenID);
        }
        if (info.node >= 0 && uint32_t(info.node) < count)
            array[info.node].ClearNodeState(kDMMNodeAnchored);
    }
    drivenNodes.clear();
}

void DMMAffectorComp::ApplyRadialVuror(float force) { ApplyRadialRepulsor(force, -1.0f); }

// Acts as a sphere impact around the owner only while there is no live target with a destructible
// component; with such a target the call does nothing.
void DMMAffectorComp::ApplyRadialRepulsor(float force, float intensity)
{
    if (target != kNoRen && RenIsValid(target) && GetDMMComp(target))
        return;
    if (!gpDMMManager)
        return;
    const VintraMath::Vec4 at = AffectorPosition(owner);
    const float centre[3] = {at.x, at.y, at.z};
    gpDMMManager->DMMApplySphereImpact(force, centre, radius, 0.0f, true, kNoRen, intensity);
}

// The direction is not normalised, so its length scales the result, and every node receives the
// full vector: direction (0, 2, 0) with force 5 adds (0, 10, 0) to each.
void DMMAffectorComp::ApplyVuror(const VintraMath::Vec4& direction, float force)
{
    CollectNodes(false);
    const Pixelux::Vector v{direction.x * force, direction.y * force, direction.z * force, 0.0f};
    ForEachNode(nodes, [&](Pixelux::Node& n, DMMComp&, int) { n.AddVuror(v); });
}

void DMMAffectorComp::ApplyRepulsor(const VintraMath::Vec4& direction, float force, float intensity)
{
    CollectNodes(false);
    const Pixelux::Vector v{direction.x * force, direction.y * force, direction.z * force, 0.0f};
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // The negated test also catches a NaN length, which a plain comparison with zero would let
    // through.
    if (!(l > 0.0f))
        return;   // no direction: no push, and no NaN for the kit
    const Pixelux::Vector u{v.x / l, v.y / l, v.z / l, 0.0f};
    // With direction (0, 0, 2), force 3 and intensity 0.5, v is (0, 0, 6), u is (0, 0, 1) and s is
    // 500000, so the vector added below is (0, 0, 3000000).
    const float s = intensity * kAffectorHoldScale;
    ForEachNode(nodes, [&](Pixelux::Node& n, DMMComp&, int) {
        n.AddRepulsor(u, 0.0f, 0.0f, s);
        n.AddVuror({v.x * s, v.y * s, v.z * s, 0.0f});
    });
}

void DMMAffectorComp::SetLinearVelocity(const VintraMath::Vec4& velocity)
{
    CollectNodes(false);
    const Pixelux::Vector v = ToKit(velocity);
    ForEachNode(nodes, [&](Pixelux::Node& n, DMMComp&, int) { n.SetVel(v); });
}

// Places nodes from their rest positions, not their current ones, so calling it repeatedly with
// the same matrix does not accumulate movement.
void DMMAffectorComp::SetTransformAndVelocity(const VintraMath::Mat44& m, const VintraMath::Vec4& velocity)
{
    CollectNodes(false);
    const Pixelux::Vector v = ToKit(velocity);
    ForEachNode(nodes, [&](Pixelux::Node& n, DMMComp& comp, int index) {
        n.SetVel(v);
        const ModelDMMData* mesh = comp.mMeshData;
        if (mesh && mesh->tetVertices && uint32_t(index) < mesh->tetVertexCount) {
            // Vertices are packed as three floats each, so node 4 starts at float 12. Nodes beyond
            // the mesh table use the kit's material position instead.
            const float* r = mesh->tetVertices + 3 * size_t(index);
            n.SetPos(RowTransform(r[0], r[1], r[2], m));
        } else {
            const Pixelux::Vector& r = n.GetPosMaterial();
            n.SetPos(RowTransform(r.x, r.y, r.z, m));
        }
    });
}

// Regathers and locks the target list first, so later calls work on the same nodes that were
// pinned here. The driven list follows only if the first pass reached its end; an empty target
// list counts as that.
void DMMAffectorComp::SetDriven(bool driven)
{
    CollectNodes(true);
    auto pin = [&](Pixelux::Node& n, DMMComp&, int) {
        if (driven)
            n.SetNodeState(kDMMNodeAnchored);
        else
            n.ClearNodeState(kDMMNodeAnchored);
    };
    if (ForEachNode(nodes, pin))
        ForEachNode(drivenNodes, pin);
}

// Narrows the target list to one island, judging each node by its first tet. An index out of range
// or a missing object leaves no island to match, and the list ends up empty.
void DMMAffectorComp::RestrictToIsland(int island)
{
    CollectNodes(true);
    DMMComp* comp = target != kNoRen ? GetDMMComp(target) : nullptr;
    Pixelux::Object* object = comp ? comp->mObject : nullptr;
    const Pixelux::Island* begin = object ? object->BeginIslands() : nullptr;
    const int islands = object ? int(object->GetNumIslands()) : 0;
    const Pixelux::Island* chosen = begin && island >= 0 && island < islands ? begin + island : nullptr;
    Pixelux::Node* all = object ? object->BeginNodes() : nullptr;
    const uint32_t count = object ? object->GetNumNodes() : 0;
    std::vector<DMMNodeInfo> kept;
    for (const DMMNodeInfo& info : nodes) {
        if (!chosen || !all || info.node < 0 || uint32_t(info.node) >= count)
            continue;
        Pixelux::Tet* const* tets = all[info.node].BeginTets();
        if (!tets || tets == all[info.node].EndTets() || !*tets)
            continue;   // a node of no tet belongs to no island
        if ((*tets)->GetIsland() == chosen)
            kept.push_back(info);
    }
    nodes = std::move(kept);
    // Keeps a later CollectNodes(false) from gathering the whole target again and undoing the
    // filter.
    nodesLocked = true;
}

// The first noticeable move starts a drive: volume nodes are gathered and anchored, and the
// owner's matrix is captured. From then on every call carries those nodes by the owner's motion
// since that capture, until SetTarget ends the drive.
void DMMAffectorComp::OnMoved(const VintraMath::Mat44& previous, const LocationComp& location)
{
    if (target == kNoRen)
        return;
    const VintraMath::Mat44& current = location.matrix;
    if (!driving) {
        bool turned = false;
        for (int r = 0; r < 3 && !turned; ++r) {
            const float dot = previous.m[r][0] * current.m[r][0] + previous.m[r][1] * current.m[r][1] +
                              previous.m[r][2] * current.m[r][2];
            // Compares matching rotation rows, which must be unit length for the dot product to be
            // a cosine. The negated form makes a NaN count as a turn.
            turned = !(dot > kAffectorTurnCosine);
        }
        bool moved = false;
        // The slack applies per axis, not to the distance: 0.008 on all three axes is about 0.014
        // in total but still counts as no move.
        for (int k = 0; k < 3 && !moved; ++k)
            moved = std::fabs(previous.m[3][k] - current.m[3][k]) > kAffectorMoveSlack;
        if (!turned && !moved)
            return;
        const uint64_t sectors = location.sectors.sectors;
        const auto visible = GetDMMServices().visibleSectors;
        // Visibility only holds back the start of a drive; a running one continues in unseen
        // sectors. An empty sector mask or a missing service skips the test.
        if (sectors && visible && !(sectors & visible()))
            return;
        CollectVolumeNodes();
        RenID run = kNoRen;
        for (const DMMNodeInfo& info : drivenNodes) {
            uint32_t count = 0;
            DMMComp* comp = nullptr;
            Pixelux::Node* array = AffectorNodesOf(info.owner, &count, &comp);
            if (!array)
                return;
            if (info.owner != run) {
                run = info.owner;
                comp->AddRenID(comp->mRenID);
            }
            if (info.node >= 0 && uint32_t(info.node) < count)
                array[info.node].SetNodeState(kDMMNodeAnchored);
        }
        driving = true;
        driveMatrix = current;
        // The fourth column is forced to 0, 0, 0, 1 so that the captured matrix is a plain affine
        // transform before it is inverted.
        for (int r = 0; r < 3; ++r)
            driveMatrix.m[r][3] = 0.0f;
        driveMatrix.m[3][3] = 1.0f;
        VintraMath::Mat44InvertOrtho(driveInverse, driveMatrix);
    }
    VintraMath::Mat44 m;
    // The motion since the capture, which is the identity on the call that starts the drive.
    // Captured at x = 10 and now at x = 12 without rotation, it is a shift of 2, and a node with
    // material position (1, 0, 0) goes to (3, 0, 0).
    VintraMath::Mat44Mul(m, driveInverse, current);
    ForEachNode(drivenNodes, [&](Pixelux::Node& n, DMMComp& comp, int) {
        const Pixelux::Vector& r = n.GetPosMaterial();
        n.SetPos(RowTransform(r.x, r.y, r.z, m));
        comp.mFlags |= kDMMFullRefresh;
    });
}

// Entries of a vanished object would make ForEachNode stop early and skip the owners listed after
// it. The removal keeps the remaining order, so runs stay grouped.
void DMMAffectorComp::ForgetObject(RenID object)
{
    auto drop = [object](std::vector<DMMNodeInfo>& list) {
        list.erase(std::remove_if(list.begin(), list.end(), [object](const DMMNodeInfo& i) { return i.owner == object; }),
                   list.end());
    };
    drop(nodes);
    drop(drivenNodes);
}

DMMAffectorManager::DMMAffectorManager() = default;
DMMAffectorManager::~DMMAffectorManager() = default;

void DMMAffectorManager::ThinkAll() {}

DMMAffectorComp* DMMAffectorManager::GetDMMAffectorComp(RenID ren) const
{
    const auto it = mComps.find(ren);
    return it == mComps.end() ? nullptr : it->second.get();
}

// The record is checked before the map is indexed, because indexing inserts an empty slot for an
// unknown id.
DMMAffectorComp* DMMAffectorManager::GetOrCreateComp(RenID ren)
{
    Ren* record = RenGetRecord(ren);
    if (!record)
        return nullptr;
    std::unique_ptr<DMMAffectorComp>& slot = mComps[ren];
    if (!slot) {
        record->flags2 |= kRenHasDMMAffector;
        slot = std::make_unique<DMMAffectorComp>(ren);
    }
    return slot.get();
}

// Takes ownership in every case: without an entity record the component is destroyed on return.
// One already stored for the same owner is replaced and destroyed, so pointers to it become
// invalid.
DMMAffectorComp* DMMAffectorManager::AdoptComp(std::unique_ptr<DMMAffectorComp> comp)
{
    Ren* record = comp ? RenGetRecord(comp->owner) : nullptr;
    if (!record)
        return nullptr;
    record->flags2 |= kRenHasDMMAffector;
    // The owner is read as the key here, before the move below empties comp.
    std::unique_ptr<DMMAffectorComp>& slot = mComps[comp->owner];
    slot = std::move(comp);
    return slot.get();
}

// Destroys the component, which invalidates pointers handed out for it; an id without one is
// ignored.
void DMMAffectorManager::DestroyComp(RenID ren)
{
    mComps.erase(ren);
}

void DMMAffectorManager::DestroyAllComps()
{
    mComps.clear();
}

// Any affector may list nodes of the object, so all of them are told.
void DMMAffectorManager::ForgetObject(RenID object)
{
    for (auto& [ren, comp] : mComps)
        comp->ForgetObject(object);
}

} // namespace Morvek
