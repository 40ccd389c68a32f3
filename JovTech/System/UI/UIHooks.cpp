#include "JovTech/System/UI/UIHooks.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/UIElementAccess.h"
#include "JovTech/System/UI/UIServices.h"
#include "platform/win32/SystemInfo.h"
#include "ui_runtime/kernel/Event.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace Morvek {

namespace {

constexpr uint32_t kHookNameId = GetKivraAttributeId("name");
constexpr uint32_t kMessageId = GetKivraAttributeId("message");
constexpr uint32_t kMessage2Id = GetKivraAttributeId("message2");
constexpr uint32_t kPreferPopId = GetKivraAttributeId("preferpop");

template <class Table>
void DeleteAll(Table& table)
{
    for (auto& pair : table)
        delete pair.second;
    table.clear();
}

// One object a name: the one it replaces goes. Returns the object deleted.
template <class Table, class Object>
Object* Store(Table& table, const char* name, Object* object)
{
    Object*& slot = table[GetKivraAttributeId(name)];
    Object* replaced = slot != object ? slot : nullptr;
    delete replaced;
    slot = object;
    return replaced;
}

// A presentation event's number: a number attribute, or a text that holds one; 0 when unset.
float EventNumber(const Kivra::CElement* event, uint32_t id)
{
    const int type = int(event->GetAttributeType(id, true));
    if (type == Kivra::STRING || type == 130)
        return std::strtof(UIGetElementString(event, id), nullptr);
    return UIGetElementFloat(event, id, 0.0f);
}

} // namespace

// What is still registered goes with the hooks. The engine's and the game's
// hooks live for the whole program and are often never shut down: without
// this their processors would be lost at exit, once the tables are gone.
UIHooks::~UIHooks()
{
    DeleteAll(mUpdaters);
    DeleteAll(mProcessors);
}

void UIHooks::Init()
{
    RegisterEventProcessor("onLevelSelected", new UILoadLevelEvent);
    RegisterEventProcessor("onScreenSelected", new UILoadScreenEvent);
    RegisterEventProcessor("onMorvekLua", new UIMorvekLuaEvent);
    RegisterEventProcessor("onPauseGame", new UIPauseGameEvent);
    RegisterEventProcessor("onTraceString", new UITraceStringEvent);
    RegisterEventProcessor("onQuitGame", new UIQuitGameEvent);
}

void UIHooks::Shutdown()
{
    if (gpKivraManager)
        gpKivraManager->ClearInputEvents();
    DeleteAll(mUpdaters);
    DeleteAll(mProcessors);
}

void UIHooks::OnPresentationLoaded(Kivra::CPresentation* presentation)
{
    RegisterContractOp op{*this};
    KivraTraverseAllElements(presentation, op);
}

void UIHooks::OnPresentationUnloaded(Kivra::CPresentation* presentation)
{
    UnregisterContractOp op{*this};
    KivraTraverseAllElements(presentation, op);
}

void UIHooks::HandleEvent(Kivra::CElement* event)
{
    if (!event)
        return;
    const auto at = mProcessors.find(GetKivraAttributeId(UIGetElementString(event, kHookNameId)));
    if (at != mProcessors.end() && at->second)
        at->second->Process(event);
}

void UIHooks::AttachContract(Kivra::CElement* element)
{
    const auto at = mUpdaters.find(GetKivraAttributeId(UIGetElementName(element)));
    if (at == mUpdaters.end() || !at->second)
        return;
    mBindings.insert({uint32_t(element->GetElementID()), at->second});
    at->second->OnAttachContract(element);
}

void UIHooks::DetachContract(Kivra::CElement* element)
{
    const auto at = mBindings.find(uint32_t(element->GetElementID()));
    if (at == mBindings.end())
        return;
    UIUpdater* updater = at->second;
    mBindings.erase(at);
    updater->OnDetachContract(element);
}

void UIHooks::UpdateContract(Kivra::CElement* element)
{
    const auto at = mBindings.find(uint32_t(element->GetElementID()));
    if (at != mBindings.end())
        at->second->Update(element);
}

void UIHooks::RegisterEventProcessor(const char* eventName, UIEventProcessor* processor) { Store(mProcessors, eventName, processor); }
void UIHooks::RegisterUpdater(const char* contractName, UIUpdater* updater)
{
    // No element stays bound to an updater that is gone.
    if (UIUpdater* replaced = Store(mUpdaters, contractName, updater)) {
        for (auto at = mBindings.begin(); at != mBindings.end();)
            at = at->second == replaced ? mBindings.erase(at) : at + 1;
    }
}

UIHooks& DefaultUIHooks()
{
    static UIHooks hooks;
    return hooks;
}

// ---- the engine's processors --------------------------------------------------

void UILoadLevelEvent::Process(Kivra::CElement* event)
{
    if (gpKivraManager)
        gpKivraManager->RequestLevel(UIGetElementString(event, kMessageId));
}

void UILoadScreenEvent::Process(Kivra::CElement* event)
{
    KivraManager* ui = gpKivraManager;
    if (!ui)
        return;
    const Kivra::CElement* contract = ui->FindUIContractElement();
    const bool preferPop = contract && UIElementHasAttribute(contract, kPreferPopId) && UIGetElementBool(contract, kPreferPopId, false);
    const char* page = UIGetElementString(event, kMessage2Id);
    const char* screen = UIGetElementString(event, kMessageId);
    // The world's map frame may name the presentation of its full-screen map.
    const char* mapTexture = ui->GetDefaultMapFrame().mMapTexture;
    if (strcasecmp(screen, "OSD_fullscreenmap") == 0 && mapTexture && *mapTexture && !std::strchr(mapTexture, '\\') &&
        !std::strchr(mapTexture, '/'))
        screen = mapTexture;
    ui->SetInitialPage(page);
    KivraManager::PresentationLoadRequest request;
    request.flags = preferPop ? uint32_t(KivraManager::kRequestReturn) : 0u;
    request.SetScreenName(screen);
    ui->LoadScreen(request);
}

void UIMorvekLuaEvent::Process(Kivra::CElement* event)
{
    if (GetUIServices().doGameLua)
        GetUIServices().doGameLua(UIGetElementString(event, kMessageId), "UIMorvekLuaEventQV");
}

void UIPauseGameEvent::Process(Kivra::CElement* event)
{
    if (gpKivraManager)
        gpKivraManager->SetPaused(int(EventNumber(event, kMessageId)) != 0);
}

// A save handed to the platform and not finished yet is waited for: the
// exit must not cut the save file short.
void UIQuitGameEvent::Process(Kivra::CElement*)
{
    if (GetUIServices().finishPendingSave)
        GetUIServices().finishPendingSave();
    TerminateProcess(GetCurrentProcess(), 0);
}

} // namespace Morvek
