// One loaded UI document: its elements in the kernel's hub, its scene graph,
// its event machinery and the data each context keeps for it.
#pragma once

#include "ui_runtime/kernel/EventDispatch.h"
#include "ui_runtime/kernel/SceneGraph.h"

namespace Kivra {

class CElementTraverser;

class IPresentation {
public:
    virtual ~IPresentation() = default;
    virtual int32_t GetID() const = 0;
    virtual CElementHub* GetElementHub() const = 0;
    virtual ElementRef* GetRootElement() = 0;   // the root's slot; none when there is no root
    virtual void SetRootElement(const ElementRef& root) = 0;
    virtual int32_t GetElementID(const ElementRef& element) const = 0;   // the handle's value
    virtual int32_t GetParentID(const ElementRef& element) const = 0;    // -1 without a parent
    virtual void SetParent(const ElementRef& child, const ElementRef& parent) = 0;   // none: no parent
    virtual CElement* CreateElement(const char* typeName, const CAttributeMap* map) = 0;
    virtual CElement* CreateElement(const uint32_t* typeId, const CAttributeMap* map) = 0;
};

class CPresentation : public IPresentation {
public:
    static constexpr uint32_t kNameSize = 256;
    static constexpr uint32_t kDataSlots = 31;

    // Per-context data; the presentation owns what it stores and frees it
    // through the game's free hook, so contexts allocate it through the game's hooks.
    class IData {
    public:
        virtual ~IData() = default;
        virtual uint32_t GetType() const = 0;   // the attribute id of the context's name
    };

    CPresentation(CElementHub* hub, const char* name);   // name may be null; a longer one is cut
    ~CPresentation() override;
    CPresentation(const CPresentation&) = delete;
    CPresentation& operator=(const CPresentation&) = delete;

    int32_t GetID() const override { return mId; }
    CElementHub* GetElementHub() const override { return mHub; }
    ElementRef* GetRootElement() override { return mSceneGraph->GetRootSlot(); }
    void SetRootElement(const ElementRef& root) override;
    int32_t GetElementID(const ElementRef& element) const override { return HandleValue(element); }
    int32_t GetParentID(const ElementRef& element) const override;
    void SetParent(const ElementRef& child, const ElementRef& parent) override;
    CElement* CreateElement(const char* typeName, const CAttributeMap* map) override;
    CElement* CreateElement(const uint32_t* typeId, const CAttributeMap* map) override;
    virtual CElement* CreateElementWithMap(const char* typeName, const CAttributeMap& map);
    virtual CElement* CreateElementWithMap(const uint32_t* typeId, const CAttributeMap& map);

    // Stores the data under its type; false (nothing stored, the data still
    // the caller's) when all 31 slots are taken. slot: where it went.
    bool AddData(IData* data, uint32_t* slot = nullptr);
    void RemoveData(uint32_t typeId);   // the data is not destroyed; later entries stay found
    IData* FindData(uint32_t typeId) const;

    const char* GetName() const { return mName; }
    static const char* GetTypeName() { return "Presentation"; }
    CSceneGraph& GetSceneGraph() const { return *mSceneGraph; }
    CEventRegistrar& GetEventRegistrar() const { return *mRegistrar; }
    CEventProcessor& GetEventProcessor() const { return *mProcessor; }
    CEventDispatch& GetEventDispatch() const { return *mDispatch; }
    bool IsActive() const { return mActive; }
    void SetActive(bool active) { mActive = active; }
    const AkSet<ElementRef>& GetElements() const { return mElements; }   // this presentation's, by handle

    void DetachElement(const ElementRef& element);
    // Under parent in front of sibling; nothing when child and sibling are one element.
    void InsertElement(const ElementRef& child, const ElementRef& sibling, const ElementRef& parent);
    void DestroyAllElements();   // smallest handle first
    void ProcessEvents(const CEventProcessor::TEventList* globals, ElementRef event, bool atEnd);
    void AddEvent(ElementRef event) { mProcessor->AddEvent(event); }
    void RenderScene(CElementTraverser& traverser);

    // A cursor over every element of the hub, of every presentation.
    void FirstElement();
    void NextElement();
    CElement* CurrentElement() const;   // null at the end

private:
    static void OnElementCreated(CElement* element, uintptr_t user);
    static void OnElementDeleting(CElement* element, uintptr_t user);
    int32_t Probe(uint32_t typeId) const;   // the slot holding the id, or -1

    char mName[kNameSize] = {};
    int32_t mId;
    uint32_t mDataKeys[kDataSlots] = {};
    IData* mDataValues[kDataSlots] = {};
    CElementCreationTriggers* mCreationTriggers = nullptr;
    CElementHub* mHub;
    CSceneGraph* mSceneGraph = nullptr;
    CEventRegistrar* mRegistrar = nullptr;
    CEventProcessor* mProcessor = nullptr;
    CEventDispatch* mDispatch = nullptr;
    AkSet<ElementRef> mElements;
    bool mActive = false;
    CElement* mCursor = nullptr;     // null at the end
};

// Per-context data taken through the game's hooks, as the presentation frees it.
template <class T, class... Args>
T* NewPresentationData(Args&&... args)
{
    void* block = HeapAllocTagged(sizeof(T), "CPresentation::IData", __FILE__, "NewPresentationData", __LINE__);
    try {
        return new (block) T(static_cast<Args&&>(args)...);
    } catch (...) {
        HeapFree(block);
        throw;
    }
}

// A context's own data on a presentation, or null (no presentation, or none of that context).
template <class T>
T* FindPresentationData(const CPresentation* presentation)
{
    return presentation ? static_cast<T*>(presentation->FindData(T::kType)) : nullptr;
}

template <class T>
void DeletePresentationData(T* data)
{
    if (!data)
        return;
    data->~T();
    HeapFree(data);
}

} // namespace Kivra
