#pragma once
// Action resources: small objects through which a character's actions ask
// what the character wants (how fast, which way, facing where, how far from
// its target, which mobility type), answered from whatever drives it. The
// player and the AI register their own classes under the same ids; each
// character keeps its resources in a list that owns them.

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Morvek {

// The resource ids: name CRCs of "ActionResource_<name>".
extern const uint32_t kActionResourceDesiredSpeed;
extern const uint32_t kActionResourceDestinationPoint;
extern const uint32_t kActionResourceDistanceToTarget;
extern const uint32_t kActionResourceEngagedInCombat;
extern const uint32_t kActionResourceFacing2D;
extern const uint32_t kActionResourceHeading2D;
extern const uint32_t kActionResourceLocomotionLock;
extern const uint32_t kActionResourceMobilityType;
extern const uint32_t kActionResourceRun;

class ActionResourceBase {
public:
    explicit ActionResourceBase(RenID owner) : sourceRen(owner), ownerRen(owner) {}
    virtual ~ActionResourceBase() = default;
    ActionResourceBase(const ActionResourceBase&) = delete;
    ActionResourceBase& operator=(const ActionResourceBase&) = delete;

    static void* operator new(size_t size);   // the engine allocator, 16-byte aligned
    static void operator delete(void* block);

    RenID sourceRen;    // whose components the resource reads
    RenID ownerRen;     // the character that holds it
};

// The families the actions read.
class ActionResourceDesiredSpeed : public ActionResourceBase {
public:
    using ActionResourceBase::ActionResourceBase;
    virtual float Get() const = 0;   // 0..1
};

class ActionResourceHeading2D : public ActionResourceBase {
public:
    using ActionResourceBase::ActionResourceBase;
    virtual void Get(VintraMath::Vec4& out) const = 0;
    virtual float GetMagnitude() const = 0;
};

class ActionResourceDistanceToTarget : public ActionResourceBase {
public:
    using ActionResourceBase::ActionResourceBase;
    virtual void Get(float& out) const = 0;
};

class ActionResourceMobilityType : public ActionResourceBase {
public:
    using ActionResourceBase::ActionResourceBase;
    virtual int Get() const = 0;
};

class ActionResourceLocomotionLock : public ActionResourceBase {
public:
    using ActionResourceBase::ActionResourceBase;
    int lockCount = 0;   // the locomotion actions skip their think while above 0
};

// The player's and the AI's mobility type: the player's selector's own
// type, the type the AI reports (3 while its jump runs), else 0.
class ActionResourceMobilityTypePlenk : public ActionResourceMobilityType {
public:
    using ActionResourceMobilityType::ActionResourceMobilityType;
    int Get() const override;
};

class ActionResourceList {
public:
    explicit ActionResourceList(RenID owner = 0) : ownerRen(owner) {}
    ~ActionResourceList() { DeleteAll(); }
    ActionResourceList(const ActionResourceList&) = delete;
    ActionResourceList& operator=(const ActionResourceList&) = delete;

    // Replaces the resource of an id in its place (a null one too, leaving
    // an empty entry), or appends a new id's resource when it is not null.
    void SetResource(uint32_t id, ActionResourceBase* resource);
    ActionResourceBase* FindResource(uint32_t id) const;   // the first entry's; null when none
    void DeleteAll();
    size_t Count() const { return entries.size(); }
    uint32_t IdAt(size_t index) const { return entries[index].first; }
    RenID GetOwnerRen() const { return ownerRen; }

private:
    RenID ownerRen;
    std::vector<std::pair<uint32_t, ActionResourceBase*>> entries;   // in insertion order
};

ActionResourceList* GetCharacterActionResources(RenID ren);   // null without a character component

// Readers as the actions use them: a missing or empty entry gives the
// neutral answer (0, zero vector, no lock).
float GetDesiredSpeedResource(const ActionResourceList& list);
float GetHeadingResource(const ActionResourceList& list, VintraMath::Vec4& out);   // the magnitude; out zero when none
float GetDistanceToTargetResource(const ActionResourceList& list);
int GetMobilityTypeResource(const ActionResourceList& list);
bool IsLocomotionLocked(const ActionResourceList& list);

} // namespace Morvek
