// A scene's lists of objects, materials and tet links, and its work arrays,
// all grown through the kit's memory hooks.
#include "DMMScene.h"

#include "DMMKit.h"
#include "KitHooks.h"

#include <cmath>
#include <new>

namespace Pixelux {
namespace {

// Bytes per entry of the stepping's two work arrays: the first holds the
// step's contact summaries, the second its full contact records.
constexpr size_t kWorkEntryBytes = 64;
// GetFullReport hands the block out as an array of CONTACT, so the entry size has to be that of
// the struct.
constexpr size_t kContactEntryBytes = sizeof(CONTACT);
// The summaries are handed out as a plain array, so this ensures that a block of n entries has
// room for n of them.
static_assert(sizeof(ContactSummary) <= kWorkEntryBytes, "a summary fits one work entry");
static_assert(kContactEntryBytes % 16 == 0, "contact records stay aligned");

// Grows to exactly the requested size, without the doubling of GrowArray, and never shrinks. On
// refusal the block and its capacity stay as they were.
bool ReserveBlock(void*& block, uint32_t& capacity, uint32_t entries, size_t entryBytes, const char* tag)
{
    if (entries <= capacity)
        return true;
    const size_t bytes = size_t(entries) * entryBytes;
    void* grown = block ? kit::Reallocate(block, bytes) : kit::Allocate(bytes, 16, tag);
    if (!grown)
        return false;
    block = grown;
    capacity = entries;
    return true;
}

}  // namespace

// Stops at the first refusal. Arrays grown before it keep their new size, but the island limit
// changes only when all have succeeded.
bool Scene::ReserveCapacity(uint32_t workEntries, uint32_t contactEntries, uint32_t islands, uint32_t objects)
{
    if (!ReserveBlock(m_work, m_workCapacity, workEntries, kWorkEntryBytes, "SceneWork"))
        return false;
    if (!ReserveBlock(m_contactWork, m_contactCapacity, contactEntries, kContactEntryBytes, "SceneContacts"))
        return false;
    if (objects > m_objectCapacity && !kit::GrowArray(m_objects, m_objectCapacity, objects, "SceneObjects"))
        return false;
    m_islandLimit = islands;
    return true;
}

// Returns null when the sizes exceed the block limit or memory is refused.
Object* Scene::CreateObject(uint32_t maxNodes, uint32_t maxTets)
{
    const size_t bytes = Object::BlockSize(maxNodes, maxTets);
    if (bytes == 0)
        return nullptr;
    // The object is one block; the list grows only after it was given, so a
    // refusal leaves nothing allocated.
    void* block = kit::Allocate(bytes, 16, "Object");
    if (!block)
        return nullptr;
    if (!kit::GrowArray(m_objects, m_objectCapacity, m_objectCount + 1, "SceneObjects")) {
        kit::Release(block);
        return nullptr;
    }
    // Skips the object's own size rounded up to 16, the same first term as in BlockSize; the two
    // must stay equal.
    unsigned char* arrays = static_cast<unsigned char*>(block) + ((sizeof(Object) + 15) & ~size_t(15));
    Object* object = new (block) Object(this, maxNodes, maxTets, arrays);
    m_objects[m_objectCount++] = object;
    return object;
}

bool Scene::OwnsObject(const Object* object) const
{
    for (uint32_t i = 0; i < m_objectCount; ++i)
        if (m_objects[i] == object)
            return true;
    return false;
}

// DestroyObjects takes a range of the scene's own list, so the object's place is looked up first.
// An object the scene doesn't own gives false.
bool Scene::DestroyObject(Object* object)
{
    for (uint32_t i = 0; i < m_objectCount; ++i) {
        if (m_objects[i] != object)
            continue;
        DestroyObjects(m_objects + i, m_objects + i + 1);
        return true;
    }
    return false;
}

// first and last must point into the scene's object list; an empty range or one outside the list
// is ignored.
void Scene::DestroyObjects(Object* const* first, Object* const* last)
{
    Object* const* begin = m_objects;
    if (!begin || first < begin || last > begin + m_objectCount || first >= last)
        return;
    // Kept as indices, since the list entries themselves move further down.
    const uint32_t from = uint32_t(first - begin);
    const uint32_t to = uint32_t(last - begin);
    ForgetContacts();
    for (uint32_t i = from; i < to; ++i) {
        // Links hold plain object pointers, so they go before the object they name.
        ForgetLinks(m_objects[i]);
        m_objects[i]->~Object();
        // Object and arrays are one block, so a single release after the destructor covers both.
        kit::Release(m_objects[i]);
    }
    // Closes the gap in order: removing entries 1 and 2 of 5 moves entries 3 and 4 to places 1 and
    // 2.
    for (uint32_t i = to; i < m_objectCount; ++i)
        m_objects[from + i - to] = m_objects[i];
    m_objectCount -= to - from;
}

// As in CreateObject, the list grows before the material is constructed, so a refusal only has to
// release the raw block. The new material doesn't become the default here.
Material* Scene::CreateMaterial()
{
    void* block = kit::Allocate(sizeof(Material), alignof(Material), "Material");
    if (!block)
        return nullptr;
    if (!kit::GrowArray(m_materials, m_materialCapacity, m_materialCount + 1, "SceneMaterials")) {
        kit::Release(block);
        return nullptr;
    }
    Material* material = new (block) Material(this);
    m_materials[m_materialCount++] = material;
    return material;
}

// A material that isn't in the scene's list, null included, leaves the default unchanged.
void Scene::SetDefaultMaterial(Material* material)
{
    for (uint32_t i = 0; i < m_materialCount; ++i)
        if (m_materials[i] == material)
            m_defaultMaterial = material;
}

// Takes a range of the scene's own list, as DestroyObjects does. The default is settled first,
// then the tets are moved over to it, and only then are the materials destroyed.
void Scene::DeleteMaterials(Material* const* first, Material* const* last)
{
    Material* const* begin = m_materials;
    if (!begin || first < begin || last > begin + m_materialCount || first >= last)
        return;
    const uint32_t from = uint32_t(first - begin);
    const uint32_t to = uint32_t(last - begin);
    bool defaultGone = false;
    for (uint32_t i = from; i < to; ++i)
        defaultGone = defaultGone || m_materials[i] == m_defaultMaterial;
    // The new default is the first material that survives: entry 0 when the range starts later,
    // otherwise the entry after the range, or null when none is left.
    if (defaultGone)
        m_defaultMaterial = from > 0 ? m_materials[0] : (to < m_materialCount ? m_materials[to] : nullptr);
    // No tet keeps a pointer to a deleted material.
    for (uint32_t o = 0; o < m_objectCount; ++o) {
        // The default is already a survivor or null at this point, so no tet is given a material
        // that is about to go.
        for (Tet* t = m_objects[o]->BeginTets(); t != m_objects[o]->EndTets(); ++t) {
            for (uint32_t i = from; i < to; ++i)
                if (t->GetMaterial() == m_materials[i])
                    t->SetMaterial(m_defaultMaterial);
        }
    }
    ForgetContacts();   // the reports name the materials of their contacts
    for (uint32_t i = from; i < to; ++i) {
        // The name is a separate block and must be released while the material is still alive.
        m_materials[i]->ReleaseName();
        m_materials[i]->~Material();
        kit::Release(m_materials[i]);
    }
    for (uint32_t i = to; i < m_materialCount; ++i)
        m_materials[from + i - to] = m_materials[i];
    m_materialCount -= to - from;
}

// Links two tets of this scene's objects. Each end is stored as object and tet index, which
// DeleteTet can renumber when tets move.
bool Scene::CreateTetLink(Tet* a, Tet* b, float strength, float damping, int flags)
{
    if (!a || !b || !OwnsObject(a->GetObjectA()) || !OwnsObject(b->GetObjectA()))
        return false;
    // A tet still in its object's array (not one deleted since it was handed out).
    auto indexOf = [](const Tet* tet, uint32_t* index) {
        const Tet* first = tet->GetObjectA()->BeginTets();
        if (!first || tet < first || tet >= tet->GetObjectA()->EndTets())
            return false;
        *index = uint32_t(tet - first);
        return true;
    };
    // All checks and the growth come before the count is raised, so a false return adds no link.
    uint32_t indexA = 0, indexB = 0;
    if (!indexOf(a, &indexA) || !indexOf(b, &indexB))
        return false;
    if (!kit::GrowArray(m_links, m_linkCapacity, m_linkCount + 1, "SceneTetLinks"))
        return false;
    TetLink& link = m_links[m_linkCount++];
    link.objectA = a->GetObjectA();
    link.tetA = indexA;
    link.objectB = b->GetObjectA();
    link.tetB = indexB;
    link.strength = strength;
    link.damping = damping;
    link.flags = flags;
    Vector ca, cb;
    // Adds a quarter of each corner, which gives the two centroids.
    for (int c = 0; c < 4; ++c) {
        const Vector& pa = a->GetNode(c)->GetPos();
        const Vector& pb = b->GetNode(c)->GetPos();
        ca.x += 0.25f * pa.x, ca.y += 0.25f * pa.y, ca.z += 0.25f * pa.z;
        cb.x += 0.25f * pb.x, cb.y += 0.25f * pb.y, cb.z += 0.25f * pb.z;
    }
    // The present distance between the centroids becomes the rest length: (0, 0, 0) and (3, 4, 0)
    // give 5.
    link.restLength = std::sqrt((ca.x - cb.x) * (ca.x - cb.x) + (ca.y - cb.y) * (ca.y - cb.y) + (ca.z - cb.z) * (ca.z - cb.z));
    return true;
}

// The array stays the scene's own. Without summaries the result is null and the count 0.
ContactSummary* Scene::GetContacts(int* count)
{
    if (count)
        *count = int(m_summaryCount);
    return m_summaryCount ? static_cast<ContactSummary*>(m_work) : nullptr;
}

// Only drops the count, and only for the pointer GetContacts gave; the block is kept for later
// use.
void Scene::ReleaseContacts(ContactSummary* contacts)
{
    if (contacts && contacts == m_work)
        m_summaryCount = 0;
}

// Works like GetContacts, but on the second work array with its own count, so either can be
// released without the other.
CONTACT* Scene::GetFullReport(int* count)
{
    if (count)
        *count = int(m_contactCount);
    return m_contactCount ? static_cast<CONTACT*>(m_contactWork) : nullptr;
}

void Scene::ReleaseFullReport(CONTACT* report)
{
    if (report && report == m_contactWork)
        m_contactCount = 0;
}

// Packs the kept links in place and in order; the write position never passes the read position.
void Scene::ForgetLinks(const Object* object)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_linkCount; ++i)
        if (m_links[i].objectA != object && m_links[i].objectB != object)
            m_links[kept++] = m_links[i];
    m_linkCount = kept;
}

// Follows one tet leaving its object's array. When tet 4 goes, a link to tet 4 is dropped, one to
// tet 7 now names 6, and one to tet 2 stays.
void Scene::ForgetTetLinks(const Object* object, uint32_t tet)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_linkCount; ++i) {
        TetLink link = m_links[i];
        if ((link.objectA == object && link.tetA == tet) || (link.objectB == object && link.tetB == tet))
            continue;
        // Both ends are checked separately because a link may join two tets of the same object.
        if (link.objectA == object && link.tetA > tet)
            --link.tetA;
        if (link.objectB == object && link.tetB > tet)
            --link.tetB;
        m_links[kept++] = link;
    }
    m_linkCount = kept;
}

// Called when objects, tets or materials go, since the contact records may refer to them.
void Scene::ForgetContacts()
{
    m_summaryCount = 0;
    m_contactCount = 0;
}

// Objects go first, so DeleteMaterials has no tets left to walk. These two calls also bring the
// object, material and link counts to 0 before the lists are released.
void Scene::Release()
{
    DestroyObjects(BeginObjects(), EndObjects());
    DeleteMaterials(BeginMaterials(), EndMaterials());
    kit::Release(m_objects);
    kit::Release(m_materials);
    kit::Release(m_links);
    kit::Release(m_work);
    kit::Release(m_contactWork);
    m_objects = nullptr;
    m_materials = nullptr;
    m_links = nullptr;
    m_work = m_contactWork = nullptr;
    // The capacities must go to 0 along with the pointers, or a later GrowArray would report room
    // in a list that is null.
    m_objectCapacity = m_materialCapacity = m_linkCapacity = m_workCapacity = m_contactCapacity = 0;
}

}  // namespace Pixelux
