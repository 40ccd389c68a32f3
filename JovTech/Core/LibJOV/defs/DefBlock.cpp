/*
 * Walks the field list of a type and, for each field, switches on its kind to initialise, deep
 * copy or release it, recursing into embedded structures and block-array items. A copy is made in
 * two steps: the whole block is copied byte for byte, then the field walk replaces each owning
 * pointer with a fresh allocation, so the walk relies on counts and plain numbers being in place
 * already. Release is the mirror image and leaves owning slots at null, zero or the default, so
 * they don't keep freed pointers. Allocation and freeing meet in DefAlloc and DefFreeUnlessFolded,
 * which consult the fold mode and the ownership switch. The array editors at the end build on the
 * same value-level helpers.
 */
#include "JovTech/Core/LibJOV/defs/DefBlock.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefBytes.h"
#include "JovTech/Core/LibJOV/defs/DefFoldArena.h"

#include <cstring>
#include <vector>

namespace Def {

namespace {

constexpr jov::AllocCategory kDefCategory = 5;
// Read by DefFreeUnlessFolded before each free. While it is off, releases still run their
// callbacks and still reset pointers and counts; only the memory stays allocated.
bool gOwnsMemory = true;

char* At(void* block, size_t offset) { return static_cast<char*>(block) + offset; }

void InitField(void* block, const DEF_MAP_FIELD* field);
void InitStructureFrom(void* p, DefTypeHandle kind, DefValue def);
void DeepCopyFields(void* destination, const void* source, DefTypeHandle type);
void ReleaseField(void* block, const DEF_MAP_FIELD* field);

// One value of a simple kind or a structure, at its own width.
void InitValue(void* p, DefTypeHandle kind, DefValue def)
{
    // A string slot receives the default's own pointer, not a copy; ReleaseValue later recognises
    // it by address and leaves it alone. Bool tests the full word, so a default of 256 becomes 1
    // where a cut to one byte would give 0. The other small kinds keep only the low bits: 300
    // stored as DT_BYTE becomes 44. DT_FLOAT takes the low 32 bits unchanged, so its default is
    // held as a bit pattern, 1.0f being 0x3F800000.
    switch (kind) {
    case DT_STRING: DefStore<const char*>(p, reinterpret_cast<const char*>(def)); break;
    case DT_BOOL: DefStore<uint8_t>(p, def != 0 ? 1 : 0); break;
    case DT_BYTE: DefStore<uint8_t>(p, uint8_t(def)); break;
    case DT_SHORT: DefStore<uint16_t>(p, uint16_t(def)); break;
    case DT_INT:
    case DT_FLOAT:
    case DT_ASSET:
    case DT_CRC: DefStore<uint32_t>(p, uint32_t(def)); break;
    default:
        if (DefIsStructure(kind))
            InitStructureFrom(p, kind, def);  // an array's default element, when its field has one
        break;  // arrays of arrays, block arrays or tag values are not supported
    }
}

// With no default block the structure is initialised from its own field defaults and its create
// callback runs, whatever callCreate the enclosing block was given. With one, the structure
// becomes a deep copy of it and no create callback runs here.
void InitStructureFrom(void* p, DefTypeHandle kind, DefValue def)
{
    if (def == 0) {
        DefinitionInitFields(p, kind, true);
        return;
    }
    // The byte copy must come first: it supplies the counts and numbers that DeepCopyFields leaves
    // alone. The second step gives p its own strings and arrays, so releasing p can't free those
    // of the default block.
    std::memcpy(p, reinterpret_cast<const void*>(def), DefTypeSize(kind));
    DeepCopyFields(p, reinterpret_cast<const void*>(def), kind);
}

void InitField(void* block, const DEF_MAP_FIELD* field)
{
    const DefTypeHandle kind = field->mhDefinitionType;
    switch (kind) {
    case DT_VARIABLE_ARRAY:
    case DT_BLOCK_ARRAY:
        DefArrayCount(block, field) = 0;
        DefArrayData(block, field) = nullptr;
        return;
    // A tag value is spread over two places: the tag at offset 0 and the flags at offset 4 of the
    // auxiliary part, and the value word at the field itself. Clear flags mean the value isn't
    // owned.
    case DT_TAG_VALUE:
        DefStore<uint32_t>(DefFieldAuxPtr(block, field), 0);
        DefStore<uint32_t>(At(DefFieldAuxPtr(block, field), 4), 0);
        DefStore<DefValue>(DefFieldPtr(block, field), 0);
        return;
    // The elements lie inside the block and mItemInfo is their number. Each one is given the same
    // field default, so string elements all start out pointing at one shared text.
    case DT_FIXED_ARRAY: {
        const size_t stride = DefTypeSize(field->mhSubDefinitionType);
        for (uintptr_t i = 0; i < field->mItemInfo; ++i)
            InitValue(At(DefFieldPtr(block, field), i * stride), field->mhSubDefinitionType, field->mDefaultValue);
        return;
    }
    default: break;
    }
    if (DefIsStructure(kind))
        InitStructureFrom(DefFieldPtr(block, field), kind, field->mDefaultValue);
    else
        InitValue(DefFieldPtr(block, field), kind, field->mDefaultValue);
}

// Simple kinds need nothing here, as the caller's byte copy has already moved them.
void DeepCopyValue(void* destination, const void* source, DefTypeHandle kind)
{
    if (kind == DT_STRING)
        DefDeepCopyString(static_cast<char**>(destination), DefLoad<const char*>(source));
    else if (DefIsStructure(kind))
        DeepCopyFields(destination, source, kind);
}

// Requires destination to be a byte copy of source already. Until this runs, both blocks point at
// the same strings and arrays, and releasing either would free the other's data. Embedded
// structures are copied without a create callback; blocks held in block arrays do get one.
void DeepCopyField(void* destination, const void* source, const DEF_MAP_FIELD* field)
{
    // The accessors take a non-const block; src is only read through them.
    void* src = const_cast<void*>(source);
    const DefTypeHandle kind = field->mhDefinitionType;
    switch (kind) {
    case DT_VARIABLE_ARRAY: {
        // The count comes from the destination, where the byte copy put it. Storage is allocated
        // for exactly that many elements.
        const uint32_t count = DefArrayCount(destination, field);
        if (count == 0) {
            // An empty array may still have carried over a data pointer from the source, which
            // must not be shared.
            DefArrayData(destination, field) = nullptr;
            return;
        }
        const DefTypeHandle sub = field->mhSubDefinitionType;
        const size_t stride = DefTypeSize(sub);
        void* fresh = DefAlloc(count * stride, DefTypeAlignment(sub), "DefDeepCopyVariableArray", nullptr);
        const char* from = static_cast<const char*>(DefArrayData(src, field));
        // Same two steps as for a block: raw bytes first, then DeepCopyValue replaces the pointers
        // in each element, needed only when the element kind is deep.
        std::memcpy(fresh, from, count * stride);
        DefArrayData(destination, field) = fresh;
        if (DefIsDeep(sub))
            for (uint32_t i = 0; i < count; ++i)
                DeepCopyValue(At(fresh, i * stride), from + i * stride, sub);
        return;
    }
    case DT_FIXED_ARRAY: {
        const DefTypeHandle sub = field->mhSubDefinitionType;
        const size_t stride = DefTypeSize(sub);
        if (DefIsDeep(sub))
            for (uintptr_t i = 0; i < field->mItemInfo; ++i)
                DeepCopyValue(At(DefFieldPtr(destination, field), i * stride), At(DefFieldPtr(src, field), i * stride), sub);
        return;
    }
    case DT_STRING:
        DefDeepCopyString(static_cast<char**>(DefFieldPtr(destination, field)), DefLoad<const char*>(DefFieldPtr(src, field)));
        return;
    case DT_TAG_VALUE: {
        const uint32_t tag = DefLoad<uint32_t>(DefFieldAuxPtr(src, field));
        // Without a tag there is no kind to interpret the value by, so the word stays as the byte
        // copy left it.
        if (tag == kNoAttribTag)
            return;
        const DefTypeHandle tagKind = GetAttribTagDefType(tag);
        const DefValue value = DefLoad<DefValue>(DefFieldPtr(src, field));
        void* flags = At(DefFieldAuxPtr(destination, field), 4);
        if (tagKind == DT_STRING) {
            DefDeepCopyString(static_cast<char**>(DefFieldPtr(destination, field)), reinterpret_cast<const char*>(value));
        } else if (DefIsStructure(tagKind) && value) {
            void* copy = DefAlloc(DefTypeSize(tagKind), DefTypeAlignment(tagKind), "DefDeepCopyTagValue", nullptr);
            std::memcpy(copy, reinterpret_cast<const void*>(value), DefTypeSize(tagKind));
            DeepCopyFields(copy, reinterpret_cast<const void*>(value), tagKind);
            DefStore<DefValue>(DefFieldPtr(destination, field), DefPtrValue(copy));
        } else {
            // Numbers, and structure tags with a null value, have nothing to duplicate. The flags
            // stay as copied.
            return;
        }
        // The destination now has its own copy, so the owned bit is set even if the source merely
        // shared its value. The other flag bits are kept.
        DefStore<uint32_t>(flags, DefLoad<uint32_t>(flags) | kAttribValueOwned);
        return;
    }
    case DT_BLOCK_ARRAY: {
        const uint32_t count = DefArrayCount(destination, field);
        if (count == 0) {
            DefArrayData(destination, field) = nullptr;
            return;
        }
        const DefBlockArrayItem* from = DefBlockArrayItems(src, field);
        auto* items = static_cast<DefBlockArrayItem*>(
            DefAlloc(count * sizeof(DefBlockArrayItem), alignof(DefBlockArrayItem), "DefDeepCopyBlockArray", nullptr));
        for (uint32_t i = 0; i < count; ++i) {
            items[i].mType = from[i].mType;
            // A null item block stays null. Others are copied by their own type, which may differ
            // from item to item.
            items[i].mBlock = from[i].mBlock ? DefinitionNewDeepCopyBlock(from[i].mBlock, from[i].mType, true) : nullptr;
        }
        DefBlockArrayItems(destination, field) = items;
        // The add callbacks wait until every item is filled in and the new array is attached, so a
        // callback that looks at the parent finds the complete array rather than the source's.
        for (uint32_t i = 0; i < count; ++i)
            DefCallAddItem(items[i].mType, items[i].mBlock, destination, field, int(i));
        return;
    }
    default: break;
    }
    if (DefIsStructure(kind))
        DeepCopyFields(DefFieldPtr(destination, field), DefFieldPtr(src, field), kind);
}

void DeepCopyFields(void* destination, const void* source, DefTypeHandle type)
{
    for (const DEF_MAP_FIELD* f = DefGetFieldList(type); !DefFieldIterAtEnd(f); ++f)
        DeepCopyField(destination, source, f);
}

// Whether a string is owned is decided by address, not by text: a separate copy with the same
// characters as the default is still freed. Writing the default back afterwards means a second
// release finds nothing to free.
void ReleaseValue(void* p, DefTypeHandle kind, DefValue def)
{
    if (kind == DT_STRING) {
        char* s = DefLoad<char*>(p);
        if (s && DefValue(reinterpret_cast<uintptr_t>(s)) != def)
            DefFreeUnlessFolded(s);
        DefStore<DefValue>(p, def);
    } else if (DefIsStructure(kind)) {
        DefinitionReleaseFields(p, kind, true);
    }
}

void FreeArrayStorage(void* block, const DEF_MAP_FIELD* field)
{
    DefFreeUnlessFolded(DefArrayData(block, field));
    DefArrayData(block, field) = nullptr;
    DefArrayCount(block, field) = 0;
}

// Leaves the field in a state that can be released again or filled anew. Number kinds have no case
// here and keep their value.
void ReleaseField(void* block, const DEF_MAP_FIELD* field)
{
    const DefTypeHandle kind = field->mhDefinitionType;
    switch (kind) {
    case DT_VARIABLE_ARRAY: {
        const DefTypeHandle sub = field->mhSubDefinitionType;
        const size_t stride = DefTypeSize(sub);
        char* elements = static_cast<char*>(DefArrayData(block, field));
        // Elements go before the storage that holds them, since the pointers to their strings and
        // nested data lie in that storage.
        if (elements && DefIsDeep(sub))
            for (uint32_t i = 0; i < DefArrayCount(block, field); ++i)
                ReleaseValue(elements + i * stride, sub, field->mDefaultValue);
        FreeArrayStorage(block, field);
        return;
    }
    // Only what the elements point to is released; their storage is part of the block and goes
    // with it.
    case DT_FIXED_ARRAY: {
        const DefTypeHandle sub = field->mhSubDefinitionType;
        const size_t stride = DefTypeSize(sub);
        if (DefIsDeep(sub))
            for (uintptr_t i = 0; i < field->mItemInfo; ++i)
                ReleaseValue(At(DefFieldPtr(block, field), i * stride), sub, field->mDefaultValue);
        return;
    }
    case DT_STRING: ReleaseValue(DefFieldPtr(block, field), DT_STRING, field->mDefaultValue); return;
    case DT_TAG_VALUE: {
        const uint32_t tag = DefLoad<uint32_t>(DefFieldAuxPtr(block, field));
        if (tag == kNoAttribTag)
            return;
        AttribTagValueRelease(tag, DefLoad<DefValue>(DefFieldPtr(block, field)));
        // The tag itself stays. Zeroing the value and dropping the owned bit keeps the field from
        // referring to the value just released.
        DefStore<DefValue>(DefFieldPtr(block, field), 0);
        void* flags = At(DefFieldAuxPtr(block, field), 4);
        DefStore<uint32_t>(flags, DefLoad<uint32_t>(flags) & ~kAttribValueOwned);
        return;
    }
    case DT_BLOCK_ARRAY: {
        DefBlockArrayItem* items = DefBlockArrayItems(block, field);
        const uint32_t count = DefArrayCount(block, field);
        // Each remove callback runs while its item's block still exists. The array isn't closed up
        // during the loop, so i is the item's original position.
        for (uint32_t i = 0; items && i < count; ++i) {
            DefCallRemoveItem(items[i].mType, items[i].mBlock, block, field, int(i));
            DefinitionFreeBlock(items[i].mBlock, items[i].mType, true);
        }
        FreeArrayStorage(block, field);
        return;
    }
    default: break;
    }
    if (DefIsStructure(kind))
        DefinitionReleaseFields(DefFieldPtr(block, field), kind, true);
}

// Block arrays store type and pointer pairs, so their stride doesn't come from the field's sub
// type as it does for other arrays.
size_t ArrayStride(const DEF_MAP_FIELD* field)
{
    return field->mhDefinitionType == DT_BLOCK_ARRAY ? sizeof(DefBlockArrayItem) : DefTypeSize(field->mhSubDefinitionType);
}

// Drops element index from an array whose element was already released.
void RemoveArraySlot(void* block, const DEF_MAP_FIELD* field, int index)
{
    const uint32_t count = DefArrayCount(block, field);
    // Removing the last remaining element frees the storage, keeping to the rule that an empty
    // array has a null data pointer.
    if (count == 1) {
        FreeArrayStorage(block, field);
        return;
    }
    const size_t stride = ArrayStride(field);
    char* data = static_cast<char*>(DefArrayData(block, field));
    // With 5 elements and index 1, the 3 elements from slot 2 on move down to slot 1 and the count
    // becomes 4. The ranges overlap, hence memmove. The allocation isn't shrunk.
    std::memmove(data + size_t(index) * stride, data + size_t(index + 1) * stride, size_t(count - uint32_t(index) - 1) * stride);
    DefArrayCount(block, field) = count - 1;
}

// With count 3, index 1 stays 1 and index 3 appends; -1 and 7 are out of range and also give 3.
int InsertPosition(int index, uint32_t count) { return index < 0 || uint32_t(index) > count ? int(count) : index; }

} // namespace

// In fold mode the name and category are unused and shareText is handed to the arena; it is
// non-null only for strings. The shown callers clear or fill the memory themselves.
void* DefAlloc(size_t size, size_t alignment, const char* name, const char* shareText)
{
    if (DefGetFoldMode())
        return DefFoldArenaPlace(size, alignment, shareText);
    return jov_alloc(alignment, size, kDefCategory, name, __FILE__, __LINE__);
}

// Accepts null, heap and arena pointers alike, so release code needn't know where a block came
// from.
void DefFreeUnlessFolded(void* p)
{
    if (gOwnsMemory && p && !DefInFoldArena(p))
        jov_free(p);
}

void DefSetOwnsMemory(bool owns) { gOwnsMemory = owns; }
bool DefGetOwnsMemory() { return gOwnsMemory; }

void DefDeepCopyString(char** slot, const char* text)
{
    if (!text) {
        *slot = nullptr;
        return;
    }
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(DefAlloc(n, 1, "DefDeepCopyString", text));
    // Bytes are written here only for a heap copy; a pointer inside the arena is used as it was
    // returned. The length includes the terminating zero.
    if (copy != text && !DefInFoldArena(copy))
        std::memcpy(copy, text, n);
    *slot = copy;
}

void DefSetStringField(char** slot, uint32_t tag, const DEF_MAP_FIELD* field, const char* text)
{
    char* old = *slot;
    // A valid tag takes precedence over the field when looking up the default; with neither, the
    // default is 0 and any old text counts as owned.
    const DefValue def = tag != kNoAttribTag ? GetAttribTagDefault(tag) : (field ? field->mDefaultValue : 0);
    DefDeepCopyString(slot, text);  // before the old text goes, which may be the same text
    if (old && DefPtrValue(old) != def)
        DefFreeUnlessFolded(old);
}

void DefCallCreate(DefTypeHandle type, void* block)
{
    // The structure test comes before the lookup, so simple kinds are never looked up. A type
    // without a callback is silently skipped, as in the three functions below.
    if (const DEF_MAP* m = DefIsStructure(type) ? DefGetType(type) : nullptr; m && m->mCreate)
        m->mCreate(block);
}

void DefCallDelete(DefTypeHandle type, void* block)
{
    if (const DEF_MAP* m = DefIsStructure(type) ? DefGetType(type) : nullptr; m && m->mDelete)
        m->mDelete(block);
}

void DefCallAddItem(DefTypeHandle itemType, void* item, void* parent, const DEF_MAP_FIELD* field, int index)
{
    if (const DEF_MAP* m = DefIsStructure(itemType) ? DefGetType(itemType) : nullptr; m && m->mAddItem)
        m->mAddItem(item, parent, field, index);
}

void DefCallRemoveItem(DefTypeHandle itemType, void* item, void* parent, const DEF_MAP_FIELD* field, int index)
{
    if (const DEF_MAP* m = DefIsStructure(itemType) ? DefGetType(itemType) : nullptr; m && m->mRemoveItem)
        m->mRemoveItem(item, parent, field, index);
}

void* DefinitionNewBlock(DefTypeHandle type, bool callCreate)
{
    const size_t size = DefTypeSize(type);
    // A type of size 0 still gets one byte, so each block has an allocation of its own.
    void* block = DefAlloc(size ? size : 1, DefTypeAlignment(type), "DefinitionNewBlock", nullptr);
    std::memset(block, 0, size ? size : 1);
    DefinitionInitFields(block, type, callCreate);
    return block;
}

// The create callback runs last and can rely on the fields holding their defaults. callCreate
// governs this block alone; structures initialised inside it follow their own rule.
void DefinitionInitFields(void* block, DefTypeHandle type, bool callCreate)
{
    for (const DEF_MAP_FIELD* f = DefGetFieldList(type); !DefFieldIterAtEnd(f); ++f)
        InitField(block, f);
    if (callCreate)
        DefCallCreate(type, block);
}

// For a kind that isn't a structure the result is a zeroed block and source isn't read.
void* DefinitionNewDeepCopyBlock(const void* source, DefTypeHandle type, bool callCreate)
{
    const size_t size = DefTypeSize(type);
    void* block = DefAlloc(size ? size : 1, DefTypeAlignment(type), "DefinitionNewDeepCopyBlock", nullptr);
    std::memset(block, 0, size ? size : 1);
    // A fresh block holds nothing to release, so no delete callback runs on it.
    if (DefIsStructure(type)) {
        std::memcpy(block, source, size);
        DeepCopyFields(block, source, type);
        if (callCreate)
            DefCallCreate(type, block);
    }
    return block;
}

void DefDeepCopyInto(void* destination, const void* source, DefTypeHandle type, bool callCreate)
{
    if (!DefIsStructure(type) || destination == source)
        return;
    // The old contents must be released before the byte copy overwrites the only pointers to them.
    // For the same reason source must not lie in memory that destination owns. The equality test
    // above keeps a self-copy from releasing its own source.
    DefinitionReleaseFields(destination, type, true);
    std::memcpy(destination, source, DefTypeSize(type));
    DeepCopyFields(destination, source, type);
    if (callCreate)
        DefCallCreate(type, destination);
}

Definition* DefinitionNewDeepCopy(const Definition* source, DefTypeHandle type)
{
    auto* record = static_cast<Definition*>(DefAlloc(sizeof(Definition), alignof(Definition), "DefinitionNewDeepCopy", nullptr));
    // The record starts from DefinitionInit rather than from the source record, so the source's
    // flags aren't carried over. The type is the one passed in, not source->mType.
    DefinitionInit(record);
    record->mData = source->mData ? DefinitionNewDeepCopyBlock(source->mData, type, true) : nullptr;
    record->mType = type;
    return record;
}

void DefinitionReleaseFields(void* block, DefTypeHandle type, bool callDelete)
{
    // The delete callback comes first, while the fields still hold their values.
    if (callDelete)
        DefCallDelete(type, block);
    // An attribute entry without the owned bit only borrows its value, which belongs elsewhere, so
    // its fields are left alone. The delete callback has already run by then.
    if (type == DT_ATTRIB_TAG_VALUE_PAIR && !(static_cast<AttribTagValuePair*>(block)->mFlags & kAttribValueOwned))
        return;
    for (const DEF_MAP_FIELD* f = DefGetFieldList(type); !DefFieldIterAtEnd(f); ++f)
        ReleaseField(block, f);
}

void DefinitionFreeBlock(void* block, DefTypeHandle type, bool callDelete)
{
    if (!block)
        return;
    DefinitionReleaseFields(block, type, callDelete);
    DefFreeUnlessFolded(block);
}

void DefinitionDelete(Definition* record)
{
    if (!record)
        return;
    // A shared record doesn't own its block; only the record itself is freed.
    if (!(record->mFlags & kDefinitionShared))
        DefinitionFreeBlock(record->mData, record->mType, true);
    DefFreeUnlessFolded(record);
}

void DefResetField(void* block, const DEF_MAP_FIELD* field) { ReleaseField(block, field); }

// Storage is always exactly as large as the count, so each call reallocates and pointers to
// elements become invalid.
void DefinitionVariableArrayAddItem(void* block, const DEF_MAP_FIELD* field, int index)
{
    const uint32_t count = DefArrayCount(block, field);
    const int at = InsertPosition(index, count);
    const DefTypeHandle sub = field->mhSubDefinitionType;
    const size_t stride = DefTypeSize(sub);
    char* old = static_cast<char*>(DefArrayData(block, field));
    auto* fresh = static_cast<char*>(DefAlloc((count + 1) * stride, DefTypeAlignment(sub), "DefinitionVariableArrayAddItem", nullptr));
    if (old) {
        // With 3 elements and an insert at 1, one element is copied before the gap and two after
        // it. The byte copy hands over ownership of whatever the elements point to, so below only
        // the old storage is freed, not its contents.
        std::memcpy(fresh, old, size_t(at) * stride);
        std::memcpy(fresh + size_t(at + 1) * stride, old + size_t(at) * stride, size_t(count - uint32_t(at)) * stride);
    }
    // Clears padding and any kind that InitValue doesn't handle.
    std::memset(fresh + size_t(at) * stride, 0, stride);
    InitValue(fresh + size_t(at) * stride, sub, field->mDefaultValue);
    DefArrayData(block, field) = fresh;
    DefArrayCount(block, field) = count + 1;
    DefFreeUnlessFolded(old);
}

// The field must be empty: the data pointer is overwritten without releasing earlier storage. A
// count of zero or less leaves the field untouched.
void DefinitionVariableArrayInitToSize(void* block, const DEF_MAP_FIELD* field, int count)
{
    if (count <= 0)
        return;
    const DefTypeHandle sub = field->mhSubDefinitionType;
    const size_t stride = DefTypeSize(sub);
    auto* fresh = static_cast<char*>(DefAlloc(size_t(count) * stride, DefTypeAlignment(sub), "DefinitionVariableArrayInitToSize", nullptr));
    std::memset(fresh, 0, size_t(count) * stride);
    for (int i = 0; i < count; ++i)
        InitValue(fresh + size_t(i) * stride, sub, field->mDefaultValue);
    DefArrayData(block, field) = fresh;
    DefArrayCount(block, field) = uint32_t(count);
}

// A given itemBlock becomes the parent's property and is freed with the array; null asks for a new
// block with defaults.
void DefinitionBlockArrayAddItem(void* block, const DEF_MAP_FIELD* field, int index, DefTypeHandle itemType, void* itemBlock)
{
    const uint32_t count = DefArrayCount(block, field);
    const int at = InsertPosition(index, count);
    DefBlockArrayItem* old = DefBlockArrayItems(block, field);
    auto* fresh = static_cast<DefBlockArrayItem*>(
        DefAlloc((count + 1) * sizeof(DefBlockArrayItem), alignof(DefBlockArrayItem), "DefinitionBlockArrayAddItem", nullptr));
    if (old) {
        std::memcpy(fresh, old, size_t(at) * sizeof(DefBlockArrayItem));
        std::memcpy(fresh + at + 1, old + at, size_t(count - uint32_t(at)) * sizeof(DefBlockArrayItem));
    }
    fresh[at].mType = itemType;
    fresh[at].mBlock = itemBlock ? itemBlock : DefinitionNewBlock(itemType, true);
    DefBlockArrayItems(block, field) = fresh;
    DefArrayCount(block, field) = count + 1;
    DefFreeUnlessFolded(old);
    // Called after the new array and count are in place, so the callback finds the item at index
    // at.
    DefCallAddItem(itemType, fresh[at].mBlock, block, field, at);
}

// For variable arrays only: the element is released by the field's sub type and no item callback
// runs.
void DefArrayRemoveElement(void* block, const DEF_MAP_FIELD* field, int index)
{
    const uint32_t count = DefArrayCount(block, field);
    if (index < 0 || uint32_t(index) >= count || !DefArrayData(block, field))
        return;
    const DefTypeHandle sub = field->mhSubDefinitionType;
    // Must precede the slot removal, which overwrites the element's pointers.
    if (DefIsDeep(sub))
        ReleaseValue(static_cast<char*>(DefArrayData(block, field)) + size_t(index) * DefTypeSize(sub), sub, field->mDefaultValue);
    RemoveArraySlot(block, field, index);
}

// With freeItem false the slot disappears but the block survives, and the caller takes over its
// ownership.
void DefinitionBlockArrayRemoveItem(void* block, const DEF_MAP_FIELD* field, int index, bool freeItem)
{
    const uint32_t count = DefArrayCount(block, field);
    DefBlockArrayItem* items = DefBlockArrayItems(block, field);
    if (index < 0 || uint32_t(index) >= count || !items)
        return;
    const DefBlockArrayItem item = items[index];
    // The item is still in the array at this index when the callback runs; both the free and the
    // closing of the gap come later.
    DefCallRemoveItem(item.mType, item.mBlock, block, field, index);
    if (freeItem)
        DefinitionFreeBlock(item.mBlock, item.mType, true);
    RemoveArraySlot(block, field, index);
}

// Reorders raw bytes, so ownership doesn't change and no callback runs. Works for variable and
// block arrays, and both positions must be existing elements.
void DefArrayMoveElement(void* block, const DEF_MAP_FIELD* field, int from, int to)
{
    const uint32_t count = DefArrayCount(block, field);
    if (from < 0 || to < 0 || uint32_t(from) >= count || uint32_t(to) >= count || from == to)
        return;
    const size_t stride = ArrayStride(field);
    char* data = static_cast<char*>(DefArrayData(block, field));
    std::vector<unsigned char> held(stride);
    // Moving 1 to 3 in A B C D E: B is held, C and D shift down, and B lands in slot 3, giving A C
    // D B E. Moving 3 to 1 holds D and shifts B and C up, giving A D B C E.
    std::memcpy(held.data(), data + size_t(from) * stride, stride);
    if (from < to)
        std::memmove(data + size_t(from) * stride, data + size_t(from + 1) * stride, size_t(to - from) * stride);
    else
        std::memmove(data + size_t(to + 1) * stride, data + size_t(to) * stride, size_t(from - to) * stride);
    std::memcpy(data + size_t(to) * stride, held.data(), stride);
}

} // namespace Def
