/*
 * Creates elements, gives each a handle, resolves handles back to pointers and tells registered
 * callbacks of creations, deletions and attribute changes. CreateElement turns a kind id into a
 * one-bit kind word, builds the matching element, enters it in the live set and the handle table,
 * and only then calls the created callbacks. DeleteElement runs the other way: callbacks first,
 * while the element is still whole, then the live set, the tree links, the handle and the memory.
 * Attribute triggers lie in a hash table of buckets that exist only while they hold records.
 */
#include "ui_runtime/kernel/ElementHub.h"

#include <new>

namespace Kivra {
namespace {

// An element of one kind: the common part followed by the kind's map.
template <int Bit>
class TElementImpl final : public CElement {
public:
    // The base receives the address of a map that is not constructed yet, so its constructor may
    // only keep the pointer. In the same way the map is gone before the base destructor runs.
    TElementImpl(CElementHub* hub, ElementRef placeholder, int32_t presentationId, CVariantHeap* heap)
        : CElement(kElementKinds[Bit], placeholder, presentationId, hub, &mMap), mMap(heap)
    {
    }

private:
    TAttributeMapKind<Bit> mMap;
};

template <int Bit>
CElement* NewElement(const char* tag, CElementHub* hub, const CAttributeMap* copy, ElementRef placeholder,
                     int32_t presentationId)
{
    using Element = TElementImpl<Bit>;
    // Raw memory plus placement new, because Destroy hands the block back to HeapFree after
    // calling the destructor itself.
    void* block = HeapAllocTagged(sizeof(Element), tag, __FILE__, "Create", __LINE__);
    Element* element = nullptr;
    try {
        element = new (block) Element(hub, placeholder, presentationId, &hub->GetVariantHeap());
        if (copy)
            element->GetAttributeMap().CopyFrom(*copy);
    } catch (...) {
        // Still null when the constructor threw, so only the block is freed; set when CopyFrom
        // threw, and then the finished element needs its destructor first.
        if (element)
            element->~Element();
        HeapFree(block);
        throw;
    }
    return element;
}

CElement* CreateOfWord(uint64_t kindWord, CElementHub* hub, const CAttributeMap* copy, ElementRef placeholder,
                       int32_t presentationId)
{
// Tests equality rather than a mask: a word with two bits set, or none, matches no kind and yields
// null.
#define KIVRA_ELEMENT_CASE(bit, Class, text, Base) \
    if (kindWord == KindBit::Class)                \
        return NewElement<bit>("CElement" #Class, hub, copy, placeholder, presentationId);
    KIVRA_ELEMENT_KINDS(KIVRA_ELEMENT_CASE)
#undef KIVRA_ELEMENT_CASE
    return nullptr;
}

} // namespace

// ---- factory ------------------------------------------------------------------

CElement* CElementFactory::Create(uint64_t kindWord, CElementHub* hub, ElementRef placeholder, int32_t presentationId) const
{
    return CreateOfWord(kindWord, hub, nullptr, placeholder, presentationId);
}

CElement* CElementFactory::Create(uint64_t kindWord, CElementHub* hub, const CAttributeMap& copy, ElementRef placeholder,
                                  int32_t presentationId) const
{
    return CreateOfWord(kindWord, hub, &copy, placeholder, presentationId);
}

void CElementFactory::Destroy(CElement* element)
{
    if (!element)
        return;
    element->~CElement();
    // CElement is the first and only base of the allocated class, so this pointer is also the
    // start of the block.
    HeapFree(element);
}

// ---- kinds ----------------------------------------------------------------------

const STypeInfo2* DescriptorOfKindWord(uint64_t kindWord)
{
    for (const STypeInfo2* kind : kElementKinds) {
        if (kind->ownBit == kindWord)
            return kind;
    }
    return nullptr;
}

void RegisterElementKinds(CAttributeTypeManager& manager)
{
    for (const STypeInfo2* kind : kElementKinds)
        manager.RegisterType(kind);
}

// ---- hub ------------------------------------------------------------------------

CElementHub::CElementHub()
{
    RegisterElementKinds(mHeap);
}

CElementHub::~CElementHub()
{
    // Every element goes without deleting callbacks; the links no longer matter.
    AkSet<CElement*> elements;
    // Swapping first leaves the live set empty, so a DeleteElement call made while the elements
    // are being destroyed finds nothing and returns.
    elements.swap(mElements);
    for (CElement* element : elements)
        CElementFactory::Destroy(element);
    for (TTriggerDataVector*& bucket : mTriggers) {
        PoolDelete(bucket);
        bucket = nullptr;
    }
}

ElementRef CElementHub::AllocateHandle(CElement* element)
{
    if (mFreeHandles.empty() && mHandles.size() == kHandleSlots) {
        // Every slot has used every serial: the oldest stale handles may
        // resolve again from here on, after some 16 million elements.
        for (uint32_t slot : mRetiredHandles) {
            mHandles[slot].serial = 0;
            mFreeHandles.push_back(slot);
        }
        mRetiredHandles.clear();
    }
    uint32_t slot;
    // Freed slots are reused before the table grows, the last freed first.
    if (!mFreeHandles.empty()) {
        slot = mFreeHandles.back();
        mFreeHandles.pop_back();
    } else if (mHandles.size() < kHandleSlots) {
        slot = uint32_t(mHandles.size());
        mHandles.push_back(SHandleSlot{});
    } else {
        throw "memory allocation failure";   // 65,536 live elements
    }
    SHandleSlot& entry = mHandles[slot];
    entry.element = element;
    // Advancing the serial is what makes older handles to this slot stale. Slot 5 last used with
    // serial 1 gets serial 2, and the handle is 2 << 16 | 5 = 131077.
    entry.serial += 1;
    return ElementRef(int32_t((entry.serial << kHandleSlotBits) | slot));
}

void CElementHub::ReleaseHandle(ElementRef ref)
{
    const uint32_t slot = uint32_t(HandleValue(ref)) & (kHandleSlots - 1);
    SHandleSlot& entry = mHandles[slot];
    // The serial stays as it is: until the slot is reused, the old handle still matches it and
    // resolves to this null.
    entry.element = nullptr;
    // One more use would give serial 256 and a handle of 2^24 or more, so the slot is set aside.
    if (entry.serial >= kMaxSerial)
        mRetiredHandles.push_back(slot);
    else
        mFreeHandles.push_back(slot);
}

CElement* CElementHub::Resolve(ElementRef ref) const
{
    const int32_t value = HandleValue(ref);
    if (value <= 0)
        return nullptr;
    // 131077 splits into slot 5 and serial 2; it resolves only while slot 5 still carries serial
    // 2.
    const uint32_t slot = uint32_t(value) & (kHandleSlots - 1);
    const uint32_t serial = uint32_t(value) >> kHandleSlotBits;
    if (slot >= mHandles.size() || mHandles[slot].serial != serial)
        return nullptr;
    return mHandles[slot].element;
}

CElement* CElementHub::CreateElement(uint32_t kindId, const CAttributeMap* copy, int32_t presentationId)
{
    const STypeInfo2* kind = mHeap.FindType(kindId);
    if (!kind)
        return nullptr;
    // Built with the placeholder handle, since a real one can be allocated only once the element
    // exists.
    CElement* element = CreateOfWord(kind->ownBit, this, copy, kNoElement, presentationId);
    if (!element)
        return nullptr;
    try {
        mElements.insert(element);
        element->mOwnRef = AllocateHandle(element);
    } catch (...) {
        // Harmless when the insertion itself failed, as erasing an absent key does nothing.
        mElements.erase(element);
        CElementFactory::Destroy(element);
        throw;
    }
    FireCreationTriggers(element, ECreationCall::Created);
    return element;
}

void CElementHub::Unlink(CElement& element)
{
    if (CElement* parent = element.GetParent())
        CElement::RemoveChild(*parent, element);
    element.mParent = kNoElement;
    element.mNextSibling = kNoElement;
    // The children are not deleted with their parent; each becomes an element without a parent or
    // siblings.
    CElement* child = element.GetFirstChild();
    element.mFirstChild = kNoElement;
    while (child) {
        // Read before the link is cleared, or the walk would end at the first child.
        CElement* next = child->GetNextSibling();
        child->mParent = kNoElement;
        child->mNextSibling = kNoElement;
        child = next;
    }
}

void CElementHub::DeleteElement(CElement* element)
{
    // The set is searched by address, so a pointer that is not in it is never dereferenced.
    if (!element || !mElements.count(element))
        return;
    FireCreationTriggers(element, ECreationCall::Deleting);
    mElements.erase(element);
    // Comes before the handle is released, because the tree links are handles and the element must
    // still resolve while it is taken out of its parent's list.
    Unlink(*element);
    ReleaseHandle(element->mOwnRef);
    CElementFactory::Destroy(element);
}

bool CElementHub::ContainsElement(const CElement* element) const
{
    return mElements.count(const_cast<CElement*>(element)) != 0;
}

// ---- creation triggers -------------------------------------------------------------

void CElementHub::RegisterCreationTriggers(uint32_t kindId, CElementCreationTriggers* triggers)
{
    // Duplicates are kept: a record registered twice is called twice and needs two
    // unregistrations.
    if (triggers)
        mCreationTriggers.push_back(SCreationEntry{kindId, triggers});
}

void CElementHub::UnregisterCreationTriggers(uint32_t kindId, CElementCreationTriggers* triggers)
{
    for (auto it = mCreationTriggers.begin(); it != mCreationTriggers.end(); ++it) {
        if (it->kindId == kindId && it->triggers == triggers) {
            mCreationTriggers.erase(it);
            return;
        }
    }
}

void CElementHub::FireCreationTriggers(CElement* element, ECreationCall call)
{
    // Compared for equality, so a record for a base kind does not hear elements of derived kinds,
    // unlike attribute triggers.
    const uint32_t ownKind = element->GetKind()->kindId;
    // Indexes, not iterators: a callback may register or unregister records.
    for (const uint32_t key : {kAnyKind, ownKind}) {
        for (size_t i = 0; i < mCreationTriggers.size(); ++i) {
            // Copied because a callback that registers a record may reallocate the vector.
            const SCreationEntry entry = mCreationTriggers[i];
            if (entry.kindId != key)
                continue;
            auto callback = call == ECreationCall::Created ? entry.triggers->created : entry.triggers->deleting;
            if (callback)
                callback(element, entry.triggers->user);
        }
    }
}

// ---- attribute triggers -----------------------------------------------------------

void CElementHub::RegisterTrigger(uint32_t kindId, AttributeId slot, CElementAttributeTrigger* trigger)
{
    const STypeInfo2* kind = mHeap.FindType(kindId);
    if (!kind || !trigger)
        return;
    // Slots that differ by a multiple of 3001 share a bucket, such as 5 and 3006, so each record
    // keeps its slot for comparison.
    TTriggerDataVector*& bucket = mTriggers[slot % kTriggerBucketCount];
    if (!bucket)
        bucket = PoolNew<TTriggerDataVector>("TTriggerDataVector");
    bucket->push_back(STriggerData{kind->ownBit, slot, trigger});
}

void CElementHub::UnregisterTrigger(uint32_t kindId, AttributeId slot, CElementAttributeTrigger* trigger)
{
    const STypeInfo2* kind = mHeap.FindType(kindId);
    TTriggerDataVector*& bucket = mTriggers[slot % kTriggerBucketCount];
    if (!kind || !bucket)
        return;
    for (auto it = bucket->begin(); it != bucket->end(); ++it) {
        if (it->kindBit == kind->ownBit && it->slot == slot && it->trigger == trigger) {
            bucket->erase(it);
            break;
        }
    }
    // An empty bucket is deleted so that HasTriggerBucket and the early exit in
    // FireAttributeTriggers see a null entry.
    if (bucket->empty()) {
        PoolDelete(bucket);
        bucket = nullptr;
    }
}

void CElementHub::FireAttributeTriggers(CElement* element, AttributeId slot)
{
    const TTriggerDataVector* bucket = mTriggers[slot % kTriggerBucketCount];
    if (!bucket || !element)
        return;
    const uint64_t isa = element->GetKind()->isaMask;
    // Indexes, not iterators: a trigger may register another.
    for (size_t i = 0; i < bucket->size(); ++i) {
        const STriggerData data = (*bucket)[i];
        // The mask test lets a trigger registered for a base kind hear elements of the kinds
        // derived from it.
        if (data.slot != slot || !(isa & data.kindBit) || !data.trigger->callback)
            continue;
        // A fresh copy for each call: the callback takes it by reference, and a change to it
        // reaches neither the bucket lookup nor the next trigger.
        AttributeId reported = slot;
        data.trigger->callback(element, reported, data.trigger->user);
        // Read again because the callback may have unregistered the last record, which deletes the
        // bucket.
        bucket = mTriggers[slot % kTriggerBucketCount];
        if (!bucket)
            return;
    }
}

} // namespace Kivra
