/*
 * Reads and writes one element's attribute values, held either in the kind's fixed record or as
 * variants in a list of dynamic attributes. Reads go through Locate, which prefers a dynamic
 * attribute to a slot of the same name; writes go through SlotForWrite, which prefers the slot
 * unless the caller turns the slot search off. A slot's bytes count as a value only while its bit
 * in mSetMask is set. Variants and arrays get their storage from mHeap and give it back there, so
 * the heap must outlive the map.
 */
#include "ui_runtime/kernel/AttributeMap.h"

#include <new>

namespace Kivra {

// The record belongs to the derived class, whose constructor zeroes it after this one has run.
// Only its address may be taken here; reading or writing a field would be too early.
CAttributeMap::CAttributeMap(const STypeInfo2* kind, unsigned char* record, CVariantHeap* heap)
    : mKind(kind), mHeap(heap), mRecord(record)
{
}

CAttributeMap::~CAttributeMap()
{
    Clear();
}

int32_t CAttributeMap::GetSlotIndex(AttributeId id) const
{
    if (IsNameId(id))
        return mKind->SlotOfName(id);
    // The mask has two 32-bit words, so a kind may have at most 64 slots, 0 to 63.
    return id < mKind->slotCount ? int32_t(id) : -1;
}

// A resolved slot index skips the dynamic list in later calls. A dynamic attribute of the same
// name is then not seen, while the unresolved name would find it first.
AttributeId CAttributeMap::ResolveId(AttributeId id) const
{
    if (!IsNameId(id))
        return id;
    const int32_t slot = mKind->SlotOfName(id);
    return slot >= 0 ? AttributeId(slot) : id;
}

VectorMapPair* CAttributeMap::FindDynamic(AttributeId id) const
{
    // Ids are unique in the list, since an entry is added only after this search fails. The result
    // points into the list, so callers finish with it before they add or erase an entry.
    for (const VectorMapPair& pair : mDynamic) {
        if (pair.id == id)
            return const_cast<VectorMapPair*>(&pair);
    }
    return nullptr;
}

CAttributeMap::SLocation CAttributeMap::Locate(AttributeId id) const
{
    SLocation location;
    int32_t slot;
    if (IsNameId(id)) {
        if (VectorMapPair* pair = FindDynamic(id)) {
            location.variant = &pair->value;
            return location;
        }
        slot = mKind->SlotOfName(id);
    } else {
        slot = id < mKind->slotCount ? int32_t(id) : -1;
    }
    // An unset slot is absent whatever its bytes say, because Remove leaves a plain value in the
    // record and clears only the bit.
    if (slot < 0 || !IsSlotSet(slot))
        return location;
    // A VARIANT slot is handed out as a variant, so readers treat it like a dynamic attribute and
    // take the type from the value, not from the kind's table.
    if (mKind->slotTypes[slot] == VARIANT)
        location.variant = VariantField(slot);
    else
        location.slot = slot;
    return location;
}

const void* CAttributeMap::FindValue(AttributeId id, EVariant code, uint32_t size) const
{
    const SLocation location = Locate(id);
    // A string or an array is held by reference: its words are an address,
    // which read as a number would give a value that changes from run to run.
    if (location.variant) {
        // Variants never hold matrices; a string is read only from a string variant.
        const EVariant held = location.variant->type;
        if (code == MATRIX)
            return nullptr;
        if (code == STRING)
            return held == STRING ? location.variant->String() : nullptr;
        if (held == STRING || IsArrayType(held))
            return nullptr;
        // The bytes are not converted to the requested type: an INT32 of 1 read as float gives the
        // float with bit pattern 1, not 1.0.
        return location.variant->words;
    }
    if (location.slot < 0)
        return nullptr;
    const EVariant type = mKind->slotTypes[location.slot];
    // Both sides must be strings. The field holds a pointer to the string, so the pointer is read
    // out and returned, not the address of the field.
    if (code == STRING || type == STRING) {
        if (code != type)
            return nullptr;
        AK_STRING* string;
        std::memcpy(&string, Field(location.slot), sizeof(string));
        return string;
    }
    // The read must fit the field: a uint32_t asked from a two-byte field is absent, as 4 > 2 and
    // the read would run into the next slot.
    if (IsArrayType(type) || size > KindDetail::RecordFieldSize(type))
        return nullptr;
    return Field(location.slot);
}

// The element type is not checked here, and GetArray divides the byte length by the size of the
// caller's type. A 12-byte block counts 3 floats but 12 uint8_t, so the caller must ask for the
// type that was stored.
const void* CAttributeMap::FindArrayBlock(AttributeId id) const
{
    const SLocation location = Locate(id);
    if (location.variant)
        return IsArrayType(location.variant->type) ? location.variant->Pointer() : nullptr;
    if (location.slot < 0 || !IsArrayType(mKind->slotTypes[location.slot]))
        return nullptr;
    void* block;
    std::memcpy(&block, Field(location.slot), sizeof(block));
    return block;
}

bool CAttributeMap::Has(AttributeId id) const
{
    if (IsNameId(id) && FindDynamic(id))
        return true;
    const int32_t slot = GetSlotIndex(id);
    return slot >= 0 && IsSlotSet(slot);
}

EVariant CAttributeMap::GetType(AttributeId id) const
{
    if (IsNameId(id)) {
        if (const VectorMapPair* pair = FindDynamic(id))
            return pair->value.type;
    }
    const int32_t slot = GetSlotIndex(id);
    if (slot < 0)
        return NONE;
    // A plain slot reports its declared type even while unset, so a type other than NONE does not
    // mean that Has is true. An unset VARIANT slot reports VARIANT, which CopyAttribute takes as
    // no value.
    const EVariant type = mKind->slotTypes[slot];
    if (type == VARIANT)
        return IsSlotSet(slot) ? VariantField(slot)->type : VARIANT;
    return type;
}

// Gives a slot, -1 for a dynamic attribute or -2 for an index past the table. An index must not
// become dynamic, because that list is searched by name id only. With searchSlots false a name
// goes to the dynamic list even when the kind has a slot for it, and then hides that slot from
// reads by name.
int32_t CAttributeMap::SlotForWrite(AttributeId id, bool searchSlots) const
{
    if (!IsNameId(id))
        return id < mKind->slotCount ? int32_t(id) : -2;
    return searchSlots ? mKind->SlotOfName(id) : -1;
}

SVariantBase& CAttributeMap::DynamicFor(AttributeId id, bool* created)
{
    if (VectorMapPair* pair = FindDynamic(id)) {
        *created = false;
        return pair->value;
    }
    *created = true;
    mDynamic.push_back(VectorMapPair{id, SVariantBase{}});
    return mDynamic.back().value;
}

void CAttributeMap::StoreValue(AttributeId id, EVariant code, const void* bytes, uint32_t size, bool searchSlots)
{
    const int32_t slot = SlotForWrite(id, searchSlots);
    if (slot == -2)
        return;   // a slot index past the kind's table
    SVariantBase* variant = nullptr;
    if (slot < 0) {
        bool created;
        variant = &DynamicFor(id, &created);
        if (code == MATRIX)
            return;   // a variant cannot hold it: a new id keeps an empty variant
    } else if (mKind->slotTypes[slot] == VARIANT) {
        variant = VariantField(slot);
        // The bytes of an unset slot are not a current value, so the variant is emptied before the
        // heap works on it.
        if (!IsSlotSet(slot))
            *variant = SVariantBase{};
        else if (code == MATRIX)
            return;
        // Marking comes before the second matrix check, so a matrix given to an unset slot leaves
        // it set with an empty variant, as for a new dynamic id. A slot that was already set has
        // returned above with its value kept.
        MarkSet(slot);
        if (code == MATRIX)
            return;
    } else {
        const EVariant type = mKind->slotTypes[slot];
        // Only a value that fits the slot's field is stored: a wider one would
        // run into the next slot, and a string or an array slot owns its reference.
        if (type == STRING || IsArrayType(type) || size > KindDetail::RecordFieldSize(type))
            return;
        std::memcpy(Field(slot), bytes, size);
        MarkSet(slot);
        return;
    }
    // Until this call the words may still be the address of a string or an array that the variant
    // holds, so the new bytes are copied in only afterwards.
    mHeap->SetSimple(*variant, code);
    std::memcpy(variant->words, bytes, size);
}

void CAttributeMap::Set(AttributeId id, const char* text, bool searchSlots)
{
    const int32_t slot = SlotForWrite(id, searchSlots);
    if (slot == -2)
        return;
    if (slot < 0) {
        bool created;
        mHeap->Set(DynamicFor(id, &created), text);
        return;
    }
    const EVariant type = mKind->slotTypes[slot];
    if (type == VARIANT) {
        SVariantBase* variant = VariantField(slot);
        if (!IsSlotSet(slot))
            *variant = SVariantBase{};
        mHeap->Set(*variant, text);
    } else if (type == STRING) {
        // The own string is changed in place: the record keeps pointing at the same string object
        // for the life of the map. Null text is stored as an empty string.
        if (slot == mKind->ownStringSlot) {
            AK_STRING* own;
            std::memcpy(&own, Field(slot), sizeof(own));
            own->assign(text ? text : "");
        } else {
            // Other string slots only point at the shared interned string, so replacing the
            // pointer frees nothing.
            const AK_STRING* shared = InternString(text);
            std::memcpy(Field(slot), &shared, sizeof(shared));
        }
    } else {
        return;
    }
    MarkSet(slot);
}

void* CAttributeMap::SetArrayBytes(AttributeId id, EVariant code, const void* source, uint32_t byteLength,
                                   bool searchSlots)
{
    const int32_t slot = SlotForWrite(id, searchSlots);
    if (slot == -2)
        return nullptr;
    if (slot < 0) {
        bool created;
        return mHeap->SetArrayBytes(DynamicFor(id, &created), code, source, byteLength);
    }
    const EVariant type = mKind->slotTypes[slot];
    if (type == VARIANT) {
        SVariantBase* variant = VariantField(slot);
        if (!IsSlotSet(slot))
            *variant = SVariantBase{};
        MarkSet(slot);
        return mHeap->SetArrayBytes(*variant, code, source, byteLength);
    }
    if (!IsArrayType(type))
        return nullptr;
    // The slot keeps a variant's value part; its type is the slot's.
    SVariantBase value;
    // A set slot lends its old block to a temporary variant so that the heap can deal with it; an
    // unset slot starts from an empty one. The words are written back afterwards because the block
    // may have changed.
    if (IsSlotSet(slot)) {
        std::memcpy(value.words, Field(slot), sizeof(value.words));
        value.type = type;
    }
    void* elements = mHeap->SetArrayBytes(value, code, source, byteLength);
    std::memcpy(Field(slot), value.words, sizeof(value.words));
    MarkSet(slot);
    return elements;
}

// The caller must still update the set bit. String slots need nothing here: they point at an
// interned string or at the map's own one.
void CAttributeMap::ReleaseSlot(int32_t slot)
{
    const EVariant type = mKind->slotTypes[slot];
    if (type == VARIANT) {
        mHeap->Free(*VariantField(slot));
    } else if (IsArrayType(type)) {
        SVariantBase value;
        std::memcpy(value.words, Field(slot), sizeof(value.words));
        value.type = type;
        mHeap->Free(value);
        std::memset(Field(slot), 0, sizeof(value.words));
    }
}

bool CAttributeMap::Remove(AttributeId id)
{
    if (IsNameId(id)) {
        for (auto it = mDynamic.begin(); it != mDynamic.end(); ++it) {
            if (it->id == id) {
                // The value is copied out first, since erasing the entry ends its life in the
                // list. One call removes one value: a set slot of the same name stays and is what
                // the next read by name finds.
                SVariantBase value = it->value;
                mDynamic.erase(it);
                mHeap->Free(value);
                return true;
            }
        }
    }
    const int32_t slot = GetSlotIndex(id);
    if (slot < 0 || !IsSlotSet(slot))
        return false;
    ReleaseSlot(slot);
    MarkUnset(slot);
    return true;
}

void CAttributeMap::Clear()
{
    for (uint32_t slot = 0; slot < mKind->slotCount; ++slot) {
        if (IsSlotSet(int32_t(slot)))
            ReleaseSlot(int32_t(slot));
    }
    mSetMask[0] = mSetMask[1] = 0;
    for (VectorMapPair& pair : mDynamic)
        mHeap->Free(pair.value);
    mDynamic.clear();
}

// For scalars, true means that the source had a value. The store follows the usual rules of Set,
// so a destination slot of an unsuitable type is still left as it was.
bool CAttributeMap::CopyAttribute(AttributeId destination, AttributeId sourceId, const CAttributeMap& source)
{
    const EVariant type = source.GetType(sourceId);
    switch (type) {
    case NONE:
    case VARIANT:   // an unset VARIANT slot
        return false;
#define KIVRA_COPY_SCALAR(code, T)                 \
    case code: {                                   \
        const T* value = source.GetPtr<T>(sourceId, nullptr); \
        if (!value)                                \
            return false;                          \
        Set(destination, *value);                  \
        return true;                               \
    }
    // The type may come from a declared but unset slot; GetPtr then gives null and the copy
    // reports false.
    KIVRA_COPY_SCALAR(BOOLEAN, bool)
    KIVRA_COPY_SCALAR(INT8, int8_t)
    KIVRA_COPY_SCALAR(INT16, int16_t)
    KIVRA_COPY_SCALAR(INT32, int32_t)
    KIVRA_COPY_SCALAR(UINT8, uint8_t)
    KIVRA_COPY_SCALAR(UINT16, uint16_t)
    KIVRA_COPY_SCALAR(UINT32, uint32_t)
    KIVRA_COPY_SCALAR(FLOAT, float)
    KIVRA_COPY_SCALAR(ELEMENTREF, ElementRef)
    KIVRA_COPY_SCALAR(VECTOR3, SVector3Value)
    KIVRA_COPY_SCALAR(COLOR, SColorValue)
    KIVRA_COPY_SCALAR(MATRIX, SMatrixValue)
    KIVRA_COPY_SCALAR(STRING, AK_STRING)
#undef KIVRA_COPY_SCALAR
    default:
        break;
    }
    if (!IsArrayType(type))
        return false;
    const void* block = source.FindArrayBlock(sourceId);
    const int32_t slot = GetSlotIndex(destination);
    // An array needs a slot index as its destination. A name is refused even when the kind has a
    // slot for it, so callers resolve it first, as CElement::CopyAttributeFrom does.
    if (!block || IsNameId(destination) || slot < 0)
        return false;
    const EVariant slotType = mKind->slotTypes[slot];
    if (slotType != VARIANT && !IsArrayType(slotType))
        return false;
    if (IsSlotSet(slot))
        ReleaseSlot(slot);
    SVariantBase copy;
    mHeap->SetArrayBytes(copy, type, SArrayBlock::Elements(block), SArrayBlock::ByteLength(block));
    // A VARIANT slot takes the whole variant with its type, an array slot only the words, as its
    // type is fixed by the kind.
    if (slotType == VARIANT)
        *VariantField(slot) = copy;
    else
        std::memcpy(Field(slot), copy.words, sizeof(copy.words));
    MarkSet(slot);
    return true;
}

void CAttributeMap::CopyFrom(const CAttributeMap& source)
{
    // Copying a map onto itself must stop here, because Clear would destroy the source before it
    // is read.
    if (&source == this || !(mKind->isaMask & source.mKind->isaMask))
        return;
    Clear();
    // Slots are matched by index up to the shorter table: with 10 and 14 slots, 0 to 9 are copied
    // and the rest stay unset.
    for (uint32_t slot = 0; slot < mKind->slotCount && slot < source.mKind->slotCount; ++slot) {
        if (source.IsSlotSet(int32_t(slot)))
            CopyAttribute(slot, slot, source);
    }
    for (const VectorMapPair& pair : source.mDynamic) {
        // The copy is made by this map's heap, which is the one that Clear later frees it with.
        SVariantBase copy = mHeap->Copy(pair.value);
        if (VectorMapPair* existing = FindDynamic(pair.id)) {
            mHeap->Free(existing->value);
            existing->value = copy;
        } else {
            mDynamic.push_back(VectorMapPair{pair.id, copy});
        }
    }
}

// ---- factory --------------------------------------------------------------

namespace {

template <int Bit>
CAttributeMap* NewAttributeMap(CVariantHeap* heap, const char* tag)
{
    using Map = TAttributeMapKind<Bit>;
    void* block = HeapAllocTagged(sizeof(Map), tag, __FILE__, "Create", __LINE__);
    // The block is raw memory, so nothing else would release it if the constructor threw.
    try {
        return new (block) Map(heap);
    } catch (...) {
        HeapFree(block);
        throw;
    }
}

} // namespace

CAttributeMap* CAttributeMapFactory::Create(uint64_t kindWord, CVariantHeap* heap)
{
#define KIVRA_MAP_CASE(bit, Class, text, Base) \
    if (kindWord == KindBit::Class)            \
        return NewAttributeMap<bit>(heap, "CAttributeMap" #Class);
    KIVRA_ELEMENT_KINDS(KIVRA_MAP_CASE)
#undef KIVRA_MAP_CASE
    return nullptr;
}

// Counterpart of Create; plain delete would not match the tagged allocation. The virtual
// destructor ends the derived map too, and the base pointer is also the start of the block, as the
// map classes have this one base.
void CAttributeMapFactory::Destroy(CAttributeMap* map)
{
    if (!map)
        return;
    map->~CAttributeMap();
    HeapFree(map);
}

} // namespace Kivra
