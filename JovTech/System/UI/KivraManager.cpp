/*
 * Joins the game to its UI runtime: a kernel with scene graph, Lua, logic, animation and contract
 * contexts, plus a render adapter that draws. Each frame, Update turns pressed actions and the
 * pointer into UI events and attributes, advances a millisecond clock and runs the active
 * presentations; Render then hands those to the kernel. Game code reaches the current presentation
 * through contract elements, named elements or short Lua scripts. Nearly all of these calls do
 * nothing while no presentation is current. What the game supplies comes through the UIServices
 * table, whose entries are tested before use.
 */
#include "JovTech/System/UI/KivraManager.h"

#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/Tonvel/Tonvel.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/UI/KivraRender.h"
#include "JovTech/System/UI/RegionManager.h"
#include "JovTech/System/UI/UIElementAccess.h"
#include "JovTech/System/UI/UIHooks.h"
#include "JovTech/System/UI/UIServices.h"
#include "ui_runtime/kernel/AnimationTrackContext.h"
#include "ui_runtime/kernel/ContractContext.h"
#include "ui_runtime/kernel/LogicContext.h"
#include "ui_runtime/kernel/SceneGraphContext.h"
#include "ui_runtime/luabind/LuaContext.h"
#include "ui_runtime/luabind/LuaLibraries.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace Morvek {

// May be null: the free functions behind the scripts' "Show" and "Hide" test it before they use
// it.
KivraManager* gpKivraManager = nullptr;

namespace {

constexpr uint32_t kActiveId = GetKivraAttributeId("active");
constexpr uint32_t kElementNameId = GetKivraAttributeId("name");
constexpr uint32_t kStrShowId = GetKivraAttributeId("strShow");
constexpr uint32_t kStrHideId = GetKivraAttributeId("strHide");
constexpr uint32_t kStrSubtitleId = GetKivraAttributeId("strSubtitle");
constexpr uint32_t kSubtitleDurationId = GetKivraAttributeId("subtitleDuration");
constexpr uint32_t kStorageDisabledId = GetKivraAttributeId("storageDisabled");
constexpr uint32_t kStorageWarnedId = GetKivraAttributeId("storageWarned");
constexpr uint32_t kEventHasNameSlot = 5;   // the event kind's built-in "name"
// CollectActive stops at this many, so a list needs one more place for the null that ends it.
constexpr int kMaxActivePresentations = 4;

// The frame's texture pointer refers to the buffer below rather than to a world's string, so the
// frame stays usable after that world has gone.
WorldMapParameters gDefaultMapFrame{};
char gDefaultMapTexture[260] = {};

UIServices& Services() { return GetUIServices(); }

} // namespace

// The UI scripts' print and error texts: to standard error, named as the UI's.
class KivraManager::LuaOutput : public Kivra::CLuaContext::IEvents {
public:
    void OnPrint(const char* text) override { std::fprintf(stderr, "ui: %s\n", text ? text : ""); }
    void OnOutput(const char* text) override { std::fprintf(stderr, "ui: %s\n", text ? text : ""); }
    void OnError(const char* text) override { std::fprintf(stderr, "ui: script error: %s\n", text ? text : ""); }
};

// Tells the render adapter's text components that the localised strings
// changed, so that each resolves its text again before it next draws.
class KivraManager::StringChangeNotifier : public RegionManager::StringDependency {
public:
    StringChangeNotifier(KivraManager& manager, RegionManager* region) : mManager(manager), mRegion(region)
    {
        if (mRegion)
            mRegion->AddStringDependency(this);
    }
    ~StringChangeNotifier() override
    {
        // The region manager lives as long as the program; a test's may be gone.
        if (mRegion && mRegion == gpRegionManager)
            mRegion->RemoveStringDependency(this);
    }
    void OnStringLookupsChanged() override
    {
        // The adapter is asked for at each notice rather than kept, so a notice that comes while
        // the manager has none does nothing.
        if (KivraRender* render = mManager.GetRenderAdapter())
            render->OnStringsChanged();
    }

private:
    KivraManager& mManager;
    RegionManager* mRegion;
};

// Copies at most one character less than the buffer holds, so the name is always terminated; a
// longer one is cut and a null one becomes empty.
void KivraManager::PresentationLoadRequest::SetScreenName(const char* name)
{
    size_t n = 0;
    for (; name && name[n] && n < sizeof screenName - 1; ++n)
        screenName[n] = name[n];
    screenName[n] = '\0';
}

// Only forgets the presentation; it destroys nothing, and the slot's path stays as it was. Clock,
// fraction and frame count start again from zero, which also gives the next presentation its
// limited first steps in Update.
void KivraManager::PresentationSlot::ClearPresentation()
{
    presentation = nullptr;
    clock = 0;
    fraction = 0.0f;
    frames = 0;
    loading = false;
    unloadPack = false;
}

// The kernel comes first, from the ordinary allocator; every context
// registers with it: the scene graph, the Lua host, then logic events,
// animation tracks and contracts. They go in the opposite order.
KivraManager::KivraManager()
    : mHooks(&DefaultUIHooks()), mPreviousAssertHandler(Kivra::SetAssertHandler(&KivraManager::ReportUIAssertion)),
      mKernel(new Kivra::CKernel)
{
    mTrigger.callback = &KivraManager::OnEvent;
    // OnEvent is static, so the manager travels as an integer in the trigger and is cast back
    // there. The object must therefore stay at this address while the trigger is in use.
    mTrigger.user = reinterpret_cast<uintptr_t>(this);
    mTrigger.priority = 0x3fffffff;
    try {
        mSceneGraphContext = Kivra::PoolNew<Kivra::CSceneGraphContext>("Kivra::CSceneGraphContext", mKernel);
        mLuaContext = Kivra::PoolNew<Kivra::CLuaContext>("Kivra::CLuaContext", mKernel);
        mLogicContext = Kivra::PoolNew<Kivra::CLogicContext>("Kivra::CLogicContext", mKernel);
        mAnimationTrackContext = Kivra::PoolNew<Kivra::CAnimationTrackContext>("Kivra::CAnimationTrackContext", mKernel);
        mContractContext = Kivra::PoolNew<Kivra::CContractContext>("Kivra::CContractContext", mKernel);
        mLuaOutput = new LuaOutput;
        mLuaContext->AddObserver(mLuaOutput);
        mRender = new KivraRender(mKernel, nullptr);
        // Made last, so the catch block below never has a notifier to delete. It works through the
        // manager's render adapter, which exists by now.
        mStringNotifier = new StringChangeNotifier(*this, gpRegionManager);
    } catch (...) {
        // A constructor that throws gets no destructor call, so everything is undone here: the
        // contexts first, since they are registered with the kernel, then the kernel, then the
        // previous assertion handler.
        DestroyContexts();
        delete mKernel;
        Kivra::SetAssertHandler(mPreviousAssertHandler);
        throw;
    }
}

// The kernel destroys the presentations still loaded; the hooks are not
// asked, since a game's hooks may be gone by now.
KivraManager::~KivraManager()
{
    // The notifier goes first, so that no string change can reach the adapter while it is being
    // torn down. Input events go next because deleting them needs the kernel. The assertion
    // handler is put back last, so assertions raised during the teardown are still reported here.
    delete mStringNotifier;
    mStringNotifier = nullptr;
    ClearInputEvents();
    DestroyContexts();
    delete mKernel;
    Kivra::SetAssertHandler(mPreviousAssertHandler);
}

// Shared by the destructor and the constructor's failure path. The adapter goes before the
// contexts, and the Lua output is taken off the Lua context before it is deleted, so that the
// context never holds a dead observer.
void KivraManager::DestroyContexts()
{
    delete mRender;
    mRender = nullptr;
    if (mLuaContext && mLuaOutput)
        mLuaContext->RemoveObserver(mLuaOutput);
    delete mLuaOutput;
    mLuaOutput = nullptr;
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

// Every event of a presentation that carries a name goes to the hooks.
bool KivraManager::OnEvent(Kivra::CElement& event, uintptr_t user, int32_t)
{
    auto* manager = reinterpret_cast<KivraManager*>(user);
    if (event.HasAttribute(kEventHasNameSlot, true))
        manager->mHooks->HandleEvent(&event);
    return true;
}

// Shuts the old hooks down before the new ones start; null selects the default hooks. The return
// value is null when the defaults were in place, so a caller can hand it straight back later to
// restore what was there.
UIHooks* KivraManager::SetHooks(UIHooks* hooks)
{
    UIHooks* previous = mHooks;
    previous->Shutdown();
    mHooks = hooks ? hooks : &DefaultUIHooks();
    mHooks->Init();
    return previous == &DefaultUIHooks() ? nullptr : previous;
}

void KivraManager::RegisterFont(const char* name)
{
    if (mRender && name)
        mRender->GetFontManager().PreloadFontAllLanguages(name);
}

// Only notes the path; StartPendingPresentation does the loading. A second request before that
// replaces the first, and a null or empty path cancels it.
void KivraManager::RequestPresentation(const char* path)
{
    mPendingPresentation = path ? path : "";
}

bool KivraManager::StartPendingPresentation()
{
    if (mPendingPresentation.empty())
        return false;
    // The request is taken out before the load starts, so one made while loading is kept for the
    // next call instead of being cleared with this one.
    const std::string path = std::move(mPendingPresentation);
    mPendingPresentation.clear();
    return LoadPresentation(path.c_str());
}

// ---- the engine's entry points ------------------------------------------------

void KivraManager::InitPostWorldLoad()
{
    mHooks->InitPostWorldLoad();
    // The hooks have had their turn by now. Outside pack building the warm-up stays pending, and
    // FinishLoad or the first Render that gets that far does it.
    if (Services().isPackBuilding && Services().isPackBuilding() && mWarmUpPending)
        WarmUp();
}

std::string KivraManager::LoadPresentationAudio()
{
    const std::string path = mCurrent.path.c_str();
    if (path.empty())
        return {};
    // The bank is named after the last part of the path, with either slash accepted:
    // "ui/screens/hud" gives "hud.xni", and a path without a slash is used whole. An empty path
    // loads nothing and returns an empty name.
    const size_t slash = path.find_last_of("/\\");
    const std::string bank = path.substr(slash == std::string::npos ? 0 : slash + 1) + ".xni";
    TonvelLoadBanks(bank.c_str());
    return bank;
}

void KivraManager::WorldUnLoad() { UnloadAll(); }
void KivraManager::DrawOverlays() { Render(); }
void KivraManager::ThinkAll() { Update(); }

void KivraManager::FinishLoad()
{
    if (mWarmUpPending)
        WarmUp();
}

void KivraManager::UIWorldLoad(const World* world)
{
    if (!world)
        return;
    // The map frame is set before the presentation loads, so it is already in place for anything
    // that asks for it during the load. A world without a map texture leaves the previous frame
    // standing.
    const char* map = world->mWorldMapParameters.mMapTexture;
    if (map && *map)
        SetDefaultMapFrame(world->mWorldMapParameters);
    if (world->mKivraUIFileName && *world->mKivraUIFileName)
        LoadPresentation(world->mKivraUIFileName);
}

bool KivraManager::IsPresentationOverHud() const { return false; }
bool KivraManager::WantsPause() const { return mPaused; }
void KivraManager::SetGameState(int state) { mGameState = state; }
// The engine's form: the event of a contract class.
void KivraManager::FireEvent(const char* contract, const char* event) { FireEventByName(event, contract); }
bool KivraManager::IsShowingBlockingScreen() const { return false; }

// ---- the clock, the update and the render ---------------------------------------

void KivraManager::AdvanceClock(PresentationSlot& slot, float step)
{
    const float ms = step * 1000.0f + slot.fraction;
    const int32_t whole = int32_t(ms);
    slot.clock += whole;
    slot.fraction = ms - float(whole);
}

void KivraManager::Update()
{
    if ((Services().isUIOff && Services().isUIOff()) || !mKernel || !mCurrent.presentation)
        return;
    if (Services().brightness) {
        const float brightness = Services().brightness();
        // No root to tint yet: the change waits for one. The renderer's
        // adjust layers scale the picture by it from the next frame on.
        if (brightness != mLastBrightness && GetRootElement()) {
            // The unclamped value is remembered and the clamped one passed on. A setting of 1.4
            // reaches the renderer as 1.0, yet compares equal on the next frame and is not written
            // again.
            mLastBrightness = brightness;
            if (MorvekRenderer* renderer = gpMorvekRenderer)
                renderer->GetFrameContext().brightness = std::clamp(brightness, -1.0f, 1.0f);
        }
    }
    // Input comes before the kernel's update, so a press or a pointer move is already in the
    // events and attributes when this frame's update runs.
    ProcessInputEvents();
    ProcessCursor();
    ++mCurrent.frames;
    float step = Services().realFrameTime ? *Services().realFrameTime : 0.0f;
    // The first five frames of a presentation take steps between 0 and 1/30 second, so a long
    // frame caused by loading can't skip its opening animation: a 0.5 s frame counts as about 33
    // ms. From the sixth frame on the real step is used.
    if (mCurrent.frames <= 5)
        step = step < 0.0f ? 0.0f : step > 1.0f / 30.0f ? 1.0f / 30.0f : step;
    AdvanceClock(mCurrent, step);
    UpdateKernel(mCurrent.clock);
}

void KivraManager::UpdateKernel(int32_t time) { UpdateActivePresentations(time); }

// Fills the list with the active presentations in the kernel's order and ends it with null,
// returning the count. The caller's array needs kMaxActivePresentations + 1 places; active
// presentations beyond the limit are left out.
size_t KivraManager::CollectActive(Kivra::CPresentation** list) const
{
    size_t n = 0;
    for (Kivra::CPresentation* const* p = mKernel->GetPresentations(); p && *p && n < kMaxActivePresentations; ++p)
        if ((*p)->IsActive())
            list[n++] = *p;
    list[n] = nullptr;
    return n;
}

void KivraManager::UpdateActivePresentations(int32_t time)
{
    Kivra::CPresentation* list[kMaxActivePresentations + 1];
    if (CollectActive(list) > 0)
        mKernel->Update(time, list);
    // Cleared on each update before the contracts are visited, so a value set earlier lasts no
    // longer than this point.
    suppressSignOutScreen = false;
    UpdateContractsOp op{*mHooks};
    // Activity is tested again because the kernel's update may have switched a presentation off
    // since the list was made. With nothing active the list holds just its null and the loop ends
    // at once.
    for (Kivra::CPresentation** p = list; *p; ++p)
        if ((*p)->IsActive())
            KivraTraverseActiveElements(*p, op);
    // Once read as true the flag is not read again here, and it is looked for only while paused.
    if (!mStorageWarned && mPaused) {
        if (Kivra::CElement* root = GetRootElement())
            mStorageWarned = UIGetElementBool(root, kStorageWarnedId, false);
    }
}

void KivraManager::Render()
{
    if (!mKernel)
        return;
    if (Services().isUIOff && Services().isUIOff())
        return;
    // With UI drawing off nothing is drawn: what the adapter showed last goes.
    if (Services().isUIDrawingOff && Services().isUIDrawingOff()) {
        if (mRender)
            mRender->OnRenderBegin(nullptr);
        return;
    }
    if (mWarmUpPending)
        WarmUp();
    RenderActivePresentations();
}

void KivraManager::RenderActivePresentations()
{
    Kivra::CPresentation* list[kMaxActivePresentations + 1];
    if (CollectActive(list) > 0)
        mKernel->Render(list);
}

// An event is dispatched by its element reference, and the same event object serves every press,
// which is why AddInputEvent turns its automatic deletion off.
void KivraManager::ProcessInputEvents()
{
    if (!Services().uiInputAllowed || !Services().uiInputAllowed() || !Services().isActionPressed)
        return;
    for (const KivraInputEvent& input : mInputEvents) {
        if (!Services().isActionPressed(input.action, 0) || !input.event)
            continue;
        const Kivra::ElementRef ref = input.event->GetElementID();
        mKernel->DispatchEvent(&ref);
    }
}

// The mouse reaches a screen whose UI contract asks for it: "cursorX" and
// "cursorY" follow the pointer in the UI's units (the screen's centre the
// origin, y up, a unit a pixel), written when the mouse moves, and
// "cursorClicks" counts the left button's presses.
void KivraManager::ProcessCursor()
{
    int x = 0, y = 0;
    bool pressed = false;
    if (!Services().cursor || !Services().cursor(&x, &y, &pressed))
        return;
    // A screen learns where the pointer is once the mouse moves: one that
    // comes up under a still mouse shows no pointer.
    const bool moved = mCursorX >= 0 && (x != mCursorX || y != mCursorY);
    mCursorX = x;
    mCursorY = y;
    if (!Services().uiInputAllowed || !Services().uiInputAllowed())
        return;
    static const uint32_t kCursorX = GetKivraAttributeId("cursorX"), kCursorY = GetKivraAttributeId("cursorY"),
                          kCursorClicks = GetKivraAttributeId("cursorClicks");
    Kivra::CElement* contract = FindUIContractElement();
    if (!contract || !UIElementHasAttribute(contract, kCursorX))
        return;
    int width = 800, height = 600;
    bool widescreen = false;
    if (Services().screenSize)
        Services().screenSize(&width, &height, &widescreen);
    // Moves the origin from the top-left corner to the centre and turns y upwards. On an 800 by
    // 600 screen the pixel (400, 300) becomes (0, 0) and (0, 0) becomes (-400, 300). The 800 by
    // 600 set above is used when no screen size service exists.
    const float ux = float(x) - float(width) * 0.5f, uy = float(height) * 0.5f - float(y);
    if (moved && UIGetElementFloat(contract, kCursorX, 0.0f) != ux)
        UISetElementFloat(contract, kCursorX, ux);
    if (moved && UIGetElementFloat(contract, kCursorY, 0.0f) != uy)
        UISetElementFloat(contract, kCursorY, uy);
    // A press counts even when the pointer has not moved. The contract sees a running count, not a
    // flag, so it has to compare with the count it saw last.
    if (pressed)
        UISetElementInt(contract, kCursorClicks, UIGetElementInt(contract, kCursorClicks, 0) + 1);
}

void KivraManager::CollectLuaGarbage()
{
    if (!mLuaContext)
        return;
    // In Lua 5.0 a threshold below the memory in use makes a collection run at once, so zero
    // forces a full one here.
    if (lua_State* L = mLuaContext->GetCurrentLuaState())
        lua_setgcthreshold(L, 0);
}

// ---- operations on the current presentation ---------------------------------------

bool KivraManager::RunLuaScript(const char* text, const char* chunkName)
{
    if (!text || !mLuaContext || !mCurrent.presentation)
        return false;
    // The script must run with the current presentation on top of the kernel's stack. It is pushed
    // only when it isn't there already, and the pop below depends on the same flag, so the stack
    // ends as it began.
    const bool push = mKernel->GetCurrentPresentation() != mCurrent.presentation;
    if (push)
        mKernel->PushPresentation(mCurrent.presentation);
    const bool ran = mLuaContext->RunScript(chunkName ? chunkName : "MorvekEngine", text);
    if (push)
        mKernel->PopPresentation();
    return ran;
}

void KivraManager::FireEventByName(const char* eventName, const char* argument)
{
    if (mCurrent.presentation && mContractContext)
        mKernel->FireEventByName(eventName, argument);
}

// Returns the element in the contract's first slot, active or not, or null when the contract has
// no bucket or an empty one.
Kivra::CElement* KivraManager::FindContractElement(const char* contract) const
{
    if (!mCurrent.presentation || !mContractContext)
        return nullptr;
    const Kivra::ElementRef* bucket = mContractContext->FindBucket(contract);
    return bucket && bucket[0] != Kivra::kNoElement ? mKernel->GetElementHub().Resolve(bucket[0]) : nullptr;
}

Kivra::CElement* KivraManager::FindGlobalActiveContractElement(const char* contract) const
{
    if (!mCurrent.presentation || !mContractContext)
        return nullptr;
    // Slots are filled from the front: the search ends at the first kNoElement or after kSlots
    // entries, and returns the first element that is globally active.
    const Kivra::ElementRef* bucket = mContractContext->FindBucket(contract);
    for (uint32_t i = 0; bucket && i < Kivra::CContractContextData::kSlots && bucket[i] != Kivra::kNoElement; ++i) {
        Kivra::CElement* element = mKernel->GetElementHub().Resolve(bucket[i]);
        if (element && UIIsElementGlobalActive(element))
            return element;
    }
    return nullptr;
}

Kivra::CElement* KivraManager::FindActiveContractElement(const char* contract, bool preferActive) const
{
    if (!preferActive)
        return FindContractElement(contract);
    Kivra::CElement* active = FindGlobalActiveContractElement(contract);
    // With no active element the first registered one is returned, so a non-null result doesn't
    // prove that the contract is active.
    return active ? active : FindContractElement(contract);
}

bool KivraManager::IsContractEnabled(const char* contract) const { return FindGlobalActiveContractElement(contract) != nullptr; }

void KivraManager::EnableContract(const char* contract, bool enable)
{
    // Uses the lookup that ignores activity; one that wanted an active element could never find a
    // disabled contract to switch it on again.
    if (Kivra::CElement* element = FindContractElement(contract))
        SetElementActive(element, enable);
}

// Walks the tree depth first in document order without recursion and returns the first element of
// that name. The root itself is not compared, only what lies below it.
Kivra::CElement* KivraManager::FindNamedDescendant(const char* name) const
{
    Kivra::CElement* root = GetRootElement();
    if (!root || !name)
        return nullptr;
    std::vector<Kivra::CElement*> stack;
    for (Kivra::CElement* child = root->GetFirstChild(); child; child = child->GetNextSibling())
        stack.push_back(child);
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        Kivra::CElement* element = stack.back();
        stack.pop_back();
        const Kivra::AK_STRING* text = element->GetStringAttribute(kElementNameId, nullptr, true);
        if (text && *text == name)
            return element;
        const size_t mark = stack.size();
        for (Kivra::CElement* child = element->GetFirstChild(); child; child = child->GetNextSibling())
            stack.push_back(child);
        // Only the children just pushed are reversed, so the first child is popped next and
        // waiting siblings keep their place. With B waiting and A popped, A's children A1 and A2
        // leave the stack as B, A2, A1.
        std::reverse(stack.begin() + long(mark), stack.end());
    }
    return nullptr;
}

bool KivraManager::IsEnabled(const char* elementName) const
{
    const Kivra::CElement* element = mCurrent.presentation ? FindNamedDescendant(elementName) : nullptr;
    return element && UIIsElementGlobalActive(element);
}

void KivraManager::Enable(const char* elementName, bool enable)
{
    if (Kivra::CElement* element = mCurrent.presentation ? FindNamedDescendant(elementName) : nullptr)
        SetElementActive(element, enable);
}

void KivraManager::SetElementActive(Kivra::CElement* element, bool active)
{
    // The default for a missing attribute is the opposite of the wanted state, so an element
    // without "active" is written too. One already in that state is left alone.
    if (element && UIGetElementBool(element, kActiveId, !active) != active)
        UISetElementBool(element, kActiveId, active);
}

void KivraManager::SetPresentationPath(const char* path) { mPathOverride = path ? path : ""; }

void KivraManager::ShowSubtitle(const char* text, float duration)
{
    if (!text)
        return;
    // These four lines never get a subtitle; the comparison ignores case.
    for (const char* voice : {"VOSKEL0101", "VOSKEL0102", "VOSKEL0103", "VOSKEL0104"})
        if (strcasecmp(text, voice) == 0)
            return;
    if (!Services().subtitlesOn || !Services().subtitlesOn())
        return;
    if (Kivra::CElement* contract = FindUIContractElement()) {
        // The duration goes in before the text, so that whatever reacts to the new text finds the
        // duration that belongs to it.
        UISetElementFloat(contract, kSubtitleDurationId, duration);
        UISetElementString(contract, kStrSubtitleId, text);
    }
}

void KivraManager::HideSubtitle()
{
    // The subtitle option isn't asked here, so a line shown before subtitles were turned off can
    // still be cleared.
    if (Kivra::CElement* contract = FindUIContractElement())
        UISetElementString(contract, kStrSubtitleId, "");
}

void KivraManager::ShowHud()
{
    RunLuaScript("if scene and scene.Primary and scene.Primary.HUDWidgets then scene.Primary.HUDWidgets.opacity = 100 end\n",
                 "ShowHud");
}

void KivraManager::HideHud()
{
    RunLuaScript("if scene and scene.Primary and scene.Primary.HUDWidgets then scene.Primary.HUDWidgets.opacity = 0 end\n",
                 "HideHud");
}

// Opacity runs from 0 to 100, the values HideHud and ShowHud write. The script receives it with
// one decimal and the seconds with two, so 0.256 s arrives as 0.26.
void KivraManager::HudFadeTo(float opacity, float seconds)
{
    char text[200];
    std::snprintf(text, sizeof text,
                  "if scene and scene.Primary and scene.Primary.HUDWidgets then scene.Primary.HUDWidgets:animatePropertyTo( "
                  "'opacity', %5.1f, %5.2f ) end\n",
                  double(opacity), double(seconds));
    RunLuaScript(text, "hudFadeTo");
}

void KivraManager::HudEnable(bool enable)
{
    char text[160];
    std::snprintf(text, sizeof text,
                  "if scene and scene.Primary and scene.Primary.HUDWidgets then scene.Primary.HUDWidgets.active = %s; end\n",
                  enable ? "true" : "false");
    RunLuaScript(text, "hudEnable");
    // The directly drawn HUD is switched whether or not the script ran, so this part works without
    // a presentation too.
    if (Services().setHudSwitches)
        Services().setHudSwitches(enable);
}

void KivraManager::SetPaused(bool paused)
{
    mPaused = paused;
    UIServices& s = Services();
    if (paused) {
        if (s.resetAllControllers)
            s.resetAllControllers();
        // The map is pushed only if it isn't active already, so pausing twice doesn't stack it
        // twice where the service can tell; one removal on resume is then enough.
        if (s.pushInputMap && !(s.isInputMapActive && s.isInputMapActive("paused", 0)))
            s.pushInputMap("paused", 0);   // a missing map is no error here
    } else if (s.removeInputMap) {
        s.removeInputMap("paused", 0);
    }
}

void KivraManager::RequestLevel(const char* level)
{
    if (Services().goToLevel)
        Services().goToLevel(level ? level : "");
}

void KivraManager::AddInputEvent(uint32_t action, const char* eventName, const char* argument)
{
    if (!mKernel)
        return;
    Kivra::CElement* event = mKernel->CreateEvent(Kivra::kNoElement, eventName, argument, -1);
    if (!event)
        return;
    Kivra::SetAutoDelete(*event, false);   // it is dispatched again each time its action is pressed
    mInputEvents.push_back({action, event});
}

// Deletes the events through the kernel that created them, so it must run before the kernel goes.
// The list is emptied as well, so no dispatch can meet a deleted event.
void KivraManager::ClearInputEvents()
{
    for (const KivraInputEvent& input : mInputEvents) {
        if (!input.event || !mKernel)
            continue;
        const Kivra::ElementRef ref = input.event->GetElementID();
        mKernel->DeleteEvent(&ref);
    }
    mInputEvents.clear();
}

void KivraManager::SetDefaultMapFrame(const WorldMapParameters& frame)
{
    gDefaultMapFrame = frame;
    std::snprintf(gDefaultMapTexture, sizeof gDefaultMapTexture, "%s", frame.mMapTexture ? frame.mMapTexture : "");
    // The struct copy above took over the caller's pointer; it is replaced by the manager's own
    // copy of the string, which holds at most 259 characters.
    gDefaultMapFrame.mMapTexture = gDefaultMapTexture;
}

const WorldMapParameters& KivraManager::GetDefaultMapFrame() const
{
    // Set here as well, so that before any frame has been stored the texture reads as an empty
    // string and not as null.
    gDefaultMapFrame.mMapTexture = gDefaultMapTexture;
    return gDefaultMapFrame;
}

bool KivraManager::IsAutoSaveAllowed() const { return Services().isAutoSaveAllowed && Services().isAutoSaveAllowed(); }

void KivraManager::UpdateStorageDisabled(Kivra::CElement* element)
{
    // Without an autosave service IsAutoSaveAllowed is false, so storage counts as disabled. The
    // attribute is written when it is absent, even if the value is false, and after that only when
    // it changes.
    const bool disabled = !IsAutoSaveAllowed();
    if (element && (!UIElementHasAttribute(element, kStorageDisabledId) || UIGetElementBool(element, kStorageDisabledId, false) != disabled))
        UISetElementBool(element, kStorageDisabledId, disabled);
}

void KivraManager::RefreshStorageDisabled()
{
    if (Kivra::CElement* root = GetRootElement())
        UpdateStorageDisabled(root);
}

Kivra::CElement* KivraManager::GetRootElement() const
{
    if (!mCurrent.presentation)
        return nullptr;
    // The root is kept as a reference and resolved on each call, so the result is for immediate
    // use; null means no presentation or no root.
    const Kivra::ElementRef* root = mCurrent.presentation->GetRootElement();
    return root && *root != Kivra::kNoElement ? mKernel->GetElementHub().Resolve(*root) : nullptr;
}

void KivraManager::MakeTexturePath(StringFixed<260>& out, const char* name) const
{
    out = mCurrent.path.c_str();
    // With the current path "ui/hud" the name "logo" gives "ui/hud/Kivra_logo.dds". MakeExportPath
    // adds neither the prefix nor the extension.
    out.append("/").append("Kivra_").append(name).append(".dds");
}

void KivraManager::MakeExportPath(StringFixed<260>& out, const char* name) const
{
    out = mCurrent.path.c_str();
    out.append("/").append(name);
}

// ---- the scripts' "Show" and "Hide" ---------------------------------------------

namespace {

// The tag into the UI contract element's attribute; the one tag that also
// switches the directly drawn HUD, to the given state.
void WriteHudTag(uint32_t id, const char* tag, const char* switchingTag, bool show)
{
    KivraManager* ui = gpKivraManager;
    if (!ui)
        return;
    if (Kivra::CElement* contract = ui->FindUIContractElement())
        UISetElementString(contract, id, tag);
    // The HUD switch doesn't depend on the contract element: it is thrown even when no
    // presentation has one. Both do need the manager to exist.
    if (tag && std::strcmp(tag, switchingTag) == 0 && GetUIServices().setHudSwitches)
        GetUIServices().setHudSwitches(show);
}

} // namespace

// Showing "-" also turns the directly drawn HUD on, and hiding "*" turns it off; other tags only
// reach the contract's attribute.
void UISetContractString(const char* tag) { WriteHudTag(kStrShowId, tag, "-", true); }
void UIHideElements(const char* tag) { WriteHudTag(kStrHideId, tag, "*", false); }

} // namespace Morvek
