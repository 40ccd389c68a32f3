#include "game/ui/UISignInQV.h"

#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/UIElementAccess.h"
#include "engine/base/EngineAccess.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/ui/GameUIAttributes.h"
#include "game/ui/UIExtrasQV.h"
#include "game/ui/UIMenusQV.h"
#include "input/MorvekInput.h"
#include "input/PlatformWrapperDX.h"

namespace Morvek {

namespace {

const uint32_t kJoinPort = GetKivraAttributeId("port");
const uint32_t kJoinJoinState = GetKivraAttributeId("joinState");
const uint32_t kJoinUserReply = GetKivraAttributeId("userReply");
const uint32_t kJoinStorageCode = GetKivraAttributeId("storageCode");
const uint32_t kJoinStorageSuccess = GetKivraAttributeId("storageSuccess");
const uint32_t kJoinUsedSlotCount = GetKivraAttributeId("usedSlotCount");
const uint32_t kJoinCanContinue = GetKivraAttributeId("canContinue");

enum Step {
    kStepStart = 0,
    kStepLoading = 1,
    kStepPlayWithoutSaving = 2,
    kStepNoSaveData = 3,
    kStepWritingNew = 4,
    kStepWriteFailed = 5,
    kStepLoadFailed = 6,
    kStepJoined = 7,
    kStepDeleting = 8,
    kStepMakeNew = 9,
    kStepScanning = 100,
};

// The steps that wait on no answer of the player keep the sign-out screen away.
bool IsBusyStep(int step)
{
    switch (step) {
    case kStepPlayWithoutSaving:
    case kStepNoSaveData:
    case kStepWritingNew:
    case kStepWriteFailed:
    case kStepLoadFailed:
    case kStepDeleting:
    case kStepMakeNew:
        return false;
    default:
        return true;
    }
}

UIJoinServices* gJoinServices = nullptr;
UIUpdaterProfileSignInQV* gSignIn = nullptr;

void RefreshJoinStorage()
{
    if (gpKivraManager)
        gpKivraManager->RefreshStorageDisabled();
}

} // namespace

// --- the program's answers ---------------------------------------------

bool UIJoinServices::HasDevice(int controller) const
{
    const MorvekInput* input = Engine().Input();
    return input && controller >= 0 && controller < 4 && input->GetControllerPort(controller) < 4;
}

int UIJoinServices::DeviceNumber(int controller) const
{
    const MorvekInput* input = Engine().Input();
    return input ? int(input->GetControllerPort(controller)) : -1;
}

bool UIJoinServices::IsSignedIn(int controller) const
{
    const int user = MorvekInputBase::GetPlatformUserIndex(controller);
    return user >= 0 && PlatformWrapperDX::Instance().IsSystemUserLoggedIn(user);
}

bool UIJoinServices::TakeFirstDevice(int port)
{
    MorvekInput* input = Engine().Input();
    if (!HasDevice(0) || !input)
        return false;
    if (port != 0)
        input->AssignControllerPort(port, input->GetControllerPort(0));
    ClearAllMaps();
    input->PushInputMap("paused", port);
    return true;
}

void UIJoinServices::ResetControllers()
{
    for (int c = 0; c < 4; ++c)
        ClearMapsAndPushPaused(c);
}

void UIJoinServices::ClearMapsAndPushPaused(int controller)
{
    if (MorvekInput* input = Engine().Input()) {
        input->ClearInputMaps(controller);
        input->PushInputMap("paused", controller);
    }
}

void UIJoinServices::ClearAllMaps()
{
    if (MorvekInput* input = Engine().Input())
        for (int c = 0; c < 4; ++c)
            input->ClearInputMaps(c);
}

void UIJoinServices::StartContentScan()
{
    if (HasDevice(0))
        UIStartContentScan();
}

bool UIJoinServices::IsContentScanBusy() const { return !UIFinishContentScan(); }

void UIJoinServices::StartLoad(int port)
{
    ProfilePersistanceMgr* save = gpProfilePersistanceMgr;
    if (!save) {
        UIUpdaterProfileSignInQV::OnStorageDone(false, 4);
        return;
    }
    save->SetLoadDoneCallback(UIUpdaterProfileSignInQV::OnStorageDone);
    save->SetActiveProfileKey(port);
    save->LoadMasterData();
}

void UIJoinServices::StartNewSave(int port)
{
    ProfilePersistanceMgr* save = gpProfilePersistanceMgr;
    if (!save) {
        UIUpdaterProfileSignInQV::OnStorageDone(false, 4);
        return;
    }
    save->Reset();
    save->SetSlotChosen(true);
    save->SetSaveDoneCallback(UIUpdaterProfileSignInQV::OnStorageDone);
    save->SetActiveProfileKey(port);
    save->SaveMasterData();
}

UIJoinServices& JoinServices()
{
    static UIJoinServices program;
    return gJoinServices ? *gJoinServices : program;
}

void SetJoinServices(UIJoinServices* services) { gJoinServices = services; }

// --- the flow ------------------------------------------------------------

UIUpdaterProfileSignInQV::JoinState& UIUpdaterProfileSignInQV::State()
{
    static JoinState state;
    return state;
}

void UIUpdaterProfileSignInQV::ResetStatus()
{
    State().statusDone = false;
    State().statusSuccess = false;
    State().statusCode = 2;
}

void UIUpdaterProfileSignInQV::OnStorageDone(bool success, int32_t code)
{
    State().statusDone = true;
    State().statusSuccess = success;
    State().statusCode = code;
}

UIUpdaterProfileSignInQV::UIUpdaterProfileSignInQV() { gSignIn = this; }

UIUpdaterProfileSignInQV::~UIUpdaterProfileSignInQV()
{
    if (gSignIn == this)
        gSignIn = nullptr;
}

UIUpdaterProfileSignInQV* UIUpdaterProfileSignInQV::Current() { return gSignIn; }

void UIUpdaterProfileSignInQV::SetStep(Kivra::CElement* element, int step)
{
    mStep = step;
    if (gpKivraManager)
        gpKivraManager->suppressSignOutScreen = false;
    if (element)
        UISetElementInt(element, kJoinJoinState, step);
}

void UIUpdaterProfileSignInQV::Reset(Kivra::CElement* element)
{
    State().joined = false;
    State().resetRequested = true;
    if (ProfilePersistanceMgr* save = gpProfilePersistanceMgr) {
        save->Reset();
        save->SetSlotChosen(true);
    }
    PlatformWrapperDX::Instance().ClearSelectedDevices(false);
    JoinServices().ResetControllers();
    if (element && UIGetElementInt(element, kJoinPort, 0) != -1)
        UISetElementInt(element, kJoinPort, -1);
    RefreshJoinStorage();
}

bool UIUpdaterProfileSignInQV::BindPort(Kivra::CElement* element)
{
    UIJoinServices& services = JoinServices();
    if (mPort > 3 || !services.HasDevice(mPort))
        return false;
    State().joined = true;
    services.ClearMapsAndPushPaused(mPort);
    const ProfilePersistanceMgr* save = gpProfilePersistanceMgr;
    int used = 0;
    for (int slot = 0; save && save->IsAutoSaveAllowed() && slot < kNumSaveSlots; ++slot)
        used += save->IsSlotUsed(slot) ? 1 : 0;
    if (element) {
        UISetElementInt(element, kJoinUsedSlotCount, used);
        UISetElementBool(element, kJoinCanContinue, save && save->IsSaveSlotPlayable(save->Header().mLastCommitSlot));
        const int device = services.DeviceNumber(mPort);
        if (UIGetElementInt(element, kJoinPort, -2) != device)
            UISetElementInt(element, kJoinPort, device);
    }
    return true;
}

void UIUpdaterProfileSignInQV::StartLoad()
{
    ResetStatus();
    JoinServices().StartLoad(mPort);
}

void UIUpdaterProfileSignInQV::StartNewSave()
{
    ResetStatus();
    JoinServices().StartNewSave(mPort);
}

bool UIUpdaterProfileSignInQV::ReadReply(Kivra::CElement* element, int& reply) const
{
    reply = UIGetElementInt(element, kJoinUserReply, -1);
    if (reply == -1)
        return false;
    UISetElementInt(element, kJoinUserReply, -1);
    return true;
}

bool UIUpdaterProfileSignInQV::TakeStatus(Kivra::CElement* element)
{
    if (!State().statusDone)
        return false;
    UISetElementInt(element, kJoinStorageCode, State().statusCode);
    UISetElementBool(element, kJoinStorageSuccess, State().statusSuccess);
    return true;
}

void UIUpdaterProfileSignInQV::OnAttachContract(Kivra::CElement* element)
{
    const int controller = UIGetElementInt(element, GetKivraAttributeId("controller"), 0);
    mPort = controller >= 0 && controller <= 3 ? controller : 0;
    if (element)
        UISetElementBool(element, GetKivraAttributeId("manageOnLoadFail"), true);
    UIJoinServices& services = JoinServices();
    if (State().resetRequested || !State().joined) {
        services.ResetControllers();
        Reset(element);
        mStep = kStepStart;
    } else {
        services.ClearAllMaps();
        if (services.HasDevice(mPort) && services.IsSignedIn(mPort)) {
            BindPort(element);
            services.StartContentScan();
            mStep = kStepScanning;
        } else {
            Reset(element);
            mStep = kStepStart;
        }
    }
    SetStep(element, mStep);
    PlatformWrapperDX::Instance().SetStorageDeviceChangedCallback(UIUpdaterSaveGameQV::OnStorageDeviceChanged);
}

void UIUpdaterProfileSignInQV::Update(Kivra::CElement* element)
{
    if (!element)
        return;
    if (IsBusyStep(mStep) && gpKivraManager)
        gpKivraManager->suppressSignOutScreen = true;
    UIJoinServices& services = JoinServices();
    ProfilePersistanceMgr* save = gpProfilePersistanceMgr;
    JoinState& state = State();
    const auto restart = [&] {
        Reset(element);
        SetStep(element, kStepStart);
    };
    const auto joined = [&] {
        BindPort(element);
        services.StartContentScan();
        SetStep(element, kStepScanning);
    };
    int reply = -1;
    switch (mStep) {
    case kStepLoading:
        state.resetRequested = false;
        if (!TakeStatus(element))
            return;
        {
            const bool success = state.statusSuccess;
            const int32_t code = state.statusCode;
            ResetStatus();
            if (success) {
                joined();
            } else {
                UISetElementInt(element, kJoinUserReply, -1);
                SetStep(element, code == ProfilePersistanceMgr::kResultNoFile ? kStepNoSaveData : kStepLoadFailed);
            }
        }
        return;
    case kStepPlayWithoutSaving:
        if (!ReadReply(element, reply))
            return;
        if (reply == 0 || ((reply == 1 || reply == 2) && state.resetRequested)) {
            restart();
        } else if (reply == 1 || reply == 2) {
            if (save)
                save->SetSlotChosen(false);
            RefreshJoinStorage();
            joined();
        }
        return;
    case kStepNoSaveData:
        if (!ReadReply(element, reply) || (reply != 0 && reply != 1))
            return;
        if (state.resetRequested)
            restart();
        else
            SetStep(element, reply == 0 ? kStepPlayWithoutSaving : kStepMakeNew);
        return;
    case kStepWritingNew:
        if (!TakeStatus(element))
            return;
        {
            const bool success = state.statusSuccess;
            ResetStatus();
            if (success) {
                joined();
            } else {
                UISetElementInt(element, kJoinUserReply, -1);
                SetStep(element, kStepWriteFailed);
            }
        }
        return;
    case kStepWriteFailed:
        if (!ReadReply(element, reply))
            return;
        if (state.resetRequested || reply == 0) {
            restart();
        } else if (reply == 2) {
            SetStep(element, kStepPlayWithoutSaving);
        } else if (reply == 3 && services.SupportsDelete()) {
            if (!PlatformWrapperDX::Instance().DeleteSaveData(services.DeviceNumber(mPort)))
                OnStorageDone(false, 2);
            SetStep(element, kStepDeleting);
        } else {
            if (reply == 3)
                PlatformWrapperDX::Instance().ClearSelectedDevices(false);
            StartNewSave();
            SetStep(element, kStepWritingNew);
        }
        return;
    case kStepLoadFailed:
        if (!ReadReply(element, reply))
            return;
        if (reply == 2) {
            SetStep(element, kStepPlayWithoutSaving);
        } else if (reply == 0) {
            restart();
        } else {
            if (reply == 3 && save) {
                save->Reset();
                save->SetSlotChosen(true);
                PlatformWrapperDX::Instance().ClearSelectedDevices(false);
            }
            StartLoad();
            SetStep(element, kStepLoading);
        }
        return;
    case kStepJoined:
        if (UIGetElementInt(element, UIAttr::kRequestRefresh, 0) != 2 && !state.resetRequested)
            return;
        state.resetRequested = false;
        restart();
        UISetElementInt(element, UIAttr::kRequestRefresh, 0);
        return;
    case kStepDeleting:
        if (state.statusDone)
            restart();
        return;
    case kStepMakeNew:
        if (!ReadReply(element, reply))
            return;
        if (state.resetRequested) {
            restart();
        } else {
            StartNewSave();
            SetStep(element, kStepWritingNew);
        }
        return;
    case kStepScanning:
        if (services.IsContentScanBusy())
            return;
        UISetElementBool(element, kJoinCanContinue, save && save->IsSaveSlotPlayable(save->Header().mLastCommitSlot));
        if (state.resetRequested)
            restart();
        else
            SetStep(element, kStepJoined);
        return;
    default:   // the start, and any step this flow does not know
        if (state.resetRequested) {
            state.resetRequested = false;
            return;
        }
        if (!services.TakeFirstDevice(mPort))
            return;
        if (save) {
            save->Reset();
            save->SetSlotChosen(true);
        }
        RefreshJoinStorage();
        PlatformWrapperDX::Instance().ClearSelectedDevices(false);
        StartLoad();
        UISetElementInt(element, kJoinUserReply, -1);
        SetStep(element, kStepLoading);
        return;
    }
}

void UIUpdaterProfileSignOutQV::Update(Kivra::CElement*)
{
    if (gpKivraManager)
        gpKivraManager->suppressSignOutScreen = true;
}

} // namespace Morvek
