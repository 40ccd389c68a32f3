// The game's glue to the UI runtime: the HUD, scripts run in the UI and its per-frame work.
#pragma once

#include <cstdint>
#include <string>

struct World;

namespace Kivra {
class CKernel;
class CSceneGraphContext;
class CLuaContext;
class CLogicContext;
class CAnimationTrackContext;
class CContractContext;
}

namespace Morvek {

class UIHooks;

class KivraManager {
public:
    KivraManager();
    virtual ~KivraManager();
    virtual void InitPostWorldLoad() {}
    virtual void WorldUnLoad() {}
    virtual void DrawOverlays() {}   // what the UI draws over the frame with immediate drawing
    // A world's map and presentation: the map when its texture is named, the presentation when its file is.
    virtual void UIWorldLoad(const World* world) { (void)world; }

    virtual void ThinkAll();
    virtual void FinishLoad(); // the UI's work after a load
    virtual void ShowHud();
    virtual bool RunLuaScript(const char* text, const char* chunkName);
    virtual bool IsPresentationOverHud() const;
    virtual bool WantsPause() const;
    virtual void SetGameState(int state);
    virtual void FireEvent(const char* contract, const char* event); // a UI event of a UI contract
    virtual bool LoadPresentation(const char* path);   // loads and starts the presentation; false when it cannot
    // A screen the UI must keep up (the sign-out leaves it alone).
    virtual bool IsShowingBlockingScreen() const;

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

    // The UI runtime's kernel and its contexts, made with the manager and destroyed with it.
    Kivra::CKernel* GetKernel() const { return mKernel; }
    Kivra::CSceneGraphContext* GetSceneGraphContext() const { return mSceneGraphContext; }
    Kivra::CLuaContext* GetLuaContext() const { return mLuaContext; }
    Kivra::CLogicContext* GetLogicContext() const { return mLogicContext; }
    Kivra::CAnimationTrackContext* GetAnimationTrackContext() const { return mAnimationTrackContext; }
    Kivra::CContractContext* GetContractContext() const { return mContractContext; }

    // The "aCmp" form of a presentation: false (nothing written) when the
    // destination's capacity is below 8 + n + n / 127 rounded up for n source bytes.
    static bool CompressPresentation(const void* source, void* destination, uint32_t sourceLength, uint32_t capacity,
                                     uint32_t* outLength);
    struct KivraDecompressor;

    // The UI runtime's assertions while the manager exists: to standard error.
    static void ReportUIAssertion(const char* expression, const char* file, int line, const char* message);

private:
    using AssertHandler = void (*)(const char*, const char*, int, const char*);

    std::string mPendingPresentation;
    UIHooks* mHooks;
    AssertHandler mPreviousAssertHandler;
    Kivra::CKernel* mKernel = nullptr;
    Kivra::CSceneGraphContext* mSceneGraphContext = nullptr;
    Kivra::CLuaContext* mLuaContext = nullptr;
    Kivra::CLogicContext* mLogicContext = nullptr;
    Kivra::CAnimationTrackContext* mAnimationTrackContext = nullptr;
    Kivra::CContractContext* mContractContext = nullptr;

    void DestroyContexts();
};

extern KivraManager* gpKivraManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
