// Object and static proxies: rigid physics objects mirrored into the kit's
// scene as boxes of five tets each, one box per physics shape (or one box
// of the physics component's size when a body has several shapes).
#include "simulation/destruction/DMMManager.h"

#include "simulation/destruction/DMMMaterialMap.h"
#include "simulation/destruction/DMMServices.h"

#include "DMMNode.h"
#include "DMMObject.h"
#include "DMMScene.h"

#include "animation/gamelayer/AnimationManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "simulation/destruction/DMMLockedModel.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Base.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace Morvek {

namespace {

using VintraMath::BoundingBox;
using VintraMath::Mat44;
using VintraMath::Vec4;

constexpr float kMinExtent = 0.001f;
constexpr float kRoundShapeShrink = 0.8f;   // round shapes become boxes inside them
constexpr int kMaxPieces = 256;
constexpr uint32_t kAttrProxyKind = 0xE8C4EA4E;
constexpr uint32_t kAttrObjectProxyRequest = 0xB81D0F4C;
constexpr uint32_t kNodeGripHeld = 0x400000;

struct ShapeLists {
    std::vector<MorvekPhysics::SphereShapeDesc> spheres;
    std::vector<MorvekPhysics::BoxShapeDesc> boxes;
    std::vector<MorvekPhysics::CapsuleShapeDesc> capsules;
    std::vector<MorvekPhysics::CylinderShapeDesc> cylinders;
    std::vector<MorvekPhysics::MeshShapeDesc> meshes;
    size_t Simple() const { return spheres.size() + boxes.size() + capsules.size() + cylinders.size(); }
    void ReleaseMeshes()
    {
        for (MorvekPhysics::MeshShapeDesc& mesh : meshes)
            mesh.FreeArrays();
        meshes.clear();
    }
};

Mat44 Times(const Mat44& a, const Mat44& b)
{
    Mat44 out;
    VintraMath::Mat44Mul(&out.m[0][0], &a.m[0][0], &b.m[0][0]);
    return out;
}

Pixelux::Vector Transform(const Mat44* m, float x, float y, float z)
{
    if (!m)
        return {x, y, z};
    return {x * m->m[0][0] + y * m->m[1][0] + z * m->m[2][0] + m->m[3][0],
            x * m->m[0][1] + y * m->m[1][1] + z * m->m[2][1] + m->m[3][1],
            x * m->m[0][2] + y * m->m[1][2] + z * m->m[2][2] + m->m[3][2]};
}

BoundingBox CubeOf(float h) { return BoundingBox(Vec4(-h, -h, -h, 0.0f), Vec4(h, h, h, 0.0f)); }

// A round shape's box along the shape frame's x axis, between its ends.
template <class Desc>
int AddAxisShapes(DMMManager& manager, DMMComp* comp, Pixelux::Object* object, const Mat44& body,
                  const std::vector<Desc>& list, bool capped)
{
    int added = 0;
    for (const Desc& shape : list) {
        const float r = kRoundShapeShrink * std::fabs(shape.radius);
        if (r < kMinExtent)
            continue;
        const Mat44 m = Times(shape.local, body);
        const Pixelux::Vector a = Transform(&m, shape.end1.x, shape.end1.y, shape.end1.z);
        const Pixelux::Vector b = Transform(&m, shape.end2.x, shape.end2.y, shape.end2.z);
        const float length = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
        const float l = length * 0.5f + (capped ? r : 0.0f);
        const Vec4 c((shape.end1.x + shape.end2.x) * 0.5f, (shape.end1.y + shape.end2.y) * 0.5f,
                     (shape.end1.z + shape.end2.z) * 0.5f, 0.0f);
        const BoundingBox box(Vec4(c.x - l, c.y - r, c.z - r, 0.0f), Vec4(c.x + l, c.y + r, c.z + r, 0.0f));
        if (DMMIsBoxUsable(box)) {
            manager.AddBoxToObject(comp, object, box, &m);
            ++added;
        }
    }
    return added;
}

} // namespace

bool DMMIsBoxUsable(const BoundingBox& box)
{
    return box.max.x - box.min.x >= kMinExtent && box.max.y - box.min.y >= kMinExtent &&
           box.max.z - box.min.z >= kMinExtent;
}

// Corner i: x from bit 1, y from bit 2, z from bit 0.
void DMMManager::AddBoxToObject(DMMComp*, Pixelux::Object* object, const BoundingBox& box, const Mat44* matrix)
{
    if (!object)
        return;
    const int b = int(object->GetNumNodes());
    for (int i = 0; i < 8; ++i) {
        const float x = (i & 2) ? box.max.x : box.min.x;
        const float y = (i & 4) ? box.max.y : box.min.y;
        const float z = (i & 1) ? box.max.z : box.min.z;
        if (Pixelux::Node* node = object->CreateNode(Transform(matrix, x, y, z)))
            node->SetUserData(nullptr);
    }
    AddTet(b + 4, b + 5, b + 6, b, object);
    AddTet(b + 3, b + 2, b + 6, b, object);
    AddTet(b + 1, b + 3, b + 5, b, object);
    AddTet(b + 6, b + 5, b + 3, b, object);
    AddTet(b + 5, b + 6, b + 3, b + 7, object);
}

int DMMManager::AddSphereShapes(DMMComp* comp, Pixelux::Object* object, const Mat44& body,
                                const std::vector<MorvekPhysics::SphereShapeDesc>& list, bool)
{
    int added = 0;
    for (const MorvekPhysics::SphereShapeDesc& shape : list) {
        const float r = kRoundShapeShrink * std::fabs(shape.radius);
        if (r < kMinExtent)
            continue;
        const Mat44 m = Times(shape.local, body);
        const BoundingBox box = CubeOf(r);
        if (DMMIsBoxUsable(box)) {
            AddBoxToObject(comp, object, box, &m);
            ++added;
        }
    }
    return added;
}

int DMMManager::AddBoxShapes(DMMComp* comp, Pixelux::Object* object, const Mat44& body,
                             const std::vector<MorvekPhysics::BoxShapeDesc>& list, bool)
{
    int added = 0;
    for (const MorvekPhysics::BoxShapeDesc& shape : list) {
        const Vec4 h(std::fabs(shape.halfExtents.x), std::fabs(shape.halfExtents.y), std::fabs(shape.halfExtents.z), 0.0f);
        if (h.x < kMinExtent || h.y < kMinExtent || h.z < kMinExtent)
            continue;
        const Mat44 m = Times(shape.local, body);
        const BoundingBox box(Vec4(-h.x, -h.y, -h.z, 0.0f), h);
        if (DMMIsBoxUsable(box)) {
            AddBoxToObject(comp, object, box, &m);
            ++added;
        }
    }
    return added;
}

int DMMManager::AddCapsuleShapes(DMMComp* comp, Pixelux::Object* object, const Mat44& body,
                                 const std::vector<MorvekPhysics::CapsuleShapeDesc>& list, bool)
{
    return AddAxisShapes(*this, comp, object, body, list, true);
}

int DMMManager::AddCylinderShapes(DMMComp* comp, Pixelux::Object* object, const Mat44& body,
                                  const std::vector<MorvekPhysics::CylinderShapeDesc>& list, bool)
{
    return AddAxisShapes(*this, comp, object, body, list, false);
}

// Each mesh as a fan of tets from its centroid over its triangles.
int DMMManager::AddMeshShapes(DMMComp* comp, const Mat44& body, const std::vector<MorvekPhysics::MeshShapeDesc>& list)
{
    Pixelux::Object* object = comp ? comp->mObject : nullptr;
    if (!object)
        return 0;
    int added = 0;
    for (const MorvekPhysics::MeshShapeDesc& mesh : list) {
        if (mesh.vertexCount <= 0 || !mesh.vertices)
            continue;
        const Mat44 m = Times(mesh.local, body);
        const int b = int(object->GetNumNodes());
        float cx = 0.0f, cy = 0.0f, cz = 0.0f;
        for (int i = 0; i < mesh.vertexCount; ++i) {
            const float* v = mesh.vertices + 3 * i;
            cx += v[0], cy += v[1], cz += v[2];
            if (Pixelux::Node* node = object->CreateNode(Transform(&m, v[0], v[1], v[2])))
                node->SetUserData(nullptr);
        }
        const float inv = 1.0f / float(mesh.vertexCount);
        if (Pixelux::Node* node = object->CreateNode(Transform(&m, cx * inv, cy * inv, cz * inv)))
            node->SetUserData(nullptr);
        for (int t = 0; mesh.triangles && t < mesh.triangleCount; ++t) {
            const int32_t* tri = mesh.triangles + 3 * t;
            AddTet(b + mesh.vertexCount, b + tri[0], b + tri[1], b + tri[2], object);
        }
        ++added;
    }
    return added;
}

int DMMManager::BuildProxyFromPhysics(DMMComp* comp, PhysicsComp* physics, bool isStatic, const char* material,
                                      bool meshFallback)
{
    if (!comp || !physics)
        return 0;
    if (mMaterialMap)
        mMaterialMap->SetDefault(material ? material : "proxy");
    int count = 0;
    for (const RenRigidBodyStruct& entry : physics->bodies) {
        auto* body = dynamic_cast<MorvekPhysicsEntity_Havok*>(entry.body);
        if (!body)
            continue;
        ShapeLists lists;
        body->GetShapeInfoLists(&lists.spheres, &lists.boxes, &lists.capsules, nullptr, nullptr, nullptr,
                                &lists.cylinders, nullptr);
        size_t k = lists.Simple();
        uint32_t nodes = 0, tets = 0;
        bool oneBox = false;
        if (k > 1) {
            oneBox = true;
        } else if (k == 1) {
            nodes = 8, tets = 5;
        } else if (meshFallback) {
            body->GetShapeInfoLists(nullptr, nullptr, nullptr, nullptr, nullptr, &lists.meshes, nullptr, nullptr);
            for (const MorvekPhysics::MeshShapeDesc& mesh : lists.meshes) {
                nodes += uint32_t(std::max(mesh.vertexCount, 0) + 1);
                tets += uint32_t(std::max(mesh.triangleCount, 0));
            }
        } else {
            oneBox = true;
        }
        if (oneBox) {
            // Half the size of the whole physics component, at the body's origin and turned with it.
            lists = ShapeLists();
            MorvekPhysics::BoxShapeDesc box;
            Vec4 lo, hi;
            if (physics->GetAabb(lo, hi))
                box.halfExtents = {(hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f};
            lists.boxes.push_back(box);
            k = 1, nodes = 8, tets = 5;
            meshFallback = false;
        }
        if (!comp->mObject) {
            if (nodes == 0 || tets == 0 || !mScene) {
                lists.ReleaseMeshes();
                break;
            }
            comp->mObject = mScene->CreateObject(nodes, tets);
            if (!comp->mObject) {
                lists.ReleaseMeshes();
                break;
            }
            Pixelux::Object* object = comp->mObject;
            if (isStatic)
                object->SetObjectState(0x800);
            object->ClearObjectState(0x10000);
            object->SetUserData(comp);
            comp->mFlags = (comp->mFlags & ~(kDMMReactsToGrip | kDMMStaticProxy | kDMMFullRefresh)) | kDMMReactsToGrip |
                           (isStatic ? kDMMStaticProxy : 0u);
            Mat44 world;
            body->GetTransform(world);
            if (k >= 1) {
                count += AddSphereShapes(comp, object, world, lists.spheres, isStatic);
                count += AddBoxShapes(comp, object, world, lists.boxes, isStatic);
                count += AddCylinderShapes(comp, object, world, lists.cylinders, isStatic);
                count += AddCapsuleShapes(comp, object, world, lists.capsules, isStatic);
            } else {
                count += AddMeshShapes(comp, world, lists.meshes);
            }
            comp->mActivationSize = object->GetActivationSize();
        }
        lists.ReleaseMeshes();
    }
    FinishObjectProxy(comp, count, isStatic);
    if (comp->mObject && (comp->mSortNodes[0].key[0] + kMinExtent > comp->mSortNodes[1].key[0] ||
                          comp->mSortNodes[0].key[1] + kMinExtent > comp->mSortNodes[1].key[1])) {
        if (mScene)
            mScene->DestroyObject(comp->mObject);
        comp->mObject = nullptr;
        count = 0;
    }
    return count;
}

// The box of the nodes in the entity's frame becomes the proxy's boxes and
// its spatial-index keys; static proxies keep their world box as the keys.
void DMMManager::FinishObjectProxy(DMMComp* comp, int count, bool isStatic)
{
    if (!comp || count <= 0 || !comp->mObject)
        return;
    comp->SetCollisionGroup(1);
    Pixelux::Object* object = comp->mObject;
    BoundingBox world;
    for (Pixelux::Node* n = object->BeginNodes(); n && n != object->EndNodes(); ++n)
        world.AddPointSelf(&n->GetPos().x);
    if (isStatic) {
        comp->mWorldBox = world;
        comp->mStaticBox = world;
        comp->ResetSortNodes();
        return;
    }
    object->SetNodesVelocity(object->BeginNodes(), object->EndNodes(), Pixelux::Vector{0.0f, 0.0f, 0.0f});
    Mat44 inverse;
    if (comp->mRen && comp->mRen->location)
        VintraMath::Mat44InvertOrtho(inverse, comp->mRen->location->matrix);
    BoundingBox local;
    for (Pixelux::Node* n = object->BeginNodes(); n && n != object->EndNodes(); ++n) {
        const Pixelux::Vector& p = n->GetPos();
        const Pixelux::Vector q = Transform(&inverse, p.x, p.y, p.z);
        local.AddPointSelf(&q.x);
    }
    comp->mInitialBox = local;
    comp->mWorldBox = local;
    comp->ResetSortNodes();
}

void DMMManager::ConstructObjectProxy(DMMComp* comp, const char* material, bool meshFallback)
{
    if (!comp)
        return;
    if (const auto pieces = GetDMMServices().pieceRens) {
        RenID found[kMaxPieces];
        const int n = pieces(comp->mRenID, found, kMaxPieces);
        for (int i = 0; i < n && i < kMaxPieces; ++i)
            if (DMMComp* piece = FindComp(found[i]); piece && piece != comp)
                ConstructObjectProxy(piece, material, meshFallback);
    }
    PhysicsComp* physics = comp->mRen ? comp->mRen->physics : nullptr;
    if (!physics)
        return;
    if (BuildProxyFromPhysics(comp, physics, false, material, meshFallback) > 0 && comp->mObject) {
        comp->mObject->SetObjectState(0x2000);
        comp->mObject->SetObjectState(0x200000);
    }
}

void DMMManager::ConstructStaticProxy(DMMComp* comp, bool meshFallback)
{
    PhysicsComp* physics = comp && comp->mRen ? comp->mRen->physics : nullptr;
    if (physics)
        BuildProxyFromPhysics(comp, physics, true, nullptr, meshFallback);
}


namespace {

// Which corner of a bone's box each puppet node is (8: the centre), by bone.
constexpr int kPuppetCorners[21] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 2, 3, 4, 0, 1, 4, 0, 1, 3, 0, 2, 3};
constexpr int kPuppetNodesPerBone[kDMMPuppetBoneCount] = {4, 4, 1, 3, 3, 3, 3};
constexpr int kPuppetTets[10][4] = {{4, 5, 6, 0}, {3, 2, 6, 0}, {1, 3, 5, 0},   {6, 5, 3, 0},    {5, 6, 3, 7},
                                    {5, 6, 8, 7}, {4, 9, 10, 11}, {6, 12, 13, 14}, {15, 16, 17, 2}, {18, 19, 20, 0}};

Mat44 InverseOf(const Mat44& m)
{
    Mat44 inverse;
    VintraMath::Mat44InvertAffine(&inverse.m[0][0], &m.m[0][0]);
    return inverse;
}

} // namespace

// The nodes are made where the corners stand in the world, so that the tets
// (and the kit's rest shape) are the character's; each node's rest position
// in its bone's frame, which the drive reads, is kept apart. Made in the
// bones' frames, as a first reading of the construction suggests, nodes of
// different bones would share no frame: the tets joining them would be
// dropped as flat or come out inside out.
void DMMComp::BuildPuppet(PhysicsComp* physics, int count, const uint32_t* bones)
{
    if (!mObject || !physics || !gpDMMManager)
        return;
    count = std::min(count, kDMMPuppetBoneCount);
    jov_free(mRestPositions);
    mRestPositions = static_cast<float*>(jov_alloc(16, 21 * 3 * sizeof(float), 7, "DMM:RestPositions", __FILE__, __LINE__));
    int node = 0;
    uint32_t made = 0;
    for (int b = 0; b < count; ++b) {
        auto* body = dynamic_cast<MorvekPhysicsEntity_Havok*>(physics->GetEntityForBodyId(bones[b]));
        Vec4 lo, hi;
        if (!body || !body->GetWorldAabb(lo, hi)) {
            node += kPuppetNodesPerBone[b];
            continue;
        }
        Mat44 world;
        body->GetTransform(world);
        const Mat44 toBone = InverseOf(world);
        for (int j = 0; j < kPuppetNodesPerBone[b]; ++j, ++node) {
            const int c = kPuppetCorners[node];
            const float x = c == 8 ? (lo.x + hi.x) * 0.5f : ((c & 2) ? hi.x : lo.x);
            const float y = c == 8 ? (lo.y + hi.y) * 0.5f : ((c & 4) ? hi.y : lo.y);
            const float z = c == 8 ? (lo.z + hi.z) * 0.5f : ((c & 1) ? hi.z : lo.z);
            Pixelux::Node* n = mObject->CreateNode(Pixelux::Vector{x, y, z, 0.0f});
            if (!n)
                continue;
            n->SetUserData(nullptr);
            const Pixelux::Vector rest = Transform(&toBone, x, y, z);
            float* out = mRestPositions + 3 * made++;
            out[0] = rest.x, out[1] = rest.y, out[2] = rest.z;
        }
    }
    for (const auto& t : kPuppetTets)
        gpDMMManager->AddTet(t[0], t[1], t[2], t[3], mObject);
}

// The shape by the entity's proxy kind: the puppet (0), one box around the
// character (2, also when a bone's body is missing) or a box per bone.
bool DMMManager::ConstructCharacterProxy(DMMComp* comp, const char*)
{
    if (!comp)
        return false;
    comp->mProxyKind = RenAttribGetInt(comp->mRenID, kAttrProxyKind);
    const uint32_t* bones = nullptr;
    int count = comp->GetProxyBones(&bones);
    if (count == 0)
        comp->mProxyKind = 2;
    Ren* record = RenGetRecord(comp->mRenID);
    PhysicsComp* physics = record ? record->physics : nullptr;
    AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(comp->mRenID) : nullptr;
    for (int i = 0; physics && i < count; ++i)
        if (!physics->GetEntityForBodyId(bones[i])) {
            comp->mProxyKind = 2;
            break;
        }
    if (!physics || !animation || comp->mObject || !mScene)
        return comp->mObject != nullptr;
    Vec4 lo, hi;
    if (!physics->GetAabb(lo, hi) || !(lo.x < hi.x && lo.y < hi.y && lo.z < hi.z))
        return false;
    if (mMaterialMap)
        mMaterialMap->SetDefault("puppet");
    const int kind = comp->mProxyKind;
    count = comp->GetProxyBones(&bones);
    const uint32_t boxes = kind == 0 || kind == 2 ? 1u : uint32_t(count);
    comp->mObject = kind == 0 ? mScene->CreateObject(21, 10) : mScene->CreateObject(8 * boxes, 5 * boxes);
    Pixelux::Object* object = comp->mObject;
    if (!object) {
        // The scene refused it: the character goes without a proxy.
        static bool reported = false;
        if (!reported)
            std::fprintf(stderr, "destruction: no room for the proxy of a character (entity %u); it goes without\n",
                         unsigned(comp->mRenID));
        reported = true;
        return false;
    }
    object->SetObjectState(0x800);
    if (kind == 0) {
        comp->BuildPuppet(physics, count, bones);
    } else if (kind == 2) {
        const Mat44 inverse = InverseOf(record->location ? record->location->matrix : Mat44());
        AddBoxToObject(comp, object, BoundingBox(lo, hi), &inverse);
    } else {
        object->SetObjectState(0x2000);
        object->SetObjectState(0x200000);
        for (int i = 0; i < count; ++i) {
            auto* body = dynamic_cast<MorvekPhysicsEntity_Havok*>(physics->GetEntityForBodyId(bones[i]));
            Vec4 bodyLo, bodyHi;
            if (!body || !body->GetWorldAabb(bodyLo, bodyHi))
                continue;
            Mat44 world;
            body->GetTransform(world);
            const Mat44 inverse = InverseOf(world);
            AddBoxToObject(comp, object, BoundingBox(bodyLo, bodyHi), &inverse);
        }
    }
    if (kind == 0 || kind == 2) {
        object->SetObjectState(0x2000);
        object->SetObjectState(0x200000);
        if (object->BeginNodes())
            object->SetNodeStates(object->BeginNodes(), object->EndNodes(), kNodeGripHeld);
    }
    object->SetUserData(comp);
    comp->mFlags = (comp->mFlags & ~(kDMMReactsToGrip | kDMMCharacterProxy | kDMMFullRefresh)) | kDMMReactsToGrip |
                   kDMMCharacterProxy;
    comp->SetCollisionGroup(1);
    comp->mActivationSize = object->GetActivationSize();
    return true;
}

namespace {

constexpr float kSceneryDepth = 1.0f;   // the least depth of a level box in the kit (half of it let pieces through)

// A level box of scenery (a floor slab) thinner than kSceneryDepth is made
// that deep in the kit, downwards from its top: a piece falls further than
// a thin slab's depth in one step, and its tets would pass into the slab
// before any contact pushed them back out (which then threw them about).
// Only boxes upright in the world; the physics world keeps the slab as it is.
void DeepenFlatScenery(MorvekPhysics::BoxShapeDesc& box)
{
    const float up = box.local.m[1][1];
    const float half = std::fabs(box.halfExtents.y);
    if (std::fabs(up) < 0.999f || half >= kSceneryDepth * 0.5f)
        return;
    const float grow = kSceneryDepth * 0.5f - half;
    box.halfExtents.y = kSceneryDepth * 0.5f;
    box.local.m[3][1] -= grow;   // the top stays where it was
}

} // namespace

bool DMMManager::IsStaticProxySource(Ren* ren) const
{
    if (!ren || !ren->physics || !RenRecordAttribGetOwnBoolean(ren, kAttrObjectProxyRequest))
        return false;
    const PhysicsComp* physics = ren->physics;
    if (!physics->IsCharacterOrAllFixed() || physics->IsCharacterOrAllDynamic())
        return false;
    // Collision-only scenery (a room's floor box, with no display at all) is
    // the very thing broken pieces must land on, so it qualifies as well as
    // a fixed prop whose model has no tetrahedral mesh.
    if (!ren->display)
        return true;
    const LockedDisplayModel display(ren);
    return display.model() && !display.hasTetMesh();
}

void DMMManager::BuildSectorStaticObjects()
{
    DeleteSectorStaticObjects();
    SectorSystem& sectors = GetSectorSystem();
    mSectorObjectCount = uint32_t(sectors.sectors.size());
    if (mSectorObjectCount == 0)
        return;
    mSectorObjects = new Pixelux::Object*[mSectorObjectCount]();
    for (uint32_t i = 0; i < mSectorObjectCount; ++i) {
        ShapeLists lists;
        SectorDataGuard guard;
        const std::vector<RenID>* members = nullptr;
        LockSectorData(guard, &sectors.sectors[i], members);
        for (size_t m = 0; members && m < members->size(); ++m) {
            Ren* ren = RenGetRecord((*members)[m]);
            if (!IsStaticProxySource(ren))
                continue;
            for (const RenRigidBodyStruct& entry : ren->physics->bodies) {
                auto* body = dynamic_cast<MorvekPhysicsEntity_Havok*>(entry.body);
                if (!body)
                    continue;
                ShapeLists own;
                body->GetShapeInfoLists(&own.spheres, &own.boxes, nullptr, nullptr, nullptr, nullptr, &own.cylinders,
                                        nullptr);
                Mat44 world;
                body->GetTransform(world);
                for (auto& d : own.spheres)
                    d.local = Times(d.local, world), lists.spheres.push_back(d);
                for (auto& d : own.boxes) {
                    d.local = Times(d.local, world);
                    DeepenFlatScenery(d);
                    lists.boxes.push_back(d);
                }
                for (auto& d : own.cylinders)
                    d.local = Times(d.local, world), lists.cylinders.push_back(d);
            }
        }
        UnlockSectorData(guard);
        const size_t k = lists.spheres.size() + lists.boxes.size() + lists.cylinders.size();
        if (k == 0 || !mScene)
            continue;
        Pixelux::Object* object = mScene->CreateObject(uint32_t(8 * k), uint32_t(5 * k));
        mSectorObjects[i] = object;
        if (!object)
            continue;
        object->SetObjectState(0x800);
        object->ClearObjectState(0x10000);
        object->SetUserData(nullptr);
        // Scenery collides as a static proxy does; with no group bits of its
        // own the kit would let every piece pass through it.
        DMMApplyCollisionGroup(object, 1);
        const Mat44 identity;
        AddSphereShapes(nullptr, object, identity, lists.spheres, true);
        AddBoxShapes(nullptr, object, identity, lists.boxes, true);
        AddCylinderShapes(nullptr, object, identity, lists.cylinders, true);
        if (object->BeginNodes()) {
            object->SetNodeStates(object->BeginNodes(), object->EndNodes(), kDMMNodeAnchored);
            object->SetNodesVelocity(object->BeginNodes(), object->EndNodes(), Pixelux::Vector{});
        }
        object->SetObjectState(Pixelux::kObjectDeactivated);
    }
}

void DMMManager::DeleteSectorStaticObjects()
{
    for (uint32_t i = 0; mSectorObjects && i < mSectorObjectCount; ++i)
        if (mSectorObjects[i] && mScene)
            mScene->DestroyObject(mSectorObjects[i]);
    delete[] mSectorObjects;
    mSectorObjects = nullptr;
    mSectorObjectCount = 0;
}

} // namespace Morvek
