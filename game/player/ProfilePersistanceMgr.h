// Profile records kept for the save data.
#pragma once

#include <cstddef>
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
    bool mXAxisInverted = false;   // the camera stick's axes
    bool mYAxisInverted = false;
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

    // The profile whose progression record the save operations use.
    void SetActiveProfileKey(int32_t key) { mActiveProfileKey = key; }
    int32_t GetActiveProfileKey() const { return mActiveProfileKey; }

    // The save data's header: flags that scripts set and clear bit by bit.
    static constexpr size_t kSaveDataHeaderSize = 208;
    uint8_t* SaveDataHeader() { return mSaveDataHeader; }

private:
    ProfileOptions mOptions;
    int32_t mActiveProfileKey = 0;
    uint8_t mSaveDataHeader[kSaveDataHeaderSize] = {};
};

extern ProfilePersistanceMgr* gpProfilePersistanceMgr; // the process-wide manager; null until the engine creates it

} // namespace Morvek
