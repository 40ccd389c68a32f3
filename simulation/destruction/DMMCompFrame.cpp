// What the destruction manager's frame passes do for one object: the think of
// an active breakable (view, collision-group restore, carving volumes, the
// spatial-index keys), its react (tet links, the break-down and fade-out of a
// mostly broken object), the react of an active proxy, the render
// submission, and the reaction to its entity being moved from outside.
#include "simulation/destruction/DMMComp.h"

#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/DMMServices.h"

#include "DMMScene.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"

#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace Morvek {
namespace {

constexpr uint32_t kAttrGroup = 0x704FA785;
// The same two keys stand in DMMCompBinding.cpp, where ApplyVolumes uses them to fill mVolumes.
// They must be changed in both places, or volumes would be remembered but not acted on.
constexpr uint32_t kAttrCarve = 0x8F61D296;
constexpr uint32_t kAttrAnchor = 0xDBDE210E;
constexpr uint32_t kAttrTargetTime = 0x71E2D9B4;
constexpr uint32_t kAttrFadeTimer = 0x8165FA96;
constexpr uint32_t kBodyCollisionActive = 0x100;
// Both speeds are in world units per second and are compared with the step's length divided by the
// frame time in OnMatrixChanged.
constexpr float kRaycastCheckSpeed = 10.0f;
constexpr float kSweptDragSpeed = 15.0f;

VintraMath::Vec4 DMMTranslation(const VintraMath::Mat44& m) { return {m.m[3][0], m.m[3][1], m.m[3][2], 1.0f}; }

// The point is a row vector: each axis of the matrix is a row and the translation is row 3.
Pixelux::Vector DMMTransformPoint(const VintraMath::Mat44& m, float x, float y, float z)
{
    return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
            x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
            x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2], 0.0f};
}

bool NodeInsideVolume(const VolumeComp* volume, const Pixelux::Vector& p)
{
    return VolumeComp::ContainsPoint(volume, VintraMath::Vec4(p.x, p.y, p.z, 1.0f), 0);
}

ModelInstanceHeader* InstanceHeaderOf(const DisplayComp* display)
{
    const ModelInstance* instance = display ? display->GetModelInstance() : nullptr;
    return instance ? instance->header : nullptr;
}

} // namespace

// Refreshes what the later passes of the frame read: mMovingTetCount for React and Submit, and the
// sort keys. An object out of view for a second think running stops early.
void DMMComp::Think()
{
    if (!mObject)
        return;
    const uint64_t sectors = mRen && mRen->location ? mRen->location->sectors.sectors : 0;
    const auto visibleHook = GetDMMServices().visibleSectors;
    const uint64_t visible = visibleHook ? visibleHook() : ~uint64_t(0);
    // An entity with no sectors counts as visible, and without a hook all sectors do, so missing
    // information never puts an object to sleep.
    const bool inView = sectors == 0 || (sectors & visible) != 0;
    // The flag still holds the previous think's answer. The first think out of view therefore goes
    // on to the end, lowering the flag and suspending the entity; only the following ones leave
    // here. The zero count lets React skip its bound edges and Submit treat the object as idle.
    if (!inView && !HasFlags(kDMMInView)) {
        mMovingTetCount = 0;
        return;
    }
    // Runs down only on thinks that get this far, so the wait stands still while the object stays
    // out of view. A negative group leaves the current one in place.
    if (mGroupRestoreTime > 0.0f) {
        mGroupRestoreTime -= DMMFrameTime();
        if (mGroupRestoreTime <= 0.0f) {
            mGroupRestoreTime = 0.0f;
            const int32_t group = mRen ? RenRecordAttribGetInt(mRen, kAttrGroup) : -1;
            if (group >= 0)
                SetCollisionGroup(group);
        }
    }
    if (inView)
        mFlags |= kDMMInView;
    else
        mFlags &= ~kDMMInView;
    mMovingTetCount = mObject->GetNumMovingTets();
    if (!HasFlags(kDMMDisabled)) {
        if (mRen)
            RenRecordSetSuspended(mRen, !inView);
        ApplyCarveVolumes();
    }
    ResetSortNodes();
}

// Runs on each think that is in view, or has just left it, and reads the volumes' attributes anew,
// so a script can switch a volume on or off at any time. Carving wins when both attributes are
// set.
void DMMComp::ApplyCarveVolumes()
{
    if (!mObject)
        return;
    // Centre and half extents turn the box test into a point against a volume grown by the half
    // extent. An object from 0 to 4 has centre 2 and half extent 2; a volume from 4 to 6 gives 4 -
    // 2 < 2, which is false, so touching is not overlapping.
    const float c[3] = {0.5f * (mWorldBox.min.x + mWorldBox.max.x), 0.5f * (mWorldBox.min.y + mWorldBox.max.y),
                        0.5f * (mWorldBox.min.z + mWorldBox.max.z)};
    const float h[3] = {0.5f * (mWorldBox.max.x - mWorldBox.min.x), 0.5f * (mWorldBox.max.y - mWorldBox.min.y),
                        0.5f * (mWorldBox.max.z - mWorldBox.min.z)};
    std::vector<Pixelux::Tet*> doomed;
    for (VolumeComp* volume : mVolumes) {
        if (!volume)
            continue;
        VintraMath::Vec4 a, b;
        VolumeComp::GetWorldBounds(volume, a, b);
        const float lo[3] = {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
        const float hi[3] = {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
        bool overlaps = true;
        for (int axis = 0; axis < 3 && overlaps; ++axis)
            overlaps = c[axis] < hi[axis] + h[axis] && lo[axis] - h[axis] < c[axis];
        if (!overlaps)
            continue;
        const RenID owner = volume->GetOwner();
        const bool carve = RenAttribGetBoolean(owner, kAttrCarve);
        const bool anchor = !carve && RenAttribGetBoolean(owner, kAttrAnchor);
        if (carve) {
            // Deleting a tet moves the later ones down and changes every
            // node's tet list: gather the tets of all inside nodes first.
            doomed.clear();
            for (Pixelux::Node* n = mObject->BeginNodes(); n && n != mObject->EndNodes(); ++n) {
                if (!NodeInsideVolume(volume, n->GetPos()))
                    continue;
                for (Pixelux::Tet* const* t = n->BeginTets(); t && t != n->EndTets(); ++t)
                    doomed.push_back(*t);
            }
            // A tet with several corners inside is listed once for each, and deleting it twice
            // would hit whatever had moved into its place. Sorting brings the duplicates together
            // for unique and gives the address order that the backward loop relies on.
            std::sort(doomed.begin(), doomed.end());
            doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
            // From the last so that the pointers still ahead stay valid.
            for (auto t = doomed.rbegin(); t != doomed.rend(); ++t)
                mObject->DeleteTet(*t);
            // Reset and Submit both read a count of 0 as nothing left to work on.
            mTetCount = mObject->GetNumTets();
        } else if (anchor) {
            uint32_t i = 0;
            for (Pixelux::Node* n = mObject->BeginNodes(); n && n != mObject->EndNodes(); ++n, ++i) {
                if (!NodeInsideVolume(volume, n->GetPos()))
                    continue;
                n->SetNodeState(kDMMNodeAnchored);
                // One bit for each node, in node order: node 13 is bit 5 of byte 1. Nodes past
                // mMaxNodes do not fit in the array and get only the node state. Nothing here
                // takes the anchor off again if the volume moves away.
                if (mAnchoredNodes && i < mMaxNodes)
                    mAnchoredNodes[i / 8] |= uint8_t(1u << (i % 8));
            }
        }
    }
}

// Returns true only when the fade-out has run to its end. The break-down goes through three states
// held in mTargetTime: negative for not begun, positive while the broken object stays targetable,
// and 0 while it fades.
bool DMMComp::React()
{
    if (HasFlags(kDMMRemovedFromWorld))
        return false;
    if (mMovingTetCount != 0)
        UpdateBoundEdges();
    if (HasFlags(kDMMNewlyActive) && !HasFlags(kDMMHandedOver)) {
        LinkTets();
        mFlags &= ~kDMMNewlyActive;
    }
    const float dt = DMMFrameTime();
    // The test lies between the idle value of -1 and the 0 of the fading state, so neither depends
    // on an exact float comparison. With 1 second and frames of 0.25, the fourth call reaches 0
    // and ends targeting; fading starts with the fifth.
    if (mTargetTime > -0.5f) {
        // Holding a piece stops both countdowns where they are; they go on when it is let go.
        if (IsPieceHeldByPlayer())
            return false;
        if (mTargetTime > 0.0f) {
            mTargetTime -= dt;
            if (mTargetTime <= 0.0f) {
                mTargetTime = 0.0f;
                DisableTargeting();
            }
            return false;
        }
        mFadeTimer -= dt;
        // A timer of exactly 0 still draws one frame at alpha 0; the call after that reports the
        // end.
        if (mFadeTimer < 0.0f) {
            mFadeTimer = 0.0f;
            return true;
        }
        // The upper bound is the fade time, not 1: a timer longer than the
        // fade time holds the alpha there until it has run down to it.
        const float alpha = std::clamp(mFadeTimer / mFadeTime, 0.0f, std::max(0.0f, mFadeTime));
        RenSetAlphaFade(mRenID, alpha, true);
        return false;
    }
    // A negative threshold turns the break-down off. The fraction is rounded to whole percent to
    // match the progress: 0.125 becomes int(12.5 + 0.5) = 13, so 12 percent is not yet enough.
    if (mBreakThreshold >= 0.0f && GetProgressPercent() >= int(100.0f * mBreakThreshold + 0.5f)) {
        // One second each unless the entity itself carries the attribute. The countdown starts
        // with the next call, as this one returns below.
        mTargetTime = mFadeTimer = 1.0f;
        if (mRen && RenRecordAttribGetOwnBoolean(mRen, kAttrTargetTime))
            mTargetTime = RenAttribGetFloat(mRenID, kAttrTargetTime);
        if (mRen && RenRecordAttribGetOwnBoolean(mRen, kAttrFadeTimer))
            mFadeTimer = RenAttribGetFloat(mRenID, kAttrFadeTimer);
    }
    return false;
}

// Offers every tet of this object with every tet of each linked one, so the cost is the product of
// the two: 200 tets against 300 make 60000 calls. React therefore does it only when the object has
// newly become active, not each frame.
void DMMComp::LinkTets()
{
    if (mLinkedComps.empty() || !mObject || !gpDMMManager || !gpDMMManager->mScene)
        return;
    Pixelux::Scene* scene = gpDMMManager->mScene;
    for (Pixelux::Tet* a = mObject->BeginTets(); a && a != mObject->EndTets(); ++a)
        for (DMMComp* linked : mLinkedComps) {
            Pixelux::Object* other = linked ? linked->mObject : nullptr;
            if (!other || linked->HasFlags(kDMMHandedOver) || (other->GetObjectState() & Pixelux::kObjectDeactivated))
                continue;
            for (Pixelux::Tet* b = other->BeginTets(); b && b != other->EndTets(); ++b)
                scene->CreateTetLink(a, b, kDMMTetLinkStrength, kDMMTetLinkDamping, 0);
        }
}

void DMMComp::ReactProxy()
{
    // A proxy moved from outside while awake was already driven by OnMatrixChanged with the new
    // matrix; driving it again here would apply the same move twice in a frame.
    if (HasFlags(kDMMProxyAwake) && !HasFlags(kDMMMovedFromOutside) && mRen && mRen->location) {
        const VintraMath::Mat44& world = mRen->location->matrix;
        DMMManager* manager = gpDMMManager;
        int32_t ticket = 0;
        void* scratch = nullptr;
        bool acquire = true;
        if (!HasFlags(kDMMCharacterProxy)) {
            const auto* body = dynamic_cast<const MorvekPhysicsEntity_Havok*>(mPhysicsComp ? mPhysicsComp->FirstBody() : nullptr);
            const bool bodyAwake = (body && body->IsActive()) || (mPhysicsComp && mPhysicsComp->TestCollisionFlags(kBodyCollisionActive));
            // A rigid proxy whose body rests need not be driven. kDMMBodyAsleep marks the change,
            // so the nodes are anchored once on falling asleep and released once on waking, not on
            // every frame.
            if (!bodyAwake) {
                acquire = false;
                if (!HasFlags(kDMMBodyAsleep) && mObject && mObject->BeginNodes()) {
                    mFlags |= kDMMBodyAsleep;
                    mObject->SetNodeStates(mObject->BeginNodes(), mObject->EndNodes(), kDMMNodeAnchored);
                }
                VintraMath::Vec4 lo, hi;
                if (mPhysicsComp && mPhysicsComp->GetAabb(lo, hi)) {
                    mWorldBox.min = {lo.x, lo.y, lo.z, 0.0f};
                    mWorldBox.max = {hi.x, hi.y, hi.z, 0.0f};
                    mInitialBox = mWorldBox;
                }
            } else if (HasFlags(kDMMBodyAsleep)) {
                mFlags &= ~kDMMBodyAsleep;
                if (mObject && mObject->BeginNodes())
                    mObject->ClearNodeStates(mObject->BeginNodes(), mObject->EndNodes(), kDMMNodeAnchored);
            }
        }
        if (acquire) {
            scratch = manager ? manager->AcquireScratchpad(&ticket) : nullptr;
            if (HasFlags(kDMMCharacterProxy))
                DriveProxyNodes(world, scratch, uint32_t(kDMMScratchpadSize), DMMFrameTime());
            else
                DriveRigidProxyNodes(world, scratch, uint32_t(kDMMScratchpadSize));
            // Only a scratchpad that was really handed out is given back, because the ticket means
            // nothing without one.
            if (scratch)
                manager->ReleaseScratchpad(ticket);
        }
    }
    if (HasFlags(kDMMProxyAwake | kDMMMovedFromOutside)) {
        // The mark lasts for one react: it has suppressed the drive above, and the next frame
        // drives the proxy normally again.
        mFlags &= ~kDMMMovedFromOutside;
        UpdateProxyBounds();
    }
    // Lowered without linking any tets; only React does that.
    mFlags &= ~kDMMNewlyActive;
}

// Depends on the moving count from Think and compares the node count with the one last seen, since
// fracturing adds nodes. The order matters: materials first, then the count and OnFractured, then
// the NaN check, and the texture last so that it shows the final state.
void DMMComp::Submit()
{
    ModelInstanceHeader* header = InstanceHeaderOf(mDisplayComp);
    if (!header || mTetCount == 0 || mNodeCountSeen == 0)
        return;
    // A full refresh keeps an object from counting as idle although none of its tets move, which
    // is how a reset or a move from outside gets drawn.
    const bool idle = mMovingTetCount == 0 && !HasFlags(kDMMFullRefresh | kDMMRestBlend);
    if (HasFlags(kDMMHandedOver | kDMMNaN) || !mObject || idle) {
        ModelInstance::SetDeformed(mDisplayComp->GetModelInstance(), false);
        UpdateSubMeshVisibility();
        return;
    }
    const uint32_t nodes = mObject->GetNumNodes();
    // True only for the first fracture, as mNodeCountSeen still equals the mesh's own count. It
    // has to be tested before that count is updated below.
    if (mNodeCountSeen == mNodeCount && nodes != mNodeCountSeen && mRenderMaterial) {
        // The first fracture: the broken object draws with the wired material.
        if (header->itemCount > 0 && header->itemHeaders[0]->renderItem)
            mFirstSubMeshMaterial = header->itemHeaders[0]->renderItem->material;
        const auto setMaterial = GetDisplayHooks().setItemMaterial;
        for (uint32_t i = 0; i < header->itemCount; ++i) {
            if (mSubMeshMode != 0 && (int32_t(i) == mSubMeshA || int32_t(i) == mSubMeshB))
                continue;
            RenderItem* item = header->itemHeaders[i]->renderItem;
            auto* wired = static_cast<AssetCatalogItem*>(mRenderMaterialWired);
            if (!item)
                continue;
            if (setMaterial)
                setMaterial(item, wired);
            else
                item->material = wired;
        }
    }
    if (nodes != mNodeCountSeen) {
        const uint32_t previous = mNodeCountSeen;
        mNodeCountSeen = nodes;
        OnFractured(nodes, previous);
    }
    // Invalid positions are answered by rebuilding from the rest mesh, before the texture is
    // written from them. The flag is raised first and Reset lowers it when the rebuild succeeds.
    if (mObject->GetNanCount(false) > 0) {
        mFlags |= kDMMNaN;
        Reset();
    }
    if (gpDMMManager)
        gpDMMManager->mFrameTotal += mMovingTetCount;
    UpdateTetTexture();
    ModelInstance::SetDeformed(mDisplayComp->GetModelInstance(), true);
    mDisplayComp->UpdateMobileSectors();
    UpdateSubMeshVisibility();
}

void DMMComp::UpdateSubMeshVisibility()
{
    if (mSubMeshMode == 0)
        return;
    if (!mSubMeshItemA) {
        const ModelInstanceHeader* header = InstanceHeaderOf(mDisplayComp);
        const uint32_t n = header ? header->itemCount : 0;
        // The unsigned cast also rejects a negative index: -1 becomes 4294967295, which is not
        // below any item count. The items are looked up until the first is found and kept from
        // then on.
        if (uint32_t(mSubMeshA) < n) {
            mSubMeshItemA = header->itemHeaders[mSubMeshA];
            if (mSubMeshB >= 0 && uint32_t(mSubMeshB) < n)
                mSubMeshItemB = header->itemHeaders[mSubMeshB];
        }
    }
    bool hide = false;
    switch (mSubMeshMode) {
    case 1: hide = true; break;
    // Mode 2 hides the sub-meshes while the object is whole and shows them from the first fracture
    // on, so mNodeCountSeen must be up to date when this is called.
    case 2: hide = mNodeCountSeen == mNodeCount; break;
    default: return;
    }
    for (RenderItemHeader* item : {mSubMeshItemA, mSubMeshItemB}) {
        if (!item)
            continue;
        if (hide)
            item->itemFlags |= kItemExcluded;
        else
            item->itemFlags &= ~kItemExcluded;
    }
}

// Proxies are driven towards the new matrix or take their box from physics, while a breakable has
// its nodes placed directly. The mark set first tells ReactProxy that the move has already been
// handled.
void DMMComp::OnMatrixChanged(const VintraMath::Mat44& oldMatrix, const VintraMath::Mat44& newMatrix)
{
    if (!mObject || HasFlags(kDMMHandedOver | kDMMStaticProxy) || (mTakeoverFrames != 0 && !(mFlags2 & kDMM2TakeoverRequested)))
        return;
    mFlags |= kDMMMovedFromOutside;
    DMMManager* manager = gpDMMManager;
    if (IsProxyKind()) {
        if (HasFlags(kDMMProxyAwake)) {
            int32_t ticket = 0;
            if (HasFlags(kDMMCharacterProxy)) {
                void* scratch = manager ? manager->AcquireScratchpad(&ticket) : nullptr;
                DriveProxyNodes(newMatrix, scratch, uint32_t(kDMMScratchpadSize), DMMFrameTime());
                if (scratch)
                    manager->ReleaseScratchpad(ticket);
                return;
            }
            // The anchors from ReactProxy have to come off before the nodes are driven, or they
            // would hold the proxy at its old place.
            if (HasFlags(kDMMBodyAsleep)) {
                mFlags &= ~kDMMBodyAsleep;
                if (mObject->BeginNodes())
                    mObject->ClearNodeStates(mObject->BeginNodes(), mObject->EndNodes(), kDMMNodeAnchored);
            }
            const VintraMath::Vec4 from = DMMTranslation(oldMatrix), to = DMMTranslation(newMatrix);
            const VintraMath::Vec4 d{to.x - from.x, to.y - from.y, to.z - from.z, 0.0f};
            const float dt = DMMFrameTime();
            // With no frame time the plain distance stands in for the speed, which avoids a
            // division by zero.
            const float inverseStep = dt > 0.0f ? 1.0f / dt : 1.0f;
            const float speed = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * inverseStep;
            // Fast moves could pass through things between two frames. A step of 0.5 in 0.04
            // seconds is a speed of 12.5 and gets only the ray check; a step of 1 is 25 and gets
            // the swept shape as well.
            if (speed > kRaycastCheckSpeed)
                DoHavokVsDmmRaycastCheck(from, to);
            // The sweep goes one step beyond the target: a move from x = 0 to x = 1 is swept to x
            // = 2.
            if (speed > kSweptDragSpeed)
                DoHavokSweptShapeDragger(from, VintraMath::Vec4(to.x + d.x, to.y + d.y, to.z + d.z, 1.0f));
            void* scratch = manager ? manager->AcquireScratchpad(&ticket) : nullptr;
            DriveRigidProxyNodes(newMatrix, scratch, uint32_t(kDMMScratchpadSize));
            if (scratch)
                manager->ReleaseScratchpad(ticket);
            return;
        }
        VintraMath::Vec4 lo, hi;
        if (mPhysicsComp && mPhysicsComp->GetAabb(lo, hi)) {
            mWorldBox.min = {lo.x, lo.y, lo.z, 0.0f};
            mWorldBox.max = {hi.x, hi.y, hi.z, 0.0f};
            mInitialBox = mWorldBox;
        }
        return;
    }
    // Nodes of the mesh go to their rest places under the new matrix; nodes
    // that fracturing added have no rest place and follow the move instead.
    VintraMath::Mat44 inverseOld, delta;
    const bool haveDelta = VintraMath::Mat44InvertAffine(&inverseOld.m[0][0], &oldMatrix.m[0][0]);
    // With row vectors the left matrix acts first: the inverse takes a point into the old local
    // space and the new matrix brings it out again. For a shift from x = 5 to x = 8, a node at 6
    // goes to 9. If the old matrix cannot be inverted, the added nodes stay where they are.
    if (haveDelta)
        VintraMath::Mat44Mul(&delta.m[0][0], &inverseOld.m[0][0], &newMatrix.m[0][0]);
    const float* rest = mRestPositions;
    // The box starts inside out so that the first node added sets both ends.
    mWorldBox.min = {FLT_MAX, FLT_MAX, FLT_MAX, 0.0f};
    mWorldBox.max = {-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f};
    uint32_t i = 0;
    for (Pixelux::Node* n = mObject->BeginNodes(); n && n != mObject->EndNodes(); ++n, ++i) {
        n->ClearNodeState(kDMMNodeFrozen);
        Pixelux::Vector p = n->GetPos();
        if (rest && i < mNodeCount)
            p = DMMTransformPoint(newMatrix, rest[3 * i], rest[3 * i + 1], rest[3 * i + 2]);
        else if (haveDelta)
            p = DMMTransformPoint(delta, p.x, p.y, p.z);
        mWorldBox.AddPointSelf(&p.x);
        n->SetPos(p);
        // The move is a jump, not motion, so no speed from before it may carry on.
        n->SetVel({});
    }
    // Nothing may be moving after the jump, and Submit would then draw the object as idle without
    // this flag.
    mFlags |= kDMMFullRefresh;
}

} // namespace Morvek
