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

// Which way the character should face; answers the AI's facing and is the
// base of the player's.
class ActionResourceFacing2D : public ActionResourceBase {
public:
    using ActionResourceBase::ActionResourceBase;
    virtual bool Get(VintraMath::Vec4& out) const;   // false (out untouched) without a mobility component
};

// Where an AI wants to go next along its path.
class ActionResourceDestinationPoint : public ActionResourceBase {
public:
    using ActionResourceBase::ActionResourceBase;
    virtual VintraMath::Vec4 GetPoint() const;   // (-10000, ...) unless near the final destination; then pops it
    virtual float GetWeight() const { return 1.0f; }
    virtual bool IsPathDone() const;             // true without a mobility component
};

class ActionResourceEngagedInCombat : public ActionResourceBase {
public:
    using ActionResourceBase::ActionResourceBase;
    virtual bool Get() const = 0;
};

class ActionResourceRun : public ActionResourceBase {
public:
    using ActionResourceBase::ActionResourceBase;
    virtual bool Get() const = 0;
    bool overrideSet = false;
    bool overrideValue = false;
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

// The player's resources: answers from the player character's controls.
class ActionResourceDesiredSpeedQV : public ActionResourceDesiredSpeed {
public:
    using ActionResourceDesiredSpeed::ActionResourceDesiredSpeed;
    float Get() const override;   // 0 without the player's controls
};

class ActionResourceHeading2DQV : public ActionResourceHeading2D {
public:
    using ActionResourceHeading2D::ActionResourceHeading2D;
    void Get(VintraMath::Vec4& out) const override;   // the left stick relative to the camera; zero without controls
    float GetMagnitude() const override;              // the stick's deflection
};

class ActionResourceFacing2DQV : public ActionResourceFacing2D {
public:
    using ActionResourceFacing2D::ActionResourceFacing2D;
    bool Get(VintraMath::Vec4& out) const override;   // the player's wished facing, else as the AI's
};

class ActionResourceDistanceToTargetQV : public ActionResourceDistanceToTarget {
public:
    using ActionResourceDistanceToTarget::ActionResourceDistanceToTarget;
    void Get(float& out) const override;   // to the lock-on target while strafing, else 0
};

class ActionResourceRunQV : public ActionResourceRun {
public:
    using ActionResourceRun::ActionResourceRun;
    bool Get() const override { return overrideSet && overrideValue; }
};

// The AI's resources: answers from its mobility component.
class ActionResourceDesiredSpeedAI : public ActionResourceDesiredSpeed {
public:
    explicit ActionResourceDesiredSpeedAI(RenID owner);   // reads alwaysFullSpeed from the character's attributes
    float Get() const override;                           // the cursor speed clamped to [0, 1]; 0 for NaN
    bool alwaysFullSpeed = false;
};

class ActionResourceHeading2DAI : public ActionResourceHeading2D {
public:
    using ActionResourceHeading2D::ActionResourceHeading2D;
    void Get(VintraMath::Vec4& out) const override;   // the steering forward, flattened unless flying
    float GetMagnitude() const override;              // the character's desired speed resource
};

class ActionResourceRunAI : public ActionResourceRun {
public:
    using ActionResourceRun::ActionResourceRun;
    bool Get() const override;   // false while walking is forced or the mover is slow or stuck
};

// Shared by the player and the AI.
class ActionResourceEngagedInCombatPlenk : public ActionResourceEngagedInCombat {
public:
    using ActionResourceEngagedInCombat::ActionResourceEngagedInCombat;
    bool Get() const override;   // the combat-locomotion event; true without an event component
};

// The boolean character attribute that makes an AI always want full speed.
constexpr uint32_t kAlwaysFullSpeedAttrib = 0xE1F55D36;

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
    void SetSourceOfAll(RenID source);   // every resource reads this Ren again (an AI's control switch)

private:
    RenID ownerRen;
    std::vector<std::pair<uint32_t, ActionResourceBase*>> entries;   // in insertion order
};

ActionResourceList* GetCharacterActionResources(RenID ren);   // null without a character component

// The resources of each kind of character, in their registration order;
// nothing for a Ren without a character component.
void AddPlayerActionResources(RenID ren);
void AddAIActionResources(RenID ren);

// Readers as the actions use them: a missing or empty entry gives the
// neutral answer (0, zero vector, no lock).
float GetDesiredSpeedResource(const ActionResourceList& list);
float GetHeadingResource(const ActionResourceList& list, VintraMath::Vec4& out);   // the magnitude; out zero when none
float GetDistanceToTargetResource(const ActionResourceList& list);
bool GetFacingResource(const ActionResourceList& list, VintraMath::Vec4& out);   // false, out untouched, when none
int GetMobilityTypeResource(const ActionResourceList& list);
bool IsLocomotionLocked(const ActionResourceList& list);

} // namespace Morvek
