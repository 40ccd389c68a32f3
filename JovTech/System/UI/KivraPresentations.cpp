// Loading, warming up, parking and releasing presentations, and the road of
// a screen request from LoadScreen to the new screen.
#include "JovTech/System/UI/KivraManager.h"

#include "JovTech/Core/LibJOV/JovFile.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/UI/KivraAssetStream.h"
#include "JovTech/System/UI/KivraRender.h"
#include "JovTech/System/UI/UIElementAccess.h"
#include "JovTech/System/UI/UIHooks.h"
#include "JovTech/System/UI/UIServices.h"
#include "ui_runtime/kernel/Kernel.h"

#include <cstring>
#include <string>

namespace Morvek {

namespace {

constexpr uint32_t kScreenFinishedId = GetKivraAttributeId("screenFinished");
constexpr uint32_t kReturnScreenId = GetKivraAttributeId("returnscreen");
constexpr uint32_t kReturnPageId = GetKivraAttributeId("returnpage");
constexpr uint32_t kPopPageFocusId = GetKivraAttributeId("popPageFocus");
constexpr uint32_t kAspect4x3Id = GetKivraAttributeId("Aspect4x3");
constexpr uint32_t kScreenWidthId = GetKivraAttributeId("screenWidth");
constexpr uint32_t kScreenHeightId = GetKivraAttributeId("screenHeight");
constexpr uint32_t kStorageWarnedAttr = GetKivraAttributeId("storageWarned");
constexpr const char* kPresentationSuffix = ".xni";

// The hash is worked out on the first call and kept. SetInitialPage stores the waiting page under
// this key, and LoadCurrentPresentation takes it out again.
uint32_t InitialPageKey()
{
    static const uint32_t key = NameCrc("InitialPage");
    return key;
}

UIServices& Svc() { return GetUIServices(); }
// The service hooks may be unset, so each is tested before it is called. Without an isUIOff hook
// the UI counts as on.
bool UIOff() { return Svc().isUIOff && Svc().isUIOff(); }

// Takes either kind of slash: "Export\\Menus/Main" gives "Main". A path without a slash comes back
// whole, and one that ends in a slash gives an empty name.
const char* FileNameOf(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

// A screen name a presentation may ask for: a name inside the export
// folder, never a way out of it ("..", a drive, an absolute path).
bool IsSafeScreenName(const char* name)
{
    if (name[0] == '/' || name[0] == '\\' || std::strchr(name, ':'))
        return false;
    return std::strstr(name, "..") == nullptr;
}

// `holding` is set only when no loading screen was up yet. One that somebody else raised is
// therefore not marked as held, and FinishHeldLoadingScreen leaves it alone.
void BeginLoadingScreenIfNeeded(bool& holding)
{
    if (Svc().isLoadingScreenUp && Svc().isLoadingScreenUp())
        return;
    holding = true;
    if (Svc().beginLoadingScreen)
        Svc().beginLoadingScreen();
}

void FinishHeldLoadingScreen(bool& holding)
{
    if (!holding)
        return;
    if (Svc().finishAsyncUIWork)
        Svc().finishAsyncUIWork();
    // Clearing the flag makes a second call do nothing, so ProcessScreenRequests can call this at
    // its end whether or not ReleaseSlot or a failed request has already done so.
    holding = false;
}

} // namespace

// Resident means that the catalog knows the scene, holds its data and has not marked the item as a
// failure asset. A null path is looked up as the bare suffix and does not crash.
bool KivraManager::IsPresentationResident(const char* path)
{
    const std::string name = std::string(path ? path : "") + kPresentationSuffix;
    const AssetCatalogItem* item = AssetCatalog::FindItem(AssetCatalog::AssetNameCrc(name.c_str(), false), kKivraSceneAssetType);
    return item && item->mData && !item->HasFlag(kAssetItemFailureAsset);
}

// A screen that a pack already open carries (the level's, the global one)
// is read from it at once, without a pack of its own or a loading screen.
// A loose file the catalog merely knows is not: read resident here, nothing
// would give its data back, so it goes the way of a screen with its own file.
bool KivraManager::LoadFromOpenPack(const char* path)
{
    const std::string name = std::string(path ? path : "") + kPresentationSuffix;
    const AssetCatalogItem* known = AssetCatalog::FindItem(AssetCatalog::AssetNameCrc(name.c_str(), false), kKivraSceneAssetType);
    if (!known || known->mPackId == 0 || known->HasFlag(kAssetItemFailureAsset))
        return false;
    AssetCatalog::PreloadAssetByName(name.c_str());
    // The preload's outcome is not taken on trust: the catalog is asked again, and false sends
    // BeginScreenRequest on to look for a pack or file of the screen's own.
    return IsPresentationResident(path);
}

bool KivraManager::LoadPresentation(const char* path)
{
    // A path override wins over the caller's path. The path is recorded even while the UI is off,
    // and the cleared loading flag lets ProcessScreenRequests load it once the UI is on again;
    // that is why the call answers true below.
    mCurrent.path = !mPathOverride.empty() ? mPathOverride.c_str() : path ? path : "";
    mCurrent.loading = false;
    if (UIOff())
        return true;
    return LoadCurrentPresentation();
}

// The order differs by direction. Going off, the root element is switched off before the
// presentation; coming on, the presentation is switched on before the root. Either way the
// elements change state while their presentation is still, or already, active. A null presentation
// is ignored.
void KivraManager::SetPresentationActive(Kivra::CPresentation* presentation, bool active)
{
    if (!presentation)
        return;
    const Kivra::ElementRef* rootRef = presentation->GetRootElement();
    Kivra::CElement* root = rootRef ? mKernel->GetElementHub().Resolve(*rootRef) : nullptr;
    if (!active && root)
        SetElementActive(root, false);
    mKernel->SetPresentationActive(presentation, active);
    if (active && root)
        SetElementActive(root, true);
}

void KivraManager::WriteRootSettings()
{
    Kivra::CElement* root = GetRootElement();
    if (!root)
        return;
    int width = 0, height = 0;
    bool widescreen = false;
    if (Svc().screenSize)
        Svc().screenSize(&width, &height, &widescreen);
    UISetElementBool(root, kAspect4x3Id, !widescreen);
    UISetElementFloat(root, kScreenWidthId, float(width));
    UISetElementFloat(root, kScreenHeightId, float(height));
    // The fallback is the opposite of the wanted value, so an attribute that is missing reads as
    // different and is written. With mStorageWarned true and no attribute, the read gives false
    // and true is stored; an attribute already true is not written again.
    if (UIGetElementBool(root, kStorageWarnedAttr, !mStorageWarned) != mStorageWarned)
        UISetElementBool(root, kStorageWarnedAttr, mStorageWarned);
    RefreshStorageDisabled();
}

// Makes mCurrent.path the running screen, either by taking back the standby slot or by importing
// the file. True means that a presentation is now current and that a warm-up is due; false covers
// an empty path, a path already tried and a failed import.
bool KivraManager::LoadCurrentPresentation()
{
    // Asked every frame while no presentation is current: only a load that
    // is tried resets the controllers, or no input would survive a frame.
    if (mCurrent.path.empty() || mCurrent.loading)
        return false;
    if (Svc().resetAllControllers)
        Svc().resetAllControllers();
    if (Svc().resetAdvancedPowerIcons)
        Svc().resetAdvancedPowerIcons();
    // Set before the attempt, so that a failed import is not repeated on every frame.
    // LoadPresentation and UnloadAll clear it.
    mCurrent.loading = true;
    CollectLuaGarbage();

    if (IsPresentationResident(mCurrent.path.c_str()) && mStandby.presentation &&
        strcasecmp(mStandby.path.c_str(), mCurrent.path.c_str()) == 0) {
        // The quick return: the screen standing by comes back without an
        // import, but only for its own path (another screen parked there
        // must not come back under the asked-for name).
        mCurrent = mStandby;
        // The presentation now belongs to mCurrent. Left in both slots, it would be destroyed when
        // the standby slot is next released, while still on screen.
        mStandby.ClearPresentation();
        SetPresentationActive(mCurrent.presentation, true);
        mKernel->PushPresentation(mCurrent.presentation);
        if (Kivra::CElement* root = GetRootElement())
            if (UIGetElementBool(root, kStorageWarnedAttr, !mStorageWarned) != mStorageWarned)
                UISetElementBool(root, kStorageWarnedAttr, mStorageWarned);
        RefreshStorageDisabled();
    } else {
        const std::string file = std::string(mCurrent.path.c_str()) + kPresentationSuffix;
        Kivra::CPresentation* presentation = mKernel->CreatePresentation(file.c_str());
        MorvekBGFDeserializer reader(mKernel);
        if (!presentation || !reader.Import(file.c_str(), presentation)) {
            // The loading flag stays: the path is not tried again until a new one is set.
            mKernel->DestroyPresentation(presentation);
            return false;
        }
        mCurrent.presentation = presentation;
        mCurrent.clock = 0;
        mCurrent.fraction = 0.0f;
        mCurrent.frames = 0;
        // The handler is registered before the presentation is activated, so events raised by the
        // activation reach mTrigger too. The root settings are written before "reset" is fired, so
        // whatever handles that event already finds the screen size and aspect in place.
        presentation->GetEventRegistrar().RegisterHandlerForAll(Kivra::kNoElement, &mTrigger, 0);
        mHooks->OnPresentationLoaded(presentation);
        SetPresentationActive(presentation, true);
        mKernel->PushPresentation(presentation);
        WriteRootSettings();
        if (const Kivra::ElementRef* root = presentation->GetRootElement(); root && *root != Kivra::kNoElement)
            mKernel->FireEvent(root, "reset", nullptr);
    }

    const auto page = mPages.find(InitialPageKey());
    if (page != mPages.end()) {
        // The name is copied before the erase, because the erase destroys the string the iterator
        // points at. The page serves one load only and must not steer the next screen.
        const StringFixed<64> name = page->second;
        mPages.erase(page);
        if (Kivra::CElement* contract = FindNamedDescendant("UIContract"))
            UISetElementString(contract, GetKivraAttributeId("setPageFocus"), name.c_str());
    }
    CollectLuaGarbage();
    // Only a mark: the warm-up passes themselves run in WarmUp, which clears it.
    mWarmUpPending = true;
    return true;
}

void KivraManager::ReleaseSlot(PresentationSlot& slot)
{
    Kivra::CPresentation* presentation = slot.presentation;
    if (!presentation) {
        slot.ClearPresentation();
        return;
    }
    // The pack name is built while the slot still has its path: "Export\\Main" gives "Main.xni".
    // Further down, unloadPack is likewise copied out before ClearPresentation.
    const std::string pack = std::string(FileNameOf(slot.path.c_str())) + kPresentationSuffix;
    mHooks->OnPresentationUnloaded(presentation);
    if (mRender)
        mRender->ReleasePresentationResources();
    // The presentation leaves the kernel's stack before it is destroyed, or the kernel would keep
    // a dead one as its current presentation. The render resources went before that, while the
    // elements they were made for still existed.
    if (mKernel->GetCurrentPresentation() == presentation)
        mKernel->PopPresentation();
    mKernel->DestroyPresentation(presentation);
    const bool unloadPack = slot.unloadPack;
    slot.ClearPresentation();
    ExtraPackNode* node = unloadPack ? AssetCatalog::FindLoadedPack(pack.c_str()) : nullptr;
    if (!node)
        return;
    // Reached only when the slot had a pack of its own and that pack is still loaded. The loading
    // screen covers the unloading.
    BeginLoadingScreenIfNeeded(mHoldingLoadingScreen);
    AssetCatalog::UnloadExtraPackAssets(node, false);
    FinishHeldLoadingScreen(mHoldingLoadingScreen);
}

// Moves the current presentation into the standby slot alive, so that LoadCurrentPresentation can
// bring it back without an import. Its render components are released all the same and are built
// again when it is next drawn.
void KivraManager::ParkCurrent()
{
    if (mRender)
        mRender->ReleasePresentationResources();
    if (mKernel->GetCurrentPresentation() == mCurrent.presentation)
        mKernel->PopPresentation();
    SetPresentationActive(mCurrent.presentation, false);
    // If standby holds this same presentation, the slot is only cleared, since ReleaseSlot would
    // destroy what is about to be parked. A different one is released for good: there is room for
    // one screen on standby.
    if (mStandby.presentation == mCurrent.presentation)
        mStandby.ClearPresentation();
    else if (mStandby.presentation)
        ReleaseSlot(mStandby);
    mStandby = mCurrent;
    mCurrent.ClearPresentation();
}

// Without `force`, a resident screen is parked and any other is released, which leaves the standby
// slot as it was. With `force`, both slots are released and nothing is parked.
void KivraManager::UnloadPresentation(bool force)
{
    suppressSignOutScreen = false;
    if (!force && mCurrent.presentation && IsPresentationResident(mCurrent.path.c_str())) {
        ParkCurrent();
        return;
    }
    ReleaseSlot(mCurrent);
    if (force)
        ReleaseSlot(mStandby);
}

void KivraManager::UnloadAll()
{
    UnloadPresentation(true);
    WorldMapParameters frame = GetDefaultMapFrame();
    frame.mMapTexture = nullptr;
    SetDefaultMapFrame(frame);
    // With an empty path LoadCurrentPresentation returns at once, so ProcessScreenRequests does
    // not bring the screen straight back.
    mCurrent.path = "";
    mCurrent.loading = false;
    if (Svc().resetNonKivraUI)
        Svc().resetNonKivraUI();
}

void KivraManager::SetInitialPage(const char* page)
{
    if (page && *page) {
        mPages[InitialPageKey()] = page;
        return;
    }
    // A null or empty page withdraws the one that waits. A return to a history record without a
    // page relies on this, or an older page would be opened on the returning screen.
    const auto at = mPages.find(InitialPageKey());
    if (at != mPages.end())
        mPages.erase(at);
}

// Only queues the request, so a screen may ask for the next one from inside its own events without
// being unloaded under them. ProcessScreenRequests does the work.
void KivraManager::LoadScreen(const PresentationLoadRequest& request) { mPending.push_back(request); }

bool KivraManager::ProcessScreenRequests()
{
    if (UIOff()) {
        if (mCurrent.presentation)
            UnloadPresentation(false);
        return false;
    }
    std::vector<PresentationLoadRequest> pending;
    // The queue is swapped out first: a request added while these are handled lands in the empty
    // mPending and waits for the next call, and the loop's iterators stay valid.
    pending.swap(mPending);
    for (const PresentationLoadRequest& request : pending) {
        if (request.flags & kRequestUnloadOnly)
            UnloadPresentation(false);
        else
            BeginScreenRequest(request);
    }
    if (!mDeferred.empty()) {
        const Kivra::CElement* contract = FindUIContractElement();
        // The outgoing screen can hold the change back, for instance to play its closing
        // animation, by carrying "screenFinished" as false. No contract or no such attribute
        // counts as finished. One deferred request at most is completed per call.
        const bool finished = !contract || !UIElementHasAttribute(contract, kScreenFinishedId) ||
                              UIGetElementBool(contract, kScreenFinishedId, false);
        if (finished) {
            const PresentationLoadRequest request = mDeferred.front();
            mDeferred.erase(mDeferred.begin());
            FinishScreenRequest(request);
        }
    }
    if (!mCurrent.presentation && LoadCurrentPresentation())
        InitPostWorldLoad();
    FinishHeldLoadingScreen(mHoldingLoadingScreen);
    return true;
}

// First half of a screen change: settle the name and the history, make sure the data can be had,
// then queue the request in mDeferred and tell the running screen. The running screen is not
// unloaded here; FinishScreenRequest does that.
void KivraManager::BeginScreenRequest(const PresentationLoadRequest& given)
{
    if (!given.screenName[0])
        return;
    suppressSignOutScreen = false;
    PresentationLoadRequest request = given;
    if (request.flags & kRequestReturn) {
        if (!mHistory.empty()) {
            const PresentationRecord last = mHistory.back();
            // A record without a screen is still taken off the history, but the name given in the
            // request then stands, as it does when the history is empty.
            if (!last.screen.empty()) {
                request.SetScreenName(last.screen.c_str());
                SetInitialPage(last.page.c_str());
            }
            mHistory.pop_back();
        }
    } else {
        const char* screen = nullptr;
        const char* page = nullptr;
        if (const Kivra::CElement* contract = FindUIContractElement()) {
            // "returnscreen" lets a screen name where a return should lead. If it is present but
            // empty, an empty record is stored; only without the attribute is the current file's
            // name used.
            if (UIElementHasAttribute(contract, kReturnScreenId)) {
                screen = UIGetElementString(contract, kReturnScreenId);
                if (*screen && UIElementHasAttribute(contract, kReturnPageId))
                    page = UIGetElementString(contract, kReturnPageId);
            } else {
                screen = FileNameOf(mCurrent.path.c_str());
            }
        }
        // The oldest record makes room, so the history never grows past kHistoryLength.
        if (mHistory.size() >= kHistoryLength)
            mHistory.erase(mHistory.begin());
        PresentationRecord record;
        record.screen = screen && *screen ? screen : "";
        record.page = page && *page ? page : "";
        mHistory.push_back(record);
    }
    Kivra::CElement* contract = FindUIContractElement();
    // Tested after the history has been applied, so a name taken from a record passes the same
    // check as one given by the caller.
    if (!IsSafeScreenName(request.screenName)) {
        if (contract)
            UISetElementString(contract, kPopPageFocusId, "*");
        return;
    }
    const char* root = mHooks->GetPresentationExportRoot();
    const std::string path = std::string(root ? root : "") + request.screenName;
    if (!IsPresentationResident(path.c_str()) && !LoadFromOpenPack(path.c_str())) {
        BeginLoadingScreenIfNeeded(mHoldingLoadingScreen);
        // Set on the local copy and carried through mDeferred. FinishScreenRequest turns it into
        // mCurrent.unloadPack, which makes ReleaseSlot unload the pack later.
        request.flags |= kRequestOwnPack;
        const std::string pack = std::string(request.screenName) + kPresentationSuffix;
        bool found = AssetCatalog::State() && AssetCatalog::LoadPackByName(AssetCatalog::State(), pack.c_str(), 0);
        // Without a pack, a loose file will do. It is opened only to learn that it exists; the
        // import reads it later.
        if (!found) {
            JovInFile file;
            found = file.Open((path + kPresentationSuffix).c_str());
        }
        if (!found) {
            if (contract)
                UISetElementString(contract, kPopPageFocusId, "*");   // the presentation goes back to its page
            FinishHeldLoadingScreen(mHoldingLoadingScreen);
            return;
        }
    }
    mDeferred.push_back(request);
    FireEventByName("onScreenReady", "UIContract");
}

bool KivraManager::FinishScreenRequest(const PresentationLoadRequest& request)
{
    if (!(request.flags & kRequestKeepCurrent))
        UnloadPresentation(false);
    // Must follow the unload: unloadPack belongs to the new screen, and set earlier it would
    // travel with the old one into standby or be used up by its release.
    if (request.flags & kRequestOwnPack) {
        mCurrent.unloadPack = true;
        AssetCatalog::NotifyDisabled();
    }
    const char* root = mHooks->GetPresentationExportRoot();
    const std::string path = std::string(root ? root : "") + request.screenName;
    const bool loaded = LoadPresentation(path.c_str());
    if (loaded)
        InitPostWorldLoad();
    return loaded;
}

// Runs a new screen through its first updates before it is seen, so that models, materials and
// texts exist by the first drawn frame. The early return comes before the render flags are
// changed, so they cannot be left switched.
void KivraManager::WarmUp()
{
    mWarmUpPending = false;
    if (!mKernel || !mCurrent.presentation)
        return;
    // Laid out, but not drawn: the frame that asked for the warm-up draws it once.
    if (mRender) {
        mRender->drawCollection = false;
        mRender->postLoadPending = true;
    }
    UpdateKernel(mCurrent.clock);
    if (mRender) {
        if (Kivra::CElement* root = GetRootElement()) {
            mRender->MarkSubtreeDirty(root, 1);
            mRender->ProcessDirtyElements();
            // The blend modes come last, because UpdateBlendMode skips a material without an
            // assignment, and ProcessDirtyElements is what creates the missing ones.
            mRender->UpdateAllBlendModes(mCurrent.presentation);
        }
    }
    RenderActivePresentations();
    for (int pass = 0; pass < 3; ++pass) {
        if (pass == 1)
            HideHud();
        ++mCurrent.frames;
        // The count is raised first, so a fresh screen starting at 0 takes its three passes as
        // frames 1 to 3, each with a step of 1/30. One back from standby with 10 frames counted
        // gets steps of 1 instead.
        AdvanceClock(mCurrent, mCurrent.frames <= 5 ? 1.0f / 30.0f : 1.0f);
        UpdateKernel(mCurrent.clock);
        RenderActivePresentations();
    }
    CollectLuaGarbage();
    if (mRender) {
        mRender->drawCollection = true;
        mRender->postLoadPending = false;
    }
}

} // namespace Morvek
