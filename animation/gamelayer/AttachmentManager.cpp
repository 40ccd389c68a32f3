#include "animation/gamelayer/AttachmentManager.h"

#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttacheeManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/core/Skeleton.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"

#include "JovTech/Core/LibJOV/JovMutex.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/math/Angles.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Morvek {

AttachmentManager* gpAttachmentManager = nullptr;

namespace {

AttachmentServices gAttachmentServices;

// The attachment attributes of a child, computed once.
struct AttachmentTags {
    uint32_t group = NameCrc("ATTRIB_GROUP_ATTACHMENT");
    uint32_t simulate = NameCrc("attachment_simulate");
    uint32_t keyframed = NameCrc("attachment_keyframed");
    uint32_t parentCollision = NameCrc("attachment_parentcollision");
};
const AttachmentTags& AttachmentAttribTags()
{
    static const AttachmentTags tags;
    return tags;
}

constexpr uint8_t kIgnoreAllCategories = 3;
constexpr int kMaxHierarchyDepth = 4096;  // far beyond any real hierarchy; stops a walk over corrupt links

uint32_t RootCrc()
{
    static const uint32_t crc = NameCrc("root");
    return crc;
}

// A point asked for on a hand follows the weapon bone of that hand.
uint32_t WeaponBoneOfHand(uint32_t bone)
{
    static const uint32_t rHand = NameCrc("rHand"), rWeapon = NameCrc("rWeapon[0]");
    static const uint32_t lHand = NameCrc("lHand"), lWeapon = NameCrc("lWeapon[0]");
    return bone == rHand ? rWeapon : bone == lHand ? lWeapon : bone;
}

// Guards the pending list. UpdatePending holds it while the placements it
// makes mark more owners dirty on the same thread, so it must be re-entrant,
// as the core library's mutex is.
struct ManagerLock {
    ManagerLock() { jov_mutex_init(&mutex); }
    ~ManagerLock() { jov_mutex_destroy(&mutex); }
    jov_mutex_t mutex;
};
ManagerLock gManagerLock;

// Guards the creation of points.
jov_mutex_t& CreationLock()
{
    static jov_mutex_t* mutex = [] {
        auto* m = new jov_mutex_t;
        jov_mutex_init(m);
        return m;
    }();
    return *mutex;
}

float AttachmentFrameTime() { return gAttachmentServices.frameTime ? *gAttachmentServices.frameTime : 0.0f; }

AttacheeComp* FindAttachee(RenID ren) { return gpAttacheeManager ? gpAttacheeManager->FindComp(ren) : nullptr; }

bool OwnerWorld(RenID owner, VintraMath::Mat44& out)
{
    const Ren* ren = RenGetRecord(owner);
    if (ren == nullptr || ren->location == nullptr)
        return false;
    out = ren->location->matrix;
    return true;
}

// True when `ren` is `owner` or hangs, directly or through others, above it.
bool IsSelfOrAncestor(RenID ren, RenID owner)
{
    RenID at = owner;
    for (int depth = 0; at != kNoRen && depth < kMaxHierarchyDepth; ++depth) {
        if (at == ren)
            return true;
        const AttacheeComp* attachee = FindAttachee(at);
        at = attachee ? attachee->parent : kNoRen;
    }
    return at != kNoRen;  // a walk that did not end is treated as a cycle
}

VintraMath::Vec4 TransformPoint(const VintraMath::Mat44& m, const VintraMath::Vec4& p)
{
    VintraMath::Vec4 out;
    for (int i = 0; i < 3; ++i)
        out[i] = p.x * m.m[0][i] + p.y * m.m[1][i] + p.z * m.m[2][i] + m.m[3][i];
    out.w = 1.0f;
    return out;
}

VintraMath::Vec4 TransformDirection(const VintraMath::Mat44& m, const float* d)
{
    VintraMath::Vec4 out;
    for (int i = 0; i < 3; ++i)
        out[i] = d[0] * m.m[0][i] + d[1] * m.m[1][i] + d[2] * m.m[2][i];
    out.w = 0.0f;
    return out;
}

} // namespace

AttachmentServices& GetAttachmentServices() { return gAttachmentServices; }
void ResetAttachmentServices() { gAttachmentServices = AttachmentServices{}; }

// --- points ------------------------------------------------------------------

void AttachPoint::Init(RenID owner, uint32_t bone, const VintraMath::Mat44& offsetMatrix, uint32_t name, bool persistent)
{
    dmmData = nullptr;
    flags = persistent ? (flags | kPersistent) : (flags & ~kPersistent);
    boneCrc = WeaponBoneOfHand(bone);
    nameCrc = name;
    offset = offsetMatrix;
    if (RenIsValid(owner)) {
        VintraMath::Mat44 locator;
        int locatorBone = -1;
        if (gAttachmentServices.findLocator && gAttachmentServices.findLocator(owner, boneCrc, locator, locatorBone)) {
            VintraMath::Mat44Mul(offset, offsetMatrix, locator);
            boneIndex = locatorBone;
            return;
        }
        if (gAttachmentServices.hasDestructible && gAttachmentServices.hasDestructible(owner)) {
            flags |= kDMMBindingPending;
            void* block = jov_alloc_heap(16, sizeof(DMMData), 2, "AttachPoint::DMMData", __FILE__, __LINE__);
            dmmData = ::new (block) DMMData{};
            return;
        }
    }
    if (ChoreManager* chores = AnimationManager::GetChoreManager(owner))
        if (const Animation::Skeleton* skeleton = chores->GetSkeleton())
            boneIndex = skeleton->FindBoneIndex(boneCrc, false);
}

void AttachPoint::Clear()
{
    offset = VintraMath::Mat44();
    flags = 0;
    attached = kNoRen;
    dmmNode = -1;
    boneCrc = 0;
    boneIndex = -1;
    jov_free(dmmData);
    dmmData = nullptr;
}

void AttachPoint::SetOffsetTranslation(const VintraMath::Vec4& position)
{
    offset.m[3][0] = position.x;
    offset.m[3][1] = position.y;
    offset.m[3][2] = position.z;
    offset.m[3][3] = 1.0f;
}

bool AttachPoint::HoldsRen(RenID ren) const
{
    return (flags & kReleased) == 0 && ren == attached && RenIsValid(ren);
}

VintraMath::Mat44 AttachPoint::ComputeWorldMatrix(RenID owner) const
{
    if (dmmNode != -1)
        return ComputeDMMMatrix(owner);
    if (boneIndex != -1) {
        if (ChoreManager* chores = AnimationManager::GetChoreManager(owner)) {
            const Animation::Controller& controller = chores->GetController();
            if (boneIndex < controller.GetBoneCount()) {
                VintraMath::Mat44 bone, out;
                controller.GetBoneModelSpaceMatrix(boneIndex, bone);
                VintraMath::Mat44Mul(out, offset, bone);
                return out;
            }
        }
    }
    return offset;
}

VintraMath::Vec4 AttachPoint::ComputeWorldPosition(const VintraMath::Mat44& ownerWorld, RenID owner) const
{
    const VintraMath::Mat44 local = ComputeWorldMatrix(owner);
    return TransformPoint(ownerWorld, VintraMath::Vec4(local.m[3][0], local.m[3][1], local.m[3][2], 1.0f));
}

VintraMath::Mat44 AttachPoint::PlacementMatrix(const VintraMath::Mat44& ownerWorld, RenID owner) const
{
    VintraMath::Mat44 world;
    VintraMath::Mat44Mul(world, ComputeWorldMatrix(owner), ownerWorld);
    VintraMath::Mat33OrthoNormalize(world);
    return world;
}

void AttachPoint::PlaceAttached(const VintraMath::Mat44& ownerWorld, RenID owner)
{
    Ren* child = RenGetRecord(attached);
    if ((flags & kReleased) || child == nullptr)
        return;
    RenRecordSetMatrix(child, PlacementMatrix(ownerWorld, owner));
}

bool AttachPoint::Update(const VintraMath::Mat44& ownerWorld, RenID owner)
{
    Ren* child = RenGetRecord(attached);
    if ((flags & kReleased) || child == nullptr)
        return false;
    if (flags & kDMMBindingPending) {
        VintraMath::Quat rotation;
        VintraMath::Mat33toQuat_UA(rotation, offset);
        BindToDMM(owner, VintraMath::Vec4(offset.m[3][0], offset.m[3][1], offset.m[3][2], 1.0f), rotation);
        flags &= ~kDMMBindingPending;
    }
    const VintraMath::Mat44 world = PlacementMatrix(ownerWorld, owner);
    if (child->physics && (flags & kDriveByPhysics) && gAttachmentServices.physicsMoveAllToKeyframe) {
        gAttachmentServices.physicsMoveAllToKeyframe(child, world, AttachmentFrameTime());
        return true;
    }
    if (child->location)
        child->location->SetMatrix(world, true);
    return false;
}

bool AttachPoint::BindAttachee(RenID child, RenID owner)
{
    Ren* ren = RenGetRecord(child);
    if (ren == nullptr || (ren->flags & kRenFlagAttached) || gpAttacheeManager == nullptr)
        return false;
    AttacheeComp* attachee = gpAttacheeManager->FindComp(child);
    if (attachee && attachee->HasParent())
        return false;
    // A Ren hung below itself would make the pending pass place it forever.
    if (IsSelfOrAncestor(child, owner))
        return false;
    if (attachee == nullptr && (attachee = gpAttacheeManager->GetOrCreateComp(child)) == nullptr)
        return false;
    ren->flags |= kRenFlagAttached;

    bool simulate = true, parentCollision = false, keyframed = true;
    // The group is present when the map holds it or any attribute of it.
    if (Def::AttribMapContains(ren->attribs, AttachmentAttribTags().group) || Def::AttribMapHasTagInGroup(ren->attribs, AttachmentAttribTags().group)) {
        simulate = Def::AttribMapGetBool(ren->attribs, AttachmentAttribTags().simulate);
        parentCollision = Def::AttribMapGetBool(ren->attribs, AttachmentAttribTags().parentCollision);
        keyframed = Def::AttribMapGetBool(ren->attribs, AttachmentAttribTags().keyframed);
    }
    if (ren->physics) {
        if (!(gAttachmentServices.physicsHasCharacter && gAttachmentServices.physicsHasCharacter(ren))) {
            if (keyframed) {
                flags |= kMadeKeyframed;
                if (gAttachmentServices.physicsMakeAllKeyframed)
                    gAttachmentServices.physicsMakeAllKeyframed(ren);
            }
            if (simulate)
                flags |= kDriveByPhysics;
        }
        if (!parentCollision && gAttachmentServices.physicsAddIgnoredRen)
            gAttachmentServices.physicsAddIgnoredRen(ren, owner, kIgnoreAllCategories);
    }
    attachee->SetParent(owner);
    return true;
}

bool AttachPoint::UnbindAttachee()
{
    Ren* ren = RenGetRecord(attached);
    if (ren == nullptr)
        return false;
    RenID parent = kNoRen;
    if (AttacheeComp* attachee = FindAttachee(attached)) {
        parent = attachee->parent;
        attachee->ClearParent();
    }
    if (ren->physics) {
        const bool character = gAttachmentServices.physicsHasCharacter && gAttachmentServices.physicsHasCharacter(ren);
        if (!character && (flags & kMadeKeyframed) && gAttachmentServices.physicsMakeAllDynamic)
            gAttachmentServices.physicsMakeAllDynamic(ren);
        if (gAttachmentServices.physicsRemoveIgnoredRen)
            gAttachmentServices.physicsRemoveIgnoredRen(ren, parent);
    }
    ren->flags &= ~kRenFlagAttached;
    return true;
}

bool AttachPoint::Detach()
{
    if ((flags & kReleased) || !RenIsValid(attached))
        return false;
    UnbindAttachee();
    flags |= kReleased;
    return true;
}

void AttachPoint::DestroyAttached()
{
    if ((flags & kReleased) == 0 && RenIsValid(attached))
        UnbindAttachee();
    if (RenIsValid(attached))
        if (const AttacheeComp* attachee = FindAttachee(attached))
            attachee->DestroyOwnerUnlessKept();
    attached = kNoRen;
    flags &= ~kReleased;
}

void AttachPoint::BindToDMM(RenID owner, const VintraMath::Vec4& position, const VintraMath::Quat& rotation)
{
    if (!RenIsValid(owner) || !(gAttachmentServices.hasDestructible && gAttachmentServices.hasDestructible(owner)) || dmmData == nullptr)
        return;
    VintraMath::Mat44 world;
    if (!OwnerWorld(owner, world))
        return;
    VintraMath::Vec4 points[3];
    points[0] = TransformPoint(world, position);
    alignas(16) float axes[3][4];
    VintraMath::QuatBasis_UA(axes[0], axes[1], axes[2], rotation);
    const VintraMath::Vec4 x = TransformDirection(world, axes[0]);
    const VintraMath::Vec4 y = TransformDirection(world, axes[1]);
    points[1] = VintraMath::Vec4(points[0].x + x.x, points[0].y + x.y, points[0].z + x.z, 1.0f);
    points[2] = VintraMath::Vec4(points[0].x + y.x, points[0].y + y.y, points[0].z + y.z, 1.0f);

    int node = gAttachmentServices.dmmFindContainingNode ? gAttachmentServices.dmmFindContainingNode(owner, points[0]) : -1;
    if (node == -1 && gAttachmentServices.dmmFindNearestNode)
        node = gAttachmentServices.dmmFindNearestNode(owner, points[0]);
    if (node == -1 || gAttachmentServices.dmmComputeNodeWeights == nullptr)
        return;
    dmmNode = node;
    gAttachmentServices.dmmComputeNodeWeights(owner, node, points, dmmData->weights);
}

VintraMath::Mat44 AttachPoint::ComputeDMMMatrix(RenID owner) const
{
    // An owner that lost its destructible object (or died) keeps the point at
    // its own frame, as a degenerate mesh does.
    VintraMath::Mat44 world;
    VintraMath::Vec4 p[3];
    bool ok = dmmData != nullptr && OwnerWorld(owner, world) && gAttachmentServices.dmmEvaluateNodePoint != nullptr &&
              gAttachmentServices.hasDestructible && gAttachmentServices.hasDestructible(owner);
    for (int i = 0; ok && i < 3; ++i)
        ok = gAttachmentServices.dmmEvaluateNodePoint(owner, dmmNode, dmmData->weights[i], p[i]);
    if (!ok)
        return VintraMath::Mat44();

    VintraMath::Vec4 x, b, z, y;
    VintraMath::Vec3Sub(x, p[1], p[0]);
    VintraMath::Vec3Normalize(x, x);
    VintraMath::Vec3Sub(b, p[2], p[0]);
    VintraMath::Vec3Normalize(b, b);
    VintraMath::Vec3Cross(z, x, b);
    VintraMath::Vec3Normalize(z, z);
    VintraMath::Vec3Cross(y, z, x);
    VintraMath::Vec3Normalize(y, y);
    VintraMath::Mat44 frame(VintraMath::V4(x.x, x.y, x.z, 0.0f), VintraMath::V4(y.x, y.y, y.z, 0.0f),
                            VintraMath::V4(z.x, z.y, z.z, 0.0f), VintraMath::V4(p[0].x, p[0].y, p[0].z, 1.0f));
    VintraMath::Mat44 inverse, result;
    VintraMath::Mat44InvertOrtho(inverse, world);
    VintraMath::Mat44Mul(result, frame, inverse);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::isnan(result.m[r][c]))
                return VintraMath::Mat44();
    return result;
}

// --- the component -----------------------------------------------------------

AttachPoint* AttachmentComp::CreateAttachPoint(uint32_t nameCrc, uint32_t boneCrc, const VintraMath::Mat44* offset,
                                               bool persistent)
{
    AttachPoint point;
    point.nameCrc = 0;
    point.dmmData = nullptr;
    point.Clear();
    jov::AutoMutex lock(CreationLock());
    point.Init(renID, boneCrc, offset ? *offset : VintraMath::Mat44(), nameCrc, persistent);
    points.push_back(point);
    return &points.back();
}

AttachPoint* AttachmentComp::AddAttachPoint(uint32_t nameCrc, uint32_t boneCrc, const float* position,
                                            const float* eulerDegrees, bool persistent)
{
    VintraMath::Mat44 offset;
    if (eulerDegrees) {
        alignas(16) float degrees[4] = {eulerDegrees[0], eulerDegrees[1], eulerDegrees[2], 0.0f};
        VintraMath::Quat q;
        VintraMath::EulerDegToQuat(q, degrees);
        VintraMath::QuatToMat44(offset, q);
    }
    if (position) {
        offset.m[3][0] = position[0];
        offset.m[3][1] = position[1];
        offset.m[3][2] = position[2];
        offset.m[3][3] = 1.0f;
    }
    return CreateAttachPoint(nameCrc, boneCrc, &offset, persistent);
}

bool AttachmentComp::AttachToPoint(AttachPoint* point, RenID child)
{
    Ren* ren = RenGetRecord(child);
    if (ren == nullptr || point == nullptr)
        return false;
    // The child takes the owner's sectors even when the bind then fails.
    if (ren->location)
        ren->location->InheritSectors(renID);
    if (!point->BindAttachee(child, renID))
        return false;
    point->attached = child;
    point->flags &= ~AttachPoint::kReleased;
    VintraMath::Mat44 world;
    if (OwnerWorld(renID, world))
        point->PlaceAttached(world, renID);
    return true;
}

bool AttachmentComp::AttachToPointByName(uint32_t nameCrc, RenID child)
{
    const Ren* ren = RenGetRecord(child);
    if (ren == nullptr || (ren->flags & kRenFlagAttached))
        return false;
    AttachPoint* point = FindAttachPoint(nameCrc);
    return point != nullptr && AttachToPoint(point, child);
}

bool AttachmentComp::AttachRenToNamedPoint(uint32_t locatorCrc, RenID child)
{
    for (const AttachPoint& found : points) {
        const Ren* held = RenGetRecord(found.attached);
        if (held == nullptr || held->nameCrc != locatorCrc)
            continue;
        // Adding a point may move the vector, and `found` with it.
        const uint32_t bone = found.boneCrc;
        const VintraMath::Mat44 offset = found.offset;
        AttachPoint* point = AddAttachPoint(locatorCrc, bone, nullptr, nullptr, false);
        point->CopyMatrix(offset);
        return AttachToPoint(point, child);
    }
    return AttachToPoint(AddAttachPoint(locatorCrc, locatorCrc, nullptr, nullptr, false), child);
}

bool AttachmentComp::AttachRen(RenID child)
{
    const Ren* ren = RenGetRecord(child);
    if (ren == nullptr)
        return false;
    VintraMath::Mat44 ownerWorld, inverse, offset;
    OwnerWorld(renID, ownerWorld);
    const VintraMath::Mat44 childWorld = ren->location ? ren->location->matrix : VintraMath::Mat44();
    if (!VintraMath::Mat44Invert(inverse, ownerWorld))
        inverse = VintraMath::Mat44();
    VintraMath::Mat44Mul(offset, childWorld, inverse);
    AttachToPoint(CreateAttachPoint(RootCrc(), RootCrc(), &offset, true), child);
    return true;  // a refused child leaves its empty "root" point behind
}

bool AttachmentComp::DetachRen(RenID child)
{
    if (!RenIsValid(child))
        return true;
    for (AttachPoint& point : points)
        if (point.HoldsRen(child)) {
            point.Detach();
            return true;
        }
    return false;
}

AttachPoint* AttachmentComp::FindAttachPoint(uint32_t nameCrc)
{
    for (AttachPoint& point : points)
        if (point.nameCrc == nameCrc)
            return &point;
    return nullptr;
}

AttachPoint* AttachmentComp::FindAttachPointByName(const char* name)
{
    return FindAttachPoint(NameCrc(name));
}

AttachPoint* AttachmentComp::FindAttachPointOfRen(RenID ren)
{
    for (AttachPoint& point : points)
        if (point.attached == ren)
            return &point;
    return nullptr;
}

RenID AttachmentComp::FindAttachedRenByName(uint32_t nameCrc) const
{
    for (const AttachPoint& point : points)
        if (const Ren* ren = RenGetRecord(point.attached); ren && ren->nameCrc == nameCrc)
            return point.attached;
    return kNoRen;
}

RenID AttachmentComp::FindAttachedWeapon(uint32_t pointCrc) const
{
    for (const AttachPoint& point : points)
        if (point.nameCrc == pointCrc && (point.flags & AttachPoint::kReleased) == 0 && RenIsValid(point.attached) &&
            gAttachmentServices.hasWeapon && gAttachmentServices.hasWeapon(point.attached))
            return point.attached;
    return kNoRen;
}

RenID AttachmentComp::FindAttachedRen(uint32_t pointCrc) const
{
    for (const AttachPoint& point : points)
        if (point.nameCrc == pointCrc && (point.flags & AttachPoint::kReleased) == 0 && RenIsValid(point.attached))
            return point.attached;
    return kNoRen;
}

AttachPoint* AttachmentComp::SetAttachPointTranslation(uint32_t nameCrc, const VintraMath::Vec4& position)
{
    AttachPoint* point = FindAttachPoint(nameCrc);
    if (point)
        point->SetOffsetTranslation(position);
    return point;
}

void AttachmentComp::RemovePoint(size_t index)
{
    points[index].Clear();
    if (index + 1 != points.size())
        points[index] = points.back();  // the binding data moves with the copy
    points.pop_back();
}

void AttachmentComp::UpdateAttachPoints()
{
    ++updateCount;
    VintraMath::Mat44 world;
    const bool placed = OwnerWorld(renID, world);
    bool keyframed = false;
    size_t i = 0;
    while (i < points.size()) {
        AttachPoint& point = points[i];
        const bool stays = (point.flags & AttachPoint::kPersistent) ||
                           ((point.flags & AttachPoint::kReleased) == 0 && RenIsValid(point.attached));
        if (!stays) {
            RemovePoint(i);  // the moved last point is looked at next
            continue;
        }
        if (placed)
            keyframed |= point.Update(world, renID);
        ++i;
    }
    // A keyframed body keeps the velocity that takes it to this target until
    // it is keyframed again: the next pass places it whether the owner moves
    // or not, so a still owner's body is sent to where it is and stands there.
    if (keyframed && gpAttachmentManager)
        gpAttachmentManager->QueueKeyframed(renID);
}

void AttachmentComp::PlaceAttachedRecursive()
{
    VintraMath::Mat44 world;
    if (!OwnerWorld(renID, world))
        return;
    const size_t count = points.size();
    for (size_t i = 0; i < count && i < points.size(); ++i) {
        const RenID child = points[i].attached;
        if (child == kNoRen)
            continue;
        points[i].PlaceAttached(world, renID);
        if (AttachmentComp* below = gpAttachmentManager ? gpAttachmentManager->FindComp(child) : nullptr)
            below->PlaceAttachedRecursive();
    }
}

void AttachmentComp::ReleaseAll()
{
    // Destroying a child runs its own ReleaseAll, so a whole tree goes with its root.
    for (size_t i = 0; i < points.size(); ++i) {
        points[i].DestroyAttached();
        points[i].Clear();
    }
    points.clear();
}

void AttachmentComp::ClearAttachPoints()
{
    for (AttachPoint& point : points)
        point.Clear();
    points.clear();
}

void AttachmentComp::PropagateSectorToAttached(RenID source)
{
    for (size_t i = 0; i < points.size(); ++i)
        if (Ren* child = RenGetRecord(points[i].attached); child && child->location)
            child->location->InheritSectors(source);
}

void AttachmentComp::AddAttachedToWorld()
{
    for (size_t i = 0; i < points.size(); ++i)
        if (Ren* child = RenGetRecord(points[i].attached)) {
            const VintraMath::Vec4* position = RenRecordGetPosition(child);
            RenAddToWorld(child, position ? *position : VintraMath::Vec4(0.0f, 0.0f, 0.0f, 1.0f));
        }
}

void AttachmentComp::RemoveAttachedFromWorld()
{
    for (size_t i = 0; i < points.size(); ++i)
        RenRemoveFromWorld(RenGetRecord(points[i].attached));
}

void AttachmentComp::SetVisibleOnAttached(bool visible, bool recursive)
{
    for (size_t i = 0; i < points.size(); ++i) {
        const RenID child = points[i].attached;
        RenSetVisible(child, visible, recursive);
        if (RenIsValid(child) && gAttachmentServices.setMeleeWeaponVisible)
            gAttachmentServices.setMeleeWeaponVisible(child, visible);
    }
}

void AttachmentComp::SetAlphaFadeOnAttached(float alpha, bool recursive)
{
    for (size_t i = 0; i < points.size(); ++i)
        RenSetAlphaFade(points[i].attached, alpha, recursive);
}

namespace {

template <class Comp>
void ForEachHeldRen(Comp& comp, void (*fn)(RenID))
{
    for (size_t i = 0; fn && i < comp.points.size(); ++i)
        if (RenIsValid(comp.points[i].attached))
            fn(comp.points[i].attached);
}

} // namespace

void AttachmentComp::StopAudioOnAttached() { ForEachHeldRen(*this, gAttachmentServices.stopAudioOnRen); }
void AttachmentComp::ResetEffectHooksOnAttached() { ForEachHeldRen(*this, gAttachmentServices.resetEffectHooksOnRen); }
void AttachmentComp::SoftStopEffectsOnAttached() { ForEachHeldRen(*this, gAttachmentServices.softStopEffectsOnRen); }
void AttachmentComp::StopEffectsOnAttached() { ForEachHeldRen(*this, gAttachmentServices.killEffectsOnRen); }

// --- the manager -------------------------------------------------------------

AttachmentManager::AttachmentManager() = default;

AttachmentManager::~AttachmentManager()
{
    DestroyAllComps();
}

AttachmentComp* AttachmentManager::GetOrCreateComp(RenID ren)
{
    if (AttachmentComp* comp = mComps.find(ren))
        return comp;
    Ren* record = RenGetRecord(ren);
    if (record == nullptr)
        return nullptr;
    record->flags2 |= kRenHasAttachment;
    auto* comp = new AttachmentComp(record, ren);
    mComps.insert(comp);
    return comp;
}

AttachmentComp* AttachmentManager::FindComp(RenID ren) const
{
    return const_cast<AttachmentComp*>(mComps.find(ren));
}

void AttachmentManager::MarkDirty(Ren* owner)
{
    if (owner == nullptr || (owner->flags2 & kRenHasAttachment) == 0)
        return;
    jov::AutoMutex lock(gManagerLock.mutex);
    if (AttachmentComp* comp = mComps.find(owner->renID)) {
        comp->updateCount = 0;
        mPending.push_back(owner->renID);
    }
}

void AttachmentManager::QueueKeyframed(RenID owner)
{
    jov::AutoMutex lock(gManagerLock.mutex);
    if (std::find(mKeyframed.begin(), mKeyframed.end(), owner) == mKeyframed.end())
        mKeyframed.push_back(owner);
}

void AttachmentManager::UpdatePending()
{
    jov::AutoMutex lock(gManagerLock.mutex);
    // The owners that keyframed bodies last pass are placed in this one too,
    // after the moved owners that may place them first.
    for (RenID owner : mKeyframed)
        if (AttachmentComp* comp = mComps.find(owner)) {
            comp->updateCount = 0;
            mPending.push_back(owner);
        }
    mKeyframed.clear();
    // Placing a child marks its own attachments, which join this list: the
    // hierarchy is placed breadth-first, parents before children.
    for (size_t i = 0; i < mPending.size(); ++i) {
        AttachmentComp* comp = mComps.find(mPending[i]);
        if (comp && comp->updateCount == 0)
            comp->UpdateAttachPoints();
    }
    mPending.clear();
}

size_t AttachmentManager::PendingCount() const
{
    jov::AutoMutex lock(gManagerLock.mutex);
    return mPending.size();
}

void AttachmentManager::DestroyComp(RenID ren)
{
    if (AttachmentComp* comp = mComps.find(ren)) {
        mComps.erase(comp);
        delete comp;
    }
}

void AttachmentManager::DestroyAllComps()
{
    for (AttachmentComp* comp : mComps)
        delete comp;
    mComps.clear();
    mKeyframed.clear();
}

void AttachmentManager::AttachRen(RenID parent, RenID child)
{
    if (AttachmentComp* comp = GetOrCreateComp(parent))
        comp->AttachRen(child);
}

void AttachmentManager::AttachToBonePoint(RenID parent, uint32_t pointCrc, uint32_t boneCrc, const VintraMath::Vec4& position,
                                          const VintraMath::Vec4& eulerDegrees, RenID child)
{
    if (!RenIsValid(child))
        return;
    if (AttachmentComp* comp = GetOrCreateComp(parent))
        comp->AttachToPoint(comp->AddAttachPoint(pointCrc, boneCrc, &position.x, &eulerDegrees.x, false), child);
}

void AttachmentManager::AttachToWorldPoint(RenID parent, uint32_t pointCrc, uint32_t boneCrc, const VintraMath::Mat44& world,
                                           RenID child)
{
    // The point is made where the child is, so the child keeps its place.
    AttachmentComp* comp = RenIsValid(child) ? GetOrCreateComp(parent) : nullptr;
    if (comp == nullptr)
        return;
    VintraMath::Mat44 ownerWorld, inverse, offset;
    OwnerWorld(parent, ownerWorld);
    if (!VintraMath::Mat44Invert(inverse, ownerWorld))
        inverse = VintraMath::Mat44();
    VintraMath::Mat44Mul(offset, world, inverse);
    comp->AttachToPoint(comp->CreateAttachPoint(pointCrc, boneCrc, &offset, false), child);
}

void AttachmentManager::PropagateSectorToAttached(RenID root)
{
    if (AttachmentComp* comp = FindComp(root))
        comp->PropagateSectorToAttached(root);
}

RenID AttachmentManager::GetParent(RenID child) const
{
    const AttacheeComp* attachee = FindAttachee(child);
    return attachee ? attachee->parent : kNoRen;
}

uint32_t AttachmentManager::GetAttachPoint(RenID child) const
{
    const AttacheeComp* attachee = FindAttachee(child);
    const AttachPoint* point = attachee && attachee->HasParent() ? attachee->GetAttachPoint() : nullptr;
    return point ? point->nameCrc : 0;
}

std::vector<RenID> AttachmentManager::AttachmentRoots() const
{
    std::vector<RenID> roots;
    for (const AttachmentComp* comp : mComps) {
        if (GetParent(comp->renID) != kNoRen || !RenIsValid(comp->renID))
            continue;
        for (const AttachPoint& point : comp->points)
            if ((point.flags & AttachPoint::kReleased) == 0 && RenIsValid(point.attached)) {
                roots.push_back(comp->renID);
                break;
            }
    }
    return roots;
}

int AttachmentManager::AttachedRens(RenID owner, RenID* out, int capacity) const
{
    const AttachmentComp* comp = FindComp(owner);
    int count = 0;
    for (size_t i = 0; comp && i < comp->points.size() && count < capacity; ++i)
        if (RenIsValid(comp->points[i].attached))
            out[count++] = comp->points[i].attached;
    return count;
}

} // namespace Morvek

std::span<const jov::ServiceSlot> Morvek::AttachmentServices::Slots()
{
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(Morvek::AttachmentServices, frameTime),
        JOV_SERVICE_SLOT(Morvek::AttachmentServices, findLocator),
        JOV_SERVICE_SLOT(Morvek::AttachmentServices, hasDestructible),
        JOV_SERVICE_SLOT(Morvek::AttachmentServices, dmmFindContainingNode),
        JOV_SERVICE_SLOT(Morvek::AttachmentServices, dmmFindNearestNode),
        JOV_SERVICE_SLOT(Morvek::AttachmentServices, dmmComputeNodeWeights),
        JOV_SERVICE_SLOT(Morvek::AttachmentServices, dmmEvaluateNodePoint),
        JOV_SERVICE_SLOT(Morvek::AttachmentServices, physicsHasCharacter),
        JOV_SERVICE_SLOT(Morvek::AttachmentServices, physicsMakeAllKeyframed),
        JOV_SERVICE_SLOT(Morvek::AttachmentServices, physicsMakeAllDynamic),
        JOV_SERVICE_SLOT(Morvek::AttachmentServices, physicsAddIgnoredRen),
        JOV_SERVICE_SLOT(Morvek::AttachmentServices, physicsRemoveIgnoredRen),
        JOV_SERVICE_SLOT(Morvek::AttachmentServices, physicsMoveAllToKeyframe),
        JOV_SERVICE_SLOT(Morvek::AttachmentServices, hasWeapon),
        JOV_SERVICE_SLOT(Morvek::AttachmentServices, setMeleeWeaponVisible),
        JOV_SERVICE_SLOT(Morvek::AttachmentServices, stopAudioOnRen),
        JOV_SERVICE_SLOT(Morvek::AttachmentServices, resetEffectHooksOnRen),
        JOV_SERVICE_SLOT(Morvek::AttachmentServices, softStopEffectsOnRen),
        JOV_SERVICE_SLOT(Morvek::AttachmentServices, killEffectsOnRen),
    };
    return kSlots;
}
