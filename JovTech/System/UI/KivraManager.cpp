#include "JovTech/System/UI/KivraManager.h"

#include "JovTech/System/UI/UIHooks.h"
#include "ui_runtime/kernel/AnimationTrackContext.h"
#include "ui_runtime/kernel/ContractContext.h"
#include "ui_runtime/kernel/LogicContext.h"
#include "ui_runtime/kernel/SceneGraphContext.h"
#include "ui_runtime/luabind/LuaContext.h"

#include <cstdio>

namespace Morvek {

KivraManager* gpKivraManager = nullptr;

// The kernel comes first, from the ordinary allocator; every context
// registers with it: the scene graph, the Lua host, then logic events,
// animation tracks and contracts. They go in the opposite order.
KivraManager::KivraManager()
    : mHooks(&DefaultUIHooks()), mPreviousAssertHandler(Kivra::SetAssertHandler(&KivraManager::ReportUIAssertion)),
      mKernel(new Kivra::CKernel)
{
    try {
        mSceneGraphContext = Kivra::PoolNew<Kivra::CSceneGraphContext>("Kivra::CSceneGraphContext", mKernel);
        mLuaContext = Kivra::PoolNew<Kivra::CLuaContext>("Kivra::CLuaContext", mKernel);
        mLogicContext = Kivra::PoolNew<Kivra::CLogicContext>("Kivra::CLogicContext", mKernel);
        mAnimationTrackContext = Kivra::PoolNew<Kivra::CAnimationTrackContext>("Kivra::CAnimationTrackContext", mKernel);
        mContractContext = Kivra::PoolNew<Kivra::CContractContext>("Kivra::CContractContext", mKernel);
    } catch (...) {
        DestroyContexts();
        delete mKernel;
        Kivra::SetAssertHandler(mPreviousAssertHandler);
        throw;
    }
}

KivraManager::~KivraManager()
{
    DestroyContexts();
    delete mKernel;
    Kivra::SetAssertHandler(mPreviousAssertHandler);
}

void KivraManager::DestroyContexts()
{
    Kivra::PoolDelete(mContractContext);
    Kivra::PoolDelete(mAnimationTrackContext);
    Kivra::PoolDelete(mLogicContext);
    Kivra::PoolDelete(mLuaContext);
    Kivra::PoolDelete(mSceneGraphContext);
    mContractContext = nullptr;
    mLuaContext = nullptr;
    mAnimationTrackContext = nullptr;
    mLogicContext = nullptr;
    mSceneGraphContext = nullptr;
}

void KivraManager::ReportUIAssertion(const char* expression, const char* file, int line, const char* message)
{
    std::fprintf(stderr, "UI runtime: %s(%d): assertion %s (%s)\n", file ? file : "", line, expression ? expression : "",
                 message ? message : "");
}

void KivraManager::ThinkAll() {}
void KivraManager::FinishLoad() {}
void KivraManager::ShowHud() {}
// A script of the game runs in the current presentation's state; none is run without one.
bool KivraManager::RunLuaScript(const char* text, const char* chunkName)
{
    if (!mLuaContext || !text)
        return false;
    return mLuaContext->RunScript(chunkName ? chunkName : "MorvekEngine", text);
}
bool KivraManager::IsPresentationOverHud() const { return false; }
bool KivraManager::WantsPause() const { return false; }
void KivraManager::SetGameState(int) {}
void KivraManager::FireEvent(const char*, const char*) {}
bool KivraManager::LoadPresentation(const char*) { return false; }
bool KivraManager::IsShowingBlockingScreen() const { return false; }

UIHooks* KivraManager::SetHooks(UIHooks* hooks)
{
    UIHooks* previous = mHooks;
    previous->Shutdown();
    mHooks = hooks ? hooks : &DefaultUIHooks();
    mHooks->Init();
    return previous == &DefaultUIHooks() ? nullptr : previous;
}

// No UI runtime fonts exist yet: there is nothing to load for any language.
void KivraManager::RegisterFont(const char*) {}

void KivraManager::RequestPresentation(const char* path)
{
    mPendingPresentation = path ? path : "";
}

bool KivraManager::StartPendingPresentation()
{
    if (mPendingPresentation.empty())
        return false;
    const std::string path = std::move(mPendingPresentation);
    mPendingPresentation.clear();
    return LoadPresentation(path.c_str());
}

} // namespace Morvek
