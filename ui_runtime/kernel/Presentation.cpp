/*
 * Builds one presentation's scene graph, event objects and element set on top of an element hub
 * that it uses but does not delete. The hub reports created and deleted elements to two static
 * callbacks, which keep mElements in step by comparing presentation ids. Tree changes go to the
 * scene graph, creation and deletion to the hub, and events to the processor. Context data sits in
 * a small open-addressing hash table, where lookup, insertion and removal must agree on the same
 * probe order.
 */
#include "ui_runtime/kernel/Presentation.h"

#include "ui_runtime/kernel/ElementTraverser.h"

namespace Kivra {
namespace {

int32_t gLastPresentationId = 0;   // ids are never reused within the process

} // namespace

// The counter is raised before it is read, so the first presentation gets id 1. A null name leaves
// mName empty.
CPresentation::CPresentation(CElementHub* hub, const char* name) : mId(++gLastPresentationId), mHub(hub)
{
    if (name) {
        std::strncpy(mName, name, kNameSize - 1);
        mName[kNameSize - 1] = '\0';
    }
    try {
        mSceneGraph = PoolNew<CSceneGraph>("CSceneGraph", hub);
        mProcessor = PoolNew<CEventProcessor>("CEventProcessor", hub);
        mRegistrar = PoolNew<CEventRegistrar>("CEventRegistrar");
        mDispatch = PoolNew<CEventDispatch>("CEventDispatch", this, mRegistrar, mProcessor, mId);
        mCreationTriggers = PoolNew<CElementCreationTriggers>("CElementCreationTriggers");
    } catch (...) {
        // A destructor does not run for an object whose constructor threw, so the parts built so
        // far are released here. The trigger block is allocated last, so a throw inside the try
        // never leaves one behind.
        PoolDelete(mDispatch);
        PoolDelete(mRegistrar);
        PoolDelete(mProcessor);
        PoolDelete(mSceneGraph);
        throw;
    }
    *mCreationTriggers = CElementCreationTriggers{&CPresentation::OnElementCreated, &CPresentation::OnElementDeleting,
                                                  reinterpret_cast<uintptr_t>(this)};
    mHub->RegisterCreationTriggers(CElementHub::kAnyKind, mCreationTriggers);
}

CPresentation::~CPresentation()
{
    // Elements go first, while the triggers are still registered and the scene graph still exists,
    // so each deletion is reported to OnElementDeleting.
    DestroyAllElements();
    for (uint32_t slot = 0; slot < kDataSlots; ++slot) {
        if (mDataKeys[slot] != 0 && mDataValues[slot])
            DeletePresentationData(mDataValues[slot]);
        mDataKeys[slot] = 0;
        mDataValues[slot] = nullptr;
    }
    // mDispatch was constructed with the registrar and the processor, so it goes before them.
    PoolDelete(mDispatch);
    PoolDelete(mRegistrar);
    PoolDelete(mProcessor);
    // The triggers carry this object's address and must be off the hub before their block is
    // freed.
    mHub->UnregisterCreationTriggers(CElementHub::kAnyKind, mCreationTriggers);
    PoolDelete(mCreationTriggers);
    PoolDelete(mSceneGraph);
}

void CPresentation::OnElementCreated(CElement* element, uintptr_t user)
{
    CPresentation* self = reinterpret_cast<CPresentation*>(user);
    // The triggers are registered for any kind on a hub that other presentations can use too, so
    // elements with another presentation's id are ignored.
    if (element->GetPresentationId() == self->mId)
        self->mElements.insert(element->GetElementID());
}

void CPresentation::OnElementDeleting(CElement* element, uintptr_t user)
{
    CPresentation* self = reinterpret_cast<CPresentation*>(user);
    if (element->GetPresentationId() == self->mId)
        self->mElements.erase(element->GetElementID());
}

// ---- elements -----------------------------------------------------------------------

void CPresentation::SetRootElement(const ElementRef& root) { mSceneGraph->SetRoot(root); }

int32_t CPresentation::GetParentID(const ElementRef& element) const
{
    // A handle that no longer resolves also gives -1.
    const CElement* resolved = mHub->Resolve(element);
    return resolved ? HandleValue(resolved->GetParentRef()) : -1;
}

void CPresentation::SetParent(const ElementRef& child, const ElementRef& parent) { mSceneGraph->SetParent(child, parent); }

CElement* CPresentation::CreateElement(const char* typeName, const CAttributeMap* map)
{
    return mHub->CreateElement(typeName, map, mId);
}

CElement* CPresentation::CreateElement(const uint32_t* typeId, const CAttributeMap* map)
{
    return typeId ? mHub->CreateElement(*typeId, map, mId) : nullptr;
}

CElement* CPresentation::CreateElementWithMap(const char* typeName, const CAttributeMap& map)
{
    return mHub->CreateElement(typeName, &map, mId);
}

CElement* CPresentation::CreateElementWithMap(const uint32_t* typeId, const CAttributeMap& map)
{
    return typeId ? mHub->CreateElement(*typeId, &map, mId) : nullptr;
}

void CPresentation::DetachElement(const ElementRef& element) { mSceneGraph->RemoveFromParent(element); }

void CPresentation::InsertElement(const ElementRef& child, const ElementRef& sibling, const ElementRef& parent)
{
    mSceneGraph->InsertBefore(child, sibling, parent);
}

void CPresentation::DestroyAllElements()
{
    while (!mElements.empty()) {
        // Copied by value, because the set entry may be gone after DeleteElement. Each round
        // starts again from begin(), as a deletion can change the set.
        const ElementRef first = *mElements.begin();
        CElement* element = mHub->Resolve(first);
        if (element)
            mHub->DeleteElement(element);   // the deleting callback takes it out of the set
        // Needed for a handle that no longer resolves: no callback removes it, and the loop would
        // not end.
        mElements.erase(first);
    }
}

void CPresentation::ProcessEvents(const CEventProcessor::TEventList* globals, ElementRef event, bool atEnd)
{
    mProcessor->ProcessEvents(globals, event, atEnd);
}

void CPresentation::RenderScene(CElementTraverser& traverser)
{
    // Uses the active list as BuildRenderList last left it; nothing is rebuilt here.
    traverser.TraverseAll(mSceneGraph->GetActiveList(), mSceneGraph->GetActiveCount(), mId);
}

void CPresentation::FirstElement()
{
    const AkSet<CElement*>& all = mHub->GetElements();
    mCursor = all.empty() ? nullptr : *all.begin();
}

void CPresentation::NextElement()
{
    if (!mCursor)
        return;
    const AkSet<CElement*>& all = mHub->GetElements();
    // The cursor is only compared, not dereferenced, so the walk can go on after the element under
    // it was deleted.
    const auto next = all.upper_bound(mCursor);
    mCursor = next == all.end() ? nullptr : *next;
}

// Null means the end or a deleted element under the cursor; in the second case NextElement still
// moves on.
CElement* CPresentation::CurrentElement() const
{
    // The element under the cursor may have been deleted since.
    return mCursor && mHub->ContainsElement(mCursor) ? mCursor : nullptr;
}

// ---- context data -------------------------------------------------------------------

int32_t CPresentation::Probe(uint32_t typeId) const
{
    if (typeId == 0)
        return -1;
    // Key 0 marks an empty slot. Type 67 starts at 67 % 31 = 5 and tries 6, 7 and so on, wrapping
    // after 30. The first empty slot ends the search, which holds only because RemoveData closes
    // gaps.
    const uint32_t home = typeId % kDataSlots;
    for (uint32_t step = 0; step < kDataSlots; ++step) {
        const uint32_t slot = (home + step) % kDataSlots;
        if (mDataKeys[slot] == 0)
            return -1;
        if (mDataKeys[slot] == typeId)
            return int32_t(slot);
    }
    return -1;
}

bool CPresentation::AddData(IData* data, uint32_t* slotOut)
{
    if (!data)
        return false;
    const uint32_t key = data->GetType();
    const uint32_t home = key % kDataSlots;
    // Existing keys are not compared: a second entry of one type takes another slot, and FindData
    // returns whichever comes first on the probe path.
    for (uint32_t step = 0; step < kDataSlots; ++step) {
        const uint32_t slot = (home + step) % kDataSlots;
        if (mDataKeys[slot] == 0) {
            mDataKeys[slot] = key;
            mDataValues[slot] = data;
            if (slotOut)
                *slotOut = slot;
            return true;
        }
    }
    // The home slot is reported even though nothing was stored, so only the return value tells
    // success.
    if (slotOut)
        *slotOut = home;
    return false;
}

CPresentation::IData* CPresentation::FindData(uint32_t typeId) const
{
    const int32_t slot = Probe(typeId);
    return slot < 0 ? nullptr : mDataValues[slot];
}

// Ownership goes back to the caller, who needs the pointer from FindData beforehand, since none is
// returned here.
void CPresentation::RemoveData(uint32_t typeId)
{
    const int32_t found = Probe(typeId);
    if (found < 0)
        return;
    mDataKeys[found] = 0;
    mDataValues[found] = nullptr;
    // The entries placed past the emptied slot by probing are placed again,
    // so that a probe from their home slot still reaches them.
    for (uint32_t slot = (uint32_t(found) + 1) % kDataSlots; mDataKeys[slot] != 0; slot = (slot + 1) % kDataSlots) {
        // With types 5 and 36 in slots 5 and 6, removing 5 empties slot 5. Type 36 is lifted out
        // and lands in its home slot 5; left in 6, Probe would stop at the empty slot 5 and miss
        // it. The inner loop ends because the slot just lifted is free.
        const uint32_t key = mDataKeys[slot];
        IData* value = mDataValues[slot];
        mDataKeys[slot] = 0;
        mDataValues[slot] = nullptr;
        for (uint32_t at = key % kDataSlots;; at = (at + 1) % kDataSlots) {
            if (mDataKeys[at] == 0) {
                mDataKeys[at] = key;
                mDataValues[at] = value;
                break;
            }
        }
    }
}

} // namespace Kivra
