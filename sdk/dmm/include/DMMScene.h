// A scene of the kit: its objects, its materials (the first is the default
// material made with the scene), the links between tets of its objects,
// gravity, world bounds and the work arrays its stepping uses. Every block
// comes from the kit's memory hooks; a refusal shows as a null or false.
#pragma once

#include "DMMContact.h"
#include "DMMMaterial.h"
#include "DMMObject.h"

namespace Pixelux {

// A link between two tets, kept by object and tet index so that it follows
// its tets when earlier tets are deleted.
struct TetLink {
    Object* objectA = nullptr;
    uint32_t tetA = 0;
    Object* objectB = nullptr;
    uint32_t tetB = 0;
    float strength = 0.0f;
    float damping = 0.0f;
    float restLength = 0.0f;  // distance of the two centroids when the link was made
    int flags = 0;
};

class Scene {
public:
    void SetGravity(const Vector& gravity) { m_gravity = gravity; }
    const Vector& GetGravity() const { return m_gravity; }
    void SetWorldBounds(const Vector& min, const Vector& max) { m_worldMin = min; m_worldMax = max; }
    const Vector& GetWorldMin() const { return m_worldMin; }
    const Vector& GetWorldMax() const { return m_worldMax; }

    // Room for the stepping's two work arrays (entries), the island limit of
    // its solver, and the object list; false when a block is refused (what
    // was reserved before stays).
    bool ReserveCapacity(uint32_t workEntries, uint32_t contactEntries, uint32_t islands, uint32_t objects);
    uint32_t GetWorkCapacity() const { return m_workCapacity; }
    uint32_t GetContactCapacity() const { return m_contactCapacity; }
    uint32_t GetIslandLimit() const { return m_islandLimit; }
    uint32_t GetObjectCapacity() const { return m_objectCapacity; }

    Object* CreateObject(uint32_t maxNodes, uint32_t maxTets);  // null when the memory hooks refuse
    bool DestroyObject(Object* object);                         // false for an object not of this scene
    void DestroyObjects(Object* const* first, Object* const* last);  // a range of this scene's object list
    Object* const* BeginObjects() const { return m_objects; }
    Object* const* EndObjects() const { return m_objects + m_objectCount; }
    uint32_t GetNumObjects() const { return m_objectCount; }

    Material* CreateMaterial();  // appended, with the default parameters; null when refused
    Material* const* BeginMaterials() const { return m_materials; }
    Material* const* EndMaterials() const { return m_materials + m_materialCount; }
    uint32_t GetNumMaterials() const { return m_materialCount; }
    void SetDefaultMaterial(Material* material);  // new tets take it; ignored for a material not of this scene
    Material* GetDefaultMaterial() const { return m_defaultMaterial; }
    // Deletes a range of the material list. Tets of a deleted material take
    // the default material; a deleted default gives way to the first
    // material left, or to none.
    void DeleteMaterials(Material* const* first, Material* const* last);

    bool CreateTetLink(Tet* a, Tet* b, float strength, float damping, int flags);  // false for a tet not of this scene
    const TetLink* BeginTetLinks() const { return m_links; }
    const TetLink* EndTetLinks() const { return m_links + m_linkCount; }

    // One step of dt seconds over every object that is neither asleep,
    // deactivated nor frozen; all scratch lives in [buffer, buffer + bytes).
    // A buffer too small for the whole step solves with fewer iterations and
    // counts the step in GetShortSteps. Nothing happens for a dt that is not
    // above the float epsilon.
    void Step(float dt, void* buffer, size_t bytes);
    uint32_t GetShortSteps() const { return m_shortSteps; }
    uint32_t GetStepCount() const { return m_stepCount; }

    // The last step's contacts between objects: one summary per pair of
    // materials, and the full records (as many as the reserved contact
    // entries hold; GetDroppedContacts tells how many did not fit). count is
    // set to the number of entries (0 with a null array when there are none);
    // both stay readable until released or until the next step.
    ContactSummary* GetContacts(int* count);
    void ReleaseContacts(ContactSummary* contacts);
    CONTACT* GetFullReport(int* count);
    void ReleaseFullReport(CONTACT* report);
    uint32_t GetDroppedContacts() const { return m_droppedContacts; }
    // A summary counts (and averages) the contacts whose approach speed is at
    // least this; 0 until set.
    void SetContactStatisticsSpeed(float speed) { m_statisticsSpeed = speed; }
    float GetContactStatisticsSpeed() const { return m_statisticsSpeed; }

    DMM* GetDMM() const { return m_kit; }

private:
    friend class DMM;
    friend class Object;
    friend struct kit::Stepper;
    explicit Scene(DMM* kit) : m_kit(kit) {}
    void Release();
    bool OwnsObject(const Object* object) const;
    void ForgetLinks(const Object* object);                 // every link of the object
    void ForgetTetLinks(const Object* object, uint32_t tet); // links of one deleted tet; later indices move down
    void ForgetContacts();                                   // the reports name tets that moved or went

    DMM* m_kit = nullptr;
    Vector m_gravity;
    Vector m_worldMin;
    Vector m_worldMax;
    Object** m_objects = nullptr;
    uint32_t m_objectCount = 0;
    uint32_t m_objectCapacity = 0;
    Material** m_materials = nullptr;
    uint32_t m_materialCount = 0;
    uint32_t m_materialCapacity = 0;
    Material* m_defaultMaterial = nullptr;
    TetLink* m_links = nullptr;
    uint32_t m_linkCount = 0;
    uint32_t m_linkCapacity = 0;
    void* m_work = nullptr;
    uint32_t m_workCapacity = 0;
    void* m_contactWork = nullptr;
    uint32_t m_contactCapacity = 0;
    uint32_t m_islandLimit = 0;
    uint32_t m_summaryCount = 0;
    uint32_t m_contactCount = 0;
    uint32_t m_droppedContacts = 0;
    uint32_t m_shortSteps = 0;
    uint32_t m_stepCount = 0;
    float m_statisticsSpeed = 0.0f;
};

}  // namespace Pixelux
