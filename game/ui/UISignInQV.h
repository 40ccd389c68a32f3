// The start screen's join flow: the controller that pressed start is bound
// to the profile, the profile's save data is loaded (or a fresh file made,
// or the player chooses to play without saving, asked through the
// presentation), and the scan for downloaded content runs before the flow
// rests with a bound profile. A sign-out asks the flow to start over, which
// every waiting step honours. The sign-out screen's updater keeps a second
// sign-out screen from being stacked while it shows.
#pragma once

#include "JovTech/System/UI/UIHooks.h"

#include <cstdint>

namespace Morvek {

// What the flow asks of the input layer, the platform and the content
// scan; the program's answers come from the engine's input and the
// platform wrapper, tests put their own in place.
class UIJoinServices {
public:
    virtual ~UIJoinServices() = default;
    virtual bool HasDevice(int controller) const;          // a pad or the keyboard stands behind it
    virtual int DeviceNumber(int controller) const;
    virtual bool IsSignedIn(int controller) const;         // its platform user is signed in
    virtual bool TakeFirstDevice(int port);                // controller 0's device for the port
    virtual void ResetControllers();                       // every controller's maps cleared, "paused" pushed
    virtual void ClearMapsAndPushPaused(int controller);
    virtual void ClearAllMaps();
    virtual bool SupportsDelete() const { return false; }  // the desktop keeps one file per user
    virtual void StartContentScan();                       // controller 0's device asks the catalog for downloaded content
    // The save data's transfers for the port's player; their results reach
    // UIUpdaterProfileSignInQV::OnStorageDone.
    virtual void StartLoad(int port);
    virtual void StartNewSave(int port);
    virtual bool IsContentScanBusy() const;                // finishes the scan once the catalog's is done
};
UIJoinServices& JoinServices();
void SetJoinServices(UIJoinServices* services);   // null: the program's

// "ProfileSignIn".
class UIUpdaterProfileSignInQV : public UIUpdater {
public:
    UIUpdaterProfileSignInQV();
    ~UIUpdaterProfileSignInQV() override;
    void OnAttachContract(Kivra::CElement* element) override;
    void Update(Kivra::CElement* element) override;

    // The program-wide join state.
    struct JoinState {
        bool resetRequested = false;
        bool joined = false;
        bool statusDone = false;
        bool statusSuccess = false;
        int32_t statusCode = 2;
    };
    static JoinState& State();
    static void ResetStatus();
    static void OnStorageDone(bool success, int32_t code);   // the save manager's completion callback
    static void RequestReset() { State().resetRequested = true; }   // a platform sign-out
    static UIUpdaterProfileSignInQV* Current();   // the program's sign-in updater, null when none

    int GetPort() const { return mPort; }
    int GetStep() const { return mStep; }

private:
    void SetStep(Kivra::CElement* element, int step);
    void Reset(Kivra::CElement* element);
    bool BindPort(Kivra::CElement* element);
    void StartLoad();
    void StartNewSave();
    bool ReadReply(Kivra::CElement* element, int& reply) const;
    bool TakeStatus(Kivra::CElement* element);   // false while none has arrived

    int mPort = 0;
    int mStep = 0;
};

// "ProfileSignOut".
class UIUpdaterProfileSignOutQV : public UIUpdater {
public:
    void Update(Kivra::CElement* element) override;
};

} // namespace Morvek
