// What a destructible object takes from its entity: its sibling components
// and switches, per-tet groups and their material, anchoring by a region of
// the rest mesh or by volumes of the level, and the rebuild to its just-made
// state after a broken simulation or when a script asks.
#include "simulation/destruction/DMMComp.h"

#include "simulation/destruction/DMMLockedModel.h"
#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/DMMMaterialMap.h"

#include "DMMNode.h"
#include "DMMObject.h"
#include "DMMTet.h"

#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttacheeManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "physics/PhysicsComp.h"

#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"

#include <algorithm>
#include <cstring>

namespace Morvek {

namespace {

// Switches of the entity's own attributes (one inherited from its definition counts as unset).
constexpr uint32_t kAttrSweptShapeTarget = 0xF32C2B44;   // mFlags bit 21
constexpr uint32_t kAttrNoShieldStepUp = 0xFF1BFC54;     // mFlags bit 27
constexpr uint32_t kAttrNoShieldSupport = 0x52D346DD;    // mFlags2 bit 3
constexpr uint32_t kAttrHeldIslandsOnly = 0xCAC5AE25;    // mFlags2 bit 4
constexpr uint32_t kAttrMaterial = 0x37B9EC60;
constexpr uint32_t kAttrDisabledUntilCharged = 0xFA58E81E;
constexpr uint32_t kAttrDisabledUntilImpact = 0x4116ACFF;
constexpr uint32_t kAttrGroupMaterial = 0xA3DBC396;
constexpr uint32_t kAttrRegionMode = 0x5A112B4D;
constexpr uint32_t kAttrRegionMargin = 0x57B3AC93;
// Attributes of a volume's entity.
constexpr uint32_t kAttrCarveVolume = 0x8F61D296;
constexpr uint32_t kAttrAnchorVolume = 0xDBDE210E;
// Acted on at once in ApplyVolumes, together with the material key below. The two keys above only
// put the volume in mVolumes, where ApplyCarveVolumes tests it again on later thinks.
constexpr uint32_t kAttrAnchorInVolume = 0xF6C11AB6;
constexpr uint32_t kAttrVolumeMaterial = 0x2C51259D;

constexpr uint32_t kBitSweptShapeTarget = 1u << 21;
constexpr uint32_t kBitNoShieldStepUp = 1u << 27;
// The kBit2 masks belong to mFlags2 and the two above to mFlags; used on the wrong word they would
// silently change an unrelated switch.
constexpr uint32_t kBit2NoShieldSupport = 1u << 3;
constexpr uint32_t kBit2HeldIslandsOnly = 1u << 4;

void SetBit(uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

bool NonEmpty(const char* s) { return s && *s; }

// Whether the region mode selects the rest position.
bool InRegion(int mode, const float* p, const float lo[3], const float hi[3], const float c[3], float margin)
{
    // Modes 1 to 6 take a slab at one face of the box whose faces AnchorByRegion has already moved
    // inwards by the margin. With a mesh from 0 to 10 and a margin of 1, mode 1 selects x below 1
    // and mode 4 selects x above 9. The comparisons are strict, so with a margin of 0 even the
    // outermost vertices are not selected.
    switch (mode) {
    case 1: return p[0] < lo[0];
    case 2: return p[1] < lo[1];
    case 3: return p[2] < lo[2];
    case 4: return p[0] > hi[0];
    case 5: return p[1] > hi[1];
    case 6: return p[2] > hi[2];
    case 7: return true;
    // Here the margin is a radius about the box centre, not an inset: the vertices outside that
    // sphere are selected. With a margin of 2, a vertex 3 away passes because 9 > 4.
    case 8: {
        const float dx = p[0] - c[0], dy = p[1] - c[1], dz = p[2] - c[2];
        return dx * dx + dy * dy + dz * dz > margin * margin;
    }
    case 9: return p[1] < lo[1] || p[1] > hi[1];
    case 10: return p[0] < lo[0] || p[0] > hi[0];
    case 11: return p[0] < lo[0] || p[0] > hi[0] || p[1] < lo[1];
    default: return false;
    }
}

} // namespace

// Can run again when the siblings change: pointers are looked up afresh and each switch is written
// both ways, so a switch that has gone from the entity is also cleared here.
void DMMComp::BindSiblingComps()
{
    Ren* record = RenGetRecord(mRenID);
    mPhysicsComp = record ? record->physics : nullptr;
    mDisplayComp = record ? record->display : nullptr;
    if (HasFlags(kDMMCharacterProxy))
        mAnimationComp = gpAnimationManager ? gpAnimationManager->GetAnimationComp(mRenID) : nullptr;

    // The physics component's own settings first, then a record of the
    // entity's own attributes (owned here), then the engine's static defaults.
    if (mPhysicsComp) {
        // Only a record that this component read for itself may be deleted. The pointer taken next
        // stays the property of the physics component, so the ownership flag must drop with it, or
        // a later bind would delete something that is not ours.
        if (HasFlags(kDMMOwnsCollisionDamage))
            delete mCollisionDamage;
        mCollisionDamage = mPhysicsComp->collisionDamage.get();
        mFlags &= ~kDMMOwnsCollisionDamage;
    }
    // Null here means that the physics component has no settings, or that there is no such
    // component and nothing was bound before. Without a physics component, a pointer from an
    // earlier bind is kept and the attributes are not read again.
    if (!mCollisionDamage) {
        CollisionDamageParams* own = nullptr;
        if (record && ReadCollisionDamageParams(own, mRenID) && own) {
            mCollisionDamage = own;
            mFlags |= kDMMOwnsCollisionDamage;
        } else {
            // The defaults are static storage, so the ownership flag must be down while the
            // pointer refers to them.
            mCollisionDamage = &GetStaticCollisionDamageDefaults();
            mFlags &= ~kDMMOwnsCollisionDamage;
        }
    }

    SetBit(mFlags, kBitSweptShapeTarget, record && RenRecordAttribGetOwnBoolean(record, kAttrSweptShapeTarget));
    SetBit(mFlags, kBitNoShieldStepUp, record && RenRecordAttribGetOwnBoolean(record, kAttrNoShieldStepUp));
    SetBit(mFlags2, kBit2NoShieldSupport, record && RenRecordAttribGetOwnBoolean(record, kAttrNoShieldSupport));
    SetBit(mFlags2, kBit2HeldIslandsOnly, record && RenRecordAttribGetOwnBoolean(record, kAttrHeldIslandsOnly));
}

// Pairs the object's tets with the mesh's ids purely by position, so it has to run while the tets
// are still in mesh order. Once one has been deleted, the later ones move down and would take
// their neighbours' ids.
void DMMComp::ApplyTetGroups()
{
    const LockedDisplayModel mesh(mRen);
    const ModelDMMData* data = mesh.meshData();
    if (!data || !data->tetIds || !mObject || !mObject->BeginTets())
        return;
    const char* name = mRen ? RenRecordAttribGetString(mRen, kAttrGroupMaterial) : nullptr;
    Pixelux::Material* material =
        NonEmpty(name) && gpDMMManager && gpDMMManager->mMaterialMap ? gpDMMManager->mMaterialMap->Find(name) : nullptr;
    uint32_t i = 0;
    for (Pixelux::Tet* tet = mObject->BeginTets(); tet != mObject->EndTets() && i < data->tetIdCount; ++tet, ++i) {
        const int group = int32_t(data->tetIds[i]);
        tet->SetGroupId(group);
        // Group 0, and any id that turns negative in the signed cast, keeps the material the tet
        // already has; so does every tet when the named material is not found.
        if (group > 0 && material)
            tet->SetMaterial(material);
    }
}

// By rest positions, so that where the object stands in the level does not matter.
void DMMComp::AnchorByRegion()
{
    const int mode = mRen ? RenRecordAttribGetInt(mRen, kAttrRegionMode) : 0;
    if (mode == 0 || !mObject)
        return;
    const float margin = RenRecordAttribGetFloat(mRen, kAttrRegionMargin);
    const LockedDisplayModel mesh(mRen);
    const ModelDMMData* data = mesh.meshData();
    if (!data || !data->tetVertices || data->tetVertexCount == 0)
        return;
    float lo[3], hi[3], c[3];
    // The box is seeded with the first vertex, which is why the empty mesh has to be turned away
    // above and the scan can start at 1.
    for (int a = 0; a < 3; ++a)
        lo[a] = hi[a] = data->tetVertices[a];
    for (uint32_t n = 1; n < data->tetVertexCount; ++n)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], data->tetVertices[3 * n + a]);
            hi[a] = std::max(hi[a], data->tetVertices[3 * n + a]);
        }
    for (int a = 0; a < 3; ++a) {
        c[a] = (lo[a] + hi[a]) * 0.5f;
        lo[a] += margin;
        hi[a] -= margin;
    }
    uint32_t n = 0;
    // Node n is taken to be rest vertex n, as Reset creates them. Nodes beyond the mesh's vertex
    // count have no rest position and are left as they are.
    for (Pixelux::Node* node = mObject->BeginNodes(); node && node != mObject->EndNodes() && n < data->tetVertexCount;
         ++node, ++n)
        if (InRegion(mode, data->tetVertices + 3 * n, lo, hi, c, margin))
            node->SetNodeState(kDMMNodeAnchored);
}

// Reads node positions in the world and the X and Z bounds in mSortNodes, so the nodes must be
// placed and those keys current before the call. Anchoring and material take effect here, while
// carving is only prepared by remembering the volume.
void DMMComp::ApplyVolumes()
{
    if (!gpVolumeManager || !mObject)
        return;
    for (VolumeComp* volume : gpVolumeManager->Volumes()) {
        const RenID owner = volume->GetOwner();
        // A volume attached to this very object is kept, as is one without a parent; only those
        // that hang on some other entity are passed over.
        if (const AttacheeComp* attached = gpAttacheeManager ? gpAttacheeManager->FindComp(owner) : nullptr;
            attached && attached->HasParent() && attached->parent != mRenID)
            continue;  // it moves with another entity
        Ren* record = RenGetRecord(owner);
        if (!record)
            continue;
        // Done before the overlap test, so a volume that is far away now is still remembered and
        // can act once the two meet.
        if (RenRecordAttribGetBoolean(record, kAttrCarveVolume) || RenRecordAttribGetBoolean(record, kAttrAnchorVolume))
            mVolumes.push_back(volume);
        const bool anchor = RenRecordAttribGetBoolean(record, kAttrAnchorInVolume);
        const char* name = RenRecordAttribGetString(record, kAttrVolumeMaterial);
        Pixelux::Material* material =
            NonEmpty(name) && gpDMMManager && gpDMMManager->mMaterialMap ? gpDMMManager->mMaterialMap->Find(name) : nullptr;
        if (!anchor && !material)
            continue;
        VintraMath::Vec4 lo, hi;
        VolumeComp::GetWorldBounds(volume, lo, hi);
        // A cheap rejection in X and Z only; height is left to the point test on each node below.
        const float minX = mSortNodes[0].key[0], minZ = mSortNodes[0].key[1];
        const float maxX = mSortNodes[1].key[0], maxZ = mSortNodes[1].key[1];
        if (!(hi.x > minX && maxX > lo.x && hi.z > minZ && maxZ > lo.z))
            continue;  // touching is not overlapping
        for (Pixelux::Node* node = mObject->BeginNodes(); node && node != mObject->EndNodes(); ++node) {
            const Pixelux::Vector& p = node->GetPos();
            if (!VolumeComp::ContainsPoint(volume, VintraMath::Vec4(p.x, p.y, p.z, 1.0f), 0))
                continue;
            if (anchor)
                node->SetNodeState(kDMMNodeAnchored);
            // One corner inside is enough for a tet to take the material. A tet with several
            // corners inside is set repeatedly to the same value, and where volumes overlap the
            // later one in the list wins.
            if (material)
                for (Pixelux::Tet* const* t = node->BeginTets(); t && t != node->EndTets(); ++t)
                    (*t)->SetMaterial(material);
        }
    }
}

// Rebuilt from the rest mesh under the entity's matrix and its scale. The
// scale is applied as the first construction applies it: a rebuild without
// it would shrink or grow a scaled object back to its mesh's size.
void DMMComp::Reset()
{
    // Everything that can refuse the rebuild is checked before Clear, so a refused reset leaves
    // the old nodes and tets in place.
    if (HasFlags(kDMMHandedOver | kDMMReactsToGrip) || mTetCount == 0 || !mObject)
        return;
    const LockedDisplayModel mesh(mRen);
    const ModelDMMData* data = mesh.meshData();
    if (!data || !data->tetVertices || !data->tetIndices)
        return;
    mFlags |= kDMMFullRefresh;
    mObject->ClearObjectState(Pixelux::kObjectDeactivated);
    mObject->Clear();
    // The map is shared through the manager and may still hold another object's choice, so the
    // default is set for each rebuild, ahead of creating tets. A missing, empty or unknown name
    // selects "default".
    if (DMMMaterialMap* map = gpDMMManager ? gpDMMManager->mMaterialMap : nullptr) {
        const char* name = mRen ? RenRecordAttribGetString(mRen, kAttrMaterial) : nullptr;
        map->SetDefault(NonEmpty(name) && map->Find(name) ? name : "default");
    }

    VintraMath::Mat44 w = mRen && mRen->location ? mRen->location->matrix : VintraMath::Mat44();
    const float s[3] = {mScale.x, mScale.y, mScale.z};
    // Points are row vectors, so scaling rows 0 to 2 scales the rest axes before the rotation,
    // while row 3, the translation, stays whole. With scale 2 and an unrotated entity at x = 10, a
    // rest x of 1.5 lands at 1.5 * 2 + 10 = 13.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            w.m[r][c] *= s[r];
    // Created in vertex order because the tet indices below name the corners by their vertex
    // number.
    for (uint32_t n = 0; n < data->tetVertexCount; ++n) {
        const float* r = data->tetVertices + 3 * n;
        const Pixelux::Vector p{r[0] * w.m[0][0] + r[1] * w.m[1][0] + r[2] * w.m[2][0] + w.m[3][0],
                                r[0] * w.m[0][1] + r[1] * w.m[1][1] + r[2] * w.m[2][1] + w.m[3][1],
                                r[0] * w.m[0][2] + r[1] * w.m[1][2] + r[2] * w.m[2][2] + w.m[3][2]};
        if (Pixelux::Node* node = mObject->CreateNode(p))
            node->SetUserData(nullptr);
    }
    // Four indices make a tet and an incomplete tail is ignored: with 10 indices, k takes 0 and 4,
    // then stops because 11 is not below 10.
    for (uint32_t k = 0; k + 3 < data->tetIndexCount; k += 4) {
        const uint32_t* q = data->tetIndices + k;
        if (gpDMMManager)
            gpDMMManager->AddTet(int(q[0]), int(q[1]), int(q[2]), int(q[3]), mObject);
    }
    Pixelux::Vector lo, hi;
    if (mObject->GetBoundingBox(&lo, &hi)) {
        mWorldBox.min = {lo.x, lo.y, lo.z, 0.0f};
        mWorldBox.max = {hi.x, hi.y, hi.z, 0.0f};
    }
    // Submit takes a difference from this count as a fracture, so it must match the rebuilt
    // object.
    mNodeCountSeen = mObject->GetNumNodes();
    if (mWorldTets)
        std::memset(mWorldTets, 0, size_t(mTetCount) * 16 * sizeof(float));
    ApplyTetGroups();

    const bool untilCharged = mRen && RenRecordAttribGetBoolean(mRen, kAttrDisabledUntilCharged);
    const bool untilImpact = mRen && RenRecordAttribGetBoolean(mRen, kAttrDisabledUntilImpact);
    SetBit(mFlags, kDMMDisabledUntilCharged, untilCharged);
    SetBit(mFlags2, kDMM2DisabledUntilImpact, untilImpact);
    if (untilCharged || untilImpact)
        mFlags |= kDMMDisabled;

    // The node states went with the old nodes, so the anchors have to be put on the new ones
    // before the object is frozen again.
    NumberTets();
    ApplyAnchors();
    Freeze();
    if (mWorldTets) {
        uint32_t t = 0;
        for (Pixelux::Tet* tet = mObject->BeginTets(); tet && tet != mObject->EndTets() && t < mTetCount; ++tet, ++t) {
            const Pixelux::Vector* corners[4];
            for (int c = 0; c < 4; ++c)
                corners[c] = tet->GetNode(c) ? &tet->GetNode(c)->GetPos() : &lo;
            WriteTetRecord(t, corners, false);
        }
    }
    mPeakStrainTet = -1;
    mPeakStrain = 0.0f;

    // Submit raises kDMMNaN just before calling here. It is lowered only now, so a reset refused
    // at the top leaves it raised.
    mFlags &= ~(kDMMNaN | kDMMHeld | 0x10000u | kDMMMovedFromOutside);
    mKeepDrawnTetTexture = false;
    // Set by Submit at the first fracture, when it swapped the materials. Clearing it afterwards
    // keeps a later reset from writing the items again unless another fracture has saved a
    // material.
    if (mFirstSubMeshMaterial && mDisplayComp) {
        if (const ModelInstance* instance = mDisplayComp->GetModelInstance(); instance && instance->header) {
            const ModelInstanceHeader* header = instance->header;
            const auto setMaterial = GetDisplayHooks().setItemMaterial;
            auto* material = static_cast<AssetCatalogItem*>(mFirstSubMeshMaterial);
            for (uint32_t i = 0; i < header->itemCount; ++i) {
                RenderItem* item = header->itemHeaders[i] ? header->itemHeaders[i]->renderItem : nullptr;
                if (item && setMaterial)
                    setMaterial(item, material);
                else if (item)
                    item->material = material;
            }
        }
        mFirstSubMeshMaterial = nullptr;
    }
    // A value of -1 lies below the -0.5 that React tests for, so a break-down or fade in progress
    // is called off.
    mTargetTime = -1.0f;
    mFadeTimer = -1.0f;
    mFlags &= ~kDMMRemovedFromWorld;
    if (mRen)
        RenAddToWorld(mRen, mRen->location ? VintraMath::Vec4(mRen->location->matrix.m[3][0], mRen->location->matrix.m[3][1],
                                                               mRen->location->matrix.m[3][2], 1.0f)
                                           : VintraMath::Vec4(0, 0, 0, 1));
    if (!IsProxyKind() && mDisplayComp)
        mDisplayComp->SetRenderItemsFlag(true);
}

} // namespace Morvek
