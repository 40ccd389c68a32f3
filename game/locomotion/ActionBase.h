#pragma once
// An action: a self-contained piece of a character's movement behaviour
// that runs every frame while it is awake. Actions are created asleep; the
// character's selector action wakes the one that fits its mobility type.

#include "engine/entity/Ren.h"

namespace Morvek {

class ActionBase {
public:
    explicit ActionBase(RenID ownerRen) : ownerRen(ownerRen) {}
    virtual ~ActionBase() = default;
    ActionBase(const ActionBase&) = delete;
    ActionBase& operator=(const ActionBase&) = delete;

    virtual void RequestSleep(bool sleep) { asleep = sleep; }
    virtual void OnActivate() {}                 // set into its slot
    virtual void OnDeactivate() {}               // taken out of its slot before it is deleted
    virtual void Think(float) {}                 // an asleep action does nothing here
    virtual void React() {}
    virtual void Move() {}
    virtual void DebugDraw() const {}

    bool IsAsleep() const { return asleep; }
    RenID GetOwnerRen() const { return ownerRen; }

protected:
    RenID ownerRen;
    bool asleep = true;
};

} // namespace Morvek
