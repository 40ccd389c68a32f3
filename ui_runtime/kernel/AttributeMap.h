// The attribute values of one element: a record of fixed slots per kind and
// dynamic attributes in variants. Ids are slot indexes or name ids; a name
// id is looked up among the dynamic attributes first, then the kind's slots.
#pragma once

#include "ui_runtime/kernel/ElementKinds.h"

#include <type_traits>

namespace Kivra {

struct VectorMapPair {
    AttributeId id;
    SVariantBase value;
};

class CAttributeMap {
public:
    CAttributeMap(const STypeInfo2* kind, unsigned char* record, CVariantHeap* heap);
    virtual ~CAttributeMap();
    CAttributeMap(const CAttributeMap&) = delete;
    CAttributeMap& operator=(const CAttributeMap&) = delete;

    // Typed access, T one of bool, int8_t, int16_t, int32_t, uint8_t,
    // uint16_t, uint32_t, float, ElementRef, SVector3Value, SColorValue,
    // SMatrixValue and AK_STRING. A read of a type wider than the slot, a
    // string from a slot that holds none, or a number from a string or an
    // array, reports absent.
    template <class T> bool Get(AttributeId id, T& value) const;   // value unchanged when absent
    template <class T> const T* GetPtr(AttributeId id, const T* defaultValue, bool* found = nullptr) const;
    template <class T> bool GetArray(AttributeId id, const T*& first, uint32_t* count = nullptr) const;
    template <class T> const T* GetArrayPtr(AttributeId id, const T* defaultValue, bool* found = nullptr) const;
    // A slot whose type the value does not fit is left as it is.
    template <class T> void Set(AttributeId id, const T& value, bool searchSlots = true);
    void Set(AttributeId id, const char* text, bool searchSlots = true);
    void Set(AttributeId id, const AK_STRING& text, bool searchSlots = true) { Set(id, text.c_str(), searchSlots); }
    // A copy of count elements; the array code follows from T. Null when the slot holds no array.
    template <class T> T* SetArray(AttributeId id, const T* source, uint32_t count, bool searchSlots = true)
    {
        return static_cast<T*>(SetArrayBytes(id, ArrayOf(TVariantCode<T>::value), source, count * uint32_t(sizeof(T)), searchSlots));
    }
    bool Has(AttributeId id) const;
    EVariant GetType(AttributeId id) const;   // 0 for an unknown name
    bool Remove(AttributeId id);              // true when there was a value
    void Clear();
    // destination: a slot of this kind, or a name id for a dynamic attribute (scalars only).
    bool CopyAttribute(AttributeId destination, AttributeId sourceId, const CAttributeMap& source);
    void CopyFrom(const CAttributeMap& source);   // nothing when the kinds share no is-a bit

    int32_t GetSlotIndex(AttributeId id) const;   // a slot of this kind, or -1
    AttributeId ResolveId(AttributeId id) const;  // the slot of a name when the kind has one, else the id itself
    const STypeInfo2* GetDescriptor() const { return mKind; }
    CVariantHeap* GetVariantHeap() const { return mHeap; }
    bool IsSlotSet(int32_t slot) const { return (mSetMask[slot >> 5] >> (slot & 31)) & 1u; }
    uint32_t GetDynamicCount() const { return uint32_t(mDynamic.size()); }
    const VectorMapPair& GetDynamic(uint32_t i) const { return mDynamic[i]; }

private:
    // Where a value lives: a variant (dynamic attribute or VARIANT slot) or a plain slot.
    struct SLocation {
        SVariantBase* variant = nullptr;
        int32_t slot = -1;
    };
    SLocation Locate(AttributeId id) const;
    int32_t SlotForWrite(AttributeId id, bool searchSlots) const;   // -1: a dynamic attribute
    VectorMapPair* FindDynamic(AttributeId id) const;
    SVariantBase& DynamicFor(AttributeId id, bool* created);
    const void* FindValue(AttributeId id, EVariant code, uint32_t size) const;
    const void* FindArrayBlock(AttributeId id) const;
    void StoreValue(AttributeId id, EVariant code, const void* bytes, uint32_t size, bool searchSlots);
    void* SetArrayBytes(AttributeId id, EVariant code, const void* source, uint32_t byteLength, bool searchSlots);
    unsigned char* Field(int32_t slot) const { return mRecord + mKind->recordPositions[slot]; }
    SVariantBase* VariantField(int32_t slot) const { return reinterpret_cast<SVariantBase*>(Field(slot)); }
    void MarkSet(int32_t slot) { mSetMask[slot >> 5] |= 1u << (slot & 31); }
    void MarkUnset(int32_t slot) { mSetMask[slot >> 5] &= ~(1u << (slot & 31)); }
    void ReleaseSlot(int32_t slot);   // what a VARIANT or array slot owns

    const STypeInfo2* mKind;
    CVariantHeap* mHeap;
    uint32_t mSetMask[2] = {0, 0};
    AkVector<VectorMapPair> mDynamic;
    unsigned char* mRecord;
};

// The map class of each kind: the base part and the kind's record. Text and
// script-buffer maps hold their own string for "textstring" and "scriptdata".
template <int Bit>
class TAttributeMapKind : public CAttributeMap {
public:
    static constexpr const STypeInfo2& kKind = *kElementKinds[Bit];
    static constexpr bool kHasOwnString = kKind.ownStringSlot >= 0;

    explicit TAttributeMapKind(CVariantHeap* heap) : CAttributeMap(&kKind, mRecordBytes, heap)
    {
        std::memset(mRecordBytes, 0, sizeof(mRecordBytes));
        if constexpr (kHasOwnString) {
            AK_STRING* own = &mOwnString;
            std::memcpy(mRecordBytes + kKind.recordPositions[kKind.ownStringSlot], &own, sizeof(own));
        }
    }

private:
    struct SNoString {};
    alignas(8) unsigned char mRecordBytes[kKind.recordSize ? kKind.recordSize : 8];
    [[no_unique_address]] std::conditional_t<kHasOwnString, AK_STRING, SNoString> mOwnString;
};

// The map classes by their kind names: CAttributeMapNode, CAttributeMapText ...
#define KIVRA_MAP_CLASS(bit, Class, text, Base) using CAttributeMap##Class = TAttributeMapKind<bit>;
KIVRA_ELEMENT_KINDS(KIVRA_MAP_CLASS)
#undef KIVRA_MAP_CLASS

// Makes the attribute map of exactly one kind bit; null for any other word.
class CAttributeMapFactory {
public:
    static CAttributeMap* Create(uint64_t kindWord, CVariantHeap* heap);
    static void Destroy(CAttributeMap* map);
};

// ---- typed access ----------------------------------------------------------

template <class T>
const T* CAttributeMap::GetPtr(AttributeId id, const T* defaultValue, bool* found) const
{
    const void* value = FindValue(id, TVariantCode<T>::value, uint32_t(sizeof(T)));
    if (found)
        *found = value != nullptr;
    return value ? static_cast<const T*>(value) : defaultValue;
}

template <class T>
bool CAttributeMap::Get(AttributeId id, T& value) const
{
    const T* stored = GetPtr<T>(id, nullptr);
    if (!stored)
        return false;
    value = *stored;
    return true;
}

template <class T>
bool CAttributeMap::GetArray(AttributeId id, const T*& first, uint32_t* count) const
{
    const void* block = FindArrayBlock(id);
    if (!block)
        return false;
    first = reinterpret_cast<const T*>(SArrayBlock::Elements(block));
    if (count)
        *count = SArrayBlock::ByteLength(block) / uint32_t(sizeof(T));
    return true;
}

template <class T>
const T* CAttributeMap::GetArrayPtr(AttributeId id, const T* defaultValue, bool* found) const
{
    const T* first = nullptr;
    const bool present = GetArray<T>(id, first, nullptr);
    if (found)
        *found = present;
    return present ? first : defaultValue;
}

template <class T>
void CAttributeMap::Set(AttributeId id, const T& value, bool searchSlots)
{
    if constexpr (TVariantCode<T>::value == STRING)
        Set(id, value.c_str(), searchSlots);
    else
        StoreValue(id, TVariantCode<T>::value, &value, uint32_t(sizeof(T)), searchSlots);
}

} // namespace Kivra
