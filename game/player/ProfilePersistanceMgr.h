// Profile records kept for the save data.
#pragma once

#include <cstdint>

namespace Morvek {

// The signed-in profile's options that the player controller copies at
// spawn. The look sensitivity is a step of the options menu's scale 0..19.
struct ProfileOptions {
    int32_t mLookSensitivity = 15;
    bool mGripToggle = false;
    bool mLockToggle = false;
    bool mVibration = true;
    bool mEventCamera = true;
};

class ProfilePersistanceMgr {
public:
    ProfilePersistanceMgr();
    virtual ~ProfilePersistanceMgr();

    virtual void ThinkAll(); // save-data bookkeeping
    virtual void ClearRecords(); // the signed-in profile's records forgotten (sign-out)

    const ProfileOptions& GetOptions() const { return mOptions; }
    ProfileOptions& Options() { return mOptions; }
    float GetLookSensitivityScale() const; // the look sensitivity as 0..1 (step / 19, clamped)

private:
    ProfileOptions mOptions;
};

extern ProfilePersistanceMgr* gpProfilePersistanceMgr; // the process-wide manager; null until the engine creates it

} // namespace Morvek
