// The game's glue to the UI runtime: the kernel and its contexts, the
// current and the standby presentation, screen requests with their history,
// the UI clock, and the small set of operations the game and the scripts
// use on the current presentation.
#pragma once

#include "JovTech/System/UI/SortedTable.h"
#include "ui_runtime/kernel/Event.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct World;
struct WorldMapParameters;

namespace Kivra {
class CKernel;
class CSceneGraphContext;
class CLuaContext;
class CLogicContext;
class CAnimationTrackContext;
class CContractContext;
class CElement;
class CPresentation;
}

namespace Morvek {

class UIHooks;
class KivraRender;

class KivraManager {
public:
    // A terminated text of at most N - 1 characters; longer texts are cut.
    template <unsigned N>
    struct StringFixed {
        char text[N] = {};
        StringFixed() = default;
        StringFixed(const char* source) { *this = source; }
        StringFixed& operator=(const char* source)
        {
            text[0] = '\0';
            return append(source);
        }
        StringFixed& append(const char* source)
        {
            size_t used = std::strlen(text);
            if (!source || used >= N - 1)
                return *this;
            while (used < N - 1 && *source)
                text[used++] = *source++;
            text[used] = '\0';
            return *this;
        }
        const char* c_str() const { return text; }
        bool empty() const { return text[0] == '\0'; }
    };

    enum RequestFlags : uint32_t {
        kRequestKeepCurrent = 1,   // the current presentation stays loaded
        kRequestUnloadOnly = 2,    // the name is ignored
        kRequestReturn = 4,        // to the screen recorded last in the history
        kRequestOwnPack = 8,       // the screen came with an asset pack of its own
    };
    struct PresentationLoadRequest {
        uint32_t flags = 0;
        char screenName[124] = {};
        void SetScreenName(const char* name);   // at most 123 characters; null gives ""
    };
    struct PresentationRecord {
        StringFixed<128> screen;
        StringFixed<64> page;
    };
    struct PresentationSlot {
        Kivra::CPresentation* presentation = nullptr;
        int32_t clock = 0;        // the UI clock, milliseconds
        float fraction = 0.0f;    // of a millisecond, carried
        int32_t frames = 0;       // run since it became current
        bool loading = false;     // a load of this path was tried
        bool unloadPack = false;  // its own pack closes with it
        StringFixed<260> path;    // the asset path without ".xni"
        void ClearPresentation();   // everything but the path
    };
    struct KivraInputEvent {
        uint32_t action = 0;   // the name CRC of an input action
        Kivra::CElement* event = nullptr;
    };
    static constexpr size_t kHistoryLength = 4;

    KivraManager();
    virtual ~KivraManager();
    KivraManager(const KivraManager&) = delete;
    KivraManager& operator=(const KivraManager&) = delete;

    // ---- the engine's entry points ----
    virtual void InitPostWorldLoad();
    virtual void WorldUnLoad();      // releases every presentation (UnloadAll)
    virtual void DrawOverlays();     // the render submission's step (Render)
    // A world's map frame and presentation: the map when its texture is named, the presentation when its file is.
    virtual void UIWorldLoad(const World* world);
    // The sound banks of the current presentation: those named after its
    // file followed by ".xni"; the bank name, empty without a presentation path.
    std::string LoadPresentationAudio();
    virtual void ThinkAll();         // the frame's update (Update): the clock, the kernel, the contracts
    virtual void FinishLoad();       // the warm-up after a load, when one is pending
    virtual void ShowHud();
    virtual bool RunLuaScript(const char* text, const char* chunkName);
    virtual bool IsPresentationOverHud() const;
    virtual bool WantsPause() const;   // the paused flag of SetPaused
    virtual void SetGameState(int state);
    virtual void FireEvent(const char* contract, const char* event); // a UI event of a UI contract
    virtual bool LoadPresentation(const char* path);   // loads and starts the presentation; false when it cannot
    // A screen the UI must keep up (the sign-out leaves it alone).
    virtual bool IsShowingBlockingScreen() const;
    void ServiceScreenRequests() { ProcessScreenRequests(); }   // once a frame, before the world update

    // Shuts the hooks in place down, installs the given ones (the default
    // hooks for null) and initialises them; the previous hooks, or null when
    // they were the default ones.
    UIHooks* SetHooks(UIHooks* hooks);
    UIHooks& GetHooks() const { return *mHooks; }
    // Registers a UI font for every language the region manager knows,
    // restoring the language in force; the UI runtime's font manager loads
    // its files.
    virtual void RegisterFont(const char* name);

    // A presentation asked for while a load runs, started once it is done.
    void RequestPresentation(const char* path);
    bool HasPendingPresentation() const { return !mPendingPresentation.empty(); }
    // Loads and starts the pending presentation and forgets the request;
    // false without one or when it cannot load.
    bool StartPendingPresentation();

    bool tookOverScreen = false;   // the UI has the screen back from the loading screen

    // ---- presentations and screen requests ----
    bool LoadCurrentPresentation();   // true when a presentation became current
    void SetPresentationActive(Kivra::CPresentation* presentation, bool active);
    void ReleaseSlot(PresentationSlot& slot);
    void UnloadPresentation(bool force);   // without force a resident presentation goes to standby
    void UnloadAll();
    void LoadScreen(const PresentationLoadRequest& request);   // queued for the next ProcessScreenRequests
    bool ProcessScreenRequests();
    void BeginScreenRequest(const PresentationLoadRequest& request);
    bool FinishScreenRequest(const PresentationLoadRequest& request);
    void WarmUp();
    static bool IsPresentationResident(const char* path);   // the catalog holds "<path>.xni" loaded
    static bool LoadFromOpenPack(const char* path);   // "<path>.xni" of an open pack read in; false when none has it

    // ---- operations on the current presentation ----
    void FireEventByName(const char* eventName, const char* argument);   // through the kernel
    Kivra::CElement* FindContractElement(const char* contract) const;
    Kivra::CElement* FindGlobalActiveContractElement(const char* contract) const;
    Kivra::CElement* FindActiveContractElement(const char* contract, bool preferActive) const;
    Kivra::CElement* FindUIContractElement() const { return FindActiveContractElement("UIContract", true); }
    bool IsContractEnabled(const char* contract) const;
    void EnableContract(const char* contract, bool enable);
    bool IsEnabled(const char* elementName) const;
    void Enable(const char* elementName, bool enable);
    void SetElementActive(Kivra::CElement* element, bool active);   // writes only a change
    void SetPresentationPath(const char* path);   // while not empty, every load uses it
    const char* GetPresentationPathOverride() const { return mPathOverride.c_str(); }
    void ShowSubtitle(const char* text, float duration);
    void HideSubtitle();
    void HideHud();
    void HudFadeTo(float opacity, float seconds);
    void HudEnable(bool enable);
    void SetPaused(bool paused);
    void RequestLevel(const char* level);
    void AddInputEvent(uint32_t action, const char* eventName, const char* argument);
    void ClearInputEvents();
    const std::vector<KivraInputEvent>& GetInputEvents() const { return mInputEvents; }
    void SetDefaultMapFrame(const WorldMapParameters& frame);
    const WorldMapParameters& GetDefaultMapFrame() const;
    bool IsAutoSaveAllowed() const;
    void UpdateStorageDisabled(Kivra::CElement* element);
    void RefreshStorageDisabled();
    Kivra::CElement* GetRootElement() const;
    const char* GetPresentationPath() const { return mCurrent.path.c_str(); }
    void SetInitialPage(const char* page);   // the page the next presentation focuses; empty forgets it
    void MakeTexturePath(StringFixed<260>& out, const char* name) const;   // <path>/Kivra_<name>.dds
    void MakeExportPath(StringFixed<260>& out, const char* name) const;    // <path>/<name>

    // The UI clock: step seconds added as milliseconds, the fraction carried.
    static void AdvanceClock(PresentationSlot& slot, float step);
    void Update();   // the per-frame step behind ThinkAll
    void Render();   // the render submission's step behind DrawOverlays

    const PresentationSlot& GetCurrentSlot() const { return mCurrent; }
    const PresentationSlot& GetStandbySlot() const { return mStandby; }
    const std::vector<PresentationRecord>& GetHistory() const { return mHistory; }
    const std::vector<PresentationLoadRequest>& GetPendingRequests() const { return mPending; }
    const std::vector<PresentationLoadRequest>& GetDeferredRequests() const { return mDeferred; }
    bool IsWarmUpPending() const { return mWarmUpPending; }
    bool IsPaused() const { return mPaused; }
    float GetLastBrightness() const { return mLastBrightness; }

    uint32_t pendingNotificationFlags = 0;   // ORed in by progression, read and cleared by updaters
    bool optionsChanged = false;
    int32_t inputDeviceKind = 0;
    bool suppressSignOutScreen = false;

    // The UI runtime's kernel and its contexts, made with the manager and destroyed with it.
    Kivra::CKernel* GetKernel() const { return mKernel; }
    Kivra::CSceneGraphContext* GetSceneGraphContext() const { return mSceneGraphContext; }
    Kivra::CLuaContext* GetLuaContext() const { return mLuaContext; }
    Kivra::CLogicContext* GetLogicContext() const { return mLogicContext; }
    Kivra::CAnimationTrackContext* GetAnimationTrackContext() const { return mAnimationTrackContext; }
    Kivra::CContractContext* GetContractContext() const { return mContractContext; }
    KivraRender* GetRenderAdapter() const { return mRender; }   // made with the manager

    // The "aCmp" form of a presentation: false (nothing written) when the
    // destination's capacity is below 8 + n + n / 127 rounded up for n source bytes.
    static bool CompressPresentation(const void* source, void* destination, uint32_t sourceLength, uint32_t capacity,
                                     uint32_t* outLength);
    struct KivraDecompressor;

    // The UI runtime's assertions while the manager exists: to standard error.
    static void ReportUIAssertion(const char* expression, const char* file, int line, const char* message);

private:
    using AssertHandler = void (*)(const char*, const char*, int, const char*);

    static bool OnEvent(Kivra::CElement& event, uintptr_t user, int32_t listenerData);
    void CollectLuaGarbage();
    void UpdateKernel(int32_t time);
    void UpdateActivePresentations(int32_t time);
    void RenderActivePresentations();
    size_t CollectActive(Kivra::CPresentation** list) const;   // at most 4, null-terminated
    void ProcessInputEvents();
    void ProcessCursor();
    bool FindLoadedPackPresentation(const char* name);
    void ParkCurrent();
    void WriteRootSettings();
    Kivra::CElement* FindNamedDescendant(const char* name) const;

    class LuaOutput;
    class StringChangeNotifier;
    std::string mPendingPresentation;
    UIHooks* mHooks;
    LuaOutput* mLuaOutput = nullptr;   // the UI scripts' print and error texts, to standard error
    AssertHandler mPreviousAssertHandler;
    Kivra::CKernel* mKernel = nullptr;
    Kivra::CSceneGraphContext* mSceneGraphContext = nullptr;
    Kivra::CLuaContext* mLuaContext = nullptr;
    Kivra::CLogicContext* mLogicContext = nullptr;
    Kivra::CAnimationTrackContext* mAnimationTrackContext = nullptr;
    Kivra::CContractContext* mContractContext = nullptr;
    KivraRender* mRender = nullptr;
    StringChangeNotifier* mStringNotifier = nullptr;
    PresentationSlot mStandby;
    PresentationSlot mCurrent;
    Kivra::CHandleEventTriggers mTrigger;
    bool mWarmUpPending = false;
    bool mHoldingLoadingScreen = false;
    std::vector<PresentationRecord> mHistory;
    SortedTable<uint32_t, StringFixed<64>, 16> mPages;
    std::vector<PresentationLoadRequest> mPending;
    std::vector<PresentationLoadRequest> mDeferred;
    std::vector<KivraInputEvent> mInputEvents;
    StringFixed<260> mPathOverride;
    bool mPaused = false;
    bool mStorageWarned = false;
    float mLastBrightness = 1.0f;
    int mCursorX = -1, mCursorY = -1;   // its pointer then (-1 before the first frame)
    int mGameState = 0;

    void DestroyContexts();
};

// The scripts' "Show" and "Hide": the tag into "strShow" or "strHide" of the
// UI contract element; "-" also shows, "*" also hides the directly drawn HUD.
void UISetContractString(const char* tag);
void UIHideElements(const char* tag);

extern KivraManager* gpKivraManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
