// Morvek::UIHooks: how the game plugs into the UI manager. A presentation's
// contract elements are bound to the updaters registered under their names
// and updated every frame; its events go to the processors registered
// under the event names. The base hooks register the engine's processors;
// a game's hooks add their own. The manager starts with the program's
// default hooks; a game installs its own through KivraManager::SetHooks,
// which shuts the old ones down and initialises the new ones.
#pragma once

#include "JovTech/System/UI/SortedTable.h"

#include <cstdint>

namespace Kivra {
class CElement;
class CPresentation;
}

namespace Morvek {

// Pushes game state into one contract element every frame.
class UIUpdater {
public:
    virtual ~UIUpdater() = default;
    virtual void OnAttachContract(Kivra::CElement* element) { (void)element; }
    virtual void OnDetachContract(Kivra::CElement* element) { (void)element; }
    virtual void Update(Kivra::CElement* element) = 0;
};

// Acts on one named presentation event.
class UIEventProcessor {
public:
    virtual ~UIEventProcessor() = default;
    virtual void Process(Kivra::CElement* event) = 0;
};

class UIHooks {
public:
    using UpdaterTable = SortedTable<uint32_t, UIUpdater*, 32>;          // by the attribute id of a contract name
    using ProcessorTable = SortedTable<uint32_t, UIEventProcessor*, 32>; // by the attribute id of an event name
    using BindingTable = SortedTable<uint32_t, UIUpdater*, 32>;          // by element handle; not owning

    UIHooks() = default;
    UIHooks(const UIHooks&) = delete;
    UIHooks& operator=(const UIHooks&) = delete;
    virtual ~UIHooks();   // deletes the updaters and processors Shutdown has not
    virtual void Init();                  // the manager installed these hooks: registers the engine's processors
    virtual void Shutdown();              // the manager is about to replace them: deletes updaters and processors
    virtual void InitPostWorldLoad() {}
    virtual void OnPresentationLoaded(Kivra::CPresentation* presentation);     // binds its contract elements
    virtual void OnPresentationUnloaded(Kivra::CPresentation* presentation);   // unbinds them
    virtual void HandleEvent(Kivra::CElement* event);                          // to the processor of its name
    virtual const char* GetFontPath() const { return ""; }                 // the folder of the UI's font files
    virtual const char* GetPresentationExportRoot() const { return ""; }  // the prefix of presentation asset paths
    virtual void AttachContract(Kivra::CElement* element);   // binds again when already bound
    virtual void DetachContract(Kivra::CElement* element);   // the newest binding of the element
    virtual void UpdateContract(Kivra::CElement* element);

    // Stored under the attribute id of the name; an object registered under
    // the same name before is deleted (the table owns one object a name).
    void RegisterEventProcessor(const char* eventName, UIEventProcessor* processor);
    void RegisterUpdater(const char* contractName, UIUpdater* updater);

    const UpdaterTable& GetUpdaters() const { return mUpdaters; }
    const ProcessorTable& GetProcessors() const { return mProcessors; }
    const BindingTable& GetBindings() const { return mBindings; }

private:
    UpdaterTable mUpdaters;
    ProcessorTable mProcessors;
    BindingTable mBindings;
};

// The hooks the UI manager uses until a game installs its own; they live
// for the whole program.
UIHooks& DefaultUIHooks();

// Every element of the presentation whose kind is "contract" or "behavior", by handle.
template <class Operation>
void KivraTraverseAllElements(Kivra::CPresentation* presentation, Operation& operation);
// The elements the runtime reports active in the presentation, in list order.
template <class Operation>
void KivraTraverseActiveElements(Kivra::CPresentation* presentation, Operation& operation);

struct RegisterContractOp {
    UIHooks& hooks;
    void operator()(Kivra::CElement* element) const { hooks.AttachContract(element); }
};
struct UnregisterContractOp {
    UIHooks& hooks;
    void operator()(Kivra::CElement* element) const { hooks.DetachContract(element); }
};
struct UpdateContractsOp {
    UIHooks& hooks;
    void operator()(Kivra::CElement* element) const { hooks.UpdateContract(element); }
};

// The engine's event processors.
class UILoadLevelEvent : public UIEventProcessor {    // "onLevelSelected"
public:
    void Process(Kivra::CElement* event) override;
};
class UILoadScreenEvent : public UIEventProcessor {   // "onScreenSelected"
public:
    void Process(Kivra::CElement* event) override;
};
class UIMorvekLuaEvent : public UIEventProcessor {    // "onMorvekLua"
public:
    void Process(Kivra::CElement* event) override;
};
class UIPauseGameEvent : public UIEventProcessor {    // "onPauseGame"
public:
    void Process(Kivra::CElement* event) override;
};
class UITraceStringEvent : public UIEventProcessor {  // "onTraceString"
public:
    void Process(Kivra::CElement*) override {}
};
class UIQuitGameEvent : public UIEventProcessor {     // "onQuitGame"
public:
    void Process(Kivra::CElement* event) override;
};

} // namespace Morvek

#include "JovTech/System/UI/UIHooksTraverse.h"
