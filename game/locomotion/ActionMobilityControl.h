#pragma once
// The selector action in slot 0 of every character's action set: of the
// actions bound to mobility types 0 to 3 it keeps awake only the one bound
// to the current type. Type 0 is normal locomotion, 1 strafe locomotion,
// 2 AI movement without a locomotion action, 3 the jump, 5 none.

#include "game/locomotion/ActionBase.h"

namespace Morvek {

constexpr int kMobilityTypeCount = 4;
constexpr int kMobilityTypeNone = 5;

class ActionMobilityControl : public ActionBase {
public:
    explicit ActionMobilityControl(RenID ownerRen) : ActionBase(ownerRen) {}

    void RequestSleep(bool sleep) override;   // asleep: every bound action sleeps; awake: the next Think wakes
    void Think(float dt) override;            // follows the character's mobility-type resource
    virtual int GetWakeState() const { return asleep ? 0 : 3; }

    void SetActionSlot(int type, int slot);   // types 0 to 3 only
    void SetMobilityType(int type);
    void SleepAll();

    int GetMobilityType() const { return mobilityType; }
    int GetActionSlot(int type) const { return type >= 0 && type < kMobilityTypeCount ? actionSlotOf[type] : -1; }
    bool AreAllAsleep() const { return allAsleep; }

private:
    ActionBase* BoundAction(int type) const;

    int mobilityType = kMobilityTypeNone;
    int actionSlotOf[kMobilityTypeCount] = {-1, -1, -1, -1};
    bool allAsleep = true;
};

} // namespace Morvek
