// The manager's component operations: whether an entity gets a destructible
// component, its creation, the building of its kit object from the display
// asset's tetrahedral mesh, its set-up, the set-up of a whole world at the
// end of population, and its destruction.
#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/EdgeSystemManager.h"

#include "simulation/destruction/DMMAffectorManager.h"
#include "simulation/destruction/DMMLockedModel.h"

#include "simulation/destruction/DMMMaterialMap.h"
#include "simulation/destruction/DMMSpatialIndex.h"

#include "DMMKit.h"
#include "DMMScene.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "engine/entity/LocationComp.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "engine/entity/RenAttribs.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/JovProfile.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Morvek {
namespace {

constexpr jov::AllocCategory kDMMCompAllocCategory = 7;
// At 0x10000 this is 65536 bytes. SetUpCompHeader asks for it before it creates a component and
// SetUpComp asks again before it builds the kit object, because other allocations may have used
// the heap in between.
constexpr size_t kDMMCompRoom = 0x10000;   // what the heap must still give for a component

// Entity attributes the manager reads (by tag CRC).
constexpr uint32_t kAttrObjectProxy = 0xB81D0F4C;
constexpr uint32_t kAttrMaterial = 0x37B9EC60;
constexpr uint32_t kAttrGroup = 0x704FA785;
constexpr uint32_t kAttrRenderMaterial = 0xA344EC0A;
constexpr uint32_t kAttrMeshFallback = 0xADB4BD3E;
constexpr uint32_t kAttrMask0 = 0xE799E6F5;
constexpr uint32_t kAttrMask1 = 0xCDCE7D21;
constexpr uint32_t kAttrMask2 = 0x4D4CF489;
// Works the other way round from its neighbours: SetUpComp sets bit 0x8 unless this attribute
// reads true.
constexpr uint32_t kAttrMask3Off = 0x9C49EE66;
constexpr uint32_t kAttrMask4 = 0xC5A6A0BA;
constexpr uint32_t kAttrMask5 = 0xC4C3B3FE;
constexpr uint32_t kAttrWake = 0x3D9EEBA7;
constexpr uint32_t kAttrState80000 = 0x42BDE395;
constexpr uint32_t kAttrState4000 = 0x644F10D8;
constexpr uint32_t kAttrState8000 = 0xBFE3E07B;
constexpr uint32_t kAttrState200000 = 0xD7379993;
constexpr uint32_t kAttrNodeAllowance = 0x549B8D08;

constexpr uint32_t kTypeFlagsNoDestruction = 0x10000;  // bodies that stay out of the destruction scene

bool NonEmpty(const char* text) { return text && *text; }

// p transformed by the rows of T (row vectors: translation in row 3).
Pixelux::Vector TransformDMMPoint(const VintraMath::Mat44& t, const float* p)
{
    // The fourth column is never read, so the matrix must be affine. With an unrotated, unscaled
    // matrix whose row 3 is (10, 0, 0), the point (1, 2, 3) becomes (11, 2, 3).
    Pixelux::Vector out;
    out.x = p[0] * t.m[0][0] + p[1] * t.m[1][0] + p[2] * t.m[2][0] + t.m[3][0];
    out.y = p[0] * t.m[0][1] + p[1] * t.m[1][1] + p[2] * t.m[2][1] + t.m[3][1];
    out.z = p[0] * t.m[0][2] + p[1] * t.m[1][2] + p[2] * t.m[2][2] + t.m[3][2];
    return out;
}

// The triple product that tells a positive tet from a reversed one.
float TetOrientation(const Pixelux::Vector& p0, const Pixelux::Vector& p1, const Pixelux::Vector& p2,
                     const Pixelux::Vector& p3)
{
    // The result is six times the signed volume. For p0 at the origin and p1, p2, p3 one unit
    // along x, y and z it is -1; exchanging p0 and p1 makes it +1, which is the repair AddTet
    // uses. Points in one plane, or a repeated point, give 0.
    const float a[3] = {p3.x - p0.x, p3.y - p0.y, p3.z - p0.z};
    const float b[3] = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
    const float c[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const float cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    return cross[0] * c[0] + cross[1] * c[1] + cross[2] * c[2];
}

} // namespace

DMMComp* DMMManager::FindComp(RenID ren) const
{
    // The component hangs on the entity's own record, so the lookup searches none of the six
    // lists. An unknown entity gives null, the same as one without a component.
    const Ren* record = RenGetRecord(ren);
    return record ? static_cast<DMMComp*>(record->destructible) : nullptr;
}

// Decides from the attributes, the display model and the physics which one of three kinds the
// entity becomes: breakable, object proxy or character proxy. During population only the component
// is made here; its kit object waits for PostWorldLoad.
bool DMMManager::SetUpCompHeader(RenID ren, const float* scale)
{
    static JovProfileZone zoneRecord{"DMMManager::SetUpCompHeader"};
    JovProfileScope zone(3, &zoneRecord);
    Ren* record = RenGetRecord(ren);
    if (!mEnabled)
        return false;  // the display keeps drawing a destructible model as it stands
    if (ren == kNoRen || !record)
        return false;
    if (FindComp(ren))
        return true;

    mAllocName = "DMM:SetupDMMCompHeader";
    const bool proxyRequested = RenRecordAttribGetBoolean(record, kAttrObjectProxy);
    // True only when the entity itself carries the request. That stronger form skips the size and
    // all-dynamic tests further down, while a request that is not the entity's own must pass them.
    const bool proxyRequestedOwn = RenRecordAttribGetOwnBoolean(record, kAttrObjectProxy) && proxyRequested;
    const char* material = RenRecordAttribGetString(record, kAttrMaterial);
    const LockedDisplayModel display(record);
    const bool hasTetMesh = display.hasTetMesh();

    float halfDiagonal = 0.0f;
    bool allDynamic = false, hasCharacter = false, noDestructionType = false;
    if (PhysicsComp* physics = record->physics) {
        // A physics component with neither bodies nor a character ends the matter here, even for
        // an entity with a tet mesh and a material.
        if (physics->bodies.empty() && !physics->HasCharacter())
            return false;
        VintraMath::Vec4 lo, hi;
        // An inverted box is ignored and leaves halfDiagonal at 0, which fails the lower size
        // limit below. A valid box of 3 by 4 by 12 has a diagonal of 13 and so a half diagonal of
        // 6.5.
        if (physics->GetAabb(lo, hi) && lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z) {
            const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
            halfDiagonal = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
        }
        allDynamic = physics->IsCharacterOrAllDynamic();
        hasCharacter = physics->HasCharacter();
        // An equality test, not a bit test: bodies that combine this flag with others still count
        // as ordinary ones.
        noDestructionType = physics->GetCombinedTypeFlags() == kTypeFlagsNoDestruction;
    }

    // The order of the tests sets the priority. A character is tried first, so with character
    // proxies switched off it does not fall through to breakable; a tet mesh with a material comes
    // next, and the proxy request last. Both size limits are exclusive: a half diagonal of exactly
    // 0.25 or 26 is refused.
    bool breakable = false, objectProxy = false, characterProxy = false;
    if (hasCharacter && !noDestructionType)
        characterProxy = mCharacterProxiesOn;
    else if (hasTetMesh && NonEmpty(material))
        breakable = true;
    else if (proxyRequested && allDynamic && halfDiagonal > 0.25f && halfDiagonal < 26.0f && !noDestructionType)
        objectProxy = mObjectProxiesOn;
    // The entity's own request overrides the size, all-dynamic and type-flag tests above, but not
    // a breakable or character choice already made. The module switch still has the last word.
    if (proxyRequestedOwn && !breakable && !characterProxy)
        objectProxy = mObjectProxiesOn;
    if (!breakable && !objectProxy && !characterProxy)
        return false;
    if (!jov_heap_has_room(kDMMKitHeap, kDMMCompRoom)) {
        mCompCreationRefused = true;
        return false;
    }

    DMMComp* comp = CreateComp(ren, objectProxy, characterProxy, false);
    // The scale has to be stored before the set-up below, since ConstructBreakable multiplies it
    // into the node positions and does not look at it again.
    if (scale)
        comp->SetScale(scale[0], scale[1], scale[2]);
    // Once population has ended no later pass would build this component, so it is built now and,
    // with loading false, also enabled.
    if (mWorldReady)
        EnsureCompReady(comp, false);
    mAllocName = "DMM:Post_SetupDMMCompHeader";
    return true;
}

// An entity that already has a component gets that one back unchanged; the three proxy arguments
// then have no effect. Otherwise the new component enters exactly one of the breakable, static and
// proxy lists.
DMMComp* DMMManager::CreateComp(RenID ren, bool objectProxy, bool characterProxy, bool staticProxy)
{
    static JovProfileZone zoneRecord{"DMMManager::CreateComp"};
    JovProfileScope zone(3, &zoneRecord);
    if (DMMComp* existing = FindComp(ren))
        return existing;
    Ren* record = RenGetRecord(ren);
    if (record)
        record->flags2 |= kRenHasDestructible | kRenHasDMM;
    // Raw block plus placement new, so the component must be ended the same way: DestroyComp calls
    // the destructor itself and then jov_free. A plain delete would not match.
    void* block = jov_alloc(16, sizeof(DMMComp), kDMMCompAllocCategory, "DMMComp", __FILE__, __LINE__);
    auto* comp = new (block) DMMComp(ren);
    // Without a record the group reads -1, which can never match group 1 below.
    const int32_t kind = record ? RenRecordAttribGetInt(record, kAttrGroup) : -1;
    if (characterProxy)
        comp->mFlags |= kDMMCharacterProxy;
    // The flags go in before the list is chosen, because the tests below read them.
    // ConstructBreakable takes this flag away again from a breakable and returns it only to
    // objects of group 1.
    if (objectProxy || characterProxy || staticProxy)
        comp->mFlags |= kDMMReactsToGrip;
    if (staticProxy)
        comp->mFlags |= kDMMStaticProxy;
    // Group 1 outweighs the other arguments: such a component lands in the static list even when
    // it was not asked for as a static proxy.
    if (!comp->IsProxyKind() && kind != 1)
        mBreakableComps.insert(comp);
    else if (comp->HasFlags(kDMMStaticProxy) || kind == 1)
        mStaticComps.insert(comp);
    else {
        mProxyComps.insert(comp);
        mStreamDirty = true;
    }
    return comp;
}

// Safe to repeat: a component that has its kit object returns at once. When the set-up fails,
// SetUpComp has already destroyed the component, so after false the caller must not touch the
// pointer again.
bool DMMManager::EnsureCompReady(DMMComp* comp, bool loading)
{
    if (!comp)
        return false;
    // The scene is started on demand here, so a world whose entities never get this far does not
    // pay for one.
    if (!mScene)
        StartUp();
    if (comp->mObject)
        return true;
    if (!SetUpComp(comp))
        return false;
    comp->BindSiblingComps();
    // Points waiting to bind to the object's tets find them now.
    if (!comp->IsProxyKind() && gpAttachmentManager)
        if (AttachmentComp* attachments = gpAttachmentManager->FindComp(comp->mRenID))
            attachments->UpdateAttachPoints();
    comp->SetUp(loading);
    // A world's objects wait for their streaming or a script to wake them;
    // one made after the world is up goes live at once.
    if (!loading)
        comp->EnableObject();
    return true;
}

// Gathers the entity's attributes, hands them to the construction that fits the component's flags
// and judges success by whether a kit object exists. On failure the component is destroyed, not
// left half built.
bool DMMManager::SetUpComp(DMMComp* comp)
{
    static JovProfileZone zoneRecord{"DMMManager::SetUpComp"};
    JovProfileScope zone(3, &zoneRecord);
    if (comp->mObject)
        return true;
    Ren* record = comp->mRen;
    const char* material = record ? RenRecordAttribGetString(record, kAttrMaterial) : nullptr;
    const char* renderMaterial = record ? RenRecordAttribGetString(record, kAttrRenderMaterial) : nullptr;
    const bool meshFallback = record && RenRecordAttribGetBoolean(record, kAttrMeshFallback);
    // Each attribute gives one bit of the collision mask. An entity whose attributes all read
    // false gets 0x8; with the first and fifth true it gets 0x1 + 0x8 + 0x10 = 0x19. Without a
    // record the mask stays 0.
    uint32_t mask = 0;
    if (record) {
        mask |= RenRecordAttribGetBoolean(record, kAttrMask0) ? 0x1u : 0u;
        mask |= RenRecordAttribGetBoolean(record, kAttrMask1) ? 0x2u : 0u;
        mask |= RenRecordAttribGetBoolean(record, kAttrMask2) ? 0x4u : 0u;
        mask |= RenRecordAttribGetBoolean(record, kAttrMask3Off) ? 0u : 0x8u;
        mask |= RenRecordAttribGetBoolean(record, kAttrMask4) ? 0x10u : 0u;
        mask |= RenRecordAttribGetBoolean(record, kAttrMask5) ? 0x20u : 0u;
    }
    const bool wake = record && RenRecordAttribGetBoolean(record, kAttrWake);
    const LockedDisplayModel display(record);
    // A component without a material name still gets a usable one. ConstructBreakable looks the
    // name up in the materials map, so an empty name must not reach it.
    if (!NonEmpty(material))
        material = comp->IsProxyKind() ? "proxy" : "default";

    bool ok = false;
    // Too little room counts as a failed construction, so the component goes too and does not wait
    // for a later try.
    if (!jov_heap_has_room(kDMMKitHeap, kDMMCompRoom)) {
        ok = false;
    } else if (comp->HasFlags(kDMMCharacterProxy)) {
        // The specific flags are tested before IsProxyKind, which takes whatever proxies remain;
        // in any other order a character or static proxy could reach the object proxy
        // construction.
        mAllocName = "DMM:ConstructCharacterProxy";
        ok = ConstructCharacterProxy(comp, material);
    } else if (comp->HasFlags(kDMMStaticProxy)) {
        mAllocName = "DMM:ConstructStaticProxy";
        ConstructStaticProxy(comp, meshFallback);
        ok = comp->mObject != nullptr;
    } else if (comp->IsProxyKind()) {
        mAllocName = "DMM:ConstructObjectProxy";
        ConstructObjectProxy(comp, material, meshFallback);
        ok = comp->mObject != nullptr;
    } else {
        mAllocName = "DMM:ConstructBreakable";
        // A share of 0 keeps this breakable out of the mesh's lists of shared components and
        // objects.
        ConstructBreakable(comp, material, renderMaterial, mask, 0);
        ok = comp->mObject != nullptr;
        if (ok) {
            if (comp->IsProxyKind() && comp->mDisplayComp)
                comp->mDisplayComp->SetRenderItemsFlag(false);
            else if (comp->mDisplayComp)
                comp->mDisplayComp->SetDmmTetTexture(comp);  // its model draws through the tets from now on
            if (comp->HasFlags(kDMMPostSetUp))
                comp->SetUp(false);
            if (wake)
                comp->WakeOnSetUp();
        }
    }
    // This deletes comp. What follows may use only the manager and the local result.
    if (!ok)
        DestroyComp(comp->mRenID);
    mAllocName = "DMM:Post_SetupDMMComp";
    return ok;
}

// With a nonzero share, at most that many kit objects are made for one mesh and later components
// take over an existing one. With a share of 2, the first two components create objects; the third
// finds two in the list and takes the first.
void DMMManager::ConstructBreakable(DMMComp* comp, const char* material, const char* renderMaterial, uint32_t mask,
                                    uint32_t share)
{
    Ren* record = comp->mRen;
    const int32_t kind = record ? RenRecordAttribGetInt(record, kAttrGroup) : -1;
    const bool state80000 = record && RenRecordAttribGetBoolean(record, kAttrState80000);
    const bool state4000 = record && RenRecordAttribGetBoolean(record, kAttrState4000);
    const bool state8000 = record && RenRecordAttribGetBoolean(record, kAttrState8000);
    const bool state200000 = record && RenRecordAttribGetBoolean(record, kAttrState200000);

    if (!comp->mObject && mScene) {
        if (mMaterialMap) {
            // The default is switched before any tet is created, and a name the map does not know
            // falls back to "default", so the choice left by the previous breakable does not carry
            // over.
            if (mMaterialMap->Find(material))
                mMaterialMap->SetDefault(material);
            else
                mMaterialMap->SetDefault("default");
        }
        comp->mCollisionMask = mask;
        comp->BindSiblingComps();
        const LockedDisplayModel display(record);
        ModelDMMData* mesh = display.meshData();
        if (display.model() && mesh && mesh->tetVertices && mesh->tetIndices) {
            VintraMath::Mat44 t = record && record->location ? record->location->matrix : VintraMath::Mat44();
            const float s[3] = {comp->mScale.x, comp->mScale.y, comp->mScale.z};
            // Scales the three axis rows and leaves the translation row alone, so the mesh grows
            // along its own axes before it is rotated and the entity stays in place. A scale of
            // (2, 1, 1) moves a node at x = 1 to x = 2 in mesh space.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    t.m[r][c] *= s[r];
            if (share)
                mesh->dmmComps.push_back(comp);
            if (record && record->physics)
                record->physics->ReleaseBodies();  // a breakable built from its mesh keeps no rigid bodies
            // The largest share asked for so far is kept on the mesh, so a later call with a
            // smaller share does not lower the limit.
            mesh->shareCount = std::max(mesh->shareCount, share);
            comp->mObject = nullptr;

            VintraMath::BoundingBox box;
            const uint32_t nodes = mesh->tetVertexCount;
            if (mesh->shareCount != 0 && mesh->dmmObjects.size() >= mesh->shareCount) {
                // Hand the mesh's first object over from its last user.
                Pixelux::Object* object = mesh->dmmObjects.front();
                // The previous user is marked as handed off before the object's user data changes
                // to the new component. Its activation size is copied because no new object is
                // created here to ask for one.
                if (auto* old = static_cast<DMMComp*>(object->GetUserData())) {
                    old->SetHandedOff(true);
                    comp->mActivationSize = old->mActivationSize;
                }
                comp->SetHandedOff(false);
                comp->mObject = object;
                object->ClearObjectState(Pixelux::kObjectDeactivated);
                object->SetUserData(comp);
                Pixelux::Node* node = object->BeginNodes();
                // An object taken over keeps its tets; only its nodes are moved to the new
                // entity's place. The walk ends at the smaller of the mesh's and the object's node
                // counts.
                for (uint32_t i = 0; i < nodes && node && i < object->GetNumNodes(); ++i, ++node) {
                    const Pixelux::Vector p = TransformDMMPoint(t, mesh->tetVertices + 3 * i);
                    box.AddPointSelf(&p.x);
                    node->SetPos(p);
                }
            } else {
                const uint32_t tets = mesh->tetIndexCount / 4;
                const float f = record ? RenRecordAttribGetFloat(record, kAttrNodeAllowance) : 0.0f;
                // Room for the extra nodes that fracture needs. With 100 tets and 40 nodes, an
                // attribute of 1.4 gives 100, 0 gives the 40 of the mesh, and 7 gives 500, which
                // the next line cuts to 400, four separate nodes for each tet.
                uint32_t allowance = std::max(uint32_t(std::max(0.0f, float(tets) * (f / 1.4f))), nodes);
                allowance = std::min(allowance, 4 * tets);
                // A model value of 0 rules out extra nodes, a positive one allows them, and a
                // negative one leaves it to whether the mesh has visible indices.
                if (display.model()->breakable == 0 || (display.model()->breakable < 0 && mesh->hasVisibleIndices == 0))
                    allowance = nodes;
                // The second maximum matters for meshes with loose nodes: 10 nodes and 2 tets are
                // capped at 8 above, yet all 10 must fit.
                comp->mObject = mScene->CreateObject(std::max(allowance, nodes), tets);
                if (comp->mObject) {
                    Pixelux::Object* object = comp->mObject;
                    object->SetObjectState(kind == 1 ? 0x800u : 0x10000u);
                    if (share)
                        mesh->dmmObjects.push_back(object);
                    if (state80000)
                        object->SetObjectState(0x80000);
                    if (state4000)
                        object->SetObjectState(0x4000);
                    if (state8000)
                        object->SetObjectState(0x8000);
                    if (state200000)
                        object->SetObjectState(0x200000);
                    // All nodes come before the first tet, in mesh order, because AddTet uses the
                    // mesh's indices as positions in the object's node array.
                    for (uint32_t i = 0; i < nodes; ++i) {
                        const Pixelux::Vector p = TransformDMMPoint(t, mesh->tetVertices + 3 * i);
                        box.AddPointSelf(&p.x);
                        if (Pixelux::Node* node = object->CreateNode(p))
                            node->SetUserData(nullptr);
                    }
                    // Four indices make a tet and an incomplete last group is dropped: 10 indices
                    // give two tets, the same number CreateObject was given. A tet that names a
                    // node beyond the mesh's count is left out.
                    for (uint32_t k = 0; k + 3 < mesh->tetIndexCount; k += 4) {
                        const uint32_t* q = mesh->tetIndices + k;
                        if (q[0] < nodes && q[1] < nodes && q[2] < nodes && q[3] < nodes)
                            AddTet(int(q[0]), int(q[1]), int(q[2]), int(q[3]), object);
                    }
                    comp->mActivationSize = object->GetActivationSize();
                }
            }

            if (comp->mObject) {
                comp->mObject->SetUserData(comp);
                comp->mMeshData = mesh;
                comp->mFlags &= ~kDMMReactsToGrip;
                // The material a broken object draws with from its first fracture on.
                if (NonEmpty(renderMaterial))
                    if (AssetCatalogItem* item = LoadMaterial(renderMaterial)) {
                        comp->mRenderMaterial = item;
                        comp->mRenderMaterialWired = WireMaterial(item);
                    }
                // Both boxes start from the transformed nodes. The kit's own bounds then replace
                // only the world box, so the initial box keeps the extent as built.
                comp->mWorldBox = box;
                comp->mInitialBox = box;
                Pixelux::Vector lo, hi;
                if (comp->mObject->GetBounds(&lo, &hi)) {
                    comp->mWorldBox.min = {lo.x, lo.y, lo.z, 0.0f};
                    comp->mWorldBox.max = {hi.x, hi.y, hi.z, 0.0f};
                }
                if (kind >= 0) {
                    comp->SetCollisionGroup(kind);
                    if (kind == 1) {
                        // Puts back the grip flag cleared above and adds the static one, so
                        // DestroyComp looks for the component in the static list, where CreateComp
                        // put it.
                        comp->mFlags |= kDMMReactsToGrip | kDMMStaticProxy;
                        comp->mStaticBox = comp->mWorldBox;
                        // Every node is anchored, so an object of group 1 stays where it was
                        // built.
                        comp->mObject->SetNodeStates(comp->mObject->BeginNodes(), comp->mObject->EndNodes(),
                                                     kDMMNodeAnchored);
                    } else if (kind == 2) {
                        comp->mFlags |= kDMMGroup2;
                    }
                } else {
                    // Breakables with a negative group each take a fresh number, 100001 for the
                    // first and 100002 for the next, so no two of them share a group by accident.
                    comp->SetCollisionGroup(int(mNextOwnGroup++));
                }
                comp->ResetSortNodes();
            }
        }
    }
    // Runs for a new object, one taken over and one that was already there, so the counts are
    // always read from the object and not from the mesh.
    if (comp->mObject) {
        comp->mTetCount = comp->mObject->GetNumTets();
        comp->mNodeCountSeen = comp->mObject->GetNumNodes();
        comp->mMaxNodes = comp->mObject->GetMaxNodes();
        comp->CreateTetProxySet();
    }
}

// Takes the four corners in either orientation and returns null for a missing object, an index out
// of range, a flat tet or one with a repeated corner. The caller need not sort the indices.
Pixelux::Tet* DMMManager::AddTet(int i0, int i1, int i2, int i3, Pixelux::Object* object)
{
    if (!object || !object->BeginNodes())
        return nullptr;
    Pixelux::Node* nodes = object->BeginNodes();
    const int count = int(object->GetNumNodes());
    if (std::min({i0, i1, i2, i3}) < 0 || std::max({i0, i1, i2, i3}) >= count)
        return nullptr;
    Pixelux::Node* q[4] = {&nodes[i0], &nodes[i1], &nodes[i2], &nodes[i3]};
    constexpr float kPositive = 1.1920929e-7f;
    // Exchanging two corners flips the sign of the volume, so a reversed tet passes the second
    // test and a flat one fails both. Writing the test as "not greater" also turns away a volume
    // that is not a number.
    if (!(TetOrientation(q[0]->GetPos(), q[1]->GetPos(), q[2]->GetPos(), q[3]->GetPos()) > kPositive)) {
        std::swap(q[0], q[1]);
        if (!(TetOrientation(q[0]->GetPos(), q[1]->GetPos(), q[2]->GetPos(), q[3]->GetPos()) > kPositive))
            return nullptr;
    }
    Pixelux::Tet* tet = object->CreateTet(q[0], q[1], q[2], q[3]);
    if (tet)
        tet->SetUserData(nullptr);
    return tet;
}

// The breakables come first, since the world keeps its proxies and sector objects only if at least
// one breakable was built.
void DMMManager::PostWorldLoad()
{
    static JovProfileZone zoneRecord{"DMMManager::PostWorldLoad"};
    JovProfileScope zone(3, &zoneRecord);
    // The index moves on only after a success, as a failed set-up shortens the list under the
    // loop. Starting again costs little set-up work: finished components return at once from
    // EnsureCompReady.
    for (size_t i = 0; i < mBreakableComps.size();) {
        DMMComp* comp = mBreakableComps[i];
        if (!EnsureCompReady(comp, true)) {
            i = 0;  // it destroyed itself: walk the shortened list again
            continue;
        }
        comp->BuildTetBoundEdges();
        // An edge component that ended up without edges is dropped, and the pointer is cleared so
        // that the breakable does not keep a dead one.
        if (comp->mEdgeComp && comp->mEdgeComp->GetEdgeCount() == 0 && gpEdgeSystemManager) {
            gpEdgeSystemManager->DestroyComp(comp->mRenID);
            comp->mEdgeComp = nullptr;
        }
        ++i;
    }
    // Tested after the loop because failed set-ups may have emptied the list. With nothing left to
    // break, the static and proxy components have no purpose and go as well.
    if (mBreakableComps.empty()) {
        DestroyAllComps();
    } else {
        for (DMMCompList* list : {&mStaticComps, &mProxyComps})
            for (size_t i = 0; i < list->size();) {
                if (!EnsureCompReady((*list)[i], true)) {
                    i = 0;
                    continue;
                }
                ++i;
            }
        if (mSectorObjectsOn)
            BuildSectorStaticObjects();
    }
    // The volumes that only served the set-up go with their entities.
    if (gpVolumeManager)
        gpVolumeManager->DestroyDMMVolumes();
    DMMResortSpatialIndex();
    // Set only after the loops, so that a component made from now on is built by SetUpCompHeader
    // itself, as this pass does not come round for it.
    mWorldReady = true;
    if (mKitMode == 2 && mKit)
        mKit->ApplyMode(2, 0);
    DMMFreeSetAsideBuffer();
}

bool DMMManager::IsDMMVolumeRen(RenID ren)
{
    constexpr uint32_t kDestructionVolumeClass = 0xB52EC385;
    constexpr uint32_t kCarveVolumeAttrib = 0x8F61D296, kAnchorVolumeAttrib = 0xDBDE210E;
    constexpr uint32_t kSetUpVolumeAttrib = 0x252471BF;   // the entity's own switch decides
    if (!RenHasAttribOfClass(ren, kDestructionVolumeClass))
        return false;
    if (RenAttribGetBoolean(ren, kCarveVolumeAttrib) || RenAttribGetBoolean(ren, kAnchorVolumeAttrib))
        return false;
    // A missing switch and one set to false mean different things, hence the separate question
    // whether the map contains it: without a switch the entity counts as a set-up volume, with one
    // its value decides.
    const Ren* record = RenGetRecord(ren);
    if (record && Def::AttribMapContains(record->attribs, kSetUpVolumeAttrib))
        return Def::AttribMapGetBool(record->attribs, kSetUpVolumeAttrib);
    return true;
}

void DMMManager::DestroyComp(RenID ren)
{
    DMMComp* comp = FindComp(ren);
    if (!comp)
        return;
    // No affector may keep nodes of an object that is gone.
    if (gpDMMAffectorManager)
        gpDMMAffectorManager->ForgetObject(ren);
    // The static flag is tested first because objects of group 1 carry it although they were built
    // as breakables. The component must leave its lists before it is freed, or the frame passes
    // would walk over a dead pointer.
    if (comp->HasFlags(kDMMStaticProxy)) {
        mStaticComps.erase(comp);
    } else if (comp->IsProxyKind()) {
        mProxyComps.erase(comp);
        mActiveProxies.erase(comp);
    } else {
        mBreakableComps.erase(comp);
        mActiveBreakables.erase(comp);
        mDirtyBreakables.erase(comp);
    }
    // The counterpart of the placement new in CreateComp. Every pointer to the component is
    // invalid after this, including the one held by a caller such as SetUpComp.
    comp->~DMMComp();
    jov_free(comp);
}

// The proxy constructions come with the proxies of physics bodies and
// characters; until then a proxy component builds no kit object, and its
// set-up fails and takes it away again.

} // namespace Morvek
