// Where elements live: the hub creates them through the element factory,
// hands out their handles and resolves them, owns the variant heap and the
// kind registry, and calls the creation and attribute triggers.
#pragma once

#include "ui_runtime/kernel/Element.h"

namespace Kivra {

// An attribute trigger; the hub ignores the callback's answer.
struct CElementAttributeTrigger {
    bool (*callback)(CElement* element, AttributeId& slot, uintptr_t user) = nullptr;
    uintptr_t user = 0;
};

// Told of every element of a kind (or of every kind) after it is created
// and before it is deleted. Owned by the code that registers it.
struct CElementCreationTriggers {
    void (*created)(CElement* element, uintptr_t user) = nullptr;
    void (*deleting)(CElement* element, uintptr_t user) = nullptr;
    uintptr_t user = 0;
};

// Makes elements of exactly one kind bit; null for any other word.
class CElementFactory {
public:
    CElement* Create(uint64_t kindWord, CElementHub* hub, ElementRef placeholder, int32_t presentationId) const;
    CElement* Create(uint64_t kindWord, CElementHub* hub, const CAttributeMap& copy, ElementRef placeholder,
                     int32_t presentationId) const;
    static void Destroy(CElement* element);   // the destructor, then the memory back to the game's hooks
};

class CElementHub {
public:
    static constexpr int kTriggerBucketCount = 3001;
    // A handle is serial << 16 | slot: 65,536 slots and serials 1 to 255,
    // so every handle stays below 2^24.
    static constexpr uint32_t kHandleSlotBits = 16;
    static constexpr uint32_t kHandleSlots = 1u << kHandleSlotBits;
    static constexpr uint32_t kMaxSerial = 255;
    static constexpr uint32_t kAnyKind = 0xFFFFFFFFu;   // a creation-trigger key that hears every kind

    CElementHub();   // the 38 kinds are registered before anything else uses the hub
    ~CElementHub();  // destroys every element still alive
    CElementHub(const CElementHub&) = delete;
    CElementHub& operator=(const CElementHub&) = delete;

    // kind: a kind id (the hashed kind name). Null for a kind not registered.
    CElement* CreateElement(uint32_t kindId, const CAttributeMap* copy, int32_t presentationId);
    CElement* CreateElement(const char* kindName, const CAttributeMap* copy, int32_t presentationId)
    {
        return CreateElement(HashAttributeName(kindName), copy, presentationId);
    }
    // Tells the deleting callbacks, unlinks the element from its parent and
    // its children, then destroys it; its handle goes stale.
    void DeleteElement(CElement* element);
    bool ContainsElement(const CElement* element) const;
    CElement* Resolve(ElementRef ref) const;   // null for none or a stale handle
    uint32_t GetElementCount() const { return uint32_t(mElements.size()); }
    const AkSet<CElement*>& GetElements() const { return mElements; }   // ordered by address

    // kindId: a kind id or kAnyKind. Records of equal keys are told in registration order,
    // those of kAnyKind before those of the element's own kind.
    void RegisterCreationTriggers(uint32_t kindId, CElementCreationTriggers* triggers);
    void UnregisterCreationTriggers(uint32_t kindId, CElementCreationTriggers* triggers);   // the first match

    void RegisterTrigger(uint32_t kindId, AttributeId slot, CElementAttributeTrigger* trigger);
    void UnregisterTrigger(uint32_t kindId, AttributeId slot, CElementAttributeTrigger* trigger);
    void FireAttributeTriggers(CElement* element, AttributeId slot);
    bool HasTriggerBucket(AttributeId slot) const { return mTriggers[slot % kTriggerBucketCount] != nullptr; }

    CVariantHeap& GetVariantHeap() { return mHeap; }
    const CAttributeTypeManager& GetTypeManager() const { return mHeap; }

private:
    struct STriggerData {
        uint64_t kindBit;
        AttributeId slot;
        CElementAttributeTrigger* trigger;
    };
    using TTriggerDataVector = AkVector<STriggerData>;
    struct SHandleSlot {
        CElement* element = nullptr;
        uint32_t serial = 0;   // of the live element, or of the last one
    };

    ElementRef AllocateHandle(CElement* element);
    void ReleaseHandle(ElementRef ref);
    void Unlink(CElement& element);

    struct SCreationEntry {
        uint32_t kindId;
        CElementCreationTriggers* triggers;
    };
    enum class ECreationCall { Created, Deleting };
    void FireCreationTriggers(CElement* element, ECreationCall call);

    AkSet<CElement*> mElements;
    AkVector<SCreationEntry> mCreationTriggers;   // registration order
    CElementFactory mFactory;
    CVariantHeap mHeap;
    AkVector<SHandleSlot> mHandles;
    AkVector<uint32_t> mFreeHandles;      // slots whose serial can still advance, most recent last
    AkVector<uint32_t> mRetiredHandles;   // slots that used every serial
    TTriggerDataVector* mTriggers[kTriggerBucketCount] = {};
};

} // namespace Kivra
