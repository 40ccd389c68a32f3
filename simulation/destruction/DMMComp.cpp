/*
 * Builds, sets up and tears down the component that ties an entity to its destructible kit object.
 * The constructor registers it in the entity record and reads its switches from the entity's
 * attributes. SetUp runs the group, link, volume and anchor steps for ordinary objects, then
 * Configure, which copies counts, rest positions and anchored bits out of the kit object through
 * ReadObjectData and, for moving proxies, works out mass and body placement. ReleaseResources
 * undoes the registration and lets go of the kit object, which may be shared through the mesh
 * data. GetDMMComp finds the component again through the record.
 */
#include "simulation/destruction/DMMComp.h"

#include "simulation/destruction/DMMManager.h"

#include "DMMScene.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Morvek {
namespace {

constexpr jov::AllocCategory kDMMCompCategory = 7;

// Entity switches the constructor reads (by tag CRC).
constexpr uint32_t kAttrSectorBound = 0x066F1523;
constexpr uint32_t kAttrFullStrain = 0xB96A30C0;
constexpr uint32_t kAttrHeldWhenGripped = 0xCF6B52D5;
constexpr uint32_t kAttrPostSetUp = 0x95679778;
constexpr uint32_t kAttrGrippablePieces = 0xA0A64AA3;
constexpr uint32_t kAttrDisabledUntilCharged = 0xFA58E81E;
constexpr uint32_t kAttrDisabledUntilImpact = 0x4116ACFF;
constexpr uint32_t kAttrScriptActivated = 0x7C44F200;
constexpr uint32_t kAttrFreshGroupOnPush = 0x9AECEE89;
constexpr uint32_t kAttrDebrisTetProxies = 0x3F0215D1;
constexpr uint32_t kAttrSubMeshMode = 0xD410617A;
constexpr uint32_t kAttrSubMeshA = 0x98889020;
constexpr uint32_t kAttrSubMeshB = 0xAB111FBD;
constexpr uint32_t kAttrFadeTime = 0x8165FA96;
constexpr uint32_t kAttrBreakThreshold = 0xF6DD92DC;
constexpr uint32_t kAttrStrainMin = 0xFEB12386;
constexpr uint32_t kAttrStrainMax = 0xC2BC1CDF;
// Read by the set-up.
constexpr uint32_t kAttrLinkGroup = 0x22F06EC1;
constexpr uint32_t kAttrMassFromNodes = 0x188CE00A;
constexpr uint32_t kAttrPrepareObject = 0xB6EB9E83;

uint32_t AudioMaterialTag()
{
    static const uint32_t crc = NameCrc("event_dmm_audio_material");
    return crc;
}

void SetFlag(uint32_t& word, uint32_t bit, bool on)
{
    if (on)
        word |= bit;
    else
        word &= ~bit;
}

VintraMath::Vec4 SubDMM(const Pixelux::Vector& a, const Pixelux::Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
VintraMath::Vec4 CrossDMM(const VintraMath::Vec4& a, const VintraMath::Vec4& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
float DotDMM(const VintraMath::Vec4& a, const VintraMath::Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector comes back as zero instead of dividing by zero; (3, 0, 4) has squared length 25
// and becomes (0.6, 0, 0.8).
VintraMath::Vec4 NormaliseDMM(const VintraMath::Vec4& v)
{
    const float len2 = DotDMM(v, v);
    const float inv = len2 > 0.0f ? 1.0f / std::sqrt(len2) : 0.0f;
    return {v.x * inv, v.y * inv, v.z * inv, 0.0f};
}

// Strict overlap on all three axes: centres closer than the half extents' sum.
bool BoxesOverlapStrictly(const VintraMath::BoundingBox& a, const VintraMath::BoundingBox& b)
{
    // These are doubled centres and full extents, so both sides are halved in the test. On one
    // axis, 0 to 2 against 1 to 3 gives 1 against 2, an overlap; 0 to 2 against 2 to 4 gives 2
    // against 2, so boxes that only touch do not count.
    const float ac[3] = {a.min.x + a.max.x, a.min.y + a.max.y, a.min.z + a.max.z};
    const float bc[3] = {b.min.x + b.max.x, b.min.y + b.max.y, b.min.z + b.max.z};
    const float ae[3] = {a.max.x - a.min.x, a.max.y - a.min.y, a.max.z - a.min.z};
    const float be[3] = {b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z};
    for (int i = 0; i < 3; ++i)
        if (std::fabs(ac[i] - bc[i]) * 0.5f >= (ae[i] + be[i]) * 0.5f)
            return false;
    return true;
}

} // namespace

// Without an entity record the component keeps its starting flags and reads no attributes. The
// record's pointer is set here, but the kRenHasDMM flag is not; SetDMMComp sets both.
DMMComp::DMMComp(RenID owner)
{
    mRenID = owner;
    mRen = RenGetRecord(owner);
    if (mRen)
        mRen->destructible = this;
    Ren* r = mRen;
    mFlags = kDMMFullRefresh | kDMMFirstPuppetDrive;
    mFlags2 = kDMM2PhysicalBones;
    if (r) {
        SetFlag(mFlags, kDMMSectorBound, RenRecordAttribGetBoolean(r, kAttrSectorBound));
        SetFlag(mFlags, kDMMFullStrain, RenRecordAttribGetBoolean(r, kAttrFullStrain));
        SetFlag(mFlags, kDMMHeldWhenGripped, RenRecordAttribGetBoolean(r, kAttrHeldWhenGripped));
        SetFlag(mFlags, kDMMPostSetUp, RenRecordAttribGetBoolean(r, kAttrPostSetUp));
        SetFlag(mFlags, kDMMGrippablePieces, RenRecordAttribGetBoolean(r, kAttrGrippablePieces));
        SetFlag(mFlags, kDMMDisabledUntilCharged, RenRecordAttribGetBoolean(r, kAttrDisabledUntilCharged));
        SetFlag(mFlags2, kDMM2DisabledUntilImpact, RenRecordAttribGetBoolean(r, kAttrDisabledUntilImpact));
        SetFlag(mFlags2, kDMM2ScriptActivated, RenRecordAttribGetBoolean(r, kAttrScriptActivated));
        SetFlag(mFlags2, kDMM2FreshGroupOnPush, RenRecordAttribGetBoolean(r, kAttrFreshGroupOnPush));
        SetFlag(mFlags2, kDMM2DebrisTetProxies, RenRecordAttribGetBoolean(r, kAttrDebrisTetProxies));
        mAudioMaterial = RenRecordAttribGetInt(r, AudioMaterialTag());
        mSubMeshMode = RenRecordAttribGetInt(r, kAttrSubMeshMode);
        mSubMeshA = RenRecordAttribGetInt(r, kAttrSubMeshA);
        mSubMeshB = RenRecordAttribGetInt(r, kAttrSubMeshB);
        mFadeTime = RenRecordAttribGetFloat(r, kAttrFadeTime);
        mBreakThreshold = RenRecordAttribGetFloat(r, kAttrBreakThreshold);
        mStrainDisplayMin = RenRecordAttribGetFloat(r, kAttrStrainMin);
        // The maximum is held above the minimum so that the range has a width: attributes of 0.5
        // and 0.2 give 0.5 and 0.5001.
        mStrainDisplayMax = std::max(RenRecordAttribGetFloat(r, kAttrStrainMax), mStrainDisplayMin + 0.0001f);
    }
    mSortNodes[0].owner = this;
    mSortNodes[0].flags = kDMMSortUnrefreshed | kDMMSortMin;
    mSortNodes[1].owner = this;
    mSortNodes[1].flags = kDMMSortUnrefreshed | kDMMSortMax;
}

DMMComp::~DMMComp() { ReleaseResources(); }

// The record's pointer is cleared only while it still names this component, so another one put in
// its place by SetDMMComp stays registered.
void DMMComp::ReleaseResources()
{
    // The entity table may be gone before its components: only a live record is touched.
    if (Ren* live = RenGetRecord(mRenID); live && live == mRen && live->destructible == this)
        live->destructible = nullptr;
    if (mFlags & kDMMOwnsCollisionDamage) {
        delete mCollisionDamage;  // read from the entity's attributes with new
        mFlags &= ~kDMMOwnsCollisionDamage;
    }
    mCollisionDamage = nullptr;
    mTetProxySet.Destroy();
    RemoveFromSpatialIndex();
    mFlags &= ~kDMMInSpatialIndex;
    DestroyTetTexture();

    Pixelux::Scene* scene = gpDMMManager ? gpDMMManager->mScene : nullptr;
    // Kit objects listed in the mesh data are shared by the components in dmmComps. With two
    // users, the first to go only takes itself off the list; the second leaves it empty and
    // destroys the objects. When no objects are listed, the component destroys its own, unless it
    // was handed over. Without a scene the pointers are just dropped.
    if (mMeshData) {
        std::vector<DMMComp*>& users = mMeshData->dmmComps;
        if (!mMeshData->dmmObjects.empty()) {
            users.erase(std::remove(users.begin(), users.end(), this), users.end());
            if (users.empty()) {
                for (Pixelux::Object* object : mMeshData->dmmObjects)
                    if (scene)
                        scene->DestroyObject(object);
                mMeshData->dmmObjects.clear();
            }
        } else if (mObject && scene && !HasFlags(kDMMHandedOver)) {
            scene->DestroyObject(mObject);  // built alone from the mesh: nobody else holds it
        }
    } else if (mObject && scene && !HasFlags(kDMMHandedOver)) {
        scene->DestroyObject(mObject);
    }
    mMeshData = nullptr;
    mObject = nullptr;

    jov_free(mAnchoredNodes);
    mAnchoredNodes = nullptr;
    jov_free(mRestPositions);
    mRestPositions = nullptr;
    jov_free(mTetUserDataList);
    mTetUserDataList = nullptr;
    mTetUserDataCount = 0;
}


// The steps before Configure have to come first, because Configure records the nodes' positions
// and anchored state as they stand when it runs. Proxies and objects flagged kDMMGroup2 go
// straight to it.
void DMMComp::SetUp(bool loading)
{
    if (!IsProxyKind() && !HasFlags(kDMMGroup2)) {
        ApplyTetGroups();
        LinkOverlappingComps();
        ApplyVolumes();
        AnchorByRegion();
    }
    Configure(loading);
}

int DMMComp::Configure(bool loading)
{
    if (IsProxyKind()) {
        const bool read = ReadObjectData();
        if (mObject)
            SetCollisionGroup(1);
        // A successful read means the object has at least one tet and one node, which the frame
        // below needs when it takes the first tet.
        if (read && !HasFlags(kDMMStaticProxy)) {
            if (mRen && RenRecordAttribGetBoolean(mRen, kAttrMassFromNodes)) {
                UseNodeMass();
            } else {
                ComputeMassScale();
            }
            // The frame of the first tet: x along its first edge, z across
            // its first face on the side of its fourth node.
            Pixelux::Tet* tet = mObject->BeginTets();
            const Pixelux::Vector& p0 = tet->GetNode(0)->GetPos();
            // Nodes at (0, 0, 0), (1, 0, 0), (0, 1, 0) and (0, 0, 1) give x = (1, 0, 0) and a
            // cross product of (0, 0, -1). The fourth node lies on the other side, so z is flipped
            // to (0, 0, 1), and y = z cross x is (0, 1, 0).
            const VintraMath::Vec4 x = NormaliseDMM(SubDMM(tet->GetNode(1)->GetPos(), p0));
            VintraMath::Vec4 z = CrossDMM(SubDMM(tet->GetNode(2)->GetPos(), p0), SubDMM(tet->GetNode(1)->GetPos(), p0));
            if (DotDMM(SubDMM(tet->GetNode(3)->GetPos(), p0), z) < 0.0f)
                z = {-z.x, -z.y, -z.z, 0.0f};
            z = NormaliseDMM(z);
            const VintraMath::Vec4 y = NormaliseDMM(CrossDMM(z, x));
            VintraMath::Mat44 frame;
            const VintraMath::Vec4 rows[4] = {x, y, z, {p0.x, p0.y, p0.z, 1.0f}};
            for (int r = 0; r < 4; ++r) {
                frame.m[r][0] = rows[r].x;
                frame.m[r][1] = rows[r].y;
                frame.m[r][2] = rows[r].z;
                frame.m[r][3] = r == 3 ? 1.0f : 0.0f;
            }
            // The body's placement is kept relative to the tet's frame, so that it can be found
            // again from a later frame of the same tet. An unrotated frame at (10, 0, 0) and a
            // body at (12, 0, 0) leave an offset of (2, 0, 0). InvertOrtho is enough because the
            // frame's axes are perpendicular unit vectors.
            mProxyBodyFrame = VintraMath::Mat44();
            if (mPhysicsComp && mPhysicsComp->FirstBody()) {
                VintraMath::Mat44 body;
                mPhysicsComp->FirstBody()->GetTransform(body);
                VintraMath::Mat44 inverse;
                VintraMath::Mat44InvertOrtho(inverse, frame);
                VintraMath::Mat44Mul(&mProxyBodyFrame.m[0][0], &body.m[0][0], &inverse.m[0][0]);
            }
        }
    } else {
        // Preparation comes before the read, since ReadObjectData copies the counts and node
        // states it finds.
        if (mRen && mObject && RenRecordAttribGetBoolean(mRen, kAttrPrepareObject))
            mObject->PrepareObject();
        ReadObjectData();
        RefreshRenderModel();
    }
    if ((mFlags2 & kDMM2DisabledUntilImpact) || (mFlags & kDMMDisabledUntilCharged))
        SetDisabled(true);
    // Objects set up while loading, and proxies at any time, start out deactivated; an ordinary
    // object made later keeps the state it has. The allocation name is swapped only around the kit
    // call.
    if ((loading || IsProxyKind()) && mObject) {
        const char* name = gpDMMManager ? gpDMMManager->mAllocName : nullptr;
        if (gpDMMManager)
            gpDMMManager->mAllocName = "DMM:DisableObject";
        mObject->SetObjectState(Pixelux::kObjectDeactivated);
        if (gpDMMManager)
            gpDMMManager->mAllocName = name;
    }
    return 1;
}

// Fails without an object, tets or nodes, with the user data count already back at zero. It can
// run again: the anchored bits are rebuilt from the object, while the rest positions stay as first
// taken.
bool DMMComp::ReadObjectData()
{
    mTetUserDataCount = 0;
    if (!mObject)
        return false;
    mTetCount = mObject->GetNumTets();
    if (mTetCount == 0)
        return false;
    mNodeCountSeen = mObject->GetNumNodes();
    if (mNodeCountSeen == 0)
        return false;
    mNodeCount = mObject->GetNumNodes();
    mMaxNodes = mObject->GetMaxNodes();
    if (!mDisplayComp && mRen)
        mDisplayComp = mRen->display;

    // Taken once, so a later call on a bent or broken object does not overwrite the original
    // shape. Positions are in the entity's frame, or in the world's for character proxies and
    // entities without a location: with an unrotated entity at (10, 0, 0), a node at (12, 1, 0) is
    // stored as (2, 1, 0). The static box grows in that same frame.
    if (!mRestPositions) {
        mRestPositions = static_cast<float*>(
            jov_alloc(16, size_t(mNodeCount) * 3 * sizeof(float), kDMMCompCategory, "DMM:RestPositions", __FILE__, __LINE__));
        VintraMath::Mat44 toLocal;
        const LocationComp* location = mRen ? mRen->location : nullptr;
        const bool local = location && !HasFlags(kDMMCharacterProxy);
        if (local)
            VintraMath::Mat44InvertAffine(&toLocal.m[0][0], &location->matrix.m[0][0]);
        uint32_t i = 0;
        for (Pixelux::Node* n = mObject->BeginNodes(); n != mObject->EndNodes(); ++n, ++i) {
            const Pixelux::Vector& p = n->GetPos();
            float* out = mRestPositions + 3 * i;
            if (local) {
                for (int c = 0; c < 3; ++c)
                    out[c] = p.x * toLocal.m[0][c] + p.y * toLocal.m[1][c] + p.z * toLocal.m[2][c] + toLocal.m[3][c];
            } else {
                out[0] = p.x, out[1] = p.y, out[2] = p.z;
            }
            mStaticBox.AddPointSelf(out);
        }
    }

    if (!IsProxyKind() && mMaxNodes > 0) {
        jov_free(mAnchoredNodes);
        // One bit a node, sized for the most nodes the object can have and not for those it has
        // now: 20 nodes take 27 / 8 = 3 bytes. Node 10 is bit 2 of byte 1.
        const size_t bytes = (mMaxNodes + 7) / 8;
        mAnchoredNodes = static_cast<uint8_t*>(jov_alloc(16, bytes, kDMMCompCategory, "DMM:AnchoredNodes", __FILE__, __LINE__));
        std::memset(mAnchoredNodes, 0, bytes);
        uint32_t i = 0;
        for (Pixelux::Node* n = mObject->BeginNodes(); n != mObject->EndNodes(); ++n, ++i)
            if (n->GetNodeState() & kDMMNodeAnchored)
                mAnchoredNodes[i / 8] |= uint8_t(1u << (i % 8));
    }

    if (IsProxyKind() && !HasFlags(kDMMStaticProxy))
        for (Pixelux::Tet* t = mObject->BeginTets(); t != mObject->EndTets(); ++t)
            t->PrepareTet();

    // Counted first so that the list has exactly one slot for each tet with data. Tets without
    // data are left out, so a position in the list is not a tet index.
    uint32_t withData = 0;
    for (Pixelux::Tet* t = mObject->BeginTets(); t != mObject->EndTets(); ++t)
        withData += t->GetUserData() != nullptr;
    if (withData) {
        jov_free(mTetUserDataList);
        mTetUserDataList = static_cast<void**>(
            jov_alloc(16, withData * sizeof(void*), kDMMCompCategory, "DMM:TetUserData", __FILE__, __LINE__));
        for (Pixelux::Tet* t = mObject->BeginTets(); t != mObject->EndTets(); ++t)
            if (t->GetUserData())
                mTetUserDataList[mTetUserDataCount++] = t->GetUserData();
    }
    return true;
}

// Sums volume times density over the tets and relates the physics component's mass to it. A corner
// tet with unit legs has volume 1/6; at density 600 the kit mass is 100, and a body of mass 50
// gives a scale of 0.5. If either mass is zero the scale stays as it was. The loop is bounded by
// mTetCount, so ReadObjectData has to run first.
void DMMComp::ComputeMassScale()
{
    if (!mObject)
        return;
    mKitMass = 0.0f;
    uint32_t seen = 0;
    for (Pixelux::Tet* t = mObject->BeginTets(); t && t != mObject->EndTets() && seen < mTetCount; ++t, ++seen) {
        const Pixelux::Vector& q0 = t->GetNode(0)->GetPos();
        const Pixelux::Vector& q1 = t->GetNode(1)->GetPos();
        const Pixelux::Vector& q2 = t->GetNode(2)->GetPos();
        const Pixelux::Vector& q3 = t->GetNode(3)->GetPos();
        // The triple product is negative for the orientation the kit keeps
        // (the one AddTet and the kit's build leave), so the volume is its
        // magnitude, as in the kit's own node masses.
        const float volume = std::fabs(DotDMM(SubDMM(q3, q0), CrossDMM(SubDMM(q3, q1), SubDMM(q3, q2)))) / 6.0f;
        const float density = t->GetMaterial() ? t->GetMaterial()->Get(Pixelux::kDensity) : 0.0f;
        mKitMass += volume * density;
    }
    float mass = 0.0f;
    if (mPhysicsComp)
        mPhysicsComp->GetTotalMass(mass);
    if (mass > 0.0f && mKitMass > 0.0f)
        mMassScale = mass / mKitMass;
}

// Links are made both ways between components that share a group number, zero included, and whose
// world boxes overlap; a negative group opts out. The boxes must already be up to date when this
// runs.
void DMMComp::LinkOverlappingComps()
{
    if (IsProxyKind() || !gpDMMManager || !mRen)
        return;
    const int32_t group = RenRecordAttribGetInt(mRen, kAttrLinkGroup);
    if (group < 0)
        return;
    for (DMMComp* other : gpDMMManager->mBreakableComps) {
        if (other == this || !other->mRen || RenRecordAttribGetInt(other->mRen, kAttrLinkGroup) != group)
            continue;
        if (!BoxesOverlapStrictly(mWorldBox, other->mWorldBox))
            continue;
        mLinkedComps.push_back(other);
        if (std::find(other->mLinkedComps.begin(), other->mLinkedComps.end(), this) == other->mLinkedComps.end())
            other->mLinkedComps.push_back(this);
    }
}

DMMComp* GetDMMComp(RenID ren)
{
    const Ren* record = RenGetRecord(ren);
    return record ? static_cast<DMMComp*>(record->destructible) : nullptr;
}

// A null object unregisters the entity and clears its flag. The component registered before is
// neither deleted nor told, so its owner still has to deal with it. False means the handle has no
// record.
bool SetDMMComp(RenID ren, DMMComp* object)
{
    Ren* record = RenGetRecord(ren);
    if (!record)
        return false;
    record->destructible = object;
    if (object)
        record->flags2 |= kRenHasDMM;
    else
        record->flags2 &= ~kRenHasDMM;
    return true;
}

} // namespace Morvek
